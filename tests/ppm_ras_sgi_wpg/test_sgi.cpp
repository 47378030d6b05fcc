/* Silicon Graphics images: files written by ImageMagick, files built here for the header and
   packet rules, damaged files, and the writer's verbatim and run-length files. */
#include <gtest/gtest.h>
#include "cb_support.h"
#include "fmt.h"
#include "fmtio.h"
#include "loadinfo.h"
#include "sgi.h"

namespace {

TEST(Sgi, ReadsImageMagickFiles)
{
  static const struct {
    const char *file;
    int width, height, bits, compressed;
  } cases[] = {
    {"im_noisy_rgb_verb", 37, 23, 24, 0},
    {"im_noisy_rgb_rle", 37, 23, 24, 1},
    {"im_noisy_grey_verb", 37, 23, 8, 0},
    {"im_noisy_grey_rle", 37, 23, 8, 1},
    {"im_flat_rgb_verb", 300, 21, 24, 0},
    {"im_flat_rgb_rle", 300, 21, 24, 1},
    {"im_flat_grey_verb", 300, 21, 8, 0},
    {"im_flat_grey_rle", 300, 21, 8, 1},
  };
  for (const auto &c : cases) {
    std::string name = c.file;
    cb::Outcome o = cb::Load(FMT_TypeIndexRGB, qvt::FixturePath(name + ".sgi"));
    ASSERT_TRUE(o.ok) << name << ": " << o.boxText();
    EXPECT_EQ(c.bits, qvt::DibHeader(o.dib).biBitCount) << name;
    EXPECT_EQ(c.compressed, DIS_Info.compressed) << name;
    // One plane per byte of pixel depth: 3 for the 24-bit files, 1 for the grey ones.
    EXPECT_EQ(c.bits / 8, DIS_Info.planes) << name;
    std::string diff = cb::CompareRgb(o.dib, qvt::ReadFileBytes(qvt::FixturePath(name + ".rgb")), c.width, c.height);
    EXPECT_EQ("", diff) << name;
    cb::Free(o);
  }
}

/* A 512-byte header */
static std::string Header(int storage, int bpc, int dim, int x, int y, int z)
{
  // The fields take the first 12 bytes, the multi-byte ones with the high byte first. No argument
  // is checked, so the damaged cases can ask for impossible sizes and channel counts.
  std::string s;
  s += qvt::Be16(474);
  s += (char)storage;
  s += (char)bpc;
  s += qvt::Be16(dim);
  s += qvt::Be16(x);
  s += qvt::Be16(y);
  s += qvt::Be16(z);
  // Zero-fills the rest, so that row data or tables start at offset 512.
  s.resize(512, 0);
  return s;
}

/* A run-length file: rows[c * ysize + y] are the encoded rows, placed after the tables */
static std::string RleFile(int dim, int x, int y, int z, const std::vector<std::string> &rows)
{
  std::string s = Header(1, 1, dim, x, y, z);
  // Each row costs four bytes in the start table and four in the length table. With one row the
  // data begins at 512 + 8 = 520.
  unsigned long pos = 512 + (unsigned long)rows.size() * 8;
  std::string starts, lengths, data;
  for (const auto &r : rows) {
    // Start entries are offsets from the beginning of the file, not from the data; data.size() is
    // taken before the row is appended. The whole start table precedes the whole length table.
    starts += qvt::Be32(pos + data.size());
    lengths += qvt::Be32(r.size());
    data += r;
  }
  return s + starts + lengths + data;
}

static const char kNotLegal[] = "Not a legal RGB file";
static const char kNotFormat[] = "Not a legal RGB format file";
static const char kUnrecognized[] = "Unrecognized RGB format, cannot read";
static const char kIncomplete[] = "Incomplete RGB file, cannot load";
static const char kDamaged[] = "The RGB File is Damaged -- Cannot Load";

TEST(Sgi, HeaderAndPacketRulesAndDamagedFiles)
{
  const int a = 0x11, b = 0x22, c = 0x33, d = 0x44;
  /* dimension 3, rows stored out of order: the tables place them */
  std::string rgb3 = Header(1, 1, 3, 2, 2, 3);
  {
    /* channel-major tables; data: blue rows first, then green, then red */
    const char *rows[6] = {"\x82\x10\x11", "\x82\x12\x13", "\x82\x20\x21", "\x82\x22\x23",
                           "\x82\x30\x31", "\x82\x32\x33"};
    unsigned long order[6] = {4, 5, 2, 3, 0, 1};   /* where each table row lies in the data */
    std::string starts, lengths, data;
    unsigned long at[6];
    for (int k = 0; k < 6; k++) {
      int r = (int)order[k];
      // 48 is the size of the two tables for six rows. The first row in the data, table row 4,
      // lies at 560, and table row 0 comes fifth, at 576.
      at[r] = 512 + 48 + (unsigned long)data.size();
      // The explicit length of 3 takes the count and its two bytes; the zero that closes a row is
      // added on its own, which makes the 4 bytes given in the length table.
      data += std::string(rows[r], 3) + '\0';
    }
    for (int r = 0; r < 6; r++) {
      starts += qvt::Be32(at[r]);
      lengths += qvt::Be32(4);
    }
    rgb3 += starts + lengths + data;
  }
  /* a file as the program once wrote them: dimension 0, 0 bytes per channel, rows in order */
  std::string legacy = Header(0, 0, 0, 2, 2, 1) + qvt::Bytes({1, 2, 3, 4});
  // A count byte with the high bit set is followed by that many literal bytes; without it, by one
  // byte to repeat. 0x83, a, b, c, 0x02, d yields a, b, c, d, d: five pixels, which fit a width of
  // 5 and overrun a width of 4. Cases with a message are expected to fail and leave size, depth
  // and corner colours at zero.
  static const cb::LoadCase cases[] = {
    {"three channels, dimension 3", rgb3, NULL, 2, 2, 24, 0x122232, 0x112131},
    {"dimension 0 and no bytes per channel read in order", legacy, NULL, 2, 2, 8, 0x030303, 0x020202},
    {"run packets", RleFile(2, 5, 1, 1, {qvt::Bytes({0x83, a, b, c, 0x02, d, 0x00})}), NULL, 5, 1, 8, 0x111111, 0x444444},
    {"row without a closing zero", RleFile(2, 2, 1, 1, {qvt::Bytes({0x02, d})}), NULL, 2, 1, 8, 0x444444, 0x444444},
    {"dimension 2 verbatim rows", Header(0, 1, 2, 1, 2, 1) + qvt::Bytes({5, 6}), NULL, 1, 2, 8, 0x060606, 0x050505},
    {"short header", std::string(Header(0, 1, 2, 1, 1, 1), 0, 107), kNotLegal},
    {"empty file", "", kNotLegal},
    {"bad magic", "\x01\xdb" + Header(0, 1, 2, 1, 1, 1).substr(2) + "x", kNotFormat},
    {"width 0", Header(0, 1, 2, 0, 1, 1), kNotFormat},
    {"two channels", Header(0, 1, 3, 1, 1, 2) + "xx", kUnrecognized},
    {"four channels", Header(0, 1, 3, 1, 1, 4) + "xxxx", kUnrecognized},
    {"two bytes per channel", Header(0, 2, 2, 1, 1, 1) + "xx", kUnrecognized},
    {"packets past the width", RleFile(2, 4, 1, 1, {qvt::Bytes({0x83, a, b, c, 0x02, d, 0x00})}), kIncomplete},
    {"literal past the row's bytes", RleFile(2, 5, 1, 1, {qvt::Bytes({0x85, a, b})}), kIncomplete},
    {"run without its byte", RleFile(2, 5, 1, 1, {qvt::Bytes({0x05})}), kIncomplete},
    {"row longer than the row buffer", RleFile(2, 1, 1, 1, {std::string(9, '\x01')}), kDamaged},
    {"tables cut short", Header(1, 1, 2, 1, 4, 1) + std::string(20, '\0'), kIncomplete},
    {"no data after the header", std::string(Header(0, 1, 2, 1, 1, 1), 0, 300), kIncomplete},
    {"verbatim rows cut short", Header(0, 1, 2, 4, 2, 1) + "abcdef", kIncomplete},
    {"huge size and a few bytes", Header(0, 1, 3, 65535, 65535, 3) + "abc", kIncomplete},
    {"huge run-length size", Header(1, 1, 3, 65535, 65535, 3) + "abc", kIncomplete},
  };
  /* the start table of a run-length row pointing past the end of the file */
  std::string past = RleFile(2, 2, 1, 1, {qvt::Bytes({0x02, d})});
  // Overwrites the top byte of the only start entry, turning 520 (0x00000208) into 0x7F000208. The
  // header and the row itself stay valid, so only the position can make the load fail.
  past[512] = 0x7F;
  qvt::TempDir dir;
  cb::Outcome o = cb::LoadBytes(FMT_TypeIndexRGB, dir, past);
  EXPECT_FALSE(o.ok);
  EXPECT_EQ(kIncomplete, o.boxText()) << "row placed past the end";
  cb::Free(o);
  for (const auto &k : cases) {
    HDIB dib = cb::CheckLoadCase(FMT_TypeIndexRGB, dir, k);
    // The table holds just two corner colours, so the pixels between them are checked here. The
    // case is found by its name: renaming it in the table would silently drop these checks.
    if (dib && !strcmp(k.what, "run packets")) {
      EXPECT_EQ(0x222222u, cb::Rgb(dib, 1, 0));
      EXPECT_EQ(0x333333u, cb::Rgb(dib, 2, 0));
      EXPECT_EQ(0x444444u, cb::Rgb(dib, 3, 0));
    }
    // The bitmap belongs to the caller, and there is none for the cases that must fail.
    if (dib)
      GlobalFree(dib);
  }
}

// Compares the exact packets, since a round trip alone would accept any valid way to split a row.
TEST(Sgi, EncoderPackets)
{
  // Three equal bytes are worth a run while two stay in the literal. A count has seven bits, so
  // 130 equal bytes become runs of 127 and 3. A zero closes the row.
  static const struct {
    const char *what;
    std::string in, out;
  } cases[] = {
    {"literal then run", qvt::Bytes({1, 2, 3, 3, 3}), qvt::Bytes({0x82, 1, 2, 0x03, 3, 0})},
    {"pair stays literal", qvt::Bytes({7, 7, 8}), qvt::Bytes({0x83, 7, 7, 8, 0})},
    {"long run splits at 127", std::string(130, '\x05'), qvt::Bytes({127, 5, 3, 5, 0})},
    {"one byte", qvt::Bytes({9}), qvt::Bytes({0x81, 9, 0})},
  };
  for (const auto &c : cases) {
    BYTE out[400];
    size_t n = SGI_EncodeRow((const BYTE *)c.in.data(), (int)c.in.size(), out);
    EXPECT_EQ(c.out, std::string((char *)out, n)) << c.what;
  }
  /* a long literal splits at 127 and stays within its bound */
  std::string noise;
  // Neighbours differ by 7 or 8, also after the cut to a byte, so no two are equal and the whole
  // row is literal: packets of 127, 127 and 46.
  for (int i = 0; i < 300; i++)
    noise += (char)(i * 7 + (i >> 2));
  BYTE out[400];
  size_t n = SGI_EncodeRow((const BYTE *)noise.data(), 300, out);
  // The bound is 300 + 2 + 2 = 304: the data, three count bytes and the closing zero. It lies well
  // inside the 400-byte buffer.
  EXPECT_LE(n, 300u + 300 / 127 + 2);
  // The first count is 127 with the literal bit, 0x80 | 0x7F.
  EXPECT_EQ(0xFF, out[0]);
  BYTE back[300] = {0};
  EXPECT_TRUE(SGI_DecodeRow(out, n, back, 300, 1));
  EXPECT_EQ(noise, std::string((char *)back, 300));
}

static HDIB Mixed24(int w, int h)
{
  /* flat bands and noise: runs longer than a packet, and literals */
  return qvt::MakeDib(w, h, 24, {}, [](int x, int y) {
    // Every return has to be of the same unsigned type for the lambda's result to be deduced,
    // hence the suffixes and casts.
    if (y % 3 == 0)
      return 0x204080u;
    if (y % 3 == 1)
      return x < 200 ? 0xF0F0F0u : 0x10u * (uint32_t)(x % 7);
    return (uint32_t)(((x * 37) & 0xFF) << 16 | ((y * 59) & 0xFF) << 8 | ((x + y) * 13 & 0xFF));
  });
}

static HDIB Palette8(int w, int h)
{
  // Blue is 255 - i and red is i, which are never equal, so a writer that took grey from the red
  // component would be caught.
  std::vector<RGBQUAD> pal;
  for (int i = 0; i < 256; i++)
    pal.push_back(RGBQUAD{(BYTE)(255 - i), (BYTE)(i / 2), (BYTE)i, 0});
  // Even rows are one long run of index 40, whose blue is 215; odd rows change at every pixel and
  // become literals.
  return qvt::MakeDib(w, h, 8, pal, [](int x, int y) { return (uint32_t)(y % 2 ? (x * 3) % 256 : 40); });
}

TEST(Sgi, WriterFilesAndRoundTrips)
{
  qvt::TempDir dir;
  HDIB rgb = Mixed24(301, 9);
  HDIB pal = Palette8(150, 6);
  static const struct {
    const char *what;
    int image;          /* 0 colour, 1 palette */
    WORD compressed;
  } cases[] = {
    {"24 bits verbatim", 0, 0},
    {"24 bits run-length", 0, 1},
    {"8 bits verbatim", 1, 0},
    {"8 bits run-length", 1, 1},
  };
  HDIB images[] = {rgb, pal};
  for (const auto &c : cases) {
    HDIB src = images[c.image];
    BITMAPINFOHEADER sbi = qvt::DibHeader(src);
    // Three channels for the colour image, one for the palette image, which is written as grey.
    int w = sbi.biWidth, h = sbi.biHeight, z = c.image == 0 ? 3 : 1;
    std::string path = dir.file("out.rgb");
    cb::Outcome s = cb::Save(FMT_TypeIndexRGB, path, src, 1, c.compressed);
    ASSERT_TRUE(s.ok) << c.what << ": " << s.boxText();
    std::string f = qvt::ReadFileBytes(path);
    ASSERT_GE(f.size(), 512u) << c.what;
    const unsigned char *u = (const unsigned char *)f.data();
    EXPECT_EQ(474, u[0] << 8 | u[1]) << c.what;
    EXPECT_EQ(c.compressed, u[2]) << c.what << ": storage";
    EXPECT_EQ(1, u[3]) << c.what << ": one byte per channel";
    // The dimension field is 3 with three channels and 2 with one.
    EXPECT_EQ(z == 3 ? 3 : 2, u[4] << 8 | u[5]) << c.what << ": dimension";
    EXPECT_EQ(w, u[6] << 8 | u[7]) << c.what;
    EXPECT_EQ(h, u[8] << 8 | u[9]) << c.what;
    EXPECT_EQ(z, u[10] << 8 | u[11]) << c.what;
    // The text starts at offset 24 and is read up to its first zero byte, so this also requires
    // the writer to terminate it.
    EXPECT_EQ("Created by 'QuorVale' a conversion utility by Morvane Imaging Corp.", std::string(f.data() + 24))
        << c.what;
    if (!c.compressed) {
      // Verbatim rows have no padding: 301 x 9 x 3 bytes after the header make 8639, and 150 x 6
      // make 1412.
      EXPECT_EQ(512u + (size_t)w * h * z, f.size()) << c.what;
    } else {
      /* every table entry locates a row inside the file */
      size_t n = (size_t)h * z;
      for (size_t i = 0; i < n; i++) {
        unsigned long st = (unsigned long)u[512 + i * 4] << 24 | u[513 + i * 4] << 16 | u[514 + i * 4] << 8 | u[515 + i * 4];
        const unsigned char *l = u + 512 + n * 4 + i * 4;
        unsigned long len = (unsigned long)l[0] << 24 | l[1] << 16 | l[2] << 8 | l[3];
        EXPECT_TRUE(st >= 512 + n * 8 && st + len <= f.size() && len > 0) << c.what << ": row " << i;
      }
      // The size includes the tables, so the runs have to save more than eight bytes per row on
      // average.
      EXPECT_LT(f.size(), 512u + (size_t)w * h * z) << c.what << ": the runs shrink the file";
    }
    cb::Outcome o = cb::Load(FMT_TypeIndexRGB, path);
    ASSERT_TRUE(o.ok) << c.what << ": " << o.boxText();
    EXPECT_EQ(z * 8, qvt::DibHeader(o.dib).biBitCount) << c.what;
    std::vector<RGBQUAD> t = cb::Table(src);
    for (int y = 0; y < h; y++) {
      for (int x = 0; x < w; x++) {
        uint32_t v = qvt::DibPixel(src, x, y);
        /* grey from a palette image is the blue component of each colour */
        uint32_t want = c.image == 0 ? v : t[v].rgbBlue * 0x010101u;
        uint32_t got = cb::Rgb(o.dib, x, y);
        if (got != want) {
          ADD_FAILURE() << c.what << ": pixel (" << x << "," << y << ") " << std::hex << got << " want " << want;
          // Setting y as well as leaving the inner loop ends both, so a broken image reports its
          // first wrong pixel instead of thousands.
          y = h;
          break;
        }
      }
    }
    cb::Free(o);
  }
  GlobalFree(rgb);
  GlobalFree(pal);
}

TEST(Sgi, WriterRefusalsAndFailedWrites)
{
  qvt::TempDir dir;
  HDIB rgb = Mixed24(40, 5);
  HDIB one = qvt::MakeDib(8, 2, 1, qvt::GreyPalette(2), [](int x, int) { return (uint32_t)(x & 1); });
  // The colour image is 40 x 5 in three channels: 15 rows of 40 bytes, or 120 bytes of tables when
  // run-length. 512 + 40 * 7 stops after seven rows, and 512 + 40 * 15 - 1 lacks the very last
  // byte. 512 + 60 ends the file between the start and length tables. A limit of 50 and one of 200
  // both fall inside the 512-byte header yet expect different messages.
  static const cb::FailedSaveCase cases[] = {
    {"1 bit", 1, 0, ~0ull, "Unsupported RGB format"},
    {"header cut short", 0, 0, 50, "Cannot write file header, check disk space"},
    {"header padding cut short", 0, 0, 200, "Cannot write file, check disk space"},
    {"verbatim rows cut short", 0, 0, 512 + 40 * 7, "Cannot write file, check disk space"},
    {"last verbatim row cut short", 0, 0, 512 + 40 * 15 - 1, "Cannot write file, check disk space"},
    {"tables cut short", 0, 1, 512 + 60, "Cannot write file, check disk space"},
    {"run-length rows cut short", 0, 1, 512 + 120 + 30, "Cannot write file, check disk space"},
  };
  HDIB images[] = {rgb, one};
  cb::CheckFailedSaves(FMT_TypeIndexRGB, dir, cases, images);
  GlobalFree(rgb);
  GlobalFree(one);
}

}  // namespace
