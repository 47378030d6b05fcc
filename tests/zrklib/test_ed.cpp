/* The point editor as a real window under Wine: points placed, selected, dragged, deleted and
   cycled with mouse and keyboard messages; zooming; colour picking; the point limit; index
   checks; the notices its parent receives; drawn pixels read back. */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "qvt_support.h"
#include "ed_int.h"
#include "ctl_int.h"

namespace {

// Drives a live editor control with mouse, keyboard and drop messages and judges it from four
// sides: its point list, its internal record, the WM_COMMAND notices its parent gets and the
// pixels on screen. A fixture shares one parent window across the suite and gives each test a
// fresh editor. The parent's window procedure and a recording message box append to two static
// vectors, which SetUp empties; tests clear the notices again before a step whose messages they
// count. Slots number the placed points from 0, while point counts and point blocks also include
// four corners in front.
struct Notice { WPARAM wp; LPARAM lp; };
static std::vector<Notice> s_notices;
static std::vector<std::string> s_boxes;

static LRESULT CALLBACK ParentProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
  if (msg == WM_COMMAND) {
    // Both parameters are kept raw, because notices pack a slot, a code or half a handle into
    // different words.
    s_notices.push_back({wp, lp});
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

// Returning IDOK at once keeps an error in the editor from blocking the test on a modal box. Just
// the text is recorded, so tests compare that alone.
static int WINAPI RecordBox(HWND, LPCSTR text, LPCSTR, UINT)
{
  s_boxes.push_back(text);
  return IDOK;
}

const int kId = 55;
const int kClientW = 201, kClientH = 121;

/* 0xRRGGBB of the 24-bit test image */
static uint32_t Colour24(int x, int y)
{
  // Each pixel of a 64 x 48 image gets its own colour: 63 * 4 = 252 and 47 * 5 = 235 still fit a
  // byte. Beyond column 63 or row 51 a channel spills into its neighbour, so colour checks must
  // stay inside those limits.
  return ((uint32_t)(x * 4) << 16) | ((uint32_t)(y * 5) << 8) | 0x40;
}

// The parent lives for the whole suite, the editor and its images for one test. Tests reach the
// control through the small helpers here, which send messages synchronously, so the effect can be
// checked as soon as a helper returns.
class Editor : public testing::Test {
protected:
  /* one visible parent for the suite: hiding a top-level window costs Wine a two-second wait */
  static void SetUpTestSuite()
  {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = ParentProc;
    wc.hInstance = GetModuleHandleA(NULL);
    wc.hbrBackground = (HBRUSH)GetStockObject(LTGRAY_BRUSH);
    wc.lpszClassName = "ZrkEdTestParent";
    RegisterClassA(&wc);
    // The window has to be visible for the pixel checks, since GetPixel cannot read from a window
    // that is not on screen.
    parent = CreateWindowA("ZrkEdTestParent", "editor", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300,
                           NULL, NULL, GetModuleHandleA(NULL), NULL);
  }
  static void TearDownTestSuite() { DestroyWindow(parent); }

  void SetUp() override
  {
    ASSERT_TRUE(parent != NULL);
    ZRKI_SetDirectMessageBox(RecordBox);
    ZRKI_RegisterControlClasses();
    // For a child window the menu argument carries the control ID, which comes back in the low
    // word of WPARAM in the notices.
    ed = CreateWindowA(ZRK_EDITOR_CLASS, "", WS_CHILD | WS_VISIBLE, 10, 10, kClientW, kClientH,
                       parent, (HMENU)(INT_PTR)kId, GetModuleHandleA(NULL), NULL);
    ASSERT_TRUE(ed != NULL);
    static const COLORREF six[6] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255),
                                    RGB(255, 255, 0), RGB(255, 0, 255), RGB(0, 255, 255)};
    ZRKI_ED_SetPointColors(ed, six);
    // Emptied after the editor is created and coloured, so that a test counts just the messages it
    // causes itself.
    s_notices.clear();
    s_boxes.clear();
  }
  void TearDown() override
  {
    // The window goes before the images it was given, so that it never outlives a block it may
    // still paint from. The fixture owns those blocks: SetHDib does not take them over, or they
    // would be freed twice here.
    DestroyWindow(ed);
    for (HGLOBAL h : images)
      GlobalFree(h);
    ZRKI_SetDirectMessageBox(NULL);
    /* leave no Shift held over editors */
    s_notices.clear();
  }

  HGLOBAL Image24(int w, int h)
  {
    HGLOBAL d = qvt::MakeDib(w, h, 24, {}, Colour24);
    images.push_back(d);
    return d;
  }
  HGLOBAL Keep(HGLOBAL d) { images.push_back(d); return d; }

