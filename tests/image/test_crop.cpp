/* Crop: the kept rectangle at every depth and offset, and the dialog's margin, mark and drag
   rules. */
#include <gtest/gtest.h>
#include "img_test.h"
#include "crop.h"
#include "imgres.h"

using namespace imgt;

// Each source pixel that survives the cut is compared with the pixel it lands on. Left offsets 0
// to 8 put the cut at each bit position of a byte at 1 bit and on both nibbles at 4 bits, and the
// widths end both on and just past byte edges.
TEST(Crop, EveryDepthOffsetAndWidth)
{
  for (int bits : {1, 4, 8, 24, 32})
    for (DWORD left = 0; left <= 8; left++)
      for (DWORD w : {1u, 2u, 3u, 7u, 8u, 9u, 16u, 17u}) {
        const int W = 30, H = 6;
        // The right margin is what left and w leave over: at most 8 + 17 = 25 of the 30 columns
        // are used, so this unsigned subtraction stays at 5 or more.
        DWORD right = W - left - w, top = 2, bottom = 1;
        Raw src = BusyRaw(W, H, bits, (int)left, 0xEE);
        // Five colours at 4 and 8 bits are fewer than the depth allows, so a crop that rounded the
        // table up to 16 or 256 entries would fail the biClrUsed check below.
        std::vector<RGBQUAD> table = bits <= 8 ? Colours(bits == 1 ? 2 : 5) : std::vector<RGBQUAD>();
        BITMAPINFOHEADER bi;
        std::vector<RGBQUAD> t2;
        // The crop leaves its source to the caller: the inner Dib frees it at the end of this
        // statement, and out frees the result.
        Dib out(CRP_CropDIB(Dib(ToDib(src, table)).h, left, right, top, bottom));
        ASSERT_TRUE(out.h != NULL);
        Raw got = FromDib(out.h, &bi, &t2);
        ASSERT_EQ((int)w, got.width);
        ASSERT_EQ(H - 3, got.height);
        for (int y = 0; y < got.height; y++) {
          // Rows are stored bottom-up, so the bottom margin shifts the row index, while the top
          // margin only drops the highest rows. With left 3, pixel 0 of row 0 comes from source
          // pixel 3 of row 1.
          for (DWORD x = 0; x < w; x++)
            ASSERT_EQ(src.at((int)(left + x), (int)bottom + y), got.at((int)x, y))
                << bits << " bits left " << left << " width " << w << " pixel " << x << "," << y;
          EXPECT_TRUE(TailClear(got.row(y), (int)w, bits)) << bits << " bits left " << left << " width " << w;
        }
        /* resolution, colour count and table stay */
        EXPECT_EQ(3780, bi.biXPelsPerMeter);
        EXPECT_EQ(2835, bi.biYPelsPerMeter);
        EXPECT_EQ(table.size(), bi.biClrUsed);
        EXPECT_TRUE(SameTable(table, t2));
        EXPECT_EQ(got.stride * (DWORD)got.height, bi.biSizeImage);
      }
}

TEST(Crop, NothingLeftIsRefused)
{
  // Margins that use up a side exactly (5 + 5 of 10) and margins whose sum overflows: 0xFFFFFFFF +
  // 2 wraps to 1 in 32 bits, which would seem to leave 9 columns. Taken as signed, 0xFFFFFFF0 is
  // -16 and would make the image taller.
  static const struct { DWORD l, r, t, b; } cases[] = {
    {5, 5, 0, 0}, {10, 0, 0, 0}, {0, 0, 4, 0}, {0, 0, 2, 2}, {0xFFFFFFFF, 2, 0, 0}, {0, 0, 0, 0xFFFFFFF0},
  };
  Dib src(ToDib(BusyRaw(10, 4, 24)));
  for (const auto &c : cases) {
    // A new recorder for each case, so that last() cannot return the text of the case before.
    Messages m;
    EXPECT_TRUE(CRP_CropDIB(src.h, c.l, c.r, c.t, c.b) == NULL);
    EXPECT_EQ("Cannot have an image dimension less than or equal to zero", m.last());
  }
  Messages m;
  EXPECT_TRUE(CRP_CropDIB(NULL, 0, 0, 0, 0) == NULL);
  EXPECT_EQ("Image: No image in window, cannot crop", m.last());
}

