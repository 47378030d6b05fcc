/* Rotation: the dispatch by angle, the amount rules, bounding boxes and the any-angle
   kernels' depths, backgrounds and progress. */
#include <gtest/gtest.h>
#include <math.h>
#include <string.h>
#include "img_test.h"
#include "rotate.h"
#include "quarter.h"
#include "imgres.h"

using namespace imgt;

namespace {

/* Restores the remembered background after a test changes it */
struct BackGuard {
  int index = nRotBackIndex;
  BYTE rgb[3] = {rgbRotBack[0], rgbRotBack[1], rgbRotBack[2]};
  ~BackGuard()
  {
    nRotBackIndex = index;
    memcpy(rgbRotBack, rgb, 3);
  }
};

bool SameImage(HGLOBAL a, HGLOBAL b)
{
  BITMAPINFOHEADER ha, hb;
  std::vector<RGBQUAD> ta, tb;
  Raw ra = FromDib(a, &ha, &ta), rb = FromDib(b, &hb, &tb);
  return !memcmp(&ha, &hb, sizeof(ha)) && SameTable(ta, tb) && ra.data == rb.data;
}

Raw Quarter(const Raw &src, int turns)
{
  int nw = turns == 2 ? src.width : src.height, nh = turns == 2 ? src.height : src.width;
  Raw dst(nw, nh, src.bits);
  if (turns == 1) ROT_Rotate90(src.data.data(), dst.data.data(), src.stride, dst.stride, src.width, src.height, (WORD)src.bits);
  if (turns == 2) ROT_Rotate180(src.data.data(), dst.data.data(), src.stride, dst.stride, src.width, src.height, (WORD)src.bits);
  if (turns == 3) ROT_Rotate270(src.data.data(), dst.data.data(), src.stride, dst.stride, src.width, src.height, (WORD)src.bits);
  return dst;
}

}  // namespace

TEST(Rotate, AmountRules)
{
  static const struct { int in, out; } norm[] = {{0, 0}, {-450, -90}, {400, 40}, {720, 0}, {-30, -30}, {359, 359}, {-360, 0}};
  for (const auto &c : norm)
    EXPECT_EQ(c.out, ROT_NormaliseAngle(c.in)) << c.in;
  static const struct { const char *text; int v; } amounts[] = {
    {"", 0}, {"-", 0}, {"  -45", -45}, {"+3", 3}, {"12abc", 12}, {"abc", 0}, {"90", 90},
    {"-99999999999999", -2147483647 - 1}, {"99999999999999", 2147483647},
  };
  for (const auto &c : amounts)
    EXPECT_EQ(c.v, ROT_ReadAmount(c.text)) << "'" << c.text << "'";
}

TEST(Rotate, DispatchByAngle)
{
  Messages m;
  Raw src = BusyRaw(9, 5, 8, 1);
  Dib dib(ToDib(src, Grey(256)));
  /* multiples of 360 make nothing and say nothing */
  for (int a : {0, 360, -360, 720})
    EXPECT_TRUE(ROT_RotateDIB(dib.h, 1, a) == NULL) << a;
  EXPECT_TRUE(m.texts.empty());
  /* quarter turns: 90 is one turn clockwise, -90, 270 and -450 three, 180 and -180 two */
  static const struct { int angle, turns; } quarters[] = {
    {90, 1}, {-270, 1}, {450, 1}, {180, 2}, {-180, 2}, {270, 3}, {-90, 3}, {-450, 3},
  };
  for (const auto &c : quarters) {
    BITMAPINFOHEADER bi;
    std::vector<RGBQUAD> table;
    Dib out(ROT_RotateDIB(dib.h, 0, c.angle));
    ASSERT_TRUE(out.h != NULL) << c.angle;
    Raw got = FromDib(out.h, &bi, &table);
    EXPECT_TRUE(got.data == Quarter(src, c.turns).data) << c.angle;
    EXPECT_EQ(8, bi.biBitCount) << c.angle;
    EXPECT_TRUE(SameTable(Grey(256), table)) << c.angle;
    EXPECT_EQ(3780, bi.biXPelsPerMeter) << c.angle;
  }
  /* any other angle turns counter-clockwise by 360 - a (a > 0) or -a (a < 0) */
  static const struct { int angle, theta; } any[] = {{30, 330}, {-30, 30}, {400, 320}, {-400, 40}, {1, 359}};
  for (const auto &c : any)
    for (WORD q = 0; q < 2; q++) {
      Dib a(ROT_RotateDIB(dib.h, q, c.angle)), b(ROT_RotateAnyAngle(dib.h, q, (WORD)c.theta));
      ASSERT_TRUE(a.h && b.h) << c.angle;
      EXPECT_TRUE(SameImage(a.h, b.h)) << c.angle << " quality " << q;
    }
  EXPECT_TRUE(m.texts.empty());
}

