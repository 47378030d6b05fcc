#include <gtest/gtest.h>
#include "qvglobals.h"
#include "fmt.h"
#include "qvt_support.h"
#include "frame.h"
#include "ico_test.h"

int main(int argc, char **argv)
{
  /* the program's strings and the dialog are linked into the test program */
  hInst = GetModuleHandleA(NULL);
  FMT_RegisterBuiltinTypes();
  /* the flat cut's luminance, as at start-up */
  MAI_InitLuminance();
  /* files kept for ImageMagick's check: none left from an earlier run */
  std::string written = icot::Written("");
  qvt::EmptyFolder(written, "w_");
  testing::InitGoogleTest(&argc, argv);
  int rc = RUN_ALL_TESTS();
  FMT_FreeTypes();
  return rc;
}
