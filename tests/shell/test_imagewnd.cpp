/*
 * Opens image windows inside a frame window and checks what can be seen of them: fields, scroll
 * bars, focus, menus and the colours of single screen pixels. Much of this rests on a pattern
 * image whose pixels all differ, so one pixel tells which part of the image is in view. The usual
 * path is to set the settings, open an image, send a window message, force the paint and then read
 * fields and pixels. A paint has to finish before a pixel is read.
 */
#include "imw_harness.h"
#include <vector>

namespace {

using imwt::Frame;
using imwt::Pump;
using imwt::ScreenPixel;

/* Four quadrants of a 160 x 120 image (wider than the narrowest window), each in its own
   colour. */
int Quadrant(int x, int y) { return (x >= 80 ? 1 : 0) + (y >= 60 ? 2 : 0); }

// One image depth to paint. Both arrays are indexed by Quadrant(): 0 top left, 1 top right, 2
// bottom left, 3 bottom right. At 1, 4 and 8 bits the values are indexes into table; above that
// table is empty and they hold the colour itself.
struct DepthCase {
  int bits;
  std::vector<RGBQUAD> table;
  uint32_t values[4];     /* the pixel value of each quadrant */
  COLORREF shown[4];      /* what the screen shows */
  // Passed to Near(): 8 for 16-bit images, where a channel has five bits and full red may come
  // back as 248 instead of 255, and 0 for the others.
  int tolerance;
};

std::vector<DepthCase> DepthCases()
{
  std::vector<DepthCase> v;
  // RGBQUAD lists blue first, then green and red, so {128, 0, 0} is the navy that RGB(0, 0, 128)
  // checks for.
  RGBQUAD navy = {128, 0, 0, 0}, yellow = {0, 255, 255, 0};
  v.push_back({1, {navy, yellow}, {0, 1, 1, 0},
               {RGB(0, 0, 128), RGB(255, 255, 0), RGB(255, 255, 0), RGB(0, 0, 128)}, 0});
  std::vector<RGBQUAD> t16(16, RGBQUAD{0, 0, 0, 0});
  t16[1] = {0, 0, 200, 0};
  t16[5] = {0, 200, 0, 0};
  t16[9] = {200, 0, 0, 0};
  t16[13] = {90, 90, 90, 0};
  v.push_back({4, t16, {1, 5, 9, 13},
               {RGB(200, 0, 0), RGB(0, 200, 0), RGB(0, 0, 200), RGB(90, 90, 90)}, 0});
  std::vector<RGBQUAD> t256 = qvt::GreyPalette(256);
  t256[10] = {10, 20, 30, 0};
  t256[60] = {200, 100, 50, 0};
  t256[120] = {0, 255, 0, 0};
  t256[250] = {255, 0, 255, 0};
  v.push_back({8, t256, {10, 60, 120, 250},
               {RGB(30, 20, 10), RGB(50, 100, 200), RGB(0, 255, 0), RGB(255, 0, 255)}, 0});
  // Five bits a channel with red on top: 0x7C00 is bits 10 to 14 and so full red, 0x03E0 green,
  // 0x001F blue.
  v.push_back({16, {}, {0x7C00, 0x03E0, 0x001F, 0x7FFF},
               {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), RGB(255, 255, 255)}, 8});
  // Direct values are written 0xRRGGBB, the reverse of a COLORREF, which keeps red in its low
  // byte.
  v.push_back({24, {}, {0x204080, 0xC08040, 0x10F010, 0xF0F0F0},
               {RGB(0x20, 0x40, 0x80), RGB(0xC0, 0x80, 0x40), RGB(0x10, 0xF0, 0x10),
                RGB(0xF0, 0xF0, 0xF0)}, 0});
  v.push_back({32, {}, {0xFF204080, 0xFFC08040, 0xFF10F010, 0xFFF0F0F0},
               {RGB(0x20, 0x40, 0x80), RGB(0xC0, 0x80, 0x40), RGB(0x10, 0xF0, 0x10),
                RGB(0xF0, 0xF0, 0xF0)}, 0});
  return v;
}

