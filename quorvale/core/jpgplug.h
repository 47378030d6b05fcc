/* The format plug-in qvjpeg, which reads and writes the JPG, KVX and KQP types and maps
   images to low display depths. It imports IMGHOST's services, so it is bound only while
   IMGHOST is loaded: from IMGHOST's own folder, its helpers taken by ordinal. Unbound, every
   call here fails quietly and the three types stay unavailable. */
#ifndef JPGPLUG_H
#define JPGPLUG_H
#include <windows.h>
#include "zrklib.h"

#define QV_JPEG_DLL_NAME "qvjpeg.dll"

/* Loads qvjpeg.dll from `folder` (IMGHOST's); FALSE when it is missing or lacks a helper */
BOOL JPP_Bind(LPCSTR folder);
void JPP_Unbind(void);
BOOL JPP_IsBound(void);

/* The reader and writer of the JPG, KVX and KQP rows: the plug-in shows its own messages */
BOOL JPP_LoadJPG(LPCSTR file, HDIB *out);
BOOL JPP_SaveJPG(LPCSTR file, HDIB hdib, WORD colour, WORD compressed, WORD bits);
/* The file's compression parameters from its header: `settings` holds the subsampling in
   bits 16-18, luminance quality in 8-15, chrominance quality in 0-7; `type` 2 is progressive.
   0 when unknown (or the plug-in is not bound). */
BOOL JPP_ReturnInfo(LPCSTR path, DWORD *settings, int *type, DWORD *imageBytes, WORD *bits);
/* The comment text of the file loaded last; "" when there is none or no plug-in */
const char *JPP_LastComments(void);
/* A copy of the image mapped to `bits` per pixel; the image itself below 4 bits (not to be
   freed then); NULL when it cannot be made */
HDIB JPP_ColorMapDib(HDIB source, int bits, int repack, HGLOBAL palette);

#endif
