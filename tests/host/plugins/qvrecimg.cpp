/* QVRECIMG.DLL: an image plug-in built for the tests only. It reserves a popup with two
   commands and logs every call that the host makes (reclog.h); REC_SetQueryExit decides
   what QV_ImgLib_QueryExit answers, and the question asks the program for its product name
   and logs the answer. */
#include <windows.h>
#include <string.h>
#include "imghost.h"
#include "reclog.h"

static HMENU s_menu;
static WORD s_ids[2];
static int s_queryExit = 1;

extern "C" void REC_SetQueryExit(int answer) { s_queryExit = answer; }

extern "C" int QV_ImgLib_Version(WORD version, DWORD_PTR, DWORD_PTR)
{
  RecLog("img version=%04x", version);
  return version == QV_IMGLIB_VERSION;
}

extern "C" int QV_ImgLib_Init(DWORD_PTR value, HWND owner)
{
  RecLog("img init value=%u owner=%llx", (unsigned)value, RP(owner));
  s_menu = QV_ReserveMenu(1);
  if (!s_menu)
    return 0;
  for (int i = 0; i < 2; i++) {
    s_ids[i] = QV_ReserveMenuId();
    if (!s_ids[i])
      return 0;
    AppendMenuA(s_menu, MF_STRING, s_ids[i], i ? "Second" : "First");
  }
  RecLog("img ids=%u,%u", s_ids[0], s_ids[1]);
  return 1;
}

extern "C" int QV_ImgLib_ImageActivate(HWND window, WORD activating, DWORD_PTR)
{
  RecLog("img activate %llx %u", RP(window), activating);
  return 1;
}

extern "C" int QV_ImgLib_MenuInit(DWORD_PTR, HMENU menu, DWORD_PTR)
{
  RecLog("img menuinit %s", menu == s_menu ? "own" : "other");
  return 1;
}

extern "C" int QV_ImgLib_MenuHandler(HWND window, WORD command, DWORD_PTR *data)
{
  RecLog("img command %llx %u data=%llx", RP(window), command, data ? RP(*data) : 0);
  if (command != s_ids[0] && command != s_ids[1] && command != QV_CMD_SCALE_DEFAULTS &&
      command != QV_CMD_SCALE_APPLY)
    return 0;
  if (data && command == s_ids[0])
    *data = 1;
  return 2;
}

extern "C" int QV_ImgLib_HelpHandler(DWORD_PTR, WORD command, WORD flags, DWORD *handled)
{
  RecLog("img help %u flags=%u", command, flags);
  if (flags || (command != s_ids[0] && command != s_ids[1]))
    return 0;
  QV_SetStatusText(command == s_ids[0] ? "First help" : "Second help");
  if (handled)
    *handled = 1;
  return 2;
}

extern "C" int QV_ImgLib_QueryExit(void)
{
  RecLog("img queryexit");
  /* a service asked while the question is on: what the program answers, and its text */
  char name[64] = "";
  QVMPARAMS p;
  memset(&p, 0, sizeof(p));
  p.lpszFile = name;
  LRESULT r = QV_HostService(QVM_GetProductInfo, &p);
  RecLog("img queryexit service=%llx name=%s", (unsigned long long)r, name);
  return s_queryExit;
}

extern "C" void QV_ImgLib_Exit(void) { RecLog("img exit"); }
