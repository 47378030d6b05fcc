#include <gtest/gtest.h>
#include "qvt_support.h"
#include "colour_support.h"
#include "medcut.h"
#include "dither.h"
#include "settings.h"
#include <string.h>

using clrt::Grey;
using clrt::Rgb;
using clrt::RgbOf;

namespace {

/* The engine's flags as the program keeps them between reductions */
struct EngineFlags {
  EngineFlags(int dither, int progress) { MCT_SetDither(dither); MCT_ShowProgress(progress); }
  ~EngineFlags() { MCT_SetDither(0); MCT_ShowProgress(1); MCT_FreeTables(); }
};

static std::string Hex(const std::vector<unsigned> &v)
{
  std::string s;
  char buf[16];
  for (unsigned x : v) {
    snprintf(buf, sizeof(buf), "%s%06X", s.empty() ? "" : " ", x);
    s += buf;
  }
  return s;
}

static std::string Indexes(HGLOBAL dib, int width, int height)
{
  std::string s;
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width; x++) {
      if (!s.empty())
        s += ' ';
      s += std::to_string(qvt::DibPixel(dib, x, y));
    }
  return s;
}

/* The worked cases: palettes and indexes of one-call reductions of one-row images. */
TEST(MedianCut, WorkedCases)
{
  static const struct {
    const char *what;
    int colours;
    std::vector<unsigned> pixels;    /* 0xRRGGBB, one row */
    std::vector<unsigned> palette;   /* the entries written, in order */
    const char *indexes;
  } cases[] = {
    {"one colour", 256, {0xC86432, 0xC86432, 0xC86432}, {0xC86030}, "0 0 0"},
    /* all sides 31: cut along blue; both boxes have side 0, so white, inserted last, goes
       first; 255 becomes 248 */
    {"black and white to two", 2, {0x000000, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF}, {0xF8F8F8, 0x000000}, "1 0 0 0"},
    {"one colour wanted", 1, {0x000000, 0xF8F8F8, 0xF8F8F8, 0xF8F8F8}, {0xB8B8B8}, "0 0 0 0"},
    {"colours sharing a key", 256, {0x08101B, 0x0F171F, 0xC80000}, {0xC80000, 0x081018}, "1 1 0"},
    /* four reds: splits at the median, then new boxes go before old ones of equal side and
       pixels */
    {"four levels of red", 4, {0x000000, 0x500000, 0xA00000, 0xF00000}, {0x500000, 0x000000, 0xF00000, 0xA00000}, "1 0 3 2"},
    /* the first slot stays with the old box even when it holds more than half */
    {"heavy first slot", 2, {0x000000, 0x000000, 0x000000, 0x500000}, {0x500000, 0x000000}, "1 1 1 0"},
    {"median by pixels", 2, {0x000000, 0x500000, 0xA00000, 0xF00000, 0xF00000, 0xF00000, 0xF00000, 0xF00000},
     {0x500000, 0xF00000}, "0 0 0 1 1 1 1 1"},
    /* red and green sides equal: green is the axis */
    {"green before red", 2, {0x000000, 0xF82800, 0x28F800, 0xA0A000}, {0x781000, 0x60C800}, "0 0 1 1"},
    /* equal red values come out of the bucket sort reversed: (0,80,0) before (0,0,0), so
       the median falls between them */
    {"bucket order", 2, {0x000000, 0x005000, 0xF80000}, {0x780000, 0x005000}, "0 1 0"},
  };
  for (const auto &c : cases) {
    EngineFlags flags(0, 0);
    auto pixels = c.pixels;
    int width = (int)pixels.size();
    HGLOBAL src = qvt::MakeDib(width, 1, 24, {}, [&](int x, int) { return pixels[x]; });
    HGLOBAL out = (HGLOBAL)1;
    ASSERT_TRUE(MCT_MedianCutDIB(src, &out, c.colours)) << c.what;
    BITMAPINFOHEADER bi = qvt::DibHeader(out);
    EXPECT_EQ(c.colours <= 16 ? 4 : 8, bi.biBitCount) << c.what;
    EXPECT_EQ((DWORD)c.colours, bi.biClrUsed) << c.what;
    EXPECT_EQ((DWORD)c.colours, bi.biClrImportant) << c.what;
    auto colors = clrt::DibColors(out);
    ASSERT_EQ((size_t)c.colours, colors.size()) << c.what;
    std::vector<unsigned> got;
    for (size_t i = 0; i < c.palette.size(); i++)
      got.push_back(RgbOf(colors[i]));
    EXPECT_EQ(Hex(c.palette), Hex(got)) << c.what;
    /* entries beyond the boxes are not written: the table stays 0 */
    size_t unwritten = 0;
    for (size_t i = c.palette.size(); i < colors.size(); i++)
      unwritten += RgbOf(colors[i]) != 0 || colors[i].rgbReserved != 0;
    EXPECT_EQ(0u, unwritten) << c.what;
    EXPECT_EQ(c.indexes, Indexes(out, width, 1)) << c.what;
    GlobalFree(out);
    GlobalFree(src);
  }
}

