/* Image window procedure: painting through the display bridge, scroll bars and keys, fitting
   to the image, clicks, activation and palettes, and the clipboard and media hand-offs. */
#include "qvglobals.h"
#include "imagewnd.h"
#include "settings.h"
#include "msg.h"
#include "media.h"
#include "edit.h"
#include "host.h"
#include "fmt.h"
#include "loadinfo.h"
#include "status.h"
#include "frame.h"
#include "files.h"
#include <stdio.h>
#include <string.h>

// Runs the MDI child windows that show images. MainWndProc offers each message to the host first,
// then dispatches it to the handlers below and passes what is left to DefMDIChildProcA. Per-window
// state lives in the IMAGEREC that IMW_InitRecords attaches during WM_CREATE; scrolling and sizing
// write its offsets, painting reads them. The scroll-bar and fitting arithmetic is kept in
// functions that make no window calls: callers collect the metrics, ask for a plan and apply it.
// IMW_RegisterClass must run before the first window is created, because it installs the record
// hooks as well as the class.
static int s_inScrollUpdate;   /* showing a bar resizes the client, which calls us again */
// Moves on even when creating the window fails, so a number is not handed out twice in one run.
static int s_newCounter = 1;   /* numbers of new empty windows */

/* ---- pure arithmetic -------------------------------------------------------------------- */

int MAI_ScrollTarget(int code, int pos, int page, int thumb)
{
  // Works out the wanted position only; the result may lie outside the range and OnScroll clamps
  // it. Codes not listed, such as SB_ENDSCROLL, give back the current position, which OnScroll
  // takes as nothing to do.
  switch (code) {
  case SB_LINEUP: return pos - 10;           /* also SB_LINELEFT */
  case SB_LINEDOWN: return pos + 10;         /* also SB_LINERIGHT */
  case SB_PAGEUP: return pos - page;
  case SB_PAGEDOWN: return pos + page;
  case SB_THUMBPOSITION: return thumb;
  case SB_THUMBTRACK: return MAI_SCROLL_NONE;  /* no live tracking */
  default: return pos;
  }
}

// Example: at position 70000 the message word holds 70000 - 65536 = 4464. The low 16 bits of
// trackPos agree with it, so 70000 is returned; if they differ, the message word is used as it is.
int MAI_ThumbPosition(WORD messageWord, int trackPos)
{
  /* the message carries only 16 bits; the bar knows the whole position */
  if ((trackPos & 0xFFFF) == messageWord)
    return trackPos;
  return (int)messageWord;
}

/* One axis: what the bar shows and where the view goes. */
static void PlanAxis(int image, int view, int scroll, int oldMax, int *show, int *range,
                     int *newScroll, int *move)
{
  // The range is the number of pixels that do not fit, so the last position puts the image's far
  // edge exactly at the edge of the view.
  int r = image - view;
  *move = 0;
  *newScroll = scroll;
  // The image fits on this axis: the bar goes, and any remaining offset is scrolled back so that
  // the view starts at 0 again.
  if (r < 1) {
    if (scroll > 0) {
      *move = scroll;
      *newScroll = 0;
    }
    *show = 0;
    *range = 0;
    return;
  }
  // The last test asks whether the view now reaches past the image. Example: view 300, image
  // shrunk from 700 to 500, scroll 400: r = 200, oldMax = 400 and 500 < 700, so shift = 200 and
  // the new scroll is 200, the new maximum. At scroll 150 the view ends at 450, still inside the
  // image, and nothing moves.
  if (r < oldMax && scroll > 0 && image < scroll + view) {
    /* the image got smaller while scrolled to its end: move the view back by the loss */
    int shift = oldMax - r;
    // The loss can exceed the offset: with oldMax 1000, r 200 and scroll 300 the shift is 800, so
    // the view stops at 0 and moves only by 300.
    if (scroll - shift < 0) {
      *move = scroll;
      *newScroll = 0;
    } else {
      *move = shift;
      *newScroll = scroll - shift;
    }
  }
  *show = 1;
  *range = r;
}

