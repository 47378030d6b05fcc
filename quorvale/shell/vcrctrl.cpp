/* The media transport bar "VCRCtrl": play and stop buttons (owner-drawn) and the slider
   "SliderCtrl", reporting to the movie or sound window below which it sits. */
#include "qvglobals.h"
#include "controls.h"
#include <string.h>

// Builds a bar with two owner-drawn buttons and a slider, and passes their commands on to the
// bar's parent. The classes must be registered before a bar is created, because the bar creates
// its children by class name in WM_CREATE. The slider keeps its maximum and position in its window
// words, which the setters, painting and tracking all share. A click or drag goes from the slider
// to the bar and from there to the parent, each time as a WM_COMMAND. The geometry routines work
// on plain numbers and serve both painting and mouse handling.
#define VCR_CLASS    "VCRCtrl"
#define SLIDER_CLASS "SliderCtrl"
#define VCR_EXTRA    14
#define SLIDER_MAX   0   /* window word: maximum */
#define SLIDER_POS   2   /* window word: position */

/* ---- pure geometry ---------------------------------------------------------------------- */

void VC_LayoutBar(int w, int h, VC_LAYOUT *out)
{
  // The buttons are squares of side s with 4 pixels around them, and the slider takes the rest. A
  // bar of 300 by 28 gives s = 20, play at 4..24, stop at 28..48 and the slider at 52..296.
  int s = h - 8;
  SetRect(&out->play, 4, 4, 4 + s, 4 + s);
  SetRect(&out->stop, s + 8, 4, 2 * s + 8, 4 + s);
  SetRect(&out->slider, 2 * s + 12, 4, 2 * s + 12 + (w - 2 * s - 16), 4 + s);
}

void VC_SliderTrack(int w, int h, RECT *track)
{
  // A margin of a third of the height leaves room for the thumb, which reaches half its width past
  // either end of the track.
  int m = h / 3;
  SetRect(track, m, m, w - m, h - m);
}

void VC_SliderThumb(int w, int h, int position, int maximum, RECT *thumb)
{
  RECT t;
  VC_SliderTrack(w, h, &t);
  int m = h / 3;
  // The thumb is centred on its point of the track. At 244 by 20, m is 6 and the track runs
  // 6..238; position 5 of 10 gives offset 116 and a thumb at 119..125. A maximum of 0 keeps it at
  // the left end and avoids a division by zero.
  int offset = maximum ? (t.right - t.left) * position / maximum : 0;
  thumb->left = t.left + offset - m / 2;
  thumb->right = thumb->left + m;
  thumb->top = m / 2;
  thumb->bottom = t.bottom + m / 2;
}

// The inverse of the thumb placement: x is held to the track, so the result stays within 0 to
// maximum however far the mouse goes.
int VC_SliderPosFromX(int x, int left, int right, int maximum)
{
  if (maximum == 0 || right <= left)
    return 0;
  if (x < left) x = left;
  if (x > right) x = right;
  // Half a step is added so that the nearest position wins. On a track of 100 pixels with maximum
  // 10 the half step is 5: 14 pixels in gives 10 * 19 / 100 = 1, and 15 gives 10 * 20 / 100 = 2.
  return maximum * (x - left + (right - left) / (2 * maximum)) / (right - left);
}

void VC_ButtonGlyph(int W, int H, RECT *glyph)
{
  glyph->left = W / 4;
  glyph->right = 3 * (W / 4);
  glyph->top = H / 4;
  glyph->bottom = 3 * (H / 4);
}

/* ---- registration and operations -------------------------------------------------------- */

static BOOL RegisterOne(const char *name, WNDPROC proc, int extra)
{
  WNDCLASSA wc;
  memset(&wc, 0, sizeof(wc));
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = proc;
  wc.cbWndExtra = extra;
  wc.hInstance = hInst;
  wc.hCursor = LoadCursorA(NULL, (LPCSTR)IDC_ARROW);
  wc.hbrBackground = (HBRUSH)GetStockObject(LTGRAY_BRUSH);
  wc.lpszClassName = name;
  if (RegisterClassA(&wc))
    return TRUE;
  /* a stale registration of the name: drop it and try once more */
  UnregisterClassA(name, hInst);
  return RegisterClassA(&wc) != 0;
}

