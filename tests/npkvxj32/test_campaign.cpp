/* The mutation campaign over the plug-in's input path, run by hand (it is disabled in the
   suite): mutated JPEG and KVX streams go through the plug-in in-process, whole and in writes
   of random sizes, with the stated length true or missing; a protected stream gets its
   password when asked for it, and a picture that decodes is saved again. Run:
     QVT_CAMPAIGN_DIR=<folder> QVT_CAMPAIGN_COUNT=3000 QVT_CAMPAIGN_SEED=1 \
       npkvxj32_tests.exe --gtest_also_run_disabled_tests --gtest_filter=DISABLED_Campaign.*
   Before each stream its bytes are written to <folder>\current.bin, so a stream that crashes
   or hangs the process is the one left there; a stream that takes over two seconds is kept as
   slow_<n>.bin. A stream that stopped the plug-in becomes a fixture (fixtures/README.md). */
#include <gtest/gtest.h>
#include <stdio.h>
#include "npk_test.h"
#include "qvt_mutate.h"
#include "savepipe.h"

using namespace npkt;

TEST(DISABLED_Campaign, MutatedStreams)
{
  qvt::Campaign campaign(3000);
  ASSERT_FALSE(campaign.dir.empty()) << "QVT_CAMPAIGN_DIR names the folder for the current stream";
  unsigned &rng = campaign.rng;
  std::string jpeg = Fixture("p97.jpg");
  const struct {
    const char *name;
    std::string bytes;
    const char *password;
  } sources[] = {
      {"p97.jpg", jpeg, NULL},
      {"p97_prog.jpg", Fixture("p97_prog.jpg"), NULL},
      {"p97_arith_prog.jpg", Fixture("p97_arith_prog.jpg"), NULL},
      {"p97_grey.jpg", Fixture("p97_grey.jpg"), NULL},
      {"p97_cmyk.jpg", Fixture("p97_cmyk.jpg"), NULL},
      {"p97_cmyk_prog.jpg", Fixture("p97_cmyk_prog.jpg"), NULL},
      {"p97.kx2e", KvxOf(jpeg), NULL},
      {"p97_pw.kx2e", KvxOf(jpeg, "pw12"), "pw12"},
      {"p97_pal.kx2e", KvxOf(jpeg, NULL, 40), NULL},
  };
  for (const auto &s : sources)
    ASSERT_FALSE(s.bytes.empty()) << s.name;
  Browser b;
  Boxes boxes;
  qvt::TempDir saves;
  int ended = 0, failed = 0, slow = 0;
  for (int n = 0; n < campaign.count; n++) {
    const auto &s = sources[qvt::MutNext(rng) % (sizeof(sources) / sizeof(sources[0]))];
    /* most of what a reader checks lies in the first kilobyte: the container, the markers */
    std::string bytes = qvt::Mutate(s.bytes, rng, 1024);
    NPHChunking chunking;
    chunking.chunk = qvt::MutNext(rng) % 3 == 0 ? 0 : 1 + qvt::MutNext(rng) % 900;
    chunking.seed = qvt::MutNext(rng);
    bool known = qvt::MutNext(rng) % 2 == 0;
    ASSERT_TRUE(campaign.Keep("current.bin", bytes));
    DWORD start = GetTickCount();
    NPHInstance *inst = b.Show(bytes, n % 5 == 0 ? NP_FULL : NP_EMBED, chunking, known);
    CStreamImage *image = Browser::Image(inst);
    if (image && s.password && image->Password().Awaited())
      image->SupplyPassword(s.password);
    if (image && image->State() == SS_END) {
      ended++;
      /* the worker's copy of the bytes goes through the codec again */
      static const DWORD outputs[] = {0, KVXN13_TAG_JPEG, KVXN13_TAG_PJPG, KVXN13_TAG_KX2E};
      SaveRequest req;
      req.outputTag = outputs[qvt::MutNext(rng) % 4];
      req.applyRotation = qvt::MutNext(rng) % 2;
      req.degrees = 90;
      std::string path = saves.file("again.out");
      lstrcpynA(req.path, path.c_str(), sizeof(req.path));
      SaveImage(*image, req);
      DeleteFileA(path.c_str());
    } else {
      failed++;
    }
    if (inst)
      b.host.Destroy(inst);
    boxes.boxes.clear();
    DWORD took = GetTickCount() - start;
    if (took > 2000) {
      slow++;
      campaign.Keep("slow", n, bytes);
      printf("stream %d (%s): %lu ms\n", n, s.name, (unsigned long)took);
    }
  }
  printf("%d streams: %d decoded, %d ended otherwise, %d slow\n", campaign.count, ended, failed, slow);
  EXPECT_EQ(0, slow);
}
