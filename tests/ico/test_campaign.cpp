/* The mutation campaign through the icon reader, run by hand (it is disabled in the suite):
   mutated copies of the icon fixtures go through the reader in-process, held against an
   inaccessible page, the dialog answered with a random line and check box. Run:
     QVT_CAMPAIGN_DIR=<folder> QVT_CAMPAIGN_COUNT=200000 QVT_CAMPAIGN_SEED=1 \
       ico_tests.exe --gtest_also_run_disabled_tests --gtest_filter=DISABLED_Campaign.*
   Before each file its bytes are written to <folder>\current.bin, so a file that crashes or
   hangs the process is the one left there; one that takes over two seconds is kept as
   slow_<n>.bin, and one that loads as an image that cannot be read as a DIB of one plane as
   bad_<n>.bin. Such a file becomes a fixture of the damaged-file tests. */
#include "ico_test.h"
#include <stdio.h>
#include "qvt_mutate.h"
#include "dibgeom.h"

using namespace icot;

namespace {

TEST(DISABLED_Campaign, MutatedIcons)
{
  const char *dirText = getenv("QVT_CAMPAIGN_DIR");
  ASSERT_TRUE(dirText && *dirText) << "QVT_CAMPAIGN_DIR names the folder for the current file";
  std::string dir = qvt::BuildPath(dirText);
  int count = qvt::EnvNumber("QVT_CAMPAIGN_COUNT", 20000);
  unsigned rng = (unsigned)qvt::EnvNumber("QVT_CAMPAIGN_SEED", 1);
  std::vector<std::string> sources;
  for (const char *name : {"im_1bit.ico", "im_4bit.ico", "im_8bit.ico", "im_32bit.ico",
                           "im_1bit_21x13.ico", "im_4bit_5x3.ico", "im_8bit_7x9.ico",
                           "im_alpha.ico", "im_multi.ico"}) {
    sources.push_back(qvt::ReadFileBytes(qvt::FixturePath(name)));
    ASSERT_GT(sources.back().size(), 22u) << name;
  }
  qvt::Recorder rec(ZRK_ERR_SetErrorMethod);
  int loaded = 0, refused = 0, slow = 0, bad = 0;
  for (int n = 0; n < count; n++) {
    const std::string &source = sources[qvt::MutNext(rng) % sources.size()];
    /* the image headers lie past the directory: every byte is a field */
    std::string bytes = qvt::Mutate(source, rng, source.size());
    ASSERT_TRUE(qvt::WriteFileBytes(dir + "\\current.bin", bytes));
    /* mostly the preselected line; sometimes another (the file's images) or Cancel */
    int pick = (int)(qvt::MutNext(rng) % 8);
    int line = pick < 5 ? ICOT_PRESELECT : pick == 5 ? -1 : (int)(qvt::MutNext(rng) % 4);
    Seam seam(line, (int)(qvt::MutNext(rng) % 2));
    DWORD start = GetTickCount();
    HDIB dib = NULL;
    std::string result = Decode(bytes, &dib, rec);
    DWORD took = GetTickCount() - start;
    ZRKDIBVIEW v;
    bool good = false, opened = result.compare(0, 4, "open") == 0;
    if (opened && ZRK_DibView(dib, ZRK_DALL, &v)) {
      good = v.bi->biPlanes == 1;
      ZRK_DibEndView(&v);
      loaded++;
    } else if (!opened && !dib) {
      good = true;
      refused++;
    }
    if (!good) {
      bad++;
      qvt::WriteFileBytes(dir + "\\bad_" + std::to_string(n) + ".bin", bytes);
      printf("file %d: %s\n", n, result.c_str());
    }
    if (dib)
      GlobalFree(dib);
    if (took > 2000) {
      slow++;
      qvt::WriteFileBytes(dir + "\\slow_" + std::to_string(n) + ".bin", bytes);
    }
  }
  printf("%d files: %d loaded, %d refused, %d bad, %d slow\n", count, loaded, refused, bad, slow);
  EXPECT_EQ(0, bad);
  EXPECT_EQ(0, slow);
}

}  // namespace