/* 8- and 32-bit sources reduce as the same colours at 24 bits do; the fourth byte of a
   32-bit pixel plays no part. */
TEST(MedianCut, SourceDepths)
{
  static const unsigned colours[5] = {0x102030, 0xF0E0D0, 0x30C060, 0x808080, 0x0000F8};
  auto at = [](int x, int y) { return (unsigned)((x * 3 + y) % 5); };
  std::vector<RGBQUAD> table;
  for (unsigned c : colours)
    table.push_back(Rgb(c));
  HGLOBAL ref = qvt::MakeDib(7, 3, 24, {}, [&](int x, int y) { return colours[at(x, y)]; });
  HGLOBAL src8 = qvt::MakeDib(7, 3, 8, table, at);
  HGLOBAL src32 = qvt::MakeDib(7, 3, 32, {}, [&](int x, int y) { return colours[at(x, y)] | ((unsigned)(x * 77 + y) << 24); });
  static const struct {
    const char *what;
    int colours;
  } cases[] = {{"to 3", 3}, {"to 16", 16}, {"to 17, 8 bits", 17}, {"to 256", 256}};
  for (const auto &c : cases) {
    EngineFlags flags(0, 0);
    HGLOBAL want = NULL;
    ASSERT_TRUE(MCT_MedianCutDIB(ref, &want, c.colours)) << c.what;
    for (HGLOBAL src : {src8, src32}) {
      HGLOBAL got = NULL;
      ASSERT_TRUE(MCT_MedianCutDIB(src, &got, c.colours)) << c.what;
      EXPECT_EQ(qvt::DibHeader(want).biBitCount, qvt::DibHeader(got).biBitCount) << c.what;
      EXPECT_EQ(GlobalSize(want), GlobalSize(got)) << c.what;
      BYTE *a = (BYTE *)GlobalLock(want), *b = (BYTE *)GlobalLock(got);
      EXPECT_EQ(0, memcmp(a, b, GlobalSize(want))) << c.what << (src == src8 ? ", 8-bit source" : ", 32-bit source");
      GlobalUnlock(want);
      GlobalUnlock(got);
      GlobalFree(got);
    }
    GlobalFree(want);
  }
  GlobalFree(ref);
  GlobalFree(src8);
  GlobalFree(src32);
}

/* Two pixels to a byte at 4 bits: a row of odd width leaves its last low nibble 0, and the
   padding is 0. */
