/*
 * Checks how device-independent bitmaps held in global memory blocks are measured, turned into GDI
 * palettes, locked and copied. Tests that need just a header build one on the stack, while the
 * others put a header or a whole image into a movable block, call the function and compare the
 * result with values worked out by hand. The blocks stay the test's property: it unlocks them
 * after direct access and frees them at the end, and some checks confirm that the call left no
 * lock behind.
 */
#include <gtest/gtest.h>
#include "qvt_support.h"
#include "zrkint.h"

namespace {

BITMAPINFOHEADER Header(int bits, DWORD clrUsed, int w = 4, int h = 4)
{
  BITMAPINFOHEADER bi = {};
  bi.biSize = sizeof(bi);
  bi.biWidth = w;
  bi.biHeight = h;
  bi.biPlanes = 1;
  bi.biBitCount = (WORD)bits;
  bi.biClrUsed = clrUsed;
  return bi;
}

TEST(DibBasic, ColourCountAndTableSize)
{
  // The cap has to come before the count is narrowed to a WORD: 0x10005 cut to 16 bits would be 5,
  // yet 256 is expected. The cap is 256 whatever the depth, so a 1-bit header that declares 16384
  // gives 256 and not 2.
  static const struct { int bits; DWORD used; WORD colors; WORD bytes; } cases[] = {
    {1, 0, 2, 8},      {4, 0, 16, 64},     {8, 0, 256, 1024}, {8, 17, 17, 68},
    {16, 0, 0, 0},     {24, 0, 0, 0},      {32, 0, 0, 0},     {24, 256, 256, 1024},
    /* a count past 256 gives the count and the table of 256 entries, never a count larger
       than the table (16384 x 4 bytes once came out as a table of 0 bytes) */
    {1, 16384, 256, 1024}, {8, 300, 256, 1024}, {24, 16384, 256, 1024},
    {8, 0x10005, 256, 1024}, {8, 0xFFFFFFFF, 256, 1024},
  };
  for (const auto &c : cases) {
    BITMAPINFOHEADER bi = Header(c.bits, c.used);
    EXPECT_EQ(c.colors, ZRKI_DIB_NumColors(&bi)) << "bits " << c.bits << " used " << c.used;
    EXPECT_EQ(c.bytes, ZRKI_DIB_PaletteSize(&bi)) << "bits " << c.bits << " used " << c.used;
  }
  // A core header is followed by three-byte entries, so 16 colours take 16 x 3 = 48 bytes, not 64.
  BITMAPCOREHEADER core = {sizeof(core), 4, 4, 1, 4};
  EXPECT_EQ(16, ZRKI_DIB_NumColors(&core));
  EXPECT_EQ(48, ZRKI_DIB_PaletteSize(&core));
}

TEST(DibBasic, PaletteOfTrueColourIsThe332Cube)
{
  BITMAPINFOHEADER bi = Header(24, 0);
  HPALETTE hpal = ZRKI_DIB_CreateBIPalette(&bi);
  ASSERT_TRUE(hpal != NULL);
  PALETTEENTRY pe[256];
  ASSERT_EQ(256u, GetPaletteEntries(hpal, 0, 256, pe));
  // The index holds red in bits 0-2, green in bits 3-5 and blue in bits 6-7. 0x92 is 10 010 010 in
  // binary, so each part is 2: red and green give 73, while blue, in steps of 85, gives 170.
  static const struct { int i; BYTE r, g, b; } cases[] = {
    {0, 0, 0, 0}, {7, 255, 0, 0}, {255, 255, 255, 255}, {8, 0, 36, 0}, {64, 0, 0, 85},
    {0x92, 73, 73, 170} /* r=2 g=2 b=2 */,
  };
  for (const auto &c : cases) {
    EXPECT_EQ(c.r, pe[c.i].peRed) << "entry " << c.i;
    EXPECT_EQ(c.g, pe[c.i].peGreen) << "entry " << c.i;
    EXPECT_EQ(c.b, pe[c.i].peBlue) << "entry " << c.i;
  }
  // Level k is k x 255 / 7 rounded to the nearest: k = 2 is 72.86, hence 73.
  static const BYTE l8[8] = {0, 36, 73, 109, 146, 182, 219, 255};
  for (int k = 0; k < 8; k++)
    EXPECT_EQ(l8[k], ZRKI_Cube332Level8(k)) << k;
  DeleteObject(hpal);
  EXPECT_TRUE(ZRKI_DIB_CreateBIPalette(NULL) == NULL);
}

TEST(DibBasic, PaletteFromColourTable)
{
  std::vector<RGBQUAD> pal = {{10, 20, 30, 0}, {40, 50, 60, 0}, {70, 80, 90, 0}};
  HGLOBAL h = qvt::MakeDib(3, 1, 8, pal, [](int x, int) { return (uint32_t)x; });
  HPALETTE hpal = ZRKI_DIB_CreatePalette(h);
  ASSERT_TRUE(hpal != NULL);
  PALETTEENTRY pe[3];
  ASSERT_EQ(3u, GetPaletteEntries(hpal, 0, 3, pe));
  // RGBQUAD stores blue first, so {10, 20, 30} must arrive in the palette as red 30.
  EXPECT_EQ(30, pe[0].peRed);
  EXPECT_EQ(20, pe[0].peGreen);
  EXPECT_EQ(10, pe[0].peBlue);
  EXPECT_EQ(90, pe[2].peRed);
  EXPECT_TRUE(ZRKI_DIB_DeletePalette(hpal));
  GlobalFree(h);
}

/* The palette of an image is read from its block: a block shorter than the table its header
   declares gives no palette (a 1x1 image of 44 bytes whose biClrUsed is 16384 once had 64 KiB
   read past it). */
TEST(DibBasic, PaletteOfABlockShorterThanItsTable)
{
  // The block must hold the 40-byte header plus the table. A 4-bit image needs 40 + 16 x 4 = 104
  // bytes, so 48 is refused; 300 declared colours count as 256, so 40 + 1024 is enough.
  static const struct { int bits; DWORD used; SIZE_T block; bool palette; } cases[] = {
    {1, 16384, 44, false}, {8, 0, 44, false}, {8, 300, 40 + 1024, true},
    {4, 0, 48, false}, {4, 0, 40 + 64, true},
  };
  for (const auto &c : cases) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, c.block);
    BITMAPINFOHEADER bi = Header(c.bits, c.used, 1, 1);
    memcpy(GlobalLock(h), &bi, sizeof(bi));
    GlobalUnlock(h);
    HPALETTE hpal = ZRKI_DIB_CreatePalette(h);
    EXPECT_EQ(c.palette, hpal != NULL) << "bits " << c.bits << " used " << c.used << " block " << c.block;
    if (hpal)
      DeleteObject(hpal);
    GlobalFree(h);
  }
}