  const ZRKEDREC *Rec() { return ZRKI_ED_Rec(ed); }
  void Click(int x, int y, UINT msg = WM_LBUTTONDOWN, WPARAM wp = MK_LBUTTON)
  {
    SendMessageA(ed, msg, wp, MAKELPARAM(x, y));
  }
  void Key(WPARAM vk) { SendMessageA(ed, WM_KEYDOWN, vk, 0); }
  void KeyUp(WPARAM vk) { SendMessageA(ed, WM_KEYUP, vk, 0); }
  // The record is filled with 0xCC first, so a refused index shows as untouched bytes: x then
  // reads 0xCCCCCCCC.
  ZRKEDPOINT Point(int i)
  {
    ZRKEDPOINT p;
    memset(&p, 0xCC, sizeof(p));
    ZRKI_ED_GetPoint(ed, i, &p);
    return p;
  }
  // Appends in the next free slot and leaves the new point selected; after two calls the selection
  // is slot 1. Tests rely on this where they do not select a point themselves.
  void Add(LONG x, LONG y)
  {
    ZRKEDPOINT p = {};
    p.flags = ZRK_EDPT_GROUP;
    p.x = x;
    p.y = y;
    ZRKI_ED_NewPoint(ed, &p);
  }
  COLORREF Pixel(int x, int y)
  {
    // Forces a pending repaint first; without it the read could return the picture from before the
    // last change.
    UpdateWindow(ed);
    HDC dc = GetDC(ed);
    COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(ed, dc);
    return c;
  }
  // Going through DWORD keeps a 64-bit LPARAM zero-extended. MAKELONG yields a signed LONG, so a
  // high word with its top bit set would otherwise fill the upper half with ones and the
  // comparison would fail.
  static LPARAM Lp(WORD lo, WORD hi) { return (LPARAM)(DWORD)MAKELONG(lo, hi); }

  static HWND parent;
  HWND ed = NULL;
  std::vector<HGLOBAL> images;
};
HWND Editor::parent;

TEST_F(Editor, PlacesPointsWithTheMouse)
{
  ZRKI_ED_SetHDib(ed, Image24(64, 48), NULL);
  ZRKI_ED_SetEditMode(ed, ZRK_EDMODE_ADD);
  EXPECT_EQ(4, ZRKI_ED_GetPointCount(ed)) << "the four corners only";

  static const struct { const char *name; int cx, cy; LONG x, y; } clicks[] = {
    {"inside", 11, 21, 11, 21},
    {"past the image: last column and row", 150, 100, 63, 47},
    {"on the right edge", 63, 5, 63, 5},
  };
  // Each click fills slot i, so the count after it is the four corners plus i + 1 points, that is
  // 5 + i. Slots 0 to 2 stay in place for the handle checks below.
  for (int i = 0; i < 3; i++) {
    s_notices.clear();
    Click(clicks[i].cx, clicks[i].cy);
    ASSERT_EQ(5 + i, ZRKI_ED_GetPointCount(ed)) << clicks[i].name;
    ZRKEDPOINT p = Point(i);
    EXPECT_EQ(clicks[i].x, p.x) << clicks[i].name;
    EXPECT_EQ(clicks[i].y, p.y) << clicks[i].name;
    EXPECT_EQ(ZRK_EDPT_GROUP, p.flags) << clicks[i].name;
    EXPECT_EQ(155, p.attr4);
    EXPECT_EQ(155, p.attr5);
    EXPECT_EQ(0, p.reserved2);
    EXPECT_EQ(0, p.reserved6);
    EXPECT_EQ(i, Rec()->sel) << "a new point is selected";
    ASSERT_EQ(1u, s_notices.size()) << clicks[i].name;
    EXPECT_EQ((WPARAM)kId, s_notices[0].wp);
    // The low word names the slot and the high word the edit mode that acted on it.
    EXPECT_EQ(Lp((WORD)i, ZRK_EDMODE_ADD), s_notices[0].lp) << clicks[i].name;
  }
  /* handles: the selected one in colour 0, the others (colour group, not moved) in 4 */
  POINT c0 = ZRKI_ED_HandleCentre(11, 21, 0, 0, 0), c2 = ZRKI_ED_HandleCentre(63, 5, 0, 0, 0);
  // Slot 0 lost the selection to the later clicks. Its handle is centred at (12, 22), one client
  // pixel right of and below the image position, and shows entry 4 of the colours set in SetUp,
  // magenta.
  EXPECT_EQ(RGB(255, 0, 255), Pixel(c0.x, c0.y)) << "unselected handle";
  EXPECT_EQ(RGB(255, 0, 0), Pixel(c2.x, c2.y)) << "selected handle";
  // The square spans centre - 3 to centre + 2, so the offset -3 is its first column and +3 lies
  // just outside.
  EXPECT_EQ(RGB(255, 0, 0), Pixel(c2.x - 3, c2.y - 3)) << "6 x 6 from centre - 3";
  EXPECT_NE(RGB(255, 0, 0), Pixel(c2.x + 3, c2.y)) << "6 x 6 from centre - 3";

  /* with the buttons swapped a left click still adds */
  ZRKI_ED_SetSwapLR(ed, TRUE);
  Click(30, 30);
  EXPECT_EQ(8, ZRKI_ED_GetPointCount(ed));
  // The right button adds as well while swapped, taking the count from 7 over 8 to 9.
  Click(31, 30, WM_RBUTTONDOWN, MK_RBUTTON);
  EXPECT_EQ(9, ZRKI_ED_GetPointCount(ed));
}

