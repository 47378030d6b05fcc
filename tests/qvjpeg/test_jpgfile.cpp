/* File helpers: path parts, opening exactly the given path, whole-file reads, the palette
   file and the byte swaps. */
#include <gtest/gtest.h>
#include <string>
#include "jpgfile.h"
#include "qvt_support.h"

// Checks the file helpers from the inside out: first the pure path splitting, then opening and
// reading real files in a temporary folder, then the palette reader and the byte swaps. Expected
// results stand in tables or literals, so a new rule for a path or a header is a new row. The
// helpers report trouble through a null handle or a nonzero status, and the file tests check both
// ways. Handles are closed and memory blocks freed by the test that received them where it does so
// explicitly.
TEST(JpgFile, FileName)
{
  static const struct {
    const char *path, *name;
  } cases[] = {
    {"C:\\pics\\cat.jpg", "cat.jpg"},
    {"C:cat.jpg", "cat.jpg"},
    {"cat.jpg", "cat.jpg"},
    {"\\\\server\\share\\", ""},
    {"", ""},
  };
  for (const auto &c : cases) {
    char out[MAX_PATH] = "?";
    JPG_FileName(c.path, out, sizeof(out));
    EXPECT_STREQ(c.name, out) << "path " << c.path;
  }
  // Four bytes hold three characters and the end, so "abcdef" is cut to "abc" and still
  // terminated.
  char small[4];
  JPG_FileName("C:\\a\\abcdef", small, sizeof(small));
  EXPECT_STREQ("abc", small);
}

TEST(JpgFile, FolderOf)
{
  char out[MAX_PATH] = "?";
  JPG_FolderOf("C:\\pics\\cat.jpg", out, sizeof(out));
  EXPECT_STREQ("C:\\pics\\", out);
  // A bare name belongs to the current folder. GetCurrentDirectoryA ends in a backslash for a
  // drive root but not otherwise, hence the conditional one in the expected text.
  char cwd[MAX_PATH];
  GetCurrentDirectoryA(sizeof(cwd), cwd);
  JPG_FolderOf("cat.jpg", out, sizeof(out));
  EXPECT_EQ(std::string(cwd) + (cwd[strlen(cwd) - 1] == '\\' ? "" : "\\"), out);
  char one[1] = {'x'};
  JPG_FolderOf("C:\\a\\b", one, 1);
  EXPECT_EQ(0, one[0]);
  char tiny[4] = "abc";
  JPG_FolderOf("cat.jpg", tiny, sizeof(tiny));
  EXPECT_STREQ("", tiny) << "the current folder does not fit";
}

/* A file whose folder part is long opens where it is, never in an earlier folder of the
   same path; a path past MAX_PATH is refused. */
TEST(JpgFile, OpenReadUsesTheGivenPath)
{
  qvt::TempDir dir;
  std::string folder = dir.path();
  std::string decoyFolder;
  /* a folder part of about 250 characters: the name still fits MAX_PATH */
  while (folder.size() < 250) {
    decoyFolder = folder;
    // Leaves one character for the backslash. From 249 characters the room is 0, the minimum of 1
    // applies and the folder ends at 251; with the 8 of "\pic.jpg" that is 259, still below
    // MAX_PATH (260).
    size_t room = 250 - folder.size() - 1;
    folder += "\\" + std::string(std::max<size_t>(1, std::min<size_t>(40, room)), 'd');
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), NULL)) << folder;
  }
  std::string path = folder + "\\pic.jpg";
  ASSERT_LT(path.size(), (size_t)MAX_PATH);
  ASSERT_TRUE(qvt::WriteFileBytes(path, "right"));
  // Both files bear the same name, so the bytes read tell which folder was opened.
  ASSERT_TRUE(qvt::WriteFileBytes(decoyFolder + "\\pic.jpg", "wrong"));
  HANDLE f = JPG_OpenRead(path.c_str());
  ASSERT_TRUE(f != 0);
  char got[8] = "";
  DWORD n = 5;
  EXPECT_EQ(0, JPG_ReadBytes(f, &n, got));
  EXPECT_STREQ("right", got);
  JPG_CloseFile(f);
  std::string tooLong = folder + "\\" + std::string(MAX_PATH, 'x');
  EXPECT_TRUE(JPG_OpenRead(tooLong.c_str()) == 0);
  EXPECT_TRUE(JPG_CreateNew(tooLong.c_str()) == 0);
  DeleteFileA(path.c_str());
  DeleteFileA((decoyFolder + "\\pic.jpg").c_str());
  // Goes from the deepest folder upwards, because RemoveDirectoryA takes only empty ones; the two
  // files had to go first for the same reason.
  for (std::string f2 = folder; f2.size() > dir.path().size(); f2 = f2.substr(0, f2.rfind('\\')))
    RemoveDirectoryA(f2.c_str());
}

