/* Tile: counts and limits, and bit-exact tiles at every depth with and without mirroring. */
#include <gtest/gtest.h>
#include "img_test.h"
#include "tile.h"
#include "imgres.h"
#include "imgutil.h"

using namespace imgt;

TEST(Tile, CountBoxes)
{
  static const struct { const char *a, *d; UINT msg; DWORD across, down; } cases[] = {
    {"2", "3", 0, 2, 3},
    {"+3", "1", IDS_TIL_BADACROSS, 0, 0},
    {"1.5", "1", IDS_TIL_BADACROSS, 0, 0},
    {" 3", "1", IDS_TIL_BADACROSS, 0, 0},
    {"", "1", IDS_TIL_BADACROSS, 0, 0},
    {"0", "1", IDS_TIL_BADACROSS, 0, 0},
    {"1", "3 ", IDS_TIL_BADDOWN, 0, 0},
    {"1", "0", IDS_TIL_BADDOWN, 0, 0},
    {"1", "-2", IDS_TIL_BADDOWN, 0, 0},
    {"65537", "1", 0, 65537, 1},
    {"99999999999", "007", 0, 0xFFFFFFFF, 7},
  };
  for (const auto &c : cases) {
    DWORD a = 0, d = 0;
    EXPECT_EQ(c.msg, TIL_CheckCounts(c.a, c.d, &a, &d)) << "'" << c.a << "' '" << c.d << "'";
    if (!c.msg) {
      EXPECT_EQ(c.across, a) << c.a;
      EXPECT_EQ(c.down, d) << c.d;
    }
  }
  EXPECT_EQ("Tile: Illegal width value", Messages::Text(IDS_TIL_BADACROSS));
  EXPECT_EQ("Tile: Illegal height value", Messages::Text(IDS_TIL_BADDOWN));
}

TEST(Tile, Limits)
{
  static const struct { int w, h; DWORD across, down; bool ok; } cases[] = {
    {100, 100, 327, 1, true},     /* 32700 across */
    {100, 100, 328, 1, false},    /* 32800 */
    {16383, 10, 2, 1, true},      /* 32766 */
    {16384, 10, 2, 1, false},
    {10, 100, 1, 327, true},
    {10, 100, 1, 328, false},
    {1, 1, 65537, 1, false},      /* would be 1 tile if cut to 16 bits */
    {3, 3, 1, 65536 + 2, false},
    {1, 1, 0xFFFFFFFF, 0xFFFFFFFF, false},
  };
  for (const auto &c : cases) {
    Messages m;
    Dib src(ToDib(Raw(c.w, c.h, 8), Grey(256)));
    Dib out(TIL_TileDIB(src.h, c.across, c.down, FALSE));
    EXPECT_EQ(c.ok, out.h != NULL) << c.w << "x" << c.h << " by " << c.across << "x" << c.down;
    if (c.ok) {
      BITMAPINFOHEADER bi;
      FromDib(out.h, &bi);
      EXPECT_EQ((LONG)(c.w * c.across), bi.biWidth);
      EXPECT_EQ((LONG)(c.h * c.down), bi.biHeight);
      EXPECT_TRUE(m.texts.empty());
    } else {
      EXPECT_EQ("Tile: Dimensions too large, cannot create new image", m.last());
    }
  }
  /* 32-bit tiles of the largest side both ways would pass 2 GB: refused the same way */
  Messages m;
  EXPECT_TRUE(TIL_TileDIB(Dib(ToDib(Raw(100, 100, 32))).h, 327, 327, FALSE) == NULL);
  EXPECT_EQ(Messages::Text(IDS_TIL_TOOLARGE), m.last());
}

/* Source pixel of tile pixel (x, y) with the mirroring rules: odd tiles across reversed,
   rows of tiles alternating so that the top row is upright */
static uint32_t Expected(const Raw &s, int x, int y, int down, bool mirror)
{
  int k = x / s.width, sx = x % s.width;
  int t = y / s.height, sy = y % s.height;
  if (mirror && (k & 1))
    sx = s.width - 1 - sx;
  bool flipped = mirror && ((down - 1 - t) & 1);
  if (flipped)
    sy = s.height - 1 - sy;
  return s.at(sx, sy);
}

