/* The view window, the frame hook and the context menu's commands. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include "view.h"
#include "streamimg.h"
#include "dialogs.h"
#include "about.h"
#include "bmpfile.h"
#include "packdib.h"
#include "commands.h"
#include "notice.h"
#include "npkres.h"

/* the scroll step of a line, in pixels */
static const int kLineStep = 8;

CPluginView::CPluginView() : m_record(NULL), m_updating(FALSE) {}

// NULL until the view has a record and the record has an image. WindowProc tests this once for the
// handlers it calls, which is why OnPaint and PaletteStep use the result without a test of their
// own.
CStreamImage *CPluginView::Image() const
{
  return m_record ? m_record->image : NULL;
}

HWND CPluginView::ParentWindow() const
{
  return m_hWnd ? GetParent(m_hWnd) : NULL;
}

// Gives the window both bar styles, then hides the bars, so that UpdateScrollBars shows just those
// the picture needs. Without a window or an image nothing changes.
void CPluginView::EnableScrollBars()
{
  if (!m_hWnd || !Image())
    return;
  LONG style = GetWindowLongA(m_hWnd, GWL_STYLE);
  SetWindowLongA(m_hWnd, GWL_STYLE, style | WS_HSCROLL | WS_VSCROLL);
  ShowScrollBar(m_hWnd, SB_BOTH, FALSE);
  UpdateScrollBars();
}

// Sets each bar's range to the pixels that don't fit in the client area, so a scroll position is
// the picture offset at the left or top edge. Before the decode reports a size the extents are 0
// and both bars stay hidden.
void CPluginView::UpdateScrollBars()
{
  CStreamImage *image = Image();
  if (!m_hWnd || !image || m_updating)
    return;
  // Showing or hiding a bar resizes the client area and can send WM_SIZE from inside these calls,
  // which leads back here; the flag makes that nested call return at once.
  m_updating = TRUE;
  /* a bar that appears or goes changes the client area: a second round settles it */
  for (int round = 0; round < 3; round++) {
    // Example with bars 16 pixels thick: an 800 x 600 picture in an 800 x 500 client first needs
    // just the vertical bar. That leaves 784 columns, so round two shows the horizontal bar, and
    // round three corrects the vertical range from 100 to 116.
    RECT before;
    GetClientRect(m_hWnd, &before);
    LONG extent[2] = {image->ImageWidth(), image->ImageHeight()};
    LONG client[2] = {before.right, before.bottom};
    for (int axis = 0; axis < 2; axis++) {
      int bar = axis == 0 ? SB_HORZ : SB_VERT;
      LONG range = extent[axis] - client[axis];
      SCROLLINFO si;
      memset(&si, 0, sizeof(si));
      si.cbSize = sizeof(si);
      si.fMask = SIF_RANGE;
      si.nMin = 0;
      si.nMax = range > 0 ? range : 0;
      SetScrollInfo(m_hWnd, bar, &si, TRUE);
      ShowScrollBar(m_hWnd, bar, range > 0);
    }
    RECT after;
    GetClientRect(m_hWnd, &after);
    if (EqualRect(&before, &after))
      break;
  }
  m_updating = FALSE;
}

void CPluginView::OnPaint()
{
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(m_hWnd, &ps);
  if (dc)
    Image()->Repaint(&ps.rcPaint, dc);
  EndPaint(m_hWnd, &ps);
}

// The window is repainted only when realizing the palette changed colours. The background isn't
// erased, as the picture is drawn over it.
void CPluginView::PaletteStep()
{
  if (Image()->RealizeDisplayPalette()) {
    InvalidateRect(m_hWnd, NULL, FALSE);
    ::ShowWindow(m_hWnd, SW_SHOW);
  }
}

