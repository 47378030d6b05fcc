#include <gtest/gtest.h>
#include "qvglobals.h"
#include "settings.h"
#include "colour_support.h"

int main(int argc, char **argv)
{
  /* the program's strings are linked into the test program */
  hInst = GetModuleHandleA(NULL);
  clrt::FillLuminanceTables();
  SET_ResetDefaults();
  /* engines run without a progress display unless a test records one */
  CLR_SetProgress(NULL);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
