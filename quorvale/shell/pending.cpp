/* Temporary definitions of functions whose owning modules have not landed yet. Each owner
   deletes its block here when the real one lands. */
#include "qvglobals.h"
#include "host.h"
#include "pending.h"
#include <string.h>

/* ---- host library bridge (replaced by the host bridge module) ----
   Without IMGHOST the host module handle passed to a plug-in is NULL. The entries use the
   C calling convention, as the utility library's exports do. */
typedef BOOL (*QVFMTLOAD)(HINSTANCE, LPCSTR, HDIB *);
typedef BOOL (*QVFMTSAVE)(HINSTANCE, LPCSTR, HDIB, DWORD, DWORD, DWORD);
typedef BOOL (*QVFMTVALIDATE)(HINSTANCE, LPCSTR);

BOOL HST_PluginLoad(LPCSTR dll, LPCSTR file, HDIB *out)
{
  HMODULE m = LoadLibraryA(dll);
  if (!m)
    return FALSE;
  BOOL r = FALSE;
  QVFMTLOAD f = (QVFMTLOAD)(void *)GetProcAddress(m, "QV_Fmt_Load");
  if (f)
    r = f(NULL, file, out);
  FreeLibrary(m);
  return r;
}

BOOL HST_PluginSave(LPCSTR dll, LPCSTR file, HDIB hdib, WORD colour, WORD compressed, WORD bits)
{
  HMODULE m = LoadLibraryA(dll);
  if (!m)
    return FALSE;
  BOOL r = FALSE;
  QVFMTSAVE f = (QVFMTSAVE)(void *)GetProcAddress(m, "QV_Fmt_Save");
  if (f)
    r = f(NULL, file, hdib, colour, compressed, bits);
  FreeLibrary(m);
  return r;
}

BOOL HST_PluginValidate(LPCSTR dll, LPCSTR file)
{
  HMODULE m = LoadLibraryA(dll);
  if (!m)
    return FALSE;
  BOOL r = FALSE;
  QVFMTVALIDATE f = (QVFMTVALIDATE)(void *)GetProcAddress(m, "QV_Fmt_Validate");
  if (f)
    r = f(NULL, file);
  FreeLibrary(m);
  return r;
}

/* ---- replaced by the image window module ---- */
LRESULT CALLBACK MainWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
  return DefMDIChildProcA(hwnd, msg, wParam, lParam);
}
DWORD IMW_GetField(HWND, DWORD) { return 0; }
int IMW_TestFlag(HWND, DWORD) { return 0; }
void IMW_SetFlag(HWND, DWORD, int) {}
HDIB IMW_GetHDib(HWND) { return NULL; }
BOOL VC_RegisterClasses(void) { return TRUE; }
BOOL BMP_RegisterClass(void) { return TRUE; }
BOOL GRP_RegisterClass(void) { return TRUE; }

/* ---- replaced by the Colors menu ---- */
void CLR_Gray(HWND) {}
void CLR_FlatCut(HWND, int) {}
void CLR_FlatCutDither(HWND, int) {}
void CLR_OptimizedCut(HWND, int) {}
void CLR_OptimizedCutDither(HWND, int) {}
void CLR_IncreaseDepth(HWND, int, BYTE) {}

/* ---- replaced by opening, saving and recent files ---- */
HWND FIL_OpenImage(HWND, LPCSTR, int) { return NULL; }
void FIL_Close(HWND window)
{
  if (window)
    SendMessageA(window, WM_CLOSE, 0, 0);
}
BOOL FIL_Save(HWND) { return FALSE; }
BOOL FIL_SaveAs(HWND) { return FALSE; }
int FIL_CreateRecentMenu(void) { return 1; }
void FIL_DestroyRecentMenu(void) {}
int FIL_RecentCommand(HWND, WPARAM, UINT) { return 0; }
void FIL_InitDialogStyle(void)
{
  OSVERSIONINFOA vi;
  vi.dwOSVersionInfoSize = sizeof(vi);
  bWin95Family = GetVersionExA(&vi) && vi.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS;
}

/* ---- replaced by the Edit menu ---- */
void EDT_Undo(HWND) {}
void EDT_Cut(HWND) {}
void EDT_Copy(HWND) {}
void EDT_Paste(HWND) {}
void EDT_Delete(HWND) {}
void EDT_PastePalette(HWND) {}
void EDT_InitMenu(HMENU, int) {}

/* ---- replaced by printing, image information, batch and system information ---- */
void PRI_PrintImage(HWND) {}
void PRI_PrinterSetup(void) {}
void IMI_ImageInfoCommand(HWND) {}
void BAT_BatchCommand(HWND) {}
void SYS_ShowInfo(HWND) {}

/* ---- replaced by screen capture ---- */
void CAP_Init(void) {}
void CAP_SetSource(HWND, UINT) {}
void CAP_SetOptions(HWND) {}
void CAP_Capture(void) {}
void CAP_Exit(void) {}

/* ---- replaced by the host library bridge and the host-service messages ---- */
void HST_LoadHostLibrary(int) {}
void HST_FinishHostLibrary(void) {}
void HST_FreeHostLibrary(void) {}
int HST_FrameMessage(HWND, UINT, WPARAM, LPARAM, LRESULT *) { return 0; }
BOOL MAI_ServiceMessage(HWND, UINT, WPARAM, LPARAM, LRESULT *) { return FALSE; }

/* ---- replaced by the utility library's wait cursor, path helper and DIB recoding ---- */
static HCURSOR s_waitReplaced;
HCURSOR PND_StartWait(void)
{
  HCURSOR wait = LoadCursorA(NULL, (LPCSTR)IDC_WAIT);
  HCURSOR previous = SetCursor(wait);
  if (previous != wait)
    s_waitReplaced = previous;
  return previous;
}
void PND_EndWait(void) { SetCursor(s_waitReplaced); }
LPSTR PND_SkipPath(LPCSTR path)
{
  const char *slash = strrchr(path, '\\');
  return (LPSTR)(slash ? slash + 1 : path);
}
HDIB PND_ResourceToDib(HGLOBAL resource, DWORD size)
{
  const void *src = LockResource(resource);
  HGLOBAL copy = src && size ? GlobalAlloc(GMEM_MOVEABLE, size) : NULL;
  if (copy) {
    memcpy(GlobalLock(copy), src, size);
    GlobalUnlock(copy);
  }
  return copy;
}
