/* The display bridge end to end: painting into DIB sections (low depths through the depth
   seam), into a window and a memory DC of the real true-colour screen, device bitmaps from
   images and back, the display palette, blits, and bitmap resources in button colours. */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "qvt_support.h"
#include "bridge_int.h"
#include "zrkos.h"

namespace {

/* ---- fixtures ---- */

/* Every depth the bridge asks for is bits x planes while it lives. */
struct DepthSeam {
  // The override is shared by the whole program, so it is tied to a scope: the destructor clears
  // it even when an ASSERT leaves the test early. Seams don't nest, because the end of an inner
  // one also clears the outer one's depth.
  explicit DepthSeam(int bits, int planes = 1) { ZRKI_DIB_SetDepthOverride(bits, planes); }
  ~DepthSeam() { ZRKI_DIB_SetDepthOverride(0, 0); }
};

// The colour table behind a 3-3-2 index: red in the low three bits, green in the next three, blue
// in the top two. Index 199 is 7 + 0 * 8 + 3 * 64, so full red, no green and full blue. Tests use
// it both as the canvas palette and to turn an expected index back into a colour.
std::vector<RGBQUAD> Cube332()
{
  std::vector<RGBQUAD> t(256);
  for (int i = 0; i < 256; i++) {
    t[i].rgbRed = ZRKI_Cube332Level8(i & 7);
    t[i].rgbGreen = ZRKI_Cube332Level8((i >> 3) & 7);
    t[i].rgbBlue = ZRKI_Cube332Level4(i >> 6);
    t[i].rgbReserved = 0;
  }
  return t;
}

HPALETTE PaletteOf(const std::vector<RGBQUAD> &t)
{
  // LOGPALETTE already holds one entry, so the buffer is one entry larger than needed and an empty
  // table still has a valid header. The caller deletes the palette that is returned.
  std::vector<BYTE> buf(sizeof(LOGPALETTE) + t.size() * sizeof(PALETTEENTRY));
  LOGPALETTE *lp = (LOGPALETTE *)buf.data();
  lp->palVersion = 0x300;
  lp->palNumEntries = (WORD)t.size();
  for (size_t i = 0; i < t.size(); i++) {
    lp->palPalEntry[i].peRed = t[i].rgbRed;
    lp->palPalEntry[i].peGreen = t[i].rgbGreen;
    lp->palPalEntry[i].peBlue = t[i].rgbBlue;
    lp->palPalEntry[i].peFlags = 0;
  }
  return CreatePalette(lp);
}

DWORD Rgb(const RGBQUAD &q) { return ((DWORD)q.rgbRed << 16) | ((DWORD)q.rgbGreen << 8) | q.rgbBlue; }

/* A memory DC over a DIB section: 4 or 8 bits with a colour table (and, for 8 bits, the
   same colours as the DC's realized palette, so palette indices land as themselves), or
   32 bits. Pixels read back top-down: an index, or 0xRRGGBB. */
class Canvas {
public:
  Canvas(int w, int h, int bpp, const std::vector<RGBQUAD> &table = std::vector<RGBQUAD>())
      : w_(w), h_(h), bpp_(bpp)
  {
    std::vector<BYTE> buf(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD));
    BITMAPINFO *bi = (BITMAPINFO *)buf.data();
    bi->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi->bmiHeader.biWidth = w;
    // A positive height makes the section bottom-up, which is why At and Put turn y round before
    // they find a row.
    bi->bmiHeader.biHeight = h;
    bi->bmiHeader.biPlanes = 1;
    bi->bmiHeader.biBitCount = (WORD)bpp;
    bi->bmiHeader.biClrUsed = (DWORD)table.size();
    if (!table.empty())
      memcpy(bi->bmiColors, table.data(), table.size() * sizeof(RGBQUAD));
    // Rows are padded to a multiple of four bytes: 9 pixels of 8 bits are 72 bits, (72 + 31) / 32
    // gives 3, and the row takes 12 bytes.
    stride_ = ((w * bpp + 31) / 32) * 4;
    screen_ = GetDC(NULL);
    // When the section can't be made, bits_ stays NULL, and ok() reports that. At and Fill don't
    // check it themselves.
    bmp_ = CreateDIBSection(screen_, bi, DIB_RGB_COLORS, (void **)&bits_, NULL, 0);
    dc_ = CreateCompatibleDC(screen_);
    old_ = SelectObject(dc_, bmp_);
    if (!table.empty()) {
      pal_ = PaletteOf(table);
      oldPal_ = SelectPalette(dc_, pal_, FALSE);
      RealizePalette(dc_);
    }
  }
  ~Canvas()
  {
    // GDI objects must be out of the DC before they are deleted, so the old palette and the old
    // bitmap go back in first.
    if (pal_) {
      SelectPalette(dc_, oldPal_, FALSE);
      DeleteObject(pal_);
    }
    SelectObject(dc_, old_);
    DeleteDC(dc_);
    DeleteObject(bmp_);
    ReleaseDC(NULL, screen_);
  }
  HDC dc() const { return dc_; }
  bool ok() const { return bits_ != NULL; }
  void Fill(DWORD v)
  {
    // GDI may still hold batched drawing calls. Flushing them before the memory is touched keeps
    // an earlier call from landing on top of the new pixels; At flushes for the same reason before
    // it reads.
    GdiFlush();
    for (int y = 0; y < h_; y++)
      for (int x = 0; x < w_; x++)
        Put(x, y, v);
  }
  DWORD At(int x, int y) const
  {
    GdiFlush();
    const BYTE *row = bits_ + (size_t)(h_ - 1 - y) * stride_;
    switch (bpp_) {
    // Two pixels share a byte, the even x in the high half: x = 5 is the low four bits of byte 2.
    case 4: return (x & 1) ? (row[x >> 1] & 15) : (row[x >> 1] >> 4);
    case 8: return row[x];
    default: return row[x * 4] | (row[x * 4 + 1] << 8) | (row[x * 4 + 2] << 16);
    }
  }

private:
  void Put(int x, int y, DWORD v)
  {
    BYTE *row = bits_ + (size_t)(h_ - 1 - y) * stride_;
    switch (bpp_) {
    // Keeps the neighbour's half of the byte. The value must be 0 to 15, or it would spill into
    // the other pixel.
    case 4: row[x >> 1] = (BYTE)((x & 1) ? ((row[x >> 1] & 0xF0) | v) : ((row[x >> 1] & 15) | (v << 4))); break;
    case 8: row[x] = (BYTE)v; break;
    default: row[x * 4] = (BYTE)v; row[x * 4 + 1] = (BYTE)(v >> 8); row[x * 4 + 2] = (BYTE)(v >> 16); row[x * 4 + 3] = 0; break;
    }
  }
  int w_, h_, bpp_, stride_ = 0;
  HDC screen_ = NULL, dc_ = NULL;
  HBITMAP bmp_ = NULL;
  HGDIOBJ old_ = NULL;
  HPALETTE pal_ = NULL, oldPal_ = NULL;
  BYTE *bits_ = NULL;
};

/* Pixels of a device bitmap, top-down, as 0xRRGGBB */
std::vector<DWORD> ReadBitmap(HBITMAP hbm, int w, int h)
{
  std::vector<DWORD> px((size_t)w * h);
  BITMAPINFO bi = qvt::TopDownInfo(w, h, 32);
  HDC screen = GetDC(NULL);
  // Asking for 32 bits top-down makes each row exactly w values with no padding, so the pixel at
  // x, y is px[y * w + x]. The bitmap must not be selected into a DC during this call.
  int lines = GetDIBits(screen, hbm, 0, (UINT)h, px.data(), &bi, DIB_RGB_COLORS);
  ReleaseDC(NULL, screen);
  // An EXPECT, since the ASSERT forms return without a value and can't be used in a function that
  // returns one.
  EXPECT_EQ(h, lines);
  // The fourth byte carries no colour, so it is cleared before pixels are compared with 0xRRGGBB
  // values.
  for (auto &p : px)
    p &= 0xFFFFFF;
  return px;
}

/* Test images: a pattern of colours and alphas that reaches every channel range */
uint32_t Pattern(int x, int y)
{
  // The products wrap at 256, so neighbours differ in every channel and a shifted or swapped row
  // shows up. At x = 1, y = 0 the channels are red 37, green 53, blue 101 and alpha 29, which
  // packs to 0x1D253565.
  uint32_t r = (x * 37 + y * 91) & 255, g = (x * 13 + y * 7 + 40) & 255, b = (x * 101 + y * 29) & 255;
  uint32_t a = (x * 29 + y * 53) & 255;
  return (a << 24) | (r << 16) | (g << 8) | b;
}

