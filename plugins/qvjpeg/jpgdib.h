/* DIB and palette helpers of the JPEG/KVX plug-in: the orientation fixes after a decode,
   16-to-24-bit widening, row-order copies of the codec's output and the palette exports.
   A DIB here is a packed DIB in a movable global block (header, colour table, rows bottom-up
   padded to 4 bytes). Orientation codes 0-7: twice the quarter turns clockwise, plus 1 when
   the rows are reversed after the turn. */
#ifndef QVJ_JPGDIB_H
#define QVJ_JPGDIB_H
#include "jpgctx.h"

#ifdef __cplusplus
extern "C" {
#endif
/* Exports 17 to 23 */
HPALETTE BuildFixedPalette(int reds, int greens, int blues);
HGLOBAL  LoadDIBFromRes(HINSTANCE module, LPCSTR name);
HPALETTE BuildPalette(const BITMAPINFO *info);
HGLOBAL  BuildLogPalette(const BITMAPINFO *info);
int      ReturnSystemPaletteEntries(RGBQUAD *out);
WORD     PaletteSize(const void *header);
/* A 16-bit (5-5-5) DIB as a new 24-bit DIB; any other DIB comes back as it is. The source is
   freed when asked, also when the widening fails: then the result is 0 and "Insufficient
   memory available" has been shown. */
HGLOBAL  dibConvert16To24(HGLOBAL dib, BOOL freeSource);
#ifdef __cplusplus
}
#endif

/* Reverses the row order in place: 1, or 0 when the DIB is not usable or no row buffer. */
BOOL    JPG_FlipDib(HGLOBAL dib);
/* Turned by 90, 180 or 270 degrees clockwise (a negative angle counts from 360). */
HGLOBAL JPG_RotateDib(HGLOBAL dib, int angle);
/* Turned by 1, 2 or 3 quarter turns clockwise into a new DIB (the source freed); a 16-bit DIB
   is widened first. When memory is short the (possibly widened) source comes back, or 0 when
   the widening itself failed. */
HGLOBAL JPG_RotateQuarter(HGLOBAL dib, int quarters);
/* Applies an orientation code to a decoded DIB: the turn, then the flip. The DIB that results
   (0 only when a widening failed). */
HGLOBAL JPG_ApplyOrientation(HGLOBAL dib, DWORD orientation);
/* The pixel rows of a locked DIB, NULL for NULL */
BYTE   *JPG_DibBits(BITMAPINFOHEADER *header);
/* A zeroed block of the packed size of the header */
HGLOBAL JPG_AllocDib(const BITMAPINFOHEADER *header);
/* Tests: the next JPG_AllocDib fails as if memory were short */
void    JPG_FailNextAlloc(void);
/* New DIBs from a header (its colour table follows it) and separate rows: the rows in the
   other order, or as they are. 0 when no memory. */
HGLOBAL JPG_CopyDibFlipped(const BITMAPINFOHEADER *header, const BYTE *rows);
HGLOBAL JPG_DibFromParts(const BITMAPINFOHEADER *header, const BYTE *rows);
/* A lossless re-save's orientation: the user's turn and flip applied after the source's own.
   The result replaces the context's ORIENTATION copy (not the stored setting) and is
   returned. */
DWORD   JPG_CombineOrientation(JPG_CONTEXT *ctx);
/* The composition itself: `after` applied to an image already shown with `before`. */
DWORD   JPG_ComposeOrientation(DWORD before, DWORD after);

#endif
