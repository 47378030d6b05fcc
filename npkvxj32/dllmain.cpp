/* npkvxj32.dll: the module's application object and entry point. */
#include <windows.h>
#include "qvmfc.h"

class CPluginApp : public CWinApp {
public:
  virtual BOOL InitInstance() { return TRUE; }
};

/* constructed when the library is loaded, destroyed when it is unloaded */
static CPluginApp theApp;

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID)
{
  if (reason == DLL_PROCESS_ATTACH)
    DisableThreadLibraryCalls(module);
  return AfxDllMain(module, reason);
}
