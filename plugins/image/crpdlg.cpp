/* The Crop command and its dialog: a preview of class "CropClass" with four crop marks, fitted
   to the preview or at real size with scroll bars, margins typed as numbers or as the wanted
   size, and the marks, their corners or the whole rectangle dragged with the mouse. The margin
   rules, the mark positions, the hit test and the drag steps are in crop.cpp. */
#include "imgshell.h"
#include "imgutil.h"
#include "imgdlg.h"
#include "imgres.h"
#include "crop.h"
#include <windowsx.h>

// Runs the crop command from the check of the window's image to the installed result.
// CRP_CropImage fills the static state and opens a modal dialog; on OK it cuts s_source by the
// margins left in s_m. CropProc hands fields, buttons and scroll bars to their handlers, while
// CRP_ClassProc stores the mouse position and forwards mouse messages to the dialog as WM_COMMAND,
// where OnCommand starts the hit test or the drag. The marks are inverted pixels, so s_marks and
// s_marksShown must agree with the screen whenever the margins change. Since the state is static,
// one crop dialog can run at a time.
static HDIB s_source;            /* what the dialog shows: the window's image, or its widening */
static HPALETTE s_palette;
static CRPMARGINS s_m;
static int s_mode = CRP_FIT;
// The image stretched to the preview, owned by the dialog: made in InitDialog, freed on OK or
// Cancel. It is NULL when the image fits unscaled.
static HDIB s_fitted;
static CRPMARKS s_marks;          /* as last drawn */
static BOOL s_marksShown;         /* the marks are on screen at s_marks */
// In the preview's client pixels, stored by CRP_ClassProc before it notifies the dialog.
static int s_mouseX, s_mouseY;
// Set by HitTest at a mouse move and used by Drag at the button press.
static int s_drag;
static HCURSOR s_cursor;
// Set while a command is handled or the fields are first filled. Writing a field sends EN_CHANGE
// back to OnCommand, which would otherwise take it for typing and change the margins again.
static BOOL s_guard;

void CRP_CropImage(HWND window)
{
  HDIB dib = QV_GetHDib(window);
  HPALETTE palette = QV_GetHPalette(window);
  BITMAPINFOHEADER bi;
  // A height of 0 or less is refused too, so the sizes below convert to DWORD unchanged and
  // CRP_MarkPositions never divides by 0.
  if (!dib || !palette || !IMG_DibHeader(dib, &bi) || bi.biWidth <= 0 || bi.biHeight <= 0) {
    IMG_Message(IDS_CRP_NOIMAGE);
    return;
  }
  /* a 16-bit image is shown and cropped as its 24-bit widening */
  BOOL owned;
  s_source = IMG_Widen16(dib, &owned);
  if (!s_source) {
    IMG_Message(IMG_WidenFailure(dib, IDS_CRP_NOIMAGE, IDS_CRP_NOMEM));
    return;
  }
  s_palette = palette;
  s_m.width = (DWORD)bi.biWidth;
  s_m.height = (DWORD)bi.biHeight;
  if (IMG_Dialog(DLG_CROP, QV_GetOwnerWindow(window), CropProc) == 1) {
    IMG_BeginWait();
    // The crop is cut from s_source, possibly the widened copy, but the depth passed on is the one
    // the window's image had.
    IMG_Install(window, CRP_CropDIB(s_source, s_m.left, s_m.right, s_m.top, s_m.bottom),
                bi.biBitCount);
    IMG_EndWait();
  }
  // Without a widened copy s_source is the window's own handle, which must not be freed here.
  if (owned)
    GlobalFree(s_source);
  s_source = NULL;
}

/* ---- drawing ---- */

static HWND Preview(HWND dialog) { return GetDlgItem(dialog, IDC_CRP_PREVIEW); }

static void ClientSize(HWND preview, int *w, int *h)
{
  RECT rc;
  GetClientRect(preview, &rc);
  *w = rc.right;
  *h = rc.bottom;
}

