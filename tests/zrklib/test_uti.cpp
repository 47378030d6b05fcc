/* The library's general helpers: scroll stepping, dialog units, font heights, the rescale
   arithmetic, the iterative sort, dates, memory copies, the system brushes, and the drawing
   and dialog helpers on real windows. */
#include <gtest/gtest.h>
#include <algorithm>
#include <random>
#include <string>
#include <vector>
#include "qvt_support.h"
#include "uti_int.h"

namespace {

// Steps depend on the width max - min, not on where the range starts: the line step is a hundredth
// and the page step a fifth, both cut to whole numbers. So -500..500 has width 1000 and gives 10
// and 200.
TEST(Scrolling, StepsFromTheRange)
{
  static const struct { int min, max, line, page; } cases[] = {
    {0, 16384, 163, 3276}, {0, 3, 1, 2}, {0, 0, 1, 2}, {0, 99, 1, 19}, {0, 100, 1, 20},
    {-500, 500, 10, 200}, {10, 14, 1, 2}, {0, 4, 1, 2}, {0, 5, 1, 1},
  };
  for (const auto &c : cases) {
    int line = 0, page = 0;
    ZRKI_UTI_ScrollSteps(c.min, c.max, &line, &page);
    EXPECT_EQ(c.line, line) << "range " << c.min << ".." << c.max;
    EXPECT_EQ(c.page, page) << "range " << c.min << ".." << c.max;
  }
}

// The step function takes the whole scroll state as arguments and returns the new position, or -1
// when there is nothing to do: no movement, an ignored code, or tracking without the flag. No
// window is involved.
TEST(Scrolling, NewPositionForEachCode)
{
  // The range 0..16384 has a snap that the others lack: a result closer than 163 to an end becomes
  // that end. From 200 a line up gives 37 and becomes 0; from 16100 a line down gives 16263, which
  // is 121 short, and becomes 16384. With a maximum of 16383 the same step stays at 16263.
  static const struct { const char *label; int code, thumb, pos, min, max, line, page; BOOL track; int want; } cases[] = {
    {"line up snaps to 0", SB_LINEUP, 0, 200, 0, 16384, 163, 3276, FALSE, 0},
    {"line down snaps to end", SB_LINEDOWN, 0, 16100, 0, 16384, 163, 3276, FALSE, 16384},
    {"line down mid", SB_LINEDOWN, 0, 1000, 0, 16384, 163, 3276, FALSE, 1163},
    {"page up clamps", SB_PAGEUP, 0, 1000, 0, 16384, 163, 3276, FALSE, 0},
    {"page down", SB_PAGEDOWN, 0, 1000, 0, 16384, 163, 3276, FALSE, 4276},
    {"at the top already", SB_LINEUP, 0, 0, 0, 16384, 163, 3276, FALSE, -1},
    {"at the end already", SB_PAGEDOWN, 0, 16384, 0, 16384, 163, 3276, FALSE, -1},
    {"thumb position", SB_THUMBPOSITION, 5000, 1000, 0, 16384, 163, 3276, FALSE, 5000},
    {"thumb near the top snaps", SB_THUMBPOSITION, 150, 1000, 0, 16384, 163, 3276, FALSE, 0},
    {"thumb to the same place", SB_THUMBPOSITION, 1000, 1000, 0, 16384, 163, 3276, FALSE, -1},
    {"track without the flag", SB_THUMBTRACK, 5000, 1000, 0, 16384, 163, 3276, FALSE, -1},
    {"track with the flag", SB_THUMBTRACK, 5000, 1000, 0, 16384, 163, 3276, TRUE, 5000},
    {"end scroll", SB_ENDSCROLL, 0, 1000, 0, 16384, 163, 3276, TRUE, -1},
    {"top code", SB_TOP, 0, 1000, 0, 16384, 163, 3276, TRUE, -1},
    {"small range page", SB_PAGEDOWN, 0, 0, 0, 3, 1, 2, FALSE, 2},
    {"small range page clamps", SB_PAGEDOWN, 0, 2, 0, 3, 1, 2, FALSE, 3},
    {"no snap on other ranges", SB_LINEDOWN, 0, 100, 0, 16383, 163, 3276, FALSE, 263},
    {"no snap near the end of another range", SB_LINEDOWN, 0, 16100, 0, 16383, 163, 3276, FALSE, 16263},
    {"thumb past max clamps", SB_THUMBPOSITION, 200, 10, 0, 100, 1, 20, FALSE, 100},
  };
  for (const auto &c : cases) {
    int got = ZRKI_UTI_ScrollStep(c.code, c.thumb, c.pos, c.min, c.max, c.line, c.page, c.track);
    EXPECT_EQ(c.want, got) << c.label;
  }
}

TEST(Scrolling, ScrollBarControl)
{
  // A popup scroll bar serves as an SB_CTL control without a parent. Its handle goes where the
  // lParam of WM_HSCROLL would be, so the window argument can be NULL.
  HWND bar = CreateWindowA("SCROLLBAR", "", WS_POPUP | SBS_HORZ, 0, 0, 200, 20, NULL, NULL, NULL, NULL);
  ASSERT_TRUE(bar != NULL);
  SetScrollRange(bar, SB_CTL, 0, 16384, FALSE);
  SetScrollPos(bar, SB_CTL, 200, FALSE);
  // No steps are passed here, so they come from the bar's own range: 200 - 163 = 37, which snaps
  // to 0. The call returns the position and also stores it in the bar, as the next line checks.
  EXPECT_EQ(0, ZRKI_UTI_Scroll(NULL, MAKEWPARAM(SB_LINEUP, 0), bar, FALSE));
  EXPECT_EQ(0, GetScrollPos(bar, SB_CTL));
  // A second line up cannot move below 0, so the result is -1 and the bar keeps its position.
  EXPECT_EQ(-1, ZRKI_UTI_Scroll(NULL, MAKEWPARAM(SB_LINEUP, 0), bar, FALSE));
  EXPECT_EQ(0, GetScrollPos(bar, SB_CTL));
  EXPECT_EQ(16384, ZRKI_UTI_Scroll(NULL, MAKEWPARAM(SB_THUMBPOSITION, 16300), bar, FALSE));
  EXPECT_EQ(16384, GetScrollPos(bar, SB_CTL));
  // The caller's line step of 10 leads to 16374, which snaps back to 16384. The result is that
  // position and not -1, even though the bar ends where it began. The 10 in the high word is a
  // thumb position, which a line code does not use.
  EXPECT_EQ(16384, ZRKI_UTI_ScrollEx(NULL, MAKEWPARAM(SB_LINEUP, 10), bar, FALSE, 10, 100))
      << "within 163 of the end it snaps back to the end";
  // A page of 500 gets clear of the snap zone: 16384 - 500 = 15884.
  EXPECT_EQ(15884, ZRKI_UTI_ScrollEx(NULL, MAKEWPARAM(SB_PAGEUP, 0), bar, FALSE, 10, 500));
  // With another maximum the snap is out of play, so a step of 10 from 500 gives exactly 490.
  SetScrollRange(bar, SB_CTL, 0, 1000, FALSE);
  SetScrollPos(bar, SB_CTL, 500, FALSE);
  EXPECT_EQ(490, ZRKI_UTI_ScrollEx(NULL, MAKEWPARAM(SB_LINEUP, 0), bar, FALSE, 10, 100));
  // Without the tracking flag a thumb drag must leave the bar alone; with it, the same message
  // moves the bar to 700.
  EXPECT_EQ(-1, ZRKI_UTI_ScrollEx(NULL, MAKEWPARAM(SB_THUMBTRACK, 700), bar, FALSE, 10, 100));
  EXPECT_EQ(490, GetScrollPos(bar, SB_CTL));
  EXPECT_EQ(700, ZRKI_UTI_ScrollEx(NULL, MAKEWPARAM(SB_THUMBTRACK, 700), bar, TRUE, 10, 100));
  SetScrollRange(bar, SB_CTL, 0, 3, FALSE);
  SetScrollPos(bar, SB_CTL, 0, FALSE);
  EXPECT_EQ(2, ZRKI_UTI_Scroll(NULL, MAKEWPARAM(SB_PAGEDOWN, 0), bar, FALSE));
  DestroyWindow(bar);
}

// Horizontal values are multiplied by the low word of the base and divided by 4, vertical ones by
// the high word and divided by 8, dropping the fraction. With base 6 x 13, 150 becomes 900 / 4 =
// 225 and 14 becomes 182 / 8 = 22.
TEST(DialogUnits, MappedWithTheBaseUnits)
{
  static const struct { DWORD base; RECT in, want; } cases[] = {
    {MAKELONG(8, 16), {4, 8, 12, 16}, {8, 16, 24, 32}},
    {MAKELONG(6, 13), {1, 1, 150, 14}, {1, 1, 225, 22}},
    {MAKELONG(7, 14), {0, 0, 100, 12}, {0, 0, 175, 21}},
    {MAKELONG(8, 16), {-4, -8, 0, 0}, {65528, 65520, 0, 0}},         /* cut to 16 bits unsigned */
    {MAKELONG(8, 16), {40000, 0, 0, 0}, {80000 & 0xFFFF, 0, 0, 0}},
  };
  for (const auto &c : cases) {
    RECT r = c.in;
    ZRK_UTI_MapDlgUnits(&r, c.base);
    EXPECT_TRUE(r.left == c.want.left && r.top == c.want.top && r.right == c.want.right &&
                r.bottom == c.want.bottom)
        << "base " << LOWORD(c.base) << "x" << HIWORD(c.base) << " in " << c.in.left << "," << c.in.top
        << "," << c.in.right << "," << c.in.bottom << " got " << r.left << "," << r.top << ","
        << r.right << "," << r.bottom;
  }
  // Both copies start equal, so the comparison holds whatever base units the machine reports.
  RECT sys = {4, 8, 40, 80}, mine = sys;
  ZRKI_UTI_MapDlgRect(&sys);
  ZRK_UTI_MapDlgUnits(&mine, (DWORD)GetDialogBaseUnits());
  EXPECT_TRUE(EqualRect(&sys, &mine)) << "the export uses the system's base units";
}

TEST(DialogUnits, FontHeights)
{
  // Unit 1 is dialog units, size * baseY / 8, so 8 at base 13 gives 13. Unit 2 is points, size *
  // dpi / 72 with the sign turned, as GDI reads a negative height as character height: 10 points
  // at 120 dpi is 16.67 and gives -16. Units 0 and 7 pass the size through.
  static const struct { int size, unit, baseY, dpi, want; } cases[] = {
    {10, 0, 16, 96, 10}, {8, 1, 16, 96, 16}, {8, 1, 13, 96, 13}, {12, 2, 16, 96, -16},
    {10, 2, 16, 120, -16}, {9, 2, 16, 96, -12}, {10, 7, 16, 96, 10},
  };
  for (const auto &c : cases)
    EXPECT_EQ(c.want, ZRKI_UTI_FontHeight(c.size, c.unit, c.baseY, c.dpi))
        << "size " << c.size << " unit " << c.unit;
}

TEST(DialogUnits, RescaleToSevenPixelUnits)
{
  // The result is v * 7 / baseX rounded up: 7 at base 6 is 8.17 and gives 9, while -7 gives -8,
  // which is also upwards. Base 0 returns the value unchanged instead of dividing by zero.
  static const struct { int v, baseX, want; } cases[] = {
    {0, 6, 0}, {6, 6, 7}, {7, 6, 9}, {100, 8, 88}, {101, 8, 89}, {7, 7, 7}, {-6, 6, -7}, {-7, 6, -8},
    {5, 0, 5},
  };
  for (const auto &c : cases)
    EXPECT_EQ(c.want, ZRKI_UTI_RescaleX(c.v, c.baseX)) << c.v << " at base " << c.baseX;
}

/* ---- sorting ---- */

struct Rec { int key; int tag; char pad[4]; };
// Bounds, element size and counters for CompareRec, which has no context argument to receive them.
// A test must set the bounds and size before it sorts and reset the counters it checks.
const char *g_lo, *g_hi;
size_t g_elem;
long g_compares, g_outside;

// Checks both pointers before reading through them: each must lie in g_lo up to but not including
// g_hi, at a whole multiple of the element size. A bad pair is counted and reported as equal, so a
// faulty sort shows up as a failed count and not as a stray read.
int CompareRec(const void *a, const void *b)
{
  g_compares++;
  const char *pa = (const char *)a, *pb = (const char *)b;
  if (pa < g_lo || pa >= g_hi || pb < g_lo || pb >= g_hi || (size_t)(pa - g_lo) % g_elem ||
      (size_t)(pb - g_lo) % g_elem) {
    g_outside++;
    return 0;
  }
  int ka = ((const Rec *)a)->key, kb = ((const Rec *)b)->key;
  return ka < kb ? -1 : ka > kb ? 1 : 0;
}

// Builds n keys of the named shape. The seed depends on n alone, so a failing case gives the same
// keys on the next run. A shape name that is not listed leaves all keys 0.
std::vector<int> Keys(const char *shape, int n)
{
  std::vector<int> k(n);
  std::mt19937 rng(1234 + n);
  std::string s = shape;
  for (int i = 0; i < n; i++) {
    if (s == "random") k[i] = (int)(rng() % 1000) - 500;
    else if (s == "sorted") k[i] = i;
    else if (s == "reversed") k[i] = n - i;
    else if (s == "all equal") k[i] = 7;
    else if (s == "largest first") k[i] = (i == 0) ? 1000000 : (int)(rng() % 100);
    else if (s == "two values") k[i] = i % 2;
  }
  return k;
}

// Runs each shape at each size and checks three separate things: compares stay inside the array,
// the keys come out in the order std::sort gives, and the records are the same ones as before.
TEST(Sorting, AgreesWithTheLibrarySortAndStaysInside)
{
  static const char *const shapes[] = {"random", "sorted", "reversed", "all equal", "largest first", "two values"};
  static const int sizes[] = {2, 3, 10, 1000, 10000};
  for (const char *shape : shapes) {
    for (int n : sizes) {
      std::vector<int> keys = Keys(shape, n);
      /* the array sits inside a larger block so that a scan past either end is seen */
      std::vector<Rec> block(n + 2);
      // The tag records the starting index, which tells records with equal keys apart. In the
      // shape where all keys are 7, a lost or doubled record could not be seen from the keys.
      for (int i = 0; i < n; i++)
        block[i + 1] = Rec{keys[i], i, {0}};
      block[0] = Rec{-999999, -1, {0}};
      block[n + 1] = Rec{-999999, -2, {0}};
      // The bounds take in the n records between the two guards. g_hi is the address of the last
      // guard, so a compare that touches either guard counts as outside.
      g_lo = (const char *)&block[1];
      g_hi = (const char *)&block[n + 1];
      g_elem = sizeof(Rec);
      g_compares = g_outside = 0;
      ZRKI_UTI_QSort(&block[1], n, (int)sizeof(Rec), CompareRec);
      std::sort(keys.begin(), keys.end());
      EXPECT_EQ(0, g_outside) << shape << " of " << n << ": compares outside the array";
      // The guards' tags catch a swap or write across the ends, which the compare function would
      // not notice.
      EXPECT_EQ(-1, block[0].tag) << shape << " of " << n;
      EXPECT_EQ(-2, block[n + 1].tag) << shape << " of " << n;
      std::vector<bool> seen(n, false);
      bool sorted = true, whole = true;
      for (int i = 0; i < n; i++) {
        // Keys alone are compared here, so the order among equal keys is left open and the sort
        // need not be stable.
        sorted = sorted && block[i + 1].key == keys[i];
        int t = block[i + 1].tag;
        // A tag must be in 0..n-1 and not seen before. With n records that amounts to a
        // permutation of the originals. The range test comes first, as it guards the index into
        // seen.
        whole = whole && t >= 0 && t < n && !seen[t];
        if (t >= 0 && t < n)
          seen[t] = true;
      }
      EXPECT_TRUE(sorted) << shape << " of " << n;
      EXPECT_TRUE(whole) << shape << " of " << n << ": every element once";
    }
  }
}

TEST(Sorting, NoCompareForFewerThanTwo)
{
  static Rec one[1] = {{5, 0, {0}}};
  g_lo = (const char *)one;
  g_hi = (const char *)(one + 1);
  g_elem = sizeof(Rec);
  // A negative count has to behave like an empty array. CompareRec counts a call before it checks
  // the pointers, so even a call with a bad address would show.
  static const int counts[] = {0, 1, -3};
  for (int n : counts) {
    g_compares = 0;
    ZRKI_UTI_QSort(one, n, (int)sizeof(Rec), CompareRec);
    EXPECT_EQ(0, g_compares) << n << " elements";
  }
}

/* ---- dates ---- */

TEST(Dates, PicturesOfTheUser)
{
  // The picture sets the order, the separators and the padding: a doubled letter gives at least
  // two digits. yyyy turns 98 into 1998 but leaves 2001 as it is, and yy pads 5 to 05. A picture
  // lacking one of the three parts falls back to year/day/month, so July 4 gives 98/04/07.
  static const struct { const char *picture; WORD y, m, d; const char *want; } cases[] = {
    {"M/d/yy", 98, 7, 4, "7/4/98"},
    {"dd.MM.yyyy", 98, 7, 4, "04.07.1998"},
    {"yyyy-MM-dd", 98, 7, 4, "1998-07-04"},
    {"MM/dd/yy", 98, 7, 4, "07/04/98"},
    {"d/M/yy", 98, 12, 25, "25/12/98"},
    {"yy.M.d", 5, 1, 2, "05.1.2"},
    {"yyyy/MM/dd", 2001, 11, 30, "2001/11/30"},
    {"M/d/yy", 2001, 11, 30, "11/30/2001"},        /* yy formats the value passed */
    {"M d yy", 98, 7, 4, "7 4 98"},
    {"", 98, 7, 4, "98/04/07"},                    /* no field: year, day, month */
    {"x/d/yy", 98, 7, 4, "98/04/07"},
    {"M/x/yy", 98, 7, 4, "98/04/07"},
    {"M/d", 98, 7, 4, "98/04/07"},                 /* the picture ends early */
    {"M", 98, 7, 4, "98/04/07"},
    {"M/M/yy", 98, 7, 4, "7////98"},               /* one part twice */
    {"yy-yy-d", 98, 7, 4, "//4//98"},
  };
  for (const auto &c : cases) {
    char out[32];
    // The filler makes leftovers visible: a result that was not ended in the right place would
    // carry # characters into the comparison.
    memset(out, '#', sizeof(out));
    ZRKI_UTI_FormatDateWith(out, c.picture, c.y, c.m, c.d);
    EXPECT_STREQ(c.want, out) << "picture '" << c.picture << "'";
  }
}

TEST(Dates, LongestValuesFit)
{
  // 65535 is the largest WORD, so each part has five digits and the text takes 17 characters and a
  // terminator. The # at index 32 shows that this byte, the first past a 32-byte buffer, was not
  // written.
  char out[40];
  memset(out, '#', sizeof(out));
  ZRKI_UTI_FormatDateWith(out, "yyyy/MM/dd", 65535, 65535, 65535);
  EXPECT_STREQ("65535/65535/65535", out);
  EXPECT_EQ('#', out[32]);
}

TEST(Dates, PictureFromTheProfile)
{
  char picture[32], want[32], got[32];
  // Reads the user's own setting with MM/dd/yy as default, so the expected text follows the
  // machine the test runs on.
  GetProfileStringA("intl", "sShortDate", "MM/dd/yy", picture, sizeof(picture));
  ZRKI_UTI_FormatDateWith(want, picture, 98, 7, 4);
  ZRKI_UTI_FormatDate(got, 98, 7, 4);
  EXPECT_STREQ(want, got) << "picture '" << picture << "'";
}

/* ---- memory ---- */

TEST(Memory, CopyHandle)
{
  EXPECT_TRUE(ZRKI_UTI_CopyHandle(NULL) == NULL);
  HGLOBAL src = GlobalAlloc(GMEM_MOVEABLE, 1000);
  BYTE *p = (BYTE *)GlobalLock(src);
  // The byte pattern repeats after 256 bytes and not sooner, so data copied from a slightly
  // shifted position would differ.
  for (int i = 0; i < 1000; i++)
    p[i] = (BYTE)(i * 7);
  GlobalUnlock(src);
  HGLOBAL copy = ZRKI_UTI_CopyHandle(src);
  ASSERT_TRUE(copy != NULL);
  EXPECT_NE(src, copy);
  // Sizes are compared with each other and not with 1000, because GlobalAlloc may round a block
  // up.
  EXPECT_EQ(GlobalSize(src), GlobalSize(copy));
  BYTE *a = (BYTE *)GlobalLock(src), *b = (BYTE *)GlobalLock(copy);
  // For a fixed block the handle is the pointer itself, so a difference between the two proves the
  // copy is moveable.
  EXPECT_NE((void *)b, (void *)copy) << "a moveable block";
  EXPECT_EQ(0, memcmp(a, b, 1000));
  GlobalUnlock(src);
  GlobalUnlock(copy);
  GlobalFree(src);
  GlobalFree(copy);
}

/* ---- system brushes ---- */

TEST(SystemBrushes, FollowTheOSType)
{
  // osType is shared by the whole library, so it is put back at the end. The brushes follow it
  // only after ZRKI_UTI_UpdateSysColors, which is why that call comes after each change, including
  // the last one.
  int saved = g_zrk.osType;
  static const struct { int os; bool system; } cases[] = {
    {ZRK_OS_WIN95, true}, {ZRK_OS_WINNT4, true}, {ZRK_OS_WINNT, false}, {ZRK_OS_WIN32S, false},
  };
  for (const auto &c : cases) {
    g_zrk.osType = c.os;
    ZRKI_UTI_UpdateSysColors();
    COLORREF want[3];
    if (c.system) {
      want[0] = GetSysColor(COLOR_BTNHIGHLIGHT);
      want[1] = GetSysColor(COLOR_BTNFACE);
      want[2] = GetSysColor(COLOR_BTNSHADOW);
    } else {
      want[0] = RGB(255, 255, 255);
      want[1] = RGB(192, 192, 192);
      want[2] = RGB(128, 128, 128);
    }
    static const int stock[3] = {WHITE_BRUSH, LTGRAY_BRUSH, GRAY_BRUSH};
    for (int i = 0; i < 3; i++) {
      EXPECT_EQ(want[i], ZRKI_UTI_GetSysColor(i)) << "os " << c.os << " brush " << i;
      // The two sides must agree: with system colours the brush must not be the stock object, even
      // if the colours happen to match, and otherwise it must be that very object.
      EXPECT_EQ(!c.system, ZRKI_UTI_GetSysBrush(i) == (HBRUSH)GetStockObject(stock[i]))
          << "os " << c.os << " brush " << i;
    }
    // Valid indexes are 0 to 2. Beyond them the brush is NULL and the colour CLR_INVALID.
    EXPECT_TRUE(ZRKI_UTI_GetSysBrush(3) == NULL);
    EXPECT_TRUE(ZRKI_UTI_GetSysBrush(-1) == NULL);
    EXPECT_EQ(CLR_INVALID, ZRKI_UTI_GetSysColor(3));
  }
  g_zrk.osType = saved;
  ZRKI_UTI_UpdateSysColors();
}

/* ---- drawing ---- */

struct MemDC {
  HDC dc;
  HBITMAP bmp, old;
  MemDC(int w, int h, COLORREF page)
  {
    HDC screen = GetDC(NULL);
    dc = CreateCompatibleDC(screen);
    // The bitmap is made from the screen DC because a new memory DC holds a monochrome bitmap, and
    // one compatible with that would lose the colours the tests read back.
    bmp = CreateCompatibleBitmap(screen, w, h);
    ReleaseDC(NULL, screen);
    old = (HBITMAP)SelectObject(dc, bmp);
    RECT all = {0, 0, w, h};
    HBRUSH b = CreateSolidBrush(page);
    FillRect(dc, &all, b);
    DeleteObject(b);
  }
  ~MemDC()
  {
    // The original bitmap goes back in first, since GDI does not delete a bitmap that is still
    // selected into a DC.
    SelectObject(dc, old);
    DeleteObject(bmp);
    DeleteDC(dc);
  }
};

TEST(Drawing, ShadowedBox)
{
  MemDC m(600, 400, RGB(255, 255, 255));
  HBRUSH fill = CreateSolidBrush(RGB(0, 0, 255));
  RECT r = {8, 8, 60, 40};
  RECT mapped = r;
  // The box is given in dialog units, so the pixel positions checked below come from a copy mapped
  // beforehand.
  ZRKI_UTI_MapDlgRect(&mapped);
  ZRKI_UTI_DrawDlgShadowWindow(m.dc, &r, fill);
  EXPECT_TRUE(EqualRect(&r, &mapped)) << "the rectangle is mapped in place";
  COLORREF shadow = ZRKI_UTI_GetSysColor(ZRK_SYSBRUSH_SHADOW);
  static const struct { const char *where; int dx, dy; int ref; } cases[] = {
    /* ref: 0 relative to left/top, 1 to right/top, 2 to left/bottom, 3 to right/bottom */
    {"inside", 5, 5, 0}, {"frame top left", 0, 0, 0}, {"frame right", -1, 5, 1},
    {"shadow right", 1, 5, 1}, {"shadow below", 5, 1, 2}, {"shadow corner", 1, 1, 3},
    {"above the right shadow", 0, 0, 1}, {"beyond the shadow", 2, 5, 1}, {"left of the shadow below", 0, 0, 2},
  };
  for (const auto &c : cases) {
    // The reference picks a corner of the mapped box and dx, dy are pixels from it. Right and
    // bottom are exclusive, so the frame's right edge is at right - 1 and the shadow covers right
    // + 1 but not right + 2.
    int x = (c.ref == 1 || c.ref == 3 ? mapped.right : mapped.left) + c.dx;
    int y = (c.ref >= 2 ? mapped.bottom : mapped.top) + c.dy;
    COLORREF want = RGB(255, 255, 255);
    std::string w = c.where;
    // Only labels that begin with "shadow" expect the shadow colour. "beyond the shadow" has the
    // word later on and keeps the white page, so renaming a label can change what is expected.
    if (w == "inside") want = RGB(0, 0, 255);
    else if (w == "frame top left" || w == "frame right") want = RGB(0, 0, 0);
    else if (w.rfind("shadow", 0) == 0) want = shadow;
    EXPECT_EQ(want, GetPixel(m.dc, x, y)) << c.where << " at " << x << "," << y;
  }
  DeleteObject(fill);
}

TEST(Drawing, SunkenBorderAroundAControl)
{
  HWND dlg = CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 300, 200, NULL, NULL, NULL, NULL);
  HWND ctl = CreateWindowA("STATIC", "", WS_CHILD | WS_VISIBLE, 40, 30, 100, 50, dlg, (HMENU)77, NULL, NULL);
  ASSERT_TRUE(dlg && ctl);
  // A page colour unlike the border colours lets an untouched pixel be told from a drawn one.
  const COLORREF page = RGB(10, 20, 30);
  MemDC m(300, 200, page);
  ZRKI_UTI_DrawSunkBorder(m.dc, dlg, 77);
  COLORREF shadow = ZRKI_UTI_GetSysColor(ZRK_SYSBRUSH_SHADOW);
  COLORREF high = ZRKI_UTI_GetSysColor(ZRK_SYSBRUSH_HIGHLIGHT);
  // The control covers x 40 to 139 and y 30 to 79. The shadow line runs two pixels outside at x 38
  // and y 28, the black line one pixel outside at 39 and 29, and the highlight at x 141 and y 81.
  static const struct { const char *what; int px, py; int kind; } cases[] = {
    {"outer top", 40 + 10, 28, 1}, {"outer left", 38, 30 + 10, 1}, {"outer corner", 38, 28, 1},
    {"outer top end", 40 + 100, 28, 1}, {"outer left end", 38, 30 + 50, 1},
    {"inner top", 40 + 10, 29, 2}, {"inner left", 39, 30 + 10, 2}, {"inner corner", 39, 29, 2},
    {"bottom", 40 + 10, 30 + 50 + 1, 3}, {"bottom far end", 38 + 103, 30 + 50 + 1, 3},
    {"right", 40 + 100 + 1, 30 + 10, 3}, {"right top end", 40 + 100 + 1, 28, 3},
    {"inside untouched", 40 + 10, 30 + 10, 0},
  };
  for (const auto &c : cases) {
    COLORREF want = c.kind == 1 ? shadow : c.kind == 2 ? RGB(0, 0, 0) : c.kind == 3 ? high : page;
    EXPECT_EQ(want, GetPixel(m.dc, c.px, c.py)) << c.what << " at " << c.px << "," << c.py;
  }
  DestroyWindow(dlg);
}

