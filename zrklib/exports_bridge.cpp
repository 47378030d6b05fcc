/* Export frame of the display bridge: each export passes its arguments to its worker
   unchanged; ZRK_DIB_FastPalDibBlt first settles the remembered dither flag and alpha mode. */
#include "bridge_int.h"

// Gives the display bridge its exported entry points for drawing DIBs and bitmaps and for
// converting one into the other. Nothing is checked or kept here, so results and failure values
// are those of the workers declared in bridge_int.h.
ZRKAPI void ZRK_DIB_FastPalDibBlt(HDC hdc, HDIB d, HPALETTE p, int dither, int alpha)
{
  ZRKI_DIB_FastPalDibBltEntry(hdc, d, p, dither, alpha);
}
// The `unused` argument is still forwarded, which keeps dither and alpha in fourth and fifth place
// for callers.
ZRKAPI HBITMAP ZRK_DIB_BitmapFromDIB(HDIB d, HPALETTE p, int unused, int dither, int alpha)
{
  return ZRKI_DIB_BitmapFromDIB(d, p, unused, dither, alpha);
}
ZRKAPI HDIB ZRK_DIB_DIBFromBitmap(HDC hdc, HBITMAP b, DWORD comp, WORD bits, HPALETTE p, WORD use)
{
  return ZRKI_DIB_DIBFromBitmap(hdc, b, comp, bits, p, use);
}
ZRKAPI HPALETTE ZRK_DIB_GetCurrentPalette(void) { return ZRKI_DIB_GetCurrentPalette(); }
ZRKAPI int ZRK_DIB_StretchDibBlt(HDC hdc, int x, int y, int w, int h, HDIB d, int sx, int sy,
                                 int sw, int sh, DWORD rop, UINT use)
{
  return ZRKI_DIB_StretchDibBlt(hdc, x, y, w, h, d, sx, sy, sw, sh, rop, use);
}
ZRKAPI BOOL ZRK_DIB_DrawBitmapEx(HDC hdc, int x, int y, HBITMAP b, DWORD rop)
{
  return ZRKI_DIB_DrawBitmapEx(hdc, x, y, b, rop);
}
// The bitmap comes before the position here, while ZRK_DIB_DrawBitmapEx takes x and y first.
ZRKAPI void ZRK_DIB_DrawBitmap(HDC hdc, HBITMAP b, int x, int y, BOOL inv) { ZRKI_DIB_DrawBitmap(hdc, b, x, y, inv); }
ZRKAPI void ZRK_DIB_StretchBitmap(HDC hdc, HBITMAP b, int x, int y, BOOL inv) { ZRKI_DIB_StretchBitmap(hdc, b, x, y, inv); }
ZRKAPI HBITMAP ZRK_DIB_LoadImage(HINSTANCE m, LPCSTR name) { return ZRKI_DIB_LoadImage(m, name); }
