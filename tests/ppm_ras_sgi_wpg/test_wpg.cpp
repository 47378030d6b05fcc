/* WordPerfect graphics: files built here for the record, colour-map and packet rules, damaged
   files, and the writer's records, colour map and literal rows. */
#include <gtest/gtest.h>
#include "cb_support.h"
#include "fmt.h"
#include "fmtio.h"
#include "loadinfo.h"

namespace {

// The header is 16 bytes, so the default `first` points right behind it. Another value lets a case
// put bytes between the header and the first record, or point past the end.
static std::string Wpg(const std::string &records, unsigned long first = 16)
{
  std::string s = qvt::Bytes({0xFF, 'W', 'P', 'C'});
  s += qvt::Le32(first);
  s += qvt::Bytes({1, 0x16, 1, 0});
  s += qvt::Le16(0);
  s += qvt::Le16(0);
  return s + records;
}

/* A record with the shortest form of its length; `longForm` forces the two-word form */
static std::string Rec(int type, const std::string &data, bool longForm = false)
{
  std::string s(1, (char)type);
  size_t n = data.size();
  // 255 itself cannot be a one-byte length because 0xFF announces the longer forms, and the top
  // bit of the following word marks the two-word form, which limits the one-word form to 0x7FFF. A
  // length of 300 is written FF 2C 01; 13 in the forced long form is FF 00 80 0D 00.
  if (n < 0xFF && !longForm) {
    s += (char)n;
  } else if (n < 0x8000 && !longForm) {
    s += '\xFF';
    s += qvt::Le16((unsigned)n);
  } else {
    s += '\xFF';
    s += qvt::Le16((unsigned)(n >> 16) | 0x8000);
    s += qvt::Le16((unsigned)(n & 0xFFFF));
  }
  return s + data;
}

static std::string Bitmap1(int w, int h, int depth, const std::string &rows, bool longForm = false)
{
  // Ten bytes of fields precede the packets: size, depth and two resolutions. Rows are passed
  // already packed.
  std::string d;
  d += qvt::Le16(w);
  d += qvt::Le16(h);
  d += qvt::Le16(depth);
  d += qvt::Le16(75);
  d += qvt::Le16(75);
  return Rec(0x0B, d + rows, longForm);
}

static std::string Bitmap2(int w, int h, int depth, const std::string &rows)
{
  // This record type has five more words ahead of the same fields, 20 bytes in all. They are left
  // at zero, so the reader must not depend on them for the image size.
  std::string d;
  for (int i = 0; i < 5; i++)
    d += qvt::Le16(0);
  d += qvt::Le16(w);
  d += qvt::Le16(h);
  d += qvt::Le16(depth);
  d += qvt::Le16(96);
  d += qvt::Le16(96);
  return Rec(0x14, d + rows);
}

/* A colour map from `start`: entry k = (k + 1, 2k, 255 - k) */
static std::string ColourMap(int start, int count)
{
  // The data is the first index, the number of entries, then red, green and blue for each. Entry 0
  // is (1, 0, 255), seen as 0x0100FF in the cases below.
  std::string d;
  d += qvt::Le16(start);
  d += qvt::Le16(count);
  for (int k = 0; k < count; k++)
    d += qvt::Bytes({k + 1, 2 * k, 255 - k});
  return Rec(0x0E, d);
}

// A std::string rather than a literal, because its second byte, the length, is zero and would end
// a C string.
static const std::string kEnd = qvt::Bytes({0x10, 0});

static const char kNotLegal[] = "Not a legal WPG file";
static const char kNotRaster[] = "This WPG file does not contain a RASTER image";
static const char kUnsupported[] = "Unsupported WPG format";
static const char kIllegal[] = "Illegal or Unsupported WPG file format";
static const char kDecompress[] = "Error decompressing WPG file, cannot load";
static const char kIncomplete[] = "Incomplete WPG file, cannot load";

TEST(Wpg, RecordsMapsPacketsAndDamagedFiles)
{
  // A count byte with the high bit set repeats the next byte, and without it introduces literals,
  // the reverse of the SGI packets. 0x80, n stands for n bytes of 0xFF and 0x00, n repeats the
  // previous row n times. So 3, a, b, c, 0x84, d, 0x80, 2 fills 3 + 4 + 2 = 9 bytes.
  const int a = 0x21, b = 0x42, c = 0x63, d = 0x84;
  // When a file holds several bitmaps the last one is loaded, and a later colour map discards the
  // earlier one entirely: index 0 turns black there instead of keeping its first colour. A map of
  // four entries from index 254 keeps 254 and 255 and drops the two beyond 255. Three 4-bit pixels
  // occupy four stored bytes, so the packet count there is 4 and the last two bytes are filler.
  static const cb::LoadCase cases[] = {
    {"the second of two bitmaps", Wpg(Bitmap1(2, 1, 8, qvt::Bytes({2, 5, 6})) + Bitmap2(1, 1, 8, qvt::Bytes({1, 9})) + kEnd),
     NULL, 1, 1, 8, 0x090909, 0x090909},
    {"4 bits, 3 wide: rows of 4 bytes, grey levels without a map",
     Wpg(Bitmap2(3, 2, 4, qvt::Bytes({4, 0x12, 0x30, 0xAA, 0xBB, 4, 0xF0, 0xE0, 0xCC, 0xDD})) + kEnd),
     NULL, 3, 2, 4, 0x111111, 0xEEEEEE},
    {"literal, run and 0xFF packets", Wpg(Bitmap2(9, 1, 8, qvt::Bytes({0x03, a, b, c, 0x84, d, 0x80, 0x02})) + kEnd),
     NULL, 9, 1, 8, 0x212121, 0xFFFFFF},
    {"1 bit without a map: black and white", Wpg(Bitmap1(8, 1, 1, qvt::Bytes({1, 0x80})) + kEnd),
     NULL, 8, 1, 1, 0xFFFFFF, 0x000000},
    {"map from index 254 keeps two entries", Wpg(ColourMap(254, 4) + Bitmap1(3, 1, 8, qvt::Bytes({3, 254, 255, 3})) + kEnd),
     NULL, 3, 1, 8, 0x0100FF, 0x000000},
    {"a later map replaces an earlier one", Wpg(ColourMap(0, 2) + ColourMap(1, 1) + Bitmap1(2, 1, 1, qvt::Bytes({1, 0x40})) + kEnd),
     NULL, 2, 1, 1, 0x000000, 0x0100FF},
    {"records ending without the end record", Wpg(Bitmap1(2, 1, 8, qvt::Bytes({2, 5, 6}))), NULL, 2, 1, 8, 0x050505, 0x060606},
    {"long length form", Wpg(Bitmap1(2, 1, 8, qvt::Bytes({2, 5, 6}), true) + kEnd), NULL, 2, 1, 8, 0x050505, 0x060606},
    {"vector records are skipped", Wpg(Rec(0x05, "abcdef") + Rec(0x07, std::string(300, 'v')) + Bitmap1(1, 1, 8, qvt::Bytes({1, 4})) + kEnd),
     NULL, 1, 1, 8, 0x040404, 0x040404},
    {"first record placed by the header", Wpg("junk" + Bitmap1(1, 1, 8, qvt::Bytes({1, 4})) + kEnd, 20),
     NULL, 1, 1, 8, 0x040404, 0x040404},
    {"bad identifier", "\xFFWPD" + Wpg(kEnd).substr(4), kNotLegal},
    {"short header", Wpg("").substr(0, 15), kNotLegal},
    {"empty file", "", kNotLegal},
    {"only vector records", Wpg(Rec(0x05, "abcdef") + kEnd), kNotRaster},
    {"bitmap after the end record", Wpg(kEnd + Bitmap1(1, 1, 8, qvt::Bytes({1, 4}))), kNotRaster},
    {"first record past the end", Wpg(Bitmap1(1, 1, 8, qvt::Bytes({1, 4})), 4000), kNotRaster},
    {"bitmap head cut short", Wpg(Bitmap1(1, 1, 8, "")).substr(0, 16 + 6), kNotRaster},
    {"depth 2", Wpg(Bitmap1(4, 1, 2, qvt::Bytes({1, 0})) + kEnd), kUnsupported},
    {"depth 3", Wpg(Bitmap1(4, 1, 3, qvt::Bytes({2, 0, 0})) + kEnd), kIllegal},
    {"depth 24", Wpg(Bitmap1(1, 1, 24, qvt::Bytes({3, 1, 2, 3})) + kEnd), kIllegal},
    {"width 0", Wpg(Bitmap1(0, 1, 8, qvt::Bytes({1, 4})) + kEnd), kIllegal},
    {"literal past the row", Wpg(Bitmap1(2, 1, 8, qvt::Bytes({3, 1, 2, 3})) + kEnd), kDecompress},
    {"run past the row", Wpg(Bitmap1(2, 1, 8, qvt::Bytes({0x83, 1})) + kEnd), kDecompress},
    {"0xFF bytes past the row", Wpg(Bitmap1(2, 1, 8, qvt::Bytes({0x80, 3})) + kEnd), kDecompress},
    {"repeat of no rows", Wpg(Bitmap1(2, 2, 8, qvt::Bytes({2, 1, 2, 0, 0})) + kEnd), kDecompress},
    {"literal cut short", Wpg(Bitmap1(4, 1, 8, qvt::Bytes({4, 1, 2}))), kIncomplete},
    {"rows cut short", Wpg(Bitmap1(2, 3, 8, qvt::Bytes({2, 1, 2, 2, 3, 4}))), kIncomplete},
    {"huge size and a few bytes", Wpg(Bitmap1(0xFFFF, 0xFFFF, 8, qvt::Bytes({0x80, 0xFF})) + kEnd), kIncomplete},
  };
  qvt::TempDir dir;
  for (const auto &k : cases) {
    HDIB dib = cb::CheckLoadCase(FMT_TypeIndexWPG, dir, k);
    if (!dib)
      continue;
    // The colour table is expected at its full size for the depth, 2, 16 or 256, whatever number
    // of entries the file's map supplies.
    EXPECT_EQ(1u << k.bits, qvt::DibHeader(dib).biClrUsed) << k.what;
    EXPECT_EQ(1, DIS_Info.compressed) << k.what;
    EXPECT_EQ(1, DIS_Info.version) << k.what;
    GlobalFree(dib);
  }
}

TEST(Wpg, WorkedRows)
{
  qvt::TempDir dir;
  /* a, b, c, d, d, d, d, 0xFF, 0xFF */
  cb::Outcome o = cb::LoadBytes(FMT_TypeIndexWPG, dir,
                                Wpg(Bitmap2(9, 1, 8, qvt::Bytes({0x03, 1, 2, 3, 0x84, 4, 0x80, 0x02})) + kEnd));
  ASSERT_TRUE(o.ok) << o.boxText();
  // 0x03 copies 1, 2, 3; 0x84 repeats 4 four times; 0x80, 0x02 adds two 0xFF bytes.
  static const uint32_t row[9] = {1, 2, 3, 4, 4, 4, 4, 0xFF, 0xFF};
  for (int x = 0; x < 9; x++)
    EXPECT_EQ(row[x], qvt::DibPixel(o.dib, x, 0)) << "x " << x;
  cb::Free(o);

  /* a repeat packet at the start of the second row makes it and the next four copies of the
     first; a repeat after a run shorter than the row keeps the previous row's other bytes */
  std::string rows = qvt::Bytes({0x03, 7, 8, 9, 0x00, 0x05, 0x82, 1, 0x00, 0x01});
  o = cb::LoadBytes(FMT_TypeIndexWPG, dir, Wpg(Bitmap1(3, 7, 8, rows) + kEnd));
  ASSERT_TRUE(o.ok) << o.boxText();
  static const uint32_t expect[7][3] = {{7, 8, 9}, {7, 8, 9}, {7, 8, 9}, {7, 8, 9}, {7, 8, 9}, {7, 8, 9}, {1, 1, 9}};
  for (int y = 0; y < 7; y++)
    for (int x = 0; x < 3; x++)
      EXPECT_EQ(expect[y][x], qvt::DibPixel(o.dib, x, y)) << "(" << x << "," << y << ")";
  cb::Free(o);
}

TEST(Wpg, WriterFilesAndRoundTrips)
{
  // The writer is expected to store the screen's resolution, so the test asks for it rather than
  // assuming a figure.
  HDC dc = GetDC(NULL);
  int ppiX = GetDeviceCaps(dc, LOGPIXELSX), ppiY = GetDeviceCaps(dc, LOGPIXELSY);
  ReleaseDC(NULL, dc);
  qvt::TempDir dir;
  std::vector<RGBQUAD> pal2 = {RGBQUAD{10, 20, 30, 0}, RGBQUAD{200, 210, 220, 0}};
  std::vector<RGBQUAD> pal3 = {RGBQUAD{1, 2, 3, 0}, RGBQUAD{40, 50, 60, 0}, RGBQUAD{250, 251, 252, 0}};
  HDIB one = qvt::MakeDib(13, 4, 1, pal2, [](int x, int y) { return (uint32_t)((x * y + x) % 3 == 0); });
  // Three pixels need two bytes at 4 bits, but the stored row has four, which this narrow image
  // makes visible.
  HDIB four = qvt::MakeDib(3, 5, 4, qvt::GreyPalette(16), [](int x, int y) { return (uint32_t)((x + 4 * y) % 16); });
  // Only three colours at 8 bits, so 253 entries of the written map have to be filled with black.
  // The 300-byte row is longer than one packet can hold.
  HDIB eight = qvt::MakeDib(300, 3, 8, pal3, [](int x, int y) { return (uint32_t)((x + y) % 3); });
  static const struct {
    const char *what;
    int image;
    int bits;
    // Bytes of one unpacked row as stored: 13 one-bit pixels take 2, and 300 bytes are split into
    // packets of 127, 127 and 46 (0x2E).
    DWORD rowBytes;
    std::vector<int> packets;   /* the count bytes of one stored row */
  } cases[] = {
    {"1 bit", 0, 1, 2, {2}},
    {"4 bits, 3 wide: rows of 4 bytes", 1, 4, 4, {4}},
    {"8 bits, 300-byte rows", 2, 8, 300, {0x7F, 0x7F, 0x2E}},
  };
  HDIB images[] = {one, four, eight};
  for (const auto &c : cases) {
    HDIB src = images[c.image];
    BITMAPINFOHEADER sbi = qvt::DibHeader(src);
    std::string path = dir.file("out.wpg");
    cb::Outcome s = cb::Save(FMT_TypeIndexWPG, path, src, 1, 1);
    ASSERT_TRUE(s.ok) << c.what << ": " << s.boxText();
    std::string f = qvt::ReadFileBytes(path);
    unsigned count = 1u << c.bits;
    // 24 is the 16-byte header plus a start record of 2 + 6 bytes. The map record has 8 bytes
    // before its colours: type, 0xFF, length word, first index and count. With 16 colours the
    // bitmap record starts at 24 + 8 + 48 = 80.
    size_t mapAt = 24, bmAt = mapAt + 8 + count * 3;
    // Six bytes of type and long length, then the 20 bytes of fields that Bitmap2 also builds.
    size_t rowsAt = bmAt + 6 + 20;
    ASSERT_GT(f.size(), rowsAt) << c.what;
    /* header and start record */
    EXPECT_EQ(Wpg("").substr(0, 16), f.substr(0, 16)) << c.what;
    EXPECT_EQ(qvt::Bytes({0x0F, 6, 1, 0}), f.substr(16, 4)) << c.what;
    // Sizes in the start record are in 1/1200 inch, rounded down: 300 pixels at 96 per inch give
    // 3750.
    EXPECT_EQ(sbi.biWidth * 1200u / ppiX, qvt::GetLe16(f, 20)) << c.what;
    EXPECT_EQ(sbi.biHeight * 1200u / ppiY, qvt::GetLe16(f, 22)) << c.what;
    /* colour map: the image's colours, black for the entries it lacks */
    EXPECT_EQ(qvt::Bytes({0x0E, 0xFF}), f.substr(mapAt, 2)) << c.what;
    EXPECT_EQ(count * 3 + 4, qvt::GetLe16(f, mapAt + 2)) << c.what;
    EXPECT_EQ(0u, qvt::GetLe16(f, mapAt + 4)) << c.what;
    EXPECT_EQ(count, qvt::GetLe16(f, mapAt + 6)) << c.what;
    std::vector<RGBQUAD> t = cb::Table(src);
    for (unsigned i = 0; i < count; i++) {
      RGBQUAD q = i < t.size() ? t[i] : RGBQUAD{0, 0, 0, 0};
      // The file stores red first while RGBQUAD stores blue first, so the bytes are named one by
      // one instead of compared as a block.
      if (qvt::Bytes({q.rgbRed, q.rgbGreen, q.rgbBlue}) != f.substr(mapAt + 8 + i * 3, 3)) {
        ADD_FAILURE() << c.what << ": colour map entry " << i << " of " << t.size() << " colours";
        break;
      }
    }
    /* bitmap record: its long length covers the fields and the rows up to the end record */
    EXPECT_EQ(0x14, (unsigned char)f[bmAt]) << c.what;
    // The high word carries the long-form flag in its top bit, which is masked off before the two
    // words are joined.
    unsigned long len = (unsigned long)(qvt::GetLe16(f, bmAt + 2) & 0x7FFF) << 16 | qvt::GetLe16(f, bmAt + 4);
    EXPECT_TRUE(qvt::GetLe16(f, bmAt + 2) & 0x8000) << c.what;
    // Ties the length to the real file size: the record must end exactly two bytes before the end,
    // where the end record starts.
    EXPECT_EQ(f.size() - 2, bmAt + 6 + len) << c.what;
    EXPECT_EQ(kEnd, f.substr(f.size() - 2)) << c.what;
    // The corner fields repeat the width and height of the start record, in the same 1/1200 inch
    // units.
    EXPECT_EQ(qvt::GetLe16(f, 22), qvt::GetLe16(f, bmAt + 6 + 4)) << c.what << ": lower-left y";
    EXPECT_EQ(qvt::GetLe16(f, 20), qvt::GetLe16(f, bmAt + 6 + 6)) << c.what << ": upper-right x";
    EXPECT_EQ((unsigned)sbi.biWidth, qvt::GetLe16(f, bmAt + 6 + 10)) << c.what;
    EXPECT_EQ((unsigned)sbi.biHeight, qvt::GetLe16(f, bmAt + 6 + 12)) << c.what;
    EXPECT_EQ((unsigned)c.bits, qvt::GetLe16(f, bmAt + 6 + 14)) << c.what;
    EXPECT_EQ((unsigned)ppiX, qvt::GetLe16(f, bmAt + 6 + 16)) << c.what;
    EXPECT_EQ((unsigned)ppiY, qvt::GetLe16(f, bmAt + 6 + 18)) << c.what;
    /* the first row's literal packets */
    size_t at = rowsAt;
    DWORD stored = 0;
    for (int n : c.packets) {
      EXPECT_EQ(n, (unsigned char)f[at]) << c.what << ": packet at " << at;
      stored += n;
      at += 1 + n;
    }
    EXPECT_EQ(c.rowBytes, stored) << c.what;
    // Literal packets make every row equally long, so the first row's size times the height has to
    // fill the record after its fields. For 8 bits that is 303 * 3 = 909 bytes.
    EXPECT_EQ(len - 20, (at - rowsAt) * sbi.biHeight) << c.what;

    cb::CheckReadBack(FMT_TypeIndexWPG, path, src, c.bits, c.what);
  }
  for (HDIB h : images)
    GlobalFree(h);
}

TEST(Wpg, WriterRefusalsAndFailedWrites)
{
  qvt::TempDir dir;
  HDIB four = qvt::MakeDib(20, 6, 4, qvt::GreyPalette(16), [](int x, int) { return (uint32_t)(x % 16); });
  HDIB rgb = qvt::MakeDib(4, 4, 24, {}, [](int x, int) { return (uint32_t)x; });
  /* 24 header and start, 56 colour map, 26 bitmap head, rows of 1 + 12 bytes, 2 end */
  static const cb::FailedSaveCase cases[] = {
    {"24 bits", 1, 1, ~0ull, "Unsupported WPG format"},
    {"header cut short", 0, 1, 10, "Cannot write file header, check disk space"},
    {"colour map cut short", 0, 1, 24 + 30, "Cannot write file, check disk space"},
    {"bitmap head cut short", 0, 1, 24 + 56 + 10, "Cannot write file, check disk space"},
    {"rows cut short", 0, 1, 24 + 56 + 26 + 13 * 3 + 5, "Cannot write file, check disk space"},
    {"end record cut short", 0, 1, 24 + 56 + 26 + 13 * 6 + 1, "Cannot write file, check disk space"},
    {"length not patched in", 0, 1, 24 + 56 + 26 + 13 * 6 + 2, "Cannot write file, check disk space"},
  };
  HDIB images[] = {four, rgb};
  cb::CheckFailedSaves(FMT_TypeIndexWPG, dir, cases, images);
  // Four bytes more, the two words of the length, are enough for the save to succeed, which shows
  // that the last case above fails on the patch alone.
  FMT_SetWriteLimit(24 + 56 + 26 + 13 * 6 + 2 + 4);
  cb::Outcome s = cb::Save(FMT_TypeIndexWPG, dir.file("fits.wpg"), four, 1, 1);
  // The limit is global to the writer, so it is lifted at once; left in place it would make later
  // saves fail.
  FMT_SetWriteLimit(~0ull);
  EXPECT_TRUE(s.ok) << s.boxText();
  GlobalFree(four);
  GlobalFree(rgb);
}

}  // namespace
