/* zrklib: the OS type the library branches on. Tests inject a version through the seam,
   because Wine always reports a modern Windows NT. */
#ifndef ZRKOS_H
#define ZRKOS_H
#include <windows.h>

int ZRKI_MD_GetOS(void);
/* OS type from the values GetVersionEx reports */
int ZRKI_MD_OSTypeFromVersion(DWORD platformId, DWORD major, DWORD minor);
/* Test seam: non-zero forces the OS type; 0 returns to the real one. */
void ZRKI_MD_SetOSOverride(int osType);
void ZRKI_MakeSystemBrushes(void);
void ZRKI_DeleteSystemBrushes(void);

#endif
