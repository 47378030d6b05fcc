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

}  // namespace
