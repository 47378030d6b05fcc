#include <gtest/gtest.h>
#include <stdio.h>
#include "qvglobals.h"

int main(int argc, char **argv)
{
  /* the program's strings are linked into the test program */
  hInst = GetModuleHandleA(NULL);
  testing::InitGoogleTest(&argc, argv);
  int rc = RUN_ALL_TESTS();
  /* the windows of the run stay until the process ends; under Wine the ordinary exit of this
     program can wait at its end after many windows and file loads, so it ends here at once */
  fflush(stdout);
  fflush(stderr);
  TerminateProcess(GetCurrentProcess(), (UINT)rc);
  return rc;
}
