/* Status bars along the bottom of the frame: the system/help bar with the memory line or a
   help text, and the local bar that describes the active image window. */
#include "dibgeom.h"
#include "qvglobals.h"
#include "status.h"
#include "settings.h"
#include "msg.h"
#include "frame.h"
#include "imagerec.h"
#include "fmt.h"
#include <stdio.h>
#include <string.h>

// Two child windows of one class sit at the bottom of the frame, and a mode from 0 to 3 decides
// which are visible and how much height the MDI client gives up. STA_RegisterClass must come
// before STA_Create, which sets the bar height and font and then applies the stored mode. Drawing
// happens on WM_PAINT or directly through STA_Refresh, and both paths compute the contents afresh,
// so no text is kept. Menu help looks up a string for a popup or command and draws it over the
// memory line until the next repaint; popups match only after STA_InitMenuHelp has filled in their
// handles.
#define STA_CLASS "StatusClass"
#define STA_BLUE RGB(0, 0, 255)
#define STA_RED RGB(255, 0, 0)
#define STA_BLACK RGB(0, 0, 0)

// NULL before STA_Create and after STA_Destroy. IsWindow fails on NULL, so layout, painting and
// help calls do nothing then.
static HWND s_sysBar, s_imageBar;
static HWND s_frame;
static HFONT s_font;
// Height of one bar in pixels.
static int s_H;
// 0 shows no bar, 1 the system bar, 2 the image bar, 3 both with the image bar on top.
static int s_mode;
// Counts open STA_Suspend calls; STA_Refresh draws only at 0.
static int s_suspend;

struct POPUPHELP {
  HMENU popup;
  WORD id;
};
// The order is tied to STA_InitMenuHelp, which fills the handles by position; the string ids are
// fixed here. The entry with id 0 ends the search.
static POPUPHELP s_popupHelp[] = {
  {NULL, 16384}, {NULL, 16385}, {NULL, 16386}, {NULL, 16387}, {NULL, 16388}, {NULL, 16389},
  {NULL, 16390}, {NULL, 16391}, {NULL, 16392}, {NULL, 16393}, {NULL, 16395}, {NULL, 16396},
  {NULL, 0},
};

struct COMMANDHELP {
  WORD command;
  WORD id;
};
// Pairs of command and help string, searched from the top until an id of 0. The commands follow no
// order, so a new pair may go anywhere before the last one.
static const COMMANDHELP s_commandHelp[] = {
  {256, 16397}, {257, 16398}, {265, 16399}, {258, 16400}, {259, 16401}, {260, 16402},
  {261, 16403}, {262, 16404}, {263, 16405}, {267, 16451}, {264, 16406}, {512, 16407},
  {513, 16408}, {514, 16409}, {515, 16410}, {516, 16411}, {768, 16412}, {769, 16413},
  {770, 16414}, {771, 16415}, {772, 16416}, {773, 16417}, {1280, 16418}, {1281, 16419},
  {1809, 16420}, {1810, 16421}, {1825, 16422}, {1826, 16423}, {1827, 16424}, {1828, 16425},
  {1824, 16426}, {1841, 16427}, {1842, 16428}, {1843, 16429}, {1844, 16430}, {1840, 16431},
  {1857, 16432}, {1858, 16433}, {1856, 16434}, {1872, 16435}, {1873, 16436}, {1878, 16437},
  {1879, 16450}, {2305, 16442}, {2306, 16443}, {2308, 16444}, {2307, 16445}, {2560, 16446},
  {2561, 16447}, {2562, 16448}, {2563, 16449}, {0, 0},
};

static HWND Frame(void) { return s_frame ? s_frame : hwndFrame; }
static bool BothBars(void) { return IsWindow(s_sysBar) && IsWindow(s_imageBar); }
// Help text needs a visible system bar, which means mode 1 or 3.
static bool HelpShown(void) { return IsWindow(s_sysBar) && s_mode != 0 && s_mode != 2; }

static void LoadText(UINT id, char *buf, int size)
{
  if (LoadStringA(hInst, id, buf, size) <= 0)
    buf[0] = 0;
}

BOOL STA_RegisterClass(void)
{
  WNDCLASSA wc;
  memset(&wc, 0, sizeof(wc));
  wc.lpfnWndProc = STA_StatusProc;
  wc.hInstance = hInst;
  wc.hCursor = LoadCursorA(NULL, (LPCSTR)IDC_ARROW);
  wc.hbrBackground = (HBRUSH)GetStockObject(LTGRAY_BRUSH);
  wc.lpszClassName = STA_CLASS;
  return RegisterClassA(&wc) != 0;
}

