/* The image plug-in's shell: its entry points, the menu table and dispatch, the wait cursor,
   the settings of section "Image", the colour choosers and every command with its dialog.
   The shell reaches the host only through IMGHOST's services (imghost.h). */
#ifndef IMGSHELL_H
#define IMGSHELL_H

#include <windows.h>
#include "imghost.h"
#include "zrklib.h"
#include "frame.h"

#ifdef __cplusplus
#define IMG_EXPORT extern "C"
#else
#define IMG_EXPORT
#endif

/* ---- the shell (shell.cpp) ---- */

/* One row of the menu table; a row without a handler is a separator */
struct IMGMENUITEM {
  WORD command;     /* handed out by the host at initialisation, 0 before */
  WORD helpId;      /* string of the one-line help text */
  WORD textId;      /* string of the menu text */
  void (*handler)(HWND window);
};
#define IMG_MENU_ROWS 10
extern IMGMENUITEM ImgMenu[IMG_MENU_ROWS];

extern HMENU hImgMenu;          /* the popup reserved from the host; 0 after a failure */
extern HWND hwndTarget;         /* the image window the commands work on, or NULL */
extern BOOL bImgBusy;           /* set while a command runs */

/* The entry points, of the types qvplugin.h gives them */
IMG_EXPORT QVIMGLIBVERSIONFN QV_ImgLib_Version;
IMG_EXPORT QVIMGLIBINITFN QV_ImgLib_Init;
IMG_EXPORT QVIMGLIBACTIVATEFN QV_ImgLib_ImageActivate;
IMG_EXPORT QVIMGLIBMENUINITFN QV_ImgLib_MenuInit;
IMG_EXPORT QVIMGLIBMENUHANDLERFN QV_ImgLib_MenuHandler;
IMG_EXPORT QVIMGLIBHELPHANDLERFN QV_ImgLib_HelpHandler;
IMG_EXPORT QVIMGLIBQUERYEXITFN QV_ImgLib_QueryExit;
IMG_EXPORT QVIMGLIBEXITFN QV_ImgLib_Exit;
IMG_EXPORT QVIMGLIBICONFN QV_ImgLib_Icon;
IMG_EXPORT int WEP(int unused);

/* The wait cursor of the operations: one level, no nesting */
void IMG_LoadWaitCursor(void);
void IMG_BeginWait(void);
void IMG_EndWait(void);

/* Hands a command's result to the window. The window's depth field follows when the result's
   depth differs from `sourceBits` (a 16-bit image comes back widened to 24 bits). */
void IMG_Install(HWND window, HDIB result, WORD sourceBits);
/* biBitCount of an image, 0 when it has no readable header */
WORD IMG_DibBits(HDIB dib);
/* biWidth, biHeight and biClrUsed of an image with a readable header; FALSE otherwise */
BOOL IMG_DibHeader(HDIB dib, BITMAPINFOHEADER *out);
/* Entry `index` of an image's colour table as red, green, blue; FALSE when it has none */
BOOL IMG_TableColour(HDIB dib, DWORD index, BYTE *red, BYTE *green, BYTE *blue);

/* A modal dialog of the plug-in's resources */
INT_PTR IMG_Dialog(UINT templateId, HWND owner, DLGPROC proc, LPARAM param = 0);
/* A string of the plug-in into `buf` ("" when missing) */
LPSTR IMG_String(UINT id, LPSTR buf, int size);

/* ---- settings of section "Image" (settings.cpp) ----
   Each loader reads its group and brings stored values past their range back into it; each
   saver writes its group. Product and version come from the host. */
#define IMG_SECTION "Image"
void SCL_LoadSettings(LPCSTR section);
void SCL_SaveSettings(LPCSTR section);
void FRM_LoadSettings(LPCSTR section);
void FRM_SaveSettings(LPCSTR section);
void MAS_LoadSettings(LPCSTR section);
void MAS_SaveSettings(LPCSTR section);
void TIL_LoadSettings(LPCSTR section);
void TIL_SaveSettings(LPCSTR section);

/* ---- colour choosers (colour.cpp) ---- */
IMG_EXPORT BOOL COL_ChooseColor(HWND owner, HDIB dib, HPALETTE palette, DWORD *index,
                                BYTE *red, BYTE *green, BYTE *blue);
IMG_EXPORT INT_PTR CALLBACK COL_ChooseColorProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
IMG_EXPORT LRESULT CALLBACK COL_ColorCtrlProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
IMG_EXPORT LRESULT CALLBACK STA_StatColorCtrlProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
void STA_SetColor(HWND swatch, BYTE red, BYTE green, BYTE blue);
/* The table entries the grid offers: what the image's table holds, at most n x n */
DWORD COL_GridEntries(HDIB dib);

/* ---- commands ---- */
void IMG_InvertImage(HWND window);
void IMG_FlipImage(HWND window);
void IMG_MirrorImage(HWND window);

void ROT_RotateImage(HWND window);
IMG_EXPORT INT_PTR CALLBACK RotateProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
void ROT_RotateDlgCommand(HWND dialog, WPARAM wParam, LPARAM lParam);
extern int nRotAngle;
extern WORD wRotQuality;

void TIL_TileImage(HWND window);
IMG_EXPORT INT_PTR CALLBACK TIL_TileProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
void TIL_TileDlgCommand(HWND dialog, WPARAM wParam, LPARAM lParam);
extern BOOL bTileMirror;
/* The counts of the last confirmed dialog: 32-bit, so that a typed 65537 reaches the check
   against the largest side whole */
extern DWORD wTileAcross, wTileDown;

void SCL_ScaleImage(HWND window);
int SCL_ScaleDefaults(HWND window);
void SCL_ScaleWindow(DWORD_PTR unused, HWND window);
void SCL_ApplyScale(HWND window, HDIB source, DWORD width, DWORD height);
IMG_EXPORT INT_PTR CALLBACK ScaleProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL SCL_OnCommand(HWND dialog, WPARAM wParam, LPARAM lParam);
void SCL_UpdateFields(HWND dialog, WORD id);
void SCL_ShowMeasure(HWND dialog, WORD id);
extern DWORD nTgtWidth, nTgtHeight;
extern BOOL bScaleDefaults;

void CRP_CropImage(HWND window);
IMG_EXPORT INT_PTR CALLBACK CropProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
IMG_EXPORT LRESULT CALLBACK CRP_ClassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

void MAS_MaskImage(HWND window);
IMG_EXPORT INT_PTR CALLBACK MAS_MaskProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
extern WORD wMasSelected;
extern BOOL bMasInvert, bMasAlphaMask, bMasAlphaColor;
/* The temporary file of the current shape ("" when there is none) */
extern char szMasTempFile[MAX_PATH];

void FRM_FrameImage(HWND window);
IMG_EXPORT INT_PTR CALLBACK FrameProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
IMG_EXPORT LRESULT CALLBACK FRM_StaticHookProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
IMG_EXPORT INT_PTR CALLBACK FRM_AlignProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
IMG_EXPORT BOOL FRA_ChooseAlign(HWND owner, WORD *alignment);
IMG_EXPORT BOOL FRA_ChooseFont(HWND owner, LOGFONTA *font);
extern FRAMEINFO frmInfo;

#endif
