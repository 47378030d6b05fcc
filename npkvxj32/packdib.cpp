/* Packed-DIB helpers: sizing, filling, palettes, drawing and BMP headers. */
#include <string.h>
#include "packdib.h"
#include "dibgeom.h"

// Sizes, fills, draws and writes packed DIBs, in which the rows have no stored offset: their place
// follows from biSize and the colour count. That is why InitPackedDIB holds biClrUsed to the table
// room given here, and why DIBBits can be used only once the header is filled. Painting goes
// through one routine that turns top-down rectangles into the bottom-up coordinates GDI expects,
// and the BMP writer puts out headers and table, leaving the rows to its caller.
int DIBTableRoom(const BITMAPINFOHEADER *bi)
{
  if (!bi)
    return 0;
  return bi->biBitCount == 4 ? 16 : bi->biBitCount == 8 ? 256 : 0;
}

HGLOBAL AllocPackedDIB(const BITMAPINFOHEADER *bi)
{
  if (!bi || bi->biBitCount == 1 || (WORD)bi->biSize < sizeof(BITMAPINFOHEADER))
    return NULL;
  DWORD size = PackedDIBSize(bi);
  // A total smaller than the header, or an image size of 0, cannot describe a usable block.
  if (size < (WORD)bi->biSize || DIBImageSize(bi) == 0)
    return NULL;
  return GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
}

WORD DIBNumColors(const BITMAPINFOHEADER *bi)
{
  if (!bi)
    return 0;
  // An explicit count wins at every depth, so a 16-bit or 24-bit header can also claim a table.
  if (bi->biClrUsed)
    return (WORD)(bi->biClrUsed & 0xFFFF);
  switch (bi->biBitCount) {
  case 1: return 2;
  case 4: return 16;
  case 8: return 256;
  default: return 0;
  }
}

DWORD DIBPaletteSize(const BITMAPINFOHEADER *bi)
{
  return (DWORD)DIBNumColors(bi) * sizeof(RGBQUAD);
}

RGBQUAD *DIBColorTable(void *dib)
{
  if (!dib)
    return NULL;
  return (RGBQUAD *)((BYTE *)dib + ((BITMAPINFOHEADER *)dib)->biSize);
}

BYTE *DIBBits(void *dib)
{
  if (!dib)
    return NULL;
  const BITMAPINFOHEADER *bi = (const BITMAPINFOHEADER *)dib;
  // An 8-bit DIB with biClrUsed 0 has its rows at 40 + 256 * 4 = 1064; with biClrUsed 16 they
  // start at 40 + 64 = 104.
  return (BYTE *)dib + bi->biSize + DIBPaletteSize(bi);
}

/* `count` colour-table entries from the palette record (blue, green, red, 0), else from the
   quads as they are (nothing when neither is given) */
static void FillColourTable(RGBQUAD *table, int count, const LOGPALETTE *palette, const RGBQUAD *quads)
{
  if (palette) {
    for (int i = 0; i < count; i++) {
      table[i].rgbBlue = palette->palPalEntry[i].peBlue;
      table[i].rgbGreen = palette->palPalEntry[i].peGreen;
      table[i].rgbRed = palette->palPalEntry[i].peRed;
      table[i].rgbReserved = 0;
    }
  } else if (quads) {
    memcpy(table, quads, sizeof(RGBQUAD) * count);
  }
}

void InitPackedDIB(void *target, const BITMAPINFOHEADER *source, const LOGPALETTE *palette,
                   const RGBQUAD *quads)
{
  if (!target || !source)
    return;
  BITMAPINFOHEADER *bi = (BITMAPINFOHEADER *)target;
  memcpy(bi, source, sizeof(BITMAPINFOHEADER));
  bi->biSize = (WORD)bi->biSize;   /* the size the block was made for */
  int room = DIBTableRoom(bi);
  RGBQUAD *table = (RGBQUAD *)((BYTE *)target + (WORD)bi->biSize);
  // Stays 0 when no colours are given, or when quads come with a biClrUsed of 0; the table is then
  // left as it was.
  int count = 0;
  if (palette)
    count = palette->palNumEntries < room ? palette->palNumEntries : room;
  else if (quads)
    count = (int)(bi->biClrUsed & 0xFFFF);
  // A 24-bit header claiming 256 colours has room 0, so nothing is copied and its biClrUsed
  // becomes 0; otherwise DIBBits would point 1024 bytes too far.
  if (count > room)
    count = room;
  FillColourTable(table, count, palette, quads);
  /* a count the depth has no room for would put the rows past the block */
  if (bi->biClrUsed > (DWORD)room || (palette && count))
    bi->biClrUsed = (DWORD)count;
}

