/* IMGHOST.DLL, the host image library: it sits beside quorvale.exe, loads the plug-ins, hands
   the format plug-ins' file types to the program and offers the plug-ins the program's
   services. The program loads it at start-up (LIB_* entries, by name); plug-ins import its
   QV_* services through the import library, by ordinal where the service has one and by name
   otherwise. Every entry uses the C calling convention.

   Finding the plug-ins. When the program starts it (LIB_InitImageLib), IMGHOST looks at every
   file "*.DLL" in its own folder, in name order, IMGHOST.DLL itself left out. Each is first
   mapped without running any of its code; a DLL that exports "QV_Fmt_Init" is a format
   plug-in, one that exports "QV_ImgLib_Init" an image plug-in, and only those are then
   loaded for real. Any other DLL is left alone.
   - A format plug-in whose "QV_Fmt_Version" (when exported) is not 1 is skipped. Otherwise
     QV_Fmt_Init(IMGHOST, &info) runs on a zeroed QV_FMTINFO; the plug-in may register types
     itself with QV_RegisterFormat and leaves its last type in the record, which IMGHOST then
     registers unless a type of that id exists already. The plug-in is freed again: the
     program loads it for each load, save or validation of its types.
   - An image plug-in is kept when QV_ImgLib_Version(0x0101, 0, 0) gives 1 and QV_ImgLib_Init
     (0, the frame) succeeds. Its popup ("&Image") goes into the frame's menu bar before the
     Window popup; its command ids are handed out rising from QV_HOST_FIRST_MENU_ID. IMGHOST
     routes to it: WM_INITMENUPOPUP of its popup (MenuInit), WM_MENUSELECT of its ids
     (HelpHandler), WM_COMMAND of its ids and of 4121 and 4122 (MenuHandler), activation and
     destruction of image windows (ImageActivate), WM_CLOSE and WM_QUERYENDSESSION of the
     frame (QueryExit: a 0 keeps the program running) and the frame's WM_DESTROY or the end
     of the session (Exit, then the plug-in is freed).
   Test builds keep their own plug-ins in a folder of their own beside a copy of IMGHOST, so
   a user's program folder holds only the plug-ins that ship. */
#ifndef IMGHOST_H
#define IMGHOST_H

#include <windows.h>
#include "qvhost.h"
#include "qvplugin.h"

#ifdef __cplusplus
#define QVHOST_API extern "C"
#else
#define QVHOST_API
#endif

#define QV_HOST_DLL_NAME       "IMGHOST.DLL"
#define QV_HOST_MENU_TEXT      "&Image"
#define QV_HOST_FIRST_MENU_ID  0x7000
#define QV_HOST_LAST_MENU_ID   0x70FF
/* The product and the version text under which the program and its plug-ins keep their
   settings */
#define QV_HOST_PRODUCT        "Quorvale"
#define QV_HOST_VERSION_TEXT   "3.50"

/* ---- services for the plug-ins (ordinal in brackets where it is fixed) ---------------------
   Each is the matching host-service message sent to the frame. "window" is an image window;
   for any other window the answer is 0 and nothing changes. */
