/* Macintosh PICT files (type PCT): the first bitmap or pixel map of the picture as a 24-bit
   image. */
#ifndef PCT_H
#define PCT_H

#define IDS_PCT_NOMEMORY      7936
#define IDS_PCT_CANTOPEN      7937
#define IDS_PCT_NOVERSION     7938
#define IDS_PCT_BADPICT2      7939
#define IDS_PCT_BADVERSION    7940
#define IDS_PCT_NOBITMAP      7942
#define IDS_PCT_BADPATTERN    7943
#define IDS_PCT_BADROWBYTES   7944
#define IDS_PCT_BADDEPTH      7945
#define IDS_PCT_BADPACKING    7946
#define IDS_PCT_BADROW        7947
#define IDS_PCT_EOF           7948

#ifndef RC_INVOKED
#include <windows.h>
#include "zrklib.h"
#include "fmtio.h"

/* Reader of the registry */
BOOL PCT_Load(LPCSTR file, HDIB *out);

/* The reader over the whole file's bytes (the same checks and messages as PCT_Load) */
BOOL PCT_LoadFromCursor(FMTCURSOR *in, HDIB *out);

#endif /* RC_INVOKED */
#endif
