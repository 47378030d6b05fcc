/* Temporary definitions of workers that other modules of the library own. Each goes when
   its module lands. */
#include "bridge_int.h"
#include "ed_int.h"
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

/* Replaced by the resampling module (nearest-neighbour stretch; 1, 4, 8, 24 and 32 bits). */
HDIB ZRKI_DIB_StretchDIB(HDIB h, int width, int height)
{
  if (!h || width <= 0 || height <= 0)
    return NULL;
  const BITMAPINFOHEADER *bi = (const BITMAPINFOHEADER *)GlobalLock(h);
  if (!bi)
    return NULL;
  int bpp = bi->biBitCount, sw = bi->biWidth, sh = bi->biHeight;
  if ((bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) || sw <= 0 || sh <= 0) {
    GlobalUnlock(h);
    return NULL;
  }
  DWORD head = bi->biSize + ZRKI_DIB_PaletteSize((LPVOID)bi);
  SIZE_T srcRow = ZRK_WIDTHBYTES((SIZE_T)sw * bpp), dstRow = ZRK_WIDTHBYTES((SIZE_T)width * bpp);
  HDIB out = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, head + dstRow * height);
  if (out) {
    BYTE *o = (BYTE *)GlobalLock(out);
    memcpy(o, bi, head);
    BITMAPINFOHEADER *ob = (BITMAPINFOHEADER *)o;
    ob->biWidth = width;
    ob->biHeight = height;
    ob->biSizeImage = (DWORD)(dstRow * height);
    const BYTE *src = (const BYTE *)bi + head;
    BYTE *dst = o + head;
    for (int j = 0; j < height; j++) {
      const BYTE *s = src + (SIZE_T)((long long)j * sh / height) * srcRow;
      BYTE *d = dst + (SIZE_T)j * dstRow;
      for (int i = 0; i < width; i++) {
        int x = (int)((long long)i * sw / width);
        if (bpp >= 8) {
          memcpy(d + (SIZE_T)i * (bpp / 8), s + (SIZE_T)x * (bpp / 8), bpp / 8);
        } else {
          int per = 8 / bpp, mask = (1 << bpp) - 1;
          int v = (s[x / per] >> ((per - 1 - x % per) * bpp)) & mask;
          d[i / per] |= (BYTE)(v << ((per - 1 - i % per) * bpp));
        }
      }
    }
    GlobalUnlock(out);
  }
  GlobalUnlock(h);
  return out;
}