TEST(MedianCut, OddWidthAtFourBits)
{
  EngineFlags flags(0, 0);
  HGLOBAL src = qvt::MakeDib(3, 2, 24, {}, [](int x, int y) { return x == 0 ? 0u : (x == 1 ? 0xFFFFFFu : (y ? 0xFF0000u : 0x0000FFu)); });
  HGLOBAL out = NULL;
  ASSERT_TRUE(MCT_MedianCutDIB(src, &out, 16));
  BITMAPINFOHEADER bi = qvt::DibHeader(out);
  ASSERT_EQ(4, bi.biBitCount);
  BYTE *rows = (BYTE *)GlobalLock(out) + sizeof(BITMAPINFOHEADER) + 16 * 4;
  for (int r = 0; r < 2; r++) {
    int y = 1 - r;   /* storage row r is picture row 1 - r */
    BYTE want0 = (BYTE)((qvt::DibPixel(out, 0, y) << 4) | qvt::DibPixel(out, 1, y));
    EXPECT_EQ(want0, rows[r * 4]) << "row " << r;
    EXPECT_EQ(0, rows[r * 4 + 1] & 0x0F) << "row " << r << ": low nibble of the last byte";
    EXPECT_EQ(0, rows[r * 4 + 2]) << "row " << r << ": padding";
    EXPECT_EQ(0, rows[r * 4 + 3]) << "row " << r << ": padding";
  }
  EXPECT_EQ("0 1 3 0 1 2", Indexes(out, 3, 2)) << "four colours, four indexes";
  GlobalUnlock(out);
  GlobalFree(out);
  GlobalFree(src);
}

TEST(MedianCut, ProgressOfOneCall)
{
  static const struct {
    const char *what;
    int dither, progress;
    const char *trace;
  } cases[] = {
    {"plain", 0, 1, "o(Performing a Median Cut Color Reduction) r0-80 p1 p17 p33 p41 p41 p57 p73 p80 c"},
    {"dithered", 1, 1, "o(Performing Median Cut Color Reduction with Dither) r0-80 p1 p17 p33 p41 p41 p57 p73 p80 c"},
    {"off", 0, 0, ""},
  };
  HGLOBAL src = qvt::MakeDib(5, 40, 24, {}, [](int x, int y) { return (unsigned)(x * 0x300000 + y * 0x000600); });
  for (const auto &c : cases) {
    EngineFlags flags(c.dither, c.progress);
    clrt::ProgressRecorder rec;
    HGLOBAL out = NULL;
    ASSERT_TRUE(MCT_MedianCutDIB(src, &out, 256)) << c.what;
    EXPECT_EQ(c.trace, rec.trace()) << c.what;
    GlobalFree(out);
  }
  GlobalFree(src);
}

/* Dithering maps through the dithering engine onto the median-cut palette. */
TEST(MedianCut, DitheredMappingUsesThePalette)
{
  clrt::DitherSettings s(DITHER_FLOYD_STEINBERG, 1);
  EngineFlags flags(1, 0);
  HGLOBAL src = qvt::MakeDib(6, 1, 24, {}, [](int x, int) { return Grey(x < 3 ? 0 : 248); });
  HGLOBAL out = NULL;
  ASSERT_TRUE(MCT_MedianCutDIB(src, &out, 2));
  auto colors = clrt::DibColors(out);
  EXPECT_EQ(Hex({0xF8F8F8, 0x000000}), Hex({RgbOf(colors[0]), RgbOf(colors[1])}));
  EXPECT_EQ("1 1 1 0 0 0", Indexes(out, 6, 1));
  GlobalFree(out);
  GlobalFree(src);
}

TEST(MedianCut, RefusedInput)
{
  qvt::Recorder boxes(ZRK_ERR_SetErrorMethod);
  HGLOBAL src24 = qvt::MakeDib(4, 2, 24, {}, nullptr);
  HGLOBAL src4 = qvt::MakeDib(4, 2, 4, qvt::GreyPalette(16), nullptr);
  static const struct {
    const char *what;
    bool fourBit;
    int colours;
  } cases[] = {
    {"no colours", false, 0},
    {"negative", false, -5},
    {"257 colours", false, 257},
    {"a 4-bit source", true, 16},
  };
  for (const auto &c : cases) {
    EngineFlags flags(0, 0);
    HGLOBAL out = (HGLOBAL)1;
    EXPECT_FALSE(MCT_MedianCutDIB(c.fourBit ? src4 : src24, &out, c.colours)) << c.what;
    EXPECT_TRUE(out == NULL) << c.what;
    EXPECT_FALSE(MCT_TablesExist()) << c.what;
  }
  EXPECT_TRUE(boxes.boxes.empty());
  GlobalFree(src24);
  GlobalFree(src4);
}

