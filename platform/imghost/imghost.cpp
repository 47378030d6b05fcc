/* IMGHOST.DLL: the host image library of the program. It finds the plug-ins in its own folder
   (the rule is written in imghost.h), registers the format plug-ins' file types with the
   program, keeps the image plug-ins loaded and routes the frame's menus and commands to them,
   and turns every QV_* service into the matching host-service message sent to the frame. */
#include "imghost.h"
#include <string.h>
#include <algorithm>
#include <string>
#include <vector>

// Only image plug-ins count against this limit, as only they stay loaded. Once 16 are running,
// StartImagePlugin returns before loading the next one; format plug-ins go on registering.
#define MAX_IMAGE_PLUGINS 16

/* One image plug-in kept loaded, with its popup and the command ids it reserved */
struct ImagePlugin {
  // Holds the one library reference taken in StartImagePlugin. StopPlugins gives it back, and the
  // procedure pointers below are valid only until then.
  HMODULE module;
  // These six entries are optional exports: each is NULL when the DLL lacks it, so every call
  // through them is guarded by a test.
  QVIMGLIBACTIVATEPROC activate;
  QVIMGLIBMENUINITPROC menuInit;
  QVIMGLIBMENUHANDLERPROC menuHandler;
  QVIMGLIBHELPHANDLERPROC helpHandler;
  QVIMGLIBQUERYEXITPROC queryExit;
  QVIMGLIBEXITPROC exit;
  HMENU popup;
  WORD firstId, lastId;   /* 0 when it reserved none */
};

static HINSTANCE s_inst;
static HWND s_frame;
// The first s_imageCount slots are running plug-ins. The slot just after them is filled while a
// plug-in starts and joins the count only when its init succeeds, so the routing loops don't reach
// a half-started one.
static ImagePlugin s_images[MAX_IMAGE_PLUGINS];
static int s_imageCount;
// An index into s_images during that call, -1 at other times. QV_ReserveMenu and QV_ReserveMenuId
// take no plug-in argument; this is how they know whom they serve, and why they refuse outside
// init.
static int s_initialising = -1;          /* the image plug-in inside QV_ImgLib_Init */
// Moves only upwards over the life of the DLL, so an id is never given to two plug-ins.
static WORD s_nextId = QV_HOST_FIRST_MENU_ID;
static HWND s_activeImage;               /* the image window the plug-ins were last told of */

// SendMessage returns only after the frame has handled the message. That lets callers pass a
// record on their own stack and read back fields the frame changed in it.
static LRESULT Send(UINT message, QVMPARAMS *p)
{
  // With no live frame each service answers 0, which its caller sees as NULL, no flags or a zero
  // value.
  if (!s_frame || !IsWindow(s_frame))
    return 0;
  return SendMessageA(s_frame, message, 0, (LPARAM)p);
}

// Also serves requests that concern no window, such as the batch mode; they pass NULL.
static LRESULT SendWindow(UINT message, HWND window)
{
  QVMPARAMS p;
  memset(&p, 0, sizeof(p));
  p.hWnd = window;
  return Send(message, &p);
}

/* ---- services ------------------------------------------------------------------------------ */

extern "C" LRESULT QV_HostService(UINT message, QVMPARAMS *params)
{
  // Lets through service messages only, so a plug-in can't use this entry to send the frame an
  // ordinary window message.
  if (message < QVM_BASE || message > QVM_LAST)
    return 0;
  return Send(message, params);
}

extern "C" HGLOBAL QV_GetHDib(HWND window) { return (HGLOBAL)SendWindow(QVM_GetHDib, window); }
extern "C" HGLOBAL QV_CopyHDib(HWND window) { return (HGLOBAL)SendWindow(QVM_CopyHDib, window); }
extern "C" HPALETTE QV_GetHPalette(HWND window)
{
  return (HPALETTE)SendWindow(QVM_GetHPalette, window);
}

