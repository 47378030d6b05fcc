/*
 * Checks the library's CRC-32 against known values, in pieces and from a file, and the transform
 * that maps one triangle onto another. The CRC functions are called directly, while the transform
 * is fetched from zrklib.dll by ordinal. A CRC result can be passed back as the next start value,
 * which the split test relies on.
 */
#include <gtest/gtest.h>
#include <math.h>
#include "qvt_support.h"
#include "zrkint.h"

namespace {

TEST(Crc32, TableAndKnownValues)
{
  DWORD t[256];
  ZRKI_CRC_BuildTable(t);
  EXPECT_EQ(0x77073096u, t[1]);
  EXPECT_EQ(0xEDB88320u, t[128]);
  EXPECT_EQ(0x2D02EF8Du, t[255]);
  // The start value is used and returned without inversion. The usual CRC-32 needs 0xFFFFFFFF as
  // the start and a complement of the result, as in the 0x352441C2 check.
  EXPECT_EQ(0xCA6598D0u, ZRKI_CRC_ProcessBuffer(t, 0, "abc", 3));
  EXPECT_EQ(0xCA6598D0u, ZRKI_CRC_ProcessBuffer(NULL, 0, "abc", 3)) << "own table";
  EXPECT_EQ(0x352441C2u, ~ZRKI_CRC_ProcessBuffer(t, 0xFFFFFFFFu, "abc", 3));
  EXPECT_EQ(0x12345678u, ZRKI_CRC_ProcessBuffer(t, 0x12345678u, "abc", 0));
}

TEST(Crc32, SplitEqualsWhole)
{
  std::string data;
  for (int i = 0; i < 1000; i++)
    data += (char)(i * 7 + 3);
  DWORD whole = ZRKI_CRC_ProcessBuffer(NULL, 0, data.data(), (DWORD)data.size());
  // Cuts at 0 and 1000 leave one piece empty, which must hand the running value through unchanged.
  for (size_t cut : {0u, 1u, 255u, 256u, 999u, 1000u}) {
    DWORD a = ZRKI_CRC_ProcessBuffer(NULL, 0, data.data(), (DWORD)cut);
    DWORD b = ZRKI_CRC_ProcessBuffer(NULL, a, data.data() + cut, (DWORD)(data.size() - cut));
    EXPECT_EQ(whole, b) << "cut at " << cut;
  }
  qvt::TempDir dir;
  std::string f = dir.file("crc.bin");
  ASSERT_TRUE(qvt::WriteFileBytes(f, data));
  EXPECT_EQ(whole, ZRKI_CRC_ProcessFile(f.c_str()));
  EXPECT_EQ(0u, ZRKI_CRC_ProcessFile(dir.file("missing.bin").c_str()));
}

TEST(TriangleTransform, CornersAndCentroid)
{
  typedef void (*TransformFn)(double, double, double *, double *, const double *, const double *);
  HMODULE lib = LoadLibraryA("zrklib.dll");
  ASSERT_TRUE(lib != NULL);
  TransformFn tf = (TransformFn)GetProcAddress(lib, MAKEINTRESOURCEA(900));
  ASSERT_TRUE(tf != NULL);
  static const double tris[][2][6] = {
    {{0, 0, 10, 0, 0, 10}, {5, 5, 25, 5, 5, 45}},
    {{1, 1, 1, 9, 7, 2}, {0, 0, 3, 1, 1, 4}},   /* vertical first edge: x1 == x0 */
    {{-3, 2, 4, 5, 1, -6}, {10, 10, 12, 20, 30, 11}},
  };
  for (const auto &t : tris) {
    const double *s = t[0], *d = t[1];
    double ox, oy;
    for (int k = 0; k < 3; k++) {
      tf(s[2 * k], s[2 * k + 1], &ox, &oy, s, d);
      EXPECT_NEAR(d[2 * k], ox, 1e-9) << "corner " << k;
      EXPECT_NEAR(d[2 * k + 1], oy, 1e-9) << "corner " << k;
    }
    // An affine map keeps averages, so centroid must go to centroid.
    tf((s[0] + s[2] + s[4]) / 3, (s[1] + s[3] + s[5]) / 3, &ox, &oy, s, d);
    EXPECT_NEAR((d[0] + d[2] + d[4]) / 3, ox, 1e-9);
    EXPECT_NEAR((d[1] + d[3] + d[5]) / 3, oy, 1e-9);
  }
  FreeLibrary(lib);
}

}  // namespace
