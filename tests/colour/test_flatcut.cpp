#include <gtest/gtest.h>
#include "qvt_support.h"
#include "colour_support.h"
#include "flatcut.h"
#include "clrcore.h"
#include "dither.h"
#include "settings.h"
#include <string.h>

using clrt::Grey;
using clrt::Rgb;
using clrt::RgbOf;

namespace {

struct ProgressFlag {
  explicit ProgressFlag(int f) { FLT_ShowProgress(f); }
  ~ProgressFlag() { FLT_ShowProgress(0); }
};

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

static HGLOBAL Cut(HGLOBAL src, int bits, int gray, bool dither)
{
  HGLOBAL out = (HGLOBAL)1;
  BOOL ok = dither ? FLT_FlatCutDitherDIB(src, &out, bits, gray) : FLT_FlatCutDIB(src, &out, bits, gray);
  return ok ? out : NULL;
}

TEST(FlatCut, FixedPalettesAndHeaders)
{
  static const struct {
    int bits, outBits, colours;
    std::vector<std::pair<int, unsigned>> entries;   /* index, 0xRRGGBB */
  } cases[] = {
    {1, 1, 2, {{0, 0x000000}, {1, 0xFFFFFF}}},
    {4, 4, 16, {{0, 0x000000}, {1, 0x800000}, {2, 0x008000}, {3, 0x808000}, {4, 0x000080}, {5, 0x800080},
                {6, 0x008080}, {7, 0xC0C0C0}, {8, 0x808080}, {9, 0xFF0000}, {10, 0x00FF00}, {11, 0xFFFF00},
                {12, 0x0000FF}, {13, 0xFF00FF}, {14, 0x00FFFF}, {15, 0xFFFFFF}}},
    /* red and green levels 0, 36, 73, 109, 146, 182, 219, 255; blue 0, 85, 170, 255 */
    {8, 8, 256, {{0, 0x000000}, {1, 0x240000}, {2, 0x490000}, {3, 0x6D0000}, {4, 0x920000}, {5, 0xB60000},
                 {6, 0xDB0000}, {7, 0xFF0000}, {8, 0x002400}, {56, 0x00FF00}, {64, 0x000055}, {128, 0x0000AA},
                 {192, 0x0000FF}, {255, 0xFFFFFF}}},
    {16, 24, 0, {}},
    {24, 24, 0, {}},
  };
  HGLOBAL src = qvt::MakeDib(5, 3, 24, {}, nullptr);
  for (const auto &c : cases) {
    for (int dither = 0; dither < 2; dither++) {
      HGLOBAL out = Cut(src, c.bits, 0, dither != 0);
      ASSERT_TRUE(out != NULL) << c.bits << " bits, dither " << dither;
      BITMAPINFOHEADER bi = qvt::DibHeader(out);
      int stride = ((5 * c.outBits + 31) / 32) * 4;
      EXPECT_EQ(c.outBits, bi.biBitCount) << c.bits << " bits";
      EXPECT_EQ((DWORD)c.colours, bi.biClrUsed) << c.bits << " bits";
      EXPECT_EQ((DWORD)c.colours, bi.biClrImportant) << c.bits << " bits";
      EXPECT_EQ((DWORD)(stride * 3), bi.biSizeImage) << c.bits << " bits";
      EXPECT_EQ(5, bi.biWidth);
      EXPECT_EQ(3, bi.biHeight);
      EXPECT_EQ(sizeof(BITMAPINFOHEADER) + c.colours * 4 + stride * 3, GlobalSize(out)) << c.bits << " bits";
      auto colors = clrt::DibColors(out);
      for (auto &e : c.entries) {
        EXPECT_EQ(e.second, RgbOf(colors[e.first])) << c.bits << " bits, entry " << e.first;
        EXPECT_EQ(0, colors[e.first].rgbReserved) << c.bits << " bits, entry " << e.first;
      }
      GlobalFree(out);
    }
  }
  GlobalFree(src);
}

/* Single pixels through the plain cut, and the first pixel of the dithered cut (which has
   no error yet and differs only in its saturation threshold). */
TEST(FlatCut, PixelsOfThePlainCut)
{
  static const struct {
    const char *what;
    unsigned rgb;
    int bits, gray;
    unsigned plain, diffused;
  } cases[] = {
    {"pure red, 16 colours", 0xFF0000, 4, 0, 9, 9},
    {"pure grey", 0x808080, 4, 0, 8, 8},
    /* saturation 150: the colour map without dither, the grey rule with it */
    {"pale colour", 0xC8B4A0, 4, 0, 15, 7},
    {"dark grey, colour image", 0x404040, 4, 0, 8, 8},
    {"red in a grey image", 0xFF0000, 4, 1, 15, 15},
    {"almost black", 0x3F3F3F, 4, 0, 0, 0},
    {"light grey", 0xDEDEDE, 4, 0, 7, 7},
    {"luminance 128", 0x808080, 1, 0, 1, 1},
    {"luminance 127", 0x7F7F7F, 1, 0, 0, 0},
    {"white on the cube", 0xFFFFFF, 8, 0, 255, 255},
    {"cube cell of white", 0xE0E0C0, 8, 0, 255, 255},
    {"cube, one red step", 0x240000, 8, 0, 1, 1},
    {"5 bits per channel", 0x0DC8FF, 16, 0, 0x08C8F8, 0x08C8F8},
    {"copy", 0x0DC8FF, 24, 0, 0x0DC8FF, 0x0DC8FF},
  };
  clrt::DitherSettings s(DITHER_FLOYD_STEINBERG, 1);
  for (const auto &c : cases) {
    unsigned rgb = c.rgb;
    HGLOBAL src = qvt::MakeDib(1, 1, 24, {}, [&](int, int) { return rgb; });
    HGLOBAL plain = Cut(src, c.bits, c.gray, false);
    HGLOBAL diffused = Cut(src, c.bits, c.gray, true);
    ASSERT_TRUE(plain && diffused) << c.what;
    EXPECT_EQ(c.plain, qvt::DibPixel(plain, 0, 0)) << c.what << ", plain";
    EXPECT_EQ(c.diffused, qvt::DibPixel(diffused, 0, 0)) << c.what << ", diffused";
    GlobalFree(plain);
    GlobalFree(diffused);
    GlobalFree(src);
  }
}

/* Sources of 4, 8 and 32 bits give what the same colours give at 24 bits. */
TEST(FlatCut, SourceDepths)
{
  static const unsigned colours[4] = {0xFF0000, 0x00FF00, 0x808080, 0xC8B4A0};
  std::vector<RGBQUAD> table;
  for (unsigned c : colours)
    table.push_back(Rgb(c));
  auto at = [](int x, int y) { return (unsigned)((x + y) & 3); };
  HGLOBAL ref = qvt::MakeDib(5, 3, 24, {}, [&](int x, int y) { return colours[at(x, y)]; });
  static const struct {
    const char *what;
    int bits;
  } cases[] = {{"4 bits", 4}, {"8 bits", 8}, {"32 bits, fourth byte set", 32}};
  for (const auto &c : cases) {
    HGLOBAL src = c.bits == 32 ? qvt::MakeDib(5, 3, 32, {}, [&](int x, int y) { return colours[at(x, y)] | (x * 0x31000000u); })
                               : qvt::MakeDib(5, 3, c.bits, table, at);
    for (int target : {1, 4, 8, 16, 24}) {
      for (int dither = 0; dither < 2; dither++) {
        HGLOBAL want = Cut(ref, target, 0, dither != 0);
        HGLOBAL got = Cut(src, target, 0, dither != 0);
        ASSERT_TRUE(want && got) << c.what;
        for (int y = 0; y < 3; y++)
          EXPECT_EQ(Row(want, y, 5), Row(got, y, 5)) << c.what << " to " << target << " bits, dither " << dither << ", row " << y;
        GlobalFree(want);
        GlobalFree(got);
      }
    }
    GlobalFree(src);
  }
  GlobalFree(ref);
}

/* Serpentine diffusion, worked by hand with Floyd-Steinberg to 5 bits per channel: the
   bottom row runs left to right, the top row right to left; on that row the (0,+1) share
   goes to the pixel on the left, and the mirrored error row puts the share of the row below
   under the pixel it was meant for. */
TEST(FlatCutDither, SerpentineRows)
{
  clrt::DitherSettings s(DITHER_FLOYD_STEINBERG, 1);
  static const int picture[2][3] = {{6, 5, 7}, {7, 0, 0}};   /* top row first */
  HGLOBAL src = qvt::MakeDib(3, 2, 24, {}, [](int x, int y) { return Grey(picture[y][x]); });
  HGLOBAL out = Cut(src, 16, 0, true);
  ASSERT_TRUE(out != NULL);
  EXPECT_EQ(std::to_string(Grey(8)) + " " + std::to_string(Grey(8)) + " 0", Row(out, 0, 3)) << "top row";
  EXPECT_EQ("0 0 0", Row(out, 1, 3)) << "bottom row";
  GlobalFree(out);
  GlobalFree(src);
}

/* The 3-3-2 cut takes its error from the cube entry it draws: (63,63,127) is drawn as entry
   73, (36,36,85), and leaves (27,27,42), of which 7/16 brings (20,20,40) to (31,31,58),
   still cell 0. (The error against the colour cut to the cube's bits, (31,31,63), once
   lifted it into cell 73, and brightened every picture.) */
TEST(FlatCutDither, CubeErrorFromTheEntryDrawn)
{
  clrt::DitherSettings s(DITHER_FLOYD_STEINBERG, 1);
  HGLOBAL src = qvt::MakeDib(2, 1, 24, {}, [](int x, int) { return x == 0 ? 0x3F3F7Fu : 0x141428u; });
  HGLOBAL out = Cut(src, 8, 0, true);
  ASSERT_TRUE(out != NULL);
  EXPECT_EQ("73 0", Row(out, 0, 2));
  GlobalFree(out);
  GlobalFree(src);
}

/* A large flat area keeps its mean at every target depth: the errors cancel against the
   colours actually drawn. The kernels' shares are floored one by one, as they are defined,
   and that alone takes up to about two levels of 255 from a flat area (Floyd-Steinberg's
   four shares lose most); the error taken against the colour cut to the cube's bits moved
   the mean of a blue of 69 to 89. The kernels that round toward zero or drop small errors
   let small errors go by design, so they are not held to the mean. */
TEST(FlatCutDither, FlatAreaKeepsItsMean)
{
  static const int kSide = 256;
  static const struct {
    const char *what;
    int bits, gray;
    unsigned colour;   /* 0xRRGGBB */
  } cases[] = {
    {"cube, mid grey", 8, 0, 0x808080},     {"cube, dark blue", 8, 0, 0x142845},
    {"cube, photo sky", 8, 0, 0x6E9BC8},    {"cube, near white", 8, 0, 0xF0E6FA},
    {"16 colours, grey 100", 4, 1, 0x646464}, {"16 colours, grey 200", 4, 1, 0xC8C8C8},
    {"black and white, grey 77", 1, 0, 0x4D4D4D}, {"black and white, grey 180", 1, 0, 0xB4B4B4},
    {"16-bit, odd levels", 16, 0, 0x7B3D05},
  };
  static const int kTypes[] = {DITHER_FAST, DITHER_FLOYD_STEINBERG};
  for (int type : kTypes) {
    clrt::DitherSettings s(type, 1);
    for (const auto &c : cases) {
      HGLOBAL src = qvt::MakeDib(kSide, kSide, 24, {}, [&](int, int) { return c.colour; });
      HGLOBAL out = Cut(src, c.bits, c.gray, true);
      ASSERT_TRUE(out != NULL) << c.what;
      double sum[3] = {0, 0, 0};
      for (int y = 0; y < kSide; y++)
        for (int x = 0; x < kSide; x++) {
          uint32_t got = qvt::DibColour(out, x, y);
          for (int k = 0; k < 3; k++)
            sum[k] += (got >> (16 - 8 * k)) & 255;
        }
      int want[3] = {(int)(c.colour >> 16) & 255, (int)(c.colour >> 8) & 255, (int)c.colour & 255};
      if (c.bits == 1)   /* black and white follows the luminance */
        want[0] = want[1] = want[2] = CLR_Luminance(want[0], want[1], want[2]);
      for (int k = 0; k < 3; k++) {
        double mean = sum[k] / ((double)kSide * kSide);
        EXPECT_NEAR(want[k], mean, 2.5) << c.what << ", dither type " << type << ", channel " << "RGB"[k];
      }
      GlobalFree(out);
      GlobalFree(src);
    }
  }
}

/* The cut's own ordered dither on uniform grey 128 (luminance 128): 1 bit adds 16 x matrix
   to L; 4 bits add matrix x 2 x (L >> 4) = 16 x matrix to each channel; 8 bits add
   matrix x (L >> 5) = 4 x matrix. The picture's top row is storage row 3. */
TEST(FlatCutDither, OrderedDither)
{
  static const struct {
    const char *what;
    int bits, gray;
    const char *rows[4];
  } cases[] = {
    {"1 bit", 1, 0, {"1 1 1 0", "0 1 0 1", "1 0 1 0", "0 1 0 1"}},
    {"4 bits, grey image", 4, 1, {"15 8 15 8", "8 7 0 7", "7 8 15 8", "0 8 0 7"}},
    {"4 bits, colour image", 4, 0, {"15 7 15 8", "8 15 0 7", "15 8 15 8", "0 7 0 7"}},
    {"8 bits", 8, 0, {"173 164 164 91", "91 164 91 164", "164 91 164 91", "91 164 91 164"}},
  };
  clrt::DitherSettings s(DITHER_HALFTONE, 1);
  HGLOBAL src = qvt::MakeDib(4, 4, 24, {}, [](int, int) { return Grey(128); });
  for (const auto &c : cases) {
    HGLOBAL out = Cut(src, c.bits, c.gray, true);
    ASSERT_TRUE(out != NULL) << c.what;
    for (int y = 0; y < 4; y++)
      EXPECT_EQ(c.rows[y], Row(out, y, 4)) << c.what << ", picture row " << y;
    GlobalFree(out);
  }
  GlobalFree(src);
}

/* A 24-bit target carries no error: every method gives the plain copy. */
TEST(FlatCutDither, TrueColourTargetIsACopy)
{
  HGLOBAL src = qvt::MakeDib(7, 5, 24, {}, [](int x, int y) { return (unsigned)(x * 0x2F1B07 + y * 0x0D3305); });
  HGLOBAL plain = Cut(src, 24, 0, false);
  for (int type = 0; type <= 8; type++) {
    clrt::DitherSettings s(type, 1);
    HGLOBAL out = Cut(src, 24, 0, true);
    ASSERT_TRUE(out != NULL);
    for (int y = 0; y < 5; y++)
      EXPECT_EQ(Row(plain, y, 7), Row(out, y, 7)) << "dither_type " << type << ", row " << y;
    GlobalFree(out);
  }
  GlobalFree(plain);
  GlobalFree(src);
}

/* Odd widths at 4 bits: the last pixel takes the high nibble, the low nibble and the
   padding stay 0, on left-to-right and right-to-left rows alike. */
TEST(FlatCut, OddWidthAtFourBits)
{
  static const unsigned colours[3] = {0xFF0000, 0x00FF00, 0x0000FF};   /* VGA 9, 10, 12 */
  HGLOBAL src = qvt::MakeDib(3, 2, 24, {}, [](int x, int) { return colours[x]; });
  for (int type : {DITHER_FLOYD_STEINBERG, DITHER_STUCKI}) {
    clrt::DitherSettings s(type, 1);
    for (int dither = 0; dither < 2; dither++) {
      HGLOBAL out = Cut(src, 4, 0, dither != 0);
      ASSERT_TRUE(out != NULL);
      BYTE *p = (BYTE *)GlobalLock(out) + sizeof(BITMAPINFOHEADER) + 16 * 4;
      for (int row = 0; row < 2; row++) {
        static const BYTE want[4] = {0x9A, 0xC0, 0x00, 0x00};
        for (int i = 0; i < 4; i++)
          EXPECT_EQ(want[i], p[row * 4 + i]) << "dither " << dither << ", type " << type << ", row " << row << ", byte " << i;
      }
      GlobalUnlock(out);
      GlobalFree(out);
    }
  }
  GlobalFree(src);
}

TEST(FlatCut, Progress)
{
  static const struct {
    const char *what;
    bool dither;
    int flag;
    const char *trace;
  } cases[] = {
    {"plain", false, 1, "o(Performing a Flat Color Reduction) r0-40 p1 p17 p33 p40 t(Finished) c"},
    {"dithered", true, 1, "o(Performing a Flat Color Reduction with Dither) r0-40 p1 p17 p33 p40 c"},
    {"flag off", false, 0, ""},
    {"flag off, dithered", true, 0, ""},
  };
  HGLOBAL src = qvt::MakeDib(3, 40, 24, {}, nullptr);
  for (const auto &c : cases) {
    ProgressFlag flag(c.flag);
    clrt::ProgressRecorder rec;
    HGLOBAL out = Cut(src, 8, 0, c.dither);
    ASSERT_TRUE(out != NULL) << c.what;
    EXPECT_EQ(c.trace, rec.trace()) << c.what;
    GlobalFree(out);
  }
  GlobalFree(src);
}

TEST(FlatCut, MemoryFailures)
{
  qvt::Recorder boxes(ZRK_ERR_SetErrorMethod);
  static const struct {
    const char *what;
    bool dither;
    int ditherType;
    int failAt;   /* the image, the row buffer, then the error rows */
    const char *trace;
  } cases[] = {
    {"no image", false, DITHER_FLOYD_STEINBERG, 1, "o(Performing a Flat Color Reduction) r0-6 c"},
    {"no row buffer", false, DITHER_FLOYD_STEINBERG, 2, "o(Performing a Flat Color Reduction) r0-6 c"},
    {"no error-row array", true, DITHER_FLOYD_STEINBERG, 3, "o(Performing a Flat Color Reduction with Dither) r0-6 c"},
    {"no third error row", true, DITHER_STUCKI, 6, "o(Performing a Flat Color Reduction with Dither) r0-6 c"},
  };
  HGLOBAL src = qvt::MakeDib(4, 6, 24, {}, nullptr);
  for (const auto &c : cases) {
    boxes.clear();
    clrt::DitherSettings s(c.ditherType, 1);
    ProgressFlag flag(1);
    clrt::ProgressRecorder rec;
    HGLOBAL out = (HGLOBAL)1;
    CLR_FailAllocation(c.failAt);
    BOOL ok = c.dither ? FLT_FlatCutDitherDIB(src, &out, 4, 0) : FLT_FlatCutDIB(src, &out, 4, 0);
    CLR_FailAllocation(0);
    EXPECT_FALSE(ok) << c.what;
    EXPECT_TRUE(out == NULL) << c.what;
    ASSERT_EQ(1u, boxes.boxes.size()) << c.what;
    EXPECT_EQ("Not enough memory to perform operation", boxes.boxes[0].text) << c.what;
    EXPECT_EQ(c.trace, rec.trace()) << c.what;
    EXPECT_EQ(0, clrt::LockCount(src)) << c.what;
  }
  GlobalFree(src);
}

}  // namespace
