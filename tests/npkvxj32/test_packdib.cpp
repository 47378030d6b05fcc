/* The packed-DIB helpers: blocks that hold their rows, colour tables, palettes, drawing and
   BMP headers. */
#include <gtest/gtest.h>
#include "npk_test.h"
#include "packdib.h"

// Checks the helpers that size, allocate, fill, draw and save packed DIBs, where the header, the
// colour table and the rows lie in one block. The size, the table length and the start of the rows
// all depend on the same header fields, so the tests set them against each other: a block too
// small for its rows would be overrun by whoever fills it. Drawing is checked pixel by pixel on a
// memory bitmap, and file headers by reading the written file back.
TEST(PackedDib, BlocksHoldTheirRows)
{
  /* the size rules the JPEG plug-in shares; every block made here holds header, table and rows */
  for (WORD bits : {4, 8, 16, 24, 32})
    for (LONG width = 1; width <= 9; width++) {
      BITMAPINFOHEADER bi = {};
      bi.biSize = 40;
      bi.biWidth = width;
      bi.biHeight = 3;
      bi.biPlanes = 1;
      bi.biBitCount = bits;
      HGLOBAL h = AllocPackedDIB(&bi);
      ASSERT_TRUE(h != NULL) << bits << " bits, width " << width;
      // GlobalAlloc may round a block up, so a larger one passes. A smaller one turns the expected
      // value into 0, which cannot equal the size.
      EXPECT_EQ(PackedDIBSize(&bi), GlobalSize(h) < PackedDIBSize(&bi) ? 0 : PackedDIBSize(&bi));
      BYTE *p = (BYTE *)GlobalLock(h);
      InitPackedDIB(p, &bi, NULL, NULL);
      // The rows start after the table, so this adds up both parts as the filled header describes
      // them. Widths 1 to 9 cover the different row paddings.
      EXPECT_LE(DIBBits(p) + DIBImageSize(&bi), p + GlobalSize(h)) << bits << " bits, width " << width;
      GlobalUnlock(h);
      GlobalFree(h);
    }
  /* 1-bit headers: the shared rule leaves out their table, so no block is made for them */
  BITMAPINFOHEADER one = {40, 8, 1, 1, 1};
  EXPECT_EQ(48u, PackedDIBSize(&one));
  EXPECT_TRUE(AllocPackedDIB(&one) == NULL);
  BITMAPINFOHEADER small = {12, 8, 1, 1, 24};
  EXPECT_TRUE(AllocPackedDIB(&small) == NULL) << "a header shorter than 40 bytes";
  // A picture of no width has no rows, so no block is made for it.
  BITMAPINFOHEADER empty = {40, 0, 5, 1, 24};
  EXPECT_TRUE(AllocPackedDIB(&empty) == NULL);
  EXPECT_TRUE(AllocPackedDIB(NULL) == NULL);
}