extern "C" void QV_SetHDib(HWND window, HGLOBAL dib)
{
  QVMPARAMS p;
  memset(&p, 0, sizeof(p));
  p.hWnd = window;
  p.hDib = dib;
  Send(QVM_SetHDib, &p);
}

extern "C" DWORD QV_GetFlag(HWND window, DWORD mask)
{
  QVMPARAMS p;
  memset(&p, 0, sizeof(p));
  p.hWnd = window;
  p.dwValue = mask;
  return (DWORD)Send(QVM_GetFlag, &p);
}

extern "C" DWORD_PTR QV_GetInfo(HWND window, DWORD field)
{
  QVMPARAMS p;
  memset(&p, 0, sizeof(p));
  p.hWnd = window;
  p.nField = field;
  return (DWORD_PTR)Send(QVM_GetInfo, &p);
}

extern "C" void QV_SetInfo(HWND window, DWORD field, DWORD_PTR value)
{
  QVMPARAMS p;
  memset(&p, 0, sizeof(p));
  p.hWnd = window;
  p.nField = field;
  p.dwValue = value;
  Send(QVM_SetInfo, &p);
}

/* Dialogs and progress windows are owned by a top-level window: the one that holds the given
   window (the frame for an image window), or the frame when none is given. */
extern "C" HWND QV_GetOwnerWindow(HWND window)
{
  // A handle whose window is already gone is treated like none and falls through to the frame.
  if (window && IsWindow(window)) {
    HWND root = GetAncestor(window, GA_ROOT);
    if (root)
      return root;
  }
  return s_frame;
}

/* The place for a plug-in's popup: before the Window popup, the second popup from the end of
   the menu bar (items that are not popups, such as the buttons of a maximized image window,
   are passed over). */
static int PopupPlace(HMENU bar)
{
  // With File, Edit, View, Window, Help the scan counts Help at 4 and Window at 3, and returns 3:
  // the new popup goes in front of Window. The next plug-in then finds Window at 4 and lands after
  // the first, so popups stand in load order. A bar with fewer than two popups gives n, which
  // appends.
  int n = GetMenuItemCount(bar);
  int popups = 0;
  for (int i = n - 1; i >= 0; i--) {
    if (GetSubMenu(bar, i) && ++popups == 2)
      return i;
  }
  return n;
}

extern "C" HMENU QV_ReserveMenu(int count)
{
  // The count is only checked to be at least 1; it reserves nothing, as ids are handed out singly
  // by QV_ReserveMenuId.
  if (count < 1 || s_initialising < 0 || !s_frame)
    return NULL;
  ImagePlugin &pl = s_images[s_initialising];
  // A plug-in has one popup: asking again returns the same handle instead of adding another to the
  // bar.
  if (pl.popup)
    return pl.popup;
  HMENU bar = GetMenu(s_frame);
  HMENU popup = CreatePopupMenu();
  if (!bar || !popup) {
    if (popup)
      DestroyMenu(popup);
    return NULL;
  }
  // Once inserted, the popup belongs to the menu bar. Until then nothing else would free it, so
  // each failure path destroys it here.
  if (!InsertMenuA(bar, (UINT)PopupPlace(bar), MF_BYPOSITION | MF_POPUP | MF_STRING,
                   (UINT_PTR)popup, QV_HOST_MENU_TEXT)) {
    DestroyMenu(popup);
    return NULL;
  }
  pl.popup = popup;
  DrawMenuBar(s_frame);
  return popup;
}

extern "C" WORD QV_ReserveMenuId(void)
{
  if (s_initialising < 0 || s_nextId > QV_HOST_LAST_MENU_ID)
    return 0;
  ImagePlugin &pl = s_images[s_initialising];
  // Only one plug-in is inside init at a time, so its ids follow each other without gaps. That is
  // what allows OwnerOfId to test a plain firstId..lastId range.
  WORD id = s_nextId++;
  if (!pl.firstId)
    pl.firstId = id;
  pl.lastId = id;
  return id;
}