TEST(ImageWindow, PaintsEveryDepth)
{
  // One point in each quadrant, in index order; (159, 119) is the image's last pixel, so the paint
  // must reach both far edges.
  static const POINT probes[4] = {{20, 20}, {100, 20}, {20, 80}, {159, 119}};
  // 0 must give the window a device bitmap and 2 must not; the colours have to be the same both
  // ways.
  for (int screenBitmaps : {0, 2}) {
    for (const DepthCase &c : DepthCases()) {
      Frame f;
      SET_SetValue(SET_screen_bitmaps, screenBitmaps);
      const DepthCase *pc = &c;
      HGLOBAL h = qvt::MakeDib(160, 120, c.bits, c.table, [pc](int x, int y) {
        return pc->values[Quadrant(x, y)];
      });
      HWND w = f.Open(h, c.bits);
      ASSERT_NE(nullptr, w) << c.bits << " bits";
      std::string what = std::to_string(c.bits) + " bits, screen_bitmaps " +
                         std::to_string(screenBitmaps);
      EXPECT_EQ(c.bits, (int)IMW_GetField(w, IMW_BITCOUNT)) << what;
      EXPECT_EQ(screenBitmaps == 0, IMW_GetHBitmap(w) != NULL) << what << ": device bitmap";
      EXPECT_NE(nullptr, IMW_GetHPalette(w)) << what;
      RECT rc;
      GetClientRect(w, &rc);
      EXPECT_EQ(160, rc.right) << what << ": the window fits its image";
      EXPECT_EQ(120, rc.bottom) << what;
      // RDW_UPDATENOW sends the paint before the call returns; without it the screen could still
      // hold old pixels when they are read below.
      RedrawWindow(w, NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
      for (int q = 0; q < 4; q++) {
        COLORREF got = ScreenPixel(w, probes[q].x, probes[q].y);
        EXPECT_TRUE(imwt::Near(c.shown[q], got, c.tolerance))
            << what << " quadrant " << q << ": want " << imwt::Hex(c.shown[q]) << " got "
            << imwt::Hex(got);
      }
      DestroyWindow(w);
    }
  }
}

TEST(ImageWindow, EmptyWindowPaintsBackground)
{
  Frame f;
  imwt::SetLoadInfo(8);
  HWND w = IMW_NewWindow(f.frame);
  ASSERT_NE(nullptr, w);
  RedrawWindow(w, NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  EXPECT_EQ(GetSysColor(COLOR_APPWORKSPACE), ScreenPixel(w, 5, 5));
  LRESULT r = SendMessageA(w, WM_LBUTTONDOWN, 0, MAKELPARAM(5, 5));
  EXPECT_EQ(0, r) << "a left click on an empty window does nothing";
}

/* 600 x 500, every pixel a colour of its own */
COLORREF PatternColour(int x, int y)
{
  // The low bytes go to red and green, and the parts above 255 share blue, so points 256 apart
  // still differ. For (599, 499): red 87, green 243, blue (2 << 4) | 1 = 33. Each coordinate must
  // stay below 4096 for blue to fit its byte.
  return RGB(x & 255, y & 255, ((x >> 8) << 4) | (y >> 8));
}

HGLOBAL PatternImage(int w, int h)
{
  return qvt::MakeDib(w, h, 24, {}, [](int x, int y) {
    COLORREF c = PatternColour(x, y);
    return (uint32_t)(GetRValue(c) << 16 | GetGValue(c) << 8 | GetBValue(c));
  });
}

TEST(ImageWindow, ScrollsWithKeysAndBars)
{
  Frame f(420, 340);
  HWND w = f.Open(PatternImage(600, 500), 24);
  ASSERT_NE(nullptr, w);
  LONG style = GetWindowLongA(w, GWL_STYLE);
  ASSERT_TRUE(style & WS_HSCROLL) << "a cut image gets a horizontal bar";
  ASSERT_TRUE(style & WS_VSCROLL) << "and a vertical one";
  RECT rc;
  GetClientRect(w, &rc);
  int cw = rc.right, ch = rc.bottom;
  int minH, maxH, minV, maxV;
  GetScrollRange(w, SB_HORZ, &minH, &maxH);
  GetScrollRange(w, SB_VERT, &minV, &maxV);
  // The range ends where the last column meets the right edge of the client: a client 380 wide
  // would give 600 - 380 = 220.
  EXPECT_EQ(600 - cw, maxH) << "the horizontal range reaches the last column";
  EXPECT_EQ(500 - ch, maxV) << "the vertical range reaches the last row";

  // Each row starts from the position the previous one left, so their order matters. An arrow key
  // moves 10 pixels, and a y of -1 stands for the client height, which is known only at run time.
  static const struct { const char *what; UINT key; int x, y; } keys[] = {
    {"Down", VK_DOWN, 0, 10},
    {"Right", VK_RIGHT, 10, 10},
    {"Right again", VK_RIGHT, 20, 10},
    {"Left", VK_LEFT, 10, 10},
    {"Up", VK_UP, 10, 0},
    {"Up at the top", VK_UP, 10, 0},
    {"Home does nothing", VK_HOME, 10, 0},
    {"End does nothing", VK_END, 10, 0},
    {"Page Down by the client height", VK_NEXT, 10, -1},
    {"Page Up", VK_PRIOR, 10, 0},
  };
  for (const auto &k : keys) {
    EXPECT_EQ(0, SendMessageA(w, WM_KEYDOWN, k.key, 0)) << k.what;
    int wantY = k.y < 0 ? ch : k.y;
    EXPECT_EQ(k.x, (int)IMW_GetField(w, IMW_XSCROLL)) << k.what;
    EXPECT_EQ(wantY, (int)IMW_GetField(w, IMW_YSCROLL)) << k.what;
    EXPECT_EQ(k.x, GetScrollPos(w, SB_HORZ)) << k.what << ": the bar follows";
    EXPECT_EQ(wantY, GetScrollPos(w, SB_VERT)) << k.what;
    UpdateWindow(w);
    EXPECT_EQ(PatternColour(k.x, wantY), ScreenPixel(w, 0, 0)) << k.what << ": the view";
  }

  /* the box dragged to the ends: the last row and column are in view */
  SendMessageA(w, WM_HSCROLL, MAKEWPARAM(SB_THUMBTRACK, maxH), 0);
  EXPECT_EQ(10, (int)IMW_GetField(w, IMW_XSCROLL)) << "no scrolling while the box is dragged";
  SendMessageA(w, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, maxH), 0);
  SendMessageA(w, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, maxV), 0);
  EXPECT_EQ(maxH, (int)IMW_GetField(w, IMW_XSCROLL));
  EXPECT_EQ(maxV, (int)IMW_GetField(w, IMW_YSCROLL));
  RedrawWindow(w, NULL, NULL, RDW_INVALIDATE | RDW_UPDATENOW);
  // Client column cw - 1 shows image column maxH + cw - 1 = 599, and likewise row 499 at the
  // bottom.
  EXPECT_EQ(PatternColour(599, 499), ScreenPixel(w, cw - 1, ch - 1)) << "bottom-right pixel";
  SendMessageA(w, WM_VSCROLL, MAKEWPARAM(SB_PAGEDOWN, 0), 0);
  EXPECT_EQ(maxV, (int)IMW_GetField(w, IMW_YSCROLL)) << "held at the end of the range";

  /* a left click after a resize by hand fits the window again */
  SetWindowPos(w, NULL, 0, 0, 150, 120, SWP_NOMOVE | SWP_NOZORDER);
  SendMessageA(w, WM_LBUTTONDOWN, 0, MAKELPARAM(3, 3));
  RECT after;
  GetClientRect(w, &after);
  EXPECT_EQ(cw, after.right) << "fitted again within the frame";
  EXPECT_EQ(ch, after.bottom);
}