QVHOST_API HGLOBAL   QV_GetHDib(HWND window);                     /* its image, not a copy */
QVHOST_API HGLOBAL   QV_CopyHDib(HWND window);                    /* [16] a copy the caller owns */
QVHOST_API void      QV_SetHDib(HWND window, HGLOBAL dib);        /* [20] the window takes it */
QVHOST_API HPALETTE  QV_GetHPalette(HWND window);                 /* [15] */
QVHOST_API DWORD     QV_GetFlag(HWND window, DWORD mask);          /* 1 when a masked flag is set */
QVHOST_API DWORD_PTR QV_GetInfo(HWND window, DWORD field);         /* IMAGEREC field by id */
QVHOST_API void      QV_SetInfo(HWND window, DWORD field, DWORD_PTR value);
QVHOST_API HWND      QV_GetOwnerWindow(HWND window);               /* [83] owner for dialogs */
QVHOST_API HMENU     QV_ReserveMenu(int count);                    /* (1) a new popup; 0 failure */
QVHOST_API WORD      QV_ReserveMenuId(void);                       /* rising ids; 0 none left */
QVHOST_API void      QV_SetStatusText(LPCSTR text);                /* [36] */
QVHOST_API void      QV_DrawHDib(HDC dc, HGLOBAL dib, HPALETTE palette); /* [43] */
QVHOST_API void      QV_SetThermoRange(WORD minimum, WORD maximum);/* [22] */
QVHOST_API void      QV_OpenThermo(HWND owner, LPCSTR text);       /* [23] */
QVHOST_API void      QV_SetThermoPos(WORD position);               /* [25] */
QVHOST_API void      QV_CloseThermo(void);                         /* [26] */
/* [68] fills each non-NULL buffer of 64 bytes: the product and the settings version */
QVHOST_API void      QV_GetProductInfo(DWORD reserved, LPSTR product, LPSTR version);
QVHOST_API void      QV_RegisterFormat(QV_FMTINFO *info);          /* [34] */
QVHOST_API void      QV_SetDisplayRange(WORD start, WORD end);     /* [28] */
QVHOST_API void      QV_SetDisplayInt(DWORD field, DWORD value);   /* [29] */
QVHOST_API void      QV_SetDisplayString(DWORD field, LPCSTR text);/* [30] */
QVHOST_API void      QV_SetDisplayProgress(WORD stage);            /* [31] */
QVHOST_API void      QV_SetDisplayLong(DWORD field, DWORD value);  /* [32] */
QVHOST_API void      QV_ShowDisplayInfo(void);                     /* [33] */
QVHOST_API void      QV_SetDisplayShow(int flag);                  /* [75] */
/* [46] *typeId: the type (-1 by the file's extension), then the type used. `path` is a
   name, or an empty buffer of MAX_PATH bytes for the Open dialog, which fills it. */
QVHOST_API HGLOBAL   QV_LoadImageFile(int *typeId, LPSTR path);
QVHOST_API int       QV_GetBatchMode(void);                        /* [40] */
QVHOST_API HWND      QV_GetActiveImage(void);                      /* [41] */
QVHOST_API WORD      QV_GetBatchSession(void);                     /* [49] */
/* Any host-service message with its block, sent to the frame; 0 before the program started
   IMGHOST */
QVHOST_API LRESULT   QV_HostService(UINT message, QVMPARAMS *params);

/* ---- entries the program calls, by name -------------------------------------------------- */
typedef void    (*LIBINITIMAGELIBPROC)(HWND frame, HWND mdiClient, int logo);  /* "LIB_InitImageLib" */
typedef void    (*LIBINITFINISHPROC)(void);                     /* "LIB_InitImageLibFinish" */
/* "LIB_MessageHandler" (frame) and "LIB_MDIMessageHandler" (image windows): 2 = handled,
   the message's result in *result */
typedef int     (*LIBMESSAGEHANDLERPROC)(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                                         LRESULT *result);
typedef LRESULT (*LIBMDICHANGEPROC)(HWND window);                  /* "LIB_MDIChangeProc" */
typedef LRESULT (*LIBMDIDELETEPROC)(HWND window, HGLOBAL dib);     /* "LIB_MDIDeleteProc" */
typedef LRESULT (*LIBMDINAMEPROC)(HWND window, LPCSTR file);       /* "LIB_MDIRenameProc",
                                                                      "LIB_MDILoadProc",
                                                                      "LIB_MDISaveProc" */
typedef WORD    (*LIBCOUNTFUNCTIONDLLSPROC)(void);                 /* "LIB_CountFunctionDLLs" */
typedef HMODULE (*LIBGETFUNCTIONDLLPROC)(WORD index);              /* "LIB_GetFunctionDLLHandle" */

#endif