extern "C" void QV_SetStatusText(LPCSTR text)
{
  QVMPARAMS p;
  memset(&p, 0, sizeof(p));
  p.lpszFile = (LPSTR)text;
  Send(QVM_SetStatusText, &p);
}

extern "C" void QV_DrawHDib(HDC dc, HGLOBAL dib, HPALETTE palette)
{
  QVMPARAMS p;
  memset(&p, 0, sizeof(p));
  p.hGdi = dc;
  p.hDib = dib;
  // The palette travels in dwValue because hGdi already carries the device context.
  p.dwValue = (DWORD_PTR)palette;
  Send(QVM_DrawHDib, &p);
}

static void SendValues(UINT message, DWORD_PTR v1, DWORD_PTR v2)
{
  QVMPARAMS p;
  memset(&p, 0, sizeof(p));
  p.dwValue = v1;
  p.dwValue2 = v2;
  Send(message, &p);
}

static void SendField(UINT message, DWORD field, DWORD_PTR value, LPCSTR text)
{
  QVMPARAMS p;
  memset(&p, 0, sizeof(p));
  p.nField = field;
  p.dwValue = value;
  p.lpszFile = (LPSTR)text;
  Send(message, &p);
}

extern "C" void QV_SetThermoRange(WORD minimum, WORD maximum)
{
  SendValues(QVM_SetThermoRange, minimum, maximum);
}

extern "C" void QV_OpenThermo(HWND owner, LPCSTR text)
{
  QVMPARAMS p;
  memset(&p, 0, sizeof(p));
  p.hWnd = owner;
  p.lpszFile = (LPSTR)text;
  Send(QVM_OpenThermo, &p);
}

extern "C" void QV_SetThermoPos(WORD position) { SendValues(QVM_SetThermoPos, position, 0); }
extern "C" void QV_CloseThermo(void) { SendValues(QVM_CloseThermo, 0, 0); }

/* The product as the program names it, and the version text its settings are kept under */
extern "C" void QV_GetProductInfo(DWORD, LPSTR product, LPSTR version)
{
  if (product) {
    char name[64] = "";
    QVMPARAMS p;
    memset(&p, 0, sizeof(p));
    p.lpszFile = name;
    // The frame must both answer QVM_PRODUCTINFO and leave a text in the buffer. A frame that
    // doesn't know the message, or no frame at all, gives the built-in product name.
    if (Send(QVM_GetProductInfo, &p) != QVM_PRODUCTINFO || !name[0])
      lstrcpynA(name, QV_HOST_PRODUCT, sizeof(name));
    // Both output buffers must hold 64 characters; longer text is cut and still terminated.
    lstrcpynA(product, name, 64);
  }
  if (version)
    lstrcpynA(version, QV_HOST_VERSION_TEXT, 64);
}

extern "C" void QV_RegisterFormat(QV_FMTINFO *info)
{
  if (!info)
    return;
  QVMPARAMS p;
  memset(&p, 0, sizeof(p));
  p.lpData = info;
  Send(QVM_RegisterFormat, &p);
}

extern "C" void QV_SetDisplayRange(WORD start, WORD end) { SendValues(QVM_SetDisplayRange, start, end); }
extern "C" void QV_SetDisplayInt(DWORD field, DWORD value) { SendField(QVM_SetDisplayInt, field, value, NULL); }
extern "C" void QV_SetDisplayString(DWORD field, LPCSTR text) { SendField(QVM_SetDisplayString, field, 0, text); }
extern "C" void QV_SetDisplayProgress(WORD stage) { SendValues(QVM_SetDisplayProgress, stage, 0); }
extern "C" void QV_SetDisplayLong(DWORD field, DWORD value) { SendField(QVM_SetDisplayLong, field, value, NULL); }
extern "C" void QV_ShowDisplayInfo(void) { SendValues(QVM_ShowDisplayInfo, 0, 0); }

extern "C" void QV_SetDisplayShow(int flag)
{
  QVMPARAMS p;
  memset(&p, 0, sizeof(p));
  p.nFlag = (DWORD)flag;
  Send(QVM_SetDisplayShow, &p);
}

