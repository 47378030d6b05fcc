/* Scaling: the one-dimensional rules against a direct reference, output depths, progress,
   the size guards, and the Scale dialog's unit rules. */
#include <gtest/gtest.h>
#include <string.h>
#include "img_test.h"
#include "scale.h"
#include "imgres.h"

using namespace imgt;

namespace {

/* The rules as written: area averaging with a carry when shrinking, squared-distance weights
   with exact 64-bit products when growing */
std::vector<int> Reference(const std::vector<int> &s, size_t d)
{
  // Both lengths are held as 64-bit values so that the products below are exact: at D = 65535 a
  // weight reaches 65534 squared, and times 255 that is far past 32 bits.
  const unsigned long long S = s.size(), D = d;
  std::vector<int> out(d);
  if (D < S) {
    // Each source sample is worth D units and each result takes S of them, so the S * D units come
    // out even. i is the current sample and c the units of it already spent by the previous
    // result.
    unsigned long long c = 0, i = 0;
    for (size_t t = 0; t < d; t++) {
      // Finish the sample the previous result left open, then count what is still needed. {0, 90,
      // 255} to 2: the first result takes 0 * 2 + 90 * 1 = 90, over 3 is 30, and leaves c = 1; the
      // second takes 90 * 1 + 255 * 2 = 600, giving 200.
      unsigned long long sum = s[i] * (D - c), left = S - (D - c);
      i++;
      while (left >= D) {
        sum += s[i] * D;
        left -= D;
        i++;
      }
      // A partial sample is not stepped over: i stays on it and c records the units taken. The
      // last result ends with left = 0, so s[i] is not read past the end.
      if (left > 0) {
        sum += s[i] * left;
        c = left;
      } else {
        c = 0;
      }
      out[t] = (int)(sum / S);
    }
  } else {
    // Result t lies at t * (S - 1) / (D - 1) in the source, so both ends map onto the end samples.
    // i is the whole part and f the remainder in units of 1 / (D - 1).
    unsigned long long f = 0, i = 0;
    for (size_t t = 0; t < d; t++) {
      // The nearer sample weighs more, by the square of the distance to the other one. {0, 255} to
      // 4 has D - 1 = 3: f = 1 gives weights 4 and 1, so 255 / 5 = 51; f = 2 gives 1 and 4, so
      // 1020 / 5 = 204. Lengths 1 and 1 would make both weights zero, so callers keep equal
      // lengths away.
      unsigned long long w0 = (D - 1 - f) * (D - 1 - f), w1 = f * f;
      // On the last result i is the last sample and f is 0; testing w1 first keeps s[i + 1] from
      // being read beyond the end.
      unsigned long long v = s[i] * w0 + (w1 ? s[i + 1] * w1 : 0);
      out[t] = (int)(v / (w0 + w1));
      f += S - 1;
      // One subtraction is enough: f was below D - 1 and grew by S - 1, which is no more than D -
      // 1 when growing.
      if (f >= D - 1) {
        f -= D - 1;
        i++;
      }
    }
  }
  return out;
}

/* A grey image (8 bits, grey table) of one row or one column */
HGLOBAL Line(const std::vector<int> &v, bool across)
{
  int n = (int)v.size();
  // The other side is one pixel and ScaleLine keeps it so, which means just one axis is resized.
  Raw r(across ? n : 1, across ? 1 : n, 8);
  for (int i = 0; i < n; i++)
    r.set(across ? i : 0, across ? 0 : i, (uint32_t)v[i]);
  return ToDib(r, Grey(256));
}

// Reads a line back along the axis it was built on. The values are grey levels only while the
// image is still 8 bits with a grey table, which ScaleLine gets by asking for grey output.
std::vector<int> LineOf(HGLOBAL h, bool across)
{
  Raw r = FromDib(h);
  std::vector<int> v;
  for (int i = 0; i < (across ? r.width : r.height); i++)
    v.push_back((int)r.at(across ? i : 0, across ? 0 : i));
  return v;
}

// Scales at high quality with grey output. The result may be NULL, so the callers put it in a Dib
// and assert on the handle before reading it.
HGLOBAL ScaleLine(const std::vector<int> &v, size_t d, bool across)
{
  Dib src(Line(v, across));
  return SCL_ScaleDIB(src.h, across ? (DWORD)d : 1, across ? 1 : (DWORD)d, 1, TRUE);
}

// The member initialisers copy the dialog's global settings when the guard is built, and the
// destructor puts them back, also when an ASSERT leaves the test early. Declare it before the
// first write to a setting.
struct SettingsGuard {
  BOOL keep = bSclKeepAspect;
  WORD measure = wSclMeasure, units = wSclUnits, quality = wSclQuality, pw = wSclPercentWidth, ph = wSclPercentHeight;
  int rx = nSclCustomResX, ry = nSclCustomResY;
  DWORD cw = dwSclCustomWidth, ch = dwSclCustomHeight, refW = nRefWidth, refH = nRefHeight;
  ~SettingsGuard()
  {
    bSclKeepAspect = keep;
    wSclMeasure = measure;
    wSclUnits = units;
    wSclQuality = quality;
    wSclPercentWidth = pw;
    wSclPercentHeight = ph;
    nSclCustomResX = rx;
    nSclCustomResY = ry;
    dwSclCustomWidth = cw;
    dwSclCustomHeight = ch;
    nRefWidth = refW;
    nRefHeight = refH;
  }
};

}  // namespace

