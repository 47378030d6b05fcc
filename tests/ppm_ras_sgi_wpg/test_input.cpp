/* What the four readers share: a file that cannot be opened fails without a message, and an
   empty file fails with the type's own message naming its extension. */
#include <gtest/gtest.h>
#include "cb_support.h"
#include "fmt.h"

namespace {

TEST(CodecInput, MissingAndEmptyFiles)
{
  static const struct {
    const char *type;
    int *index;
  } cases[] = {
    {"PPM", &FMT_TypeIndexPPM},
    {"RGB", &FMT_TypeIndexRGB},
    {"RAS", &FMT_TypeIndexRAS},
    {"WPG", &FMT_TypeIndexWPG},
  };
  qvt::TempDir dir;
  for (const auto &c : cases) {
    cb::Outcome o = cb::Load(*c.index, dir.file("missing.bin"));
    EXPECT_FALSE(o.ok) << c.type;
    EXPECT_EQ(NULL, o.dib) << c.type;
    EXPECT_EQ("", o.boxText()) << c.type << ": a file that cannot be opened shows nothing";
    o = cb::LoadBytes(*c.index, dir, "");
    EXPECT_FALSE(o.ok) << c.type;
    EXPECT_EQ(std::string("Not a legal ") + c.type + " file", o.boxText()) << c.type;
  }
}

static BOOL StopNow(void) { return FALSE; }

TEST(CodecInput, StopByTheBackgroundPump)
{
  /* the RGB and RAS readers stop when the pump says so, without a message; the PPM and WPG
     readers do not ask it */
  static const struct {
    const char *type;
    int *index;
    const char *fixture;
    bool stops;
  } cases[] = {
    {"PPM", &FMT_TypeIndexPPM, "im_p6.ppm", false},
    {"RGB", &FMT_TypeIndexRGB, "im_noisy_rgb_rle.sgi", true},
    {"RAS", &FMT_TypeIndexRAS, "im_noisy_8.ras", true},
  };
  ZRK_EVT_StartBackground(StopNow);
  for (const auto &c : cases) {
    cb::Outcome o = cb::Load(*c.index, qvt::FixturePath(c.fixture));
    EXPECT_EQ(!c.stops, o.ok != 0) << c.type;
    EXPECT_EQ(!c.stops, o.dib != NULL) << c.type;
    EXPECT_EQ("", o.boxText()) << c.type;
    cb::Free(o);
  }
  qvt::TempDir dir;
  std::string wpg = qvt::Bytes({0xFF, 'W', 'P', 'C', 16, 0, 0, 0, 1, 0x16, 1, 0, 0, 0, 0, 0,
                               0x0B, 12, 1, 0, 1, 0, 8, 0, 75, 0, 75, 0, 1, 4, 0x10, 0});
  cb::Outcome o = cb::LoadBytes(FMT_TypeIndexWPG, dir, wpg);
  EXPECT_TRUE(o.ok) << "WPG: " << o.boxText();
  cb::Free(o);
  ZRK_EVT_StopBackground();
}

}  // namespace
