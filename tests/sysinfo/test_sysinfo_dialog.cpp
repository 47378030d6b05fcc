/* The real System Info dialog in quorvale.exe: opened by its command, read back through its
   fields, its report written to file and compared with the screen, its task list, closed. */
#include <gtest/gtest.h>
#include "qvt_support.h"
#include "qvt_program.h"
#include "frame.h"
#include "sysinfo.h"
#include <stdio.h>
#include <string.h>
#include <string>

using qvt::ShippedProgram;

namespace {

// Reads a control that belongs to another process. The send has a timeout, so a program that hangs
// costs five seconds instead of blocking the test for good. A missing or silent field comes back
// as a marker such as "<no field 12>", which makes the caller's comparison fail and names the id.
static std::string Field(HWND dlg, int id)
{
  HWND item = GetDlgItem(dlg, id);
  char buf[512] = "";
  DWORD_PTR r = 0;
  if (!item || !SendMessageTimeoutA(item, WM_GETTEXT, sizeof(buf), (LPARAM)buf, SMTO_NORMAL,
                                    5000, &r))
    return "<no field " + std::to_string(id) + ">";
  buf[sizeof(buf) - 1] = 0;
  return buf;
}

struct LogWait {
  std::string log, needle;
};
// Predicate for the polling loop, which hands it the LogWait as an untyped pointer. The log is
// read afresh on each call, so boxes shown since the last look are found. The needle may stand
// anywhere in a line.
static bool LogHas(void *v)
{
  LogWait *w = (LogWait *)v;
  for (const std::string &l : qvt::BoxLines(w->log))
    if (l.find(w->needle) != std::string::npos)
      return true;
  return false;
}

struct GoneWait {
  HWND w;
};
// The window handle itself is the state: the dialog counts as closed once Windows no longer knows
// the handle.
static bool Gone(void *v) { return !IsWindow(((GoneWait *)v)->w); }

TEST(SysDialog, FieldsReportAndTaskList)
{
  qvt::TempDir tmp;
  std::string boxes = tmp.file("boxes.txt");
  // This test expects the report beside the executable. A copy left by an earlier run has to go
  // first, or the folder of the same name could not be created below and old text could pass for
  // new.
  std::string report = qvt::ExeDir() + "\\sysinfo.txt";
  DeleteFileA(report.c_str());

  ShippedProgram p;
  ASSERT_TRUE(p.Start("/NOLOGO", boxes));
  ASSERT_NE(nullptr, p.WaitFrame());
  // Posted, not sent: a send would return only after the command's handler does, and the test has
  // to go on and work the dialog meanwhile.
  PostMessageA(p.frame, WM_COMMAND, QV_CMD_SYSINFO, 0);
  HWND dlg = p.WaitTopLevel("#32770", NULL);
  ASSERT_NE(nullptr, dlg) << "Help > System Info opened no dialog";

  /* the fields that the machine under test fixes */
  unsigned long a = 0, b = 0, c = 0;
  std::string version = Field(dlg, IDC_SYS_VERSION);
  EXPECT_EQ(3, sscanf(version.c_str(), "%lu.%lu (Build %lu)", &a, &b, &c)) << version;
  EXPECT_EQ("Windows NT", Field(dlg, IDC_SYS_MODE));
  std::string load = Field(dlg, IDC_SYS_MEMLOAD);
  EXPECT_EQ(1, sscanf(load.c_str(), "%lu / 100", &a)) << load;
  std::string phys = Field(dlg, IDC_SYS_PHYS);
  // An ASSERT, because the next two checks use a and b, which hold older values if the parse
  // fails. With "1024k / 8192k", a is 1024 free and b is 8192 in total.
  ASSERT_EQ(2, sscanf(phys.c_str(), "%luk / %luk", &a, &b)) << phys;
  EXPECT_GT(b, 0ul) << phys;
  EXPECT_LE(a, b) << phys;
  EXPECT_EQ("Screen", Field(dlg, IDC_SYS_DEVNAME));
  std::string bits = Field(dlg, IDC_SYS_DEVBITS);
  EXPECT_TRUE(bits == "24" || bits == "32") << "screen depth " << bits;
  // Position 0 means that the text begins with "Ras"; the tags after it depend on the display
  // driver.
  EXPECT_EQ(0u, Field(dlg, IDC_SYS_DEVRASTER).find("Ras")) << Field(dlg, IDC_SYS_DEVRASTER);
  EXPECT_EQ(0, _stricmp(qvt::ExeDir().c_str(), Field(dlg, IDC_SYS_EXEPATH).c_str()))
      << "program folder " << Field(dlg, IDC_SYS_EXEPATH) << ", expected " << qvt::ExeDir();
  EXPECT_GE(atoi(Field(dlg, IDC_SYS_TASKS).c_str()), 1) << "the frame is a task";
  EXPECT_GE(atoi(Field(dlg, IDC_SYS_OWNWINDOWS).c_str()), 2) << "frame and dialog";
  EXPECT_EQ("1", Field(dlg, IDC_SYS_FUNCDLLS)) << "IMGHOST beside the program loads IMAGE.DLL";
  EXPECT_EQ("Present", Field(dlg, IDC_SYS_FPU));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg, IDC_SYS_SCREEN))) << "the screen is shown";
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dlg, IDC_SYS_PRINTER)));

  /* File, when "sysinfo.txt" cannot be created (a folder of that name is in the way): the
     error and no "written" box */
  ASSERT_TRUE(CreateDirectoryA(report.c_str(), NULL)) << report;
  PostMessageA(dlg, WM_COMMAND, IDC_SYS_FILE, 0);
  LogWait fail = {boxes, "Cannot open output file, check disk space"};
  EXPECT_TRUE(qvt::PumpUntil(10000, LogHas, &fail)) << "no error for an unwritable report";
  // The folder must be gone before the second attempt, which needs the name for its file.
  RemoveDirectoryA(report.c_str());
  LogWait early = {boxes, "written to file"};
  // One look without waiting is enough, since the error box has already been logged by now.
  EXPECT_FALSE(LogHas(&early)) << "a failed report was announced as written";

  /* File: the report holds what the dialog shows, in text mode */
  PostMessageA(dlg, WM_COMMAND, IDC_SYS_FILE, 0);
  LogWait w = {boxes, "System information written to file 'sysinfo.txt'"};
  EXPECT_TRUE(qvt::PumpUntil(10000, LogHas, &w)) << "no 'written' box";
  std::string text = qvt::ReadFileBytes(report);
  static const int ids[] = {IDC_SYS_VERSION, IDC_SYS_MODE,     IDC_SYS_PHYS,
                            IDC_SYS_TASKS,   IDC_SYS_EXEPATH,  IDC_SYS_DEVBITS,
                            IDC_SYS_DEVNAME, IDC_SYS_DBLCLICK, IDC_SYS_OWNWINDOWS};
  // Paired with ids by index: labels[i] introduces the value of ids[i], so an entry added to one
  // array needs its partner at the same place in the other.
  static const char *const labels[] = {
      "\tWindows Version: ", "\tWindows mode: ",  "\tFree Physical Memory: ",
      "\tNumber of tasks running: ", "\tQuorVale path: ", "\tBits per pixel: ",
      "\tDevice Name: ", "\tDouble-Click time: ", "\tQuorvale Windows: "};
  for (size_t i = 0; i < sizeof(ids) / sizeof(ids[0]); i++) {
    // The expected line is built from what the dialog shows, for example "\tDevice Name:
    // Screen\r\n". The file was read as raw bytes, so the "\r\n" also proves that it was written
    // in text mode.
    std::string line = labels[i] + Field(dlg, ids[i]) + "\r\n";
    EXPECT_NE(std::string::npos, text.find(line)) << "report lacks the line '" << line << "'";
  }
  static const char *const heads[] = {"Windows Info\r\n",       "\r\nMemory / Resource Info\r\n",
                                      "\r\nTask Info\r\n",      "\r\nKeyboard Info\r\n",
                                      "\r\nDLL Info\r\n",       "\r\nHardware Info\r\n",
                                      "\r\nDisk Info\r\n",      "\r\nDevice Info\r\n",
                                      "\r\nMouse Info\r\n"};
  // Each search starts just past the start of the previous heading, which is how the order is
  // checked. A missing heading leaves the position alone, so the ones after it are still looked
  // for.
  size_t at = 0;
  for (const char *h : heads) {
    size_t found = text.find(h, at);
    EXPECT_NE(std::string::npos, found) << "heading '" << h << "' missing or out of order";
    if (found != std::string::npos)
      at = found + 1;
  }
  // The first heading has no blank line before it: it must stand at byte 0, with the version line
  // directly below.
  EXPECT_EQ(0u, text.find("Windows Info\r\n\tWindows Version: ")) << text.substr(0, 60);

  /* the task list names the frame by its title */
  PostMessageA(dlg, WM_COMMAND, IDC_SYS_LISTTASKS, 0);
  HWND list = p.WaitTopLevel("#32770", "List of Tasks");
  ASSERT_NE(nullptr, list) << "no task list dialog";
  HWND box = GetDlgItem(list, IDC_SYS_LIST);
  // Starts as LB_ERR so that a send that times out, leaving the result unset, fails the check as
  // well. The index -1 makes the list box search from its first entry.
  DWORD_PTR found = (DWORD_PTR)LB_ERR;
  SendMessageTimeoutA(box, LB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM) "Quorvale", SMTO_NORMAL,
                      5000, &found);
  EXPECT_NE((DWORD_PTR)LB_ERR, found) << "the frame's title is not in the task list";
  PostMessageA(list, WM_COMMAND, IDOK, 0);
  GoneWait gl = {list};
  EXPECT_TRUE(qvt::PumpUntil(10000, Gone, &gl)) << "the list stays open";

  PostMessageA(dlg, WM_COMMAND, IDOK, 0);
  GoneWait gd = {dlg};
  EXPECT_TRUE(qvt::PumpUntil(10000, Gone, &gd)) << "OK does not close the dialog";

  /* Escape closes it too */
  PostMessageA(p.frame, WM_COMMAND, QV_CMD_SYSINFO, 0);
  HWND again = p.WaitTopLevel("#32770", NULL);
  ASSERT_NE(nullptr, again) << "the dialog does not open a second time";
  // IDCANCEL is the command that the dialog manager produces for the Escape key.
  PostMessageA(again, WM_COMMAND, IDCANCEL, 0);
  GoneWait ge = {again};
  EXPECT_TRUE(qvt::PumpUntil(10000, Gone, &ge)) << "Escape does not close the dialog";
  PostMessageA(p.frame, WM_CLOSE, 0, 0);
  EXPECT_EQ(0u, p.WaitExit());
  DeleteFileA(report.c_str());
}

