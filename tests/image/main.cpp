#include <gtest/gtest.h>
#include "imgutil.h"
#include "img_test.h"

int main(int argc, char **argv)
{
  /* the operations' strings are linked into this program, which stands for the plug-in */
  hInstImage = GetModuleHandleA(NULL);
  /* no message box may wait for a click: whatever no test records is dropped */
  IMG_SetMessageProc([](LPCSTR, LPCSTR, UINT) { return IDOK; });
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
