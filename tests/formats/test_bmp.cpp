/* Windows bitmaps: round trips at every depth and compression, pixels against ImageMagick's
   reading, header variants, damaged files and the BMP suite (tests/data). */
#include <gtest/gtest.h>
#include "qvt_support.h"
#include "qvt_bytes.h"
#include "qvglobals.h"
#include "fmt.h"
#include "bmp.h"
#include "loadinfo.h"
#include "fmtio.h"
#include <string.h>
#include <string>
#include <vector>

namespace {

// Rounds a row up to whole 32-bit words, since bitmap rows are padded to 4 bytes: 37 pixels of 1
// bit give (37 + 31) / 32 = 2 words, or 8 bytes, and 5 pixels of 8 bits also take 8.
static int RowBytes(int width, int bits) { return ((width * bits + 31) / 32) * 4; }


/* A bitmap file built field by field, so that each test can spoil one of them. */
struct BmpRecipe {
  bool fileHeader = true;
  // 12 selects the core layout, with 16-bit sizes and three-byte table entries. Any other value
  // starts from the 40-byte layout, cut or padded with zeros to this length.
  unsigned headerSize = 40;
  int width = 5, height = 3;
  unsigned planes = 1, bits = 8, compression = BI_RGB;
  unsigned sizeImage = 0;         /* 0: what the pixels take */
  // Kept apart from `colours`, so a test can declare a count that disagrees with the entries
  // really written. The core header has no such field and drops it.
  unsigned clrUsed = 4;
  unsigned colours = 4;           /* entries written to the table */
  // Wider than the 32-bit field it fills, so that 0xFFFFFFFF can be asked for without being taken
  // as the -1 marker.
  long long offset = -1;          /* -1: right after the table */
  // The pattern is made for BI_RGB alone; with another compression an empty string stays empty.
  std::string pixels;             /* "" : a pattern of the right size */
  // Table and pixels are made before the headers, because the image size, the file size and the
  // pixel offset are all taken from their lengths.
  std::string Build() const
  {
    std::string table;
    for (unsigned i = 0; i < colours; i++) {
      // Entries go out as blue, green, red, each cut to a byte: entry 10 has blue 400 - 256 = 144,
      // green 255 - 300 + 256 = 211 and red 70. Tests that check the table repeat these formulas.
      table += (char)(i * 40);
      table += (char)(255 - i * 30);
      table += (char)(i * 7);
      if (headerSize != 12)
        table += (char)0;
    }
    std::string px = pixels;
    if (px.empty() && compression == BI_RGB) {
      // A negative height stands for top-down rows, so its absolute value counts: the default 5 by
      // 3 at 8 bits and its -3 twin both take 8 * 3 = 24 bytes.
      size_t n = (size_t)RowBytes(width, bits) * (height < 0 ? -height : height);
      // The remainder keeps each byte below the number of table entries, so 8-bit indexes stay
      // valid: with 4 colours the bytes run 1, 2, 3, 0. Without a table 251 is the divisor, which
      // also avoids a division by zero.
      for (size_t i = 0; i < n; i++)
        px += (char)((i * 13 + 1) % (colours ? colours : 251));
    }
    std::string info;
    if (headerSize == 12) {
      info = qvt::Le32(12) + qvt::Le16((unsigned)width) + qvt::Le16((unsigned)height) + qvt::Le16(planes) + qvt::Le16(bits);
    } else {
      info = qvt::Le32(headerSize) + qvt::Le32((unsigned)width) + qvt::Le32((unsigned)height) + qvt::Le16(planes) +
             qvt::Le16(bits) + qvt::Le32(compression) + qvt::Le32(sizeImage ? sizeImage : (unsigned)px.size()) +
             qvt::Le32(2835) + qvt::Le32(2835) + qvt::Le32(clrUsed) + qvt::Le32(0);
      // Size 41 gains one zero byte and size 108 gains 68, so the table that follows moves along
      // with the declared header size.
      info.resize(headerSize > 40 ? 40 : headerSize, 0);
      if (headerSize > 40)
        info += std::string(headerSize - 40, 0);
    }
    std::string body = info + table;
    std::string file;
    if (fileHeader) {
      // The default recipe gives 14 + 40 + 4 * 4 = 70. An explicit offset is written as it is,
      // even where it points outside the file.
      unsigned off = offset < 0 ? (unsigned)(14 + body.size()) : (unsigned)offset;
      file = "BM" + qvt::Le32((unsigned)(14 + body.size() + px.size())) + qvt::Le32(0) + qvt::Le32(off);
    }
    return file + body + px;
  }
};

// Owns the global memory block of one image and frees it when the scope ends, also when an ASSERT
// leaves the test early. Declared inside the case loops, so that each case starts with an empty
// handle.
struct DibGuard {
  HDIB h = NULL;
  ~DibGuard() { if (h) GlobalFree(h); }
};

static std::vector<RGBQUAD> Palette(int n)
{
  // Green falls by one per entry, so up to 256 entries all differ and a shifted or swapped table
  // shows. The other channels wrap: entry 100 has blue 300 - 256 = 44. A count of 0 gives the
  // empty table used for depths without a palette.
  std::vector<RGBQUAD> p(n);
  for (int i = 0; i < n; i++) {
    p[i].rgbBlue = (BYTE)(i * 3);
    p[i].rgbGreen = (BYTE)(255 - i);
    p[i].rgbRed = (BYTE)(i * 5 + 1);
    p[i].rgbReserved = 0;
  }
  return p;
}

/* A pixel pattern with runs and noise, in the value range of the depth */
static uint32_t Pattern(int x, int y, int bits)
{
  // x / 4 makes runs of four for the run-length coder, and wherever x * y divides by 7 the xor
  // with x breaks them. At y = 1, x = 5 gives 1 + 3 = 4, while x = 7 gives 4 ^ 7 = 3.
  uint32_t v = (x / 4 + y * 3) ^ (x * y % 7 == 0 ? x : 0);
  switch (bits) {
  case 1: return v & 1;
  case 4: return v & 15;
  // An odd factor maps different values below 256 to different indexes, so the runs survive while
  // the indexes spread over the whole table.
  case 8: return (v * 37) & 255;
  // Fifteen bits, as the 5-5-5 layout leaves the top bit of the word unused.
  case 16: return (v * 2749) & 0x7FFF;
  case 24: return (v * 0x10307) & 0xFFFFFF;
  // Fills the fourth byte too, so a round trip at 32 bits also shows whether that byte is kept.
  default: return v * 0x01030507u;
  }
}

/* The colour of a pixel as blue, green, red */
static uint32_t Rgb(HDIB h, int x, int y)
{
  BITMAPINFOHEADER bi = qvt::DibHeader(h);
  uint32_t v = qvt::DibPixel(h, x, y);
  // Up to 8 bits the pixel value is an index into the table that follows the header. The entry is
  // copied out before the unlock, so nothing points into the block afterwards.
  if (bi.biBitCount <= 8) {
    const RGBQUAD *t = (const RGBQUAD *)((const BYTE *)GlobalLock(h) + bi.biSize);
    RGBQUAD q = t[v];
    GlobalUnlock(h);
    return q.rgbRed << 16 | q.rgbGreen << 8 | q.rgbBlue;
  }
  // Drops the fourth byte of a 32-bit pixel, which CompareWithReference checks on its own when
  // asked.
  return v & 0xFFFFFF;
}

/* The packed DIB is well formed: 40-byte header, planes 1, a depth of the program, rows as
   the header says and all inside the block */
static void ExpectWellFormed(HDIB h, const std::string &what)
{
  // These are EXPECTs, so one bad field does not hide the others; the caller must pass a handle
  // that is not null, and `what` names the case in each failure.
  BITMAPINFOHEADER bi = qvt::DibHeader(h);
  EXPECT_EQ(40u, bi.biSize) << what;
  EXPECT_EQ(1, bi.biPlanes) << what;
  EXPECT_EQ((DWORD)BI_RGB, bi.biCompression) << what;
  EXPECT_GT(bi.biWidth, 0) << what;
  EXPECT_GT(bi.biHeight, 0) << what;
  EXPECT_EQ((DWORD)RowBytes(bi.biWidth, bi.biBitCount) * (DWORD)bi.biHeight, bi.biSizeImage) << what;
  void *p = GlobalLock(h);
  size_t pal = ZRK_DIB_PaletteSize(p);
  GlobalUnlock(h);
  // Not an equality, because GlobalSize may report more than was asked for when the block was
  // allocated.
  EXPECT_LE(40 + pal + bi.biSizeImage, GlobalSize(h)) << what;
}

// Folds the return value and the messages shown into one string, so that a single comparison
// checks both. Success gives "open", a failure with exactly one message gives that message, and a
// failure with none or several gives their number.
static std::string Load(const std::string &path, int type, HDIB *out, qvt::Recorder &rec)
{
  // The recorder is shared between the cases of a test, so messages of an earlier load must go
  // before this one is judged. The handle is cleared too, without being freed: pass one that owns
  // nothing.
  rec.clear();
  *out = NULL;
  BOOL ok = FMT_LoadByType(path.c_str(), out, type);
  // A load that succeeds but shows a message yields a different string from "open", so it fails
  // the tests that expect a silent success.
  if (ok)
    return rec.boxes.empty() ? "open" : "open with message: " + rec.last();
  return rec.boxes.size() == 1 ? rec.last() : "failed with " + std::to_string(rec.boxes.size()) + " messages";
}

TEST(Bitmap, RoundTripsAtEveryDepthAndCompression)
{
  qvt::TempDir dir;
  qvt::Recorder rec(ZRK_ERR_SetErrorMethod);
  static const struct {
    const char *what;
    // A pointer, so the type's index is read when the case runs and not when the static table is
    // set up.
    int *type;
    int bits, width, height, colours;
    // What the save is asked for; `fileCompression` is what the header must then say. They differ
    // at 1 and 24 bits, where the request for compression still gives a BI_RGB file.
    WORD compressed;
    DWORD fileCompression;
    int loadBits;
  } cases[] = {
    {"1 bit", &FMT_TypeIndexBMP, 1, 37, 9, 2, 0, BI_RGB, 1},
    {"1 bit, compression asked", &FMT_TypeIndexRLE, 1, 37, 9, 2, 1, BI_RGB, 1},
    {"4 bits", &FMT_TypeIndexBMP, 4, 13, 7, 16, 0, BI_RGB, 4},
    {"4 bits, short table", &FMT_TypeIndexDIB, 4, 13, 7, 11, 0, BI_RGB, 4},
    {"4 bits RLE4", &FMT_TypeIndexDIB, 4, 13, 7, 16, 1, BI_RLE4, 4},
    {"4 bits RLE4, odd width 5", &FMT_TypeIndexRLE, 4, 5, 4, 16, 1, BI_RLE4, 4},
    {"8 bits", &FMT_TypeIndexBMP, 8, 31, 10, 256, 0, BI_RGB, 8},
    {"8 bits, 100 colours", &FMT_TypeIndexBMP, 8, 31, 10, 100, 0, BI_RGB, 8},
    {"8 bits RLE8", &FMT_TypeIndexRLE, 8, 31, 10, 256, 1, BI_RLE8, 8},
    {"8 bits RLE8, width 1", &FMT_TypeIndexDIB, 8, 1, 5, 256, 1, BI_RLE8, 8},
    {"16 bits loads as 24", &FMT_TypeIndexBMP, 16, 11, 6, 0, 0, BI_RGB, 24},
    {"24 bits", &FMT_TypeIndexBMP, 24, 17, 5, 0, 0, BI_RGB, 24},
    {"24 bits, compression asked", &FMT_TypeIndexDIB, 24, 17, 5, 0, 1, BI_RGB, 24},
    {"32 bits", &FMT_TypeIndexBMP, 32, 9, 4, 0, 0, BI_RGB, 32},
  };
  for (const auto &c : cases) {
    std::string path = dir.file("rt.bmp");
    int bits = c.bits;
    DibGuard src;
    src.h = qvt::MakeDib(c.width, c.height, bits, Palette(c.colours),
                         [bits](int x, int y) { return Pattern(x, y, bits); });
    rec.clear();
    ASSERT_TRUE(FMT_SaveByType(path.c_str(), src.h, 1, c.compressed, (WORD)bits, *c.type)) << c.what << ": " << rec.last();
    EXPECT_TRUE(rec.boxes.empty()) << c.what << ": " << rec.last();
    std::string file = qvt::ReadFileBytes(path);
    // Stops here on a short file: the fields read below lie within the first 14 + 40 bytes.
    ASSERT_GE(file.size(), 54u) << c.what;
    EXPECT_EQ("BM", file.substr(0, 2)) << c.what;
    EXPECT_EQ(file.size(), FMT_LE32((const BYTE *)file.data() + 2)) << c.what << ": file size field";
    // The table has four bytes per colour and the pixels follow directly: 11 colours give 54 + 44
    // = 98, and depths without a table give 54.
    EXPECT_EQ(54u + 4 * c.colours, FMT_LE32((const BYTE *)file.data() + 10)) << c.what << ": pixel offset";
    EXPECT_EQ(c.fileCompression, FMT_LE32((const BYTE *)file.data() + 30)) << c.what;

    DibGuard back;
    ASSERT_EQ("open", Load(path, *c.type, &back.h, rec)) << c.what;
    ExpectWellFormed(back.h, c.what);
    BITMAPINFOHEADER bi = qvt::DibHeader(back.h);
    EXPECT_EQ(c.loadBits, bi.biBitCount) << c.what;
    EXPECT_EQ((DWORD)c.colours, bi.biClrUsed) << c.what;
    for (int y = 0; y < c.height; y++)
      for (int x = 0; x < c.width; x++) {
        uint32_t want = Pattern(x, y, bits);
        // Moves each 5-bit channel to the top of its own byte with the low three bits zero, so 31
        // becomes 248 and 0x7FFF becomes 0xF8F8F8.
        if (bits == 16)   /* 5-5-5 widened: each channel times 8 */
          want = ((want & 31) << 3) | (((want >> 5) & 31) << 11) | (((want >> 10) & 31) << 19);
        // An ASSERT, so a broken image is reported once at its first wrong pixel instead of once
        // for each.
        ASSERT_EQ(want, qvt::DibPixel(back.h, x, y)) << c.what << " at " << x << "," << y;
      }
    if (c.colours) {
      const BYTE *p = (const BYTE *)GlobalLock(back.h);
      EXPECT_EQ(0, memcmp(p + 40, Palette(c.colours).data(), 4 * c.colours)) << c.what << ": colour table";
      GlobalUnlock(back.h);
    }
    /* what was read writes the same bytes again */
    if (bits != 16) {
      // Left out for 16 bits, since that image came back with 24 and would be saved from another
      // depth. For the rest, equal bytes also cover row padding and the coded stream, which the
      // pixel comparison cannot see.
      std::string again = dir.file("again.bmp");
      ASSERT_TRUE(FMT_SaveByType(again.c_str(), back.h, 1, c.compressed, (WORD)bits, *c.type)) << c.what;
      // Compared inside EXPECT_TRUE, so a failure does not print two binary files.
      EXPECT_TRUE(file == qvt::ReadFileBytes(again)) << c.what << ": second write differs";
    }
  }
}

TEST(Bitmap, LoadInformation)
{
  qvt::TempDir dir;
  qvt::Recorder rec(ZRK_ERR_SetErrorMethod);
  BmpRecipe s;
  // Six pixels of 8 bits pad to 8 bytes, and two such rows make the 16 expected for DIS_MEMORY
  // below.
  s.width = 6;
  s.height = 2;
  s.bits = 8;
  s.colours = 7;
  s.clrUsed = 7;
  std::string path = dir.file("info.bmp");
  ASSERT_TRUE(qvt::WriteFileBytes(path, s.Build()));
  DIS_SetShowFlag(0);
  // FMT_LoadFile takes no type argument; the type comes from this setting, which is shared state
  // and therefore put back to -1 after the load.
  FMT_SetLoadType(FMT_TypeIndexBMP);
  // A copy, because FMT_LoadFile takes a writable name buffer.
  std::string name = path;
  DibGuard out;
  ASSERT_TRUE(FMT_LoadFile(&name[0], &out.h)) << rec.last();
  DIS_SetShowFlag(1);
  FMT_SetLoadType(-1);
  static const struct {
    int id;
    DWORD value;
  } fields[] = {
    {DIS_WIDTH, 6}, {DIS_HEIGHT, 2}, {DIS_PALETTE, 1}, {DIS_PLANES, 1}, {DIS_COLORS, 7},
    {DIS_GRAY, 0}, {DIS_MEMORY, 16}, {DIS_COMPRESSED, 0}, {DIS_BITSPERPIXEL, 8},
    {DIS_TYPE, DIS_TYPE_RASTER}, {DIS_VERSION, 3},
  };
  for (const auto &f : fields) {
    // A start value that no case expects, so a field that is not filled in fails even where the
    // right answer is 0.
    DWORD v = 0xDEAD;
    DIS_GetInfo(f.id, &v);
    EXPECT_EQ(f.value, v) << "field " << f.id;
  }
}

/* Header variants of the reader built in the test */
TEST(Bitmap, HeaderVariants)
{
  qvt::TempDir dir;
  qvt::Recorder rec(ZRK_ERR_SetErrorMethod);
  BmpRecipe plain;
  BmpRecipe noFileHeader;
  noFileHeader.fileHeader = false;
  BmpRecipe core8;
  core8.headerSize = 12;
  // A core header cannot state a colour count, so the file carries the full 256 entries that 8
  // bits can index, at three bytes each.
  core8.colours = 256;
  core8.width = 9;
  BmpRecipe shortRgb;
  shortRgb.pixels = std::string(10, 1);   /* 3 rows of 8 bytes wanted */
  BmpRecipe shortRle;
  shortRle.compression = BI_RLE8;
  // A run of 5 pixels of index 2, the end of the line, then 3 pixels of index 1 and no end code.
  // The length is given because the literal holds zero bytes, and sizeImage claims 40 bytes where
  // 6 exist.
  shortRle.pixels = std::string("\x05\x02\x00\x00\x03\x01", 6);   /* stream cut in row 2 */
  shortRle.sizeImage = 40;
  BmpRecipe table24;
  table24.bits = 24;
  // A true-colour file may carry a table as a hint for display. The image must open without it,
  // hence the 0 colours expected in the case table.
  table24.colours = 256;
  table24.clrUsed = 256;
  BmpRecipe topDown;
  topDown.height = -3;
  BmpRecipe fields;
  fields.compression = BI_BITFIELDS;
  fields.bits = 16;
  // Three table entries of four bytes take up exactly the room of the masks; their values are the
  // usual colour pattern.
  fields.colours = 3;   /* the three masks */
  fields.clrUsed = 0;
  // Build makes no pattern for this compression. Five 16-bit pixels pad to 12 bytes, and three
  // rows make 36.
  fields.pixels = std::string(36, 0);

  static const struct {
    const char *what;
    const BmpRecipe *recipe;
    const char *result;
    int bits;
    DWORD colours;
  } cases[] = {
    {"with file header", &plain, "open", 8, 4},
    {"information header at offset 0", &noFileHeader, "open", 8, 4},
    {"core header, 256 triples", &core8, "open", 8, 256},
    {"BI_RGB pixels short", &shortRgb, "Error, not a Legitimate DIB File!", 0, 0},
    {"run-length pixels short", &shortRle, "open", 8, 4},
    {"24 bits with a colour table", &table24, "open", 24, 0},
    {"top-down rows", &topDown, "Illegal or Unsupported BMP/DIB file format", 0, 0},
    {"bit fields", &fields, "Unsupported BMP/DIB file format", 0, 0},
  };
  std::string path = dir.file("variant.dib");
  for (const auto &c : cases) {
    ASSERT_TRUE(qvt::WriteFileBytes(path, c.recipe->Build()));
    DibGuard out;
    EXPECT_EQ(c.result, Load(path, FMT_TypeIndexDIB, &out.h, rec)) << c.what;
    // Refused files have no image to look at; their 0 bits and 0 colours in the table are
    // placeholders.
    if (!out.h)
      continue;
    ExpectWellFormed(out.h, c.what);
    BITMAPINFOHEADER bi = qvt::DibHeader(out.h);
    EXPECT_EQ(c.bits, bi.biBitCount) << c.what;
    EXPECT_EQ(c.colours, bi.biClrUsed) << c.what;
  }

  /* the header-less file gives the pixels of the one with a header */
  DibGuard a, b;
  ASSERT_TRUE(qvt::WriteFileBytes(path, plain.Build()));
  Load(path, FMT_TypeIndexDIB, &a.h, rec);
  ASSERT_TRUE(qvt::WriteFileBytes(path, noFileHeader.Build()));
  Load(path, FMT_TypeIndexDIB, &b.h, rec);
  // The results of the two loads are not looked at above, so this must hold before the handles are
  // locked.
  ASSERT_TRUE(a.h && b.h);
  EXPECT_EQ(GlobalSize(a.h), GlobalSize(b.h));
  // Compares the whole block, so header, table and pixels must all agree, not just the picture.
  EXPECT_EQ(0, memcmp(GlobalLock(a.h), GlobalLock(b.h), GlobalSize(a.h)));
  GlobalUnlock(a.h);
  GlobalUnlock(b.h);

  /* a core table widens to RGBQUAD entries with a zero fourth byte */
  DibGuard core;
  ASSERT_TRUE(qvt::WriteFileBytes(path, core8.Build()));
  ASSERT_EQ("open", Load(path, FMT_TypeIndexDIB, &core.h, rec));
  // The table is looked for after 40 bytes although the file's header had 12, because the loaded
  // image has the 40-byte header.
  const RGBQUAD *t = (const RGBQUAD *)((const BYTE *)GlobalLock(core.h) + 40);
  for (int i = 0; i < 256; i++) {
    ASSERT_EQ((BYTE)(i * 40), t[i].rgbBlue) << "entry " << i;
    ASSERT_EQ((BYTE)(255 - i * 30), t[i].rgbGreen) << "entry " << i;
    ASSERT_EQ((BYTE)(i * 7), t[i].rgbRed) << "entry " << i;
    ASSERT_EQ(0, t[i].rgbReserved) << "entry " << i;
  }
  GlobalUnlock(core.h);
}

TEST(Bitmap, DamagedFiles)
{
  qvt::TempDir dir;
  qvt::Recorder rec(ZRK_ERR_SetErrorMethod);
  // The exact message matters, as it tells which check refused the file. In the cases below this
  // one goes with sizes, counts and offsets that do not fit, `illegal` with planes, depths or
  // dimensions, `unsupported` with the compression, and `rleError` with a bad coded stream.
  const std::string notLegal = "Error, not a Legitimate DIB File!";
  const std::string illegal = "Illegal or Unsupported BMP/DIB file format";
  const std::string unsupported = "Unsupported BMP/DIB file format";
  const std::string rleError = "Error decompressing RLE image";

  BmpRecipe good;
  good.width = 40;
  good.height = 20;
  good.colours = 256;
  good.clrUsed = 0;    /* the full table of 256 */
  const std::string goodFile = good.Build();   /* 14 + 40 + 1024 + 800 bytes */

  struct Case {
    std::string what;
    std::string bytes;
    std::string result;
  };
  std::vector<Case> cases;
  // The cuts sit on and beside the borders of the parts: 14 ends the file header, 54 the
  // information header and 1078 the table, while 1877 lacks just the last pixel byte.
  for (size_t cut : {0u, 1u, 2u, 13u, 14u, 30u, 53u, 54u, 600u, 1077u, 1078u, 1500u, 1877u})
    cases.push_back({"cut at " + std::to_string(cut), goodFile.substr(0, cut), notLegal});
  // The control case: the unspoilt recipe opens, so the refusals around it come from the one thing
  // each case changes.
  cases.push_back({"whole file", goodFile, "open"});

  // Takes the recipe by value, so every case starts from an untouched copy. The change is a plain
  // function pointer, which means the lambdas passed here cannot capture anything.
  auto with = [](BmpRecipe s, void (*f)(BmpRecipe &)) { f(s); return s.Build(); };
  cases.push_back({"colour count past the data", with(good, [](BmpRecipe &s) { s.clrUsed = 60000; }), notLegal});
  // The low 16 bits of 65536 are zero, and a count of zero stands for the full table. The file has
  // none, so it holds 14 + 40 + 800 = 854 bytes, fewer than the 1078 that headers and a full table
  // take.
  cases.push_back({"colour count 65536 cut to none", with(good, [](BmpRecipe &s) { s.clrUsed = 65536; s.colours = 0; }), notLegal});
  /* a colour count beyond what the depth can index, or beyond 256, is a damaged file: such a
     count once gave a table of 0 bytes and a count of 16384, read 64 KiB past the image */
  BmpRecipe tiny;
  tiny.width = tiny.height = 1;
  tiny.bits = 1;
  tiny.colours = 2;
  // 16384 entries of four bytes are 65536 bytes, a size whose low 16 bits are zero.
  cases.push_back({"1x1 with 16384 colours", with(tiny, [](BmpRecipe &s) { s.clrUsed = 16384; }), notLegal});
  // One more than the two colours a single bit can index. The third entry is really written, so
  // the file is not short and the count alone is wrong; the next three cases work the same way.
  cases.push_back({"1 bit, 3 colours", with(tiny, [](BmpRecipe &s) { s.clrUsed = 3; s.colours = 3; }), notLegal});
  cases.push_back({"4 bits, 17 colours", with(good, [](BmpRecipe &s) { s.bits = 4; s.clrUsed = 17; s.colours = 17; }), notLegal});
  cases.push_back({"8 bits, 300 colours", with(good, [](BmpRecipe &s) { s.clrUsed = 300; s.colours = 300; }), notLegal});
  cases.push_back({"24 bits, 257 colours", with(good, [](BmpRecipe &s) { s.bits = 24; s.clrUsed = 257; s.colours = 257; }), notLegal});
  // The accepted counterpart of the case above: a table within the limit of 256 does not stop a
  // true-colour file.
  cases.push_back({"24 bits with a table of 16", with(good, [](BmpRecipe &s) { s.bits = 24; s.clrUsed = 16; s.colours = 16; }), "open"});
  // The explicit pixel byte keeps Build from making a pattern out of these dimensions; the other
  // cases with huge, zero or negative sizes set it for the same reason.
  cases.push_back({"width times height past the cap", with(good, [](BmpRecipe &s) { s.width = 0x7FFFFFFF; s.height = 0x7FFFFFFF; s.bits = 24; s.colours = 0; s.pixels = "x"; }), notLegal});
  // 0x40000001 pixels of 4 bytes are 0x100000004 bytes, which cut to 32 bits would look like a row
  // of 4.
  cases.push_back({"row bytes overflow 32 bits", with(good, [](BmpRecipe &s) { s.width = 0x40000001; s.height = 1; s.bits = 32; s.colours = 0; s.pixels = "x"; }), notLegal});
  // 1024 * 0x01000001 is 0x400000400, which cut to 32 bits would look like a single row of 1024
  // bytes.
  cases.push_back({"height times rows overflow 32 bits", with(good, [](BmpRecipe &s) { s.width = 1024; s.height = 0x01000001; s.colours = 0; s.bits = 8; s.pixels = "x"; }), notLegal});
  cases.push_back({"offset past the end", with(good, [](BmpRecipe &s) { s.offset = 100000; }), notLegal});
  cases.push_back({"offset 0xFFFFFFFF", with(good, [](BmpRecipe &s) { s.offset = 0xFFFFFFFFll; }), notLegal});
  // The table ends at 1078 and 70 pixel bytes follow, so from offset 1000 there are 148 bytes
  // where 800 are needed.
  cases.push_back({"offset into the table leaves the pixels short", with(good, [](BmpRecipe &s) { s.offset = 1000; s.pixels = std::string(800, 1); s.pixels.resize(70); }), notLegal});
  cases.push_back({"header size 41", with(good, [](BmpRecipe &s) { s.headerSize = 41; }), notLegal});
  cases.push_back({"header size 108", with(good, [](BmpRecipe &s) { s.headerSize = 108; }), notLegal});
  cases.push_back({"bit count 2", with(good, [](BmpRecipe &s) { s.bits = 2; s.colours = 4; }), illegal});
  cases.push_back({"bit count 0", with(good, [](BmpRecipe &s) { s.bits = 0; s.colours = 0; s.pixels = std::string(16, 'x'); }), illegal});
  cases.push_back({"bit count 64", with(good, [](BmpRecipe &s) { s.bits = 64; s.colours = 0; }), illegal});
  cases.push_back({"two planes", with(good, [](BmpRecipe &s) { s.planes = 2; }), illegal});
  cases.push_back({"width 0", with(good, [](BmpRecipe &s) { s.width = 0; s.pixels = "x"; }), illegal});
  // A negative width would turn into an enormous unsigned size in Build's pattern, so the pixels
  // are given here.
  cases.push_back({"negative width", with(good, [](BmpRecipe &s) { s.width = -40; s.pixels = "x"; }), illegal});
  cases.push_back({"height 0", with(good, [](BmpRecipe &s) { s.height = 0; s.pixels = "x"; }), illegal});
  cases.push_back({"compression 4", with(good, [](BmpRecipe &s) { s.compression = 4; s.pixels = "xx"; }), unsupported});
  // The two bytes are a valid end-of-bitmap code, which leaves the mismatch of depth and
  // compression as the reason for refusal, here and in the next case.
  cases.push_back({"RLE8 on 4 bits", with(good, [](BmpRecipe &s) { s.compression = BI_RLE8; s.bits = 4; s.colours = 16; s.pixels = std::string("\0\1", 2); }), unsupported});
  cases.push_back({"RLE4 on 8 bits", with(good, [](BmpRecipe &s) { s.compression = BI_RLE4; s.pixels = std::string("\0\1", 2); }), unsupported});
  // Asks for 255 pixels in a row of 40. Too much coded data is an error, while the streams that
  // merely stop early in the next cases open.
  cases.push_back({"RLE8 run past the row", with(good, [](BmpRecipe &s) { s.compression = BI_RLE8; s.pixels = std::string("\xff\x01\x00\x00\x00\x01", 6); }), rleError});
  // The declared size is far beyond the four bytes present, a run of 5 and the end code, yet the
  // image must open from what is there.
  cases.push_back({"RLE8 coded size past the data", with(good, [](BmpRecipe &s) { s.compression = BI_RLE8; s.sizeImage = 0xFFFFFFF0u; s.pixels = std::string("\x05\x02\x00\x01", 4); }), "open"});
  // The offset equals the length of the file. An uncompressed file cut at this same place, 1078,
  // is refused above; a run-length one opens.
  cases.push_back({"RLE8 with no data", with(good, [](BmpRecipe &s) { s.compression = BI_RLE8; s.sizeImage = 100; s.pixels = std::string(); s.offset = 14 + 40 + 1024; }), "open"});
  // Announces 32 literal indexes, of which two follow.
  cases.push_back({"RLE8 absolute run cut", with(good, [](BmpRecipe &s) { s.compression = BI_RLE8; s.sizeImage = 300; s.pixels = std::string("\x00\x20\x01\x02", 4); }), "open"});
  // Five of 800 pixel bytes are enough to open with a core header, unlike the 40-byte header,
  // where one missing byte is refused.
  cases.push_back({"core header, pixels short", with(good, [](BmpRecipe &s) { s.headerSize = 12; s.pixels = std::string(5, 1); }), "open"});
  // Rows of 196608 bytes times 65535 come to more than 32 bits can hold, so the leniency towards
  // short core files does not reach this one.
  cases.push_back({"core header, 65535 square", with(good, [](BmpRecipe &s) { s.headerSize = 12; s.width = 65535; s.height = 65535; s.bits = 24; s.colours = 0; s.pixels = "xyz"; }), notLegal});

  std::string path = dir.file("damaged.bmp");
  for (const Case &c : cases) {
    ASSERT_TRUE(qvt::WriteFileBytes(path, c.bytes));
    DibGuard out;
    std::string got = Load(path, FMT_TypeIndexBMP, &out.h, rec);
    EXPECT_EQ(c.result, got) << c.what;
    // A damaged file that opens must still give an image whose sizes agree with its memory block.
    if (out.h)
      ExpectWellFormed(out.h, c.what);
  }

  /* a missing file fails without a message */
  DibGuard none;
  EXPECT_EQ("failed with 0 messages", Load(dir.file("missing.bmp"), FMT_TypeIndexBMP, &none.h, rec));
}

/* A write cut short leaves the file that was there as it was and nothing beside it; a file
   that was not there is not left half made */
TEST(Bitmap, FailedWriteKeepsTheFile)
{
  qvt::TempDir dir;
  qvt::Recorder rec(ZRK_ERR_SetErrorMethod);
  DibGuard src;
  src.h = qvt::MakeDib(50, 40, 8, Palette(256), [](int x, int y) { return Pattern(x, y, 8); });
  static const struct {
    const char *what;
    // The whole uncompressed file would take 1078 bytes up to the pixels and 52 * 40 = 2080 for
    // them. So 10 stops inside the file header, 2000 among the pixels, and 1100 just 22 bytes into
    // the coded data.
    unsigned long long limit;
    WORD compressed;
  } cases[] = {
    {"file header short", 10, 0},
    {"pixels short", 2000, 0},
    {"coded pixels short", 1100, 1},
  };
  for (const auto &c : cases) {
    for (bool existed : {true, false}) {
      std::string path = dir.file("cut.bmp");
      if (existed)
        ASSERT_TRUE(qvt::WriteFileBytes(path, "old contents"));
      else
        DeleteFileA(path.c_str());
      rec.clear();
      // The limit is set around the save alone and lifted before any check, so the next case can
      // write its "old contents" in full.
      FMT_SetWriteLimit(c.limit);
      BOOL ok = FMT_SaveByType(path.c_str(), src.h, 1, c.compressed, 8, FMT_TypeIndexDIB);
      FMT_SetWriteLimit(~0ull);
      EXPECT_FALSE(ok) << c.what;
      EXPECT_EQ("Cannot write file, check disk space", rec.last()) << c.what;
      // For the file that did not exist, the empty string is what reading a missing file gives;
      // the count on the next line tells it from an empty file left behind.
      EXPECT_EQ(existed ? "old contents" : "", qvt::ReadFileBytes(path)) << c.what << " " << existed;
      // Counts everything in the folder, so a temporary file under any other name would show as
      // well.
      EXPECT_EQ(existed ? 1u : 0u, qvt::FilesIn(dir.path())) << c.what << ": partly written file left behind";
    }
  }
  /* a file that cannot be created */
  rec.clear();
  EXPECT_FALSE(FMT_SaveByType(dir.file("no\\such\\folder.bmp").c_str(), src.h, 1, 0, 8, FMT_TypeIndexBMP));
  EXPECT_EQ("Cannot write file, check disk space", rec.last());
}

TEST(Bitmap, NonAsciiFileName)
{
  qvt::TempDir dir;
  qvt::Recorder rec(ZRK_ERR_SetErrorMethod);
  /* letters that the OEM character set would change */
  std::string path = dir.file("caf\xe9 \xc4rger \xf8.bmp");
  char oem[MAX_PATH];
  CharToOemA(path.c_str(), oem);
  // Fails on a system whose two character sets agree on these letters, instead of letting the test
  // pass without proving anything.
  EXPECT_NE(path, std::string(oem)) << "the name must differ in the OEM set for this test to mean anything";
  DibGuard src;
  src.h = qvt::MakeDib(7, 3, 24, {}, [](int x, int y) { return Pattern(x, y, 24); });
  ASSERT_TRUE(FMT_SaveByType(path.c_str(), src.h, 1, 0, 24, FMT_TypeIndexBMP)) << rec.last();
  ASSERT_TRUE(qvt::FileExists(path));
  DIS_SetShowFlag(0);
  // Automatic detection has to open the file by this name too. The type it finds is reported in
  // FMT_DetectedType, while the load setting must stay on automatic, as checked below.
  FMT_SetLoadType(FMT_TypeIndexAuto);
  std::string name = path;
  DibGuard out;
  EXPECT_TRUE(FMT_LoadFile(&name[0], &out.h)) << rec.last();
  // The buffer is writable, so a conversion done in place would show here.
  EXPECT_EQ(path, name) << "the caller's name is not converted";
  EXPECT_EQ(FMT_TypeIndexBMP, FMT_DetectedType);
  EXPECT_EQ(FMT_TypeIndexAuto, FMT_GetLoadType());
  DIS_SetShowFlag(1);
  FMT_SetLoadType(-1);
  ASSERT_NE(nullptr, out.h);
  // The last pixel of the 7 by 3 image, (1 + 6) * 0x10307 = 0x71531, shows that the picture itself
  // arrived.
  EXPECT_EQ(Pattern(6, 2, 24), qvt::DibPixel(out.h, 6, 2));
}

/* ---- pixels against ImageMagick's reading ---- */

/* Compares the image with ImageMagick's RGBA bytes; `shift` drops low bits that the two
   readings widen differently (5-bit channels). Returns "" or the first difference. */
static std::string CompareWithReference(HDIB h, const std::string &rgba, int shift, bool alpha)
{
  BITMAPINFOHEADER bi = qvt::DibHeader(h);
  size_t n = (size_t)bi.biWidth * bi.biHeight;
  // Also catches a missing reference file, which reads as an empty string and is reported as 0
  // bytes.
  if (rgba.size() != n * 4)
    return "reference has " + std::to_string(rgba.size()) + " bytes for " + std::to_string(n) + " pixels";
  for (int y = 0; y < bi.biHeight; y++)
    for (int x = 0; x < bi.biWidth; x++) {
      const BYTE *r = (const BYTE *)rgba.data() + ((size_t)y * bi.biWidth + x) * 4;
      uint32_t c = Rgb(h, x, y);
      // Put in the order red, green, blue to match the reference bytes, so k names the same
      // channel on both sides.
      int got[3] = {(int)(c >> 16) & 255, (int)(c >> 8) & 255, (int)c & 255};
      // With a shift of 3, a full 5-bit channel read as 248 here and as 255 there agrees, since
      // both give 31. A shift of 0 demands equal bytes.
      for (int k = 0; k < 3; k++)
        if ((got[k] >> shift) != (r[k] >> shift))
          return "pixel " + std::to_string(x) + "," + std::to_string(y) + " channel " + std::to_string(k) +
                 ": " + std::to_string(got[k]) + " against " + std::to_string(r[k]);
      if (alpha && bi.biBitCount == 32 && (qvt::DibPixel(h, x, y) >> 24) != r[3])
        return "alpha at " + std::to_string(x) + "," + std::to_string(y);
    }
  return "";
}

TEST(Bitmap, PixelsAgreeWithImageMagick)
{
  qvt::Recorder rec(ZRK_ERR_SetErrorMethod);
  static const struct {
    const char *name;
    int bits;
    bool alpha;
  } cases[] = {
    {"im_pal1", 1, false}, {"im_pal4", 4, false}, {"im_pal8", 8, false}, {"im_rle8", 8, false},
    {"im_rgb24", 24, false}, {"im_rgb32", 32, true}, {"im_os2_1", 1, false},
    {"im_os2_8", 8, false}, {"im_os2_24", 24, false},
  };
  std::string dir = qvt::FixturePath("");
  for (const auto &c : cases) {
    DibGuard out;
    std::string base = dir + "\\" + c.name;
    ASSERT_EQ("open", Load(base + ".bmp", FMT_TypeIndexBMP, &out.h, rec)) << c.name;
    EXPECT_EQ(c.bits, qvt::DibHeader(out.h).biBitCount) << c.name;
    EXPECT_EQ("", CompareWithReference(out.h, qvt::ReadFileBytes(base + ".rgba"), 0, c.alpha)) << c.name;
  }
}

/* ---- the BMP suite (tests/data/bmpsuite) ---- */

static std::vector<std::string> FilesIn(const std::string &dir)
{
  // Holds bare names without the folder; a folder that is missing or has no bitmap gives an empty
  // list, which the callers must check for themselves.
  std::vector<std::string> out;
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((dir + "\\*.bmp").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE)
    return out;
  // The first name is already in `fd` from FindFirstFileA, so it is stored before the next one is
  // asked for.
  do
    out.push_back(fd.cFileName);
  while (FindNextFileA(h, &fd));
  FindClose(h);
  return out;
}

TEST(Bitmap, SuiteGoodFiles)
{
  std::string g = qvt::DataDir() + "\\bmpsuite\\g";
  std::vector<std::string> files = FilesIn(g);
  ASSERT_FALSE(files.empty()) << "no BMP suite at " << g;
  qvt::Recorder rec(ZRK_ERR_SetErrorMethod);
  /* what the reader's own rules make of each good file */
  static const struct {
    const char *name;
    const char *result;
    // 3 for the 16-bit file, whose 5-bit channels are widened differently in the reference, and 0
    // where the bytes must match exactly.
    int shift;
  } cases[] = {
    {"pal1.bmp", "open", 0}, {"pal1bg.bmp", "open", 0}, {"pal1wb.bmp", "open", 0},
    {"pal4.bmp", "open", 0}, {"pal4gs.bmp", "open", 0}, {"pal4rle.bmp", "open", 0},
    {"pal8-0.bmp", "open", 0}, {"pal8.bmp", "open", 0}, {"pal8gs.bmp", "open", 0},
    {"pal8nonsquare.bmp", "open", 0}, {"pal8os2.bmp", "open", 0}, {"pal8rle.bmp", "open", 0},
    {"pal8w124.bmp", "open", 0}, {"pal8w125.bmp", "open", 0}, {"pal8w126.bmp", "open", 0},
    {"rgb16.bmp", "open", 3}, {"rgb24.bmp", "open", 0}, {"rgb24pal.bmp", "open", 0},
    {"rgb32.bmp", "open", 0},
    {"pal8topdown.bmp", "Illegal or Unsupported BMP/DIB file format", 0},
    {"pal8v4.bmp", "Error, not a Legitimate DIB File!", 0},
    {"pal8v5.bmp", "Error, not a Legitimate DIB File!", 0},
    {"rgb16-565.bmp", "Unsupported BMP/DIB file format", 0},
    {"rgb16-565pal.bmp", "Unsupported BMP/DIB file format", 0},
    {"rgb16bfdef.bmp", "Unsupported BMP/DIB file format", 0},
    {"rgb32bf.bmp", "Unsupported BMP/DIB file format", 0},
    {"rgb32bfdef.bmp", "Unsupported BMP/DIB file format", 0},
  };
  for (const auto &c : cases) {
    DibGuard out;
    EXPECT_EQ(c.result, Load(g + "\\" + c.name, FMT_TypeIndexBMP, &out.h, rec)) << c.name;
    if (!out.h)
      continue;
    ExpectWellFormed(out.h, c.name);
    // Drops the four characters of ".bmp", so pal8.bmp is compared with g_pal8.rgba.
    std::string ref = qvt::FixturePath("g_" + std::string(c.name, strlen(c.name) - 4) + ".rgba");
    EXPECT_EQ("", CompareWithReference(out.h, qvt::ReadFileBytes(ref), c.shift, false)) << c.name;
  }
  // The other direction: the loop above fails for a listed file that is missing, and this one for
  // a file in the folder that is not listed, so table and folder must match.
  for (const std::string &f : files) {
    bool listed = false;
    for (const auto &c : cases)
      listed = listed || f == c.name;
    EXPECT_TRUE(listed) << f << " is not in the table";
  }
}

TEST(Bitmap, SuiteEveryFileOpensOrFailsCleanly)
{
  qvt::Recorder rec(ZRK_ERR_SetErrorMethod);
  // The messages a refusal may end with. Anything else fails the test, including a refusal that
  // shows no message or several, because Load then returns a count instead.
  const std::string readerMessages[] = {
    "Error, not a Legitimate DIB File!", "Illegal or Unsupported BMP/DIB file format",
    "Unsupported BMP/DIB file format", "Not enough memory to load file",
    "Error decompressing RLE image",
  };
  int seen = 0;
  for (const char *folder : {"g", "q", "b"}) {
    std::string dir = qvt::DataDir() + "\\bmpsuite\\" + folder;
    for (const std::string &f : FilesIn(dir)) {
      seen++;
      DibGuard out;
      std::string got = Load(dir + "\\" + f, FMT_TypeIndexBMP, &out.h, rec);
      std::string what = std::string(folder) + "/" + f;
      // Whether a file of these folders opens is left free here; if it does, it must do so without
      // a message and with a well-formed image.
      if (out.h) {
        EXPECT_EQ("open", got) << what;
        ExpectWellFormed(out.h, what);
        continue;
      }
      bool known = false;
      for (const std::string &m : readerMessages)
        known = known || got == m;
      EXPECT_TRUE(known) << what << ": " << got;
    }
  }
  // Without this the test would pass on missing folders, where the loops have nothing to do.
  EXPECT_GT(seen, 50);
}

}  // namespace
