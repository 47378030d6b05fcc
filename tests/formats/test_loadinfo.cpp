/* The load-information record, its field ids and the "Loading..." popup. */
#include <gtest/gtest.h>
#include "qvt_support.h"
#include "qvglobals.h"
#include "fmt.h"
#include "loadinfo.h"
#include <string.h>
#include <string>

namespace {

/* Closes the popup and restores the show flag whatever a test did. */
struct DisplayGuard {
  // Runs at the end of the scope, also when an ASSERT leaves the test early. The record, the popup
  // and the show flag are shared by the whole program, so anything left over would reach the next
  // test.
  ~DisplayGuard()
  {
    DIS_Close();
    DIS_SetShowFlag(1);
    FMT_SetLoadType(-1);
  }
};

// Sets every id in the table as a number, reads it back and looks at the field's own offset in
// DIS_Info, so an id that lands in a neighbouring field is caught even if reading it back agrees.
TEST(LoadInfo, FieldTable)
{
  DisplayGuard guard;
  DIS_SetShowFlag(0);
  DIS_Open(NULL, "C:\\a.bmp");
  DIS_SetInfoString(DIS_CREATOR, "maker");
  enum { NUM, WORD16, TEXT, NOFIELD };
  // The NOFIELD ids probe the borders: -4 lies below the first field, 2 and 6 fall between ids
  // that go in steps of 4, and 0x7FFFFFFC is a multiple of 4 far past the end.
  static const struct {
    int id;
    int kind;
    size_t offset;
  } cases[] = {
    {DIS_FILE, TEXT, offsetof(DISPLAYINFO, file)},
    {DIS_UNUSED4, NUM, offsetof(DISPLAYINFO, unused4)},
    {DIS_WIDTH, NUM, offsetof(DISPLAYINFO, width)},
    {DIS_HEIGHT, NUM, offsetof(DISPLAYINFO, height)},
    {DIS_PALETTE, NUM, offsetof(DISPLAYINFO, palette)},
    {DIS_PLANES, NUM, offsetof(DISPLAYINFO, planes)},
    {DIS_COLORS, NUM, offsetof(DISPLAYINFO, colors)},
    {DIS_GRAY, NUM, offsetof(DISPLAYINFO, gray)},
    {DIS_MEMORY, NUM, offsetof(DISPLAYINFO, memory)},
    {DIS_COMPRESSED, NUM, offsetof(DISPLAYINFO, compressed)},
    {DIS_BITSPERPIXEL, NUM, offsetof(DISPLAYINFO, bitsPerPixel)},
    {DIS_TYPE, NUM, offsetof(DISPLAYINFO, type)},
    {DIS_VERSION, NUM, offsetof(DISPLAYINFO, version)},
    {DIS_CREATOR, TEXT, offsetof(DISPLAYINFO, creator)},
    {DIS_EXTRA, WORD16, offsetof(DISPLAYINFO, extra)},
    {-4, NOFIELD, 0},
    {2, NOFIELD, 0},
    {6, NOFIELD, 0},
    {58, NOFIELD, 0},
    {60, NOFIELD, 0},
    {64, NOFIELD, 0},
    {0x7FFFFFFC, NOFIELD, 0},
  };
  for (const auto &c : cases) {
    DISPLAYINFO before = DIS_Info;
    // Differs from id to id and needs more than 16 bits, so a field that keeps only a WORD loses
    // the leading 1 and shows it.
    int value = 0x12345 + c.id;
    DIS_SetInfoInt(c.id, value);
    // A marker: for text ids and ids without a field DIS_GetInfo must leave the caller's variable
    // as it was.
    DWORD got = 0xDEADBEEF;
    DIS_GetInfo(c.id, &got);
    switch (c.kind) {
    case NUM:
      EXPECT_EQ((DWORD)value, got) << "id " << c.id;
      EXPECT_EQ(value, *(int *)((char *)&DIS_Info + c.offset)) << "id " << c.id << " lands in its field";
      break;
    case WORD16:
      EXPECT_EQ((DWORD)(value & 0xFFFF), got) << "id " << c.id << " keeps 16 bits";
      break;
    case TEXT:
    case NOFIELD:
      EXPECT_EQ(0xDEADBEEFu, got) << "id " << c.id;
      // The whole record is compared, so a number written over a text pointer or into any other
      // field is found.
      EXPECT_EQ(0, memcmp(&before, &DIS_Info, sizeof(DIS_Info))) << "id " << c.id << " changed the record";
      break;
    }
    /* a text setter aimed at anything but a text field changes nothing */
    if (c.kind != TEXT) {
      DISPLAYINFO mid = DIS_Info;
      DIS_SetInfoString(c.id, "text");
      EXPECT_EQ(0, memcmp(&mid, &DIS_Info, sizeof(DIS_Info))) << "string set on id " << c.id;
    }
  }
  // Both texts were set before the loop and must have come through all its number and text calls.
  EXPECT_STREQ("C:\\a.bmp", DIS_Info.file);
  EXPECT_STREQ("maker", DIS_Info.creator);
  DIS_SetInfoLong(DIS_MEMORY, 123456789);
  EXPECT_EQ(123456789, DIS_Info.memory);
}

TEST(LoadInfo, OpenResetsAndCloseKeepsNumbers)
{
  DisplayGuard guard;
  DIS_SetShowFlag(0);
  DIS_Open(NULL, "first");
  // Fills the numbers with 7, a value that a reset cannot leave, so that the checks after the
  // second open tell a reset from an untouched field.
  for (int id = DIS_UNUSED4; id <= DIS_VERSION; id += 4)
    DIS_SetInfoInt(id, 7);
  // Zero here, so that the 0xFFFF expected after the next open can come only from the reset.
  DIS_SetInfoInt(DIS_EXTRA, 0);
  DIS_SetInfoString(DIS_CREATOR, "IBMPC");
  DIS_Close();
  EXPECT_EQ(nullptr, DIS_Info.file);
  EXPECT_EQ(nullptr, DIS_Info.creator);
  EXPECT_EQ(7, DIS_Info.bitsPerPixel) << "numbers stay for the next image window";

  char name[] = "C:\\second.bmp";
  DIS_Open(NULL, name);
  // Changes the caller's buffer after the open; a record that kept only the pointer would now show
  // the X.
  name[3] = 'X';
  EXPECT_STREQ("C:\\second.bmp", DIS_Info.file) << "the record keeps its own copy";
  // Starts at DIS_WIDTH because the field before it keeps its 7 through an open.
  for (int id = DIS_WIDTH; id <= DIS_VERSION; id += 4) {
    DWORD v = 0;
    DIS_GetInfo(id, &v);
    EXPECT_EQ(0xFFFFFFFFu, v) << "id " << id << " reset to unknown";
  }
  EXPECT_EQ(7u, DIS_Info.unused4) << "id 4 is not reset";
  EXPECT_EQ(nullptr, DIS_Info.creator);
  // The 16-bit form of the -1 that the other numbers are reset to.
  EXPECT_EQ(0xFFFF, DIS_Info.extra);
  DIS_SetInfoString(DIS_CREATOR, "x");
  // NULL takes a text away again instead of being ignored.
  DIS_SetInfoString(DIS_CREATOR, NULL);
  EXPECT_EQ(nullptr, DIS_Info.creator);
  EXPECT_EQ(nullptr, DIS_GetWindow()) << "show flag 0 makes no popup";
  DIS_SetProgressRange(0, 5);
  DIS_SetProgress(3);   /* nothing to draw on, no harm */
}

// Raster wins over the kind: with FTK_MOVIE the text is still raster. For -1, 2, 3 and 4 the
// expected text follows the kind bits, where metafile goes before movie and image before sound,
// and no bits at all give unknown.
TEST(LoadInfo, TypeTexts)
{
  static const struct {
    int type;
    DWORD kind;
    WORD text;
  } cases[] = {
    {DIS_TYPE_RASTER, FTK_MOVIE, IDS_DIS_RASTER},
    {DIS_TYPE_VECTOR, FTK_IMAGE, IDS_DIS_VECTOR},
    {DIS_TYPE_MOVIE, FTK_MOVIE, IDS_DIS_ANIMATION},
    {-1, FTK_IMAGE, IDS_DIS_RASTER},
    {DIS_TYPE_SOUND, FTK_SOUND, IDS_DIS_WAVE},
    {DIS_TYPE_MUSIC, FTK_MUSIC, IDS_DIS_MIDI},
    {2, 0, IDS_DIS_UNKNOWN},
    {3, FTK_METAFILE | FTK_MOVIE, IDS_DIS_METAFILE},
    {4, FTK_IMAGE | FTK_SOUND, IDS_DIS_RASTER},
  };
  for (const auto &c : cases)
    EXPECT_EQ(c.text, DIS_TypeTextId(c.type, c.kind)) << "type " << c.type << " kind " << c.kind;
}

// Turns a layout row from dialog units into pixels: a quarter of the base width across, an eighth
// of the base height down. With a base of 8 x 16, row 1 (162, 1, 26, 100) becomes left 324, top 2,
// right 376, bottom 202. Position and size are divided separately, so rounding happens to each by
// itself.
static RECT RowRect(int row)
{
  const DISLAYOUTROW &r = DIS_GetLayout()[row];
  LONG base = GetDialogBaseUnits();
  RECT rc;
  rc.left = r.x * LOWORD(base) / 4;
  rc.top = r.y * HIWORD(base) / 8;
  rc.right = rc.left + r.w * LOWORD(base) / 4;
  rc.bottom = rc.top + r.h * HIWORD(base) / 8;
  return rc;
}

/* Counts pixels of one colour in a client rectangle of the popup */
static int CountColour(HWND hwnd, RECT rc, COLORREF colour)
{
  HDC dc = GetDC(hwnd);
  int n = 0;
  // Right and bottom are exclusive, as usual for a RECT.
  for (int y = rc.top; y < rc.bottom; y++)
    for (int x = rc.left; x < rc.right; x++)
      if (GetPixel(dc, x, y) == colour)
        n++;
  ReleaseDC(hwnd, dc);
  return n;
}

// Checks the popup by its pixels: first window and layout, then that values stay hidden until
// DIS_ShowInfo, then the height of the gauge at half and at full. It needs a visible window, since
// GetPixel reads what is on the screen.
TEST(LoadInfo, PopupGaugeAndValues)
{
  DisplayGuard guard;
  DIS_SetShowFlag(1);
  DIS_Open(NULL, "C:\\gauge.bmp");
  HWND hwnd = DIS_GetWindow();
  ASSERT_NE(nullptr, hwnd);
  char cls[64], caption[64];
  GetClassNameA(hwnd, cls, sizeof(cls));
  GetWindowTextA(hwnd, caption, sizeof(caption));
  EXPECT_STREQ("DisplayClass", cls);
  EXPECT_STREQ("Loading...", caption);
  EXPECT_TRUE(IsWindowVisible(hwnd));

  /* the layout from the program's resource equals the built-in one */
  static const short expect[DIS_LAYOUT_ROWS][5] = {
    {0, 56, 20, 194, 115}, {0, 162, 1, 26, 100}, {0, 2, 1, 136, 14}, {0, 2, 18, 136, 14},
    {0, 2, 35, 136, 66}, {19969, 140, 1, 22, 8}, {19970, 144, 47, 18, 8}, {19971, 148, 93, 14, 8},
    {19972, 5, 4, 16, 9}, {19973, 5, 21, 25, 9}, {19974, 5, 40, 25, 9}, {19975, 5, 50, 25, 9},
    {19976, 5, 60, 25, 9}, {19977, 5, 70, 25, 9}, {19978, 5, 80, 25, 9}, {19979, 5, 90, 25, 9},
    {19980, 60, 40, 45, 9}, {19981, 60, 50, 45, 9}, {19982, 60, 60, 45, 9}, {19983, 60, 70, 45, 9},
    {19984, 60, 80, 45, 9}, {19985, 60, 90, 45, 9},
  };
  const DISLAYOUTROW *l = DIS_GetLayout();
  for (int r = 0; r < DIS_LAYOUT_ROWS; r++) {
    EXPECT_EQ((WORD)expect[r][0], l[r].id) << "row " << r;
    EXPECT_EQ(expect[r][1], l[r].x) << "row " << r;
    EXPECT_EQ(expect[r][2], l[r].y) << "row " << r;
    EXPECT_EQ(expect[r][3], l[r].w) << "row " << r;
    EXPECT_EQ(expect[r][4], l[r].h) << "row " << r;
  }

  const COLORREF blue = RGB(0, 0, 255);
  RECT gauge = RowRect(1);
  // Leaves out the one-pixel frame. With a base height of 16 the gauge runs from 2 to 202, and its
  // inner height is 198.
  InflateRect(&gauge, -1, -1);
  int inner = gauge.bottom - gauge.top;
  int mid = (gauge.left + gauge.right) / 2;

  /* values posted before DIS_ShowInfo are not drawn */
  DIS_SetInfoInt(DIS_WIDTH, 123);
  DIS_SetProgressRange(0, 4);
  DIS_SetProgress(1);
  // Row 10 is the label; the value is looked for in a strip of 220 pixels that starts at the
  // label's right edge.
  RECT value = RowRect(10);
  value.left = value.right;
  value.right = value.left + 220;
  EXPECT_EQ(0, CountColour(hwnd, value, blue)) << "value drawn before DIS_ShowInfo";

  DIS_ShowInfo();
  DIS_SetProgress(2);
  EXPECT_GT(CountColour(hwnd, value, blue), 0) << "value not drawn after DIS_ShowInfo";
  HDC dc = GetDC(hwnd);
  // The gauge fills from the bottom and takes one row more than the plain share: 198 * 2 / 4 + 1 =
  // 100 rows. Row bottom - 100 is then the highest blue one and bottom - 101 must have another
  // colour.
  int fill = inner * 2 / 4 + 1;
  EXPECT_EQ(blue, GetPixel(dc, mid, gauge.bottom - 1)) << "bottom of the gauge";
  EXPECT_EQ(blue, GetPixel(dc, mid, gauge.bottom - fill)) << "top of a half gauge";
  EXPECT_NE(blue, GetPixel(dc, mid, gauge.bottom - fill - 1)) << "above a half gauge";
  ReleaseDC(hwnd, dc);

  DIS_SetProgress(4);
  dc = GetDC(hwnd);
  EXPECT_EQ(blue, GetPixel(dc, mid, gauge.top)) << "a full gauge reaches its top inner edge";
  // At full the same sum gives 198 + 1 = 199 rows, one more than the inner height, so the fill
  // covers the row that InflateRect took off at the top.
  EXPECT_EQ(blue, GetPixel(dc, mid, gauge.top - 1)) << "and one pixel over it";
  ReleaseDC(hwnd, dc);

  DIS_Close();
  EXPECT_EQ(nullptr, DIS_GetWindow());
  // The window is destroyed by the close, not just hidden or forgotten by the record.
  EXPECT_FALSE(IsWindow(hwnd));
}

// A range from 3 to 3 has no length to take a share of, and scaling by it would divide by zero. A
// progress of 5, beyond that range, must therefore leave the inner gauge without one blue pixel.
TEST(LoadInfo, EmptyRangeLeavesTheGaugeEmpty)
{
  DisplayGuard guard;
  DIS_SetShowFlag(1);
  DIS_Open(NULL, "C:\\empty.bmp");
  HWND hwnd = DIS_GetWindow();
  ASSERT_NE(nullptr, hwnd);
  DIS_SetProgressRange(3, 3);
  DIS_ShowInfo();
  DIS_SetProgress(5);
  RECT gauge = RowRect(1);
  InflateRect(&gauge, -1, -1);
  EXPECT_EQ(0, CountColour(hwnd, gauge, RGB(0, 0, 255)));
}

}  // namespace
