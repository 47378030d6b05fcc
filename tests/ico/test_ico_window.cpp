/* An icon opened into an image window as File > Open opens it, and the window's picture read
   back from the screen. */
#include "ico_test.h"
#include "../shell/imw_harness.h"
#include "files.h"

using namespace icot;

namespace {

/* Icons come with any plane count in their image header: one that says 0 opens into a window
   that shows its picture, at its own depth and as the 32-bit image the mask makes */
TEST(IcoWindow, ZeroPlanesPaint)
{
  static const COLORREF kQuadrant[4] = {RGB(200, 30, 40), RGB(20, 180, 60), RGB(40, 50, 220),
                                        RGB(240, 230, 20)};
  ImageRecipe r;
  r.width = r.height = 32;
  r.bits = 24;
  r.planes = 0;
  r.pixel = [](int x, int y) -> uint32_t {
    COLORREF c = kQuadrant[(y < 16 ? 0 : 2) + (x < 16 ? 0 : 1)];
    return (uint32_t)GetRValue(c) << 16 | (uint32_t)GetGValue(c) << 8 | GetBValue(c);
  };
  EntryRecipe e;
  e.width = e.height = 32;
  e.image = r.Build();
  qvt::TempDir dir;
  std::string path = dir.file("zero planes.ico");
  ASSERT_TRUE(qvt::WriteFileBytes(path, BuildIcon({e})));
  static const POINT probes[4] = {{4, 4}, {27, 4}, {4, 27}, {27, 27}};
  qvt::Recorder rec(ZRK_ERR_SetErrorMethod);
  for (int flag = 0; flag <= 1; flag++) {
    imwt::Frame f;
    Seam seam(0, flag);
    HWND w = FIL_OpenImage(f.frame, path.c_str(), 0);
    ASSERT_TRUE(w != NULL) << "flag " << flag << ": " << rec.last();
    EXPECT_EQ(1, qvt::DibHeader(IMW_GetHDib(w)).biPlanes) << "flag " << flag;
    RedrawWindow(w, NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    for (int q = 0; q < 4; q++) {
      COLORREF got = imwt::ScreenPixel(w, probes[q].x, probes[q].y);
      EXPECT_EQ(imwt::Hex(kQuadrant[q]), imwt::Hex(got)) << "flag " << flag << ", quadrant " << q;
    }
  }
  EXPECT_TRUE(rec.boxes.empty()) << rec.last();
}

}  // namespace
