/* The group box "DLLGroupBox": an etched frame with a centred title that shows a message from
   a string table or a progress thermometer. */
#include "ctl_int.h"
#include <stdlib.h>

// Draws a framed box with a title and, inside it, either a message or a progress bar, and runs its
// window procedure. Each window owns one record, made in WM_CREATE, kept in window long 0 and
// freed in WM_DESTROY. The bar brush decides the mode: ZRKI_GRP_StartThermo creates it and paints,
// which also stores the bar rectangle that ZRKI_GRP_UpdateThermo fills, and ZRKI_GRP_EndThermo
// deletes it so that the message returns. The background colour is shared by all boxes.
struct GRPREC {
  WORD msgId;          /* string id of the message, 0 = none */
  HINSTANCE module;    /* whose string table holds the message and the label */
  HBRUSH barBrush;     /* present = thermometer mode */
  WORD steps;
  WORD labelId;
  RECT bar;
  WORD labelWidth;     /* 0xFFFF = measure the label */
  WORD gap;            /* between the label column and the bar */
  // Borrowed from g_zrk and not deleted here; when NULL, the stock GUI font is used.
  HFONT font;
};

/* read each time a box is created */
static COLORREF s_grpBack;

// Gives NULL before WM_CREATE has stored the record and after WM_DESTROY has cleared it, so
// callers test the result.
static GRPREC *Rec(HWND box)
{
  return box ? (GRPREC *)GetWindowLongPtrA(box, 0) : NULL;
}

static void Fill(HDC hdc, int l, int t, int r, int b, COLORREF c)
{
  RECT rc = {l, t, r, b};
  HBRUSH br = CreateSolidBrush(c);
  FillRect(hdc, &rc, br);
  DeleteObject(br);
}

// A fixed width of 120 with gap 5 gives 100 + 5 + 20 = 125; a measured label of 60 pixels with the
// same gap gives 85.
int ZRKI_GRP_BarLeft(WORD labelWidth, int measuredLabel, WORD gap)
{
  int L = labelWidth == 0xFFFF ? measuredLabel : (int)labelWidth - 20;
  return L + (int)gap + 20;
}

// Steps count from 0: with left 100, right 300 and 10 steps, step 0 ends at 120 and step 9 at 300,
// and later steps are clamped there. The 64-bit product cannot overflow.
int ZRKI_GRP_FillRight(int left, int right, int step, int steps)
{
  if (steps <= 0)
    steps = 1;
  long long w = (long long)right - left;
  long long r = left + ((long long)step + 1) * w / steps;
  if (r > right)
    r = right;
  return (int)r;
}

