/* npkvxj32_tests: the browser plug-in, with the codec library found as the plug-in finds it. */
#include <gtest/gtest.h>
#include "npk_test.h"
#include "qvmfc.h"

int main(int argc, char **argv)
{
  /* dialogs, strings and scripts come from the test program's own resources */
  AfxSetResourceHandle(GetModuleHandleA(NULL));
  if (!kvt::BindLibrary())
    return 1;
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
