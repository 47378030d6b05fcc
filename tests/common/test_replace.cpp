/* Replacing a file in one step: the target holds its old bytes until the new ones are whole
   and switched in, keeps its attributes and access list, and is left as it was by every
   failure on the way, with no work file beside it. */
#include <gtest/gtest.h>
#include <aclapi.h>
#include <string>
#include "qvt_support.h"
#include "replace.h"

namespace {

const std::string kOld = "old bytes of the file";
const std::string kNew = "the whole new contents, longer than the old ones";

bool WriteAll(HANDLE h, const std::string &bytes)
{
  DWORD put = 0;
  return WriteFile(h, bytes.data(), (DWORD)bytes.size(), &put, NULL) && put == bytes.size();
}

/* Writes kNew through a replacement of `target` and commits it */
BOOL ReplaceWith(const std::string &target, const std::string &bytes)
{
  RPLFILE f;
  if (RPL_Create(&f, target.c_str(), GENERIC_WRITE) == INVALID_HANDLE_VALUE)
    return FALSE;
  if (!WriteAll(f.handle, bytes)) {
    RPL_Discard(&f);
    return FALSE;
  }
  return RPL_Commit(&f);
}

/* A new file, or one that exists with attributes and an access list of its own: the new
   contents take its name and keep what belongs to the file */
TEST(Replace, NewContentsTakeTheNameAndKeepWhatBelongsToTheFile)
{
  static const struct { const char *what; bool exists; DWORD attributes; bool ownSecurity; } cases[] = {
    {"a new file", false, 0, false},
    {"a plain file", true, FILE_ATTRIBUTE_NORMAL, false},
    {"a hidden file", true, FILE_ATTRIBUTE_HIDDEN, false},
    {"a hidden system file", true, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM, false},
    {"a file with its own access list", true, FILE_ATTRIBUTE_NORMAL, true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    qvt::TempDir dir;
    std::string target = dir.file("PICTURE.BMP");
    std::string security;
    if (c.exists) {
      ASSERT_TRUE(qvt::WriteFileBytes(target, kOld));
      if (c.ownSecurity) {
        ASSERT_TRUE(qvt::GiveOwnSecurity(target));
        ASSERT_TRUE(qvt::WriteFileBytes(dir.file("fresh"), "x"));
        security = qvt::DaclText(target);
        ASSERT_NE(qvt::DaclText(dir.file("fresh")), security);
        DeleteFileA(dir.file("fresh").c_str());
      }
      ASSERT_TRUE(SetFileAttributesA(target.c_str(), c.attributes));
    }
    ASSERT_TRUE(ReplaceWith(target, kNew)) << GetLastError();
    EXPECT_EQ(kNew, qvt::ReadFileBytes(target));
    EXPECT_EQ(1u, qvt::FilesIn(dir.path())) << "no work file is left";
    DWORD attr = GetFileAttributesA(target.c_str());
    DWORD kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    EXPECT_EQ(c.exists ? (c.attributes & kept) : 0, attr & kept);
    if (c.ownSecurity) {
      EXPECT_EQ(security, qvt::DaclText(target));
    }
    SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_NORMAL);
  }
}

/* Until the commit the target is untouched, and a discarded replacement leaves nothing */
TEST(Replace, TargetIsOldUntilTheCommitAndDiscardLeavesIt)
{
  qvt::TempDir dir;
  std::string target = dir.file("a.tga");
  ASSERT_TRUE(qvt::WriteFileBytes(target, kOld));
  RPLFILE f;
  ASSERT_NE(INVALID_HANDLE_VALUE, RPL_Create(&f, target.c_str(), GENERIC_READ | GENERIC_WRITE));
  ASSERT_TRUE(WriteAll(f.handle, kNew));
  EXPECT_EQ(kOld, qvt::ReadFileBytes(target)) << "written, not committed";
  EXPECT_EQ(2u, qvt::FilesIn(dir.path()));
  EXPECT_STREQ(".tmp", strrchr(f.work, '.')) << "a work file of the program's own shows what it is";
  RPL_Discard(&f);
  EXPECT_EQ(kOld, qvt::ReadFileBytes(target));
  EXPECT_EQ(1u, qvt::FilesIn(dir.path()));

  /* a file made by another writer through a work file with the target's extension */
  char work[MAX_PATH];
  ASSERT_TRUE(RPL_CreateWorkFile(target.c_str(), work));
  EXPECT_STREQ(".tga", strrchr(work, '.'));
  ASSERT_TRUE(qvt::WriteFileBytes(work, kNew));
  EXPECT_EQ(kOld, qvt::ReadFileBytes(target));
  ASSERT_TRUE(RPL_SwitchIn(work, target.c_str()));
  EXPECT_EQ(kNew, qvt::ReadFileBytes(target));
  EXPECT_EQ(1u, qvt::FilesIn(dir.path()));
}

/* The name saved gets the new contents; the file's other name keeps the old ones, whole */
TEST(Replace, OtherNamesOfTheFileKeepTheOldContents)
{
  qvt::TempDir dir;
  std::string target = dir.file("a.pcx"), other = dir.file("b.pcx");
  ASSERT_TRUE(qvt::WriteFileBytes(target, kOld));
  ASSERT_TRUE(CreateHardLinkA(other.c_str(), target.c_str(), NULL));
  ASSERT_EQ(2u, qvt::Links(target));
  ASSERT_TRUE(ReplaceWith(target, kNew));
  EXPECT_EQ(kNew, qvt::ReadFileBytes(target));
  EXPECT_EQ(kOld, qvt::ReadFileBytes(other));
  EXPECT_EQ(1u, qvt::Links(target));
  EXPECT_EQ(1u, qvt::Links(other));
  EXPECT_EQ(2u, qvt::FilesIn(dir.path()));
}

/* A target that a file created over it could not replace is refused before anything is
   written: nothing appears beside it */
TEST(Replace, TargetsThatMayNotBeWrittenAreRefused)
{
  enum Kind { ReadOnly, Folder, HeldWithoutSharing };
  static const struct { const char *what; Kind kind; } cases[] = {
    {"a read-only file", ReadOnly},
    {"a folder of that name", Folder},
    {"a file another program holds without sharing", HeldWithoutSharing},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    qvt::TempDir dir;
    std::string target = dir.file("held.gif");
    HANDLE held = INVALID_HANDLE_VALUE;
    if (c.kind == Folder) {
      ASSERT_TRUE(CreateDirectoryA(target.c_str(), NULL));
    } else {
      ASSERT_TRUE(qvt::WriteFileBytes(target, kOld));
      if (c.kind == ReadOnly)
        ASSERT_TRUE(SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_READONLY));
      else
        held = CreateFileA(target.c_str(), GENERIC_READ, 0, NULL, OPEN_EXISTING, 0, NULL);
    }
    RPLFILE f;
    SetLastError(0);
    EXPECT_EQ(INVALID_HANDLE_VALUE, RPL_Create(&f, target.c_str(), GENERIC_WRITE));
    EXPECT_NE(0u, GetLastError());
    char work[MAX_PATH];
    EXPECT_FALSE(RPL_CreateWorkFile(target.c_str(), work));
    if (held != INVALID_HANDLE_VALUE)
      CloseHandle(held);
    if (c.kind == Folder) {
      EXPECT_EQ(0u, qvt::FilesIn(dir.path())) << "nothing beside the folder";
      RemoveDirectoryA(target.c_str());
    } else {
      EXPECT_EQ(kOld, qvt::ReadFileBytes(target));
      EXPECT_EQ(1u, qvt::FilesIn(dir.path()));
      SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_NORMAL);
    }
  }
}

