/* The format plug-in's saving: its save entry and exports, and the plain-JFIF copier. Exports
   use the C calling convention, as IMGHOST and the program call them. */
#ifndef QVJ_JPGSAVE_H
#define QVJ_JPGSAVE_H
#include <windows.h>
#include "qvplugin.h"

#ifdef __cplusplus
extern "C" {
#endif
/* the save entry, of the type qvplugin.h gives it */
QVFMTSAVEFN QV_Fmt_Save;
BOOL    MEM_SaveJPG(BYTE *buffer, DWORD *length, HGLOBAL dib, int presetRow);
BOOL    FOR_SaveJPG(LPCSTR path, HGLOBAL dib, WORD w1, WORD w2, WORD w3);
int     FOR_CopyImageToTempJfif(HWND owner, LPCSTR source, LPCSTR target, BOOL onlyIfNeeded);
#ifdef __cplusplus
}
#endif

/* A JFIF file as it stands (nothing to convert for a plain copy); looks only inside the data */
BOOL JPG_IsPlainJfif(const BYTE *data, DWORD size);

#endif
