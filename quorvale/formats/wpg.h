/* WordPerfect graphics (type WPG, version 1 records): the last bitmap of a file at 1, 4 or
   8 bits on reading; one bitmap with its colour map, as literal packets, on writing. */
#ifndef WPG_H
#define WPG_H

#include <windows.h>
#include "zrklib.h"
#include "fmtio.h"

#define WPG_HEADER 16

/* Reader and writer of the registry */
BOOL WPG_Load(LPCSTR file, HDIB *out);
BOOL WPG_Save(LPCSTR file, HDIB hdib, WORD colour, WORD compressed, WORD bits);

/* The reader's core over a file's bytes; reports its own failures. */
BOOL WPG_LoadFromCursor(FMTCURSOR *in, HDIB *out);

/* Bytes of one stored row: a DIB row for 4 bits, else just the pixels' bytes */
DWORD WPG_RowBytes(int bits, long width);
/* One row as literal packets of at most 127 bytes; the bytes made, at most
   n + n / 127 + 1. */
DWORD WPG_WriteLiteralRow(const BYTE *src, DWORD n, BYTE *out);

#endif
