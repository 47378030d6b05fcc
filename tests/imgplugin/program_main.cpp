#include <gtest/gtest.h>
#include "qvglobals.h"

int main(int argc, char **argv)
{
  /* the program's strings and dialogs are linked into the test program */
  hInst = GetModuleHandleA(NULL);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