/* The scroll positions that count: those of the visible bars, at real size only */
static void ScrollPos(HWND dialog, int *sx, int *sy)
{
  *sx = *sy = 0;
  if (s_mode != CRP_REALSIZE)
    return;
  HWND h = GetDlgItem(dialog, IDC_CRP_HSCROLL), v = GetDlgItem(dialog, IDC_CRP_VSCROLL);
  // A hidden bar keeps its old position, which must not shift the picture.
  if (IsWindowVisible(h))
    *sx = GetScrollPos(h, SB_CTL);
  if (IsWindowVisible(v))
    *sy = GetScrollPos(v, SB_CTL);
}

/* The marks are drawn with DSTINVERT, so drawing them twice at the same place removes them */
static void DrawMarksAt(HDC dc, const CRPMARKS &k, int cw, int ch)
{
  // Lines that would fall on the black border are left out, as are those with no length. The same
  // tests run when the marks are erased, so the second drawing matches the first.
  if (k.left != 0 && k.left < cw && k.bottom - k.top - 1 > 0)
    PatBlt(dc, k.left, k.top, 1, k.bottom - k.top - 1, DSTINVERT);
  if (k.right != 0 && k.right < cw - 1 && k.bottom - k.top - 1 > 0)
    PatBlt(dc, k.right, k.top, 1, k.bottom - k.top - 1, DSTINVERT);
  if (k.top != 0 && k.top < ch && k.right - k.left - 1 > 0)
    PatBlt(dc, k.left, k.top, k.right - k.left - 1, 1, DSTINVERT);
  if (k.bottom != 0 && k.bottom < ch - 1 && k.right - k.left - 1 > 0)
    PatBlt(dc, k.left, k.bottom, k.right - k.left - 1, 1, DSTINVERT);
  // Where squares and lines overlap, pixels are inverted more than once. The result does not
  // depend on the order, so a second call with the same values still restores them.
  const int corners[4][2] = {{k.left, k.top}, {k.right, k.top}, {k.left, k.bottom}, {k.right, k.bottom}};
  for (const auto &c : corners)
    PatBlt(dc, c[0] - 5, c[1] - 5, 10, 10, DSTINVERT);
}

/* The marks of the current margins, drawn and saved as on screen */
static void DrawMarks(HWND dialog, HDC dc)
{
  int cw, ch, sx, sy;
  ClientSize(Preview(dialog), &cw, &ch);
  ScrollPos(dialog, &sx, &sy);
  // The positions are kept because erasing and hit testing need the marks as drawn, even after the
  // margins have changed.
  CRP_MarkPositions(&s_m, s_mode, sx, sy, cw, ch, &s_marks);
  DrawMarksAt(dc, s_marks, cw, ch);
  s_marksShown = TRUE;
}

/* Outside painting the marks are erased where they were drawn, or drawn anew; the black
   border strips are left as they are. */
static void ToggleMarks(HWND dialog, BOOL show)
{
  // A second inversion in the same state would bring erased marks back or remove visible ones.
  if (show == s_marksShown)
    return;
  HWND preview = Preview(dialog);
  HDC dc = GetDC(preview);
  int cw, ch;
  ClientSize(preview, &cw, &ch);
  ExcludeClipRect(dc, 0, 0, cw, 1);
  ExcludeClipRect(dc, 0, ch - 1, cw, ch);
  ExcludeClipRect(dc, 0, 0, 1, ch);
  ExcludeClipRect(dc, cw - 1, 0, cw, ch);
  if (show) {
    DrawMarks(dialog, dc);
  } else {
    // Erasing uses the saved positions, not the current margins, so it also works after s_m has
    // changed.
    DrawMarksAt(dc, s_marks, cw, ch);
    s_marksShown = FALSE;
  }
  ReleaseDC(preview, dc);
}

