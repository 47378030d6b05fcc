/* The error method, the library's messages by string id, the background pump and the
   library's direct message box. */
#include "zrkint.h"
#include <stdarg.h>
#include <stdio.h>

static int WINAPI DefaultErrorMethod(HWND owner, LPCSTR text, LPCSTR caption, UINT style)
{
  return MessageBoxA(owner, text, caption, style);
}

static ZRKMSGBOXPROC s_directBox = MessageBoxA;

void ZRKI_ERR_SetErrorMethod(ZRKERRORMETHOD method)
{
  g_zrk.errorMethod = method ? method : DefaultErrorMethod;
}

int ZRKI_ERR_Error(HWND owner, LPCSTR text, LPCSTR caption, UINT style)
{
  ZRKERRORMETHOD m = g_zrk.errorMethod ? g_zrk.errorMethod : DefaultErrorMethod;
  return m(owner, text, caption, style);
}

/* A box needs the mouse: release the capture while it is up and give it back after. */
static HWND ReleaseCaptureForBox(void)
{
  HWND cap = GetCapture();
  if (cap)
    ReleaseCapture();
  return cap;
}

static void RestoreCapture(HWND cap)
{
  if (cap)
    SetCapture(cap);
}

int ZRKI_ERR_ErrorID(HINSTANCE module, int kind, UINT id)
{
  if (kind != ZRK_ERRKIND_MESSAGE && kind != ZRK_ERRKIND_ERROR && kind != ZRK_ERRKIND_WARNING)
    return 1;
  HWND cap = ReleaseCaptureForBox();
  char text[256];
  if (LoadStringA(module, id, text, sizeof(text)) <= 0)
    snprintf(text, sizeof(text), "Internal error (id = %d)", (int)id);
  int answer;
  if (kind == ZRK_ERRKIND_MESSAGE) {
    answer = ZRKI_ERR_Error(NULL, text, "", 0);
  } else if (kind == ZRK_ERRKIND_ERROR) {
    answer = ZRKI_ERR_Error(NULL, text, NULL, 0);
  } else {
    /* without string 19715 in the module the warning goes out with an empty caption */
    char caption[32];
    if (LoadStringA(module, IDS_WARNING_CAPTION, caption, sizeof(caption)) <= 0)
      caption[0] = 0;
    answer = ZRKI_ERR_Error(NULL, text, caption, 0);
  }
  RestoreCapture(cap);
  return answer;
}

int ZRKI_Fail(UINT id)
{
  return ZRKI_ERR_ErrorID(g_zrk.hModule, ZRK_ERRKIND_ERROR, id);
}

int ZRKI_Warn(UINT id)
{
  return ZRKI_ERR_ErrorID(g_zrk.hModule, ZRK_ERRKIND_WARNING, id);
}

void ZRKI_EVT_StartBackground(ZRKBACKGROUNDPROC proc)
{
  g_zrk.bBackground = TRUE;
  g_zrk.backgroundProc = proc;
}

void ZRKI_EVT_StopBackground(void)
{
  g_zrk.bBackground = FALSE;
  g_zrk.backgroundProc = NULL;
}

BOOL ZRKI_EVT_Background(void)
{
  if (!g_zrk.bBackground)
    return TRUE;
  MSG msg;
  while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      /* The program is ending: keep the quit for the main loop and stop the caller. */
      PostQuitMessage((int)msg.wParam);
      return FALSE;
    }
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return g_zrk.backgroundProc ? g_zrk.backgroundProc() : TRUE;
}

void ZRKI_SetDirectMessageBox(ZRKMSGBOXPROC proc)
{
  s_directBox = proc ? proc : MessageBoxA;
}

void ZRKI_UTI_Message(UINT id, ...)
{
  HWND cap = ReleaseCaptureForBox();
  char fmt[256], text[256];
  if (LoadStringA(g_zrk.hModule, (WORD)id, fmt, sizeof(fmt)) > 0) {
    va_list ap;
    va_start(ap, id);
    vsnprintf(text, sizeof(text), fmt, ap);
    va_end(ap);
  } else {
    snprintf(text, sizeof(text), "Internal error (id = %u)", (unsigned)(WORD)id);
  }
  s_directBox(NULL, text, NULL, MB_OK | MB_TASKMODAL);
  RestoreCapture(cap);
}

void ZRKI_UTI_MessageText(LPCSTR text)
{
  HWND cap = ReleaseCaptureForBox();
  s_directBox(NULL, text, NULL, MB_OK);
  RestoreCapture(cap);
}