// Succeeds only if both classes register; the slider is not tried when the bar fails.
BOOL VC_RegisterClasses(void)
{
  if (!RegisterOne(VCR_CLASS, VC_VCRCtrlProc, VCR_EXTRA))
    return FALSE;
  // The 4 extra bytes hold the two window words at offsets 0 and 2; another word needs a larger
  // size here.
  return RegisterOne(SLIDER_CLASS, VC_SliderCtrlProc, 4);
}

int VC_GetHeight(void) { return VC_HEIGHT; }

BOOL VC_Create(HWND parent, int id)
{
  RECT rc;
  GetClientRect(parent, &rc);
  // The bar lies along the bottom edge of the parent's client area as it is now; nothing here
  // moves it when the parent is resized.
  HWND bar = CreateWindowA(VCR_CLASS, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0,
                           rc.bottom - VC_HEIGHT, rc.right, VC_HEIGHT, parent,
                           (HMENU)(INT_PTR)id, hInst, NULL);
  return bar != NULL;
}

static HWND Slider(HWND bar) { return GetDlgItem(bar, VC_SLIDER_ID); }

void VC_SetRange(HWND bar, WORD count)
{
  HWND slider = Slider(bar);
  if (!slider)
    return;
  /* the erase uses the thumb where it stands now, before the maximum changes */
  HDC hdc = GetDC(slider);
  if (hdc)
    VC_PaintSlider(slider, hdc, 2);
  // Callers count positions while the slider stores the highest one: a count of 100 is stored as
  // 99, and VC_GetRange adds the 1 again. The position is left as it was.
  SetWindowWord(slider, SLIDER_MAX, (WORD)(count - 1));
  if (hdc) {
    VC_PaintSlider(slider, hdc, 0);
    ReleaseDC(slider, hdc);
  }
}

int VC_GetRange(HWND bar)
{
  HWND slider = Slider(bar);
  // A result of 0 means there is no slider.
  return slider ? (int)(WORD)GetWindowWord(slider, SLIDER_MAX) + 1 : 0;
}

// The position is stored as given, so the caller must keep it within 0 to count - 1. Unlike
// dragging, this sends no WM_COMMAND, so a parent can follow its playback without being notified
// of its own change.
void VC_SetPos(HWND bar, WORD position)
{
  HWND slider = Slider(bar);
  if (!slider)
    return;
  HDC hdc = GetDC(slider);
  // The old thumb has to be erased first, because its place is worked out from the position word
  // that the next step overwrites.
  if (hdc)
    VC_PaintSlider(slider, hdc, 2);
  SetWindowWord(slider, SLIDER_POS, position);
  if (hdc) {
    VC_PaintSlider(slider, hdc, 0);
    ReleaseDC(slider, hdc);
  }
}

WORD VC_GetPos(HWND bar)
{
  HWND slider = Slider(bar);
  return slider ? (WORD)GetWindowWord(slider, SLIDER_POS) : 0;
}

// Play and the slider are switched together; stop is separate, so it can stay usable while they
// are disabled.
void VC_EnablePlay(HWND bar, BOOL enable)
{
  HWND play = GetDlgItem(bar, VC_PLAY_ID);
  HWND slider = Slider(bar);
  if (play) EnableWindow(play, enable);
  if (slider) EnableWindow(slider, enable);
}

void VC_EnableStop(HWND bar, BOOL enable)
{
  HWND stop = GetDlgItem(bar, VC_STOP_ID);
  if (stop) EnableWindow(stop, enable);
}

/* ---- the bar ---------------------------------------------------------------------------- */

