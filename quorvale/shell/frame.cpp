/* The MDI frame "FrameClass": its window procedure, the command dispatch, the menu enabling,
   the close-time questions, dropped files and the palette broadcast. */
#include "qvglobals.h"
#include "frame.h"
#include "settings.h"
#include "status.h"
#include "about.h"
#include "msg.h"
#include "batch.h"
#include "print.h"
#include "capture.h"
#include "host.h"
#include "imagewnd.h"
#include "colormenu.h"
#include "edit.h"
#include "sysinfo.h"
#include "fmt.h"
#include "hostsvc.h"
#include "files.h"
#include "zrkcommon.h"
#include <direct.h>
#include <stdio.h>
#include <string.h>

// Receives the frame's messages and turns them into calls to the other modules. MPFrameWndProc
// offers each message to HST_FrameMessage first and handles what is left in its switch, where
// WM_COMMAND goes to MAI_Command. That function tries the recent files, its own command list, the
// Colors table and finally DefFrameProcA. Handlers share hwndMDIClient, created during WM_CREATE,
// and hwndActiveImage, the target of most commands. Closing runs in a fixed order: the user is
// asked, the frame is destroyed, and OnDestroy then shuts the helpers down.
#define QV_HELP_FILE "QUORVALE.HLP"

// Nonzero while BroadcastPalette runs, so that a nested WM_PALETTECHANGED is ignored.
static int s_inPaletteBroadcast;

int MAI_CreateMDIClient(HWND frame)
{
  CLIENTCREATESTRUCT ccs;
  // The MDI client adds its list of open windows to the menu at position 4, counted from 0.
  // Choosing an entry sends a command id from QV_FIRST_CHILD_ID upward, which MAI_Command must
  // pass on to DefFrameProcA.
  ccs.hWindowMenu = GetSubMenu(GetMenu(frame), 4);
  ccs.idFirstChild = QV_FIRST_CHILD_ID;
  // The client starts with no size; OnSize gives it its place.
  hwndMDIClient = CreateWindowA("mdiclient", NULL, WS_CHILD | WS_CLIPCHILDREN, 0, 0, 0, 0, frame,
                                (HMENU)(INT_PTR)QV_MDICLIENT_ID, hInst, &ccs);
  if (hwndMDIClient)
    ShowWindow(hwndMDIClient, SW_SHOW);
  DragAcceptFiles(frame, TRUE);
  return 1;
}

/* ---- commands ---- */

/* The Colors menu's conversions: operation and argument by command id */
enum { CLR_OP_GRAY, CLR_OP_FLAT, CLR_OP_FLATDITH, CLR_OP_OPT, CLR_OP_OPTDITH, CLR_OP_INCREASE };
// arg is a depth in bits for the flat cuts and the increases, but a number of colours for the
// optimized cuts: 4 and 16 both lead to 16 colours. alpha is used by the increases alone.
static const struct {
  UINT id;
  int op;
  int arg;
  BYTE alpha;
} s_colorCommands[] = {
  {QV_CMD_GRAY, CLR_OP_GRAY, 0, 0},
  {QV_CMD_MONO_FLAT, CLR_OP_FLAT, 1, 0},
  {QV_CMD_MONO_FLATDITH, CLR_OP_FLATDITH, 1, 0},
  {QV_CMD_16_INCREASE, CLR_OP_INCREASE, 4, 0},
  {QV_CMD_16_FLAT, CLR_OP_FLAT, 4, 0},
  {QV_CMD_16_OPT, CLR_OP_OPT, 16, 0},
  {QV_CMD_16_FLATDITH, CLR_OP_FLATDITH, 4, 0},
  {QV_CMD_16_OPTDITH, CLR_OP_OPTDITH, 16, 0},
  {QV_CMD_256_INCREASE, CLR_OP_INCREASE, 8, 0},
  {QV_CMD_256_FLAT, CLR_OP_FLAT, 8, 0},
  {QV_CMD_256_OPT, CLR_OP_OPT, 256, 0},
  {QV_CMD_256_FLATDITH, CLR_OP_FLATDITH, 8, 0},
  {QV_CMD_256_OPTDITH, CLR_OP_OPTDITH, 256, 0},
  {QV_CMD_16BIT_INCREASE, CLR_OP_INCREASE, 16, 0},
  {QV_CMD_16BIT_FLAT, CLR_OP_FLAT, 16, 0},
  {QV_CMD_16BIT_FLATDITH, CLR_OP_FLATDITH, 16, 0},
  {QV_CMD_24BIT_DECREASE, CLR_OP_FLAT, 24, 0},
  {QV_CMD_24BIT_INCREASE, CLR_OP_INCREASE, 24, 0},
  {QV_CMD_32BIT_OPAQUE, CLR_OP_INCREASE, 32, 255},
  {QV_CMD_32BIT_TRANS, CLR_OP_INCREASE, 32, 0},
};

