#include <gtest/gtest.h>
#include "zrkint.h"

int main(int argc, char **argv)
{
  /* the workers run with this program as the library's module, so the library's strings
     (linked into the test program) are found as in the DLL */
  ZRKI_Startup(GetModuleHandleA(NULL));
  testing::InitGoogleTest(&argc, argv);
  int rc = RUN_ALL_TESTS();
  ZRKI_Shutdown();
  return rc;
}
