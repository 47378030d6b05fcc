/* Entry points of modules that are not built yet, declared as those modules will offer them.
   The frame dispatches to them; pending.cpp holds minimal stand-ins so the program links.
   A module that lands moves its group into its own header (included from here in place of
   the group) and deletes its stand-ins from pending.cpp. */
#ifndef PENDING_H
#define PENDING_H
#include <windows.h>
#include "zrklib.h"
#include "fmt.h"
#include "host.h"

/* ---- the image window module ---- */
#define IMF_MODIFIED   0x0001
#define IMF_UNTITLED   0x0002
#define IMF_COLOR      0x0004
#define IMF_MOVIE      0x0040
#define IMF_SOUND      0x0200
#define IMF_MUSIC      0x0400
#define IMW_FLAGS      0
#define IMW_BITCOUNT   24
#define IMW_COMPRESSED 28
#define IMW_TYPE       32
#define IMW_FILESIZE   52
LRESULT CALLBACK MainWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
DWORD IMW_GetField(HWND window, DWORD field);
int   IMW_TestFlag(HWND window, DWORD mask);
void  IMW_SetFlag(HWND window, DWORD mask, int on);
HDIB  IMW_GetHDib(HWND window);
/* program controls */
BOOL  VC_RegisterClasses(void);
BOOL  BMP_RegisterClass(void);
BOOL  GRP_RegisterClass(void);

/* ---- the Colors menu ---- */
void CLR_Gray(HWND window);
void CLR_FlatCut(HWND window, int bits);
void CLR_FlatCutDither(HWND window, int bits);
void CLR_OptimizedCut(HWND window, int colours);
void CLR_OptimizedCutDither(HWND window, int colours);
void CLR_IncreaseDepth(HWND window, int bits, BYTE alpha);

/* ---- opening, saving and recent files ---- */
HWND FIL_OpenImage(HWND frame, LPCSTR name, int newWindow);
void FIL_Close(HWND window);
BOOL FIL_Save(HWND window);
BOOL FIL_SaveAs(HWND window);
int  FIL_CreateRecentMenu(void);
void FIL_DestroyRecentMenu(void);
int  FIL_RecentCommand(HWND frame, WPARAM wParam, UINT id);
void FIL_InitDialogStyle(void);

/* ---- the Edit menu and the clipboard ---- */
void EDT_Undo(HWND window);
void EDT_Cut(HWND window);
void EDT_Copy(HWND window);
void EDT_Paste(HWND window);
void EDT_Delete(HWND window);
void EDT_PastePalette(HWND window);
void EDT_InitMenu(HMENU popup, int imageWindow);

/* ---- printing, image information, batch, system information ---- */
void PRI_PrintImage(HWND window);
void PRI_PrinterSetup(void);
void IMI_ImageInfoCommand(HWND window);
void BAT_BatchCommand(HWND frame);
void SYS_ShowInfo(HWND owner);

/* ---- screen capture ---- */
void CAP_Init(void);
void CAP_SetSource(HWND frame, UINT id);
void CAP_SetOptions(HWND frame);
void CAP_Capture(void);
void CAP_Exit(void);

/* ---- the host library bridge (see also host.h) and the host-service messages ---- */
void HST_LoadHostLibrary(int logo);
void HST_FinishHostLibrary(void);
void HST_FreeHostLibrary(void);
int  HST_FrameMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT *result);
/* A host-service message (QVM_BASE to 0x1681): TRUE with *result set when it has a handler,
   FALSE for the numbers that go to the default frame processing. */
BOOL MAI_ServiceMessage(HWND frame, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT *result);

/* ---- the utility library's wait cursor, path helper and DIB recoding ----
   Used under these names until zrk_uti.h and zrk_dib.h offer ZRK_UTI_StartWait,
   ZRK_UTI_EndWait, ZRK_UTI_SkipPath and ZRK_DIB_Compress; then each call takes the library's
   name and these go. */
HCURSOR PND_StartWait(void);
void PND_EndWait(void);
LPSTR PND_SkipPath(LPCSTR path);
/* The logo's RLE4 resource as a new block the caller frees (still RLE4 coded) */
HDIB PND_ResourceToDib(HGLOBAL resource, DWORD size);

#endif
