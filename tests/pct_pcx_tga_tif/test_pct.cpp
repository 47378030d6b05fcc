/* The PICT reader: ImageMagick's pictures, pictures built here opcode by opcode, and damaged
   ones, each failing with its plain message box. */
#include <gtest/gtest.h>
#include "qvt_support.h"
#include "codecs_support.h"
#include "qvglobals.h"
#include "fmt.h"
#include "fmtio.h"
#include "loadinfo.h"
#include "pct.h"
#include <algorithm>
#include <array>

namespace {

using cta::DibHolder;

/* A picture built opcode by opcode. Version-2 opcodes start at even offsets from the picture
   start; op() pads before each. */
struct Pict {
  std::string s;
  // Offset of the picture itself: 512 behind the header, or 0 without one. Padding is judged from
  // here and not from the start of the file.
  size_t start;
  int version;
  Pict(int v, int frameW, int frameH, bool header = true) : version(v)
  {
    if (header)
      s.assign(512, '\0');
    start = s.size();
    // A size word of 0 and the frame as top, left, bottom, right: 10 bytes, so the version opcode
    // lies at start + 10. DamagedPictures patches bytes by that offset, so a change here moves its
    // targets.
    s += qvt::Be16(0);
    s += qvt::Be16(0);
    s += qvt::Be16(0);
    s += qvt::Be16((unsigned)frameH);
    s += qvt::Be16((unsigned)frameW);
    if (v == 2) {
      // The word 0x0011 and the word 0x02FF, with the length given because the first byte is zero.
      // The 0x0C00 opcode that follows carries 24 bytes of data.
      s += std::string("\x00\x11\x02\xff", 4);
      op(0x0C00);
      s.append(24, '\0');
    } else {
      s += std::string("\x11\x01", 2);
    }
  }
  // Appends an opcode, as a 16-bit word in version 2 and as one byte in version 1. After the
  // 7-byte comment in BuiltPictures the length is odd, so the next opcode gets a zero byte in
  // front.
  Pict &op(unsigned code)
  {
    if (version == 2) {
      if ((s.size() - start) & 1)
        s += '\0';
      s += qvt::Be16(code);
    } else {
      s += (char)code;
    }
    return *this;
  }
  Pict &raw(const std::string &b)
  {
    s += b;
    return *this;
  }
  // Returns a copy, which outlives a temporary Pict. The closing opcode stays in s, so a second
  // call would add another.
  std::string end()
  {
    op(0xFF);
    return s;
  }
};

// Takes width and height but writes top, left, bottom, right, so the height goes before the width.
// Negative sizes go through the cast, which the negative-height case relies on.
static std::string Rect(int w, int h)
{
  std::string r;
  r += qvt::Be16(0);
  r += qvt::Be16(0);
  r += qvt::Be16((unsigned)h);
  r += qvt::Be16((unsigned)w);
  return r;
}

/* One row as PackBits literal packets, with its byte count in front */
static std::string PackedRow(const std::string &bytes, int rowLength)
{
  std::string coded;
  // A literal packet holds 1 to 128 bytes behind a byte of the length less one. Twelve bytes
  // become 0x0B and the data, 13 in all, so the row starts with the count 0x0D.
  for (size_t i = 0; i < bytes.size(); i += 128) {
    size_t n = std::min<size_t>(128, bytes.size() - i);
    coded += (char)(n - 1);
    coded += bytes.substr(i, n);
  }
  std::string out;
  // The width of the count follows the declared row length, not the coded size: one byte up to
  // 250, two bytes from 251.
  if (rowLength < 251)
    out += (char)coded.size();
  else
    out += qvt::Be16((unsigned)coded.size());
  return out + coded;
}

/* The data of a pixel-map opcode after the opcode itself */
struct PixMap {
  // The tests fill these by position, so their order matters: {40, 4, 2, 4, 32, 3} is 40 bytes a
  // row, 4 x 2 pixels, pack type 4, 32 bits and 3 components.
  int rowLength, w, h, packType = 0, pixelSize = 8, components = 1;
  std::vector<uint32_t> table;   /* 0xRRGGBB, entry i at value i */
  // Adds ten bytes between the transfer mode and the rows, as the opcodes with the low bit set,
  // such as 0x9B, expect.
  bool mask = false;
  bool flagBit = true;           /* 0x8000 on rowBytes */
  std::string body(const std::string &rows) const
  {
    std::string s;
    s += qvt::Be16((unsigned)rowLength | (flagBit ? 0x8000u : 0));
    s += Rect(w, h);
    s += qvt::Be16(0);
    s += qvt::Be16((unsigned)packType);
    s += qvt::Be32(0);
    s.append(8, '\0');
    s += qvt::Be16(pixelSize == 32 ? 16 : 0);
    s += qvt::Be16((unsigned)pixelSize);
    s += qvt::Be16((unsigned)components);
    s += qvt::Be16(pixelSize == 32 ? 8 : (unsigned)pixelSize);
    s += qvt::Be32(0);
    s += qvt::Be32(0);
    s += qvt::Be32(0);
    if (pixelSize < 16) {
      s += qvt::Be32(0);
      s += qvt::Be16(0);
      // The count is stored less one, so the five entries of kTable give 4; a table for pixels
      // below 16 bits must not be empty.
      s += qvt::Be16((unsigned)table.size() - 1);
      for (size_t i = 0; i < table.size(); i++) {
        s += qvt::Be16((unsigned)i);
        // Levels are 16 bits wide; times 257 puts the same byte in both halves, so 0x10 becomes
        // 0x1010 and the reader's high byte gives back the exact colour.
        s += qvt::Be16(((table[i] >> 16) & 0xFF) * 257);
        s += qvt::Be16(((table[i] >> 8) & 0xFF) * 257);
        s += qvt::Be16((table[i] & 0xFF) * 257);
      }
    }
    s += Rect(w, h);
    s += Rect(w, h);
    s += qvt::Be16(0);
    if (mask)
      s.append(10, '\0');
    return s + rows;
  }
};

/* Rows of an 8-bit pixel map: value = (x + y) % n, packed */
static std::string IndexRows(int w, int h, int rowLength, int n)
{
  std::string rows;
  for (int y = 0; y < h; y++) {
    std::string r;
    // Columns past w are zero padding up to the row length. With w 6, row length 8 and n 5, row 1
    // is 1 2 3 4 0 1 0 0 before packing.
    for (int x = 0; x < rowLength; x++)
      r += (char)(x < w ? (x + y) % n : 0);
    rows += PackedRow(r, rowLength);
  }
  return rows;
}

static const std::vector<uint32_t> kTable = {0x102030, 0xFF0000, 0x00FF00, 0x0000FF, 0x808080};

TEST(Pct, ImageMagickPictures)
{
  /* the colour tables hold 16-bit levels: the reader keeps their high bytes, ImageMagick's
     reading rounds them its own way */
  static const struct {
    const char *file;
    int w, h;
    cta::Match match;
  } cases[] = {
    {"pct_pal8.pct", 37, 23, cta::NEAR_RGB},
    {"pct_rgb.pct", 37, 23, cta::EXACT_RGB},
    {"pct_rgba.pct", 37, 23, cta::EXACT_RGB},
    {"pct_pal8wide.pct", 300, 20, cta::NEAR_RGB},
    {"pct_rgbwide.pct", 300, 20, cta::EXACT_RGB},
  };
  qvt::Recorder rec(ZRK_ERR_SetErrorMethod);
  for (const auto &c : cases) {
    std::string path = qvt::FixturePath(c.file);
    DibHolder dib;
    ASSERT_TRUE(PCT_Load(path.c_str(), &dib.h)) << c.file << ": " << rec.last();
    EXPECT_EQ(24, qvt::DibHeader(dib.h).biBitCount) << c.file;
    EXPECT_EQ("", cta::CompareWithRgba(dib.h, qvt::ReadFileBytes(path + ".rgba"), c.w, c.h, c.match))
        << c.file;
    EXPECT_EQ(2, DIS_Info.version) << c.file;
    EXPECT_EQ(0, DIS_Info.extra) << c.file;
  }
  EXPECT_TRUE(rec.boxes.empty()) << rec.last();
}

TEST(Pct, BuiltPictures)
{
  /* a version-1 bitmap, packed and not: 1 is black, 0 white */
  std::string bitmapRows, plainRows;
  for (int y = 0; y < 3; y++) {
    // Shifting moves the pattern one pixel right per row: 0xA0, 0x50, 0x28. The last sets columns
    // 2 and 4, so (2, 2) is black and (3, 2) white. The 0xFF byte makes columns 8 and 9 black.
    std::string r = {(char)(0xA0 >> y), '\xff'};
    bitmapRows += PackedRow(r, 2);
    plainRows += r;
  }
  auto bitmap = [](unsigned op, const std::string &rows) {
    std::string b;
    b += qvt::Be16(2);   /* rowBytes */
    b += Rect(10, 3) + Rect(10, 3) + Rect(10, 3);
    b += qvt::Be16(0);
    if (op & 1)
      b.append(10, '\0');
    return b + rows;
  };

  PixMap pm{8, 6, 2};
  pm.table = kTable;
  PixMap wide = pm;
  // The map's 8 columns pass the frame's 6. The image comes out 8 wide, but columns 6 and 7 are
  // expected black, although (6, 0) holds the value 6 % 5 = 1, which is red in the table.
  wide.w = 8;
  PixMap sparse = pm;
  sparse.table = {0x123456, 0x654321};   /* values 2 and up are not set */
  PixMap type0 = pm;
  type0.rowLength = 6;                   /* short rows: still packed */
  // Each direct row holds its components one after the other: four reds, four greens, four blues.
  // Pixel 3 therefore takes 0x13, 0x23 and 0x33, giving 0x132333. The rows carry just these 12
  // bytes, though the row length says 40.
  PixMap direct{40, 4, 2, 4, 32, 3};
  std::string directRows;
  for (int y = 0; y < 2; y++)
    directRows += PackedRow(std::string("\x10\x11\x12\x13" "\x20\x21\x22\x23" "\x30\x31\x32\x33", 12), 40);
  PixMap region = direct;
  region.mask = true;

  // Lengths are given since the data holds zero bytes. Literals are split after a hex escape where
  // hex digits follow, or \x02 would swallow the digits of 12345678. The polygon's size word
  // counts itself: 12 is 2 plus the 10 bytes behind it.
  std::string comment("\x00\x05\x00\x03xyz", 7);     /* odd length: a pad byte follows */
  std::string text("\x00\x00\x00\x00\x05hello", 10);
  std::string pattern("\x00\x02" "12345678" "\x00\x00\x00\x00\x00\x00", 16);
  std::string polygon("\x00\x0c" "1234567890", 12);

  static const struct {
    const char *what;
    std::string file;
    int w, h;
    int grey, version;
    /* pixels to check: x, y, 0xRRGGBB */
    std::vector<std::array<uint32_t, 3>> pixels;
  } cases[] = {
    {"version 1, packed bitmap", Pict(1, 10, 3).op(0x98).raw(bitmap(0x98, bitmapRows)).end(), 10, 3, 1, 1,
     {{0, 0, 0x000000}, {1, 0, 0xFFFFFF}, {2, 0, 0x000000}, {2, 2, 0x000000}, {3, 2, 0xFFFFFF}, {0, 2, 0xFFFFFF}, {9, 1, 0x000000}}},
    {"version 1, plain bitmap region", Pict(1, 10, 3).op(0x91).raw(bitmap(0x91, plainRows)).end(), 10, 3, 1, 1,
     {{0, 0, 0x000000}, {1, 0, 0xFFFFFF}, {2, 1, 0xFFFFFF}, {1, 1, 0x000000}}},
    {"version 2, 8-bit packed pixel map", Pict(2, 6, 2).op(0x98).raw(pm.body(IndexRows(6, 2, 8, 5))).end(), 6, 2, 0, 2,
     {{0, 0, 0x102030}, {1, 0, 0xFF0000}, {4, 0, 0x808080}, {0, 1, 0xFF0000}, {4, 1, 0x102030}, {5, 1, 0xFF0000}}},
    {"entries the table leaves out are (1, 1, 1)", Pict(2, 6, 2).op(0x98).raw(sparse.body(IndexRows(6, 2, 8, 5))).end(), 6, 2, 0, 2,
     {{0, 0, 0x123456}, {1, 0, 0x654321}, {2, 0, 0x010101}}},
    {"pixel map wider than the frame", Pict(2, 6, 2).op(0x98).raw(wide.body(IndexRows(8, 2, 8, 5))).end(), 8, 2, 0, 2,
     {{1, 0, 0xFF0000}, {5, 0, 0x102030}, {6, 0, 0x000000}, {7, 1, 0x000000}}},
    {"pack type 0 with short rows is packed", Pict(2, 6, 2).op(0x98).raw(type0.body(IndexRows(6, 2, 6, 5))).end(), 6, 2, 0, 2,
     {{4, 1, 0x102030}}},
    {"odd comment, text, pattern and polygon before the map",
     Pict(2, 6, 2).op(0xA1).raw(comment).op(0x28).raw(text).op(0x12).raw(pattern).op(0x70).raw(polygon)
         .op(0x1F).raw("abcdef").op(0x8200).raw(std::string("\x00\x00\x00\x02zz", 6)).op(0x0200).raw(std::string(4, 'q'))
         .op(0x98).raw(pm.body(IndexRows(6, 2, 8, 5))).end(),
     6, 2, 0, 2, {{1, 0, 0xFF0000}}},
    {"direct bits", Pict(2, 4, 2).op(0x9A).raw(std::string(4, '\0') + direct.body(directRows)).end(), 4, 2, 0, 2,
     {{0, 0, 0x102030}, {3, 1, 0x132333}}},
    {"direct bits region", Pict(2, 4, 2).op(0x9B).raw(std::string(4, '\0') + region.body(directRows)).end(), 4, 2, 0, 2,
     {{0, 0, 0x102030}, {3, 1, 0x132333}}},
  };
  qvt::Recorder rec(ZRK_ERR_SetErrorMethod);
  for (const auto &c : cases) {
    DibHolder dib;
    ASSERT_TRUE(cta::LoadBytes(PCT_LoadFromCursor, c.file, &dib.h)) << c.what << ": " << rec.last();
    BITMAPINFOHEADER bi = qvt::DibHeader(dib.h);
    EXPECT_EQ(24, bi.biBitCount) << c.what;
    EXPECT_EQ(c.w, bi.biWidth) << c.what;
    EXPECT_EQ(c.h, bi.biHeight) << c.what;
    EXPECT_EQ(c.version, DIS_Info.version) << c.what;
    if (c.version == 1) {
      EXPECT_EQ(1, DIS_Info.gray) << c.what;
    }
    for (const auto &p : c.pixels)
      EXPECT_EQ(0xFF000000u | p[2], qvt::DibColour(dib.h, (int)p[0], (int)p[1]))
          << c.what << ": pixel " << p[0] << "," << p[1];
  }
  EXPECT_TRUE(rec.boxes.empty()) << rec.last();

  /* a picture without the 512-byte header is found by the search */
  std::string headerless = Pict(2, 6, 2, false).op(0xA1).raw(std::string("\x00\x01\x02\x00", 4) + std::string(512, 'c'))
                               .op(0x98).raw(pm.body(IndexRows(6, 2, 8, 5))).end();
  DibHolder dib;
  // The comment's length word 0x0200 announces the 512 filler bytes. They cover offset 522, where
  // the version opcode would lie behind a header, so the picture has to be found at offset 0.
  ASSERT_TRUE(cta::LoadBytes(PCT_LoadFromCursor, headerless, &dib.h)) << rec.last();
  EXPECT_EQ(0xFFFF0000u, qvt::DibColour(dib.h, 1, 0));
}

TEST(Pct, DamagedPictures)
{
  PixMap pm{8, 6, 2};
  pm.table = kTable;
  // The intact picture that later cases patch or cut. Its last 8 bytes, dropped by the case with
  // rows cut short, are the 2-byte end opcode and 6 bytes of the second packed row.
  std::string good = Pict(2, 6, 2).op(0x98).raw(pm.body(IndexRows(6, 2, 8, 5))).end();
  PixMap p16 = pm;
  p16.pixelSize = 16;
  PixMap p3 = pm;
  p3.pixelSize = 3;
  PixMap pack2 = pm;
  pack2.packType = 2;
  PixMap noFlag = pm;
  noFlag.flagBit = false;
  PixMap zeroW = pm;
  zeroW.w = 0;
  PixMap shortRow = pm;
  shortRow.rowLength = 4;   /* 4 bytes for 6 pixels of 8 bits */
  PixMap huge = pm;
  // 900 million pixels, 2.7 billion bytes at 24 bits, with 100 bytes of rows behind them. The
  // expected message is the end-of-file one.
  huge.w = 30000;
  huge.h = 30000;
  huge.rowLength = 30000;
  PixMap unpacked32{40, 4, 2, 1, 32, 3};
  PixMap twoComponents{40, 4, 2, 4, 32, 2};
  std::string badCount = IndexRows(6, 2, 8, 5);
  badCount[0] = (char)(badCount[0] + 1);   /* the first row claims one byte more than it takes */

  std::string vectorOnly = Pict(2, 10, 10).op(0x30).raw(Rect(5, 5)).op(0x20).raw(std::string(8, '\0')).end();
  std::string noVersion = std::string(512, '\0') + std::string(600, '\x55');
  std::string v3 = good;
  // Byte 12 of the picture: 10 for size and frame, then 0x00 0x11, then the 0x02 replaced here.
  // The next patch hits the 0xFF after it.
  v3[512 + 10 + 2] = 3;
  std::string pict2NoFF = good;
  pict2NoFF[512 + 10 + 3] = 0x7F;
  static const struct {
    const char *what;
    std::string bytes;
    const char *message;
  } cases[] = {
    {"empty file", "", "Unexpected end-of-file, cannot load PICT file"},
    {"header only", std::string(512, '\0'), "Unexpected end-of-file, cannot load PICT file"},
    {"no version opcode anywhere", noVersion, "Cannot find PICT version number.  Be sure resource fork is stripped from image."},
    {"version 3", v3, "Not a supported PICT file version"},
    {"version 2 without 0xFF", pict2NoFF, "Illegal or unsupported PICT2 file"},
    {"only vector drawing", vectorOnly, "Did not find bitmap in PICT"},
    {"pixel pattern of type 1", Pict(2, 6, 2).op(0x12).raw(std::string("\x00\x01", 2) + std::string(30, '\0')).end(), "Unsupported PICT Pattern"},
    {"plain bitmap in a version-2 picture", Pict(2, 6, 2).op(0x98).raw(noFlag.body(IndexRows(6, 2, 8, 5))).end(),
     "Illegal or unsupported RowBytes value in PICT file"},
    {"pixel size 3", Pict(2, 6, 2).op(0x98).raw(p3.body("")).end(), "Unsupported color depth, cannot load"},
    {"16-bit pixel map", Pict(2, 6, 2).op(0x98).raw(p16.body(IndexRows(6, 2, 12, 5))).end(), "Unsupported Compression type, cannot load"},
    {"pack type 2", Pict(2, 6, 2).op(0x98).raw(pack2.body(IndexRows(6, 2, 8, 5))).end(), "Unsupported Compression type, cannot load"},
    {"unpacked 32-bit pixels", Pict(2, 4, 2).op(0x9A).raw(std::string(4, '\0') + unpacked32.body(std::string(80, '\0'))).end(),
     "Unsupported Compression type, cannot load"},
    {"32-bit pixels in two components", Pict(2, 4, 2).op(0x9A).raw(std::string(4, '\0') + twoComponents.body(std::string(80, '\0'))).end(),
     "Unsupported color depth, cannot load"},
    {"row count that does not match", Pict(2, 6, 2).op(0x98).raw(pm.body(badCount)).end(), "Error decompressing row, cannot load"},
    {"zero-width bounds", Pict(2, 6, 2).op(0x98).raw(zeroW.body(IndexRows(0, 2, 8, 5))).end(), "Did not find bitmap in PICT"},
    {"negative-height bitmap", Pict(1, 10, 3).op(0x90).raw([] { std::string b; b += qvt::Be16(2); b += Rect(10, -3) + Rect(10, -3) + Rect(10, -3); b += qvt::Be16(0); return b; }()).end(),
     "Did not find bitmap in PICT"},
    {"row length too short for the width", Pict(2, 6, 2).op(0x98).raw(shortRow.body(IndexRows(4, 2, 4, 5))).end(),
     "Illegal or unsupported RowBytes value in PICT file"},
    {"version-1 bitmap wider than its rows", Pict(1, 20, 3).op(0x90).raw([] { std::string b; b += qvt::Be16(2); b += Rect(20, 3) + Rect(20, 3) + Rect(20, 3); b += qvt::Be16(0); return b + std::string(6, '\0'); }()).end(),
     "Illegal or unsupported RowBytes value in PICT file"},
    {"30000 x 30000 from a few bytes", Pict(2, 6, 2).op(0x98).raw(huge.body(std::string(100, '\0'))).end(),
     "Unexpected end-of-file, cannot load PICT file"},
    {"rows cut short", good.substr(0, good.size() - 8), "Unexpected end-of-file, cannot load PICT file"},
    {"region size past the end", Pict(2, 6, 2).op(0x01).raw(std::string("\xff\xff", 2)).end(), "Unexpected end-of-file, cannot load PICT file"},
    {"long opcode past the end", Pict(2, 6, 2).op(0x8201).raw(std::string("\x7f\xff\xff\xff", 4)).end(), "Unexpected end-of-file, cannot load PICT file"},
  };
  qvt::TempDir dir;
  for (const auto &c : cases)
    cta::CheckDamaged(c.what, c.bytes, PCT_LoadFromCursor, PCT_Load, dir, "bad.pct",
                      [&](const qvt::Box &box, const char *how) {
                        EXPECT_EQ(c.message, box.text) << c.what << how;
                        EXPECT_TRUE(box.nullCaption) << c.what << how << ": a plain box";
                        EXPECT_EQ(0u, box.style) << c.what << how;
                      });
  // The recorders inside CheckDamaged are gone by now, so this load needs its own. The cases wrote
  // only bad.pct to the folder, so missing.pct cannot be opened.
  qvt::Recorder rec(ZRK_ERR_SetErrorMethod);
  DibHolder dib;
  EXPECT_FALSE(PCT_Load(dir.file("missing.pct").c_str(), &dib.h));
  ASSERT_EQ(1u, rec.boxes.size());
  EXPECT_EQ("Error opening input file, cannot load", rec.boxes[0].text);
}

}  // namespace
