/* DIB and palette helpers: flips, turns and orientation codes on asymmetric images, the
   composition of two orientations against actually applying both, 16-to-24 widening and the
   palette exports. */
#include <gtest/gtest.h>
#include <vector>
#include "jpgdib.h"
#include "zrklib.h"
#include "qvt_support.h"

namespace {

/* An image whose every pixel is its own: (x, y) -> x * 16 + y (y = 0 the top row) */
HGLOBAL Numbered(int w, int h, int bits)
{
  // An 8-bit image needs a colour table, the deeper ones get none. The largest picture here is 3 x
  // 4, so the highest value is 2 * 16 + 3 = 35, which still fits one byte.
  return qvt::MakeDib(w, h, bits, bits == 8 ? qvt::GreyPalette(256) : std::vector<RGBQUAD>(),
                      [](int x, int y) { return (uint32_t)(x * 16 + y); });
}

/* The picture as rows of values, top row first */
std::vector<std::vector<uint32_t>> Pixels(HGLOBAL dib)
{
  BITMAPINFOHEADER h = qvt::DibHeader(dib);
  // The height goes to size_t as it stands, so the DIB must have a positive biHeight.
  std::vector<std::vector<uint32_t>> v((size_t)h.biHeight, std::vector<uint32_t>((size_t)h.biWidth));
  for (int y = 0; y < h.biHeight; y++)
    for (int x = 0; x < h.biWidth; x++)
      v[(size_t)y][(size_t)x] = qvt::DibPixel(dib, x, y);
  return v;
}

// Indexed row first: p[y][x], with y = 0 the top row.
typedef std::vector<std::vector<uint32_t>> Picture;

/* What an orientation code does to a picture, worked out on coordinates: turn clockwise by
   the quarter turns, then reverse the rows when the flip bit is set */
Picture Oriented(const Picture &p, DWORD code)
{
  // Bit 0 of the code is the flip, bits 1 and 2 count the turns. Code 5 (binary 101) is two
  // quarter turns, then a flip.
  Picture r = p;
  for (DWORD t = 0; t < ((code >> 1) & 3); t++) {
    size_t h = r.size(), w = r[0].size();
    Picture n(w, std::vector<uint32_t>(h));
    // Row y becomes column h - 1 - y. In a picture of two rows the top-left pixel lands at
    // n[0][1], the top-right corner.
    for (size_t y = 0; y < h; y++)
      for (size_t x = 0; x < w; x++)
        n[x][h - 1 - y] = r[y][x];
    r = n;
  }
  // The flip has to come after the turns: done first, it would give another picture for an odd
  // number of turns.
  if (code & 1)
    r = Picture(r.rbegin(), r.rend());
  return r;
}

}  // namespace

TEST(Dib, FlipSwapsRows)
{
  // Odd heights have a middle row that must stay in place, and height 1 must come back unchanged.
  for (int h : {1, 2, 3, 4}) {
    qvt::DibHolder d;
    d.h = Numbered(3, h, 24);
    Picture before = Pixels(d.h);
    ASSERT_TRUE(JPG_FlipDib(d.h));
    EXPECT_EQ(Picture(before.rbegin(), before.rend()), Pixels(d.h)) << "height " << h;
  }
}

TEST(Dib, OrientationCodesOnAnAsymmetricImage)
{
  for (int bits : {8, 24, 32}) {
    for (DWORD code = 0; code < 8; code++) {
      qvt::DibHolder d;
      d.h = Numbered(3, 2, bits);
      // The expected picture is taken first, because the next call's result replaces the handle.
      Picture expect = Oriented(Pixels(d.h), code);
      d.h = JPG_ApplyOrientation(d.h, code);
      ASSERT_TRUE(d.h != NULL);
      EXPECT_EQ(expect, Pixels(d.h)) << "code " << code << " at " << bits << " bits";
      BITMAPINFOHEADER h = qvt::DibHeader(d.h);
      // The size must follow the new shape. At 8 bits, 3 x 2 takes 2 rows of 4 bytes = 8, but
      // turned to 2 x 3 it takes 3 rows of 4 = 12.
      EXPECT_EQ((DWORD)((h.biWidth * bits + 31) / 32 * 4 * h.biHeight), h.biSizeImage);
    }
  }
}

