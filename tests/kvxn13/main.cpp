/* kvxn13_tests: the codec library KVXN13.DLL, found and bound as its callers do it. */
#include <gtest/gtest.h>
#include "kvx_test.h"
#include "qvt_support.h"

int main(int argc, char **argv)
{
  /* the callers find the library through this key; the test set-up writes it */
  if (!qvt::RegisterCodecFolder()) {
    fprintf(stderr, "cannot write the codec library's registry key\n");
    return 1;
  }
  char folder[MAX_PATH] = "";
  HKEY key;
  DWORD size = sizeof(folder);
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, KVXN13_REG_KEY, 0, KEY_READ, &key) == ERROR_SUCCESS) {
    RegQueryValueExA(key, NULL, NULL, NULL, (BYTE *)folder, &size);
    RegCloseKey(key);
  }
  std::string path = std::string(folder) + "\\" KVXN13_DLL_NAME;
  kvt::Library = LoadLibraryA(path.c_str());
  if (kvt::Library) {
    kvt::Query = (KVXN13_QUERYPROC)GetProcAddress(kvt::Library, MAKEINTRESOURCEA(KVXN13_ORD_QUERY));
    kvt::Request = (KVXN13_REQUESTPROC)GetProcAddress(kvt::Library, MAKEINTRESOURCEA(KVXN13_ORD_REQUEST));
  }
  if (!kvt::Query || !kvt::Request) {
    fprintf(stderr, "cannot load %s by ordinal\n", path.c_str());
    return 1;
  }
  /* files kept for djpeg's check after this program: none left from an earlier run */
  qvt::EmptyFolder(kvt::WrittenDir(), "w_");
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
