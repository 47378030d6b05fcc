/* Frame: styles, depths and offsets against a pixel-by-pixel reference, the field rules, and
   the caption's place by region. */
#include <gtest/gtest.h>
#include <algorithm>
#include "img_test.h"
#include "frame.h"
#include "mask.h"
#include "imgres.h"

using namespace imgt;

namespace {

// The pixel value a frame colour should produce at a depth. Up to 8 bits only the index counts;
// above that the index is ignored and blue goes into the lowest byte.
uint32_t Colour(const FRAMECOLOR &c, int bits)
{
  switch (bits) {
  case 1: return c.index == 1 ? 1 : 0;
  case 4: return (uint32_t)c.index & 15;
  case 8: return (uint32_t)c.index & 255;
  default: return (uint32_t)(c.blue | c.green << 8 | c.red << 16);   /* alpha 0 at 32 bits */
  }
}

// Builds a consistent description: the totals are the sums of their two margins, and the zeroed
// structure leaves the caption NULL, so nothing is written unless a test sets one. The colour
// entries are index, blue, green, red.
FRAMEINFO Frame(WORD left, WORD right, WORD top, WORD bottom, WORD style)
{
  FRAMEINFO f = {};
  f.left = left;
  f.right = right;
  f.top = top;
  f.bottom = bottom;
  f.hTotal = (WORD)(left + right);
  f.vTotal = (WORD)(top + bottom);
  f.style = style;
  f.alignment = FRM_ALIGN_TOP | FRM_ALIGN_LEFT;
  f.colors[FRM_COLOR_FILL] = {1, 10, 20, 30};
  f.colors[FRM_COLOR_OUTLINE] = {2, 40, 50, 60};
  f.colors[FRM_COLOR_TEXT] = {0, 0, 0, 0};
  f.font.lfHeight = 24;
  f.font.lfWeight = 700;
  lstrcpyA(f.font.lfFaceName, "Arial");
  return f;
}

}  // namespace

TEST(Frame, DepthsOffsetsAndStyles)
{
  // Left margins 0 to 9 move the image to each bit position of a byte at 1 bit, so its rows must
  // be shifted into place and not just copied.
  for (int bits : {1, 4, 8, 24, 32})
    for (WORD left = 0; left <= 9; left++)
      for (WORD style : {0, 1})
        for (int w : {5, 8, 13}) {
          FRAMEINFO f = Frame(left, 3, 2, 1, style);
          // The fill has index 1, so at 1 bit an even left margin gives an outline that differs
          // from the fill and an odd one an outline that equals it.
          if (bits == 1)
            f.colors[FRM_COLOR_OUTLINE].index = (short)(left & 1);
          Raw src = BusyRaw(w, 4, bits, left, 0x77);
          std::vector<RGBQUAD> table = bits <= 8 ? Colours(1 << bits) : std::vector<RGBQUAD>();
          std::vector<RGBQUAD> t2;
          BITMAPINFOHEADER bi;
          Dib out(IMG_FrameDIB(Dib(ToDib(src, table)).h, &f, 0, 0, 1, 1));
          ASSERT_TRUE(out.h != NULL);
          Raw got = FromDib(out.h, &bi, &t2);
          // The right margin is 3, and top 2 and bottom 1 add 3 rows to the 4 of the image.
          int fw = w + left + 3, fh = 4 + 3;
          ASSERT_EQ(fw, got.width);
          ASSERT_EQ(fh, got.height);
          EXPECT_TRUE(SameTable(table, t2));
          for (int y = 0; y < fh; y++) {
            for (int x = 0; x < fw; x++) {
              // The image is tested before the outline because it wins where they meet: with left
              // 0, column 0 belongs to the image on its 4 rows and to the outline only above and
              // below them.
              uint32_t want;
              /* stored row 0 is the bottom: the bottom margin is 1 row */
              if (x >= left && x < left + w && y >= 1 && y < 1 + 4)
                want = src.at(x - left, y - 1);
              else if (style == 1 && (y == 0 || y == fh - 1 || x == 0 || x == fw - 1))
                want = Colour(f.colors[FRM_COLOR_OUTLINE], bits);
              else
                want = Colour(f.colors[FRM_COLOR_FILL], bits);
              ASSERT_EQ(want, got.at(x, y)) << bits << " bits left " << left << " style " << style
                                            << " width " << w << " pixel " << x << "," << y;
            }
            EXPECT_TRUE(TailClear(got.row(y), fw, bits));
          }
        }
}

