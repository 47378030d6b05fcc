/* IFF interleaved bitmaps (FORM ILBM): the reader of the IFF and LBM types (1 to 8 planes
   with a colour map, hold-and-modify, extra-half-brite, 24 planes, uncompressed or
   ByteRun1) and the writer of uncompressed 24-plane files. */
#ifndef IFF_H
#define IFF_H

#define IDS_IFF_NOIMAGE  8193
#define IDS_IFF_ACBM     8208
#define IDS_IFF_CREATOR  19210

#ifndef RC_INVOKED
#include <windows.h>
#include "zrklib.h"
#include "fmtio.h"

/* Reader and writer of the registry; the writer takes 24-bit images only and uses neither
   the colour nor the compressed word. */
BOOL IFF_Load(LPCSTR file, HDIB *out);
BOOL IFF_Save(LPCSTR file, HDIB hdib, WORD colour, WORD compressed, WORD bits);

/* --- The cores under the file glue --- */

/* The bytes of one plane row: pixel x in bit 7 - x % 8 of byte x / 8, rows kept to whole
   16-bit words. */
inline size_t IFF_PlaneRowBytes(unsigned width) { return ((size_t)width + 15) / 16 * 2; }

/* The reader over a whole file in memory (the same checks and messages as IFF_Load). */
BOOL IFF_LoadFromCursor(FMTCURSOR *in, HDIB *out);

/* ByteRun1: unpacks one plane row of exactly `rowBytes` bytes from the cursor. */
#define IFF_UNPACK_OK      0
#define IFF_UNPACK_OVERRUN 1   /* a run passes the end of the row */
#define IFF_UNPACK_SHORT   2   /* the data end before the row is full */
int IFF_UnpackRow(FMTCURSOR *in, BYTE *dst, size_t rowBytes);

/* Planar to chunky for a whole row: bit p of chunky byte x is pixel x's bit in plane p, for
   `count` planes (1 to 8). `chunky` receives rowBytes x 8 bytes. */
void IFF_PlanesToChunky(const BYTE *const *planes, int count, size_t rowBytes, BYTE *chunky);
/* 24 planes (red bits 0-7, green 8-15, blue 16-23, least significant first) to `width`
   blue-green-red pixels. */
void IFF_PlanesToBgr(const BYTE *const *planes, int width, BYTE *bgr);
/* Hold-and-modify: a row of chunky values of `planes` planes (3 to 8) to blue-green-red
   pixels. `map` holds `mapCount` entries 0x00RRGGBB already cut to planes - 2 bits each. */
void IFF_ExpandHam(const BYTE *chunky, int width, int planes, const DWORD *map, int mapCount,
                   BYTE *bgr);
/* Chunky to planar for the writer: `width` blue-green-red pixels to 24 plane rows of
   `rowBytes` bytes each, one after the other; unused bits are 0. */
void IFF_BgrToPlanes(const BYTE *bgr, int width, size_t rowBytes, BYTE *planes);

#endif /* RC_INVOKED */
#endif