/* ---- wait cursor ---- */

TEST(WaitCursor, OneLevelOnly)
{
  HCURSOR arrow = LoadCursor(NULL, IDC_ARROW), wait = LoadCursor(NULL, IDC_WAIT);
  SetCursor(arrow);
  // The start call returns the cursor it replaced, and the end call puts that one back.
  EXPECT_EQ(arrow, ZRKC_UTI_StartWait());
  EXPECT_EQ(wait, GetCursor());
  ZRKC_UTI_EndWait();
  EXPECT_EQ(arrow, GetCursor());
  ZRKC_UTI_StartWait();
  // There is room for one saved cursor, so the second start overwrites the arrow with the wait
  // cursor, and the end call can restore nothing else. Starts and ends must therefore not be
  // nested.
  EXPECT_EQ(wait, ZRKC_UTI_StartWait()) << "the second start replaces the wait cursor itself";
  ZRKC_UTI_EndWait();
  EXPECT_EQ(wait, GetCursor()) << "one level: the wait cursor stays";
  SetCursor(arrow);
}

/* ---- dialogs ---- */

/* An in-memory dialog template: the dialog and its items in dialog units. */
struct Item { const char *cls; DWORD style; short x, y, cx, cy; WORD id; };

// Writes the DLGTEMPLATE layout as 16-bit words in the fixed order Windows reads: header, menu,
// class, title, font, then the items. A missing or extra word would shift everything after it.
std::vector<WORD> Template(short cx, short cy, const std::vector<Item> &items, WORD pointSize)
{
  std::vector<WORD> t;
  // The low word goes first, which is how a DWORD lies in memory on Windows.
  auto push32 = [&](DWORD v) { t.push_back(LOWORD(v)); t.push_back(HIWORD(v)); };
  auto pushStr = [&](const char *s) { for (; *s; s++) t.push_back((WORD)(BYTE)*s); t.push_back(0); };
  // Items must start on a DWORD boundary, so an odd count of words gets one word of padding.
  auto align = [&]() { if (t.size() % 2) t.push_back(0); };
  // DS_SETFONT announces the point size and face name that follow the title; flag and words have
  // to stay together.
  push32(WS_POPUP | WS_CAPTION | DS_SETFONT);
  push32(0);
  t.push_back((WORD)items.size());
  t.push_back(10); t.push_back(10); t.push_back((WORD)cx); t.push_back((WORD)cy);
  // The two zeros stand for no menu and the standard dialog class.
  t.push_back(0); t.push_back(0); pushStr("Probe");
  t.push_back(pointSize); pushStr("Tahoma");
  for (const Item &it : items) {
    align();
    push32(WS_CHILD | WS_VISIBLE | it.style);
    push32(0);
    t.push_back((WORD)it.x); t.push_back((WORD)it.y); t.push_back((WORD)it.cx); t.push_back((WORD)it.cy);
    t.push_back(it.id);
    pushStr(it.cls);
    pushStr("");
    t.push_back(0);
  }
  return t;
}

