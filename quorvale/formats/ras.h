/* Sun raster files (type RAS): 1, 8 and 24 bits, plain or byte-encoded, with or without a
   colour map, on reading; plain files of 1, 8 and 24 bits on writing. */
#ifndef RAS_H
#define RAS_H

#define IDS_RAS_IGNOREMAP24    8241
#define IDS_RAS_CREATOR        19213

#ifndef RC_INVOKED
#include <windows.h>
#include "zrklib.h"
#include "fmtio.h"

#define RAS_MAGIC   0x59A66A95u
#define RAS_HEADER  32

/* Reader and writer of the registry */
BOOL RAS_Load(LPCSTR file, HDIB *out);
BOOL RAS_Save(LPCSTR file, HDIB hdib, WORD colour, WORD compressed, WORD bits);

/* The reader's core over a file's bytes; reports its own failures and asks its question. */
BOOL RAS_LoadFromCursor(FMTCURSOR *in, HDIB *out);

/* Bytes of one file row: rows are padded to 16 bits */
DWORD RAS_RowBytes(int bits, long width);

#endif /* RC_INVOKED */
#endif