// Example with 17-pixel bars: a 310 x 500 image in a full area of 317 x 400 needs a vertical bar
// for its height. That bar leaves 300 pixels of width, less than 310, so a horizontal bar is
// needed too. The views become 300 and 383, the ranges 10 and 117.
void MAI_PlanScrollBars(const MAI_SCROLLIN *in, MAI_SCROLLPLAN *out)
{
  // The client area excludes bars already showing, so their room is added back; otherwise the plan
  // would depend on which bars happen to be visible.
  int fullW = in->clientW + (in->hasV ? in->vbarW : 0);
  int fullH = in->clientH + (in->hasH ? in->hbarH : 0);
  /* each bar takes room from the other direction: a bar is needed when the image does not
     fit the room that is left beside the other one */
  int needH = in->imageW > fullW;
  int needV = in->imageH > fullH;
  // One follow-up test per direction is enough: it runs only when exactly one bar is needed, and
  // after it either both are needed or the other direction is known to fit.
  if (needH && !needV)
    needV = in->imageH > fullH - in->hbarH;
  if (needV && !needH)
    needH = in->imageW > fullW - in->vbarW;
  int viewW = fullW - (needV ? in->vbarW : 0);
  int viewH = fullH - (needH ? in->hbarH : 0);
  PlanAxis(in->imageW, viewW, in->xScroll, in->oldMaxH, &out->showH, &out->rangeH,
           &out->xScroll, &out->dx);
  PlanAxis(in->imageH, viewH, in->yScroll, in->oldMaxV, &out->showV, &out->rangeV,
           &out->yScroll, &out->dy);
}

// Example: an 800 x 300 image with borders 8 and 30, 17-pixel bars, position 0,0 and 600 x 500
// available. The width 808 is cut to 600, which leaves 592 < 800 for the image, so the height
// grows from 330 to 347 for the horizontal bar. The result is 600 x 347.
void MAI_FitWindow(const MAI_FITIN *in, int *width, int *height)
{
  int w = in->imageW + in->borderW;
  int h = in->imageH + in->borderH + in->extraH;
  if (in->x + w > in->availW) w = in->availW - in->x;
  if (in->y + h > in->availH) h = in->availH - in->y;
  /* a cut side gets a scroll bar, which takes room from the other side */
  if (w - in->borderW < in->imageW) h += in->hbarH;
  if (h - in->borderH < in->imageH) w += in->vbarW;
  // Room added for a bar can push the window past the available area again, hence the second cut.
  if (in->x + w > in->availW) w = in->availW - in->x;
  if (in->y + h > in->availH) h = in->availH - in->y;
  *width = w;
  *height = h;
}

/* ---- creation --------------------------------------------------------------------------- */

/* What the image records ask of the windows */
static void StartMedia(HWND hwnd, HDIB hdib, int kind)
{
  if (kind == DIS_TYPE_MOVIE)
    AVI_InitWindow(hwnd, hdib);
  else
    SND_InitWindow(hwnd, hdib);
}

// Static because IMW_SetHooks requires the table to outlive its use.
static const IMWHOOKS s_recordHooks = {EDT_ReleaseHandles, MAI_SizeToImage, StartMedia};

BOOL IMW_RegisterClass(void)
{
  IMW_SetHooks(&s_recordHooks);
  WNDCLASSA wc;
  memset(&wc, 0, sizeof(wc));
  // Without CS_DBLCLKS the window would never receive WM_LBUTTONDBLCLK, which opens the full-size
  // image.
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = MainWndProc;
  // Reserves the two pointer-wide slots that hold the current and the undo record.
  wc.cbWndExtra = IMW_WNDEXTRA;
  wc.hInstance = hInst;
  wc.hIcon = LoadIconA(hInst, MAKEINTRESOURCEA(401));
  wc.hCursor = LoadCursorA(NULL, (LPCSTR)IDC_ARROW);
  wc.hbrBackground = (HBRUSH)(COLOR_APPWORKSPACE + 1);
  wc.lpszClassName = IMW_CLASSNAME;
  return RegisterClassA(&wc) != 0;
}