extern "C" HGLOBAL QV_LoadImageFile(int *typeId, LPSTR path)
{
  if (!path)
    return NULL;
  QVMPARAMS p;
  memset(&p, 0, sizeof(p));
  p.lpszFile = path;
  // -1 stands for a type the caller didn't give. The frame may replace it in the record, and the
  // caller's variable is updated only when an image came back, so a failed load leaves it as it
  // was.
  p.nTypeId = typeId ? *typeId : -1;
  p.nTypeIndex = -1;
  HGLOBAL dib = (HGLOBAL)Send(QVM_LoadImageFile, &p);
  if (typeId && dib)
    *typeId = p.nTypeId;
  return dib;
}

extern "C" int QV_GetBatchMode(void) { return (int)SendWindow(QVM_GetBatchMode, NULL); }
extern "C" HWND QV_GetActiveImage(void) { return (HWND)SendWindow(QVM_GetActiveImage, NULL); }
extern "C" WORD QV_GetBatchSession(void) { return (WORD)SendWindow(QVM_GetBatchSession, NULL); }

/* ---- finding and starting the plug-ins --------------------------------------------------- */

enum { KIND_NONE, KIND_FORMAT, KIND_IMAGE };

/* What a DLL is, read from its exports without running any of its code */
static int ProbeKind(const char *path)
{
  // This mapping has unresolved imports and its DllMain has not run, so it is good for looking up
  // exports only. It is released before returning, and the Start functions load the DLL again
  // properly.
  HMODULE m = LoadLibraryExA(path, NULL, DONT_RESOLVE_DLL_REFERENCES);
  if (!m)
    return KIND_NONE;
  int kind = KIND_NONE;
  // Tested first, so a DLL that exports both init entries is taken as a format plug-in.
  if (GetProcAddress(m, "QV_Fmt_Init"))
    kind = KIND_FORMAT;
  else if (GetProcAddress(m, "QV_ImgLib_Init"))
    kind = KIND_IMAGE;
  FreeLibrary(m);
  return kind;
}

// The DLL is loaded just long enough to register its type and is freed on every path, unlike an
// image plug-in.
static void StartFormatPlugin(const char *path)
{
  HMODULE m = LoadLibraryA(path);
  if (!m)
    return;
  QVFMTVERSIONPROC version = (QVFMTVERSIONPROC)(void *)GetProcAddress(m, "QV_Fmt_Version");
  QVFMTINITPROC init = (QVFMTINITPROC)(void *)GetProcAddress(m, "QV_Fmt_Init");
  // The version export is optional here, but if present it must match exactly. StartImagePlugin is
  // stricter and requires both exports.
  if (init && (!version || version() == QV_FMT_VERSION)) {
    QV_FMTINFO info;
    memset(&info, 0, sizeof(info));
    if (init(s_inst, &info) && info.ext[0]) {
      /* the type the plug-in left in the record, unless it registered that one itself */
      QVMPARAMS p;
      memset(&p, 0, sizeof(p));
      p.nTypeId = (LONG)info.typeId;
      // -1 means the program has no such type yet. Without a live frame Send gives 0, so nothing
      // is registered then either.
      if (Send(QVM_TypeIndexFromId, &p) == -1)
        QV_RegisterFormat(&info);
    }
  }
  FreeLibrary(m);
}

