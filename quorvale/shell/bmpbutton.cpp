/* "BitmapButton": a push button drawn from the bitmap resource its window text names, and
   from that name followed by "I" while pressed. */
#include "qvglobals.h"
#include "controls.h"
#include <string.h>

#define BMP_CLASS "BitmapButton"

// Centres the bitmap in the client area: 24x16 in 40x20 starts at (8, 2). A bitmap larger than the
// button gets a negative origin, so both sides are cropped.
void BMP_BitmapOrigin(int w, int h, int bw, int bh, POINT *origin)
{
  origin->x = (w - bw) / 2;
  origin->y = (h - bh) / 2;
}

BOOL BMP_RegisterClass(void)
{
  WNDCLASSA wc;
  memset(&wc, 0, sizeof(wc));
  // The origin depends on the client size, so a resize in either direction must repaint the whole
  // button.
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = BMP_BitmapButtonProc;
  wc.hInstance = hInst;
  wc.hCursor = LoadCursorA(NULL, (LPCSTR)IDC_ARROW);
  wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
  wc.lpszClassName = BMP_CLASS;
  return RegisterClassA(&wc) != 0;
}

/* The bitmap named by the window text, with the suffix appended */
static HBITMAP LoadNamed(HWND hwnd, const char *suffix)
{
  char name[32];
  // At most 24 characters and the terminator are read, which leaves room in the 32 bytes for the
  // suffix.
  GetWindowTextA(hwnd, name, 25);
  size_t len = strlen(name);
  lstrcpynA(name + len, suffix, (int)(sizeof(name) - len));
  return LoadBitmapA(hInst, name);
}

static void DrawAt(HDC hdc, HBITMAP hbm, const POINT *at)
{
  if (hbm)
    ZRK_DIB_DrawBitmap(hdc, hbm, at->x, at->y, FALSE);
}

static void Origin(HWND hwnd, HBITMAP hbm, POINT *at)
{
  RECT rc;
  BITMAP bm;
  memset(&bm, 0, sizeof(bm));
  GetClientRect(hwnd, &rc);
  if (hbm)
    GetObjectA(hbm, sizeof(bm), &bm);
  BMP_BitmapOrigin(rc.right, rc.bottom, bm.bmWidth, bm.bmHeight, at);
}

// Runs its own mouse loop until the button comes up or the capture is lost; gives 1 only for a
// release inside the button. The two coordinates are ignored.
int BMP_TrackButton(HWND button, int, int)
{
  SetCapture(button);
  HDC hdc = GetDC(button);
  HBITMAP normal = LoadNamed(button, "");
  HBITMAP pressed = LoadNamed(button, "I");
  POINT at;
  // Both pictures use the origin of the normal one, so they share a top left corner even when
  // their sizes differ.
  Origin(button, normal, &at);
  DrawAt(hdc, pressed, &at);
  int isPressed = 1, result = 0;
  RECT rc;
  GetClientRect(button, &rc);
  for (;;) {
    MSG m;
    /* a lost capture would leave us waiting for a button that never comes up */
    if (GetCapture() != button)
      break;
    // Only looks at the message, so that the button-up can be left in the queue; the others are
    // removed at the end of the loop.
    if (!PeekMessageA(&m, button, WM_MOUSEFIRST, 0x20A, PM_NOREMOVE))
      continue;
    if (m.message == WM_LBUTTONUP) {
      if (isPressed) {
        DrawAt(hdc, normal, &at);
        result = 1;
      }
      break;   /* the button-up stays queued */
    }
    if (m.message == WM_MOUSEMOVE) {
      // The casts keep the sign while the mouse is captured: 3 pixels left of the button arrives
      // as 65533 and must read as -3.
      POINT pt = {(short)LOWORD(m.lParam), (short)HIWORD(m.lParam)};
      int inside = PtInRect(&rc, pt);
      if (inside && !isPressed) {
        DrawAt(hdc, pressed, &at);
        isPressed = 1;
      } else if (!inside && isPressed) {
        DrawAt(hdc, normal, &at);
        isPressed = 0;
      }
    }
    PeekMessageA(&m, button, m.message, m.message, PM_REMOVE);
  }
  if (normal) DeleteObject(normal);
  if (pressed) DeleteObject(pressed);
  ReleaseDC(button, hdc);
  ReleaseCapture();
  return result;
}

LRESULT CALLBACK BMP_BitmapButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
  switch (msg) {
  case WM_CREATE:
    return 0;
  case WM_PAINT: {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    HBITMAP hbm = LoadNamed(hwnd, "");
    if (hbm) {
      POINT at;
      Origin(hwnd, hbm, &at);
      DrawAt(hdc, hbm, &at);
      DeleteObject(hbm);
    }
    EndPaint(hwnd, &ps);
    return 0;
  }
  case WM_LBUTTONDOWN:
    // The parent hears of the click only after tracking has released the capture and the device
    // context.
    if (BMP_TrackButton(hwnd, (short)LOWORD(lParam), (short)HIWORD(lParam)))
      SendMessageA(GetParent(hwnd), WM_COMMAND, (WPARAM)GetDlgCtrlID(hwnd), 0);
    return 0;
  case WM_CHAR:
    if (wParam == 13) {
      PostMessageA(GetParent(hwnd), WM_COMMAND, IDOK, 0);
      return 0;
    }
    break;
  // The button-up that tracking left queued ends here.
  case WM_MOUSEMOVE:
  case WM_LBUTTONUP:
  case WM_RBUTTONDOWN:
  case WM_RBUTTONUP:
  case WM_COMMAND:
    return 0;
  default:
    break;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}
