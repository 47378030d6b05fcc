/* The library's entry point: start-up at process attach, stop at process detach. */
#include "zrkint.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE hModule, DWORD reason, LPVOID reserved)
{
  (void)reserved;
  if (reason == DLL_PROCESS_ATTACH)
    ZRKI_Startup(hModule);
  else if (reason == DLL_PROCESS_DETACH)
    ZRKI_Shutdown();
  return TRUE;
}