static void StartImagePlugin(const char *path)
{
  if (s_imageCount >= MAX_IMAGE_PLUGINS)
    return;
  HMODULE m = LoadLibraryA(path);
  if (!m)
    return;
  QVIMGLIBVERSIONPROC version = (QVIMGLIBVERSIONPROC)(void *)GetProcAddress(m, "QV_ImgLib_Version");
  QVIMGLIBINITPROC init = (QVIMGLIBINITPROC)(void *)GetProcAddress(m, "QV_ImgLib_Init");
  if (!version || !init || version(QV_IMGLIB_VERSION, 0, 0) != 1) {
    FreeLibrary(m);
    return;
  }
  ImagePlugin &pl = s_images[s_imageCount];
  memset(&pl, 0, sizeof(pl));
  pl.module = m;
  pl.activate = (QVIMGLIBACTIVATEPROC)(void *)GetProcAddress(m, "QV_ImgLib_ImageActivate");
  pl.menuInit = (QVIMGLIBMENUINITPROC)(void *)GetProcAddress(m, "QV_ImgLib_MenuInit");
  pl.menuHandler = (QVIMGLIBMENUHANDLERPROC)(void *)GetProcAddress(m, "QV_ImgLib_MenuHandler");
  pl.helpHandler = (QVIMGLIBHELPHANDLERPROC)(void *)GetProcAddress(m, "QV_ImgLib_HelpHandler");
  pl.queryExit = (QVIMGLIBQUERYEXITPROC)(void *)GetProcAddress(m, "QV_ImgLib_QueryExit");
  pl.exit = (QVIMGLIBEXITPROC)(void *)GetProcAddress(m, "QV_ImgLib_Exit");
  // Must be set before init and cleared straight after it: the plug-in reserves its popup and ids
  // from inside this call, and they are written to this slot.
  s_initialising = s_imageCount;
  int ok = init(0, s_frame);
  s_initialising = -1;
  if (ok) {
    s_imageCount++;
    return;
  }
  /* a plug-in that could not start leaves no popup behind; its ids stay used */
  if (pl.popup && s_frame) {
    HMENU bar = GetMenu(s_frame);
    // GetMenuItemCount gives -1 for a NULL bar, so i starts at -2 and the loop doesn't run.
    for (int i = GetMenuItemCount(bar) - 1; bar && i >= 0; i--) {
      if (GetSubMenu(bar, i) == pl.popup) {
        // RemoveMenu only detaches the popup, without destroying it; the DestroyMenu below does
        // that, whether or not the popup was found in the bar.
        RemoveMenu(bar, (UINT)i, MF_BYPOSITION);
        break;
      }
    }
    DestroyMenu(pl.popup);
    DrawMenuBar(s_frame);
  }
  memset(&pl, 0, sizeof(pl));
  FreeLibrary(m);
}

static bool NameLess(const std::string &a, const std::string &b)
{
  return lstrcmpiA(a.c_str(), b.c_str()) < 0;
}

static void StartPlugins(void)
{
  char folder[MAX_PATH];
  DWORD n = GetModuleFileNameA(s_inst, folder, sizeof(folder));
  // A result as long as the buffer means the path was cut, and its folder can't be relied on.
  if (n == 0 || n >= sizeof(folder))
    return;
  char *slash = strrchr(folder, '\\');
  if (!slash)
    return;
  // Cuts after the backslash, so names can be appended directly: "C:\dir\imghost.dll" becomes
  // "C:\dir\".
  slash[1] = 0;
  std::string pattern = std::string(folder) + "*.DLL";
  std::vector<std::string> names;
  WIN32_FIND_DATAA fd;
  HANDLE find = FindFirstFileA(pattern.c_str(), &fd);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
          lstrcmpiA(fd.cFileName, QV_HOST_DLL_NAME) != 0)
        names.push_back(fd.cFileName);
    } while (FindNextFileA(find, &fd));
    FindClose(find);
  }
  // The search returns names in the file system's order. Sorting without regard to case makes the
  // load order, and with it the popup places and command ids, the same on each start with the same
  // DLLs.
  std::sort(names.begin(), names.end(), NameLess);
  for (const std::string &name : names) {
    std::string path = std::string(folder) + name;
    if (path.size() >= MAX_PATH)
      continue;
    switch (ProbeKind(path.c_str())) {
    case KIND_FORMAT: StartFormatPlugin(path.c_str()); break;
    case KIND_IMAGE: StartImagePlugin(path.c_str()); break;
    default: break;
    }
  }
}

