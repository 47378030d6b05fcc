/* Temporary definitions of workers that other modules of the library own. Each goes when
   its module lands. */
#include "bridge_int.h"
#include <string.h>

/* Replaced by the depth module (16-to-24 widening). */
HDIB ZRKI_DIBConvert16To24(HDIB hdib, BOOL freeInput)
{
  if (!hdib)
    return NULL;
  const BITMAPINFOHEADER *bi = (const BITMAPINFOHEADER *)GlobalLock(hdib);
  if (!bi)
    return NULL;
  if (bi->biBitCount != 16) {
    GlobalUnlock(hdib);
    return hdib;
  }
  int w = bi->biWidth, h = bi->biHeight;
  DWORD srcRow = (DWORD)ZRK_WIDTHBYTES((DWORD)w * 16);
  DWORD dstRow = (DWORD)ZRK_WIDTHBYTES((DWORD)w * 24);
  HDIB out = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(BITMAPINFOHEADER) + (SIZE_T)dstRow * h);
  if (out) {
    BITMAPINFOHEADER *ob = (BITMAPINFOHEADER *)GlobalLock(out);
    memcpy(ob, bi, sizeof(BITMAPINFOHEADER));
    ob->biSize = sizeof(BITMAPINFOHEADER);
    ob->biBitCount = 24;
    ob->biSizeImage = dstRow * (DWORD)h;
    ob->biClrUsed = 0;
    const BYTE *src = (const BYTE *)bi + bi->biSize + ZRKI_DIB_PaletteSize((LPVOID)bi);
    BYTE *dst = (BYTE *)(ob + 1);
    for (int y = 0; y < h; y++) {
      const BYTE *s = src + (SIZE_T)y * srcRow;
      BYTE *d = dst + (SIZE_T)y * dstRow;
      for (int x = 0; x < w; x++) {
        int v = s[2 * x] | (s[2 * x + 1] << 8);
        d[3 * x] = (BYTE)((v & 31) << 3);
        d[3 * x + 1] = (BYTE)(((v >> 5) & 31) << 3);
        d[3 * x + 2] = (BYTE)(((v >> 10) & 31) << 3);
      }
    }
    GlobalUnlock(out);
  }
  GlobalUnlock(hdib);
  if (freeInput)
    GlobalFree(hdib);
  return out;
}