TEST(PackedDib, ColourCounts)
{
  // A used count of 0 means the full table for the depth: 256 at 8 bits, 16 at 4, 2 at 1. Deeper
  // pictures have no table unless one is stated, as with 24 bits and 5. The count is 16 bits wide,
  // so 0x10010 comes out as 0x0010, which is 16.
  static const struct {
    WORD bits;
    DWORD used;
    WORD count;
  } cases[] = {{8, 16, 16}, {8, 0x10010, 16}, {8, 0, 256}, {4, 0, 16}, {1, 0, 2}, {24, 0, 0}, {24, 5, 5}, {16, 0, 0}};
  for (const auto &c : cases) {
    BITMAPINFOHEADER bi = {};
    bi.biBitCount = c.bits;
    bi.biClrUsed = c.used;
    EXPECT_EQ(c.count, DIBNumColors(&bi)) << c.bits << " bits, " << c.used;
    EXPECT_EQ(c.count * 4u, DIBPaletteSize(&bi));
  }
  EXPECT_EQ(0, DIBNumColors(NULL));
  EXPECT_TRUE(DIBBits(NULL) == NULL && DIBColorTable(NULL) == NULL);

  /* filling a block: the table from a palette record or from quads, never past its room */
  BITMAPINFOHEADER bi = {40, 2, 2, 1, 4};
  // 200 colours are more than 4 bits can address. The size and the fill must both cut this to 16,
  // or the table would run into the rows.
  bi.biClrUsed = 200;
  std::vector<BYTE> block(PackedDIBSize(&bi), 0xEE);
  RGBQUAD quads[256];
  for (int i = 0; i < 256; i++)
    quads[i] = RGBQUAD{(BYTE)i, (BYTE)(i + 1), (BYTE)(i + 2), 9};
  InitPackedDIB(block.data(), &bi, NULL, quads);
  BITMAPINFOHEADER *made = (BITMAPINFOHEADER *)block.data();
  EXPECT_EQ(16u, made->biClrUsed);
  EXPECT_EQ(15, DIBColorTable(made)[15].rgbBlue);
  // The rows end exactly where the block ends, so PackedDIBSize and InitPackedDIB agree on a table
  // of 16 entries.
  EXPECT_EQ(DIBBits(made) + DIBImageSize(made), block.data() + block.size());

  // LOGPALETTE already contains one entry, so two more make room for the three used here.
  BYTE logical[sizeof(LOGPALETTE) + 2 * sizeof(PALETTEENTRY)];
  LOGPALETTE *lp = (LOGPALETTE *)logical;
  lp->palVersion = 0x300;
  lp->palNumEntries = 3;
  for (int i = 0; i < 3; i++)
    lp->palPalEntry[i] = PALETTEENTRY{(BYTE)(10 * i), 20, 30, PC_NOCOLLAPSE};
  bi.biBitCount = 8;
  bi.biClrUsed = 0;
  std::vector<BYTE> b8(PackedDIBSize(&bi), 0xEE);
  InitPackedDIB(b8.data(), &bi, lp, NULL);
  made = (BITMAPINFOHEADER *)b8.data();
  // The header left the count at 0, which reserves 256 entries, but the palette has 3 and the
  // filled header must say so.
  EXPECT_EQ(3u, made->biClrUsed);
  RGBQUAD c2 = DIBColorTable(made)[2];
  // A palette entry runs red, green, blue and a quad blue, green, red, so the fill has to swap
  // them: entry 2 is 20, 20, 30 and its blue is 30. The entry's flag is dropped and the reserved
  // byte is 0.
  EXPECT_EQ(30, c2.rgbBlue);
  EXPECT_EQ(20, c2.rgbGreen);
  EXPECT_EQ(20, c2.rgbRed);
  EXPECT_EQ(0, c2.rgbReserved);
}

TEST(PackedDib, Palettes)
{
  RGBQUAD quads[3] = {{1, 2, 3, 0}, {4, 5, 6, 0}, {7, 8, 9, 0}};
  EXPECT_TRUE(PaletteFromRGBQuads(NULL, 3) == NULL);
  EXPECT_TRUE(PaletteFromRGBQuads(quads, 0) == NULL);
  HPALETTE pal = PaletteFromRGBQuads(quads, 3);
  ASSERT_TRUE(pal != NULL);
  RGBQUAD back[256];
  // The 0x77 fill shows which bytes the call writes: three colours per entry, and not the reserved
  // byte.
  memset(back, 0x77, sizeof(back));
  DWORD n = 0;
  EXPECT_TRUE(RGBQuadsFromPalette(pal, back, &n));
  EXPECT_EQ(3u, n);
  EXPECT_EQ(7, back[2].rgbBlue);
  EXPECT_EQ(8, back[2].rgbGreen);
  EXPECT_EQ(9, back[2].rgbRed);
  EXPECT_EQ(0x77, back[2].rgbReserved) << "the reserved byte is left as it was";
  EXPECT_FALSE(RGBQuadsFromPalette(NULL, back, &n));
  /* on a display without palettes nothing changes */
  HWND w = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, npkt::Screen(), NULL, NULL, NULL);
  // FALSE also covers a null palette, so a caller can pass what it has and repaint just on TRUE.
  EXPECT_FALSE(RealizeWindowPalette(w, pal, TRUE));
  EXPECT_FALSE(RealizeWindowPalette(w, NULL, TRUE));
  DestroyWindow(w);
  DeleteObject(pal);
}

/* a 24-bit DIB whose pixel (x, y) from the top is colour(x, y) */
static HGLOBAL Picture(int w, int h)
{
  // Each colour names its own position, so a shifted or flipped row shows at once. The largest
  // values, 7 * 20 = 140 and 5 * 20 = 100, still fit in a byte.
  return qvt::MakeDib(w, h, 24, {}, [](int x, int y) { return (uint32_t)(x * 20 << 16 | y * 20 << 8 | 0x40); });
}

