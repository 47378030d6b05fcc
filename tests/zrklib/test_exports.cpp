/* The DLL as other deliverables see it: its export table (names at their ordinals) and calls
   by ordinal. */
#include <gtest/gtest.h>
#include <map>
#include "qvt_support.h"
#include "zrklib.h"

namespace {

struct ExportRow { int ordinal; const char *name; };
// The rows are compared through maps and lookups, so their order in the included table does not
// matter.
static const ExportRow kExports[] = {
#include "export_table.inc"
};

class ZrklibDll : public testing::Test {
protected:
  // Each test gets its own load of the DLL. A failed ASSERT here makes the framework skip the test
  // body, so the bodies can use lib unchecked.
  void SetUp() override
  {
    lib = LoadLibraryA("zrklib.dll");
    ASSERT_TRUE(lib != NULL) << "zrklib.dll beside the test";
  }
  void TearDown() override { FreeLibrary(lib); }
  // MAKEINTRESOURCEA puts the number in the low word of a pointer with a zero high word, which
  // GetProcAddress takes as an ordinal and not as a name.
  FARPROC Ord(int n) { return GetProcAddress(lib, MAKEINTRESOURCEA(n)); }
  HMODULE lib = NULL;
};

TEST_F(ZrklibDll, EveryExportByNameAtItsOrdinal)
{
  std::map<int, std::string> got = qvt::ReadExports(lib);
  std::map<std::string, int> want;
  for (const auto &r : kExports)
    want[r.name] = r.ordinal;
  int present = 0;
  // This loop finds names the table does not know or that sit at another ordinal; the loop after
  // it finds rows the DLL lacks. The final count then also catches a name exported at more than
  // one ordinal.
  for (const auto &e : got) {
    auto w = want.find(e.second);
    ASSERT_TRUE(w != want.end()) << "ordinal " << e.first << " exports unknown name '" << e.second << "'";
    EXPECT_EQ(w->second, e.first) << e.second << " at the wrong ordinal";
    present++;
  }
  /* every export of the table is there, by name and by ordinal, and both reach the same code */
  for (const auto &r : kExports) {
    FARPROC byName = GetProcAddress(lib, r.name);
    EXPECT_TRUE(byName != NULL) << r.name << " is not exported by name";
    EXPECT_EQ(byName, Ord(r.ordinal)) << r.name << " by name and by ordinal " << r.ordinal;
  }
  EXPECT_EQ((int)(sizeof(kExports) / sizeof(kExports[0])), present) << "exports in the DLL";
}

TEST_F(ZrklibDll, CallsByOrdinal)
{
  // A lookup by ordinal yields an untyped pointer, so these types are the only description of the
  // calls. They must match the library's definitions in arguments, result and calling convention,
  // as the compiler cannot check them.
  typedef DWORD (*CrcFn)(const DWORD *, DWORD, const void *, DWORD);
  typedef int (*ErrIdFn)(HINSTANCE, int, UINT);
  typedef void (*SetMethodFn)(qvt::ErrorMethod);
  typedef WORD (*NumColorsFn)(LPVOID);
  CrcFn crc = (CrcFn)Ord(1000);
  ErrIdFn errId = (ErrIdFn)Ord(802);
  SetMethodFn setMethod = (SetMethodFn)Ord(800);
  NumColorsFn numColors = (NumColorsFn)Ord(400);
  ASSERT_TRUE(crc && errId && setMethod && numColors);

  EXPECT_EQ(0xCA6598D0u, crc(NULL, 0, "abc", 3));
  // One by one pixel, one plane, 8 bits; the other fields are zero. With no colour count given,
  // the answer is 2 to the power 8 = 256.
  BITMAPINFOHEADER bi = {sizeof(bi), 1, 1, 1, 8};
  EXPECT_EQ(256, numColors(&bi));

  qvt::Recorder rec(setMethod);
  EXPECT_EQ(1, errId(lib, 4, 8246)) << "kind 4 shows nothing";
  EXPECT_TRUE(rec.boxes.empty());
  errId(lib, ZRK_ERRKIND_ERROR, 8246);
  ASSERT_EQ(1u, rec.boxes.size());
  EXPECT_EQ("Error decompressing RLE image", rec.boxes[0].text) << "the DLL's own string table";
  // The recorder is not cleared between the calls, so this box is the second, at index 1.
  errId(lib, ZRK_ERRKIND_WARNING, 8227);
  ASSERT_EQ(2u, rec.boxes.size());
  EXPECT_EQ("", rec.boxes[1].caption) << "the library has no string 19715";
}

TEST_F(ZrklibDll, LoadsTwiceInOneProcess)
{
  // The fixture's handle is given up and replaced, so TearDown again frees one load.
  FreeLibrary(lib);
  lib = LoadLibraryA("zrklib.dll");
  ASSERT_TRUE(lib != NULL);
  EXPECT_TRUE(Ord(1000) != NULL);
}

TEST_F(ZrklibDll, SettingsByOrdinal)
{
  typedef LPSTR (*SetCompanyFn)(LPCSTR);
  typedef HKEY (*OpenFn)(LPCSTR, LPCSTR, LPCSTR);
  typedef LONG (*SetDWordFn)(HKEY, LPSTR, DWORD);
  typedef BOOL (*GetDWordFn)(HKEY, LPSTR, DWORD *);
  typedef LONG (*CloseFn)(HKEY);
  typedef LONG (*DeleteProductFn)(LPCSTR);
  SetCompanyFn setCompany = (SetCompanyFn)Ord(626);
  OpenFn open = (OpenFn)Ord(600);
  SetDWordFn setDWord = (SetDWordFn)Ord(604);
  GetDWordFn getDWord = (GetDWordFn)Ord(603);
  CloseFn close = (CloseFn)Ord(613);
  DeleteProductFn deleteProduct = (DeleteProductFn)Ord(631);
  ASSERT_TRUE(setCompany && open && setDWord && getDWord && close && deleteProduct);

  EXPECT_STREQ("ZrkThreeDllCo", setCompany("ZrkThreeDllCo"));
  HKEY s = open("Probe", "1.0", "Core");
  ASSERT_TRUE(s != NULL);
  // A writable array, because the setter rewrites the name in place: big_value becomes Big Value,
  // the key read below.
  char name[32] = "big_value";
  EXPECT_EQ(0, setDWord(s, name, 4294967295u));
  DWORD v = 0;
  EXPECT_TRUE(getDWord(s, name, &v));
  EXPECT_EQ(4294967295u, v);
  close(s);
  char stored[32];
  LONG cb = sizeof(stored);
  // A setting is a key whose default text is the value, which is what RegQueryValueA reads.
  // 4294967295 is the largest DWORD; as a signed number it would be stored as -1.
  EXPECT_EQ(ERROR_SUCCESS, RegQueryValueA(HKEY_CURRENT_USER,
            "Software\\ZrkThreeDllCo\\Probe\\1.0\\Core\\Big Value", stored, &cb));
  EXPECT_STREQ("4294967295", stored);
  // The product goes first, because RegDeleteKeyA does not remove a key that still has subkeys.
  // The company key can be deleted once it is empty.
  deleteProduct("Probe");
  RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\ZrkThreeDllCo");
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\ZrkThreeDllCo");
  setCompany("MorvaneImaging");
}

}  // namespace
