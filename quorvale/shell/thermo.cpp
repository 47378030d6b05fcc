/* Progress thermometer "ThermoClass". */
#include "qvglobals.h"
#include "thermo.h"
#include "status.h"
#include "frame.h"
#include <string.h>

// Shows one popup with a text and a red bar, whose window, text handle, range and position live in
// the static variables below. Opening resets the range and position, so the range has to be set
// after opening and before the positions that depend on it. Both WM_PAINT and the setters end in
// TRM_Paint, which redraws everything or only the bar. TRM_Progress offers the same five
// operations as a table of function pointers.
#define TRM_CLASS  "ThermoClass"
#define TRM_FULL   0xFFFF

static HWND s_hwnd;
static HGLOBAL s_text;
static WORD s_min, s_max, s_pos;
static int s_registered;
// Set and cleared within a single TRM_Paint call; it selects the parts drawn besides the bar.
static int s_fullRedraw;

/* Layout in dialog units (left, top, right, bottom) */
static const RECT kWindow = {78, 30, 78 + 156, 30 + 63};
static const RECT kTextBox = {1, 2, 150, 14};
static const RECT kText = {1, 4, 150, 14};
static const RECT kGauge = {9, 22, 141, 44};
static const RECT kLabel0 = {8, 47, 23, 59};
static const RECT kLabel100 = {134, 47, 149, 59};
static const RECT kBar = {9, 22, 9 + 132, 22 + 22};

void TRM_MapDlgRect(RECT *r, int baseX, int baseY)
{
  // Multiplying before dividing keeps the fraction: 9 units at base 8 give 9 * 8 / 4 = 18, where
  // dividing first would give 16.
  r->left = r->left * baseX / 4;
  r->right = r->right * baseX / 4;
  r->top = r->top * baseY / 8;
  r->bottom = r->bottom * baseY / 8;
}

static void MapRect(RECT *r)
{
  // The low word is the horizontal base unit and the high word the vertical one.
  LONG base = GetDialogBaseUnits();
  TRM_MapDlgRect(r, LOWORD(base), HIWORD(base));
}

// The range may run downwards; numerator and denominator are then both negative. With left 10 and
// width 200, position 25 of 0 to 100 gives 10 + 50 = 60, and position 25 of 100 to 0 gives 10 +
// 150 = 160.
int TRM_BarRight(int left, int width, int position, int minimum, int maximum)
{
  if (maximum == minimum)
    return left;
  /* a position past the end draws a full bar, never one past the gauge */
  if (maximum > minimum) {
    if (position > maximum) position = maximum;
    if (position < minimum) position = minimum;
  } else {
    if (position < maximum) position = maximum;
    if (position > minimum) position = minimum;
  }
  if (position == minimum)
    return left;
  return left + width * (position - minimum) / (maximum - minimum);
}

HWND TRM_GetWindow(void) { return s_hwnd; }

static HGLOBAL CopyText(const char *text)
{
  if (!text)
    return NULL;
  size_t len = strlen(text);
  // The extra byte and the zero fill supply the terminator, as only the characters are copied. The
  // caller owns the handle.
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, len + 1);
  char *p = h ? (char *)GlobalLock(h) : NULL;
  if (p) {
    memcpy(p, text, len);
    GlobalUnlock(h);
  }
  return h;
}

static void FreeText(void)
{
  if (s_text)
    GlobalFree(s_text);
  // Clearing the handle makes a second call harmless and stops TRM_Paint from locking freed
  // memory.
  s_text = NULL;
}

void TRM_DrawShadowBox(HDC hdc, RECT *rect, HBRUSH fill)
{
  // Converts the caller's rectangle in place from dialog units to pixels, so pass a copy in dialog
  // units and never the same rectangle twice.
  MapRect(rect);
  FillRect(hdc, rect, fill);
  FrameRect(hdc, rect, (HBRUSH)GetStockObject(BLACK_BRUSH));
  HBRUSH gray = (HBRUSH)GetStockObject(GRAY_BRUSH);
  RECT s;
  // The shadow is two strips, 2 pixels thick, starting 1 pixel in from the top and left. A box of
  // 10,10 to 50,30 gets 50..52 by 11..32 on the right and 11..52 by 30..32 below.
  SetRect(&s, rect->right, rect->top + 1, rect->right + 2, rect->bottom + 2);
  FillRect(hdc, &s, gray);
  SetRect(&s, rect->left + 1, rect->bottom, rect->right + 2, rect->bottom + 2);
  FillRect(hdc, &s, gray);
}

static void DrawLabel(HDC hdc, const RECT *where, UINT id)
{
  char text[16];
  if (LoadStringA(hInst, id, text, sizeof(text)) <= 0)
    return;
  RECT r = *where;
  MapRect(&r);
  DrawTextA(hdc, text, -1, &r, DT_SINGLELINE);
}

