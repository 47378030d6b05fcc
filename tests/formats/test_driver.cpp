/* The format driver that the tests and the benchmark read and write through */
#include <gtest/gtest.h>
#include "qvt_support.h"
#include "qvglobals.h"
#include "fmt.h"
#include "fmtio.h"
#include "fmtdriver.h"

namespace {

// Saves a small BMP, then runs jobs through qvt::FmtRun and checks the status, the messages, the
// size read and the compression of the file written. FmtDriverInit comes first, before the save
// that makes the input. Status 0 is success, 1 a failed read, 2 a failed write and 3 an unknown
// type.
TEST(FormatDriver, Jobs)
{
  qvt::TempDir dir;
  qvt::FmtDriverInit(hInst);
  // x / 3 gives runs of three equal pixels, something for run-length coding to work on.
  HDIB src = qvt::MakeDib(20, 6, 8, qvt::GreyPalette(256), [](int x, int y) { return (uint32_t)(x / 3 + y); });
  ASSERT_TRUE(FMT_SaveByType(dir.file("in.bmp").c_str(), src, 1, 0, 8, FMT_TypeIndexBMP));
  GlobalFree(src);
  ASSERT_TRUE(qvt::WriteFileBytes(dir.file("bad.bmp"), "BM not a bitmap at all, too short"));

  static const struct {
    const char *what;
    const char *in, *inType, *out, *outType;
    int bits, compressed;
    int status;
    const char *message;       /* "" = none */
    DWORD outCompression;      /* of the file written */
  } cases[] = {
    {"BMP to RLE by name, compression preset", "in.bmp", "", "out.rle", "", 0, -1, 0, "", BI_RLE8},
    {"named types", "in.bmp", "bmp", "out.xyz", "dib", 0, 0, 0, "", BI_RGB},
    {"named types, compression asked", "in.bmp", "BMP", "out.xyz", "DIB", 0, 1, 0, "", BI_RLE8},
    {"read only", "in.bmp", "", "", "", 0, -1, 0, "", 0},
    {"unknown type", "in.bmp", "QQQ", "", "", 0, -1, 3, "no such file type", 0},
    {"damaged input", "bad.bmp", "", "out.bmp", "", 0, -1, 1, "Error, not a Legitimate DIB File!", 0},
    {"type without a writer", "in.bmp", "", "out.clp", "", 0, -1, 2, "", 0},
  };
  for (const auto &c : cases) {
    qvt::FmtJob job;
    job.in = dir.file(c.in);
    job.inType = c.inType;
    job.out = *c.out ? dir.file(c.out) : "";
    job.outType = c.outType;
    job.bits = c.bits;
    job.compressed = c.compressed;
    qvt::FmtResult r = qvt::FmtRun(job);
    EXPECT_EQ(c.status, r.status) << c.what;
    if (*c.message) {
      ASSERT_EQ(1u, r.messages.size()) << c.what;
      EXPECT_EQ(c.message, r.messages[0]) << c.what;
    } else {
      EXPECT_TRUE(r.messages.empty()) << c.what << ": " << (r.messages.empty() ? "" : r.messages[0]);
    }
    if (c.status == 0 && *c.out) {
      std::string bytes = qvt::ReadFileBytes(job.out);
      ASSERT_GE(bytes.size(), 54u) << c.what;
      // biCompression lies 16 bytes into the info header, which follows the 14-byte file header:
      // 14 + 16 = 30. The check for 54 bytes above covers both headers.
      EXPECT_EQ(c.outCompression, FMT_LE32((const BYTE *)bytes.data() + 30)) << c.what;
      // Two cases write out.xyz; deleting it keeps the second from passing on the file of the
      // first.
      DeleteFileA(job.out.c_str());
    }
    // With status 2 the picture was read before the write failed, so its size and depth are still
    // reported.
    if (c.status == 0 || c.status == 2) {
      EXPECT_EQ(20, r.width) << c.what;
      EXPECT_EQ(8, r.bits) << c.what;
    }
  }
}

}  // namespace