TEST(ImageWindow, ShiftPageDownScrollsSideways)
{
  Frame f(420, 340);
  HWND w = f.Open(PatternImage(600, 500), 24);
  RECT rc;
  GetClientRect(w, &rc);
  // WM_KEYDOWN does not carry the state of Shift, so the key is really pressed through SendInput;
  // one press and one release are prepared.
  INPUT in[2];
  memset(in, 0, sizeof(in));
  in[0].type = INPUT_KEYBOARD;
  in[0].ki.wVk = VK_SHIFT;
  in[1] = in[0];
  in[1].ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(1, &in[0], sizeof(INPUT));
  Pump();
  // The top bit is set while a key is down, which makes the SHORT negative. Zero or more means the
  // press did not arrive; the release is still sent so that Shift cannot stay down.
  if (GetAsyncKeyState(VK_SHIFT) >= 0) {
    SendInput(1, &in[1], sizeof(INPUT));
    GTEST_SKIP() << "no way to hold Shift here";
  }
  SendMessageA(w, WM_KEYDOWN, VK_NEXT, 0);
  SendInput(1, &in[1], sizeof(INPUT));
  Pump();
  EXPECT_EQ(rc.right, (int)IMW_GetField(w, IMW_XSCROLL)) << "by the client width";
  EXPECT_EQ(0, (int)IMW_GetField(w, IMW_YSCROLL));
}