HWND IMW_CreateWindow(const char *title, HDIB hdib)
{
  if (!hwndMDIClient)
    return NULL;
  // May live on the stack: WM_MDICREATE is sent, not posted, so WM_CREATE reads the block before
  // this function returns.
  IMAGECREATE ic;
  memset(&ic, 0, sizeof(ic));
  ic.kind = IMAGECREATE_IMAGE;
  ic.hDib = hdib;
  HDC hdc = GetDC(NULL);
  // The starting size is two logical inches each way, for example 192 x 192 pixels at 96 dpi.
  int w = 2 * GetDeviceCaps(hdc, LOGPIXELSX);
  int h = 2 * GetDeviceCaps(hdc, LOGPIXELSY);
  ReleaseDC(NULL, hdc);
  MDICREATESTRUCTA mcs;
  memset(&mcs, 0, sizeof(mcs));
  mcs.szClass = IMW_CLASSNAME;
  mcs.szTitle = title;
  mcs.hOwner = hInst;
  mcs.x = CW_USEDEFAULT;
  mcs.y = CW_USEDEFAULT;
  mcs.cx = w;
  mcs.cy = h;
  mcs.style = 0;
  mcs.lParam = (LPARAM)&ic;
  return (HWND)SendMessageA(hwndMDIClient, WM_MDICREATE, 0, (LPARAM)&mcs);
}

HWND IMW_NewWindow(HWND)
{
  char name[64];
  char title[80];
  if (LoadStringA(hInst, IDS_IMAGE_TITLE, name, sizeof(name)) <= 0)
    lstrcpynA(name, "Image", sizeof(name));
  snprintf(title, sizeof(title), "%s%d", name, s_newCounter);
  s_newCounter++;
  HWND hwnd = IMW_CreateWindow(title, NULL);
  if (!hwnd)
    MSG_Report(MSG_KIND_ERROR, IDS_NO_NEW_WINDOW);
  return hwnd;
}

/* ---- painting --------------------------------------------------------------------------- */

void MAI_PaintImage(HWND hwnd, HDC hdc)
{
  IMAGEREC *rec = IMW_GetRecord(hwnd);
  if (!rec)
    return;
  POINT oldOrg;
  // Maps logical point (xScroll, yScroll) to the client corner, so drawing at 0,0 below shows the
  // scrolled part without any offset arithmetic.
  SetWindowOrgEx(hdc, rec->xScroll, rec->yScroll, &oldOrg);
  HPALETTE oldPal = NULL;
  if (rec->hPalette) {
    // The last argument forces a background palette for windows other than the active image, so
    // they do not take system colours from it. Realizing has to come before the drawing that uses
    // the colours.
    oldPal = SelectPalette(hdc, rec->hPalette, hwnd != hwndActiveImage);
    RealizePalette(hdc);
  }
  // The device bitmap is preferred when there is one; the DIB is drawn directly only without it.
  if (rec->hBitmap)
    ZRK_DIB_DrawBitmapEx(hdc, 0, 0, rec->hBitmap, SRCCOPY);
  else if (rec->hDib)
    ZRK_DIB_FastPalDibBlt(hdc, rec->hDib, rec->hPalette, SET_Get(SET_color_match),
                          SET_Get(SET_alpha_display));
  if (oldPal)
    SelectPalette(hdc, oldPal, TRUE);
  SetWindowOrgEx(hdc, oldOrg.x, oldOrg.y, NULL);
}

