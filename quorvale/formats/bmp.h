/* Windows bitmaps (types BMP, DIB and RLE) and clipboard files (type CLP). */
#ifndef BMP_H
#define BMP_H

#define IDS_BMP_ILLEGAL          8251
#define IDS_BMP_UNSUPPORTED      8252
#define IDS_CLP_BADDIBHEADER     8253
#define IDS_CLP_NOBITMAP         8232
#define IDS_CLP_INCOMPATIBLE     8242
#define IDS_FMT_CREATOR_CLPBRD   19201

#ifndef RC_INVOKED
#include <windows.h>
#include "zrklib.h"
#include "fmtio.h"

/* Readers and writer of the registry */
BOOL DIB_Load(LPCSTR file, HDIB *out);
BOOL DIB_Save(LPCSTR file, HDIB hdib, WORD colour, WORD compressed, WORD bits);
BOOL CLP_Load(LPCSTR file, HDIB *out);

/* Reads the file and information headers and the colour table from the cursor, and leaves
   the cursor at the pixel data. A block of header and colour table, or NULL when the headers
   are short, of another size, or their table lies past the data. */
HDIB DIB_ReadHeader(FMTCURSOR *in, DWORD *headerSize);
/* Writes the 14-byte file header and the packed DIB; a partly written file is removed. */
BOOL DIB_WriteFile(LPCSTR file, HDIB hdib);

/* What the BMP and CLP readers share: the header fields an image can be built from (0 when
   usable, else IDS_BMP_ILLEGAL for a top-down, empty or malformed header,
   IDS_BMP_UNSUPPORTED for a coding other than plain rows or the run-length coding of its
   depth, and IDS_FMT_NOTLEGALDIB for a colour count the depth cannot have); the load information at the start (creator text `creatorId`) and once the header
   is known; and the last steps of a load, which decode run-length rows, pad the rows and
   mend the table. DIB_FinishLoad takes `h` over and gives the image, or NULL after
   `decodeFailId` (none when 0) when the rows cannot be decoded. */
WORD DIB_CheckHeader(const BITMAPINFOHEADER &bi);
void DIB_BeginLoadInfo(UINT creatorId);
void DIB_ShowLoadInfo(const BITMAPINFOHEADER &bi);
HDIB DIB_FinishLoad(HDIB h, WORD decodeFailId);

/* The cores under the file glue: a bitmap file's bytes to an image, and a clipboard file's
   bytes to an image. Each reports its own failures. */
BOOL DIB_LoadFromCursor(FMTCURSOR *in, HDIB *out);
BOOL CLP_LoadFromCursor(FMTCURSOR *in, HDIB *out);

#endif /* RC_INVOKED */
#endif