TEST(ImageWindow, ThumbAbove32767)
{
  Frame f(420, 340);
  // Black down to row 39999 and white from row 40000, so a single pixel tells whether the view got
  // there.
  HGLOBAL h = qvt::MakeDib(16, 41000, 1, {{0, 0, 0, 0}, {255, 255, 255, 0}},
                           [](int, int y) { return (uint32_t)(y >= 40000); });
  HWND w = f.Open(h, 1);
  ASSERT_NE(nullptr, w);
  // The message has 16 bits for the position; 40000 read as a signed word would be -25536.
  SendMessageA(w, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 40000), 0);
  EXPECT_EQ(40000, (int)IMW_GetField(w, IMW_YSCROLL)) << "not read as a negative number";
  EXPECT_EQ(40000, GetScrollPos(w, SB_VERT));
  RedrawWindow(w, NULL, NULL, RDW_INVALIDATE | RDW_UPDATENOW);
  EXPECT_EQ(RGB(255, 255, 255), ScreenPixel(w, 2, 2)) << "the view shows row 40000";
}

TEST(ImageWindow, ShrinkingWhileScrolled)
{
  Frame f(420, 340);
  SET_SetValue(SET_keep_undo, 1);
  HWND w = f.Open(PatternImage(600, 500), 24);
  int mn, maxH;
  GetScrollRange(w, SB_HORZ, &mn, &maxH);
  SendMessageA(w, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, maxH), 0);
  ASSERT_EQ(maxH, (int)IMW_GetField(w, IMW_XSCROLL));
  /* a narrower image: the view moves left by the loss of range, never past 0 */
  IMW_SetHDib(w, PatternImage(500, 500));
  int newMax;
  GetScrollRange(w, SB_HORZ, &mn, &newMax);
  int x = (int)IMW_GetField(w, IMW_XSCROLL);
  EXPECT_GE(x, 0);
  // The range has shrunk under a view that stood at its end, so an unchanged position would lie
  // outside it.
  EXPECT_LE(x, newMax);
  EXPECT_EQ(x, GetScrollPos(w, SB_HORZ));
  /* and a small image takes the bars away and the view back to 0 */
  IMW_SetHDib(w, PatternImage(50, 40));
  LONG style = GetWindowLongA(w, GWL_STYLE);
  EXPECT_FALSE(style & (WS_HSCROLL | WS_VSCROLL));
  EXPECT_EQ(0, (int)IMW_GetField(w, IMW_XSCROLL));
  EXPECT_EQ(0, (int)IMW_GetField(w, IMW_YSCROLL));
  RedrawWindow(w, NULL, NULL, RDW_INVALIDATE | RDW_UPDATENOW);
  EXPECT_EQ(PatternColour(0, 0), ScreenPixel(w, 0, 0));
  /* Undo shows the wide image again, at the kept scroll position */
  IMW_SwapUndo(w, 1, 1);
  // One step back gives the 500 wide image that the 50 x 40 one replaced, not the 600 wide first
  // one.
  EXPECT_EQ(500, qvt::DibHeader(IMW_GetHDib(w)).biWidth);
}

// Window procedure of an MDI child that is not an image window; activating it must clear
// hwndActiveImage.
LRESULT CALLBACK OtherChildProc(HWND h, UINT m, WPARAM wp, LPARAM lp)
{
  return DefMDIChildProcA(h, m, wp, lp);
}

