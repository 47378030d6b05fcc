/* The bitmap button "DLL2BitmapButton": one bitmap per state, stepped through on a click.
   The window words hold the state (WORD at 0) and the state count (WORD at 2). */
#include "ctl_int.h"
#include <string.h>

// Offsets into the window's extra bytes. The second word ends at byte 4, so the window class must
// reserve at least that many.
#define BMP2_STATE 0
#define BMP2_COUNT 2

// Wraps to 0 after the last state: 2 of 3 gives 3 % 3 = 0. A count of 0 is taken as 1, which
// avoids dividing by zero.
WORD ZRKI_BMP_2NextState(WORD state, WORD count)
{
  if (count == 0)
    count = 1;
  return (WORD)((state + 1u) % count);
}

// Joins up to 24 characters of title, a digit unless the state is 0, and D when disabled: PLAY in
// state 1, disabled, gives PLAY1D. At most 27 bytes are used of the 32.
void ZRKI_BMP_2BitmapName(char *out, size_t cap, const char *title, WORD state, BOOL disabled)
{
  if (!out || cap == 0)
    return;
  char name[32];
  lstrcpynA(name, title ? title : "", 25);
  size_t n = strlen(name);
  if (state != 0)
    name[n++] = (char)('0' + state);
  if (disabled)
    name[n++] = 'D';
  name[n] = 0;
  lstrcpynA(out, name, (int)(cap < 32 ? cap : 32));
}

static void Repaint(HWND button)
{
  InvalidateRect(button, NULL, TRUE);
  UpdateWindow(button);
}

WORD ZRKI_BMP_2GetState(HWND button)
{
  return (WORD)GetWindowWord(button, BMP2_STATE);
}

void ZRKI_BMP_2SetStates(HWND button, WORD count)
{
  SetWindowWord(button, BMP2_COUNT, count);
  Repaint(button);
}

void ZRKI_BMP_2SetState(HWND button, WORD state)
{
  SetWindowWord(button, BMP2_STATE, state);
  Repaint(button);
}

static void Paint(HWND hwnd)
{
  PAINTSTRUCT ps;
  HDC hdc = BeginPaint(hwnd, &ps);
  char title[25], name[32];
  GetWindowTextA(hwnd, title, sizeof(title));
  ZRKI_BMP_2BitmapName(name, sizeof(name), title, ZRKI_BMP_2GetState(hwnd), !IsWindowEnabled(hwnd));
  // The bitmaps come from the module that created the button.
  HINSTANCE module = (HINSTANCE)GetWindowLongPtrA(hwnd, GWLP_HINSTANCE);
  HBITMAP bmp = LoadBitmapA(module, name);
  if (bmp) {
    BITMAP bm;
    GetObjectA(bmp, sizeof(bm), &bm);
    RECT rc;
    GetClientRect(hwnd, &rc);
    HDC mem = CreateCompatibleDC(hdc);
    HGDIOBJ old = SelectObject(mem, bmp);
    // Centres the bitmap; one larger than the client area gets negative offsets and is cropped on
    // both sides.
    BitBlt(hdc, (rc.right - bm.bmWidth) / 2, (rc.bottom - bm.bmHeight) / 2, bm.bmWidth,
           bm.bmHeight, mem, 0, 0, SRCCOPY);
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(bmp);
  }
  EndPaint(hwnd, &ps);
}

// The mouse message itself serves as the notification code in the high word of wParam.
static void Notify(HWND hwnd, UINT msg, LPARAM lp)
{
  HWND parent = GetParent(hwnd);
  if (parent)
    SendMessageA(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hwnd), msg), lp);
}

LRESULT CALLBACK BMP_2BitmapButtonProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
  switch (msg) {
  case WM_CREATE:
    SetWindowWord(hwnd, BMP2_STATE, 0);
    SetWindowWord(hwnd, BMP2_COUNT, 2);
    return 0;
  case WM_PAINT:
    Paint(hwnd);
    return 0;
  case WM_LBUTTONDOWN: {
    SetFocus(hwnd);
    WORD state = ZRKI_BMP_2NextState(ZRKI_BMP_2GetState(hwnd), (WORD)GetWindowWord(hwnd, BMP2_COUNT));
    // The state is stored and painted before the parent is told, so a parent that asks during the
    // notification gets the new state.
    SetWindowWord(hwnd, BMP2_STATE, state);
    Repaint(hwnd);
    Notify(hwnd, msg, (LPARAM)state);
    return 0;
  }
  case WM_MOUSEMOVE:
  case WM_LBUTTONUP:
  case WM_LBUTTONDBLCLK:
  case WM_RBUTTONDOWN:
  case WM_RBUTTONUP:
    Notify(hwnd, msg, (LPARAM)hwnd);
    return 0;
  case WM_ENABLE:
    Repaint(hwnd);
    return 0;
  case WM_COMMAND:
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}
