/* The host library bridge: IMGHOST at run time, and format plug-in DLLs loaded for single
   calls. The plug-in calls are here; what IMGHOST itself does is still to come, and its
   entries answer as a program without IMGHOST does. */
#ifndef HOST_H
#define HOST_H
#include <windows.h>
#include "zrklib.h"

/* Each loads the plug-in DLL by its full path, calls its QV_Fmt_Load, QV_Fmt_Save or
   QV_Fmt_Validate and frees it again; 0 when the DLL or the export is missing. */
BOOL HST_PluginLoad(LPCSTR dll, LPCSTR file, HDIB *out);
BOOL HST_PluginSave(LPCSTR dll, LPCSTR file, HDIB hdib, WORD colour, WORD compressed, WORD bits);
BOOL HST_PluginValidate(LPCSTR dll, LPCSTR file);

/* Image windows and IMGHOST: every message of an image window is offered first (2 = handled,
   *result holds the answer; 0 otherwise, and always without IMGHOST), and IMGHOST hears of a
   window's image being attached or its records freed. */
int HST_ImageMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT *result);
LRESULT HST_NotifyChange(HWND hwnd);
LRESULT HST_NotifyDelete(HWND hwnd, HDIB hdib);
/* IMGHOST hears of a window's file being loaded, saved or renamed */
LRESULT HST_NotifyLoad(HWND hwnd, LPCSTR path);
LRESULT HST_NotifySave(HWND hwnd, LPCSTR path);
LRESULT HST_NotifyRename(HWND hwnd, LPCSTR path);

/* IMGHOST's start (logo 1 while the logo shows), its finishing call after the logo wait, its
   release at the stop, and its frame message handler (2 = consumed, *result the answer) */
void HST_LoadHostLibrary(int logo);
void HST_FinishHostLibrary(void);
void HST_FreeHostLibrary(void);
int  HST_FrameMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT *result);

#endif
