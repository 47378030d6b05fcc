/*
 * Answers the plug-in's host calls from the global g_host and records what comes back, so a test
 * fills fields, runs the plug-in and reads the fields. Call RemoveFakeHost before installing
 * again, since installing resets g_host without freeing its handles.
 */
#include "fakehost.h"
#include "jpghost.h"
#include <string.h>

namespace qvjt {

FakeHost g_host;

static void HostSetInt(DWORD field, DWORD value) { g_host.displayInts.push_back({field, value}); }
static HWND HostActive(void) { return g_host.active; }
static DWORD HostFlag(HWND, DWORD mask) { return g_host.modified & mask ? 1 : 0; }
static DWORD_PTR HostInfo(HWND, DWORD field)
{
  return field == QVJ_IMW_PATH ? (DWORD_PTR)g_host.path : field == QVJ_IMW_COMMENTS ? (DWORD_PTR)g_host.comments : 0;
}
static void HostSetInfo(HWND, DWORD field, DWORD_PTR value)
{
  if (field == QVJ_IMW_COMMENTS)
    g_host.comments = (HGLOBAL)value;
}
static HGLOBAL HostDib(HWND) { return g_host.dib; }
static void HostSetDib(HWND, HGLOBAL dib) { g_host.setDibs.push_back(dib); }
static int HostBatch(void) { return g_host.batch; }
static WORD HostSession(void) { return g_host.session; }

void InstallFakeHost()
{
  g_host = FakeHost();
  JPG_ResetHost();
  g_jpgHost.SetDisplayInt = HostSetInt;
  g_jpgHost.GetActiveImage = HostActive;
  g_jpgHost.GetFlag = HostFlag;
  g_jpgHost.GetInfo = HostInfo;
  g_jpgHost.SetInfo = HostSetInfo;
  g_jpgHost.GetHDib = HostDib;
  g_jpgHost.SetHDib = HostSetDib;
  g_jpgHost.GetBatchMode = HostBatch;
  g_jpgHost.GetBatchSession = HostSession;
}

void RemoveFakeHost()
{
  JPG_ResetHost();
  // Every handle recorded here is freed, so a test that frees one itself must take it out of the
  // list. The window's own dib is left to the test.
  for (HGLOBAL h : g_host.setDibs)
    GlobalFree(h);
  if (g_host.path)
    GlobalFree(g_host.path);
  if (g_host.comments)
    GlobalFree(g_host.comments);
  g_host = FakeHost();
}

HGLOBAL Text(const std::string &s)
{
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, s.size() + 1);
  // The extra byte copies the terminating zero.
  memcpy(GlobalLock(h), s.c_str(), s.size() + 1);
  GlobalUnlock(h);
  return h;
}

}  // namespace qvjt