// Turns a scroll code into a signed distance d, cut so that line and page steps stay within 0 and
// the range's end, then moves bar and contents together.
void CPluginView::OnScroll(int bar, UINT code)
{
  SCROLLINFO si;
  memset(&si, 0, sizeof(si));
  si.cbSize = sizeof(si);
  si.fMask = SIF_POS | SIF_RANGE | SIF_TRACKPOS;
  if (!GetScrollInfo(m_hWnd, bar, &si))
    return;
  // With a range end of 100, a line down from 95 moves 5 pixels instead of 8, and a line up from 5
  // moves 5 back to 0.
  int p = si.nPos, m = si.nMax;
  RECT c;
  GetClientRect(m_hWnd, &c);
  int page = bar == SB_HORZ ? c.right : c.bottom;
  int d = 0;
  switch (code) {
  case SB_LINEUP: d = -(p < kLineStep ? p : kLineStep); break;
  case SB_LINEDOWN: d = m - p < kLineStep ? m - p : kLineStep; break;
  case SB_PAGEUP: d = -(p < page ? p : page); break;
  case SB_PAGEDOWN: d = m - p < page ? m - p : page; break;
  case SB_THUMBPOSITION:
  // The tracking position comes from GetScrollInfo because the one in the message has only 16
  // bits.
  case SB_THUMBTRACK: d = si.nTrackPos - p; break;
  case SB_TOP: d = -p; break;
  case SB_BOTTOM: d = m - p; break;
  default: d = 0; break;
  }
  int np = p + d < 0 ? 0 : p + d;
  // The new position must be stored before the window is updated: painting reads the scroll
  // positions to choose which part of the picture to draw.
  SetScrollPos(m_hWnd, bar, np, TRUE);
  if (d)
    ScrollWindowEx(m_hWnd, bar == SB_HORZ ? -d : 0, bar == SB_VERT ? -d : 0, NULL, NULL, NULL, NULL,
                   SW_INVALIDATE | SW_ERASE);
  // Paints the uncovered strip now, so that dragging the thumb doesn't leave it blank until the
  // queue is idle.
  UpdateWindow(m_hWnd);
}

// The caller owns the returned menu and must destroy it. NULL means there is no image or no menu
// could be created.
HMENU CPluginView::BuildContextMenu()
{
  CStreamImage *image = Image();
  if (!image)
    return NULL;
  HMENU menu = CreatePopupMenu();
  if (!menu)
    return NULL;
  BOOL done = image->State() == SS_END;
  char text[128];
  /* "&View Image ( name )": as long as the format and the name together */
  char format[128], name[600];
  NPK_LoadString(IDM_VIEW_IMAGE, format, sizeof(format));
  image->GetSourceName(name, sizeof(name), TRUE);
  size_t size = strlen(format) + strlen(name) + 1;
  char *view = (char *)malloc(size);
  if (view) {
    snprintf(view, size, format, name);
    AppendMenuA(menu, MF_STRING | (m_record->mode == NP_FULL ? MF_GRAYED : 0), IDM_VIEW_IMAGE, view);
    free(view);
  }
  // An id of 0 makes a separator. Saving, printing and wallpaper wait for SS_END, because they
  // need the finished picture.
  static const struct {
    UINT id;
    int rule;   /* 0 always, 1 decoding finished, 2 a source is known */
  } items[] = {{IDM_SAVE_AS, 1}, {IDM_PRINT, 1}, {IDM_WALLPAPER, 1}, {IDM_COPY, 0}, {IDM_COPY_LOCATION, 2},
               {0, 0},           {IDM_IMAGE_INFO, 0}, {IDM_ABOUT, 0}, {IDM_HELP, 0}};
  for (size_t i = 0; i < sizeof(items) / sizeof(items[0]); i++) {
    if (!items[i].id) {
      AppendMenuA(menu, MF_SEPARATOR, 0, NULL);
      continue;
    }
    BOOL enabled = items[i].rule == 0 || (items[i].rule == 1 && done) || (items[i].rule == 2 && image->SourceName()[0]);
    NPK_LoadString(items[i].id, text, sizeof(text));
    AppendMenuA(menu, MF_STRING | (enabled ? 0 : MF_GRAYED), items[i].id, text);
  }
  return menu;
}

void CPluginView::OnContextMenu(LPARAM where)
{
  HMENU menu = BuildContextMenu();
  if (!menu)
    return;
  // The casts keep the sign of the coordinates, which are relative to the client area, while the
  // menu needs screen coordinates.
  POINT pt = {(SHORT)LOWORD(where), (SHORT)HIWORD(where)};
  ClientToScreen(m_hWnd, &pt);
  // The choice isn't returned here: it arrives as a WM_COMMAND message to this window, and
  // WindowProc passes it to OnCommand.
  TrackPopupMenu(menu, TPM_RIGHTBUTTON, pt.x, pt.y, 0, m_hWnd, NULL);
  DestroyMenu(menu);
}

void CPluginView::ViewImage()
{
  NPN_GetURL(Image()->Instance(), Image()->StreamUrl(), "_top");
}