static void OnPaint(HWND hwnd)
{
  PAINTSTRUCT ps;
  IMAGEREC *rec = IMW_GetRecord(hwnd);
  // The empty BeginPaint and EndPaint pair validates the present region. The counter is then
  // cleared and the whole client invalidated with erase, so the next WM_PAINT takes the normal
  // path; if the counter stayed at 2, each paint would ask for another.
  if (rec && rec->palChanges >= 2) {
    /* many in-place colour changes: repaint everything, erased */
    BeginPaint(hwnd, &ps);
    EndPaint(hwnd, &ps);
    rec->palChanges = 0;
    InvalidateRect(hwnd, NULL, TRUE);
    return;
  }
  HDC hdc = BeginPaint(hwnd, &ps);
  if (hdc)
    MAI_PaintImage(hwnd, hdc);
  EndPaint(hwnd, &ps);
}

/* ---- scrolling -------------------------------------------------------------------------- */

static void OnScroll(HWND hwnd, WPARAM wParam, int bar)
{
  IMAGEREC *rec = IMW_GetRecord(hwnd);
  SCROLLINFO si;
  memset(&si, 0, sizeof(si));
  si.cbSize = sizeof(si);
  si.fMask = SIF_POS | SIF_RANGE | SIF_TRACKPOS;
  if (!GetScrollInfo(hwnd, bar, &si))
    return;
  RECT rc;
  GetClientRect(hwnd, &rc);
  int page = bar == SB_VERT ? rc.bottom - rc.top : rc.right - rc.left;
  int code = LOWORD(wParam);
  int thumb = code == SB_THUMBPOSITION ? MAI_ThumbPosition(HIWORD(wParam), si.nTrackPos) : 0;
  int pos = MAI_ScrollTarget(code, si.nPos, page, thumb);
  // Tested before the clamp, which could otherwise turn the marker into a real position.
  if (pos == MAI_SCROLL_NONE)
    return;
  // Example: a line up from position 5 asks for -5 and ends at 0, so the pixels below move by 5
  // rather than 10.
  if (pos < si.nMin) pos = si.nMin;
  if (pos > si.nMax) pos = si.nMax;
  if (pos == si.nPos)
    return;
  // ScrollWindow takes the movement of the content, the opposite of the position change: from 100
  // to 110 the picture moves by -10.
  if (bar == SB_VERT)
    ScrollWindow(hwnd, 0, si.nPos - pos, NULL, NULL);
  else
    ScrollWindow(hwnd, si.nPos - pos, 0, NULL, NULL);
  SetScrollPos(hwnd, bar, pos, TRUE);
  if (rec) {
    if (bar == SB_VERT)
      rec->yScroll = pos;
    else
      rec->xScroll = pos;
  }
}

void MAI_OnHScroll(HWND hwnd, WPARAM wParam) { OnScroll(hwnd, wParam, SB_HORZ); }
void MAI_OnVScroll(HWND hwnd, WPARAM wParam) { OnScroll(hwnd, wParam, SB_VERT); }

// Gives 0 and leaves the sizes untouched when there is no image or its header can't be read.
// Top-down DIBs have a negative height, so -480 is reported as 480.
static int ImageSize(HDIB hdib, int *w, int *h)
{
  BITMAPINFOHEADER bi;
  if (!hdib || !ZRK_DIB_Info(hdib, &bi))
    return 0;
  *w = bi.biWidth;
  *h = bi.biHeight < 0 ? -bi.biHeight : bi.biHeight;
  return 1;
}

