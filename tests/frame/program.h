/* Starting the program (quorvale.exe with the tests' box log) as a separate process and finding
   its windows. */
#ifndef FRAME_TEST_PROGRAM_H
#define FRAME_TEST_PROGRAM_H
#include <windows.h>
#include <string>
#include <vector>

namespace qvf {

/* Runs queued messages of this thread until `ms` have passed or `done` says so */
bool PumpUntil(DWORD ms, bool (*done)(void *), void *arg);

class Program {
public:
  ~Program();
  /* Starts the program with `args`; boxes go to `boxLog` instead of the screen. */
  bool Start(const std::string &args, const std::string &boxLog);
  /* Waits (pumping this thread's messages) for the frame of this process; NULL on time-out */
  HWND WaitFrame(DWORD ms = 20000);
  /* Waits for the process to end; its exit code, or STILL_ACTIVE on time-out */
  DWORD WaitExit(DWORD ms = 20000);
  /* A visible top-level window of this process with the class and title, or NULL */
  HWND FindTopLevel(const char *cls, const char *title);
  HWND WaitTopLevel(const char *cls, const char *title, DWORD ms = 10000);
  DWORD pid() const { return pi_.dwProcessId; }
  HWND frame = NULL;

private:
  PROCESS_INFORMATION pi_ = {};
};

/* The tests' library that logs the program's boxes (boxlog_seam.cpp), outside the program's
   folder */
std::string BoxLogLibrary();

/* The lines that the program wrote instead of showing its boxes */
std::vector<std::string> BoxLines(const std::string &boxLog);

/* A setting in the program's own section of the registry (the store's layout: a subkey whose
   default value holds the text); "<none>" when absent */
std::string GetCoreSetting(const char *key);
void PutCoreSetting(const char *key, const char *text);
void DeleteCoreSetting(const char *key);

}  // namespace qvf
#endif