HPALETTE PaletteFromRGBQuads(const RGBQUAD *quads, int count)
{
  if (!quads || count <= 0)
    return NULL;
  if (count > 256)
    count = 256;
  // LOGPALETTE already contains one entry, so this leaves one to spare.
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, sizeof(LOGPALETTE) + sizeof(PALETTEENTRY) * count);
  if (!h)
    return NULL;
  LOGPALETTE *lp = (LOGPALETTE *)GlobalLock(h);
  if (!lp) {
    GlobalFree(h);
    return NULL;
  }
  lp->palVersion = 0x300;
  lp->palNumEntries = (WORD)count;
  for (int i = 0; i < count; i++) {
    lp->palPalEntry[i].peRed = quads[i].rgbRed;
    lp->palPalEntry[i].peGreen = quads[i].rgbGreen;
    lp->palPalEntry[i].peBlue = quads[i].rgbBlue;
    lp->palPalEntry[i].peFlags = 0;
  }
  HPALETTE pal = CreatePalette(lp);
  GlobalUnlock(h);
  // CreatePalette has made its own GDI object, so the record is needed no longer.
  GlobalFree(h);
  return pal;
}

HPALETTE PaletteFromDIB(const void *dib)
{
  if (!dib)
    return NULL;
  const BITMAPINFOHEADER *bi = (const BITMAPINFOHEADER *)dib;
  int n = DIBNumColors(bi);
  if (!n)
    return NULL;
  return PaletteFromRGBQuads((const RGBQUAD *)((const BYTE *)dib + sizeof(BITMAPINFOHEADER)), n);
}

BOOL RGBQuadsFromPalette(HPALETTE palette, RGBQUAD *quads, DWORD *count)
{
  if (!palette)
    return FALSE;
  PALETTEENTRY entries[256];
  // Up to 256 entries come back whatever the caller expects, so quads must have room for that
  // many.
  UINT n = GetPaletteEntries(palette, 0, 256, entries);
  if (count)
    *count = n;
  if (quads) {
    for (UINT i = 0; i < n; i++) {
      quads[i].rgbRed = entries[i].peRed;
      quads[i].rgbGreen = entries[i].peGreen;
      quads[i].rgbBlue = entries[i].peBlue;
    }
  }
  return TRUE;
}

/* Draws through a checked view of the block: a DIB whose rows do not fit its block is not
   drawn at all. */
static void DrawDIB(HDC dc, HGLOBAL dib, HPALETTE palette, const RECT *source, const RECT *dest, BOOL stretch,
                    int xOffset, int yOffset)
{
  ZRKDIBVIEW v;
  if (!dc || !ZRK_DibView(dib, ZRK_D4 | ZRK_D8 | ZRK_D16 | ZRK_D24 | ZRK_D32, &v))
    return;
  HPALETTE old = NULL;
  // Only indexed depths depend on a palette; at greater depths the context is left alone and old
  // stays NULL, which also skips the restoring below.
  if (v.bpp <= 8 && palette) {
    old = SelectPalette(dc, palette, TRUE);
    RealizePalette(dc);
  }
  const BITMAPINFO *info = (const BITMAPINFO *)v.bi;
  if (stretch) {
    RECT s = {0, 0, v.width, v.height};
    if (source)
      s = *source;
    SetStretchBltMode(dc, COLORONCOLOR);
    // The source rectangle counts from the top but GDI counts from the bottom row: at height 100,
    // a source from 10 to 30 starts at 100 - 30 = 70.
    StretchDIBits(dc, dest->left, dest->top, dest->right - dest->left, dest->bottom - dest->top, s.left,
                  v.height - s.bottom, s.right - s.left, s.bottom - s.top, v.bits, info, DIB_RGB_COLORS,
                  SRCCOPY);
  } else {
    /* only the part of the area the picture covers: the rest stays as the window drew it */
    RECT pic = {-xOffset, -yOffset, v.width - xOffset, v.height - yOffset}, r;
    // With height 100, yOffset 20 and an area from 0 to 50, the picture spans -20 to 80 and the
    // overlap is 0 to 50. The source then starts at 100 - 50 - 20 = 30 from the bottom, which
    // shows picture rows 20 to 70 from the top.
    if (IntersectRect(&r, dest, &pic))
      SetDIBitsToDevice(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, r.left + xOffset,
                        v.height - r.bottom - yOffset, 0, v.height, v.bits, info, DIB_RGB_COLORS);
  }
  if (old) {
    SelectPalette(dc, old, TRUE);
    RealizePalette(dc);
  }
  // Ended last, because the drawing calls read the header and rows through the view.
  ZRK_DibEndView(&v);
}