/* File onto a disk that fills part way: the earlier report is kept whole, the error is said
   and nothing is left beside it */
TEST(SysDialog, ReportOnAFullDiskKeepsTheEarlierOne)
{
  // Two folders on purpose: the box log must stay outside the one whose writes fail, and it must
  // not be counted when the files beside the report are counted at the end.
  qvt::TempDir logs, dir;
  std::string boxes = logs.file("boxes.txt");
  std::string report = dir.file("sysinfo.txt");
  const std::string earlier = "an earlier report\r\n";
  ASSERT_TRUE(qvt::WriteFileBytes(report, earlier));
  /* the tests' seam in the program fails its writes into `dir` from byte 100 on */
  std::string name = dir.path().substr(dir.path().find_last_of('\\') + 1);
  // Set in the test's own environment because the program inherits a copy when it starts. The
  // folder is given by its last component alone: a path ending in "\abc" gives "abc".
  SetEnvironmentVariableA("QV_TEST_WRITESTOP", "100");
  SetEnvironmentVariableA("QV_TEST_WRITESTOP_HOW", "full");
  SetEnvironmentVariableA("QV_TEST_WRITESTOP_IN", name.c_str());
  ShippedProgram p;
  bool started = p.Start("/NOLOGO", boxes, false, dir.path());
  // Cleared right after the start and before the ASSERT on it, so that a failed start cannot leave
  // the variables behind for programs started by later tests.
  SetEnvironmentVariableA("QV_TEST_WRITESTOP", NULL);
  SetEnvironmentVariableA("QV_TEST_WRITESTOP_HOW", NULL);
  SetEnvironmentVariableA("QV_TEST_WRITESTOP_IN", NULL);
  ASSERT_TRUE(started);
  ASSERT_NE(nullptr, p.WaitFrame());
  PostMessageA(p.frame, WM_COMMAND, QV_CMD_SYSINFO, 0);
  HWND dlg = p.WaitTopLevel("#32770", NULL);
  ASSERT_NE(nullptr, dlg);
  PostMessageA(dlg, WM_COMMAND, IDC_SYS_FILE, 0);
  LogWait fail = {boxes, "Cannot open output file, check disk space"};
  EXPECT_TRUE(qvt::PumpUntil(10000, LogHas, &fail)) << "no error for a report cut short";
  LogWait written = {boxes, "written to file"};
  EXPECT_FALSE(LogHas(&written)) << "a report cut short was announced as written";
  // Compared byte for byte: an emptied, shortened or partly overwritten report would all fail
  // here.
  EXPECT_EQ(earlier, qvt::ReadFileBytes(report)) << "the earlier report is kept";
  EXPECT_EQ(1u, qvt::FilesIn(dir.path())) << "nothing is left beside it";
  PostMessageA(dlg, WM_COMMAND, IDOK, 0);
  GoneWait gd = {dlg};
  EXPECT_TRUE(qvt::PumpUntil(10000, Gone, &gd));
  PostMessageA(p.frame, WM_CLOSE, 0, 0);
  EXPECT_EQ(0u, p.WaitExit());
}

}  // namespace