/* The colour a 16-bit pixel of the pattern widens to */
uint32_t Pattern16(int x, int y) { return Pattern(x, y) & 0x7FFF; }

HGLOBAL PatternImage(int w, int h, int bits)
{
  if (bits == 16)
    return qvt::MakeDib(w, h, 16, {}, Pattern16);
  return qvt::MakeDib(w, h, bits, {}, Pattern);
}

/* The row y (from the top) of a pattern image as the 24- or 32-bit bytes the mapping reads */
std::vector<BYTE> PatternRow(int w, int y, int bits)
{
  // Sized for four bytes a pixel at every depth; with 24- and 16-bit images only the first three
  // quarters are filled, since the pixels then lie three bytes apart.
  std::vector<BYTE> row((size_t)w * 4);
  int step = bits == 32 ? 4 : 3;
  for (int x = 0; x < w; x++) {
    uint32_t v = Pattern(x, y);
    BYTE *p = &row[(size_t)x * step];
    if (bits == 16) {
      uint32_t s = Pattern16(x, y);
      // Each five-bit channel moves to the top of its byte with the low three bits zero, so the
      // fields 13, 11 and 5 become red 104, green 88 and blue 40. The painting code is expected to
      // widen in the same way before it maps.
      p[0] = (BYTE)((s & 31) << 3);
      p[1] = (BYTE)(((s >> 5) & 31) << 3);
      p[2] = (BYTE)(((s >> 10) & 31) << 3);
    } else {
      p[0] = (BYTE)v;
      p[1] = (BYTE)(v >> 8);
      p[2] = (BYTE)(v >> 16);
      if (bits == 32)
        p[3] = (BYTE)(v >> 24);
    }
  }
  return row;
}

/* ---- 3-3-2 bands on displays of 256 colours or fewer ---- */

TEST(BridgePaint, BandedIndicesThroughTheDepthSeam)
{
  // The expected indices come from calling ZRKI_MapRow332 row by row, so this test covers what
  // painting does around the mapping: splitting into bands, keeping the dither and stripe phase
  // from one band to the next, and passing the right flags. BandedKnownPixels pins a few mapped
  // values themselves.
  static const struct {
    const char *name;
    int bits, width, height, dither, alpha, depth;
  } cases[] = {
    {"24-bit dithered, three bands", 24, 640, 25, 1, 0, 8},
    {"24-bit plain", 24, 33, 9, 0, 0, 8},
    {"24-bit, dither flag other than 1 is plain", 24, 33, 9, 2, 0, 8},
    {"32-bit stripe dithered", 32, 37, 9, 1, ZRK_ALPHA_STRIPE, 8},
    {"32-bit half", 32, 17, 6, 0, ZRK_ALPHA_HALF, 8},
    {"32-bit full", 32, 17, 6, 0, ZRK_ALPHA_FULL, 8},
    {"32-bit none", 32, 17, 6, 1, ZRK_ALPHA_NONE, 8},
    {"24-bit on a 16-colour display", 24, 20, 6, 1, 0, 4},
    {"16-bit widened first", 16, 10, 5, 1, 0, 8},
    {"one-row bands", 24, 8000, 3, 1, 0, 8},
  };
  BYTE clamp[768];
  ZRKI_BuildClampTable(clamp);
  for (const auto &c : cases) {
    // The seam has to be in place before painting, which picks its path by the display depth. The
    // canvas stays at 8 bits even for the 16-colour case, since the mapping still gives one index
    // a byte there.
    DepthSeam seam(c.depth);
    Canvas canvas(c.width, c.height, 8, Cube332());
    ASSERT_TRUE(canvas.ok()) << c.name;
    HGLOBAL img = PatternImage(c.width, c.height, c.bits);
    ZRKI_DIB_FastPalDibBlt(canvas.dc(), img, NULL, c.dither, c.alpha);
    int wrong = 0;
    std::vector<BYTE> want(c.width);
    for (int y = 0; y < c.height && wrong < 3; y++) {
      std::vector<BYTE> src = PatternRow(c.width, y, c.bits);
      // A 16-bit row was already widened by PatternRow, so it is mapped as 24-bit. Only the dither
      // value 1 counts as on; the case with 2 must match the plain mapping.
      ZRKI_MapRow332(src.data(), c.bits == 32 ? 32 : 24, want.data(), c.width, y, c.dither == 1,
                     c.depth == 4, c.alpha, clamp);
      for (int x = 0; x < c.width && wrong < 3; x++)
        if (canvas.At(x, y) != want[x]) {
          ADD_FAILURE() << c.name << ": index at " << x << "," << y << " is " << canvas.At(x, y)
                        << ", want " << (int)want[x];
          wrong++;
        }
    }
    GlobalFree(img);
  }
}

TEST(BridgePaint, BandedKnownPixels)
{
  DepthSeam seam(8);
  Canvas canvas(2, 2, 8, Cube332());
  // The expected indices follow from the cube layout: magenta is 7 + 3 * 64 = 199, white 7 + 7 * 8
  // + 3 * 64 = 255 and blue 3 * 64 = 192. The 24- and 16-bit cases get the full alpha mode as well
  // and must ignore it, as their pixels have no alpha.
  static const struct { const char *name; int bits; uint32_t pixel; BYTE want; } cases[] = {
    {"magenta", 24, 0xFF00FF, 199},
    {"white 15-bit", 16, 0x7FFF, 255},      /* 248, 248, 248 */
    {"blue 15-bit", 16, 0x001F, 192},       /* blue 248 */
    {"grey 200, alpha 0, full", 32, 0x00C8C8C8, 0},
  };
  for (const auto &c : cases) {
    // The whole image has one colour, so a single pixel is enough to check, and leftovers from the
    // case before would show as that case's index.
    HGLOBAL img = qvt::MakeDib(2, 2, c.bits, {}, [&](int, int) { return c.pixel; });
    ZRKI_DIB_FastPalDibBlt(canvas.dc(), img, NULL, 0, ZRK_ALPHA_FULL);
    EXPECT_EQ(c.want, canvas.At(1, 1)) << c.name;
    GlobalFree(img);
  }
}

TEST(BridgePaint, BandedHonoursTheClipBox)
{
  DepthSeam seam(8);
  Canvas canvas(640, 25, 8, Cube332());
  canvas.Fill(0x5A);
  // The bottom edge of a clip rectangle is exclusive, so rows 12 and 13 are open and row 14 is
  // not. The fill value 0x5A differs from the painted 199, so a row drawn outside the box is seen.
  IntersectClipRect(canvas.dc(), 0, 12, 640, 14);
  HGLOBAL img = qvt::MakeDib(640, 25, 24, {}, [](int, int) { return 0xFF00FFu; });
  ZRKI_DIB_FastPalDibBlt(canvas.dc(), img, NULL, 0, 0);
  for (int y = 0; y < 25; y++) {
    DWORD want = (y >= 12 && y < 14) ? 199 : 0x5A;
    EXPECT_EQ(want, canvas.At(300, y)) << "row " << y;
  }
  GlobalFree(img);
}

/* STRIPE keeps pixels where (x + row) mod 3 = 0: painting counts rows from the top, the
   device bitmap from the bottom. */