// Puts the stream's URL on the clipboard as text; an empty URL leaves the clipboard as it was.
void CPluginView::CopyLocation()
{
  const char *url = Image()->StreamUrl();
  size_t n = strlen(url);
  if (!n)
    return;
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, n + 1);
  char *p = h ? (char *)GlobalLock(h) : NULL;
  if (!p) {
    if (h)
      GlobalFree(h);
    return;
  }
  memcpy(p, url, n + 1);
  GlobalUnlock(h);
  if (!OpenClipboard(m_hWnd)) {
    GlobalFree(h);
    return;
  }
  // Once SetClipboardData succeeds the system owns the block, so it is freed here only on failure.
  if (!EmptyClipboard() || !SetClipboardData(CF_TEXT, h))
    GlobalFree(h);
  CloseClipboard();
}

// Builds the full path of the wallpaper file in the Windows directory. FALSE when the directory
// can't be had or the path doesn't fit in size.
BOOL WallpaperPath(LPSTR path, int size)
{
  char dir[MAX_PATH];
  UINT n = GetWindowsDirectoryA(dir, sizeof(dir));
  if (!n || n >= sizeof(dir))
    return FALSE;
  // The two parts are joined without a separator, so the loaded name has to bring its own. A root
  // such as "C:\" is cut to "C:" to avoid a doubled backslash.
  if (dir[n - 1] == '\\')
    dir[--n] = 0;
  /* long names when the system and the volume have them */
  BOOL longNames = FALSE;
  if (GetPlatform() != 1) {
    char root[4] = {dir[0], ':', '\\', 0};
    DWORD component = 0;
    // A classic 8.3 name takes at most 12 characters, 8 + 1 + 3, so a larger component limit means
    // long names. If the query fails, the short name is used.
    if (dir[1] == ':' && GetVolumeInformationA(root, NULL, 0, NULL, &component, NULL, NULL, 0))
      longNames = component > 12;
  }
  char name[64];
  NPK_LoadString(longNames ? IDS_WALLPAPER_LONG : IDS_WALLPAPER_SHORT, name, sizeof(name));
  int need = snprintf(path, (size_t)size, "%s%s", dir, name);
  return need > 0 && need < size;
}

void CPluginView::SetAsWallpaper()
{
  char path[MAX_PATH];
  if (!WallpaperPath(path, sizeof(path)))
    return;
  if (!WriteBmpFile(Image(), path, Image()->Dib()))
    return;
  // The first call records the setting in the user's profile; the second asks for the change to be
  // announced to other windows.
  SystemParametersInfoA(SPI_SETDESKWALLPAPER, 0, path, SPIF_UPDATEINIFILE);
  SystemParametersInfoA(SPI_SETDESKWALLPAPER, 0, path, SPIF_SENDWININICHANGE);
}

// Swaps the module file's extension for ".HLP": "C:\A\B.DLL" gives "C:\A\B.HLP".
BOOL NPK_HelpFile(LPSTR path, int size)
{
  DWORD n = GetModuleFileNameA(AfxGetResourceHandle(), path, (DWORD)size);
  if (!n || n >= (DWORD)size)
    return FALSE;
  char *dot = strrchr(path, '.');
  char *slash = strrchr(path, '\\');
  // A dot before the last backslash belongs to a directory name, as in "C:\A.B\C", and must stay.
  if (dot && (!slash || dot > slash))
    *dot = 0;
  // Five bytes are the four of ".HLP" and the terminating zero.
  if (strlen(path) + 5 > (size_t)size)
    return FALSE;
  strcat(path, ".HLP");
  return TRUE;
}

void CPluginView::OpenHelp()
{
  char path[MAX_PATH];
  if (NPK_HelpFile(path, sizeof(path)))
    WinHelpA(m_hWnd, path, HELP_CONTENTS, 0);
}

void CPluginView::OnCommand(UINT id)
{
  CInstanceCall call(m_record);
  CStreamImage *image = Image();
  if (!image)
    return;
  switch (id) {
  case IDM_VIEW_IMAGE: ViewImage(); break;
  case IDM_SAVE_AS: NPK_SaveAsCommand(this); break;
  case IDM_COPY: CopyDIBToClipboard(m_hWnd, image->Dib()); break;
  case IDM_COPY_LOCATION: CopyLocation(); break;
  case IDM_IMAGE_INFO: {
    CInfoDlg dlg(m_hWnd);
    dlg.ShowFor(image);
    break;
  }
  case IDM_ABOUT: {
    CAboutDlg dlg(m_hWnd);
    dlg.DoModal();
    break;
  }
  case IDM_WALLPAPER: SetAsWallpaper(); break;
  case IDM_HELP: OpenHelp(); break;
  case IDM_PRINT: NPK_PrintCommand(this); break;
  default: break;
  }
}