TEST(Crop, SizeFields)
{
  CRPMARGINS m = {200, 100, 0, 0, 0, 0};
  // 200 - 101 = 99 columns to cut, and the odd one goes to the left margin.
  CRP_SetWidth(&m, 101);
  EXPECT_EQ(50u, m.left);
  EXPECT_EQ(49u, m.right);
  CRP_SetWidth(&m, 300);   /* larger than the image: no cut */
  EXPECT_EQ(0u, m.left);
  EXPECT_EQ(0u, m.right);
  CRP_SetHeight(&m, 0);
  EXPECT_EQ(100u, m.top + m.bottom);
  EXPECT_EQ(50u, m.top);
  // Here the odd row goes to the second side, unlike the width: 3 rows to cut give top 1 and
  // bottom 2.
  CRP_SetHeight(&m, 97);
  EXPECT_EQ(1u, m.top);
  EXPECT_EQ(2u, m.bottom);
}

TEST(Crop, MarginFields)
{
  static const struct { int which; DWORD value; DWORD margin, shown; } cases[] = {
    {CRP_TOP, 10, 10, 80},       /* bottom 10 already */
    {CRP_TOP, 95, 90, 0},        /* past height - bottom: cut back, Height shows 0 */
    {CRP_BOTTOM, 0, 0, 100},
    {CRP_LEFT, 150, 150, 50},
    {CRP_RIGHT, 0xFFFFFFFF, 180, 0},
  };
  for (const auto &c : cases) {
    CRPMARGINS m = {200, 100, 20, 0, 0, 10};
    // The return value is the size left between the two margins of that axis: top 10 beside bottom
    // 10 shows 100 - 20 = 80. Each case starts from left 20 and bottom 10, so one result does not
    // carry into the next.
    DWORD shown = CRP_SetMargin(&m, c.which, c.value);
    DWORD margin = c.which == CRP_TOP ? m.top : c.which == CRP_BOTTOM ? m.bottom : c.which == CRP_LEFT ? m.left : m.right;
    EXPECT_EQ(c.margin, margin) << c.which << " " << c.value;
    EXPECT_EQ(c.shown, shown) << c.which << " " << c.value;
  }
}

TEST(Crop, MarksAndHitTest)
{
  CRPMARGINS m = {200, 100, 20, 30, 10, 40};
  CRPMARKS k;
  // At real size the scroll offsets 5 and 3 are subtracted, and the right and bottom marks lie one
  // pixel further. The fitted view below scales by 100/200 and 50/100 without that extra pixel:
  // (200 - 30) / 2 = 85.
  CRP_MarkPositions(&m, CRP_REALSIZE, 5, 3, 130, 130, &k);
  EXPECT_EQ(15, k.left);
  EXPECT_EQ(200 - 30 - 5 + 1, k.right);
  EXPECT_EQ(7, k.top);
  EXPECT_EQ(100 - 40 - 3 + 1, k.bottom);
  CRP_MarkPositions(&m, CRP_FIT, 0, 0, 100, 50, &k);
  EXPECT_EQ(10, k.left);
  EXPECT_EQ(85, k.right);
  EXPECT_EQ(5, k.top);
  EXPECT_EQ(30, k.bottom);
  // Points may miss a mark by a few pixels, and a corner wins over its two sides: (80, 32) is 5
  // left of and 2 below the corner (85, 30). Inside and away from the marks the rectangle is
  // moved.
  static const struct { int x, y, mode; } hits[] = {
    {10, 5, CRP_DRAG_TOPLEFT}, {85, 5, CRP_DRAG_TOPRIGHT}, {12, 28, CRP_DRAG_BOTTOMLEFT},
    {80, 32, CRP_DRAG_BOTTOMRIGHT}, {12, 18, CRP_DRAG_LEFT}, {84, 18, CRP_DRAG_RIGHT},
    {45, 7, CRP_DRAG_TOP}, {45, 29, CRP_DRAG_BOTTOM}, {45, 17, CRP_DRAG_MOVE},
    {98, 45, CRP_DRAG_NONE}, {50, 48, CRP_DRAG_NONE},
  };
  for (const auto &h : hits)
    EXPECT_EQ(h.mode, CRP_HitTest(&k, h.x, h.y)) << h.x << "," << h.y;
  long ix, iy;
  // The way back from window to image: fitted, 50 of 100 window pixels is column 100 of 200; at
  // real size the scroll offset is added, 50 + 7 = 57.
  CRP_ToImage(&m, CRP_FIT, 0, 0, 100, 50, 50, 25, &ix, &iy);
  EXPECT_EQ(100, ix);
  EXPECT_EQ(50, iy);
  CRP_ToImage(&m, CRP_REALSIZE, 7, 9, 100, 50, 50, 25, &ix, &iy);
  EXPECT_EQ(57, ix);
  EXPECT_EQ(34, iy);
}

