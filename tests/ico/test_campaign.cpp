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
#include "qvt_campaign.h"

using namespace icot;

namespace {

TEST(DISABLED_Campaign, MutatedIcons)
{
  qvt::Campaign campaign(20000);
  ASSERT_FALSE(campaign.dir.empty()) << "QVT_CAMPAIGN_DIR names the folder for the current file";
  std::vector<std::string> sources;
  for (const char *name : {"im_1bit.ico", "im_4bit.ico", "im_8bit.ico", "im_32bit.ico",
                           "im_1bit_21x13.ico", "im_4bit_5x3.ico", "im_8bit_7x9.ico",
                           "im_alpha.ico", "im_multi.ico"}) {
    sources.push_back(qvt::ReadFileBytes(qvt::FixturePath(name)));
    ASSERT_GT(sources.back().size(), 22u) << name;
  }
  qvt::Recorder rec(ZRK_ERR_SetErrorMethod);
  /* the image headers lie past the directory: every byte is a field */
  const size_t whole = (size_t)-1;
  qvt::RunReaderCampaign(campaign, sources, whole, [&rec](const std::string &bytes, unsigned &rng) {
    /* mostly the preselected line; sometimes another (the file's images) or Cancel */
    int pick = (int)(qvt::MutNext(rng) % 8);
    int line = pick < 5 ? ICOT_PRESELECT : pick == 5 ? -1 : (int)(qvt::MutNext(rng) % 4);
    Seam seam(line, (int)(qvt::MutNext(rng) % 2));
    qvt::ReaderAnswer a;
    a.said = Decode(bytes, &a.dib, rec);
    a.opened = a.said.compare(0, 4, "open") == 0;
    return a;
  });
}

}  // namespace