/* Runs a Colors menu conversion under the wait cursor; false for any other id. */
static bool ColorCommand(UINT id, HWND a)
{
  for (const auto &c : s_colorCommands) {
    if (c.id != id)
      continue;
    ZRKC_UTI_StartWait();
    switch (c.op) {
    case CLR_OP_GRAY: CLR_Gray(a); break;
    case CLR_OP_FLAT: CLR_FlatCut(a, c.arg); break;
    case CLR_OP_FLATDITH: CLR_FlatCutDither(a, c.arg); break;
    case CLR_OP_OPT: CLR_OptimizedCut(a, c.arg); break;
    case CLR_OP_OPTDITH: CLR_OptimizedCutDither(a, c.arg); break;
    case CLR_OP_INCREASE: CLR_IncreaseDepth(a, c.arg, c.alpha); break;
    }
    ZRKC_UTI_EndWait();
    return true;
  }
  return false;
}

// Can be NULL, which the Save branch tests for. It is read anew at each use, so it follows a
// change of the active window.
static HWND Active(void) { return hwndActiveImage; }

void MAI_Command(HWND frame, WPARAM wParam, LPARAM lParam)
{
  UINT id = LOWORD(wParam);
  // A result of 2 means the recent-files code has dealt with the command.
  if (FIL_RecentCommand(frame, wParam, id) == 2)
    return;
  switch (id) {
  case QV_CMD_NEW:
    ZRKC_UTI_StartWait();
    FIL_OpenImage(frame, NULL, 1);
    ZRKC_UTI_EndWait();
    break;
  case QV_CMD_OPEN:
    FIL_OpenImage(frame, NULL, 0);
    break;
  case QV_CMD_SAVE:
  case QV_CMD_SAVEAS:
    // A window without a bitmap is refused just like no window at all.
    if (!Active() || !IMW_GetHDib(Active())) {
      MSG_Report(MSG_KIND_ERROR, IDS_NO_IMAGE_TO_SAVE);
    } else if (id == QV_CMD_SAVE) {
      ZRKC_UTI_StartWait();
      FIL_Save(Active());
      ZRKC_UTI_EndWait();
    } else {
      // FIL_SaveAs starts the wait cursor itself once its dialog is over, so none is set here.
      FIL_SaveAs(Active());
    }
    break;
  case QV_CMD_BATCH:
    BAT_BatchCommand(frame);
    break;
  case QV_CMD_PRINT:
    PRI_PrintImage(Active());
    break;
  case QV_CMD_PRINTSETUP:
    PRI_PrinterSetup();
    break;
  case QV_CMD_SETTINGS:
    ZRKC_UTI_StartWait();
    SET_SettingsCommand(frame);
    ZRKC_UTI_EndWait();
    break;
  case QV_CMD_EXIT:
    // Goes through WM_CLOSE so that Exit meets the same printing check and questions as the close
    // box.
    SendMessageA(frame, WM_CLOSE, 0, 0);
    break;
  case QV_CMD_CLOSE:
    FIL_Close(Active());
    break;
  case QV_CMD_IMAGEINFO:
    IMI_ImageInfoCommand(Active());
    break;
  case QV_CMD_UNDO:
  case QV_CMD_CUT:
  case QV_CMD_COPY:
  case QV_CMD_PASTE:
  case QV_CMD_DELETE:
  case QV_CMD_PASTEPAL: {
    // The table is indexed by the distance from QV_CMD_UNDO, so the six ids must be consecutive
    // and in this order. A new edit command needs its entry at the matching place.
    static void (*const edit[])(HWND) = {EDT_Undo, EDT_Cut, EDT_Copy, EDT_Paste, EDT_Delete,
                                         EDT_PastePalette};
    ZRKC_UTI_StartWait();
    edit[id - QV_CMD_UNDO](Active());
    ZRKC_UTI_EndWait();
    break;
  }
  case QV_CMD_CAP_WINDOW:
  case QV_CMD_CAP_APP:
  case QV_CMD_CAP_SCREEN:
  case QV_CMD_CAP_RECT:
  case QV_CMD_CAP_MOUSE:
    CAP_SetSource(frame, id);
    break;
  case QV_CMD_CAP_OPTIONS:
    CAP_SetOptions(frame);
    break;
  case QV_CMD_COLOR:
    IMW_SetFlag(Active(), IMF_COLOR, 1);
    break;
  case QV_CMD_TILE:
    SendMessageA(hwndMDIClient, WM_MDITILE, 0, 0);
    break;
  case QV_CMD_CASCADE:
    SendMessageA(hwndMDIClient, WM_MDICASCADE, 0, 0);
    break;
  case QV_CMD_ARRANGE:
    SendMessageA(hwndMDIClient, WM_MDIICONARRANGE, 0, 0);
    break;
  case QV_CMD_CLOSEALL:
    // The questions come before the first window is closed, so a Cancel leaves them all open. The
    // status display is suspended just for the closing itself.
    if (MAI_QueryCloseAll()) {
      STA_Suspend();
      MAI_CloseAll();
      STA_Resume();
    }
    break;
  case QV_CMD_HELPINDEX:
    // QV_HELP_FILE has no folder, so the program's folder is made current first. It stays current
    // afterwards.
    _chdrive(nProgramDrive);
    _chdir(szProgramDir);
    WinHelpA(frame, QV_HELP_FILE, HELP_CONTENTS, 0);
    break;
  case QV_CMD_USINGHELP:
    WinHelpA(frame, "WINHELP.HLP", HELP_CONTENTS, 0);
    break;
  case QV_CMD_SYSINFO:
    SYS_ShowInfo(frame);
    break;
  case QV_CMD_ABOUT:
    ABT_Show();
    break;
  default:
    if (!ColorCommand(id, Active())) {
      /* the window list, and commands meant for the host library */
      DefFrameProcA(frame, hwndMDIClient, WM_COMMAND, wParam, lParam);
    }
    break;
  }
}

