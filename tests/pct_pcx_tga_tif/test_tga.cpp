/* The TGA codec: ImageMagick's files, round trips, the run coding, damaged files. */
#include <gtest/gtest.h>
#include "qvt_support.h"
#include "codecs_support.h"
#include "qvglobals.h"
#include "fmt.h"
#include "fmtio.h"
#include "loadinfo.h"
#include "tga.h"

namespace {

using cta::DibHolder;

/* An 18-byte header and what follows */
static std::string Header(int mapType, int type, int first, int length, int entryBits, int w,
                          int h, int depth, int descriptor, int idLength = 0)
{
  // The fields add up to 18 bytes, with the image type at offset 2, the depth at 16 and the
  // descriptor at 17, where the tests look for them in written files.
  std::string s;
  s += (char)idLength;
  s += (char)mapType;
  s += (char)type;
  s += qvt::Le16(first);
  s += qvt::Le16(length);
  s += (char)entryBits;
  s += qvt::Le16(0);
  s += qvt::Le16(0);
  s += qvt::Le16(w);
  s += qvt::Le16(h);
  s += (char)depth;
  s += (char)descriptor;
  // The identification field sits between header and colour map, so a reader has to skip idLength
  // bytes to find what follows.
  s.append(idLength, 'i');
  return s;
}

// Runs through palette, grey, 16, 24 and 32-bit images, each raw and run-length coded, with rows
// stored bottom up and top down. The raw header is checked first, so a wrong fixture is not
// mistaken for a reader fault.
TEST(Tga, ImageMagickFiles)
{
  static const struct {
    const char *file;
    // Bit 0x20 of the descriptor means the top row comes first; the 0x08 on the 32-bit files
    // counts their alpha bits.
    int type, descriptor;   /* what the fixture must hold */
    int dibBits;
    // The 16-bit files keep only five bits per channel, so they cannot match the reference exactly
    // and use a looser comparison.
    cta::Match match;
  } cases[] = {
    {"tga_map8_none_b.tga", 1, 0x00, 8, cta::EXACT_RGB},
    {"tga_map8_none_t.tga", 1, 0x20, 8, cta::EXACT_RGB},
    {"tga_map8_rle_b.tga", 9, 0x00, 8, cta::EXACT_RGB},
    {"tga_map8_rle_t.tga", 9, 0x20, 8, cta::EXACT_RGB},
    {"tga_grey8_none_b.tga", 3, 0x00, 8, cta::EXACT_RGB},
    {"tga_grey8_none_t.tga", 3, 0x20, 8, cta::EXACT_RGB},
    {"tga_grey8_rle_b.tga", 11, 0x00, 8, cta::EXACT_RGB},
    {"tga_grey8_rle_t.tga", 11, 0x20, 8, cta::EXACT_RGB},
    {"tga_rgb16_none_b.tga", 2, 0x00, 24, cta::FIVE_BITS},
    {"tga_rgb16_none_t.tga", 2, 0x20, 24, cta::FIVE_BITS},
    {"tga_rgb16_rle_b.tga", 10, 0x00, 24, cta::FIVE_BITS},
    {"tga_rgb16_rle_t.tga", 10, 0x20, 24, cta::FIVE_BITS},
    {"tga_rgb24_none_b.tga", 2, 0x00, 24, cta::EXACT_RGB},
    {"tga_rgb24_none_t.tga", 2, 0x20, 24, cta::EXACT_RGB},
    {"tga_rgb24_rle_b.tga", 10, 0x00, 24, cta::EXACT_RGB},
    {"tga_rgb24_rle_t.tga", 10, 0x20, 24, cta::EXACT_RGB},
    {"tga_rgb32_none_b.tga", 2, 0x08, 32, cta::EXACT_RGBA},
    {"tga_rgb32_none_t.tga", 2, 0x28, 32, cta::EXACT_RGBA},
    {"tga_rgb32_rle_b.tga", 10, 0x08, 32, cta::EXACT_RGBA},
    {"tga_rgb32_rle_t.tga", 10, 0x28, 32, cta::EXACT_RGBA},
  };
  qvt::Recorder rec(ZRK_ERR_SetErrorMethod);
  for (const auto &c : cases) {
    std::string path = qvt::FixturePath(c.file);
    std::string bytes = qvt::ReadFileBytes(path);
    ASSERT_GE(bytes.size(), 18u) << c.file;
    // The cast matters where char is signed: a header byte from 0x80 up would otherwise compare as
    // negative.
    EXPECT_EQ(c.type, (BYTE)bytes[2]) << c.file << ": fixture type";
    EXPECT_EQ(c.descriptor, (BYTE)bytes[17]) << c.file << ": fixture descriptor";
    DibHolder dib;
    ASSERT_TRUE(TGA_Load(path.c_str(), &dib.h)) << c.file << ": " << rec.last();
    EXPECT_EQ(c.dibBits, qvt::DibHeader(dib.h).biBitCount) << c.file;
    EXPECT_EQ("", cta::CompareWithRgba(dib.h, qvt::ReadFileBytes(path + ".rgba"), 37, 23, c.match))
        << c.file;
    // The depth reported is the file's own, so a 16-bit file shows 16 although its bitmap has 24.
    EXPECT_EQ((BYTE)bytes[16], DIS_Info.bitsPerPixel) << c.file << ": depth shown";
    EXPECT_EQ(c.type == 3 || c.type == 11, DIS_Info.gray) << c.file;
    // The run-length types are the raw ones plus 8: 9, 10 and 11 for 1, 2 and 3.
    EXPECT_EQ(c.type > 8, DIS_Info.compressed) << c.file;
  }
  EXPECT_TRUE(rec.boxes.empty()) << rec.last();
}

/* A test image of the given depth: palette images take a table of distinct colours */
static HDIB TestImage(int w, int h, int bits)
{
  // Since 7 is odd, i * 7 modulo 256 differs for each of the 256 entries, so a wrong index always
  // shows as a wrong colour.
  std::vector<RGBQUAD> table;
  if (bits == 8)
    for (int i = 0; i < 256; i++)
      table.push_back(RGBQUAD{(BYTE)(i * 7), (BYTE)(255 - i), (BYTE)(i * 3 + 1), 0});
  // Columns 0 to 4 depend on y alone and form a run of five. Column 10 takes the value of column 9
  // and makes a pair.
  return qvt::MakeDib(w, h, bits, table, [bits](int x, int y) -> uint32_t {
    /* runs of equal pixels, pairs, and pixels that all differ, mixed along each row */
    int v = (x / 5) % 3 == 0 ? y : (x % 7 == 3 ? x - 1 : x) * 13 + y * 3;
    if (bits == 8)
      return (uint32_t)v & 0xFF;
    uint32_t c = ((uint32_t)(v * 37) & 0xFF) << 16 | ((uint32_t)(v * 11 + 5) & 0xFF) << 8 | ((uint32_t)v & 0xFF);
    // Alpha moves by 9 per column, so neighbouring 32-bit pixels differ even where their colours
    // are equal.
    return bits == 32 ? c | ((uint32_t)(x * 9 + y) & 0xFF) << 24 : c;
  });
}

// Saves in each form the writer offers, checks the header bytes and compares the reloaded colours.
// Widths 130 and 301 go beyond the 128 pixels one packet can hold; 1 to 3 cover the shortest rows.
TEST(Tga, RoundTrips)
{
  static const struct {
    const char *what;
    int dibBits, colour, compressed, bits;
    // Grey saves are expected to carry a colour map as well. The test table is not a grey ramp, so
    // its colours come back only through that map.
    int type, depth, mapType;   /* what the file must hold */
  } cases[] = {
    {"8-bit colour", 8, 1, 0, 8, 1, 8, 1},
    {"8-bit colour, run-length", 8, 1, 1, 8, 9, 8, 1},
    {"8-bit grey", 8, 0, 0, 8, 3, 8, 1},
    {"8-bit grey, run-length", 8, 0, 1, 8, 11, 8, 1},
    {"16-bit", 24, 1, 0, 16, 2, 16, 0},
    {"16-bit, run-length", 24, 1, 1, 16, 10, 16, 0},
    {"24-bit", 24, 1, 0, 24, 2, 24, 0},
    {"24-bit, run-length", 24, 1, 1, 24, 10, 24, 0},
    {"32-bit", 32, 1, 0, 32, 2, 32, 0},
    {"32-bit, run-length", 32, 1, 1, 32, 10, 32, 0},
  };
  qvt::TempDir dir;
  qvt::Recorder rec(ZRK_ERR_SetErrorMethod);
  for (const auto &c : cases) {
    for (int w : {1, 2, 3, 130, 301}) {
      DibHolder src, back;
      src.h = TestImage(w, 9, c.dibBits);
      std::string path = dir.file("rt.tga");
      ASSERT_TRUE(TGA_Save(path.c_str(), src.h, (WORD)c.colour, (WORD)c.compressed, (WORD)c.bits))
          << c.what << " width " << w << ": " << rec.last();
      std::string bytes = qvt::ReadFileBytes(path);
      ASSERT_GE(bytes.size(), 18u);
      EXPECT_EQ(c.type, (BYTE)bytes[2]) << c.what;
      EXPECT_EQ(c.depth, (BYTE)bytes[16]) << c.what;
      EXPECT_EQ(c.mapType, (BYTE)bytes[1]) << c.what;
      // A zero descriptor means rows from the bottom up and no attribute bits, even for the 32-bit
      // files.
      EXPECT_EQ(0, (BYTE)bytes[17]) << c.what << ": descriptor";
      ASSERT_TRUE(TGA_Load(path.c_str(), &back.h)) << c.what << " width " << w << ": " << rec.last();
      // Pixels of 16 bits have no bitmap depth of their own here and come back as 24.
      ASSERT_EQ(c.depth == 16 ? 24 : c.dibBits, qvt::DibHeader(back.h).biBitCount) << c.what;
      int bad = 0;
      for (int y = 0; y < 9 && !bad; y++)
        for (int x = 0; x < w && !bad; x++) {
          // Saving at 16 bits drops the low three bits of each channel, so 0x2F comes back as
          // 0x28; the mask applies the same loss to the expected colour.
          uint32_t want = qvt::DibColour(src.h, x, y), got = qvt::DibColour(back.h, x, y);
          if (c.depth == 16)
            want &= 0xFFF8F8F8u;
          if (want != got) {
            bad = 1;
            ADD_FAILURE() << c.what << " width " << w << ": pixel (" << x << ", " << y << ") "
                          << std::hex << got << ", expected " << want;
          }
        }
    }
  }
  EXPECT_TRUE(rec.boxes.empty()) << rec.last();
}

// Loads a row of hand-made 16-bit words, checks the channels, then saves them raw and run-length
// coded to see that nothing more is lost.
TEST(Tga, SixteenBitWordsComeBack)
{
  /* words with bit 15 set and clear: loading gives channels x 8, saving at 16 bits gives the
     same words with bit 15 clear */
  static const WORD words[] = {0x0000, 0x7FFF, 0x8000, 0xFFFF, 0x001F, 0x03E0, 0x7C00, 0x94A5};
  const int n = sizeof(words) / sizeof(words[0]);
  // With one row only, the row order in the descriptor has no effect.
  std::string file = Header(0, 2, 0, 0, 0, n, 1, 16, 0);
  for (WORD w : words)
    file += qvt::Le16(w);
  qvt::TempDir dir;
  qvt::Recorder rec(ZRK_ERR_SetErrorMethod);
  ASSERT_TRUE(qvt::WriteFileBytes(dir.file("in.tga"), file));
  DibHolder dib;
  ASSERT_TRUE(TGA_Load(dir.file("in.tga").c_str(), &dib.h)) << rec.last();
  EXPECT_EQ(16, DIS_Info.bitsPerPixel);
  for (int i = 0; i < n; i++) {
    uint32_t c = qvt::DibColour(dib.h, i, 0);
    // Each 5-bit field is moved to the top of its byte. 0x94A5 has bit 15 set and 5 in each field,
    // so each channel is 40 and the pixel is 0xFF282828.
    uint32_t want = 0xFF000000u | ((words[i] >> 10) & 0x1F) << 19 | ((words[i] >> 5) & 0x1F) << 11 |
                    (words[i] & 0x1F) << 3;
    EXPECT_EQ(want, c) << "word " << std::hex << words[i];
  }
  // The raw file is compared word by word. For the run-length file only the reloaded colours
  // count, which leaves the choice of packets to the encoder tests.
  for (int compressed = 0; compressed < 2; compressed++) {
    ASSERT_TRUE(TGA_Save(dir.file("out.tga").c_str(), dib.h, 1, (WORD)compressed, 16)) << rec.last();
    std::string out = qvt::ReadFileBytes(dir.file("out.tga"));
    if (!compressed) {
      // Eight words after an 18-byte header make 34 bytes, so the writer may add neither a colour
      // map nor anything after the pixels.
      ASSERT_EQ(18u + 2 * n, out.size());
      for (int i = 0; i < n; i++)
        EXPECT_EQ(words[i] & 0x7FFF, FMT_LE16((const BYTE *)out.data() + 18 + 2 * i)) << "word " << i;
    } else {
      DibHolder back;
      ASSERT_TRUE(TGA_Load(dir.file("out.tga").c_str(), &back.h)) << rec.last();
      for (int i = 0; i < n; i++)
        EXPECT_EQ(qvt::DibColour(dib.h, i, 0), qvt::DibColour(back.h, i, 0)) << "run-length, pixel " << i;
    }
  }
}

// Calls the row encoder directly and turns its output back into readable text. In these cases a
// pair inside the row becomes a run, but a pair that ends the row is stored raw: AABB gives 81A
// 01BB.
TEST(Tga, RunCoding)
{
  static const struct {
    const char *pixels;   /* one letter per 8-bit pixel */
    const char *coded;    /* headers in hex, pixels as letters */
  } cases[] = {
    {"AAABC", "82A01BC"},
    {"ABCDDD", "02ABC82D"},
    {"ABCDD", "02ABC01DD"},
    {"A", "00A"},
    {"AB", "01AB"},
    {"AA", "01AA"},
    {"AAA", "82A"},
    {"ABAB", "03ABAB"},
    {"ABBA", "00A81B00A"},
    {"AABB", "81A01BB"},
    {"AABBB", "81A82B"},
  };
  for (const auto &c : cases) {
    std::string in = c.pixels;
    BYTE out[64];
    // The two sizes are the bytes per pixel read and written; they are the same here, while the
    // 16-bit check below reads 3 and writes 2.
    DWORD n = TGA_EncodeRow((const BYTE *)in.data(), (int)in.size(), 1, 1, out);
    std::string got;
    char hex[4];
    for (DWORD i = 0; i < n;) {
      BYTE hdr = out[i++];
      snprintf(hex, sizeof(hex), "%02X", hdr);
      got += hex;
      // The low seven bits hold the count less one, so 0x82 stands for three pixels.
      int count = (hdr & 0x7F) + 1;
      // With the top bit set, one stored pixel is repeated; otherwise all the counted pixels
      // follow. Stepping by this number brings i to the next packet header.
      int pix = hdr & 0x80 ? 1 : count;
      got.append((const char *)out + i, pix);
      i += pix;
    }
    EXPECT_EQ(c.coded, got) << c.pixels;
  }

  /* 130 equal pixels: a run of 128, then the two left as a raw packet */
  std::string in(130, 'Q');
  BYTE out[400];
  DWORD n = TGA_EncodeRow((const BYTE *)in.data(), 130, 1, 1, out);
  // The bytes are FF Q, then 01 Q Q: two for the run and three for the raw packet.
  ASSERT_EQ(5u, n);
  EXPECT_EQ(0xFF, out[0]);
  EXPECT_EQ(0x01, out[2]);

  /* pixels are compared as image pixels: a colour that packs to the same 16-bit word as the
     run after it stays a pixel of its own */
  const BYTE px[] = {0x10, 0x20, 0x30, 0x11, 0x21, 0x31, 0x11, 0x21, 0x31, 0x11, 0x21, 0x31};
  // All four pixels pack to the same word, since 0x10 and 0x11 both give 2 after the shift by 3.
  // Comparing packed words would give one run of four in 3 bytes; comparing image pixels gives a
  // single and a run of three in 6.
  n = TGA_EncodeRow(px, 4, 3, 2, out);
  ASSERT_EQ(6u, n);
  EXPECT_EQ(0x00, out[0]);
  EXPECT_EQ(0x82, out[3]);
  EXPECT_EQ((0x30 >> 3) << 10 | (0x20 >> 3) << 5 | (0x10 >> 3), FMT_LE16(out + 1));
}

// Builds files with maps of each entry size, some starting at index 10, and checks the whole
// loaded table as well as the first pixel of each row.
TEST(Tga, ColourMaps)
{
  static const struct {
    const char *what;
    int type, first, length, entryBits;
    int descriptor;
  } cases[] = {
    {"24-bit entries from index 10", 1, 10, 20, 24, 0},
    {"32-bit entries from index 10", 1, 10, 20, 32, 0},
    {"16-bit entries from index 10", 1, 10, 20, 16, 0},
    {"15-bit entries from index 10", 1, 10, 20, 15, 0},
    {"whole map, run-length rows", 9, 0, 256, 24, 0},
    {"top-left with attribute bits", 1, 10, 20, 24, 0x28},
    {"grey type with a map", 3, 10, 20, 24, 0x20},
    {"grey run-length type with a map", 11, 0, 256, 16, 0},
  };
  qvt::Recorder rec(ZRK_ERR_SetErrorMethod);
  for (const auto &c : cases) {
    const int w = 6, h = 2;
    std::string file = Header(1, c.type, c.first, c.length, c.entryBits, w, h, 8, c.descriptor);
    // Entries outside the file's range stay black here, so the comparison also checks that the
    // reader leaves none of them undefined.
    std::vector<RGBQUAD> want(256, RGBQUAD{0, 0, 0, 0});
    for (int i = 0; i < c.length; i++) {
      int k = c.first + i;
      BYTE r = (BYTE)(k * 8), g = (BYTE)(255 - k * 8), b = (BYTE)((k * 40) & 0xF8);
      if (c.entryBits <= 16) {
        // Bit 15 is set on every other entry; since it does not appear in the expected colour, a
        // reader that mixes it into red fails.
        file += qvt::Le16((r >> 3) << 10 | (g >> 3) << 5 | (b >> 3) | (i & 1) << 15);
        // With five bits per channel the low three are lost. Green is affected: 255 - 80 = 175
        // comes back as 168.
        want[k] = RGBQUAD{(BYTE)(b & 0xF8), (BYTE)(g & 0xF8), (BYTE)(r & 0xF8), 0};
      } else {
        file += (char)b;
        file += (char)g;
        file += (char)r;
        // The fourth byte of a 32-bit entry is filled with a value that must not reach the
        // colours. If the reader failed to step over it, the following entries would shift.
        if (c.entryBits == 32)
          file += '\x77';
        want[k] = RGBQUAD{b, g, r, 0};
      }
    }
    /* rows: index = first + (x + 3y) */
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++) {
        if (c.type > 8)
          file += '\0';   /* a raw packet of one pixel */
        // Pixel values count from 0 and not from the map's first entry. The largest offset is 5 +
        // 3 = 8, well inside the shortest map of 20 entries.
        file += (char)(c.first + x + 3 * y);
      }
    DibHolder dib;
    ASSERT_TRUE(cta::LoadBytes(TGA_LoadFromCursor, file, &dib.h)) << c.what << ": " << rec.last();
    BITMAPINFOHEADER bi = qvt::DibHeader(dib.h);
    EXPECT_EQ(8, bi.biBitCount) << c.what;
    // A map takes precedence over the type: the grey types 3 and 11 are reported as colour when
    // the file brings its own table.
    EXPECT_EQ(0, DIS_Info.gray) << c.what << ": read as colour-mapped";
    const BYTE *block = (const BYTE *)GlobalLock(dib.h);
    const RGBQUAD *table = (const RGBQUAD *)(block + 40);
    // Three bytes are compared, so the unused fourth byte of a table entry may hold anything.
    for (int i = 0; i < 256; i++)
      if (memcmp(&table[i], &want[i], 3) != 0) {
        ADD_FAILURE() << c.what << ": entry " << i << " is " << (int)table[i].rgbRed << ","
                      << (int)table[i].rgbGreen << "," << (int)table[i].rgbBlue;
        break;
      }
    GlobalUnlock(dib.h);
    bool top = (c.descriptor & 0x20) != 0;
    for (int y = 0; y < h; y++) {
      // Without bit 0x20 the first row in the file is the bottom one: for y = 0 of two rows the
      // expected colours come from file row 1.
      int fileRow = top ? y : h - 1 - y;
      RGBQUAD q = want[c.first + 0 + 3 * fileRow];
      EXPECT_EQ(0xFF000000u | q.rgbRed << 16 | q.rgbGreen << 8 | q.rgbBlue, qvt::DibColour(dib.h, 0, y))
          << c.what << ": row " << y;
    }
  }
  EXPECT_TRUE(rec.boxes.empty()) << rec.last();

