/*
 * Runs the program as a child process that is created suspended, has the box-log library loaded
 * into it by a remote thread and is resumed after that, so the library is in place before the
 * program's own code runs. The process handle and id kept by Start serve the later window
 * searches, the waits, the exit code and the destructor. Free functions beside the class split the
 * log into lines and keep single settings in the registry.
 */
#include "program.h"
#include "qvt_support.h"
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>

namespace qvf {

#define CORE_PATH "Software\\MorvaneImaging\\Quorvale\\3.50\\Core"

bool PumpUntil(DWORD ms, bool (*done)(void *), void *arg)
{
  return qvt::PumpUntil(ms, [&] { return done && done(arg); });
}

Program::~Program()
{
  if (pi_.hProcess) {
    if (WaitForSingleObject(pi_.hProcess, 0) == WAIT_TIMEOUT) {
      if (frame && IsWindow(frame))
        PostMessageA(frame, WM_CLOSE, 0, 0);
      // WM_CLOSE gets ten seconds to work; a process still running then is ended by force with
      // exit code 1.
      if (WaitExit(10000) == STILL_ACTIVE)
        TerminateProcess(pi_.hProcess, 1);
    }
    CloseHandle(pi_.hProcess);
    CloseHandle(pi_.hThread);
  }
}

std::string BoxLogLibrary() { return qvt::ExeDir() + "\\..\\boxlog\\qvboxlog.dll"; }

/* Loads the box log into the suspended process: a thread of its own runs LoadLibraryA on the
   library's path (kernel32 lies at the same place in every process). */
static bool LoadBoxLog(HANDLE process)
{
  std::string dll = BoxLogLibrary();
  // LoadLibraryA will run in the other process and can read only that process's memory, so the
  // path is copied there with its terminating zero.
  void *remote = VirtualAllocEx(process, NULL, dll.size() + 1, MEM_COMMIT | MEM_RESERVE,
                                PAGE_READWRITE);
  if (!remote)
    return false;
  bool loaded = false;
  if (WriteProcessMemory(process, remote, dll.c_str(), dll.size() + 1, NULL)) {
    LPTHREAD_START_ROUTINE load =
        (LPTHREAD_START_ROUTINE)GetProcAddress(GetModuleHandleA("kernel32.dll"), "LoadLibraryA");
    HANDLE t = CreateRemoteThread(process, NULL, 0, load, remote, 0, NULL);
    if (t) {
      // The thread's exit code is what LoadLibraryA returned, cut to 32 bits; zero is taken as a
      // failed load.
      DWORD module = 0;
      loaded = qvt::WaitObject("the box log to load into the program", t, 10000) &&
               GetExitCodeThread(t, &module) && module != 0;
      CloseHandle(t);
    }
  }
  VirtualFreeEx(process, remote, 0, MEM_RELEASE);
  return loaded;
}

bool Program::Start(const std::string &args, const std::string &boxLog)
{
  /* the shipped program, with the tests' box log loaded into it before it runs */
  std::string exe = qvt::ExeDir() + "\\quorvale.exe";
  std::string cmd = "\"" + exe + "\" " + args;
  std::vector<char> line(cmd.begin(), cmd.end());
  line.push_back(0);
  // The child gets a copy of this process's environment when it is created, so the variable is set
  // just before and removed right after, also when the creation fails.
  SetEnvironmentVariableA("QV_TEST_BOXLOG", boxLog.c_str());
  STARTUPINFOA si;
  memset(&si, 0, sizeof(si));
  si.cb = sizeof(si);
  BOOL ok = CreateProcessA(exe.c_str(), line.data(), NULL, NULL, FALSE, CREATE_SUSPENDED, NULL,
                           qvt::ExeDir().c_str(), &si, &pi_);
  SetEnvironmentVariableA("QV_TEST_BOXLOG", NULL);
  if (!ok)
    return false;
  if (!LoadBoxLog(pi_.hProcess)) {
    ADD_FAILURE() << "the box log could not be loaded into quorvale.exe";
    // The handles stay in pi_ and are closed by the destructor.
    TerminateProcess(pi_.hProcess, 1);
    return false;
  }
  ResumeThread(pi_.hThread);
  return true;
}

HWND Program::FindTopLevel(const char *cls, const char *title)
{
  return qvt::FindTopLevel(pi_.dwProcessId, cls, title);
}

HWND Program::WaitTopLevel(const char *cls, const char *title, DWORD ms)
{
  /* over as soon as the window is there or the process has ended */
  HWND found = NULL;
  qvt::PumpUntil(ms, [&] {
    found = FindTopLevel(cls, title);
    return found || WaitForSingleObject(pi_.hProcess, 0) == WAIT_OBJECT_0;
  });
  return found;
}

HWND Program::WaitFrame(DWORD ms)
{
  frame = WaitTopLevel("FrameClass", "Quorvale", ms);
  return frame;
}

DWORD Program::WaitExit(DWORD ms)
{
  qvt::PumpUntil(ms, [&] { return WaitForSingleObject(pi_.hProcess, 0) == WAIT_OBJECT_0; });
  DWORD code = STILL_ACTIVE;
  GetExitCodeProcess(pi_.hProcess, &code);
  return code;
}

std::vector<std::string> BoxLines(const std::string &boxLog)
{
  std::vector<std::string> lines;
  std::string all = qvt::ReadFileBytes(boxLog), cur;
  for (char c : all) {
    if (c == '\n') {
      lines.push_back(cur);
      cur.clear();
    } else if (c != '\r') {
      cur += c;
    }
  }
  // A last line without a newline still counts: "a\r\nb" gives "a" and "b".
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
    // A NULL name writes the default value, the one GetCoreSetting reads.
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

}  // namespace qvf