/* Every step of the commit can fail: the flush (a full disk), the access list, the switch; a
   work file another writer made by name is flushed as well before it takes the name. The
   target keeps its old bytes, the work file goes and the reason is kept for the message. */
BOOL WINAPI FailingFlush(HANDLE) { SetLastError(ERROR_DISK_FULL); return FALSE; }
BOOL WINAPI FailingMove(LPCSTR, LPCSTR, DWORD) { SetLastError(ERROR_SHARING_VIOLATION); return FALSE; }
DWORD WINAPI FailingSetSecurity(LPSTR, SE_OBJECT_TYPE, SECURITY_INFORMATION, PSID, PSID, PACL, PACL)
{
  return ERROR_PRIVILEGE_NOT_HELD;
}
BOOL WINAPI FailingAttributes(LPCSTR, DWORD) { SetLastError(ERROR_ACCESS_DENIED); return FALSE; }

TEST(Replace, AFailedStepLeavesTheTargetAsItWas)
{
  static const struct { const char *dll, *name; void *fake; DWORD error; } cases[] = {
    {"kernel32.dll", "FlushFileBuffers", (void *)FailingFlush, ERROR_DISK_FULL},
    {"kernel32.dll", "MoveFileExA", (void *)FailingMove, ERROR_SHARING_VIOLATION},
    {"advapi32.dll", "SetNamedSecurityInfoA", (void *)FailingSetSecurity, ERROR_PRIVILEGE_NOT_HELD},
    {"kernel32.dll", "SetFileAttributesA", (void *)FailingAttributes, ERROR_ACCESS_DENIED},
  };
  /* the file written through the replacement, or by another writer into a work file */
  for (bool byName : {false, true}) {
    for (const auto &c : cases) {
      SCOPED_TRACE(std::string(c.name) + (byName ? ", a work file written by name" : ""));
      qvt::TempDir dir;
      std::string target = dir.file("photo.ppm");
      ASSERT_TRUE(qvt::WriteFileBytes(target, kOld));
      ASSERT_TRUE(qvt::GiveOwnSecurity(target));
      RPLFILE f;
      char work[MAX_PATH];
      if (byName) {
        ASSERT_TRUE(RPL_CreateWorkFile(target.c_str(), work));
        ASSERT_TRUE(qvt::WriteFileBytes(work, kNew));
      } else {
        ASSERT_NE(INVALID_HANDLE_VALUE, RPL_Create(&f, target.c_str(), GENERIC_WRITE));
        ASSERT_TRUE(WriteAll(f.handle, kNew));
      }
      void *was = qvt::PatchImport(c.dll, c.name, c.fake);
      ASSERT_NE(nullptr, was);
      SetLastError(0);
      BOOL ok = byName ? RPL_SwitchIn(work, target.c_str()) : RPL_Commit(&f);
      DWORD error = GetLastError();
      qvt::PatchImport(c.dll, c.name, was);
      EXPECT_FALSE(ok);
      EXPECT_EQ(c.error, error);
      EXPECT_EQ(kOld, qvt::ReadFileBytes(target));
      EXPECT_EQ(1u, qvt::FilesIn(dir.path())) << "the work file goes";
    }
  }
}

