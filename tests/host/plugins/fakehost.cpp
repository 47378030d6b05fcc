/* A stand-in for IMGHOST.DLL that only records what the program calls (reclog.h): built
   whole as the recording host, and with no image-window handler as the incomplete host. It
   answers every message as not handled, except the probe message, which it takes. */
#include <windows.h>
#include "imghost.h"
#include "reclog.h"

#define FAKE_PROBE (WM_USER + 0x177)

extern "C" void LIB_InitImageLib(HWND frame, HWND client, int logo)
{
  RecLog("host init frame=%llx client=%llx logo=%d", RP(frame), RP(client), logo);
}

extern "C" int LIB_MessageHandler(HWND hwnd, UINT msg, WPARAM, LPARAM, LRESULT *result)
{
  if (msg != FAKE_PROBE)
    return 0;
  RecLog("host frame probe %llx", RP(hwnd));
  *result = 0x5A5A;
  return 2;
}

#ifndef FAKE_HALF
extern "C" void LIB_InitImageLibFinish(void) { RecLog("host finish"); }

extern "C" int LIB_MDIMessageHandler(HWND hwnd, UINT msg, WPARAM, LPARAM, LRESULT *result)
{
  if (msg != FAKE_PROBE)
    return 0;
  RecLog("host image probe %llx", RP(hwnd));
  *result = 0x5A5B;
  return 2;
}

extern "C" LRESULT LIB_MDIChangeProc(HWND w) { RecLog("host change %llx", RP(w)); return 1; }
extern "C" LRESULT LIB_MDIDeleteProc(HWND w, HGLOBAL dib)
{
  RecLog("host delete %llx %s", RP(w), dib ? "image" : "none");
  return 1;
}
extern "C" LRESULT LIB_MDIRenameProc(HWND w, LPCSTR name) { RecLog("host rename %llx %s", RP(w), name); return 1; }
extern "C" LRESULT LIB_MDILoadProc(HWND w, LPCSTR name) { RecLog("host load %llx %s", RP(w), name); return 1; }
extern "C" LRESULT LIB_MDISaveProc(HWND w, LPCSTR name) { RecLog("host save %llx %s", RP(w), name); return 1; }
extern "C" WORD LIB_CountFunctionDLLs(void) { return 0; }
extern "C" HMODULE LIB_GetFunctionDLLHandle(WORD) { return NULL; }
#endif
