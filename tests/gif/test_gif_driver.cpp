/* GIF through the format driver: the load road with its load-information window, and the
   save road, as the program's menus take them. */
#include "gif_test.h"
#include "fmtdriver.h"

using namespace giftest;

namespace {

// Loads each fixture through qvt::FmtRun while saving it to a temporary directory, then loads the
// saved copy and expects the same bits and colour indices. FmtDriverInit comes before the first
// run, and both images are freed here.
TEST(GifDriver, ReadWriteReadBack)
{
  static const char *const names[] = {"im89_bw", "im87_12col", "im89_interlaced", "im89_frames"};
  qvt::FmtDriverInit(GetModuleHandleA(NULL));
  qvt::TempDir dir;
  for (const char *name : names) {
    qvt::FmtJob job;
    job.in = qvt::FixturePath(std::string(name) + ".gif");
    job.out = dir.file(std::string(name) + ".gif");
    qvt::FmtResult first = qvt::FmtRun(job, true);
    ASSERT_EQ(0, first.status) << name << ": " << (first.messages.empty() ? "" : first.messages[0]);
    // The text after the check is evaluated only when it fails, which is when the list holds a
    // first message to show.
    EXPECT_TRUE(first.messages.empty()) << name << ": " << first.messages[0];
    qvt::FmtJob again;
    again.in = job.out;
    qvt::FmtResult second = qvt::FmtRun(again, true);
    ASSERT_EQ(0, second.status) << name;
    EXPECT_EQ(first.bits, second.bits) << name;
    EXPECT_EQ(Indices(first.image), Indices(second.image)) << name;
    EXPECT_EQ(qvt::ReadFileBytes(qvt::FixturePath(std::string(name) + ".rgb")).size(),
              (size_t)second.width * second.height * 3) << name;
    GlobalFree(first.image);
    GlobalFree(second.image);
  }
}

}  // namespace