void VC_DrawButton(const DRAWITEMSTRUCT *item)
{
  HDC hdc = item->hDC;
  int W = item->rcItem.right;
  int H = item->rcItem.bottom;
  HBRUSH face = (HBRUSH)GetStockObject((item->itemState & ODS_SELECTED) ? DKGRAY_BRUSH
                                                                         : LTGRAY_BRUSH);
  // This first brush is the one put back at the end, so the glyph brush selected later need not be
  // saved on its own.
  HGDIOBJ oldBrush = SelectObject(hdc, face);
  RoundRect(hdc, 0, 0, W, H, 3, 3);
  HBRUSH white = (HBRUSH)GetStockObject(WHITE_BRUSH);
  HBRUSH gray = (HBRUSH)GetStockObject(GRAY_BRUSH);
  RECT r;
  // White strips at the top and left and gray ones at the bottom and right, each 2 pixels thick,
  // make the button look raised.
  SetRect(&r, 1, 1, 1 + W - 3, 1 + 2);
  FillRect(hdc, &r, white);
  SetRect(&r, 1, 1, 1 + 2, 1 + H - 3);
  FillRect(hdc, &r, white);
  SetRect(&r, 2, H - 3, 2 + W - 3, H - 3 + 2);
  FillRect(hdc, &r, gray);
  SetRect(&r, W - 3, 2, W - 3 + 2, 2 + H - 3);
  FillRect(hdc, &r, gray);

  RECT g;
  VC_ButtonGlyph(W, H, &g);
  HBRUSH glyph = (HBRUSH)GetStockObject((item->itemState & ODS_DISABLED) ? GRAY_BRUSH
                                                                         : BLACK_BRUSH);
  if (item->CtlID == VC_PLAY_ID) {
    POINT tri[3] = {{g.left, g.top}, {g.left, g.bottom}, {g.right, (g.top + g.bottom) / 2}};
    SelectObject(hdc, glyph);
    // Without the null pen, Polygon would outline the triangle in the current pen, even on a
    // disabled button with its gray glyph.
    HGDIOBJ oldPen = SelectObject(hdc, GetStockObject(NULL_PEN));
    Polygon(hdc, tri, 3);
    SelectObject(hdc, oldPen);
  } else {
    FillRect(hdc, &g, glyph);
  }
  SelectObject(hdc, oldBrush);
}

// Runs inside the bar's WM_CREATE, when the client area already has its size, so the children
// exist by the time VC_Create returns.
static void CreateChildren(HWND bar)
{
  RECT rc;
  GetClientRect(bar, &rc);
  VC_LAYOUT lay;
  VC_LayoutBar(rc.right, rc.bottom, &lay);
  CreateWindowA("button", "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW,
                lay.play.left, lay.play.top, lay.play.right - lay.play.left,
                lay.play.bottom - lay.play.top, bar, (HMENU)VC_PLAY_ID, hInst, NULL);
  CreateWindowA("button", "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW,
                lay.stop.left, lay.stop.top, lay.stop.right - lay.stop.left,
                lay.stop.bottom - lay.stop.top, bar, (HMENU)VC_STOP_ID, hInst, NULL);
  CreateWindowA(SLIDER_CLASS, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, lay.slider.left,
                lay.slider.top, lay.slider.right - lay.slider.left,
                lay.slider.bottom - lay.slider.top, bar, (HMENU)VC_SLIDER_ID, hInst, NULL);
}

