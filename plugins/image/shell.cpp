/* The plug-in's entry points as IMGHOST calls them: the version check, the popup and its ten
   rows, targeting and greying by the active window, the dispatch of commands (with the two
   scaling commands the program sends), the help texts, and exit. */
#include "imgshell.h"
#include "imgutil.h"
#include "imgdlg.h"
#include "flip.h"
#include <string.h>

// Connects the host's calls to the image commands through one table of menu rows. QV_ImgLib_Init
// gives the rows their command ids, loads the settings and registers the window classes;
// activation then chooses hwndTarget, which the greying and the dispatch both rely on.
// QV_ImgLib_MenuHandler looks the command up in the table and runs the row's handler with bImgBusy
// set, so that a second command cannot start inside the first. A row without a handler is the
// separator and keeps command id 0.
IMGMENUITEM ImgMenu[IMG_MENU_ROWS] = {
  {0, IDS_HELP_FIRST + 0, IDS_MENU_FIRST + 0, IMG_InvertImage},
  {0, IDS_HELP_FIRST + 1, IDS_MENU_FIRST + 1, IMG_FlipImage},
  {0, IDS_HELP_FIRST + 2, IDS_MENU_FIRST + 2, IMG_MirrorImage},
  {0, 0, 0, NULL},
  {0, IDS_HELP_FIRST + 3, IDS_MENU_FIRST + 3, CRP_CropImage},
  {0, IDS_HELP_FIRST + 4, IDS_MENU_FIRST + 4, SCL_ScaleImage},
  {0, IDS_HELP_FIRST + 5, IDS_MENU_FIRST + 5, ROT_RotateImage},
  {0, IDS_HELP_FIRST + 6, IDS_MENU_FIRST + 6, FRM_FrameImage},
  {0, IDS_HELP_FIRST + 7, IDS_MENU_FIRST + 7, TIL_TileImage},
  {0, IDS_HELP_FIRST + 8, IDS_MENU_FIRST + 8, MAS_MaskImage},
};

HMENU hImgMenu;
// The window that menu commands work on; NULL while the active window is not a still image.
HWND hwndTarget;
BOOL bImgBusy;
static DWORD_PTR s_initValue;   /* kept, never read */
static HCURSOR s_waitCursor, s_prevCursor;

/* Flags of windows that hold no still image: movie, sound, music */
static const DWORD kNoImageFlags[] = {0x40, 0x200, 0x400};

/* ---- small helpers of every command ---- */

LPSTR IMG_String(UINT id, LPSTR buf, int size)
{
  if (!LoadStringA(hInstImage, id, buf, size))
    buf[0] = '\0';
  return buf;
}

INT_PTR IMG_Dialog(UINT templateId, HWND owner, DLGPROC proc, LPARAM param)
{
  return DialogBoxParamA(hInstImage, MAKEINTRESOURCEA(templateId), owner, proc, param);
}

BOOL IMG_DibHeader(HDIB dib, BITMAPINFOHEADER *out)
{
  // Cleared first, so a caller that ignores FALSE still sees zeros, and IMG_DibBits can report 0
  // for an unreadable DIB.
  memset(out, 0, sizeof(*out));
  if (!dib || GlobalSize(dib) < sizeof(BITMAPINFOHEADER))
    return FALSE;
  const BITMAPINFOHEADER *bi = (const BITMAPINFOHEADER *)GlobalLock(dib);
  if (!bi)
    return FALSE;
  *out = *bi;
  GlobalUnlock(dib);
  return TRUE;
}

WORD IMG_DibBits(HDIB dib)
{
  BITMAPINFOHEADER bi;
  return IMG_DibHeader(dib, &bi) ? bi.biBitCount : 0;
}

// The three colours are written only on TRUE; an index at or past the table's length gives FALSE.
BOOL IMG_TableColour(HDIB dib, DWORD index, BYTE *red, BYTE *green, BYTE *blue)
{
  IMGVIEW v;
  if (!IMG_ViewOpen(dib, &v))
    return FALSE;
  BOOL ok = index < v.ncolors;
  if (ok) {
    *red = v.colors[index].rgbRed;
    *green = v.colors[index].rgbGreen;
    *blue = v.colors[index].rgbBlue;
  }
  IMG_ViewClose(dib);
  return ok;
}

