/* The Edit menu and the clipboard: Undo, Cut, Copy, Paste, Delete and Paste Palette on the
   active image window, delayed rendering of the copied image, and the enabling of the Edit
   popup. */
#ifndef EDIT_H
#define EDIT_H

#define IDS_EDT_NOMEM_PASTE   8203
#define IDS_EDT_NOMEM_BITMAP  8219
#define IDS_EDT_NOCLIPBOARD   8220
#define IDS_EDT_PASTING_PAL   1368

#ifndef RC_INVOKED
#include <windows.h>
#include "zrklib.h"

/* Commands on an image window (NULL: nothing happens) */
void EDT_Undo(HWND window);
void EDT_Cut(HWND window);
void EDT_Copy(HWND window);
void EDT_Paste(HWND window);
void EDT_Delete(HWND window);
void EDT_PastePalette(HWND window);
/* Enabling of the Edit popup; imageWindow is 1 when an image window that is not a movie,
   sound or music window is active. */
void EDT_InitMenu(HMENU popup, int imageWindow);

/* Clipboard messages of an image window */
void EDT_RenderFormat(HWND window, UINT format);
void EDT_ClipboardDestroyed(void);
/* Frees the three image objects of a record, except those the clipboard is still owed:
   those pass to the clipboard. */
void EDT_ReleaseHandles(HWND window, HDIB dib, HBITMAP bitmap, HPALETTE palette);

/* A new image of `source` mapped onto the palette's colours (1, 4 or 8 bits by the number of
   entries; at most the first 256 are used), dithered with the settings' method. The source
   stays the caller's. NULL after a message when it cannot be made. */
HDIB EDT_MapToPalette(HDIB source, HPALETTE palette, int dither);

/* What the clipboard is owed now (each may be NULL) */
void EDT_GetOwed(HDIB *dib, HBITMAP *bitmap, HPALETTE *palette);

/* Pure: 1 when a CF_DIB block of `size` bytes starting with `header` has a header the paste
   can work from: at least a whole 40-byte header, one plane, a depth of 1, 4, 8, 16, 24 or
   32 bits, a positive width and height, BI_RGB (or RLE8 at 8 bits, RLE4 at 4 bits), a colour
   table of at most 256 entries (at most 2^bits below 16 bits) that the block holds, and a
   padded image of at most the program's size cap. The rows themselves are checked after the
   alignment repair. */
int EDT_CheckClipboardDib(const void *header, SIZE_T size);
#endif

#endif
