/* zrklib internals of the display bridge: the workers behind the exports, the per-pixel
   mapping as pure functions over plain rows, and the display-depth seam. */
#ifndef BRIDGE_INT_H
#define BRIDGE_INT_H

#include "zrkint.h"

/* Band buffer of the 3-3-2 painting: a 552-byte header (40-byte 8-bit header and 256 16-bit
   palette indices), then whole rows; at least 8 KB. */
#define ZRK_BAND_HEADER 552
#define ZRK_BAND_MIN    8192

/* Workers. The dither flag and alpha mode that reach ZRKI_DIB_FastPalDibBlt are already
   settled (never -1). */
void     ZRKI_DIB_FastPalDibBlt(HDC hdc, HDIB hdib, HPALETTE hpal, int dither, int alphaMode);
HBITMAP  ZRKI_DIB_BitmapFromDIB(HDIB hdib, HPALETTE hpal, int unused, int dither, int alphaMode);
HDIB     ZRKI_DIB_DIBFromBitmap(HDC hdc, HBITMAP hbm, DWORD compression, WORD bits,
                                HPALETTE hpal, WORD usage);
HPALETTE ZRKI_DIB_GetCurrentPalette(void);
int      ZRKI_DIB_StretchDibBlt(HDC hdc, int x, int y, int w, int h, HDIB hdib,
                                int sx, int sy, int sw, int sh, DWORD rop, UINT usage);
BOOL     ZRKI_DIB_DrawBitmapEx(HDC hdc, int x, int y, HBITMAP hbm, DWORD rop);
void     ZRKI_DIB_DrawBitmap(HDC hdc, HBITMAP hbm, int x, int y, BOOL invert);
void     ZRKI_DIB_StretchBitmap(HDC hdc, HBITMAP hbm, int x, int y, BOOL invert);
HBITMAP  ZRKI_DIB_LoadImage(HINSTANCE module, LPCSTR name);

/* What the export ZRK_DIB_FastPalDibBlt does as a whole: -1 takes the remembered dither flag
   or alpha mode, any other value is remembered; a NULL DC only remembers. Code inside the
   library that paints as an outside caller would (the point editor) calls this. */
void ZRKI_DIB_FastPalDibBltEntry(HDC hdc, HDIB hdib, HPALETTE hpal, int dither, int alphaMode);

/* Display-depth seam, set by tests only: non-zero bits make every depth the bridge asks for
   (a DC's, the screen's now and the start-up snapshot) bits x planes; 0 returns to the real
   values. */
void ZRKI_DIB_SetDepthOverride(int bits, int planes);
int  ZRKI_DIB_DCDepth(HDC hdc);        /* bits per pixel x planes of the DC */
int  ZRKI_DIB_ScreenDepthNow(void);    /* of the screen, asked now */
int  ZRKI_DIB_SnapshotDepth(void);     /* of the screen, as taken at start-up */

/* Per-pixel mapping */
BYTE ZRKI_Index332(int r, int g, int b);
int  ZRKI_DitherLum(int r, int g, int b);               /* 0..253 */
/* M x (lum >> 5), or M x 2 x (lum >> 4) for 16-colour displays */
int  ZRKI_DitherOffset(int row, int col, int lum, BOOL sixteen);
/* 256 zeros, 0..255, 256 times 255: clamp[256 + c + d] */
void ZRKI_BuildClampTable(BYTE clamp[768]);
/* One pixel's blue, green, red (in place) under an alpha display mode; x counts from the
   left, row is the caller's row number. */
void ZRKI_AlphaPixel(BYTE *bgr, int a, int mode, int x, int row);
/* A 32-bit row through the alpha mode into a 24-bit row. */
void ZRKI_AlphaRow(const BYTE *src32, BYTE *dst24, int width, int mode, int row);
/* A 24- or 32-bit row into 3-3-2 indices: optional dither, then (32 bits) the alpha mode,
   then the index. */
void ZRKI_MapRow332(const BYTE *src, int bits, BYTE *dst, int width, int row, BOOL dither,
                    BOOL sixteen, int alphaMode, const BYTE *clamp);
/* The 16-colour table (red, green, blue) and the maps into it */
extern const RGBQUAD g_zrkTable16[16];
BYTE ZRKI_Grey16(int v);                 /* entry 0, 8, 7 or 15 by thresholds 64, 160, 223 */
BYTE ZRKI_Map16(int r, int g, int b);    /* MAP of the top two bits of each channel */
BOOL ZRKI_TableIsGrey(const RGBQUAD *table, int count);
/* An 8-bit row through its colour table into 4-bit pixels of the 16-colour table, dithered,
   two a byte with the left one in the high half. */
void ZRKI_MapRow16(const BYTE *src8, const RGBQUAD *table, int width, int row, BOOL grey,
                   const BYTE *clamp, BYTE *dst4);
/* Band planning: the first buffer size for an image width, and the whole rows a buffer of
   that size holds (0 when not even one fits). */
DWORD ZRKI_BandBufferSize(int width);
int   ZRKI_BandRows(int width, DWORD bufferSize);

/* Widening of 16-bit images (the depth family) */
HDIB ZRKI_DIBConvert16To24(HDIB hdib, BOOL freeInput);

#endif
