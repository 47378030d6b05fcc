/* Tooltips "ZRKTTClass": a popup that shows a control's tip text when the mouse rests on it.
   It works from its own timer: every 500 ms while hidden, every 20 ms while shown. */
#include "ctl_int.h"
#include <stdlib.h>
#include <string.h>

// Shows a control's tip once two timer ticks in a row find the cursor on the same spot of it.
// Controls carry their string's module and ID as window properties, and the string is loaded
// afresh at each check, placement and paint. Tick decides whether to show or hide; the resulting
// WM_SHOWWINDOW places the window and changes the timer's pace. Each tip window owns a TTREC
// through its extra bytes, while brush, font and screen size are shared, so ZRKI_TT_Init must run
// before a tip is made.
#define TT_TIMER      1
#define TT_HIDDEN_MS  500
#define TT_SHOWN_MS   20

struct TTREC {
  BOOL enabled;
  HWND current;        /* the control the mouse rests on */
  POINT last;          /* cursor at the last tick, (-1, -1) when none */
};

/* process-wide: the class brush and font, the shell style and the screen size */
static HBRUSH s_ttBrush;
static HFONT s_ttFont;
// TRUE for ZRK_OS_WIN95 and ZRK_OS_WINNT4 only; tips then use the system's tip colours and status
// font.
static BOOL s_ttNewShell;
static int s_ttScreenW, s_ttScreenH;

// NULL for a NULL tip, before WM_CREATE has stored the record and after WM_DESTROY has cleared it,
// so callers must test the result.
static TTREC *Rec(HWND tip)
{
  return tip ? (TTREC *)GetWindowLongPtrA(tip, 0) : NULL;
}

// The tip is what follows the first newline: "Save\nSaves the file" gives "Saves the file". Text
// without a newline is shown whole. The result points into the argument.
const char *ZRKI_TT_ShownPart(const char *text)
{
  const char *nl = strchr(text, '\n');
  return nl ? nl + 1 : text;
}

POINT ZRKI_TT_Place(const RECT *control, int tw, int th, int sw, int sh)
{
  POINT p;
  p.x = (control->left + control->right) / 2;
  p.y = control->bottom + 16;
  // The window is 6 pixels larger than the text each way. With a control from 700 to 780, tw 100
  // and sw 800, x starts at 740; 846 passes the edge, so x becomes 694 and the window ends at 800.
  if (p.x + 6 + tw > sw)
    p.x = sw - tw - 6;
  // 22 is the gap of 16 below the control plus the 6 of padding.
  if (control->bottom + 22 + th > sh)
    p.y = sh - th - 6;
  return p;
}

int ZRKI_TT_GetTipText(HWND control, char *buf, int cap)
{
  buf[0] = 0;
  HINSTANCE module = (HINSTANCE)GetPropA(control, "ZRKTTInst");
  UINT id = (UINT)(UINT_PTR)GetPropA(control, "ZRKTTID");
  // An ID of 0 counts as no tip, the same as a missing property.
  if (!module || !id)
    return ZRK_TIP_NOPROPS;
  char text[256];
  if (LoadStringA(module, id, text, sizeof(text)) <= 0)
    return ZRK_TIP_NOSTRING;
  lstrcpynA(buf, ZRKI_TT_ShownPart(text), cap);
  return ZRK_TIP_OK;
}

HFONT ZRKI_TT_Font(void)
{
  return s_ttFont;
}

// Replaces the font itself but only overwrites s_ttBrush; the caller must first delete or keep the
// old brush.
static void MakeBrushAndFont(void)
{
  if (s_ttFont)
    DeleteObject(s_ttFont);
  s_ttFont = NULL;
  if (s_ttNewShell) {
    NONCLIENTMETRICSA ncm;
    memset(&ncm, 0, sizeof(ncm));
    ncm.cbSize = sizeof(ncm);
    if (SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof(ncm), &ncm, 0))
      s_ttFont = CreateFontIndirectA(&ncm.lfStatusFont);
    s_ttBrush = CreateSolidBrush(GetSysColor(COLOR_INFOBK));
  } else {
    s_ttBrush = CreateSolidBrush(RGB(255, 255, 0));
  }
  // Reached with no font on the old shell style, or when the system metrics could not be had.
  if (!s_ttFont)
    s_ttFont = CreateFontA(14, 0, 0, 0, FW_NORMAL, 0, 0, 0, g_zrk.bCharSet, OUT_DEFAULT_PRECIS,
                           CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                           g_zrk.szFontFace);
}

