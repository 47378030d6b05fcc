/* The point editor's geometry over plain values: zoom mapping, handles, hit tests, selection
   rules, fitting, zoom steps, scrolling, the zoomed crop, the colour pick and the drop notice. */
#include <gtest/gtest.h>
#include <vector>
#include "ed_int.h"
#include "dibgeom.h"

namespace {

// Checks the editor's arithmetic without a window: each test walks a table of inputs and expected
// results and calls one function per row. Point lists come from a small builder that makes visible
// points unless told otherwise, and the colour pick works on images built in memory whose bytes
// encode their own position. Several functions return results through pointers; those outputs are
// often preset to -1 or another telltale value, so a result that was never written fails the row.
ZRKEDPOINT Pt(LONG x, LONG y, WORD flags = ZRK_EDPT_GROUP)
{
  ZRKEDPOINT p = {};
  p.flags = flags;
  p.x = x;
  p.y = y;
  return p;
}

TEST(EditorGeometry, ZoomMapping)
{
  // Zooming in shifts left, zooming out shifts right, and the way back does the opposite. Going
  // out loses the low bits: 5 >> 1 = 2, and 2 << 1 gives 4, not 5.
  static const struct { LONG v, zoom, view, back; } cases[] = {
    {5, 0, 5, 5},
    {5, 3, 40, 5},
    {41, 3, 328, 41},
    {5, -1, 2, 4},       /* a reduced view rounds down to its grid */
    {7, -2, 1, 4},
    {0, 5, 0, 0},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(c.view, ZRKI_ED_ToView(c.v, c.zoom)) << c.v << " at zoom " << c.zoom;
    EXPECT_EQ(c.back, ZRKI_ED_ToImage(c.view, c.zoom)) << c.view << " at zoom " << c.zoom;
  }
  // At zoom 3 an image pixel covers 8 view pixels, so 40 to 47 all lead back to 5.
  EXPECT_EQ(5, ZRKI_ED_ToImage(47, 3)) << "any view pixel of a magnified image pixel";
}

// The centre is the point's view position less the scroll, plus half a magnified pixel, plus 1 for
// the frame. At zoom 2 with scroll 8, x = 10 gives 40 - 8 + 2 + 1 = 35; at or below 1:1 the half
// pixel is 0.
TEST(EditorGeometry, HandleCentre)
{
  static const struct { const char *name; LONG x, y, zoom, sx, sy; LONG cx, cy; } cases[] = {
    {"1:1", 10, 20, 0, 0, 0, 11, 21},
    {"1:1 scrolled", 10, 20, 0, 4, 15, 7, 6},
    {"x4: middle of the magnified pixel", 10, 20, 2, 0, 0, 43, 83},
    {"x4 scrolled", 10, 20, 2, 8, 16, 35, 67},
    {"x2", 0, 0, 1, 0, 0, 2, 2},
    {"halved", 10, 20, -1, 0, 0, 6, 11},
  };
  for (const auto &c : cases) {
    POINT p = ZRKI_ED_HandleCentre(c.x, c.y, c.zoom, c.sx, c.sy);
    EXPECT_EQ(c.cx, p.x) << c.name;
    EXPECT_EQ(c.cy, p.y) << c.name;
  }
}

// The far limits are not alike: across, a centre at width + 3 is no longer drawn, while down, one
// at height + 3 still is. The near limit is -3 for both.
TEST(EditorGeometry, HandleDrawnInsideTheViewMargin)
{
  static const struct { LONG cx, cy; bool drawn; } cases[] = {
    {-3, -3, true}, {-4, 0, false}, {0, -4, false},
    {102, 0, true}, {103, 0, false},   /* view 100 wide: x < width + 3 */
    {0, 53, true}, {0, 54, false},     /* view 50 high: y <= height + 3 */
  };
  for (const auto &c : cases) {
    POINT p = {c.cx, c.cy};
    EXPECT_EQ(c.drawn, ZRKI_ED_HandleDrawn(p, 100, 50) != 0) << c.cx << "," << c.cy;
  }
}

// Colours come in pairs: 0 and 1 selected, 2 and 3 moved, 4 and 5 neither. Selection outranks the
// moved flag, and within a pair the group flag picks the even number.
TEST(EditorGeometry, HandleColour)
{
  static const struct { WORD flags; BOOL sel; int want; } cases[] = {
    {ZRK_EDPT_GROUP, TRUE, 0},
    {0, TRUE, 1},
    {ZRK_EDPT_GROUP | ZRK_EDPT_MOVED, TRUE, 0},
    {ZRK_EDPT_GROUP | ZRK_EDPT_MOVED, FALSE, 2},
    {ZRK_EDPT_MOVED, FALSE, 3},
    {ZRK_EDPT_GROUP, FALSE, 4},
    {0, FALSE, 5},
  };
  for (const auto &c : cases)
    EXPECT_EQ(c.want, ZRKI_ED_HandleColour(c.flags, c.sel)) << "flags " << c.flags << " selected " << c.sel;
}

// Distance is measured from the handle centre, not from the image position. At 1:1 the point (10,
// 10) has its centre at 11, so 15 is 4 away and hits while 16 is 5 away and misses; (12, 12) has
// its centre at 13 and takes that click.
TEST(EditorGeometry, HitTest)
{
  const ZRKEDPOINT pts[] = {
    Pt(10, 10, ZRK_EDPT_DELETED), Pt(10, 10, ZRK_EDPT_HIDDEN), Pt(10, 10), Pt(12, 12), Pt(40, 10),
  };
  static const struct { const char *name; LONG x, y, zoom, want; } cases[] = {
    {"deleted and hidden are skipped; first visible wins", 11, 11, 0, 2},
    {"4 pixels off in both directions still hits", 15, 15, 0, 2},
    {"5 pixels off misses the first, hits the next", 16, 16, 0, 3},
    {"nothing near", 30, 30, 0, -1},
    {"magnified: centre of pixel 40 at x4", 40 * 4 + 2 + 1, 10 * 4 + 2 + 1, 2, 4},
    {"magnified: far from the others", 11, 11, 2, -1},
  };
  for (const auto &c : cases)
    EXPECT_EQ(c.want, ZRKI_ED_HitTest(pts, 5, c.x, c.y, c.zoom)) << c.name;
}

TEST(EditorGeometry, SelectionAfterDelete)
{
  // The search goes forward first, then backward, and skips deleted and hidden points alike. For
  // the last row, slot 3 is hidden, so deleting slot 4 selects slot 2.
  const WORD V = ZRK_EDPT_GROUP, D = ZRK_EDPT_DELETED, H = ZRK_EDPT_HIDDEN;
  static const struct { const char *name; WORD flags[5]; LONG n, gone, want; } cases[] = {
    {"next visible after", {V, V, D, V, V}, 5, 1, 3},
    {"nearest before when none after", {V, V, D, D, H}, 5, 2, 1},
    {"none left", {D, D, H, D, D}, 5, 2, -1},
    {"the first point", {D, H, V, V, V}, 5, 0, 2},
    {"the last point", {V, V, V, H, D}, 5, 4, 2},
  };
  for (const auto &c : cases) {
    std::vector<ZRKEDPOINT> pts;
    for (LONG i = 0; i < c.n; i++)
      pts.push_back(Pt(i, i, c.flags[i]));
    // The point is marked deleted before the search, so the function cannot return the slot that
    // has just gone.
    pts[c.gone].flags |= ZRK_EDPT_DELETED;
    EXPECT_EQ(c.want, ZRKI_ED_SelectAfterDelete(pts.data(), c.n, c.gone)) << c.name;
  }
}

// The walk wraps in both directions. When the selected point is the sole visible one it comes
// round to itself, so the result stays a valid slot instead of -1.
TEST(EditorGeometry, SpaceWalksTheVisiblePoints)
{
  const WORD V = ZRK_EDPT_GROUP, D = ZRK_EDPT_DELETED, H = ZRK_EDPT_HIDDEN;
  static const struct { const char *name; WORD flags[4]; LONG n, sel; BOOL back; LONG want; } cases[] = {
    {"forward", {V, V, V, V}, 4, 1, FALSE, 2},
    {"forward wraps", {V, V, V, V}, 4, 3, FALSE, 0},
    {"backward wraps from the first to the last", {V, V, V, V}, 4, 0, TRUE, 3},
    {"skips deleted and hidden", {V, D, H, V}, 4, 0, FALSE, 3},
    {"backward skips", {V, D, H, V}, 4, 3, TRUE, 0},
    {"only the selected one visible", {D, V, H, D}, 4, 1, FALSE, 1},
    {"a single point", {V}, 1, 0, FALSE, 0},
  };
  for (const auto &c : cases) {
    std::vector<ZRKEDPOINT> pts;
    for (LONG i = 0; i < c.n; i++)
      pts.push_back(Pt(i, i, c.flags[i]));
    EXPECT_EQ(c.want, ZRKI_ED_NextVisible(pts.data(), c.n, c.sel, c.back)) << c.name;
  }
}

TEST(EditorGeometry, FittedSize)
{
  // The side that reaches the client edge first sets the scale. 400 x 100 in 200 x 100 fills the
  // width, and the height becomes 200 * 100 / 400 = 50. For 1000 x 1 the division gives 0, which
  // is raised to 1.
  static const struct { const char *name; LONG cw, ch, W, H, fw, fh; } cases[] = {
    {"wide image fills the width", 200, 100, 400, 100, 200, 50},
    {"tall image fills the height", 200, 100, 100, 400, 25, 100},
    {"same aspect", 200, 100, 400, 200, 200, 100},
    {"a height of 0 becomes 1", 200, 100, 1000, 1, 200, 1},
    {"no image size: nothing to fit (no division by zero)", 200, 100, 0, 0, 0, 0},
  };
  for (const auto &c : cases) {
    LONG fw = -1, fh = -1;
    ZRKI_ED_FitSize(c.cw, c.ch, c.W, c.H, &fw, &fh);
    EXPECT_EQ(c.fw, fw) << c.name;
    EXPECT_EQ(c.fh, fh) << c.name;
  }
}

// The clicked image spot is brought to the middle of the client: from 1:1 to x2, x = 100 becomes
// 200, and less half of 201 that is 100. Positions may be negative after zooming out, as 30
// becomes 15 - 100 = -85. At zoom 5 they are multiples of 32.
TEST(EditorGeometry, ZoomSteps)
{
  static const struct {
    const char *name; LONG zoom; WORD view; LONG W, H, fitW, fitH, cw, ch, x, y; BOOL in;
    BOOL ok; LONG zoomOut; WORD viewOut; LONG px, py;
  } cases[] = {
    {"in from 1:1", 0, 1, 64, 48, 40, 30, 201, 121, 100, 60, TRUE, TRUE, 1, 2, 100, 60},
    {"in to the fifth", 4, 2, 64, 48, 40, 30, 201, 121, 100, 60, TRUE, TRUE, 5, 2, 96, 64},
    {"a sixth is refused", 5, 2, 64, 48, 40, 30, 201, 121, 100, 60, TRUE, FALSE, 0, 0, 0, 0},
    {"out from 1:1 is allowed", 0, 1, 64, 48, 40, 30, 201, 121, 30, 20, FALSE, TRUE, -1, 2, -85, -50},
    {"out when the reduced image fits is refused", -1, 2, 64, 48, 40, 30, 201, 121, 10, 10, FALSE, FALSE, 0, 0, 0, 0},
    {"out from x2 back to 1:1", 1, 2, 64, 48, 40, 30, 201, 121, 64, 48, FALSE, TRUE, 0, 1, -68, -36},
    {"out while magnified but smaller than the window", 2, 2, 20, 10, 10, 5, 201, 121, 40, 20, FALSE, TRUE, 1, 2, -80, -50},
    {"from the fitted view the shift starts at the fit", 0, 0, 400, 300, 200, 150, 201, 151, 80, 60, TRUE, TRUE, 0, 1, 60, 46},
    {"from the fitted view, out is refused once it fits", 3, 0, 400, 300, 200, 150, 201, 151, 80, 60, FALSE, FALSE, 0, 0, 0, 0},
  };
  for (const auto &c : cases) {
    ZRKEDZOOM z = {};
    z.zoom = c.zoom; z.view = c.view; z.W = c.W; z.H = c.H; z.fitW = c.fitW; z.fitH = c.fitH;
    z.clientW = c.cw; z.clientH = c.ch; z.x = c.x; z.y = c.y; z.in = c.in;
    BOOL ok = ZRKI_ED_Zoom(&z);
    EXPECT_EQ(c.ok, ok) << c.name;
    // Refused rows hold zeros as fillers, so the outputs are compared just for accepted steps.
    if (!ok || !c.ok)
      continue;
    EXPECT_EQ(c.zoomOut, z.newZoom) << c.name;
    EXPECT_EQ(c.viewOut, z.newView) << c.name;
    EXPECT_EQ(c.px, z.posX) << c.name;
    EXPECT_EQ(c.py, z.posY) << c.name;
    // The view width must match the new zoom, not the old one: 64 at zoom 5 is 2048.
    EXPECT_EQ(ZRKI_ED_ToView(c.W, z.newZoom), z.v2w) << c.name;
  }
}

// The range is view less client, 500 - 199 = 301, and when magnified it is rounded up to a whole
// image pixel, 304 at zoom 2, so the last pixel can be reached. A view 70000 wide leaves 70000 -
// 65536 = 4464 after the cut to 16 bits.
TEST(EditorGeometry, ScrollBarSetUp)
{
  static const struct {
    const char *name; LONG view, client, zoom, pos; BOOL shown; LONG range, posOut;
  } cases[] = {
    {"fits: hidden", 100, 199, 0, 7, FALSE, 0, 0},
    {"exactly fits", 199, 199, 0, 7, FALSE, 0, 0},
    {"larger", 500, 199, 0, 50, TRUE, 301, 50},
    {"position clamped to the range", 500, 199, 0, 400, TRUE, 301, 301},
    {"negative position", 500, 199, 0, -8, TRUE, 301, 0},
    {"magnified: range rounded up to the pixel", 500, 199, 2, 400, TRUE, 304, 304},
    {"range kept in 16 bits", 70000, 0, 0, 0, TRUE, 4464, 0},
  };
  for (const auto &c : cases) {
    // The position is input and output at once, so it starts from the row's value, while the range
    // is purely a result.
    LONG range = -1, pos = c.pos;
    BOOL shown = ZRKI_ED_ScrollAxis(c.view, c.client, c.zoom, &range, &pos);
    EXPECT_EQ(c.shown, shown) << c.name;
    EXPECT_EQ(c.range, range) << c.name;
    EXPECT_EQ(c.posOut, pos) << c.name;
  }
}

// At 1:1 a line is a fifth of the client, 200 / 5 = 40, and a page is 160. When magnified, steps
// and thumb positions keep to whole image pixels: at zoom 2 the thumb at 13 lands on 12. Codes
// without a step return the position unchanged.
TEST(EditorGeometry, Scrolling)
{
  static const struct {
    const char *name; int code, thumb; LONG pos, range, client, zoom, want;
  } cases[] = {
    {"line down: a fifth", SB_LINEDOWN, 0, 0, 500, 200, 0, 40},
    {"page down: four fifths", SB_PAGEDOWN, 0, 0, 500, 200, 0, 160},
    {"line up clamps at 0", SB_LINEUP, 0, 10, 500, 200, 0, 0},
    {"page down clamps at the range", SB_PAGEDOWN, 0, 450, 500, 200, 0, 500},
    {"magnified line is one image pixel", SB_LINEDOWN, 0, 8, 500, 201, 2, 12},
    {"magnified page is whole pixels", SB_PAGEDOWN, 0, 0, 500, 202, 2, 200},
    {"thumb rounded down to the pixel", SB_THUMBPOSITION, 13, 0, 500, 201, 2, 12},
    {"thumb 1:1", SB_THUMBPOSITION, 13, 0, 500, 200, 0, 13},
    {"thumb tracking is ignored", SB_THUMBTRACK, 77, 5, 500, 200, 0, 5},
    {"end scroll is ignored", SB_ENDSCROLL, 0, 5, 500, 200, 0, 5},
  };
  for (const auto &c : cases)
    EXPECT_EQ(c.want, ZRKI_ED_ScrollTo(c.code, c.thumb, c.pos, c.range, c.client, c.zoom)) << c.name;
}

// A point out of sight is centred and then clamped: 300 - 200 / 2 = 200, whereas 490 - 100 = 390
// is cut to the range 500 - 200 = 300. A view smaller than the client has no range, so an old
// position of 30 goes back to 0.
TEST(EditorGeometry, BringPointIntoView)
{
  static const struct {
    const char *name; LONG px, py, zoom, posX, posY, vw, vh, cw, ch; BOOL moved; LONG nx, ny;
  } cases[] = {
    {"already shown", 50, 40, 0, 0, 0, 500, 400, 200, 100, FALSE, 0, 0},
    {"centred", 300, 250, 0, 0, 0, 500, 400, 200, 100, TRUE, 200, 200},
    {"clamped at the far end", 490, 390, 0, 0, 0, 500, 400, 200, 100, TRUE, 300, 300},
    {"clamped at 0", 5, 5, 0, 300, 300, 500, 400, 200, 100, TRUE, 0, 0},
    {"magnified: whole pixels", 60, 40, 2, 0, 0, 400, 320, 201, 121, TRUE, 140, 100},
    {"view smaller than the client", 5, 5, 0, 30, 30, 100, 50, 200, 100, TRUE, 0, 0},
  };
  for (const auto &c : cases) {
    LONG nx = -1, ny = -1;
    BOOL moved = ZRKI_ED_BringIntoView(c.px, c.py, c.zoom, c.posX, c.posY, c.vw, c.vh, c.cw, c.ch, &nx, &ny);
    EXPECT_EQ(c.moved, moved) << c.name;
    EXPECT_EQ(c.nx, nx) << c.name;
    EXPECT_EQ(c.ny, ny) << c.name;
  }
}

// The crop is given in image pixels, the visible size in view pixels, and the two differ by the
// zoom shift: 50 << 2 = 200. The start is the scroll position shifted back, 320 >> 2 = 80, which
// leaves 100 - 80 = 20 columns. A scroll of 800 would start at 200 and is held at the last column,
// 99.
TEST(EditorGeometry, ZoomedCrop)
{
  static const struct {
    const char *name; LONG v2w, v2h, posX, posY, zoom, W, H, cw, ch; ZRKEDCROP want;
  } cases[] = {
    {"between one and two client areas", 400, 320, 0, 0, 2, 100, 80, 150, 100, {0, 0, 50, 40, 200, 160}},
    {"cut at the image edge", 400, 320, 320, 240, 2, 100, 80, 150, 100, {80, 60, 20, 20, 80, 80}},
    {"whole image pixels only", 800, 800, 0, 0, 5, 25, 25, 100, 100, {0, 0, 4, 4, 128, 128}},
    {"scrolled past the image stays inside", 400, 320, 800, 800, 2, 100, 80, 150, 100, {99, 79, 1, 1, 4, 4}},
    {"small client never gives an empty crop", 2048, 2048, 0, 0, 5, 64, 64, 10, 10, {0, 0, 1, 1, 32, 32}},
  };
  for (const auto &c : cases) {
    ZRKEDCROP got = {};
    ZRKI_ED_ZoomCrop(c.v2w, c.v2h, c.posX, c.posY, c.zoom, c.W, c.H, c.cw, c.ch, &got);
    EXPECT_EQ(c.want.x, got.x) << c.name;
    EXPECT_EQ(c.want.y, got.y) << c.name;
    EXPECT_EQ(c.want.w, got.w) << c.name;
    EXPECT_EQ(c.want.h, got.h) << c.name;
    EXPECT_EQ(c.want.visW, got.visW) << c.name;
    EXPECT_EQ(c.want.visH, got.visH) << c.name;
  }
}

/* A packed image header and its pixel bytes, laid out as in an HDIB. */
struct Img {
  BITMAPINFOHEADER bi;
  // Kept apart from the pixel bytes because the pick takes each with its own length.
  std::vector<RGBQUAD> table;
  std::vector<BYTE> bits;
};

// Builds rows bottom-up as in a DIB, each padded to four bytes: three 24-bit pixels need 9 bytes
// and take 12. The bytes stay distinct as long as a row has at most 16 bytes and there are at most
// 16 rows.
Img MakeImg(int w, int h, int bpp, int tableSize)
{
  Img m = {};
  m.bi.biSize = sizeof(BITMAPINFOHEADER);
  m.bi.biWidth = w;
  m.bi.biHeight = h;
  m.bi.biBitCount = (WORD)bpp;
  int stride = (int)ZRK_DibRowBytes(w, bpp);
  m.bi.biSizeImage = stride * h;
  m.bits.assign((size_t)stride * h, 0);
  for (int i = 0; i < tableSize; i++)
    m.table.push_back(RGBQUAD{(BYTE)i, (BYTE)(i + 1), (BYTE)(i + 2), 0});
  /* every byte names its place: row from the bottom and byte in the row */
  for (int r = 0; r < h; r++)
    for (int b = 0; b < stride; b++)
      m.bits[(size_t)r * stride + b] = (BYTE)(r * 16 + b);
  return m;
}

TEST(EditorGeometry, ColourPick)
{
  // For the first row, byte 6 of memory row 1 holds 16 + 6 = 0x16, followed by 0x17 and 0x18; blue
  // comes first and lands lowest, giving 0x181716. In the last row the pixel needs bytes 21 to 23
  // of 24, so a length shorter by one must refuse it.
  static const struct {
    const char *name; int w, h, bpp, table; LONG px, py; size_t shortBy; BOOL ok; DWORD want;
  } cases[] = {
    /* 24 bits: top row is the last in memory (row 1 of 2), pixel 2 starts at byte 6 */
    {"24 bits", 3, 2, 24, 0, 2, 0, 0, TRUE, 0x181716},
    {"24 bits, bottom-right", 4, 2, 24, 0, 3, 1, 0, TRUE, 0x0B0A09},
    {"32 bits takes blue, green, red", 2, 2, 32, 0, 1, 1, 0, TRUE, 0x060504},
    /* 8 bits: the byte at top-left of a 4x2 image is 0x10, entry 16 = (16, 17, 18) */
    {"8 bits through the colour table", 4, 2, 8, 256, 0, 0, 0, TRUE, 0x121110},
    {"8-bit index beyond a short table", 4, 2, 8, 8, 0, 0, 0, FALSE, 0},
    {"16 bits is not picked", 2, 2, 16, 0, 1, 0, 0, FALSE, 0},
    {"16 bits, last pixel: no read past the end", 2, 1, 16, 0, 1, 0, 0, FALSE, 0},
    {"1 bit is not picked", 8, 1, 1, 2, 0, 0, 0, FALSE, 0},
    {"4 bits is not picked", 8, 1, 4, 16, 0, 0, 0, FALSE, 0},
    {"outside on the right", 3, 2, 24, 0, 3, 0, 0, FALSE, 0},
    {"outside below", 3, 2, 24, 0, 0, 2, 0, FALSE, 0},
    {"negative", 3, 2, 24, 0, -1, 0, 0, FALSE, 0},
    {"pixel bytes cut short", 4, 2, 24, 0, 3, 0, 1, FALSE, 0},
  };
  for (const auto &c : cases) {
    Img m = MakeImg(c.w, c.h, c.bpp, c.table);
    DWORD got = 0xDEADBEEF;
    // An image without a colour table passes NULL and 0, and the reduced length shortens what the
    // function may read without shrinking the buffer.
    BOOL ok = ZRKI_ED_PickPixel(&m.bi, m.table.empty() ? NULL : m.table.data(), (UINT)m.table.size(),
                                m.bits.data(), m.bits.size() - c.shortBy, c.px, c.py, &got);
    EXPECT_EQ(c.ok, ok) << c.name;
    if (c.ok) {
      EXPECT_EQ(c.want, got) << c.name << std::hex << ": got 0x" << got;
    } else {
      EXPECT_EQ(0xDEADBEEFu, got) << c.name << ": nothing written";
    }
  }
}

// Mouse coordinates arrive as unsigned words, so -5 reads 65531. Values above 30000 are taken as
// negative and become 0, and the rest are limited to the maximum.
TEST(EditorGeometry, DragCoordinates)
{
  static const struct { WORD v; LONG max, want; } cases[] = {
    {50, 199, 50}, {250, 199, 199}, {30000, 199, 199}, {30001, 199, 0}, {65531, 199, 0}, {0, 199, 0},
  };
  for (const auto &c : cases)
    EXPECT_EQ(c.want, ZRKI_ED_DragCoord(c.v, c.max)) << c.v;
}

TEST(EditorGeometry, DropNoticeCarriesTheWholeHandle)
{
  // The values cover an empty handle, an empty high half, a set top bit and, on 64-bit builds,
  // bits above the lower 32.
  static const ULONG_PTR handles[] = {
    0x00000000u, 0x00001234u, 0x12345678u, 0xFFFF0001u,
#ifdef _WIN64
    0x00007FF612345678ull, 0x0000000100000010ull,
#endif
  };
  for (ULONG_PTR h : handles) {
    WPARAM wp;
    LPARAM lp;
    ZRKI_ED_PackDrop(42, (HANDLE)h, &wp, &lp);
    EXPECT_EQ(42, LOWORD(wp));
    EXPECT_EQ(ZRK_EDN_DROP, LOWORD(lp));
    /* the 32-bit halves as every build lays them out */
    EXPECT_EQ(HIWORD((DWORD)h), HIWORD(wp)) << std::hex << h;
    EXPECT_EQ(LOWORD(h), HIWORD((DWORD)lp)) << std::hex << h;
    // The round trip must restore the full width; for 0x0000000100000010 the lower 32 bits alone
    // would give 0x10.
    EXPECT_EQ((HDROP)h, ZRK_ED_DROPHANDLE(wp, lp)) << std::hex << h;
  }
}

}  // namespace
