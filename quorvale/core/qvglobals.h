/* Process-wide values of the main program, set at start-up and read by many modules.
   The program has one user-interface thread. */
#ifndef QVGLOBALS_H
#define QVGLOBALS_H

#include <windows.h>
#include "zrklib.h"

#define QV_PRODUCT_NAME "Quorvale"
#define QV_VERSION_TEXT "3.50"

extern HINSTANCE hInst;
extern WORD nScreenBits, nScreenPlanes, nScreenWidth, nScreenHeight;
extern WORD wWinVersion;
extern char szSerifFace[32], szSansFace[32], szDialogFace[32];
extern BYTE bFontCharSet;
extern HWND hwndFrame;
extern HWND hwndMDIClient;
extern HACCEL hAccelFrame;
extern int nUserDrive, nProgramDrive;
/* the folder the user started the program in, and the program's own (help is found there) */
extern char szUserDir[MAX_PATH], szProgramDir[MAX_PATH];
/* index i stands for the signed value i - 256 */
extern int LumRed[512], LumGreen[512], LumBlue[512];
extern BOOL bWin95Family;
/* the active image window, target of every menu command */
extern HWND hwndActiveImage;

#endif