// The right outline of an 11 + 1 + 1 pixel row is pixel 12, which is bit 0x08 of byte 1. Image and
// fill are both 0, so on rows 1 to 3 only the outline can set that bit.
TEST(Frame, OneBitOutlineAtThirteenPixels)
{
  FRAMEINFO f = Frame(1, 1, 1, 1, FRM_STYLE_OUTLINE);
  f.colors[FRM_COLOR_FILL].index = 0;
  f.colors[FRM_COLOR_OUTLINE].index = 1;
  Raw got = FromDib(Dib(IMG_FrameDIB(Dib(ToDib(Raw(11, 3, 1), Grey(2))).h, &f, 0, 0, 1, 1)).h);
  for (int y = 1; y < 4; y++)
    EXPECT_EQ(0x08, got.row(y)[1] & 0x08) << "row " << y;
}

TEST(Frame, ThirtyTwoBitsKeepAlphaInside)
{
  FRAMEINFO f = Frame(2, 2, 2, 2, FRM_STYLE_FILLED);
  Raw src(3, 3, 32);
  for (int y = 0; y < 3; y++)
    for (int x = 0; x < 3; x++)
      src.set(x, y, 0x80FFFFFF);
  Raw got = FromDib(Dib(IMG_FrameDIB(Dib(ToDib(src)).h, &f, 0, 0, 1, 1)).h);
  // The fill 10, 20, 30 is 0A 14 1E in memory with alpha 0. Pixel (3, 3) is image pixel (1, 1)
  // behind margins of 2 and keeps its alpha of 0x80.
  EXPECT_EQ(0x001E140Au, got.at(0, 0));
  EXPECT_EQ(0x80FFFFFFu, got.at(3, 3));
}

TEST(Frame, FieldRules)
{
  // The total is the wanted size less the image size, and 0 when the image is already larger.
  // 70000 - 1000 = 69000 does not fit a WORD and is held at 65535; plain truncation would give
  // 3464.
  static const struct { DWORD value, size; WORD total, first, second; } cases[] = {
    {205, 200, 5, 2, 3},      /* the odd pixel goes right (or to the bottom) */
    {200, 200, 0, 0, 0},
    {150, 200, 0, 0, 0},
    {70000, 1000, 65535, 32767, 32768},
  };
  for (const auto &c : cases) {
    WORD t, a, b;
    FRM_SplitTotal(c.value, c.size, &t, &a, &b);
    EXPECT_EQ(c.total, t) << c.value;
    EXPECT_EQ(c.first, a) << c.value;
    EXPECT_EQ(c.second, b) << c.value;
  }
  // Bits 1, 2, 4 choose top, middle, bottom and 8, 16, 32 left, centre, right. A 20 x 10 text in
  // 100 x 50 has 80 and 40 pixels to spare: 18 takes half of each, and 12 is left and bottom.
  static const struct { WORD align; long x, y; } origins[] = {
    {9, 0, 0}, {18, 40, 20}, {36, 80, 40}, {12, 0, 40}, {33, 80, 0},
  };
  for (const auto &o : origins) {
    long x, y;
    FRM_CaptionOrigin(o.align, 100, 50, 20, 10, &x, &y);
    EXPECT_EQ(o.x, x) << o.align;
    EXPECT_EQ(o.y, y) << o.align;
  }
  /* margins: a side's two margins together stay within 16 bits */
  static const struct { DWORD value; WORD opposite, held; } margins[] = {
    {70000, 0, 65535}, {40000, 40000, 25535}, {10, 65535, 0}, {300, 200, 300}, {0xFFFFFFFF, 1, 65534},
  };
  // A margin gets at most what its opposite leaves of 65535: 40000 beside 40000 is cut to 25535.
  for (const auto &m : margins)
    EXPECT_EQ(m.held, FRM_HoldMargin(m.value, m.opposite)) << m.value << " beside " << m.opposite;
  static const struct { const char *text; DWORD value; } texts[] = {
    {"70000", 70000}, {" 12 ", 12}, {"", 0}, {"12abc", 0}, {"-5", 0}, {"99999999999", 0xFFFFFFFF},
  };
  // Blanks around the digits are accepted, any other character makes the whole field 0, and a
  // number too large for 32 bits is held at the maximum instead of wrapping.
  for (const auto &t : texts)
    EXPECT_EQ(t.value, FRM_FieldValue(t.text)) << "'" << t.text << "'";
}

