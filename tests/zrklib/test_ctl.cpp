/* The library's group box, bitmap button and tooltips: their geometry as tables, and real
   windows under Wine read back by pixel. */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "ctl_int.h"

namespace {

/* ---- pure geometry ---- */

TEST(GroupBoxGeometry, ThermometerFill)
{
  // The fill ends at left + (right - left) x (step + 1) / steps, so step 0 already shows one
  // share: 7 x 1 / 3 rounds down to 2. In the last case 60000 x 65535 is about 3.9 thousand
  // million, past a signed 32-bit int.
  static const struct { const char *name; int left, right, step, steps, want; } cases[] = {
    {"4 of 10 on 100 pixels", 0, 100, 4, 10, 50},
    {"first step fills one step", 0, 100, 0, 10, 10},
    {"last step fills the bar", 0, 100, 9, 10, 100},
    {"bar not at 0", 30, 130, 4, 10, 80},
    {"rounding down", 0, 7, 0, 3, 2},
    {"step count 0 counts as 1", 0, 100, 0, 0, 100},
    {"step past the count stops at the bar end", 10, 110, 12, 10, 110},
    {"wide bar, many steps: no overflow", 0, 60000, 65534, 65535, 60000},
  };
  for (const auto &c : cases)
    EXPECT_EQ(c.want, ZRKI_GRP_FillRight(c.left, c.right, c.step, c.steps))
        << c.name << ": step " << c.step << " of " << c.steps;
}

TEST(GroupBoxGeometry, BarLeft)
{
  // A label width of 0xFFFF asks for the measured width plus 20, here 20 + 40 + 5 = 65. Any other
  // value is taken as it is and the measured width is ignored: 60 + 5 = 65.
  static const struct { const char *name; WORD labelWidth; int measured; WORD gap; int want; } cases[] = {
    {"measured label", 0xFFFF, 40, 5, 65},
    {"given label width", 60, 999, 5, 65},
    {"given width, no gap", 20, 0, 0, 20},
  };
  for (const auto &c : cases)
    EXPECT_EQ(c.want, ZRKI_GRP_BarLeft(c.labelWidth, c.measured, c.gap)) << c.name;
}

TEST(BitmapButtonLogic, NextState)
{
  // The next state is (state + 1) mod count, so a single-state button stays at 0.
  static const struct { WORD state, count, want; } cases[] = {
    {0, 3, 1}, {1, 3, 2}, {2, 3, 0}, {0, 2, 1}, {1, 2, 0},
    {0, 1, 0},
    {0, 0, 0}, {5, 0, 0},   /* a count of 0 counts as 1 instead of dividing by zero */
  };
  for (const auto &c : cases)
    EXPECT_EQ(c.want, ZRKI_BMP_2NextState(c.state, c.count))
        << "state " << c.state << " of " << c.count;
}

TEST(BitmapButtonLogic, BitmapName)
{
  // The name is the title, the state number unless it is 0, then D when disabled. A long title is
  // cut to 24 characters, so the suffix survives whole in the 32-byte buffer.
  static const struct { const char *title; WORD state; BOOL disabled; const char *want; } cases[] = {
    {"X", 0, FALSE, "X"},
    {"X", 1, FALSE, "X1"},
    {"X", 2, TRUE, "X2D"},
    {"PLAY", 0, TRUE, "PLAYD"},
    {"PLAY", 1, TRUE, "PLAY1D"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", 3, TRUE, "ABCDEFGHIJKLMNOPQRSTUVWX3D"},
    {"", 1, FALSE, "1"},
  };
  for (const auto &c : cases) {
    char out[32];
    ZRKI_BMP_2BitmapName(out, sizeof(out), c.title, c.state, c.disabled);
    EXPECT_STREQ(c.want, out) << c.title << " state " << c.state << " disabled " << c.disabled;
  }
}

TEST(TooltipGeometry, ShownPart)
{
  // Only the first line break splits the text; later ones stay in the shown part, and text without
  // a break is shown whole.
  static const struct { const char *text, *want; } cases[] = {
    {"Play the movie\nPlay", "Play"},
    {"Stop", "Stop"},
    {"a\nb\nc", "b\nc"},
    {"\n", ""},
  };
  for (const auto &c : cases)
    EXPECT_STREQ(c.want, ZRKI_TT_ShownPart(c.text)) << c.text;
}

TEST(TooltipGeometry, Placement)
{
  // The tip starts at the control's middle, 16 pixels below its bottom, and is moved back to end 6
  // pixels inside the screen. On a 1280-pixel width the limit is 1274: a 60-pixel tip goes to
  // 1214, and 150 + 1124 just fits.
  static const struct {
    const char *name; RECT control; int tw, th, sw, sh; int x, y;
  } cases[] = {
    {"under the middle of the control", {100, 100, 200, 130}, 50, 14, 1280, 1024, 150, 146},
    {"near the right edge: ends 6 pixels before it", {1200, 100, 1280, 130}, 60, 14, 1280, 1024, 1214, 146},
    {"exactly fits on the right", {100, 100, 200, 130}, 1124, 14, 1280, 1024, 150, 146},
    {"one pixel too wide", {100, 100, 200, 130}, 1125, 14, 1280, 1024, 149, 146},
    {"near the bottom: moved up", {100, 990, 200, 1010}, 50, 14, 1280, 1024, 150, 1004},
    {"bottom fits exactly", {100, 900, 200, 988}, 50, 14, 1280, 1024, 150, 1004},
  };
  for (const auto &c : cases) {
    POINT p = ZRKI_TT_Place(&c.control, c.tw, c.th, c.sw, c.sh);
    EXPECT_EQ(c.x, p.x) << c.name;
    EXPECT_EQ(c.y, p.y) << c.name;
  }
}

/* ---- windows ---- */

struct Notice { WPARAM wp; LPARAM lp; };
// Filled by ParentProc during SendMessage, so the notices are there as soon as the call returns.
// Tests clear it before each message they count.
static std::vector<Notice> s_notices;

static LRESULT CALLBACK ParentProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
  if (msg == WM_COMMAND) {
    s_notices.push_back({wp, lp});
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

/* One visible parent for the whole suite: hiding a top-level window costs Wine a two-second
   wait without a window manager. */
class CtlWindows : public testing::Test {
protected:
  static void SetUpTestSuite()
  {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = ParentProc;
    wc.hInstance = GetModuleHandleA(NULL);
    wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
    wc.lpszClassName = "ZrkTestParent";
    RegisterClassA(&wc);
    parent = CreateWindowA("ZrkTestParent", "controls", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300,
                           NULL, NULL, GetModuleHandleA(NULL), NULL);
  }
  static void TearDownTestSuite() { DestroyWindow(parent); }
  void SetUp() override
  {
    ASSERT_TRUE(parent != NULL);
    /* take the classes back in case a load of the DLL in this process left its own */
    ZRKI_RegisterControlClasses();
    s_notices.clear();
  }

  HWND Child(const char *cls, const char *title, int id, int x, int y, int w, int h)
  {
    // For a child window the menu argument is its id, which the controls send back in their
    // WM_COMMAND notices.
    return CreateWindowA(cls, title, WS_CHILD | WS_VISIBLE, x, y, w, h, parent,
                         (HMENU)(INT_PTR)id, GetModuleHandleA(NULL), NULL);
  }

  static COLORREF Pixel(HWND w, int x, int y)
  {
    // Paints any pending update now; without it GetPixel could read the picture from before the
    // last state change.
    UpdateWindow(w);
    HDC dc = GetDC(w);
    COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(w, dc);
    return c;
  }

  static HWND parent;
};
HWND CtlWindows::parent;

TEST_F(CtlWindows, BitmapButtonCyclesStatesAndNotifies)
{
  // The title "X" is the base of the bitmap names, built by the rule in the BitmapName test.
  HWND b = Child(ZRK_BITMAPBUTTON_CLASS, "X", 77, 10, 10, 32, 32);
  ASSERT_TRUE(b != NULL);
  // With three states, four clicks go 1, 2, 0, 1: the wrap is covered and the button is left in
  // state 1, which the later checks depend on.
  ZRKI_BMP_2SetStates(b, 3);
  EXPECT_EQ(0, ZRKI_BMP_2GetState(b));

  /* X red, X1 green, X2 blue (the bitmaps are 16 x 16, centred in 32 x 32) */
  static const struct { WORD state; COLORREF colour; } steps[] = {
    {1, RGB(0, 255, 0)}, {2, RGB(0, 0, 255)}, {0, RGB(255, 0, 0)}, {1, RGB(0, 255, 0)},
  };
  EXPECT_EQ(RGB(255, 0, 0), Pixel(b, 16, 16)) << "state 0 shows X";
  for (size_t i = 0; i < sizeof(steps) / sizeof(steps[0]); i++) {
    s_notices.clear();
    SendMessageA(b, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    EXPECT_EQ(steps[i].state, ZRKI_BMP_2GetState(b)) << "click " << i + 1;
    EXPECT_EQ(steps[i].colour, Pixel(b, 16, 16)) << "click " << i + 1;
    ASSERT_EQ(1u, s_notices.size()) << "click " << i + 1;
    EXPECT_EQ(77, LOWORD(s_notices[0].wp));
    EXPECT_EQ(WM_LBUTTONDOWN, HIWORD(s_notices[0].wp));
    EXPECT_EQ((LPARAM)steps[i].state, s_notices[0].lp) << "the new state";
  }
  EXPECT_EQ(b, GetFocus()) << "a click takes the focus";

  /* the other mouse messages carry the button window */
  static const UINT others[] = {WM_MOUSEMOVE, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_RBUTTONDOWN, WM_RBUTTONUP};
  for (UINT m : others) {
    s_notices.clear();
    SendMessageA(b, m, 0, MAKELPARAM(5, 5));
    ASSERT_EQ(1u, s_notices.size()) << "message " << m;
    EXPECT_EQ(MAKEWPARAM(77, m), s_notices[0].wp) << "message " << m;
    EXPECT_EQ((LPARAM)b, s_notices[0].lp) << "message " << m;
  }
  EXPECT_EQ(1, ZRKI_BMP_2GetState(b)) << "only the left button steps";

  /* disabled: the "D" bitmaps */
  EnableWindow(b, FALSE);
  EXPECT_EQ(RGB(0x40, 0x40, 0x40), Pixel(b, 16, 16)) << "X1D";
  ZRKI_BMP_2SetState(b, 0);
  EXPECT_EQ(RGB(0x80, 0x80, 0x80), Pixel(b, 16, 16)) << "XD";
  EnableWindow(b, TRUE);
  EXPECT_EQ(RGB(255, 0, 0), Pixel(b, 16, 16)) << "X again when enabled";

  /* a state count of 0 steps like a count of 1 */
  ZRKI_BMP_2SetStates(b, 0);
  SendMessageA(b, WM_LBUTTONDOWN, MK_LBUTTON, 0);
  EXPECT_EQ(0, ZRKI_BMP_2GetState(b));
  DestroyWindow(b);
}

TEST_F(CtlWindows, ThermometerFillsItsShare)
{
  // With a client width of 141 the bar spans x = 40 to 140, 100 pixels, and step 4 of 10 fills 50.
  // With 101 it spans 60 pixels, and step 3 of 7 fills 60 x 4 / 7 = 34, rounded down.
  HINSTANCE self = GetModuleHandleA(NULL);
  /* label width 40, gap 0: the bar runs from x = 40 to the client width less 1 */
  static const struct {
    const char *name; int clientW; WORD steps, step; int filled;
  } cases[] = {
    {"4 of 10 on a 100-pixel bar", 141, 10, 4, 50},
    {"first of 4 on 100 pixels", 141, 4, 0, 25},
    {"last step fills the bar", 141, 10, 9, 100},
    {"3 of 7 on 60 pixels", 101, 7, 3, 34},
    {"step count 0", 141, 0, 0, 100},
  };
  for (const auto &c : cases) {
    HWND box = Child(ZRK_GROUPBOX_CLASS, "", 5, 0, 0, 0, 0);
    ASSERT_TRUE(box != NULL);
    RECT want = {0, 0, c.clientW, 24};
    SetWindowPos(box, NULL, 20, 20, want.right, want.bottom, SWP_NOZORDER);
    UpdateWindow(box);
    // The label width is given, so the bar's position does not depend on the font.
    ZRKI_GRP_StartThermo(self, box, 30003, c.steps, 40, 0);
    ZRKI_GRP_UpdateThermo(box, c.step);
    // No paint is forced after the step, so the fill must already be on the window when
    // ZRKI_GRP_UpdateThermo returns.
    HDC dc = GetDC(box);
    int blue = 0;
    for (int x = 0; x < c.clientW; x++)
      if (GetPixel(dc, x, 12) == RGB(0, 0, 255))
        blue++;
    EXPECT_EQ(RGB(255, 255, 255), GetPixel(dc, 39, 12)) << c.name << ": white line left of the bar";
    EXPECT_EQ(RGB(0, 0, 255), GetPixel(dc, 40, 12)) << c.name << ": the fill starts at the bar";
    ReleaseDC(box, dc);
    EXPECT_EQ(c.filled, blue) << c.name;
    ZRKI_GRP_EndThermo(box);
    DestroyWindow(box);
  }
}

// A group box packs its notices the other way from the bitmap button: wParam is the bare id and
// lParam the mouse message.
TEST_F(CtlWindows, GroupBoxMessageAndNotices)
{
  HWND box = Child(ZRK_GROUPBOX_CLASS, "Title", 9, 10, 10, 200, 60);
  ASSERT_TRUE(box != NULL);
  EXPECT_EQ(0, ZRKI_GRP_GetMsgId(box));
  ZRKI_GRP_SetMsgId(box, GetModuleHandleA(NULL), 30002);
  EXPECT_EQ(30002, ZRKI_GRP_GetMsgId(box));

  static const UINT msgs[] = {WM_MOUSEMOVE, WM_LBUTTONDOWN};
  for (UINT m : msgs) {
    s_notices.clear();
    SendMessageA(box, m, 0, MAKELPARAM(3, 3));
    ASSERT_EQ(1u, s_notices.size()) << "message " << m;
    EXPECT_EQ((WPARAM)9, s_notices[0].wp) << "message " << m;
    EXPECT_EQ((LPARAM)m, s_notices[0].lp) << "message " << m;
  }
  s_notices.clear();
  SendMessageA(box, WM_RBUTTONDOWN, 0, 0);
  EXPECT_TRUE(s_notices.empty()) << "the right button is not reported";
  DestroyWindow(box);
}

TEST_F(CtlWindows, TooltipShowsSecondPartUnderTheControl)
{
  HWND ctl = Child("STATIC", "", 3, 50, 40, 80, 20);
  HWND plain = Child("STATIC", "", 4, 200, 40, 80, 20);
  ASSERT_TRUE(ctl && plain);
  ZRKI_TT_AddTipID(GetModuleHandleA(NULL), ctl, 30001);
  HWND tip = ZRKI_TT_New(parent);
  ASSERT_TRUE(tip != NULL);
  EXPECT_FALSE(IsWindowVisible(tip));
  ZRKI_TT_Enable(tip, TRUE);
  // The tip is tested with its parent active, so activation is set and checked before the first
  // tick.
  SetForegroundWindow(parent);
  SetActiveWindow(parent);
  ASSERT_EQ(parent, GetActiveWindow());

  RECT cr;
  GetWindowRect(ctl, &cr);
  // The ticks below are sent by hand and the cursor is placed in screen coordinates, so the test
  // neither waits for a real timer nor needs mouse messages.
  SetCursorPos(cr.left + 10, cr.top + 10);
  SendMessageA(tip, WM_TIMER, 1, 0);  /* the control becomes the current one */
  EXPECT_FALSE(IsWindowVisible(tip));
  SendMessageA(tip, WM_TIMER, 1, 0);  /* the mouse rests: the tip shows */
  ASSERT_TRUE(IsWindowVisible(tip));

  HDC dc = GetDC(tip);
  // The text must be measured in the tip's own font, or the expected size would not match the
  // window. The old font goes back before the DC is released.
  HGDIOBJ old = SelectObject(dc, ZRKI_TT_Font());
  SIZE sz;
  GetTextExtentPoint32A(dc, "Play", 4, &sz);
  SelectObject(dc, old);
  ReleaseDC(tip, dc);
  RECT tr;
  GetWindowRect(tip, &tr);
  // The tip is the text plus 6 pixels each way. Its place follows the Placement rule: for this
  // control, 50 to 130 across with its bottom at 60, that is x = 90, y = 76.
  EXPECT_EQ(sz.cx + 6, tr.right - tr.left) << "sized to the part after the line break";
  EXPECT_EQ(sz.cy + 6, tr.bottom - tr.top);
  EXPECT_EQ((cr.left + cr.right) / 2, tr.left);
  EXPECT_EQ(cr.bottom + 16, tr.top);

  /* onto a control without a tip: hidden */
  GetWindowRect(plain, &cr);
  SetCursorPos(cr.left + 10, cr.top + 10);
  SendMessageA(tip, WM_TIMER, 1, 0);
  EXPECT_FALSE(IsWindowVisible(tip));

  /* a tip text call changes nothing */
  ZRKI_TT_AddTipText(plain, "ignored");
  // Two ticks are needed here: the first only makes a control current, and a tip would appear on
  // the second.
  SendMessageA(tip, WM_TIMER, 1, 0);
  SendMessageA(tip, WM_TIMER, 1, 0);
  EXPECT_FALSE(IsWindowVisible(tip));

  ZRKI_TT_Delete(tip);
  EXPECT_FALSE(IsWindow(tip));
}

TEST(ControlClasses, RegistrationTakesBackALeftoverClass)
{
  /* a class of the same name left with another procedure, as after an unload */
  HINSTANCE mod = g_zrk.hModule;
  static const char *const names[] = {ZRK_GROUPBOX_CLASS, ZRK_BITMAPBUTTON_CLASS};
  for (const char *n : names) {
    // Windows refuses to unregister a class that is missing or still has windows, so both classes
    // must be registered under this module and earlier tests must have destroyed their controls.
    ASSERT_TRUE(UnregisterClassA(n, mod)) << n;
    WNDCLASSA wc = {};
    wc.style = CS_GLOBALCLASS;
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = mod;
    wc.lpszClassName = n;
    ASSERT_TRUE(RegisterClassA(&wc) != 0) << n;
  }
  ZRKI_RegisterControlClasses();
  // The procedure shows that the class was replaced, not merely found by name. CS_DBLCLKS matters
  // for the button: without it Windows sends no WM_LBUTTONDBLCLK for real clicks, which the notice
  // test cannot show because it sends that message itself.
  static const struct { const char *name; WNDPROC proc; UINT style; } want[] = {
    {ZRK_GROUPBOX_CLASS, GRP_GroupBoxProc, CS_HREDRAW | CS_VREDRAW | CS_GLOBALCLASS},
    {ZRK_BITMAPBUTTON_CLASS, BMP_2BitmapButtonProc, CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS | CS_GLOBALCLASS},
  };
  for (const auto &w : want) {
    WNDCLASSA got = {};
    ASSERT_TRUE(GetClassInfoA(mod, w.name, &got)) << w.name;
    EXPECT_EQ(w.proc, got.lpfnWndProc) << w.name;
    EXPECT_EQ(w.style, got.style) << w.name;
  }
}

TEST(ControlClasses, FontsFollowTheCharacterSet)
{
  // The character set and system type are shared by the whole process, so they are put back at the
  // end and the fonts are made again from them.
  BYTE savedCs = g_zrk.bCharSet;
  int savedOs = g_zrk.osType;
  static const struct { BYTE cs; int os; } cases[] = {{128, ZRK_OS_WINNT}, {0, ZRK_OS_WINNT}, {2, ZRK_OS_WIN32S}};
  for (const auto &c : cases) {
    g_zrk.bCharSet = c.cs;
    g_zrk.osType = c.os;
    // The old font is deleted and the handle cleared, so the font checked below has to be one that
    // ZRKI_RegisterControlClasses made for this character set.
    DeleteObject(g_zrk.hGroupFont);
    g_zrk.hGroupFont = NULL;
    ZRKI_RegisterControlClasses();
    // The tip font is renewed by a finish and a new init, in that order, so that it picks up the
    // changed settings.
    ZRKI_TT_Finish();
    ZRKI_TT_Init();
    LOGFONTA lf;
    ASSERT_TRUE(GetObjectA(g_zrk.hGroupFont, sizeof(lf), &lf)) << "charset " << (int)c.cs;
    EXPECT_EQ(c.cs, lf.lfCharSet) << "group-box font";
    // A positive lfHeight is the cell height, not the character height that a negative value would
    // ask for.
    EXPECT_EQ(14, lf.lfHeight) << "group-box font";
    EXPECT_STREQ(g_zrk.szFontFace, lf.lfFaceName);
    ASSERT_TRUE(GetObjectA(ZRKI_TT_Font(), sizeof(lf), &lf));
    EXPECT_EQ(c.cs, lf.lfCharSet) << "tip font outside the new shells";
    EXPECT_EQ(14, lf.lfHeight) << "tip font";
  }
  g_zrk.bCharSet = savedCs;
  g_zrk.osType = savedOs;
  // Fonts made for the last case must not stay behind for later tests, so both are rebuilt with
  // the restored settings.
  DeleteObject(g_zrk.hGroupFont);
  g_zrk.hGroupFont = NULL;
  ZRKI_RegisterControlClasses();
  ZRKI_TT_Finish();
  ZRKI_TT_Init();
}

}  // namespace