TEST(Rotate, BoundingBoxes)
{
  static const struct { long w, h; int theta; DWORD nw, nh; } cases[] = {
    {100, 50, 330, 111, 93}, {100, 50, 30, 111, 93}, {100, 100, 45, 141, 141},
    {1, 1, 45, 1, 1}, {5, 3, 90, 3, 5}, {7, 2, 1, 7, 3},
  };
  for (const auto &c : cases) {
    DWORD nw = 0, nh = 0;
    ASSERT_TRUE(ROT_BoundingBox(c.w, c.h, ROT_Radians(c.theta), &nw, &nh));
    EXPECT_EQ(c.nw, nw) << c.w << "x" << c.h << " at " << c.theta;
    EXPECT_EQ(c.nh, nh) << c.w << "x" << c.h << " at " << c.theta;
    Dib out(ROT_RotateAnyAngle(Dib(ToDib(BusyRaw(c.w, c.h, 24))).h, 1, (WORD)c.theta));
    BITMAPINFOHEADER bi;
    FromDib(out.h, &bi);
    EXPECT_EQ((LONG)c.nw, bi.biWidth);
    EXPECT_EQ((LONG)c.nh, bi.biHeight);
  }
}

/* At a quarter turn counter-clockwise the nearest samples are those of the exact turn */
TEST(Rotate, LowQualityMapsLikeTheExactTurn)
{
  for (int bits : {1, 4, 8, 24, 32}) {
    Raw src = BusyRaw(5, 3, bits, 4);
    std::vector<RGBQUAD> table = bits <= 8 ? Colours(1 << bits) : std::vector<RGBQUAD>();
    Dib out(ROT_RotateAnyAngle(Dib(ToDib(src, table)).h, 0, 90));
    std::vector<RGBQUAD> t2;
    Raw got = FromDib(out.h, NULL, &t2);
    Raw want = Quarter(src, 3);
    ASSERT_EQ(want.width, got.width) << bits;
    ASSERT_EQ(want.height, got.height) << bits;
    for (int y = 0; y < want.height; y++)
      for (int x = 0; x < want.width; x++)
        EXPECT_EQ(want.at(x, y), got.at(x, y)) << bits << " bits pixel " << x << "," << y;
    EXPECT_TRUE(SameTable(table, t2)) << bits;
  }
}

