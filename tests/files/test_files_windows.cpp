/* Opening and saving through real image windows, with the system dialogs replaced by answers
   the test chooses. */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <deque>
#include <string.h>
#include "../shell/imw_harness.h"
#include "files.h"
#include "handoff.h"
#include "fmt.h"
#include "msg.h"
#include "zrklib.h"

namespace {

/* What the next dialog answers */
struct Answer {
  std::string selection;   /* bytes copied into the name buffer (NULs inside allowed) */
  int type;                /* type index whose filter entry is chosen, -1 keeps it */
  WORD options;            /* Save As: the option word on OK; 0 keeps the dialog's */
  // FALSE makes the seam return FALSE as a cancelled dialog does, and the other fields are then
  // ignored.
  BOOL ok;
};
// Answers are used up in the order they were queued, one for each dialog. A dialog that finds the
// queue empty counts as cancelled, so a test has to queue its answer before the call that shows
// the dialog.
std::deque<Answer> g_answers;
// Counts dialogs even when they are cancelled or find no answer, so a zero proves that none was
// asked for.
int g_dialogs;
// Keeps its value between tests, because SetUp does not reset it. It means something only after a
// Save As dialog that was answered with OK.
WORD g_offered;            /* the option word the Save As dialog started with */

// Stands in for the system dialog: takes the next answer, writes its name bytes, picks the filter
// entry and exchanges the option word, all through the same structure the system dialog would
// fill. Returning FALSE early leaves that structure untouched.
BOOL SeamDialog(OPENFILENAMEA *ofn, int)
{
  g_dialogs++;
  if (g_answers.empty())
    return FALSE;
  // The answer is copied because pop_front destroys the element that front refers to.
  Answer a = g_answers.front();
  g_answers.pop_front();
  if (!a.ok)
    return FALSE;
  // Two bytes more than the selection, for the double NUL that ends a multiple selection. An
  // answer too long for the caller's buffer is turned into a cancel instead of being cut.
  size_t n = a.selection.size() + 2;
  if (n > ofn->nMaxFile)
    return FALSE;
  // A string copy would stop at the first NUL and lose the names behind the folder, so the length
  // comes from the std::string.
  memcpy(ofn->lpstrFile, a.selection.c_str(), a.selection.size());
  ofn->lpstrFile[a.selection.size()] = 0;
  ofn->lpstrFile[a.selection.size() + 1] = 0;
  if (a.type >= 0) {
    /* find the entry of the type in the filter the program built */
    const char *p = ofn->lpstrFilter;
    char ext[8];
    FMT_GetExtension(a.type, ext);
    // The search is case-sensitive and accepts the pattern anywhere in an entry, so a list such as
    // "*.TGA;*.XYZ" matches too. Without a match nFilterIndex keeps the caller's value.
    std::string want = std::string("*.") + ext;
    // The filter is a run of string pairs, description then pattern, ended by an empty string.
    // Entries count from 1 because nFilterIndex does.
    for (DWORD entry = 1; p && *p; entry++) {
      p += strlen(p) + 1;                 /* the description */
      if (std::string(p).find(want) != std::string::npos) {
        ofn->nFilterIndex = entry;
        break;
      }
      p += strlen(p) + 1;                 /* the pattern */
    }
  }
  if (ofn->lCustData) {
    // Read before the answer overwrites it, so a test can compare what the program proposed with
    // what it was told to use.
    g_offered = *(WORD *)ofn->lCustData;
    if (a.options)
      *(WORD *)ofn->lCustData = a.options;
  }
  return TRUE;
}

// Gives each test its own frame window and temporary folder, while the dialog seam, the answers
// and the recent list are global and have to be put back by hand in SetUp and TearDown.
class Files : public ::testing::Test {
protected:
  void SetUp() override
  {
    // The type table outlives a test, so the types are registered only while the table is still
    // empty.
    if (FMT_GetLastIndex() < 0)
      FMT_RegisterBuiltinTypes();
    FIL_SetDialogSeam(SeamDialog);
    g_answers.clear();
    g_dialogs = 0;
    // Slots run from 1 to 5, and an empty string clears one. Clearing them before and after a test
    // keeps its file names out of the next one.
    for (int s = 1; s <= 5; s++)
      FIL_WriteRecent("", s);
    FIL_DestroyRecentMenu();
  }
  void TearDown() override
  {
    FIL_SetDialogSeam(NULL);
    for (int s = 1; s <= 5; s++)
      FIL_WriteRecent("", s);
  }