TEST(BridgePaint, StripePhaseInBothCallers)
{
  // With alpha 0 a pixel that the stripe doesn't keep turns black, while a kept one stays grey
  // 200. In a single column, row 0 is kept and row 1 is dark, so two rows are enough to tell which
  // end the count starts from.
  HGLOBAL img = qvt::MakeDib(1, 2, 32, {}, [](int, int) { return 0x00C8C8C8u; });
  {
    // This block ends the seam before the true-colour half below, which needs the real screen
    // depth.
    DepthSeam seam(8);
    Canvas canvas(1, 2, 8, Cube332());
    ZRKI_DIB_FastPalDibBlt(canvas.dc(), img, NULL, 0, ZRK_ALPHA_STRIPE);
    // Grey 200 maps to red 6, green 6 and blue 3, which is 6 + 6 * 8 + 3 * 64 = 246.
    EXPECT_EQ(246u, canvas.At(0, 0)) << "painting: top row kept (200 -> 246)";
    EXPECT_EQ(0u, canvas.At(0, 1)) << "painting: second row dark";

    std::vector<RGBQUAD> cube = Cube332();
    HPALETTE pal = PaletteOf(cube);
    HBITMAP hbm = ZRKI_DIB_BitmapFromDIB(img, pal, 0, 0, ZRK_ALPHA_STRIPE);
    ASSERT_TRUE(hbm != NULL);
    std::vector<DWORD> px = ReadBitmap(hbm, 1, 2);
    EXPECT_EQ(0u, px[0]) << "bitmap on 256 colours: top row dark";
    // ReadBitmap returns colours and not indices, so the expected index goes through the same
    // table as the palette handed to the call.
    EXPECT_EQ(Rgb(cube[246]), px[1]) << "bitmap on 256 colours: bottom row kept";
    DeleteObject(hbm);
    DeleteObject(pal);
  }
  /* true colour: the rows go through the alpha mode one at a time */
  Canvas canvas(1, 2, 32);
  ZRKI_DIB_FastPalDibBlt(canvas.dc(), img, NULL, 0, ZRK_ALPHA_STRIPE);
  EXPECT_EQ(0xC8C8C8u, canvas.At(0, 0)) << "painting: top row kept";
  EXPECT_EQ(0u, canvas.At(0, 1)) << "painting: second row dark";
  HBITMAP hbm = ZRKI_DIB_BitmapFromDIB(img, NULL, 0, 0, ZRK_ALPHA_STRIPE);
  ASSERT_TRUE(hbm != NULL);
  std::vector<DWORD> px = ReadBitmap(hbm, 1, 2);
  EXPECT_EQ(0u, px[0]) << "bitmap: top row dark";
  EXPECT_EQ(0xC8C8C8u, px[1]) << "bitmap: bottom row kept";
  DeleteObject(hbm);
  GlobalFree(img);
}

/* A NULL DC only stores; -1 takes what was stored, for every later caller. */
TEST(BridgePaint, RememberedDitherAndAlpha)
{
  // These values live for the whole run, so the presets are found only if every test that changes
  // them puts them back, as the last calls of this test do.
  ASSERT_EQ(1, g_zrk.rememberedDither) << "preset";
  ASSERT_EQ(3, g_zrk.rememberedAlpha) << "preset";
  DepthSeam seam(8);
  const int w = 21, h = 7;
  Canvas canvas(w, h, 8, Cube332());
  HGLOBAL img = PatternImage(w, h, 32);

  ZRKI_DIB_FastPalDibBltEntry(NULL, img, NULL, 0, ZRK_ALPHA_HALF);
  EXPECT_EQ(0, g_zrk.rememberedDither);
  EXPECT_EQ(ZRK_ALPHA_HALF, g_zrk.rememberedAlpha);
  // Both arguments are -1, so dither off and the half mode must come from the call before. The
  // loop below maps with exactly those two values.
  ZRKI_DIB_FastPalDibBltEntry(canvas.dc(), img, NULL, -1, -1);

  BYTE clamp[768];
  ZRKI_BuildClampTable(clamp);
  std::vector<BYTE> want(w);
  int wrong = 0;
  for (int y = 0; y < h; y++) {
    std::vector<BYTE> src = PatternRow(w, y, 32);
    ZRKI_MapRow332(src.data(), 32, want.data(), w, y, FALSE, FALSE, ZRK_ALPHA_HALF, clamp);
    for (int x = 0; x < w; x++)
      if (canvas.At(x, y) != want[x] && wrong++ < 3)
        ADD_FAILURE() << "at " << x << "," << y << " got " << canvas.At(x, y) << " want " << (int)want[x];
  }
  /* one value alone is stored, the other kept */
  ZRKI_DIB_FastPalDibBltEntry(NULL, NULL, NULL, 7, -1);
  EXPECT_EQ(7, g_zrk.rememberedDither);
  EXPECT_EQ(ZRK_ALPHA_HALF, g_zrk.rememberedAlpha);

  // Puts the presets 1 and 3 back for the tests that follow.
  ZRKI_DIB_FastPalDibBltEntry(NULL, NULL, NULL, 1, 3);
  GlobalFree(img);
}

/* ---- 16-colour displays ---- */

TEST(BridgePaint, SixteenColourPaintingThroughTheDepthSeam)
{
  std::vector<RGBQUAD> colour(40);
  for (int i = 0; i < 40; i++) {
    colour[i].rgbRed = (BYTE)(i * 6);
    colour[i].rgbGreen = (BYTE)(255 - i * 5);
    colour[i].rgbBlue = (BYTE)((i * 67) & 255);
  }
  static const struct { const char *name; bool grey; } cases[] = {
    {"grey image", true}, {"colour image, short table", false},
  };
  std::vector<RGBQUAD> table16(g_zrkTable16, g_zrkTable16 + 16);
  BYTE clamp[768];
  ZRKI_BuildClampTable(clamp);
  for (const auto &c : cases) {
    DepthSeam seam(4);
    const int w = 16, h = 16;
    std::vector<RGBQUAD> pal = c.grey ? qvt::GreyPalette(256) : colour;
    /* grey: every level; colour: indices up to 63, past the 40-entry table */
    bool grey = c.grey;
    // The grey image holds each level from 0 to 255 exactly once, as x * 16 + y over 16 by 16
    // pixels. The colour image runs up to index 63; x = 8, y = 0 gives 40, the first index past
    // its table.
    HGLOBAL img = qvt::MakeDib(w, h, 8, pal, [grey](int x, int y) {
      return grey ? (uint32_t)(x * 16 + y) : (uint32_t)(x * 5 + y * 17) % 64;
    });
    Canvas canvas(w, h, 4, table16);
    ZRKI_DIB_FastPalDibBlt(canvas.dc(), img, NULL, 1, 0);
    /* indices the image holds past a short table read as black */
    RGBQUAD full[256] = {};
    memcpy(full, pal.data(), pal.size() * sizeof(RGBQUAD));
    int wrong = 0;
    for (int y = 0; y < h; y++) {
      // ZRKI_MapRow16 packs two pixels into a byte, the even x in the high half, so 16 pixels fill
      // the eight bytes. A wider image would need larger buffers.
      BYTE src[16], want[8];
      for (int x = 0; x < w; x++)
        src[x] = (BYTE)qvt::DibPixel(img, x, y);
      ZRKI_MapRow16(src, full, w, y, c.grey, clamp, want);
      for (int x = 0; x < w; x++) {
        DWORD got = canvas.At(x, y);
        DWORD exp = (x & 1) ? (want[x >> 1] & 15) : (want[x >> 1] >> 4);
        // Checked apart from the expected row, which comes from the same mapping function and
        // would be wrong in the same way if a grey level were given a coloured entry.
        if (c.grey && got != 0 && got != 7 && got != 8 && got != 15)
          ADD_FAILURE() << c.name << ": entry " << got << " at " << x << "," << y << " is not black, silver, grey or white";
        if (got != exp && wrong++ < 3)
          ADD_FAILURE() << c.name << ": entry at " << x << "," << y << " is " << got << ", want " << exp;
      }
    }
    GlobalFree(img);
  }
}

/* ---- direct painting ---- */

TEST(BridgePaint, EightBitImageOnEightBitDisplay)
{
  DepthSeam seam(8);
  std::vector<RGBQUAD> cube = Cube332();
  // Each image colour is an exact cube entry, so the system's colour match must land on a known
  // index. Image index 5 has the colour of cube entry 5 * 23 = 115, and the last one, 11, that of
  // entry 253.
  std::vector<RGBQUAD> pal(12);
  for (int i = 0; i < 12; i++)
    pal[i] = cube[(i * 23) & 255];
  static const struct { const char *name; int bits; } cases[] = {
    {"8-bit in one transfer", 8}, {"4-bit row by row", 4},
  };
  for (const auto &c : cases) {
    const int w = 9, h = 5;
    HGLOBAL img = qvt::MakeDib(w, h, c.bits, pal, [](int x, int y) { return (uint32_t)(x + 2 * y) % 12; });
    Canvas canvas(w, h, 8, cube);
    ZRKI_DIB_FastPalDibBlt(canvas.dc(), img, NULL, 1, 0);
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++)
        EXPECT_EQ((DWORD)(((x + 2 * y) % 12 * 23) & 255), canvas.At(x, y)) << c.name << " at " << x << "," << y;
    GlobalFree(img);
  }
}

