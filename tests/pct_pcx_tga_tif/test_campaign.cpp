/* The mutation campaign through the PCX reader, run by hand (it is disabled in the suite):
   mutated copies of the PCX fixtures go through the reader in-process, held against an
   inaccessible page, the overrun question answered Yes or No at random. Run:
     QVT_CAMPAIGN_DIR=<folder> QVT_CAMPAIGN_COUNT=200000 QVT_CAMPAIGN_SEED=1 \
       pct_pcx_tga_tif_tests.exe --gtest_also_run_disabled_tests \
       --gtest_filter=DISABLED_Campaign.*
   Before each file its bytes are written to <folder>\current.bin, so a file that crashes or
   hangs the process is the one left there; one that takes over two seconds is kept as
   slow_<n>.bin, and one that loads as an image that cannot be read as a DIB as bad_<n>.bin.
   Such a file becomes a fixture of the damaged-file tests. */
#include <gtest/gtest.h>
#include <stdio.h>
#include "qvt_support.h"
#include "qvt_mutate.h"
#include "dibgeom.h"
#include "fmtio.h"
#include "pcx.h"

namespace {

TEST(DISABLED_Campaign, MutatedPcxFiles)
{
  const char *dirText = getenv("QVT_CAMPAIGN_DIR");
  ASSERT_TRUE(dirText && *dirText) << "QVT_CAMPAIGN_DIR names the folder for the current file";
  std::string dir = qvt::BuildPath(dirText);
  int count = qvt::EnvNumber("QVT_CAMPAIGN_COUNT", 20000);
  unsigned rng = (unsigned)qvt::EnvNumber("QVT_CAMPAIGN_SEED", 1);
  std::vector<std::string> sources;
  for (const char *name : {"pcx_pal8.pcx", "pcx_rgb24.pcx", "pcx_rgba32.pcx", "pcx_bw1.pcx",
                           "pcx_pal2.pcx", "pcx_pal3.pcx", "pcx_pal4.pcx"}) {
    sources.push_back(qvt::ReadFileBytes(qvt::FixturePath(name)));
    ASSERT_GT(sources.back().size(), 128u) << name;
  }
  qvt::Recorder rec(ZRK_ERR_SetErrorMethod);
  int loaded = 0, refused = 0, slow = 0, bad = 0;
  for (int n = 0; n < count; n++) {
    std::string bytes = qvt::Mutate(sources[qvt::MutNext(rng) % sources.size()], rng);
    ASSERT_TRUE(qvt::WriteFileBytes(dir + "\\current.bin", bytes));
    rec.clear();
    rec.answer = qvt::MutNext(rng) % 2 ? IDYES : IDNO;
    DWORD start = GetTickCount();
    HDIB dib = NULL;
    BOOL ok;
    {
      qvt::Guarded g(bytes);
      FMTCURSOR in;
      FMT_CurInit(&in, g.data(), g.size());
      ok = PCX_LoadFromCursor(&in, &dib);
    }
    DWORD took = GetTickCount() - start;
    ZRKDIBVIEW v;
    if (ok && ZRK_DibView(dib, ZRK_DALL, &v)) {
      if (v.bi->biPlanes != 1) {
        bad++;
        qvt::WriteFileBytes(dir + "\\bad_" + std::to_string(n) + ".bin", bytes);
      }
      ZRK_DibEndView(&v);
      loaded++;
    } else if (ok || dib) {
      bad++;
      qvt::WriteFileBytes(dir + "\\bad_" + std::to_string(n) + ".bin", bytes);
    } else {
      refused++;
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
