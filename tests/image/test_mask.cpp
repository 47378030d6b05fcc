/* Mask: the combine rules per depth with invert and the alpha options, and a circle shape
   played over a whole image. */
#include <gtest/gtest.h>
#include <math.h>
#include "img_test.h"
#include "mask.h"
#include "imgres.h"

using namespace imgt;

namespace {

// Copies the global mask colour when created and restores it when it goes out of scope, also when
// a failed ASSERT leaves the test early.
struct ColourGuard {
  MASKCOLOR saved = masColor;
  ~ColourGuard() { masColor = saved; }
};

/* A circle filling its window, black on the metafile's white, y pointing up as the shapes do */
HMETAFILE Circle()
{
  HDC mdc = CreateMetaFileA(NULL);
  // The mapping mode comes first, since GDI ignores window extents in the fixed modes. No viewport
  // is recorded, so whoever plays the shape decides its size.
  SetMapMode(mdc, MM_ANISOTROPIC);
  SetWindowOrgEx(mdc, -50, 50, NULL);
  SetWindowExtEx(mdc, 100, -100, NULL);
  SelectObject(mdc, GetStockObject(BLACK_BRUSH));
  SelectObject(mdc, GetStockObject(NULL_PEN));
  SetPolyFillMode(mdc, ALTERNATE);
  Ellipse(mdc, -50, 50, 50, -50);
  return CloseMetaFile(mdc);
}

}  // namespace

TEST(Mask, CombineRulesPerDepth)
{
  /* mask bits of 11 pixels: 1 = the white ground outside the shape */
  const BYTE maskRow[2] = {0xB2, 0x60};   /* 1011 0010 011 */
  // The order here is index, red, green, blue, so the colour reads 0x112233 as a pixel.
  const MASKCOLOR colour = {5, 0x11, 0x22, 0x33};
  for (int bits : {1, 4, 8, 24, 32})
    for (BOOL invert : {FALSE, TRUE})
      for (BOOL alphaMask : {FALSE, TRUE})
        for (BOOL alphaColour : {FALSE, TRUE}) {
          Raw src = BusyRaw(11, 1, bits, 4);
          // The target starts as all ones, so bits the function fails to write or to clear show
          // up.
          Raw dst(11, 1, bits, 0xFF);
          MAS_CombineRow(src.row(0), maskRow, dst.row(0), 11, (WORD)bits, invert, alphaMask, alphaColour, &colour);
          for (int x = 0; x < 11; x++) {
            // A pixel is masked where its bit is 1, or where it is 0 when inverted. Bits run from
            // the high end: pixel 0 is bit 7 of byte 0.
            bool masked = (((maskRow[x / 8] >> (7 - x % 8)) & 1) != 0) != (invert != FALSE);
            uint32_t s = src.at(x, 0), want = s;
            if (masked) {
              switch (bits) {
              case 1: want = 1; break;                 /* index 5: non-zero sets the bit */
              case 4: case 8: want = 5; break;
              case 24: want = 0x112233; break;
              case 32:
                // The two options are independent at 32 bits: the colour option replaces the
                // colour bytes and keeps the alpha, the alpha option sets the alpha to 0xFF. Both
                // give 0xFF112233, neither leaves the pixel as it was.
                want = alphaColour ? 0x112233 | (s & 0xFF000000) : s;
                if (alphaMask)
                  want |= 0xFF000000;
                break;
              }
            }
            EXPECT_EQ(want, dst.at(x, 0)) << bits << " bits invert " << invert << " alpha " << alphaMask
                                          << alphaColour << " pixel " << x;
          }
          if (bits <= 4) {
            EXPECT_TRUE(TailClear(dst.row(0), 11, bits)) << bits;
          }
        }
  /* 1 bit with index 0 clears the masked bits */
  const MASKCOLOR black = {0, 0, 0, 0};
  BYTE src[2] = {0xFF, 0xFF}, dst[2];
  MAS_CombineRow(src, maskRow, dst, 11, 1, FALSE, FALSE, FALSE, &black);
  // 0xFF without the bits of 0xB2 is 0x4D. In the second byte pixel 8 stays set, 9 and 10 are
  // cleared, and so are the 5 spare bits, which leaves 0x80.
  EXPECT_EQ(0x4D, dst[0]);
  EXPECT_EQ(0x80, dst[1]);
}