TEST(Crop, DragSteps)
{
  static const struct {
    int mode; long x, y;
    DWORD left, right, top, bottom;
  } cases[] = {
    /* start: 200 x 100 with left 20, right 30, top 10, bottom 40 */
    {CRP_DRAG_TOP, 0, 55, 20, 30, 55, 40},
    {CRP_DRAG_TOP, 0, 90, 20, 30, 60, 40},           /* a side may close the rectangle */
    {CRP_DRAG_TOP, 0, -5, 20, 30, 0, 40},
    {CRP_DRAG_BOTTOM, 0, 5, 20, 30, 10, 90},         /* held at the top mark */
    {CRP_DRAG_LEFT, 250, 0, 170, 30, 10, 40},
    {CRP_DRAG_RIGHT, 300, 0, 20, 0, 10, 40},
    {CRP_DRAG_TOPLEFT, 190, 90, 169, 30, 59, 40},    /* a corner keeps one pixel each way */
    {CRP_DRAG_BOTTOMRIGHT, 0, 0, 20, 179, 10, 89},
    {CRP_DRAG_TOPRIGHT, 100, 20, 20, 100, 20, 40},
    {CRP_DRAG_MOVE, 105, 50, 25, 25, 20, 30},        /* from (100, 40): moved by 5, 10 */
    {CRP_DRAG_MOVE, 400, -300, 50, 0, 0, 50},        /* pulled back at the edges */
  };
  for (const auto &c : cases) {
    CRPMARGINS m = {200, 100, 20, 30, 10, 40};
    // Only a move depends on the last position, since it works with the difference. Moving to
    // (400, -300) asks for +300 and -340 but gets +30 and -10, the margins there are, so the
    // rectangle keeps its 150 x 50 pixels.
    long lx = 100, ly = 40;
    CRP_DragStep(&m, c.mode, c.x, c.y, &lx, &ly);
    EXPECT_EQ(c.left, m.left) << "mode " << c.mode << " to " << c.x << "," << c.y;
    EXPECT_EQ(c.right, m.right) << "mode " << c.mode << " to " << c.x << "," << c.y;
    EXPECT_EQ(c.top, m.top) << "mode " << c.mode << " to " << c.x << "," << c.y;
    EXPECT_EQ(c.bottom, m.bottom) << "mode " << c.mode << " to " << c.x << "," << c.y;
  }
  /* a corner after a side closed the rectangle at the edge stays inside the image */
  CRPMARGINS m = {200, 100, 200, 0, 10, 40};
  // With left at 200, keeping one pixel would ask for a right margin of 200 - 200 - 1 = -1, which
  // an unsigned field would hold as a huge number; it has to stop at 0.
  long lx = 0, ly = 0;
  CRP_DragStep(&m, CRP_DRAG_BOTTOMRIGHT, 50, 50, &lx, &ly);
  EXPECT_EQ(0u, m.right);
  EXPECT_LE(m.left + m.right, 200u);
}