/* ---- dropped files and palettes ---- */

static void DropFiles(HWND frame, HDROP drop)
{
  // The index 0xFFFFFFFF asks for the number of files instead of a name.
  UINT count = DragQueryFileA(drop, 0xFFFFFFFF, NULL, 0);
  for (UINT i = 0; i < count; i++) {
    char name[256];
    if (!DragQueryFileA(drop, i, name, sizeof(name)))
      continue;
    int type = FMT_TypeFromFileName(name);
    // An unsupported file is reported and skipped, and the remaining files are still opened.
    if (type == -1) {
      MSG_Report(MSG_KIND_ERROR, IDS_DROP_UNSUPPORTED);
      continue;
    }
    // FIL_OpenImage takes no type argument, so the type found from the name is set just before the
    // call.
    FMT_SetLoadType(type);
    HWND w = FIL_OpenImage(frame, name, 0);
    if (!w || !IsWindow(w))
      MSG_Report(MSG_KIND_ERROR, IDS_DROP_CANNOT_LOAD);
  }
  // Frees the memory behind the drop handle, so it has to follow the last DragQueryFileA.
  DragFinish(drop);
}

static void BroadcastPalette(WPARAM wParam, LPARAM lParam)
{
  // A child that realizes its palette can cause another WM_PALETTECHANGED; without this check the
  // broadcast could start itself again and again.
  if (s_inPaletteBroadcast || !hwndMDIClient)
    return;
  s_inPaletteBroadcast = 1;
  // Walks the client's direct children and passes over windows that have an owner.
  for (HWND c = GetWindow(hwndMDIClient, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
    if (!GetWindow(c, GW_OWNER))
      SendMessageA(c, WM_PALETTECHANGED, wParam, lParam);
  s_inPaletteBroadcast = 0;
}

/* ---- the window procedure ---- */

static LRESULT OnSize(HWND hwnd, WPARAM wParam, LPARAM lParam)
{
  // DefFrameProcA first fits the MDI client to the whole client area of the frame; the status
  // bar's height is then taken off. With 600 pixels and a bar of 20 the client ends up 580 high.
  // In the opposite order the default handling would cover the bar again.
  LRESULT r = DefFrameProcA(hwnd, hwndMDIClient, WM_SIZE, wParam, lParam);
  if (wParam == SIZE_MINIMIZED)
    return r;
  if (hwndMDIClient) {
    RECT rc;
    GetClientRect(hwndMDIClient, &rc);
    MoveWindow(hwndMDIClient, rc.left, rc.top, rc.right - rc.left,
               (rc.bottom - rc.top) - STA_GetHeight(), TRUE);
  }
  STA_Layout(hwnd);
  STA_Refresh(1);
  return r;
}

static void OnClose(HWND hwnd)
{
  /* the image being printed stays until its job ends (the frame is disabled meanwhile; a
     close that arrives anyway is refused) */
  if (PRI_IsPrinting())
    return;
  /* modified images are asked about first; a Cancel keeps the program running */
  if (!MAI_QueryCloseAll())
    return;
  // The stock palette is realized through the window that has the focus, before the windows go.
  // Without a focus window in this thread the step is left out.
  HWND focus = GetFocus();
  if (focus) {
    HDC dc = GetDC(focus);
    if (dc) {
      SelectPalette(dc, (HPALETTE)GetStockObject(DEFAULT_PALETTE), FALSE);
      RealizePalette(dc);
      ReleaseDC(focus, dc);
    }
  }
  // Sends WM_DESTROY at once, so OnDestroy has finished when this returns.
  DestroyWindow(hwnd);
}

// Child windows still exist at this point, since a parent gets WM_DESTROY before its children do.
// PostQuitMessage makes the message loop end once it fetches WM_QUIT.
static void OnDestroy(HWND hwnd)
{
  DragAcceptFiles(hwnd, FALSE);
  FIL_DestroyRecentMenu();
  HST_FreeHostLibrary();
  WinHelpA(hwnd, QV_HELP_FILE, HELP_QUIT, 0);
  CAP_Exit();
  STA_Destroy();
  PostQuitMessage(0);
}

LRESULT CALLBACK MPFrameWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
  LRESULT result = 0;
  // A result of 2 ends the handling here with the value left in result.
  if (HST_FrameMessage(hwnd, msg, wParam, lParam, &result) == 2)
    return result;
  switch (msg) {
  case WM_CREATE:
    /* before IMGHOST and the plug-ins send their first requests */
    HSV_WatchSenders(hwnd);
    MAI_CreateMDIClient(hwnd);
    return 0;
  // Arrives after the child windows are gone, so senders are watched until the very end.
  case WM_NCDESTROY:
    HSV_StopWatching();
    return DefFrameProcA(hwnd, hwndMDIClient, msg, wParam, lParam);
  case WM_DESTROY:
    OnDestroy(hwnd);
    return 0;
  case WM_SIZE:
    return OnSize(hwnd, wParam, lParam);
  case WM_CLOSE:
    OnClose(hwnd);
    return 0;
  case WM_QUERYENDSESSION:
    // A zero result, given when the user cancels, refuses the end of the session.
    return MAI_QueryCloseAll();
  case WM_ENDSESSION:
    // wParam is zero when the session goes on after all. Otherwise the process may be ended soon
    // after this returns, without a WM_DESTROY, so the cleanup has to happen here.
    if (wParam) {
      HST_FreeHostLibrary();
      CAP_Exit();
      STA_Destroy();
      MAI_ExitInstance();
    }
    return 0;
  case WM_WININICHANGE:
  case WM_DEVMODECHANGE:
    return 0;
  case WM_COMMAND:
    MAI_Command(hwnd, wParam, lParam);
    return 0;
  case WM_INITMENUPOPUP:
    MAI_InitMenuPopup((HMENU)wParam);
    return 0;
  case WM_MENUSELECT: {
    UINT item = LOWORD(wParam);
    // 0xFFFF in the high word signals that the menu was closed and is passed on as -1. As -1 has
    // each bit set, it must be ruled out before MF_POPUP is tested.
    int flags = HIWORD(wParam) == 0xFFFF ? -1 : HIWORD(wParam);
    // For an entry that opens a popup, the low word is its position rather than a command id,
    // which is what GetSubMenu expects.
    HMENU popup = (flags != -1 && (flags & MF_POPUP)) ? GetSubMenu((HMENU)lParam, item) : NULL;
    MAI_MenuSelect(hwnd, (HMENU)lParam, item, popup, flags);
    return 0;
  }
  case WM_DROPFILES:
    DropFiles(hwnd, (HDROP)wParam);
    return 0;
  case WM_CAPTUREKEY:
    ZRKC_UTI_StartWait();
    CAP_Capture();
    ZRKC_UTI_EndWait();
    return 0;
  case WM_QUERYNEWPALETTE:
    // Passed to the active image; its answer is not returned to the system.
    if (hwndActiveImage)
      SendMessageA(hwndActiveImage, msg, wParam, lParam);
    return 0;
  case WM_PALETTECHANGED:
    BroadcastPalette(wParam, lParam);
    return 0;
  default:
    // A message in this range that MAI_ServiceMessage does not accept falls through to the default
    // handling.
    if (msg >= QVM_BASE && msg <= QVM_LAST) {
      if (MAI_ServiceMessage(hwnd, msg, wParam, lParam, &result))
        return result;
    }
    // An MDI frame must use DefFrameProcA with the client's handle in place of DefWindowProcA, or
    // the child windows lose their menu and focus handling.
    return DefFrameProcA(hwnd, hwndMDIClient, msg, wParam, lParam);
  }
}
