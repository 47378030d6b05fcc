/* The display bridge's per-pixel mapping, called directly: 3-3-2 index, ordered dither,
   alpha display modes, 16-colour maps and band sizes. Expected values are worked out by hand
   from the mapping rules. */
#include <gtest/gtest.h>
#include "bridge_int.h"

namespace {

TEST(BridgePix, Index332)
{
  // Red's top three bits go to bits 0-2, green's to bits 3-5 and blue's top two to bits 6-7. So
  // 0x9F, 0x5F, 0xBF gives 4 + 16 + 128 = 0x94. The pairs 0x1F/0x20 and 0x3F/0x40 sit on either
  // side of a step.
  static const struct { int r, g, b; int want; } cases[] = {
    {0, 0, 0, 0},        {255, 255, 255, 255},  {255, 0, 255, 199},   {0xE0, 0, 0, 7},
    {0x1F, 0x20, 0, 8},  {0, 0, 0x40, 64},      {0, 0, 0x3F, 0},      {0x9F, 0x5F, 0xBF, 0x94},
  };
  for (const auto &c : cases)
    EXPECT_EQ(c.want, ZRKI_Index332(c.r, c.g, c.b)) << "rgb " << c.r << "," << c.g << "," << c.b;
}

TEST(BridgePix, DitherLuminanceAndOffset)
{
  // White gives 253, not 255: the same as the sum of the rows for pure red, green and blue, 76 +
  // 149 + 28.
  static const struct { int r, g, b, lum; } lums[] = {
    {0, 0, 0, 0},   {255, 255, 255, 253}, {255, 0, 0, 76}, {0, 255, 0, 149},
    {0, 0, 255, 28}, {128, 128, 128, 129}, {200, 200, 200, 200}, {17, 99, 230, 88},
  };
  for (const auto &c : lums)
    EXPECT_EQ(c.lum, ZRKI_DitherLum(c.r, c.g, c.b)) << "rgb " << c.r << "," << c.g << "," << c.b;

  /* M x (lum >> 5), or M x 2 x (lum >> 4) on 16-colour displays; row and column wrap at 4 */
  static const struct { int row, col, lum; BOOL sixteen; int want; } offs[] = {
    {0, 0, 253, FALSE, -49}, {3, 0, 253, FALSE, 56},  {0, 0, 253, TRUE, -210},
    {5, 6, 100, FALSE, 21},  {2, 3, 31, FALSE, 0},    {7, 7, 160, TRUE, -40},
    {1, 4, 255, FALSE, 35},  {6, 1, 90, TRUE, 40},
  };
  // Row 5, column 6 reads the matrix cell at row 1, column 2: its 7 times 100 >> 5 = 3 gives 21.
  // Below luminance 32 the shift by 5 leaves 0, so dark pixels get no offset on a 256-colour
  // display.
  for (const auto &c : offs)
    EXPECT_EQ(c.want, ZRKI_DitherOffset(c.row, c.col, c.lum, c.sixteen))
        << "row " << c.row << " col " << c.col << " lum " << c.lum << " sixteen " << c.sixteen;
}

TEST(BridgePix, ClampTable)
{
  // The index is 256 + channel + offset, so 768 bytes cover sums from -256 to 511 without a range
  // test. An offset such as 8 x 2 x 15 = 240 on a 16-colour display stays inside that.
  BYTE clamp[768];
  ZRKI_BuildClampTable(clamp);
  static const struct { int c, d, want; } cases[] = {
    {0, -49, 0}, {0, -256, 0}, {255, 56, 255}, {255, 256, 255}, {100, 21, 121}, {200, -210, 0},
    {30, 0, 30}, {254, 1, 255},
  };
  for (const auto &c : cases)
    EXPECT_EQ(c.want, clamp[256 + c.c + c.d]) << "c " << c.c << " d " << c.d;
}

TEST(BridgePix, AlphaModes)
{
  // Full mode weights a channel by a / 255, half mode by (128 + a / 2) / 255, so a transparent
  // pixel keeps about half its colour and an opaque one is unchanged in both.
  static const struct { int c, a, mode, x, row, want; } cases[] = {
    {200, 0, ZRK_ALPHA_NONE, 1, 0, 200},
    {200, 0, ZRK_ALPHA_HALF, 1, 0, 100},    /* 200 x 128 / 255 */
    {200, 0, ZRK_ALPHA_FULL, 1, 0, 0},
    {200, 0, ZRK_ALPHA_STRIPE, 0, 0, 200},  /* (x + row) mod 3 = 0 stays */
    {200, 0, ZRK_ALPHA_STRIPE, 1, 0, 0},
    {200, 0, ZRK_ALPHA_STRIPE, 2, 1, 200},
    {200, 0, ZRK_ALPHA_STRIPE, 2, 0, 0},
    {200, 0, ZRK_ALPHA_STRIPE, 4, 5, 200},
    {200, 128, ZRK_ALPHA_HALF, 1, 0, 150},  /* 200 x 192 / 255 */
    {200, 128, ZRK_ALPHA_FULL, 1, 0, 100},
    {200, 255, ZRK_ALPHA_HALF, 1, 0, 200},
    {255, 255, ZRK_ALPHA_FULL, 1, 0, 255},
    {200, 0, 4, 1, 0, 200},                 /* unknown modes change nothing */
    {200, 0, -1, 1, 0, 200},
  };
  for (const auto &c : cases) {
    BYTE bgr[3] = {(BYTE)c.c, (BYTE)c.c, (BYTE)c.c};
    ZRKI_AlphaPixel(bgr, c.a, c.mode, c.x, c.row);
    EXPECT_EQ(c.want, bgr[0]) << "c " << c.c << " a " << c.a << " mode " << c.mode << " x " << c.x << " row " << c.row;
    EXPECT_EQ(bgr[0], bgr[1]);
    EXPECT_EQ(bgr[0], bgr[2]);
  }

  /* a 32-bit row into 24 bits: channels kept apart, the stripe phase follows the row */
  const BYTE src[3 * 4] = {10, 20, 30, 0, 10, 20, 30, 0, 40, 50, 60, 255};
  BYTE dst[9];
  // In row 2 pixel 0 has phase 2 and goes dark, and pixel 1 has phase 0 and stays. Pixel 2 has
  // phase 1, a dark stripe, but its alpha of 255 keeps its full colour.
  ZRKI_AlphaRow(src, dst, 3, ZRK_ALPHA_STRIPE, 2);
  const BYTE want[9] = {0, 0, 0, 10, 20, 30, 40, 50, 60};
  for (int i = 0; i < 9; i++)
    EXPECT_EQ(want[i], dst[i]) << "byte " << i;
}

// The order of the steps shows in the result. For the white case, 240 plus the offset clamps to
// 255, and half mode with alpha 100 scales it by 178 / 255 to 178: index 5 + 40 + 128 = 173. Alpha
// first would give 167, then about 207 after the dither, and another index.
TEST(BridgePix, Row332DitherThenAlphaThenIndex)
{
  BYTE clamp[768];
  ZRKI_BuildClampTable(clamp);
  static const struct {
    const char *name;
    BYTE r, g, b, a;
    int x, row;
    BOOL dither, sixteen;
    int mode;
    int want32, want24;
  } cases[] = {
    {"plain magenta", 255, 0, 255, 0, 0, 0, FALSE, FALSE, ZRK_ALPHA_NONE, 199, 199},
    {"full alpha 128", 200, 200, 200, 128, 0, 3, TRUE, FALSE, ZRK_ALPHA_FULL, 91, 255},
    {"dither before half alpha", 250, 130, 60, 100, 2, 1, TRUE, FALSE, ZRK_ALPHA_HALF, 29, 103},
    {"dither before half alpha, white", 240, 240, 240, 100, 0, 3, TRUE, FALSE, ZRK_ALPHA_HALF, 173, 255},
    {"dither on a 256-colour display", 10, 250, 90, 255, 1, 2, TRUE, FALSE, ZRK_ALPHA_NONE, 120, 120},
    {"dither on a 16-colour display", 10, 250, 90, 255, 1, 2, TRUE, TRUE, ZRK_ALPHA_NONE, 186, 186},
    {"stripe kept", 200, 200, 200, 0, 2, 1, FALSE, FALSE, ZRK_ALPHA_STRIPE, 246, 246},
    {"stripe dark", 200, 200, 200, 0, 1, 0, FALSE, FALSE, ZRK_ALPHA_STRIPE, 0, 246},
  };
  for (const auto &c : cases) {
    /* the pixel at column x of a row, its neighbours black */
    BYTE src32[4 * 4] = {0}, src24[3 * 4] = {0};
    // Pixels are stored blue, green, red, then alpha in the 32-bit form.
    src32[c.x * 4] = c.b; src32[c.x * 4 + 1] = c.g; src32[c.x * 4 + 2] = c.r; src32[c.x * 4 + 3] = c.a;
    src24[c.x * 3] = c.b; src24[c.x * 3 + 1] = c.g; src24[c.x * 3 + 2] = c.r;
    BYTE dst[4];
    ZRKI_MapRow332(src32, 32, dst, 4, c.row, c.dither, c.sixteen, c.mode, clamp);
    EXPECT_EQ(c.want32, dst[c.x]) << c.name << " (32 bits)";
    // With no alpha byte the mode has no effect, so the dark stripe case gives 246 here and 0
    // above.
    ZRKI_MapRow332(src24, 24, dst, 4, c.row, c.dither, c.sixteen, c.mode, clamp);
    EXPECT_EQ(c.want24, dst[c.x]) << c.name << " (24 bits: no alpha)";
  }
}

TEST(BridgePix, SixteenColourMaps)
{
  // Input may lie outside 0-255, as a dithered sum can. The steps are at 64, 160 and 223, and the
  // results run 0, 8, 7, 15 because entry 8 is darker than entry 7.
  static const struct { int v; BYTE want; } greys[] = {
    {-40, 0}, {63, 0}, {64, 8}, {159, 8}, {160, 7}, {222, 7}, {223, 15}, {400, 15},
  };
  for (const auto &c : greys)
    EXPECT_EQ(c.want, ZRKI_Grey16(c.v)) << "v " << c.v;

  // In the bright entries bit 0 is red, bit 1 green, bit 2 blue and bit 3 the brightness: blue is
  // 8 + 4 = 12.
  static const struct { int r, g, b; BYTE want; } maps[] = {
    {255, 0, 255, 13}, {0, 0, 0, 0}, {255, 255, 255, 15}, {128, 128, 128, 7},
    {64, 64, 64, 8},   {0, 0, 200, 12}, {200, 0, 0, 9},   {0, 200, 0, 10},
  };
  for (const auto &c : maps)
    EXPECT_EQ(c.want, ZRKI_Map16(c.r, c.g, c.b)) << "rgb " << c.r << "," << c.g << "," << c.b;

  /* entries 7 and 8 are silver and grey */
  EXPECT_EQ(192, g_zrkTable16[7].rgbRed);
  EXPECT_EQ(128, g_zrkTable16[8].rgbRed);
  EXPECT_EQ(255, g_zrkTable16[12].rgbBlue);
  EXPECT_EQ(0, g_zrkTable16[12].rgbRed);

  // The 7 in the reserved byte must not count against a grey entry, while a blue that is off by
  // one must.
  RGBQUAD greyTable[3] = {{0, 0, 0, 0}, {9, 9, 9, 0}, {255, 255, 255, 7}};
  RGBQUAD colourTable[3] = {{0, 0, 0, 0}, {9, 9, 9, 0}, {255, 255, 254, 0}};
  EXPECT_TRUE(ZRKI_TableIsGrey(greyTable, 3));
  EXPECT_FALSE(ZRKI_TableIsGrey(colourTable, 3));
  EXPECT_TRUE(ZRKI_TableIsGrey(colourTable, 2)) << "only the counted entries";
}

// The same grey can end at either extreme. For 200 the offset at row 0, column 0 is -7 x 2 x 12 =
// -168, which leaves 32 and maps to black; at row 1, column 2 it is +168, which clamps to 255 and
// maps to white.
TEST(BridgePix, SixteenColourRows)
{
  BYTE clamp[768];
  ZRKI_BuildClampTable(clamp);
  static const struct {
    const char *name;
    BYTE r, g, b;
    int x, row;
    BOOL grey;
    BYTE want;
  } cases[] = {
    {"black", 0, 0, 0, 0, 0, TRUE, 0},
    {"dark grey pushed down", 60, 60, 60, 0, 0, TRUE, 0},
    {"dark grey pushed up", 60, 60, 60, 0, 3, TRUE, 8},
    {"mid grey", 100, 100, 100, 2, 1, TRUE, 7},
    {"light grey pushed up", 150, 150, 150, 0, 3, TRUE, 15},
    {"light grey pushed down", 200, 200, 200, 0, 0, TRUE, 0},
    {"light grey at 2,1", 200, 200, 200, 2, 1, TRUE, 15},
    {"magenta", 255, 0, 255, 0, 0, FALSE, 7},
    {"red pushed up", 200, 30, 30, 0, 3, FALSE, 8},
    {"red pushed down", 200, 30, 30, 0, 0, FALSE, 9},
    {"sky", 90, 160, 220, 1, 1, FALSE, 6},
    {"grey as colour", 128, 128, 128, 2, 2, FALSE, 0},
    {"dark as colour", 64, 64, 64, 3, 0, FALSE, 8},
  };
  for (const auto &c : cases) {
    // RGBQUAD starts with blue, hence the order b, g, r.
    RGBQUAD table[2] = {{0, 0, 0, 0}, {c.b, c.g, c.r, 0}};
    BYTE src[4] = {0, 0, 0, 0};
    // Source bytes are indices into the table. The other pixels keep index 0, black, whose
    // luminance of 0 gives no offset, so dithering cannot lift them.
    src[c.x] = 1;
    // The 0xEE fill makes a nibble that was not written show up as 14, which no case expects.
    BYTE dst[2] = {0xEE, 0xEE};
    ZRKI_MapRow16(src, table, 4, c.row, c.grey, clamp, dst);
    // Two pixels share a byte, the even column in the high nibble.
    BYTE got = (c.x & 1) ? (dst[c.x >> 1] & 15) : (dst[c.x >> 1] >> 4);
    EXPECT_EQ(c.want, got) << c.name;
    /* the black neighbour in the same byte stays entry 0 */
    BYTE other = (c.x & 1) ? (dst[c.x >> 1] >> 4) : (dst[c.x >> 1] & 15);
    EXPECT_EQ(0, other) << c.name << ": neighbour";
  }
}

TEST(BridgePix, BandSizes)
{
  // Rows are padded to a multiple of 4 bytes: width 1 gives 7,640 / 4 = 1,910 rows, and width
  // 65535 needs 65,536 + 552 = 66,088 bytes.
  static const struct { int width; DWORD buffer; int rows; } cases[] = {
    {640, 8192, 11},     /* (8,192 - 552) / 640 */
    {641, 8192, 11},     /* rows of 644 bytes */
    {1, 8192, 1910},
    {7640, 8192, 1},
    {8000, 8552, 1},     /* the buffer grows to one row and the header */
    {65535, 66088, 1},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(c.buffer, ZRKI_BandBufferSize(c.width)) << "width " << c.width;
    EXPECT_EQ(c.rows, ZRKI_BandRows(c.width, c.buffer)) << "width " << c.width;
  }
  /* halved buffers after a failed allocation */
  static const struct { int width; DWORD buffer; int rows; } halved[] = {
    {640, 4096, 5}, {640, 2048, 2}, {640, 1024, 0}, {8000, 4276, 0}, {100, 552, 0},
  };
  // A result of 0 means that not even one row fits: 8,552 halved is 4,276, which leaves 3,724 of
  // the 8,000 bytes needed.
  for (const auto &c : halved)
    EXPECT_EQ(c.rows, ZRKI_BandRows(c.width, c.buffer)) << "width " << c.width << " buffer " << c.buffer;
}

}  // namespace
