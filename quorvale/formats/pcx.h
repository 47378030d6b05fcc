/* ZSoft PC Paintbrush files (types PCX and PCC). */
#ifndef PCX_H
#define PCX_H

#define IDS_PCX_OVERRUN    18176
#define IDS_PCX_CANTSAVE   21015

#ifndef RC_INVOKED
#include <windows.h>
#include "zrklib.h"
#include "fmtio.h"

/* Reader of both types and writer of the PCX type */
BOOL PCX_Load(LPCSTR file, HDIB *out);
BOOL PCX_Save(LPCSTR file, HDIB hdib, WORD colour, WORD compressed, WORD bits);

/* The reader over the whole file's bytes (the same checks and messages as PCX_Load) */
BOOL PCX_LoadFromCursor(FMTCURSOR *in, HDIB *out);

/* Run-length codes one scan line of n bytes into out (at least 2n bytes); the bytes written */
DWORD PCX_EncodeRow(const BYTE *line, DWORD n, BYTE *out);

#endif /* RC_INVOKED */
#endif
