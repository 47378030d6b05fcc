/* Packed-DIB helpers of the browser plug-in. Every image is one moveable global block: a
   40-byte BITMAPINFOHEADER, the colour table, then the rows bottom-up, each padded to 4
   bytes. The byte sizes (DIBImageSize, PackedDIBSize) are the rules the JPEG plug-in uses
   too (dibsize.h); everything here is a plain function without state. */
#ifndef NPK_PACKDIB_H
#define NPK_PACKDIB_H
#include <windows.h>
#include "dibsize.h"

/* Colour-table entries a depth has room for in a block of PackedDIBSize: 16 at 4 bits, 256
   at 8 bits, none at any other depth. */
int DIBTableRoom(const BITMAPINFOHEADER *bi);
/* Moveable, zero-filled memory of PackedDIBSize bytes; NULL when that fails, when the size
   cannot be had, and for 1-bit headers (the shared size rule leaves their colour table
   out, so their rows would run past the block). */
HGLOBAL AllocPackedDIB(const BITMAPINFOHEADER *bi);
/* The low 16 bits of biClrUsed when it is not 0; else 2, 16 or 256 for 1, 4 or 8 bits;
   else 0. NULL gives 0. */
WORD DIBNumColors(const BITMAPINFOHEADER *bi);
DWORD DIBPaletteSize(const BITMAPINFOHEADER *bi);
/* A locked DIB's colour table (after biSize bytes) and pixel rows (after the table) */
RGBQUAD *DIBColorTable(void *dib);
BYTE *DIBBits(void *dib);
/* Fills a block made by AllocPackedDIB: the 40 header bytes, then the colour table from
   the palette record (its entries become blue, green, red, 0) or else from the quads (the
   header's biClrUsed of them). The count is held to what the depth has room for, and the
   header's biClrUsed says what was written, so the rows always lie inside the block. */
void InitPackedDIB(void *target, const BITMAPINFOHEADER *source, const LOGPALETTE *palette,
                   const RGBQUAD *quads);

/* GDI palettes from colour tables and back; NULL / FALSE when there is nothing to build. */
HPALETTE PaletteFromRGBQuads(const RGBQUAD *quads, int count);
HPALETTE PaletteFromDIB(const void *dib);
/* Up to 256 entries of the palette into quads as red, green, blue (the reserved bytes are
   left as they were); their number into *count when given. */
BOOL RGBQuadsFromPalette(HPALETTE palette, RGBQUAD *quads, DWORD *count);

/* Draws the part `area` (device coordinates) of the DIB, whose top-left lies at
   (-xOffset, -yOffset): the offsets are the scroll positions. With a palette for 8 bits or
   fewer, it is selected as a background palette for the drawing. */
void PaintDIB(HDC dc, HGLOBAL dib, HPALETTE palette, const RECT *area, int xOffset, int yOffset);
/* Stretches the source rectangle of the DIB (all of it when NULL) onto the destination. */
void StretchPaintDIB(HDC dc, HGLOBAL dib, HPALETTE palette, const RECT *source, const RECT *dest);
/* Selects and realizes the palette in the window's context (as a background palette when
   asked), then puts the previous one back. 1 when any entry changed; 0 when none did, when
   there is no palette or context, or when the realization failed. */
BOOL RealizeWindowPalette(HWND hwnd, HPALETTE palette, BOOL background);

/* The BMP file header and info header of the DIB, then its colour table (from the palette
   record, else the quads as they are). 1, or 0 when a write failed (later parts are not
   written). */
BOOL WriteBMPHeaders(HANDLE file, const BITMAPINFOHEADER *bi, const LOGPALETTE *palette, const RGBQUAD *quads);

#endif