static void PaintPreview(HWND preview)
{
  HWND dialog = GetParent(preview);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(preview, &ps);
  int cw, ch, sx, sy;
  ClientSize(preview, &cw, &ch);
  ScrollPos(dialog, &sx, &sy);
  HPALETTE old = NULL;
  if (s_palette) {
    old = SelectPalette(dc, s_palette, FALSE);
    RealizePalette(dc);
  }
  // Without a stretched copy the source itself is drawn.
  HDIB shown = s_mode == CRP_FIT && s_fitted ? s_fitted : s_source;
  if (shown) {
    // The picture starts one pixel in, beside the border, and is moved by the scroll position. The
    // origin is put back before the marks are drawn, since they are already in client pixels.
    SetViewportOrgEx(dc, 1 - sx, 1 - sy, NULL);
    QV_DrawHDib(dc, shown, s_palette);
    SetViewportOrgEx(dc, 0, 0, NULL);
    DrawMarks(dialog, dc);
  }
  if (s_palette)
    SelectPalette(dc, old, FALSE);
  // The border comes last and covers whatever the picture or the corner squares left on the edge.
  PatBlt(dc, 0, 0, cw, 1, BLACKNESS);
  PatBlt(dc, 0, ch - 1, cw, 1, BLACKNESS);
  PatBlt(dc, 0, 0, 1, ch, BLACKNESS);
  PatBlt(dc, cw - 1, 0, 1, ch, BLACKNESS);
  EndPaint(preview, &ps);
}

/* ---- the fields ---- */

static void SetField(HWND dialog, int id, DWORD v) { SetDlgItemInt(dialog, id, v, FALSE); }

// The differences cannot wrap, since the margins of each pair never exceed the size together. The
// caller must have s_guard set.
static void ShowAllFields(HWND dialog)
{
  SetField(dialog, IDC_TOP, s_m.top);
  SetField(dialog, IDC_BOTTOM, s_m.bottom);
  SetField(dialog, IDC_LEFT, s_m.left);
  SetField(dialog, IDC_RIGHT, s_m.right);
  SetField(dialog, IDC_WIDTH, s_m.width - s_m.left - s_m.right);
  SetField(dialog, IDC_HEIGHT, s_m.height - s_m.top - s_m.bottom);
}

// An empty field or text that is no number reads as 0.
static DWORD FieldValue(HWND dialog, int id) { return GetDlgItemInt(dialog, id, NULL, FALSE); }

static void OnMarginField(HWND dialog, int id)
{
  static const struct { int id, which, fieldOfSize; } kFields[] = {
    {IDC_TOP, CRP_TOP, IDC_HEIGHT}, {IDC_BOTTOM, CRP_BOTTOM, IDC_HEIGHT},
    {IDC_LEFT, CRP_LEFT, IDC_WIDTH}, {IDC_RIGHT, CRP_RIGHT, IDC_WIDTH},
  };
  for (const auto &f : kFields) {
    if (f.id != id)
      continue;
    DWORD typed = FieldValue(dialog, id);
    DWORD rest = CRP_SetMargin(&s_m, f.which, typed);
    DWORD now = f.which == CRP_TOP ? s_m.top : f.which == CRP_BOTTOM ? s_m.bottom
              : f.which == CRP_LEFT ? s_m.left : s_m.right;
    // The field is rewritten only when its value was cut, as new text would move the caret during
    // typing. With height 100 and bottom 30, typing 80 as top puts 70 in the field and 0 in the
    // height. An emptied field stays empty, because 0 equals 0.
    if (now != typed)
      SetField(dialog, id, now);
    SetField(dialog, f.fieldOfSize, rest);
  }
}

/* ---- the mouse ---- */

static void HitTest(HWND dialog)
{
  (void)dialog;
  s_drag = CRP_HitTest(&s_marks, s_mouseX, s_mouseY);
  LPCSTR system = IDC_ARROW;
  // With no margins the rectangle fills the image and has no room to move, so the plain arrow is
  // shown over it.
  BOOL none = !s_m.left && !s_m.right && !s_m.top && !s_m.bottom;
  switch (s_drag) {
  case CRP_DRAG_TOP: case CRP_DRAG_BOTTOM: system = IDC_SIZENS; break;
  case CRP_DRAG_LEFT: case CRP_DRAG_RIGHT: system = IDC_SIZEWE; break;
  case CRP_DRAG_MOVE: system = none ? IDC_ARROW : NULL; break;
  case CRP_DRAG_TOPLEFT: case CRP_DRAG_TOPRIGHT: case CRP_DRAG_BOTTOMLEFT:
  case CRP_DRAG_BOTTOMRIGHT: system = IDC_SIZEALL; break;
  default: break;
  }
  // NULL stands for the plugin's own move cursor, which is loaded from its resources and not from
  // the system.
  s_cursor = system ? LoadCursorA(NULL, system)
                    : LoadCursorA(hInstImage, MAKEINTRESOURCEA(IDC_CRP_MOVE));
  SetCursor(s_cursor);
}