void MAI_UpdateScrollBars(HWND hwnd)
{
  IMAGEREC *rec = IMW_GetRecord(hwnd);
  MAI_SCROLLIN in;
  memset(&in, 0, sizeof(in));
  // Returns before the guard is set, so an early exit can't leave it on. The guard is shared by
  // every image window.
  if (!rec || s_inScrollUpdate || !ImageSize(rec->hDib, &in.imageW, &in.imageH))
    return;
  s_inScrollUpdate = 1;
  RECT rc;
  GetClientRect(hwnd, &rc);
  LONG style = GetWindowLongA(hwnd, GWL_STYLE);
  in.clientW = rc.right;
  in.clientH = rc.bottom;
  in.hasH = (style & WS_HSCROLL) != 0;
  in.hasV = (style & WS_VSCROLL) != 0;
  in.vbarW = GetSystemMetrics(SM_CXVSCROLL);
  in.hbarH = GetSystemMetrics(SM_CYHSCROLL);
  in.xScroll = rec->xScroll;
  in.yScroll = rec->yScroll;
  int mn = 0;
  // The old maxima must be read before the ranges are changed below, since PlanAxis compares them
  // with the new ones to find how far the view has to move back.
  GetScrollRange(hwnd, SB_HORZ, &mn, &in.oldMaxH);
  GetScrollRange(hwnd, SB_VERT, &mn, &in.oldMaxV);
  MAI_SCROLLPLAN plan;
  MAI_PlanScrollBars(&in, &plan);

  if (plan.dx)
    ScrollWindow(hwnd, plan.dx, 0, NULL, NULL);
  if (plan.xScroll != rec->xScroll)
    SetScrollPos(hwnd, SB_HORZ, plan.xScroll, TRUE);
  // Stored before the bar is shown or hidden, so that a message caused by that change finds the
  // new offset in the record.
  rec->xScroll = plan.xScroll;
  if (plan.showH) {
    ShowScrollBar(hwnd, SB_HORZ, TRUE);
    SetScrollRange(hwnd, SB_HORZ, 0, plan.rangeH, TRUE);
  } else {
    ShowScrollBar(hwnd, SB_HORZ, FALSE);
  }

  if (plan.dy)
    ScrollWindow(hwnd, 0, plan.dy, NULL, NULL);
  if (plan.yScroll != rec->yScroll)
    SetScrollPos(hwnd, SB_VERT, plan.yScroll, TRUE);
  rec->yScroll = plan.yScroll;
  if (plan.showV) {
    ShowScrollBar(hwnd, SB_VERT, TRUE);
    SetScrollRange(hwnd, SB_VERT, 0, plan.rangeV, TRUE);
  } else {
    ShowScrollBar(hwnd, SB_VERT, FALSE);
  }
  s_inScrollUpdate = 0;
}

static HWND FrameOf(HWND hwnd)
{
  if (hwndFrame)
    return hwndFrame;
  // An MDI child's parent is the MDI client, whose parent is the frame.
  HWND client = GetParent(hwnd);
  return client ? GetParent(client) : NULL;
}

void MAI_SizeToImage(HWND hwnd, HDIB hdib)
{
  MAI_FITIN in;
  memset(&in, 0, sizeof(in));
  HWND frame = FrameOf(hwnd);
  // A maximized window keeps its size, whatever the image.
  if (!frame || IsZoomed(hwnd) || !ImageSize(hdib, &in.imageW, &in.imageH))
    return;
  RECT rc;
  // A minimized frame has no useful client area, so the room is estimated from its restored
  // rectangle less frame, caption and menu.
  if (IsIconic(frame)) {
    WINDOWPLACEMENT wp;
    memset(&wp, 0, sizeof(wp));
    wp.length = sizeof(wp);
    GetWindowPlacement(frame, &wp);
    rc = wp.rcNormalPosition;
    in.availW = rc.right - rc.left - 2 * GetSystemMetrics(SM_CXFRAME);
    in.availH = rc.bottom - rc.top - 2 * GetSystemMetrics(SM_CYFRAME) -
                GetSystemMetrics(SM_CYCAPTION) - GetSystemMetrics(SM_CYMENU);
  } else {
    GetClientRect(frame, &rc);
    in.availW = rc.right;
    in.availH = rc.bottom;
  }
  in.availH -= STA_GetHeight();

  RECT wr, cr;
  GetWindowRect(hwnd, &wr);
  GetClientRect(hwnd, &cr);
  LONG style = GetWindowLongA(hwnd, GWL_STYLE);
  in.vbarW = GetSystemMetrics(SM_CXVSCROLL);
  in.hbarH = GetSystemMetrics(SM_CYHSCROLL);
  // Visible bars are taken out, leaving only the real border: window 325, client 300 and a
  // 17-pixel bar give 8.
  in.borderW = (wr.right - wr.left) - cr.right - ((style & WS_VSCROLL) ? in.vbarW : 0);
  in.borderH = (wr.bottom - wr.top) - cr.bottom - ((style & WS_HSCROLL) ? in.hbarH : 0);
  IMAGEREC *rec = IMW_GetRecord(hwnd);
  if (rec) {
    DWORD media[] = {IMF_MOVIE, IMF_SOUND, IMF_MUSIC};
    for (DWORD m : media)
      if (rec->flags & m)
        in.extraH += VC_GetHeight();
  }
  // The available size is measured in the frame's client area, so the window's screen position has
  // to be converted to the same coordinates.
  POINT pt = {wr.left, wr.top};
  ScreenToClient(frame, &pt);
  in.x = pt.x;
  in.y = pt.y;
  int w, h;
  MAI_FitWindow(&in, &w, &h);
  SetWindowPos(hwnd, HWND_TOP, 0, 0, w, h, SWP_NOMOVE | SWP_NOACTIVATE);
  // Still needed when SetWindowPos leaves the size as it was: no WM_SIZE arrives then, though the
  // image may be a new one.
  MAI_UpdateScrollBars(hwnd);
}

