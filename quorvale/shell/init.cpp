/* Start-up of the program: the process-wide values, the single-instance test and the
   handoff of a second start, the window classes, the frame, the logo wait, the start-up
   command and the command-line file; and the part of the stop that follows the message loop. */
#include "qvglobals.h"
#include "frame.h"
#include "settings.h"
#include "status.h"
#include "thermo.h"
#include "about.h"
#include "msg.h"
#include "capture.h"
#include "host.h"
#include "imagewnd.h"
#include "controls.h"
#include "fmt.h"
#include "loadinfo.h"
#include "files.h"
#include "handoff.h"
#include "zrkcommon.h"
#include <stdlib.h>
#include <string.h>

#define QV_LOGO_WAIT 10000

/* Fonts: later Windows versions have the TrueType faces; the string table has the last word */
static void InitFonts(void)
{
  if (wWinVersion > 0x0300) {
    lstrcpynA(szSerifFace, "Times New Roman", sizeof(szSerifFace));
    lstrcpynA(szSansFace, "Arial", sizeof(szSansFace));
  }
  char face[32];
  if (LoadStringA(hInst, IDS_SERIF_FACE, face, sizeof(face)) > 0)
    lstrcpynA(szSerifFace, face, sizeof(szSerifFace));
  if (LoadStringA(hInst, IDS_SANS_FACE, face, sizeof(face)) > 0)
    lstrcpynA(szSansFace, face, sizeof(szSansFace));
  if (LoadStringA(hInst, IDS_DIALOG_FACE, face, sizeof(face)) > 0)
    lstrcpynA(szDialogFace, face, sizeof(szDialogFace));
}

static void InitCharset(void)
{
  static const struct {
    const char *name;
    BYTE charset;
  } sets[] = {{"ANSI", 0}, {"SYMBOL", 2}, {"SHIFTJIS", 0x80}, {"OEM", 0xFF}};
  char text[32];
  if (LoadStringA(hInst, IDS_CHARSET, text, sizeof(text)) <= 0)
    return;
  for (const auto &s : sets)
    if (strcmp(text, s.name) == 0)
      bFontCharSet = s.charset;
}

void MAI_InitLuminance(void)
{
  static const double w[3] = {0.30, 0.59, 0.11};
  int *tables[3] = {LumRed, LumGreen, LumBlue};
  for (int t = 0; t < 3; t++) {
    for (int i = 0; i < 512; i++) {
      int v = i - 256;
      /* two separately rounded double operations, whatever the FPU's own precision */
      volatile double product = (double)v * w[t];
      volatile double sum = product + (v < 0 ? -0.51 : 0.51);
      tables[t][i] = (int)sum;
    }
  }
}

int MAI_ParseCommandLine(LPSTR line, LPSTR *file, WORD *flags)
{
  *flags = 0;
  *file = line;
  if (!line)
    return 0;
  CharUpperA(line);
  if (strstr(line, "/LOAD"))
    *flags = MAI_FLAG_OPEN;
  else if (strstr(line, "/BATCH"))
    *flags = MAI_FLAG_BATCH;
  if (strstr(line, "/NOLOGO"))
    *flags |= MAI_FLAG_NOLOGO;
  char *p = line;
  while (*p == '/') {
    while (*p && *p != ' ')
      p++;
    while (*p == ' ')
      p++;
  }
  *file = p;
  /* one pair of enclosing quotes and trailing blanks are not part of the name */
  size_t len = strlen(p);
  while (len > 0 && p[len - 1] == ' ')
    p[--len] = 0;
  if (len >= 2 && p[0] == '"' && p[len - 1] == '"') {
    p[len - 1] = 0;
    *file = p + 1;
  }
  return (*file)[0] ? 1 : 0;
}

UINT MAI_StartupCommand(WORD flags, int startup)
{
  if (flags & MAI_FLAG_OPEN)
    return QV_CMD_OPEN;
  if (flags & MAI_FLAG_BATCH)
    return QV_CMD_BATCH;
  if (startup == 1)
    return QV_CMD_OPEN;
  if (startup == 2)
    return QV_CMD_BATCH;
  return 0;
}

