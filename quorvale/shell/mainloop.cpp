/* What the program's entry runs: start-up, the message loop, and the stop after the loop. */
#include "qvglobals.h"
#include "frame.h"
#include "status.h"
#include <direct.h>

int MAI_Run(HINSTANCE instance, HINSTANCE previous, LPSTR cmdLine, int show)
{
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