TEST_F(Editor, CornersComeBeforeThePoints)
{
  ZRKI_ED_SetHDib(ed, Image24(100, 50), NULL);
  Add(5, 6);
  WORD w = 0, h = 0;
  ZRKI_ED_GetDimension(ed, &w, &h);
  EXPECT_EQ(100, w);
  EXPECT_EQ(50, h);
  ZRKEDPOINT block[5];
  // The 0xAB fill shows which bytes GetPoints writes: x and y of the corner records, but not their
  // flags.
  memset(block, 0xAB, sizeof(block));
  ASSERT_EQ(5, ZRKI_ED_GetPointCount(ed));
  ZRKI_ED_GetPoints(ed, block);
  // Corners use the last valid column and row, 100 - 1 = 99 and 50 - 1 = 49, in the order top
  // left, top right, bottom left, bottom right.
  static const struct { LONG x, y; } corners[4] = {{0, 0}, {99, 0}, {0, 49}, {99, 49}};
  for (int k = 0; k < 4; k++) {
    EXPECT_EQ(corners[k].x, block[k].x) << "corner " << k;
    EXPECT_EQ(corners[k].y, block[k].y) << "corner " << k;
    EXPECT_EQ(0xABAB, block[k].flags) << "the corners' other bytes stay as they were";
  }
  EXPECT_EQ(5, block[4].x);
  EXPECT_EQ(6, block[4].y);
  EXPECT_EQ(ZRK_EDPT_GROUP, block[4].flags);
}

