/* The colour map (82010) and the widening to 24 bits (89010) of a DIB's rows. */
#include <gtest/gtest.h>
#include <string.h>
#include "kvx_test.h"

using namespace kvt;

// Runs pictures through the colour map and the widening to 24 bits, then compares what comes back
// with the source. MapImage fills a fresh block with the operation and palette choice, feeds the
// picture's rows through Drive and leaves the image and response counts in the caller's Call.
// FewColours supplies 24-bit sources with few enough colours for a small palette to hold exactly.
// One test covers conversions that should lose nothing, or little at 16 bits; the other covers
// palettes given by the caller, with and without dither.
static LONG MapImage(const Image &src, DWORD op, int target, DWORD source, const std::vector<RGBQUAD> &given,
                     DWORD flags, DWORD colours, Call &r)
{
  KVXN13_BLOCK b;
  NewBlock(b);
  b.operation = op;
  SetSource(b, src);
  b.p.colourmap.targetBits = (DWORD)target;
  b.p.colourmap.paletteSource = source;
  b.p.colourmap.flags = flags;
  b.p.colourmap.colours = colours;
  std::vector<RGBQUAD> pal = given;
  // A given palette sets the count from its own size, replacing the colours argument: three
  // entries passed with colours 0 still give 3. The local copy lives until Drive returns, so the
  // pointer in the block stays valid throughout the call.
  if (!pal.empty()) {
    b.p.colourmap.palette = pal.data();
    b.p.colourmap.colours = (DWORD)pal.size();
  }
  r.input = DibRows(src);
  r.inputReverse = true;
  return Drive(b, r, true);
}

/* a 24-bit picture made of `n` distinct colours in blocks */
static Image FewColours(int w, int h, int n)
{
  Image pal = Pattern(w, h, 8, n, 2);
  Image img = Pattern(w, h, 24);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      uint32_t c = pal.Rgb(x, y);
      // Rows are padded to four bytes, so 45 pixels take 136 bytes rather than 135; stepping by
      // stride keeps later rows aligned.
      BYTE *p = img.rows.data() + img.stride * y + x * 3;
      p[0] = (BYTE)c;
      p[1] = (BYTE)(c >> 8);
      p[2] = (BYTE)(c >> 16);
    }
  return img;
}

TEST(ColourMap, ExactWhereTheColoursFit)
{
  Image ten = FewColours(45, 23, 10);
  Image pal8 = Pattern(30, 17, 8, 12, 4);
  Image four = Pattern(21, 11, 4, 16);
  Image sixteen = Pattern(24, 16, 16);
  struct Case {
    const char *name;
    const Image *src;
    DWORD op;
    int target;
    DWORD source;
    int bits;
  } cases[] = {
      {"24 to 4, own palette", &ten, KVXN13_OP_COLOUR_MAP, 4, KVXN13_PALETTE_OWN, 4},
      {"24 to 8, own palette", &ten, KVXN13_OP_COLOUR_MAP, 8, KVXN13_PALETTE_OWN, 8},
      {"8 to 4, own palette", &pal8, KVXN13_OP_COLOUR_MAP, 4, KVXN13_PALETTE_OWN, 4},
      {"4 to 8 keeps the indices", &four, KVXN13_OP_COLOUR_MAP, 8, KVXN13_PALETTE_KEEP, 8},
      {"8 to 24", &pal8, KVXN13_OP_COLOUR_MAP, 24, KVXN13_PALETTE_KEEP, 24},
      {"4 to 24", &four, KVXN13_OP_TO_24, 0, KVXN13_PALETTE_KEEP, 24},
      {"16 to 24", &sixteen, KVXN13_OP_TO_24, 0, KVXN13_PALETTE_KEEP, 24},
      {"8 to 16", &pal8, KVXN13_OP_COLOUR_MAP, 16, KVXN13_PALETTE_KEEP, 16},
  };
  for (const Case &c : cases) {
    Call r;
    ASSERT_EQ(KVXN13_RES_DONE, MapImage(*c.src, c.op, c.target, c.source, {}, 0, 0, r)) << c.name;
    EXPECT_EQ(c.bits, r.image.bits) << c.name;
    EXPECT_EQ(c.source == KVXN13_PALETTE_OWN ? 1 : 0, r.counts[KVXN13_RES_PALETTE]) << c.name;
    /* 5-5-5 results are exact only for colours on the 5-bit grid */
    int tolerance = c.bits == 16 ? 5 : 0;
    // Neighbouring 5-bit levels lie about 255/31 = 8.2 apart, so rounding to the nearest is off by
    // about 4 at most and passes.
    EXPECT_LE(MaxDiff(*c.src, r.image), tolerance) << c.name;
    if (c.source == KVXN13_PALETTE_KEEP && c.bits == 8) {
      EXPECT_EQ(c.src->palette.size(), r.image.palette.size()) << c.name;
    }
  }
}

TEST(ColourMap, GivenPaletteAndDither)
{
  /* a smooth grey ramp to black and white: plain mapping is a threshold, the dither keeps the
     mean of every band of four columns close to the ramp's */
  Image ramp = Pattern(64, 32, 24);
  for (int y = 0; y < 32; y++)
    for (int x = 0; x < 64; x++)
      memset(ramp.rows.data() + ramp.stride * y + x * 3, x * 4, 3);
  std::vector<RGBQUAD> bw(2);
  bw[1].rgbRed = bw[1].rgbGreen = bw[1].rgbBlue = 255;
  for (int dither = 0; dither < 2; dither++) {
    Call r;
    ASSERT_EQ(KVXN13_RES_DONE, MapImage(ramp, KVXN13_OP_COLOUR_MAP, 1, KVXN13_PALETTE_GIVEN, bw,
                                        dither ? KVXN13_F_DITHER : 0, 0, r));
    ASSERT_EQ(1, r.image.bits);
    ASSERT_EQ(2u, r.image.palette.size());
    int worst = 0;
    for (int x0 = 0; x0 < 64; x0 += 4) {
      int sum = 0, want = 0;
      for (int x = x0; x < x0 + 4; x++)
        for (int y = 0; y < 32; y++) {
          sum += (int)(r.image.Rgb(x, y) & 255);
          want += x * 4;
        }
      // Each band holds 4 x 32 = 128 pixels, so the division gives a difference of means.
      // Undithered, columns 32 to 35 (128 to 140, mean 134) all turn white, which is 121 off and
      // passes the limit of 100.
      worst = std::max(worst, abs(sum - want) / 128);
    }
    if (dither) {
      EXPECT_LT(worst, 20);
    } else {
      EXPECT_GT(worst, 100);
    }
  }
  /* every pixel takes the nearest of three given colours */
  std::vector<RGBQUAD> three(3);
  three[0].rgbRed = 255;
  three[1].rgbGreen = 255;
  three[2].rgbBlue = 255;
  Image img = FewColours(20, 10, 6);
  Call r;
  ASSERT_EQ(KVXN13_RES_DONE, MapImage(img, KVXN13_OP_COLOUR_MAP, 8, KVXN13_PALETTE_GIVEN, three, 0, 0, r));
  ASSERT_EQ(3u, r.image.palette.size());
  for (int y = 0; y < 10; y++)
    for (int x = 0; x < 20; x++)
      ASSERT_LT(r.image.Row(y)[x], 3);
}