TEST(Tile, BitExactAtEveryDepth)
{
  for (int bits : {1, 4, 8, 24, 32})
    for (int w : {1, 3, 5, 7, 8, 9, 13, 17})
      for (DWORD across : {1u, 2u, 3u, 5u})
        for (DWORD down : {1u, 2u, 3u})
          for (bool mirror : {false, true}) {
            Raw src = BusyRaw(w, 3, bits, w + (int)across, 0x5A);
            std::vector<RGBQUAD> table = bits <= 8 ? Colours(1 << bits) : std::vector<RGBQUAD>();
            std::vector<RGBQUAD> t2;
            BITMAPINFOHEADER bi;
            Dib out(TIL_TileDIB(Dib(ToDib(src, table)).h, across, down, mirror));
            ASSERT_TRUE(out.h != NULL);
            Raw got = FromDib(out.h, &bi, &t2);
            ASSERT_EQ((int)(w * across), got.width);
            ASSERT_EQ((int)(3 * down), got.height);
            EXPECT_TRUE(SameTable(table, t2));
            EXPECT_EQ(3780, bi.biXPelsPerMeter);
            for (int y = 0; y < got.height; y++) {
              for (int x = 0; x < got.width; x++)
                ASSERT_EQ(Expected(src, x, y, (int)down, mirror), got.at(x, y))
                    << bits << " bits width " << w << " tiles " << across << "x" << down
                    << (mirror ? " mirrored" : "") << " pixel " << x << "," << y;
              EXPECT_TRUE(TailClear(got.row(y), got.width, bits));
            }
          }
}

TEST(Tile, MirrorMarksTheOuterCorners)
{
  /* a mark at the top-left of the picture (stored row h-1, column 0) */
  Raw src(4, 3, 8);
  src.set(0, 2, 9);
  Raw got = FromDib(Dib(TIL_TileDIB(Dib(ToDib(src, Grey(256))).h, 2, 2, TRUE)).h);
  /* stored rows: 0 is the bottom of the image */
  EXPECT_EQ(9u, got.at(0, 5));   /* top-left corner of the top-left tile */
  EXPECT_EQ(9u, got.at(7, 5));   /* top-right corner of the top-right tile */
  EXPECT_EQ(9u, got.at(0, 0));   /* bottom-left corner of the bottom-left tile */
  EXPECT_EQ(9u, got.at(7, 0));   /* bottom-right corner of the bottom-right tile */
  int marks = 0;
  for (BYTE b : got.data)
    marks += b == 9;
  EXPECT_EQ(4, marks);
}

TEST(Tile, SixteenBitsAreWidened)
{
  Raw src(2, 1, 16);
  src.set(0, 0, 0x001F);
  src.set(1, 0, 0x7C00);
  BITMAPINFOHEADER bi;
  Raw got = FromDib(Dib(TIL_TileDIB(Dib(ToDib(src)).h, 2, 1, FALSE)).h, &bi);
  EXPECT_EQ(24, bi.biBitCount);
  EXPECT_EQ(0x0000F8u, got.at(2, 0));
  EXPECT_EQ(0xF80000u, got.at(3, 0));
}

TEST(BitRuns, CopyAndPutAgainstSingleBits)
{
  Raw src = BusyRaw(61, 1, 1, 3);
  for (int from = 0; from < 24; from++)
    for (int count = 0; count + from <= 61; count += 3) {
      BYTE out[16];
      memset(out, 0xFF, sizeof(out));
      IMG_CopyBits(src.row(0), from, out, count);
      for (int i = 0; i < count; i++)
        ASSERT_EQ(src.at(from + i, 0), GetPx(out, i, 1)) << from << "+" << count << " bit " << i;
      EXPECT_TRUE(TailClear(out, count, 1)) << from << "+" << count;
      /* put them back into a row of set bits at another offset: nothing else changes */
      for (int to : {0, 3, 8, 13}) {
        BYTE row[16];
        memset(row, 0xFF, sizeof(row));
        IMG_PutBits(row, to, out, count);
        for (int i = 0; i < 128; i++) {
          uint32_t want = i >= to && i < to + count ? src.at(from + i - to, 0) : 1;
          ASSERT_EQ(want, GetPx(row, i, 1)) << from << "+" << count << " to " << to << " bit " << i;
        }
      }
    }
}