TEST(Scale, OneDimensionalRules)
{
  // Worked by hand, with truncation: {10, 21, 30, 41} to 2 gives 62 / 4 = 15 and 142 / 4 = 35, and
  // {0, 255, 0, 255} gives 510 / 4 = 127. A single sample has no neighbour to blend with, so it is
  // repeated.
  static const struct { std::vector<int> in, out; } cases[] = {
    {{0, 90, 255}, {30, 200}},
    {{10, 21, 30, 41}, {15, 35}},
    {{0, 255}, {0, 51, 204, 255}},
    {{77}, {77, 77, 77, 77, 77}},
    {{0, 255, 0, 255}, {127, 127}},
  };
  for (const auto &c : cases)
    for (bool across : {true, false}) {
      Dib out(ScaleLine(c.in, c.out.size(), across));
      ASSERT_TRUE(out.h != NULL);
      EXPECT_EQ(c.out, LineOf(out.h, across)) << (across ? "across" : "down") << " " << c.in.size() << " to " << c.out.size();
    }
}

TEST(Scale, LinesAgainstTheReference)
{
  static const size_t from[] = {1, 2, 3, 7, 16, 31, 100, 641};
  static const size_t to[] = {1, 2, 5, 8, 13, 30, 99, 300, 1000};
  for (size_t s : from)
    for (size_t d : to) {
      // An unchanged size makes SCL_ScaleDIB return NULL, and Reference cannot divide for 1 to 1.
      if (s == d)
        continue;
      std::vector<int> v(s);
      for (size_t i = 0; i < s; i++)
        v[i] = (int)Busy((int)i, (int)s, 8, (int)d);
      for (bool across : {true, false}) {
        Dib out(ScaleLine(v, d, across));
        ASSERT_TRUE(out.h != NULL) << s << " to " << d;
        EXPECT_EQ(Reference(v, d), LineOf(out.h, across)) << (across ? "across " : "down ") << s << " to " << d;
      }
    }
}

// 4106 is the first length whose largest weight, 4105 squared, times 255 passes 32 bits:
// 4297011375 against 4294967295. 65535 is the longest side accepted.
TEST(Scale, GrowingFarNeverWraps)
{
  for (size_t d : {4106, 5000, 65535})
    for (bool across : {true, false}) {
      std::vector<int> v = {0, 255, 3, 250};
      Dib out(ScaleLine(v, d, across));
      ASSERT_TRUE(out.h != NULL) << d;
      std::vector<int> got = LineOf(out.h, across), want = Reference(v, d);
      ASSERT_EQ(want.size(), got.size());
      for (size_t i = 0; i < d; i++)
        ASSERT_EQ(want[i], got[i]) << (across ? "across " : "down ") << d << " at " << i;
    }
}

