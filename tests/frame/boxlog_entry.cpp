/* The entry of quorvale_boxlog.exe, the program as the window tests start it: the shipped
   program's whole run (MAI_Run) with one difference. When QV_TEST_BOXLOG names a file, every
   box that the program would show (through the library's error method or directly) is
   appended to that file as one line "style|caption|text" instead of being shown, and is
   answered with QV_TEST_BOXANSWER when set, else with the box's negative answer. The shipped
   quorvale.exe has no such seam. */
#include "zrklib.h"
#include "frame.h"
#include "msg.h"
#include <stdio.h>
#include <stdlib.h>

static char s_boxLog[MAX_PATH];

static int WINAPI LogBox(HWND, LPCSTR text, LPCSTR caption, UINT style)
{
  MSG_NoteTold();   /* as the shipped program's box does */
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

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR cmdLine, int show)
{
  DWORD n = GetEnvironmentVariableA("QV_TEST_BOXLOG", s_boxLog, sizeof(s_boxLog));
  if (n != 0 && n < sizeof(s_boxLog)) {
    ZRK_ERR_SetErrorMethod(LogBox);
    MSG_SetDirectBox(LogBox);
  } else {
    ZRK_ERR_SetErrorMethod(MSG_ErrorBox);
  }
  return MAI_Run(instance, previous, cmdLine, show);
}
