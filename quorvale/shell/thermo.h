/* The progress thermometer: one small popup "ThermoClass" with a line of text and a red bar
   that long operations (colour reductions, host requests) move. */
#ifndef THERMO_H
#define THERMO_H

#define IDS_TRM_TITLE 18688
#define IDS_TRM_ZERO  21248
#define IDS_TRM_100   21249

#ifndef RC_INVOKED
#include <windows.h>
#include "clrcore.h"

/* The thermometer as the colour engines' progress display, installed at start-up */
extern const CLRPROGRESS TRM_Progress;

void TRM_Open(HWND owner, const char *text);
void TRM_SetRange(WORD minimum, WORD maximum);
void TRM_SetPos(WORD position);
void TRM_SetText(const char *text);
void TRM_Close(void);
LRESULT CALLBACK TRM_DisplayProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
void TRM_Paint(HDC hdc, WORD position);
void TRM_DrawShadowBox(HDC hdc, RECT *rect, HBRUSH fill);

/* The thermometer window (NULL when closed) */
HWND TRM_GetWindow(void);

/* Pure: a rectangle in dialog units to pixels with the dialog base units */
void TRM_MapDlgRect(RECT *rect, int baseX, int baseY);
/* Pure: the right edge of the bar for a position; the position is held to the range, and a
   zero range or a position at the minimum gives no bar (right = left). */
int  TRM_BarRight(int left, int width, int position, int minimum, int maximum);
#endif

#endif
