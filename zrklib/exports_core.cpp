/* Export frame of the packed-DIB basics, the error method, the background pump, CRC-32 and
   the triangle transform: each export passes its arguments to its worker unchanged. */
#include "zrkint.h"

ZRKAPI WORD ZRK_DIB_NumColors(LPVOID h) { return ZRKI_DIB_NumColors(h); }
ZRKAPI WORD ZRK_DIB_PaletteSize(LPVOID h) { return ZRKI_DIB_PaletteSize(h); }
ZRKAPI HPALETTE ZRK_DIB_CreateBIPalette(LPBITMAPINFOHEADER h) { return ZRKI_DIB_CreateBIPalette(h); }
ZRKAPI void ZRK_DIB_LockPtrs(HDIB d, LPBITMAPINFOHEADER *h, RGBQUAD **c, BYTE **b) { ZRKI_DIB_LockPtrs(d, h, c, b); }
ZRKAPI HPALETTE ZRK_DIB_CreatePalette(HDIB d) { return ZRKI_DIB_CreatePalette(d); }
ZRKAPI BOOL ZRK_DIB_DeletePalette(HPALETTE p) { return ZRKI_DIB_DeletePalette(p); }
ZRKAPI BOOL ZRK_DIB_Info(HDIB d, LPBITMAPINFOHEADER out) { return ZRKI_DIB_Info(d, out); }
ZRKAPI HDIB ZRK_DIB_Copy(HDIB d) { return ZRKI_DIB_Copy(d); }

ZRKAPI void ZRK_EVT_StartBackground(ZRKBACKGROUNDPROC p) { ZRKI_EVT_StartBackground(p); }
ZRKAPI void ZRK_EVT_StopBackground(void) { ZRKI_EVT_StopBackground(); }
ZRKAPI BOOL ZRK_EVT_Background(void) { return ZRKI_EVT_Background(); }

ZRKAPI void ZRK_ERR_SetErrorMethod(ZRKERRORMETHOD m) { ZRKI_ERR_SetErrorMethod(m); }
ZRKAPI int ZRK_ERR_Error(HWND o, LPCSTR t, LPCSTR c, UINT s) { return ZRKI_ERR_Error(o, t, c, s); }
ZRKAPI int ZRK_ERR_ErrorID(HINSTANCE m, int k, UINT id) { return ZRKI_ERR_ErrorID(m, k, id); }

ZRKAPI DWORD ZRK_CRC_ProcessBuffer(const DWORD *t, DWORD crc, const void *b, DWORD n)
{
  return ZRKI_CRC_ProcessBuffer(t, crc, b, n);
}

/* The transform does its whole work in the export. The source triangle must not be
   degenerate; the result is then not a number or infinite. */
ZRKAPI void ZRK_CT_Transform(double x, double y, double *outX, double *outY,
                             const double *s, const double *t)
{
  double d1x = s[2] - s[0], d1y = s[3] - s[1];
  double d2x = s[4] - s[0], d2y = s[5] - s[1];
  double px = x - s[0], py = y - s[1];
  double b = (py * d1x - px * d1y) / (d2y * d1x - d2x * d1y);
  double a = (d1x == 0.0) ? (py - b * d2y) / d1y : (px - b * d2x) / d1x;
  *outX = t[0] + a * (t[2] - t[0]) + b * (t[4] - t[0]);
  *outY = t[1] + a * (t[3] - t[1]) + b * (t[5] - t[1]);
}
