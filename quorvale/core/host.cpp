/* The host library bridge: IMGHOST loaded from the program's folder at start-up, the frame's
   and the image windows' message handlers kept for every message, the document notices, the
   System Information counters, and the format plug-in DLLs loaded for single calls. Without
   IMGHOST (absent, not loadable, or lacking a message handler) every call here does nothing
   and the program runs alone. */
#include <string.h>
#include "host.h"
#include "qvglobals.h"
#include "imghost.h"
#include "jpgplug.h"

static HMODULE s_hostLib;
static LIBMESSAGEHANDLERPROC s_frameHandler;
static LIBMESSAGEHANDLERPROC s_imageHandler;
static LIBINITFINISHPROC s_finish;

static void Forget(void)
{
  s_hostLib = NULL;
  s_frameHandler = s_imageHandler = NULL;
  s_finish = NULL;
}

static FARPROC HostEntry(const char *name)
{
  return s_hostLib ? GetProcAddress(s_hostLib, name) : NULL;
}

void HST_LoadHostLibrary(int logo)
{
  Forget();
  /* the library is taken from the current folder (the program's own at this point of the
     start) by its full path, so that no other folder of the system's search can supply it */
  char path[MAX_PATH];
  DWORD n = GetFullPathNameA(QV_HOST_DLL_NAME, sizeof(path), path, NULL);
  if (n == 0 || n >= sizeof(path))
    return;
  HANDLE f = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, NULL);
  if (f == INVALID_HANDLE_VALUE)
    return;
  CloseHandle(f);

  s_hostLib = LoadLibraryA(path);
  if (s_hostLib) {
    LIBINITIMAGELIBPROC init = (LIBINITIMAGELIBPROC)(void *)HostEntry("LIB_InitImageLib");
    if (init)
      init(hwndFrame, hwndMDIClient, logo ? 1 : 0);
    s_frameHandler = (LIBMESSAGEHANDLERPROC)(void *)HostEntry("LIB_MessageHandler");
    s_imageHandler = (LIBMESSAGEHANDLERPROC)(void *)HostEntry("LIB_MDIMessageHandler");
    s_finish = (LIBINITFINISHPROC)(void *)HostEntry("LIB_InitImageLibFinish");
    if (!s_frameHandler || !s_imageHandler) {
      FreeLibrary(s_hostLib);
      Forget();
      return;
    }
    /* the JPEG/KVX plug-in imports IMGHOST's services: it is taken from the same folder */
    char *name = strrchr(path, '\\');
    if (name) {
      *name = 0;
      JPP_Bind(path);
    }
  }
}

void HST_FinishHostLibrary(void)
{
  if (s_finish)
    s_finish();
}

void HST_FreeHostLibrary(void)
{
  if (!s_hostLib)
    return;
  JPP_Unbind();
  HMODULE m = s_hostLib;
  Forget();
  FreeLibrary(m);
}

BOOL HST_IsLoaded(void)
{
  return s_hostLib != NULL;
}

int HST_FrameMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT *result)
{
  return s_frameHandler ? s_frameHandler(hwnd, msg, wParam, lParam, result) : 0;
}

int HST_ImageMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT *result)
{
  return s_imageHandler ? s_imageHandler(hwnd, msg, wParam, lParam, result) : 0;
}

/* ---- notices and System Information: looked up at every call ------------------------------ */

LRESULT HST_NotifyChange(HWND hwnd)
{
  LIBMDICHANGEPROC f = (LIBMDICHANGEPROC)(void *)HostEntry("LIB_MDIChangeProc");
  return f ? f(hwnd) : 0;
}

LRESULT HST_NotifyDelete(HWND hwnd, HDIB hdib)
{
  LIBMDIDELETEPROC f = (LIBMDIDELETEPROC)(void *)HostEntry("LIB_MDIDeleteProc");
  return f ? f(hwnd, hdib) : 0;
}

static LRESULT NameNotice(const char *entry, HWND hwnd, LPCSTR path)
{
  LIBMDINAMEPROC f = (LIBMDINAMEPROC)(void *)HostEntry(entry);
  return f ? f(hwnd, path) : 0;
}

LRESULT HST_NotifyLoad(HWND hwnd, LPCSTR path) { return NameNotice("LIB_MDILoadProc", hwnd, path); }
LRESULT HST_NotifySave(HWND hwnd, LPCSTR path) { return NameNotice("LIB_MDISaveProc", hwnd, path); }
LRESULT HST_NotifyRename(HWND hwnd, LPCSTR path) { return NameNotice("LIB_MDIRenameProc", hwnd, path); }

WORD HST_CountFunctionDLLs(void)
{
  LIBCOUNTFUNCTIONDLLSPROC f = (LIBCOUNTFUNCTIONDLLSPROC)(void *)HostEntry("LIB_CountFunctionDLLs");
  return f ? f() : 0;
}

HMODULE HST_GetFunctionDLLHandle(WORD index)
{
  LIBGETFUNCTIONDLLPROC f = (LIBGETFUNCTIONDLLPROC)(void *)HostEntry("LIB_GetFunctionDLLHandle");
  return f ? f(index) : NULL;
}

/* ---- format plug-ins: loaded for one call, with IMGHOST's module first ------------------- */

/* The entry `name` of the plug-in DLL at `dll`, loaded into *module (NULL when it would not
   load); the caller frees the module after the call. */
static FARPROC PluginEntry(LPCSTR dll, const char *name, HMODULE *module)
{
  *module = dll ? LoadLibraryA(dll) : NULL;
  return *module ? GetProcAddress(*module, name) : NULL;
}

BOOL HST_PluginLoad(LPCSTR dll, LPCSTR file, HDIB *out)
{
  HMODULE m;
  QVFMTLOADPROC f = (QVFMTLOADPROC)(void *)PluginEntry(dll, "QV_Fmt_Load", &m);
  BOOL r = f ? f(s_hostLib, file, out) : FALSE;
  if (m)
    FreeLibrary(m);
  return r;
}

BOOL HST_PluginSave(LPCSTR dll, LPCSTR file, HDIB hdib, WORD colour, WORD compressed, WORD bits)
{
  HMODULE m;
  QVFMTSAVEPROC f = (QVFMTSAVEPROC)(void *)PluginEntry(dll, "QV_Fmt_Save", &m);
  BOOL r = f ? f(s_hostLib, file, hdib, colour, compressed, bits) : FALSE;
  if (m)
    FreeLibrary(m);
  return r;
}

BOOL HST_PluginValidate(LPCSTR dll, LPCSTR file)
{
  HMODULE m;
  QVFMTVALIDATEPROC f = (QVFMTVALIDATEPROC)(void *)PluginEntry(dll, "QV_Fmt_Validate", &m);
  BOOL r = f ? f(s_hostLib, file) : FALSE;
  if (m)
    FreeLibrary(m);
  return r;
}
