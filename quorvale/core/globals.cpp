/*
 * Defines the storage behind the shared extern declarations; whatever has no initialiser here
 * begins as zero, so handles read NULL until set.
 */
#include "qvglobals.h"

HINSTANCE hInst;
WORD nScreenBits, nScreenPlanes, nScreenWidth, nScreenHeight;
WORD wWinVersion;
char szSerifFace[32] = "Tms Rmn";
char szSansFace[32] = "Helv";
char szDialogFace[32] = "MS Sans Serif";
BYTE bFontCharSet;
HWND hwndFrame;
HWND hwndMDIClient;
HACCEL hAccelFrame;
int nUserDrive, nProgramDrive;
char szUserDir[MAX_PATH], szProgramDir[MAX_PATH];
int LumRed[512], LumGreen[512], LumBlue[512];
BOOL bWin95Family;
HWND hwndActiveImage;