// The rows build on each other: point 0 starts each drag where the previous one left it, and the
// selection made by the first drag lasts through the later ones. Reordering the table changes the
// expected results.
TEST_F(Editor, SelectsAndDragsClampedAtTheEdge)
{
  ZRKI_ED_SetHDib(ed, Image24(64, 48), NULL);
  Add(10, 10);
  Add(30, 20);
  ASSERT_EQ(1, Rec()->sel);
  ZRKI_ED_SetNotifyMove(ed, TRUE);
  ZRKI_ED_SetEditMode(ed, ZRK_EDMODE_MOVE);
  POINT c = ZRKI_ED_HandleCentre(10, 10, 0, 0, 0);

  struct Move { int x, y; };
  static const struct {
    const char *name; std::vector<Move> moves; LONG x, y; int dragNotices;
  } drags[] = {
    {"past the right and bottom edges", {{40, 30}, {180, 110}}, 63, 47, 2},
    {"off the left and top (16-bit negatives)", {{-5, -5}}, 0, 0, 1},
    {"back inside", {{20, 25}}, 20, 25, 1},
    {"no movement", {}, 20, 25, 0},
  };
  for (const auto &d : drags) {
    s_notices.clear();
    // The moves are posted before the button goes down because the click handler reads them from
    // the queue itself and returns when the drag ends. Messages posted after Click would come too
    // late to be part of the drag.
    for (const auto &m : d.moves)
      PostMessageA(ed, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(m.x, m.y));
    // The button release has to be the last message queued, since it ends the drag. Its position
    // (0, 0) must not move the point, as the unchanged result of the row without moves shows.
    PostMessageA(ed, WM_LBUTTONUP, 0, MAKELPARAM(0, 0));
    ZRKEDPOINT before = Point(0);
    // The handle is looked up anew each round, because the previous drag moved the point.
    c = ZRKI_ED_HandleCentre(before.x, before.y, 0, 0, 0);
    Click(c.x, c.y);
    ZRKEDPOINT p = Point(0);
    EXPECT_EQ(d.x, p.x) << d.name;
    EXPECT_EQ(d.y, p.y) << d.name;
    EXPECT_EQ(0, p.flags & ZRK_EDPT_DELETED) << d.name << ": the drag mark is gone";
    EXPECT_EQ(0, Rec()->sel) << d.name;
    EXPECT_NE(ed, GetCapture()) << d.name << ": capture released";
    int moved = 0, selects = 0;
    for (const auto &n : s_notices) {
      // A move notice carries its code in the low word and the low half of the window handle in
      // the high word, the reverse of a select notice, whose code is in the high word.
      if (n.lp == Lp(ZRK_EDN_MOVED, LOWORD((ULONG_PTR)ed)))
        moved++;
      else if (n.lp == Lp(0, ZRK_EDN_SELECT))
        selects++;
    }
    EXPECT_EQ(d.dragNotices, moved) << d.name;
    // Slot 1 was selected by the second Add, so the first drag has to select slot 0 and report it;
    // later drags find it selected already.
    EXPECT_EQ(&d == &drags[0] ? 1 : 0, selects) << d.name << ": only an unselected point is selected";
  }
  EXPECT_EQ(ZRK_EDPT_GROUP | ZRK_EDPT_MOVED, Point(0).flags);

  /* a right click takes the selected point to the click first */
  s_notices.clear();
  // A right click runs a drag too, so its release is queued first. No move is needed: the point
  // jumps to (41, 31) on the button press and reports that as a move.
  PostMessageA(ed, WM_RBUTTONUP, 0, 0);
  Click(41, 31, WM_RBUTTONDOWN, MK_RBUTTON);
  EXPECT_EQ(41, Point(0).x);
  EXPECT_EQ(31, Point(0).y);
  ASSERT_FALSE(s_notices.empty());
  EXPECT_EQ(Lp(ZRK_EDN_MOVED, LOWORD((ULONG_PTR)ed)), s_notices[0].lp);

  /* a click on nothing starts no drag */
  s_notices.clear();
  // No release is queued here, so a drag started by mistake would have nothing to end it.
  Click(150, 100);
  EXPECT_TRUE(s_notices.empty());
  EXPECT_NE(ed, GetCapture());

  /* double-clicks on a point and with a selection */
  s_notices.clear();
  c = ZRKI_ED_HandleCentre(30, 20, 0, 0, 0);
  Click(c.x, c.y, WM_LBUTTONDBLCLK);
  // Nothing lies near (5, 5), so the notice falls back to the selection. That it names slot 0 also
  // shows that the double-click on slot 1 reported the point without selecting it.
  Click(5, 5, WM_RBUTTONDBLCLK, MK_RBUTTON);
  ASSERT_EQ(2u, s_notices.size());
  EXPECT_EQ(Lp(ZRK_EDN_DBLCLK, 1), s_notices[0].lp) << "the point hit";
  EXPECT_EQ(Lp(ZRK_EDN_DBLCLK, 0), s_notices[1].lp) << "the selected point";
}

TEST_F(Editor, DeletesAndPassesTheSelectionOn)
{
  ZRKI_ED_SetHDib(ed, Image24(64, 48), NULL);
  Add(10, 10);
  Add(20, 10);
  Add(30, 10);
  ZRKI_ED_SelectPoint(ed, 1);
  ZRKI_ED_SetEditMode(ed, ZRK_EDMODE_DELETE);
  // The point at x = 10, 20 or 30 sits in slot x / 10 - 1, so the column "at" gives both the click
  // position and the slot: 20 is slot 1. Each step starts from the deletions and selection left by
  // the one before.
  static const struct { const char *name; LONG at; LONG selAfter; } steps[] = {
    {"the selected one: selection to the next", 20, 2},
    {"the last visible at the end: to the one before", 30, 0},
    {"the last visible one: no selection", 10, -1},
  };
  for (const auto &s : steps) {
    s_notices.clear();
    ZRKEDPOINT before = Point((int)(s.at / 10 - 1));
    POINT c = ZRKI_ED_HandleCentre(before.x, before.y, 0, 0, 0);
    Click(c.x, c.y);
    EXPECT_TRUE(Point((int)(s.at / 10 - 1)).flags & ZRK_EDPT_DELETED) << s.name;
    EXPECT_EQ(s.selAfter, Rec()->sel) << s.name;
    // One notice per deletion, so the move of the selection to another point is not reported
    // separately.
    ASSERT_EQ(1u, s_notices.size()) << s.name;
    EXPECT_EQ(Lp((WORD)(s.at / 10 - 1), ZRK_EDMODE_DELETE), s_notices[0].lp) << s.name;
  }
  EXPECT_EQ(7, ZRKI_ED_GetPointCount(ed)) << "deleted points keep their slots";

  /* swapped: a left click deletes the selected point, not the one under the click */
  Add(40, 10);   /* slot 3 */
  Add(50, 10);   /* slot 4, selected */
  ZRKI_ED_SetSwapLR(ed, TRUE);
  // The click lands on slot 3 while slot 4 is selected. Slot 4 goes, and as no visible point
  // follows it, the selection falls back to slot 3.
  POINT c = ZRKI_ED_HandleCentre(40, 10, 0, 0, 0);
  Click(c.x, c.y);
  EXPECT_FALSE(Point(3).flags & ZRK_EDPT_DELETED);
  EXPECT_TRUE(Point(4).flags & ZRK_EDPT_DELETED);
  EXPECT_EQ(3, Rec()->sel);
}