void TRM_Paint(HDC hdc, WORD position)
{
  /* a full repaint is asked for first: a bar standing at 0xFFFF must still repaint */
  if (position == TRM_FULL) {
    s_fullRedraw = 1;
    position = s_pos;
  } else if (position == s_pos) {
    // An unchanged position costs no drawing, so callers may report progress as often as they
    // like.
    return;
  }
  s_pos = position;

  HFONT font = NULL;
  HGDIOBJ oldFont = NULL;
  if (s_fullRedraw) {
    SetTextColor(hdc, RGB(0, 0, 0));
    SetBkColor(hdc, RGB(255, 255, 255));
    LOGFONTA lf;
    memset(&lf, 0, sizeof(lf));
    // Unit 1 scales by the vertical dialog base: at a base of 16 this is 8 * 16 / 8 = 16 pixels.
    lf.lfHeight = MAI_ConvertUnits(8, 1);
    lf.lfWeight = 400;
    lf.lfCharSet = bFontCharSet;
    lstrcpynA(lf.lfFaceName, szSansFace, sizeof(lf.lfFaceName));
    font = CreateFontIndirectA(&lf);
    if (font)
      oldFont = SelectObject(hdc, font);
    RECT client;
    GetClientRect(s_hwnd, &client);
    FillRect(hdc, &client, (HBRUSH)GetStockObject(LTGRAY_BRUSH));
    RECT box = kTextBox;
    TRM_DrawShadowBox(hdc, &box, (HBRUSH)GetStockObject(WHITE_BRUSH));
    box = kGauge;
    TRM_DrawShadowBox(hdc, &box, (HBRUSH)GetStockObject(WHITE_BRUSH));
    // The labels stand on the light gray ground, where the white background colour would leave
    // white blocks behind them. The main text is drawn after the mode is restored, as it stands in
    // a white box.
    int oldMode = SetBkMode(hdc, TRANSPARENT);
    DrawLabel(hdc, &kLabel0, IDS_TRM_ZERO);
    DrawLabel(hdc, &kLabel100, IDS_TRM_100);
    SetBkMode(hdc, oldMode);
    const char *text = s_text ? (const char *)GlobalLock(s_text) : NULL;
    if (text) {
      RECT tr = kText;
      MapRect(&tr);
      DrawTextA(hdc, text, -1, &tr, DT_CENTER | DT_VCENTER);
      GlobalUnlock(s_text);
    }
  }
  if (s_max != s_min && s_pos != s_min) {
    RECT bar = kBar;
    MapRect(&bar);
    // Keeps the bar inside the black frame, which a bar-only repaint does not draw again.
    InflateRect(&bar, -1, -1);
    bar.right = TRM_BarRight(bar.left, bar.right - bar.left, s_pos, s_min, s_max);
    if (bar.right > bar.left) {
      HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
      if (red) {
        FillRect(hdc, &bar, red);
        DeleteObject(red);
      }
    }
  }
  if (s_fullRedraw) {
    s_fullRedraw = 0;
    // The font must leave the device context before it is deleted, as GDI objects may not be
    // deleted while selected.
    if (oldFont)
      SelectObject(hdc, oldFont);
    if (font)
      DeleteObject(font);
  }
}

LRESULT CALLBACK TRM_DisplayProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    // While CreateWindowA is still running s_hwnd is NULL, so nothing is drawn then; BeginPaint
    // and EndPaint still validate the area.
    if (hdc && hwnd == s_hwnd)
      TRM_Paint(hdc, TRM_FULL);
    EndPaint(hwnd, &ps);
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

void TRM_Open(HWND owner, const char *text)
{
  if (!s_registered) {
    WNDCLASSA wc;
    memset(&wc, 0, sizeof(wc));
    wc.style = CS_SAVEBITS | CS_DBLCLKS;
    wc.lpfnWndProc = TRM_DisplayProc;
    wc.hInstance = hInst;
    wc.hCursor = LoadCursorA(NULL, (LPCSTR)IDC_ARROW);
    wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
    wc.lpszClassName = TRM_CLASS;
    RegisterClassA(&wc);
    s_registered = 1;
  }
  /* one thermometer at a time: a second open replaces the first, which would otherwise stay
     on the screen with no one to close it */
  if (s_hwnd)
    DestroyWindow(s_hwnd);
  s_hwnd = NULL;
  // An empty range means no bar is drawn until TRM_SetRange is called.
  s_min = s_max = s_pos = 0;
  FreeText();
  s_text = CopyText(text);
  RECT r = kWindow;
  MapRect(&r);
  char title[32];
  if (LoadStringA(hInst, IDS_TRM_TITLE, title, sizeof(title)) <= 0)
    lstrcpynA(title, "Loading...", sizeof(title));
  s_hwnd = CreateWindowA(TRM_CLASS, title, WS_POPUP | WS_DLGFRAME, r.left, r.top,
                         r.right - r.left, r.bottom - r.top, owner, NULL, hInst, NULL);
  if (!s_hwnd)
    return;
  /* shown only over our own program, never over another one in the foreground */
  HWND focus = GetFocus();
  if (focus && GetWindowThreadProcessId(focus, NULL) == GetWindowThreadProcessId(s_hwnd, NULL))
    ShowWindow(s_hwnd, SW_SHOWNORMAL);
  // Paints a pending area at once, without waiting for the caller to return to its message loop.
  UpdateWindow(s_hwnd);
}

// Stores the values without drawing. Since the position now equals the minimum, TRM_SetPos with
// that same value draws nothing.
void TRM_SetRange(WORD minimum, WORD maximum)
{
  s_min = minimum;
  s_max = maximum;
  s_pos = minimum;
}

void TRM_SetPos(WORD position)
{
  if (!s_hwnd)
    return;
  HDC hdc = GetDC(s_hwnd);
  if (!hdc)
    return;
  TRM_Paint(hdc, position);
  ReleaseDC(s_hwnd, hdc);
}

void TRM_SetText(const char *text)
{
  FreeText();
  s_text = CopyText(text);
  if (!s_hwnd)
    return;
  HDC hdc = GetDC(s_hwnd);
  if (!hdc)
    return;
  // TRM_FULL asks for a whole repaint at the stored position, so a new text does not move the bar.
  TRM_Paint(hdc, TRM_FULL);
  ReleaseDC(s_hwnd, hdc);
}

void TRM_Close(void)
{
  if (s_hwnd)
    DestroyWindow(s_hwnd);
  s_hwnd = NULL;
  FreeText();
}

const CLRPROGRESS TRM_Progress = {TRM_Open, TRM_SetRange, TRM_SetPos, TRM_SetText, TRM_Close};