// Draws only the raised edge; the gray face comes from the class brush when BeginPaint erases the
// background.
static void PaintBar(HWND hwnd)
{
  PAINTSTRUCT ps;
  HDC hdc = BeginPaint(hwnd, &ps);
  RECT rc;
  GetClientRect(hwnd, &rc);
  int w = rc.right, h = rc.bottom;
  HBRUSH white = (HBRUSH)GetStockObject(WHITE_BRUSH);
  HBRUSH gray = (HBRUSH)GetStockObject(GRAY_BRUSH);
  RECT r;
  SetRect(&r, 1, 1, w - 1, 2);       /* top */
  FillRect(hdc, &r, white);
  SetRect(&r, 1, 1, 2, h - 1);       /* left */
  FillRect(hdc, &r, white);
  SetRect(&r, 1, h - 2, w - 1, h - 1);   /* bottom */
  FillRect(hdc, &r, gray);
  SetRect(&r, w - 2, 1, w - 1, h - 1);   /* right */
  FillRect(hdc, &r, gray);
  EndPaint(hwnd, &ps);
}

LRESULT CALLBACK VC_VCRCtrlProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
  switch (msg) {
  case WM_CREATE:
    CreateChildren(hwnd);
    return 0;
  case WM_ENABLE:
    // The whole bar is repainted, and the message then still goes to DefWindowProcA.
    InvalidateRect(hwnd, NULL, TRUE);
    break;
  case WM_PAINT:
    PaintBar(hwnd);
    return 0;
  case WM_DRAWITEM: {
    const DRAWITEMSTRUCT *item = (const DRAWITEMSTRUCT *)lParam;
    if (item->itemAction == ODA_DRAWENTIRE || item->itemAction == ODA_SELECT) {
      VC_DrawButton(item);
      return TRUE;
    }
    // A focus change is reported as handled although nothing is drawn for it.
    return item->itemAction == ODA_FOCUS ? TRUE : FALSE;
  }
  case WM_MEASUREITEM: {
    MEASUREITEMSTRUCT *mi = (MEASUREITEMSTRUCT *)lParam;
    // If the play button cannot be found, the reported size is 0 by 0.
    RECT rc = {0, 0, 0, 0};
    HWND play = GetDlgItem(hwnd, VC_PLAY_ID);
    if (play)
      GetClientRect(play, &rc);
    mi->itemWidth = (UINT)rc.right;
    mi->itemHeight = (UINT)rc.bottom;
    return TRUE;
  }
  case WM_COMMAND: {
    int code = 0;
    switch (LOWORD(wParam)) {
    case VC_PLAY_ID: code = VC_CODE_PLAY; break;
    case VC_STOP_ID: code = VC_CODE_STOP; break;
    case VC_SLIDER_ID: code = VC_CODE_SLIDER; break;
    default: break;
    }
    // The parent sees the bar's own id, with the code in the high word of lParam. For the slider
    // the low word is the position; for the buttons it is just the low half of the lParam they
    // sent.
    if (code)
      SendMessageA(GetParent(hwnd), WM_COMMAND, (WPARAM)GetDlgCtrlID(hwnd),
                   MAKELONG(LOWORD(lParam), code));
    return 0;
  }
  default:
    break;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

/* ---- the slider ------------------------------------------------------------------------- */

static int SliderMax(HWND s) { return (WORD)GetWindowWord(s, SLIDER_MAX); }
static int SliderPos(HWND s) { return (WORD)GetWindowWord(s, SLIDER_POS); }

/* erase 0: full paint; 1: erase the thumb, then full paint; 2: erase only (the caller paints
   after changing the slider's values) */
void VC_PaintSlider(HWND slider, HDC hdc, int erase)
{
  RECT rc;
  GetClientRect(slider, &rc);
  RECT track, thumb;
  VC_SliderTrack(rc.right, rc.bottom, &track);
  // The thumb is placed from the words as they stand, so an erase has to come before they change
  // and a paint after.
  VC_SliderThumb(rc.right, rc.bottom, SliderPos(slider), SliderMax(slider), &thumb);
  if (erase) {
    /* only the thumb's parts outside the track change; the track is painted over next */
    int saved = SaveDC(hdc);
    IntersectClipRect(hdc, thumb.left, thumb.top, thumb.right, thumb.bottom);
    ExcludeClipRect(hdc, track.left, track.top, track.right, track.bottom);
    FillRect(hdc, &thumb, (HBRUSH)GetStockObject(LTGRAY_BRUSH));
    // Brings back the unclipped state; otherwise the painting that follows in the same device
    // context would be confined to the erased area.
    RestoreDC(hdc, saved);
    if (erase == 2)
      return;
  }
  FillRect(hdc, &track, (HBRUSH)GetStockObject(WHITE_BRUSH));
  FrameRect(hdc, &track, (HBRUSH)GetStockObject(BLACK_BRUSH));
  HGDIOBJ old = SelectObject(hdc, GetStockObject(IsWindowEnabled(slider) ? BLACK_BRUSH
                                                                         : GRAY_BRUSH));
  RoundRect(hdc, thumb.left, thumb.top, thumb.right, thumb.bottom, 3, 3);
  SelectObject(hdc, old);
}

static void NotifySlider(HWND slider)
{
  // Position in the low word, maximum in the high word. SendMessageA returns only after the bar
  // and its parent have handled it.
  SendMessageA(GetParent(slider), WM_COMMAND, (WPARAM)GetDlgCtrlID(slider),
               MAKELONG(SliderPos(slider), SliderMax(slider)));
}

// Handles a whole drag before returning: the first click moves the thumb and always notifies, and
// later moves notify only when the position changes.
void VC_TrackSlider(HWND slider, int x)
{
  RECT rc;
  GetClientRect(slider, &rc);
  RECT track;
  VC_SliderTrack(rc.right, rc.bottom, &track);
  // Read once, so the entire drag is measured against this maximum.
  int M = SliderMax(slider);
  SetCapture(slider);
  HDC hdc = GetDC(slider);
  if (!hdc) {
    ReleaseCapture();
    return;
  }
  VC_PaintSlider(slider, hdc, 2);
  int pos = VC_SliderPosFromX(x, track.left, track.right, M);
  SetWindowWord(slider, SLIDER_POS, (WORD)pos);
  NotifySlider(slider);
  VC_PaintSlider(slider, hdc, 0);
  for (;;) {
    MSG m;
    /* a lost capture would leave us waiting for a button that never comes up */
    if (GetCapture() != slider)
      break;
    // Takes only mouse messages for the slider; other posted messages stay queued until the drag
    // ends.
    if (!PeekMessageA(&m, slider, WM_MOUSEFIRST, 0x20A, PM_REMOVE))
      continue;
    if (m.message == WM_LBUTTONUP || m.message == WM_RBUTTONUP)
      break;
    if (m.message != WM_MOUSEMOVE)
      continue;
    // With the mouse captured, x can be left of the window; the signed cast keeps 0xFFF6 as -10,
    // which is then held to the left end of the track.
    int np = VC_SliderPosFromX((short)LOWORD(m.lParam), track.left, track.right, M);
    if (np != pos) {
      VC_PaintSlider(slider, hdc, 2);
      pos = np;
      SetWindowWord(slider, SLIDER_POS, (WORD)pos);
      VC_PaintSlider(slider, hdc, 0);
      NotifySlider(slider);
    }
  }
  ReleaseDC(slider, hdc);
  ReleaseCapture();
}

LRESULT CALLBACK VC_SliderCtrlProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
  switch (msg) {
  case WM_CREATE:
    // With a maximum of 0 every click yields position 0, so the thumb cannot move until
    // VC_SetRange is called.
    SetWindowWord(hwnd, SLIDER_MAX, 0);
    SetWindowWord(hwnd, SLIDER_POS, 0);
    return 0;
  case WM_ENABLE:
    InvalidateRect(hwnd, NULL, TRUE);
    break;
  case WM_PAINT: {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    VC_PaintSlider(hwnd, hdc, 0);
    EndPaint(hwnd, &ps);
    return 0;
  }
  case WM_LBUTTONDOWN:
    VC_TrackSlider(hwnd, (short)LOWORD(lParam));
    return 0;
  default:
    break;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}
