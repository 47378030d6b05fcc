/* The program's entry. */
#include "frame.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR cmdLine, int show)
{
  return MAI_Run(instance, previous, cmdLine, show);
}
