/* The background pump stops a load: the reader gives up without a message and without an
   image; the PICT reader cannot be stopped. */
#include <gtest/gtest.h>
#include "qvt_support.h"
#include "codecs_support.h"
#include "qvglobals.h"
#include "fmt.h"
#include "tga.h"
#include "tif.h"
#include "pcx.h"
#include "pct.h"

namespace {

// The verdict callback takes no arguments, so its count and its limit live here; the test sets
// both before each load.
static int s_calls, s_stopAt;

// Counts before comparing: with s_stopAt 1 the first call already says stop, and with 50 the first
// 49 say go on.
static BOOL CountingVerdict(void)
{
  return ++s_calls < s_stopAt;
}

TEST(Codecs, BackgroundPumpStopsTheLoad)
{
  qvt::TempDir dir;
  qvt::Recorder rec(ZRK_ERR_SetErrorMethod);
  HDIB img = qvt::MakeDib(300, 120, 24, {}, [](int x, int y) { return (uint32_t)(x * 0x010203 + y * 0x030201); });
  ASSERT_TRUE(TGA_Save(dir.file("a.tga").c_str(), img, 1, 1, 24));
  ASSERT_TRUE(TIF_Save(dir.file("a.tif").c_str(), img, 1, 0, 24));
  ASSERT_TRUE(PCX_Save(dir.file("a.pcx").c_str(), img, 1, 1, 24));
  GlobalFree(img);
  static const struct {
    const char *what;
    BOOL (*load)(LPCSTR, HDIB *);
    const char *file;
    int stopAt;
    BOOL loads;
  } cases[] = {
    {"TGA, at the first row", TGA_Load, "a.tga", 1, FALSE},
    {"TGA, at row 50", TGA_Load, "a.tga", 50, FALSE},
    {"TIFF, at the first row", TIF_Load, "a.tif", 1, FALSE},
    {"TIFF, inside a strip", TIF_Load, "a.tif", 3, FALSE},
    {"TIFF, late", TIF_Load, "a.tif", 100, FALSE},
    {"PCX, at the first row", PCX_Load, "a.pcx", 1, FALSE},
    {"PCX, at row 100", PCX_Load, "a.pcx", 100, FALSE},
    {"PICT goes on", PCT_Load, "pct_rgb.pct", 1, TRUE},
  };
  for (const auto &c : cases) {
    rec.clear();
    s_calls = 0;
    s_stopAt = c.stopAt;
    // The PICT file is a fixture, while the other three formats read the files saved above.
    std::string path = c.load == PCT_Load ? qvt::FixturePath(c.file) : dir.file(c.file);
    cta::DibHolder dib;
    // The pump runs only around the load, so s_calls counts that reader's calls alone.
    ZRK_EVT_StartBackground(CountingVerdict);
    BOOL ok = c.load(path.c_str(), &dib.h);
    ZRK_EVT_StopBackground();
    EXPECT_EQ(c.loads, ok) << c.what;
    EXPECT_EQ(c.loads, dib.h != NULL) << c.what;
    EXPECT_TRUE(rec.boxes.empty()) << c.what << ": " << rec.last();
    // A stopped reader must have asked up to the stopping call. The PICT reader must have asked at
    // least once and carried on despite the answer.
    EXPECT_GE(s_calls, c.loads ? 1 : c.stopAt) << c.what << ": the pump was asked";
  }
}

}  // namespace
