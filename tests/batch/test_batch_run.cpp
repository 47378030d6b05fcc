/* The Batch command over real files: the dialog answered through its seam, the run opening,
   converting, saving and closing each chosen file in the test's frame, every output read
   back. */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <string.h>
#include <aclapi.h>
#include <sddl.h>
#include "../shell/imw_harness.h"
#include "batch.h"
#include "controls.h"
#include "files.h"
#include "fmt.h"
#include "fmtio.h"
#include "msg.h"
#include "settings.h"
#include "tga.h"
#include "zrklib.h"
#include "qvt_modal.h"
#include "batch_dialog.h"

using batt::Choose;
using batt::Command;
using qvt::FilesIn;

namespace {

/* What the dialog is told; -1 leaves a choice as the dialog shows it */
struct Answers {
  int inType = -1, outType = -1, slot = -1;
  int flat = -1, colour = -1, dither = -1, compress = -1, thumbs = -1;
  std::string outDir;           /* "" leaves the box as it is */
  std::string badDirFirst;      /* tried first; must be refused */
  std::vector<std::string> deselect;
  bool deselectAll = false;
  std::string renameFirstTo;    /* typed as the first line's output name */
  bool cancel = false;
  bool postEscape = false;
};
Answers g_ans;
/* What the dialog showed */
std::vector<std::string> g_lines, g_outputs, g_depths;
int g_dirBoxes;                  /* boxes seen after the refused directory */
qvt::Recorder *g_rec;
std::vector<std::string> g_direct;
HWND g_directOwner;
int g_seamCalls;                 /* Batch dialogs that opened */
HWND g_dialog;                   /* the last of them */

int WINAPI DirectBox(HWND owner, LPCSTR text, LPCSTR, UINT)
{
  g_direct.push_back(text ? text : "");
  g_directOwner = owner;
  return IDOK;
}

void SetCheck(HWND dialog, int id, int want)
{
  if (want >= 0 && (IsDlgButtonChecked(dialog, id) == BST_CHECKED) != (want == 1))
    Command(dialog, id);
}

void Seam(HWND dialog)
{
  const Answers &a = g_ans;
  g_seamCalls++;
  if (a.inType >= 0)
    Choose(dialog, IDC_BAT_INTYPE, a.inType);
  if (a.outType >= 0)
    Choose(dialog, IDC_BAT_OUTTYPE, a.outType);
  if (a.slot >= 0)
    Choose(dialog, IDC_BAT_DEPTH, a.slot);
  if (a.flat >= 0)
    Command(dialog, a.flat ? IDC_BAT_FLATCUT : IDC_BAT_OPTCUT);
  if (a.colour >= 0)
    Command(dialog, a.colour ? IDC_BAT_COLOR : IDC_BAT_GRAY);
  SetCheck(dialog, IDC_BAT_DITHER, a.dither);
  SetCheck(dialog, IDC_BAT_COMPRESS, a.compress);
  SetCheck(dialog, IDC_BAT_THUMBS, a.thumbs);

  HWND list = GetDlgItem(dialog, IDC_BAT_FILES);
  for (const auto &name : a.deselect) {
    LRESULT at = SendMessageA(list, LB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)name.c_str());
    EXPECT_NE(LB_ERR, at) << name << " is listed";
    SendMessageA(list, LB_SETSEL, FALSE, at);
  }
  if (a.deselectAll)
    Command(dialog, IDC_BAT_TOGGLE);
  if (!a.renameFirstTo.empty()) {
    /* a click in the output column of the first line starts renaming it */
    RECT r, client;
    SendMessageA(list, LB_GETITEMRECT, 0, (LPARAM)&r);
    GetClientRect(list, &client);
    SendMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON,
                 MAKELPARAM(client.right * 3 / 4, (r.top + r.bottom) / 2));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, IDC_BAT_NAME))) << "renaming started";
    SetDlgItemTextA(dialog, IDC_BAT_NAME, a.renameFirstTo.c_str());
    Command(dialog, IDOK);
  }

  g_lines.clear();
  g_outputs.clear();
  g_depths.clear();
  int n = (int)SendMessageA(list, LB_GETCOUNT, 0, 0);
  for (int i = 0; i < n; i++) {
    char text[MAX_PATH];
    SendMessageA(list, LB_GETTEXT, i, (LPARAM)text);
    g_lines.push_back(text);
    const char *out = (const char *)SendMessageA(list, LB_GETITEMDATA, i, 0);
    g_outputs.push_back(out ? out : "(none)");
  }
  HWND depth = GetDlgItem(dialog, IDC_BAT_DEPTH);
  n = (int)SendMessageA(depth, CB_GETCOUNT, 0, 0);
  for (int i = 0; i < n; i++) {
    char text[64];
    SendMessageA(depth, CB_GETLBTEXT, i, (LPARAM)text);
    g_depths.push_back(text);
  }

  if (!a.badDirFirst.empty()) {
    size_t before = g_rec->boxes.size();
    SetDlgItemTextA(dialog, IDC_BAT_OUTDIR, a.badDirFirst.c_str());
    Command(dialog, IDC_BAT_START);
    g_dirBoxes = (int)(g_rec->boxes.size() - before);
  }
  if (!a.outDir.empty())
    SetDlgItemTextA(dialog, IDC_BAT_OUTDIR, a.outDir.c_str());
  g_dialog = dialog;
  Command(dialog, a.cancel ? IDC_BAT_CANCEL : IDC_BAT_START);
  if (a.postEscape)
    PostMessageA(GetParent(dialog), WM_KEYDOWN, VK_ESCAPE, 0);
}

