/* The rectangle tracker: frame, handles, hit test, cursors and the mouse loop. */
#include "qvmfc.h"
#include <string.h>

// Keeps a rectangle in m_rect and lets the mouse move or resize it. HitTest turns a point into a
// part number, SetCursor shows the cursor for that part, and Track turns mouse messages into new
// edges, passes them through AdjustRect and stores them. Track only invalidates the window and
// never calls Draw, so the window's own painting has to call it. HandleRect places the handles for
// both Draw and HitTest, so the squares seen are the squares that react.
CRectTracker::CRectTracker() : m_nStyle(0), m_nHandleSize(6)
{
  SetRectEmpty(&m_rect);
}

CRectTracker::CRectTracker(const RECT &rect, UINT style) : m_rect(rect), m_nStyle(style), m_nHandleSize(6) {}

CRectTracker::~CRectTracker() {}

static void Normalized(const RECT &in, RECT *out)
{
  out->left = in.left < in.right ? in.left : in.right;
  out->right = in.left < in.right ? in.right : in.left;
  out->top = in.top < in.bottom ? in.top : in.bottom;
  out->bottom = in.top < in.bottom ? in.bottom : in.top;
}

/* the handle's square: inside the rectangle's corners and edge middles, or outside them */
void CRectTracker::HandleRect(int handle, RECT *out) const
{
  RECT r;
  Normalized(m_rect, &r);
  int s = m_nHandleSize;
  // Inside handles win unless resizeOutside is set. For the rectangle 10,10,110,60 with size 6 and
  // outside handles, xl is 4, xr 110 and xm (10 + 110 - 6) / 2 = 57, so the top handle is
  // 57,4,63,10.
  BOOL inside = !(m_nStyle & resizeOutside);
  int xl = inside ? r.left : r.left - s, xr = inside ? r.right - s : r.right;
  int yt = inside ? r.top : r.top - s, yb = inside ? r.bottom - s : r.bottom;
  int xm = (r.left + r.right - s) / 2, ym = (r.top + r.bottom - s) / 2;
  int x = xl, y = yt;
  switch (handle) {
  case hitTopLeft: x = xl; y = yt; break;
  case hitTopRight: x = xr; y = yt; break;
  case hitBottomRight: x = xr; y = yb; break;
  case hitBottomLeft: x = xl; y = yb; break;
  case hitTop: x = xm; y = yt; break;
  case hitRight: x = xr; y = ym; break;
  case hitBottom: x = xm; y = yb; break;
  case hitLeft: x = xl; y = ym; break;
  }
  SetRect(out, x, y, x + s, y + s);
}

void CRectTracker::GetTrueRect(RECT *rect) const
{
  Normalized(m_rect, rect);
  if (m_nStyle & resizeOutside)
    InflateRect(rect, m_nHandleSize, m_nHandleSize);
}

int CRectTracker::HitTest(POINT point) const
{
  if (m_nStyle & (resizeInside | resizeOutside)) {
    // Corners have the lowest numbers and are tried first, so they win where the handles of a
    // small rectangle overlap.
    for (int h = hitTopLeft; h <= hitLeft; h++) {
      RECT r;
      HandleRect(h, &r);
      if (PtInRect(&r, point))
        return h;
    }
  }
  RECT r;
  Normalized(m_rect, &r);
  // PtInRect leaves out the right and bottom edges, so an empty rectangle is never hit here.
  return PtInRect(&r, point) ? hitMiddle : hitNothing;
}

BOOL CRectTracker::SetCursor(HWND wnd, UINT hitTest) const
{
  if (hitTest != HTCLIENT)
    return FALSE;
  POINT p;
  GetCursorPos(&p);
  ScreenToClient(wnd, &p);
  int hit = HitTest(p);
  if (hit == hitNothing)
    return FALSE;
  // Indexed by the TrackerHit value, 0 to 8, so the order must follow that enum; hitNothing (-1)
  // has already returned.
  static const LPCSTR cursors[] = {IDC_SIZENWSE, IDC_SIZENESW, IDC_SIZENWSE, IDC_SIZENESW, IDC_SIZENS,
                                   IDC_SIZEWE,   IDC_SIZENS,   IDC_SIZEWE,   IDC_SIZEALL};
  ::SetCursor(LoadCursor(NULL, cursors[hit]));
  return TRUE;
}

