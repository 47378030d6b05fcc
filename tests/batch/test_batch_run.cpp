/* The Batch command over real files: the dialog answered through its seam, the run opening,
   converting, saving and closing each chosen file in the test's frame, every output read
   back. */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <string.h>
#include "../shell/imw_harness.h"
#include "batch.h"
#include "controls.h"
#include "files.h"
#include "fmt.h"
#include "msg.h"
#include "settings.h"
#include "zrklib.h"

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

int WINAPI DirectBox(HWND, LPCSTR text, LPCSTR, UINT)
{
  g_direct.push_back(text ? text : "");
  return IDOK;
}

void Command(HWND dialog, int id, int code = 0)
{
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, code), (LPARAM)GetDlgItem(dialog, id));
}

void Choose(HWND dialog, int id, int data)
{
  HWND combo = GetDlgItem(dialog, id);
  int n = (int)SendMessageA(combo, CB_GETCOUNT, 0, 0);
  for (int i = 0; i < n; i++)
    if (SendMessageA(combo, CB_GETITEMDATA, i, 0) == data) {
      SendMessageA(combo, CB_SETCURSEL, i, 0);
      Command(dialog, id, CBN_SELCHANGE);
      return;
    }
  ADD_FAILURE() << "combo " << id << " offers no entry " << data;
}

void SetCheck(HWND dialog, int id, int want)
{
  if (want >= 0 && (IsDlgButtonChecked(dialog, id) == BST_CHECKED) != (want == 1))
    Command(dialog, id);
}

void Seam(HWND dialog)
{
  const Answers &a = g_ans;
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

class Batch : public ::testing::Test {
protected:
  void SetUp() override
  {
    if (FMT_GetLastIndex() < 0)
      FMT_RegisterBuiltinTypes();
    BMP_RegisterClass();
    BAT_SetDialogSeam(Seam);
    MSG_SetDirectBox(DirectBox);
    g_ans = Answers();
    g_direct.clear();
    g_dirBoxes = 0;
    GetCurrentDirectoryA(sizeof(previous), previous);
  }
  void TearDown() override
  {
    BAT_SetDialogSeam(NULL);
    MSG_SetDirectBox(NULL);
    SetCurrentDirectoryA(previous);
    MSG_ClearBatchCancel();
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

  /* Runs the Batch command with the current directory at `in` */
  void RunBatch(const std::string &in)
  {
    ASSERT_TRUE(SetCurrentDirectoryA(in.c_str()));
    g_rec = &rec;
    BAT_BatchCommand(frame.frame);
    imwt::Pump();
    g_rec = NULL;
    SetCurrentDirectoryA(previous);
  }

  static bool Exists(const std::string &path)
  {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
  }

  imwt::Frame frame;
  qvt::Recorder rec{ZRK_ERR_SetErrorMethod};
  char previous[MAX_PATH];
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
    g_ans.inType = FMT_TypeIndexTGA;
    g_ans.outType = FMT_TypeIndexBMP;
    g_ans.slot = 4;
    g_ans.outDir = out.path();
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
  g_ans.inType = FMT_TypeIndexTGA;
  g_ans.outType = FMT_TypeIndexBMP;
  g_ans.slot = 4;
  g_ans.outDir = out.path();
  g_ans.postEscape = true;
  RunBatch(in.path());
  EXPECT_TRUE(Exists(out.file("A.BMP")));
  EXPECT_FALSE(Exists(out.file("B.BMP")));
  EXPECT_FALSE(Exists(out.file("C.BMP")));
  ASSERT_EQ(1u, g_direct.size());
  EXPECT_EQ("Batch Processing Aborted", g_direct[0]);
}

TEST_F(Batch, ChoicesOfTheDialog)
{
  struct Case { const char *name; bool deselectAll; const char *deselect; const char *rename;
                bool sameDir; std::vector<std::string> written; int refused; };
  static const Case cases[] = {
    {"everything deselected", true, NULL, NULL, false, {}, 0},
    {"one deselected", false, "b.tga", NULL, false, {"A.BMP"}, 0},
    {"first renamed", false, NULL, "new name.bmp", false, {"NEW NAME.BMP", "B.BMP"}, 0},
    {"written onto the sources", false, NULL, NULL, true, {}, 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    qvt::TempDir in, out;
    for (const char *n : {"a.tga", "b.tga"})
      WriteSource(in.file(n), FMT_TypeIndexTGA);
    std::string srcA = qvt::ReadFileBytes(in.file("a.tga"));
    g_ans = Answers();
    g_ans.inType = FMT_TypeIndexTGA;
    g_ans.outType = c.sameDir ? FMT_TypeIndexTGA : FMT_TypeIndexBMP;
    g_ans.slot = c.sameDir ? 2 : 4;
    g_ans.outDir = c.sameDir ? in.path() + "\\" : out.path();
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
    WIN32_FIND_DATAA fd;
    int files = 0;
    HANDLE h = FindFirstFileA(out.file("*").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
      do
        if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
          files++;
      while (FindNextFileA(h, &fd));
      FindClose(h);
    }
    if (!c.sameDir) {
      EXPECT_EQ((int)c.written.size(), files) << "nothing else written";
    }
    EXPECT_EQ(srcA, qvt::ReadFileBytes(in.file("a.tga"))) << "the source is untouched";
    EXPECT_EQ(c.refused, (int)rec.boxes.size()) << rec.last();
    for (const auto &b : rec.boxes)
      EXPECT_NE(std::string::npos, b.text.find("Cannot save a file onto itself")) << b.text;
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

} // namespace