/* Four colours in blocks, values that every depth of 4 bits or more keeps */
uint32_t Picture(int x, int y)
{
  static const uint32_t c[4] = {0xF80000, 0x00F800, 0x0000F8, 0xF8F8F8};
  return c[(x / 3 + y / 2) & 3];
}

bool Near(uint32_t a, uint32_t b, int tol)
{
  for (int s = 0; s < 24; s += 8) {
    int d = (int)((a >> s) & 0xFF) - (int)((b >> s) & 0xFF);
    if (d > tol || d < -tol)
      return false;
  }
  return true;
}

/* Spellings of one folder */
enum { kAsMade, kCapitals, kShortAlias, kDriveZ };

/* The folder under another spelling; "" when this system has no such spelling of it */
std::string Spelling(const std::string &folder, int how)
{
  if (how == kCapitals) {
    std::string s = folder;
    CharUpperA(&s[0]);
    return s;
  }
  if (how == kShortAlias) {
    char s[MAX_PATH];
    DWORD n = GetShortPathNameA(folder.c_str(), s, sizeof(s));
    return n && n < sizeof(s) && folder != s ? std::string(s) : std::string();
  }
  if (how == kDriveZ) {
    /* Wine shows the whole Unix file system as drive Z:, where the folder has its Unix name */
    typedef char *(CDECL * UNIXNAME)(LPCWSTR);
    UNIXNAME unixName = (UNIXNAME)(void *)GetProcAddress(GetModuleHandleA("kernel32.dll"),
                                                         "wine_get_unix_file_name");
    WCHAR wide[MAX_PATH];
    if (!unixName || !MultiByteToWideChar(CP_ACP, 0, folder.c_str(), -1, wide, MAX_PATH))
      return "";
    char *u = unixName(wide);
    if (!u)
      return "";
    std::string s = std::string("Z:") + u;
    HeapFree(GetProcessHeap(), 0, u);
    /* through the prefix's own folder of drive C:, not the drive's link */
    size_t at = s.find("/dosdevices/c:/");
    if (at != std::string::npos)
      s.replace(at, 15, "/drive_c/");
    for (auto &c : s)
      if (c == '/')
        c = '\\';
    return GetFileAttributesA(s.c_str()) != INVALID_FILE_ATTRIBUTES ? s : std::string();
  }
  return folder;
}


class Batch : public ::testing::Test {
protected:
  void SetUp() override
  {
    if (FMT_GetLastIndex() < 0)
      FMT_RegisterBuiltinTypes();
    BMP_RegisterClass();
    BAT_SetDialogSeam(Seam);
    /* the runs do not wait out the pause after a failed open; one test keeps it */
    pause = BAT_SetFailurePause(0);
    MSG_SetDirectBox(DirectBox);
    g_ans = Answers();
    g_direct.clear();
    g_directOwner = NULL;
    g_dirBoxes = 0;
    g_seamCalls = 0;
    GetCurrentDirectoryA(sizeof(previous), previous);
  }
  void TearDown() override
  {
    BAT_SetDialogSeam(NULL);
    BAT_SetFailurePause(pause);
    MSG_SetDirectBox(NULL);
    SetCurrentDirectoryA(previous);
    MSG_ClearBatchCancel();
  }

  /* The dialog's answers for a run from TGA files to 24-bit BMP files in `outDir` */
  static void AnswerTgaToBmp(const std::string &outDir)
  {
    g_ans.inType = FMT_TypeIndexTGA;
    g_ans.outType = FMT_TypeIndexBMP;
    g_ans.slot = 4;
    g_ans.outDir = outDir;
  }

  /* Writes a picture file of the type; a 24-bit source, or an 8-bit one for GIF */
  static void WriteSource(const std::string &path, int type, int w = 9, int h = 6)
  {
    int bits = type == FMT_TypeIndexGIF ? 8 : 24;
    std::vector<RGBQUAD> pal;
    if (bits == 8) {
      for (int i = 0; i < 256; i++) {
        uint32_t c = i < 4 ? Picture(i * 3, 0) : 0;
        pal.push_back({(BYTE)c, (BYTE)(c >> 8), (BYTE)(c >> 16), 0});
      }
    }
    HGLOBAL dib = qvt::MakeDib(w, h, bits, pal, [bits](int x, int y) -> uint32_t {
      return bits == 8 ? (uint32_t)((x / 3 + y / 2) & 3) : Picture(x, y);
    });
    char file[MAX_PATH];
    lstrcpynA(file, path.c_str(), sizeof(file));
    EXPECT_TRUE(FMT_SaveByType(file, dib, 1, 0, (WORD)bits, type)) << path;
    GlobalFree(dib);
  }

