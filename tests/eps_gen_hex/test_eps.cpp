/* The EPS writer: the whole file for one small image, the data lines per mode and depth,
   refused depths and failed writes. */
#include <gtest/gtest.h>
#include "qvt_support.h"
#include "qvglobals.h"
#include "fmt.h"
#include "fmtio.h"
#include "eps.h"
#include "qvt_startup.h"

/* the file types, registered as at start-up */
static qvt::StartUp s_types("the file types", [] { FMT_RegisterBuiltinTypes(); return true; },
                            FMT_FreeTypes);

namespace {

// Owns one DIB handle and frees it when the scope ends, which also covers the early return of a
// failed ASSERT. A copy would free the same handle twice, so objects of this type stay local and
// are not passed by value.
struct Dib {
  HDIB h = NULL;
  ~Dib() { if (h) GlobalFree(h); }
};

// Cuts only at CR LF pairs; a lone LF stays inside its line. The rest after the last pair is
// pushed even when empty, so the result has at least one element, and "a\r\nb\r\n" gives "a", "b"
// and "".
static std::vector<std::string> SplitLines(const std::string &s)
{
  std::vector<std::string> v;
  size_t p = 0, q;
  while ((q = s.find("\r\n", p)) != std::string::npos) {
    v.push_back(s.substr(p, q - p));
    p = q + 2;
  }
  v.push_back(s.substr(p));
  return v;
}

// Compares every byte, so line ends, blank lines and the closing \x04 are fixed too. The path is
// part of the expected text because the writer puts it in the title line.
TEST(Eps, GoldenFile)
{
  qvt::TempDir dir;
  std::string path = dir.file("g.eps");
  Dib src;
  // RGBQUAD lists blue, green, red, so 0x30, 0x20, 0x10 comes out in the palette as 102030.
  std::vector<RGBQUAD> map = {{0x30, 0x20, 0x10, 0}, {0xFF, 0xEE, 0xDD, 0}};
  src.h = qvt::MakeDib(3, 2, 8, map, [](int x, int y) { return (uint32_t)((x + y) & 1); });
  qvt::Recorder rec(ZRK_ERR_SetErrorMethod);
  ASSERT_TRUE(EPS_Save(path.c_str(), src.h, 1, 0, 8)) << rec.last();
  std::string want =
      "%!PS-Adobe-2.0 EPSF-2.0\r\n"
      "%%BoundingBox: 0 0 3 2\r\n"
      "%%Creator: QuorVale\r\n"
      "%%Title: " + path + "\r\n\r\n"
      "% QuorVale (graphics format converter)\r\n\r\n"
      "/ZRKDict 20 dict def ZRKDict begin\r\n\r\n"
      "/bd {bind def} bind def\r\n"
      "/width 3 def /height 2 def\r\n"
      "/index_string width string def\r\n"
      "/rgb_string width 3 mul string def\r\n"
      "/gray_string 3 string def\r\n\r\n"
      "gsave\r\nsave\r\n0 0 translate\r\nwidth height scale\r\n"
      "%%BeginData: 2 ASCII Lines\r\n"
      "/pal <\r\n102030DDEEFF\r\n> def\r\n\r\n"
      "/palette_lookup8 { currentfile index_string\r\n"
      "readhexstring pop /rgb_index 0 def { 3 mul pal\r\n"
      "exch 3 getinterval rgb_string exch rgb_index exch\r\n"
      "putinterval /rgb_index rgb_index 3 add def} forall\r\n"
      "rgb_string} bd\r\n"
      "/read8 {currentfile gray_string readhexstring pop } bd\r\n"
      "/read24 {currentfile rgb_string readhexstring pop } bd\r\n"
      "3 2 8 [3 0 0 -2 0 2]\r\n"
      "{palette_lookup8}\r\n"
      "false 3 colorimage\r\n"
      "000100\r\n"
      "010001\r\n"
      "%%EndData\r\nrestore\r\ngrestore\r\n\r\nshowpage\r\n\r\n"
      "%%Trailer\r\n\r\n%%Pages 1\r\nend\r\n%%EOF\r\n\x04";
  EXPECT_EQ(want, qvt::ReadFileBytes(path));
}

// Each image is a single row, so its one data line sits between the image procedure and %%EndData.
// The cases fix how samples are packed: grey output keeps 1 and 4 bits per sample, while colour
// output below 24 bits writes one whole byte per palette index.
TEST(Eps, DataLinesAndDeclarations)
{
  static const struct {
    const char *what;
    int bits, width, colours;
    BOOL colour;
    std::vector<RGBQUAD> table;
    const char *declared;   /* the line before the image procedure */
    const char *proc;
    const char *topLine;
    bool pal;
  } cases[] = {
    {"1-bit grey, white first: complemented", 1, 10, 2, 0, {{0xFF, 0xFF, 0xFF, 0}, {0, 0, 0, 0}},
     "10 1 1 [10 0 0 -1 0 1]", "{read8} image", "5F7F", false},
    {"1-bit grey, black first: as stored", 1, 10, 2, 0, {{0, 0, 0, 0}, {0xFF, 0xFF, 0xFF, 0}},
     "10 1 1 [10 0 0 -1 0 1]", "{read8} image", "A080", false},
    {"1-bit colour", 1, 3, 2, 1, {{0, 0, 0, 0}, {0xFF, 0xFF, 0xFF, 0}},
     "3 1 8 [3 0 0 -1 0 1]", "{palette_lookup8}", "000100", true},
    {"4-bit grey, odd width", 4, 5, 16, 0, {},
     "5 1 4 [5 0 0 -1 0 1]", "{read8} image", "0123F0", false},
    {"4-bit colour, odd width", 4, 5, 16, 1, {},
     "5 1 8 [5 0 0 -1 0 1]", "{palette_lookup8}", "000102030F", true},
    {"8-bit grey takes the entry's blue", 8, 3, 16, 0, {},
     "3 1 8 [3 0 0 -1 0 1]", "{read8} image", "001122", false},
    {"24-bit grey: 8 bits per sample", 24, 2, 0, 0, {},
     "2 1 8 [2 0 0 -1 0 1]", "{read8} image", "0313", false},
    {"24-bit colour: no map", 24, 2, 0, 1, {},
     "2 1 8 [2 0 0 -1 0 1]", "{read24}", "010203111213", false},
  };
  qvt::TempDir dir;
  std::string path = dir.file("d.eps");
  qvt::Recorder rec(ZRK_ERR_SetErrorMethod);
  for (const auto &c : cases) {
    std::vector<RGBQUAD> table = c.table;
    // A case with colours but no table gets a grey ramp in steps of 17, so 16 entries run from 0
    // to 255. At 24 bits the colour count is 0 and the table stays empty.
    if (table.empty() && c.colours)
      for (int i = 0; i < c.colours; i++)
        table.push_back({(BYTE)(i * 17), (BYTE)(i * 17), (BYTE)(i * 17), 0});
    int bits = c.bits, width = c.width;
    Dib src;
    src.h = qvt::MakeDib(width, 1, bits, table, [bits, width](int x, int) -> uint32_t {
      // The two pixels differ in every byte, which shows the order of the samples: colour output
      // is 010203111213, and grey output keeps the low bytes 03 and 13.
      if (bits == 24)
        return x == 0 ? 0x010203u : 0x111213u;
      // At width 10 pixels 0, 2 and 8 are set, which packs to 1010 0000 10 and so to A080. With
      // white first every bit is inverted, the six padding bits included, which gives 5F7F. At
      // width 3 only the middle pixel is set.
      if (bits == 1)
        return width == 10 ? (uint32_t)(x == 0 || x == 2 || x == 8) : (uint32_t)(x == 1);
      // The indexes 0 1 2 3 15 pack to 0123F0 in grey, where the fifth digit needs a zero pad
      // digit to fill the byte.
      if (bits == 4)
        return x < 4 ? (uint32_t)x : 15u;
      return (uint32_t)x;
    });
    ASSERT_TRUE(EPS_Save(path.c_str(), src.h, (WORD)c.colour, 0, (WORD)bits)) << c.what << ": " << rec.last();
    std::vector<std::string> lines = SplitLines(qvt::ReadFileBytes(path));
    // The procedure line is the anchor: the size and matrix line is expected just before it and
    // the data just after, so the length of the prologue does not matter.
    size_t at = 0;
    while (at < lines.size() && lines[at] != c.proc)
      at++;
    ASSERT_LT(at + 2, lines.size()) << c.what << ": no " << c.proc;
    EXPECT_EQ(c.declared, lines[at - 1]) << c.what;
    // Colour output has the line "false 3 colorimage" between the procedure and the data; grey
    // output has "image" on the procedure line itself, so its data comes one line sooner.
    size_t data = at + (c.colour ? 2 : 1);
    EXPECT_EQ(c.topLine, lines[data]) << c.what;
    EXPECT_EQ("%%EndData", lines[data + 1]) << c.what;
    bool pal = false;
    for (const auto &l : lines)
      pal = pal || l == "/pal <";
    // A palette belongs only to colour output below 24 bits. Grey output and 24-bit colour must
    // not contain one.
    EXPECT_EQ(c.pal || (c.colour && bits < 24), pal) << c.what;
  }
}

// The palette is written as one line however long it is: 100 entries of 3 bytes make 600 hex
// digits. All table entries are written, though the pixels use only indexes 0 to 6.
TEST(Eps, PaletteOfAHundredEntries)
{
  qvt::TempDir dir;
  std::string path = dir.file("p.eps");
  std::vector<RGBQUAD> table(100, RGBQUAD{1, 2, 3, 0});
  Dib src;
  src.h = qvt::MakeDib(4, 4, 8, table, [](int x, int y) { return (uint32_t)(x + y); });
  ASSERT_TRUE(EPS_Save(path.c_str(), src.h, 1, 0, 8));
  std::vector<std::string> lines = SplitLines(qvt::ReadFileBytes(path));
  size_t at = 0;
  while (at < lines.size() && lines[at] != "/pal <")
    at++;
  ASSERT_LT(at + 1, lines.size());
  EXPECT_EQ(600u, lines[at + 1].size());
  EXPECT_EQ("030201", lines[at + 1].substr(0, 6));
}

TEST(Eps, RefusedAndFailedWrites)
{
  qvt::TempDir dir;
  std::string path = dir.file("f.eps");
  qvt::Recorder rec(ZRK_ERR_SetErrorMethod);
  static const int refused[] = {16, 32};
  // A refused depth must be turned down before an output file is left behind, so the test checks
  // both the message and that the path does not exist.
  for (int bits : refused) {
    Dib src;
    src.h = qvt::MakeDib(4, 4, bits, {}, [](int, int) { return 0u; });
    rec.clear();
    EXPECT_FALSE(EPS_Save(path.c_str(), src.h, 1, 0, (WORD)bits)) << bits;
    EXPECT_EQ("Cannot save " + std::to_string(bits) + "-bit EPS files", rec.last());
    EXPECT_FALSE(qvt::FileExists(path)) << bits;
  }
  // The rows alone need 100 * 200 * 3 * 2 = 120000 hex digits, so even the largest limit is passed
  // once the header and line ends are added. The smaller ones stop the writer earlier, down to its
  // very first byte.
  static const unsigned long long limits[] = {0, 1000, 20000, 120000};
  for (unsigned long long limit : limits) {
    Dib src;
    src.h = qvt::MakeDib(100, 200, 24, {}, [](int x, int y) { return (uint32_t)(x * y); });
    rec.clear();
    FMT_SetWriteLimit(limit);
    BOOL ok = EPS_Save(path.c_str(), src.h, 1, 0, 24);
    // The limit is lifted before any check, so a failed ASSERT cannot leave it in force for later
    // saves.
    FMT_SetWriteLimit(~0ull);
    EXPECT_FALSE(ok) << limit;
    EXPECT_FALSE(qvt::FileExists(path)) << limit;
    // One failure must raise one message box, not one for each write that fails after it. This is
    // an ASSERT because the next line reads the first box.
    ASSERT_EQ(1u, rec.boxes.size()) << limit;
    EXPECT_EQ("Cannot write file, check disk space", rec.boxes[0].text) << limit;
  }
  Dib src;
  src.h = qvt::MakeDib(4, 4, 24, {}, [](int, int) { return 0u; });
  rec.clear();
  // The directory does not exist, so the save fails on opening the file and must give the open
  // message rather than the write message.
  EXPECT_FALSE(EPS_Save(dir.file("no\\dir\\x.eps").c_str(), src.h, 1, 0, 24));
  EXPECT_EQ("Cannot open output file, check disk space", rec.last());
}

}  // namespace