  /* a grey image without a map gets the grey ramp */
  std::string grey = Header(0, 3, 0, 0, 0, 256, 1, 8, 0);
  // Pixel x holds the value x, so the colour read at column i is entry i of the ramp.
  for (int i = 0; i < 256; i++)
    grey += (char)i;
  DibHolder dib;
  ASSERT_TRUE(cta::LoadBytes(TGA_LoadFromCursor, grey, &dib.h));
  // Steps of 51 sample six levels and end exactly on 255.
  for (int i = 0; i < 256; i += 51)
    EXPECT_EQ(0xFF000000u | i * 0x010101u, qvt::DibColour(dib.h, i, 0)) << "grey " << i;
  EXPECT_EQ(1, DIS_Info.gray);
}

// Packets may run over the end of a row. The same picture coded both ways must load alike, and a
// packet that runs over the end of the image leads to a question.
TEST(Tga, PacketsCrossingRows)
{
  /* the same 3x3 24-bit image coded with packets split at the row ends, and with runs and raw
     packets that carry on into the next rows */
  auto px = [](std::string &s, int v) {
    // Writes one pixel in file order, blue, green, red. The value 10 becomes 0A 0B 0C and is read
    // back as 0xFF0C0B0A.
    s += (char)v;
    s += (char)(v + 1);
    s += (char)(v + 2);
  };
  // Top-down order makes the file order the picture order, so rows can be written as they are
  // seen.
  std::string split = Header(0, 10, 0, 0, 0, 3, 3, 24, 0x20);
  std::string carried = split;
  /* rows: A A A / A A B / C D D */
  split += '\x82'; px(split, 10);
  split += '\x81'; px(split, 10); split += '\x00'; px(split, 20);
  split += '\x00'; px(split, 30); split += '\x81'; px(split, 40);
  carried += '\x84'; px(carried, 10);                                   /* 5 x A over two rows */
  carried += '\x01'; px(carried, 20); px(carried, 30);                  /* B, C over the row end */
  carried += '\x81'; px(carried, 40);
  qvt::Recorder rec(ZRK_ERR_SetErrorMethod);
  DibHolder a, b;
  ASSERT_TRUE(cta::LoadBytes(TGA_LoadFromCursor, split, &a.h)) << rec.last();
  ASSERT_TRUE(cta::LoadBytes(TGA_LoadFromCursor, carried, &b.h)) << rec.last();
  for (int y = 0; y < 3; y++)
    for (int x = 0; x < 3; x++)
      EXPECT_EQ(qvt::DibColour(a.h, x, y), qvt::DibColour(b.h, x, y)) << "pixel " << x << "," << y;
  // Fixed values are checked too, because two loads that are wrong in the same way would still
  // agree. The three pixels are A at the end of row 0, B at the end of row 1 and C at the start of
  // row 2.
  EXPECT_EQ(0xFF0C0B0Au, qvt::DibColour(b.h, 2, 0));
  EXPECT_EQ(0xFF161514u, qvt::DibColour(b.h, 2, 1));
  EXPECT_EQ(0xFF201F1Eu, qvt::DibColour(b.h, 0, 2));
  EXPECT_TRUE(rec.boxes.empty()) << rec.last();

  /* a last packet longer than the pixels left: the user is asked whether to go on */
  std::string over = Header(0, 10, 0, 0, 0, 3, 1, 24, 0);
  // A run of six pixels for an image that has only three.
  over += '\x85';
  px(over, 50);
  static const struct {
    int answer;
    BOOL loaded;
  } answers[] = {{IDYES, TRUE}, {IDNO, FALSE}};
  for (const auto &c : answers) {
    rec.clear();
    rec.answer = c.answer;
    DibHolder dib;
    EXPECT_EQ(c.loaded, cta::LoadBytes(TGA_LoadFromCursor, over, &dib.h)) << "answer " << c.answer;
    // After No the handle must be NULL; after Yes the image is kept.
    EXPECT_EQ(c.loaded, dib.h != NULL);
    ASSERT_EQ(1u, rec.boxes.size()) << "answer " << c.answer;
    EXPECT_EQ("Possible errors encountered while reading\nfile, Continue loading this file?",
              rec.boxes[0].text);
    EXPECT_EQ("Warning", rec.boxes[0].caption);
  }
}