/* Both axes: the rows are resized first and truncated, then the columns */
TEST(Scale, TwoWaysAgainstTheReference)
{
  static const struct { int w, h, nw, nh; } cases[] = {
    {4, 4, 2, 2}, {7, 5, 3, 9}, {9, 4, 20, 3}, {10, 10, 23, 17}, {31, 17, 8, 6}, {1, 1, 3, 2},
  };
  for (const auto &c : cases) {
    Raw src = BusyRaw(c.w, c.h, 24, c.nw);
    Raw got = FromDib(Dib(SCL_ScaleDIB(Dib(ToDib(src)).h, c.nw, c.nh, 1, FALSE)).h);
    ASSERT_EQ(c.nw, got.width);
    for (int ch = 0; ch < 3; ch++) {
      // mid holds the rows after truncation to whole levels, and the order shows in the result.
      // Halving the rows {1, 0} and {1, 2} gives 0 and 1, then 0; halving the columns first gives
      // 1 and 1, then 1.
      std::vector<std::vector<int>> mid(c.h);
      for (int y = 0; y < c.h; y++) {
        std::vector<int> row(c.w);
        for (int x = 0; x < c.w; x++)
          row[x] = (src.at(x, y) >> (8 * ch)) & 255;
        mid[y] = c.nw == c.w ? row : Reference(row, c.nw);
      }
      for (int x = 0; x < c.nw; x++) {
        std::vector<int> col(c.h);
        for (int y = 0; y < c.h; y++)
          col[y] = mid[y][x];
        std::vector<int> want = c.nh == c.h ? col : Reference(col, c.nh);
        for (int y = 0; y < c.nh; y++)
          ASSERT_EQ(want[y], (int)((got.at(x, y) >> (8 * ch)) & 255))
              << c.w << "x" << c.h << " to " << c.nw << "x" << c.nh << " channel " << ch << " at " << x << "," << y;
      }
    }
  }
}

TEST(Scale, CheckerboardToHalf)
{
  for (int bits : {8, 24}) {
    Raw src(4, 4, bits);
    for (int y = 0; y < 4; y++)
      for (int x = 0; x < 4; x++)
        src.set(x, y, (x + y) & 1 ? (bits == 8 ? 255 : 0xFFFFFF) : 0);
    // Each result pixel covers two black and two white ones. The row pass gives 255 / 2 = 127
    // twice, and the column pass leaves 127.
    Raw got = FromDib(Dib(SCL_ScaleDIB(Dib(ToDib(src, bits == 8 ? Grey(256) : std::vector<RGBQUAD>())).h, 2, 2, 1, TRUE)).h);
    for (int y = 0; y < 2; y++)
      for (int x = 0; x < 2; x++)
        EXPECT_EQ(bits == 8 ? 127u : 0x7F7F7Fu, got.at(x, y)) << bits << " bits at " << x << "," << y;
  }
}

TEST(Scale, OutputDepths)
{
  // High quality turns palette images into 8-bit grey or 24 bits according to the grey flag, which
  // 24 and 32 bits ignore. Low quality keeps the depth and the two-entry table. 16 bits become 24
  // either way.
  static const struct { int bits; WORD quality; BOOL grey; int outBits; DWORD colours; } cases[] = {
    {1, 1, FALSE, 24, 0}, {1, 1, TRUE, 8, 256}, {4, 1, TRUE, 8, 256}, {8, 1, FALSE, 24, 0},
    {24, 1, TRUE, 24, 0}, {32, 1, TRUE, 32, 0}, {16, 1, FALSE, 24, 0},
    {8, 0, TRUE, 8, 2}, {4, 0, FALSE, 4, 2}, {24, 0, FALSE, 24, 0}, {16, 0, FALSE, 24, 0},
  };
  // The three channels have different averages, 30, 60 and 140, so a swapped channel shows. Their
  // sums are even, so truncation plays no part.
  std::vector<RGBQUAD> two(2);
  two[0] = {10, 20, 30, 0};
  two[1] = {50, 100, 250, 0};
  for (const auto &c : cases) {
    Raw src = BusyRaw(6, 4, c.bits, 1);
    // Indices are limited to 0 and 1 because the table has two entries; halving 6 x 4 then puts
    // two pixels of each colour under every result pixel.
    if (c.bits <= 8)
      for (int y = 0; y < 4; y++)
        for (int x = 0; x < 6; x++)
          src.set(x, y, (x + y) & 1);
    BITMAPINFOHEADER bi;
    std::vector<RGBQUAD> table;
    Dib out(SCL_ScaleDIB(Dib(ToDib(src, c.bits <= 8 ? two : std::vector<RGBQUAD>())).h, 3, 2, c.quality, c.grey));
    ASSERT_TRUE(out.h != NULL) << c.bits;
    Raw got = FromDib(out.h, &bi, &table);
    EXPECT_EQ(c.outBits, bi.biBitCount) << c.bits << " bits quality " << c.quality;
    EXPECT_EQ(c.colours, bi.biClrUsed) << c.bits << " bits quality " << c.quality;
    if (c.quality && c.bits <= 8) {
      /* a checkerboard of the two colours halves into their averages */
      uint32_t v = got.at(0, 0);
      if (c.grey) {
        // The expected grey level is the average of the red bytes alone, 140.
        EXPECT_EQ((30u + 250u) / 2, v) << c.bits;
        EXPECT_TRUE(SameTable(Grey(256), table));
      } else {
        EXPECT_EQ((uint32_t)((10 + 50) / 2 | ((20 + 100) / 2) << 8 | ((30 + 250) / 2) << 16), v) << c.bits;
      }
    }
  }
  /* the fourth byte of 32-bit pixels is averaged like the others */
  Raw a(2, 1, 32);
  a.set(0, 0, 0x10203040);
  a.set(1, 0, 0x30405060);
  EXPECT_EQ(0x20304050u, FromDib(Dib(SCL_ScaleDIB(Dib(ToDib(a)).h, 1, 1, 1, FALSE)).h).at(0, 0));
}

