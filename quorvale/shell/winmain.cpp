/* The program's entry. */
#include "zrklib.h"
#include "frame.h"
#include "msg.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR cmdLine, int show)
{
  /* the library's messages go through the program's box, which notes them as told */
  ZRK_ERR_SetErrorMethod(MSG_ErrorBox);
  return MAI_Run(instance, previous, cmdLine, show);
}
