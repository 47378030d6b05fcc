/* npkvxj32_tests: the browser plug-in, with the codec library found as the plug-in finds it:
   its test build, whose protected files take few key rounds. */
#include <gtest/gtest.h>
#include "npk_test.h"
#include "qvmfc.h"

int main(int argc, char **argv)
{
  /* dialogs, strings and scripts come from the test program's own resources */
  AfxSetResourceHandle(GetModuleHandleA(NULL));
  if (!kvt::BindLibrary(qvt::TestCodecFolder()))
    return 1;
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