TEST(ImageWindow, Activation)
{
  Frame f;
  // A window class stays registered for the life of the process, and a second registration under
  // the same name fails, so a repeated run of the test skips it.
  static bool registered;
  if (!registered) {
    WNDCLASSA wc;
    memset(&wc, 0, sizeof(wc));
    wc.lpfnWndProc = OtherChildProc;
    wc.hInstance = hInst;
    wc.lpszClassName = "ImwTestOther";
    RegisterClassA(&wc);
    registered = true;
  }
  HWND a = f.Open(PatternImage(40, 30), 24, "a.bmp");
  HWND b = f.Open(PatternImage(40, 30), 24, "b.bmp");
  MDICREATESTRUCTA mcs = {"ImwTestOther", "other", hInst, 0, 0, 100, 100, 0, 0};
  HWND other = (HWND)SendMessageA(f.client, WM_MDICREATE, 0, (LPARAM)&mcs);
  ASSERT_NE(nullptr, other);
  // which picks from wins[]; wantActive does too, and -1 means that no image window is active.
  static const struct { const char *what; int which; int wantActive; } steps[] = {
    {"first image window", 0, 0},
    {"second image window", 1, 1},
    {"another kind of child", 2, -1},
    {"back to the first", 0, 0},
  };
  HWND wins[3] = {a, b, other};
  for (const auto &s : steps) {
    SendMessageA(f.client, WM_MDIACTIVATE, (WPARAM)wins[s.which], 0);
    Pump();
    HWND want = s.wantActive < 0 ? NULL : wins[s.wantActive];
    EXPECT_EQ(want, hwndActiveImage) << s.what;
    if (want) {
      EXPECT_EQ(want, GetFocus()) << s.what << ": the activated window has the focus";
    }
  }
  SendMessageA(f.client, WM_MDIDESTROY, (WPARAM)other, 0);
  SendMessageA(f.client, WM_MDIDESTROY, (WPARAM)b, 0);
  SendMessageA(f.client, WM_MDIDESTROY, (WPARAM)a, 0);
  Pump();
  EXPECT_EQ(nullptr, hwndActiveImage) << "no image window left";
}

TEST(ImageWindow, PaletteMessages)
{
  Frame f;
  // Pixel value x selects grey x, which is why column 5 must read RGB(5, 5, 5) at the end.
  HWND w = f.Open(qvt::MakeDib(16, 16, 8, qvt::GreyPalette(256), [](int x, int) { return (uint32_t)x; }), 8);
  /* on a true-colour screen nothing changes: no repaint is asked for */
  EXPECT_EQ(0, SendMessageA(w, WM_QUERYNEWPALETTE, 0, 0));
  EXPECT_EQ(0, SendMessageA(w, WM_PALETTECHANGED, (WPARAM)f.frame, 0));
  /* many in-place colour changes: the next paint erases and repaints everything */
  IMW_SetField(w, IMW_PALCHANGES, 3);
  InvalidateRect(w, NULL, FALSE);
  UpdateWindow(w);
  EXPECT_EQ(0, (int)IMW_GetField(w, IMW_PALCHANGES));
  // Runs a repaint that the first update may have asked for; with nothing invalid it does nothing.
  UpdateWindow(w);
  EXPECT_EQ(RGB(5, 5, 5), ScreenPixel(w, 5, 3));
}

}  // namespace

namespace {

TEST(ImageWindow, DeviceBitmapRule)
{
  /* display depth (the start-up screen values), screen_bitmaps, image depth -> device bitmap */
  static const struct { int screen; int setting; int bits; int bitmap; } cases[] = {
    {32, 0, 24, 1}, {32, 0, 8, 1}, {32, 0, 16, 1},
    {32, 1, 24, 0}, {32, 1, 32, 0}, {32, 1, 16, 1}, {32, 1, 8, 1},
    {32, 2, 24, 0}, {32, 2, 8, 0}, {32, 2, 16, 0},
    {8, 2, 16, 1},     /* no mapped copy could be made: drawn from a bitmap of the image */
    {8, 2, 24, 0}, {8, 2, 8, 0},
    {8, 1, 24, 0}, {8, 0, 24, 1},
    {32, 7, 24, 0},    /* an unknown setting makes no device bitmap */
  };
  for (const auto &c : cases) {
    Frame f;
    // These globals replace the real display depth, so the 8-bit rows do not depend on the screen
    // in use. They have to be set before the window opens.
    nScreenBits = (WORD)c.screen;
    nScreenPlanes = 1;
    SET_SetValue(SET_screen_bitmaps, c.setting);
    HGLOBAL h = qvt::MakeDib(20, 10, c.bits, c.bits <= 8 ? qvt::GreyPalette(1 << c.bits)
                                                         : std::vector<RGBQUAD>(),
                             [](int x, int) { return (uint32_t)x; });
    HWND w = f.Open(h, c.bits);
    EXPECT_EQ(c.bitmap, IMW_GetHBitmap(w) != NULL)
        << "screen " << c.screen << " setting " << c.setting << " image " << c.bits;
    EXPECT_EQ(h, IMW_GetHDib(w)) << "the window holds the image itself";
    EXPECT_NE(nullptr, IMW_GetHPalette(w));
    DestroyWindow(w);
  }
}

}  // namespace