static void OnKeyDown(HWND hwnd, WPARAM key, int *handled)
{
  LONG style = GetWindowLongA(hwnd, GWL_STYLE);
  int hasV = (style & WS_VSCROLL) != 0;
  int hasH = (style & WS_HSCROLL) != 0;
  int shift = GetAsyncKeyState(VK_SHIFT) < 0;
  *handled = 1;
  switch (key) {
  case VK_PRIOR:
    // The keys send scroll messages rather than calling OnScroll, so they pass through MainWndProc
    // and its host call like a click on the bar.
    if (hasV)
      SendMessageA(hwnd, shift ? WM_HSCROLL : WM_VSCROLL, shift ? SB_PAGELEFT : SB_PAGEUP, 0);
    break;
  case VK_NEXT:
    if (hasV)
      SendMessageA(hwnd, shift ? WM_HSCROLL : WM_VSCROLL, shift ? SB_PAGERIGHT : SB_PAGEDOWN, 0);
    break;
  case VK_HOME:
  // Home and End are counted as handled, so they are swallowed without scrolling.
  case VK_END:
    break;
  case VK_LEFT:
    if (hasH) SendMessageA(hwnd, WM_HSCROLL, SB_LINELEFT, 0);
    break;
  case VK_RIGHT:
    if (hasH) SendMessageA(hwnd, WM_HSCROLL, SB_LINERIGHT, 0);
    break;
  case VK_UP:
    if (hasV) SendMessageA(hwnd, WM_VSCROLL, SB_LINEUP, 0);
    break;
  case VK_DOWN:
    if (hasV) SendMessageA(hwnd, WM_VSCROLL, SB_LINEDOWN, 0);
    break;
  default:
    *handled = 0;
    break;
  }
}

/* ---- palettes and activation ------------------------------------------------------------ */

static LRESULT QueryNewPalette(HWND hwnd)
{
  IMAGEREC *rec = IMW_GetRecord(hwnd);
  if (!rec || !rec->hDib || !rec->hPalette)
    return 0;
  HDC hdc = GetDC(hwnd);
  if (!hdc)
    return 0;
  HPALETTE old = SelectPalette(hdc, rec->hPalette, FALSE);
  UINT changed = RealizePalette(hdc);
  if (old)
    SelectPalette(hdc, old, FALSE);
  ReleaseDC(hwnd, hdc);
  // RealizePalette returns how many entries were remapped. Only then are the pixels out of date;
  // the full repaint also covers pending in-place colour changes, hence the reset counter.
  if (changed && changed != GDI_ERROR) {
    InvalidateRect(hwnd, NULL, TRUE);
    rec->palChanges = 0;
    return 1;
  }
  return 0;
}

