/*
 * Drives the thermometer window, the transport bar, the bitmap button, the group box and the
 * drop-list filter through real windows, then checks screen pixels, window state and the commands
 * they send. Thermometer tests run on the shared MDI frame, while the others use a Parent whose
 * window procedure stores each WM_COMMAND in g_commands. That list is global, so it is cleared
 * before each step that counts its entries. Pixel checks need a visible window whose painting is
 * finished, hence the UpdateWindow and Pump calls before them.
 */
#include "imw_harness.h"
#include "thermo.h"
#include <vector>

namespace {

using imwt::Frame;
using imwt::Pump;
using imwt::ScreenPixel;

/* A top-level test parent that records the WM_COMMANDs its controls send. */
std::vector<std::pair<WPARAM, LPARAM>> g_commands;

// Keeps wParam and lParam unaltered, so a test can check how a control packs its id and code.
// Returning 0 ends the command here; everything else gets default handling.
LRESULT CALLBACK ParentProc(HWND h, UINT m, WPARAM wp, LPARAM lp)
{
  if (m == WM_COMMAND) {
    g_commands.push_back({wp, lp});
    return 0;
  }
  return DefWindowProcA(h, m, wp, lp);
}

/* One parent for the whole run (destroying a top-level window costs seconds under Wine
   without a window manager); each Parent object resizes it and destroys its children. */
struct Parent {
  // The first object registers the control classes and creates the window, which starts out
  // hidden; SWP_SHOWWINDOW shows it on that and each later use. The size passed to CreateWindowA
  // counts only once, so SetWindowPos applies the size that this test asked for.
  Parent(int w = 320, int h = 120)
  {
    static HWND s_parent;
    if (!s_parent) {
      WNDCLASSA wc;
      memset(&wc, 0, sizeof(wc));
      wc.lpfnWndProc = ParentProc;
      wc.hInstance = hInst;
      wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
      wc.lpszClassName = "ImwTestParent";
      RegisterClassA(&wc);
      VC_RegisterClasses();
      BMP_RegisterClass();
      GRP_RegisterClass();
      s_parent = CreateWindowA("ImwTestParent", "controls", WS_POPUP | WS_CLIPCHILDREN, 40, 40,
                               w, h, NULL, NULL, hInst, NULL);
    }
    hwnd = s_parent;
    SetWindowPos(hwnd, HWND_TOP, 40, 40, w, h, SWP_SHOWWINDOW);
    UpdateWindow(hwnd);
    // Drops commands left over from an earlier test, as the list outlives each Parent.
    g_commands.clear();
    Pump();
  }
  ~Parent()
  {
    HWND c;
    // Destroying a child takes it out of the parent's chain, so asking for the first child again
    // gives the next one, until none is left. Walking on from a destroyed handle would not work.
    while ((c = GetWindow(hwnd, GW_CHILD)) != NULL)
      DestroyWindow(c);
    Pump();
  }
  HWND hwnd;
};

bool IsRed(COLORREF c) { return c == RGB(255, 0, 0); }

TEST(Thermometer, BarFollowsPositions)
{
  Frame f;
  LONG base = GetDialogBaseUnits();
  RECT gauge = {9, 22, 141, 44};
  // The gauge is given in dialog units and becomes pixels through the base units of the system
  // font, so the sample points below follow the font in use. The bar is the gauge less a one-pixel
  // frame on each side.
  TRM_MapDlgRect(&gauge, LOWORD(base), HIWORD(base));
  RECT bar = gauge;
  InflateRect(&bar, -1, -1);
  int w = bar.right - bar.left;
  int y = (bar.top + bar.bottom) / 2;
  // Takes a percentage of the bar's width and reads the pixel at mid-height: with a bar 200 pixels
  // wide, 25 looks 50 pixels from its left edge. Samples stay a few percent away from the expected
  // edge to allow for rounding.
  auto redAt = [&](int fraction100) {
    return IsRed(ScreenPixel(TRM_GetWindow(), bar.left + w * fraction100 / 100, y));
  };

  TRM_Open(f.frame, "Reducing colours");
  HWND t = TRM_GetWindow();
  ASSERT_NE(nullptr, t);
  EXPECT_TRUE(IsWindowVisible(t)) << "shown over our own program";
  char cls[32];
  GetClassNameA(t, cls, sizeof(cls));
  EXPECT_STREQ("ThermoClass", cls);
  char title[32];
  GetWindowTextA(t, title, sizeof(title));
  EXPECT_STREQ("Loading...", title);
  UpdateWindow(t);
  EXPECT_FALSE(redAt(2)) << "no bar at the start";

  TRM_SetRange(0, 100);
  // The rows run in order on one window and build on each other: the last one expects the bar of
  // 50 to remain after a move back to 20. An entry of -1 is an unused slot that the loops skip.
  static const struct { const char *what; int pos; int red[3]; int white[3]; } steps[] = {
    {"25", 25, {2, 23, -1}, {27, 60, -1}},
    {"25 again draws nothing new", 25, {2, 23, -1}, {27, 60, -1}},
    {"50: half the gauge", 50, {2, 48, -1}, {52, 90, -1}},
    {"20 without a repaint still shows 50", 20, {2, 48, -1}, {52, -1, -1}},
  };
  for (const auto &s : steps) {
    TRM_SetPos((WORD)s.pos);
    for (int p : s.red)
      if (p >= 0) {
        EXPECT_TRUE(redAt(p)) << s.what << ": red at " << p << "%";
      }
    for (int p : s.white)
      if (p >= 0) {
        EXPECT_FALSE(redAt(p)) << s.what << ": not red at " << p << "%";
      }
  }
  // Changing the text repaints the whole window, which is what finally shrinks the bar from 50 to
  // 20.
  TRM_SetText("Mapping pixels");
  EXPECT_TRUE(redAt(18)) << "a full repaint shows the bar at 20";
  EXPECT_FALSE(redAt(30));

  /* a position past the maximum fills the gauge and no more */
  TRM_SetRange(0, 100);
  // Half as much again as the maximum. The samples lie just inside the full bar, outside the gauge
  // and on the last column of its frame, so both a short bar and an overrun would show.
  TRM_SetPos(150);
  EXPECT_TRUE(redAt(98));
  EXPECT_FALSE(IsRed(ScreenPixel(t, gauge.right + 4, y))) << "nothing red beyond the gauge";
  EXPECT_FALSE(IsRed(ScreenPixel(t, gauge.right - 1, y))) << "the gauge's frame stays";

  /* a position at the minimum draws nothing */
  TRM_SetRange(10, 20);
  // Repaints under the new range before a position is set. A lower position does not wipe red that
  // is already drawn, so without this the full bar from the step above could remain.
  TRM_SetText("again");
  TRM_SetPos(10);
  EXPECT_FALSE(redAt(2));
  // With a range of 10 to 20, position 15 is (15 - 10) / (20 - 10), half the gauge, so 48% is red.
  // The minimum counts as zero, not as 10 of 20.
  TRM_SetPos(15);
  EXPECT_TRUE(redAt(48));

  /* opening again replaces the window */
  TRM_Open(f.frame, "second");
  // t still holds the handle from the first TRM_Open, which lets the test see that the old window
  // was destroyed and not just hidden.
  EXPECT_FALSE(IsWindow(t)) << "the first window is gone";
  t = TRM_GetWindow();
  ASSERT_NE(nullptr, t);
  TRM_Close();
  EXPECT_EQ(nullptr, TRM_GetWindow());
  EXPECT_FALSE(IsWindow(t));
  TRM_SetPos(20);          /* no window: nothing happens */
  TRM_SetText("closed");
  TRM_Close();
}

TEST(Thermometer, HiddenUnderAnotherProgram)
{
  Frame f;
  // Frame has just given itself the focus; taking it away is what sets this case apart from the
  // test above, where the window opens visible.
  SetFocus(NULL);
  TRM_Open(f.frame, "busy");
  ASSERT_NE(nullptr, TRM_GetWindow());
  EXPECT_FALSE(IsWindowVisible(TRM_GetWindow())) << "created hidden";
  TRM_SetRange(0, 10);
  TRM_SetPos(5);
  EXPECT_FALSE(IsWindowVisible(TRM_GetWindow())) << "and stays hidden";
  TRM_Close();
}

TEST(TransportBar, LayoutRangeAndNotifications)
{
  Parent p(320, 120);
  ASSERT_TRUE(VC_Create(p.hwnd, 341));
  HWND bar = GetDlgItem(p.hwnd, 341);
  ASSERT_NE(nullptr, bar);
  RECT br;
  GetWindowRect(bar, &br);
  // Converts the rectangle as two points, from screen to parent coordinates, so that it can be
  // compared with the parent's 320 by 120 size.
  MapWindowPoints(NULL, p.hwnd, (POINT *)&br, 2);
  EXPECT_EQ(0, br.left);
  EXPECT_EQ(120 - 26, br.top);
  EXPECT_EQ(320, br.right);
  EXPECT_EQ(120, br.bottom);
  VC_LAYOUT lay;
  // Computes the layout for the size the bar was just found to have; the children must sit exactly
  // where this function puts them.
  VC_LayoutBar(320, 26, &lay);
  static const struct { int id; const RECT *want; } kids[] = {
    {VC_PLAY_ID, &lay.play}, {VC_STOP_ID, &lay.stop}, {VC_SLIDER_ID, &lay.slider}};
  for (const auto &k : kids) {
    HWND c = GetDlgItem(bar, k.id);
    ASSERT_NE(nullptr, c) << "child " << k.id;
    RECT r;
    GetWindowRect(c, &r);
    MapWindowPoints(NULL, bar, (POINT *)&r, 2);
    EXPECT_TRUE(EqualRect(k.want, &r)) << "child " << k.id << " at " << r.left << "," << r.top
                                       << "," << r.right << "," << r.bottom;
    EXPECT_TRUE(GetWindowLongA(c, GWL_STYLE) & WS_TABSTOP) << "child " << k.id;
  }
  HWND slider = GetDlgItem(bar, VC_SLIDER_ID);

  VC_SetRange(bar, 100);
  EXPECT_EQ(100, VC_GetRange(bar));
  // A range of 100 means positions 0 to 99. The slider keeps its maximum in the window word at
  // offset 0 and its position in the one at offset 2.
  EXPECT_EQ(99, (WORD)GetWindowWord(slider, 0)) << "the slider's maximum";
  VC_SetPos(bar, 40);
  EXPECT_EQ(40, VC_GetPos(bar));
  EXPECT_EQ(40, (WORD)GetWindowWord(slider, 2));

  /* the children's notifications become the bar's, with the code in the high word */
  static const struct { int child; WORD low; WORD code; } notes[] = {
    {VC_PLAY_ID, 0, VC_CODE_PLAY}, {VC_STOP_ID, 0, VC_CODE_STOP}, {VC_SLIDER_ID, 33, VC_CODE_SLIDER}};
  for (const auto &n : notes) {
    g_commands.clear();
    // The 99 in the high word is filler that the bar must replace with its own code. The low word
    // matters only for the slider, where 33 is the position to be passed on.
    SendMessageA(bar, WM_COMMAND, MAKEWPARAM(n.child, 0), MAKELONG(n.low, 99));
    ASSERT_EQ(1u, g_commands.size()) << "child " << n.child;
    // Compares the whole wParam, so the high word must be zero as well as the low word being the
    // bar's id.
    EXPECT_EQ(341u, g_commands[0].first) << "child " << n.child;
    EXPECT_EQ(n.code, HIWORD(g_commands[0].second)) << "child " << n.child;
    if (n.child == VC_SLIDER_ID) {
      EXPECT_EQ(n.low, LOWORD(g_commands[0].second));
    }
  }

  /* dragging the slider beyond both ends */
  RECT sc;
  GetClientRect(slider, &sc);
  RECT track;
  VC_SliderTrack(sc.right, sc.bottom, &track);
  int clickX = track.left + (track.right - track.left) / 2;
  g_commands.clear();
  // The moves and the release are queued before the button press is sent, because the press
  // handler reads them itself while it tracks the drag and returns only afterwards. Sent first, it
  // would wait for input that nobody had posted. The cast keeps -100 as a signed 16-bit
  // coordinate.
  PostMessageA(slider, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM((WORD)(short)-100, 5));
  PostMessageA(slider, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(1000, 5));
  PostMessageA(slider, WM_LBUTTONUP, 0, MAKELPARAM(1000, 5));
  SendMessageA(slider, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(clickX, 5));
  EXPECT_EQ(nullptr, GetCapture()) << "the capture is released";
  // The click, the left end and the right end give at least three commands. More are allowed, as
  // only the first, the last and the presence of a zero are checked.
  ASSERT_GE(g_commands.size(), 3u);
  int first = VC_SliderPosFromX(clickX, track.left, track.right, 99);
  EXPECT_EQ(MAKELONG(first, VC_CODE_SLIDER), (DWORD)g_commands.front().second) << "the click";
  bool sawZero = false;
  for (const auto &c : g_commands)
    sawZero = sawZero || LOWORD(c.second) == 0;
  EXPECT_TRUE(sawZero) << "dragged beyond the left end: 0";
  EXPECT_EQ(MAKELONG(99, VC_CODE_SLIDER), (DWORD)g_commands.back().second) << "beyond the right end";
  EXPECT_EQ(99, VC_GetPos(bar));

  /* enabling: play and slider together, stop alone; the glyph greys */
  HWND play = GetDlgItem(bar, VC_PLAY_ID);
  UpdateWindow(bar);
  EXPECT_EQ(RGB(0, 0, 0), ScreenPixel(play, 6, 8)) << "an enabled play glyph is black";
  VC_EnablePlay(bar, FALSE);
  EXPECT_FALSE(IsWindowEnabled(play));
  EXPECT_FALSE(IsWindowEnabled(slider));
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(bar, VC_STOP_ID)));
  // Paints the disabled glyph at once; otherwise the pixel read next could still be the black one.
  UpdateWindow(play);
  EXPECT_EQ(RGB(128, 128, 128), ScreenPixel(play, 6, 8)) << "a disabled one grey";
  VC_EnableStop(bar, FALSE);
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(bar, VC_STOP_ID)));
}

