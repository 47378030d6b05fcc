/* Two plain interchange formats: GEN (a size line, then raw 24-bit rows) and HEX (tagged
   text with the pixels as hex or binary digits). */
#ifndef GENHEX_H
#define GENHEX_H

#define IDS_HEX_BADTAGNAME     9216
#define IDS_HEX_BADTAG         9218
#define IDS_HEX_BADTYPE        9219
#define IDS_HEX_BADBINARY      9220
#define IDS_HEX_NOOCTAL        9221
#define IDS_HEX_BADHEXDIGIT    9222
#define IDS_HEX_BADWIDTH       9223
#define IDS_HEX_BADHEIGHT      9224
#define IDS_HEX_BITSTOOSMALL   9225
#define IDS_HEX_BADBITS        9226
#define IDS_HEX_MAPAT24        9227
#define IDS_HEX_BADMAPVALUE    9229
#define IDS_HEX_NOWIDTH        9230
#define IDS_HEX_NOHEIGHT       9231
#define IDS_HEX_TAG_WIDTH      20224
#define IDS_HEX_TAG_HEIGHT     20225
#define IDS_HEX_TAG_BITS       20226
#define IDS_HEX_TAG_COLORMAP   20227
#define IDS_HEX_TAG_IMAGE      20228

#ifndef RC_INVOKED
#include <windows.h>
#include "zrklib.h"
#include "fmtio.h"

BOOL GEN_Load(LPCSTR file, HDIB *out);
BOOL GEN_Save(LPCSTR file, HDIB hdib, WORD colour, WORD compressed, WORD bits);
BOOL HEX_Load(LPCSTR file, HDIB *out);
BOOL HEX_Save(LPCSTR file, HDIB hdib, WORD colour, WORD compressed, WORD bits);

/* The readers over bytes already in memory (the same checks and messages) */
BOOL GEN_LoadFromCursor(FMTCURSOR *in, HDIB *out);
BOOL HEX_LoadFromCursor(FMTCURSOR *in, HDIB *out);

/* Data types of a HEX tag */
#define HEX_TYPE_BINARY  1
#define HEX_TYPE_OCTAL   2
#define HEX_TYPE_DECIMAL 3
#define HEX_TYPE_HEX     4

#endif /* RC_INVOKED */
#endif
