/* The shipped program killed in the middle of a save: the file it was saving over holds, at
   every moment, its old bytes or its complete new ones. The tests' seam in the program
   (boxlog_seam.cpp) ends the process once its writes to the test's folder reach a chosen
   number of bytes, or as it moves the finished file into place. */
#include <gtest/gtest.h>
#include "qvt_support.h"
#include "qvt_bytes.h"
#include "qvt_program.h"
#include "qvt_wait.h"
#include "frame.h"
#include "batch.h"
#include <dlgs.h>
#include <string.h>
#include <string>
#include <vector>

using qvt::ShippedProgram;

namespace {

const int kWidth = 300, kHeight = 200;

/* An 8-bit grey bitmap file of kWidth x kHeight */
std::string Bitmap8()
{
  HGLOBAL dib = qvt::MakeDib(kWidth, kHeight, 8, qvt::GreyPalette(256),
                             [](int x, int y) { return (uint32_t)((x * 5 + y * 3) & 255); });
  std::string file = dib ? qvt::BmpFile(dib) : std::string();
  if (dib)
    GlobalFree(dib);
  return file;
}

/* The depth of a bitmap file's picture; 0 when it is no whole bitmap file */
int DepthOfWholeBitmap(const std::string &bytes)
{
  if (bytes.size() < sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER) || bytes[0] != 'B' || bytes[1] != 'M')
    return 0;
  BITMAPFILEHEADER fh;
  BITMAPINFOHEADER bi;
  memcpy(&fh, bytes.data(), sizeof(fh));
  memcpy(&bi, bytes.data() + sizeof(fh), sizeof(bi));
  DWORD stride = ((bi.biWidth * bi.biBitCount + 31) / 32) * 4;
  if (fh.bfSize != bytes.size() || bytes.size() < fh.bfOffBits + stride * (DWORD)abs(bi.biHeight))
    return 0;
  return bi.biBitCount;
}

/* The names in a folder other than `except` */
std::vector<std::string> OthersIn(const std::string &folder, const char *except)
{
  std::vector<std::string> names;
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((folder + "\\*").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE)
    return names;
  do {
    if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && lstrcmpiA(fd.cFileName, except) != 0)
      names.push_back(fd.cFileName);
  } while (FindNextFileA(h, &fd));
  FindClose(h);
  return names;
}

/* Sets the seam's variables for the next start and clears them after */
class WriteStop {
public:
  WriteStop(const std::string &stop, const char *how, const std::string &folder)
  {
    std::string name = folder.substr(folder.find_last_of('\\') + 1);
    SetEnvironmentVariableA("QV_TEST_WRITESTOP", stop.empty() ? NULL : stop.c_str());
    SetEnvironmentVariableA("QV_TEST_WRITESTOP_HOW", how);
    SetEnvironmentVariableA("QV_TEST_WRITESTOP_IN", name.c_str());
  }
  ~WriteStop()
  {
    SetEnvironmentVariableA("QV_TEST_WRITESTOP", NULL);
    SetEnvironmentVariableA("QV_TEST_WRITESTOP_HOW", NULL);
    SetEnvironmentVariableA("QV_TEST_WRITESTOP_IN", NULL);
  }
};

/* The exit code of a program that died on the way, or STILL_ACTIVE once one that lives on has
   been closed (it must end as a user's close ends it) */
DWORD DiedOrClosed(ShippedProgram &p)
{
  DWORD code = p.WaitExit(0);
  if (code != STILL_ACTIVE)
    return code;
  PostMessageA(p.frame, WM_CLOSE, 0, 0);
  EXPECT_EQ(0u, p.WaitExit()) << "the program ends when closed";
  return STILL_ACTIVE;
}

/* Starts the shipped program on `file` with the seam's stop and makes the picture 24 bits */
bool OpenIn24Bits(ShippedProgram &p, const std::string &file, const std::string &stop, const char *how,
                  const std::string &folder, const std::string &boxes)
{
  {
    WriteStop seam(stop, how, folder);
    if (!p.Start("/NOLOGO \"" + file + "\"", boxes))
      return false;
  }
  if (!p.WaitFrame()) {
    ADD_FAILURE() << "no frame";
    return false;
  }
  if (!qvt::WaitUntil("the picture's window", 20000, [&] { return p.ImageWindow(file) != NULL; }))
    return false;
  DWORD_PTR r;
  return SendMessageTimeoutA(p.frame, WM_COMMAND, QV_CMD_24BIT_INCREASE, 0, SMTO_NORMAL, 20000, &r) != 0;
}