static bool Register(UINT style, WNDPROC proc, int extra, int icon, LPCSTR menu, LPCSTR name)
{
  WNDCLASSA wc;
  memset(&wc, 0, sizeof(wc));
  wc.style = style;
  wc.lpfnWndProc = proc;
  wc.cbWndExtra = extra;
  wc.hInstance = hInst;
  wc.hIcon = LoadIconA(hInst, MAKEINTRESOURCEA(icon));
  wc.hCursor = LoadCursorA(NULL, (LPCSTR)IDC_ARROW);
  wc.hbrBackground = (HBRUSH)(INT_PTR)(COLOR_APPWORKSPACE + 1);
  wc.lpszMenuName = menu;
  wc.lpszClassName = name;
  return RegisterClassA(&wc) != 0;
}

BOOL MAI_RegisterClasses(void)
{
  if (!Register(0, MPFrameWndProc, 0, QV_ICON_FRAME, "FrameMenu", "FrameClass"))
    return FALSE;
  if (!IMW_RegisterClass())
    return FALSE;
  if (!Register(CS_DBLCLKS, AboutWndProc, 0, QV_ICON_IMAGE, NULL, "AboutClass"))
    return FALSE;
  if (!STA_RegisterClass())
    return FALSE;
  if (!VC_RegisterClasses())
    return FALSE;
  FIL_InitDialogStyle();
  return TRUE;
}

BOOL MAI_CreateFrame(LPSTR, int show)
{
  hwndFrame = CreateWindowA("FrameClass", QV_PRODUCT_NAME, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                            20, 20, CW_USEDEFAULT, CW_USEDEFAULT, NULL, NULL, hInst, NULL);
  if (!hwndFrame || !hwndMDIClient)
    return FALSE;
  hAccelFrame = LoadAcceleratorsA(hInst, MAKEINTRESOURCEA(QV_ACCEL_FRAME));
  if (!hAccelFrame)
    return FALSE;
  ShowWindow(hwndFrame, show);
  UpdateWindow(hwndFrame);
  return TRUE;
}

void MAI_InitMenuHandles(HWND frame)
{
  HMENU menu = GetMenu(frame);
  hMenuFile = GetSubMenu(menu, 0);
  hMenuEdit = GetSubMenu(menu, 1);
  hMenuColors = GetSubMenu(menu, 3);
  hMenuWindow = GetSubMenu(menu, 4);
}

/* The program's own folder becomes current: the host library is looked for there. */
static void EnterProgramDirectory(void)
{
  char folder[MAX_PATH];
  DWORD n = GetModuleFileNameA(NULL, folder, sizeof(folder));
  if (n == 0 || n >= sizeof(folder))
    return;
  folder[n] = 0;
  *ZRKC_UTI_SkipPath(folder) = 0;
  DlgDirListA(hwndFrame, folder, 0, 0, 0);
}

/* The logo stays up for `wait` ms after `shown`, or until a mouse button is pressed. */
static void LogoWait(DWORD shown, DWORD wait)
{
  SetCapture(hwndFrame);
  MSG msg;
  while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      /* the frame was closed before the logo went: the message loop must still see the
         quit message, or the program would run on without a window */
      PostQuitMessage((int)msg.wParam);
      break;
    }
    DispatchMessageA(&msg);
  }
  HCURSOR previous = SetCursor(LoadCursorA(NULL, (LPCSTR)IDC_ARROW));
  for (;;) {
    if ((GetAsyncKeyState(VK_LBUTTON) & 0x8000) || (GetAsyncKeyState(VK_RBUTTON) & 0x8000))
      break;
    if (GetTickCount() - shown > wait)
      break;
    /* looking at the queue (nothing is taken off it) lets the window system put what has
       been painted on the screen */
    PeekMessageA(&msg, NULL, 0, 0, PM_NOREMOVE);
    Sleep(10);
  }
  ReleaseCapture();
  ABT_Close();
  HST_FinishHostLibrary();
  if (previous)
    SetCursor(previous);
}

/* Whether this start is to be the first copy: TRUE with the lock of the starts held (NULL when
   there was none to be had), which it keeps until its frame can be found; FALSE when it handed
   its file to the running copy (or told the user why it could not). Starts that begin at once
   decide one after another, so that only one of them becomes the first. */
static BOOL IsFirstStart(LPCSTR line, HANDLE *lock)
{
  /* a copy found that ends before it takes the file is looked for again */
  for (int round = 0; round < 3; round++) {
    if (!MAI_LockHandoff(lock))
      *lock = NULL;  /* a start that keeps the lock past its bound: decided without it */
    HWND running = FindWindowA("FrameClass", QV_PRODUCT_NAME);
    if (!running)
      return TRUE;
    MAI_UnlockHandoff(*lock);
    *lock = NULL;
    if (MAI_HandOver(running, line) != MAI_HANDOFF_NO_COPY)
      return FALSE;
  }
  /* copies that ended under this start each time: it runs as the first */
  if (!MAI_LockHandoff(lock))
    *lock = NULL;
  return TRUE;
}

