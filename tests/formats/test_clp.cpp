/* Clipboard files, built in the test */
#include <gtest/gtest.h>
#include "qvt_support.h"
#include "qvt_bytes.h"
#include "qvglobals.h"
#include "fmt.h"
#include "bmp.h"
#include "loadinfo.h"
#include <string.h>
#include <string>
#include <vector>

namespace {


// Builds clipboard files in memory, writes them to a temporary directory and loads them through
// FMT_LoadByType, then checks the message shown and the image returned. ClipFile turns Entry
// records into a header, a table and the data; a length or offset that is not negative replaces
// the computed one, so a case can claim a size or place its data does not have. DibBytes and
// BitmapEntry supply the contents of the entries. The recorder is cleared before each load of the
// case table, so that its boxes belong to that load alone.
struct Entry {
  unsigned format;
  std::string data;
  long long length = -1;   /* -1: the data's size */
  long long offset = -1;   /* -1: where the data is put */
};

/* Header, entry table, then each entry's data in order */
static std::string ClipFile(const std::vector<Entry> &entries, unsigned id = 0xC350)
{
  std::string table, data;
  // The header takes 4 bytes and a table entry 2 + 4 + 4 + 79 = 89, so the data of a file with one
  // entry starts at 93 and with two at 182. Offsets count from the start of the file.
  size_t start = 4 + 89 * entries.size();
  for (const Entry &e : entries) {
    // The fields are long long so that a claimed 0xFFFFFFF0 stays positive here and is not taken
    // for the -1 that means computed.
    unsigned off = e.offset < 0 ? (unsigned)(start + data.size()) : (unsigned)e.offset;
    unsigned len = e.length < 0 ? (unsigned)e.data.size() : (unsigned)e.length;
    table += qvt::Le16(e.format) + qvt::Le32(len) + qvt::Le32(off) + std::string(79, 'n');
    data += e.data;
  }
  return qvt::Le16(id) + qvt::Le16((unsigned)entries.size()) + table + data;
}

/* The bytes of a packed DIB */
static std::string DibBytes(HDIB h)
{
  std::string s((const char *)GlobalLock(h), GlobalSize(h));
  GlobalUnlock(h);
  return s;
}

// Entry i has blue i, green 2i and red 255 - i, so entry 10 is 10, 20, 245. No two entries are
// alike, and a shifted palette shows in the byte comparison.
static std::vector<RGBQUAD> Palette(int n)
{
  std::vector<RGBQUAD> p(n);
  for (int i = 0; i < n; i++)
    p[i] = RGBQUAD{(BYTE)i, (BYTE)(i * 2), (BYTE)(255 - i), 0};
  return p;
}

/* A CF_BITMAP entry: the 24-byte record and the rows of a bitmap of the display's depth,
   every pixel the colour 0x00RRGGBB given */
static std::string BitmapEntry(int width, int height, int planes, int bits, uint32_t colour, size_t cutBits = 0)
{
  // Rows of a device bitmap are rounded up to 16 bits, not to 32 as in a DIB: 3 pixels of 24 bits
  // are 72 bits, (72 + 15) / 16 = 5 words, 10 bytes, where a DIB row takes 12.
  int row = ((width * bits + 15) / 16) * 2;
  std::string px;
  for (int y = 0; y < height; y++) {
    std::string r(row, 0);
    // Only 32-bit rows get the colour; at other depths the pixels stay zero.
    for (int x = 0; x < width && bits == 32; x++)
      memcpy(&r[x * 4], &colour, 4);
    px += r;
  }
  // cutBits is a number of bytes: 1 leaves the last row one byte short while the record still
  // claims full rows.
  px.resize(px.size() - cutBits);
  // The last four bytes of the record stand where a 32-bit BITMAP has its pointer to the bits,
  // which means nothing in a file.
  return qvt::Le32(0) + qvt::Le32((unsigned)width) + qvt::Le32((unsigned)height) + qvt::Le32((unsigned)row) +
         qvt::Le16((unsigned)planes) + qvt::Le16((unsigned)bits) + qvt::Le32(0) + px;
}

TEST(ClipboardFile, Entries)
{
  qvt::TempDir dir;
  qvt::Recorder rec(ZRK_ERR_SetErrorMethod);
  HDIB h8 = qvt::MakeDib(7, 5, 8, Palette(32), [](int x, int y) { return (uint32_t)(x + y * 3); });
  HDIB h4 = qvt::MakeDib(6, 2, 4, Palette(16), [](int x, int y) { return (uint32_t)(x ^ y); });
  HDIB rle = ZRK_DIB_Compress(h8, FALSE, BI_RLE8);
  ASSERT_NE(nullptr, rle);
  const std::string dib8 = DibBytes(h8), dib4 = DibBytes(h4), dibRle = DibBytes(rle);
  std::string core = dib8;
  core[0] = 12;   /* a header size other than 40 */
  // A row of 7 pixels has one byte of padding, so cutting 3 bytes takes pixels away and not just
  // padding.
  std::string shortDib = dib8.substr(0, dib8.size() - 3);
  std::string topDown = dib8;
  topDown[8] = (char)0xFB;  /* height -5 */
  topDown[9] = topDown[10] = topDown[11] = (char)0xFF;
  /* a 1x1 image whose header claims 16384 colours: refused, where its palette was once read
     64 KiB past the image */
  const std::string manyColours = qvt::Le32(40) + qvt::Le32(1) + qvt::Le32(1) + qvt::Le16(1) + qvt::Le16(1) + qvt::Le32(BI_RGB) +
                                  qvt::Le32(4) + qvt::Le32(0) + qvt::Le32(0) + qvt::Le32(16384) + qvt::Le32(0) +
                                  std::string(8, '\x7f') + std::string(4, 0);
  // Byte 32 is the low byte of biClrUsed and byte 14 that of biBitCount; 4 bits can address 16
  // colours, so 17 is one too many.
  std::string sixteenColours = dib8;
  sixteenColours[32] = 17;   /* a 4-bit image of 17 colours */
  sixteenColours[14] = 4;
  // A CF_BITMAP has to match the display it is loaded on, so its record is built from the planes
  // and depth of the machine running the test.
  const int sb = nScreenBits, sp = nScreenPlanes;
  const std::string bitmap = BitmapEntry(3, 2, sp, sb, 0x00336699);
  // Any depth but the display's own will do: 8, or 24 where the display itself has 8.
  const std::string otherDepth = BitmapEntry(3, 2, sp, sb == 8 ? 24 : 8, 0);

  const std::string incomplete = "Incomplete CLP file, cannot load";
  static const char *const noMatch = nullptr;
  struct Case {
    const char *what;
    std::string file;
    std::string result;
    const std::string *image;   /* the packed DIB expected, or nullptr */
  };
  // Two cases rest on sums. A count of 60000 needs a table of 5340000 bytes where 89 follow.
  // Offset 0xFFFFFFF0 plus length 0x20 is 0x100000010, which cut to 32 bits is 0x10 and would seem
  // to end inside the file.
  std::vector<Case> cases = {
    {"one CF_DIB", ClipFile({{CF_DIB, dib8}}), "open", &dib8},
    {"CF_PALETTE beside CF_DIB", ClipFile({{CF_PALETTE, "pal"}, {CF_DIB, dib8}}), "open", &dib8},
    {"CF_DIB wins over CF_BITMAP", ClipFile({{CF_BITMAP, bitmap}, {CF_DIB, dib4}}), "open", &dib4},
    {"the last CF_DIB wins", ClipFile({{CF_DIB, dib8}, {CF_DIB, dib4}}), "open", &dib4},
    {"run-length coded CF_DIB", ClipFile({{CF_DIB, dibRle}}), "open", &dib8},
    {"bad id", ClipFile({{CF_DIB, dib8}}, 0xC351), "Illegal CLP File -- Bad Header", nullptr},
    {"too short for its id", std::string("\x50", 1), "Illegal CLP File -- Bad Header", nullptr},
    {"entry table cut", ClipFile({{CF_DIB, dib8}}).substr(0, 4 + 50), incomplete, nullptr},
    {"entry count past the table", qvt::Le16(0xC350) + qvt::Le16(60000) + std::string(89, 0), incomplete, nullptr},
    {"no entries", ClipFile({}), "No BMP or DIB format found in CLP file, cannot load", nullptr},
    {"only a palette", ClipFile({{CF_PALETTE, "pal"}}), "No BMP or DIB format found in CLP file, cannot load", nullptr},
    {"CF_DIB of another header size", ClipFile({{CF_DIB, core}}), "Illegal DIB header in CLP file, cannot load", nullptr},
    {"CF_DIB top-down", ClipFile({{CF_DIB, topDown}}), "Illegal DIB header in CLP file, cannot load", nullptr},
    {"CF_DIB shorter than its pixels", ClipFile({{CF_DIB, shortDib}}), incomplete, nullptr},
    {"CF_DIB of 1x1 with 16384 colours", ClipFile({{CF_DIB, manyColours}}), "Illegal DIB header in CLP file, cannot load", nullptr},
    {"CF_DIB of 4 bits with 17 colours", ClipFile({{CF_DIB, sixteenColours}}), "Illegal DIB header in CLP file, cannot load", nullptr},
    {"CF_DIB length past the file", ClipFile({{CF_DIB, dib8, 100000}}), incomplete, nullptr},
    {"CF_DIB offset past the file", ClipFile({{CF_DIB, dib8, -1, 0x7FFFFFF0}}), incomplete, nullptr},
    {"CF_DIB offset and length overflow 32 bits", ClipFile({{CF_DIB, dib8, 0xFFFFFFF0, 0x20}}), incomplete, nullptr},
    {"bitmap of another depth", ClipFile({{CF_BITMAP, otherDepth}}),
     "This Clipboard file contains a device dependent bitmap which is incompatible with the current device, cannot load.", nullptr},
    {"bitmap rows short", ClipFile({{CF_BITMAP, BitmapEntry(3, 2, sp, sb, 0, 1)}}), incomplete, nullptr},
    {"bitmap record short", ClipFile({{CF_BITMAP, bitmap.substr(0, 20)}}), incomplete, nullptr},
    {"bitmap 0 wide", ClipFile({{CF_BITMAP, BitmapEntry(0, 2, sp, sb, 0)}}), "Illegal CLP File -- Bad Header", nullptr},
  };
  (void)noMatch;
  std::string path = dir.file("test.clp");
  for (const Case &c : cases) {
    ASSERT_TRUE(qvt::WriteFileBytes(path, c.file));
    rec.clear();
    HDIB out = NULL;
    BOOL ok = FMT_LoadByType(path.c_str(), &out, FMT_TypeIndexCLP);
    // Folds the outcome into one text. A load that succeeds with a message reads "open with ..."
    // and matches no case; a failure must show exactly one box, otherwise the number of boxes
    // stands in its place and the comparison fails.
    std::string got = ok ? (rec.boxes.empty() ? "open" : "open with " + rec.last())
                         : (rec.boxes.size() == 1 ? rec.last() : std::to_string(rec.boxes.size()) + " messages");
    EXPECT_EQ(c.result, got) << c.what;
    // A handle comes back exactly when the load succeeds, so a failed load leaves the caller
    // nothing to free.
    EXPECT_EQ(ok != 0, out != NULL) << c.what;
    if (out && c.image) {
      std::string bytes = DibBytes(out);
      // GlobalSize may give more than was asked for when the block was allocated, so only the
      // expected length is compared.
      ASSERT_LE(c.image->size(), bytes.size()) << c.what;
      EXPECT_TRUE(bytes.compare(0, c.image->size(), *c.image) == 0) << c.what << ": image differs";
    }
    if (out)
      GlobalFree(out);
  }
  GlobalFree(h8);
  GlobalFree(h4);
  GlobalFree(rle);
}

TEST(ClipboardFile, DeviceBitmapBecomesAnImage)
{
  if (nScreenPlanes != 1 || nScreenBits != 32)
    GTEST_SKIP() << "the bitmap rows here are written for a 32-bit display";
  qvt::TempDir dir;
  qvt::Recorder rec(ZRK_ERR_SetErrorMethod);
  std::string core(40, 0);
  core[0] = 12;   /* a CF_DIB that is not the image: the bitmap is used */
  std::string path = dir.file("bitmap.clp");
  // The same kind of CF_DIB is refused when it stands alone in the cases above; with a bitmap
  // beside it the load goes on to the bitmap.
  ASSERT_TRUE(qvt::WriteFileBytes(path, ClipFile({{CF_DIB, core}, {CF_BITMAP, BitmapEntry(5, 3, 1, 32, 0x00336699)}})));
  HDIB out = NULL;
  ASSERT_TRUE(FMT_LoadByType(path.c_str(), &out, FMT_TypeIndexCLP)) << rec.last();
  BITMAPINFOHEADER bi = qvt::DibHeader(out);
  EXPECT_EQ(5, bi.biWidth);
  EXPECT_EQ(3, bi.biHeight);
  // Column 4 of row 2 is a corner of the 5 x 3 image. The mask drops the fourth byte of the pixel,
  // which carries no colour.
  EXPECT_EQ(0x336699u, qvt::DibPixel(out, 4, 2) & 0xFFFFFF);
  EXPECT_EQ(5, DIS_Info.width);
  EXPECT_STREQ("Clpbrd", DIS_Info.creator);
  GlobalFree(out);
}

}  // namespace
