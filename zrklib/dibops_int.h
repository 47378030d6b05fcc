/* zrklib internals of the DIB operations: resampling, depth, grey, blend, alpha, frame,
   cut to palette, RLE, 16-to-24 and alignment repair. The workers work on whole rows of
   plain buffers; the HDIB handling is a thin layer around them. */
#ifndef DIBOPS_INT_H
#define DIBOPS_INT_H

#include "zrkint.h"
#include "palmatch.h"
#include "dibgeom.h"

/* Depths (ZRK_D*), the size cap (ZRK_DIB_MAXBYTES), row sizes and the checked view of an
   image (ZRKDIBVIEW, ZRK_DibView) are the geometry's, in dibgeom.h. */

/* A zero-filled moveable block with the header `hdr` (its width, height and bit count decide
   the size, its colour count the table), biSizeImage set; locked into `v`. NULL when the size
   is out of range or memory runs out. */
HDIB ZRKI_DibCreate(const BITMAPINFOHEADER *hdr, ZRKDIBVIEW *v);
/* The colour table widened to 256 entries; indices beyond the table read black. */
void ZRKI_DibFullTable(const ZRKDIBVIEW *v, RGBQUAD out[256]);
/* Work memory of a computed size; NULL beyond the size cap or without memory */
void *ZRKI_TempAlloc(unsigned long long bytes);
void ZRKI_TempFree(void *p);

/* One row of pixels as blue, green, red, fourth byte (four bytes a pixel): palette images
   through `table` (256 entries), 24-bit pixels with 0 as the fourth byte. */
void ZRKI_RowToBGRA(const BYTE *row, int width, int bpp, const RGBQUAD *table, BYTE *out);
/* One row spread to one byte per pixel (1-, 4- and 8-bit indices) */
void ZRKI_RowToIndices(const BYTE *row, int width, int bpp, BYTE *out);

/* Grey level by the library's integer shifts (white 253, black 0) */
BYTE ZRKI_Gray(int red, int green, int blue);

/* ---- RLE rows ---- */
/* Decoding results */
#define ZRK_RLE_ROW   1     /* row done at an end of line */
#define ZRK_RLE_END   2     /* row done at an end of bitmap: the rows after it are 0 */
#define ZRK_RLE_BAD   0     /* corrupt: a run past the row or data past the end */
/* Decodes one row from the cursor *pp (never read at or past `end`) into `row` of rowBytes
   bytes, which it first clears; on success *pp is past the row's codes. */
int ZRKI_RLE8_DecodeRow(const BYTE **pp, const BYTE *end, BYTE *row, DWORD rowBytes);
int ZRKI_RLE4_DecodeRow(const BYTE **pp, const BYTE *end, BYTE *row, DWORD rowBytes);
/* Encodes one row into `out` (at most `cap` bytes), end of line included; the number of bytes
   written, or 0 when `cap` is too small. RLE8 codes all rowBytes bytes; RLE4 codes `width`
   pixels. */
DWORD ZRKI_RLE8_EncodeRow(const BYTE *row, DWORD rowBytes, BYTE *out, DWORD cap);
DWORD ZRKI_RLE4_EncodeRow(const BYTE *row, int width, BYTE *out, DWORD cap);

/* ---- workers behind the exports ---- */
HDIB  ZRKI_DIB_StretchDIB(HDIB h, int width, int height);
HDIB  ZRKI_DIB_DoubleDIB(HDIB h, int extraColumn, int extraRow);
HDIB  ZRKI_DIB_HalfDIB(HDIB h);
HDIB  ZRKI_DIB_HQHalfDIB(HDIB h);
HDIB  ZRKI_DIB_HalfSDIB8(HDIB h);
HDIB  ZRKI_DIB_QuarterSDIB8(HDIB h);
BOOL  ZRKI_DIB_InitHSMatch(HDIB h, LPCSTR cachePath);
void  ZRKI_DIB_ExitHSMatch(void);
HDIB  ZRKI_DIB_HSHQHalfDIB8(HDIB h);
HDIB  ZRKI_DIB_HSHQQuarterDIB8(HDIB h);
/* The HS match table while one is built (65,536 bytes), else NULL */
const BYTE *ZRKI_DIB_HSMatchTable(void);

HDIB  ZRKI_DIB_IncreaseBpp(HDIB h, int bits);
HDIB  ZRKI_DIB_DIBToGray(HDIB h);
HDIB  ZRKI_DIB_Fade(HDIB first, HDIB second, int weight);
HDIB  ZRKI_DIB_AddAlpha(HDIB image, HDIB alpha);
HDIB  ZRKI_DIB_Frame(HDIB h, int left, int right, int top, int bottom, int index, const BYTE *bgr);
HDIB  ZRKI_DIB_CutToPalette(HDIB h, HPALETTE hpal);

HDIB  ZRKI_DIB_Compress(HANDLE h, BOOL fromResource, DWORD compression);
DWORD ZRKI_DIB_BitsToColors(int bits);
HDIB  ZRKI_DIB_FixDIBAlignment(HDIB h);
void  ZRKI_DIB_FixPalette(HDIB h);
HDIB  ZRKI_DIBConvert16To24(HDIB h, BOOL freeInput);

#endif