static void PaletteChanged(HWND hwnd, HWND changer)
{
  IMAGEREC *rec = IMW_GetRecord(hwnd);
  // Skipping its own change matters: answering it by realizing again could set off a fresh round
  // of palette messages.
  if (!rec || !rec->hDib || !rec->hPalette || changer == hwnd)
    return;
  HDC hdc = GetDC(NULL);
  if (!hdc)
    return;
  HPALETTE old = SelectPalette(hdc, rec->hPalette, TRUE);
  UINT changed = RealizePalette(hdc);
  if (changed && changed != GDI_ERROR)
    InvalidateRect(hwnd, NULL, TRUE);
  if (old)
    SelectPalette(hdc, old, TRUE);
  ReleaseDC(NULL, hdc);
}

// Windows sends this to both the window losing activation and the one gaining it, with the same
// activated handle, so both calls set the same active image. A child of another class counts as no
// active image.
static LRESULT OnMDIActivate(HWND hwnd, HWND activated)
{
  HWND active = NULL;
  if (activated) {
    char cls[32];
    if (GetClassNameA(activated, cls, sizeof(cls)) && lstrcmpiA(cls, IMW_CLASSNAME) == 0)
      active = activated;
  }
  hwndActiveImage = active;
  STA_Refresh(0);
  if (!active)
    return 0;
  SetFocus(hwnd);
  return QueryNewPalette(hwnd);
}

/* ---- clicks ----------------------------------------------------------------------------- */

static void OpenFullSize(HWND hwnd)
{
  char title[256];
  GetWindowTextA(hwnd, title, sizeof(title));
  // The window title serves as the file name to open. The thumbnail setting is off only during the
  // open, and the user's value is put back right after.
  int old = SET_Get(SET_want_thumbnail);
  SET_SetValue(SET_want_thumbnail, 0);
  FIL_OpenImage(hwndFrame, title, 0);
  SET_SetValue(SET_want_thumbnail, old);
  // Posted, so the window is closed only after the double-click handler has returned.
  PostMessageA(hwnd, WM_CLOSE, 0, 0);
}

static void RightClickMenu(HWND hwnd, LPARAM lParam)
{
  if (IMW_TestFlag(hwnd, IMF_MEDIA))
    return;
  BringWindowToTop(hwnd);
  HMENU menu = hwndFrame ? GetMenu(hwndFrame) : NULL;
  if (!menu)
    return;
  SendMessageA(hwndFrame, WM_INITMENU, (WPARAM)menu, 0);
  // The submenu to show is the first one with an image and the second without. A maximized MDI
  // child puts its system menu at the front of the frame's menu bar, which shifts both by one.
  int pos = IMW_GetHDib(hwnd) ? 0 : 1;
  if (IsZoomed(hwnd))
    pos++;
  HMENU popup = GetSubMenu(menu, pos);
  if (!popup)
    return;
  MAI_InitMenuPopup(popup);
  // The casts to short keep the sign of client coordinates.
  POINT pt = {(short)LOWORD(lParam), (short)HIWORD(lParam)};
  ClientToScreen(hwnd, &pt);
  TrackPopupMenu(popup, TPM_CENTERALIGN | TPM_RIGHTBUTTON, pt.x, pt.y, 0, hwndFrame, NULL);
}

/* ---- the window procedure --------------------------------------------------------------- */