// Lists broken headers, maps and data with the message each must give. Where the header is at
// fault, the rest of the file is mostly long enough that missing data cannot be the reason.
TEST(Tga, DamagedFiles)
{
  const std::string incomplete = "Incomplete TGA file, cannot load";
  const std::string badHeader = "Illegal TGA File -- Bad Header";
  const std::string bigMap = "Too many entries in Targa colormap, not supported";
  // The image needs 48 bytes, and the case that uses this header supplies 47.
  std::string rgb4x4 = Header(0, 2, 0, 0, 0, 4, 4, 24, 0);
  // A map from 200 with 100 entries would end at 300, past the 256 an 8-bit pixel can reach.
  // Strings with zero bytes inside are given with their length, since they would otherwise end at
  // the first zero. At 65535 x 65535 and 32 bits the pixels would take about 17 billion bytes,
  // more than a 32-bit size can hold.
  static const struct {
    const char *what;
    std::string bytes;
    std::string message;
  } cases[] = {
    {"empty file", "", incomplete},
    {"short header", Header(0, 2, 0, 0, 0, 4, 4, 24, 0).substr(0, 10), incomplete},
    {"64-bit pixels", Header(0, 2, 0, 0, 0, 4, 4, 64, 0) + std::string(128, 0), "64-bit Targa files not supported"},
    {"8-bit pixels, 300 map entries", Header(1, 1, 0, 300, 24, 4, 4, 8, 0) + std::string(916, 0), bigMap},
    {"map from 200, 100 entries", Header(1, 1, 200, 100, 24, 4, 4, 8, 0) + std::string(316, 0), bigMap},
    {"grey with a map from 200, 100 entries", Header(1, 3, 200, 100, 24, 4, 4, 8, 0) + std::string(316, 0), bigMap},
    {"12-bit pixels with a map", Header(1, 2, 0, 2, 24, 4, 4, 12, 0) + std::string(64, 0), badHeader},
    {"12-bit pixels without a map", Header(0, 2, 0, 0, 0, 4, 4, 12, 0) + std::string(64, 0), badHeader},
    {"colour-mapped 16-bit pixels", Header(1, 1, 0, 2, 24, 4, 4, 16, 0) + std::string(64, 0), badHeader},
    {"8-bit map entries", Header(1, 1, 0, 4, 8, 4, 4, 8, 0) + std::string(64, 0), badHeader},
    {"40-bit map entries", Header(1, 1, 0, 4, 40, 4, 4, 8, 0) + std::string(64, 0), badHeader},
    {"image type 5", Header(0, 5, 0, 0, 0, 4, 4, 8, 0) + std::string(64, 0), badHeader},
    {"no image type", Header(0, 0, 0, 0, 0, 4, 4, 8, 0) + std::string(64, 0), badHeader},
    {"width 0", Header(0, 2, 0, 0, 0, 0, 4, 24, 0) + std::string(64, 0), badHeader},
    {"height 0", Header(0, 2, 0, 0, 0, 4, 0, 24, 0) + std::string(64, 0), badHeader},
    {"raw rows cut short", rgb4x4 + std::string(47, 0), incomplete},
    {"map cut short", Header(1, 1, 0, 256, 24, 1, 1, 8, 0) + std::string(700, 0), incomplete},
    {"identification field past the end", Header(0, 3, 0, 0, 0, 1, 1, 8, 0, 0).replace(0, 1, 1, '\xff') + "x", incomplete},
    {"run-length rows cut short", Header(0, 10, 0, 0, 0, 4, 4, 24, 0) + std::string("\x00\x01\x02\x03\x80\x01\x02\x03", 8), incomplete},
    {"run-length header at the end", Header(0, 10, 0, 0, 0, 4, 1, 24, 0) + std::string("\x80\x01\x02\x03", 4), incomplete},
    {"65535 x 65535 raw from a few bytes", Header(0, 2, 0, 0, 0, 65535, 65535, 32, 0) + std::string(4000, 0), incomplete},
    {"65535 x 65535 run-length from a few bytes", Header(0, 10, 0, 0, 0, 65535, 65535, 32, 0) + std::string(4000, '\xff'), incomplete},
  };
  qvt::TempDir dir;
  // Each case goes through both the cursor loader and the file loader, and the message must be the
  // same.
  for (const auto &c : cases)
    cta::CheckDamaged(c.what, c.bytes, TGA_LoadFromCursor, TGA_Load, dir, "bad.tga",
                      [&](const qvt::Box &box, const char *how) {
                        EXPECT_EQ(c.message, box.text) << c.what << how;
                      });
  /* a file that cannot be opened fails without a message */
  qvt::Recorder rec(ZRK_ERR_SetErrorMethod);
  DibHolder dib;
  // The difference from the empty file above matters: that one opens and is reported as
  // incomplete, while this one never opens.
  EXPECT_FALSE(TGA_Load(dir.file("missing.tga").c_str(), &dib.h));
  EXPECT_TRUE(rec.boxes.empty()) << rec.last();
}