void ZRKI_TT_Init(void)
{
  // Relies on the OS type, module, font face and character set already being in g_zrk.
  s_ttNewShell = g_zrk.osType == ZRK_OS_WIN95 || g_zrk.osType == ZRK_OS_WINNT4;
  if (s_ttBrush)
    DeleteObject(s_ttBrush);
  s_ttBrush = NULL;
  MakeBrushAndFont();
  s_ttScreenW = GetSystemMetrics(SM_CXSCREEN);
  s_ttScreenH = GetSystemMetrics(SM_CYSCREEN);

  WNDCLASSA wc;
  memset(&wc, 0, sizeof(wc));
  wc.lpfnWndProc = TT_Proc;
  wc.cbWndExtra = sizeof(LONG_PTR);
  wc.hInstance = g_zrk.hModule;
  wc.hCursor = LoadCursor(NULL, IDC_ARROW);
  wc.hbrBackground = s_ttBrush;
  wc.lpszClassName = ZRK_TOOLTIP_CLASS;
  RegisterClassA(&wc);
}

void ZRKI_TT_Finish(void)
{
  UnregisterClassA(ZRK_TOOLTIP_CLASS, g_zrk.hModule);
  if (s_ttBrush)
    DeleteObject(s_ttBrush);
  if (s_ttFont)
    DeleteObject(s_ttFont);
  // Cleared because a later ZRKI_TT_Init deletes whatever these still hold.
  s_ttBrush = NULL;
  s_ttFont = NULL;
}

HWND ZRKI_TT_New(HWND owner)
{
  /* hidden and watching nothing until ZRK_TT_Enable */
  return CreateWindowExA(0, ZRK_TOOLTIP_CLASS, "", WS_POPUP, 0, 0, 100, 20, owner, NULL,
                         g_zrk.hModule, NULL);
}

void ZRKI_TT_Delete(HWND tip)
{
  if (tip)
    DestroyWindow(tip);
}

void ZRKI_TT_AddTipID(HINSTANCE module, HWND control, UINT id)
{
  SetPropA(control, "ZRKTTInst", (HANDLE)module);
  SetPropA(control, "ZRKTTID", (HANDLE)(UINT_PTR)id);
}

void ZRKI_TT_AddTipText(HWND window, LPCSTR text)
{
  (void)window;
  (void)text;
}

void ZRKI_TT_Enable(HWND tip, BOOL enable)
{
  TTREC *t = Rec(tip);
  if (!t)
    return;
  // Hide before killing the timer: hiding a visible tip sends WM_SHOWWINDOW, which sets the timer
  // again.
  ShowWindow(tip, SW_HIDE);
  KillTimer(tip, TT_TIMER);
  t->enabled = enable;
  if (enable)
    SetTimer(tip, TT_TIMER, TT_HIDDEN_MS, NULL);
}

void ZRKI_TT_SysColorChange(HWND tip)
{
  if (!s_ttNewShell)
    return;
  // When a tip is given, its class gets the new brush before the old one is deleted.
  HBRUSH old = s_ttBrush;
  s_ttBrush = NULL;
  MakeBrushAndFont();
  if (tip)
    SetClassLongPtrA(tip, GCLP_HBRBACKGROUND, (LONG_PTR)s_ttBrush);
  if (old)
    DeleteObject(old);
}

void ZRKI_TT_OnDisplayChange(int screenWidth, int screenHeight)
{
  s_ttScreenW = screenWidth;
  s_ttScreenH = screenHeight;
}

/* From the active window down through the children at the cursor point. */
static HWND WindowUnderCursor(POINT pt)
{
  // Gives NULL when the calling thread has no active window, so no tip appears then.
  HWND w = GetActiveWindow();
  if (!w)
    return NULL;
  RECT r;
  GetWindowRect(w, &r);
  if (!PtInRect(&r, pt))
    return NULL;
  for (;;) {
    POINT c = pt;
    ScreenToClient(w, &c);
    HWND child = ChildWindowFromPoint(w, c);
    // ChildWindowFromPoint returns the parent itself where no child lies, which ends the descent.
    // It also finds hidden children, hence the visibility test in Tick.
    if (!child || child == w)
      return w;
    w = child;
  }
}

// Clearing current makes the next tick start the wait over; hiding puts the timer back to its slow
// pace.
static void Forget(TTREC *t, HWND tip)
{
  t->current = NULL;
  if (IsWindowVisible(tip))
    ShowWindow(tip, SW_HIDE);
}