/* Applying `before`, then `after`, is the same picture as applying their composition. */
TEST(Dib, CombineOrientationAgainstApplyingBoth)
{
  qvt::DibHolder base;
  base.h = Numbered(2, 3, 24);
  Picture source = Pixels(base.h);
  // Four turns with or without a flip make a closed set, so one code can stand for any pair. A
  // flip (1) followed by one turn (2) equals three turns and then a flip, which is code 7.
  for (DWORD before = 0; before < 8; before++) {
    for (DWORD after = 0; after < 8; after++) {
      qvt::DibHolder twice, once;
      twice.h = JPG_ApplyOrientation(Numbered(2, 3, 24), before);
      twice.h = JPG_ApplyOrientation(twice.h, after);
      JPG_CONTEXT *ctx = (JPG_CONTEXT *)calloc(1, sizeof(JPG_CONTEXT));
      // The first orientation is the one in the block, the second the one in the context; the
      // combined code is both returned and stored over the second.
      ctx->block.orientation = (LONG)before;
      ctx->orientation = after;
      DWORD combined = JPG_CombineOrientation(ctx);
      EXPECT_EQ(combined, ctx->orientation);
      free(ctx);
      once.h = JPG_ApplyOrientation(Numbered(2, 3, 24), combined);
      EXPECT_EQ(Pixels(twice.h), Pixels(once.h)) << "source " << before << " then " << after
                                                  << " combined as " << combined;
      // Checks against the coordinate model too, since the two library results could agree and
      // both be wrong.
      EXPECT_EQ(Oriented(Oriented(source, before), after), Pixels(once.h));
    }
  }
}

TEST(Dib, RotateSixteenBitsWidens)
{
  qvt::DibHolder d;
  // One red pixel (0x7C00) at the top left, blue (0x001F) elsewhere, so the turn shows in a single
  // pixel.
  d.h = qvt::MakeDib(3, 2, 16, {}, [](int x, int y) { return (uint32_t)(x == 0 && y == 0 ? 0x7C00 : 0x001F); });
  d.h = JPG_RotateDib(d.h, 90);
  BITMAPINFOHEADER h = qvt::DibHeader(d.h);
  EXPECT_EQ(24, h.biBitCount);
  EXPECT_EQ(2, h.biWidth);
  EXPECT_EQ(3, h.biHeight);
  /* the top-left pixel went to the top-right corner */
  EXPECT_EQ(0xF80000u, qvt::DibPixel(d.h, 1, 0));
  EXPECT_EQ(0x0000F8u, qvt::DibPixel(d.h, 0, 0));
  // Turning back restores the upright picture, so red is at the top left again.
  d.h = JPG_RotateDib(d.h, -90);
  EXPECT_EQ(0xF80000u, qvt::DibPixel(d.h, 0, 0)) << "-90 is 270";
}

TEST(Dib, Widening)
{
  static const struct {
    uint32_t v, rgb;
  } cases[] = {{0x7FFF, 0xF8F8F8}, {0x001F, 0x0000F8}, {0x03E0, 0x00F800}, {0x7C00, 0xF80000},
               {0x0000, 0x000000}, {0x4210, 0x808080}};
  // A five-bit channel is shifted left by 3, without filling the low bits: 31 becomes 248 (0xF8),
  // and 0x4210, 16 in every channel, becomes 0x80 in every channel.
  for (const auto &c : cases) {
    HGLOBAL src = qvt::MakeDib(5, 1, 16, {}, [&](int, int) { return c.v; });
    HGLOBAL out = dibConvert16To24(src, TRUE);
    ASSERT_TRUE(out != NULL);
    EXPECT_EQ(24, qvt::DibHeader(out).biBitCount);
    EXPECT_EQ(16u, qvt::DibHeader(out).biSizeImage) << "15 bytes padded to 16";
    // The last pixel of the row is read, so a conversion that stopped early would show.
    EXPECT_EQ(c.rgb, qvt::DibPixel(out, 4, 0)) << "value " << std::hex << c.v;
    GlobalFree(out);
  }
  /* any other depth comes back as it is */
  qvt::DibHolder d;
  d.h = Numbered(2, 2, 24);
  EXPECT_EQ(d.h, dibConvert16To24(d.h, FALSE));
}

TEST(Dib, FailedWideningGivesNothingAndSaysSo)
{
  qvt::Recorder rec(ZRK_ERR_SetErrorMethod);
  HGLOBAL src = qvt::MakeDib(5, 1, 16, {}, [](int, int) { return 0u; });
  // Armed after the source is made, so that the failure falls on the widening.
  JPG_FailNextAlloc();
  EXPECT_TRUE(dibConvert16To24(src, TRUE) == NULL) << "never the freed source";
  ASSERT_EQ(1u, rec.boxes.size());
  EXPECT_EQ("Insufficient memory available", rec.boxes[0].text);
  /* a failure inside a turn of a 16-bit image gives nothing either */
  src = qvt::MakeDib(5, 1, 16, {}, [](int, int) { return 0u; });
  JPG_FailNextAlloc();
  EXPECT_TRUE(JPG_RotateQuarter(src, 1) == NULL);
}