/* The colour a pixel of an image shows on a true-colour display */
DWORD ShownColour(HGLOBAL img, int x, int y, int alpha)
{
  BITMAPINFOHEADER bi = qvt::DibHeader(img);
  uint32_t v = qvt::DibPixel(img, x, y);
  switch (bi.biBitCount) {
  // Each five-bit field is moved to the top of its byte with the low three bits zero, so 0x7FFF
  // gives 0xF8F8F8.
  case 16: return ((v >> 10 & 31) << 19) | ((v >> 5 & 31) << 11) | ((v & 31) << 3);
  case 24: return v;
  case 32: {
    BYTE bgr[3] = {(BYTE)v, (BYTE)(v >> 8), (BYTE)(v >> 16)};
    ZRKI_AlphaPixel(bgr, (int)(v >> 24), alpha, x, y);
    return ((DWORD)bgr[2] << 16) | ((DWORD)bgr[1] << 8) | bgr[0];
  }
  default: {
    // The colour table starts right after the 40-byte header. The index isn't checked against the
    // table, so the image must not hold one past its end; DirectImage ensures that with a full
    // table. The entry is copied into c before the block is unlocked.
    RGBQUAD *q = (RGBQUAD *)((BYTE *)GlobalLock(img) + sizeof(BITMAPINFOHEADER)) + v;
    DWORD c = Rgb(*q);
    GlobalUnlock(img);
    return c;
  }
  }
}

struct DirectCase {
  const char *name;
  int bits, width, height, alpha;
};
// Shared by the memory DC, window and device bitmap tests; the window test takes only the 24- and
// 32-bit cases. Odd widths matter because their rows need padding: 13 pixels of 24 bits are 39
// bytes in a row of 40.
static const DirectCase kDirect[] = {
  {"24-bit odd width", 24, 13, 7, 0},
  {"24-bit", 24, 16, 4, 3},
  {"32-bit none", 32, 11, 5, ZRK_ALPHA_NONE},
  {"32-bit half", 32, 11, 5, ZRK_ALPHA_HALF},
  {"32-bit full", 32, 11, 5, ZRK_ALPHA_FULL},
  {"32-bit stripe", 32, 11, 5, ZRK_ALPHA_STRIPE},
  {"16-bit", 16, 7, 3, 0},
  {"8-bit", 8, 10, 4, 0},
  {"1-bit", 1, 19, 3, 0},
};

HGLOBAL DirectImage(const DirectCase &c)
{
  if (c.bits <= 8) {
    int n = 1 << c.bits;
    std::vector<RGBQUAD> pal(n);
    // The products are cut to a byte, so at 8 bits the colours wrap: entry 255 has green 255 - 765
    // = -510, stored as 2. At 1 bit there are just two entries, black-free and easy to tell apart:
    // (0, 255, 1) and (41, 252, 8).
    for (int i = 0; i < n; i++) {
      pal[i].rgbRed = (BYTE)(i * 41);
      pal[i].rgbGreen = (BYTE)(255 - i * 3);
      pal[i].rgbBlue = (BYTE)(i * 7 + 1);
    }
    return qvt::MakeDib(c.width, c.height, c.bits, pal, [n](int x, int y) { return (uint32_t)(x * 5 + y * 3) % n; });
  }
  return PatternImage(c.width, c.height, c.bits);
}

TEST(BridgePaint, DirectIntoMemoryDC)
{
  for (const auto &c : kDirect) {
    Canvas canvas(c.width, c.height, 32);
    // Gives every pixel a known start, so one that painting leaves out is reported instead of
    // passing by chance.
    canvas.Fill(0x123456);
    HGLOBAL img = DirectImage(c);
    ZRKI_DIB_FastPalDibBlt(canvas.dc(), img, NULL, 1, c.alpha);
    /* 16-bit rows go to the system as they are; how it fills the low three bits of each
       channel is its own affair */
    DWORD mask = c.bits == 16 ? 0xF8F8F8 : 0xFFFFFF;
    int wrong = 0;
    for (int y = 0; y < c.height; y++)
      for (int x = 0; x < c.width; x++)
        if ((canvas.At(x, y) & mask) != ShownColour(img, x, y, c.alpha) && wrong++ < 3)
          ADD_FAILURE() << c.name << ": at " << x << "," << y << std::hex << " got " << canvas.At(x, y)
                        << " want " << ShownColour(img, x, y, c.alpha);
    GlobalFree(img);
  }
}

TEST(BridgePaint, DirectRowsInsideTheClipBoxOnly)
{
  Canvas canvas(8, 6, 32);
  canvas.Fill(0x123456);
  // Opens rows 2 and 3 only. This is the true-colour counterpart of BandedHonoursTheClipBox, where
  // rows go to the system without the 3-3-2 mapping.
  IntersectClipRect(canvas.dc(), 0, 2, 8, 4);
  HGLOBAL img = qvt::MakeDib(8, 6, 24, {}, [](int, int) { return 0xA0B0C0u; });
  ZRKI_DIB_FastPalDibBlt(canvas.dc(), img, NULL, 0, 0);
  for (int y = 0; y < 6; y++)
    EXPECT_EQ((y == 2 || y == 3) ? 0xA0B0C0u : 0x123456u, canvas.At(5, y)) << "row " << y;
  GlobalFree(img);
}

/* A block whose rows would run past its end is not painted (and not read). */
TEST(BridgePaint, BlockShorterThanItsRowsIsRefused)
{
  HGLOBAL img = qvt::MakeDib(8, 6, 24, {}, [](int, int) { return 0xA0B0C0u; });
  BITMAPINFOHEADER *bi = (BITMAPINFOHEADER *)GlobalLock(img);
  // Only the header changes: it claims 64 times the image size while the memory block keeps its
  // length, so rows laid out by that claim would run past the end.
  bi->biSizeImage *= 64;
  GlobalUnlock(img);
  // 0 leaves the real screen depth in force and 8 selects the 256-colour path, so the refusal is
  // checked on both. Making a device bitmap must refuse the same block with NULL.
  static const int depths[] = {0, 8};
  for (int d : depths) {
    DepthSeam seam(d);
    Canvas canvas(8, 6, d ? 8 : 32, d ? Cube332() : std::vector<RGBQUAD>());
    canvas.Fill(0x5A);
    ZRKI_DIB_FastPalDibBlt(canvas.dc(), img, NULL, 0, 0);
    EXPECT_EQ(0x5Au, canvas.At(3, 3)) << "depth " << d;
    EXPECT_TRUE(ZRKI_DIB_BitmapFromDIB(img, NULL, 0, 0, 0) == NULL) << "depth " << d;
  }
  GlobalFree(img);
}

LRESULT CALLBACK PlainWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
  // Claims the background is erased, so the system paints nothing of its own over the test's
  // pixels.
  if (msg == WM_ERASEBKGND)
    return 1;
  return DefWindowProcA(hwnd, msg, wp, lp);
}

TEST(BridgePaint, DirectIntoAWindow)
{
  WNDCLASSA wc = {};
  wc.lpfnWndProc = PlainWndProc;
  wc.hInstance = GetModuleHandleA(NULL);
  wc.lpszClassName = "QvtBridgeWindow";
  RegisterClassA(&wc);
  // The pixels are read back from the window itself, so it must be visible and on top: a covered
  // part would not give the painted colours. 64 by 32 is larger than any image used here.
  HWND hwnd = CreateWindowExA(WS_EX_TOPMOST, "QvtBridgeWindow", "", WS_POPUP | WS_VISIBLE, 0, 0,
                              64, 32, NULL, NULL, wc.hInstance, NULL);
  ASSERT_TRUE(hwnd != NULL);
  UpdateWindow(hwnd);
  MSG msg;
  // Handles what is waiting before painting starts, so that a late paint or activation message
  // can't disturb the result. The limit of 100 keeps a steady flow of messages from hanging the
  // test.
  for (int i = 0; i < 100 && PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE); i++)
    DispatchMessageA(&msg);

  for (const auto &c : kDirect) {
    if (c.bits != 24 && c.bits != 32)
      continue;
    HGLOBAL img = DirectImage(c);
    HDC dc = GetDC(hwnd);
    ZRKI_DIB_FastPalDibBlt(dc, img, NULL, 1, c.alpha);
    /* read the window's pixels back through a memory DC */
    Canvas back(c.width, c.height, 32);
    // Must happen before the DC is released, and at once after painting, while the window still
    // shows this case.
    BitBlt(back.dc(), 0, 0, c.width, c.height, dc, 0, 0, SRCCOPY);
    ReleaseDC(hwnd, dc);
    int wrong = 0;
    for (int y = 0; y < c.height; y++)
      for (int x = 0; x < c.width; x++)
        if (back.At(x, y) != ShownColour(img, x, y, c.alpha) && wrong++ < 3)
          ADD_FAILURE() << c.name << ": window pixel " << x << "," << y << std::hex << " got "
                        << back.At(x, y) << " want " << ShownColour(img, x, y, c.alpha);
    GlobalFree(img);
  }
  // A window class can't be unregistered while a window of it exists, so the window goes first.
  DestroyWindow(hwnd);
  UnregisterClassA("QvtBridgeWindow", wc.hInstance);
}

