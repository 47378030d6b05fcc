#include <gtest/gtest.h>
#include "qvglobals.h"
#include "fmt.h"
#include "controls.h"

int main(int argc, char **argv)
{
  /* the program's strings and pictures are linked into the test program */
  hInst = GetModuleHandleA(NULL);
  FMT_RegisterBuiltinTypes();
  /* the transport bar's classes, registered at start-up with the program's others */
  VC_RegisterClasses();
  testing::InitGoogleTest(&argc, argv);
  int rc = RUN_ALL_TESTS();
  FMT_FreeTypes();
  return rc;
}
