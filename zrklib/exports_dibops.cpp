/* Export frame of the DIB operations (resampling, depth, grey, blend, alpha, frame, cut to
   palette, RLE, 16-to-24, alignment repair): each export passes its arguments to its worker
   unchanged. */
#include "dibops_int.h"

// Gives the DIB operations their exported names and hands back whatever each worker returns. No
// state is held here and no handle is checked, locked or freed, so the rules for null handles and
// for who frees a result are set by the workers in dibops_int.h.
ZRKAPI HDIB ZRK_DIB_StretchDIB(HDIB h, int w, int ht) { return ZRKI_DIB_StretchDIB(h, w, ht); }
ZRKAPI HDIB ZRK_DIB_DoubleDIB(HDIB h, int c, int r) { return ZRKI_DIB_DoubleDIB(h, c, r); }
ZRKAPI HDIB ZRK_DIB_HalfDIB(HDIB h) { return ZRKI_DIB_HalfDIB(h); }
ZRKAPI HDIB ZRK_DIB_HQHalfDIB(HDIB h) { return ZRKI_DIB_HQHalfDIB(h); }
ZRKAPI HDIB ZRK_DIB_HalfSDIB8(HDIB h) { return ZRKI_DIB_HalfSDIB8(h); }
ZRKAPI HDIB ZRK_DIB_QuarterSDIB8(HDIB h) { return ZRKI_DIB_QuarterSDIB8(h); }
ZRKAPI BOOL ZRK_DIB_InitHSMatch(HDIB h, LPCSTR path) { return ZRKI_DIB_InitHSMatch(h, path); }
ZRKAPI void ZRK_DIB_ExitHSMatch(void) { ZRKI_DIB_ExitHSMatch(); }
ZRKAPI HDIB ZRK_DIB_HSHQHalfDIB8(HDIB h) { return ZRKI_DIB_HSHQHalfDIB8(h); }
ZRKAPI HDIB ZRK_DIB_HSHQQuarterDIB8(HDIB h) { return ZRKI_DIB_HSHQQuarterDIB8(h); }

ZRKAPI HDIB ZRK_DIB_IncreaseBpp(HDIB h, int b) { return ZRKI_DIB_IncreaseBpp(h, b); }
ZRKAPI HDIB ZRK_DIB_Fade(HDIB a, HDIB b, int t) { return ZRKI_DIB_Fade(a, b, t); }
ZRKAPI HDIB ZRK_DIB_AddAlpha(HDIB h, HDIB a) { return ZRKI_DIB_AddAlpha(h, a); }
ZRKAPI HDIB ZRK_DIB_DIBToGray(HDIB h) { return ZRKI_DIB_DIBToGray(h); }
// The four edge arguments run l, r, t, b, which is not the left, top, right, bottom order of a
// RECT.
ZRKAPI HDIB ZRK_DIB_Frame(HDIB h, int l, int r, int t, int b, int index, const BYTE *bgr)
{
  return ZRKI_DIB_Frame(h, l, r, t, b, index, bgr);
}
ZRKAPI HDIB ZRK_DIB_CutToPalette(HDIB h, HPALETTE p) { return ZRKI_DIB_CutToPalette(h, p); }

ZRKAPI HDIB ZRK_DIB_Compress(HANDLE h, BOOL r, DWORD c) { return ZRKI_DIB_Compress(h, r, c); }
ZRKAPI DWORD ZRK_DIB_BitsToColors(int b) { return ZRKI_DIB_BitsToColors(b); }
ZRKAPI HDIB ZRK_DIB_FixDIBAlignment(HDIB h) { return ZRKI_DIB_FixDIBAlignment(h); }
// Gives back no handle, unlike ZRK_DIB_FixDIBAlignment, so a caller goes on with the h it passed.
ZRKAPI void ZRK_DIB_FixPalette(HDIB h) { ZRKI_DIB_FixPalette(h); }
// The name has no underscore after DIB, and callers bind to exactly this spelling.
ZRKAPI HDIB ZRK_DIBConvert16To24(HDIB h, BOOL f) { return ZRKI_DIBConvert16To24(h, f); }