TEST(Scale, UnchangedZeroAndTooLarge)
{
  Dib src(ToDib(BusyRaw(20, 10, 24)));
  Messages m;
  Thermo th;
  // An unchanged size or a zero side gives NULL with no message and no progress window, so NULL
  // alone does not mean failure.
  EXPECT_TRUE(SCL_ScaleDIB(src.h, 20, 10, 1, FALSE) == NULL);
  EXPECT_TRUE(SCL_ScaleDIB(src.h, 20, 10, 0, FALSE) == NULL);
  EXPECT_TRUE(SCL_ScaleDIB(src.h, 0, 10, 1, FALSE) == NULL);
  EXPECT_TRUE(SCL_ScaleDIB(src.h, 30, 0, 0, FALSE) == NULL);
  EXPECT_TRUE(m.texts.empty());
  EXPECT_TRUE(th.calls.empty());
  // 40000 x 40000 has both sides within 65535, but at 24 bits it needs 4.8 billion bytes, more
  // than a DWORD can count.
  static const struct { DWORD w, h; } big[] = {{65536, 1}, {1, 0xFFFFFFFF}, {40000, 40000}, {0xFFFFFFFF, 0xFFFFFFFF}};
  for (const auto &b : big)
    for (WORD q : {0, 1}) {
      // Messages pile up across calls; without clearing, last() could return the one from the
      // previous case.
      m.clear();
      EXPECT_TRUE(SCL_ScaleDIB(src.h, b.w, b.h, q, FALSE) == NULL) << b.w << "x" << b.h;
      EXPECT_EQ(Messages::Text(IDS_SCL_TOOLARGE), m.last()) << b.w << "x" << b.h << " quality " << q;
    }
  EXPECT_TRUE(th.calls.empty());
}

TEST(Scale, ProgressCaptions)
{
  // The source is 20 x 40, and the caption names the axis that changes, whether it grows or
  // shrinks.
  static const struct { DWORD w, h; const char *caption; } cases[] = {
    {10, 40, "High quality horizontal scaling"},
    {30, 40, "High quality horizontal scaling"},
    {20, 17, "High quality vertical scaling"},
    {7, 33, "High quality scaling"},
  };
  Dib src(ToDib(BusyRaw(20, 40, 24)));
  for (const auto &c : cases) {
    Thermo th;
    Dib out(SCL_ScaleDIB(src.h, c.w, c.h, 1, FALSE));
    ASSERT_TRUE(out.h != NULL);
    ASSERT_GE(th.calls.size(), 4u);
    EXPECT_EQ(std::string("open ") + c.caption, th.calls[0]);
    EXPECT_EQ("range 0 " + std::to_string(c.h), th.calls[1]);
    std::vector<int> want;
    // Progress counts result rows even when only the width changes: every 16th from 0, then the
    // full height. A height of 17 reports 0, 16, 17.
    for (DWORD y = 0; y < c.h; y += 16)
      want.push_back((int)y);
    want.push_back((int)c.h);
    EXPECT_EQ(want, th.positions());
    EXPECT_EQ("close", th.calls.back());
  }
}