TEST(BitmapButton, PressDragAndRelease)
{
  Parent p;
  HWND b = CreateWindowA("BitmapButton", "CHECK", WS_CHILD | WS_VISIBLE, 10, 10, 24, 24, p.hwnd,
                         (HMENU)1, hInst, NULL);
  ASSERT_NE(nullptr, b);
  UpdateWindow(b);
  EXPECT_EQ(RGB(0, 128, 0), ScreenPixel(b, 7, 13)) << "the check mark, centred";
  EXPECT_EQ(RGB(255, 255, 255), ScreenPixel(b, 2, 2)) << "the raised face's light edge";

  // nMoves says how many entries of moves count; the rest are zero and are not posted. notes is
  // the number of commands expected, which depends on where the button is released and not on
  // whether the mouse left it in between.
  static const struct {
    const char *what; POINT moves[3]; int nMoves; POINT up; size_t notes;
  } cases[] = {
    {"press and release inside", {}, 0, {5, 5}, 1},
    {"drag out and release outside", {{100, 100}}, 1, {100, 100}, 0},
    {"drag out and back in", {{100, 100}, {5, 6}}, 2, {5, 6}, 1},
  };
  for (const auto &c : cases) {
    g_commands.clear();
    for (int i = 0; i < c.nMoves; i++)
      PostMessageA(b, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(c.moves[i].x, c.moves[i].y));
    // As with the slider, moves and release must be waiting before the press is sent, since the
    // button tracks the mouse inside its press handler.
    PostMessageA(b, WM_LBUTTONUP, 0, MAKELPARAM(c.up.x, c.up.y));
    SendMessageA(b, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    Pump();
    EXPECT_EQ(c.notes, g_commands.size()) << c.what;
    // The release outside sends no command, so there is no first entry to look at.
    if (!g_commands.empty()) {
      EXPECT_EQ(1u, g_commands[0].first) << c.what;
      EXPECT_EQ(0, g_commands[0].second) << c.what;
    }
    EXPECT_EQ(nullptr, GetCapture()) << c.what;
    EXPECT_EQ(RGB(255, 255, 255), ScreenPixel(b, 2, 2)) << c.what << ": back to the normal face";
  }
  g_commands.clear();
  SendMessageA(b, WM_CHAR, 13, 0);
  Pump();
  ASSERT_EQ(1u, g_commands.size()) << "Enter";
  EXPECT_EQ((WPARAM)IDOK, g_commands[0].first);
}

TEST(GroupBox, EtchedFrame)
{
  Parent p;
  HWND g = CreateWindowA("GroupBox", "Files", WS_CHILD | WS_VISIBLE, 10, 10, 100, 60, p.hwnd,
                         (HMENU)5, hInst, NULL);
  ASSERT_NE(nullptr, g);
  UpdateWindow(g);
  // The control is 100 by 60, so its last column is 99 and its last row 59. The inner lines lie
  // two pixels further in, at column 2 and row 57, with light and shadow swapped against the outer
  // ones.
  static const struct { const char *what; int x, y; COLORREF c; } px[] = {
    {"outer light top", 50, 0, RGB(255, 255, 255)},
    {"outer light left", 0, 30, RGB(255, 255, 255)},
    {"outer shadow bottom", 50, 59, RGB(128, 128, 128)},
    {"outer shadow right", 99, 30, RGB(128, 128, 128)},
    {"inner shadow left", 2, 30, RGB(128, 128, 128)},
    {"inner light bottom", 50, 57, RGB(255, 255, 255)},
    {"face", 50, 40, RGB(192, 192, 192)},
  };
  for (const auto &c : px)
    EXPECT_EQ(c.c, ScreenPixel(g, c.x, c.y)) << c.what;
}

/* ---- drop-list filter ---- */

/* A combo box with the filter's id in the test parent, which plays the dialog */
struct ComboDialog {
  // Adds six items, "a" to "f". A high word of 1 in the item data marks an item as disabled;
  // ordinary items carry 7 in the low word, which shows that nonzero data alone does not mark one.
  ComboDialog(HWND parent, const std::vector<int> &disabled)
  {
    dialog = parent;
    combo = CreateWindowA("combobox", "", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | WS_VSCROLL,
                          10, 10, 150, 150, dialog, (HMENU)(INT_PTR)MAI_FILTER_COMBO_ID, hInst, NULL);
    for (int i = 0; i < 6; i++) {
      char t[8] = {(char)('a' + i), 0};
      SendMessageA(combo, CB_ADDSTRING, 0, (LPARAM)t);
      bool off = false;
      for (int d : disabled)
        off = off || d == i;
      SendMessageA(combo, CB_SETITEMDATA, i, off ? MAKELONG(0, 1) : MAKELONG(7, 0));
    }
    SendMessageA(combo, CB_SETCURSEL, 1, 0);
    COMBOBOXINFO info;
    memset(&info, 0, sizeof(info));
    // GetComboBoxInfo fails unless cbSize holds the structure's size, and the list's handle would
    // then stay NULL. The drop-down list is a window of its own, so its handle has to be fetched
    // this way.
    info.cbSize = sizeof(info);
    GetComboBoxInfo(combo, &info);
    list = info.hwndList;
  }
  ~ComboDialog() { DestroyWindow(combo); Pump(); }
  HWND dialog, combo, list;
};

TEST(DropListFilter, SkipsMarkedItems)
{
  Parent p(200, 200);
  // start is the selected item and want the one after the key. With 2 and 3 marked, Down from 1
  // tries 2, then 3, and stops at 4; with 2 to 5 marked nothing is left below, so the selection
  // stays at 1.
  static const struct { const char *what; std::vector<int> disabled; int start; UINT key; int want; } cases[] = {
    {"Down over 2 and 3 lands on 4", {2, 3}, 1, VK_DOWN, 4},
    {"Down with 2 to the end marked does nothing", {2, 3, 4, 5}, 1, VK_DOWN, 1},
    {"Up over 3 and 2 lands on 1", {2, 3}, 4, VK_UP, 1},
    {"Down onto an unmarked item", {3}, 1, VK_DOWN, 2},
  };
  for (const auto &c : cases) {
    ComboDialog d(p.hwnd, c.disabled);
    ASSERT_NE(nullptr, d.list) << c.what;
    SendMessageA(d.combo, CB_SETCURSEL, c.start, 0);
    MAI_HookCombo(d.combo);
    EXPECT_EQ((LONG_PTR)MAI_NewLComboProc, GetWindowLongPtrA(d.list, GWLP_WNDPROC)) << c.what;
    EXPECT_EQ((LONG_PTR)MAI_NewComboProc, GetWindowLongPtrA(d.combo, GWLP_WNDPROC)) << c.what;
    SendMessageA(d.combo, CB_SHOWDROPDOWN, TRUE, 0);
    // Sets the start in the list itself once it is open, because the key goes straight to the list
    // window and moves on from the list's own selection.
    SendMessageA(d.list, LB_SETCURSEL, c.start, 0);
    SendMessageA(d.list, WM_KEYDOWN, c.key, 0);
    EXPECT_EQ(c.want, (int)SendMessageA(d.list, LB_GETCURSEL, 0, 0)) << c.what;

    /* the mouse does not pick a marked item either */
    RECT ir;
    // While the list is not scrolled, item 0 starts at y = 0, so its bottom edge equals the height
    // of one item.
    SendMessageA(d.list, LB_GETITEMRECT, 0, (LPARAM)&ir);
    int itemH = ir.bottom;
    int top = (int)SendMessageA(d.list, LB_GETTOPINDEX, 0, 0);
    int before = (int)SendMessageA(d.list, LB_GETCURSEL, 0, 0);
    int marked = c.disabled[0];
    // Aims at the middle of the first marked item: with item 2, top index 0 and a height of 16, y
    // is 2 * 16 + 8 = 40.
    SendMessageA(d.list, WM_MOUSEMOVE, 0, MAKELPARAM(5, (marked - top) * itemH + itemH / 2));
    EXPECT_EQ(before, (int)SendMessageA(d.list, LB_GETCURSEL, 0, 0)) << c.what << ": mouse over "
                                                                      << marked;
    SendMessageA(d.combo, CB_SHOWDROPDOWN, FALSE, 0);
    // Both window procedures must be put back while the combo still exists, as the destructor of d
    // destroys it at the end of the round.
    MAI_UnhookCombo(d.combo);
    EXPECT_NE((LONG_PTR)MAI_NewLComboProc, GetWindowLongPtrA(d.list, GWLP_WNDPROC)) << c.what;
    EXPECT_NE((LONG_PTR)MAI_NewComboProc, GetWindowLongPtrA(d.combo, GWLP_WNDPROC)) << c.what;
    // An open list may hold the mouse capture; letting go of it keeps one case from affecting the
    // next.
    ReleaseCapture();
  }
}

}  // namespace