void PaintDIB(HDC dc, HGLOBAL dib, HPALETTE palette, const RECT *area, int xOffset, int yOffset)
{
  if (area)
    DrawDIB(dc, dib, palette, NULL, area, FALSE, xOffset, yOffset);
}

void StretchPaintDIB(HDC dc, HGLOBAL dib, HPALETTE palette, const RECT *source, const RECT *dest)
{
  if (dest)
    DrawDIB(dc, dib, palette, source, dest, TRUE, 0, 0);
}

BOOL RealizeWindowPalette(HWND hwnd, HPALETTE palette, BOOL background)
{
  if (!hwnd || !palette)
    return FALSE;
  HDC dc = GetDC(hwnd);
  if (!dc)
    return FALSE;
  HPALETTE old = SelectPalette(dc, palette, background);
  // The count is taken before the old palette is realized again, as that second call has a result
  // of its own.
  UINT changed = RealizePalette(dc);
  if (old) {
    SelectPalette(dc, old, TRUE);
    RealizePalette(dc);
  }
  ReleaseDC(hwnd, dc);
  // GDI_ERROR is a large unsigned value, so testing for more than 0 alone would report a failure
  // as a change.
  return changed != GDI_ERROR && changed > 0;
}

static BOOL WriteAll(HANDLE file, const void *data, DWORD n)
{
  DWORD written = 0;
  // A short write, as on a full disk, can still return success, so the byte count is checked too.
  return WriteFile(file, data, n, &written, NULL) && written == n;
}

BOOL WriteBMPHeaders(HANDLE file, const BITMAPINFOHEADER *bi, const LOGPALETTE *palette, const RGBQUAD *quads)
{
  if (!bi || file == NULL || file == INVALID_HANDLE_VALUE)
    return FALSE;
  BITMAPINFOHEADER h;
  memcpy(&h, bi, sizeof(h));
  h.biSize = sizeof(BITMAPINFOHEADER);   /* a longer header is cut to 40 bytes */
  int count = palette ? palette->palNumEntries : DIBNumColors(bi);
  if (count > 256)
    count = 256;
  if (palette)
    h.biClrUsed = (DWORD)count;
  /* the file holds exactly the rows the writer puts after the table */
  h.biSizeImage = DIBImageSize(bi);
  BITMAPFILEHEADER f;
  memset(&f, 0, sizeof(f));
  f.bfType = 0x4D42;   /* "BM" */
  // With 256 colours the rows start at 1024 + 14 + 40 = 1078; with none, at 54.
  f.bfOffBits = (DWORD)count * 4 + sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);
  // Counts the rows as well, so the caller must follow with exactly biSizeImage bytes for the file
  // to match its header.
  f.bfSize = f.bfOffBits + h.biSizeImage;
  if (!WriteAll(file, &f, sizeof(f)) || !WriteAll(file, &h, sizeof(h)))
    return FALSE;
  RGBQUAD table[256];
  // When neither palette nor quads are given, the counted entries are still written, as zeros, so
  // that bfOffBits holds.
  memset(table, 0, sizeof(table));
  FillColourTable(table, count, palette, quads);
  return count == 0 || WriteAll(file, table, (DWORD)count * sizeof(RGBQUAD));
}
