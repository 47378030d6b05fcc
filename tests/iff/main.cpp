#include <gtest/gtest.h>
#include "qvglobals.h"
#include "fmt.h"
#include <string>

int main(int argc, char **argv)
{
  /* the program's strings are linked into the test program */
  hInst = GetModuleHandleA(NULL);
  FMT_RegisterBuiltinTypes();
  /* files kept for ilbmtoppm's check: none left from an earlier run */
  std::string written = QV_IFF_WRITTEN;
  CreateDirectoryA(written.c_str(), NULL);
  WIN32_FIND_DATAA fd;
  HANDLE f = FindFirstFileA((written + "/w_*").c_str(), &fd);
  if (f != INVALID_HANDLE_VALUE) {
    do
      DeleteFileA((written + "/" + fd.cFileName).c_str());
    while (FindNextFileA(f, &fd));
    FindClose(f);
  }
  testing::InitGoogleTest(&argc, argv);
  int rc = RUN_ALL_TESTS();
  FMT_FreeTypes();
  return rc;
}