BOOL MAI_InitInstance(HINSTANCE instance, HINSTANCE, LPSTR cmdLine, int show)
{
  hInst = instance;
  HDC dc = GetDC(NULL);
  nScreenBits = (WORD)GetDeviceCaps(dc, BITSPIXEL);
  nScreenPlanes = (WORD)GetDeviceCaps(dc, PLANES);
  nScreenHeight = (WORD)GetDeviceCaps(dc, VERTRES);
  nScreenWidth = (WORD)GetDeviceCaps(dc, HORZRES);
  ReleaseDC(NULL, dc);
  wWinVersion = LOWORD(GetVersion());
  InitFonts();
  InitCharset();

  /* the command line is upper-cased and cut in place: work on a copy of our own */
  LPSTR line = cmdLine ? _strdup(cmdLine) : NULL;

  HANDLE lock;
  if (!IsFirstStart(line, &lock))
    return FALSE;
  if (!MAI_RegisterClasses()) {
    MAI_UnlockHandoff(lock);
    return FALSE;
  }
  /* the colour engines show their progress in the thermometer, and the size of each image
     they make in the load information */
  CLR_SetProgress(&TRM_Progress);
  CLR_SetHeaderPost(DIS_PostHeader);
  FMT_RegisterBuiltinTypes();
  SET_Load();
  LPSTR file;
  WORD flags;
  DWORD wait = MAI_ParseCommandLine(line, &file, &flags) ? 0 : QV_LOGO_WAIT;
  BOOL created = MAI_CreateFrame(file, show);
  /* the frame can be found now: the starts waiting hand their files to it */
  MAI_UnlockHandoff(lock);
  if (!created)
    return FALSE;
  MAI_InitMenuHandles(hwndFrame);
  FIL_CreateRecentMenu();
  bool logo = !(flags & MAI_FLAG_NOLOGO);
  DWORD shown = 0;
  if (logo) {
    ABT_Show();
    shown = GetTickCount();
  }
  EnterProgramDirectory();
  STA_Create(hwndFrame);
  STA_InitMenuHelp();
  HST_LoadHostLibrary(logo ? 1 : 0);
  FMT_BindPluginRows();
  /* the capture settings once the plug-in types exist: a stored capture type of a plug-in
     would otherwise be refused as unknown, and the default written back at exit */
  CAP_Init();
  STA_Refresh(1);
  BMP_RegisterClass();
  GRP_RegisterClass();
  SET_RegisterAssociations();
  MAI_InitLuminance();
  if (logo)
    LogoWait(shown, wait);
  /* a frame closed during the logo wait gets no start-up command and no file; the message
     loop then ends at once and the stop after it still stores the current types */
  bool frameAlive = IsWindow(hwndFrame) != 0;
  UINT command = MAI_StartupCommand(flags, SET_Get(SET_startup));
  if (command && frameAlive)
    PostMessageA(hwndFrame, WM_COMMAND, command, 0);
  SET_RestoreCurrentTypes();
  if (frameAlive)
    MAI_OpenCommandLineFile(file);
  return TRUE;
}

int MAI_OpenCommandLineFile(LPSTR file)
{
  if (!file || !file[0])
    return 1;
  OFSTRUCT of;
  memset(&of, 0, sizeof(of));
  of.cBytes = sizeof(of);
  if (OpenFile(file, &of, OF_EXIST) == HFILE_ERROR) {
    MSG_Report(MSG_KIND_ERROR, IDS_NO_FILE);
    return 1;
  }
  int type = FMT_TypeFromFileName(file);
  if (type == -1)
    return 1;
  FMT_SetLoadType(type);
  FIL_OpenImage(hwndFrame, file, 0);
  return 1;
}

void MAI_ExitInstance(void)
{
  FMT_FreeTypes();
  SET_SetValue(SET_load_proc, FMT_GetLoadType());
  SET_MarkChanged(SET_load_proc, 1);
  SET_SetValue(SET_save_proc, FMT_GetSaveType());
  SET_MarkChanged(SET_save_proc, 1);
  SET_Save();
}
