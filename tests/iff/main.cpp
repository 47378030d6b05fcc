#include <gtest/gtest.h>
#include "qvglobals.h"
#include "fmt.h"
#include "qvt_support.h"
#include <string>

int main(int argc, char **argv)
{
  /* the program's strings are linked into the test program */
  hInst = GetModuleHandleA(NULL);
  FMT_RegisterBuiltinTypes();
  /* files kept for ilbmtoppm's check: none left from an earlier run */
  std::string written = QV_IFF_WRITTEN;
  qvt::EmptyFolder(written, "w_");
  testing::InitGoogleTest(&argc, argv);
  int rc = RUN_ALL_TESTS();
  FMT_FreeTypes();
  return rc;
}