LRESULT CALLBACK MainWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
  LRESULT result = 0;
  // A result of 2 means the host has dealt with the message; its value is returned and nothing
  // below runs.
  if (HST_ImageMessage(hwnd, msg, wParam, lParam, &result) == 2)
    return result;

  switch (msg) {
  case WM_CREATE: {
    // The creation block is two steps away: for an MDI child, lpCreateParams points to the
    // MDICREATESTRUCT, whose lParam holds the IMAGECREATE from IMW_CreateWindow.
    const CREATESTRUCTA *cs = (const CREATESTRUCTA *)lParam;
    const MDICREATESTRUCTA *mcs = cs ? (const MDICREATESTRUCTA *)cs->lpCreateParams : NULL;
    IMW_InitRecords(hwnd, mcs ? (const IMAGECREATE *)mcs->lParam : NULL);
    return 0;
  }
  case WM_DESTROY:
    // Media clean-up comes first, while the window's records still exist.
    MED_OnDestroy(hwnd);
    IMW_DestroyRecords(hwnd);
    // Otherwise the global would keep the handle of a destroyed window.
    if (hwndActiveImage == hwnd)
      hwndActiveImage = NULL;
    break;
  case WM_SIZE:
    MAI_UpdateScrollBars(hwnd);
    // WM_SIZE must go on to DefMDIChildProcA, which relies on it for maximized children and the
    // frame's menu.
    break;
  case WM_SETFOCUS:
    return 0;
  case WM_PAINT:
    OnPaint(hwnd);
    return 0;
  case WM_CLOSE:
    // Zero from MAI_QuerySave keeps the window open; otherwise the default procedure goes on to
    // close it.
    if (!MAI_QuerySave(hwnd))
      return 0;
    break;
  case WM_QUERYENDSESSION:
    return MAI_QuerySave(hwnd) ? 0 : 1;
  case WM_KEYDOWN: {
    int handled = 0;
    OnKeyDown(hwnd, wParam, &handled);
    if (handled)
      return 0;
    break;
  }
  case WM_COMMAND:
    if (LOWORD(wParam) == VC_TRANSPORT_ID) {
      if (IMW_TestFlag(hwnd, IMF_MOVIE)) {
        AVI_OnCommand(hwnd, VC_TRANSPORT_ID, lParam);
        return 1;
      }
      if (IMW_TestFlag(hwnd, IMF_SOUND | IMF_MUSIC)) {
        SND_OnCommand(hwnd, VC_TRANSPORT_ID, lParam);
        return 1;
      }
    }
    break;
  case WM_HSCROLL:
    MAI_OnHScroll(hwnd, wParam);
    return 0;
  case WM_VSCROLL:
    MAI_OnVScroll(hwnd, wParam);
    return 0;
  case WM_LBUTTONDBLCLK:
    // With thumbnails off, a double click acts like a single click and fits the window to the
    // image.
    if (SET_Get(SET_want_thumbnail)) {
      OpenFullSize(hwnd);
      return 0;
    }
    /* fall through */
  case WM_LBUTTONDOWN:
    if (IMW_GetHDib(hwnd))
      MAI_SizeToImage(hwnd, IMW_GetHDib(hwnd));
    return 0;
  case WM_RBUTTONDOWN:
    RightClickMenu(hwnd, lParam);
    return 0;
  case WM_MDIACTIVATE:
    return OnMDIActivate(hwnd, (HWND)lParam);
  case WM_RENDERFORMAT:
    EDT_RenderFormat(hwnd, (UINT)wParam);
    return 0;
  case WM_RENDERALLFORMATS:
    // Windows sends this when the clipboard owner goes away with formats still owed. Dropping the
    // records serves as the hand-over, since the release hook passes owed handles to the clipboard
    // instead of freeing them.
    IMW_DestroyRecords(hwnd);
    return 0;
  case WM_DESTROYCLIPBOARD:
    EDT_ClipboardDestroyed();
    return 0;
  case WM_QUERYNEWPALETTE:
    return QueryNewPalette(hwnd);
  case WM_PALETTECHANGED:
    PaletteChanged(hwnd, (HWND)wParam);
    return 0;
  case MM_MCINOTIFY:
    if (IMW_TestFlag(hwnd, IMF_MOVIE))
      AVI_OnNotify(hwnd, LOWORD(wParam));
    else if (IMW_TestFlag(hwnd, IMF_SOUND | IMF_MUSIC))
      SND_OnNotify(hwnd, LOWORD(wParam));
    return 0;
  default:
    break;
  }
  // MDI children need this default procedure rather than DefWindowProc, for activation, maximizing
  // and menu keys.
  return DefMDIChildProcA(hwnd, msg, wParam, lParam);
}