INT_PTR CALLBACK NoDlgProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

TEST(Dialogs, RescaledToSevenPixelUnits)
{
  // Two point sizes give different base units, so the rescaling is tried from more than one
  // starting width.
  static const WORD points[] = {8, 14};
  for (WORD pt : points) {
    std::vector<Item> items = {
      {"STATIC", 0, 10, 10, 40, 12, 101},
      {"BUTTON", 0, 60, 30, 50, 14, 102},
      {"COMBOBOX", CBS_DROPDOWNLIST, 20, 50, 80, 60, 103},
    };
    std::vector<WORD> t = Template(160, 100, items, pt);
    HWND dlg = CreateDialogIndirectParamA(NULL, (LPCDLGTEMPLATEA)t.data(), NULL, NoDlgProc, 0);
    ASSERT_TRUE(dlg != NULL) << pt;
    RECT units = {0, 0, 800, 800};
    MapDialogRect(dlg, &units);
    // MapDialogRect turns 800 units into 800 * baseX / 4 pixels, and this reverses it: 1200 pixels
    // give 1200 * 4 / 800 = 6.
    int baseX = units.right * 4 / 800;
    struct Before { RECT r; int w, h; } before[3];
    for (int i = 0; i < 3; i++) {
      HWND c = GetDlgItem(dlg, 101 + i);
      ZRK_UTI_GetChildRect(c, &before[i].r);
      before[i].w = before[i].r.right - before[i].r.left;
      before[i].h = before[i].r.bottom - before[i].r.top;
      // The window of a closed drop-down combo covers just its edit part, so the size including
      // the list is asked for separately.
      if (i == 2) {
        RECT drop;
        SendMessageA(c, CB_GETDROPPEDCONTROLRECT, 0, (LPARAM)&drop);
        before[i].w = drop.right - drop.left;
        before[i].h = drop.bottom - drop.top;
      }
    }
    RECT client0, win0;
    GetClientRect(dlg, &client0);
    GetWindowRect(dlg, &win0);
    ZRKI_UTI_FixDialogSize(dlg);
    for (int i = 0; i < 3; i++) {
      RECT r;
      HWND c = GetDlgItem(dlg, 101 + i);
      ZRK_UTI_GetChildRect(c, &r);
      EXPECT_EQ(ZRKI_UTI_RescaleX(before[i].r.left, baseX), r.left) << "item " << i << " at " << pt << "pt";
      // Only the horizontal direction is rescaled; tops and heights must come through unchanged.
      EXPECT_EQ(before[i].r.top, r.top) << "item " << i << " at " << pt << "pt";
      int w = r.right - r.left;
      if (i == 2) {
        RECT drop;
        SendMessageA(c, CB_GETDROPPEDCONTROLRECT, 0, (LPARAM)&drop);
        w = drop.right - drop.left;
        EXPECT_EQ(before[i].h, drop.bottom - drop.top) << "combo dropped height kept at " << pt << "pt";
      } else {
        EXPECT_EQ(before[i].h, r.bottom - r.top) << "item " << i << " at " << pt << "pt";
      }
      EXPECT_EQ(ZRKI_UTI_RescaleX(before[i].w, baseX), w) << "item " << i << " at " << pt << "pt";
    }
    RECT client1, win1;
    GetClientRect(dlg, &client1);
    GetWindowRect(dlg, &win1);
    // The client width is what gets scaled. Scaling the window width would stretch the frame as
    // well.
    EXPECT_EQ(ZRKI_UTI_RescaleX(client0.right, baseX), client1.right) << pt << "pt";
    EXPECT_EQ(win0.left, win1.left) << "the dialog does not move";
    EXPECT_EQ(win0.top, win1.top);
    EXPECT_EQ(win0.bottom - win0.top, win1.bottom - win1.top);
    DestroyWindow(dlg);
  }
}