TEST(DibBasic, InfoFillsDerivedFields)
{
  // Rows are rounded up to four bytes: 33 pixels of 1 bit need 8 bytes, so two rows make 16.
  static const struct { int w, h, bits; DWORD image, used; } cases[] = {
    {100, 10, 24, 3000, 0}, {33, 2, 1, 16, 2}, {5, 3, 4, 12, 16}, {7, 2, 8, 16, 256},
  };
  for (const auto &c : cases) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 40);
    BITMAPINFOHEADER bi = Header(c.bits, 0, c.w, c.h);
    memcpy(GlobalLock(h), &bi, 40);
    GlobalUnlock(h);
    BITMAPINFOHEADER out;
    ASSERT_TRUE(ZRKI_DIB_Info(h, &out));
    EXPECT_EQ(c.image, out.biSizeImage) << c.w << "x" << c.h << "x" << c.bits;
    EXPECT_EQ(c.used, out.biClrUsed) << c.w << "x" << c.h << "x" << c.bits;
    EXPECT_EQ(0u, ((BITMAPINFOHEADER *)GlobalLock(h))->biSizeImage) << "block unchanged";
    GlobalUnlock(h);
    EXPECT_EQ(0, (int)(GlobalFlags(h) & GMEM_LOCKCOUNT)) << "unlocked";
    GlobalFree(h);
  }
  BITMAPINFOHEADER out = Header(8, 99);
  EXPECT_FALSE(ZRKI_DIB_Info(NULL, &out));
  EXPECT_EQ(99u, out.biClrUsed) << "caller's header untouched";
}

TEST(DibBasic, LockPtrsAndCopy)
{
  std::vector<RGBQUAD> pal(256);
  HGLOBAL h = qvt::MakeDib(5, 3, 8, pal, [](int x, int y) { return (uint32_t)(x + 10 * y); });
  LPBITMAPINFOHEADER bi;
  RGBQUAD *q;
  BYTE *bits;
  // The call returns with the block locked, because the three pointers are good just while it is;
  // the caller owes one GlobalUnlock.
  ZRKI_DIB_LockPtrs(h, &bi, &q, &bits);
  EXPECT_EQ((BYTE *)bi + 40, (BYTE *)q);
  EXPECT_EQ((BYTE *)q + 1024, bits);
  GlobalUnlock(h);

  HGLOBAL c = ZRKI_DIB_Copy(h);
  ASSERT_TRUE(c != NULL);
  EXPECT_EQ(GlobalSize(h) >= GlobalSize(c), true);
  for (int y = 0; y < 3; y++)
    for (int x = 0; x < 5; x++)
      EXPECT_EQ(qvt::DibPixel(h, x, y), qvt::DibPixel(c, x, y));
  EXPECT_EQ(0, (int)(GlobalFlags(h) & GMEM_LOCKCOUNT));
  GlobalFree(c);

  /* biSizeImage 0: header and colour table only */
  ((BITMAPINFOHEADER *)GlobalLock(h))->biSizeImage = 0;
  GlobalUnlock(h);
  c = ZRKI_DIB_Copy(h);
  ASSERT_TRUE(c != NULL);
  // The copy is sized from biSizeImage, not from the size of the source block, so a zero there
  // drops the pixels.
  EXPECT_EQ((SIZE_T)(40 + 1024), GlobalSize(c));
  GlobalFree(c);
  GlobalFree(h);
}

TEST(DibBasic, TrueColourTableIsHonoured)
{
  BITMAPINFOHEADER bi = Header(24, 256);
  EXPECT_EQ(1024, ZRKI_DIB_PaletteSize(&bi)) << "pixels start 1,024 bytes after the header";
}

}  // namespace
