/* The quarter-turn kernels and the packed-DIB size rules shared by the three plug-ins. */
#include <gtest/gtest.h>
#include <string.h>
#include "img_test.h"
#include "quarter.h"
#include "dibsize.h"

using namespace imgt;

namespace {

const int kDepths[] = {1, 4, 8, 24, 32};
struct Size { int w, h; };
const Size kSizes[] = {{0, 0}, {1, 1}, {9, 3}, {17, 5}, {3, 17}, {8, 8}, {16, 2}, {33, 9}, {70, 41}, {2, 1}, {1, 2}};

typedef void (*Kernel)(const BYTE *, BYTE *, DWORD, DWORD, DWORD, DWORD, WORD);

/* Where source (x, y) lands for 1, 2 or 3 quarter turns */
void Target(int turns, int x, int y, int w, int h, int *dx, int *dy)
{
  switch (turns) {
  case 1: *dx = y; *dy = w - 1 - x; break;
  case 2: *dx = w - 1 - x; *dy = h - 1 - y; break;
  default: *dx = h - 1 - y; *dy = x; break;
  }
}

Raw Turn(const Raw &src, int turns, BYTE prefill)
{
  static const Kernel k[4] = {NULL, ROT_Rotate90, ROT_Rotate180, ROT_Rotate270};
  int nw = turns == 2 ? src.width : src.height, nh = turns == 2 ? src.height : src.width;
  Raw dst(nw, nh, src.bits, prefill);
  k[turns](src.data.data(), dst.data.data(), src.stride, dst.stride, src.width, src.height, (WORD)src.bits);
  return dst;
}

}  // namespace

TEST(Quarter, BitReverseTable)
{
  for (int b = 0; b < 256; b++) {
    int r = 0;
    for (int i = 0; i < 8; i++)
      if (b & (1 << i))
        r |= 0x80 >> i;
    EXPECT_EQ(r, ROT_BitReverse[b]) << "entry " << b;
  }
}

/* Every pixel lands where the turn puts it, and no bit of the destination's pixel bytes
   keeps the 0xFF it was filled with: each byte that holds pixels is written whole. */
TEST(Quarter, EveryDepthAndSizeIntoSetBits)
{
  for (int bits : kDepths)
    for (const Size &sz : kSizes)
      for (int turns = 1; turns <= 3; turns++) {
        /* the source padding is set too: it must not reach the destination */
        Raw src = BusyRaw(sz.w, sz.h, bits, turns, 0xFF);
        Raw dst = Turn(src, turns, 0xFF);
        for (int y = 0; y < sz.h; y++)
          for (int x = 0; x < sz.w; x++) {
            int dx, dy;
            Target(turns, x, y, sz.w, sz.h, &dx, &dy);
            ASSERT_EQ(src.at(x, y), dst.at(dx, dy))
                << bits << " bits " << sz.w << "x" << sz.h << " turns " << turns << " pixel " << x << "," << y;
          }
        for (int y = 0; y < dst.height; y++)
          EXPECT_TRUE(TailClear(dst.row(y), dst.width, bits))
              << bits << " bits " << sz.w << "x" << sz.h << " turns " << turns << " row " << y;
      }
}

TEST(Quarter, QuarterThenThreeQuartersGivesTheSource)
{
  for (int bits : kDepths)
    for (const Size &sz : kSizes) {
      Raw src = BusyRaw(sz.w, sz.h, bits, 7);
      Raw back = Turn(Turn(src, 1, 0xA5), 3, 0x5A);
      Raw twice = Turn(Turn(src, 2, 0x33), 2, 0xCC);
      for (int y = 0; y < sz.h; y++) {
        EXPECT_EQ(0, memcmp(src.row(y), back.row(y), Used(sz.w, bits))) << bits << " bits " << sz.w << "x" << sz.h << " row " << y;
        EXPECT_EQ(0, memcmp(src.row(y), twice.row(y), Used(sz.w, bits))) << bits << " bits " << sz.w << "x" << sz.h << " row " << y;
      }
    }
}

TEST(Quarter, HalfTurnOfOneBitRows)
{
  /* 9 pixels: reversed, and the 7 unused bits of the second byte are zero; high bytes are
     reversed like any other (0x80 becomes 0x01) */
  static const struct { int w; BYTE in[4]; BYTE out[4]; } cases[] = {
    {9, {0xC0, 0x80, 0, 0}, {0x81, 0x80, 0, 0}},
    {8, {0x80, 0, 0, 0}, {0x01, 0, 0, 0}},
    {16, {0xF0, 0x01, 0, 0}, {0x80, 0x0F, 0, 0}},
    {3, {0x40, 0, 0, 0}, {0x40, 0, 0, 0}},
    {12, {0x12, 0x30, 0, 0}, {0xC4, 0x80, 0, 0}},
  };
  for (const auto &c : cases) {
    BYTE out[4];
    memset(out, 0xFF, 4);
    ROT_Rotate180(c.in, out, 4, 4, c.w, 1, 1);
    DWORD used = Used(c.w, 1);
    EXPECT_EQ(0, memcmp(c.out, out, used)) << "width " << c.w << ": got " << std::hex << (int)out[0] << " " << (int)out[1];
  }
}

TEST(Quarter, OtherDepthsWriteNoPixel)
{
  Raw src = BusyRaw(5, 3, 16);
  for (int turns = 1; turns <= 3; turns++) {
    Raw dst = Turn(src, turns, 0xEE);
    int cleared = 0;
    for (BYTE b : dst.data)
      cleared += b != 0xEE;
    /* only the three-quarter turn clears the last 4 bytes of each of its 5 rows */
    EXPECT_EQ(turns == 3 ? 5 * 4 : 0, cleared) << "turns " << turns;
  }
}

TEST(DibSize, Rules)
{
  static const struct { int bits; LONG w, h; DWORD size; DWORD image; } cases[] = {
    {4, 3, 2, 0, 8},             /* 2 bytes rounded to 4, twice */
    {24, 1, 1, 0, 4},
    {1, 33, 1, 0, 36},           /* 1 bit counts a byte a pixel */
    {8, 4, 4, 40 + 1024 + 16, 16},
    {1, 8, 1, 40 + 8, 8},        /* no table for 1 bit */
    {4, 5, 3, 40 + 64 + 12, 12},
    {16, 3, 2, 40 + 8 * 2, 16},
    {32, 0, 5, 40, 0},
    {24, 100000, 100000, 0, 0},  /* 30 GB: does not fit */
    {24, -4, 2, 0, 0},
    {8, 4, -2, 0, 0},
    {32, 0x7FFFFFFF, 1, 0, 0},
  };
  for (const auto &c : cases) {
    BITMAPINFOHEADER bi = {};
    bi.biSize = sizeof(bi);
    bi.biWidth = c.w;
    bi.biHeight = c.h;
    bi.biBitCount = (WORD)c.bits;
    bi.biClrUsed = 16;         /* never consulted */
    bi.biSizeImage = 12345;    /* never consulted */
    EXPECT_EQ(c.image, DIBImageSize(&bi)) << c.bits << " bits " << c.w << "x" << c.h;
    DWORD packed = c.image || (c.w == 0 || c.h == 0) ? 40 + (c.bits == 4 ? 64u : c.bits == 8 ? 1024u : 0u) + c.image : 0;
    if (c.size)
      packed = c.size;
    EXPECT_EQ(packed, PackedDIBSize(&bi)) << c.bits << " bits " << c.w << "x" << c.h;
  }
  EXPECT_EQ(0u, DIBImageSize(NULL));
  EXPECT_EQ(0u, PackedDIBSize(NULL));
}