TEST(Dib, PartsInBothOrders)
{
  qvt::DibHolder d;
  d.h = Numbered(3, 4, 8);
  BITMAPINFOHEADER *h = (BITMAPINFOHEADER *)GlobalLock(d.h);
  // With both fields zeroed the copies must work them out: 256 colours from the depth, and 4 rows
  // of 3 bytes padded to 4, which is 16.
  h->biClrUsed = 0;
  h->biSizeImage = 0;
  qvt::DibHolder same, flipped;
  same.h = JPG_DibFromParts(h, JPG_DibBits(h));
  flipped.h = JPG_CopyDibFlipped(h, JPG_DibBits(h));
  GlobalUnlock(d.h);
  ASSERT_TRUE(same.h && flipped.h);
  Picture p = Pixels(d.h);
  EXPECT_EQ(p, Pixels(same.h));
  EXPECT_EQ(Picture(p.rbegin(), p.rend()), Pixels(flipped.h));
  EXPECT_EQ(256u, qvt::DibHeader(same.h).biClrUsed);
  EXPECT_EQ(16u, qvt::DibHeader(same.h).biSizeImage);
}

TEST(Dib, Palettes)
{
  // Entries take 4 bytes after a 40-byte header but 3 after the 12-byte one: 256 * 3 = 768. A
  // nonzero colour count wins over the depth, even at 24 bits: 3 * 4 = 12.
  static const struct {
    WORD size;
    WORD bits;
    DWORD used;
    WORD bytes;
  } sizes[] = {
    {40, 8, 0, 1024}, {40, 24, 0, 0}, {40, 1, 0, 8}, {40, 4, 0, 64}, {40, 2, 0, 64},
    {40, 8, 16, 64}, {40, 24, 3, 12}, {12, 8, 0, 768}, {12, 4, 0, 48}, {64, 8, 0, 0},
  };
  for (const auto &c : sizes) {
    BYTE header[64] = {};
    // The 12-byte header keeps its bit count at another offset and has no colour count, so it is
    // filled through its own type.
    if (c.size == 12) {
      BITMAPCOREHEADER *ch = (BITMAPCOREHEADER *)header;
      ch->bcSize = 12;
      ch->bcBitCount = c.bits;
    } else {
      BITMAPINFOHEADER *ih = (BITMAPINFOHEADER *)header;
      ih->biSize = c.size;
      ih->biBitCount = c.bits;
      ih->biClrUsed = c.used;
    }
    EXPECT_EQ(c.bytes, PaletteSize(header)) << "header " << c.size << " bits " << c.bits;
  }
  EXPECT_EQ(0, PaletteSize(NULL));

  // Six levels a channel are 51 apart and run down from 255. Blue changes fastest, green every 6
  // entries and red every 36, so entry 0 is white and entry 215 black.
  HPALETTE pal = BuildFixedPalette(6, 6, 6);
  ASSERT_TRUE(pal != NULL);
  PALETTEENTRY e[216];
  EXPECT_EQ(216u, GetPaletteEntries(pal, 0, 216, e));
  EXPECT_EQ(255, e[0].peRed);
  EXPECT_EQ(255, e[0].peBlue);
  EXPECT_EQ(204, e[1].peBlue);
  EXPECT_EQ(204, e[6].peGreen);
  EXPECT_EQ(204, e[36].peRed);
  EXPECT_EQ(0, e[215].peRed);
  DeleteObject(pal);
  EXPECT_TRUE(BuildFixedPalette(0, 6, 6) == NULL);
  EXPECT_TRUE(BuildFixedPalette(6, -1, 6) == NULL);

  BYTE info[sizeof(BITMAPINFOHEADER) + 3 * sizeof(RGBQUAD)] = {};
  BITMAPINFO *bi = (BITMAPINFO *)info;
  bi->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi->bmiHeader.biBitCount = 8;
  bi->bmiHeader.biClrUsed = 3;
  // RGBQUAD is ordered blue, green, red, so 10 must arrive as peBlue and 30 as peRed.
  bi->bmiColors[2] = {10, 20, 30, 0};
  HGLOBAL lp = BuildLogPalette(bi);
  ASSERT_TRUE(lp != NULL);
  // The handle is used as a pointer without a lock, which holds for fixed global memory.
  LOGPALETTE *l = (LOGPALETTE *)lp;
  EXPECT_EQ(0x300, l->palVersion);
  EXPECT_EQ(3, l->palNumEntries);
  EXPECT_EQ(30, l->palPalEntry[2].peRed);
  EXPECT_EQ(10, l->palPalEntry[2].peBlue);
  GlobalFree(lp);
  pal = BuildPalette(bi);
  ASSERT_TRUE(pal != NULL);
  // With a NULL buffer GetPaletteEntries returns the number of entries.
  EXPECT_EQ(3u, GetPaletteEntries(pal, 0, 0, NULL));
  DeleteObject(pal);
  bi->bmiHeader.biClrUsed = 0;
  // Here a zero count is not widened to 256 by the depth, as PaletteSize does.
  EXPECT_TRUE(BuildPalette(bi) == NULL);

  RGBQUAD sys[256];
  // The count depends on the display, so the test asks no more than that it is not negative.
  EXPECT_GE(ReturnSystemPaletteEntries(sys), 0);
}
