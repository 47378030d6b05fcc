/* Export frame of the general helpers and the OS type: each export passes its arguments to
   its worker unchanged. The wait cursor, ZRK_UTI_DeleteFile, ZRK_UTI_DrawDlgText and
   ZRK_UTI_SkipPath are entries over the shared helpers (ZRKC_UTI_*), which the main program
   carries as its own copy under those names. */
#include "uti_int.h"
#include "zrkos.h"

ZRKAPI HCURSOR ZRK_UTI_StartWait(void) { return ZRKC_UTI_StartWait(); }
ZRKAPI void ZRK_UTI_EndWait(void) { ZRKC_UTI_EndWait(); }
ZRKAPI void ZRK_UTI_DeleteFile(LPCSTR p) { ZRKC_UTI_DeleteFile(p); }
ZRKAPI int ZRK_UTI_DrawDlgText(HDC d, LPCSTR t, RECT *r, UINT f) { return ZRKC_UTI_DrawDlgText(d, t, r, f); }
ZRKAPI LPSTR ZRK_UTI_SkipPath(LPCSTR p) { return ZRKC_UTI_SkipPath(p); }

ZRKAPI void ZRK_UTI_MapDlgRect(RECT *r) { ZRKI_UTI_MapDlgRect(r); }
ZRKAPI void ZRK_UTI_DrawDlgShadowWindow(HDC d, RECT *r, HBRUSH b) { ZRKI_UTI_DrawDlgShadowWindow(d, r, b); }
ZRKAPI int ZRK_UTI_NormalizeFont(WORD s, WORD u) { return ZRKI_UTI_NormalizeFont(s, u); }
ZRKAPI int ZRK_UTI_Scroll(HWND h, WPARAM w, HWND s, BOOL t) { return ZRKI_UTI_Scroll(h, w, s, t); }
ZRKAPI HGLOBAL ZRK_UTI_CopyHandle(HGLOBAL m) { return ZRKI_UTI_CopyHandle(m); }
ZRKAPI int ZRK_UTI_ScrollEx(HWND h, WPARAM w, HWND s, BOOL t, int l, int p) { return ZRKI_UTI_ScrollEx(h, w, s, t, l, p); }
ZRKAPI void ZRK_UTI_QSort(void *b, int n, int s, ZRKCOMPAREPROC c) { ZRKI_UTI_QSort(b, n, s, c); }
ZRKAPI void ZRK_UTI_FormatDate(LPSTR o, WORD y, WORD m, WORD d) { ZRKI_UTI_FormatDate(o, y, m, d); }
ZRKAPI void ZRK_UTI_FixDialogSize(HWND d) { ZRKI_UTI_FixDialogSize(d); }
ZRKAPI void ZRK_UTI_TransShortLBFiles(HWND d, int id) { ZRKI_UTI_TransShortLBFiles(d, id); }
ZRKAPI void ZRK_UTI_DrawSunkBorder(HDC h, HWND d, int id) { ZRKI_UTI_DrawSunkBorder(h, d, id); }
ZRKAPI void ZRK_UTI_UpdateSysColors(void) { ZRKI_UTI_UpdateSysColors(); }
ZRKAPI HBRUSH ZRK_UTI_GetSysBrush(int i) { return ZRKI_UTI_GetSysBrush(i); }
ZRKAPI COLORREF ZRK_UTI_GetSysColor(int i) { return ZRKI_UTI_GetSysColor(i); }

ZRKAPI int ZRK_MD_GetOS(void) { return ZRKI_MD_GetOS(); }