static void StopPlugins(void)
{
  // Two passes, so that every exit entry runs while all the image plug-ins are still loaded.
  // Afterwards the count is 0, which makes a second call harmless.
  for (int i = 0; i < s_imageCount; i++)
    if (s_images[i].exit)
      s_images[i].exit();
  for (int i = 0; i < s_imageCount; i++) {
    FreeLibrary(s_images[i].module);
    memset(&s_images[i], 0, sizeof(s_images[i]));
  }
  s_imageCount = 0;
  s_activeImage = NULL;
}

/* ---- entries the program calls ----------------------------------------------------------- */

extern "C" void LIB_InitImageLib(HWND frame, HWND, int)
{
  s_frame = frame;
  // A later call with plug-ins already running only changes the frame, and doesn't load them
  // twice.
  if (s_imageCount == 0)
    StartPlugins();
}

extern "C" void LIB_InitImageLibFinish(void)
{
  if (s_frame && IsWindow(s_frame))
    DrawMenuBar(s_frame);
}

/* The image plug-in that reserved a command id, or NULL */
static ImagePlugin *OwnerOfId(UINT id)
{
  // The test of firstId keeps a plug-in without ids, whose range is 0..0, from claiming command 0.
  for (int i = 0; i < s_imageCount; i++)
    if (s_images[i].firstId && id >= s_images[i].firstId && id <= s_images[i].lastId)
      return &s_images[i];
  return NULL;
}

static int OnCommand(HWND frame, WPARAM wParam, LPARAM lParam)
{
  UINT id = LOWORD(wParam);
  // These two commands belong to no plug-in's reserved range, so they are offered to each in load
  // order until one answers 2, meaning handled.
  if (id == QV_CMD_SCALE_DEFAULTS || id == QV_CMD_SCALE_APPLY) {
    /* the settings dialogs send 4121 while they are up: the plug-in's dialog goes over them */
    HWND window = frame;
    DWORD_PTR data = 0;
    if (id == QV_CMD_SCALE_APPLY) {
      // For this command lParam carries the caller's data, and the handler gets the address of a
      // local copy of it.
      data = (DWORD_PTR)lParam;
    } else {
      HWND active = GetActiveWindow();
      if (active)
        window = active;
    }
    for (int i = 0; i < s_imageCount; i++)
      if (s_images[i].menuHandler && s_images[i].menuHandler(window, (WORD)id, &data) == 2)
        return 2;
    return 0;
  }
  ImagePlugin *pl = OwnerOfId(id);
  if (!pl || !pl->menuHandler)
    return 0;
  DWORD_PTR data = 0;
  return pl->menuHandler(frame, (WORD)id, &data) == 2 ? 2 : 0;
}

static int OnMenuSelect(WPARAM wParam, LPARAM lParam)
{
  UINT id = LOWORD(wParam);
  UINT flags = HIWORD(wParam);
  // Flags of 0xFFFF with no menu handle mean that the menu has closed. For an item that opens a
  // popup the low word is its position, not a command id, and could be mistaken for one.
  if ((flags == 0xFFFF && !lParam) || (flags & MF_POPUP))
    return 0;
  ImagePlugin *pl = OwnerOfId(id);
  if (!pl || !pl->helpHandler)
    return 0;
  DWORD handled = 0;
  return pl->helpHandler(0, (WORD)id, (WORD)(flags & MF_SYSMENU), &handled) == 2 ? 2 : 0;
}

/* 1 when every image plug-in lets the program close */
static int QueryExit(void)
{
  // Stops at the first refusal; plug-ins later in the order are then not asked.
  for (int i = 0; i < s_imageCount; i++)
    if (s_images[i].queryExit && !s_images[i].queryExit())
      return 0;
  return 1;
}