/* ---- device bitmaps ---- */

TEST(BridgeBitmap, TrueColourScreen)
{
  for (const auto &c : kDirect) {
    HGLOBAL img = DirectImage(c);
    HBITMAP hbm = ZRKI_DIB_BitmapFromDIB(img, NULL, 0, 1, c.alpha);
    ASSERT_TRUE(hbm != NULL) << c.name;
    std::vector<DWORD> px = ReadBitmap(hbm, c.width, c.height);
    int wrong = 0;
    for (int y = 0; y < c.height; y++)
      for (int x = 0; x < c.width; x++) {
        /* the bitmap counts alpha-stripe rows from the bottom */
        DWORD want = ShownColour(img, x, y, c.alpha);
        // ShownColour counts stripe rows from the top, so 32-bit pixels are worked out again from
        // the bottom. In an image 5 rows high the top row is row 4, and x = 2 is kept there
        // because 2 + 4 = 6 divides by 3.
        if (c.bits == 32) {
          uint32_t v = qvt::DibPixel(img, x, y);
          BYTE bgr[3] = {(BYTE)v, (BYTE)(v >> 8), (BYTE)(v >> 16)};
          ZRKI_AlphaPixel(bgr, (int)(v >> 24), c.alpha, x, c.height - 1 - y);
          want = ((DWORD)bgr[2] << 16) | ((DWORD)bgr[1] << 8) | bgr[0];
        }
        // Compared without a mask, unlike in DirectIntoMemoryDC: for a 16-bit image the bitmap
        // must have zeros in the low three bits of each channel.
        if (px[(size_t)y * c.width + x] != want && wrong++ < 3)
          ADD_FAILURE() << c.name << ": at " << x << "," << y << std::hex << " got "
                        << px[(size_t)y * c.width + x] << " want " << want;
      }
    DeleteObject(hbm);
    GlobalFree(img);
  }
  EXPECT_TRUE(ZRKI_DIB_BitmapFromDIB(NULL, NULL, 0, 1, 0) == NULL);
}

TEST(BridgeBitmap, TrueColourImageOnLowDepthScreen)
{
  std::vector<RGBQUAD> cube = Cube332();
  // Holds only the first 16 cube colours while the mapping still gives indices up to 255, so most
  // pixels point past the palette and must come out black.
  std::vector<RGBQUAD> shortPal(cube.begin(), cube.begin() + 16);
  static const struct {
    const char *name;
    int bits, dither, alpha, depth;
    bool shortPalette;
  } cases[] = {
    {"24-bit dithered", 24, 1, 0, 8, false},
    {"24-bit plain", 24, 0, 0, 8, false},
    {"32-bit stripe dithered", 32, 1, ZRK_ALPHA_STRIPE, 8, false},
    {"32-bit half", 32, 0, ZRK_ALPHA_HALF, 8, false},
    {"palette of 16 entries: the rest black", 24, 0, 0, 8, true},
    {"16-bit widened", 16, 1, 0, 8, false},
  };
  BYTE clamp[768];
  ZRKI_BuildClampTable(clamp);
  const int w = 19, h = 7;
  for (const auto &c : cases) {
    DepthSeam seam(c.depth);
    const std::vector<RGBQUAD> &pal = c.shortPalette ? shortPal : cube;
    HPALETTE hpal = PaletteOf(pal);
    HGLOBAL img = PatternImage(w, h, c.bits);
    HBITMAP hbm = ZRKI_DIB_BitmapFromDIB(img, hpal, 0, c.dither, c.alpha);
    ASSERT_TRUE(hbm != NULL) << c.name;
    std::vector<DWORD> px = ReadBitmap(hbm, w, h);
    std::vector<BYTE> want(w);
    int wrong = 0;
    for (int y = 0; y < h; y++) {
      /* rows count from the bottom here */
      std::vector<BYTE> src = PatternRow(w, y, c.bits);
      // The dither pattern and the stripe both depend on the row number, so counting from the
      // wrong end would change the result: with 7 rows the top one is mapped as row 6.
      ZRKI_MapRow332(src.data(), c.bits == 32 ? 32 : 24, want.data(), w, h - 1 - y, c.dither == 1,
                     FALSE, c.alpha, clamp);
      for (int x = 0; x < w; x++) {
        // The bitmap is read back as colours, so the index goes through the palette that was given
        // to the call.
        DWORD exp = want[x] < pal.size() ? Rgb(pal[want[x]]) : 0;
        if (px[(size_t)y * w + x] != exp && wrong++ < 3)
          ADD_FAILURE() << c.name << ": at " << x << "," << y << std::hex << " got "
                        << px[(size_t)y * w + x] << " want " << exp << " (index " << std::dec
                        << (int)want[x] << ")";
      }
    }
    DeleteObject(hbm);
    DeleteObject(hpal);
    GlobalFree(img);
  }
}

TEST(BridgeBitmap, SixteenColourMaking)
{
  DepthSeam seam(4);
  std::vector<RGBQUAD> pal(64);
  for (int i = 0; i < 64; i++) {
    pal[i].rgbRed = (BYTE)(i * 4);
    pal[i].rgbGreen = (BYTE)((i * 53) & 255);
    pal[i].rgbBlue = (BYTE)(255 - i * 4);
  }
  const int w = 13, h = 6;
  // The indices stay below 64, the size of the table, so a short table plays no part here. The
  // table copied into a full 256 entries is for ZRKI_MapRow16, which receives it without a length.
  HGLOBAL img = qvt::MakeDib(w, h, 8, pal, [](int x, int y) { return (uint32_t)(x * 7 + y * 11) % 64; });
  BYTE clamp[768];
  ZRKI_BuildClampTable(clamp);
  RGBQUAD full[256] = {};
  memcpy(full, pal.data(), pal.size() * sizeof(RGBQUAD));

  static const struct { const char *name; int dither; } cases[] = {
    {"dither on: 16-colour making", 1}, {"dither off: the image's own colours", 0},
  };
  for (const auto &c : cases) {
    HBITMAP hbm = ZRKI_DIB_BitmapFromDIB(img, NULL, 0, c.dither, 0);
    ASSERT_TRUE(hbm != NULL) << c.name;
    std::vector<DWORD> px = ReadBitmap(hbm, w, h);
    int wrong = 0;
    for (int y = 0; y < h; y++) {
      BYTE src[16], packed[8];
      for (int x = 0; x < w; x++)
        src[x] = (BYTE)qvt::DibPixel(img, x, y);
      ZRKI_MapRow16(src, full, w, h - 1 - y, FALSE, clamp, packed);
      for (int x = 0; x < w; x++) {
        int e = (x & 1) ? (packed[x >> 1] & 15) : (packed[x >> 1] >> 4);
        // With dither on, a pixel must be one of the 16 fixed colours that the mapping chose. With
        // it off, the packed row is ignored and the image's own colour must survive, although the
        // display is said to have 16 colours.
        DWORD exp = c.dither ? Rgb(g_zrkTable16[e]) : Rgb(pal[src[x]]);
        if (px[(size_t)y * w + x] != exp && wrong++ < 3)
          ADD_FAILURE() << c.name << ": at " << x << "," << y << std::hex << " got "
                        << px[(size_t)y * w + x] << " want " << exp;
      }
    }
    DeleteObject(hbm);
  }
  GlobalFree(img);
}