static void Tick(HWND tip, TTREC *t)
{
  POINT pt;
  GetCursorPos(&pt);
  HWND w = WindowUnderCursor(pt);
  if (!w || !IsWindowVisible(w) || (GetAsyncKeyState(VK_LBUTTON) & 0x8000)) {
    Forget(t, tip);
    t->last.x = t->last.y = -1;
    return;
  }
  BOOL shown = IsWindowVisible(tip);
  char text[256];
  // The first tick on a control only records it and the cursor; this branch needs a second tick at
  // the same point. Moving within the control while the tip is up takes neither branch, so the tip
  // stays.
  if (w == t->current && pt.x == t->last.x && pt.y == t->last.y) {
    int r = ZRKI_TT_GetTipText(w, text, sizeof(text));
    if (r != ZRK_TIP_OK) {
      if (r == ZRK_TIP_NOSTRING)
        MessageBeep(0);
      Forget(t, tip);
      return;
    }
    // Shown without activation, because WindowUnderCursor starts from the active window.
    if (!shown)
      ShowWindow(tip, SW_SHOWNOACTIVATE);
  } else if (w != t->current && shown) {
    // Set before the tip is shown again, since Place reads it during WM_SHOWWINDOW.
    t->current = w;
    if (ZRKI_TT_GetTipText(w, text, sizeof(text)) != ZRK_TIP_OK) {
      Forget(t, tip);
      return;
    }
    /* shown again, to be placed under the new control */
    ShowWindow(tip, SW_HIDE);
    ShowWindow(tip, SW_SHOWNOACTIVATE);
  }
  t->current = w;
  t->last = pt;
}

// Runs while the tip is about to be shown, so its size and position fit the current control's
// text.
static void Place(HWND tip, TTREC *t)
{
  if (!t->current)
    return;
  char text[256];
  if (ZRKI_TT_GetTipText(t->current, text, sizeof(text)) != ZRK_TIP_OK)
    return;
  HDC hdc = GetDC(tip);
  // Measured in the font Paint draws with; otherwise the text might not fit the window.
  HGDIOBJ old = SelectObject(hdc, s_ttFont);
  SIZE sz = {0, 0};
  GetTextExtentPoint32A(hdc, text, lstrlenA(text), &sz);
  SelectObject(hdc, old);
  ReleaseDC(tip, hdc);
  RECT cr;
  GetWindowRect(t->current, &cr);
  POINT p = ZRKI_TT_Place(&cr, sz.cx, sz.cy, s_ttScreenW, s_ttScreenH);
  SetWindowPos(tip, HWND_TOPMOST, p.x, p.y, sz.cx + 6, sz.cy + 6, SWP_NOACTIVATE);
}

static void Paint(HWND tip, TTREC *t)
{
  PAINTSTRUCT ps;
  HDC hdc = BeginPaint(tip, &ps);
  RECT rc;
  GetClientRect(tip, &rc);
  FrameRect(hdc, &rc, (HBRUSH)GetStockObject(BLACK_BRUSH));
  char text[256];
  // Failures are drawn as marker texts, so text is filled on every path.
  int r = t && t->current ? ZRKI_TT_GetTipText(t->current, text, sizeof(text)) : ZRK_TIP_NOPROPS;
  if (r == ZRK_TIP_NOPROPS)
    lstrcpynA(text, "<<No Inst/ID>>", sizeof(text));
  else if (r == ZRK_TIP_NOSTRING)
    lstrcpynA(text, "<<No RsRc>>", sizeof(text));
  HGDIOBJ old = SelectObject(hdc, s_ttFont);
  SetBkMode(hdc, TRANSPARENT);
  if (s_ttNewShell)
    SetTextColor(hdc, GetSysColor(COLOR_INFOTEXT));
  // DT_NOPREFIX draws an ampersand as itself instead of underlining the next letter.
  DrawTextA(hdc, text, -1, &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(hdc, old);
  EndPaint(tip, &ps);
}

LRESULT CALLBACK TT_Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
  switch (msg) {
  case WM_CREATE: {
    TTREC *t = (TTREC *)calloc(1, sizeof(TTREC));
    // -1 makes the window's creation fail, so a tip that exists has had its record.
    if (!t)
      return -1;
    t->last.x = t->last.y = -1;
    SetWindowLongPtrA(hwnd, 0, (LONG_PTR)t);
    return 0;
  }
  case WM_DESTROY: {
    KillTimer(hwnd, TT_TIMER);
    free(Rec(hwnd));
    // Messages that follow WM_DESTROY then find no record instead of freed memory.
    SetWindowLongPtrA(hwnd, 0, 0);
    return 0;
  }
  case WM_TIMER: {
    TTREC *t = Rec(hwnd);
    if (t && wp == TT_TIMER)
      Tick(hwnd, t);
    return 0;
  }
  case WM_SHOWWINDOW: {
    TTREC *t = Rec(hwnd);
    if (t && wp) {
      Place(hwnd, t);
      // Setting a timer with the same ID replaces the old one, so only the interval changes.
      SetTimer(hwnd, TT_TIMER, TT_SHOWN_MS, NULL);
    } else if (t) {
      SetTimer(hwnd, TT_TIMER, TT_HIDDEN_MS, NULL);
    }
    break;
  }
  case WM_PAINT:
    Paint(hwnd, Rec(hwnd));
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}