TEST_F(Editor, SpaceCyclesAndArrowsNudge)
{
  ZRKI_ED_SetHDib(ed, Image24(64, 48), NULL);
  Add(10, 10);
  Add(20, 10);
  Add(62, 10);
  ZRKI_ED_SelectPoint(ed, 0);
  static const struct { const char *name; bool shift; LONG sel; } spaces[] = {
    {"forward", false, 1}, {"forward", false, 2}, {"wraps to the first", false, 0},
    {"Shift: wraps back to the last", true, 2}, {"Shift: backwards", true, 1},
  };
  for (const auto &s : spaces) {
    s_notices.clear();
    // Sent messages do not change the thread's keyboard state, so the editor has to follow Shift
    // from WM_KEYDOWN and WM_KEYUP. The release after the space key keeps the next row from going
    // backwards.
    if (s.shift)
      Key(VK_SHIFT);
    Key(VK_SPACE);
    if (s.shift)
      KeyUp(VK_SHIFT);
    EXPECT_EQ(s.sel, Rec()->sel) << s.name;
    ASSERT_EQ(1u, s_notices.size()) << s.name;
    EXPECT_EQ(Lp((WORD)s.sel, ZRK_EDN_SELECT), s_notices[0].lp) << s.name;
  }
  ASSERT_EQ(1, Rec()->sel);
  ZRKI_ED_DeletePoint(ed, 1);
  EXPECT_EQ(2, Rec()->sel) << "deleting the selected point passes the selection on";
  Key(VK_SPACE);
  EXPECT_EQ(0, Rec()->sel);
  Key(VK_SPACE);
  EXPECT_EQ(2, Rec()->sel) << "the deleted point is skipped";

  /* arrows move the selected point one pixel, never out of the image */
  ZRKEDPOINT corner = {};
  // Replaces the whole record of slot 0, putting it at (62, 0): one column short of the right edge
  // and on the top row, so both limits are met within a few keys.
  corner.flags = ZRK_EDPT_GROUP;
  corner.x = 62;
  ZRKI_ED_SetPoint(ed, 0, &corner);
  ZRKI_ED_SelectPoint(ed, 0);
  static const struct { WPARAM key; LONG x, y; } keys[] = {
    {VK_RIGHT, 63, 0}, {VK_RIGHT, 63, 0}, {VK_UP, 63, 0}, {VK_DOWN, 63, 1}, {VK_LEFT, 62, 1},
  };
  s_notices.clear();
  for (const auto &k : keys) {
    Key(k.key);
    EXPECT_EQ(k.x, Point(0).x) << "key " << k.key;
    EXPECT_EQ(k.y, Point(0).y) << "key " << k.key;
  }
  EXPECT_TRUE(Point(0).flags & ZRK_EDPT_MOVED);
  EXPECT_TRUE(s_notices.empty()) << "nudging sends nothing";
  EXPECT_EQ(DLGC_WANTARROWS, SendMessageA(ed, WM_GETDLGCODE, 0, 0));
}