namespace {

// Timer callback that ends the popup menu. The timer belongs to no window, so Windows chose its id
// and hands it in here; killing it keeps it from firing again.
void CALLBACK CloseMenu(HWND, UINT, UINT_PTR id, DWORD)
{
  KillTimer(NULL, id);
  EndMenu();
}

TEST(ImageWindow, RightClickMenu)
{
  Frame f;
  HMENU bar = CreateMenu();
  HMENU file = CreatePopupMenu(), edit = CreatePopupMenu();
  AppendMenuA(file, MF_STRING, 256, "&New");
  AppendMenuA(edit, MF_STRING, 512, "&Undo");
  AppendMenuA(bar, MF_POPUP, (UINT_PTR)file, "&File");
  AppendMenuA(bar, MF_POPUP, (UINT_PTR)edit, "&Edit");
  SetMenu(f.frame, bar);
  // want is 0 for File, 1 for Edit and -1 for no menu. A maximized MDI child puts its system menu
  // in front of File on the frame's bar, so a fixed position 0 would pick the wrong menu there.
  static const struct { const char *what; int image; int maximized; DWORD flags; int want; } cases[] = {
    {"with an image: File", 1, 0, 0, 0},
    {"without an image: Edit", 0, 0, 0, 1},
    {"maximized with an image: File, not the system menu", 1, 1, 0, 0},
    {"maximized without an image: Edit", 0, 1, 0, 1},
    {"a movie window ignores the click", 1, 0, IMF_MOVIE, -1},
  };
  for (const auto &c : cases) {
    HWND w = c.image ? f.Open(PatternImage(120, 90), 24) : IMW_NewWindow(f.frame);
    ASSERT_NE(nullptr, w) << c.what;
    if (c.flags)
      IMW_SetFlag(w, c.flags, 1);
    if (c.maximized)
      SendMessageA(f.client, WM_MDIMAXIMIZE, (WPARAM)w, 0);
    Pump();
    // Cleared for each case, or a click that opens no menu would seem to show the previous one.
    imwt::LastPopup() = NULL;
    SetTimer(NULL, 0, 10, CloseMenu);  /* ends the menu as soon as its loop runs */
    // Returns only after the menu has closed, so the timer has to be set before it.
    SendMessageA(w, WM_RBUTTONDOWN, 0, MAKELPARAM(10, 10));
    HMENU want = c.want == 0 ? file : c.want == 1 ? edit : NULL;
    EXPECT_EQ(want, imwt::LastPopup()) << c.what;
    if (c.flags)
      IMW_SetFlag(w, c.flags, 0);
    SendMessageA(f.client, WM_MDIDESTROY, (WPARAM)w, 0);
    Pump();
  }
  // Taken off the frame first, because DestroyMenu frees the bar along with both popups and the
  // frame must not keep a dead handle.
  SetMenu(f.frame, NULL);
  DestroyMenu(bar);
  MSG m;
  while (PeekMessageA(&m, NULL, WM_TIMER, WM_TIMER, PM_REMOVE)) {
  }
}

TEST(ImageWindow, ThumbnailDoubleClick)
{
  Frame f;
  qvt::Recorder rec(ZRK_ERR_SetErrorMethod);
  SET_SetValue(SET_want_thumbnail, 1);
  HWND w = f.Open(PatternImage(40, 30), 24, "C:\\no such folder\\thumb.bmp");
  ASSERT_NE(nullptr, w);
  SendMessageA(w, WM_LBUTTONDBLCLK, 0, MAKELPARAM(3, 3));
  EXPECT_EQ(1, SET_Get(SET_want_thumbnail)) << "the setting is back on";
  // The close may still be waiting in the message queue, so the window is looked at only after
  // pumping.
  Pump();
  EXPECT_FALSE(IsWindow(w)) << "the thumbnail window closes";
  SET_SetValue(SET_want_thumbnail, 0);
  HWND v = f.Open(PatternImage(40, 30), 24);
  SetWindowPos(v, NULL, 0, 0, 300, 300, SWP_NOMOVE | SWP_NOZORDER);
  SendMessageA(v, WM_LBUTTONDBLCLK, 0, MAKELPARAM(3, 3));
  Pump();
  EXPECT_TRUE(IsWindow(v)) << "without thumbnails a double click only fits the window";
  RECT rc;
  GetWindowRect(v, &rc);
  // A 40 x 30 image needs far less than the 300 set by hand, so a smaller width shows that the fit
  // took place.
  EXPECT_LT(rc.right - rc.left, 300);
}

}  // namespace