TEST(PackedDib, PaintAtScrollPositions)
{
  HGLOBAL dib = Picture(8, 6);
  HDC screen = GetDC(NULL);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bmp = CreateCompatibleBitmap(screen, 20, 20);
  ReleaseDC(NULL, screen);
  HGDIOBJ old = SelectObject(dc, bmp);
  static const struct {
    RECT area;
    // The last case scrolls by 8, the picture's whole width, so nothing of it may be drawn.
    int sx, sy;
  } cases[] = {{{0, 0, 20, 20}, 0, 0}, {{0, 0, 20, 20}, 3, 2}, {{2, 1, 5, 4}, 1, 1}, {{0, 0, 20, 20}, 8, 0}};
  for (const auto &c : cases) {
    RECT all = {0, 0, 20, 20};
    FillRect(dc, &all, (HBRUSH)GetStockObject(WHITE_BRUSH));
    PaintDIB(dc, dib, NULL, &c.area, c.sx, c.sy);
    for (int y = 0; y < 20; y++)
      for (int x = 0; x < 20; x++) {
        // Scrolling counts from the window's origin and not from the area's corner: with the area
        // starting at (2, 1) and a scroll of (1, 1), that corner shows picture pixel (3, 2). The
        // area just limits what is painted.
        int px = x + c.sx, py = y + c.sy;
        POINT pt = {x, y};
        bool inside = PtInRect(&c.area, pt) && px < 8 && py < 6;
        COLORREF want = inside ? RGB(px * 20, py * 20, 0x40) : RGB(255, 255, 255);
        ASSERT_EQ(want, GetPixel(dc, x, y)) << x << "," << y << " scrolled " << c.sx << "," << c.sy;
      }
  }
  /* stretched: the whole picture onto twice its size */
  RECT dest = {0, 0, 16, 12};
  StretchPaintDIB(dc, dib, NULL, NULL, &dest);
  // At twice the size (15, 11) falls into picture pixel (7, 5), the last one, and (1, 1) into the
  // first.
  EXPECT_EQ(RGB(7 * 20, 5 * 20, 0x40), GetPixel(dc, 15, 11));
  EXPECT_EQ(RGB(0, 0, 0x40), GetPixel(dc, 1, 1));
  SelectObject(dc, old);
  DeleteObject(bmp);
  DeleteDC(dc);
  GlobalFree(dib);
}

TEST(PackedDib, BmpHeaders)
{
  qvt::TempDir dir;
  static const struct {
    WORD bits;
    DWORD used;
    // The file header takes 14 bytes and the info header 40, which makes 54; each colour adds 4.
    // So 20 colours give 54 + 80, and a count of 0 at 8 bits gives 54 + 1024.
    DWORD offBits;
  } cases[] = {{24, 0, 54}, {8, 0, 54 + 1024}, {8, 20, 54 + 80}, {4, 0, 54 + 64}};
  for (const auto &c : cases) {
    BITMAPINFOHEADER bi = {40, 5, 3, 1, c.bits};
    bi.biClrUsed = c.used;
    RGBQUAD quads[256] = {};
    std::string path = dir.file("h.bmp");
    HANDLE f = CreateFileA(path.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    EXPECT_TRUE(WriteBMPHeaders(f, &bi, NULL, quads));
    CloseHandle(f);
    std::string bytes = qvt::ReadFileBytes(path);
    // The file ends where the rows would begin, as the call writes headers and table alone. bfSize
    // already counts the rows, so the caller has to write them next.
    ASSERT_EQ(c.offBits, bytes.size()) << c.bits;
    const BITMAPFILEHEADER *fh = (const BITMAPFILEHEADER *)bytes.data();
    EXPECT_EQ(c.offBits, fh->bfOffBits);
    EXPECT_EQ(c.offBits + DIBImageSize(&bi), fh->bfSize) << "the rows the writer puts after the table";
  }
  /* a failed write */
  BITMAPINFOHEADER bi = {40, 5, 3, 1, 24};
  HANDLE ro = CreateFileA(dir.file("ro.bmp").c_str(), GENERIC_READ | GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
  CloseHandle(ro);
  // The file is made first and then opened again for reading alone, so writing through this handle
  // fails and the helper has to report it.
  ro = CreateFileA(dir.file("ro.bmp").c_str(), GENERIC_READ, 0, NULL, OPEN_EXISTING, 0, NULL);
  EXPECT_FALSE(WriteBMPHeaders(ro, &bi, NULL, NULL));
  CloseHandle(ro);
}