TEST_F(Editor, ZoomsInFiveTimesAndBackOut)
{
  ZRKI_ED_SetHDib(ed, Image24(64, 48), NULL);
  ZRKI_ED_SetEditMode(ed, ZRK_EDMODE_ZOOM);
  // Five clicks raise the zoom from 0 to 5; the sixth is refused without a message box and leaves
  // the view as it was.
  for (int i = 1; i <= 6; i++) {
    Click(100, 60);
    // The zoomed copy and the pixels are examined after any pending paint has run.
    UpdateWindow(ed);
    int want = i <= 5 ? i : 5;
    EXPECT_EQ(want, Rec()->zoom) << "click " << i;
    EXPECT_EQ(ZRK_EDVIEW_ZOOMED, Rec()->curView) << "click " << i;
    ASSERT_TRUE(Rec()->view[ZRK_EDVIEW_ZOOMED].hdib != NULL) << "zoomed copy after click " << i;
    EXPECT_EQ(64 << want, Rec()->view[ZRK_EDVIEW_ZOOMED].w);

    /* the picture: client (1, 1) is the image pixel at the scroll position, one image pixel
       is 2^zoom client pixels across and down */
    LONG s = 1L << want;
    // Shifting the scroll position right by the zoom gives the image pixel at the view's top left.
    // At zoom 5 the neighbour to its right starts 32 client pixels on, at x = 33.
    LONG ix = Rec()->view[2].posX >> want, iy = Rec()->view[2].posY >> want;
    static const struct { int dx, dy; } steps[] = {{0, 0}, {1, 0}, {0, 1}};
    for (const auto &st : steps) {
      uint32_t c = Colour24(ix + st.dx, iy + st.dy);
      // The test colour has red in its top byte, a COLORREF in its lowest, so the channels are
      // taken apart and put together again.
      COLORREF shown = RGB((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF);
      EXPECT_EQ(shown, Pixel(1 + st.dx * s, 1 + st.dy * s))
          << "zoom " << want << " image pixel " << ix + st.dx << "," << iy + st.dy;
    }
  }
  EXPECT_TRUE(s_boxes.empty()) << (s_boxes.empty() ? "" : s_boxes[0]);

  /* Shift-click zooms out, by the flag or by the mouse message */
  Key(VK_SHIFT);
  // MK_SHIFT is absent from this click, so the zoom out depends on the key message alone; the loop
  // below uses the mouse flag alone.
  Click(100, 60);
  EXPECT_EQ(4, Rec()->zoom);
  KeyUp(VK_SHIFT);
  // From zoom 4 each click takes one step down to -1. There the image is 32 x 24 and fits the 201
  // x 121 client, so the last click changes nothing.
  static const int outs[] = {3, 2, 1, 0, -1, -1};
  for (int want : outs) {
    Click(100, 60, WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT);
    EXPECT_EQ(want, Rec()->zoom) << "zooming out stops once the reduced image fits";
  }
  UpdateWindow(ed);
  EXPECT_EQ(ZRK_EDVIEW_ZOOMED, Rec()->curView);
  EXPECT_EQ(32, Rec()->view[2].w);
  ASSERT_TRUE(Rec()->view[2].hdib != NULL);
  EXPECT_EQ(32, qvt::DibHeader(Rec()->view[2].hdib).biWidth) << "the reduced copy";
  /* halved: view pixel (1, 1) is column 2 and, counted from the bottom (row 22 of 24 -> 44 of
     48), row 3 from the top */
  uint32_t c = Colour24(2, 3);
  EXPECT_EQ(RGB((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF), Pixel(2, 2));
}

TEST_F(Editor, PicksColoursAtEightTwentyFourAndThirtyTwoBits)
{
  std::vector<RGBQUAD> pal;
  for (int i = 0; i < 256; i++)
    pal.push_back(RGBQUAD{(BYTE)i, (BYTE)(255 - i), (BYTE)(i / 2), 0});
  // At (9, 7) the index is 9 + 21 = 30, whose entry is blue 30, green 225, red 15; the picked
  // value is then 0x0FE11E.
  auto idx = [](int x, int y) { return (uint32_t)((x + y * 3) & 0xFF); };
  static const struct { const char *name; int bits; bool picked; } cases[] = {
    {"8 bits: the palette entry", 8, true},
    {"24 bits: blue, green, red", 24, true},
    {"32 bits: blue, green, red", 32, true},
    {"16 bits: not picked", 16, false},
  };
  for (const auto &c : cases) {
    HGLOBAL img;
    if (c.bits == 8)
      img = Keep(qvt::MakeDib(64, 48, 8, pal, idx));
    else if (c.bits == 16)
      img = Keep(qvt::MakeDib(64, 48, 16, {}, [](int x, int y) { return (uint32_t)(x * 33 + y); }));
    else
      img = Keep(qvt::MakeDib(64, 48, c.bits, {}, [](int x, int y) { return 0x7F000000u | Colour24(x, y); }));
    ZRKI_ED_SetHDib(ed, img, NULL);
    ZRKI_ED_SetEditMode(ed, ZRK_EDMODE_COLOR);
    DWORD before = 0, got = 0;
    // GetColor takes no window, so the picked colour carries over from the previous case. It is
    // read beforehand to tell an unchanged value from a new one.
    ZRKI_ED_GetColor(&before);
    s_notices.clear();
    Click(9, 7);
    ZRKI_ED_GetColor(&got);
    if (!c.picked) {
      EXPECT_TRUE(s_notices.empty()) << c.name;
      EXPECT_EQ(before, got) << c.name << ": the picked colour stays";
      Click(63, 47);
      ZRKI_ED_GetColor(&got);
      EXPECT_EQ(before, got) << c.name << ": the last pixel is not read either";
      EXPECT_TRUE(s_notices.empty()) << c.name;
      continue;
    }
    DWORD want = c.bits == 8 ? (DWORD)(pal[idx(9, 7)].rgbBlue | (pal[idx(9, 7)].rgbGreen << 8) |
                                       (pal[idx(9, 7)].rgbRed << 16))
                             : Colour24(9, 7);
    EXPECT_EQ(want, got) << c.name << std::hex << " got 0x" << got;
    ASSERT_EQ(1u, s_notices.size()) << c.name;
    // With no point placed the selection is -1, which becomes 0xFFFF in the slot word.
    EXPECT_EQ(Lp(0xFFFF, ZRK_EDMODE_COLOR), s_notices[0].lp) << c.name << ": no selection";
    s_notices.clear();
    Click(9, 7, WM_RBUTTONDOWN, MK_RBUTTON);
    ASSERT_EQ(1u, s_notices.size()) << c.name;
    EXPECT_EQ(Lp(0xFFFF, ZRK_EDMODE_COLOR | ZRK_EDN_RIGHT), s_notices[0].lp) << c.name;
  }
  /* outside the view: nothing */
  ZRKI_ED_SetHDib(ed, Image24(20, 10), NULL);
  ZRKI_ED_SetEditMode(ed, ZRK_EDMODE_COLOR);
  s_notices.clear();
  // x = 30 is inside the client area but past the 20-pixel image.
  Click(30, 5);
  EXPECT_TRUE(s_notices.empty());
}

TEST_F(Editor, RefusesThe513thPoint)
{
  ZRKI_ED_SetHDib(ed, Image24(64, 48), NULL);
  for (int i = 0; i < 512; i++)
    Add(i % 64, i / 64);
  // 512 points plus the four corners make 516; i % 64 and i / 64 keep them on 8 rows inside the
  // image.
  EXPECT_EQ(516, ZRKI_ED_GetPointCount(ed)) << "the 512th point is accepted";
  EXPECT_TRUE(s_boxes.empty());
  Add(1, 1);
  ASSERT_EQ(1u, s_boxes.size());
  EXPECT_EQ("Cannot add new point", s_boxes[0]);
  EXPECT_EQ(516, ZRKI_ED_GetPointCount(ed));
  ZRKI_ED_SetEditMode(ed, ZRK_EDMODE_ADD);
  Click(5, 5);
  EXPECT_EQ(2u, s_boxes.size()) << "by the mouse too";
  EXPECT_TRUE(s_notices.empty()) << "no notice for a refused point";
  EXPECT_EQ(516, ZRKI_ED_GetPointCount(ed));
}

TEST_F(Editor, IndexesOutsideThePointsAreRejected)
{
  ZRKI_ED_SetHDib(ed, Image24(64, 48), NULL);
  Add(1, 2);
  Add(3, 4);
  // The values sit on the edges: 2 is the first unused slot, 511 the last one the table can hold
  // and 512 the first past it. For SelectPoint the cast turns -1 and 0x7FFFFFFF both into 65535.
  static const int bad[] = {-1, 2, 511, 512, 600, 0x7FFFFFFF};
  ZRKEDPOINT rec = {};
  rec.x = 9;
  for (int i : bad) {
    ZRKEDPOINT p = Point(i);
    EXPECT_EQ(0xCCCCCCCC, (DWORD)p.x) << "GetPoint " << i << " copies nothing";
    ZRKI_ED_SetPoint(ed, i, &rec);
    ZRKI_ED_DeletePoint(ed, i);
    ZRKI_ED_SelectPoint(ed, (WORD)i);
  }
  EXPECT_EQ(6, ZRKI_ED_GetPointCount(ed));
  EXPECT_EQ(1, Point(0).x);
  EXPECT_EQ(3, Point(1).x);
  EXPECT_EQ(0, Point(1).flags & ZRK_EDPT_DELETED);
  EXPECT_EQ(1, Rec()->sel);
}

TEST_F(Editor, SetPointsClampsCountsAndPicksTheSelection)
{
  ZRKI_ED_SetHDib(ed, Image24(64, 48), NULL);
  std::vector<ZRKEDPOINT> block(600);
  for (size_t i = 0; i < block.size(); i++) {
    block[i].flags = ZRK_EDPT_GROUP;
    block[i].x = (LONG)i;
    block[i].y = 100;   /* past the image: last row */
  }
  // The record count includes the four corners, so anything below 4 still gives 4, and anything
  // above 516 is cut to 516.
  static const struct { WORD n; int count; } counts[] = {
    {0, 4}, {3, 4}, {4, 4}, {6, 6}, {516, 516}, {600, 516}, {0xFFFF, 516},
  };
  for (const auto &c : counts) {
    ZRKI_ED_SetPoints(ed, c.n, block.data());
    EXPECT_EQ(c.count, ZRKI_ED_GetPointCount(ed)) << "record count " << c.n;
  }
  // Slot 100 is record 104 of the block, with x = 104 and y = 100, both outside the 64 x 48 image.
  ZRKEDPOINT p = Point(100);
  EXPECT_EQ(63, p.x) << "values past the image become the last column";
  EXPECT_EQ(47, p.y) << "and the last row";

  /* the selection after a new list */
  static const struct { const char *name; LONG selBefore; WORD n; WORD flags0; LONG selAfter; } sels[] = {
    {"none before: slot 0", -1, 8, ZRK_EDPT_GROUP, 0},
    {"beyond the new count: slot 0", 3, 6, ZRK_EDPT_GROUP, 0},
    {"kept", 1, 8, ZRK_EDPT_GROUP, 1},
    {"slot 0 deleted: none", -1, 8, ZRK_EDPT_DELETED, -1},
    {"empty list: none", 1, 4, ZRK_EDPT_GROUP, -1},
  };
  for (const auto &s : sels) {
    // Ten records give slots 0 to 5 as a common start, so each row can set its own earlier
    // selection.
    ZRKI_ED_SetPoints(ed, 10, block.data());
    if (s.selBefore >= 0)
      ZRKI_ED_SelectPoint(ed, (WORD)s.selBefore);
    else
      ZRKI_ED_DeleteAll(ed, TRUE);
    // Record 4 is slot 0, as the corners take records 0 to 3. It is put back after the call so the
    // next row starts from a visible point.
    block[4].flags = s.flags0;
    ZRKI_ED_SetPoints(ed, s.n, block.data());
    block[4].flags = ZRK_EDPT_GROUP;
    EXPECT_EQ(s.selAfter, Rec()->sel) << s.name;
  }
}

TEST_F(Editor, DroppedFilesNoticeCarriesTheHandle)
{
#ifdef _WIN64
  HANDLE fake = (HANDLE)0x00007FF612345678ull;
#else
  HANDLE fake = (HANDLE)0x12345678u;
#endif
  SendMessageA(ed, WM_DROPFILES, (WPARAM)fake, 0);
  ASSERT_EQ(1u, s_notices.size());
  EXPECT_EQ(kId, LOWORD(s_notices[0].wp));
  EXPECT_EQ(ZRK_EDN_DROP, LOWORD(s_notices[0].lp));
  // The handle 0x...12345678 is split: 0x5678 goes above the code in LPARAM and 0x1234 above the
  // control ID in WPARAM. On 64-bit builds the macro must also bring back the bits above these 32.
  EXPECT_EQ(0x5678, HIWORD((DWORD)s_notices[0].lp)) << "low half of the handle as in the 32-bit layout";
  EXPECT_EQ(0x1234, HIWORD(s_notices[0].wp)) << "its high half";
  EXPECT_EQ((HDROP)fake, ZRK_ED_DROPHANDLE(s_notices[0].wp, s_notices[0].lp));
}

TEST_F(Editor, FittedViewAndFocusFrame)
{
  ZRKI_ED_SetHDib(ed, Image24(64, 48), NULL);
  // The height limits the fit: 121 * 64 / 48 = 161 is within the client width of 201, whereas
  // filling the width would need more than 121 rows.
  EXPECT_EQ(161, Rec()->view[ZRK_EDVIEW_FITTED].w) << "121 x 64 / 48";
  EXPECT_EQ(kClientH, Rec()->view[ZRK_EDVIEW_FITTED].h);
  ZRKI_ED_SetDisplayMode(ed, ZRK_EDVIEW_FITTED);
  EXPECT_EQ(ZRK_EDVIEW_FITTED, Rec()->curView);
  EXPECT_EQ(161, Rec()->drawnW) << "the fitted copy was drawn";
  ZRKI_ED_SetDisplayMode(ed, 7);
  EXPECT_EQ(ZRK_EDVIEW_FITTED, Rec()->curView) << "no such view";

  SetFocus(ed);
  // The frame takes the outermost client pixel, which is why the picture starts at (1, 1).
  EXPECT_EQ(RGB(255, 0, 0), Pixel(0, 0)) << "red frame with the focus";
  SetFocus(parent);
  EXPECT_EQ(RGB(0, 0, 0), Pixel(0, 0)) << "black frame without";

  /* no image: nothing to zoom, pick or fit */
  ZRKI_ED_SetHDib(ed, NULL, NULL);
  EXPECT_EQ(0, Rec()->view[ZRK_EDVIEW_ACTUAL].w);
  ZRKI_ED_SetEditMode(ed, ZRK_EDMODE_ZOOM);
  Click(10, 10);
  EXPECT_EQ(0, Rec()->zoom);
  EXPECT_TRUE(s_boxes.empty());
}

}  // namespace
