/* zrklib internals: the process-wide state and the workers behind the exports.
   Each export is a thin entry over the worker of the same name with the ZRKI_ prefix. */
#ifndef ZRKINT_H
#define ZRKINT_H

#include "zrklib.h"

/* OS types of ZRK_MD_GetOS */
#define ZRK_OS_WIN95    2
#define ZRK_OS_WIN32S   3
#define ZRK_OS_WINNT    4
#define ZRK_OS_WINNT4   5

/* The library's string ids */
#define IDS_ZRK_NOMEM_COMPLETE   256
#define IDS_ZRK_FONTFACE         512
#define IDS_ZRK_CHARSET          513
#define IDS_ZRK_UNKNOWN          8194
#define IDS_ZRK_NOMEM_DRAW       8201
#define IDS_ZRK_NOMEM_OP         8204
#define IDS_ZRK_NONEWPOINT       8213
#define IDS_ZRK_BADALIGN         8227
#define IDS_ZRK_ILLEGAL          8228
#define IDS_ZRK_RLEERROR         8246
#define IDS_ZRK_ED_NOMEM         8282
#define IDS_ZRK_ED_NOMEM_PIC     8285
#define IDS_ZRK_ED_NOMEM_ZOOM    8287
#define IDS_ZRK_NOMEM_OP2        8292
#define IDS_ZRK_ED_DLLERROR      8353
#define IDS_ZRK_LOWMEM           19456
#define IDS_WARNING_CAPTION      19715

/* Point-editor cursors (group-cursor resources) */
#define IDC_ZRK_CURSOR_FIRST 400
#define IDC_ZRK_CURSOR_LAST  404

#ifndef RC_INVOKED

/* One copy for the whole process; the library is used from one thread. */
struct ZRKSTATE {
  HINSTANCE hModule;            /* the library's own module */
  int osType;                   /* ZRK_OS_* */
  HBRUSH hbrHighlight, hbrFace, hbrShadow;
  char szFontFace[32];          /* preset "Arial" */
  BYTE bCharSet;                /* preset 0 */
  HFONT hGroupFont;
  ZRKERRORMETHOD errorMethod;
  BOOL bBackground;
  ZRKBACKGROUNDPROC backgroundProc;
  int nScreenBits, nScreenPlanes, nScreenWidth, nScreenHeight;  /* display snapshot */
  int rememberedDither;         /* preset 1 */
  int rememberedAlpha;          /* preset 3 */
  char szCompany[256];          /* preset "MorvaneImaging" */
  BOOL bNameFormat;             /* preset 1 */
};
extern ZRKSTATE g_zrk;

/* Start-up and stop of the library, in the order the library defines (run by DllMain,
   and by tests that link the workers directly). */
void ZRKI_Startup(HINSTANCE hModule);
void ZRKI_Shutdown(void);

/* Character set named by string 513 (case-sensitive), 0 when none matches. */
BYTE ZRKI_CharSetFromName(const char *name);

/* Error method and background pump */
void ZRKI_EVT_StartBackground(ZRKBACKGROUNDPROC proc);
void ZRKI_EVT_StopBackground(void);
BOOL ZRKI_EVT_Background(void);
void ZRKI_ERR_SetErrorMethod(ZRKERRORMETHOD method);
int  ZRKI_ERR_Error(HWND owner, LPCSTR text, LPCSTR caption, UINT style);
int  ZRKI_ERR_ErrorID(HINSTANCE module, int kind, UINT id);
/* The library's direct message box (not through the error method). */
void ZRKI_UTI_Message(UINT id, ...);
/* The same box with a text of its own: no owner, default caption, OK. */
void ZRKI_UTI_MessageText(LPCSTR text);
/* Replaceable for tests: the system message box the direct box calls. */
typedef int (WINAPI *ZRKMSGBOXPROC)(HWND, LPCSTR, LPCSTR, UINT);
void ZRKI_SetDirectMessageBox(ZRKMSGBOXPROC proc);
/* Shorthand for the library's own failure messages. */
int ZRKI_Fail(UINT id);     /* kind ZRK_ERRKIND_ERROR */
int ZRKI_Warn(UINT id);     /* kind ZRK_ERRKIND_WARNING */

/* Packed DIB basics */
WORD     ZRKI_DIB_NumColors(LPVOID header);
WORD     ZRKI_DIB_PaletteSize(LPVOID header);
HPALETTE ZRKI_DIB_CreateBIPalette(LPBITMAPINFOHEADER header);
void     ZRKI_DIB_LockPtrs(HDIB hdib, LPBITMAPINFOHEADER *header, RGBQUAD **colors, BYTE **bits);
HPALETTE ZRKI_DIB_CreatePalette(HDIB hdib);
BOOL     ZRKI_DIB_DeletePalette(HPALETTE hpal);
BOOL     ZRKI_DIB_Info(HDIB hdib, LPBITMAPINFOHEADER out);
HDIB     ZRKI_DIB_Copy(HDIB hdib);
/* Levels of the 3-3-2 cube: red and green k*36 + k/2, blue k*85. */
BYTE ZRKI_Cube332Level8(int k);
BYTE ZRKI_Cube332Level4(int k);

/* CRC-32 */
DWORD ZRKI_CRC_ProcessBuffer(const DWORD *table, DWORD crc, const void *buf, DWORD len);
void  ZRKI_CRC_BuildTable(DWORD table[256]);
DWORD ZRKI_CRC_ProcessFile(const char *path);

#endif /* RC_INVOKED */
#endif