  /* Runs the Batch command with the current directory at `in`. The seam answers the dialog
     as it opens; one that is still open after its last command (a refusal kept it) is closed
     by the driver at its limit, and the test fails in seconds instead of waiting for a user. */
  void RunBatch(const std::string &in)
  {
    ASSERT_TRUE(SetCurrentDirectoryA(in.c_str()));
    g_rec = &rec;
    int seamCalls = g_seamCalls;
    g_dialog = NULL;
    qvt::ModalDriver driver("the Batch dialog's driver");
    driver.Step("the Batch dialog's answers", [seamCalls] { return g_seamCalls > seamCalls; });
    driver.Step("the Batch dialog to close after its last command",
                [] { return !IsWindow(g_dialog); });
    driver.finishWithSteps = true;
    driver.Run([this] {
      BAT_BatchCommand(frame.frame);
      return (INT_PTR)0;
    });
    imwt::Pump();
    g_rec = NULL;
    SetCurrentDirectoryA(previous);
  }

  static bool Exists(const std::string &path)
  {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
  }

  /* The header of the image a file of the type holds (biSize 0 when it does not load) */
  static BITMAPINFOHEADER ImageOf(const std::string &path, int type)
  {
    char file[MAX_PATH];
    lstrcpynA(file, path.c_str(), sizeof(file));
    HDIB dib = NULL;
    BITMAPINFOHEADER bi;
    memset(&bi, 0, sizeof(bi));
    if (FMT_LoadByType(file, &dib, type) && dib)
      bi = qvt::DibHeader(dib);
    qvt::DibHolder hold;
    hold.h = dib;
    return bi;
  }

  imwt::Frame frame;
  qvt::Recorder rec{ZRK_ERR_SetErrorMethod};
  char previous[MAX_PATH];
  DWORD pause;  /* the users' pause after a failed open */
};

