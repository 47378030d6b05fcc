/* zrklib: packed-DIB operations (family DIB, ordinals 400-437). */
#ifndef ZRK_DIB_H
#define ZRK_DIB_H

/* Packed DIB basics */
ZRKAPI WORD     ZRK_DIB_NumColors(LPVOID header);                        /* 400 */
ZRKAPI WORD     ZRK_DIB_PaletteSize(LPVOID header);                      /* 401 */
ZRKAPI HPALETTE ZRK_DIB_CreateBIPalette(LPBITMAPINFOHEADER header);      /* 402 */
ZRKAPI void     ZRK_DIB_LockPtrs(HDIB hdib, LPBITMAPINFOHEADER *header,
                                 RGBQUAD **colors, BYTE **bits);         /* 408 */
ZRKAPI HPALETTE ZRK_DIB_CreatePalette(HDIB hdib);                        /* 411 */
ZRKAPI BOOL     ZRK_DIB_DeletePalette(HPALETTE hpal);                    /* 412 */
ZRKAPI BOOL     ZRK_DIB_Info(HDIB hdib, LPBITMAPINFOHEADER out);         /* 415 */
ZRKAPI HDIB     ZRK_DIB_Copy(HDIB hdib);                                 /* 422 */

/* Display bridge: painting on displays of any depth, device bitmaps and the display palette */
#define ZRK_ALPHA_NONE   0
#define ZRK_ALPHA_HALF   1
#define ZRK_ALPHA_FULL   2
#define ZRK_ALPHA_STRIPE 3
ZRKAPI void     ZRK_DIB_DrawBitmap(HDC hdc, HBITMAP hbm, int x, int y, BOOL invert);      /* 413 */
ZRKAPI void     ZRK_DIB_StretchBitmap(HDC hdc, HBITMAP hbm, int x, int y, BOOL invert);   /* 414 */
ZRKAPI HPALETTE ZRK_DIB_GetCurrentPalette(void);                                         /* 416 */
/* hpal NULL = the display's palette, (HPALETTE)-1 = none; bits 0 = the bitmap's own */
ZRKAPI HDIB     ZRK_DIB_DIBFromBitmap(HDC hdc, HBITMAP hbm, DWORD compression, WORD bits,
                                      HPALETTE hpal, WORD usage);                      /* 417 */
ZRKAPI HBITMAP  ZRK_DIB_BitmapFromDIB(HDIB hdib, HPALETTE hpal, int unused, int dither,
                                      int alphaMode);                                  /* 418 */
ZRKAPI BOOL     ZRK_DIB_DrawBitmapEx(HDC hdc, int x, int y, HBITMAP hbm, DWORD rop);     /* 419 */
ZRKAPI int      ZRK_DIB_StretchDibBlt(HDC hdc, int x, int y, int w, int h, HDIB hdib,
                                      int sx, int sy, int sw, int sh, DWORD rop,
                                      UINT usage);                                     /* 420 */
/* dither or alpha -1 = the remembered value; other values are remembered; a NULL DC only
   remembers. The caller selects and realizes the image's palette in the DC first. */
ZRKAPI void     ZRK_DIB_FastPalDibBlt(HDC hdc, HDIB hdib, HPALETTE hpal, int dither,
                                      int alphaMode);                                  /* 421 */
ZRKAPI HBITMAP  ZRK_DIB_LoadImage(HINSTANCE module, LPCSTR name);                        /* 436 */

#endif
