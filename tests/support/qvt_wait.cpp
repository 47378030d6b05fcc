/*
 * Waits that keep the calling thread's messages moving, so its own windows can still answer while
 * a test waits. PumpUntil is the polling loop: it dispatches what is queued, asks the predicate,
 * sleeps briefly and starts again. WaitUntil wraps it and records a non-fatal gtest failure on
 * timeout. WaitObject sleeps on a kernel handle instead and calls Pump when messages wake it.
 * FindTopLevel takes a single look at the windows and does not wait.
 */
#include "qvt_wait.h"
#include <gtest/gtest.h>
#include <string.h>

namespace qvt {

void Pump(int rounds)
{
  MSG m;
  for (int i = 0; i < rounds; i++) {
    bool any = false;
    while (PeekMessageA(&m, NULL, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessageA(&m);
      any = true;
    }
    if (!any)
      break;
  }
}

bool PumpUntil(DWORD ms, const std::function<bool()> &done)
{
  if (ms > kLongestWait)
    ms = kLongestWait;
  DWORD start = GetTickCount();
  for (;;) {
    MSG m;
    while (PeekMessageA(&m, NULL, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessageA(&m);
    }
    if (done())
      return true;
    // The predicate is asked before the clock, so even ms = 0 gives it one chance. Unsigned
    // subtraction keeps the elapsed time right when the tick count wraps to 0.
    DWORD gone = GetTickCount() - start;
    if (gone >= ms)
      return false;
    /* back at once when a message arrives; things of other threads are looked at every 10 ms */
    MsgWaitForMultipleObjects(0, NULL, FALSE, ms - gone < 10 ? ms - gone : 10, QS_ALLINPUT);
  }
}

bool WaitUntil(const char *what, DWORD ms, const std::function<bool()> &done)
{
  if (PumpUntil(ms, done))
    return true;
  ADD_FAILURE() << "waited " << (ms < kLongestWait ? ms : kLongestWait) << " ms for " << what;
  return false;
}

bool WaitObject(const char *what, HANDLE object, DWORD ms)
{
  if (ms > kLongestWait)
    ms = kLongestWait;
  DWORD start = GetTickCount();
  for (;;) {
    DWORD gone = GetTickCount() - start;
    // Once the time is up the timeout becomes 0, which still gives the handle a last look.
    DWORD r = MsgWaitForMultipleObjects(1, &object, FALSE, gone < ms ? ms - gone : 0, QS_ALLINPUT);
    if (r == WAIT_OBJECT_0)
      return true;
    if (r == WAIT_OBJECT_0 + 1) {
      Pump();
      continue;
    }
    ADD_FAILURE() << "waited " << ms << " ms for " << what;
    return false;
  }
}

struct TopLevel {
  DWORD pid;
  const char *cls;
  const char *title;
  HWND found;
};

static BOOL CALLBACK TopLevelProc(HWND w, LPARAM l)
{
  TopLevel *t = (TopLevel *)l;
  char cls[64] = "", title[256] = "";
  DWORD pid = 0;
  GetWindowThreadProcessId(w, &pid);
  if (pid != t->pid || !IsWindowVisible(w))
    return TRUE;
  GetClassNameA(w, cls, sizeof(cls));
  GetWindowTextA(w, title, sizeof(title));
  if ((!t->cls || strcmp(cls, t->cls) == 0) && (!t->title || strcmp(title, t->title) == 0)) {
    t->found = w;
    // FALSE ends the enumeration, so the first match is the one returned.
    return FALSE;
  }
  return TRUE;
}

HWND FindTopLevel(DWORD pid, const char *cls, const char *title)
{
  TopLevel t = {pid ? pid : GetCurrentProcessId(), cls, title, NULL};
  EnumWindows(TopLevelProc, (LPARAM)&t);
  return t.found;
}

}  // namespace qvt