static void ToImage(HWND dialog, int x, int y, long *ix, long *iy)
{
  int cw, ch, sx, sy;
  ClientSize(Preview(dialog), &cw, &ch);
  ScrollPos(dialog, &sx, &sy);
  CRP_ToImage(&s_m, s_mode, sx, sy, cw, ch, x, y, ix, iy);
}

/* The drag runs while the preview holds the mouse and the button is down: it ends at the
   button's release, at a move without the button, or as soon as the capture is lost. Other
   messages stay queued until it ends. */
static void Drag(HWND dialog)
{
  if (s_drag == CRP_DRAG_NONE)
    return;
  // Moving an uncropped rectangle would do nothing, so the user gets a hint instead.
  if (s_drag == CRP_DRAG_MOVE && !s_m.left && !s_m.right && !s_m.top && !s_m.bottom) {
    IMG_Message(IDS_CRP_HOWTODRAG);
    return;
  }
  HWND preview = Preview(dialog);
  // With the capture, moves outside the preview still arrive; CRP_DragStep brings their points
  // back into the image.
  SetCapture(preview);
  long lastX, lastY;
  ToImage(dialog, s_mouseX, s_mouseY, &lastX, &lastY);
  for (;;) {
    if (GetCapture() != preview)
      break;
    MSG msg;
    // The loop takes the preview's mouse messages off the queue itself, so CRP_ClassProc does not
    // see them and s_mouseX and s_mouseY keep the starting point.
    if (!PeekMessageA(&msg, preview, WM_MOUSEFIRST, 0x20A, PM_REMOVE)) {
      // Sleeps until input arrives, but at most 50 ms, so that a lost capture is noticed without a
      // busy loop.
      MsgWaitForMultipleObjects(0, NULL, FALSE, 50, QS_ALLINPUT);
      continue;
    }
    if (msg.message == WM_LBUTTONUP)
      break;
    if (msg.message != WM_MOUSEMOVE)
      continue;
    if (!(msg.wParam & MK_LBUTTON))
      break;
    // The old marks go before the step and the new ones are drawn after it. The field updates
    // between them cause no further changes, because OnCommand holds s_guard during the drag.
    ToggleMarks(dialog, FALSE);
    long x, y;
    ToImage(dialog, GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam), &x, &y);
    CRP_DragStep(&s_m, s_drag, x, y, &lastX, &lastY);
    ShowAllFields(dialog);
    ToggleMarks(dialog, TRUE);
  }
  // Released only if still held, so that another window's capture is not taken away.
  if (GetCapture() == preview)
    ReleaseCapture();
}

/* ---- the dialog ---- */

static BOOL InitDialog(HWND dialog)
{
  SetWindowLongPtrA(dialog, GWLP_USERDATA, DLG_CROP);
  s_cursor = LoadCursorA(NULL, (LPCSTR)IDC_ARROW);
  // The margins must be cleared before ShowAllFields computes the size fields from them.
  s_m.left = s_m.right = s_m.top = s_m.bottom = 0;
  s_drag = CRP_DRAG_NONE;
  s_fitted = NULL;
  memset(&s_marks, 0, sizeof(s_marks));
  s_marksShown = FALSE;
  s_guard = TRUE;
  ShowAllFields(dialog);
  s_guard = FALSE;
  CheckRadioButton(dialog, IDC_CRP_FIT, IDC_CRP_REAL, IDC_CRP_FIT);
  s_mode = CRP_FIT;
  int cw, ch;
  ClientSize(Preview(dialog), &cw, &ch);
  HWND hbar = GetDlgItem(dialog, IDC_CRP_HSCROLL), vbar = GetDlgItem(dialog, IDC_CRP_VSCROLL);
  ShowWindow(hbar, SW_HIDE);
  ShowWindow(vbar, SW_HIDE);
  // Two pixels each way belong to the border. An image that fits in the rest needs neither scaling
  // nor scroll bars, so the choice of fitting is hidden and real size is used.
  if ((long long)cw - 2 >= (long long)s_m.width && (long long)ch - 2 >= (long long)s_m.height) {
    ShowWindow(GetDlgItem(dialog, IDC_CRP_FIT), SW_HIDE);
    CheckRadioButton(dialog, IDC_CRP_FIT, IDC_CRP_REAL, IDC_CRP_REAL);
    s_mode = CRP_REALSIZE;
    return TRUE;
  }
  // Both sides are stretched to fill the preview, so the proportions are not kept; the marks are
  // scaled separately for each axis to match.
  s_fitted = ZRK_DIB_StretchDIB(s_source, cw - 2, ch - 2);
  // Ending with 0 makes CRP_CropImage treat the failure like a cancel.
  if (!s_fitted) {
    IMG_Message(IDS_CRP_NOMEM);
    EndDialog(dialog, 0);
    return TRUE;
  }
  // With a preview 302 wide and an image of 500, the range ends at 500 - 302 + 2 = 200, where the
  // last 300 columns fill the space inside the border.
  if ((long long)cw - 2 < (long long)s_m.width)
    SetScrollRange(hbar, SB_CTL, 0, (int)(s_m.width - cw + 2), FALSE);
  if ((long long)ch - 2 < (long long)s_m.height)
    SetScrollRange(vbar, SB_CTL, 0, (int)(s_m.height - ch + 2), FALSE);
  SetScrollPos(hbar, SB_CTL, 0, FALSE);
  SetScrollPos(vbar, SB_CTL, 0, FALSE);
  return TRUE;
}