// The bars start hidden and without size; STA_SetMode at the end places and shows them. A failure
// returns FALSE before the font and height are set.
BOOL STA_Create(HWND frame)
{
  s_frame = frame;
  s_sysBar = CreateWindowA(STA_CLASS, NULL, WS_CHILD, 0, 0, 0, 0, frame,
                           (HMENU)(INT_PTR)STA_SYSTEM_BAR, hInst, NULL);
  s_imageBar = CreateWindowA(STA_CLASS, NULL, WS_CHILD, 0, 0, 0, 0, frame,
                             (HMENU)(INT_PTR)STA_IMAGE_BAR, hInst, NULL);
  if (!s_sysBar || !s_imageBar) {
    MSG_Report(MSG_KIND_ERROR, IDS_STA_CREATE_FAILED);
    return FALSE;
  }
  // Sizes follow the screen: a height of 1080 gives bars of 27 pixels and a font height of -21,
  // where the minus sign asks for character height without internal leading. The bar height must
  // be set before STA_SetMode uses it.
  s_H = nScreenHeight / 40;
  LOGFONTA lf;
  memset(&lf, 0, sizeof(lf));
  lf.lfHeight = -(nScreenHeight / 50);
  lf.lfWeight = 600;
  lf.lfCharSet = bFontCharSet;
  lstrcpynA(lf.lfFaceName, "Helv", sizeof(lf.lfFaceName));
  s_font = CreateFontIndirectA(&lf);
  STA_SetMode(SET_Get(SET_status_wnd));
  return TRUE;
}

// The font can be deleted first because each drawing routine restores its DC and so leaves the
// font unselected.
void STA_Destroy(void)
{
  if (s_font)
    DeleteObject(s_font);
  s_font = NULL;
  if (IsWindow(s_sysBar))
    DestroyWindow(s_sysBar);
  if (IsWindow(s_imageBar))
    DestroyWindow(s_imageBar);
  s_sysBar = s_imageBar = NULL;
}

int STA_GetHeight(void)
{
  switch (s_mode) {
  case 1:
  case 2:
    return s_H;
  case 3:
    return 2 * s_H;
  default:
    return 0;
  }
}

void STA_SetMode(int mode)
{
  /* a stored value outside the four modes shows no bar */
  s_mode = (mode >= 0 && mode <= 3) ? mode : 0;
  // The mode is already stored here, so a call made before the bars exist still counts for
  // STA_GetHeight.
  if (!BothBars())
    return;
  HWND frame = Frame();
  RECT fr, cr;
  GetClientRect(frame, &fr);
  if (IsWindow(hwndMDIClient)) {
    GetClientRect(hwndMDIClient, &cr);
    // With a frame 800 pixels high and two bars of 27, the MDI client gets 800 - 54 = 746. It is
    // moved only if its height differs.
    int want = (fr.bottom - fr.top) - STA_GetHeight();
    if (cr.bottom - cr.top != want)
      MoveWindow(hwndMDIClient, fr.left, fr.top, fr.right, want, FALSE);
  }
  ShowWindow(s_sysBar, (s_mode == 1 || s_mode == 3) ? SW_SHOW : SW_HIDE);
  ShowWindow(s_imageBar, (s_mode == 2 || s_mode == 3) ? SW_SHOW : SW_HIDE);
  STA_Layout(frame);
  UpdateWindow(s_sysBar);
  UpdateWindow(s_imageBar);
}

// Places only the bars that the mode shows, along the bottom of the client area. The MDI client's
// height is not touched here.
void STA_Layout(HWND frame)
{
  if (!BothBars())
    return;
  RECT r;
  GetClientRect(frame ? frame : Frame(), &r);
  switch (s_mode) {
  case 1:
    MoveWindow(s_sysBar, r.left, r.bottom - s_H, r.right, s_H, TRUE);
    break;
  case 2:
    MoveWindow(s_imageBar, r.left, r.bottom - s_H, r.right, s_H, TRUE);
    break;
  case 3:
    // For a client area 800 high and bars of 27, the image bar starts at 746 and the system bar at
    // 773.
    MoveWindow(s_imageBar, r.left, r.bottom - 2 * s_H, r.right, s_H, TRUE);
    MoveWindow(s_sysBar, r.left, r.bottom - s_H, r.right, s_H, TRUE);
    break;
  default:
    break;
  }
}

/* Fills the bar white: the whole client area framed in black (flag 1), or the area inside
   the frame only (flag 0). */
