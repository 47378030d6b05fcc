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

#endif
