#include <gtest/gtest.h>
#include "qvglobals.h"
#include "fmt.h"

int main(int argc, char **argv)
{
  /* the program's strings are linked into the test program */
  hInst = GetModuleHandleA(NULL);
  FMT_RegisterBuiltinTypes();
  testing::InitGoogleTest(&argc, argv);
  int rc = RUN_ALL_TESTS();
  FMT_FreeTypes();
  return rc;
}