TEST(BridgeBitmap, RoundTripThroughADeviceBitmap)
{
  static const struct { const char *name; int width, height; } cases[] = {
    {"odd width", 13, 7}, {"even width", 16, 4}, {"one pixel", 1, 1},
  };
  for (const auto &c : cases) {
    // The alpha byte is masked off, so a value from the pattern can be compared directly with a
    // 24-bit pixel.
    HGLOBAL img = qvt::MakeDib(c.width, c.height, 24, {}, [](int x, int y) { return Pattern(x, y) & 0xFFFFFF; });
    HBITMAP hbm = ZRKI_DIB_BitmapFromDIB(img, NULL, 0, 1, 3);
    ASSERT_TRUE(hbm != NULL) << c.name;
    // A depth of 0 asks for the bitmap's own depth, which comes back as 24 bits on the true-colour
    // screen.
    HGLOBAL back = ZRKI_DIB_DIBFromBitmap(NULL, hbm, BI_RGB, 0, NULL, DIB_RGB_COLORS);
    ASSERT_TRUE(back != NULL) << c.name;
    BITMAPINFOHEADER bh = qvt::DibHeader(back);
    EXPECT_EQ(24, bh.biBitCount) << c.name;
    EXPECT_EQ(c.width, bh.biWidth) << c.name;
    EXPECT_EQ(c.height, bh.biHeight) << c.name;
    // Rows are padded to four bytes: 13 pixels take 39 bytes, rounded up to 40, so 7 rows make
    // 280. The one-pixel image takes 4 bytes, one of them padding.
    EXPECT_EQ((DWORD)(((c.width * 3 + 3) & ~3) * c.height), bh.biSizeImage) << c.name;
    EXPECT_EQ(0u, bh.biClrUsed) << c.name;
    int wrong = 0;
    for (int y = 0; y < c.height; y++)
      for (int x = 0; x < c.width; x++)
        if (qvt::DibPixel(back, x, y) != qvt::DibPixel(img, x, y) && wrong++ < 3)
          ADD_FAILURE() << c.name << ": at " << x << "," << y;
    GlobalFree(back);
    DeleteObject(hbm);
    GlobalFree(img);
  }
}

TEST(BridgeBitmap, RoundTripOfAPaletteImage)
{
  // RGBQUAD lists blue first, so the first entry is red 30, green 20 and blue 10. All six colours
  // differ; two equal ones could not give back their own indices after the trip through a
  // true-colour bitmap.
  std::vector<RGBQUAD> pal = {{10, 20, 30, 0}, {200, 100, 50, 0}, {1, 2, 3, 0},
                              {250, 250, 250, 0}, {0, 0, 0, 0}, {90, 180, 70, 0}};
  const int w = 11, h = 5;
  HGLOBAL img = qvt::MakeDib(w, h, 8, pal, [](int x, int y) { return (uint32_t)(x * 3 + y) % 6; });
  HPALETTE hpal = ZRKI_DIB_CreatePalette(img);
  HBITMAP hbm = ZRKI_DIB_BitmapFromDIB(img, hpal, 0, 1, 3);
  ASSERT_TRUE(hbm != NULL);

  /* at 8 bits with the image's palette: the same indices and table */
  HGLOBAL back = ZRKI_DIB_DIBFromBitmap(NULL, hbm, BI_RGB, 8, hpal, DIB_RGB_COLORS);
  ASSERT_TRUE(back != NULL);
  BITMAPINFOHEADER bh = qvt::DibHeader(back);
  EXPECT_EQ(8, bh.biBitCount);
  // The table has all 256 entries although the palette was made from an image with six colours.
  // Only those six are compared below.
  EXPECT_EQ(256u, bh.biClrUsed);
  EXPECT_EQ(256u, bh.biClrImportant);
  EXPECT_EQ((DWORD)(12 * h), bh.biSizeImage);
  RGBQUAD *table = (RGBQUAD *)((BYTE *)GlobalLock(back) + sizeof(BITMAPINFOHEADER));
  for (int i = 0; i < 6; i++)
    EXPECT_EQ(Rgb(pal[i]), Rgb(table[i])) << "table entry " << i;
  GlobalUnlock(back);
  int wrong = 0;
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++)
      if (qvt::DibPixel(back, x, y) != qvt::DibPixel(img, x, y) && wrong++ < 3)
        ADD_FAILURE() << "index at " << x << "," << y << " is " << qvt::DibPixel(back, x, y)
                      << ", want " << qvt::DibPixel(img, x, y);
  GlobalFree(back);

  /* at the bitmap's own depth: the same colours */
  back = ZRKI_DIB_DIBFromBitmap(NULL, hbm, BI_RGB, 0, hpal, DIB_RGB_COLORS);
  ASSERT_TRUE(back != NULL);
  EXPECT_EQ(24, qvt::DibHeader(back).biBitCount);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++)
      EXPECT_EQ(Rgb(pal[qvt::DibPixel(img, x, y)]), qvt::DibPixel(back, x, y)) << "at " << x << "," << y;
  GlobalFree(back);
  DeleteObject(hbm);
  DeleteObject(hpal);
  GlobalFree(img);
}

/* On a true-colour display there is no display palette: the stock default palette heads the
   table, and the pixels index it. */
TEST(BridgeBitmap, FromBitmapWithTheStockPalette)
{
  // The rest of the test holds only without a display palette. If this fails, the screen has 256
  // colours or fewer, or an earlier seam is still in force.
  ASSERT_TRUE(ZRKI_DIB_GetCurrentPalette() == NULL);
  // All five are among the 20 colours of the stock palette, so each one has an exact match and
  // must come back unchanged.
  static const uint32_t colours[] = {0xFF0000, 0x00FF00, 0xFFFFFF, 0x000080, 0xC0C0C0};
  const int n = sizeof(colours) / sizeof(colours[0]);
  HGLOBAL img = qvt::MakeDib(n, 1, 24, {}, [](int x, int) { return colours[x]; });
  HBITMAP hbm = ZRKI_DIB_BitmapFromDIB(img, NULL, 0, 0, 0);
  HGLOBAL back = ZRKI_DIB_DIBFromBitmap(NULL, hbm, BI_RGB, 8, NULL, DIB_RGB_COLORS);
  ASSERT_TRUE(back != NULL);
  PALETTEENTRY stock[20];
  ASSERT_EQ(20u, GetPaletteEntries((HPALETTE)GetStockObject(DEFAULT_PALETTE), 0, 20, stock));
  RGBQUAD *table = (RGBQUAD *)((BYTE *)GlobalLock(back) + sizeof(BITMAPINFOHEADER));
  for (int i = 0; i < 20; i++)
    EXPECT_EQ(RGB(stock[i].peBlue, stock[i].peGreen, stock[i].peRed), Rgb(table[i])) << "entry " << i;
  for (int x = 0; x < n; x++)
    EXPECT_EQ(colours[x], Rgb(table[qvt::DibPixel(back, x, 0)])) << "pixel " << x;
  GlobalUnlock(back);
  GlobalFree(back);
  DeleteObject(hbm);
  GlobalFree(img);
}

TEST(BridgeBitmap, FromBitmapHeaderAndFailures)
{
  qvt::Recorder rec(ZRKI_ERR_SetErrorMethod);
  HDC screen = GetDC(NULL);
  // Made from the screen DC to get the screen's depth; a bitmap compatible with a fresh memory DC
  // would be monochrome.
  HBITMAP hbm = CreateCompatibleBitmap(screen, 5, 3);
  ReleaseDC(NULL, screen);
  // Image sizes are padded rows times three: 5 pixels take 16 bytes at 24 bits, 8 at 8 bits, and 4
  // at both 4 and 1 bit. A request for 32 bits is answered with 24.
  static const struct { WORD bits; HPALETTE pal; WORD wantBits; DWORD colours; DWORD image; } cases[] = {
    {0, NULL, 24, 0, 16 * 3},
    {32, NULL, 24, 0, 16 * 3},
    {8, (HPALETTE)(INT_PTR)-1, 8, 256, 8 * 3},
    {4, NULL, 4, 16, 4 * 3},
    {1, NULL, 1, 2, 4 * 3},
  };
  for (const auto &c : cases) {
    HGLOBAL d = ZRKI_DIB_DIBFromBitmap(NULL, hbm, BI_RGB, c.bits, c.pal, DIB_RGB_COLORS);
    ASSERT_TRUE(d != NULL) << "bits " << c.bits;
    BITMAPINFOHEADER bh = qvt::DibHeader(d);
    EXPECT_EQ(c.wantBits, bh.biBitCount) << "bits " << c.bits;
    EXPECT_EQ(c.colours, bh.biClrUsed) << "bits " << c.bits;
    EXPECT_EQ(c.colours, bh.biClrImportant) << "bits " << c.bits;
    EXPECT_EQ(c.image, bh.biSizeImage) << "bits " << c.bits;
    EXPECT_EQ(5, bh.biWidth);
    EXPECT_EQ(3, bh.biHeight);
    // The block must hold the header, the table and the pixels with nothing left over: at 8 bits
    // that is 40 + 256 * 4 + 24 = 1088 bytes.
    EXPECT_EQ(sizeof(BITMAPINFOHEADER) + c.colours * 4 + c.image, GlobalSize(d)) << "bits " << c.bits;
    GlobalFree(d);
  }
  EXPECT_TRUE(rec.boxes.empty());

  EXPECT_TRUE(ZRKI_DIB_DIBFromBitmap(NULL, NULL, BI_RGB, 0, NULL, DIB_RGB_COLORS) == NULL);
  EXPECT_TRUE(rec.boxes.empty()) << "no bitmap: no message";
  // The deleted handle is not NULL, so it gets past the silent case above and the failure has to
  // raise exactly one box.
  DeleteObject(hbm);
  EXPECT_TRUE(ZRKI_DIB_DIBFromBitmap(NULL, hbm, BI_RGB, 0, NULL, DIB_RGB_COLORS) == NULL);
  ASSERT_EQ(1u, rec.boxes.size());
  EXPECT_EQ("Cannot perform operation, unknown error.", rec.boxes[0].text);
}

