/* kvxn13_tests: the codec library KVXN13.DLL, found and bound as its callers do it. */
#include <gtest/gtest.h>
#include "kvx_test.h"
#include "qvt_support.h"

int main(int argc, char **argv)
{
  if (!kvt::BindLibrary())
    return 1;
  /* files kept for djpeg's check after this program: none left from an earlier run */
  qvt::EmptyFolder(kvt::WrittenDir(), "w_");
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
