/*
 * Checks functions that only calculate: scroll positions and ranges, window fitting, control
 * rectangles, drop-list key steps and thermometer bars. No window is made; the tests are mainly
 * tables whose rows go one by one through a function. Many rows sit at limits such as zero ranges,
 * values past either end and rounding, so a changed number here means a changed rule for the
 * windows and controls.
 */
#include <gtest/gtest.h>
#include "imagewnd.h"
#include "controls.h"
#include "thermo.h"

namespace {

// Lines step by 10 and pages by the page size. The function gets no range, so it does not limit
// the result: 500 + 300 gives 800. End scroll and top return the current position.
TEST(ImageWindowArithmetic, ScrollTargets)
{
  static const struct { const char *what; int code, pos, page, thumb, want; } cases[] = {
    {"line up", SB_LINEUP, 50, 300, 0, 40},
    {"line down", SB_LINEDOWN, 50, 300, 0, 60},
    {"page up", SB_PAGEUP, 500, 300, 0, 200},
    {"page down", SB_PAGEDOWN, 500, 300, 0, 800},
    {"thumb position", SB_THUMBPOSITION, 5, 300, 40000, 40000},
    {"thumb track", SB_THUMBTRACK, 5, 300, 77, MAI_SCROLL_NONE},
    {"end scroll", SB_ENDSCROLL, 5, 300, 77, 5},
    {"top", SB_TOP, 5, 300, 77, 5},
  };
  for (const auto &c : cases)
    EXPECT_EQ(c.want, MAI_ScrollTarget(c.code, c.pos, c.page, c.thumb)) << c.what;
}

// The message holds just 16 bits of the position. If they match the low 16 bits of the bar's
// tracking position, that wider number is used: 70000 & 0xFFFF = 4464 matches 70000. If not, the
// message's word counts, read as unsigned.
TEST(ImageWindowArithmetic, ThumbPosition)
{
  static const struct { const char *what; WORD word; int track, want; } cases[] = {
    {"small", 120, 120, 120},
    {"above 32767 is not negative", 40000, 40000, 40000},
    {"above 65535 from the bar's tracking position", (WORD)(70000 & 0xFFFF), 70000, 70000},
    {"a message that does not match the bar", 500, 12, 500},
    {"a message above 32767 that does not match", 40000, 0, 40000},
  };
  for (const auto &c : cases)
    EXPECT_EQ(c.want, MAI_ThumbPosition(c.word, c.track)) << c.what;
}

TEST(ImageWindowArithmetic, ScrollBarPlans)
{
  /* bars 16 wide / high; client 300 x 200 without bars unless said */
  static const struct {
    const char *what;
    int imgW, imgH, cw, ch, hasH, hasV, xs, ys, oldMaxH, oldMaxV;
    // dx and dy are the old position minus the new one. With 500 x 190 in 300 x 200, the
    // horizontal bar leaves 184 rows, too few for 190, so a vertical bar follows, and the ranges
    // are 500 - 284 = 216 and 190 - 184 = 6. A position inside the new range stays; otherwise it
    // drops by the loss of range, but not below 0: 300 - (300 - 100) = 100.
    int showH, showV, rangeH, rangeV, xs2, ys2, dx, dy;
  } cases[] = {
    {"smaller than the client", 100, 80, 300, 200, 0, 0, 0, 0, 0, 0,
     0, 0, 0, 0, 0, 0, 0, 0},
    {"exactly the client", 300, 200, 300, 200, 0, 0, 0, 0, 0, 0,
     0, 0, 0, 0, 0, 0, 0, 0},
    {"wider: horizontal bar only", 500, 100, 300, 200, 0, 0, 0, 0, 0, 0,
     1, 0, 200, 0, 0, 0, 0, 0},
    {"wider and the bar cuts the height: both bars", 500, 190, 300, 200, 0, 0, 0, 0, 0, 0,
     1, 1, 216, 6, 0, 0, 0, 0},
    {"both bigger: ranges beside the other bar", 600, 500, 300, 200, 0, 0, 0, 0, 0, 0,
     1, 1, 316, 316, 0, 0, 0, 0},
    {"bars shown now count as client room", 600, 500, 284, 184, 1, 1, 0, 0, 316, 316,
     1, 1, 316, 316, 0, 0, 0, 0},
    {"bars no longer needed, scrolled: view back to 0", 250, 150, 284, 184, 1, 1, 40, 30, 300, 300,
     0, 0, 0, 0, 0, 0, 40, 30},
    {"shrunk while scrolled to the far right", 400, 100, 300, 200, 1, 0, 300, 0, 300, 0,
     1, 0, 100, 0, 100, 0, 200, 0},
    {"shrunk by more than the scroll: never past 0", 400, 100, 300, 200, 1, 0, 150, 0, 300, 0,
     1, 0, 100, 0, 0, 0, 150, 0},
    {"shrunk but the view stays inside the image", 400, 100, 300, 200, 1, 0, 20, 0, 300, 0,
     1, 0, 100, 0, 20, 0, 0, 0},
  };
  for (const auto &c : cases) {
    MAI_SCROLLIN in = {c.imgW, c.imgH, c.cw, c.ch, c.hasH, c.hasV, 16, 16, c.xs, c.ys,
                       c.oldMaxH, c.oldMaxV};
    MAI_SCROLLPLAN p;
    // Filled with junk so that a field the planner fails to set cannot pass as 0.
    memset(&p, 0x55, sizeof(p));
    MAI_PlanScrollBars(&in, &p);
    EXPECT_EQ(c.showH, p.showH) << c.what;
    EXPECT_EQ(c.showV, p.showV) << c.what;
    if (c.showH) { EXPECT_EQ(c.rangeH, p.rangeH) << c.what; }
    if (c.showV) { EXPECT_EQ(c.rangeV, p.rangeV) << c.what; }
    EXPECT_EQ(c.xs2, p.xScroll) << c.what;
    EXPECT_EQ(c.ys2, p.yScroll) << c.what;
    EXPECT_EQ(c.dx, p.dx) << c.what;
    EXPECT_EQ(c.dy, p.dy) << c.what;
  }
}

TEST(ImageWindowArithmetic, FitToImage)
{
  /* frame client 800 x 600, borders 10 x 30, bars 16 */
  static const struct {
    // Without a cut the size is image plus borders, 200 + 10 by 100 + 30. A cut one way adds a bar
    // the other way: 100 + 30 + 16 = 146. At 560 high the borders give 590, which fits, but the
    // bar makes it 606, so it is cut to 600. x and y reduce the room: 800 - 400 = 400.
    const char *what; int imgW, imgH, extra, x, y; int w, h;
  } cases[] = {
    {"fits", 200, 100, 0, 0, 0, 210, 130},
    {"fits with a transport bar", 200, 100, 26, 0, 0, 210, 156},
    {"too wide: cut, and room for the horizontal bar", 1000, 100, 0, 0, 0, 800, 146},
    {"too tall: cut, and room for the vertical bar", 200, 900, 0, 0, 0, 226, 600},
    {"too big both ways", 1000, 900, 0, 0, 0, 800, 600},
    {"placed further in", 500, 300, 0, 400, 350, 400, 250},
    {"the horizontal bar makes it too tall", 1000, 560, 0, 0, 0, 800, 600},
  };
  for (const auto &c : cases) {
    MAI_FITIN in = {800, 600, 10, 30, c.imgW, c.imgH, c.extra, c.x, c.y, 16, 16};
    int w = 0, h = 0;
    MAI_FitWindow(&in, &w, &h);
    EXPECT_EQ(c.w, w) << c.what;
    EXPECT_EQ(c.h, h) << c.what;
  }
}

TEST(ControlGeometry, TransportBarLayout)
{
  // Buttons are squares of the height less 8, with gaps of 4, and the slider ends 4 from the
  // right: at 40 high it starts at 4 + 32 + 4 + 32 + 4 = 76.
  static const struct { int w, h; RECT play, stop, slider; } cases[] = {
    {300, 26, {4, 4, 22, 22}, {26, 4, 44, 22}, {48, 4, 296, 22}},
    {100, 26, {4, 4, 22, 22}, {26, 4, 44, 22}, {48, 4, 96, 22}},
    {200, 40, {4, 4, 36, 36}, {40, 4, 72, 36}, {76, 4, 196, 36}},
  };
  for (const auto &c : cases) {
    VC_LAYOUT lay;
    VC_LayoutBar(c.w, c.h, &lay);
    EXPECT_TRUE(EqualRect(&c.play, &lay.play)) << c.w << "x" << c.h << " play " << lay.play.left
                                               << "," << lay.play.right;
    EXPECT_TRUE(EqualRect(&c.stop, &lay.stop)) << c.w << "x" << c.h << " stop " << lay.stop.left
                                               << "," << lay.stop.right;
    EXPECT_TRUE(EqualRect(&c.slider, &lay.slider)) << c.w << "x" << c.h << " slider "
                                                   << lay.slider.left << "," << lay.slider.right;
  }
  EXPECT_EQ(26, VC_GetHeight());
}

TEST(ControlGeometry, SliderThumbAndTrack)
{
  RECT t;
  VC_SliderTrack(120, 18, &t);
  RECT wantTrack = {6, 6, 114, 12};
  EXPECT_TRUE(EqualRect(&wantTrack, &t)) << t.left << "," << t.top << "," << t.right << "," << t.bottom;
  // The thumb is 6 wide and centred on a point of the track, which runs from 6 to 114: position 3
  // of 9 is 6 + 36 = 42, so 39 to 45.
  static const struct { int pos, max; RECT thumb; } cases[] = {
    {0, 9, {3, 3, 9, 15}},
    {9, 9, {111, 3, 117, 15}},
    {3, 9, {39, 3, 45, 15}},     /* 108 * 3 / 9 = 36 */
    {5, 0, {3, 3, 9, 15}},       /* no maximum: at the start */
  };
  for (const auto &c : cases) {
    RECT r;
    VC_SliderThumb(120, 18, c.pos, c.max, &r);
    EXPECT_TRUE(EqualRect(&c.thumb, &r)) << "pos " << c.pos << " max " << c.max << ": "
                                         << r.left << "," << r.top << "," << r.right << "," << r.bottom;
  }
}

TEST(ControlGeometry, SliderPositionFromMouse)
{
  // Half a step is added before dividing, so the nearest position wins. For 100 pixels and a
  // maximum of 9 that is 5 pixels; at a maximum of 1000 it is 0 in whole numbers, giving 1000 x 50
  // / 100 = 500.
  static const struct { const char *what; int x, left, right, max, want; } cases[] = {
    {"6 right of the track: 9 x 11 / 100", 16, 10, 110, 9, 0},
    {"10 right of the track: 9 x 15 / 100", 20, 10, 110, 9, 1},
    {"at the right end", 110, 10, 110, 9, 9},
    {"beyond the left end", -50, 10, 110, 9, 0},
    {"beyond the right end", 500, 10, 110, 9, 9},
    {"no maximum", 60, 10, 110, 0, 0},
    {"no track width", 60, 10, 10, 9, 0},
    {"large maximum", 60, 10, 110, 1000, 500},
  };
  for (const auto &c : cases)
    EXPECT_EQ(c.want, VC_SliderPosFromX(c.x, c.left, c.right, c.max)) << c.what;
}

TEST(ControlGeometry, ButtonGlyphAndBitmapPlace)
{
  RECT g;
  VC_ButtonGlyph(18, 18, &g);
  RECT want = {4, 4, 12, 12};
  EXPECT_TRUE(EqualRect(&want, &g));
  VC_ButtonGlyph(21, 10, &g);
  RECT want2 = {5, 2, 15, 6};
  EXPECT_TRUE(EqualRect(&want2, &g));
  POINT pt;
  BMP_BitmapOrigin(24, 24, 20, 20, &pt);
  EXPECT_EQ(2, pt.x);
  EXPECT_EQ(2, pt.y);
  // (15 - 20) / 2 is rounded toward zero to -2: a bitmap wider than its area starts outside it.
  BMP_BitmapOrigin(15, 30, 20, 20, &pt);
  EXPECT_EQ(-2, pt.x);
  EXPECT_EQ(5, pt.y);
}

int DisabledFrom(int index, void *ctx)
{
  const int *set = (const int *)ctx;   /* 0-terminated list of disabled items + 1 */
  for (; *set; set++)
    if (*set - 1 == index)
      return 1;
  return 0;
}

TEST(ControlGeometry, DropListKeySteps)
{
  static const int none[] = {0};
  static const int twoThree[] = {3, 4, 0};
  static const int twoToEnd[] = {3, 4, 5, 6, 0};
  static const int first[] = {1, 0};
  static const struct {
    // A number as the result is the item just before the target, so that one more step lands on
    // it: 3 makes Down arrive at 4. MAI_COMBO_SWALLOW means that no enabled item lies that way.
    const char *what; int current, step, count; const int *disabled; int want;
  } cases[] = {
    {"down onto an enabled item", 1, 1, 6, none, MAI_COMBO_PASS},
    {"down past 2 and 3 to 4", 1, 1, 6, twoThree, 3},
    {"up past 3 and 2 to 1", 4, -1, 6, twoThree, 2},
    {"down with 2 to the end disabled", 1, 1, 6, twoToEnd, MAI_COMBO_SWALLOW},
    {"down at the last item", 5, 1, 6, none, MAI_COMBO_SWALLOW},
    {"up at the first item", 0, -1, 6, none, MAI_COMBO_SWALLOW},
    {"up onto a disabled first item", 1, -1, 6, first, MAI_COMBO_SWALLOW},
  };
  for (const auto &c : cases)
    EXPECT_EQ(c.want, MAI_ComboKeyStep(c.current, c.step, c.count, DisabledFrom,
                                       (void *)c.disabled)) << c.what;
}

TEST(ThermometerArithmetic, BarAndUnits)
{
  // The bar ends at left + width x (pos - min) / (max - min), with pos held within the range: 10 +
  // 100 x 5 / 10 = 60. A zero range must give an empty bar, not a division by zero.
  static const struct { const char *what; int pos, min, max, right; } cases[] = {
    {"half", 50, 0, 100, 60},
    {"full", 100, 0, 100, 110},
    {"at the minimum", 0, 0, 100, 10},
    {"past the maximum is held at a full bar", 150, 0, 100, 110},
    {"below the minimum draws nothing", 5, 10, 20, 10},
    {"zero range", 10, 10, 10, 10},
    {"offset range", 15, 10, 20, 60},
    {"u16 range", 65535, 0, 65535, 110},
  };
  for (const auto &c : cases)
    EXPECT_EQ(c.right, TRM_BarRight(10, 100, c.pos, c.min, c.max)) << c.what;

  RECT r = {9, 22, 141, 44};
  // Fractions are cut off: 141 x 6 / 4 is 211.5 and becomes 211.
  TRM_MapDlgRect(&r, 6, 13);
  EXPECT_EQ(13, r.left);    /* 9 * 6 / 4 */
  EXPECT_EQ(35, r.top);     /* 22 * 13 / 8 */
  EXPECT_EQ(211, r.right);  /* 141 * 6 / 4 */
  EXPECT_EQ(71, r.bottom);  /* 44 * 13 / 8 */
}

}  // namespace
