/* The host library bridge: IMGHOST at run time, and format plug-in DLLs loaded for single
   calls. */
#ifndef HOST_H
#define HOST_H
#include <windows.h>
#include "zrklib.h"

/* Start-up: loads IMGHOST.DLL from the current folder (the program's own then) and calls its
   LIB_InitImageLib with the logo flag; without both message handlers it is freed again. The
   caller repaints the status bars after it. */
void HST_LoadHostLibrary(int logo);
/* After the logo window closed (only when it was shown) */
void HST_FinishHostLibrary(void);
/* The frame's WM_DESTROY and WM_ENDSESSION */
void HST_FreeHostLibrary(void);
BOOL HST_IsLoaded(void);

/* Every message of the frame and of an image window is offered to IMGHOST first: 2 = handled,
   *result holds the answer; 0 otherwise, and always without IMGHOST. */
int HST_FrameMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT *result);
int HST_ImageMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT *result);

/* IMGHOST hears of a window's image being attached or changed, its records freed, and its
   file loaded, saved or renamed; 0 without IMGHOST or the entry */
LRESULT HST_NotifyChange(HWND hwnd);
LRESULT HST_NotifyDelete(HWND hwnd, HDIB hdib);
LRESULT HST_NotifyLoad(HWND hwnd, LPCSTR path);
LRESULT HST_NotifySave(HWND hwnd, LPCSTR path);
LRESULT HST_NotifyRename(HWND hwnd, LPCSTR path);

/* IMGHOST's function (image) plug-ins, for System Information: 0 / NULL without IMGHOST */
WORD    HST_CountFunctionDLLs(void);
HMODULE HST_GetFunctionDLLHandle(WORD index);

/* Each loads the plug-in DLL by its full path, calls its QV_Fmt_Load, QV_Fmt_Save or
   QV_Fmt_Validate with IMGHOST's module first (NULL without IMGHOST) and frees it again; 0
   when the DLL or the export is missing. */
BOOL HST_PluginLoad(LPCSTR dll, LPCSTR file, HDIB *out);
BOOL HST_PluginSave(LPCSTR dll, LPCSTR file, HDIB hdib, WORD colour, WORD compressed, WORD bits);
BOOL HST_PluginValidate(LPCSTR dll, LPCSTR file);

#endif