/* Opens `file` in the shipped program, makes it 24 bits and saves it with File > Save; the
   exit code of the program when it died on the way, or STILL_ACTIVE when the save ended and
   the program was closed */
DWORD SaveIn24Bits(const std::string &file, const std::string &stop, const char *how,
                   const std::string &folder, const std::string &boxes)
{
  ShippedProgram p;
  if (!OpenIn24Bits(p, file, stop, how, folder, boxes))
    return 0;
  DWORD_PTR r;
  /* a program that dies in the save leaves the send unanswered */
  if (!SendMessageTimeoutA(p.frame, WM_COMMAND, QV_CMD_SAVE, 0, SMTO_NORMAL, 20000, &r))
    p.WaitExit();
  return DiedOrClosed(p);
}

/* Another top-level dialog of the process than `besides`, or NULL */
HWND OtherDialog(DWORD pid, HWND besides)
{
  struct Find { DWORD pid; HWND besides, found; } f = {pid, besides, NULL};
  EnumWindows(
      [](HWND w, LPARAM l) -> BOOL {
        Find *f = (Find *)l;
        DWORD pid = 0;
        char cls[16] = "";
        GetWindowThreadProcessId(w, &pid);
        GetClassNameA(w, cls, sizeof(cls));
        if (pid == f->pid && w != f->besides && IsWindowVisible(w) && strcmp(cls, "#32770") == 0) {
          f->found = w;
          return FALSE;
        }
        return TRUE;
      },
      (LPARAM)&f);
  return f.found;
}

/* The size of a file, read without opening it: a test that opened the file could keep the
   program from switching its new one in */
unsigned long long SizeOf(const std::string &file)
{
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(file.c_str(), GetFileExInfoStandard, &data))
    return 0;
  return ((unsigned long long)data.nFileSizeHigh << 32) | data.nFileSizeLow;
}

/* The visible top-level windows of a process, "class 'title'" each, for a failure's message */
std::string WindowsOf(DWORD pid)
{
  struct Seen { DWORD pid; std::string text; } seen = {pid, ""};
  EnumWindows(
      [](HWND w, LPARAM l) -> BOOL {
        Seen *s = (Seen *)l;
        DWORD pid = 0;
        char cls[64] = "", title[128] = "";
        GetWindowThreadProcessId(w, &pid);
        if (pid == s->pid && IsWindowVisible(w)) {
          GetClassNameA(w, cls, sizeof(cls));
          GetWindowTextA(w, title, sizeof(title));
          s->text += std::string(" ") + cls + " '" + title + "'";
        }
        return TRUE;
      },
      (LPARAM)&seen);
  return seen.text;
}

/* Opens `file` in the shipped program, makes it 24 bits and saves it under its own name with
   File > Save As..., answering Yes to the question whether to replace it */
