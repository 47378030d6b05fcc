/* Bounded waits of the tests: each comes back as soon as what it waits for is there, and none
   lasts longer than kLongestWait, whatever it is asked. They run this thread's messages while
   they wait. The Wait forms add a test failure naming what they waited for when the time runs
   out ("waited 5000 ms for the Save As dialog"); PumpUntil only says so. */
#ifndef QVT_WAIT_H
#define QVT_WAIT_H

#include <windows.h>
#include <functional>

namespace qvt {

const DWORD kLongestWait = 30000;

/* Removes and dispatches what is waiting in this thread's queue, a bounded number of rounds */
void Pump(int rounds = 20);

/* Until `done` says so or `ms` have passed; true when it said so */
bool PumpUntil(DWORD ms, const std::function<bool()> &done);
bool WaitUntil(const char *what, DWORD ms, const std::function<bool()> &done);
/* Waits for the handle (a thread, a process, an event) to be signalled */
bool WaitObject(const char *what, HANDLE object, DWORD ms);

/* A visible top-level window of the process (0: this one) with the class and title (NULL:
   any), or NULL */
HWND FindTopLevel(DWORD pid, const char *cls, const char *title);

}  // namespace qvt

#endif