TEST(ScaleUnits, FieldsAndAspect)
{
  /* 640 x 480, pixels, aspect kept: 320 gives 240, 321 gives 241 */
  EXPECT_EQ(320u, SCL_FieldPixels("320", SCL_UNIT_PIXELS, 640, 96));
  EXPECT_EQ(240u, SCL_CeilMulDiv(320, 480, 640));
  EXPECT_EQ(241u, SCL_CeilMulDiv(321, 480, 640));
  // Percentages round up to pixels but down when shown: 50 % of 3 is 1.5, so 2 pixels, which reads
  // back as 66. 1 cm at 300 per inch is 118 pixels and reads back as 0.999. Text is read up to the
  // first character that does not fit, negatives become 0, and what is too large stops at
  // 0xFFFFFFFF.
  static const struct { const char *text; WORD units; DWORD ref; int res; DWORD px; const char *shown; } cases[] = {
    {"50", SCL_UNIT_PERCENT, 3, 96, 2, "66"},
    {"1.5", SCL_UNIT_INCHES, 640, 96, 144, "1.500"},
    {"1", SCL_UNIT_CM, 640, 300, 118, "0.999"},
    {"2.54", SCL_UNIT_CM, 640, 300, 300, "2.540"},
    {"100", SCL_UNIT_PERCENT, 641, 96, 641, "100"},
    {"12px", SCL_UNIT_PIXELS, 640, 96, 12, "12"},
    {"", SCL_UNIT_PIXELS, 640, 96, 0, "0"},
    {"-5", SCL_UNIT_PIXELS, 640, 96, 0, "0"},
    {"-5", SCL_UNIT_PERCENT, 640, 96, 0, "0"},
    {"-1.5", SCL_UNIT_INCHES, 640, 96, 0, "0.000"},
    {"99999999999", SCL_UNIT_PIXELS, 640, 96, 0xFFFFFFFF, "4294967295"},
    {"65535", SCL_UNIT_PERCENT, 0x7FFFFFFF, 96, 0xFFFFFFFF, "0"},
    {"1e30", SCL_UNIT_INCHES, 640, 96, 0xFFFFFFFF, "44739242.656"},
  };
  for (const auto &c : cases) {
    DWORD px = SCL_FieldPixels(c.text, c.units, c.ref, c.res);
    EXPECT_EQ(c.px, px) << "'" << c.text << "' unit " << c.units;
    char buf[64];
    SCL_FieldText(px, c.ref, c.units, c.res, buf, sizeof(buf));
    // The row with the huge reference checks only the conversion to pixels; its text column is not
    // compared.
    if (c.units != SCL_UNIT_PERCENT || c.ref != 0x7FFFFFFF) {
      EXPECT_STREQ(c.shown, buf) << "'" << c.text << "' unit " << c.units;
    }
  }
  EXPECT_EQ(66, SCL_PercentOf(2, 3));
  // The percentage is capped at 65535, the largest value a WORD setting can hold.
  EXPECT_EQ(65535, SCL_PercentOf(0xFFFFFFFF, 3));
}

TEST(ScaleUnits, Guards)
{
  // 30000 x 30000 at 24 bits is 2.7 billion bytes: it would fit a DWORD but is still refused,
  // while the 900 million bytes at 8 bits pass.
  static const struct { DWORD w, h; WORD bits; int result; } cases[] = {
    {1, 1, 24, SCL_TARGET_OK}, {65535, 1, 32, SCL_TARGET_OK}, {0, 5, 24, SCL_TARGET_ZERO},
    {5, 0, 8, SCL_TARGET_ZERO}, {65536, 5, 8, SCL_TARGET_TOOLARGE}, {0xFFFFFFFF, 5, 8, SCL_TARGET_TOOLARGE},
    {30000, 30000, 24, SCL_TARGET_TOOLARGE}, {30000, 30000, 8, SCL_TARGET_OK},
  };
  for (const auto &c : cases)
    EXPECT_EQ(c.result, SCL_CheckTarget(c.w, c.h, c.bits)) << c.w << "x" << c.h << " at " << c.bits;
}

