/* Byte sizes of a packed DIB and of its pixel rows by the plug-ins' own rule, a variant of
   the one bitmap geometry (dibgeom.h). The browser plug-in and the format plug-in both size
   their blocks by it, so the two compute the same sizes.

   DIBImageSize: the geometry's padded row (ZRK_DibRowBytes) at 4, 16, 24 and 32 bits; any
   other depth, 1 and 8 among them, counts one byte a pixel (biWidth rounded up to a multiple
   of 4) -- where the rule departs from the geometry; times biHeight. biSizeImage is not
   consulted.

   PackedDIBSize: biSize (as a 16-bit value) + the colour table (64 bytes for 4 bits, 1,024 for
   8 bits, none for any other depth; biClrUsed is not consulted) + DIBImageSize.

   Both give 0 for a NULL header, and also for a header whose size cannot be had: a negative
   width or height, or a size beyond the geometry's image cap ZRK_DIB_MAXBYTES. A header of
   zero width or height has an image size of 0 and a packed size of header and table, so
   callers of PackedDIBSize test for 0 before they allocate. */
#ifndef DIBSIZE_H
#define DIBSIZE_H

#include <windows.h>

DWORD DIBImageSize(const BITMAPINFOHEADER *bi);
DWORD PackedDIBSize(const BITMAPINFOHEADER *bi);

#endif