TEST(Rotate, HighQualityDepthsAndCorners)
{
  BackGuard guard;
  static const struct { int bits; bool greyTable; int outBits; DWORD outColours; } cases[] = {
    {1, true, 8, 256}, {4, true, 8, 256}, {8, true, 8, 256},
    {1, false, 24, 0}, {4, false, 24, 0}, {8, false, 24, 0},
    {24, false, 24, 0}, {32, false, 32, 0},
  };
  for (const auto &c : cases) {
    Thermo th;
    std::vector<RGBQUAD> table;
    if (c.bits <= 8)
      table = c.greyTable ? Grey(1 << c.bits) : Colours(1 << c.bits);
    nRotBackIndex = c.bits <= 8 ? 1 : 0;
    Raw src = BusyRaw(20, 12, c.bits, 2);
    BITMAPINFOHEADER bi;
    std::vector<RGBQUAD> t2;
    Dib out(ROT_RotateAnyAngle(Dib(ToDib(src, table)).h, 1, 30));
    ASSERT_TRUE(out.h != NULL) << c.bits;
    Raw got = FromDib(out.h, &bi, &t2);
    EXPECT_EQ(c.outBits, bi.biBitCount) << c.bits;
    EXPECT_EQ(c.outColours, bi.biClrUsed) << c.bits;
    EXPECT_EQ(c.outColours, bi.biClrImportant) << c.bits;
    if (c.outColours) {
      EXPECT_TRUE(SameTable(Grey(256), t2)) << c.bits;
    }
    /* the corner (0, 0) lies outside the turned picture: it is the background */
    uint32_t corner = got.at(0, 0);
    if (c.bits <= 8) {
      const RGBQUAD &e = table[1];
      uint32_t want = c.outBits == 8 ? e.rgbRed : (uint32_t)(e.rgbBlue | e.rgbGreen << 8 | e.rgbRed << 16);
      EXPECT_EQ(want, corner) << c.bits;
    } else {
      EXPECT_EQ(c.bits == 32 ? 0xFFC0C0C0u : 0xC0C0C0u, corner) << c.bits;
    }
    /* progress: every 8 rows, the last row, then the whole height */
    ASSERT_GE(th.calls.size(), 4u);
    EXPECT_EQ("open High quality rotation", th.calls[0]);
    EXPECT_EQ("range 0 " + std::to_string(bi.biHeight), th.calls[1]);
    std::vector<int> pos = th.positions();
    std::vector<int> want;
    for (int y = 0; y < bi.biHeight; y++)
      if (y % 8 == 0 || y == bi.biHeight - 1)
        want.push_back(y);
    want.push_back(bi.biHeight);
    EXPECT_EQ(want, pos);
    EXPECT_EQ("close", th.calls.back());
  }
}

TEST(Rotate, HighQualityEdgesAverageFourSamples)
{
  BackGuard guard;
  /* a white 1-bit picture on a black background: edge levels are quarters of 255 */
  nRotBackIndex = 0;
  Raw src(16, 10, 1);
  for (int y = 0; y < 10; y++)
    for (int x = 0; x < 16; x++)
      src.set(x, y, 1);
  Dib out(ROT_RotateAnyAngle(Dib(ToDib(src, Grey(2))).h, 1, 30));
  Raw got = FromDib(out.h);
  int partial = 0;
  for (int y = 0; y < got.height; y++)
    for (int x = 0; x < got.width; x++) {
      uint32_t v = got.at(x, y);
      EXPECT_TRUE(v == 0 || v == 63 || v == 127 || v == 191 || v == 255) << v << " at " << x << "," << y;
      partial += v != 0 && v != 255;
    }
  EXPECT_GT(partial, 0);
}

TEST(Rotate, LowQualityKeepsDepthAndTable)
{
  BackGuard guard;
  Thermo th;
  nRotBackIndex = 5;
  std::vector<RGBQUAD> table = Colours(16);
  Raw src = BusyRaw(10, 7, 4, 3);
  BITMAPINFOHEADER bi;
  std::vector<RGBQUAD> t2;
  Dib out(ROT_RotateAnyAngle(Dib(ToDib(src, table)).h, 0, 45));
  Raw got = FromDib(out.h, &bi, &t2);
  EXPECT_EQ(4, bi.biBitCount);
  EXPECT_TRUE(SameTable(table, t2));
  EXPECT_EQ(5u, got.at(0, 0));
  EXPECT_EQ(5u, got.at(got.width - 1, got.height - 1));
  for (int y = 0; y < got.height; y++)
    EXPECT_TRUE(TailClear(got.row(y), got.width, 4)) << y;
  EXPECT_TRUE(th.calls.empty());
}