DWORD SaveAsIn24Bits(const std::string &file, const std::string &stop, const char *how,
                     const std::string &folder, const std::string &boxes)
{
  const unsigned long long old = SizeOf(file);
  ShippedProgram p;
  if (!OpenIn24Bits(p, file, stop, how, folder, boxes))
    return 0;
  DWORD_PTR r;
  PostMessageA(p.frame, WM_COMMAND, QV_CMD_SAVEAS, 0);
  HWND dialog = NULL;
  if (!qvt::WaitUntil("the Save As dialog", 20000, [&] { return (dialog = OtherDialog(p.pid(), NULL)) != NULL; }))
    return 0;
  HWND name = GetDlgItem(dialog, cmb13);
  if (!name)
    name = GetDlgItem(dialog, edt1);
  if (!name) {
    ADD_FAILURE() << "no name box in the Save As dialog";
    return 0;
  }
  /* the name typed and OK pressed; the older style of the dialog may still put its own name
     back through a posted message as it starts, so the name is typed again until OK takes it */
  HWND question = NULL;
  bool moved = false;
  for (int tries = 0; tries < 5 && !moved; tries++) {
    char seen[MAX_PATH] = "";
    SendMessageTimeoutA(name, WM_SETTEXT, 0, (LPARAM)file.c_str(), SMTO_NORMAL, 10000, &r);
    SendMessageTimeoutA(name, WM_GETTEXT, sizeof(seen), (LPARAM)seen, SMTO_NORMAL, 10000, &r);
    if (file != seen)
      continue;
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), (LPARAM)GetDlgItem(dialog, IDOK));
    /* the question whether to replace the file, where the dialog asks it */
    moved = qvt::PumpUntil(5000, [&] {
      return p.WaitExit(0) != STILL_ACTIVE || !IsWindow(dialog) ||
             (question = OtherDialog(p.pid(), dialog)) != NULL;
    });
  }
  if (!moved) {
    ADD_FAILURE() << "the Save As dialog did not take the name";
    return 0;
  }
  if (question)
    PostMessageA(question, WM_COMMAND, MAKEWPARAM(IDYES, BN_CLICKED), 0);
  if (!qvt::WaitUntil("the save to end or the program to die", 60000, [&] {
        return p.WaitExit(0) != STILL_ACTIVE ||
               (!IsWindow(dialog) && SizeOf(file) != old &&
                SendMessageTimeoutA(p.frame, WM_NULL, 0, 0, SMTO_NORMAL, 1000, &r));
      })) {
    std::string said, others;
    for (const auto &line : qvt::BoxLines(boxes))
      said += " [" + line + "]";
    for (const auto &other : OthersIn(folder, "PICTURE.BMP"))
      others += " " + other;
    ADD_FAILURE() << "on the screen:" << WindowsOf(p.pid()) << "; question " << (question != NULL)
                  << ", the file holds " << SizeOf(file) << " bytes; boxes:" << said
                  << "; beside it:" << others;
  }
  return DiedOrClosed(p);
}

/* Picks the entry of combo box `id` of another program's dialog that begins with `text`, or
   whose item data is `data`, as the user would */
void ChooseIn(HWND dialog, int id, const char *text, LRESULT data = -1)
{
  HWND combo = GetDlgItem(dialog, id);
  DWORD_PTR at = (DWORD_PTR)CB_ERR;
  if (text) {
    SendMessageTimeoutA(combo, CB_FINDSTRING, (WPARAM)-1, (LPARAM)text, SMTO_NORMAL, 10000, &at);
  } else {
    DWORD_PTR n = 0;
    SendMessageTimeoutA(combo, CB_GETCOUNT, 0, 0, SMTO_NORMAL, 10000, &n);
    for (DWORD_PTR i = 0; i < n && at == (DWORD_PTR)CB_ERR; i++) {
      DWORD_PTR d = 0;
      if (SendMessageTimeoutA(combo, CB_GETITEMDATA, i, 0, SMTO_NORMAL, 10000, &d) && (LRESULT)d == data)
        at = i;
    }
  }
  ASSERT_NE((DWORD_PTR)CB_ERR, at) << "combo " << id << " offers " << (text ? text : std::to_string(data));
  DWORD_PTR r;
  SendMessageTimeoutA(combo, CB_SETCURSEL, at, 0, SMTO_NORMAL, 10000, &r);
  SendMessageTimeoutA(dialog, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), (LPARAM)combo, SMTO_NORMAL, 10000, &r);
}

bool Said(const std::string &boxes, const char *text)
{
  for (const auto &line : qvt::BoxLines(boxes))
    if (line.find(text) != std::string::npos)
      return true;
  return false;
}

/* Runs File > Batch... in `folder` over its bitmaps, to 24-bit bitmaps in the same folder:
   each is converted in place. The exit code of the program when it died on the way, or
   STILL_ACTIVE when the run ended and the program was closed */