// A NULL result leaves the window's picture as it is, so commands can pass on a failed operation's
// result directly.
void IMG_Install(HWND window, HDIB result, WORD sourceBits)
{
  if (!result)
    return;
  // The depth is read before the handle goes to QV_SetHDib, and result is not touched afterwards.
  WORD bits = IMG_DibBits(result);
  QV_SetHDib(window, result);
  if (bits != sourceBits)
    QV_SetInfo(window, 24, bits);
}

/* ---- wait cursor ---- */

void IMG_LoadWaitCursor(void) { s_waitCursor = LoadCursorA(NULL, (LPCSTR)IDC_WAIT); }

// There is one slot for the previous cursor, so waits must not be nested: an inner call would
// overwrite the cursor to be restored.
void IMG_BeginWait(void) { s_prevCursor = SetCursor(s_waitCursor); }

void IMG_EndWait(void) { SetCursor(s_prevCursor); }

/* ---- entry points ---- */

IMG_EXPORT int QV_ImgLib_Version(WORD version, DWORD_PTR, DWORD_PTR)
{
  if (HIBYTE(version) != HIBYTE(QV_IMGLIB_VERSION)) {
    IMG_MessageText("Image: Incorrect version number (1)", MB_OK);
    return 0;
  }
  if (LOBYTE(version) != LOBYTE(QV_IMGLIB_VERSION)) {
    IMG_MessageText("Image: Incorrect version number (2)", MB_OK);
    return 0;
  }
  return 1;
}

/* A window class of the plug-in; one left behind by an earlier load of the module is
   unregistered and the class registered once more */
static ATOM RegisterOnce(WNDCLASSA *wc)
{
  ATOM atom = RegisterClassA(wc);
  if (!atom) {
    UnregisterClassA(wc->lpszClassName, hInstImage);
    atom = RegisterClassA(wc);
  }
  return atom;
}

// Each class is registered only if the one before it succeeded, and the last atom doubles as the
// success value that QV_ImgLib_Init returns.
static ATOM RegisterClasses(void)
{
  WNDCLASSA wc;
  memset(&wc, 0, sizeof(wc));
  wc.lpfnWndProc = CRP_ClassProc;
  wc.hInstance = hInstImage;
  wc.hbrBackground = (HBRUSH)(COLOR_APPWORKSPACE + 1);
  wc.lpszClassName = "CropClass";
  ATOM atom = RegisterOnce(&wc);
  if (atom) {
    memset(&wc, 0, sizeof(wc));
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = COL_ColorCtrlProc;
    wc.hInstance = hInstImage;
    wc.hCursor = LoadCursorA(NULL, (LPCSTR)IDC_ARROW);
    wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
    wc.lpszClassName = "ColorCtrl";
    atom = RegisterOnce(&wc);
  }
  if (atom) {
    // wc still holds the ColorCtrl values, so style, cursor and background carry over; only the
    // fields set here differ.
    wc.lpfnWndProc = STA_StatColorCtrlProc;
    wc.cbWndExtra = 4;
    wc.lpszClassName = "StatColorCtrl";
    atom = RegisterOnce(&wc);
  }
  if (!atom)
    IMG_Message(IDS_IMG_NOINIT);
  return atom;
}

IMG_EXPORT int QV_ImgLib_Init(DWORD_PTR value, HWND thermoOwner)
{
  s_initValue = value;
  hwndThermoOwner = thermoOwner;
  // Static, so that the address handed over stays valid after this function returns.
  static const IMGTHERMOPROCS thermo = {QV_OpenThermo, QV_SetThermoRange, QV_SetThermoPos,
                                        QV_CloseThermo};
  IMG_SetThermoProcs(&thermo);

  hImgMenu = QV_ReserveMenu(1);
  if (!hImgMenu) {
    IMG_Message(IDS_IMG_NOMENU);
    return 0;
  }
  for (IMGMENUITEM &row : ImgMenu) {
    if (!row.handler) {
      AppendMenuA(hImgMenu, MF_SEPARATOR, 0, NULL);
      continue;
    }
    // Ids are reserved in table order because RowOf's range test takes the first and last rows as
    // the lowest and highest.
    row.command = QV_ReserveMenuId();
    if (!row.command) {
      hImgMenu = NULL;
      IMG_Message(IDS_IMG_NOID);
      return 0;
    }
    char text[128];
    AppendMenuA(hImgMenu, MF_STRING, row.command, IMG_String(row.textId, text, sizeof(text)));
  }
  IMG_LoadWaitCursor();
  SCL_LoadSettings(IMG_SECTION);
  FRM_LoadSettings(IMG_SECTION);
  MAS_LoadSettings(IMG_SECTION);
  TIL_LoadSettings(IMG_SECTION);
  return RegisterClasses();
}