TEST(Rotate, LowQualityEightBitRowsHaveNoGaps)
{
  BackGuard guard;
  nRotBackIndex = 0;
  Raw src(40, 25, 8);
  for (int y = 0; y < 25; y++)
    for (int x = 0; x < 40; x++)
      src.set(x, y, 1 + (x + y) % 200);
  for (int theta : {30, 45, 100, 200, 330}) {
    Raw got = FromDib(Dib(ROT_RotateAnyAngle(Dib(ToDib(src, Grey(256))).h, 0, (WORD)theta)).h);
    for (int y = 0; y < got.height; y++) {
      int first = -1, last = -1;
      for (int x = 0; x < got.width; x++)
        if (got.at(x, y)) {
          if (first < 0) first = x;
          last = x;
        }
      for (int x = first; first >= 0 && x <= last; x++)
        EXPECT_NE(0u, got.at(x, y)) << "theta " << theta << " gap at " << x << "," << y;
    }
  }
}

TEST(Rotate, SixteenBitsAreWidened)
{
  Raw src(4, 3, 16);
  for (int y = 0; y < 3; y++)
    for (int x = 0; x < 4; x++)
      src.set(x, y, 0x7FFF);
  for (int angle : {90, 30}) {
    BITMAPINFOHEADER bi;
    Raw got = FromDib(Dib(ROT_RotateDIB(Dib(ToDib(src)).h, 1, angle)).h, &bi);
    EXPECT_EQ(24, bi.biBitCount) << angle;
    EXPECT_EQ(0xF8F8F8u, got.at(got.width / 2, got.height / 2)) << angle;
  }
}

/* ---- the any-angle map against the geometry of the turn ----
   Destination sample (x + dx, y + dy) lies at (t, u) from the result's centre (new width / 2,
   new height / 2). Turned back by theta it lands at (W / 2 + c t + s u, H / 2 + c u - s t) in
   the source, in the pixel that holds that point; a point on a pixel edge goes to the pixel
   on its plus side. Worked in double precision with the sine and cosine of whole degrees,
   exact at quarter turns. Points that lie within 1e-4 of an edge without being on it may go
   either way: pixels with such a sample are not compared. */
namespace {

struct Turn {
  int W, H, nw, nh;
  double c, s;
  Turn(int w, int h, int neww, int newh, int theta) : W(w), H(h), nw(neww), nh(newh)
  {
    double r = theta * 3.14159265358979323846 / 180.0;
    c = cos(r);
    s = sin(r);
    for (double *v : {&c, &s})
      if (fabs(*v - floor(*v + 0.5)) < 1e-12)
        *v = floor(*v + 0.5);
  }
  /* FALSE when the point is too near an edge to tell */
  bool Sample(double x, double y, int *sx, int *sy) const
  {
    double t = x - nw / 2.0, u = y - nh / 2.0;
    double px = W / 2.0 + c * t + s * u, py = H / 2.0 + c * u - s * t;
    for (double p : {px, py}) {
      double off = fabs(p - floor(p + 0.5));
      if (off != 0 && off < 1e-4)
        return false;
    }
    *sx = (int)floor(px);
    *sy = (int)floor(py);
    if (*sx < 0 || *sx >= W || *sy < 0 || *sy >= H)
      *sx = *sy = -1;
    return true;
  }
};

/* A picture of `bits` (8: grey table) whose value at (x, y) equals the one at
   (W-1-x, H-1-y) when `symmetric` */
Raw Picture(int w, int h, int bits, bool symmetric)
{
  Raw r = BusyRaw(w, h, bits, w * 31 + h);
  if (symmetric)
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++)
        if (y * w + x > (h - 1 - y) * w + (w - 1 - x))
          r.set(x, y, r.at(w - 1 - x, h - 1 - y));
  return r;
}