DWORD BatchIn24Bits(const std::string &folder, const std::string &stop, const char *how,
                    const std::string &boxes)
{
  ShippedProgram p;
  {
    WriteStop seam(stop, how, folder);
    if (!p.Start("/NOLOGO", boxes, false, folder))
      return 0;
  }
  if (!p.WaitFrame()) {
    ADD_FAILURE() << "no frame";
    return 0;
  }
  PostMessageA(p.frame, WM_COMMAND, QV_CMD_BATCH, 0);
  HWND dialog = p.WaitTopLevel("#32770", "Batch", 20000);
  if (!dialog) {
    ADD_FAILURE() << "no Batch dialog";
    return 0;
  }
  ChooseIn(dialog, IDC_BAT_INTYPE, "BMP-");
  ChooseIn(dialog, IDC_BAT_OUTTYPE, "BMP-");
  ChooseIn(dialog, IDC_BAT_DEPTH, NULL, 4);
  DWORD_PTR r = 0;
  HWND thumbs = GetDlgItem(dialog, IDC_BAT_THUMBS);
  if (SendMessageTimeoutA(thumbs, BM_GETCHECK, 0, 0, SMTO_NORMAL, 10000, &r) && r == BST_CHECKED)
    SendMessageTimeoutA(dialog, WM_COMMAND, MAKEWPARAM(IDC_BAT_THUMBS, BN_CLICKED), (LPARAM)thumbs,
                        SMTO_NORMAL, 10000, &r);
  PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_BAT_START, BN_CLICKED),
               (LPARAM)GetDlgItem(dialog, IDC_BAT_START));
  qvt::WaitUntil("the run to end or the program to die", 60000, [&] {
    return p.WaitExit(0) != STILL_ACTIVE || Said(boxes, "Batch Processing");
  });
  return DiedOrClosed(p);
}

/* Killed at every stage of writing the new file, and as it moves the finished file into
   place: the file keeps its old bytes, and only a work file of the program's own can be
   left beside it. Not killed: the file holds the whole new picture and nothing else is there. */
enum Road { kFileSave, kFileSaveAs, kBatchInPlace };

class KilledSave : public ::testing::TestWithParam<Road> {};

TEST_P(KilledSave, FileIsOldOrWholeNew)
{
  const std::string old = Bitmap8();
  const unsigned long long whole = 14 + 40 + (unsigned long long)kWidth * 3 * kHeight;
  static const struct { const char *what; long long stop; const char *how; } cases[] = {
    {"killed before the first byte", 0, "kill"},
    {"killed after one byte", 1, "kill"},
    {"killed after the headers", 54, "kill"},
    {"killed half way", (long long)(whole / 2), "kill"},
    {"killed one byte short", (long long)whole - 1, "kill"},
    {"killed with every byte written, before the switch", (long long)whole, "kill"},
    {"killed as the finished file is moved into place", 0, "switch"},
    {"not killed", -1, ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    qvt::TempDir logs, dir;
    std::string file = dir.file("PICTURE.BMP");
    ASSERT_TRUE(qvt::WriteFileBytes(file, old));
    std::string stop = c.stop < 0 ? "" : std::to_string(c.stop);
    DWORD end = GetParam() == kFileSave     ? SaveIn24Bits(file, stop, c.how, dir.path(), logs.file("boxes.txt"))
                : GetParam() == kFileSaveAs ? SaveAsIn24Bits(file, stop, c.how, dir.path(), logs.file("boxes.txt"))
                                            : BatchIn24Bits(dir.path(), stop, c.how, logs.file("boxes.txt"));
    std::string now = qvt::ReadFileBytes(file);
    std::vector<std::string> others = OthersIn(dir.path(), "PICTURE.BMP");
    if (c.stop < 0) {
      EXPECT_EQ((DWORD)STILL_ACTIVE, end) << "the save ended";
      EXPECT_EQ(whole, now.size());
      EXPECT_EQ(24, DepthOfWholeBitmap(now)) << "the whole new picture";
      EXPECT_TRUE(others.empty()) << others[0];
      std::vector<std::string> said = qvt::BoxLines(logs.file("boxes.txt"));
      if (GetParam() != kBatchInPlace) {
        EXPECT_TRUE(said.empty()) << said[0];
      } else {
        ASSERT_EQ(1u, said.size());
        EXPECT_NE(std::string::npos, said[0].find("Batch Processing Complete")) << said[0];
      }
      continue;
    }
    EXPECT_EQ(99u, end) << "the program died where it was stopped";
    EXPECT_TRUE(now == old) << "the file holds " << now.size() << " bytes that are not its old ones";
    for (const auto &name : others) {
      EXPECT_EQ(0, strncmp(name.c_str(), "qvw", 3)) << name << " is no work file";
      EXPECT_STREQ(".tmp", strrchr(name.c_str(), '.')) << name;
    }
  }
}

std::string RoadName(const ::testing::TestParamInfo<Road> &i)
{
  static const char *const names[] = {"FileSave", "FileSaveAs", "BatchInPlace"};
  return names[i.param];
}

INSTANTIATE_TEST_SUITE_P(Roads, KilledSave, ::testing::Values(kFileSave, kFileSaveAs, kBatchInPlace),
                         RoadName);

}  // namespace