void CRectTracker::Draw(HDC dc) const
{
  RECT r;
  Normalized(m_rect, &r);
  int saved = SaveDC(dc);
  SetMapMode(dc, MM_TEXT);
  if (m_nStyle & (solidLine | dottedLine)) {
    HPEN pen = CreatePen((m_nStyle & dottedLine) ? PS_DOT : PS_SOLID, 1, RGB(0, 0, 0));
    SelectObject(dc, pen);
    SelectObject(dc, GetStockObject(NULL_BRUSH));
    SetBkMode(dc, OPAQUE);
    Rectangle(dc, r.left, r.top, r.right, r.bottom);
    // Restoring deselects the pen, which must not be deleted while selected. The new SaveDC gives
    // the final RestoreDC its matching level.
    RestoreDC(dc, saved);
    saved = SaveDC(dc);
    DeleteObject(pen);
  }
  if (m_nStyle & (resizeInside | resizeOutside)) {
    HBRUSH black = (HBRUSH)GetStockObject(BLACK_BRUSH);
    for (int h = hitTopLeft; h <= hitLeft; h++) {
      RECT hr;
      HandleRect(h, &hr);
      FillRect(dc, &hr, black);
    }
  }
  RestoreDC(dc, saved);
}

void CRectTracker::AdjustRect(int, RECT *rect)
{
  if (rect->right <= rect->left)
    rect->right = rect->left + 1;
  if (rect->bottom <= rect->top)
    rect->bottom = rect->top + 1;
}

BOOL CRectTracker::Track(HWND wnd, POINT point, BOOL allowInvert, HWND clipTo)
{
  int hit = HitTest(point);
  if (hit == hitNothing || !wnd)
    return FALSE;
  RECT start = m_rect;
  /* the offsets of the point from the edges it moves, so the edge does not jump to the mouse */
  LONG dx1 = point.x - m_rect.left, dx2 = point.x - m_rect.right;
  LONG dy1 = point.y - m_rect.top, dy2 = point.y - m_rect.bottom;
  // A corner sets two of these four flags and an edge one; hitMiddle sets all four, which moves
  // the rectangle without changing its size.
  BOOL moveLeft = hit == hitTopLeft || hit == hitBottomLeft || hit == hitLeft || hit == hitMiddle;
  BOOL moveRight = hit == hitTopRight || hit == hitBottomRight || hit == hitRight || hit == hitMiddle;
  BOOL moveTop = hit == hitTopLeft || hit == hitTopRight || hit == hitTop || hit == hitMiddle;
  BOOL moveBottom = hit == hitBottomLeft || hit == hitBottomRight || hit == hitBottom || hit == hitMiddle;

  ::SetCapture(wnd);
  // ClipCursor takes screen coordinates, hence the mapping from the client area of clipTo.
  if (clipTo) {
    RECT clip;
    ::GetClientRect(clipTo, &clip);
    ::MapWindowPoints(clipTo, NULL, (POINT *)&clip, 2);
    ::ClipCursor(&clip);
  }
  BOOL changed = FALSE, cancelled = FALSE;
  for (;;) {
    MSG msg;
    // WM_QUIT is posted again so that the caller's message loop also ends.
    if (!::GetMessageA(&msg, NULL, 0, 0)) {
      ::PostQuitMessage((int)msg.wParam);
      break;
    }
    // Another window took the capture: the drag ends and keeps the rectangle reached so far.
    if (::GetCapture() != wnd)
      break;
    if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE) {
      cancelled = TRUE;
      break;
    }
    // Other messages are dispatched as usual, so painting and timers go on during the drag.
    if (msg.message != WM_MOUSEMOVE && msg.message != WM_LBUTTONUP) {
      ::TranslateMessage(&msg);
      ::DispatchMessageA(&msg);
      continue;
    }
    // The cast keeps the sign: with the capture the mouse can be left of or above the client area,
    // and 0xFFFB must read as -5, not 65531.
    LONG x = (SHORT)LOWORD(msg.lParam), y = (SHORT)HIWORD(msg.lParam);
    RECT r = m_rect;
    if (moveLeft)
      r.left = x - dx1;
    // If the right edge is 110 and the press was at 107, dx2 is -3; a mouse at 120 then gives 123.
    if (moveRight)
      r.right = x - dx2;
    if (moveTop)
      r.top = y - dy1;
    if (moveBottom)
      r.bottom = y - dy2;
    if (!allowInvert)
      Normalized(r, &r);
    if (memcmp(&r, &m_rect, sizeof(r)) != 0 || hit == hitMiddle) {
      AdjustRect(hit, &r);
      // Compared again because AdjustRect may have put the old rectangle back; then nothing is
      // repainted.
      if (memcmp(&r, &m_rect, sizeof(r)) != 0) {
        m_rect = r;
        changed = TRUE;
        ::InvalidateRect(wnd, NULL, TRUE);
        ::UpdateWindow(wnd);
      }
    }
    // Tested after the step, so the position of the release still counts.
    if (msg.message == WM_LBUTTONUP)
      break;
  }
  if (clipTo)
    ::ClipCursor(NULL);
  if (::GetCapture() == wnd)
    ::ReleaseCapture();
  // Earlier steps are already on the screen, so the restored rectangle needs a repaint too.
  if (cancelled) {
    m_rect = start;
    ::InvalidateRect(wnd, NULL, TRUE);
    return FALSE;
  }
  return changed;
}