static void FillBar(HWND bar, HDC dc, int frameFlag)
{
  RECT r;
  GetClientRect(bar, &r);
  if (frameFlag) {
    FillRect(dc, &r, (HBRUSH)GetStockObject(WHITE_BRUSH));
    FrameRect(dc, &r, (HBRUSH)GetStockObject(BLACK_BRUSH));
  } else {
    // Shrinking by one pixel on each side leaves the black border standing, so a redraw of the
    // contents does not flicker it.
    InflateRect(&r, -1, -1);
    FillRect(dc, &r, (HBRUSH)GetStockObject(WHITE_BRUSH));
  }
}

/* Selects the status font, transparent text and clips to the text area; returns the top of
   the text line. The caller restores the DC with RestoreDC(dc, -1). */
static int BeginText(HWND bar, HDC dc)
{
  SaveDC(dc);
  if (s_font)
    SelectObject(dc, s_font);
  SetBkMode(dc, TRANSPARENT);
  RECT r;
  GetClientRect(bar, &r);
  IntersectClipRect(dc, r.left + 1, r.top + 1, r.right - 4, r.bottom - 1);
  SIZE x;
  GetTextExtentPoint32A(dc, "X", 1, &x);
  // Centres the line: a text height of 20 in a bar of 27 gives 3. The font has to be selected
  // before the measurement.
  return (s_H - x.cy) / 2;
}

// The format comes from the string table and must take four unsigned long values in this order:
// physical memory used and free, then page file used and free. Shifting by 10 turns bytes into
// kilobytes, so 2 GB in use shows as 2097152.
static void DrawSystemBar(HWND bar, HDC dc, int frameFlag)
{
  char fmt[256], text[256];
  LoadText(IDS_STA_MEMORY, fmt, sizeof(fmt));
  MEMORYSTATUSEX ms;
  memset(&ms, 0, sizeof(ms));
  // GlobalMemoryStatusEx fails unless the length is set; the cleared structure would then show
  // zeros.
  ms.dwLength = sizeof(ms);
  GlobalMemoryStatusEx(&ms);
  snprintf(text, sizeof(text), fmt,
           (unsigned long)((ms.ullTotalPhys - ms.ullAvailPhys) >> 10),
           (unsigned long)(ms.ullAvailPhys >> 10),
           (unsigned long)((ms.ullTotalPageFile - ms.ullAvailPageFile) >> 10),
           (unsigned long)(ms.ullAvailPageFile >> 10));
  FillBar(bar, dc, frameFlag);
  RECT r;
  GetClientRect(bar, &r);
  int y = BeginText(bar, dc);
  TextOutA(dc, r.left + 4, y, text, lstrlenA(text));
  RestoreDC(dc, -1);
}

// A given value is copied and the id ignored; with NULL the text comes from the string table. Once
// the array is full, further runs are dropped silently.
static void AddRun(STA_RUN *runs, int maxRuns, int *n, UINT id, const char *value, COLORREF c)
{
  if (*n >= maxRuns)
    return;
  if (value)
    lstrcpynA(runs[*n].text, value, sizeof(runs[*n].text));
  else
    LoadText(id, runs[*n].text, sizeof(runs[*n].text));
  runs[*n].colour = c;
  (*n)++;
}

