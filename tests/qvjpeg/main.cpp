#include <gtest/gtest.h>
#include "qvmfc.h"

int main(int argc, char **argv)
{
  /* dialogs, strings and scripts come from the test program's own resources */
  AfxSetResourceHandle(GetModuleHandleA(NULL));
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
