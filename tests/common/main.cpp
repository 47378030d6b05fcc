/*
 * Sets hInst, then runs the registered tests through Google Test.
 */
#include <gtest/gtest.h>
#include "qvglobals.h"

int main(int argc, char **argv)
{
  hInst = GetModuleHandleA(NULL);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