static void OnScroll(HWND dialog, HWND bar, WORD code, BOOL horizontal)
{
  int lo, hi;
  GetScrollRange(bar, SB_CTL, &lo, &hi);
  int old = GetScrollPos(bar, SB_CTL), pos = old, cw, ch;
  ClientSize(Preview(dialog), &cw, &ch);
  switch (code) {
  case SB_LINEUP: pos -= 10; break;
  case SB_LINEDOWN: pos += 10; break;
  case SB_PAGEUP: pos -= ch; break;
  case SB_PAGEDOWN: pos += ch; break;
  // The preview moves when the thumb is released, not while it is dragged. The position is read
  // through GetScrollInfo because the message carries only 16 bits of it.
  case SB_THUMBPOSITION: {
    SCROLLINFO si;
    si.cbSize = sizeof(si);
    si.fMask = SIF_TRACKPOS;
    GetScrollInfo(bar, SB_CTL, &si);
    pos = si.nTrackPos;
    break;
  }
  default: return;
  }
  pos = pos < lo ? lo : pos > hi ? hi : pos;
  // At either end of the range nothing moves, so nothing is redrawn.
  if (pos == old)
    return;
  SetScrollPos(bar, SB_CTL, pos, TRUE);
  (void)horizontal;
  /* the whole preview is drawn again: the marks go with the picture */
  InvalidateRect(Preview(dialog), NULL, FALSE);
  // Painted at once, so that picture and marks keep up with repeated scrolling.
  UpdateWindow(Preview(dialog));
}

