/* "GroupBox": an etched frame with its caption centred along the top. */
#include "qvglobals.h"
#include "controls.h"
#include <string.h>

// Registers and paints a light grey box with a double-line border and a centred caption.
// GRP_RegisterClass must succeed before such a window can be created; after that GRP_GroupBoxProc
// answers its messages and passes WM_PAINT to GRP_Paint, which redraws everything from the current
// size and window text, as no state is kept between calls.
#define GRP_CLASS "GroupBox"

BOOL GRP_RegisterClass(void)
{
  WNDCLASSA wc;
  memset(&wc, 0, sizeof(wc));
  // The border and caption depend on the full width and height, so a change of either must repaint
  // the whole window.
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = GRP_GroupBoxProc;
  wc.hInstance = hInst;
  wc.hCursor = LoadCursorA(NULL, (LPCSTR)IDC_ARROW);
  wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
  wc.lpszClassName = GRP_CLASS;
  return RegisterClassA(&wc) != 0;
}

void GRP_Paint(HWND hwnd, HDC hdc)
{
  RECT rc;
  GetClientRect(hwnd, &rc);
  int w = rc.right, h = rc.bottom;
  FillRect(hdc, &rc, (HBRUSH)GetStockObject(LTGRAY_BRUSH));

  // A caption longer than 49 characters is cut.
  char text[50];
  GetWindowTextA(hwnd, text, sizeof(text));
  COLORREF oldText = SetTextColor(hdc, RGB(0, 0, 0));
  COLORREF oldBk = SetBkColor(hdc, RGB(0xC0, 0xC0, 0xC0));
  RECT tr = rc;
  OffsetRect(&tr, 0, 1);
  DrawTextA(hdc, text, -1, &tr, DT_CENTER | DT_SINGLELINE);
  SetTextColor(hdc, oldText);
  SetBkColor(hdc, oldBk);

  HGDIOBJ oldPen = SelectObject(hdc, GetStockObject(WHITE_PEN));
  MoveToEx(hdc, w - 1, 0, NULL);
  LineTo(hdc, 0, 0);
  LineTo(hdc, 0, h);
  MoveToEx(hdc, 2, h - 3, NULL);
  LineTo(hdc, w - 3, h - 3);
  LineTo(hdc, w - 3, 1);
  // White on the outer top and left with grey opposite looks raised; the inner pair is reversed
  // and looks sunken. LineTo omits its end point: at w = 100, the grey line up to (99, 0) leaves
  // that white corner pixel alone.
  HPEN grey = CreatePen(PS_SOLID, 1, RGB(0x80, 0x80, 0x80));
  if (grey) {
    SelectObject(hdc, grey);
    MoveToEx(hdc, 1, h - 1, NULL);
    LineTo(hdc, w - 1, h - 1);
    LineTo(hdc, w - 1, 0);
    MoveToEx(hdc, 2, h - 4, NULL);
    LineTo(hdc, 2, 2);
    LineTo(hdc, w - 3, 2);
  }
  // The grey pen must be out of the DC before it is deleted.
  SelectObject(hdc, oldPen);
  if (grey)
    DeleteObject(grey);
}

LRESULT CALLBACK GRP_GroupBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
  switch (msg) {
  case WM_CREATE:
  // Notifications from child controls end here and are not passed on to the parent.
  case WM_COMMAND:
    return 0;
  case WM_PAINT: {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    GRP_Paint(hwnd, hdc);
    EndPaint(hwnd, &ps);
    return 0;
  }
  default:
    break;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}