// Turns the facts into label and value runs without touching a window. States 0 and 1 give one
// centred message; otherwise there are at most nine runs, within the 16 that DrawImageBar
// provides. Returns the number of runs.
int STA_BuildImageRuns(const STA_IMAGEFACTS *f, STA_RUN *runs, int maxRuns, int *centred)
{
  int n = 0;
  *centred = 0;
  if (f->state == 0 || f->state == 1) {
    *centred = 1;
    AddRun(runs, maxRuns, &n, f->state == 0 ? IDS_STA_NO_ACTIVE : IDS_STA_EMPTY, NULL, STA_BLACK);
    return n;
  }
  bool sound = (f->flags & IMF_SOUND) != 0;
  // Sound wins if both flags are set. Either one replaces the depth text and drops the size in
  // pixels.
  bool music = !sound && (f->flags & IMF_MUSIC) != 0;
  AddRun(runs, maxRuns, &n, IDS_STA_TYPE, NULL, STA_BLACK);
  UINT typeId = 0;
  if (sound)
    typeId = IDS_STA_WAVEFORM;
  else if (music)
    typeId = IDS_STA_MIDI;
  else {
    // A depth outside this list leaves the type label without a value.
    switch (f->bits) {
    case 1: typeId = IDS_STA_MONO; break;
    case 4: typeId = IDS_STA_16COLOR; break;
    case 8: typeId = IDS_STA_256COLOR; break;
    case 16: typeId = IDS_STA_16BIT; break;
    case 24: typeId = IDS_STA_24BIT; break;
    case 32: typeId = IDS_STA_32BIT; break;
    }
  }
  if (typeId)
    AddRun(runs, maxRuns, &n, typeId, NULL, STA_BLUE);
  char value[256];
  if (!sound && !music) {
    AddRun(runs, maxRuns, &n, IDS_STA_SIZE, NULL, STA_BLACK);
    /* row bytes padded to 32 bits, times the height */
    unsigned long long size = ZRK_DibRowBytes((unsigned long)f->width, f->headerBits) * (unsigned long)f->height;
    // An image of 101 x 50 at 24 bits has rows of 303 bytes padded to 304, so it shows "15200 (101
    // x 50)".
    snprintf(value, sizeof(value), "%lu (%u x %u)", (unsigned long)size, (unsigned)f->width,
             (unsigned)f->height);
    AddRun(runs, maxRuns, &n, 0, value, STA_BLUE);
  }
  AddRun(runs, maxRuns, &n, IDS_STA_FILESIZE, NULL, STA_BLACK);
  if (f->fileSize == -1)
    lstrcpynA(value, " NA", sizeof(value));
  else
    snprintf(value, sizeof(value), " %lu", (unsigned long)f->fileSize);
  // Red marks a compressed file, blue an uncompressed one.
  AddRun(runs, maxRuns, &n, 0, value, f->compressed ? STA_RED : STA_BLUE);
  AddRun(runs, maxRuns, &n, IDS_STA_FORMAT, NULL, STA_BLACK);
  AddRun(runs, maxRuns, &n, 0, f->description, STA_BLUE);
  if (f->flags & IMF_MODIFIED)
    AddRun(runs, maxRuns, &n, IDS_STA_MODIFIED, NULL, STA_BLACK);
  return n;
}

/* The facts of the active image window for the local bar */
static void GatherFacts(STA_IMAGEFACTS *f)
{
  memset(f, 0, sizeof(*f));
  HWND w = hwndActiveImage;
  // The cleared structure already says state 0, no active image. State 1 is a window without a
  // bitmap, and state 2 has the full facts.
  if (!w || !IsWindow(w))
    return;
  HDIB dib = IMW_GetHDib(w);
  if (!dib) {
    f->state = 1;
    return;
  }
  f->state = 2;
  f->flags = IMW_GetField(w, IMW_FLAGS);
  f->bits = (int)IMW_GetField(w, IMW_BITCOUNT);
  f->fileSize = (long)IMW_GetField(w, IMW_FILESIZE);
  f->compressed = (int)IMW_GetField(w, IMW_COMPRESSED);
  BITMAPINFOHEADER bi;
  memset(&bi, 0, sizeof(bi));
  // If the header cannot be read, width, height and depth stay 0.
  if (ZRK_DIB_Info(dib, &bi)) {
    f->width = bi.biWidth;
    f->height = bi.biHeight;
    f->headerBits = bi.biBitCount;
  }
  int type = (int)IMW_GetField(w, IMW_TYPE);
  if (type == -1)
    type = FMT_TypeIndexDIB;
  /* an index that names no type shows no description */
  if (type >= 0 && type <= FMT_GetLastIndex())
    FMT_GetDescription(type, f->description);
}

static void DrawImageBar(HWND bar, HDC dc, int frameFlag)
{
  FillBar(bar, dc, frameFlag);
  STA_IMAGEFACTS facts;
  GatherFacts(&facts);
  STA_RUN runs[16];
  int centred;
  int n = STA_BuildImageRuns(&facts, runs, 16, &centred);
  RECT r;
  GetClientRect(bar, &r);
  int y = BeginText(bar, dc);
  int x = r.left + 4;
  for (int i = 0; i < n; i++) {
    int len = lstrlenA(runs[i].text);
    SIZE sz;
    GetTextExtentPoint32A(dc, runs[i].text, len, &sz);
    // A centred line is a single run: text 200 wide with a right edge of 1000 starts at (1000 - 4
    // - 200) / 2 = 398.
    if (centred)
      x = (r.right - 4 - sz.cx) / 2;
    SetTextColor(dc, runs[i].colour);
    TextOutA(dc, x, y, runs[i].text, len);
    // Runs follow each other without a gap, so any spacing has to be part of their texts.
    x += sz.cx;
  }
  RestoreDC(dc, -1);
}

