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

/* Resampling, depth, grey, blend, alpha, frame, cut to palette, RLE, 16-to-24 and alignment
   repair. Each returns a new HDIB that the caller owns, or NULL, unless stated. */
ZRKAPI HDIB  ZRK_DIB_StretchDIB(HDIB hdib, int width, int height);         /* 403 */
ZRKAPI HDIB  ZRK_DIB_DoubleDIB(HDIB hdib, int extraColumn, int extraRow);   /* 404 */
ZRKAPI HDIB  ZRK_DIB_HalfDIB(HDIB hdib);                                    /* 405 */
ZRKAPI HDIB  ZRK_DIB_HQHalfDIB(HDIB hdib);                                  /* 406 */
ZRKAPI HDIB  ZRK_DIB_IncreaseBpp(HDIB hdib, int bits);                      /* 407 */
ZRKAPI HDIB  ZRK_DIB_Fade(HDIB first, HDIB second, int weight);             /* 409: weight 0-16384 */
ZRKAPI HDIB  ZRK_DIB_AddAlpha(HDIB image, HDIB alpha);                      /* 410 */
ZRKAPI HDIB  ZRK_DIB_DIBToGray(HDIB hdib);                                  /* 423 */
/* from a bitmap resource (LoadResource handle) when fromResource is set; compression
   BI_RGB, BI_RLE8 or BI_RLE4 */
ZRKAPI HDIB  ZRK_DIB_Compress(HANDLE hdib, BOOL fromResource, DWORD compression); /* 424 */
ZRKAPI DWORD ZRK_DIB_BitsToColors(int bits);                                /* 425 */
/* the same handle, a reallocated one (continue with it), or NULL (the handle stays valid) */
ZRKAPI HDIB  ZRK_DIB_FixDIBAlignment(HDIB hdib);                            /* 426 */
ZRKAPI void  ZRK_DIB_FixPalette(HDIB hdib);                                 /* 427: in place */
/* bgr: blue, green, red of the frame for 24 and 32 bits; index for 1, 4 and 8 bits */
ZRKAPI HDIB  ZRK_DIB_Frame(HDIB hdib, int left, int right, int top, int bottom,
                           int index, const BYTE *bgr);                     /* 428 */
ZRKAPI HDIB  ZRK_DIB_HalfSDIB8(HDIB hdib);                                  /* 429 */
ZRKAPI HDIB  ZRK_DIB_QuarterSDIB8(HDIB hdib);                               /* 430 */
ZRKAPI BOOL  ZRK_DIB_InitHSMatch(HDIB hdib, LPCSTR cachePath);              /* 431 */
ZRKAPI void  ZRK_DIB_ExitHSMatch(void);                                     /* 432 */
ZRKAPI HDIB  ZRK_DIB_HSHQHalfDIB8(HDIB hdib);                               /* 433 */
ZRKAPI HDIB  ZRK_DIB_HSHQQuarterDIB8(HDIB hdib);                            /* 434 */
ZRKAPI HDIB  ZRK_DIB_CutToPalette(HDIB hdib, HPALETTE hpal);                /* 435 */
/* a 16-bit image widened to 24 bits; any other image comes back as the same handle */
ZRKAPI HDIB  ZRK_DIBConvert16To24(HDIB hdib, BOOL freeInput);               /* 437 */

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
