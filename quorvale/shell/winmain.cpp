/* The program's entry: start-up, the message loop, and the stop after the loop. */
#include "qvglobals.h"
#include "frame.h"
#include "status.h"
#include "msg.h"
#include <direct.h>
#include <stdio.h>
#include <stdlib.h>

/* Test runs that start the program as a separate process set QV_TEST_BOXLOG to a file: every
   box that the program would show (through the library's error method or directly) is then
   appended to that file as one line "style|caption|text" instead of being shown, and is
   answered with QV_TEST_BOXANSWER when set, else with the box's negative answer. Nothing
   else changes. */
static char s_boxLog[MAX_PATH];

static int WINAPI LogBox(HWND, LPCSTR text, LPCSTR caption, UINT style)
{
  FILE *f = fopen(s_boxLog, "ab");
  if (f) {
    fprintf(f, "%u|%s|", style, caption ? caption : "(null)");
    for (const char *p = text ? text : ""; *p; p++) {
      if (*p == '\n')
        fputs("\\n", f);
      else
        fputc(*p, f);
    }
    fputc('\n', f);
    fclose(f);
  }
  const char *answer = getenv("QV_TEST_BOXANSWER");
  if (answer && *answer)
    return atoi(answer);
  switch (style & MB_TYPEMASK) {
  case MB_YESNO:
    return IDNO;
  case MB_OKCANCEL:
  case MB_YESNOCANCEL:
  case MB_RETRYCANCEL:
    return IDCANCEL;
  default:
    return IDOK;
  }
}

static void InstallTestBoxLog(void)
{
  DWORD n = GetEnvironmentVariableA("QV_TEST_BOXLOG", s_boxLog, sizeof(s_boxLog));
  if (n == 0 || n >= sizeof(s_boxLog))
    return;
  ZRK_ERR_SetErrorMethod(LogBox);
  MSG_SetDirectBox(LogBox);
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR cmdLine, int show)
{
  InstallTestBoxLog();
  nUserDrive = _getdrive();
  if (!_getcwd(szUserDir, sizeof(szUserDir)))
    szUserDir[0] = 0;
  if (!MAI_InitInstance(instance, previous, cmdLine, show))
    return 0;
  nProgramDrive = _getdrive();
  if (!_getcwd(szProgramDir, sizeof(szProgramDir)))
    szProgramDir[0] = 0;
  /* file dialogs start where the user started the program */
  _chdrive(nUserDrive);
  _chdir(szUserDir);

  MSG msg;
  while (GetMessageA(&msg, NULL, 0, 0) > 0) {
    if (TranslateAcceleratorA(hwndFrame, hAccelFrame, &msg))
      STA_Refresh(0);
    else if (!TranslateMDISysAccel(hwndMDIClient, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  MAI_ExitInstance();
  return 0;
}
