/* npkvxj32_tests: the browser plug-in, with the codec library found as the plug-in finds it. */
#include <gtest/gtest.h>
#include "npk_test.h"
#include "qvmfc.h"

int main(int argc, char **argv)
{
  /* dialogs, strings and scripts come from the test program's own resources */
  AfxSetResourceHandle(GetModuleHandleA(NULL));
  if (!qvt::RegisterCodecFolder()) {
    fprintf(stderr, "cannot write the codec library's registry key\n");
    return 1;
  }
  std::string path = qvt::ExeDir() + "\\" KVXN13_DLL_NAME;
  kvt::Library = LoadLibraryA(path.c_str());
  if (kvt::Library) {
    kvt::Query = (KVXN13_QUERYPROC)GetProcAddress(kvt::Library, MAKEINTRESOURCEA(KVXN13_ORD_QUERY));
    kvt::Request = (KVXN13_REQUESTPROC)GetProcAddress(kvt::Library, MAKEINTRESOURCEA(KVXN13_ORD_REQUEST));
  }
  if (!kvt::Query || !kvt::Request) {
    fprintf(stderr, "cannot load %s by ordinal\n", path.c_str());
    return 1;
  }
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
