/* Packed DIB basics: colour count, colour-table size, GDI palette, pointers, info, copy. */
#include "zrkint.h"
#include "dibgeom.h"
#include <string.h>

BYTE ZRKI_Cube332Level8(int k) { return (BYTE)(k * 36 + k / 2); }
BYTE ZRKI_Cube332Level4(int k) { return (BYTE)(k * 85); }

/* Count and size come from the one rule of the geometry (never more than 256 entries), so a
   header whose biClrUsed is past any depth's table can no longer give a count larger than
   the table it is sized for. */
WORD ZRKI_DIB_NumColors(LPVOID header)
{
  return (WORD)ZRK_DibColorEntries(header);
}

WORD ZRKI_DIB_PaletteSize(LPVOID header)
{
  return (WORD)ZRK_DibTableBytes(header);
}

HPALETTE ZRKI_DIB_CreateBIPalette(LPBITMAPINFOHEADER bi)
{
  if (!bi)
    return NULL;
  WORD n = ZRKI_DIB_NumColors(bi);
  int entries;
  if (n != 0)
    entries = n;
  else if (bi->biBitCount >= 16)
    entries = 256;
  else
    return NULL;
  LOGPALETTE *lp = (LOGPALETTE *)LocalAlloc(LMEM_FIXED, sizeof(LOGPALETTE) + entries * sizeof(PALETTEENTRY));
  if (!lp) {
    ZRKI_Fail(IDS_ZRK_NOMEM_OP);
    return NULL;
  }
  lp->palVersion = 0x300;
  lp->palNumEntries = (WORD)entries;
  if (n != 0) {
    const RGBQUAD *q = (const RGBQUAD *)((const BYTE *)bi + bi->biSize);
    for (int i = 0; i < entries; i++) {
      lp->palPalEntry[i].peRed = q[i].rgbRed;
      lp->palPalEntry[i].peGreen = q[i].rgbGreen;
      lp->palPalEntry[i].peBlue = q[i].rgbBlue;
      lp->palPalEntry[i].peFlags = 0;
    }
  } else {
    for (int i = 0; i < 256; i++) {
      lp->palPalEntry[i].peRed = ZRKI_Cube332Level8(i & 7);
      lp->palPalEntry[i].peGreen = ZRKI_Cube332Level8((i >> 3) & 7);
      lp->palPalEntry[i].peBlue = ZRKI_Cube332Level4(i >> 6);
      lp->palPalEntry[i].peFlags = 0;
    }
  }
  HPALETTE hpal = CreatePalette(lp);
  LocalFree(lp);
  return hpal;
}

HPALETTE ZRKI_DIB_CreatePalette(HDIB hdib)
{
  if (!hdib)
    return NULL;
  SIZE_T size = GlobalSize(hdib);
  LPBITMAPINFOHEADER bi = (LPBITMAPINFOHEADER)GlobalLock(hdib);
  if (!bi)
    return NULL;
  /* the palette is read from the block: it must hold the header and the table */
  HPALETTE hpal = NULL;
  if (size >= sizeof(BITMAPINFOHEADER) && bi->biSize <= size &&
      (unsigned long long)bi->biSize + ZRK_DibTableBytes(bi) <= size)
    hpal = ZRKI_DIB_CreateBIPalette(bi);
  GlobalUnlock(hdib);
  return hpal;
}

BOOL ZRKI_DIB_DeletePalette(HPALETTE hpal)
{
  return DeleteObject(hpal);
}

void ZRKI_DIB_LockPtrs(HDIB hdib, LPBITMAPINFOHEADER *header, RGBQUAD **colors, BYTE **bits)
{
  LPBITMAPINFOHEADER bi = hdib ? (LPBITMAPINFOHEADER)GlobalLock(hdib) : NULL;
  if (!bi) {
    /* nothing is locked: the caller sees NULL pointers */
    if (header) *header = NULL;
    if (colors) *colors = NULL;
    if (bits) *bits = NULL;
    return;
  }
  RGBQUAD *q = (RGBQUAD *)((BYTE *)bi + bi->biSize);
  if (header) *header = bi;
  if (colors) *colors = q;
  if (bits) *bits = (BYTE *)q + ZRKI_DIB_PaletteSize(bi);
}

BOOL ZRKI_DIB_Info(HDIB hdib, LPBITMAPINFOHEADER out)
{
  if (!hdib)
    return FALSE;
  SIZE_T size = GlobalSize(hdib);
  const BITMAPINFOHEADER *bi = (const BITMAPINFOHEADER *)GlobalLock(hdib);
  if (!bi)
    return FALSE;
  /* a block shorter than the header gives what it holds, zeros after it */
  memset(out, 0, sizeof(BITMAPINFOHEADER));
  memcpy(out, bi, size < sizeof(BITMAPINFOHEADER) ? size : sizeof(BITMAPINFOHEADER));
  GlobalUnlock(hdib);
  if (out->biSize != sizeof(BITMAPCOREHEADER)) {
    if (out->biSizeImage == 0)
      out->biSizeImage = (DWORD)(ZRK_DibRowBytes(out->biWidth, out->biBitCount) * (DWORD)out->biHeight);
    if (out->biClrUsed == 0)
      out->biClrUsed = ZRKI_DIB_NumColors(out);
  }
  return TRUE;
}

HDIB ZRKI_DIB_Copy(HDIB hdib)
{
  if (!hdib)
    return NULL;
  const BITMAPINFOHEADER *bi = (const BITMAPINFOHEADER *)GlobalLock(hdib);
  if (!bi)
    return NULL;
  /* the copy trusts biSizeImage, but never reads past the source block */
  SIZE_T size = (SIZE_T)bi->biSize + bi->biSizeImage + ZRKI_DIB_PaletteSize((LPVOID)bi);
  SIZE_T have = GlobalSize(hdib);
  if (size > have)
    size = have;
  HDIB hnew = GlobalAlloc(GMEM_MOVEABLE, size);
  if (!hnew) {
    GlobalUnlock(hdib);
    return NULL;
  }
  void *dst = GlobalLock(hnew);
  if (!dst) {
    GlobalFree(hnew);
    GlobalUnlock(hdib);
    return NULL;
  }
  memcpy(dst, bi, size);
  GlobalUnlock(hnew);
  GlobalUnlock(hdib);
  return hnew;
}