TEST(JpgFile, OpenCreateAndWholeFile)
{
  qvt::TempDir dir;
  EXPECT_TRUE(JPG_OpenRead(dir.file("missing.jpg").c_str()) == 0);
  HANDLE f = JPG_CreateNew(dir.file("new.bin").c_str());
  ASSERT_TRUE(f != 0);
  EXPECT_TRUE(JPG_CreateNew(dir.file("new.bin").c_str()) == 0) << "an existing file";
  HGLOBAL block;
  BYTE *data;
  DWORD size;
  EXPECT_EQ(-2, JPG_ReadWholeFile(f, &block, &data, &size)) << "empty";
  DWORD n = 6;
  EXPECT_EQ(0, JPG_WriteBytes(f, &n, "abcdef"));
  EXPECT_EQ(6u, n);
  // The block is sized for the whole file, 6 bytes, whatever the position. The position stays at
  // 2, so the read that follows gets the 4 bytes "cdef", and the last two bytes of the block are
  // expected to be zero.
  EXPECT_EQ(0, JPG_Seek(f, FILE_BEGIN, 2));
  ASSERT_EQ(0, JPG_ReadWholeFile(f, &block, &data, &size));
  EXPECT_EQ(6u, size);
  n = size;
  EXPECT_EQ(0, JPG_ReadFile(f, data, &n));
  EXPECT_EQ(4u, n);
  EXPECT_EQ(std::string("cdef\0\0", 6), std::string((char *)data, 6));
  n = 4;
  EXPECT_NE(0, JPG_ReadFile(f, data, &n)) << "at the end";
  EXPECT_EQ(0u, n);
  GlobalUnlock(block);
  GlobalFree(block);
  EXPECT_EQ(-1, JPG_ReadWholeFile(0, &block, &data, &size));
  EXPECT_EQ(-1, JPG_ReadFile(0, data, &n));
  JPG_CloseFile(f);
}

TEST(JpgFile, PaletteFile)
{
  qvt::TempDir dir;
  /* a BMP whose header names 3 colours */
  std::string bmp(54 + 12, '\0');
  bmp[0] = 'B';
  bmp[1] = 'M';
  BITMAPINFOHEADER bi = {sizeof(bi), 1, 1, 1, 8};
  // The count lies at offset 46, 14 for the file header plus 32 into this one. Three colours of 4
  // bytes make the 12 bytes after offset 54; the "no colours" row zeroes bytes 46 to 49.
  bi.biClrUsed = 3;
  memcpy(&bmp[14], &bi, sizeof(bi));
  for (int i = 0; i < 12; i++)
    bmp[54 + i] = (char)(i + 1);
  static const struct {
    const char *what;
    std::string bytes;
    int status;
  } cases[] = {
    {"good", bmp, 0},
    {"short", bmp.substr(0, 40), -39},
    {"not BM", "XY" + bmp.substr(2), -43},
    {"no colours", bmp.substr(0, 46) + std::string(4, '\0') + bmp.substr(50), -43},
  };
  for (const auto &c : cases) {
    std::string path = dir.file("pal.bmp");
    qvt::WriteFileBytes(path, c.bytes);
    HANDLE f = JPG_OpenRead(path.c_str());
    ASSERT_TRUE(f != 0);
    int status = 1;
    HGLOBAL h = JPG_ReadPaletteFile(f, &status);
    EXPECT_EQ(c.status, status) << c.what;
    EXPECT_EQ(c.status == 0, h != 0) << c.what;
    if (h) {
      BYTE *p = (BYTE *)GlobalLock(h);
      // The block starts with the colour count as a DWORD, and the entries follow unchanged from
      // byte 4.
      EXPECT_EQ(3u, *(DWORD *)p);
      EXPECT_EQ(0, memcmp(p + 4, &bmp[54], 12));
      GlobalUnlock(h);
      GlobalFree(h);
    }
  }
}

TEST(JpgFile, Swaps)
{
  BYTE w[4] = {1, 2, 3, 4};
  // The second argument counts values, not bytes: two 16-bit values here, two 32-bit ones below,
  // swapped in place.
  JPG_Swap16(w, 2);
  EXPECT_EQ(0, memcmp(w, "\x02\x01\x04\x03", 4));
  BYTE d[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  JPG_Swap32(d, 2);
  EXPECT_EQ(0, memcmp(d, "\x04\x03\x02\x01\x08\x07\x06\x05", 8));
  int platform = -1;
  JPG_VERSIONINFO info;
  EXPECT_EQ(0, JPG_Platform(&platform, &info));
  EXPECT_EQ(1, platform) << "Wine reports a Windows NT";
  EXPECT_GT(JPG_DisplayDepth(), 0);
}