static void PaintThermo(HWND box, HDC hdc, GRPREC *g)
{
  RECT rc;
  GetClientRect(box, &rc);
  // Spares the one-pixel outer frame; the title area inside it is painted over.
  InflateRect(&rc, -1, -1);
  Fill(hdc, rc.left, rc.top, rc.right, rc.bottom, s_grpBack);

  char label[128] = "";
  if (g->labelId)
    LoadStringA(g->module, g->labelId, label, sizeof(label));
  HFONT old = (HFONT)SelectObject(hdc, g->font ? g->font : GetStockObject(DEFAULT_GUI_FONT));
  SIZE sz = {0, 0};
  // Must run while the label font is still selected, or the measured width would not fit the drawn
  // text.
  GetTextExtentPoint32A(hdc, label, lstrlenA(label), &sz);
  RECT lr = {10, rc.top, rc.right, rc.bottom};
  SetBkMode(hdc, TRANSPARENT);
  SetTextColor(hdc, GetSysColor(COLOR_BTNTEXT));
  DrawTextA(hdc, label, -1, &lr, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(hdc, old);

  int barLeft = ZRKI_GRP_BarLeft(g->labelWidth, sz.cx, g->gap);
  int L = barLeft - g->gap - 20;
  RECT line = {L + 20, rc.top, L + 21, rc.bottom};
  FillRect(hdc, &line, (HBRUSH)GetStockObject(GRAY_BRUSH));
  Fill(hdc, barLeft - 1, rc.top, barLeft, rc.bottom, RGB(255, 255, 255));
  SetRect(&g->bar, barLeft, rc.top, rc.right, rc.bottom);
}

void ZRKI_GRP_DrawGroupBox(HWND box, HDC hdc, BOOL withMessage)
{
  GRPREC *g = Rec(box);
  if (!g || !hdc)
    return;
  RECT rc;
  GetClientRect(box, &rc);
  int w = rc.right, h = rc.bottom;
  COLORREF hi = GetSysColor(COLOR_BTNHIGHLIGHT), sh = GetSysColor(COLOR_BTNSHADOW);

  Fill(hdc, 0, 0, w, 1, hi);
  Fill(hdc, 0, 0, 1, h, hi);

  char title[50];
  if (GetWindowTextA(box, title, sizeof(title)) > 0) {
    HFONT old = (HFONT)SelectObject(hdc, g->font ? g->font : GetStockObject(DEFAULT_GUI_FONT));
    TEXTMETRICA tm;
    GetTextMetricsA(hdc, &tm);
    int th = tm.tmHeight;
    RECT tr = {0, 1, w, 1 + th};
    SetBkMode(hdc, OPAQUE);
    SetBkColor(hdc, s_grpBack);
    SetTextColor(hdc, GetSysColor(COLOR_BTNTEXT));
    DrawTextA(hdc, title, -1, &tr, DT_CENTER | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(hdc, old);
    // The line pair sits right under the title: a 13-pixel font puts the shadow line at y 14 and
    // the white one at 15.
    Fill(hdc, 1, 1 + th, w, 2 + th, sh);
    Fill(hdc, 1, 2 + th, w, 3 + th, RGB(255, 255, 255));
  }

  Fill(hdc, 1, h - 1, w, h, sh);
  Fill(hdc, w - 1, 0, w, h, sh);

  if (!withMessage)
    return;
  if (g->barBrush) {
    PaintThermo(box, hdc, g);
  } else if (g->msgId) {
    char msg[128];
    if (LoadStringA(g->module, g->msgId, msg, sizeof(msg)) > 0) {
      HFONT old = (HFONT)SelectObject(hdc, g->font ? g->font : GetStockObject(DEFAULT_GUI_FONT));
      RECT mr = {10, 0, w, h};
      SetBkMode(hdc, TRANSPARENT);
      SetTextColor(hdc, GetSysColor(COLOR_BTNTEXT));
      DrawTextA(hdc, msg, -1, &mr, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
      SelectObject(hdc, old);
    }
  }
}

WORD ZRKI_GRP_GetMsgId(HWND box)
{
  GRPREC *g = Rec(box);
  return g ? g->msgId : 0;
}

void ZRKI_GRP_SetMsgId(HWND box, HINSTANCE module, WORD msgId)
{
  GRPREC *g = Rec(box);
  if (!g || g->msgId == msgId)
    return;
  // Stored before a DC is requested, so a later WM_PAINT shows the new message even if GetDC
  // fails.
  g->msgId = msgId;
  g->module = module;
  HDC hdc = GetDC(box);
  if (!hdc)
    return;
  RECT rc;
  GetClientRect(box, &rc);
  // Message text is drawn transparently, so the old one must be cleared first; the redraw below
  // restores the title.
  Fill(hdc, rc.left + 2, rc.top + 2, rc.right - 2, rc.bottom - 2, s_grpBack);
  ZRKI_GRP_DrawGroupBox(box, hdc, TRUE);
  ReleaseDC(box, hdc);
}

void ZRKI_GRP_StartThermo(HINSTANCE module, HWND box, WORD labelId, WORD steps,
                          WORD labelWidth, WORD gap)
{
  GRPREC *g = Rec(box);
  if (!g)
    return;
  g->module = module;
  g->labelId = labelId;
  g->steps = steps;
  g->labelWidth = labelWidth;
  g->gap = gap;
  // A restart without ZRKI_GRP_EndThermo would otherwise leak the previous brush.
  if (g->barBrush)
    DeleteObject(g->barBrush);
  g->barBrush = CreateSolidBrush(RGB(0, 0, 255));
  HDC hdc = GetDC(box);
  if (hdc) {
    PaintThermo(box, hdc, g);
    ReleaseDC(box, hdc);
  }
}

void ZRKI_GRP_UpdateThermo(HWND box, WORD step)
{
  GRPREC *g = Rec(box);
  if (!g || !g->barBrush)
    return;
  HDC hdc = GetDC(box);
  if (!hdc)
    return;
  RECT fill = g->bar;
  fill.right = ZRKI_GRP_FillRight(g->bar.left, g->bar.right, step, g->steps);
  if (fill.right > fill.left)
    FillRect(hdc, &fill, g->barBrush);
  ReleaseDC(box, hdc);
}

void ZRKI_GRP_EndThermo(HWND box)
{
  GRPREC *g = Rec(box);
  if (!g)
    return;
  if (g->barBrush) {
    DeleteObject(g->barBrush);
    g->barBrush = NULL;
  }
  // Erasing wipes the bar, and the repaint then finds no brush and draws the message.
  InvalidateRect(box, NULL, TRUE);
}

// The parent gets the control id in wParam, but lParam carries the mouse message number instead of
// the control's window handle.
static void Notify(HWND box, UINT msg)
{
  HWND parent = GetParent(box);
  if (parent)
    SendMessageA(parent, WM_COMMAND, (WPARAM)GetDlgCtrlID(box), (LPARAM)msg);
}

LRESULT CALLBACK GRP_GroupBoxProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
  switch (msg) {
  case WM_CREATE: {
    GRPREC *g = (GRPREC *)calloc(1, sizeof(GRPREC));
    // Returning -1 from WM_CREATE makes the window creation fail, so no box lives on without a
    // record.
    if (!g)
      return -1;
    g->font = g_zrk.hGroupFont;
    s_grpBack = GetSysColor(COLOR_3DLIGHT);
    SetWindowLongPtrA(hwnd, 0, (LONG_PTR)g);
    return 0;
  }
  case WM_DESTROY: {
    GRPREC *g = Rec(hwnd);
    if (g) {
      if (g->barBrush)
        DeleteObject(g->barBrush);
      free(g);
      SetWindowLongPtrA(hwnd, 0, 0);
    }
    return 0;
  }
  case WM_PAINT: {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    ZRKI_GRP_DrawGroupBox(hwnd, hdc, TRUE);
    EndPaint(hwnd, &ps);
    return 0;
  }
  case WM_ERASEBKGND: {
    RECT rc;
    GetClientRect(hwnd, &rc);
    Fill((HDC)wp, rc.left, rc.top, rc.right, rc.bottom, s_grpBack);
    return 1;
  }
  case WM_SIZE:
    InvalidateRect(hwnd, NULL, TRUE);
    return 0;
  case WM_MOUSEMOVE:
  case WM_LBUTTONDOWN:
    Notify(hwnd, msg);
    return 0;
  case WM_COMMAND:
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}
