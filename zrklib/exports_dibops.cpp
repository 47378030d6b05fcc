/* Export frame of the DIB operations (resampling, depth, grey, blend, alpha, frame, cut to
   palette, RLE, 16-to-24, alignment repair): each export passes its arguments to its worker
   unchanged. */
#include "dibops_int.h"

ZRKAPI HDIB ZRK_DIB_Compress(HANDLE h, BOOL r, DWORD c) { return ZRKI_DIB_Compress(h, r, c); }
ZRKAPI DWORD ZRK_DIB_BitsToColors(int b) { return ZRKI_DIB_BitsToColors(b); }
ZRKAPI HDIB ZRK_DIB_FixDIBAlignment(HDIB h) { return ZRKI_DIB_FixDIBAlignment(h); }
ZRKAPI void ZRK_DIB_FixPalette(HDIB h) { ZRKI_DIB_FixPalette(h); }
ZRKAPI HDIB ZRK_DIBConvert16To24(HDIB h, BOOL f) { return ZRKI_DIBConvert16To24(h, f); }