LRESULT CPluginView::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
  /* the menu and the commands' dialogs run message loops: the instance may be destroyed
     from inside one, and this view with it once this message is done */
  CInstanceCall call(m_record);
  if (!Image())
    return DefWindowProc(msg, wParam, lParam);
  LRESULT r;
  switch (msg) {
  case WM_PAINT:
    OnPaint();
    return 0;
  case WM_PALETTECHANGED:
    r = DefWindowProc(msg, wParam, lParam);
    // The window that changed the palette gets this message too; answering its own change could
    // set off an endless round of palette changes.
    if ((HWND)wParam != m_hWnd)
      PaletteStep();
    return r;
  case WM_QUERYNEWPALETTE:
    PaletteStep();
    return TRUE;
  case WM_SETFOCUS:
    r = DefWindowProc(msg, wParam, lParam);
    PaletteStep();
    return r;
  case WM_SIZE:
    r = DefWindowProc(msg, wParam, lParam);
    UpdateScrollBars();
    return r;
  case WM_HSCROLL:
  case WM_VSCROLL:
    OnScroll(msg == WM_HSCROLL ? SB_HORZ : SB_VERT, LOWORD(wParam));
    return 0;
  case WM_LBUTTONDOWN:
    ::SetFocus(m_hWnd);
    return DefWindowProc(msg, wParam, lParam);
  case WM_RBUTTONDOWN:
    r = DefWindowProc(msg, wParam, lParam);
    OnContextMenu(lParam);
    return r;
  case WM_COMMAND:
    // Menu choices have a zero lParam and a zero high word. Control notifications and accelerators
    // differ in one of them and go to the default procedure.
    if (lParam == 0 && HIWORD(wParam) == 0) {
      OnCommand(LOWORD(wParam));
      return 0;
    }
    break;
  default:
    break;
  }
  return DefWindowProc(msg, wParam, lParam);
}

/* ---- the frame hook ---- */

CFrameHook::CFrameHook() : m_record(NULL) {}

LRESULT CFrameHook::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
  /* the browser's own procedure, called from here, may destroy the instance */
  CInstanceCall call(m_record);
  // The handle is fetched before the default procedure runs, so the cases that forward to the view
  // needn't read the record afterwards.
  HWND view = m_record && m_record->view ? m_record->view->GetSafeHwnd() : NULL;
  LRESULT r;
  switch (msg) {
  case WM_PALETTECHANGED:
    r = DefWindowProc(msg, wParam, lParam);
    // wParam is passed on unchanged, so the view can still recognise a change it made itself.
    if (view)
      ::SendMessageA(view, WM_PALETTECHANGED, wParam, 0);
    return r;
  case WM_SETFOCUS:
    r = DefWindowProc(msg, wParam, lParam);
    // Focus given to the frame moves on to the view, whose own WM_SETFOCUS then realizes the
    // palette.
    if (view)
      ::SetFocus(view);
    return r;
  case WM_CLOSE: {
    /* the window closes through the browser's own procedure, without the plug-in in its chain */
    HWND self = m_hWnd;
    // The handle was saved above because unsubclassing detaches this object from the window.
    // WM_CLOSE is then posted rather than sent, so it is handled after this procedure has
    // returned.
    UnsubclassWindow();
    if (m_record)
      m_record->hookAttached = 0;
    ::PostMessageA(self, WM_CLOSE, 0, 0);
    return 0;
  }
  default:
    return DefWindowProc(msg, wParam, lParam);
  }
}

/* ---- clipboard ---- */

BOOL CopyDIBToClipboard(HWND owner, HGLOBAL dib)
{
  if (!owner || !dib)
    return FALSE;
  SIZE_T size = GlobalSize(dib);
  if (!size)
    return FALSE;
  /* the copy first: the clipboard is emptied only when there is something to put there */
  HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_DDESHARE, size);
  if (!copy)
    return FALSE;
  void *from = GlobalLock(dib);
  void *to = GlobalLock(copy);
  if (from && to)
    memcpy(to, from, size);
  if (from)
    GlobalUnlock(dib);
  if (to)
    GlobalUnlock(copy);
  // Either lock failing means nothing was copied; the block is dropped before the clipboard is
  // touched.
  if (!from || !to || GlobalSize(copy) < size) {
    GlobalFree(copy);
    return FALSE;
  }
  if (!OpenClipboard(owner)) {
    GlobalFree(copy);
    return FALSE;
  }
  // The system takes over the copy on success, and the caller keeps its own DIB in every case.
  BOOL placed = EmptyClipboard() && SetClipboardData(CF_DIB, copy) != NULL;
  if (!placed)
    GlobalFree(copy);
  CloseClipboard();
  return placed;
}
