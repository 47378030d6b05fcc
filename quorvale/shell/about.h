/* The captionless window that is the start-up logo and the About box. */
#ifndef ABOUT_H
#define ABOUT_H

#ifndef RC_INVOKED
#include <windows.h>

void ABT_Show(void);
void ABT_Close(void);
HWND ABT_GetWindow(void);
/* Paints the window's face into a DC: the text layout on displays of fewer than 8 bits per
   pixel, the picture layout otherwise. */
void ABT_Paint(HDC dc, const RECT *client);
LRESULT CALLBACK AboutWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
#endif

#endif