TEST(Dialogs, LongNamesInADirectoryList)
{
  qvt::TempDir dir;
  std::string file = dir.file("A Long File Name.txt");
  std::string folder = dir.file("Some Long Folder");
  ASSERT_TRUE(qvt::WriteFileBytes(file, "x"));
  ASSERT_TRUE(CreateDirectoryA(folder.c_str(), NULL));
  char shortFile[MAX_PATH], shortFolder[MAX_PATH];
  ASSERT_TRUE(GetShortPathNameA(file.c_str(), shortFile, MAX_PATH));
  ASSERT_TRUE(GetShortPathNameA(folder.c_str(), shortFolder, MAX_PATH));
  char cwd[MAX_PATH];
  GetCurrentDirectoryA(MAX_PATH, cwd);
  // List entries are bare names, so they can be found on disk only relative to the current
  // directory.
  ASSERT_TRUE(SetCurrentDirectoryA(dir.path().c_str()));

  HWND dlg = CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 300, 200, NULL, NULL, NULL, NULL);
  // Without LBS_SORT the entries keep the order they were added in, which the comparison by index
  // below relies on.
  HWND list = CreateWindowA("LISTBOX", "", WS_CHILD, 0, 0, 200, 150, dlg, (HMENU)298, NULL, NULL);
  ASSERT_TRUE(dlg && list);
  std::string sf = ZRKC_UTI_SkipPath(shortFile), sd = ZRKC_UTI_SkipPath(shortFolder);
  // Brackets mark a folder. They have to come off for the lookup and go back round the long name;
  // entries with no match stay as they were.
  const struct { std::string before, after; } cases[] = {
    {"[..]", "[..]"},
    {"[" + sd + "]", "[Some Long Folder]"},
    {sf, "A Long File Name.txt"},
    {"[-q-]", "[-q-]"},                      /* a drive: not found, stays */
    {"missing.xyz", "missing.xyz"},
    {"[.]", "[.]"},
  };
  for (const auto &c : cases)
    SendMessageA(list, LB_ADDSTRING, 0, (LPARAM)c.before.c_str());
  ZRKI_UTI_TransShortLBFiles(dlg, 298);
  // An entry is replaced by taking one out and putting one in, so the count must come out the
  // same.
  ASSERT_EQ((LRESULT)(sizeof(cases) / sizeof(cases[0])), SendMessageA(list, LB_GETCOUNT, 0, 0));
  for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); i++) {
    char text[MAX_PATH];
    SendMessageA(list, LB_GETTEXT, i, (LPARAM)text);
    EXPECT_EQ(cases[i].after, std::string(text)) << "entry " << i << " was " << cases[i].before;
  }
  DestroyWindow(dlg);
  // The current directory belongs to the whole process, and Windows does not remove a directory
  // while it is current.
  SetCurrentDirectoryA(cwd);
  RemoveDirectoryA(folder.c_str());
}

}  // namespace
