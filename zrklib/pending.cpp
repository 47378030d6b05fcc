/* Temporary definitions of workers that other modules of the library own. Each goes when
   its module lands. */
#include "bridge_int.h"
#include "dibops_int.h"
#include <string.h>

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