TEST(Mask, CircleOverTheImage)
{
  ColourGuard guard;
  MAS_SetMaskColor(0, 1, 2, 3);
  HMETAFILE circle = Circle();
  ASSERT_TRUE(circle != NULL);
  Raw src(40, 40, 24);
  for (int y = 0; y < 40; y++)
    for (int x = 0; x < 40; x++)
      src.set(x, y, 0x123456);
  Dib dib(ToDib(src));
  // Masking does not use up its source, so one image serves both passes and dib frees it at the
  // end.
  for (BOOL invert : {FALSE, TRUE}) {
    Dib out(MAS_MaskDIB(dib.h, circle, invert, FALSE, FALSE));
    ASSERT_TRUE(out.h != NULL);
    Raw got = FromDib(out.h);
    uint32_t ground = invert ? 0x123456 : 0x010203, inside = invert ? 0x010203 : 0x123456;
    for (int y = 0; y < 40; y++)
      for (int x = 0; x < 40; x++) {
        // Distances are measured from pixel centres to the middle of the image. The ideal radius
        // is 20; between 18.5 and 21.5 either colour is accepted, because the exact edge is up to
        // GDI's drawing of the ellipse.
        double dx = x + 0.5 - 20, dy = y + 0.5 - 20, r = sqrt(dx * dx + dy * dy);
        if (r > 21.5)
          EXPECT_EQ(ground, got.at(x, y)) << "outside at " << x << "," << y;
        else if (r < 18.5)
          EXPECT_EQ(inside, got.at(x, y)) << "inside at " << x << "," << y;
        else
          EXPECT_TRUE(got.at(x, y) == ground || got.at(x, y) == inside);
      }
  }
  DeleteMetaFile(circle);
}

TEST(Mask, DepthsAndAlpha)
{
  ColourGuard guard;
  HMETAFILE circle = Circle();
  MAS_SetMaskColor(1, 200, 100, 50);
  for (int bits : {1, 4, 8, 16, 32}) {
    Raw src = BusyRaw(24, 16, bits, 1);
    std::vector<RGBQUAD> table = bits <= 8 ? Colours(1 << bits) : std::vector<RGBQUAD>();
    BITMAPINFOHEADER bi;
    std::vector<RGBQUAD> t2;
    Dib out(MAS_MaskDIB(Dib(ToDib(src, table)).h, circle, FALSE, TRUE, FALSE));
    ASSERT_TRUE(out.h != NULL) << bits;
    Raw got = FromDib(out.h, &bi, &t2);
    EXPECT_TRUE(SameTable(table, t2)) << bits;
    // A 16-bit source comes back as 24 bits, so its centre pixel cannot be compared with src.at
    // and only the corner is checked below.
    EXPECT_EQ(bits == 16 ? 24 : bits, bi.biBitCount);
    /* a corner is outside the circle, the centre inside */
    uint32_t corner = got.at(0, 0), centre = got.at(12, 8);
    switch (bits) {
    case 1: case 4: case 8: EXPECT_EQ(1u, corner) << bits; EXPECT_EQ(src.at(12, 8), centre) << bits; break;
    case 16: EXPECT_EQ(0xC86432u, corner); break;
    case 32:
      /* alpha masked, colours kept */
      EXPECT_EQ(src.at(0, 0) | 0xFF000000, corner);
      EXPECT_EQ(src.at(12, 8), centre);
      break;
    }
  }
  /* both alpha options off: a 32-bit image comes out unchanged */
  Raw src = BusyRaw(24, 16, 32, 2);
  // At 32 bits a row has no padding, so comparing the whole buffers compares just the pixels.
  EXPECT_TRUE(FromDib(Dib(MAS_MaskDIB(Dib(ToDib(src)).h, circle, FALSE, FALSE, FALSE)).h).data == src.data);
  DeleteMetaFile(circle);
}