TEST(MedianCut, NoMemoryForTheImage)
{
  qvt::Recorder boxes(ZRK_ERR_SetErrorMethod);
  EngineFlags flags(0, 1);
  clrt::ProgressRecorder rec;
  HGLOBAL src = qvt::MakeDib(4, 2, 24, {}, nullptr);
  HGLOBAL out = (HGLOBAL)1;
  CLR_FailAllocation(1);
  EXPECT_FALSE(MCT_MedianCutDIB(src, &out, 256));
  CLR_FailAllocation(0);
  EXPECT_TRUE(out == NULL);
  ASSERT_EQ(1u, boxes.boxes.size());
  EXPECT_EQ("Not enough memory to perform operation", boxes.boxes[0].text);
  EXPECT_EQ("", rec.trace());
  EXPECT_EQ(0, clrt::LockCount(src));
  GlobalFree(src);
}

/* ---- the host's five stages over a REDUCEPARAMS block ---- */

struct Staged {
  HGLOBAL src, dst;
  REDUCEPARAMS rp;
  /* the destination's table holds `colours` entries, or as many as its depth can index
     when `colours` is 0 */
  Staged(HGLOBAL source, int dstBits, int colours, int dither)
  {
    src = source;
    BITMAPINFOHEADER bi = qvt::DibHeader(src);
    dst = qvt::MakeDib(bi.biWidth, bi.biHeight, dstBits, std::vector<RGBQUAD>(colours ? colours : 1 << dstBits), nullptr);
    memset(&rp, 0, sizeof(rp));
    LPBITMAPINFOHEADER h;
    RGBQUAD *c;
    BYTE *b;
    ZRK_DIB_LockPtrs(src, &h, &c, &b);
    rp.lpSrcBits = b;
    rp.lpSrcColors = c;
    ZRK_DIB_LockPtrs(dst, &h, &c, &b);
    rp.lpDstBits = b;
    rp.lpDstColors = c;
    rp.hSrcDib = src;
    rp.hDstDib = dst;
    rp.nSrcBitCount = bi.biBitCount;
    rp.nDstBitCount = dstBits;
    rp.nWidth = bi.biWidth;
    rp.nHeight = bi.biHeight;
    rp.nColors = colours;
    rp.bDither = dither;
  }
  ~Staged()
  {
    GlobalUnlock(src);
    GlobalUnlock(dst);
    GlobalFree(dst);
  }
  /* the five results as "b h p m e" */
  std::string Run()
  {
    std::string s;
    for (UINT m = QVM_ReduceBegin; m <= QVM_ReduceEnd; m++) {
      if (!s.empty())
        s += ' ';
      s += std::to_string((int)MCT_HostStage(m, &rp));
    }
    return s;
  }
};

/* 40 colours, so the histogram needs a second pool of nodes */
static HGLOBAL FortyColours()
{
  return qvt::MakeDib(40, 2, 24, {}, [](int x, int) { return (unsigned)(((x % 32) * 8) << 16 | ((x / 32) * 8) << 8); });
}

/* The staged reduction gives what one call gives, plain and dithered. */
TEST(MedianCutStaged, SameAsOneCall)
{
  clrt::DitherSettings s(DITHER_FLOYD_STEINBERG, 1);
  static const struct {
    const char *what;
    int dstBits, colours, dither;
  } cases[] = {
    {"8 bits", 8, 256, 0},
    {"4 bits", 4, 16, 0},
    {"8 bits, dithered", 8, 20, 1},
    {"4 bits, dithered", 4, 5, 1},
  };
  HGLOBAL src = FortyColours();
  for (const auto &c : cases) {
    EngineFlags flags(c.dither, 0);
    HGLOBAL want = NULL;
    ASSERT_TRUE(MCT_MedianCutDIB(src, &want, c.colours)) << c.what;
    Staged st(src, c.dstBits, c.colours, c.dither);
    EXPECT_EQ("1 1 1 1 0", st.Run()) << c.what;
    EXPECT_EQ(1, MCT_GetProgress()) << c.what << ": the progress display is back after the end";
    /* colour table and pixels */
    BYTE *a = (BYTE *)GlobalLock(want);
    EXPECT_EQ(0, memcmp(a + sizeof(BITMAPINFOHEADER), st.rp.lpDstColors, GlobalSize(want) - sizeof(BITMAPINFOHEADER))) << c.what;
    GlobalUnlock(want);
    GlobalFree(want);
  }
  GlobalFree(src);
}

