/* GEN and HEX: round trips at every depth the writers take, the tag syntax, the row padding
   of hex rows, and damaged files. */
#include <gtest/gtest.h>
#include "qvt_support.h"
#include "qvglobals.h"
#include "fmt.h"
#include "fmtio.h"
#include "loadinfo.h"
#include "genhex.h"

namespace {

// Frees its handle at the end of the scope. The loaders write straight into h, so whatever they
// leave there is freed here; the refusal tests for HEX therefore also check that it is still NULL.
struct Dib {
  HDIB h = NULL;
  ~Dib() { if (h) GlobalFree(h); }
};

// Runs a loader on bytes in memory, without a file. The length comes from the string, so zero
// bytes in binary GEN data count as data. The cursor is set up on the caller's bytes, which must
// live until the loader returns.
static BOOL LoadText(BOOL (*load)(FMTCURSOR *, HDIB *), const std::string &bytes, HDIB *out)
{
  FMTCURSOR c;
  FMT_CurInit(&c, bytes.data(), bytes.size());
  return load(&c, out);
}

// Builds a table whose entries all differ, so a wrong index shows up as a wrong colour. The red
// step 37 is odd, so red takes 256 different values modulo 256 before it repeats. Entry 0 is 5,
// 100, 255 and entry 1 is 42, 111, 252; larger values wrap in the cast to BYTE.
static std::vector<RGBQUAD> Colours(int n)
{
  std::vector<RGBQUAD> v(n);
  for (int i = 0; i < n; i++) {
    v[i].rgbRed = (BYTE)(i * 37 + 5);
    v[i].rgbGreen = (BYTE)(i * 11 + 100);
    v[i].rgbBlue = (BYTE)(255 - i * 3);
    v[i].rgbReserved = 0;
  }
  return v;
}

// Gives a repeatable pixel value that changes along both axes, so swapped or shifted rows and
// columns are noticed. At (2, 1) the sum is 14 + 13 + 2 = 29, which at 4 bits becomes index 13.
static uint32_t Pattern(int x, int y, int bits)
{
  uint32_t v = (uint32_t)(x * 7 + y * 13 + x * y);
  // The multiplication spreads small sums over all three colour bytes; without it the upper bytes
  // of these small images would stay 0 and an error there would go unseen.
  if (bits == 24)
    return (v * 2654435761u) & 0xFFFFFF;
  // The remainder keeps the index inside a table of 1 << bits entries.
  return v % (1u << bits);
}

/* The colour of (x, y) (top row 0) as 0xRRGGBB */
static uint32_t Colour(HDIB dib, int x, int y)
{
  BITMAPINFOHEADER bi = qvt::DibHeader(dib);
  uint32_t p = qvt::DibPixel(dib, x, y);
  // Above 8 bits the pixel is the colour itself. Below that it is an index to look up, so images
  // of different depths can be compared by colour.
  if (bi.biBitCount > 8)
    return p & 0xFFFFFF;
  // The colour table starts right behind the header, biSize bytes into the locked block. The
  // pointer is valid only until the unlock, so the colour is put together before that.
  const RGBQUAD *t = (const RGBQUAD *)((BYTE *)GlobalLock(dib) + bi.biSize);
  uint32_t c = ((uint32_t)t[p].rgbRed << 16) | (t[p].rgbGreen << 8) | t[p].rgbBlue;
  GlobalUnlock(dib);
  return c;
}

// Saves and reloads three-row images, enough for an error in the row padding to shift the rows
// that follow.
TEST(Hex, RoundTripEveryDepthAndRowPadding)
{
  /* 1-bit widths that leave 1 to 4 pixels in the last byte and odd 4-bit widths are the rows
     whose hex digits need a pad digit */
  static const struct { int bits, width; } cases[] = {
    {1, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 8}, {1, 9}, {1, 10}, {1, 11}, {1, 12}, {1, 13}, {1, 17},
    {4, 1}, {4, 3}, {4, 5}, {4, 7}, {4, 8}, {8, 1}, {8, 5}, {24, 1}, {24, 3}, {24, 6},
  };
  qvt::TempDir dir;
  qvt::Recorder rec(ZRK_ERR_SetErrorMethod);
  std::string path = dir.file("rt.hex");
  for (const auto &c : cases) {
    int bits = c.bits;
    Dib src;
    // The table is full at 1, 4 and 8 bits, so every index from Pattern has an entry; 24-bit
    // images have none.
    src.h = qvt::MakeDib(c.width, 3, bits, bits == 24 ? std::vector<RGBQUAD>() : Colours(1 << bits),
                         [bits](int x, int y) { return Pattern(x, y, bits); });
    ASSERT_TRUE(HEX_Save(path.c_str(), src.h, 1, 0, (WORD)bits)) << bits << "/" << c.width << ": " << rec.last();
    Dib back;
    ASSERT_TRUE(HEX_Load(path.c_str(), &back.h)) << bits << "/" << c.width << ": " << rec.last();
    BITMAPINFOHEADER bi = qvt::DibHeader(back.h);
    EXPECT_EQ(bits, bi.biBitCount);
    // The sizes are asserted, not just expected, because the loops below read pixels of the loaded
    // image by the source's width and height.
    ASSERT_EQ(c.width, bi.biWidth);
    ASSERT_EQ(3, bi.biHeight);
    for (int y = 0; y < 3; y++)
      for (int x = 0; x < c.width; x++)
        ASSERT_EQ(Colour(src.h, x, y), Colour(back.h, x, y))
            << bits << " bits, width " << c.width << ", pixel " << x << "," << y;
  }
  EXPECT_TRUE(rec.boxes.empty()) << rec.last();
}

// Fixes the exact text of the tags, tabs and line ends. The colour map is written red first, in
// hex, even though the third argument is 0 here.
TEST(Hex, WrittenText)
{
  qvt::TempDir dir;
  std::string path = dir.file("w.hex");
  Dib src;
  std::vector<RGBQUAD> map = {{0x30, 0x20, 0x10, 0}, {0xFF, 0xEE, 0xDD, 0}};
  src.h = qvt::MakeDib(3, 2, 1, map, [](int x, int y) { return (uint32_t)((x + y) & 1); });
  ASSERT_TRUE(HEX_Save(path.c_str(), src.h, 0, 0, 1));
  EXPECT_EQ("WIDTH\t\t3\r\nHEIGHT\t\t2\r\nBITSPERPIXEL\t1\r\n\r\n"
            "COLORMAP H\r\n\t10 20 30\r\n\tDD EE FF\r\n\r\n"
            "IMAGE H\r\n\t40\r\n\tA0\r\n",
            qvt::ReadFileBytes(path));
}

// Each case checks the first and last pixel of the top row and entry 1 of the table. Together the
// cases show the defaults: 8 bits when BITSPERPIXEL is absent, and a grey ramp when there is no
// map. In 24-bit rows the bytes come blue first, so 010203 is the colour 0x030201.
TEST(Hex, TagParsing)
{
  static const struct {
    const char *what;
    std::string text;
    int width, height, bits;
    uint32_t topLeft, topRight, entry1;   /* colour of two pixels and colour-table entry 1 */
  } cases[] = {
    {"lower-case names, comments between tokens",
     "width d 2 ; the width\nheight ;x\n D 1\nbitsperpixel D 8\nimage h 01FF\n", 2, 1, 8, 0x010101, 0xFFFFFF, 0x010101},
    {"a digit in place of the data type", "WIDTH 2\nHEIGHT 9\nIMAGE H 0203" + std::string(32, '0') + "\n", 2, 9, 8, 0x020202, 0x030303, 0x010101},
    {"hex and binary numbers in tags", "WIDTH H A\nHEIGHT B 1\nBITSPERPIXEL B 1\nIMAGE B 1010101010\n",
     10, 1, 1, 0xFFFFFF, 0x000000, 0xFFFFFF},
    {"4 bits without a map get the grey ramp", "WIDTH 2\nHEIGHT 1\nBITSPERPIXEL 4\nIMAGE H 1F\n", 2, 1, 4, 0x111111, 0xFFFFFF, 0x111111},
    {"whitespace inside the rows", "WIDTH 3\r\nHEIGHT 1\r\nBITSPERPIXEL 24\r\nIMAGE H\r\n\t0102 03\t040506\r\n070809\r\n",
     3, 1, 24, 0x030201, 0x090807, 0},
    {"a map given at 1 bit", "WIDTH 2 HEIGHT 1 BITSPERPIXEL 1 COLORMAP H 10 20 30 A0 B0 C0 IMAGE H 40\n",
     2, 1, 1, 0x102030, 0xA0B0C0, 0xA0B0C0},
    {"a map read at 8 bits, then 1 bit: the table keeps two entries",
     "WIDTH 2 HEIGHT 1 COLORMAP D\n", 2, 1, 1, 0x000102, 0x010203, 0x010203},
  };
  qvt::Recorder rec(ZRK_ERR_SetErrorMethod);
  for (const auto &c : cases) {
    std::string text = c.text;
    // The long map is added here rather than spelled out in the table. It has 256 lines, where
    // line i holds i, i + 1 and i + 2 modulo 256, so entry 0 is 0x000102 and entry 1 is 0x010203.
    if (text.find("COLORMAP D") != std::string::npos) {
      for (int i = 0; i < 256; i++)
        text += std::to_string(i) + " " + std::to_string((i + 1) % 256) + " " + std::to_string((i + 2) % 256) + "\n";
      // BITSPERPIXEL comes after the map on purpose: the map is read at the default 8 bits, and
      // the later tag then reduces the table to two entries.
      text += "BITSPERPIXEL 1\nIMAGE B 01\n";
    }
    rec.clear();
    Dib d;
    ASSERT_TRUE(LoadText(HEX_LoadFromCursor, text, &d.h)) << c.what << ": " << rec.last();
    BITMAPINFOHEADER bi = qvt::DibHeader(d.h);
    EXPECT_EQ(c.width, bi.biWidth) << c.what;
    EXPECT_EQ(c.height, bi.biHeight) << c.what;
    EXPECT_EQ(c.bits, bi.biBitCount) << c.what;
    // The header must state the full table size for the depth, such as 16 at 4 bits, and 0 at 24
    // bits where there is no table.
    EXPECT_EQ(c.bits == 24 ? 0u : (DWORD)(1 << c.bits), bi.biClrUsed) << c.what;
    EXPECT_EQ(c.topLeft, Colour(d.h, 0, 0)) << c.what;
    EXPECT_EQ(c.topRight, Colour(d.h, c.width - 1, 0)) << c.what;
    // At 24 bits pixel data follows the header directly, so reading entry 1 there would compare
    // pixels instead of colours.
    if (c.bits < 24) {
      const RGBQUAD *t = (const RGBQUAD *)((BYTE *)GlobalLock(d.h) + bi.biSize);
      uint32_t e = ((uint32_t)t[1].rgbRed << 16) | (t[1].rgbGreen << 8) | t[1].rgbBlue;
      GlobalUnlock(d.h);
      EXPECT_EQ(c.entry1, e) << c.what;
    }
    EXPECT_TRUE(rec.boxes.empty()) << c.what << ": " << rec.last();
  }
}

// Each file has to fail with its own message, shown once, and hand back no image. The size cases
// are told apart by message: a size too large to allocate reports memory, while 4000 by 3000 with
// a few digits reports an incomplete file.
TEST(Hex, RefusedFiles)
{
  // These 64 digits are 32 bytes of pixel data. They give the oversized images some rows to read,
  // and in the blank line case they show that digits after the blank line do not make up for the
  // missing row.
  std::string rows(64, '0');
  static const struct {
    const char *what;
    std::string text;
    const char *message;
  } cases[] = {
    {"width 0", "WIDTH D 0\nHEIGHT 1\nIMAGE H 00\n", "Illegal WIDTH value, cannot load"},
    {"height 0", "WIDTH 1\nHEIGHT D 0\nIMAGE H 00\n", "Illegal HEIGHT value, cannot load"},
    {"16 bits per pixel", "WIDTH 1\nHEIGHT 1\nBITSPERPIXEL 16\nIMAGE H 0000\n", "Unsupported BITSPERPIXEL value, cannot load"},
    {"0 bits per pixel", "WIDTH 1\nHEIGHT 1\nBITSPERPIXEL D 0\nIMAGE H 00\n", "BITSPERPIXEL value too small, cannot load"},
    {"a map at 24 bits", "WIDTH 1\nHEIGHT 1\nBITSPERPIXEL 24\nCOLORMAP H 00 00 00\nIMAGE H 000000\n", "COLORMAP not allowed for 24-bit images, cannot load"},
    {"a map value above 255", "WIDTH 1\nHEIGHT 1\nBITSPERPIXEL 1\nCOLORMAP D 256 0 0 0 0 0\nIMAGE H 00\n", "Illegal COLORMAP value, cannot load"},
    {"octal numbers", "WIDTH O 7\nHEIGHT 1\nIMAGE H 00\n", "Octal data is not supported, cannot load"},
    {"decimal pixel data", "WIDTH 1\nHEIGHT 1\nIMAGE D 0\n", "Octal data is not supported, cannot load"},
    {"no WIDTH", "HEIGHT 1\nIMAGE H 00\n", "File is missing the required WIDTH tag, cannot load"},
    {"no HEIGHT", "WIDTH 1\nIMAGE H 00\n", "File is missing the required HEIGHT tag, cannot load"},
    {"unknown tag", "WIDTH 1\nDEPTH 8\nIMAGE H 00\n", "Illegal tag, cannot load file"},
    {"tag name of 51 letters", std::string(51, 'W') + " D 1\n", "Illegal or missing tag name, cannot load"},
    {"bad data type", "WIDTH X 1\n", "Illegal data type encountered, cannot load file"},
    {"a letter in binary rows", "WIDTH 4\nHEIGHT 1\nBITSPERPIXEL 1\nIMAGE B 01x1\n", "Illegal character in binary data, cannot load"},
    {"a letter in hex rows", "WIDTH 2\nHEIGHT 1\nIMAGE H 0G00\n", "Illegal character in hexidecimal data, cannot load"},
    /* a file that ends before its image or inside its rows says so (it once failed without
       a word) */
    {"no IMAGE tag", "WIDTH 1\nHEIGHT 1\n", "Incomplete HEX file, cannot load"},
    {"nothing but a comment", "; an empty picture\n", "Incomplete HEX file, cannot load"},
    {"ends after a tag name", "WIDTH", "Incomplete HEX file, cannot load"},
    {"a blank line inside the rows", "WIDTH 2\nHEIGHT 2\nIMAGE H\r\n0000\r\n\r\n0000" + rows + "\r\n", "Incomplete HEX file, cannot load"},
    {"rows cut short", "WIDTH 4\nHEIGHT 4\nIMAGE H\n" + std::string(30, '0'), "Incomplete HEX file, cannot load"},
    {"huge width from a few digits", "WIDTH D 2000000000\nHEIGHT 2000000000\nIMAGE H " + rows, "Not enough memory to load HEX image"},
    {"width past the number range", "WIDTH D 99999999999999999999999\nHEIGHT 1\nIMAGE H " + rows, "Illegal WIDTH value, cannot load"},
    {"large size, few digits", "WIDTH D 4000\nHEIGHT 3000\nIMAGE H " + rows, "Incomplete HEX file, cannot load"},
  };
  qvt::Recorder rec(ZRK_ERR_SetErrorMethod);
  for (const auto &c : cases) {
    rec.clear();
    Dib d;
    EXPECT_FALSE(LoadText(HEX_LoadFromCursor, c.text, &d.h)) << c.what;
    // A handle left here after a failed load would mean that the caller receives a partly read
    // image.
    EXPECT_EQ(NULL, d.h) << c.what;
    // Exactly one box is required before the first is read; with none, the index below would run
    // past the end.
    ASSERT_EQ(1u, rec.boxes.size()) << c.what << ": " << rec.last();
    EXPECT_EQ(c.message, rec.boxes[0].text) << c.what;
  }
  /* the size tags of an earlier load do not carry over */
  Dib ok;
  ASSERT_TRUE(LoadText(HEX_LoadFromCursor, "WIDTH 1\nHEIGHT 1\nIMAGE H 00\n", &ok.h));
  rec.clear();
  Dib d;
  EXPECT_FALSE(LoadText(HEX_LoadFromCursor, "HEIGHT 1\nIMAGE H 00\n", &d.h));
  EXPECT_EQ("File is missing the required WIDTH tag, cannot load", rec.last());
}

// GEN is a text line with the width and height, followed by raw bytes, three for each pixel. The
// byte values count up in tens, so each pixel shows where in the file it came from.
TEST(Gen, ReadsRowsBottomFirst)
{
  std::string file = "3 2\n";
  // 3 * 2 * 3 = 18 bytes with no padding between the rows, although a row of 9 bytes is not a
  // multiple of four.
  for (int i = 0; i < 18; i++)
    file += (char)(i * 10);
  qvt::Recorder rec(ZRK_ERR_SetErrorMethod);
  Dib d;
  ASSERT_TRUE(LoadText(GEN_LoadFromCursor, file, &d.h)) << rec.last();
  BITMAPINFOHEADER bi = qvt::DibHeader(d.h);
  EXPECT_EQ(3, bi.biWidth);
  EXPECT_EQ(2, bi.biHeight);
  EXPECT_EQ(24, bi.biBitCount);
  /* the first file row is the bottom row; each pixel red, green, blue */
  EXPECT_EQ(0x000A14u, qvt::DibPixel(d.h, 0, 1));
  // The second file row starts at byte 9, and the bytes 90, 100, 110 are 5A 64 6E. It is the last
  // row in the file and therefore the top row of the image.
  EXPECT_EQ(0x5A646Eu, qvt::DibPixel(d.h, 0, 0));
  EXPECT_EQ(0x96A0AAu, qvt::DibPixel(d.h, 2, 0));
  // The loader also records the depth in the global DIS_Info, which is 24 because GEN holds only
  // full colour.
  EXPECT_EQ(24, DIS_Info.bitsPerPixel);
}

// Saves from every depth end up as 24-bit files, so the reloaded image is compared by colour and
// not by index. The damaged files go through GEN_Load and a real file, unlike the HEX cases, which
// are read from memory.
TEST(Gen, RoundTripsAndDamagedFiles)
{
  qvt::TempDir dir;
  qvt::Recorder rec(ZRK_ERR_SetErrorMethod);
  std::string path = dir.file("rt.gen");
  static const int depths[] = {1, 4, 8, 24};
  for (int bits : depths) {
    Dib src;
    src.h = qvt::MakeDib(5, 4, bits, bits == 24 ? std::vector<RGBQUAD>() : Colours(1 << bits),
                         [bits](int x, int y) { return Pattern(x, y, bits); });
    ASSERT_TRUE(GEN_Save(path.c_str(), src.h, 1, 0, (WORD)bits)) << bits << ": " << rec.last();
    // The header "5 4\n" takes 4 bytes and the pixels 5 * 4 * 3 = 60, so each file is 64 bytes
    // long at all four source depths.
    EXPECT_EQ(4u + 5 * 4 * 3, qvt::ReadFileBytes(path).size()) << bits;
    Dib back;
    ASSERT_TRUE(GEN_Load(path.c_str(), &back.h)) << bits << ": " << rec.last();
    for (int y = 0; y < 4; y++)
      for (int x = 0; x < 5; x++)
        ASSERT_EQ(Colour(src.h, x, y), Colour(back.h, x, y)) << bits << " bits, " << x << "," << y;
  }
  // The short file has 17 of its 18 bytes, so a single missing byte must be noticed. The size
  // 65535 by 65535 needs 12884508675 bytes, more than 32 bits can count, and must be refused
  // instead of wrapping to a small buffer. 4000 by 3000 needs 36000000 bytes and fails only
  // because the data runs out.
  static const struct {
    const char *what;
    std::string bytes;
    const char *message;
  } cases[] = {
    {"empty", "", "Illegal GEN File -- Bad Header"},
    {"no line end", "3 2", "Illegal GEN File -- Bad Header"},
    {"letters in the size", "3x 2\n" + std::string(18, 0), "Illegal GEN File -- Bad Header"},
    {"width 0", "0 2\n", "Illegal GEN File -- Bad Header"},
    {"digits past any size", "99999999999999999999 2\n", "Illegal GEN File -- Bad Header"},
    {"rows cut short", "3 2\n" + std::string(17, 0), "Incomplete GEN file, cannot load"},
    {"huge size from a few bytes", "65535 65535\n" + std::string(100, 0), "Not enough memory to load GEN image"},
    {"large size, few bytes", "4000 3000\n" + std::string(100, 0), "Incomplete GEN file, cannot load"},
  };
  for (const auto &c : cases) {
    rec.clear();
    // Every case replaces the file at the same path, beginning with the one left by the last round
    // trip.
    ASSERT_TRUE(qvt::WriteFileBytes(path, c.bytes));
    Dib d;
    EXPECT_FALSE(GEN_Load(path.c_str(), &d.h)) << c.what;
    ASSERT_EQ(1u, rec.boxes.size()) << c.what << ": " << rec.last();
    EXPECT_EQ(c.message, rec.boxes[0].text) << c.what;
  }
}

// GEN_Save and HEX_Save share one signature, so a function pointer runs both through the same
// checks: a write that fails part way and a file that cannot be opened.
TEST(GenHex, WriterFailures)
{
  typedef BOOL (*SAVER)(LPCSTR, HDIB, WORD, WORD, WORD);
  static const struct {
    const char *what;
    SAVER save;
    int bits;
    unsigned long long limit;
  } cases[] = {
    {"GEN, first write", GEN_Save, 24, 0},
    {"GEN, within the rows", GEN_Save, 24, 20000},
    {"HEX, header", HEX_Save, 8, 0},
    {"HEX, colour map", HEX_Save, 8, 100},
    {"HEX, within the rows", HEX_Save, 24, 30000},
  };
  qvt::TempDir dir;
  qvt::Recorder rec(ZRK_ERR_SetErrorMethod);
  std::string path = dir.file("full.out");
  for (const auto &c : cases) {
    Dib src;
    int bits = c.bits;
    src.h = qvt::MakeDib(200, 100, bits, bits == 24 ? std::vector<RGBQUAD>() : Colours(256),
                         [bits](int x, int y) { return Pattern(x, y, bits); });
    rec.clear();
    FMT_SetWriteLimit(c.limit);
    BOOL ok = c.save(path.c_str(), src.h, 1, 0, (WORD)bits);
    // Lifted right after the save, so the second save below can fail only for its missing
    // directory and not for the limit.
    FMT_SetWriteLimit(~0ull);
    EXPECT_FALSE(ok) << c.what;
    // A failed save must remove what it has already written, so that no cut-off file is left for a
    // picture.
    EXPECT_FALSE(qvt::FileExists(path)) << c.what;
    ASSERT_EQ(1u, rec.boxes.size()) << c.what;
    EXPECT_EQ("Cannot write file, check disk space", rec.boxes[0].text) << c.what;

    // Drops the box of the write failure, so that the message checked next belongs to the failed
    // open.
    rec.clear();
    EXPECT_FALSE(c.save(dir.file("no\\such\\dir.out").c_str(), src.h, 1, 0, (WORD)bits)) << c.what;
    EXPECT_EQ("Cannot open output file, check disk space", rec.last()) << c.what;
  }
}

}  // namespace
