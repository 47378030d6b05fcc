/* IMAGE.dll's entry point: the module instance is kept for every string, dialog, cursor,
   icon and window class of the plug-in. */
#include "imgutil.h"

BOOL WINAPI DllMain(HINSTANCE inst, DWORD reason, LPVOID)
{
  if (reason == DLL_PROCESS_ATTACH) {
    hInstImage = inst;
    DisableThreadLibraryCalls(inst);
  }
  return TRUE;
}