TEST(ScaleUnits, ComputeTarget)
{
  SettingsGuard guard;
  // With the aspect kept, the longer requested side stays and the other follows: 100 x 300 for a
  // 100 x 50 reference gives 300 * 100 / 50 = 600 wide. For equal requests the longer reference
  // side decides, so 640 x 480 gives 100 x 75 and 480 x 640 gives 75 x 100.
  static const struct { BOOL keep; WORD units; DWORD cw, ch; WORD pw, ph; DWORD rw, rh, tw, th; } cases[] = {
    {1, SCL_UNIT_PIXELS, 100, 100, 0, 0, 640, 480, 100, 75},
    {1, SCL_UNIT_PIXELS, 100, 100, 0, 0, 480, 640, 75, 100},
    {1, SCL_UNIT_PIXELS, 200, 100, 0, 0, 100, 100, 200, 200},
    {1, SCL_UNIT_PIXELS, 100, 300, 0, 0, 100, 50, 600, 300},
    {0, SCL_UNIT_PIXELS, 200, 100, 0, 0, 100, 100, 200, 100},
    {1, SCL_UNIT_PERCENT, 0, 0, 50, 50, 641, 481, 321, 241},
    {0, SCL_UNIT_PERCENT, 0, 0, 0, 50, 641, 481, 0, 241},
  };
  for (const auto &c : cases) {
    bSclKeepAspect = c.keep;
    wSclUnits = c.units;
    dwSclCustomWidth = c.cw;
    dwSclCustomHeight = c.ch;
    wSclPercentWidth = c.pw;
    wSclPercentHeight = c.ph;
    nRefWidth = c.rw;
    nRefHeight = c.rh;
    // It takes its input from the globals and writes the result over the custom width and height,
    // so each case has to set them again.
    SCL_ComputeTarget();
    EXPECT_EQ(c.tw, dwSclCustomWidth) << c.rw << "x" << c.rh;
    EXPECT_EQ(c.th, dwSclCustomHeight) << c.rw << "x" << c.rh;
  }
  /* a percentage of 0 gives a zero side, which the resizing refuses */
  EXPECT_EQ(SCL_TARGET_ZERO, SCL_CheckTarget(0, 241, 24));
}

TEST(ScaleUnits, DefaultsAndClamps)
{
  SettingsGuard guard;
  DWORD rw, rh, tw, th;
  wSclUnits = SCL_UNIT_PERCENT;
  dwSclCustomWidth = 640;
  dwSclCustomHeight = 0;
  wSclPercentWidth = 50;
  wSclPercentHeight = 100;
  // In percent units the custom sizes are not used: the reference is 10000 a side, and 50 % of it
  // is 5000.
  SCL_PrepareDefaults(&rw, &rh, &tw, &th);
  EXPECT_EQ(10000u, rw);
  EXPECT_EQ(10000u, rh);
  EXPECT_EQ(5000u, tw);
  EXPECT_EQ(10000u, th);
  wSclUnits = SCL_UNIT_PIXELS;
  dwSclCustomWidth = 0;
  dwSclCustomHeight = 77;
  SCL_PrepareDefaults(&rw, &rh, &tw, &th);
  EXPECT_EQ(1u, tw);
  EXPECT_EQ(77u, rh);

  // Each value lies outside its range: the choices fall back to the highest valid one and the
  // resolutions go to the nearer of 1 and 65535.
  wSclMeasure = 9;
  wSclUnits = 7;
  wSclQuality = 300;
  nSclCustomResX = 0;
  nSclCustomResY = 70000;
  SCL_ClampSettings();
  EXPECT_EQ(SCL_MEASURE_CUSTOM, wSclMeasure);
  EXPECT_EQ(SCL_UNIT_CM, wSclUnits);
  EXPECT_EQ(1, wSclQuality);
  EXPECT_EQ(1, nSclCustomResX);
  EXPECT_EQ(65535, nSclCustomResY);
  int rx, ry;
  // A custom resolution of 65536 comes out of SCL_Resolution as 1, unlike the 70000 that clamping
  // brought down to 65535.
  nSclCustomResX = 65536;
  nSclCustomResY = 150;
  SCL_Resolution(SCL_MEASURE_CUSTOM, 96, 96, &rx, &ry);
  EXPECT_EQ(1, rx);
  EXPECT_EQ(150, ry);
  SCL_Resolution(SCL_MEASURE_PRINTER, 96, 96, &rx, &ry);
  EXPECT_EQ(300, rx);
  SCL_Resolution(SCL_MEASURE_SCREEN, 120, 96, &rx, &ry);
  EXPECT_EQ(120, rx);
}
