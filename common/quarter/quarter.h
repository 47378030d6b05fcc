/* Quarter-turn kernels: turn the pixel rows of a packed DIB by a quarter, a half or three
   quarters of a turn into a second buffer. They work on raw pixel memory only: the caller
   builds the destination header, copies the colour table, allocates both buffers and gives
   both row lengths. No state, no allocation, no failure.

   Rows are bottom-up (stored row 0 is the bottom row on screen). Pixel x of a row lies at
   bit 7 - x%8 of byte x/8 (1 bit), in the high nibble of byte x/2 for even x (4 bits), or
   at byte x, 3x or 4x (8, 24, 32 bits; the fourth byte travels with its pixel).

   ROT_Rotate90  : destination H wide, W high; source (x, y) goes to (y, W-1-x), a quarter
                   turn clockwise on screen.
   ROT_Rotate180 : destination W wide, H high; (x, y) goes to (W-1-x, H-1-y).
   ROT_Rotate270 : destination H wide, W high; (x, y) goes to (H-1-y, x), a quarter turn
                   counter-clockwise on screen.

   Every destination byte that holds pixels is written whole, with the unused bits of a row's
   last pixel byte zero, so the destination need not be cleared. ROT_Rotate270 also clears the
   last 4 bytes of every destination row; the other two leave the row padding alone. Depths
   other than 1, 4, 8, 24 and 32 write no pixel. The buffers must not overlap. */
#ifndef QUARTER_H
#define QUARTER_H

#include <windows.h>

/* Entry b is b with its bit order reversed (bit 0 <-> 7, 1 <-> 6, 2 <-> 5, 3 <-> 4). */
extern const BYTE ROT_BitReverse[256];

void ROT_Rotate90(const BYTE *src, BYTE *dst, DWORD srcRowBytes, DWORD dstRowBytes,
                  DWORD width, DWORD height, WORD bits);
void ROT_Rotate180(const BYTE *src, BYTE *dst, DWORD srcRowBytes, DWORD dstRowBytes,
                   DWORD width, DWORD height, WORD bits);
void ROT_Rotate270(const BYTE *src, BYTE *dst, DWORD srcRowBytes, DWORD dstRowBytes,
                   DWORD width, DWORD height, WORD bits);

#endif