// Draws at once through the window's own DC, without waiting for WM_PAINT.
static void PaintBar(HWND bar, int frameFlag)
{
  if (!IsWindow(bar))
    return;
  HDC dc = GetDC(bar);
  if (!dc)
    return;
  if (bar == s_sysBar)
    DrawSystemBar(bar, dc, frameFlag);
  else
    DrawImageBar(bar, dc, frameFlag);
  ReleaseDC(bar, dc);
}

void STA_Refresh(int frameFlag)
{
  if (s_suspend != 0)
    return;
  PaintBar(s_sysBar, frameFlag);
  PaintBar(s_imageBar, frameFlag);
}

void STA_Suspend(void) { s_suspend++; }

// Calls nest and must balance: after two suspends the first resume leaves the counter at 1 and
// draws nothing, and the second repaints both bars. WM_PAINT and the help text do not consult the
// counter.
void STA_Resume(void)
{
  s_suspend--;
  if (s_suspend == 0)
    STA_Refresh(0);
}

// Replaces the contents inside the border; NULL only clears them. The text is not stored, so the
// next repaint of the bar brings back the memory line.
void STA_ShowText(LPCSTR text)
{
  if (!HelpShown())
    return;
  HDC dc = GetDC(s_sysBar);
  if (!dc)
    return;
  FillBar(s_sysBar, dc, 0);
  if (text) {
    RECT r;
    GetClientRect(s_sysBar, &r);
    int y = BeginText(s_sysBar, dc);
    TextOutA(dc, r.left + 4, y, text, lstrlenA(text));
    RestoreDC(dc, -1);
  }
  ReleaseDC(s_sysBar, dc);
}

void STA_ShowMemory(void)
{
  PaintBar(s_sysBar, 0);
}

void STA_InitMenuHelp(void)
{
  HMENU menu = GetMenu(Frame());
  HMENU colors = GetSubMenu(menu, 3);
  s_popupHelp[0].popup = GetSubMenu(menu, 0);
  s_popupHelp[1].popup = GetSubMenu(menu, 1);
  s_popupHelp[2].popup = GetSubMenu(menu, 2);
  s_popupHelp[3].popup = colors;
  // Positions 3 to 8 of the fourth menu fill slots 4 to 9. A position without a popup stores NULL,
  // which STA_PopupHelp never matches because it rejects a NULL popup.
  for (int i = 0; i < 6; i++)
    s_popupHelp[4 + i].popup = GetSubMenu(colors, 3 + i);
  s_popupHelp[10].popup = GetSubMenu(menu, 4);
  s_popupHelp[11].popup = GetSubMenu(menu, 5);
}

static void ShowString(UINT id)
{
  char text[256];
  LoadText(id, text, sizeof(text));
  STA_ShowText(text);
}

void STA_PopupHelp(HMENU popup)
{
  if (!HelpShown() || !popup)
    return;
  for (int i = 0; s_popupHelp[i].id; i++) {
    if (s_popupHelp[i].popup == popup) {
      ShowString(s_popupHelp[i].id);
      return;
    }
  }
}

void STA_CommandHelp(UINT id)
{
  if (!HelpShown())
    return;
  for (int i = 0; s_commandHelp[i].id; i++) {
    if (s_commandHelp[i].command == id) {
      ShowString(s_commandHelp[i].id);
      return;
    }
  }
  // Ids outside the table may belong to the window list: the first nine name a window and the
  // tenth opens the full list. Any other id leaves the bar as it was.
  if (id >= QV_FIRST_CHILD_ID && id <= QV_FIRST_CHILD_ID + 8)
    ShowString(IDS_STA_SWITCH);
  else if (id == QV_FIRST_CHILD_ID + 9)
    ShowString(IDS_STA_MORE_WINDOWS);
}

LRESULT CALLBACK STA_StatusProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
  switch (msg) {
  case WM_PAINT: {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    // The control id given at creation tells the bars apart. The frame flag is 1 here because the
    // border may need drawing too.
    int id = GetDlgCtrlID(hwnd);
    if (id == STA_SYSTEM_BAR)
      DrawSystemBar(hwnd, dc, 1);
    else if (id == STA_IMAGE_BAR)
      DrawImageBar(hwnd, dc, 1);
    EndPaint(hwnd, &ps);
    return 0;
  }
  // Returning 0 from WM_CREATE lets creation go on; keys and mouse clicks are swallowed.
  case WM_CREATE:
  case WM_CHAR:
  case WM_LBUTTONDOWN:
  case WM_LBUTTONDBLCLK:
  case WM_RBUTTONDOWN:
  case WM_RBUTTONDBLCLK:
    return 0;
  default:
    return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
}
