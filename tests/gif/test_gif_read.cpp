/* GIF reader: pixels against ImageMagick's reading of files it wrote, hand-made LZW streams
   (clear, width changes, the string being defined, a full table), the interlace order, and
   damaged files, each failing with its message without reading past its data. */
#include "gif_test.h"
#include "loadinfo.h"
#include "qvt_startup.h"

/* the file types, registered as at start-up */
static qvt::StartUp s_types("the file types", [] { FMT_RegisterBuiltinTypes(); return true; },
                            FMT_FreeTypes);

using namespace giftest;

namespace {

// Feeds the GIF reader good, odd and damaged files and checks either the image it gives or the
// exact message it shows. Hand-made cases go from GifRecipe::Build through Decode to DibHeader,
// Indices or the colour table, while the ImageMagick fixtures and the missing file are loaded by
// path. A test's cases share one Recorder, which is cleared before each load so that a message
// counts for its own case only. The texts below are compared whole, so a change of wording in the
// reader must be made here too.
const char kDamaged[] = "The GIF File is Damaged -- Cannot Load";
const char kIncomplete[] = "Incomplete GIF file, cannot load";
const char kUnrecognized[] = "Unrecognized GIF format, cannot read";
const char kUnknown[] = "Cannot read GIF file, unknown error";
const char kNoMemory[] = "Out of memory -- Cannot load GIF file";
const char kNoImage[] = "This GIF file does not contain a RASTER image";

/* ------------------------------------------------------------ ImageMagick's files */

TEST(GifRead, PixelsMatchImageMagick)
{
  // The depth is that of the loaded image, not of the file: a table of 4 colours gives 4 bits,
  // since the images checked here have 1, 4 or 8.
  static const struct {
    const char *name;
    int depth, version;
  } cases[] = {
    {"im89_bw", 1, 89},              /* two colours */
    {"im89_4col", 4, 89},            /* a table of 4: a 4-bit image */
    {"im87_12col", 4, 87},
    {"im89_200col", 8, 89},
    {"im89_interlaced", 8, 89},
    {"im87_interlaced", 4, 87},
    {"im89_1x1", 1, 89},
    {"im89_tall_interlaced", 8, 89}, /* 61 rows: every interlace pass */
    {"im89_clears", 8, 89},          /* the string table cleared on the way */
    {"im89_transparent", 8, 89},     /* the transparent entry keeps its palette colour */
    {"im89_frames", 8, 89},          /* three frames: the first is read */
  };
  qvt::Recorder rec(ZRK_ERR_SetErrorMethod);
  for (const auto &c : cases) {
    std::string base = qvt::FixturePath(c.name);
    std::string want = qvt::ReadFileBytes(base + ".rgb");
    std::string size = qvt::ReadFileBytes(base + ".size");
    ASSERT_FALSE(want.empty()) << c.name << ": fixture missing";
    int w = 0, h = 0;
    // Both sizes start at 0, so a missing or unreadable size file fails the width check below
    // instead of comparing against chance values.
    sscanf(size.c_str(), "%d %d", &w, &h);
    rec.clear();
    DibGuard img;
    ASSERT_TRUE(FMT_LoadByType((base + ".gif").c_str(), &img.h, FMT_TypeIndexGIF))
        << c.name << ": " << rec.last();
    EXPECT_TRUE(rec.boxes.empty()) << c.name << ": " << rec.last();
    BITMAPINFOHEADER bi = qvt::DibHeader(img.h);
    EXPECT_EQ(c.depth, bi.biBitCount) << c.name;
    EXPECT_EQ((DWORD)(1 << c.depth), bi.biClrUsed) << c.name;
    EXPECT_EQ(c.version, DIS_Info.version) << c.name;
    ASSERT_EQ(w, bi.biWidth) << c.name;
    ASSERT_EQ(h, bi.biHeight) << c.name;
    ASSERT_EQ((size_t)w * h * 3, want.size()) << c.name;
    // Stops after three wrong pixels, enough to show a pattern without a report for the whole
    // image.
    int bad = 0;
    for (int y = 0; y < h && bad < 3; y++)
      for (int x = 0; x < w && bad < 3; x++) {
        const BYTE *p = (const BYTE *)want.data() + ((size_t)y * w + x) * 3;
        uint32_t expect = (uint32_t)p[0] << 16 | p[1] << 8 | p[2];
        uint32_t got = Rgb(img.h, x, y);
        if (got != expect) {
          ADD_FAILURE() << c.name << " pixel " << x << "," << y << ": got " << std::hex << got
                        << " expected " << expect;
          bad++;
        }
      }
  }
}

TEST(GifRead, MissingFileFailsWithoutMessage)
{
  qvt::Recorder rec(ZRK_ERR_SetErrorMethod);
  qvt::TempDir dir;
  // A non-null start value proves that the failed load itself sets the handle to NULL. It is a
  // plain HDIB and not a DibGuard, as there is no image to release.
  HDIB h = (HDIB)1;
  EXPECT_FALSE(GIF_Load(dir.file("none.gif").c_str(), &h));
  EXPECT_EQ(NULL, h);
  EXPECT_TRUE(rec.boxes.empty()) << rec.last();
}

/* ------------------------------------------------------------ worked streams */

/* n colour values 0..3 in turn after a clear: every code a new entry */
static std::vector<int> Roots(int n, int codeSize = 2)
{
  // The braces make a vector of one element, the clear code (4 for code size 2); with parentheses
  // it would be a vector of that many zeros.
  std::vector<int> v{1 << codeSize};
  for (int i = 0; i < n; i++)
    v.push_back(i % 4);
  v.push_back((1 << codeSize) + 1);
  return v;
}

// The pixels Roots(n) must give: it sends single colour values only, so each code is one pixel.
static std::vector<uint32_t> RootValues(int n)
{
  std::vector<uint32_t> v;
  for (int i = 0; i < n; i++)
    v.push_back(i % 4);
  return v;
}

/* Codes that fill the table without a clear, then go on at 12 bits */
static std::vector<int> FullTable(int extra)
{
  // With code size 2 the entries 6 to 4095 are free, 4090 of them. The first value after the clear
  // defines none, so 4096 - 6 + 1 = 4091 values fill the table exactly. With extra = 10 that makes
  // 4101 pixels, the last ten read with no entry left to add and the width held at 12 bits.
  std::vector<int> v{4};
  for (int i = 0; i < 4096 - 6 + 1 + extra; i++)
    v.push_back(i % 4);
  v.push_back(5);
  return v;
}

TEST(GifRead, WorkedStreams)
{
  struct Case {
    const char *what;
    GifRecipe recipe;
    int depth;
    std::vector<uint32_t> pixels;   /* top row first */
  };
  // The common base has a global table of 4 entries, which is why every case below expects depth
  // 4.
  GifRecipe base;
  base.screenBits = 2;
  std::vector<Case> cases;
  auto add = [&](const char *what, int w, int h, std::vector<int> codes, std::vector<uint32_t> px,
                 size_t block = 255) {
    Case c{what, base, 4, px};
    c.recipe.width = w;
    c.recipe.height = h;
    c.recipe.codes = codes;
    c.recipe.blockSize = block;
    cases.push_back(c);
  };
  // Code size 2 makes 4 the clear, 5 the end and 6 the first free entry. In the second case code 6
  // arrives while entry 6 is still being defined, so it means the previous string plus its own
  // first value, 1 1; the next 6 repeats it, giving five pixels in all. In the third case 6 is
  // first 1 2, and after the clear it is defined anew as 3 3.
  add("colour values only", 4, 1, {4, 0, 1, 2, 3, 5}, {0, 1, 2, 3});
  add("the string being defined", 5, 1, {4, 1, 6, 6, 5}, {1, 1, 1, 1, 1});
  add("a clear in the middle", 7, 1, {4, 1, 2, 6, 4, 3, 6, 5}, {1, 2, 1, 2, 3, 3, 3});
  // The next free entry starts at 6 and moves with each value after the first, so it reaches 8
  // after 3 values, 16 after 11 and 32 after 27. The last three values and the end code are
  // therefore 6 bits wide.
  add("codes widen to 6 bits", 30, 1, Roots(30), RootValues(30));
  add("codes across one-byte blocks", 30, 1, Roots(30), RootValues(30), 1);
  add("codes across three-byte blocks", 30, 1, Roots(30), RootValues(30), 3);
  // An end code that comes early is no error here: the pixels not sent stay 0 and the load still
  // opens.
  add("the end code before the last row", 4, 2, {4, 1, 2, 5}, {1, 2, 0, 0, 0, 0, 0, 0});
  add("repeated clears at the start", 2, 1, {4, 4, 4, 3, 2, 5}, {3, 2});
  add("no end code after the last pixel", 3, 1, {4, 1, 2, 3}, {1, 2, 3});
  add("a full table goes on at 12 bits", 4101, 1, FullTable(10), RootValues(4101));

  /* extensions of every kind before the image change nothing */
  {
    Case c{"extensions skipped", base, 4, {0, 1, 2, 3}};
    c.recipe.codes = {4, 0, 1, 2, 3, 5};
    // The strings with zero bytes need their explicit lengths (8 and 19), or they would stop at
    // the first zero. "abc" stands apart from \x03 because a, b and c are hex digits and would be
    // taken into the escape.
    c.recipe.beforeImage = std::string("!\xF9\x04\x01\x00\x00\x02\x00", 8) +
                         "!\xFE\x05hello\x03" + "abc" + std::string(1, 0) +
                         std::string("!\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19);
    cases.push_back(c);
  }
  /* two images: the second is never read */
  {
    Case c{"the first of two images", base, 4, {3, 2, 1, 0}};
    c.recipe.codes = {4, 3, 2, 1, 0, 5};
    GifRecipe second = base;
    second.codes = {4, 0, 0, 0, 0, 5};
    std::string s = second.Build();
    // Skips the second file's 13 bytes of signature and screen descriptor and its 4 * 3 bytes of
    // table, so that its image follows straight after the first one's data.
    c.recipe.afterImage = s.substr(13 + 12);   /* its descriptor, data and trailer */
    cases.push_back(c);
  }
  /* values past the depth keep only its bits and never spill into a neighbour */
  {
    Case c{"values past the depth", base, 4, {15, 0, 15, 0}};
    // Code size 5 allows values up to 31 while the table gives a 4-bit image. 31 keeps its low
    // four bits, 15, and the zeros between show that the fifth bit does not reach the next pixel.
    c.recipe.codeSize = 5;
    c.recipe.codes = {32, 31, 0, 31, 0, 33};
    cases.push_back(c);
  }
  /* data sub-blocks after the end code, and no trailer */
  {
    Case c{"data after the end code", base, 4, {0, 1, 2, 3}};
    // The extra bytes go into the same sub-blocks as the codes, so the reader meets them as image
    // data past the end code.
    c.recipe.data = PackCodes(2, {4, 0, 1, 2, 3, 5}) + "junkjunk";
    c.recipe.afterImage = "";
    cases.push_back(c);
  }

  qvt::Recorder rec(ZRK_ERR_SetErrorMethod);
  for (const Case &c : cases) {
    DibGuard img;
    std::string r = Decode(c.recipe.Build(), &img.h, rec);
    ASSERT_EQ("open", r) << c.what;
    BITMAPINFOHEADER bi = qvt::DibHeader(img.h);
    EXPECT_EQ(c.depth, bi.biBitCount) << c.what;
    EXPECT_EQ(c.pixels, Indices(img.h)) << c.what;
  }
}

TEST(GifRead, ColourTables)
{
  // The table in use sets the depth: 2 entries give 1 bit, 4 to 16 give 4 bits, more give 8. A
  // local table wins over the global one whichever is larger, and with neither the image is 1 bit
  // deep with two black entries.
  static const struct {
    const char *what;
    int screenBits, localBits;
    int depth;
    bool local;        /* the image's table is the local one */
    int entries;       /* entries the file gives; the rest of the DIB's table is black */
  } cases[] = {
    {"2 colours", 1, 0, 1, false, 2},
    {"4 colours: 16 entries, 12 black", 2, 0, 4, false, 4},
    {"16 colours", 4, 0, 4, false, 16},
    {"32 colours", 5, 0, 8, false, 32},
    {"256 colours", 8, 0, 8, false, 256},
    {"local table only", 0, 3, 4, true, 8},
    {"local table over a global one", 4, 4, 4, true, 16},
    {"local table larger than the screen's", 1, 8, 8, true, 256},
    {"no table at all", 0, 0, 1, false, 0},
  };
  qvt::Recorder rec(ZRK_ERR_SetErrorMethod);
  for (const auto &c : cases) {
    GifRecipe s;
    s.screenBits = c.screenBits;
    s.localBits = c.localBits;
    s.codes = {4, 0, 1, 0, 1, 5};
    DibGuard img;
    ASSERT_EQ("open", Decode(s.Build(), &img.h, rec)) << c.what;
    BITMAPINFOHEADER bi = qvt::DibHeader(img.h);
    EXPECT_EQ(c.depth, bi.biBitCount) << c.what;
    ASSERT_EQ((DWORD)(1 << c.depth), bi.biClrUsed) << c.what;
    const RGBQUAD *t = (const RGBQUAD *)((const BYTE *)GlobalLock(img.h) + 40);
    for (int i = 0; i < (1 << c.depth); i++) {
      BYTE r = 0, g = 0, b = 0;
      if (i < c.entries) {
        // Repeats the formulas of Table and of the local table in GifRecipe::Build, cut to a byte
        // in the same way: entry 51 has red 51 * 5 + 1 = 256, stored as 0.
        r = c.local ? (BYTE)i : (BYTE)(i * 5 + 1);
        g = c.local ? (BYTE)i : (BYTE)(255 - i);
        b = c.local ? (BYTE)(255 - i) : (BYTE)(i * 3);
      }
      if (t[i].rgbRed != r || t[i].rgbGreen != g || t[i].rgbBlue != b || t[i].rgbReserved) {
        ADD_FAILURE() << c.what << ": entry " << i << " is " << (int)t[i].rgbRed << ","
                      << (int)t[i].rgbGreen << "," << (int)t[i].rgbBlue << " expected " << (int)r
                      << "," << (int)g << "," << (int)b;
        // Leaves only the inner loop, so the table is still unlocked below.
        break;
      }
    }
    GlobalUnlock(img.h);
  }
}

/* Rows of an interlaced image come in four passes: every 8th row from 0, every 8th from 4,
   every 4th from 2, every 2nd from 1. */
TEST(GifRead, InterlaceOrder)
{
  qvt::Recorder rec(ZRK_ERR_SetErrorMethod);
  // Small heights leave some passes empty: with one row only the first has anything to do. 16 is
  // the most that fits, as code size 4 has the values 0 to 15 for the row numbers.
  for (int h = 1; h <= 16; h++) {
    std::vector<int> order;
    for (int y = 0; y < h; y++) if (y % 8 == 0) order.push_back(y);
    for (int y = 0; y < h; y++) if (y % 8 == 4) order.push_back(y);
    for (int y = 0; y < h; y++) if (y % 4 == 2) order.push_back(y);
    for (int y = 0; y < h; y++) if (y % 2 == 1) order.push_back(y);
    GifRecipe s;
    s.screenBits = 4;
    s.codeSize = 4;
    s.width = 1;
    s.height = h;
    s.interlaced = true;
    s.codes = {16};
    for (int k = 0; k < h; k++)
      s.codes.push_back(k);   /* the k-th row of the stream holds k */
    s.codes.push_back(17);
    DibGuard img;
    ASSERT_EQ("open", Decode(s.Build(), &img.h, rec)) << "height " << h;
    std::vector<uint32_t> got = Indices(img.h);
    // order[k] is the image row where the k-th row sent must land. For height 5 the order is 0, 4,
    // 2, 1, 3, so the image reads 0, 3, 2, 4, 1 from the top.
    for (int k = 0; k < h; k++)
      EXPECT_EQ((uint32_t)k, got[order[k]]) << "height " << h << ": row " << order[k];

    /* the same pixels sent row by row make the same image */
    GifRecipe seq = s;
    seq.interlaced = false;
    seq.codes = {16};
    for (int y = 0; y < h; y++)
      seq.codes.push_back((int)got[y]);
    seq.codes.push_back(17);
    DibGuard twin;
    ASSERT_EQ("open", Decode(seq.Build(), &twin.h, rec)) << "height " << h;
    EXPECT_EQ(got, Indices(twin.h)) << "height " << h << ": sequential twin";
  }
}

/* ------------------------------------------------------------ damaged files */

static std::string Good()
{
  GifRecipe s;
  s.screenBits = 2;
  s.width = 4;
  s.height = 2;
  s.codes = {4, 0, 1, 2, 3, 0, 1, 2, 3, 5};
  return s.Build();
}

TEST(GifRead, DamagedFiles)
{
  struct Case {
    const char *what;
    std::string bytes;
    const char *message;
  };
  const std::string good = Good();
  // The image descriptor starts at this offset, 25. It takes 10 bytes, so the code size is at
  // tableEnd + 10 and the first sub-block at tableEnd + 11.
  const size_t tableEnd = 13 + 12;   /* screen descriptor and a table of 4 */
  // Starts from the same fields as Good and lets the case spoil some before building. The edit is
  // a plain function pointer, so the lambdas passed in cannot capture anything.
  auto recipe = [](void (*edit)(GifRecipe &)) {
    GifRecipe s;
    s.screenBits = 2;
    s.width = 4;
    s.height = 2;
    s.codes = {4, 0, 1, 2, 3, 0, 1, 2, 3, 5};
    edit(s);
    return s.Build();
  };
  std::vector<Case> cases = {
    {"empty file", "", kDamaged},
    {"signature cut", "GIF8", kDamaged},
    {"signature GIF88a", "GIF88a" + good.substr(6), kUnrecognized},
    {"signature in lower case", "gif89a" + good.substr(6), kUnrecognized},
    {"screen descriptor cut", good.substr(0, 10), kDamaged},
    {"global table cut", good.substr(0, 13 + 5), kIncomplete},
    {"nothing after the table", good.substr(0, tableEnd), kDamaged},
    {"extension without its label", good.substr(0, tableEnd) + "!", kDamaged},
    {"extension block past the end", good.substr(0, tableEnd) + "!\xF9\x04\x01", kDamaged},
    {"extension without its end", good.substr(0, tableEnd) + std::string("!\xF9\x01\x01", 4), kDamaged},
    {"unknown block", good.substr(0, tableEnd) + "X" + good.substr(tableEnd), kDamaged},
    {"trailer before any image", good.substr(0, tableEnd) + ";", kNoImage},
    {"image descriptor cut", good.substr(0, tableEnd + 6), kDamaged},
    {"width 0", recipe([](GifRecipe &s) { s.width = 0; }), kDamaged},
    {"height 0", recipe([](GifRecipe &s) { s.height = 0; }), kDamaged},
    {"local table cut", recipe([](GifRecipe &s) { s.localBits = 8; }).substr(0, tableEnd + 10 + 100), kIncomplete},
    {"no code size", good.substr(0, tableEnd + 10), kIncomplete},
    {"code size 0", recipe([](GifRecipe &s) { s.codeSize = 0; s.data = "\x01\x02"; }), kDamaged},
    {"code size 9", recipe([](GifRecipe &s) { s.codeSize = 9; }), kDamaged},
    {"code size 12", recipe([](GifRecipe &s) { s.codeSize = 12; }), kDamaged},
    {"code size 255", recipe([](GifRecipe &s) { s.codeSize = 255; }), kDamaged},
    {"sub-block past the end", good.substr(0, tableEnd + 11) + "\x40" "abc", kIncomplete},
    {"file ends inside the data", good.substr(0, good.size() - 3), kIncomplete},
    {"data end before the image without an end code",
     recipe([](GifRecipe &s) { s.codes = {4, 0, 1}; }), kUnknown},
    {"first code after a clear is not a colour",
     recipe([](GifRecipe &s) { s.codes = {4, 7, 0, 5}; }), kUnknown},
    /* codes past the next free entry leave entry 7 pointing at itself */
    {"a string that points at itself",
     recipe([](GifRecipe &s) { s.width = 40; s.codes = {4, 0, 7, 7, 7, 5}; }), kUnknown},
    /* ... and entries 11 and 12 pointing at each other */
    {"a string chain that loops",
     recipe([](GifRecipe &s) { s.width = 40; s.screenBits = 3; s.codeSize = 3;
                           // Each code after the first defines an entry whose prefix is the code
                           // before it. Free entries start at 10: code 12 defines 10, code 11
                           // defines 11 with prefix 12, and code 0 defines 12 with prefix 11. The
                           // second 11 then has to follow 11, 12, 11 and so on, and must end in a
                           // message, not a hang.
                           s.codes = {8, 0, 12, 11, 0, 11, 9}; }), kUnknown},
    {"65535 x 65535: past the cap",
     recipe([](GifRecipe &s) { s.width = s.height = 65535; s.screenBits = 8; }), kNoMemory},
    {"20000 x 20000 from a few bytes",
     recipe([](GifRecipe &s) { s.width = s.height = 20000; s.screenBits = 8; }), kIncomplete},
    {"65535 x 1 from a few bytes", recipe([](GifRecipe &s) { s.width = 65535; s.height = 1; }), kIncomplete},
  };
  qvt::Recorder rec(ZRK_ERR_SetErrorMethod);
  for (const Case &c : cases) {
    DibGuard img;
    EXPECT_EQ(c.message, Decode(c.bytes, &img.h, rec)) << c.what;
  }
}

/* Every cut of a good file and every byte spoilt in turn: the load opens (a cut after the
   image data) or fails with one of the reader's messages, and never reads past the data. */
TEST(GifRead, EveryCutAndSpoiltByte)
{
  GifRecipe inter;
  inter.width = 13;
  inter.height = 11;
  inter.screenBits = 8;
  inter.codeSize = 8;
  inter.interlaced = true;
  inter.codes = {256};
  // The values reach at most 39 + 100 = 139, below the clear code 256, so each code is one pixel.
  // The 142 entries they add to 258 stay under 512, which keeps all codes at 9 bits.
  for (int i = 0; i < 13 * 11; i++)
    inter.codes.push_back((i * 7) % 40 + (i % 3 == 0 ? 0 : 100));
  inter.codes.push_back(257);
  std::vector<std::pair<const char *, std::string>> files = {
    {"ImageMagick's 200 colours", qvt::ReadFileBytes(qvt::FixturePath("im89_200col.gif"))},
    {"interlaced", inter.Build()},
  };
  const std::vector<std::string> messages = {kDamaged, kIncomplete, kUnrecognized, kUnknown,
                                             kNoMemory, kNoImage};
  // Decode's other results, such as an image given on failure, a message with an open image, or
  // more or fewer messages than one, match nothing here and so fail the test.
  auto acceptable = [&](const std::string &r) {
    if (r == "open")
      return true;
    for (const std::string &m : messages)
      if (r == m)
        return true;
    return false;
  };
  qvt::Recorder rec(ZRK_ERR_SetErrorMethod);
  for (const auto &f : files) {
    ASSERT_FALSE(f.second.empty()) << f.first;
    DibGuard whole;
    ASSERT_EQ("open", Decode(f.second, &whole.h, rec)) << f.first;
    std::vector<uint32_t> full = Indices(whole.h);
    for (size_t n = 0; n < f.second.size(); n++) {
      DibGuard img;
      std::string r = Decode(f.second.substr(0, n), &img.h, rec);
      EXPECT_TRUE(acceptable(r)) << f.first << " cut at " << n << ": " << r;
      if (r == "open") {
        // A cut file may open only with the full picture; a partly filled image would be caught
        // here.
        EXPECT_EQ(full, Indices(img.h)) << f.first << " cut at " << n;
      }
    }
    for (size_t n = 0; n < f.second.size(); n++) {
      // Pixels are not compared for spoilt bytes, since a changed table entry or code may give a
      // valid but different image.
      for (int v : {0x00, 0xFF}) {
        std::string b = f.second;
        b[n] = (char)v;
        DibGuard img;
        std::string r = Decode(b, &img.h, rec);
        EXPECT_TRUE(acceptable(r)) << f.first << " byte " << n << " = " << v << ": " << r;
      }
    }
  }
}

}  // namespace
