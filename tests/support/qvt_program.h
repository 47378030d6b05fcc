/* Test support for the test programs that carry the whole program (qv_add_test's PROGRAM):
   the program started inside the test process, the shipped quorvale.exe started as a separate
   process with the tests' box log, and the program's settings in the registry. */
#ifndef QVT_PROGRAM_H
#define QVT_PROGRAM_H
#include <windows.h>
#include <memory>
#include <string>
#include <vector>
#include "qvhost.h"
#include "qvt_support.h"

namespace qvt {

/* The program's strings and dialogs are linked into the test program: its module is the test
   program's (the main does this first) */
void ProgramModule(void);

/* Runs queued messages of this thread until `ms` have passed or `done` says so */
bool PumpUntil(DWORD ms, bool (*done)(void *), void *arg);

/* The program started inside the test process as WinMain starts it, and stopped at the end
   as after its message loop: frame destroyed, the host library and the file types freed, the
   window classes unregistered. */
class InProcessProgram {
public:
  /* The program's boxes while it runs: shown (for tests that drive or record them
     themselves), or answered unseen: direct boxes with OK, and those of the library's error
     method recorded in boxes() */
  enum BoxMode { kBoxesShown, kBoxesRecorded };
  explicit InProcessProgram(BoxMode mode = kBoxesShown);
  ~InProcessProgram();
  InProcessProgram(const InProcessProgram &) = delete;
  InProcessProgram &operator=(const InProcessProgram &) = delete;
  /* MAI_InitInstance with `args`, and the program folder WinMain records after it */
  bool Start(const char *args);
  /* IMGHOST freed and loaded again from `folder`, as start-up would there */
  void UseHost(const std::string &folder, int logo = 0);
  /* QV_HostService of the IMGHOST loaded now */
  LRESULT Service(UINT msg, QVMPARAMS *p);
  HMODULE Host() const;
  /* The boxes of the error method (kBoxesRecorded only) */
  Recorder &boxes() { return *boxes_; }

private:
  BoxMode mode_;
  std::unique_ptr<Recorder> boxes_;
  char line_[MAX_PATH + 32];
};

/* The shipped program (quorvale.exe with the tests' box log) started as a separate process */
class ShippedProgram {
public:
  ~ShippedProgram();
  /* Starts the program with `args` in `folder` (by default its own); boxes go to `boxLog`
     instead of the screen. A start that is `held` waits, its box log loaded, until Go lets it
     run: several programs then begin at once. */
  bool Start(const std::string &args, const std::string &boxLog, bool held = false,
             const std::string &folder = "");
  void Go();
  /* Whether the process has ended */
  bool Ended();
  /* Waits (pumping this thread's messages) for the frame of this process; NULL on time-out */
  HWND WaitFrame(DWORD ms = 20000);
  /* Waits for the process to end; its exit code, or STILL_ACTIVE on time-out */
  DWORD WaitExit(DWORD ms = 20000);
  /* A visible top-level window of this process with the class and title, or NULL */
  HWND FindTopLevel(const char *cls, const char *title);
  HWND WaitTopLevel(const char *cls, const char *title, DWORD ms = 10000);
  /* The image window of the frame titled `path` (the file it shows), or NULL */
  HWND ImageWindow(const std::string &path);
  DWORD pid() const { return pi_.dwProcessId; }
  HWND frame = NULL;

private:
  PROCESS_INFORMATION pi_ = {};
  void Forget(); /* closes the handles of a process started before */
};

/* The tests' library that logs the program's boxes (tests/frame/boxlog_seam.cpp), outside
   the program's folder */
std::string BoxLogLibrary();

/* The lines that the program wrote instead of showing its boxes */
std::vector<std::string> BoxLines(const std::string &boxLog);

/* A setting in the program's own section of the registry (the store's layout: a subkey whose
   default value holds the text); "<none>" when absent */
std::string GetCoreSetting(const char *key);
void PutCoreSetting(const char *key, const char *text);
void DeleteCoreSetting(const char *key);

}  // namespace qvt
#endif
