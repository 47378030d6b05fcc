/* Helpers of the plug-ins that no command calls today but that the plug-ins keep as part of
   what they offer: the work folder of the file helpers and the codec driver's error box. */
#include <gtest/gtest.h>
#include <string.h>
#include <string>
#include "jpgfile.h"
#include "jpgdrv.h"
#include "qvjres.h"
#include "zrklib.h"
#include "qvt_support.h"

// Exercises two helpers through their visible results: the work folder derived from a path, and
// the text, caption and style of the error box. The folder comes from the path when it has a
// folder or drive part, and otherwise lies under the Windows folder and is created on demand. The
// error box is caught by a recorder instead of being judged on the screen.
TEST(JpgFile, WorkFolderBesideThePath)
{
  static const struct {
    const char *path;
    int size;
    const char *folder;
  } cases[] = {
    {"C:\\pics\\cat.jpg", MAX_PATH, "C:\\pics\\"},
    {"C:cat.jpg", MAX_PATH, "C:"},
    {"\\\\server\\share\\cat.jpg", MAX_PATH, "\\\\server\\share\\"},
    {"C:\\pics\\", MAX_PATH, "C:\\pics\\"},
    {"C:\\a:b", MAX_PATH, "C:\\a:"},
    /* "C:\pics\" and its end need 9 bytes */
    {"C:\\pics\\cat.jpg", 9, "C:\\pics\\"},
    {"C:\\pics\\cat.jpg", 8, ""},
    {"C:\\pics\\cat.jpg", 1, ""},
  };
  for (const auto &c : cases) {
    char out[MAX_PATH];
    // Filled with a character no result holds, so an untouched buffer cannot pass for an empty
    // answer.
    memset(out, '?', sizeof(out));
    JPG_WorkFolder(c.path, out, c.size);
    EXPECT_STREQ(c.folder, out) << "path " << c.path << ", " << c.size << " bytes";
  }
  /* no room at all: nothing is written */
  char untouched[4] = "abc";
  JPG_WorkFolder("C:\\pics\\cat.jpg", untouched, 0);
  EXPECT_STREQ("abc", untouched);
  JPG_WorkFolder("C:\\pics\\cat.jpg", NULL, MAX_PATH);
}

TEST(JpgFile, WorkFolderInTheWindowsFolder)
{
  char windows[MAX_PATH];
  UINT n = GetWindowsDirectoryA(windows, sizeof(windows));
  ASSERT_TRUE(n > 0 && n < sizeof(windows));
  std::string want = std::string(windows) + (windows[n - 1] == '\\' ? "" : "\\") + "morvane\\";
  // Remembered so that the clean-up removes the folder only when this test made it.
  BOOL existed = GetFileAttributesA(want.c_str()) != INVALID_FILE_ATTRIBUTES;
  // A bare name, an empty path and a null one all lack a folder part. The first call may create
  // the folder; the later two find it there and must give the same answer.
  static const char *const paths[] = {"cat.jpg", "", NULL};
  for (const char *path : paths) {
    char out[MAX_PATH] = "?";
    JPG_WorkFolder(path, out, sizeof(out));
    EXPECT_EQ(want, out) << "path " << (path ? path : "(null)");
    DWORD a = GetFileAttributesA(want.c_str());
    EXPECT_TRUE(a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY))
        << "the folder is made (and an existing one will do)";
  }
  /* the folder's name and its end must fit */
  char out[MAX_PATH] = "?";
  // The size must count the terminator. For C:\Windows the result has 19 characters, so 19 bytes
  // give an empty string and 20 are enough.
  JPG_WorkFolder("cat.jpg", out, (int)want.size());
  EXPECT_STREQ("", out);
  JPG_WorkFolder("cat.jpg", out, (int)want.size() + 1);
  EXPECT_EQ(want, out);
  if (!existed)
    RemoveDirectoryA(want.c_str());
}

TEST(ErrorBox, ShowsTheStringUnderThePlugInsCaption)
{
  static const struct {
    UINT id;
    const char *text;
  } cases[] = {
    {IDS_QVJ_NOMEMORY, "Insufficient memory available"},
    {IDS_QVJ_CAPTION, "Morvane JPEG File Format"},
    {64999, "Internal error (id = 64999)"},
  };
  for (const auto &c : cases) {
    // A new recorder for each row, so exactly one box is expected; the assertion on the count also
    // guards the use of boxes[0].
    qvt::Recorder rec(ZRK_ERR_SetErrorMethod);
    JPG_ErrorBox(c.id);
    ASSERT_EQ(1u, rec.boxes.size()) << "string " << c.id;
    EXPECT_EQ(c.text, rec.boxes[0].text) << "string " << c.id;
    EXPECT_EQ("Morvane JPEG File Format", rec.boxes[0].caption) << "string " << c.id;
    EXPECT_EQ((UINT)(MB_OK | MB_ICONERROR), rec.boxes[0].style) << "string " << c.id;
    EXPECT_TRUE(rec.boxes[0].owner == NULL) << "string " << c.id;
  }
}