static BOOL OnCommand(HWND dialog, WORD id, WORD code)
{
  // Commands caused by the handler's own field updates end here.
  if (s_guard)
    return 0;
  s_guard = TRUE;
  // The test takes the ids from IDC_TOP to IDC_RIGHT as one run, so the margin fields must stay
  // numbered together. The marks are erased before the margins change and drawn again after the
  // switch.
  BOOL fieldChange = code == EN_CHANGE &&
                     (id == IDC_WIDTH || id == IDC_HEIGHT || (id >= IDC_TOP && id <= IDC_RIGHT));
  if (fieldChange)
    ToggleMarks(dialog, FALSE);
  BOOL result = 1;
  switch (id) {
  case IDOK:
  case IDCANCEL:
    if (s_fitted)
      GlobalFree(s_fitted);
    // Cleared so that a late repaint falls back to s_source instead of using freed memory.
    s_fitted = NULL;
    EndDialog(dialog, id == IDOK ? 1 : 0);
    break;
  case IDC_WIDTH:
    if (code == EN_CHANGE) {
      // Only the two margins are written back. The width field keeps what was typed, even a value
      // larger than the image, which gives margins of 0.
      CRP_SetWidth(&s_m, FieldValue(dialog, IDC_WIDTH));
      SetField(dialog, IDC_LEFT, s_m.left);
      SetField(dialog, IDC_RIGHT, s_m.right);
    }
    break;
  case IDC_HEIGHT:
    if (code == EN_CHANGE) {
      CRP_SetHeight(&s_m, FieldValue(dialog, IDC_HEIGHT));
      SetField(dialog, IDC_TOP, s_m.top);
      SetField(dialog, IDC_BOTTOM, s_m.bottom);
    }
    break;
  case IDC_TOP:
  case IDC_BOTTOM:
  case IDC_LEFT:
  case IDC_RIGHT:
    if (code == EN_CHANGE)
      OnMarginField(dialog, id);
    break;
  case IDC_RESET:
    ToggleMarks(dialog, FALSE);
    s_m.left = s_m.right = s_m.top = s_m.bottom = 0;
    ShowAllFields(dialog);
    ToggleMarks(dialog, TRUE);
    break;
  case IDC_CRP_FIT:
    // Hiding the bars does not reset them, so going back to real size returns to the same scroll
    // position.
    ShowWindow(GetDlgItem(dialog, IDC_CRP_HSCROLL), SW_HIDE);
    ShowWindow(GetDlgItem(dialog, IDC_CRP_VSCROLL), SW_HIDE);
    CheckRadioButton(dialog, IDC_CRP_FIT, IDC_CRP_REAL, IDC_CRP_FIT);
    s_mode = CRP_FIT;
    // The full repaint replaces the picture together with the old marks, and DrawMarks then saves
    // positions for the new scale.
    InvalidateRect(Preview(dialog), NULL, TRUE);
    break;
  case IDC_CRP_REAL: {
    int cw, ch;
    ClientSize(Preview(dialog), &cw, &ch);
    if ((long long)cw <= (long long)s_m.width)
      ShowWindow(GetDlgItem(dialog, IDC_CRP_HSCROLL), SW_SHOW);
    if ((long long)ch <= (long long)s_m.height)
      ShowWindow(GetDlgItem(dialog, IDC_CRP_VSCROLL), SW_SHOW);
    CheckRadioButton(dialog, IDC_CRP_FIT, IDC_CRP_REAL, IDC_CRP_REAL);
    s_mode = CRP_REALSIZE;
    InvalidateRect(Preview(dialog), NULL, TRUE);
    break;
  }
  // The notification code here is the mouse message's number, put there by CRP_ClassProc.
  case IDC_CRP_PREVIEW:
    if (code == WM_MOUSEMOVE)
      HitTest(dialog);
    else if (code == WM_LBUTTONDOWN)
      Drag(dialog);
    break;
  default:
    result = 0;
    break;
  }
  if (fieldChange)
    ToggleMarks(dialog, TRUE);
  // Each case must reach this line: a return inside the switch would leave the guard set and the
  // dialog deaf to further commands, OK and Cancel included.
  s_guard = FALSE;
  return result;
}

IMG_EXPORT INT_PTR CALLBACK CropProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam)
{
  switch (msg) {
  case WM_INITDIALOG:
    return InitDialog(dialog);
  case WM_COMMAND:
    return OnCommand(dialog, LOWORD(wParam), HIWORD(wParam));
  case WM_HSCROLL:
  case WM_VSCROLL:
    OnScroll(dialog, (HWND)lParam, LOWORD(wParam), msg == WM_HSCROLL);
    return TRUE;
  default:
    return FALSE;
  }
}

IMG_EXPORT LRESULT CALLBACK CRP_ClassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
  switch (msg) {
  case WM_PAINT:
    PaintPreview(hwnd);
    return 0;
  // Answered here because the default handling would put the class cursor back at the next mouse
  // move, undoing the choice made by HitTest.
  case WM_SETCURSOR:
    if (s_cursor) {
      SetCursor(s_cursor);
      return TRUE;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
  case WM_MOUSEMOVE:
  case WM_LBUTTONDOWN:
    s_mouseX = GET_X_LPARAM(lParam);
    s_mouseY = GET_Y_LPARAM(lParam);
    // SendMessageA waits for the dialog's answer, so after a button press this call returns only
    // when the whole drag is over.
    SendMessageA(GetParent(hwnd), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hwnd), msg), (LPARAM)hwnd);
    return 0;
  default:
    return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
}
