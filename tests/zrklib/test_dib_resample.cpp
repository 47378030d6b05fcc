/* Stretch, doubling, halving, 2 x 2 averages and the palette-pair table. */
#include <gtest/gtest.h>
#include <string.h>
#include <string>
#include <vector>
#include "qvt_support.h"
#include "dibops_int.h"
#include "zrkint.h"

namespace {

/* Pixel by bottom-up coordinates (row 0 = first in memory), as the operations count rows */
uint32_t PixBU(HGLOBAL h, int x, int row)
{
  // Turns a row counted from the bottom into the top-down row that DibPixel expects: in an image 4
  // high, row 0 becomes y = 3.
  return qvt::DibPixel(h, x, qvt::DibHeader(h).biHeight - 1 - row);
}

/* A test image whose pixel at (x, bottom-up row r) is f(x, r) */
HGLOBAL MakeBU(int w, int h, int bits, const std::vector<RGBQUAD> &pal,
               const std::function<uint32_t(int, int)> &f)
{
  // The reverse of PixBU: the generator sees rows counted from the bottom, so formulas in these
  // tests can use the same row numbers on both sides.
  return qvt::MakeDib(w, h, bits, pal, [&](int x, int y) { return f(x, h - 1 - y); });
}

// Gives a repeatable pixel value for a column and row, cut to the depth's range. The product term
// keeps neighbouring rows from being plain shifts of each other, and expected results can be
// computed without reading the source image.
uint32_t Mix(int x, int r, int bits)
{
  uint32_t v = (uint32_t)(x * 7 + r * 13 + (x * r) % 5);
  switch (bits) {
  case 1: return v & 1;
  case 4: return v & 15;
  case 8: return v & 255;
  case 24: return (v * 0x010203u + 0x102030u) & 0xFFFFFF;
  default: return v * 0x01020304u + 0x40302010u;
  }
}

TEST(Resample, StretchIndexRule)
{
  // Target position i takes source position i x from / to, rounded down. From 5 to 3 that is 0, 5
  // / 3 = 1 and 10 / 3 = 3; from 2 to 5, positions 0 to 2 take 0 and the others take 1. No values
  // are blended.
  static const struct { int from, to; std::vector<int> src; } cases[] = {
    {3, 2, {0, 1}},
    {2, 5, {0, 0, 0, 1, 1}},
    {5, 3, {0, 1, 3}},
    {4, 8, {0, 0, 1, 1, 2, 2, 3, 3}},
    {7, 1, {0}},
    {1, 3, {0, 0, 0}},
    {6, 4, {0, 1, 3, 4}},
  };
  std::vector<RGBQUAD> pal = qvt::GreyPalette(256);
  for (const auto &c : cases) {
    /* columns: pixel value = column; rows: pixel value = bottom-up row */
    HGLOBAL hx = MakeBU(c.from, 2, 8, pal, [](int x, int) { return (uint32_t)x; });
    // The value is the row counted from the bottom, so the check below also fixes which end the
    // rounding starts from. Counting from the top would pick other rows whenever the division
    // leaves a remainder.
    HGLOBAL hy = MakeBU(2, c.from, 8, pal, [](int, int r) { return (uint32_t)r; });
    HGLOBAL sx = ZRKI_DIB_StretchDIB(hx, c.to, 2);
    HGLOBAL sy = ZRKI_DIB_StretchDIB(hy, 2, c.to);
    ASSERT_TRUE(sx && sy) << c.from << " -> " << c.to;
    for (int i = 0; i < c.to; i++) {
      EXPECT_EQ((uint32_t)c.src[i], PixBU(sx, i, 0)) << c.from << " -> " << c.to << " column " << i;
      EXPECT_EQ((uint32_t)c.src[i], PixBU(sy, 1, i)) << c.from << " -> " << c.to << " row " << i;
    }
    GlobalFree(sx);
    GlobalFree(sy);
    GlobalFree(hx);
    GlobalFree(hy);
  }
}

/* Every served depth against floor(i * w / W), colour table and header included */
TEST(Resample, StretchEveryDepth)
{
  // The widths for 1 and 4 bits are mostly not whole bytes, so source and target pixels sit at
  // different positions inside their bytes. Both directions are mixed, some cases growing one way
  // while shrinking the other.
  static const struct { int bits, w, h, W, H; } cases[] = {
    {1, 8, 3, 4, 3},   {1, 13, 5, 29, 7},  {1, 40, 4, 9, 2},   {4, 7, 3, 11, 5},
    {4, 12, 4, 5, 9},  {8, 9, 9, 4, 17},   {24, 5, 4, 13, 3},  {24, 31, 6, 7, 12},
    {32, 6, 5, 3, 10}, {32, 3, 3, 8, 8},
    /* same size: identical */
    {1, 19, 3, 19, 3}, {4, 9, 4, 9, 4},    {8, 5, 5, 5, 5},    {24, 7, 2, 7, 2}, {32, 4, 4, 4, 4},
  };
  for (const auto &c : cases) {
    std::vector<RGBQUAD> pal = c.bits <= 8 ? qvt::GreyPalette(1 << c.bits) : std::vector<RGBQUAD>();
    HGLOBAL src = MakeBU(c.w, c.h, c.bits, pal, [&](int x, int r) { return Mix(x, r, c.bits); });
    HGLOBAL out = ZRKI_DIB_StretchDIB(src, c.W, c.H);
    ASSERT_TRUE(out != NULL) << c.bits << " bits " << c.w << "x" << c.h;
    BITMAPINFOHEADER bi = qvt::DibHeader(out);
    EXPECT_EQ(c.W, bi.biWidth);
    EXPECT_EQ(c.H, bi.biHeight);
    EXPECT_EQ(c.bits, bi.biBitCount);
    EXPECT_EQ((DWORD)(((c.W * c.bits + 31) / 32) * 4 * c.H), bi.biSizeImage);
    int bad = 0;
    for (int r = 0; r < c.H; r++)
      for (int i = 0; i < c.W; i++) {
        // The expected value is the generator at the rounded-down source position. The counter is
        // raised on a mismatch alone, and only the first three of each case are reported, so one
        // wrong rule does not flood the log.
        uint32_t want = Mix(i * c.w / c.W, r * c.h / c.H, c.bits), got = PixBU(out, i, r);
        if (want != got && bad++ < 3)
          ADD_FAILURE() << c.bits << " bits " << c.w << "x" << c.h << " -> " << c.W << "x" << c.H
                        << " at " << i << "," << r << ": want " << want << " got " << got;
      }
    if (!pal.empty()) {
      BYTE *a = (BYTE *)GlobalLock(src), *b = (BYTE *)GlobalLock(out);
      // The table starts at byte 40 in both blocks and must be copied unchanged, since the pixels
      // are still indexes into it.
      EXPECT_EQ(0, memcmp(a + 40, b + 40, pal.size() * 4)) << c.bits << " bits: colour table";
      GlobalUnlock(src);
      GlobalUnlock(out);
    }
    EXPECT_EQ(0, (int)(GlobalFlags(src) & GMEM_LOCKCOUNT));
    GlobalFree(out);
    GlobalFree(src);
  }
}

TEST(Resample, StretchOneBitRow)
{
  // Halving the width takes columns 0, 2, 4 and 6, which hold 1, 1, 0, 0. The two set pixels are
  // the highest bits of the first byte, hence 0xC0 in the check below.
  static const int row[8] = {1, 0, 1, 1, 0, 0, 0, 0};
  HGLOBAL src = MakeBU(8, 1, 1, qvt::GreyPalette(2), [](int x, int) { return (uint32_t)row[x]; });
  HGLOBAL out = ZRKI_DIB_StretchDIB(src, 4, 1);
  ASSERT_TRUE(out != NULL);
  static const uint32_t want[4] = {1, 1, 0, 0};
  for (int i = 0; i < 4; i++)
    EXPECT_EQ(want[i], PixBU(out, i, 0)) << "pixel " << i;
  /* bits past the width stay clear */
  BYTE *p = (BYTE *)GlobalLock(out);
  // Skips the 40-byte header and the two table entries of 8 bytes. The low four bits of this byte
  // belong to no pixel and must be 0.
  EXPECT_EQ(0xC0, p[40 + 8]);
  GlobalUnlock(out);
  GlobalFree(out);
  GlobalFree(src);
}

/* Depths and arguments that are not served give NULL */
TEST(Resample, NotServed)
{
  HGLOBAL d16 = qvt::MakeDib(4, 4, 16, {}, nullptr);
  HGLOBAL d4 = qvt::MakeDib(4, 4, 4, qvt::GreyPalette(16), nullptr);
  HGLOBAL d1 = qvt::MakeDib(4, 4, 1, qvt::GreyPalette(2), nullptr);
  HGLOBAL d24 = qvt::MakeDib(4, 4, 24, {}, nullptr);
  // Half of 1 x 1 rounds down to no pixels at all, which must be refused rather than returned as
  // an empty image.
  HGLOBAL d8 = qvt::MakeDib(1, 1, 8, qvt::GreyPalette(256), nullptr);
  // The field op selects the call in the switch below, which selects the image by its depth, with
  // 8 meaning the 1 x 1 one, and arg is read by op 3 alone. Doubling at 1 or 4 bits is refused,
  // although plain stretching serves those depths.
  static const struct { const char *name; int op; int arg; int which; } cases[] = {
    {"stretch 16-bit", 0, 0, 16}, {"stretch to width 0", 1, 0, 24},
    {"double 16-bit", 2, 0, 16},  {"double 4-bit", 2, 0, 4},    {"double 1-bit", 2, 0, 1},
    {"double column flag 2", 3, 2, 24},
    {"half 4-bit", 4, 0, 4},      {"half 16-bit", 4, 0, 16},    {"half of 1 x 1", 4, 0, 8},
    {"HQ half 1-bit", 5, 0, 1},   {"HQ half 16-bit", 5, 0, 16},
    {"8-bit half of 24-bit", 6, 0, 24}, {"8-bit quarter of 4-bit", 7, 0, 4},
  };
  for (const auto &c : cases) {
    HGLOBAL h = c.which == 16 ? d16 : c.which == 4 ? d4 : c.which == 1 ? d1 : c.which == 24 ? d24 : d8;
    HGLOBAL out = NULL;
    switch (c.op) {
    case 0: out = ZRKI_DIB_StretchDIB(h, 8, 8); break;
    case 1: out = ZRKI_DIB_StretchDIB(h, 0, 8); break;
    case 2: out = ZRKI_DIB_DoubleDIB(h, 0, 0); break;
    case 3: out = ZRKI_DIB_DoubleDIB(h, c.arg, 0); break;
    case 4: out = ZRKI_DIB_HalfDIB(h); break;
    case 5: out = ZRKI_DIB_HQHalfDIB(h); break;
    case 6: out = ZRKI_DIB_HalfSDIB8(h); break;
    case 7: out = ZRKI_DIB_QuarterSDIB8(h); break;
    }
    EXPECT_TRUE(out == NULL) << c.name;
    if (out)
      GlobalFree(out);
    // The images are shared by several cases, so a lock left by one refusal would carry on into
    // the following calls.
    EXPECT_EQ(0, (int)(GlobalFlags(h) & GMEM_LOCKCOUNT)) << c.name;
  }
  for (HGLOBAL h : {d16, d4, d1, d24, d8})
    GlobalFree(h);
}

TEST(Resample, Double)
{
  // The last two numbers are flags of 0 or 1 that add one column or row, which is how an odd
  // target size is reached: 5 x 3 with both set becomes 11 x 7.
  static const struct { int bits, w, h, col, row; } cases[] = {
    {8, 3, 2, 0, 0}, {8, 3, 2, 1, 0}, {8, 3, 2, 0, 1}, {8, 5, 3, 1, 1},
    {24, 3, 3, 1, 1}, {24, 2, 1, 0, 0}, {32, 3, 2, 1, 1}, {32, 1, 1, 0, 1},
  };
  for (const auto &c : cases) {
    std::vector<RGBQUAD> pal = c.bits == 8 ? qvt::GreyPalette(256) : std::vector<RGBQUAD>();
    HGLOBAL src = MakeBU(c.w, c.h, c.bits, pal, [&](int x, int r) { return Mix(x, r, c.bits); });
    HGLOBAL out = ZRKI_DIB_DoubleDIB(src, c.col, c.row);
    ASSERT_TRUE(out != NULL);
    BITMAPINFOHEADER bi = qvt::DibHeader(out);
    int W = 2 * c.w + c.col, H = 2 * c.h + c.row;
    EXPECT_EQ(W, bi.biWidth);
    EXPECT_EQ(H, bi.biHeight);
    /* blocks of 2 x 2; the extra column repeats the last, the extra row the top one */
    for (int r = 0; r < H; r++)
      for (int i = 0; i < W; i++) {
        // For a width of 5 with the extra column, i = 10 gives 5, which is past the source and
        // falls back to column 4. Rows count from the bottom, so the extra one comes last in
        // memory.
        int sx = i / 2 < c.w ? i / 2 : c.w - 1, sr = r / 2 < c.h ? r / 2 : c.h - 1;
        EXPECT_EQ(Mix(sx, sr, c.bits), PixBU(out, i, r))
            << c.bits << " bits " << c.w << "x" << c.h << " +" << c.col << "," << c.row << " at " << i << "," << r;
      }
    GlobalFree(out);
    GlobalFree(src);
  }
}

TEST(Resample, HalfAndQuarter)
{
  // These calls pick pixels instead of averaging them: result pixel (i, r) is source pixel (step x
  // i, step x r), counted from the bottom left. Sizes round down, so a quarter of 7 x 9 is 1 x 2,
  // made from rows 0 and 4; the remaining columns and row 8 are dropped.
  static const struct { int op; int bits, w, h, W, H, step; } cases[] = {
    {0, 8, 5, 5, 2, 2, 2},  {0, 24, 7, 4, 3, 2, 2}, {0, 32, 4, 9, 2, 4, 2},
    {1, 8, 5, 5, 2, 2, 2},  {1, 8, 2, 3, 1, 1, 2},
    {2, 8, 7, 9, 1, 2, 4},  {2, 8, 16, 8, 4, 2, 4},
  };
  for (const auto &c : cases) {
    std::vector<RGBQUAD> pal = c.bits == 8 ? qvt::GreyPalette(256) : std::vector<RGBQUAD>();
    HGLOBAL src = MakeBU(c.w, c.h, c.bits, pal, [&](int x, int r) { return Mix(x, r, c.bits); });
    HGLOBAL out = c.op == 0 ? ZRKI_DIB_HalfDIB(src) : c.op == 1 ? ZRKI_DIB_HalfSDIB8(src) : ZRKI_DIB_QuarterSDIB8(src);
    ASSERT_TRUE(out != NULL);
    BITMAPINFOHEADER bi = qvt::DibHeader(out);
    EXPECT_EQ(c.W, bi.biWidth) << "op " << c.op << " " << c.w << "x" << c.h;
    EXPECT_EQ(c.H, bi.biHeight) << "op " << c.op << " " << c.w << "x" << c.h;
    for (int r = 0; r < c.H; r++)
      for (int i = 0; i < c.W; i++)
        EXPECT_EQ(Mix(c.step * i, c.step * r, c.bits), PixBU(out, i, r)) << "op " << c.op << " at " << i << "," << r;
    GlobalFree(out);
    GlobalFree(src);
  }
}

TEST(Resample, AveragingHalf)
{
  /* 8 bits: red, red over blue, blue gives red 127, blue 127 */
  std::vector<RGBQUAD> pal = {{0, 0, 255, 0}, {255, 0, 0, 0}, {7, 9, 11, 0}};
  // The bottom row is red, the middle one blue and the top one the third colour. Half of 3 is 1,
  // so just the lower left 2 x 2 block counts; any trace of the third colour in the result means
  // that the block was chosen wrongly.
  HGLOBAL p8 = MakeBU(3, 3, 8, pal, [](int, int r) { return (uint32_t)(r == 0 ? 0 : r == 1 ? 1 : 2); });
  HGLOBAL out = ZRKI_DIB_HQHalfDIB(p8);
  ASSERT_TRUE(out != NULL);
  BITMAPINFOHEADER bi = qvt::DibHeader(out);
  // An average of table colours is generally not in the table, so an 8-bit source gives a 24-bit
  // result.
  EXPECT_EQ(24, bi.biBitCount);
  EXPECT_EQ(1, bi.biWidth);
  EXPECT_EQ(1, bi.biHeight);
  EXPECT_EQ(0u, bi.biClrUsed);
  EXPECT_EQ(0u, bi.biClrImportant);
  EXPECT_EQ((SIZE_T)(40 + 4), GlobalSize(out)) << "no colour table";
  // Two red and two blue pixels: each of these channels sums to 510, and 510 >> 2 is 127 or 0x7F.
  EXPECT_EQ(0x7F007Fu, PixBU(out, 0, 0));
  GlobalFree(out);
  GlobalFree(p8);

  /* true colour, channel by channel, sum >> 2; 32 bits average the fourth byte too */
  static const struct { int bits; uint32_t q[4]; uint32_t want; } cases[] = {
    {24, {0x010203, 0x020304, 0x030405, 0x040506}, 0x020304},
    {24, {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFEFEFE}, 0xFEFEFE},
    {24, {0x000000, 0x000000, 0x000000, 0x030303}, 0x000000},
    {32, {0x10203040, 0x20304050, 0x30405060, 0x40506070}, 0x28384858},
    {32, {0xFF000000, 0x00000000, 0x00000000, 0x00000000}, 0x3F000000},
  };
  for (const auto &c : cases) {
    HGLOBAL src = MakeBU(2, 2, c.bits, {}, [&](int x, int r) { return c.q[r * 2 + x]; });
    out = ZRKI_DIB_HQHalfDIB(src);
    ASSERT_TRUE(out != NULL);
    EXPECT_EQ(c.bits, qvt::DibHeader(out).biBitCount);
    EXPECT_EQ(c.want, PixBU(out, 0, 0)) << std::hex << c.q[0] << " " << c.q[3];
    GlobalFree(out);
    GlobalFree(src);
  }
}

// The pair table is one shared object inside the library, not part of an image. Freeing it after
// each test keeps a test from finding the table of the one before, also when a failed ASSERT has
// ended the body early.
class PairTable : public testing::Test {
protected:
  void TearDown() override { ZRKI_DIB_ExitHSMatch(); }
};

TEST_F(PairTable, BuildAndUse)
{
  // Starts from a known state, because the next check needs the table to be absent.
  ZRKI_DIB_ExitHSMatch();
  HGLOBAL img = MakeBU(4, 4, 8, {{0, 0, 0, 0}, {255, 255, 255, 0}, {128, 128, 128, 0}, {0, 0, 200, 0}},
                       [](int x, int r) { return (uint32_t)((x + r) % 4); });
  EXPECT_TRUE(ZRKI_DIB_HSHQHalfDIB8(img) == NULL) << "no table yet";
  // Builds the table from the image's colours; NULL as the path means that no cache file is read
  // or written.
  ASSERT_TRUE(ZRKI_DIB_InitHSMatch(img, NULL));
  // Points at the library's own table, so it must not be read after ZRKI_DIB_ExitHSMatch.
  const BYTE *T = ZRKI_DIB_HSMatchTable();
  ASSERT_TRUE(T != NULL);
  // The entry for colours i and j is at i x 256 + j. It holds the index nearest to the average of
  // the two, with channel values cut down and distance taken as the sum of the channel
  // differences. Black and white average 127, which lies 3 away from the grey at index 2.
  static const struct { int i, j, want; } pairs[] = {
    {0, 1, 2},   /* (127,127,127) -> grey */
    {0, 0, 0}, {1, 1, 1}, {2, 2, 2},
    {1, 2, 2},   /* (191,191,191): white 192, grey 189 -> grey is nearer */
    {0, 2, 0},   /* (64,64,64): black 192, grey 192 -> the lower index */
    {0, 3, 0},   /* red 100: black 100, grey 212, red 100 -> black */
  };
  for (const auto &p : pairs) {
    EXPECT_EQ(p.want, T[p.i * 256 + p.j]) << p.i << "," << p.j;
    EXPECT_EQ(T[p.i * 256 + p.j], T[p.j * 256 + p.i]) << "symmetric " << p.i << "," << p.j;
  }

  /* halving: T[T[a][b]][T[c][d]] with a, b from row 2j and c, d from row 2j + 1 */
  HGLOBAL half = ZRKI_DIB_HSHQHalfDIB8(img);
  ASSERT_TRUE(half != NULL);
  EXPECT_EQ(2, qvt::DibHeader(half).biWidth);
  for (int r = 0; r < 2; r++)
    for (int i = 0; i < 2; i++) {
      int a = PixBU(img, 2 * i, 2 * r), b = PixBU(img, 2 * i + 1, 2 * r);
      int c = PixBU(img, 2 * i, 2 * r + 1), d = PixBU(img, 2 * i + 1, 2 * r + 1);
      // The grouping matters, because the table is symmetric but the result depends on which pair
      // is joined first: T[T[0][0]][1] is 2, while T[0][T[0][1]] is T[0][2], which is 0. Each row
      // must be joined first, then the two rows.
      EXPECT_EQ((uint32_t)T[T[a * 256 + b] * 256 + T[c * 256 + d]], PixBU(half, i, r)) << i << "," << r;
    }
  GlobalFree(half);

  /* quartering: only rows 4j + 2 and 4j + 3 take part */
  HGLOBAL quarter = ZRKI_DIB_HSHQQuarterDIB8(img);
  ASSERT_TRUE(quarter != NULL);
  // In this 4 x 4 image that means rows 2 and 3. Rows 0 and 1 can hold anything without changing
  // the result, so the eight values read here are enough to predict the single pixel.
  int p[4], q[4];
  for (int k = 0; k < 4; k++) {
    p[k] = PixBU(img, k, 2);
    q[k] = PixBU(img, k, 3);
  }
  int r2 = T[T[p[0] * 256 + p[1]] * 256 + T[p[2] * 256 + p[3]]];
  int r3 = T[T[q[0] * 256 + q[1]] * 256 + T[q[2] * 256 + q[3]]];
  // Each row is reduced in the same grouping as for halving, pairs first, and the two row results
  // are joined last.
  EXPECT_EQ((uint32_t)T[r2 * 256 + r3], PixBU(quarter, 0, 0));
  GlobalFree(quarter);

  HGLOBAL d24 = qvt::MakeDib(4, 4, 24, {}, nullptr);
  // The table exists at this point, so the depth alone causes the refusal.
  EXPECT_TRUE(ZRKI_DIB_HSHQHalfDIB8(d24) == NULL) << "8-bit images only";
  GlobalFree(d24);
  ZRKI_DIB_ExitHSMatch();
  EXPECT_TRUE(ZRKI_DIB_HSHQQuarterDIB8(img) == NULL) << "table freed";
  GlobalFree(img);
}

TEST_F(PairTable, CacheFile)
{
  qvt::TempDir dir;
  std::string path = dir.file("hs.tab");
  HGLOBAL img = qvt::MakeDib(2, 2, 8, {{0, 0, 0, 0}, {255, 255, 255, 0}, {128, 128, 128, 0}}, nullptr);

  /* a short file is ignored; the table is built and the file written whole */
  ASSERT_TRUE(qvt::WriteFileBytes(path, std::string(65535, '\x01')));
  // The table has 256 x 256 = 65536 bytes, so the file just written is one byte short. Its size is
  // what rules it out, not its contents.
  ASSERT_TRUE(ZRKI_DIB_InitHSMatch(img, path.c_str()));
  std::string file = qvt::ReadFileBytes(path);
  ASSERT_EQ(65536u, file.size());
  // The file is the bare table without a header, so its size is the only sign of whether it is
  // complete.
  EXPECT_EQ(0, memcmp(file.data(), ZRKI_DIB_HSMatchTable(), 65536));
  // Black with white must give 2, the grey entry. The short file held nothing but 1, so this also
  // shows that its bytes were not used.
  EXPECT_EQ(2, (BYTE)file[0 * 256 + 1]);
  ZRKI_DIB_ExitHSMatch();

  /* a whole file is the table, whatever image is given */
  std::string mine(65536, '\0');
  for (int i = 0; i < 65536; i++)
    mine[i] = (char)(i % 251);
  ASSERT_TRUE(qvt::WriteFileBytes(path, mine));
  // With a complete file the colours are not needed, so no image has to be given. It follows that
  // a cache made for another palette would be taken over as it is.
  ASSERT_TRUE(ZRKI_DIB_InitHSMatch(NULL, path.c_str()));
  EXPECT_EQ(0, memcmp(mine.data(), ZRKI_DIB_HSMatchTable(), 65536));
  /* building again replaces the table in place */
  ASSERT_TRUE(ZRKI_DIB_InitHSMatch(img, NULL));
  // The loaded pattern had 1 at this position. The 2 shows that the new call built from the image
  // without ZRKI_DIB_ExitHSMatch having to come first.
  EXPECT_EQ(2, ZRKI_DIB_HSMatchTable()[1]);
  ZRKI_DIB_ExitHSMatch();

  /* a cache that cannot be created is skipped without a word */
  ASSERT_TRUE(ZRKI_DIB_InitHSMatch(img, dir.file("no such folder\\hs.tab").c_str()));
  // The failed cache does not make the call fail: the table in memory is complete and usable.
  EXPECT_TRUE(ZRKI_DIB_HSMatchTable() != NULL);
  ZRKI_DIB_ExitHSMatch();

  /* without a readable cache the table needs an 8-bit image */
  HGLOBAL d24 = qvt::MakeDib(2, 2, 24, {}, nullptr);
  EXPECT_FALSE(ZRKI_DIB_InitHSMatch(d24, NULL));
  // A refused build leaves no table behind, so a caller that tests the pointer gets the same
  // answer as from the return value.
  EXPECT_TRUE(ZRKI_DIB_HSMatchTable() == NULL);
  GlobalFree(d24);
  GlobalFree(img);
}

// Collects the texts shown through RecordBox. The list outlives a single test, so it is cleared
// before each run that checks it.
std::vector<std::string> s_boxes;
// Takes the place of the message box and has the same signature and calling convention. It notes
// the text and answers IDOK at once, so no dialog waits for a user during the test.
int WINAPI RecordBox(HWND, LPCSTR text, LPCSTR, UINT)
{
  s_boxes.push_back(text ? text : "");
  return IDOK;
}

/* The cache written onto a disk that fills up at byte N: a file that was there keeps its old
   bytes, a new one is not made, no work file is left beside it, and the failed write is said;
   the table is built all the same */
TEST_F(PairTable, CacheOnAFullDisk)
{
  qvt::TempDir dir;
  std::string path = dir.file("hs.tab");
  HGLOBAL img = qvt::MakeDib(2, 2, 8, {{0, 0, 0, 0}, {255, 255, 255, 0}, {128, 128, 128, 0}}, nullptr);
  /* an old file too short to be read as the table: it is rebuilt and written again */
  const std::string old(1000, '\x01');
  // The replacement holds for the library as a whole, so it is taken out again with NULL at the
  // end of the test.
  ZRKI_SetDirectMessageBox(RecordBox);
  // The table needs 65536 bytes. The steps cover a disk with no room, one that breaks off after
  // the first byte, one that stops halfway and one that lacks just the last byte.
  for (size_t room : {(size_t)0, (size_t)1, (size_t)32768, (size_t)65535}) {
    for (bool existed : {true, false}) {
      std::string what = "room " + std::to_string(room) + (existed ? ", over a file" : ", new");
      DeleteFileA(path.c_str());
      if (existed) {
        ASSERT_TRUE(qvt::WriteFileBytes(path, old));
      }
      s_boxes.clear();
      BOOL built;
      {
        // The simulated disk lives for this inner block alone. The files are read back, and the
        // next round is prepared, after it has gone.
        qvt::FullDisk disk(room);
        ASSERT_TRUE(disk.patched());
        built = ZRKI_DIB_InitHSMatch(img, path.c_str());
        // The writer must have used up the room before it failed, and the second count shows that
        // it stopped at the first refused write instead of trying again.
        EXPECT_EQ(room, disk.stored()) << what;
        EXPECT_EQ(1, disk.refused()) << what;
      }
      EXPECT_TRUE(built) << what;
      EXPECT_TRUE(ZRKI_DIB_HSMatchTable() != NULL) << what;
      std::string kept = qvt::ReadFileBytes(path);
      // When no file existed, the expected text is empty. That alone would also match an empty
      // file, so the count of files in the next check is needed to show that none was made.
      EXPECT_TRUE(kept == (existed ? old : "")) << what << ": a file of " << kept.size() << " bytes";
      EXPECT_EQ(existed ? 1u : 0u, qvt::FilesIn(dir.path())) << what << ": a work file left";
      // Comparing the whole list demands exactly one message, so reporting the same failure twice
      // would fail too.
      EXPECT_EQ(std::vector<std::string>{"Error writing palette index tables"}, s_boxes) << what;
      // Drops the table so that the next round starts without one left over from this round.
      ZRKI_DIB_ExitHSMatch();
    }
  }
  ZRKI_SetDirectMessageBox(NULL);
  GlobalFree(img);
}

/* A hidden cache that is rewritten stays hidden; a read-only one is left as it was, without a
   word */
TEST_F(PairTable, CacheKeepsItsAttributes)
{
  qvt::TempDir dir;
  std::string path = dir.file("hs.tab");
  HGLOBAL img = qvt::MakeDib(2, 2, 8, {{0, 0, 0, 0}, {255, 255, 255, 0}, {128, 128, 128, 0}}, nullptr);
  ZRKI_SetDirectMessageBox(RecordBox);
  s_boxes.clear();
  // Five bytes are too few for a table, so the file must be rebuilt rather than read. Hiding it
  // comes second, after its contents are in place.
  ASSERT_TRUE(qvt::WriteFileBytes(path, "short"));
  ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_HIDDEN));
  ASSERT_TRUE(ZRKI_DIB_InitHSMatch(img, path.c_str()));
  std::string file = qvt::ReadFileBytes(path);
  ASSERT_EQ(65536u, file.size()) << "the cache is not rewritten";
  EXPECT_EQ(0, memcmp(file.data(), ZRKI_DIB_HSMatchTable(), 65536));
  DWORD attr = GetFileAttributesA(path.c_str());
  // INVALID_FILE_ATTRIBUTES has all bits set, the hidden one included, so a missing file would
  // pass the second test if the first were left out.
  EXPECT_TRUE(attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_HIDDEN)) << "attributes " << attr;
  EXPECT_EQ(1u, qvt::FilesIn(dir.path()));
  ZRKI_DIB_ExitHSMatch();

  ASSERT_TRUE(qvt::WriteFileBytes(dir.file("ro.tab"), "short"));
  ASSERT_TRUE(SetFileAttributesA(dir.file("ro.tab").c_str(), FILE_ATTRIBUTE_READONLY));
  // The call must still succeed: the table is built in memory even though the file cannot be
  // replaced.
  ASSERT_TRUE(ZRKI_DIB_InitHSMatch(img, dir.file("ro.tab").c_str()));
  std::string kept = qvt::ReadFileBytes(dir.file("ro.tab"));
  EXPECT_TRUE(kept == "short") << "a read-only file rewritten: " << kept.size() << " bytes";
  // The two files are the hidden one and the read-only one; a third would be a temporary left over
  // from writing.
  EXPECT_EQ(2u, qvt::FilesIn(dir.path())) << "a work file left";
  // The list was cleared once at the start, so this covers both the rewritten file and the
  // read-only one.
  EXPECT_EQ(std::vector<std::string>{}, s_boxes);
  // Windows does not delete a read-only file, so the attribute has to go before the temporary
  // folder can be cleared away.
  SetFileAttributesA(dir.file("ro.tab").c_str(), FILE_ATTRIBUTE_NORMAL);
  SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  ZRKI_SetDirectMessageBox(NULL);
  GlobalFree(img);
}

}  // namespace
