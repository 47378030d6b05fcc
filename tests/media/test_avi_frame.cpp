/* Copying decoded frames into the program's own images: depths, widening of 5-5-5 frames,
   frames without biSizeImage, frames stored top row first, and frames that are refused. */
#include <gtest/gtest.h>
#include "qvt_support.h"
#include "avi.h"
#include <string.h>

namespace {

/* A decoded frame as a decoder hands it out: header, table, rows. `pixel(x, y)` with y = 0
   the top row gives an index, a 5-5-5 value or 0xRRGGBB. */
struct FrameSpec {
  int width, height, bits;       /* height < 0: stored top row first */
  int tableEntries;              /* biClrUsed */
  bool sizeImage;                /* biSizeImage filled in, else 0 */
};

// Lays header, colour table and rows back to back in one string, the packed form AVI_CopyFrame
// reads through a single header pointer. The pixel function works in picture coordinates, so the
// same function serves both row orders.
std::string MakeFrame(const FrameSpec &s, const std::function<uint32_t(int, int)> &pixel)
{
  int h = s.height < 0 ? -s.height : s.height;
  // Rows are padded to a multiple of 4 bytes: 5 pixels of 8 bits are 40 bits, (40 + 31) / 32 = 2
  // words, so 8 bytes with 3 of padding.
  int stride = ((s.width * s.bits + 31) / 32) * 4;
  BITMAPINFOHEADER bi;
  memset(&bi, 0, sizeof(bi));
  bi.biSize = sizeof(bi);
  bi.biWidth = s.width;
  bi.biHeight = s.height;
  bi.biPlanes = 1;
  bi.biBitCount = (WORD)s.bits;
  bi.biCompression = BI_RGB;
  bi.biSizeImage = s.sizeImage ? (DWORD)(stride * h) : 0;
  bi.biClrUsed = (DWORD)s.tableEntries;
  std::string out((const char *)&bi, sizeof(bi));
  // A biClrUsed of 0 stands for a full table at 8 bits, so 256 entries must follow the header; the
  // deeper frames get none unless a count is given.
  int entries = s.tableEntries ? s.tableEntries : s.bits <= 8 ? 1 << s.bits : 0;
  for (int i = 0; i < entries; i++) {
    // RGBQUAD holds blue, green, red in that order. The three different factors make a swapped
    // channel show up as a wrong colour: entry 2 is blue 6, green 10, red 14.
    RGBQUAD q = {(BYTE)(i * 3), (BYTE)(i * 5), (BYTE)(i * 7), 0};
    out += std::string((const char *)&q, 4);
  }
  std::string rows((size_t)stride * h, '\0');
  for (int y = 0; y < h; y++) {
    // Picture row 0 is the top one. Stored bottom-up it goes last, at h - 1; with a negative
    // height it goes first.
    char *row = &rows[(size_t)(s.height < 0 ? y : h - 1 - y) * stride];
    for (int x = 0; x < s.width; x++) {
      uint32_t v = pixel(x, y);
      if (s.bits == 8) {
        row[x] = (char)v;
      } else if (s.bits == 16) {
        row[2 * x] = (char)(v & 0xFF);
        row[2 * x + 1] = (char)(v >> 8);
      } else {
        for (int b = 0; b < s.bits / 8; b++)
          row[s.bits / 8 * x + b] = (char)(v >> (8 * b));
      }
    }
  }
  return out + rows;
}

TEST(AviFrame, WidensFiveFiveFiveToEightBitsAChannel)
{
  /* one row of 16-bit values and the blue, green, red bytes each becomes */
  static const struct {
    // Each channel is its five bits shifted up by 3 with the low bits left 0, so a full 31 becomes
    // 248 and not 255. 0x3DEF holds 15 in all three, which gives 15 * 8 = 120.
    uint16_t v;
    BYTE b, g, r;
  } cases[] = {
    {0x7FFF, 248, 248, 248},
    {0xFFFF, 248, 248, 248},     /* the top bit is not part of the colour */
    {0x8000, 0, 0, 0},
    {0x7C00, 0, 0, 248},
    {0x03E0, 0, 248, 0},
    {0x001F, 248, 0, 0},
    {0x0421, 8, 8, 8},
    {0x3DEF, 120, 120, 120},
  };
  const int n = (int)(sizeof(cases) / sizeof(cases[0]));
  std::string bytes = MakeFrame({n, 1, 16, 0, true}, [&](int x, int) { return cases[x].v; });
  qvt::Guarded frame(bytes);
  int status = -1;
  qvt::DibHolder out;
  out.h = AVI_CopyFrame((const BITMAPINFOHEADER *)frame.data(), NULL, &status);
  ASSERT_NE(nullptr, out.h);
  EXPECT_EQ(AVI_COPY_OK, status);
  BITMAPINFOHEADER bi = qvt::DibHeader(out.h);
  EXPECT_EQ(24, bi.biBitCount);
  EXPECT_EQ(((n * 24 + 31) / 32) * 4u, bi.biSizeImage);
  EXPECT_EQ(0u, bi.biClrUsed);
  // The block must hold exactly header and rows: the eight cases make a row of 8 * 24 = 192 bits,
  // which is 24 bytes, and no colour table lies between.
  EXPECT_EQ(sizeof(BITMAPINFOHEADER) + bi.biSizeImage, GlobalSize(out.h));
  for (int i = 0; i < n; i++) {
    uint32_t want = 0xFF000000u | ((uint32_t)cases[i].r << 16) | ((uint32_t)cases[i].g << 8) | cases[i].b;
    EXPECT_EQ(want, qvt::DibColour(out.h, i, 0)) << "value 0x" << std::hex << cases[i].v;
  }
}

TEST(AviFrame, CopiesEveryDepthInRowOrder)
{
  static const FrameSpec cases[] = {
    {5, 3, 8, 12, true},     /* bottom-up, colour table of 12 */
    {5, 3, 8, 0, false},     /* no biSizeImage, a full table of 256 */
    {5, -3, 8, 12, true},    /* top row first */
    {7, 4, 24, 0, true},
    {7, 4, 24, 0, false},
    {7, -4, 24, 0, false},
    {3, 5, 16, 0, true},
    {3, -5, 16, 0, false},
    {6, 2, 32, 0, false},
  };
  for (const FrameSpec &c : cases) {
    std::string what = std::to_string(c.bits) + " bits, height " + std::to_string(c.height) +
                       (c.sizeImage ? ", biSizeImage set" : ", biSizeImage 0");
    // The values are kept within range for their depth. At 8 bits the remainder by 12 stays inside
    // the shorter table; at 16 bits, with x up to 2 and y up to 4, the fields reach at most 10, 12
    // and 6, so none spills into its neighbour.
    auto value = [&](int x, int y) -> uint32_t {
      switch (c.bits) {
      case 8: return (uint32_t)(x + 4 * y) % 12;
      case 16: return (uint32_t)((x * 5) | ((y * 3) << 5) | ((x + y) << 10));
      default: return 0x102030u * (uint32_t)(x + 1) + 0x0A0B0Cu * (uint32_t)y;
      }
    };
    qvt::Guarded frame(MakeFrame(c, value));
    int status = -1;
    qvt::DibHolder out;
    out.h = AVI_CopyFrame((const BITMAPINFOHEADER *)frame.data(), NULL, &status);
    ASSERT_NE(nullptr, out.h) << what;
    BITMAPINFOHEADER bi = qvt::DibHeader(out.h);
    int h = c.height < 0 ? -c.height : c.height;
    // Only 16-bit frames change depth on the way; the sizes below must therefore be worked out
    // from the output depth. A row of 3 pixels takes 8 bytes in the frame but 12 in the copy.
    int outBits = c.bits == 16 ? 24 : c.bits;
    EXPECT_EQ(40u, bi.biSize) << what;
    EXPECT_EQ(h, bi.biHeight) << what << ": the copy is stored bottom-up";
    EXPECT_EQ(outBits, bi.biBitCount) << what;
    EXPECT_EQ((DWORD)(((c.width * outBits + 31) / 32) * 4 * h), bi.biSizeImage) << what;
    // The copy keeps the table at the length the frame declares: 12 entries add 48 bytes to the
    // block, a count of 0 adds the full 256 entries, 1024 bytes.
    int entries = c.bits == 8 ? (c.tableEntries ? c.tableEntries : 256) : 0;
    EXPECT_EQ(sizeof(BITMAPINFOHEADER) + entries * 4u + bi.biSizeImage, GlobalSize(out.h)) << what;
    for (int y = 0; y < h; y++) {
      for (int x = 0; x < c.width; x++) {
        uint32_t v = value(x, y), want;
        if (c.bits == 8) {
          want = 0xFF000000u | (uint32_t)(v * 7) << 16 | (uint32_t)(v * 5) << 8 | (v * 3);
        } else if (c.bits == 16) {
          want = 0xFF000000u | ((v >> 10) & 31) << 19 | ((v >> 5) & 31) << 11 | (v & 31) << 3;
        } else if (c.bits == 24) {
          want = 0xFF000000u | (v & 0xFFFFFF);
        } else {
          // At 32 bits the fourth byte is expected back as it was stored. These pixel values stay
          // below 0x1000000, so it is 0 here, where the other depths read as 0xFF.
          want = v;
        }
        ASSERT_EQ(want, qvt::DibColour(out.h, x, y)) << what << " at " << x << "," << y;
      }
    }
  }
}

TEST(AviFrame, RefusesFramesThatAreNoImage)
{
  // Four pixels of 24 bits fill 12 bytes, so the four rows take 48. That is why a biSizeImage of
  // 47 below is one byte too few.
  std::string good = MakeFrame({4, 4, 24, 0, true}, [](int, int) { return 0u; });
  // Each case spoils a good frame so that the refusal can be traced to one cause. Height
  // 0x80000000 is the one negative LONG whose negation does not fit. The huge width also clears
  // biSizeImage, so the size has to be worked out from the width.
  static const struct {
    const char *what;
    void (*spoil)(BITMAPINFOHEADER *);
  } cases[] = {
    {"short header", [](BITMAPINFOHEADER *b) { b->biSize = 12; }},
    {"huge header", [](BITMAPINFOHEADER *b) { b->biSize = 4000; }},
    {"width 0", [](BITMAPINFOHEADER *b) { b->biWidth = 0; }},
    {"negative width", [](BITMAPINFOHEADER *b) { b->biWidth = -4; }},
    {"height 0", [](BITMAPINFOHEADER *b) { b->biHeight = 0; }},
    {"height of no magnitude", [](BITMAPINFOHEADER *b) { b->biHeight = (LONG)0x80000000; }},
    {"run-length coded", [](BITMAPINFOHEADER *b) { b->biCompression = BI_RLE8; }},
    {"bit fields", [](BITMAPINFOHEADER *b) { b->biCompression = BI_BITFIELDS; }},
    {"7 bits", [](BITMAPINFOHEADER *b) { b->biBitCount = 7; }},
    {"300 colours", [](BITMAPINFOHEADER *b) { b->biClrUsed = 300; }},
    {"fewer bytes than rows", [](BITMAPINFOHEADER *b) { b->biSizeImage = 47; }},
    {"too large to hold", [](BITMAPINFOHEADER *b) { b->biWidth = 0x7FFFFFFF; b->biSizeImage = 0; }},
  };
  for (const auto &c : cases) {
    std::string bytes = good;
    // The header sits at the start of the string, so the change is made in this case's own copy
    // and good stays intact for the next one.
    c.spoil((BITMAPINFOHEADER *)&bytes[0]);
    qvt::Guarded frame(bytes);
    int status = -1;
    HDIB h = AVI_CopyFrame((const BITMAPINFOHEADER *)frame.data(), NULL, &status);
    EXPECT_EQ(nullptr, h) << c.what;
    EXPECT_EQ(AVI_COPY_BADFRAME, status) << c.what;
    if (h)
      GlobalFree(h);
  }
  int status = -1;
  EXPECT_EQ(nullptr, AVI_CopyFrame(NULL, NULL, &status));
  EXPECT_EQ(AVI_COPY_BADFRAME, status) << "no frame at all";
}

/* The pump is asked after the allocation, after the lock and then before each widened row
   (or once after a plain copy); the first "stop" ends the copy. */
int g_pumpCalls, g_pumpStopAt;
// Counts before it compares, so the first call is number 1 and a g_pumpStopAt of 0 is not met by
// these short copies.
BOOL CountingPump(void)
{
  return ++g_pumpCalls != g_pumpStopAt;
}

TEST(AviFrame, PumpStopsTheCopy)
{
  // With six rows, widening asks 2 + 6 = 8 times, while the plain 24-bit copy asks 2 + 1 = 3
  // times. When a stop is given, the count equals stopAt, which shows that the pump is not asked
  // again afterwards.
  static const struct {
    int bits, stopAt, calls;    /* stopAt 0: never stops */
  } cases[] = {
    {16, 0, 2 + 6}, {16, 1, 1}, {16, 2, 2}, {16, 5, 5},
    {24, 0, 3}, {24, 3, 3},
  };
  for (const auto &c : cases) {
    qvt::Guarded frame(MakeFrame({4, 6, c.bits, 0, true}, [](int, int) { return 1u; }));
    // The pump takes no arguments, so its state is global and has to be set anew for each case.
    g_pumpCalls = 0;
    g_pumpStopAt = c.stopAt;
    int status = -1;
    HDIB h = AVI_CopyFrame((const BITMAPINFOHEADER *)frame.data(), CountingPump, &status);
    std::string what = std::to_string(c.bits) + " bits, stop at call " + std::to_string(c.stopAt);
    EXPECT_EQ(c.calls, g_pumpCalls) << what;
    EXPECT_EQ(c.stopAt ? AVI_COPY_STOPPED : AVI_COPY_OK, status) << what;
    // A stopped copy hands out no image, even when the stop comes after the last step, as at call
    // 3 of the 24-bit case.
    EXPECT_EQ(c.stopAt == 0, h != NULL) << what;
    if (h)
      GlobalFree(h);
  }
}

}  // namespace