// An answer of 2 means the message is dealt with and *result is its return value; 0 leaves it to
// the frame's own handling, and *result is untouched.
extern "C" int LIB_MessageHandler(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                                  LRESULT *result)
{
  if (!result || hwnd != s_frame)
    return 0;
  switch (msg) {
  case WM_COMMAND:
    if (OnCommand(hwnd, wParam, lParam) == 2) {
      *result = 0;
      return 2;
    }
    return 0;
  case WM_INITMENUPOPUP:
    for (int i = 0; i < s_imageCount; i++) {
      // Called before the popup is shown, so the plug-in can bring its items up to date each time.
      if (s_images[i].popup == (HMENU)wParam && s_images[i].menuInit) {
        s_images[i].menuInit(0, (HMENU)wParam, 0);
        *result = 0;
        return 2;
      }
    }
    return 0;
  case WM_MENUSELECT:
    if (OnMenuSelect(wParam, lParam) == 2) {
      *result = 0;
      return 2;
    }
    return 0;
  case WM_CLOSE:
  case WM_QUERYENDSESSION:
    // A result of 0 to WM_QUERYENDSESSION refuses the end of the session; for WM_CLOSE the answer
    // 2 marks the message as already handled.
    if (!QueryExit()) {
      *result = 0;
      return 2;
    }
    return 0;
  case WM_ENDSESSION:
    // wParam is zero when the session goes on after all, for example because another program
    // refused; the plug-ins must then stay.
    if (wParam)
      StopPlugins();
    return 0;
  case WM_DESTROY:
    // After an ended session the plug-ins may already be stopped; StopPlugins then finds none and
    // does nothing.
    StopPlugins();
    return 0;
  default:
    return 0;
  }
}

static void TellActivation(HWND window, WORD activating)
{
  for (int i = 0; i < s_imageCount; i++)
    if (s_images[i].activate)
      s_images[i].activate(window, activating, 0);
  // Set after the calls, so during them s_activeImage still names the window from the previous
  // notice.
  s_activeImage = activating ? window : NULL;
}

extern "C" int LIB_MDIMessageHandler(HWND hwnd, UINT msg, WPARAM, LPARAM lParam, LRESULT *)
{
  switch (msg) {
  case WM_MDIACTIVATE:
    // Windows sends this message to both the child losing activation and the one gaining it, with
    // the gaining one in lParam. Going from A to B, A sees B there and is reported as left, then B
    // sees itself and is reported as active.
    if ((HWND)lParam == hwnd)
      TellActivation(hwnd, 1);
    else if (hwnd == s_activeImage)
      TellActivation(hwnd, 0);
    return 0;
  case WM_DESTROY:
    // Covers an image window destroyed while still the active one. If its deactivation was already
    // reported, s_activeImage no longer matches and the plug-ins aren't told twice.
    if (hwnd == s_activeImage)
      TellActivation(hwnd, 0);
    return 0;
  default:
    return 0;
  }
}

/* Document notices: the plug-ins ask for what they need when they need it, so IMGHOST keeps
   nothing of them. */
extern "C" LRESULT LIB_MDIChangeProc(HWND) { return 1; }
extern "C" LRESULT LIB_MDIDeleteProc(HWND, HGLOBAL) { return 1; }
extern "C" LRESULT LIB_MDIRenameProc(HWND, LPCSTR) { return 1; }
extern "C" LRESULT LIB_MDILoadProc(HWND, LPCSTR) { return 1; }
extern "C" LRESULT LIB_MDISaveProc(HWND, LPCSTR) { return 1; }

// Counts running image plug-ins only; format plug-ins are not kept.
extern "C" WORD LIB_CountFunctionDLLs(void) { return (WORD)s_imageCount; }

// Indexes run from 0 in load order. The handle is lent: it stays valid until StopPlugins, and the
// caller gets no reference of its own.
extern "C" HMODULE LIB_GetFunctionDLLHandle(WORD index)
{
  return index < s_imageCount ? s_images[index].module : NULL;
}

BOOL WINAPI DllMain(HINSTANCE inst, DWORD reason, LPVOID)
{
  if (reason == DLL_PROCESS_ATTACH) {
    // StartPlugins finds the plug-in folder from this handle, and format plug-ins receive it in
    // their init call. No plug-in is loaded here; that waits for LIB_InitImageLib.
    s_inst = inst;
    DisableThreadLibraryCalls(inst);
  }
  return TRUE;
}
