/* Portable pixmaps (type PPM): grey and colour, text and binary on reading; binary grey (P5)
   and colour (P6) with a maximum value of 255 on writing. */
#ifndef PPM_H
#define PPM_H

#include <windows.h>
#include "zrklib.h"
#include "fmtio.h"

/* Reader and writer of the registry */
BOOL PPM_Load(LPCSTR file, HDIB *out);
BOOL PPM_Save(LPCSTR file, HDIB hdib, WORD colour, WORD compressed, WORD bits);

/* The reader's core over a file's bytes; reports its own failures. */
BOOL PPM_LoadFromCursor(FMTCURSOR *in, HDIB *out);

/* The header text of a written file; its length */
int PPM_FormatHeader(char *out, size_t size, BOOL colour, long width, long height);
/* One written row from the top-down row `src` of `bits` (8 or 24) bits: red, green, blue
   per pixel when colour, else one grey byte per pixel. `table` holds 256 entries (the
   image's colour table padded with black) for 8 bits. The number of bytes made. */
DWORD PPM_EncodeRow(const BYTE *src, int width, int bits, const RGBQUAD *table, BOOL colour,
                    BYTE *out);

#endif
