/* Byte sizes of a packed DIB and of its pixel rows. The browser plug-in and the format
   plug-in both size their blocks by these rules, so the two compute the same sizes.

   DIBImageSize: row bytes by biBitCount (4 -> (biWidth + 1) / 2, 16 -> 2 x biWidth,
   24 -> 3 x biWidth, 32 -> 4 x biWidth, any other depth, 1 and 8 among them -> biWidth),
   rounded up to a multiple of 4, times biHeight. biSizeImage is not consulted.

   PackedDIBSize: biSize (as a 16-bit value) + the colour table (64 bytes for 4 bits, 1,024 for
   8 bits, none for any other depth; biClrUsed is not consulted) + DIBImageSize.

   Both give 0 for a NULL header, and also for a header whose size cannot be had: a negative
   width or height, or a size beyond DIB_SIZE_MAX (which keeps every block addressable on
   both targets and every size inside a 32-bit field). A header of zero width or height has an
   image size of 0 and a packed size of header and table, so callers of PackedDIBSize test
   for 0 before they allocate. */
#ifndef DIBSIZE_H
#define DIBSIZE_H

#include <windows.h>

#define DIB_SIZE_MAX 0x7FFFFFF0u

DWORD DIBImageSize(const BITMAPINFOHEADER *bi);
DWORD PackedDIBSize(const BITMAPINFOHEADER *bi);

#endif