TEST(Frame, CaptionAlignmentByRegion)
{
  // Drawing a caption changes the global mask colour, so it is saved here and put back after the
  // loop.
  MASKCOLOR saved = masColor;
  static const struct { WORD align; double cx, cy; } cases[] = {
    {9, 0.1, 0.15}, {18, 0.5, 0.5}, {36, 0.9, 0.85},
  };
  for (const auto &c : cases) {
    // With no margins the result keeps the 240 x 80 size and the caption lies on the white image
    // itself, so black pixels can only come from the letters.
    FRAMEINFO f = Frame(0, 0, 0, 0, FRM_STYLE_FILLED);
    char caption[] = "WMW";
    f.caption = caption;
    f.alignment = c.align;
    Raw src(240, 80, 24);
    for (int y = 0; y < 80; y++)
      for (int x = 0; x < 240; x++)
        src.set(x, y, 0xFFFFFF);
    Messages m;
    Dib out(IMG_FrameDIB(Dib(ToDib(src)).h, &f, 0, 0, 1, 1));
    ASSERT_TRUE(out.h != NULL);
    EXPECT_TRUE(m.texts.empty()) << m.last();
    Raw got = FromDib(out.h);
    /* the letters take the text colour (black); the bounding box of the black pixels,
       measured from the top-left */
    int minX = 1000, maxX = -1, minY = 1000, maxY = -1;
    for (int y = 0; y < 80; y++)
      for (int x = 0; x < 240; x++)
        if (got.at(x, 79 - y) == 0) {
          minX = std::min(minX, x);
          maxX = std::max(maxX, x);
          minY = std::min(minY, y);
          maxY = std::max(maxY, y);
        }
    // This has to come before the centre is computed: without a black pixel the box still holds
    // its starting values, 1000 and -1.
    ASSERT_GE(maxX, 0) << "no caption drawn, alignment " << c.align;
    // The centre of the box as a fraction of the image. The tolerances leave room for the shape of
    // the font: a box from 20 to 60 across has its centre at 40 / 240 = 0.17, within 0.1 of the
    // expected 0.1.
    double mx = (minX + maxX) / 2.0 / 240, my = (minY + maxY) / 2.0 / 80;
    EXPECT_NEAR(c.cx, mx, 0.1) << "alignment " << c.align << " box " << minX << "-" << maxX;
    EXPECT_NEAR(c.cy, my, 0.15) << "alignment " << c.align << " box " << minY << "-" << maxY;
    /* the caption leaves the mask colour at the text colour */
    EXPECT_EQ(0u, masColor.red + masColor.green + masColor.blue);
  }
  masColor = saved;
}

TEST(Frame, NoImage)
{
  Messages m;
  FRAMEINFO f = Frame(1, 1, 1, 1, 0);
  EXPECT_TRUE(IMG_FrameDIB(NULL, &f, 0, 0, 1, 1) == NULL);
  EXPECT_EQ("Image: No image in window, cannot frame", m.last());
}
