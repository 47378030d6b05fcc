/* zrklib internals: workers of the general helpers and their pure cores. */
#ifndef UTI_INT_H
#define UTI_INT_H
#include "zrkint.h"
#include "zrkcommon.h"

/* Line step (range / 100, at least 1) and page step (range / 5, 2 when that is 0). */
void ZRKI_UTI_ScrollSteps(int min, int max, int *line, int *page);
/* New position for a scroll code, or -1 for no change: the step, the thumb (SB_THUMBTRACK
   only when `track`), clamped to min..max; on a 0..16,384 range the ends snap within 163. */
int  ZRKI_UTI_ScrollStep(int code, int thumb, int pos, int min, int max, int line, int page,
                         BOOL track);
/* Font height for a unit, given the vertical base unit and the screen's pixels per inch. */
int  ZRKI_UTI_FontHeight(int size, int unit, int baseY, int logPixelsX);
/* ceiling(v x 7 / baseX): a position or width at 7 pixels per four horizontal units. */
int  ZRKI_UTI_RescaleX(int v, int baseX);
/* The date for a picture (at most 31 characters); `out` holds 32 bytes. */
void ZRKI_UTI_FormatDateWith(LPSTR out, LPCSTR picture, WORD year, WORD month, WORD day);

void    ZRKI_UTI_MapDlgRect(RECT *rect);
void    ZRKI_UTI_DrawDlgShadowWindow(HDC hdc, RECT *rect, HBRUSH fill);
int     ZRKI_UTI_NormalizeFont(WORD size, WORD unit);
int     ZRKI_UTI_Scroll(HWND unused, WPARAM wParam, HWND scrollBar, BOOL track);
int     ZRKI_UTI_ScrollEx(HWND unused, WPARAM wParam, HWND scrollBar, BOOL track, int line, int page);
HGLOBAL ZRKI_UTI_CopyHandle(HGLOBAL mem);
void    ZRKI_UTI_QSort(void *base, int count, int size, ZRKCOMPAREPROC compare);
void    ZRKI_UTI_FormatDate(LPSTR out, WORD year, WORD month, WORD day);
void    ZRKI_UTI_FixDialogSize(HWND dialog);
void    ZRKI_UTI_TransShortLBFiles(HWND dialog, int listId);
void    ZRKI_UTI_DrawSunkBorder(HDC hdc, HWND dialog, int controlId);
void    ZRKI_UTI_UpdateSysColors(void);
HBRUSH  ZRKI_UTI_GetSysBrush(int index);
COLORREF ZRKI_UTI_GetSysColor(int index);

#endif