TEST_F(Batch, ConvertsEveryChosenFileAndReadsBack)
{
  struct Case { const char *name; int *in; int *out; int slot, flat, colour, dither;
                int bits; int tol; int grey; };
  static const Case cases[] = {
    {"TGA to BMP 24 bits", &FMT_TypeIndexTGA, &FMT_TypeIndexBMP, 4, 0, 1, 0, 24, 0, 0},
    {"BMP to TGA 256 colours, optimized", &FMT_TypeIndexBMP, &FMT_TypeIndexTGA, 2, 0, 1, 0, 8, 8, 0},
    {"GIF to BMP 24 bits", &FMT_TypeIndexGIF, &FMT_TypeIndexBMP, 4, 0, 1, 1, 24, 0, 0},
    {"TGA to GIF 16 colours, optimized", &FMT_TypeIndexTGA, &FMT_TypeIndexGIF, 1, 0, 1, 0, 4, 8, 0},
    {"TGA to BMP monochrome", &FMT_TypeIndexTGA, &FMT_TypeIndexBMP, 0, 1, 1, 1, 1, -1, 0},
    {"TGA to TGA grey, 24 bits", &FMT_TypeIndexTGA, &FMT_TypeIndexTGA, 4, 0, 0, 0, 24, -1, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    qvt::TempDir in, out;
    char ext[8];
    FMT_GetExtension(*c.in, ext);
    /* one file per case: every open and every run costs a window's end under Wine */
    std::vector<std::string> names = {std::string("two.dots.") + ext};
    for (const auto &n : names)
      WriteSource(in.file(n), *c.in);
    std::string src0 = qvt::ReadFileBytes(in.file(names[0]));
    int thumbsBefore = SET_Get(SET_want_thumbnail);
    g_ans = Answers();
    g_ans.inType = *c.in;
    g_ans.outType = *c.out;
    g_ans.slot = c.slot;
    g_ans.flat = c.flat;
    g_ans.colour = c.colour;
    g_ans.dither = c.dither;
    g_ans.thumbs = 1;
    g_ans.outDir = out.path();
    rec.clear();
    g_direct.clear();
    RunBatch(in.path());

    char outExt[8];
    FMT_GetExtension(*c.out, outExt);
    EXPECT_EQ(1u, g_lines.size());
    ASSERT_EQ(1u, g_direct.size());
    EXPECT_EQ("Batch Processing Complete", g_direct[0]);
    EXPECT_TRUE(rec.boxes.empty()) << rec.last();
    EXPECT_EQ(0, BAT_IsRunning());
    EXPECT_EQ(thumbsBefore, SET_Get(SET_want_thumbnail)) << "the setting is put back";
    EXPECT_EQ(src0, qvt::ReadFileBytes(in.file(names[0]))) << "the source is untouched";
    EXPECT_TRUE(frame.frame && GetWindow(frame.client, GW_CHILD) == NULL) << "windows closed";
    for (const char *stem : {"TWO"}) {
      std::string path = out.file(std::string(stem) + "." + outExt);
      HDIB dib = NULL;
      char file[MAX_PATH];
      lstrcpynA(file, path.c_str(), sizeof(file));
      ASSERT_TRUE(Exists(path)) << path;
      ASSERT_TRUE(FMT_LoadByType(file, &dib, *c.out)) << path;
      qvt::DibHolder hold;
      hold.h = dib;
      BITMAPINFOHEADER bi = qvt::DibHeader(dib);
      EXPECT_EQ(9, bi.biWidth) << path;
      EXPECT_EQ(6, bi.biHeight) << path;
      EXPECT_EQ(c.bits, bi.biBitCount) << path;
      for (int y = 0; y < 6; y++)
        for (int x = 0; x < 9; x++) {
          uint32_t got = qvt::DibColour(dib, x, y) & 0xFFFFFF;
          if (c.grey) {
            EXPECT_TRUE(((got >> 16) & 0xFF) == (got & 0xFF) && ((got >> 8) & 0xFF) == (got & 0xFF))
                << path << " (" << x << "," << y << ") got " << std::hex << got;
          } else if (c.tol >= 0) {
            EXPECT_TRUE(Near(got, Picture(x, y), c.tol))
                << path << " (" << x << "," << y << ") got " << std::hex << got << " want "
                << Picture(x, y);
          }
        }
    }
  }
}

TEST_F(Batch, DamagedFileIsReportedAndTheAnswerDecides)
{
  /* the users' pause after the failed open, waited out */
  EXPECT_EQ(2000u, pause);
  BAT_SetFailurePause(pause);
  static const struct { const char *name; int answer; bool c_written; const char *end; } cases[] = {
    {"No: the run goes on", IDNO, true, "Batch Processing Complete"},
    {"Yes: the run stops", IDYES, false, "Batch Processing Aborted"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    qvt::TempDir in, out;
    for (const char *n : {"a.tga", "b.tga", "c.tga"})
      WriteSource(in.file(n), FMT_TypeIndexTGA);
    qvt::WriteFileBytes(in.file("b.tga"), std::string("\x00\x00\x02garbage", 10));
    g_ans = Answers();
    AnswerTgaToBmp(out.path());
    rec.clear();
    rec.answer = c.answer;
    g_direct.clear();
    DWORD start = GetTickCount();
    RunBatch(in.path());
    DWORD took = GetTickCount() - start;
    rec.answer = IDOK;
    EXPECT_TRUE(Exists(out.file("A.BMP")));
    EXPECT_FALSE(Exists(out.file("B.BMP"))) << "the damaged file writes nothing";
    EXPECT_EQ(c.c_written, Exists(out.file("C.BMP")));
    ASSERT_FALSE(rec.boxes.empty()) << "the damaged file is reported";
    EXPECT_NE(std::string::npos, rec.boxes.back().text.find("Cancel Batch?")) << rec.last();
    ASSERT_EQ(1u, g_direct.size());
    EXPECT_EQ(c.end, g_direct[0]);
    if (c.answer == IDNO) {
      EXPECT_GE(took, 2000u) << "the run pauses after a failed open";
    }
  }
}

TEST_F(Batch, EscapeStopsBetweenFiles)
{
  qvt::TempDir in, out;
  for (const char *n : {"a.tga", "b.tga", "c.tga"})
    WriteSource(in.file(n), FMT_TypeIndexTGA);
  AnswerTgaToBmp(out.path());
  g_ans.postEscape = true;
  RunBatch(in.path());
  EXPECT_TRUE(Exists(out.file("A.BMP")));
  EXPECT_FALSE(Exists(out.file("B.BMP")));
  EXPECT_FALSE(Exists(out.file("C.BMP")));
  ASSERT_EQ(1u, g_direct.size());
  EXPECT_EQ("Batch Processing Aborted", g_direct[0]);
}

/* An output of the run over an older file of that name, on a disk that fills part way: the
   older file is kept whole and the message says so */
TEST_F(Batch, OlderOutputOnAFullDiskIsKept)
{
  qvt::TempDir in, out;
  WriteSource(in.file("q.tga"), FMT_TypeIndexTGA);
  const std::string older = "an older q.bmp that the run would replace";
  ASSERT_TRUE(qvt::WriteFileBytes(out.file("Q.BMP"), older));
  g_ans = Answers();
  AnswerTgaToBmp(out.path());
  rec.clear();
  {
    qvt::FullDisk disk(100);
    ASSERT_TRUE(disk.patched());
    RunBatch(in.path());
  }
  EXPECT_EQ(older, qvt::ReadFileBytes(out.file("Q.BMP")));
  EXPECT_EQ(1u, FilesIn(out.path())) << "nothing is left beside it";
  ASSERT_EQ(1u, rec.boxes.size()) << rec.last();
  EXPECT_NE(std::string::npos, rec.boxes[0].text.find("check disk space")) << rec.boxes[0].text;
  EXPECT_NE(std::string::npos, rec.boxes[0].text.find("Q.BMP is kept as it was.")) << rec.boxes[0].text;
}

TEST_F(Batch, ChoicesOfTheDialog)
{
  struct Case { const char *name; bool deselectAll; const char *deselect; const char *rename;
                std::vector<std::string> written; };
  static const Case cases[] = {
    {"everything deselected", true, NULL, NULL, {}},
    {"one deselected", false, "b.tga", NULL, {"A.BMP"}},
    {"first renamed", false, NULL, "new name.bmp", {"NEW NAME.BMP", "B.BMP"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    qvt::TempDir in, out;
    for (const char *n : {"a.tga", "b.tga"})
      WriteSource(in.file(n), FMT_TypeIndexTGA);
    std::string srcA = qvt::ReadFileBytes(in.file("a.tga"));
    g_ans = Answers();
    AnswerTgaToBmp(out.path());
    g_ans.deselectAll = c.deselectAll;
    if (c.deselect)
      g_ans.deselect.push_back(c.deselect);
    if (c.rename)
      g_ans.renameFirstTo = c.rename;
    rec.clear();
    g_direct.clear();
    RunBatch(in.path());
    for (const auto &w : c.written)
      EXPECT_TRUE(Exists(out.file(w))) << w;
    EXPECT_EQ(c.written.size(), FilesIn(out.path())) << "nothing else written";
    EXPECT_EQ(srcA, qvt::ReadFileBytes(in.file("a.tga"))) << "the source is untouched";
    EXPECT_TRUE(rec.boxes.empty()) << rec.last();
    ASSERT_EQ(1u, g_direct.size());
    EXPECT_EQ("Batch Processing Complete", g_direct[0]);
  }
}

TEST_F(Batch, DialogListsAndRefusals)
{
  qvt::TempDir in;
  WriteSource(in.file("x.y.tga"), FMT_TypeIndexTGA);
  /* a missing directory is refused and the dialog stays; Cancel ends it without a run */
  g_ans.inType = FMT_TypeIndexTGA;
  g_ans.outType = FMT_TypeIndexGIF;
  g_ans.badDirFirst = in.file("missing");
  g_ans.cancel = true;
  WORD before = BAT_GetSession();
  RunBatch(in.path());
  WORD first = BAT_GetSession();
  EXPECT_EQ(1, g_dirBoxes);
  EXPECT_NE(std::string::npos,
            rec.last().find("Illegal or non-existant output directory '" + in.file("missing") + "'"))
      << rec.last();
  EXPECT_TRUE(g_direct.empty()) << "no run";
  ASSERT_EQ(1u, g_lines.size());
  EXPECT_EQ("x.y.tga", g_lines[0]);
  EXPECT_EQ("x.GIF", g_outputs[0]) << "from the first dot on";
  EXPECT_EQ((std::vector<std::string>{"256 Colors", "16 Colors", "Monochrome"}), g_depths);
  (void)before;

  /* opening and cancelling again raises the session by one; a run by two */
  rec.clear();
  g_ans.badDirFirst.clear();
  RunBatch(in.path());
  EXPECT_EQ((WORD)(first + 1), BAT_GetSession());
  qvt::TempDir out;
  g_ans.cancel = false;
  g_ans.outDir = out.path();
  RunBatch(in.path());
  EXPECT_EQ((WORD)(first + 3), BAT_GetSession());
  EXPECT_TRUE(Exists(out.file("X.GIF")));

  /* an empty folder shows the notice lines */
  qvt::TempDir empty;
  g_ans.cancel = true;
  RunBatch(empty.path());
  ASSERT_EQ(3u, g_lines.size());
  EXPECT_EQ("No Graphics Files found", g_lines[0]);
  EXPECT_EQ("in Directory", g_lines[1]);
}

/* File > Batch... while a run shows one of its questions: the frame is the question's owner,
   and a second run that arrives anyway is refused instead of running over the first one's
   job list. */
TEST_F(Batch, ASecondBatchDuringARunIsRefused)
{
  qvt::TempDir in, out, other, otherOut;
  for (const char *n : {"a.tga", "b.tga", "c.tga", "d.tga", "e.tga"})
    WriteSource(in.file(n), FMT_TypeIndexTGA);
  qvt::WriteFileBytes(in.file("b.tga"), std::string("\x00\x00\x02garbage", 10));
  for (const char *n : {"x.tga", "y.tga", "z.tga"})
    WriteSource(other.file(n), FMT_TypeIndexTGA);
  AnswerTgaToBmp(out.path());
  rec.clear();
  rec.answer = IDNO;
  int seen = 0;
  rec.onBox = [&](const qvt::Box &b) {
    if (seen++ || b.text.find("Cancel Batch?") == std::string::npos)
      return;
    /* the menu's Batch... while the question is up: three files of another folder */
    SetCurrentDirectoryA(other.path().c_str());
    g_ans.outDir = otherOut.path();
    BAT_BatchCommand(frame.frame);
    SetCurrentDirectoryA(in.path().c_str());
  };
  RunBatch(in.path());
  rec.onBox = nullptr;
  rec.answer = IDOK;
  EXPECT_EQ(1, g_seamCalls) << "no second Batch dialog during the run";
  for (const char *n : {"A.BMP", "C.BMP", "D.BMP", "E.BMP"})
    EXPECT_TRUE(Exists(out.file(n))) << n << ": the first run went on to its end";
  EXPECT_EQ(0u, FilesIn(otherOut.path())) << "the second run wrote nothing";
  ASSERT_FALSE(rec.boxes.empty()) << "the damaged file is reported";
  EXPECT_EQ(frame.frame, rec.boxes[0].owner) << "the run's question is owned by the frame";
  ASSERT_EQ(1u, g_direct.size());
  EXPECT_EQ("Batch Processing Complete", g_direct[0]);
  EXPECT_EQ(frame.frame, g_directOwner) << "the closing box is owned by the frame";
  EXPECT_EQ(0, BAT_IsRunning());
}

/* Within one folder to the same type: each source is rewritten through a work file in its
   folder, and replaced only once the new form is written whole. A source that cannot be
   replaced (another program holds it open for reading only) stays as it was, with a message,
   and no work file is left. */
TEST_F(Batch, ConvertsInPlaceThroughAWorkFile)
{
  qvt::TempDir in;
  for (const char *n : {"a.tga", "b.tga"})
    WriteSource(in.file(n), FMT_TypeIndexTGA);
  std::string srcB = qvt::ReadFileBytes(in.file("b.tga"));
  HANDLE held = CreateFileA(in.file("b.tga").c_str(), GENERIC_READ, FILE_SHARE_READ, NULL,
                            OPEN_EXISTING, 0, NULL);
  ASSERT_NE(INVALID_HANDLE_VALUE, held);
  g_ans.inType = FMT_TypeIndexTGA;
  g_ans.outType = FMT_TypeIndexTGA;
  g_ans.slot = 2;
  g_ans.outDir = in.path() + "\\";
  rec.clear();
  RunBatch(in.path());
  CloseHandle(held);
  BITMAPINFOHEADER a = ImageOf(in.file("a.tga"), FMT_TypeIndexTGA);
  EXPECT_EQ(8, a.biBitCount) << "a.tga holds its 256-colour form";
  EXPECT_EQ(9, a.biWidth);
  EXPECT_EQ(srcB, qvt::ReadFileBytes(in.file("b.tga"))) << "the source held open is kept";
  EXPECT_EQ(2u, FilesIn(in.path())) << "no work file is left behind";
  ASSERT_EQ(1u, rec.boxes.size()) << rec.last();
  EXPECT_NE(std::string::npos, rec.boxes[0].text.find("B.TGA")) << rec.boxes[0].text;
  ASSERT_EQ(1u, g_direct.size());
  EXPECT_EQ("Batch Processing Complete", g_direct[0]);
}

/* A source is found under every spelling of its folder in the output box: its short alias,
   capitals, a drive that shows the same folder. Converted in place by a writer whose disk
   fills part way, it is left whole; and no job's output is written over another job's
   source. */
TEST_F(Batch, NoSpellingOfTheFolderLetsTheRunWriteOverASource)
{
  static const struct { const char *what; int how; } spellings[] = {
    {"the folder as made", kAsMade},
    {"the folder in capitals", kCapitals},
    {"the folder by its short alias", kShortAlias},
    {"the folder through drive Z:", kDriveZ},
  };
  for (const auto &sp : spellings) {
    qvt::TempDir base;
    std::string folder = base.file("Pictures Of The Long Summer");
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), NULL));
    std::string spelt = Spelling(folder, sp.how);
    if (spelt.empty()) {
      printf("  %s: this system has no such spelling\n", sp.what);
      RemoveDirectoryA(folder.c_str());
      continue;
    }
    SCOPED_TRACE(std::string(sp.what) + ": " + spelt);

    /* its own source, the writer cut short */
    WriteSource(folder + "\\a.tga", FMT_TypeIndexTGA);
    std::string a = qvt::ReadFileBytes(folder + "\\a.tga");
    g_ans = Answers();
    g_ans.inType = FMT_TypeIndexTGA;
    g_ans.outType = FMT_TypeIndexTGA;
    g_ans.slot = 4;
    g_ans.outDir = spelt;
    rec.clear();
    g_direct.clear();
    FMT_SetWriteLimit(100);
    RunBatch(folder);
    FMT_SetWriteLimit(~0ull);
    EXPECT_EQ(a, qvt::ReadFileBytes(folder + "\\a.tga")) << "the source is kept whole";
    EXPECT_EQ(1u, FilesIn(folder)) << "no work file is left";
    ASSERT_EQ(1u, rec.boxes.size()) << rec.last();
    EXPECT_NE(std::string::npos, rec.boxes[0].text.find("Cannot write file to disk, check disk space"))
        << rec.boxes[0].text;
    EXPECT_NE(std::string::npos, rec.boxes[0].text.find("A.TGA is kept as it was."))
        << rec.boxes[0].text;
    ASSERT_EQ(1u, g_direct.size());
    EXPECT_EQ("Batch Processing Complete", g_direct[0]);
    DeleteFileA((folder + "\\a.tga").c_str());

    /* every file into TGA: X.BMP's output would land on the source X.TGA */
    WriteSource(folder + "\\x.bmp", FMT_TypeIndexBMP, 9, 6);
    WriteSource(folder + "\\x.tga", FMT_TypeIndexTGA, 5, 3);
    std::string bmp = qvt::ReadFileBytes(folder + "\\x.bmp");
    g_ans = Answers();
    g_ans.inType = FMT_TypeIndexAuto;
    g_ans.outType = FMT_TypeIndexTGA;
    g_ans.slot = 4;
    g_ans.outDir = spelt;
    rec.clear();
    g_direct.clear();
    RunBatch(folder);
    BITMAPINFOHEADER bi = ImageOf(folder + "\\x.tga", FMT_TypeIndexTGA);
    EXPECT_EQ(5, bi.biWidth) << "x.tga holds its own picture";
    EXPECT_EQ(3, bi.biHeight) << "x.tga holds its own picture";
    EXPECT_EQ(bmp, qvt::ReadFileBytes(folder + "\\x.bmp"));
    ASSERT_EQ(1u, rec.boxes.size()) << rec.last();
    EXPECT_NE(std::string::npos, rec.boxes[0].text.find("Cannot save X.BMP as "))
        << rec.boxes[0].text;
    EXPECT_EQ(2u, FilesIn(folder)) << "no work file is left";
    ASSERT_EQ(1u, g_direct.size());
    EXPECT_EQ("Batch Processing Complete", g_direct[0]);
    DeleteFileA((folder + "\\x.bmp").c_str());
    DeleteFileA((folder + "\\x.tga").c_str());
    RemoveDirectoryA(folder.c_str());
  }
}

/* A source converted in place stays the file it was, with its contents new: its other name
   (a hard link) shows the converted image, and its access list is its own still. A read-only
   source is kept as it was, with a message. */
TEST_F(Batch, InPlaceKeepsWhatBelongsToTheFile)
{
  qvt::TempDir in;
  for (const char *n : {"a.tga", "b.tga", "fresh.dat"})
    WriteSource(in.file(n), FMT_TypeIndexTGA);
  std::string link = in.file("another name.dat");
  ASSERT_TRUE(CreateHardLinkA(link.c_str(), in.file("a.tga").c_str(), NULL));
  ASSERT_TRUE(qvt::GiveOwnSecurity(in.file("a.tga")));
  std::string security = qvt::DaclText(in.file("a.tga"));
  ASSERT_NE(qvt::DaclText(in.file("fresh.dat")), security) << "a.tga's access list is its own";
  DeleteFileA(in.file("fresh.dat").c_str());
  ASSERT_TRUE(SetFileAttributesA(in.file("b.tga").c_str(), FILE_ATTRIBUTE_READONLY));
  std::string srcA = qvt::ReadFileBytes(in.file("a.tga"));
  std::string srcB = qvt::ReadFileBytes(in.file("b.tga"));
  g_ans.inType = FMT_TypeIndexTGA;
  g_ans.outType = FMT_TypeIndexTGA;
  g_ans.slot = 2;
  g_ans.outDir = in.path();
  rec.clear();
  RunBatch(in.path());

  BITMAPINFOHEADER a = ImageOf(in.file("a.tga"), FMT_TypeIndexTGA);
  EXPECT_EQ(8, a.biBitCount) << "a.tga holds its 256-colour form";
  /* the converted file takes the name in one step, as the system's own replace does: the
     other name keeps the old file, whole */
  EXPECT_EQ(srcA, qvt::ReadFileBytes(link)) << "its other name keeps the old file";
  EXPECT_EQ(1u, qvt::Links(in.file("a.tga")));
  EXPECT_EQ(1u, qvt::Links(link));
  EXPECT_EQ(security, qvt::DaclText(in.file("a.tga"))) << "it keeps its access list";
  EXPECT_EQ(srcB, qvt::ReadFileBytes(in.file("b.tga"))) << "the read-only source is kept";
  EXPECT_NE(0u, GetFileAttributesA(in.file("b.tga").c_str()) & FILE_ATTRIBUTE_READONLY);
  ASSERT_EQ(1u, rec.boxes.size()) << rec.last();
  EXPECT_NE(std::string::npos, rec.boxes[0].text.find("B.TGA")) << rec.boxes[0].text;
  EXPECT_EQ(3u, FilesIn(in.path())) << "no work file is left";
  ASSERT_EQ(1u, g_direct.size());
  EXPECT_EQ("Batch Processing Complete", g_direct[0]);
  SetFileAttributesA(in.file("b.tga").c_str(), FILE_ATTRIBUTE_NORMAL);
}

/* An output is checked against the source of every job and every earlier output of the run:
   the job that would write over one is skipped with a message, and no source is lost. */
TEST_F(Batch, OutputOverAnotherFileOfTheRunIsSkipped)
{
  struct Source { const char *name; int *type; int w, h; };
  static const struct {
    const char *what;
    std::vector<Source> sources;
    int *inType;
    bool beside;               /* output into the input folder */
    const char *output;        /* the contested output and the size it must hold */
    int w, h;
    const char *untouched;     /* a source that must keep its bytes */
  } cases[] = {
    {"every file into BMP beside them: X.TGA would land on the source X.BMP",
     {{"x.bmp", &FMT_TypeIndexBMP, 9, 6}, {"x.tga", &FMT_TypeIndexTGA, 5, 3}},
     &FMT_TypeIndexAuto, true, "X.BMP", 9, 6, "x.tga"},
    {"two names, one output: A.C.TGA would replace the A.BMP of A.B.TGA",
     {{"a.b.tga", &FMT_TypeIndexTGA, 9, 6}, {"a.c.tga", &FMT_TypeIndexTGA, 5, 3}},
     &FMT_TypeIndexTGA, false, "A.BMP", 9, 6, "a.c.tga"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    qvt::TempDir in, out;
    for (const Source &src : c.sources)
      WriteSource(in.file(src.name), *src.type, src.w, src.h);
    std::string kept = qvt::ReadFileBytes(in.file(c.untouched));
    g_ans = Answers();
    g_ans.inType = *c.inType;
    g_ans.outType = FMT_TypeIndexBMP;
    g_ans.slot = 4;
    g_ans.outDir = c.beside ? in.path() : out.path();
    rec.clear();
    g_direct.clear();
    RunBatch(in.path());
    BITMAPINFOHEADER bi = ImageOf((c.beside ? in : out).file(c.output), FMT_TypeIndexBMP);
    EXPECT_EQ(c.w, bi.biWidth) << c.output;
    EXPECT_EQ(c.h, bi.biHeight) << c.output;
    EXPECT_EQ(kept, qvt::ReadFileBytes(in.file(c.untouched)));
    ASSERT_EQ(1u, rec.boxes.size()) << rec.last();
    EXPECT_NE(std::string::npos, rec.boxes[0].text.find("another file of this batch"))
        << rec.boxes[0].text;
    std::string skipped = c.untouched;
    CharUpperA(&skipped[0]);
    EXPECT_NE(std::string::npos, rec.boxes[0].text.find("Cannot save " + skipped + " as "))
        << "the message names the file not converted: " << rec.boxes[0].text;
    ASSERT_EQ(1u, g_direct.size());
    EXPECT_EQ("Batch Processing Complete", g_direct[0]);
  }
}

/* The output folder is taken whole, from the box and from the current folder the box starts
   with: a folder cut at 127 characters would name another one */
TEST_F(Batch, OutputFolderIsTakenWhole)
{
  qvt::TempDir base, in;
  ASSERT_LT(base.path().size(), 100u);
  std::string cut = base.path() + "\\" + std::string(126 - base.path().size(), 'd');
  std::string whole = cut + "ddd";
  ASSERT_EQ(127u, cut.size());
  ASSERT_TRUE(CreateDirectoryA(cut.c_str(), NULL));
  ASSERT_TRUE(CreateDirectoryA(whole.c_str(), NULL));
  WriteSource(in.file("p.tga"), FMT_TypeIndexTGA);
  WriteSource(whole + "\\q.tga", FMT_TypeIndexTGA);
  static const struct {
    const char *what;
    bool fromWhole;            /* the sources lie in the long folder, the box is left as shown */
    bool tooLongFirst;         /* a folder past MAX_PATH is typed first */
    const char *output;
  } cases[] = {
    {"typed into the box", false, false, "P.BMP"},
    {"the current folder as the box shows it", true, false, "Q.BMP"},
    {"a folder past MAX_PATH is refused, then the whole one taken", false, true, "P.BMP"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    g_ans = Answers();
    g_ans.inType = FMT_TypeIndexTGA;
    g_ans.outType = FMT_TypeIndexBMP;
    g_ans.slot = 4;
    if (!c.fromWhole)
      g_ans.outDir = whole;
    if (c.tooLongFirst)
      g_ans.badDirFirst = whole + "\\" + std::string(MAX_PATH, 'x');
    rec.clear();
    g_direct.clear();
    RunBatch(c.fromWhole ? whole : in.path());
    EXPECT_TRUE(Exists(whole + "\\" + c.output)) << "written into the whole folder";
    EXPECT_FALSE(Exists(cut + "\\" + c.output)) << "nothing in the folder of the cut name";
    if (c.tooLongFirst) {
      EXPECT_EQ(1, g_dirBoxes) << "the long folder is refused with a message";
    }
    DeleteFileA((whole + "\\" + c.output).c_str());
    DeleteFileA((cut + "\\" + c.output).c_str());
  }
  DeleteFileA((whole + "\\q.tga").c_str());
  RemoveDirectoryA(whole.c_str());
  RemoveDirectoryA(cut.c_str());
}

} // namespace