/* The work file lies beside the target; a writer that chooses what it writes by the name gets
   the target's extension */
TEST(Replace, WorkFileNames)
{
  static const struct {
    const char *target; unsigned number; BOOL keep; size_t size; const char *want;
  } cases[] = {
    {"C:\\IN\\PHOTO.KVX", 0x2A, TRUE, MAX_PATH, "C:\\IN\\qvw002A.KVX"},
    {"C:\\IN\\PHOTO.KVX", 0x2A, FALSE, MAX_PATH, "C:\\IN\\qvw002A.tmp"},
    {"C:\\IN\\PHOTO.JPG", 0x1BEEF, TRUE, MAX_PATH, "C:\\IN\\qvwBEEF.JPG"},   /* the low 16 bits */
    {"C:\\IN\\A.B.TGA", 1, TRUE, MAX_PATH, "C:\\IN\\qvw0001.TGA"},        /* from the last dot */
    {"C:\\MY.DIR\\NODOT", 1, TRUE, MAX_PATH, "C:\\MY.DIR\\qvw0001"},      /* no extension to keep */
    {"C:/in/photo.kqp", 0xFFFF, TRUE, MAX_PATH, "C:/in/qvwFFFF.kqp"},
    {"D:PHOTO.QRC", 3, TRUE, MAX_PATH, "D:qvw0003.QRC"},
    {"PHOTO.BMP", 3, FALSE, MAX_PATH, "qvw0003.tmp"},                  /* the current folder */
    {"C:\\IN\\PHOTO.KVX", 0x2A, TRUE, 18, "C:\\IN\\qvw002A.KVX"},        /* exactly fits */
    {"C:\\IN\\PHOTO.KVX", 0x2A, TRUE, 17, NULL},                      /* refused, never cut */
  };
  for (const auto &c : cases) {
    char out[MAX_PATH];
    memset(out, 'Z', sizeof(out));
    BOOL ok = RPL_WorkFileName(c.target, c.number, c.keep, out, c.size);
    EXPECT_EQ(c.want != NULL, ok != 0) << c.target << " in " << c.size;
    if (c.want) {
      EXPECT_STREQ(c.want, out) << c.target;
    } else {
      EXPECT_EQ(0, out[0]) << c.target;
    }
  }
}

}  // namespace