// Covers refused depths, a disk that fills at different points and a path that cannot be created.
// Each must give one message, and the first two must leave no file behind.
TEST(Tga, WriterFailures)
{
  qvt::TempDir dir;
  qvt::Recorder rec(ZRK_ERR_SetErrorMethod);
  std::string path = dir.file("out.tga");

  /* depths the format does not take: refused before a file exists */
  static const struct {
    int bits;
    const char *message;
  } refused[] = {{1, "Cannot save monochrome TGA files"}, {4, "Cannot save 16-color TGA files"}};
  for (const auto &c : refused) {
    rec.clear();
    DibHolder dib;
    // The table has exactly as many greys as the depth allows, 2 or 16, and the pixels use only
    // the first two.
    dib.h = qvt::MakeDib(8, 8, c.bits, qvt::GreyPalette(1 << c.bits), [](int x, int) { return (uint32_t)x & 1; });
    EXPECT_FALSE(TGA_Save(path.c_str(), dib.h, 1, 0, (WORD)c.bits)) << c.bits;
    ASSERT_EQ(1u, rec.boxes.size()) << c.bits;
    EXPECT_EQ(c.message, rec.boxes[0].text);
    EXPECT_FALSE(qvt::FileExists(path)) << c.bits;
  }

  /* the disk fills at every stage of the file; the buffered file writes 16 KB at a time, so
     the failure shows at the flush that crosses the limit */
  static const struct {
    const char *what;
    int bits, compressed;
    // In an 8-bit file the map runs from byte 18 to 786, so 10 stops inside the header and 300
    // inside the map. The last case allows for all 90000 bytes of pixels but not for the 18 of the
    // header, so only the end of the file fails to fit.
    unsigned long long limit;
  } full[] = {
    {"no room at all", 24, 0, 0},
    {"room for part of the header", 8, 0, 10},
    {"room for part of the map", 8, 0, 300},
    {"room for less than one buffer", 24, 0, 16000},
    {"room for some buffers of rows", 24, 0, 70000},
    {"room for some buffers of run-length rows", 24, 1, 20000},
    {"no room for the last flush", 24, 0, 200 * 150 * 3},
  };
  for (const auto &c : full) {
    rec.clear();
    DibHolder dib;
    dib.h = TestImage(200, 150, c.bits);
    // The limit applies to all later writes, so it is lifted right after the save and before any
    // check can end the test early.
    FMT_SetWriteLimit(c.limit);
    BOOL ok = TGA_Save(path.c_str(), dib.h, 1, (WORD)c.compressed, (WORD)c.bits);
    FMT_SetWriteLimit(~0ull);
    EXPECT_FALSE(ok) << c.what;
    ASSERT_EQ(1u, rec.boxes.size()) << c.what;
    EXPECT_EQ("Cannot write file to disk, check disk space", rec.boxes[0].text) << c.what;
    EXPECT_FALSE(qvt::FileExists(path)) << c.what << ": the partly written file is removed";
  }

  /* a file that cannot be created */
  rec.clear();
  DibHolder dib;
  dib.h = TestImage(4, 4, 24);
  // The folder is missing, so creation fails and the message speaks of opening the file, not of
  // writing it.
  EXPECT_FALSE(TGA_Save(dir.file("no\\such\\folder.tga").c_str(), dib.h, 1, 0, 24));
  ASSERT_EQ(1u, rec.boxes.size());
  EXPECT_EQ("Cannot open output file, check disk space", rec.boxes[0].text);
}

}  // namespace