/* ---- the display palette ---- */

TEST(BridgeBitmap, CurrentPaletteByDisplayDepth)
{
  // The number of colours follows from bits times planes, so 1 bit in 4 planes gives 16 just as 4
  // bits in one plane does. A depth above 8 has no display palette and gives NULL.
  static const struct { int bits, planes, entries; } cases[] = {
    {24, 1, 0}, {32, 1, 0}, {16, 1, 0}, {8, 1, 256}, {4, 1, 16}, {1, 4, 16}, {1, 1, 2}, {2, 1, 4},
  };
  for (const auto &c : cases) {
    DepthSeam seam(c.bits, c.planes);
    HPALETTE pal = ZRKI_DIB_GetCurrentPalette();
    if (!c.entries) {
      EXPECT_TRUE(pal == NULL) << "bits " << c.bits;
      continue;
    }
    ASSERT_TRUE(pal != NULL) << "bits " << c.bits;
    PALETTEENTRY pe[256];
    // GetPaletteEntries copies no more than the palette holds, so asking for 256 returns its true
    // size.
    EXPECT_EQ((UINT)c.entries, GetPaletteEntries(pal, 0, 256, pe)) << "bits " << c.bits;
    if (c.entries == 16) {
      EXPECT_EQ(RGB(128, 128, 128), RGB(pe[7].peRed, pe[7].peGreen, pe[7].peBlue)) << "entry 7 is grey";
      EXPECT_EQ(RGB(192, 192, 192), RGB(pe[8].peRed, pe[8].peGreen, pe[8].peBlue)) << "entry 8 is silver";
      EXPECT_EQ(RGB(128, 0, 0), RGB(pe[1].peRed, pe[1].peGreen, pe[1].peBlue));
      EXPECT_EQ(RGB(0, 0, 255), RGB(pe[12].peRed, pe[12].peGreen, pe[12].peBlue));
    } else if (c.entries < 16) {
      for (int i = 0; i < c.entries; i++) {
        // Below 16 colours only entry 1 is white. With four entries, 2 and 3 must be black as
        // well.
        BYTE v = i == 1 ? 255 : 0;
        EXPECT_EQ(RGB(v, v, v), RGB(pe[i].peRed, pe[i].peGreen, pe[i].peBlue)) << "bits " << c.bits << " entry " << i;
      }
    }
    DeleteObject(pal);
  }
}

/* ---- stretched DIB drawing and blits ---- */

TEST(BridgeBlit, StretchDibBlt)
{
  Canvas canvas(8, 8, 32);
  canvas.Fill(0);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  HGDIOBJ oldBrush = SelectObject(canvas.dc(), red);
  // PATCOPY uses only the brush, so the call must work without an image. The rectangle covers x 1
  // to 3 and y 1 to 2; the four pixels checked are two of its corners and two just outside it.
  EXPECT_NE(0, ZRKI_DIB_StretchDibBlt(canvas.dc(), 1, 1, 3, 2, NULL, 0, 0, 0, 0, PATCOPY, DIB_RGB_COLORS));
  EXPECT_EQ(0xFF0000u, canvas.At(1, 1));
  EXPECT_EQ(0xFF0000u, canvas.At(3, 2));
  EXPECT_EQ(0u, canvas.At(4, 1));
  EXPECT_EQ(0u, canvas.At(1, 3));
  // The brush must be out of the DC before it is deleted.
  SelectObject(canvas.dc(), oldBrush);
  DeleteObject(red);

  /* a 2 x 2 image doubled at (4, 4) */
  static const uint32_t px[2][2] = {{0x112233, 0x445566}, {0x778899, 0xAABBCC}};
  HGLOBAL img = qvt::MakeDib(2, 2, 24, {}, [](int x, int y) { return px[y][x]; });
  EXPECT_NE(0, ZRKI_DIB_StretchDibBlt(canvas.dc(), 4, 4, 4, 4, img, 0, 0, 2, 2, SRCCOPY, DIB_RGB_COLORS));
  for (int y = 0; y < 4; y++)
    for (int x = 0; x < 4; x++)
      EXPECT_EQ(px[y / 2][x / 2], canvas.At(4 + x, 4 + y)) << "at " << x << "," << y;
  GlobalFree(img);
}

TEST(BridgeBlit, BitmapBlits)
{
  static const uint32_t px[2][3] = {{0x102030, 0x405060, 0x708090}, {0xA0B0C0, 0xD0E0F0, 0x0F0F0F}};
  HGLOBAL img = qvt::MakeDib(3, 2, 24, {}, [](int x, int y) { return px[y][x]; });
  HBITMAP hbm = ZRKI_DIB_BitmapFromDIB(img, NULL, 0, 0, 0);
  ASSERT_TRUE(hbm != NULL);
  enum { EX_COPY, EX_INVERT, DRAW, DRAW_INVERT, STRETCH, STRETCH_INVERT };
  static const struct { const char *name; int how; bool inverted; } cases[] = {
    {"DrawBitmapEx SRCCOPY", EX_COPY, false},   {"DrawBitmapEx NOTSRCCOPY", EX_INVERT, true},
    {"DrawBitmap", DRAW, false},                {"DrawBitmap inverted", DRAW_INVERT, true},
    {"StretchBitmap", STRETCH, false},          {"StretchBitmap inverted", STRETCH_INVERT, true},
  };
  for (const auto &c : cases) {
    Canvas canvas(6, 5, 32);
    canvas.Fill(0x5A5A5A);
    switch (c.how) {
    case EX_COPY: EXPECT_TRUE(ZRKI_DIB_DrawBitmapEx(canvas.dc(), 2, 1, hbm, SRCCOPY)); break;
    case EX_INVERT: EXPECT_TRUE(ZRKI_DIB_DrawBitmapEx(canvas.dc(), 2, 1, hbm, NOTSRCCOPY)); break;
    case DRAW: ZRKI_DIB_DrawBitmap(canvas.dc(), hbm, 2, 1, FALSE); break;
    case DRAW_INVERT: ZRKI_DIB_DrawBitmap(canvas.dc(), hbm, 2, 1, TRUE); break;
    case STRETCH: ZRKI_DIB_StretchBitmap(canvas.dc(), hbm, 2, 1, FALSE); break;
    case STRETCH_INVERT: ZRKI_DIB_StretchBitmap(canvas.dc(), hbm, 2, 1, TRUE); break;
    }
    for (int y = 0; y < 5; y++)
      for (int x = 0; x < 6; x++) {
        // The bitmap is 3 by 2 and drawn at 2, 1, so it covers x 2 to 4 and y 1 to 2.
        // StretchBitmap is given no size either and must draw at the bitmap's own size; around it
        // the fill must remain.
        bool inside = x >= 2 && x < 5 && y >= 1 && y < 3;
        DWORD want = inside ? px[y - 1][x - 2] : 0x5A5A5A;
        if (inside && c.inverted)
          want ^= 0xFFFFFF;
        EXPECT_EQ(want, canvas.At(x, y)) << c.name << " at " << x << "," << y;
      }
  }
  EXPECT_FALSE(ZRKI_DIB_DrawBitmapEx(NULL, 0, 0, NULL, SRCCOPY));
  DeleteObject(hbm);
  GlobalFree(img);
}

/* ---- bitmap resources in the button colours ---- */

