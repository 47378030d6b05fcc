/*
 * Runs the program for tests in two ways, inside the test process or as quorvale.exe in a process
 * of its own, and reads and writes its settings under HKEY_CURRENT_USER. In process, Start fills
 * the program's own globals, and the destructor takes windows, libraries and classes down so that
 * another start can follow. Out of process, Start creates the process suspended, has a remote
 * thread load the box log into it, and only then lets the main thread run. The waits for windows
 * and for the exit go through PumpUntil, so this thread keeps handling its messages meanwhile.
 */
#include "qvt_program.h"
#include "qvglobals.h"
#include "frame.h"
#include "host.h"
#include "imghost.h"
#include "fmt.h"
#include "msg.h"
#include "zrklib.h"
#include <gtest/gtest.h>
#include <direct.h>
#include <stdio.h>
#include <string.h>

namespace qvt {

#define CORE_PATH "Software\\MorvaneImaging\\Quorvale\\3.50\\Core"

void ProgramModule(void) { hInst = GetModuleHandleA(NULL); }

// Wraps the plain function for the overload that takes a callable. With a null `done` only the
// time ends the wait.
bool PumpUntil(DWORD ms, bool (*done)(void *), void *arg)
{
  return PumpUntil(ms, [&] { return done && done(arg); });
}

/* ---- the program in this process ---- */

static int WINAPI NoBox(HWND, LPCSTR, LPCSTR, UINT) { return IDOK; }

// The recorder is installed here, before Start, so that boxes of the error method during start-up
// are caught too. With kBoxesShown boxes_ stays empty, and boxes() must not be called.
InProcessProgram::InProcessProgram(BoxMode mode) : mode_(mode)
{
  line_[0] = 0;
  if (mode_ == kBoxesRecorded)
    boxes_.reset(new Recorder(ZRK_ERR_SetErrorMethod));
}

bool InProcessProgram::Start(const char *args)
{
  // Cuts the arguments to what line_ holds: MAX_PATH + 32 is 292, so at most 291 characters and
  // the terminator.
  lstrcpynA(line_, args, sizeof(line_));
  if (mode_ == kBoxesRecorded)
    MSG_SetDirectBox(NoBox);
  bool started = MAI_InitInstance(hInst, NULL, line_, SW_SHOWNOACTIVATE) != FALSE;
  /* what WinMain records after the start */
  nProgramDrive = _getdrive();
  if (!_getcwd(szProgramDir, sizeof(szProgramDir)))
    szProgramDir[0] = 0;
  return started;
}

InProcessProgram::~InProcessProgram()
{
  // The frame may be gone already, closed by a test or never made by a failed start.
  if (hwndFrame && IsWindow(hwndFrame))
    DestroyWindow(hwndFrame);
  // Handles what the destruction left queued while the library and the window classes still exist.
  Pump();
  /* the program frees the library and the types only at the end of its message loop */
  HST_FreeHostLibrary();
  FMT_FreeTypes();
  hwndFrame = hwndMDIClient = hwndActiveImage = NULL;
  static const char *const classes[] = {"FrameClass", "GenericWClass", "AboutClass",
                                        "StatusClass"};
  // Registering a class name twice in one process fails, so the next start needs these gone. A
  // class can be unregistered only when no window of it is left, hence after the frame.
  for (const char *c : classes)
    UnregisterClassA(c, hInst);
  // boxes_ is destroyed after this body, so the recorder still catches boxes raised during the
  // tear-down.
  if (mode_ == kBoxesRecorded)
    MSG_SetDirectBox(NULL);
}

// Leaves `folder` as the current directory; a test that needs the old one has to set it again.
void InProcessProgram::UseHost(const std::string &folder, int logo)
{
  HST_FreeHostLibrary();
  SetCurrentDirectoryA(folder.c_str());
  HST_LoadHostLibrary(logo);
  /* as start-up does after the load: the JPEG/KVX rows follow the plug-in */
  FMT_BindPluginRows();
}

HMODULE InProcessProgram::Host() const { return GetModuleHandleA(QV_HOST_DLL_NAME); }

// Looks the function up on each call, since UseHost may have replaced the module and a kept
// address would point into freed code. Without the library or the export the test fails and the
// answer is 0.
LRESULT InProcessProgram::Service(UINT msg, QVMPARAMS *p)
{
  typedef LRESULT (*ServiceFn)(UINT, QVMPARAMS *);
  HMODULE h = Host();
  ServiceFn f = h ? (ServiceFn)(void *)GetProcAddress(h, "QV_HostService") : NULL;
  EXPECT_TRUE(f != NULL) << "QV_HostService of the IMGHOST loaded now";
  return f ? f(msg, p) : 0;
}

/* ---- the shipped program in a process of its own ---- */

ShippedProgram::~ShippedProgram()
{
  if (pi_.hProcess) {
    // A process still running is asked to close through its frame and given ten seconds before it
    // is terminated. If WaitFrame never found a frame, the time simply runs out.
    if (WaitForSingleObject(pi_.hProcess, 0) == WAIT_TIMEOUT) {
      if (frame && IsWindow(frame))
        PostMessageA(frame, WM_CLOSE, 0, 0);
      if (WaitExit(10000) == STILL_ACTIVE)
        TerminateProcess(pi_.hProcess, 1);
    }
    CloseHandle(pi_.hProcess);
    CloseHandle(pi_.hThread);
  }
}

std::string BoxLogLibrary() { return ExeDir() + "\\..\\boxlog\\qvboxlog.dll"; }

/* Loads the box log into the suspended process: a thread of its own runs LoadLibraryA on the
   library's path (kernel32 lies at the same place in every process). Says in `why` what failed. */
static bool LoadBoxLog(HANDLE process, std::string &why)
{
  std::string dll = BoxLogLibrary();
  // LoadLibraryA will run in the other process and can read only that process's memory, so the
  // path is copied there with its terminating null.
  void *remote = VirtualAllocEx(process, NULL, dll.size() + 1, MEM_COMMIT | MEM_RESERVE,
                                PAGE_READWRITE);
  if (!remote) {
    why = "no memory for the path in the program (error " + std::to_string(GetLastError()) + ")";
    return false;
  }
  bool loaded = false;
  if (!WriteProcessMemory(process, remote, dll.c_str(), dll.size() + 1, NULL)) {
    why = "the path could not be written into the program (error " + std::to_string(GetLastError()) + ")";
  } else {
    LPTHREAD_START_ROUTINE load =
        (LPTHREAD_START_ROUTINE)GetProcAddress(GetModuleHandleA("kernel32.dll"), "LoadLibraryA");
    HANDLE t = CreateRemoteThread(process, NULL, 0, load, remote, 0, NULL);
    if (!t) {
      why = "no loading thread in the program (error " + std::to_string(GetLastError()) + ")";
    } else {
      DWORD module = 0;
      // The thread's exit code is what LoadLibraryA returned, so 0 means the load failed. After a
      // time-out the code is not read and `module` stays 0 as well.
      loaded = WaitObject("the box log to load into the program", t, 10000) &&
               GetExitCodeThread(t, &module) && module != 0;
      if (!loaded)
        why = "LoadLibraryA in the program answered " + std::to_string(module);
      CloseHandle(t);
    }
  }
  VirtualFreeEx(process, remote, 0, MEM_RELEASE);
  return loaded;
}

// Closing the handles does not end the process. Zeroing pi_ keeps the destructor from closing them
// a second time.
void ShippedProgram::Forget()
{
  if (pi_.hProcess) {
    CloseHandle(pi_.hProcess);
    CloseHandle(pi_.hThread);
  }
  pi_ = PROCESS_INFORMATION();
}

bool ShippedProgram::Start(const std::string &args, const std::string &boxLog, bool held,
                           const std::string &folder)
{
  /* the shipped program, with the tests' box log loaded into it before it runs. Under Wine the
     loading thread now and then finds the new process not ready for it: that start is ended and
     the program started again, and only a third failure fails the test, saying why each went. */
  std::string exe = ExeDir() + "\\quorvale.exe";
  std::string cmd = "\"" + exe + "\" " + args;
  std::string failures;
  for (int attempt = 1; attempt <= 3; attempt++) {
    Forget();
    // CreateProcessA takes the command line as a writable buffer, so each attempt gets a fresh
    // copy.
    std::vector<char> line(cmd.begin(), cmd.end());
    line.push_back(0);
    // The new process inherits the environment as it is at its creation, so the variable is set
    // only around that call.
    SetEnvironmentVariableA("QV_TEST_BOXLOG", boxLog.c_str());
    STARTUPINFOA si;
    memset(&si, 0, sizeof(si));
    si.cb = sizeof(si);
    BOOL ok = CreateProcessA(exe.c_str(), line.data(), NULL, NULL, FALSE, CREATE_SUSPENDED, NULL,
                             folder.empty() ? ExeDir().c_str() : folder.c_str(), &si, &pi_);
    // Read at once, because the next call may change the last error.
    DWORD error = GetLastError();
    SetEnvironmentVariableA("QV_TEST_BOXLOG", NULL);
    std::string why;
    if (!ok) {
      pi_ = PROCESS_INFORMATION();
      why = "CreateProcessA failed (error " + std::to_string(error) + ")";
    } else if (LoadBoxLog(pi_.hProcess, why)) {
      if (!held)
        ResumeThread(pi_.hThread);
      return true;
    } else {
      // The handles stay in pi_ until Forget closes them, at the next attempt or after the loop.
      TerminateProcess(pi_.hProcess, 1);
      WaitForSingleObject(pi_.hProcess, 10000);
    }
    failures += "\n  start " + std::to_string(attempt) + ": " + why;
  }
  Forget();
  ADD_FAILURE() << "quorvale.exe could not be started with the box log loaded:" << failures;
  return false;
}

void ShippedProgram::Go()
{
  if (pi_.hThread)
    ResumeThread(pi_.hThread);
}

bool ShippedProgram::Ended()
{
  return pi_.hProcess && WaitForSingleObject(pi_.hProcess, 0) == WAIT_OBJECT_0;
}

HWND ShippedProgram::FindTopLevel(const char *cls, const char *title)
{
  return qvt::FindTopLevel(pi_.dwProcessId, cls, title);
}

HWND ShippedProgram::ImageWindow(const std::string &path)
{
  // Needs `frame`, so WaitFrame comes first. Image windows are children of the MDI client, and
  // their titles are compared without regard to case, as file names are.
  HWND mdi = GetDlgItem(frame, QV_MDICLIENT_ID);
  for (HWND c = GetWindow(mdi, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    char title[MAX_PATH] = "";
    GetWindowTextA(c, title, sizeof(title));
    if (lstrcmpiA(title, path.c_str()) == 0)
      return c;
  }
  return NULL;
}

HWND ShippedProgram::WaitTopLevel(const char *cls, const char *title, DWORD ms)
{
  /* over as soon as the window is there or the process has ended */
  HWND found = NULL;
  PumpUntil(ms, [&] {
    found = FindTopLevel(cls, title);
    return found || WaitForSingleObject(pi_.hProcess, 0) == WAIT_OBJECT_0;
  });
  return found;
}

HWND ShippedProgram::WaitFrame(DWORD ms)
{
  frame = WaitTopLevel("FrameClass", "Quorvale", ms);
  return frame;
}

DWORD ShippedProgram::WaitExit(DWORD ms)
{
  PumpUntil(ms, [&] { return WaitForSingleObject(pi_.hProcess, 0) == WAIT_OBJECT_0; });
  // GetExitCodeProcess reports STILL_ACTIVE for a running process too, so a time-out needs no case
  // of its own.
  DWORD code = STILL_ACTIVE;
  GetExitCodeProcess(pi_.hProcess, &code);
  return code;
}

// Splits at line feeds and drops carriage returns. A last line without an end still counts, and a
// missing log gives no lines.
std::vector<std::string> BoxLines(const std::string &boxLog)
{
  std::vector<std::string> lines;
  std::string all = ReadFileBytes(boxLog), cur;
  for (char c : all) {
    if (c == '\n') {
      lines.push_back(cur);
      cur.clear();
    } else if (c != '\r') {
      cur += c;
    }
  }
  if (!cur.empty())
    lines.push_back(cur);
  return lines;
}

std::string GetCoreSetting(const char *key)
{
  char buf[128];
  LONG size = sizeof(buf);
  std::string path = std::string(CORE_PATH "\\") + key;
  if (RegQueryValueA(HKEY_CURRENT_USER, path.c_str(), buf, &size) != ERROR_SUCCESS)
    return "<none>";
  return buf;
}

void PutCoreSetting(const char *key, const char *text)
{
  HKEY k;
  std::string path = std::string(CORE_PATH "\\") + key;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, NULL, 0, KEY_ALL_ACCESS, NULL, &k,
                      NULL) == ERROR_SUCCESS) {
    // A null value name writes the default value, the one GetCoreSetting reads; the size counts
    // the terminating null.
    RegSetValueExA(k, NULL, 0, REG_SZ, (const BYTE *)text, (DWORD)strlen(text) + 1);
    RegCloseKey(k);
  }
}

void DeleteCoreSetting(const char *key)
{
  HKEY k;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, CORE_PATH, 0, KEY_ALL_ACCESS, &k) == ERROR_SUCCESS) {
    RegDeleteKeyA(k, key);
    RegCloseKey(k);
  }
}

}  // namespace qvt
