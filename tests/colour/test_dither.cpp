/*
 * Checks error diffusion and ordered dithering from the smallest step up to the whole mapping. The
 * kernel tests call a kernel on a zeroed four-row grid and compare the cells with shares worked
 * out by hand; kernel choice and row unpacking follow. The mapping tests build a source and a
 * destination DIB, let DTH_MapDIBToPalette write palette indices into the destination, and read
 * these back as text or raw bytes. Method and cache use come from a clrt::DitherSettings object,
 * which has to be built before the call and stay in scope during it. Global handles are released
 * by the test that made them.
 */
#include <gtest/gtest.h>
#include "qvt_support.h"
#include "colour_support.h"
#include "dither.h"
#include "settings.h"
#include "msg.h"
#include <string.h>

using clrt::Grey;
using clrt::Rgb;

namespace {

/* ---- kernels: every share of one pixel's error, against shares worked out by hand ---- */

struct Share {
  // Row 0 is the row of the pixel itself and higher rows are those processed after it; dcol counts
  // columns from the pixel, negative to the left. The last three members are the expected shares
  // for errors of 100, -100 and -1.
  int row, dcol, plus100, minus100, minus1;
};

struct KernelCase {
  const char *name;
  DTHKERNELPROC proc;
  int rows;
  std::vector<Share> shares;
};

/* Runs the kernel for an error `e` in the red channel at column x of a zeroed grid and
   returns the red member of every cell. */
static std::vector<std::vector<int>> Spread(DTHKERNELPROC proc, int x, int y, int width, int height, int e)
{
  // Four rows are the most a kernel in these tests reaches (Stevenson-Arce), so one grid serves
  // them all, and a kernel that uses fewer rows is also seen to leave the others at 0.
  std::vector<std::vector<DTHCELL>> grid(4, std::vector<DTHCELL>(width));
  for (auto &r : grid)
    memset(r.data(), 0, r.size() * sizeof(DTHCELL));
  DTHCELL *rows[4] = {grid[0].data(), grid[1].data(), grid[2].data(), grid[3].data()};
  // The error goes in as red, green, blue. y and height matter as well as x and width, because
  // Jarvis-Judice-Ninke uses them to stop at the end of the image.
  proc(rows, x, y, width, height, e, 0, 0);
  std::vector<std::vector<int>> red(4, std::vector<int>(width));
  for (int r = 0; r < 4; r++)
    for (int c = 0; c < width; c++)
      red[r][c] = grid[r][c].red;
  return red;
}

TEST(DitherKernels, SharesOfOneError)
{
  // The three errors tell the rounding apart. Floyd-Steinberg floors: 7/16 of 100 is 43.75 and
  // gives 43, of -100 gives -44, and of -1 gives -1. Stucki rounds toward zero: 8/42 of 100 is
  // 19.05, giving 19, -19 and 0. Floored shares need not add up to the error: 43 + 18 + 31 + 6 is
  // 98, while the negative ones sum to -102.
  static const KernelCase cases[] = {
    {"Floyd-Steinberg", DTH_FloydSteinberg, 2,
     {{0, 1, 43, -44, -1}, {1, -1, 18, -19, -1}, {1, 0, 31, -32, -1}, {1, 1, 6, -7, -1}}},
    {"Stucki", DTH_Stucki, 3,
     {{0, 1, 19, -19, 0}, {0, 2, 9, -9, 0}, {1, -2, 4, -4, 0}, {1, -1, 9, -9, 0}, {1, 0, 19, -19, 0},
      {1, 1, 9, -9, 0}, {1, 2, 4, -4, 0}, {2, -2, 2, -2, 0}, {2, -1, 4, -4, 0}, {2, 0, 9, -9, 0},
      {2, 1, 4, -4, 0}, {2, 2, 2, -2, 0}}},
    {"Burkes", DTH_Burkes, 2,
     {{0, 1, 25, -25, -1}, {0, 2, 12, -13, -1}, {1, -2, 6, -7, -1}, {1, -1, 12, -13, -1}, {1, 0, 25, -25, -1},
      {1, 1, 12, -13, -1}, {1, 2, 6, -7, -1}}},
    {"Sierra", DTH_Sierra, 3,
     {{0, 1, 15, -16, -1}, {0, 2, 9, -10, -1}, {1, -2, 6, -7, -1}, {1, -1, 12, -13, -1}, {1, 0, 15, -16, -1},
      {1, 1, 12, -13, -1}, {1, 2, 6, -7, -1}, {2, -1, 6, -7, -1}, {2, 0, 9, -10, -1}, {2, 1, 6, -7, -1}}},
    {"Jarvis-Judice-Ninke", DTH_JarvisJudiceNinke, 3,
     {{0, 1, 14, -14, 0}, {0, 2, 10, -10, 0}, {1, -2, 6, -6, 0}, {1, -1, 10, -10, 0}, {1, 0, 14, -14, 0},
      {1, 1, 10, -10, 0}, {1, 2, 6, -6, 0}, {2, -2, 2, -2, 0}, {2, -1, 6, -6, 0}, {2, 0, 10, -10, 0},
      {2, 1, 6, -6, 0}, {2, 2, 2, -2, 0}}},
    {"Stevenson-Arce", DTH_StevensonArce, 4,
     {{0, 2, 16, -16, 0}, {1, -3, 6, -6, 0}, {1, -1, 13, -13, 0}, {1, 1, 15, -15, 0}, {1, 3, 8, -8, 0},
      {2, -2, 6, -6, 0}, {2, 0, 13, -13, 0}, {2, 2, 6, -6, 0}, {3, -3, 2, -2, 0}, {3, -1, 6, -6, 0},
      {3, 1, 6, -6, 0}, {3, 3, 2, -2, 0}}},
    {"Fast", DTH_Fast, 2, {{0, 1, 50, -50, -1}, {1, 0, 25, -25, -1}, {1, 1, 25, -25, -1}}},
    /* only errors of 16 and more spread */
    {"Floyd-Steinberg threshold", DTH_FloydSteinbergThreshold, 2,
     {{0, 1, 43, 0, 0}, {1, -1, 18, 0, 0}, {1, 0, 31, 0, 0}, {1, 1, 6, 0, 0}}},
  };
  // The widest reach is three columns to either side, so from column 4 the shares land in columns
  // 1 to 7. Nothing is lost at an edge, and columns 0 and 8 must stay 0.
  const int width = 9, x = 4;
  for (const auto &c : cases) {
    for (int which = 0; which < 3; which++) {
      // An error of -1 is the sharpest test of rounding: a floored share becomes -1, a share
      // rounded toward zero vanishes.
      int e = which == 0 ? 100 : which == 1 ? -100 : -1;
      auto red = Spread(c.proc, x, 0, width, 10, e);
      // Cells without a listed share are expected to be 0, so a share put in the wrong place fails
      // twice: once where it is missing and once where it landed.
      std::vector<std::vector<int>> want(4, std::vector<int>(width, 0));
      for (const auto &s : c.shares)
        want[s.row][x + s.dcol] = which == 0 ? s.plus100 : which == 1 ? s.minus100 : s.minus1;
      for (int r = 0; r < 4; r++)
        for (int col = 0; col < width; col++)
          EXPECT_EQ(want[r][col], red[r][col]) << c.name << ": error " << e << ", row " << r << " column " << col;
    }
  }
}

/* Each channel takes its own share: green gets the green error's share, blue the blue one's. */
TEST(DitherKernels, ChannelsAreSeparate)
{
  for (const auto &k : DTH_Kernels) {
    std::vector<std::vector<DTHCELL>> grid(4, std::vector<DTHCELL>(9));
    for (auto &r : grid)
      memset(r.data(), 0, r.size() * sizeof(DTHCELL));
    DTHCELL *rows[4] = {grid[0].data(), grid[1].data(), grid[2].data(), grid[3].data()};
    // Red and blue both exceed 16, so the threshold kernel spreads them too. The zero green error
    // between them shows a share that strays into the wrong channel.
    k.proc(rows, 4, 0, 9, 10, 160, 0, 32);
    // Summing over the grid makes the check independent of where a kernel puts its shares, so one
    // rule fits the whole table.
    int red = 0, green = 0, blue = 0;
    for (auto &r : grid)
      for (auto &c : r) {
        red += c.red;
        green += c.green;
        blue += c.blue;
      }
    EXPECT_EQ(0, green) << "kernel with " << k.rows << " rows: no green error, no green share";
    EXPECT_GT(red, blue) << "kernel with " << k.rows << " rows: red share " << red << ", blue share " << blue;
    EXPECT_GT(blue, 0) << "kernel with " << k.rows << " rows";
  }
}

/* Shares falling outside the row are lost; Stevenson-Arce at the last column keeps only
   its shares to the left. Jarvis-Judice-Ninke alone skips rows past the image. */
TEST(DitherKernels, EdgesLoseTheirShares)
{
  static const struct {
    const char *what;
    DTHKERNELPROC proc;
    // y and height place the pixel against the end of the image. With y 9 of 10, the next row
    // would be 10 and gets nothing; with y 8, the next row is kept and the one after it is
    // dropped.
    int x, y, height;
    // This is the complete set for the case: a cell not listed must hold 0, which also catches a
    // share that wraps round to the other end of a row.
    std::vector<std::pair<int, int>> nonzero;  /* (row, column) */
  } cases[] = {
    {"Stevenson-Arce, last column", DTH_StevensonArce, 8, 0, 10, {{1, 5}, {1, 7}, {2, 6}, {2, 8}, {3, 5}, {3, 7}}},
    {"Floyd-Steinberg, first column", DTH_FloydSteinberg, 0, 0, 10, {{0, 1}, {1, 0}, {1, 1}}},
    {"Floyd-Steinberg, last column", DTH_FloydSteinberg, 8, 0, 10, {{1, 7}, {1, 8}}},
    {"Jarvis-Judice-Ninke, last row", DTH_JarvisJudiceNinke, 4, 9, 10, {{0, 5}, {0, 6}}},
    {"Jarvis-Judice-Ninke, row before last", DTH_JarvisJudiceNinke, 4, 8, 10,
     {{0, 5}, {0, 6}, {1, 2}, {1, 3}, {1, 4}, {1, 5}, {1, 6}}},
  };
  for (const auto &c : cases) {
    // An error of 100 is large enough that the smallest share in these kernels is still 2, so a 0
    // means that no share was stored, not that one was rounded away.
    auto red = Spread(c.proc, c.x, c.y, 9, c.height, 100);
    for (int r = 0; r < 4; r++)
      for (int col = 0; col < 9; col++) {
        bool want = false;
        for (auto &p : c.nonzero)
          want = want || (p.first == r && p.second == col);
        EXPECT_EQ(want, red[r][col] != 0) << c.what << ": row " << r << " column " << col << " holds " << red[r][col];
      }
  }
}

// Values outside the known settings, here 9 and -1, must fall back to Floyd-Steinberg. The
// halftone setting also yields a kernel, the fast one, although the mapping tests below expect an
// ordered matrix for it.
TEST(DitherKernels, TableAndSettingChoice)
{
  static const struct {
    int ditherType;
    DTHKERNELPROC proc;
    int rows;
  } cases[] = {
    {DITHER_HALFTONE, DTH_Fast, 2},
    {DITHER_FAST, DTH_Fast, 2},
    {DITHER_FLOYD_STEINBERG, DTH_FloydSteinberg, 2},
    {DITHER_STUCKI, DTH_Stucki, 3},
    {DITHER_BURKES, DTH_Burkes, 2},
    {DITHER_SIERRA, DTH_Sierra, 3},
    {DITHER_JARVIS, DTH_JarvisJudiceNinke, 3},
    {DITHER_STEVENSON_ARCE, DTH_StevensonArce, 4},
    {DITHER_FS_THRESHOLD, DTH_FloydSteinbergThreshold, 2},
    {9, DTH_FloydSteinberg, 2},
    {-1, DTH_FloydSteinberg, 2},
  };
  for (const auto &c : cases) {
    clrt::DitherSettings s(c.ditherType, 1);
    // Neither starting value matches an expected result, so a call that leaves an output unset
    // fails.
    DTHKERNELPROC proc = NULL;
    int rows = 0;
    DTH_GetKernel(&proc, &rows);
    EXPECT_TRUE(proc == c.proc) << "dither_type " << c.ditherType;
    EXPECT_EQ(c.rows, rows) << "dither_type " << c.ditherType;
  }
}

/* ---- unpacking ---- */

TEST(DitherUnpack, RowsOfEveryDepth)
{
  // Entry i holds i times (1, 2, 3), so the channels differ and swapped ones show up: entry 15 is
  // 0x0F1E2D.
  std::vector<RGBQUAD> colors(256);
  for (int i = 0; i < 256; i++)
    colors[i] = Rgb((unsigned)(i * 0x010203) & 0xFFFFFF);
  // Packed pixels are read from the high bits down: 0x12 at 4 bits gives entries 1 and 2. At 16
  // bits the bytes are low first with five bits per channel, and these become the top five of
  // eight: 0x7C00 has red 31, which gives 31 x 8 = 0xF8. At 24 and 32 bits the bytes run blue,
  // green, red.
  static const struct {
    const char *what;
    int bits, width;
    std::vector<BYTE> row;
    std::vector<unsigned> want;  /* 0xRRGGBB per pixel */
  } cases[] = {
    {"1 bit", 1, 4, {0xA0}, {0x010203, 0, 0x010203, 0}},
    {"4 bits", 4, 4, {0x12, 0x30}, {0x010203, 0x020406, 0x030609, 0}},
    {"4 bits, odd width", 4, 3, {0xF1, 0xE0}, {0x0F1E2D, 0x010203, 0x0E1C2A}},
    {"8 bits", 8, 2, {5, 15}, {0x050A0F, 0x0F1E2D}},
    {"16 bits, red", 16, 1, {0x00, 0x7C}, {0xF80000}},
    {"16 bits, green and blue", 16, 2, {0xE0, 0x03, 0x1F, 0x00}, {0x00F800, 0x0000F8}},
    {"16 bits, top bit ignored", 16, 1, {0x21, 0x84}, {0x080808}},
    {"24 bits", 24, 2, {1, 2, 3, 4, 5, 6}, {0x030201, 0x060504}},
    {"32 bits, fourth byte skipped", 32, 2, {1, 2, 3, 99, 4, 5, 6, 77}, {0x030201, 0x060504}},
  };
  for (const auto &c : cases) {
    std::vector<DTHCELL> cells(c.width);
    DTH_UnpackRow(c.bits, c.width, c.row.data(), colors.data(), cells.data());
    for (int x = 0; x < c.width; x++) {
      unsigned got = ((unsigned)cells[x].red << 16) | ((unsigned)cells[x].green << 8) | (unsigned)cells[x].blue;
      EXPECT_EQ(c.want[x], got) << c.what << ", pixel " << x;
    }
  }
}

/* ---- the mapping ---- */

static HGLOBAL BlackWhite1(int width, int height)
{
  // Index 0 is black and 1 is white, so the digits in the expected strings read directly as the
  // picture.
  return qvt::MakeDib(width, height, 1, {Rgb(0), Rgb(0xFFFFFF)}, nullptr);
}

// Gives a picture row, counted from the top, as palette indices separated by blanks; a failed
// comparison then shows the whole row at once.
static std::string Row(HGLOBAL dib, int y, int width)
{
  std::string s;
  for (int x = 0; x < width; x++) {
    if (x)
      s += ' ';
    s += std::to_string(qvt::DibPixel(dib, x, y));
  }
  return s;
}

/* A grey ramp in the bottom row of the picture (the first row processed) mapped to black and
   white: worked out by hand from each kernel's shares to the right. */
TEST(DitherMap, FirstRowOfAGradientPerKernel)
{
  // Floyd-Steinberg traced: 60 draws 0 and passes on 26; 90 + 26 = 116 draws 0 and passes on 50;
  // 120 + 50 = 170 draws 1 and passes on -38; 150 - 38 = 112 draws 0 and passes on 49; 229 and 198
  // draw 1. The threshold variant keeps back the negative error after 170, so 150 draws 1 there.
  static const struct {
    int ditherType;
    const char *want;
  } cases[] = {
    {DITHER_FLOYD_STEINBERG, "0 0 1 0 1 1"},
    {DITHER_STUCKI, "0 0 1 1 1 1"},
    {DITHER_BURKES, "0 0 1 1 1 1"},
    {DITHER_SIERRA, "0 0 1 1 1 1"},
    {DITHER_JARVIS, "0 0 1 1 1 1"},
    {DITHER_STEVENSON_ARCE, "0 0 1 1 1 1"},
    {DITHER_FAST, "0 0 1 0 1 1"},
    {DITHER_FS_THRESHOLD, "0 0 1 1 1 1"},
  };
  static const int ramp[6] = {60, 90, 120, 150, 180, 210};
  HGLOBAL src = qvt::MakeDib(6, 1, 24, {}, [](int x, int) { return Grey(ramp[x]); });
  for (const auto &c : cases) {
    clrt::DitherSettings s(c.ditherType, 1);
    HGLOBAL dst = BlackWhite1(6, 1);
    ASSERT_TRUE(DTH_MapDIBToPalette(src, dst, 0)) << "dither_type " << c.ditherType;
    EXPECT_EQ(c.want, Row(dst, 0, 6)) << "dither_type " << c.ditherType;
    GlobalFree(dst);
  }
  GlobalFree(src);
}

/* Floyd-Steinberg over two rows, by hand: the error flows from the bottom row of the picture
   up into the row above it. */
TEST(DitherMap, FloydSteinbergTwoRowsUpwards)
{
  // Bottom row: 100 draws 0, 143 draws 1, 51 and 122 draw 0. Their errors 100, -112, 51 and 122
  // leave 10, -20, 30 and 41 for the row above. With the shares from the left added, that row sees
  // 110, 128, 74 and 173, hence 0 1 0 1.
  clrt::DitherSettings s(DITHER_FLOYD_STEINBERG, 1);
  HGLOBAL src = qvt::MakeDib(4, 2, 24, {}, [](int, int) { return Grey(100); });
  HGLOBAL dst = BlackWhite1(4, 2);
  ASSERT_TRUE(DTH_MapDIBToPalette(src, dst, 0));
  EXPECT_EQ("0 1 0 0", Row(dst, 1, 4)) << "bottom row, processed first";
  EXPECT_EQ("0 1 0 1", Row(dst, 0, 4)) << "top row, after the errors of the bottom row";
  GlobalFree(src);
  GlobalFree(dst);
}

/* The ordered dither on uniform grey 128 (luminance 128): 8-bit destinations take
   matrix x (L >> 6) = 2 x matrix, 1- and 4-bit ones matrix x 2 x (L >> 4) = 16 x matrix.
   Row index = storage row & 3, so the picture's top row uses matrix row 3. */
TEST(DitherMap, OrderedMatrix)
{
  // In the 256-entry ramp the index equals the grey level, so expected indices can be read as the
  // levels drawn. In the 16-entry ramp the level is index x 17, which reaches 255 at 15.
  std::vector<RGBQUAD> ramp256(256), ramp16(16);
  for (int i = 0; i < 256; i++)
    ramp256[i] = Rgb(Grey(i));
  for (int i = 0; i < 16; i++)
    ramp16[i] = Rgb(Grey(i * 17));
  static const struct {
    const char *what;
    int bits;
    // 0 turns the colour caches off. With them, 118 in the bottom row draws 114, because both have
    // 14 as their upper five bits and 114 came first; likewise 134 draws 130.
    int fast;
    const char *rows[4];  /* picture rows, top first */
  } cases[] = {
    {"8 bits", 8, 0, {"144 128 140 124", "120 136 116 132", "138 122 142 126", "114 130 118 134"}},
    /* the first colour met of each 15-bit key decides for the later ones (bottom row first) */
    {"8 bits, caches", 8, 1, {"144 130 138 122", "122 138 114 130", "138 122 138 122", "114 130 114 130"}},
    /* 128 + 16 x matrix to the nearest of 16 greys i x 17 */
    {"4 bits", 4, 1, {"15 8 13 6", "4 11 2 9", "12 5 14 7", "1 8 3 10"}},
    {"1 bit", 1, 1, {"1 1 1 0", "0 1 0 1", "1 0 1 0", "0 1 0 1"}},
  };
  HGLOBAL src = qvt::MakeDib(4, 4, 24, {}, [](int, int) { return Grey(128); });
  for (const auto &c : cases) {
    clrt::DitherSettings s(DITHER_HALFTONE, c.fast);
    // The palette has to match the depth, since a table with more colours than the pixels can
    // index is refused.
    std::vector<RGBQUAD> pal = c.bits == 8 ? ramp256 : c.bits == 4 ? ramp16 : std::vector<RGBQUAD>{Rgb(0), Rgb(0xFFFFFF)};
    HGLOBAL dst = qvt::MakeDib(4, 4, c.bits, pal, nullptr);
    ASSERT_TRUE(DTH_MapDIBToPalette(src, dst, 0)) << c.what;
    for (int y = 0; y < 4; y++)
      EXPECT_EQ(c.rows[y], Row(dst, y, 4)) << c.what << ", picture row " << y;
    GlobalFree(dst);
  }
  GlobalFree(src);
}

/* Sources of every depth reach the same colours; the nearest entry wins, the lower index on
   a tie; with caches colours that share a 15-bit key share the first one's index. */
TEST(DitherMap, SourcesPalettesAndCaches)
{
  // In most cases the colours match a palette entry exactly and leave no error to disturb the next
  // pixel. In the shared-key cases (1,1,1) leaves an error of 1, whose 7/16 floors to 0, so
  // (6,6,6) arrives unchanged: it reuses index 0 with caches and finds the nearer entry 1 without.
  static const struct {
    const char *what;
    int bits;
    std::vector<RGBQUAD> srcColors;
    // The meaning depends on the depth: table indices at 1 and 4 bits, a 5-5-5 value at 16, and
    // 0xRRGGBB at 24 and 32, with the fourth byte on top in the latter.
    std::vector<uint32_t> pixels;   /* MakeDib values, one row */
    std::vector<RGBQUAD> palette;
    int fast;
    const char *want;
  } cases[] = {
    {"16-bit pure red", 16, {}, {0x7C00, 0x03E0, 0x001F}, {Rgb(0), Rgb(0xF80000), Rgb(0x00F800), Rgb(0x0000F8)}, 1, "1 2 3"},
    {"4-bit source through its table", 4, {Rgb(0xFF0000), Rgb(0x0000FF), Rgb(0x00FF00)}, {2, 0, 1},
     {Rgb(0), Rgb(0x00FF00), Rgb(0x0000FF), Rgb(0xFF0000)}, 1, "1 3 2"},
    {"1-bit source", 1, {Rgb(0xFFFFFF), Rgb(0)}, {0, 1}, {Rgb(0), Rgb(0xFFFFFF)}, 1, "1 0"},
    {"32-bit, fourth byte ignored", 32, {}, {0xFF000000, 0x7FFFFFFF}, {Rgb(0), Rgb(0xFFFFFF)}, 1, "0 1"},
    /* (10,10,10) is 30 away from entry 3 (0,0,0) and from entry 7 (20,20,20) */
    {"tie goes to the lower index", 24, {}, {0x0A0A0A},
     {Rgb(0x808080), Rgb(0x909090), Rgb(0xA0A0A0), Rgb(0), Rgb(0xB0B0B0), Rgb(0xC0C0C0), Rgb(0xD0D0D0), Rgb(0x141414)}, 1, "3"},
    {"shared key, caches", 24, {}, {0x010101, 0x060606}, {Rgb(0), Rgb(0x070707)}, 1, "0 0"},
    {"shared key, no caches", 24, {}, {0x010101, 0x060606}, {Rgb(0), Rgb(0x070707)}, 0, "0 1"},
  };
  for (const auto &c : cases) {
    clrt::DitherSettings s(DITHER_FLOYD_STEINBERG, c.fast);
    int width = (int)c.pixels.size();
    auto pixels = c.pixels;
    HGLOBAL src = qvt::MakeDib(width, 1, c.bits, c.srcColors, [&](int x, int) { return pixels[x]; });
    HGLOBAL dst = qvt::MakeDib(width, 1, 8, c.palette, nullptr);
    ASSERT_TRUE(DTH_MapDIBToPalette(src, dst, 0)) << c.what;
    EXPECT_EQ(c.want, Row(dst, 0, width)) << c.what;
    GlobalFree(src);
    GlobalFree(dst);
  }
}

/* Packing at 1 and 4 bits: most significant bits first; a partial last byte is written,
   the row's padding is not touched. */
TEST(DitherMap, PackingLeavesPaddingAlone)
{
  clrt::DitherSettings s(DITHER_FLOYD_STEINBERG, 1);
  static const struct {
    int bits, width;
    // White falls on even columns. At 1 bit, width 3 gives 101 and then zero bits, 0xA0; width 9
    // fills 0xAA and starts a second byte with 0x80. At 4 bits, three pixels give F0 F0, the last
    // low nibble being 0.
    std::vector<BYTE> want;   /* the bottom row's 4 bytes */
  } cases[] = {
    {1, 3, {0xA0, 0xAB, 0xAB, 0xAB}},
    {1, 9, {0xAA, 0x80, 0xAB, 0xAB}},
    {4, 3, {0xF0, 0xF0, 0xAB, 0xAB}},
    {8, 3, {0x0F, 0x00, 0x0F, 0xAB}},
  };
  for (const auto &c : cases) {
    HGLOBAL src = qvt::MakeDib(c.width, 1, 24, {}, [](int x, int) { return (x & 1) ? 0u : 0xFFFFFFu; });
    // Pure black and white are both in the table, so no error arises and the expected bytes depend
    // on packing alone. At 4 and 8 bits white is entry 15, a nibble with all bits set.
    std::vector<RGBQUAD> pal(c.bits == 1 ? 2 : 16, Rgb(0));
    pal[c.bits == 1 ? 1 : 15] = Rgb(0xFFFFFF);
    HGLOBAL dst = qvt::MakeDib(c.width, 1, c.bits, pal, nullptr);
    BITMAPINFOHEADER *bi = (BITMAPINFOHEADER *)GlobalLock(dst);
    // The pixels follow the header and a colour table of four bytes per entry. With one row and
    // these widths the stride is 4 at each depth, so the four bytes are the whole pixel area.
    BYTE *row = (BYTE *)(bi + 1) + pal.size() * 4;
    memset(row, 0xAB, 4);
    GlobalUnlock(dst);
    ASSERT_TRUE(DTH_MapDIBToPalette(src, dst, 0)) << c.bits << " bits, width " << c.width;
    bi = (BITMAPINFOHEADER *)GlobalLock(dst);
    row = (BYTE *)(bi + 1) + pal.size() * 4;
    for (int i = 0; i < 4; i++)
      EXPECT_EQ(c.want[i], row[i]) << c.bits << " bits, width " << c.width << ", byte " << i;
    GlobalUnlock(dst);
    GlobalFree(src);
    GlobalFree(dst);
  }
}

// With 1 as the last argument the positions are expected to run from 101 to 200: one at every 16th
// row, the last of them 197 for row 96, and then a closing 200.
TEST(DitherMap, ProgressPositions)
{
  clrt::DitherSettings s(DITHER_FLOYD_STEINBERG, 1);
  HGLOBAL src = qvt::MakeDib(3, 100, 24, {}, nullptr);
  HGLOBAL dst = BlackWhite1(3, 100);
  // The recorder has to exist before the mapping starts, or the first positions would be missed.
  clrt::ProgressRecorder rec;
  ASSERT_TRUE(DTH_MapDIBToPalette(src, dst, 1));
  std::vector<int> want;
  for (int y = 0; y < 100; y += 16)
    want.push_back(100 + y + 1);
  want.push_back(200);
  EXPECT_EQ(want, rec.positions()) << rec.trace();
  GlobalFree(src);
  GlobalFree(dst);
}

/* The mapping writes only a destination that fits the source: same size, a palette depth,
   a table its pixels can index. Anything else is refused with the pixels untouched. */
TEST(DitherMap, DestinationMustFitTheSource)
{
  // The narrower case needs a real comparison of widths: at 8 bits, rows of 7 and of 8 pixels both
  // take 8 bytes, so the block sizes are equal. The colour counts that are refused lie one above
  // what the depth can index.
  static const struct {
    const char *what;
    int width, height, bits, colours;
    BOOL result;
  } cases[] = {
    {"fits", 8, 4, 8, 16, TRUE},
    {"wider", 9, 4, 8, 16, FALSE},
    {"narrower", 7, 4, 8, 16, FALSE},
    {"taller", 8, 5, 8, 16, FALSE},
    {"shorter", 8, 3, 8, 16, FALSE},
    {"true colour", 8, 4, 24, 0, FALSE},
    {"17 colours at 4 bits", 8, 4, 4, 17, FALSE},
    {"3 colours at 1 bit", 8, 4, 1, 3, FALSE},
    {"257 colours at 8 bits", 8, 4, 8, 257, FALSE},
  };
  HGLOBAL src = qvt::MakeDib(8, 4, 24, {}, [](int x, int y) { return (unsigned)(x * 30 + y * 0x1100); });
  for (const auto &c : cases) {
    std::vector<RGBQUAD> pal(c.colours, Rgb(0x808080));
    HGLOBAL dst = qvt::MakeDib(c.width, c.height, c.bits, pal, nullptr);
    SIZE_T size = GlobalSize(dst);
    BYTE *p = (BYTE *)GlobalLock(dst);
    // The fill starts after the full table, including entries beyond what the depth can index, so
    // the header and colours stay intact and only pixel bytes carry the marker.
    SIZE_T start = sizeof(BITMAPINFOHEADER) + pal.size() * 4;
    memset(p + start, 0x5A, size - start);
    GlobalUnlock(dst);
    EXPECT_EQ(c.result, DTH_MapDIBToPalette(src, dst, 0)) << c.what;
    // Just the refused cases are searched for changed bytes; the case that fits is meant to
    // overwrite the marker.
    if (!c.result) {
      p = (BYTE *)GlobalLock(dst);
      SIZE_T changed = 0;
      for (SIZE_T i = start; i < size; i++)
        changed += p[i] != 0x5A;
      GlobalUnlock(dst);
      EXPECT_EQ(0u, changed) << c.what << ": bytes written";
    }
    // Holds for success and refusal alike: each path out of the mapping must undo its own locks.
    EXPECT_EQ(0, clrt::LockCount(dst)) << c.what;
    GlobalFree(dst);
  }
  EXPECT_EQ(0, clrt::LockCount(src));
  GlobalFree(src);
}

/* A block too small for the rows its header claims is refused before anything is read. */
TEST(DitherMap, ShortBlocksAreRefused)
{
  HGLOBAL src = qvt::MakeDib(8, 4, 24, {}, nullptr);
  HGLOBAL dst = BlackWhite1(8, 4);
  BITMAPINFOHEADER *bi = (BITMAPINFOHEADER *)GlobalLock(src);
  // The height is raised after the block was sized: it was made for 4 rows of 24 bytes, 96 in all,
  // while the header now claims 96000.
  bi->biHeight = 4000;
  GlobalUnlock(src);
  EXPECT_FALSE(DTH_MapDIBToPalette(src, dst, 0)) << "source claims more rows than it holds";
  GlobalFree(src);
  GlobalFree(dst);
}

TEST(DitherMap, ErrorRowsNotObtainable)
{
  qvt::Recorder rec(ZRK_ERR_SetErrorMethod);
  static const struct {
    const char *what;
    int ditherType;
    // Counts allocations from 1: the array of row pointers comes first, then one for each row.
    // Stucki needs three rows, so 3 hits its second, after one row has already been obtained.
    int failAt;   /* the array, then the rows */
  } cases[] = {
    {"the row array", DITHER_FLOYD_STEINBERG, 1},
    {"the second of three rows", DITHER_STUCKI, 3},
    {"the ordered dither's one row", DITHER_HALFTONE, 2},
  };
  for (const auto &c : cases) {
    rec.clear();
    clrt::DitherSettings s(c.ditherType, 1);
    HGLOBAL src = qvt::MakeDib(5, 3, 24, {}, [](int, int) { return 0xFFFFFFu; });
    // Index 7 lies outside the two-colour table, so the mapping could not have produced it; white
    // source pixels would turn it into 1 if anything were written.
    HGLOBAL dst = qvt::MakeDib(5, 3, 8, {Rgb(0), Rgb(0xFFFFFF)}, [](int, int) { return 7u; });
    // Set after both images exist and cleared right after the call, so the failure strikes the
    // mapping's own allocations and does not carry over into later cases or tests.
    CLR_FailAllocation(c.failAt);
    EXPECT_FALSE(DTH_MapDIBToPalette(src, dst, 0)) << c.what;
    CLR_FailAllocation(0);
    // Has to stop the test rather than just report, because the next check reads the first box.
    ASSERT_EQ(1u, rec.boxes.size()) << c.what;
    EXPECT_EQ("Not enough memory to perform operation", rec.boxes[0].text) << c.what;
    EXPECT_EQ(0, clrt::LockCount(src)) << c.what;
    EXPECT_EQ(0, clrt::LockCount(dst)) << c.what;
    EXPECT_EQ(7u, qvt::DibPixel(dst, 2, 1)) << c.what << ": destination left as it was";
    GlobalFree(src);
    GlobalFree(dst);
  }
}

}  // namespace