/* A module with one 4 x 2 bitmap resource "PANEL" of 4 bits (or `bits`): a copy of the
   library with the resource added, loaded as data. */
class ResourceModule {
public:
  ResourceModule(int bits, BYTE entry7Red)
  {
    path_ = dir_.file("res.dll");
    // The resource is added to a copy, since updating rewrites the file and the library itself
    // must stay as it is.
    CopyFileA((qvt::ExeDir() + "\\zrklib.dll").c_str(), path_.c_str(), FALSE);
    // A bitmap resource is a header, a colour table and pixels, without the file header of a BMP
    // file. The members add up to 40 + 64 + 8 bytes with no gaps, so the struct can be written out
    // directly.
    struct {
      BITMAPINFOHEADER h;
      RGBQUAD colors[16];
      BYTE pixels[8];
    } res;
    memset(&res, 0, sizeof(res));
    res.h.biSize = sizeof(BITMAPINFOHEADER);
    res.h.biWidth = 4;
    res.h.biHeight = 2;
    res.h.biPlanes = 1;
    // Only the header's depth follows the argument; the table and pixels stay those of a 16-colour
    // image. That is enough for the 8-bit case, which ZRKI_DIB_LoadImage has to turn down.
    res.h.biBitCount = (WORD)bits;
    for (int i = 0; i < 16; i++) {
      res.colors[i].rgbRed = (BYTE)(i * 16 + 1);
      res.colors[i].rgbGreen = (BYTE)(i * 8 + 2);
      res.colors[i].rgbBlue = (BYTE)(i * 4 + 3);
    }
    // Only red is replaced; green stays 58 and blue 31. The cases called silver therefore differ
    // from the other one in this single byte.
    res.colors[7].rgbRed = entry7Red;
    /* bottom row then top row: entries 1, 7, 8, 15 / 0, 2, 7, 8 */
    res.pixels[0] = 0x17; res.pixels[1] = 0x8F;
    res.pixels[4] = 0x02; res.pixels[5] = 0x78;
    // FALSE keeps the resources the copy already has. If the update fails, the module still loads
    // but has no PANEL, and the test stops at its check of the loaded bitmap.
    HANDLE upd = BeginUpdateResourceA(path_.c_str(), FALSE);
    if (upd) {
      UpdateResourceA(upd, (LPCSTR)RT_BITMAP, "PANEL", MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL), &res, sizeof(res));
      EndUpdateResourceA(upd, FALSE);
    }
    module_ = LoadLibraryExA(path_.c_str(), NULL, LOAD_LIBRARY_AS_DATAFILE);
    memcpy(colors_, res.colors, sizeof(colors_));
  }
  ~ResourceModule()
  {
    // A loaded file can't be deleted, so the module goes first. The temporary directory is a
    // member and is destroyed after this body, when the file is gone.
    if (module_)
      FreeLibrary(module_);
    DeleteFileA(path_.c_str());
  }
  HMODULE module() const { return module_; }
  RGBQUAD colors_[16];

private:
  qvt::TempDir dir_;
  std::string path_;
  HMODULE module_ = NULL;
};

struct OsSeam {
  explicit OsSeam(int os) { ZRKI_MD_SetOSOverride(os); }
  ~OsSeam() { ZRKI_MD_SetOSOverride(0); }
};

DWORD SysRgb(int index)
{
  // A COLORREF has red in the low byte, so the channels are reordered to match the 0xRRGGBB pixels
  // from ReadBitmap.
  COLORREF c = GetSysColor(index);
  return ((DWORD)GetRValue(c) << 16) | ((DWORD)GetGValue(c) << 8) | GetBValue(c);
}

TEST(BridgeLoadImage, ButtonColoursOnOlderSystems)
{
  static const struct {
    const char *name;
    int os;
    BYTE entry7Red;
    bool buttonColours, face7;
  } cases[] = {
    {"Windows 95, entry 7 silver", ZRK_OS_WIN95, 192, true, true},
    {"Windows NT 4.0, entry 7 silver", ZRK_OS_WINNT4, 192, true, true},
    {"Windows 95, entry 7 not silver", ZRK_OS_WIN95, 100, true, false},
    {"later Windows NT: plain loading", ZRK_OS_WINNT, 192, false, false},
    {"Win32s: plain loading", ZRK_OS_WIN32S, 192, false, false},
  };
  for (const auto &c : cases) {
    ResourceModule mod(4, c.entry7Red);
    ASSERT_TRUE(mod.module() != NULL) << c.name;
    OsSeam os(c.os);
    HBITMAP hbm = ZRKI_DIB_LoadImage(mod.module(), "PANEL");
    ASSERT_TRUE(hbm != NULL) << c.name;
    std::vector<DWORD> px = ReadBitmap(hbm, 4, 2);
    // Starts from the resource's own colours, which are what plain loading must show. The older
    // systems then replace just entries 7, 8 and 15.
    DWORD e7 = Rgb(mod.colors_[7]), e8 = Rgb(mod.colors_[8]), e15 = Rgb(mod.colors_[15]);
    if (c.buttonColours) {
      e15 = SysRgb(COLOR_BTNHIGHLIGHT);
      // With 192 in entry 7, that entry takes the face colour and entry 8 the shadow; otherwise
      // the two change places. Entry 15 becomes the highlight in both cases.
      e7 = SysRgb(c.face7 ? COLOR_BTNFACE : COLOR_BTNSHADOW);
      e8 = SysRgb(c.face7 ? COLOR_BTNSHADOW : COLOR_BTNFACE);
    }
    // Top row first, while the resource stores the bottom row first. Entries 0, 1 and 2 are
    // included to show that other colours stay as they were.
    const DWORD want[8] = {Rgb(mod.colors_[0]), Rgb(mod.colors_[2]), e7, e8,
                           Rgb(mod.colors_[1]), e7, e8, e15};
    for (int i = 0; i < 8; i++)
      EXPECT_EQ(want[i], px[i]) << c.name << ": pixel " << i % 4 << "," << i / 4;
    DeleteObject(hbm);
  }

  OsSeam os(ZRK_OS_WIN95);
  ResourceModule eight(8, 192);
  EXPECT_TRUE(ZRKI_DIB_LoadImage(eight.module(), "PANEL") == NULL) << "not a 16-colour bitmap";
  EXPECT_TRUE(ZRKI_DIB_LoadImage(eight.module(), "MISSING") == NULL);
}

/* ---- the DLL's own export keeps the remembered arguments ---- */

TEST(BridgeDll, FastPalDibBltRemembersAcrossCalls)
{
  // The DLL has its own copy of the remembered values, separate from the library code linked into
  // this program, so changes made through g_zrk don't reach it.
  HMODULE lib = LoadLibraryA("zrklib.dll");
  ASSERT_TRUE(lib != NULL);
  typedef void (*BltFn)(HDC, HGLOBAL, HPALETTE, int, int);
  BltFn blt = (BltFn)GetProcAddress(lib, MAKEINTRESOURCEA(421));
  ASSERT_TRUE(blt != NULL);
  HGLOBAL img = qvt::MakeDib(3, 1, 32, {}, [](int, int) { return 0x00C8C8C8u; });
  Canvas canvas(3, 1, 32);

  // The first call already passes -1 for both, so it shows the DLL's presets. In row 0 the stripe
  // keeps column 0 and darkens column 1, because 1 doesn't divide by 3.
  blt(canvas.dc(), img, NULL, -1, -1);
  EXPECT_EQ(0xC8C8C8u, canvas.At(0, 0)) << "preset stripe: column 0 kept";
  EXPECT_EQ(0u, canvas.At(1, 0)) << "preset stripe: column 1 dark";

  blt(NULL, img, NULL, 0, ZRK_ALPHA_HALF);
  // Clears the first picture, so the NULL call before it and the remembered call after it are both
  // judged on fresh pixels.
  canvas.Fill(0x123456);
  EXPECT_EQ(0x123456u, canvas.At(0, 0)) << "a NULL DC draws nothing";
  blt(canvas.dc(), img, NULL, -1, -1);
  for (int x = 0; x < 3; x++)
    EXPECT_EQ(0x646464u, canvas.At(x, 0)) << "remembered half: 200 -> 100 at " << x;

  // Stores the presets again, in case the DLL stays loaded after FreeLibrary because something
  // else still holds it.
  blt(NULL, NULL, NULL, 1, 3);
  GlobalFree(img);
  FreeLibrary(lib);
}

}  // namespace
