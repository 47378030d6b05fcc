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
#include "qvt_support.h"
#include "qvt_campaign.h"
#include "fmtio.h"
#include "pcx.h"

namespace {

TEST(DISABLED_Campaign, MutatedPcxFiles)
{
  qvt::Campaign campaign(20000);
  ASSERT_FALSE(campaign.dir.empty()) << "QVT_CAMPAIGN_DIR names the folder for the current file";
  std::vector<std::string> sources;
  for (const char *name : {"pcx_pal8.pcx", "pcx_rgb24.pcx", "pcx_rgba32.pcx", "pcx_bw1.pcx",
                           "pcx_pal2.pcx", "pcx_pal3.pcx", "pcx_pal4.pcx"}) {
    sources.push_back(qvt::ReadFileBytes(qvt::FixturePath(name)));
    ASSERT_GT(sources.back().size(), 128u) << name;
  }
  qvt::Recorder rec(ZRK_ERR_SetErrorMethod);
  qvt::RunReaderCampaign(campaign, sources, 128, [&rec](const std::string &bytes, unsigned &rng) {
    rec.clear();
    rec.answer = qvt::MutNext(rng) % 2 ? IDYES : IDNO;
    qvt::ReaderAnswer a;
    qvt::Guarded g(bytes);
    FMTCURSOR in;
    FMT_CurInit(&in, g.data(), g.size());
    a.opened = PCX_LoadFromCursor(&in, &a.dib) != FALSE;
    return a;
  });
}

}  // namespace
