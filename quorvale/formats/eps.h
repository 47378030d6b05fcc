/* The EPS writer: a packed DIB as Encapsulated PostScript with the pixels as ASCII hex. */
#ifndef EPS_H
#define EPS_H

#define IDS_EPS_BADDEPTH 20998

#ifndef RC_INVOKED
#include <windows.h>
#include "zrklib.h"

/* colour non-zero: colour output (colorimage), 0: grey output (image) */
BOOL EPS_Save(LPCSTR file, HDIB hdib, WORD colour, WORD compressed, WORD bits);

/* Fills one data line for DIB row `row` (digits only, no line end); the number of digits.
   out holds at least 6 x width + 2 characters. */
DWORD EPS_EncodeRow(const BYTE *row, int width, int bits, BOOL colour, const RGBQUAD *table,
                    int colours, char *out);

#endif /* RC_INVOKED */
#endif