struct TurnCase {
  int w, h;
};
const TurnCase kTurnSizes[] = {{12, 1}, {13, 1}, {1, 12}, {4, 3}, {5, 3}, {6, 4}, {7, 5}, {2, 2}, {1, 1}, {9, 6}};
const int kTurnAngles[] = {0, 1, 90, 180, 270, 359};

/* Channel k (blue, green, red) of a 24-bit value, or the grey level of an 8-bit one */
uint32_t Channel(uint32_t v, int bits, int k) { return bits == 8 ? (k ? 0 : v) : (v >> (8 * k)) & 255; }

}  // namespace

TEST(Rotate, AnyAngleMapsAsTheTurn)
{
  BackGuard guard;
  nRotBackIndex = 7;
  rgbRotBack[0] = 0x33;
  rgbRotBack[1] = 0x22;
  rgbRotBack[2] = 0x11;
  const uint32_t back24 = 0x332211, back8 = 7;
  for (int bits : {8, 24})
    for (const auto &sz : kTurnSizes)
      for (int theta : kTurnAngles)
        for (WORD q = 0; q < 2; q++) {
          Raw src = Picture(sz.w, sz.h, bits, false);
          Dib out(ROT_RotateAnyAngle(Dib(ToDib(src, bits == 8 ? Grey(256) : std::vector<RGBQUAD>())).h, q, (WORD)theta));
          ASSERT_TRUE(out.h != NULL);
          Raw got = FromDib(out.h);
          Turn turn(sz.w, sz.h, got.width, got.height, theta);
          static const double low[] = {0.5}, high[] = {0.25, 0.75};
          const double *d = q ? high : low;
          const int n = q ? 2 : 1;
          int compared = 0, skipped = 0, wrong = 0;
          for (int y = 0; y < got.height; y++)
            for (int x = 0; x < got.width; x++) {
              uint32_t sum[3] = {0, 0, 0};
              bool clear = true;
              for (int ky = 0; ky < n && clear; ky++)
                for (int kx = 0; kx < n && clear; kx++) {
                  int sx = -1, sy = -1;
                  if (!(clear = turn.Sample(x + d[kx], y + d[ky], &sx, &sy)))
                    break;
                  uint32_t v = sx < 0 ? (bits == 8 ? back8 : back24) : src.at(sx, sy);
                  for (int k = 0; k < 3; k++)
                    sum[k] += Channel(v, bits, k);
                }
              if (!clear) {
                skipped++;
                continue;
              }
              compared++;
              uint32_t want = 0;
              for (int k = 0; k < 3; k++)
                want |= (sum[k] / (n * n)) << (8 * k);
              if (got.at(x, y) != want && wrong++ < 3)
                ADD_FAILURE() << sz.w << "x" << sz.h << " " << bits << " bits, theta " << theta
                              << ", quality " << q << ": pixel " << x << "," << y << " is "
                              << std::hex << got.at(x, y) << ", the turn gives " << want;
            }
          EXPECT_EQ(0, wrong) << sz.w << "x" << sz.h << " " << bits << " bits, theta " << theta << ", quality " << q;
          if (theta % 90 == 0) {
            EXPECT_EQ(0, skipped) << sz.w << "x" << sz.h << " theta " << theta;
          }
          EXPECT_GT(compared, 3 * skipped) << sz.w << "x" << sz.h << " theta " << theta;
        }
}

/* At quarter turns the nearest samples keep every source pixel once; a side of even length
   gets one column or row of background (the result is a pixel larger that way) */