  /* A 24-bit TGA file of a small picture */
  std::string WriteTga(const std::string &name, int w = 8, int h = 6)
  {
    std::string path = dir.path() + "\\" + name;
    HGLOBAL dib = qvt::MakeDib(w, h, 24, {}, [](int x, int y) -> uint32_t {
      return (uint32_t)((x * 40) << 16 | (y * 50) << 8 | ((x + y) * 20));
    });
    char file[MAX_PATH];
    lstrcpynA(file, path.c_str(), sizeof(file));
    // EXPECT is used because the ASSERT macros return without a value and so cannot stand in a
    // function that returns a string.
    EXPECT_TRUE(FMT_SaveByType(file, dib, 1, 0, 24, FMT_TypeIndexTGA)) << path;
    GlobalFree(dib);
    return path;
  }

  // Collects the image windows first, so that callers can destroy them while walking the vector;
  // following GW_HWNDNEXT from a destroyed window would fail. Children of the client without an
  // image record are left out.
  std::vector<HWND> Children()
  {
    std::vector<HWND> v;
    for (HWND c = GetWindow(frame.client, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
      if (IMW_GetRecord(c))
        v.push_back(c);
    return v;
  }

  static std::string Title(HWND w)
  {
    char t[MAX_PATH];
    GetWindowTextA(w, t, sizeof(t));
    return t;
  }

  imwt::Frame frame;
  qvt::TempDir dir;
};

TEST_F(Files, OpenSelectionStopsAtFirstFailure)
{
  // damaged is the index of the broken file, -1 for none, and windows is how many stay open. With
  // index 1 the first file stays open, the call returns NULL, and the good third file is never
  // opened.
  static const struct { const char *name; const char *files[3]; int damaged; int windows;
                        int lastIsResult; } cases[] = {
    {"three good", {"a.tga", "b.tga", "c.tga"}, -1, 3, 1},
    {"second damaged", {"a.tga", "b.tga", "c.tga"}, 1, 1, 0},
    {"first damaged", {"a.tga", "b.tga", "c.tga"}, 0, 0, 0},
  };
  for (const auto &c : cases) {
    qvt::Recorder rec(ZRK_ERR_SetErrorMethod);
    // Builds the layout of a multiple selection: the folder, a NUL, then each bare file name with
    // its own NUL. The seam adds the closing NULs.
    std::string sel = dir.path();
    sel.push_back('\0');
    for (int i = 0; i < 3; i++) {
      std::string p = WriteTga(c.files[i], 8 + i, 6);
      // The length is given because the literal begins with NUL bytes and would otherwise become
      // an empty string. The 10 bytes are 3 plus the 7 of "garbage", fewer than the 18 of a TGA
      // header.
      if (i == c.damaged)
        qvt::WriteFileBytes(p, std::string("\x00\x00\x02garbage", 10));
      sel += c.files[i];
      sel.push_back('\0');
    }
    g_answers.push_back({sel, FMT_TypeIndexTGA, 0, TRUE});
    // With no path and a last argument of 0 the names come from the dialog, here from the answer
    // just queued.
    HWND r = FIL_OpenImage(frame.frame, NULL, 0);
    imwt::Pump();
    std::vector<HWND> w = Children();
    EXPECT_EQ((size_t)c.windows, w.size()) << c.name;
    if (c.lastIsResult) {
      EXPECT_EQ(Title(r), dir.path() + "\\c.tga") << c.name;
    } else {
      EXPECT_EQ(NULL, r) << c.name;
      EXPECT_EQ(1u, rec.boxes.size()) << c.name << ": " << rec.last();
    }
    for (HWND x : w) {
      std::string t = Title(x);
      EXPECT_EQ(FMT_TypeIndexTGA, IMW_GetType(x)) << c.name << " " << t;
      EXPECT_EQ(FIL_GetFileSize(t.c_str()), (int)IMW_GetField(x, IMW_FILESIZE)) << t;
      EXPECT_FALSE(IMW_TestFlag(x, IMF_UNTITLED)) << t;
      // The window field holds a global memory handle, not a pointer, so it is locked for reading
      // and unlocked again. It still belongs to the window and is not freed here.
      HGLOBAL hp = (HGLOBAL)IMW_GetField(x, IMW_PATH);
      ASSERT_TRUE(hp != NULL) << t;
      EXPECT_EQ(t, std::string((const char *)GlobalLock(hp)));
      GlobalUnlock(hp);
      // Closing the windows lets the next case count from zero.
      SendMessageA(frame.client, WM_MDIDESTROY, (WPARAM)x, 0);
    }
    imwt::Pump();
  }
}

TEST_F(Files, NewWindowsCountUp)
{
  // A last argument of 1 asks for a new empty window, which needs no dialog; the count at the end
  // confirms that.
  HWND a = FIL_OpenImage(frame.frame, NULL, 1);
  HWND b = FIL_OpenImage(frame.frame, NULL, 1);
  ASSERT_TRUE(a && b);
  // Starting from -1 makes a title that does not match the pattern fail the checks below.
  int na = -1, nb = -1;
  sscanf(Title(a).c_str(), "Image%d", &na);
  sscanf(Title(b).c_str(), "Image%d", &nb);
  EXPECT_GE(na, 1) << Title(a);
  // Only the step between the two is fixed, so the test does not depend on how many new windows
  // came before it.
  EXPECT_EQ(na + 1, nb) << Title(a) << " then " << Title(b);
  for (HWND w : {a, b}) {
    EXPECT_TRUE(IMW_TestFlag(w, IMF_UNTITLED)) << Title(w);
    EXPECT_EQ(-1, IMW_GetType(w)) << Title(w);
    EXPECT_EQ(0, (int)IMW_GetField(w, IMW_FILESIZE)) << Title(w);
  }
  EXPECT_EQ(0, g_dialogs);
}

TEST_F(Files, SaveAsConvertsAndRenames)
{
  qvt::Recorder rec(ZRK_ERR_SetErrorMethod);
  // Answers the colour-loss question with Yes, so the save goes on.
  rec.answer = IDYES;
  SET_SetValue(SET_save_warn_colorloss, 1);
  SET_SetValue(SET_save_colorcut, 1);
  SET_SetValue(SET_save_dither, 0);
  // With undo switched on, the later check that nothing can be undone shows that a successful save
  // drops the undo state, not that none was ever kept.
  SET_SetValue(SET_keep_undo, 1);
  std::string src = WriteTga("photo.tga", 16, 12);
  HWND w = FIL_OpenImage(frame.frame, src.c_str(), 0);
  ASSERT_TRUE(w != NULL);
  ASSERT_EQ(24, (int)IMW_GetField(w, IMW_BITCOUNT));
  std::string out = dir.path() + "\\small.TGA";
  g_answers.push_back({out, FMT_TypeIndexTGA, FIL_OPT_8BIT | FIL_OPT_COLOR | FIL_OPT_COMPRESSED,
                       TRUE});
  ASSERT_TRUE(FIL_SaveAs(w));
  // The proposal reflects the window before the save, 24-bit colour without compression, although
  // the answer then chose 8 bits compressed.
  EXPECT_EQ(FIL_OPT_24BIT | FIL_OPT_COLOR, g_offered);
  EXPECT_EQ(1u, rec.boxes.size()) << "the colour-loss question";
  EXPECT_EQ(out, Title(w));
  EXPECT_EQ(FMT_TypeIndexTGA, IMW_GetType(w));
  EXPECT_EQ(8, (int)IMW_GetField(w, IMW_BITCOUNT));
  EXPECT_EQ(1, (int)IMW_GetField(w, IMW_COMPRESSED));
  EXPECT_EQ(FIL_GetFileSize(out.c_str()), (int)IMW_GetField(w, IMW_FILESIZE));
  EXPECT_FALSE(IMW_TestFlag(w, IMF_MODIFIED));
  EXPECT_FALSE(IMW_CanUndo(w));
  HGLOBAL hp = (HGLOBAL)IMW_GetField(w, IMW_PATH);
  ASSERT_TRUE(hp);
  EXPECT_EQ(out, std::string((const char *)GlobalLock(hp)));
  GlobalUnlock(hp);
  // The file is loaded again because the window's fields alone would not prove that 8 bits were
  // really written. The loaded bitmap belongs to the test and is freed below.
  HDIB back = NULL;
  char file[MAX_PATH];
  lstrcpynA(file, out.c_str(), sizeof(file));
  ASSERT_TRUE(FMT_LoadByType(file, &back, FMT_TypeIndexTGA));
  BITMAPINFOHEADER bi;
  ZRK_DIB_Info(back, &bi);
  EXPECT_EQ(8, bi.biBitCount);
  GlobalFree(back);
}

TEST_F(Files, SaveAsFailureAndExportKeepTheWindow)
{
  /* a folder that does not exist makes the writer fail; an EPS name is an export */
  static const struct { const char *name; const char *target; int ok; } cases[] = {
    {"failed write", "\\nofolder\\x.TGA", 0},
    {"export", "\\picture.EPS", 1},
  };
  for (const auto &c : cases) {
    qvt::Recorder rec(ZRK_ERR_SetErrorMethod);
    rec.answer = IDYES;
    SET_SetValue(SET_keep_undo, 1);
    SET_SetValue(SET_save_warn_colorloss, 0);
    std::string src = WriteTga("keep.tga", 10, 10);
    HWND w = FIL_OpenImage(frame.frame, src.c_str(), 0);
    ASSERT_TRUE(w != NULL) << c.name;
    // Taken before the save, to show that neither a failure nor an export replaces the size of the
    // original file.
    int size = (int)IMW_GetField(w, IMW_FILESIZE);
    std::string out = dir.path() + c.target;
    // Both cases choose the TGA filter entry, so it is the EPS extension in the typed name that
    // makes the second one an export.
    g_answers.push_back({out, FMT_TypeIndexTGA, FIL_OPT_8BIT | FIL_OPT_COLOR, TRUE});
    EXPECT_EQ(c.ok, FIL_SaveAs(w)) << c.name << ": " << rec.last();
    EXPECT_EQ(src, Title(w)) << c.name;
    EXPECT_EQ(FMT_TypeIndexTGA, IMW_GetType(w)) << c.name;
    // The reduction to 8 bits is applied to the window before the writer runs, so it remains when
    // the write fails. The window is therefore modified and can be undone, yet keeps its old
    // title, type and path.
    EXPECT_EQ(8, (int)IMW_GetField(w, IMW_BITCOUNT)) << c.name << ": the conversion stays";
    EXPECT_TRUE(IMW_TestFlag(w, IMF_MODIFIED)) << c.name;
    EXPECT_TRUE(IMW_CanUndo(w)) << c.name;
    EXPECT_EQ(size, (int)IMW_GetField(w, IMW_FILESIZE)) << c.name;
    HGLOBAL hp = (HGLOBAL)IMW_GetField(w, IMW_PATH);
    ASSERT_TRUE(hp) << c.name;
    EXPECT_EQ(src, std::string((const char *)GlobalLock(hp))) << c.name;
    GlobalUnlock(hp);
    // A missing file gives a size that is not positive, so one comparison covers both outcomes.
    EXPECT_EQ(c.ok == 1, FIL_GetFileSize(out.c_str()) > 0) << c.name << ": the file written";
    SendMessageA(frame.client, WM_MDIDESTROY, (WPARAM)w, 0);
    imwt::Pump();
  }
}

TEST_F(Files, SaveNamesRefused)
{
  // Each entry is just past its limit: four characters of extension where three are allowed, and
  // 129 characters of name where 128 are.
  static const struct { const char *name; std::string file; WORD id; } cases[] = {
    {"extension", "photo.jpeg", IDS_FIL_EXTTOOLONG},
    {"name", std::string(129, 'n'), IDS_FIL_NAMETOOLONG},
  };
  for (const auto &c : cases) {
    qvt::Recorder rec(ZRK_ERR_SetErrorMethod);
    std::string src = WriteTga("refuse.tga");
    HWND w = FIL_OpenImage(frame.frame, src.c_str(), 0);
    ASSERT_TRUE(w);
    g_answers.push_back({dir.path() + "\\" + c.file, FMT_TypeIndexTGA, 0, TRUE});
    EXPECT_FALSE(FIL_SaveAs(w)) << c.name;
    char want[256];
    // The expected text comes from the program's own string table through hInst, so rewording the
    // message does not break the test.
    LoadStringA(hInst, c.id, want, sizeof(want));
    EXPECT_EQ(std::string(want), rec.last()) << c.name;
    EXPECT_EQ(src, Title(w)) << c.name;
    EXPECT_EQ(24, (int)IMW_GetField(w, IMW_BITCOUNT)) << c.name;
    SendMessageA(frame.client, WM_MDIDESTROY, (WPARAM)w, 0);
  }
}

TEST_F(Files, NonAsciiNameSavesBackToItself)
{
  qvt::Recorder rec(ZRK_ERR_SetErrorMethod);
  // Two bytes above 0x7F, which a wrong character conversion on the way to the disk would change.
  std::string name = "bild_\xE4\xF6.tga";
  std::string src = WriteTga(name);
  HWND w = FIL_OpenImage(frame.frame, src.c_str(), 0);
  ASSERT_TRUE(w) << rec.last();
  EXPECT_EQ(src, Title(w));
  // Set by hand, so that finding it cleared afterwards shows the save took place.
  IMW_SetFlag(w, IMF_MODIFIED, 1);
  ASSERT_TRUE(FIL_Save(w)) << rec.last();
  EXPECT_FALSE(IMW_TestFlag(w, IMF_MODIFIED));
  WIN32_FIND_DATAA fd;
  // Lists the folder instead of testing one path: a save under an altered name would leave a
  // second file, and both the count and the name check would fail. The directory test skips "."
  // and "..".
  HANDLE h = FindFirstFileA((dir.path() + "\\*").c_str(), &fd);
  int files = 0;
  if (h != INVALID_HANDLE_VALUE) {
    do {
      if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        files++;
        EXPECT_EQ(name, std::string(fd.cFileName));
      }
    } while (FindNextFileA(h, &fd));
    FindClose(h);
  }
  EXPECT_EQ(1, files);
}

// Reads the menu by position and marks greyed entries in the text, so that one comparison covers
// wording, order and state.
static std::vector<std::string> MenuTexts(HMENU m)
{
  std::vector<std::string> v;
  int n = GetMenuItemCount(m);
  for (int i = 0; i < n; i++) {
    char t[MAX_PATH];
    GetMenuStringA(m, i, t, sizeof(t), MF_BYPOSITION);
    UINT st = GetMenuState(m, i, MF_BYPOSITION);
    v.push_back(std::string(t) + ((st & MF_GRAYED) ? " (grey)" : ""));
  }
  return v;
}

TEST_F(Files, RecentList)
{
  FIL_BuildRecentMenu();
  EXPECT_EQ(std::vector<std::string>{"None (grey)"}, MenuTexts(FIL_GetRecentMenu()));
  // Six additions for five slots: A, the oldest, drops out and the rest stand newest first. The
  // captions show only the file name.
  static const char *adds[] = {"C:\\p\\A.TGA", "C:\\p\\B.TGA", "C:\\q\\C.TGA", "C:\\p\\D.TGA",
                               "C:\\p\\E.TGA", "C:\\p\\F.TGA"};
  for (const char *a : adds) {
    FIL_AddRecent(a);
    FIL_BuildRecentMenu();
  }
  std::vector<std::string> want = {"&1. F.TGA", "&2. E.TGA", "&3. D.TGA", "&4. C.TGA",
                                   "&5. B.TGA"};
  EXPECT_EQ(want, MenuTexts(FIL_GetRecentMenu()));
  // The result is the slot counted from 1, or 0 when the path is absent. C was followed by D, E
  // and F, so it stands in slot 4; the same path in lower case is not found, as the comparison
  // respects case.
  static const struct { const char *path; int slot; } finds[] = {
    {"C:\\p\\A.TGA", 0}, {"C:\\p\\F.TGA", 1}, {"C:\\q\\C.TGA", 4}, {"c:\\q\\c.tga", 0}, {"", 0},
  };
  for (const auto &f : finds)
    EXPECT_EQ(f.slot, FIL_FindRecent(f.path)) << f.path;

  /* a file opened through the dialog goes on top once; opening it again moves nothing */
  for (int i = 0; i < 2; i++) {
    std::string p = WriteTga("recent.tga");
    g_answers.push_back({p, FMT_TypeIndexTGA, 0, TRUE});
    ASSERT_TRUE(FIL_OpenImage(frame.frame, NULL, 0));
    char first[MAX_PATH] = "";
    FIL_ReadRecent(first, 1);
    char second[MAX_PATH] = "";
    FIL_ReadRecent(second, 2);
    EXPECT_EQ(p, std::string(first)) << "round " << i;
    // In the second round a duplicate entry would have pushed the file itself into slot 2 and
    // F.TGA down to slot 3.
    EXPECT_EQ("C:\\p\\F.TGA", std::string(second)) << "round " << i;
  }
}

TEST_F(Files, RecentFileOfUnknownTypeIsReported)
{
  qvt::Recorder rec(ZRK_ERR_SetErrorMethod);
  std::string p = dir.path() + "\\gone.ZZQ";
  qvt::WriteFileBytes(p, "data");
  // Written straight into the slot, because a file of this type could not get there by being
  // opened.
  FIL_WriteRecent(p.c_str(), 1);
  // The three calls tell the results apart: 2 for a recent slot, even when its file cannot be
  // opened, 1 for FIL_CMD_LASTFILES, and 0 for a command that is not part of the list.
  EXPECT_EQ(2, FIL_RecentCommand(frame.frame, FIL_CMD_RECENT1, FIL_CMD_RECENT1));
  EXPECT_TRUE(Children().empty());
  ASSERT_EQ(1u, rec.boxes.size());
  EXPECT_NE(std::string::npos, rec.last().find("gone.ZZQ")) << rec.last();
  EXPECT_EQ(1, FIL_RecentCommand(frame.frame, FIL_CMD_LASTFILES, FIL_CMD_LASTFILES));
  EXPECT_EQ(0, FIL_RecentCommand(frame.frame, 257, 257));
}

TEST_F(Files, MediaCopy)
{
  static const struct { const char *name; bool same; int ok; } cases[] = {
    {"copy", false, 1},
    {"onto itself", true, 0},
  };
  for (const auto &c : cases) {
    qvt::Recorder rec(ZRK_ERR_SetErrorMethod);
    std::string bytes;
    // Stepping by 7 runs through all 256 byte values before repeating, so zeros, line ends and
    // 0x1A occur, which a text-mode or string copy would damage.
    for (int i = 0; i < 5000; i++)
      bytes.push_back((char)(i * 7));
    std::string src = dir.path() + "\\clip.avi";
    qvt::WriteFileBytes(src, bytes);
    imwt::SetLoadInfo(24);
    // The bytes are no real movie, so the window is made directly and then flagged as one; saving
    // it copies the file.
    HWND w = IMW_CreateWindow(src.c_str(), NULL);
    ASSERT_TRUE(w);
    IMW_SetFlag(w, IMF_MOVIE, 1);
    std::string dst = c.same ? src : dir.path() + "\\copy.avi";
    g_answers.push_back({dst, -1, 0, TRUE});
    EXPECT_EQ(c.ok, FIL_SaveAs(w)) << c.name << ": " << rec.last();
    // Matters most for the copy onto itself, where opening the target for writing would empty the
    // source before it was read.
    EXPECT_EQ(bytes, qvt::ReadFileBytes(src)) << c.name << ": the source is intact";
    if (c.ok) {
      EXPECT_EQ(bytes, qvt::ReadFileBytes(dst)) << c.name;
      EXPECT_EQ(dst, Title(w)) << c.name;
    } else {
      EXPECT_EQ(1u, rec.boxes.size()) << c.name;
      EXPECT_EQ(src, Title(w)) << c.name;
    }
    SendMessageA(frame.client, WM_MDIDESTROY, (WPARAM)w, 0);
    imwt::Pump();
  }
}

TEST_F(Files, SecondStartHandoff)
{
  qvt::Recorder rec(ZRK_ERR_SetErrorMethod);
  std::string good = WriteTga("handed.tga");
  static const struct { const char *name; int which; int opens; } cases[] = {
    {"existing file", 0, 1}, {"missing file", 1, 0}, {"no NUL in the block", 2, 0},
  };
  // A named section backed by the paging file. FIL_OpenHandoff takes no arguments and finds the
  // block by this name, so the handle stays open until the last case is done.
  HANDLE section = CreateFileMappingA(INVALID_HANDLE_VALUE, NULL, PAGE_READWRITE, 0,
                                      QV_HANDOFF_SIZE, QV_HANDOFF_NAME);
  ASSERT_TRUE(section != NULL);
  BYTE *view = (BYTE *)MapViewOfFile(section, FILE_MAP_ALL_ACCESS, 0, 0, QV_HANDOFF_SIZE);
  ASSERT_TRUE(view != NULL);
  for (const auto &c : cases) {
    // Filling with 'A' leaves the path without a NUL inside the block, while zeros end a path
    // copied in afterwards.
    memset(view, c.which == 2 ? 'A' : 0, QV_HANDOFF_SIZE);
    int id = -1;
    memcpy(view + 0x34, &id, 4);
    if (c.which == 0)
      lstrcpynA((char *)view + 0x38, good.c_str(), 900);
    else if (c.which == 1)
      lstrcpynA((char *)view + 0x38, (dir.path() + "\\nothere.tga").c_str(), 900);
    HWND w = FIL_OpenHandoff();
    EXPECT_EQ(c.opens, w != NULL) << c.name;
    // The path is cleared even when nothing could be opened, so a bad request is not tried again.
    EXPECT_EQ(0, view[0x38]) << c.name << ": the path was taken out of the block";
    EXPECT_EQ(NULL, FIL_OpenHandoff()) << c.name << ": a second request finds no path";
    if (w) {
      EXPECT_EQ(good, Title(w)) << c.name;
      SendMessageA(frame.client, WM_MDIDESTROY, (WPARAM)w, 0);
    }
  }
  // Missing files and unreadable blocks are passed over without a message box.
  EXPECT_TRUE(rec.boxes.empty()) << rec.last();
  UnmapViewOfFile(view);
  CloseHandle(section);
}

TEST_F(Files, ImageInformation)
{
  std::string src = WriteTga("info.tga", 64, 48);
  HWND w = FIL_OpenImage(frame.frame, src.c_str(), 0);
  ASSERT_TRUE(w);
  // The picture needs 64 * 48 * 3 = 9216 bytes, and the 18-byte TGA header makes 9234. For the
  // compressed case 9216 / 921 is about 10.006, shown as 10.0.
  static const struct { const char *name; int compressed; int fileSize; const char *ratio,
                        *size; } cases[] = {
    {"read from disk", 0, 9234, "1 : 1", "9234"},
    {"compressed", 1, 921, "10.0 : 1", "921"},
    {"unknown size", 1, -1, "NA", "NA"},
  };
  for (const auto &c : cases) {
    // The fields are set by hand, so one open window can stand for the three situations without
    // writing other files.
    IMW_SetField(w, IMW_COMPRESSED, c.compressed);
    IMW_SetField(w, IMW_FILESIZE, (DWORD_PTR)(LONG_PTR)c.fileSize);
    // Created modeless, so the call returns at once and the controls can be read without anyone
    // closing the dialog. The image window is handed over as the dialog's parameter.
    HWND d = CreateDialogParamA(hInst, MAKEINTRESOURCEA(IDD_IMAGEINFO), frame.frame,
                                IMI_DialogProc, (LPARAM)w);
    ASSERT_TRUE(d) << c.name;
    char t[256];
    GetDlgItemTextA(d, IDC_IMI_DIMENSIONS, t, sizeof(t));
    EXPECT_STREQ("64 w. x 48 h.", t) << c.name;
    GetDlgItemTextA(d, IDC_IMI_IMAGESIZE, t, sizeof(t));
    EXPECT_STREQ("9216", t) << c.name;
    GetDlgItemTextA(d, IDC_IMI_FILESIZE, t, sizeof(t));
    EXPECT_STREQ(c.size, t) << c.name;
    GetDlgItemTextA(d, IDC_IMI_RATIO, t, sizeof(t));
    EXPECT_STREQ(c.ratio, t) << c.name;
    GetDlgItemTextA(d, IDC_IMI_LUMINANCE, t, sizeof(t));
    EXPECT_STREQ("NA", t) << c.name;
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, IDC_IMI_COMMENTS))) << c.name;
    GetWindowTextA(d, t, sizeof(t));
    // Keeps the backslash in front of the last folder name, because the caption shortens the path
    // to "..." followed by that folder and the file name.
    std::string leaf = dir.path().substr(dir.path().rfind('\\'));
    EXPECT_EQ("Image Information: ..." + leaf + "\\info.tga", std::string(t)) << c.name;
    DestroyWindow(d);
  }
}

}  // namespace