/* TRUE when the window holds a movie, a sound or music */
static BOOL NoStillImage(HWND window)
{
  for (DWORD flag : kNoImageFlags)
    if (QV_GetFlag(window, flag))
      return TRUE;
  return FALSE;
}

IMG_EXPORT int QV_ImgLib_ImageActivate(HWND window, WORD activating, DWORD_PTR)
{
  char cls[32] = "";
  // Cleared before the tests, so deactivation or an unsuitable window leaves no target.
  hwndTarget = NULL;
  if (activating && window && !NoStillImage(window) &&
      GetClassNameA(window, cls, sizeof(cls)) && strcmp(cls, "GenericWClass") == 0)
    hwndTarget = window;
  return 1;
}

IMG_EXPORT int QV_ImgLib_MenuInit(DWORD_PTR, HMENU menu, DWORD_PTR)
{
  // The window is tested again here because its contents may have changed since it was activated.
  BOOL grey = !hwndTarget || !QV_GetHDib(hwndTarget) || NoStillImage(hwndTarget);
  for (const IMGMENUITEM &row : ImgMenu)
    if (row.handler)
      EnableMenuItem(menu, row.command, MF_BYCOMMAND | (grey ? MF_GRAYED : MF_ENABLED));
  return 1;
}

/* The row of a command id, or NULL; ids rise from row 0 to row 9 */
static const IMGMENUITEM *RowOf(WORD command)
{
  // Refusing 0 keeps the separator, and a table whose ids are not yet reserved, from matching.
  if (!command || command < ImgMenu[0].command || command > ImgMenu[IMG_MENU_ROWS - 1].command)
    return NULL;
  for (const IMGMENUITEM &row : ImgMenu)
    if (row.handler && row.command == command)
      return &row;
  return NULL;
}

IMG_EXPORT int QV_ImgLib_MenuHandler(HWND window, WORD command, DWORD_PTR *data)
{
  // QV_CMD_SCALE_DEFAULTS passes without a target because it works on the window argument instead.
  if (bImgBusy || (!hwndTarget && command != QV_CMD_SCALE_DEFAULTS)) {
    if (bImgBusy) {
      /* a command is running: keep the interface alive with one queued message */
      MSG msg;
      if (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
          // A WM_QUIT taken off the queue is posted again, so that the program's main loop still
          // receives it.
          PostMessageA(msg.hwnd, WM_QUIT, msg.wParam, msg.lParam);
        } else {
          TranslateMessage(&msg);
          DispatchMessageA(&msg);
        }
      }
    }
    return 0;
  }
  // Handlers may open dialogs, whose message loops can deliver another menu command before this
  // one returns.
  bImgBusy = TRUE;
  int result = 2;
  if (command == QV_CMD_SCALE_DEFAULTS) {
    SCL_ScaleDefaults(window);
  } else if (command == QV_CMD_SCALE_APPLY) {
    // Here data carries a window handle in; for table commands it carries 1 out, meaning handled.
    SCL_ScaleWindow((DWORD_PTR)window, data ? (HWND)*data : NULL);
  } else {
    const IMGMENUITEM *row = RowOf(command);
    if (row) {
      row->handler(hwndTarget);
      if (data)
        *data = 1;
    } else {
      result = 0;
    }
  }
  bImgBusy = FALSE;
  return result;
}

IMG_EXPORT int QV_ImgLib_HelpHandler(DWORD_PTR, WORD command, WORD flags, DWORD *handled)
{
  // Nonzero flags skip the lookup, and the status text stays unchanged.
  const IMGMENUITEM *row = flags ? NULL : RowOf(command);
  if (!row)
    return 0;
  char text[128];
  QV_SetStatusText(IMG_String(row->helpId, text, sizeof(text)));
  if (handled)
    *handled = 1;
  return 2;
}

IMG_EXPORT int QV_ImgLib_QueryExit(void) { return 1; }

// The scaling group is loaded in QV_ImgLib_Init but is not among the groups stored here.
IMG_EXPORT void QV_ImgLib_Exit(void)
{
  FRM_SaveSettings(IMG_SECTION);
  MAS_SaveSettings(IMG_SECTION);
  TIL_SaveSettings(IMG_SECTION);
}

IMG_EXPORT HICON QV_ImgLib_Icon(void) { return LoadIconA(hInstImage, MAKEINTRESOURCEA(IDI_IMAGE)); }

IMG_EXPORT int WEP(int) { return 1; }