TEST(Rotate, AnyAngleQuarterTurnsKeepEveryPixelOnce)
{
  BackGuard guard;
  rgbRotBack[0] = rgbRotBack[1] = rgbRotBack[2] = 0xEE;
  for (const auto &sz : kTurnSizes)
    for (int theta : {0, 90, 180, 270}) {
      Raw src(sz.w, sz.h, 24);
      for (int y = 0; y < sz.h; y++)
        for (int x = 0; x < sz.w; x++)
          src.set(x, y, (uint32_t)(0x100 * (y + 1) + x + 1));
      Raw got = FromDib(Dib(ROT_RotateAnyAngle(Dib(ToDib(src)).h, 0, (WORD)theta)).h);
      std::vector<int> seen(sz.w * sz.h);
      int back = 0;
      for (int y = 0; y < got.height; y++)
        for (int x = 0; x < got.width; x++) {
          uint32_t v = got.at(x, y);
          if (v == 0xEEEEEE) {
            back++;
            continue;
          }
          int sx = (int)(v & 0xFF) - 1, sy = (int)(v >> 8) - 1;
          ASSERT_TRUE(sx >= 0 && sx < sz.w && sy >= 0 && sy < sz.h) << std::hex << v;
          seen[sy * sz.w + sx]++;
        }
      for (int i = 0; i < sz.w * sz.h; i++)
        EXPECT_EQ(1, seen[i]) << sz.w << "x" << sz.h << " theta " << theta << ": source pixel "
                              << i % sz.w << "," << i / sz.w;
      EXPECT_EQ(got.width * got.height - sz.w * sz.h, back) << sz.w << "x" << sz.h << " theta " << theta;
    }
}

/* A picture that is the same turned by half a turn stays so when it is turned: at 1 and 359
   degrees for every size, at quarter turns where both sides are odd (an even side puts one
   row or column of background on one side only). Both qualities, palette and true colour. */
TEST(Rotate, AnyAngleKeepsASymmetricPictureSymmetric)
{
  BackGuard guard;
  nRotBackIndex = 3;
  for (int bits : {4, 24})
    for (const auto &sz : kTurnSizes)
      for (int theta : kTurnAngles)
        for (WORD q = 0; q < 2; q++) {
          if (theta % 90 == 0 && (sz.w % 2 == 0 || sz.h % 2 == 0))
            continue;
          Raw src = Picture(sz.w, sz.h, bits, true);
          Raw got = FromDib(Dib(ROT_RotateAnyAngle(Dib(ToDib(src, bits == 4 ? Colours(16) : std::vector<RGBQUAD>())).h, q, (WORD)theta)).h);
          int wrong = 0;
          for (int y = 0; y < got.height; y++)
            for (int x = 0; x < got.width; x++)
              if (got.at(x, y) != got.at(got.width - 1 - x, got.height - 1 - y) && wrong++ < 2)
                ADD_FAILURE() << sz.w << "x" << sz.h << " " << bits << " bits, theta " << theta
                              << ", quality " << q << ": " << x << "," << y << " differs from its opposite";
        }
}

/* A turn whose result cannot be an image says so; it is not short of memory */
TEST(Rotate, TooLargeIsNotOutOfMemory)
{
  static const struct { const char *what; int w, h, bits, angle; WORD quality; } cases[] = {
    {"a side past 65535", 70000, 1, 1, 30, 0},
    {"a side past 65535, high quality", 1, 70000, 8, 30, 1},
    {"28285 x 28285 at 24 bits", 1, 40000, 24, 45, 1},
    {"28285 x 28285 at 24 bits, low quality", 40000, 1, 24, 45, 0},
    {"a quarter turn of a long 1-bit row", 600000000, 1, 1, 90, 0},
  };
  for (const auto &c : cases) {
    Messages m;
    Raw src(c.w, c.h, c.bits);
    Dib dib(ToDib(src, c.bits <= 8 ? Grey(1 << c.bits) : std::vector<RGBQUAD>()));
    EXPECT_TRUE(ROT_RotateDIB(dib.h, c.quality, c.angle) == NULL) << c.what;
    EXPECT_EQ(std::vector<std::string>{Messages::Text(IDS_ROT_TOOLARGE)}, m.texts) << c.what;
  }
}
