/* Silicon Graphics images (type RGB): one or three channels of one byte, verbatim or
   run-length encoded, on reading and on writing. */
#ifndef SGI_H
#define SGI_H

#define IDS_SGI_IMAGENAME   1297
#define IDS_SGI_CREATOR     19212

#ifndef RC_INVOKED
#include <windows.h>
#include "zrklib.h"
#include "fmtio.h"

#define SGI_MAGIC      474
#define SGI_HEADER     512
#define SGI_HEADREAD   108

/* Reader and writer of the registry. The writer stores run-length rows when `compressed`
   is set, else verbatim rows. */
BOOL SGI_Load(LPCSTR file, HDIB *out);
BOOL SGI_Save(LPCSTR file, HDIB hdib, WORD colour, WORD compressed, WORD bits);

/* The reader's core over a file's bytes; reports its own failures. */
BOOL SGI_LoadFromCursor(FMTCURSOR *in, HDIB *out);

/* One encoded row of `len` bytes into `xsize` samples placed `step` bytes apart from `dst`.
   FALSE when a packet would pass xsize samples or the bytes of the row. */
BOOL SGI_DecodeRow(const BYTE *src, size_t len, BYTE *dst, int xsize, int step);
/* Encodes n samples as packets ended by a zero control byte; the bytes made, at most
   n + n / 127 + 2. */
size_t SGI_EncodeRow(const BYTE *src, int n, BYTE *out);

#endif /* RC_INVOKED */
#endif