/* A stage that runs out of memory releases the tables; every later stage fails instead of
   using them, the end releases nothing twice, and the next one-call reduction works with
   its progress display. Allocations in order: key table, pool array, first pool, buckets;
   the histogram's counts, a second pool; the first box, a second box. */
TEST(MedianCutStaged, MemoryFailureAtEachStage)
{
  qvt::Recorder boxes(ZRK_ERR_SetErrorMethod);
  static const struct {
    const char *what;
    int failAt;
    const char *results;
    const char *message;
  } cases[] = {
    {"key table", 1, "0 0 0 0 0", "Not enough memory to perform operation"},
    {"pool array", 2, "0 0 0 0 0", "Not enough memory to perform operation"},
    {"first pool", 3, "0 0 0 0 0", "Not enough memory to perform operation"},
    {"buckets", 4, "0 0 0 0 0", "Not enough memory to perform operation"},
    {"histogram counts", 5, "1 0 0 0 0", "Not enough memory to perform operation"},
    {"second pool", 6, "1 0 0 0 0", "Not enough memory to perform operation"},
    {"first box", 7, "1 1 0 0 0", "Not enough memory to perform operation"},
    /* a further box only stops the splitting: one entry, every index 0 */
    {"second box", 8, "1 1 1 1 0", "Not enough memory to perform full color reduction"},
  };
  HGLOBAL src = FortyColours();
  for (const auto &c : cases) {
    boxes.clear();
    EngineFlags flags(0, 1);
    {
      Staged st(src, 8, 256, 0);
      CLR_FailAllocation(c.failAt);
      EXPECT_EQ(c.results, st.Run()) << c.what;
      CLR_FailAllocation(0);
      ASSERT_EQ(1u, boxes.boxes.size()) << c.what;
      EXPECT_EQ(c.message, boxes.boxes[0].text) << c.what;
      EXPECT_FALSE(MCT_TablesExist()) << c.what;
      if (c.failAt == 8) {
        BYTE *p = st.rp.lpDstBits;
        int nonzero = 0;
        for (int i = 0; i < 40; i++)
          nonzero += p[i] != 0;
        EXPECT_EQ(0, nonzero) << c.what;
        /* the average of all 40 keys: red (496 + 28) / 40 = 13 */
        EXPECT_EQ(0x680000u, RgbOf(st.rp.lpDstColors[0])) << c.what;
      }
    }
    clrt::ProgressRecorder rec;
    HGLOBAL out = NULL;
    EXPECT_TRUE(MCT_MedianCutDIB(src, &out, 16)) << c.what << ": the next reduction";
    EXPECT_EQ('o', rec.calls.empty() ? 0 : rec.calls[0].what) << c.what << ": " << rec.trace();
    GlobalFree(out);
  }
  GlobalFree(src);
}

/* Colour counts from the host outside 1..256, or above 16 for a 4-bit destination, are
   refused before a palette entry or a pixel is written. */
TEST(MedianCutStaged, ColourCountsFromTheHost)
{
  static const struct {
    const char *what;
    DWORD colours;
    int dstBits;
    const char *results;
  } cases[] = {
    {"0 colours", 0, 8, "1 1 0 0 0"},
    {"257 colours", 257, 8, "1 1 0 0 0"},
    {"all bits set", 0xFFFFFFFF, 8, "1 1 0 0 0"},
    {"17 colours at 4 bits", 17, 4, "1 1 0 0 0"},
    {"16 colours at 4 bits", 16, 4, "1 1 1 1 0"},
    {"1 colour at 4 bits", 1, 4, "1 1 1 1 0"},
    {"256 colours at 8 bits", 256, 8, "1 1 1 1 0"},
  };
  HGLOBAL src = FortyColours();
  for (const auto &c : cases) {
    EngineFlags flags(0, 0);
    Staged st(src, c.dstBits, 0, 0);
    /* mark the first 16 entries and the first pixels */
    memset(st.rp.lpDstColors, 0xAA, 16 * sizeof(RGBQUAD));
    memset(st.rp.lpDstBits, 0xAA, 4);
    st.rp.nColors = c.colours;
    EXPECT_EQ(c.results, st.Run()) << c.what;
    if (c.results[4] == '0') {
      EXPECT_EQ(0xAA, st.rp.lpDstColors[0].rgbRed) << c.what << ": palette written";
      EXPECT_EQ(0xAA, st.rp.lpDstBits[0]) << c.what << ": pixels written";
    }
  }
  GlobalFree(src);
}

/* A palette of more boxes than a 4-bit pixel can index is not mapped into 4 bits. */
TEST(MedianCutStaged, IndexesMustFitTheDestination)
{
  EngineFlags flags(0, 0);
  HGLOBAL src = FortyColours();
  Staged st(src, 4, 16, 0);
  std::vector<RGBQUAD> big(256);
  memset(st.rp.lpDstBits, 0xAA, 20);
  EXPECT_EQ(1, MCT_HostStage(QVM_ReduceBegin, &st.rp));
  EXPECT_EQ(1, MCT_HostStage(QVM_ReduceHistogram, &st.rp));
  EXPECT_TRUE(MCT_BuildPalette(big.data(), 40));
  EXPECT_EQ(0, MCT_HostStage(QVM_ReduceMap, &st.rp));
  EXPECT_EQ(0xAA, st.rp.lpDstBits[0]);
  EXPECT_EQ(0, MCT_HostStage(QVM_ReduceEnd, &st.rp));
  GlobalFree(src);
}

/* Stages out of order find no tables, or tables not ready for them. */
TEST(MedianCutStaged, StagesOutOfOrder)
{
  static const struct {
    const char *what;
    std::vector<UINT> sequence;
    const char *results;
  } cases[] = {
    {"histogram first", {QVM_ReduceHistogram, QVM_ReducePalette, QVM_ReduceMap}, "0 0 0"},
    {"map before palette", {QVM_ReduceBegin, QVM_ReduceHistogram, QVM_ReduceMap}, "1 1 0"},
    {"palette twice", {QVM_ReduceBegin, QVM_ReduceHistogram, QVM_ReducePalette, QVM_ReducePalette, QVM_ReduceMap}, "1 1 1 0 1"},
    {"histogram after palette", {QVM_ReduceBegin, QVM_ReduceHistogram, QVM_ReducePalette, QVM_ReduceHistogram, QVM_ReduceMap}, "1 1 1 0 1"},
    {"after the end", {QVM_ReduceBegin, QVM_ReduceEnd, QVM_ReduceHistogram, QVM_ReducePalette, QVM_ReduceMap}, "1 0 0 0 0"},
    {"nothing counted", {QVM_ReduceBegin, QVM_ReducePalette, QVM_ReduceMap}, "1 0 0"},
  };
  HGLOBAL src = FortyColours();
  for (const auto &c : cases) {
    EngineFlags flags(0, 0);
    Staged st(src, 8, 256, 0);
    std::string got;
    for (UINT m : c.sequence) {
      if (!got.empty())
        got += ' ';
      got += std::to_string((int)MCT_HostStage(m, &st.rp));
    }
    EXPECT_EQ(c.results, got) << c.what;
  }
  GlobalFree(src);
}

TEST(MedianCutStaged, DitheredMapUsesTheHostImages)
{
  clrt::DitherSettings s(DITHER_FLOYD_STEINBERG, 1);
  EngineFlags flags(0, 0);
  HGLOBAL src = FortyColours();
  Staged st(src, 8, 8, 1);
  clrt::ProgressRecorder rec;
  EXPECT_EQ("1 1 1 1 0", st.Run());
  /* no progress window of its own; the mapping moves the host's bar in its second half */
  EXPECT_EQ("p3 p4", rec.trace());
  GlobalFree(src);
}

}  // namespace
