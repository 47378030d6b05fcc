/* Portable pixmaps: files written by ImageMagick, header and sample rules, damaged files,
   the writer's rows and its failed writes. */
#include <gtest/gtest.h>
#include "cb_support.h"
#include "fmt.h"
#include "fmtio.h"
#include "loadinfo.h"

namespace {

// Each .ppm fixture has a .rgb partner holding the same 37x23 pixels as raw bytes, which serves as
// the reference for both colour and grey files.
TEST(Ppm, ReadsImageMagickFiles)
{
  static const struct {
    const char *file;
    int bits;
    int gray;
  } cases[] = {
    {"im_p6", 24, 0},          /* binary colour with a comment line */
    {"im_p5", 8, 1},           /* binary grey with two comment lines */
    {"im_p3", 24, 0},          /* text colour */
    {"im_p2", 8, 1},           /* text grey */
    {"im_p6_max15", 24, 0},    /* maximum value 15 */
  };
  for (const auto &c : cases) {
    std::string name = c.file;
    cb::Outcome o = cb::Load(FMT_TypeIndexPPM, qvt::FixturePath(name + ".ppm"));
    ASSERT_TRUE(o.ok) << name << ": " << o.boxText();
    EXPECT_EQ(c.bits, qvt::DibHeader(o.dib).biBitCount) << name;
    // DIS_Info is global and is expected to describe the latest load, so it is checked before the
    // next fixture is read.
    EXPECT_EQ(c.gray, DIS_Info.gray) << name;
    EXPECT_EQ(c.bits, DIS_Info.bitsPerPixel) << name;
    std::string diff = cb::CompareRgb(o.dib, qvt::ReadFileBytes(qvt::FixturePath(name + ".rgb")), 37, 23);
    EXPECT_EQ("", diff) << name;
    cb::Free(o);
  }
}

TEST(Ppm, SixteenBitSamplesScaleFromTheirHighValue)
{
  /* two bytes per sample, high byte first, each scaled to v * 255 / 65535 */
  cb::Outcome o = cb::Load(FMT_TypeIndexPPM, qvt::FixturePath("im_p6_16.ppm"));
  ASSERT_TRUE(o.ok) << o.boxText();
  std::string ref = qvt::ReadFileBytes(qvt::FixturePath("im_p6_16.rgb16"));
  // Three samples of two bytes for each pixel, 5106 bytes in all. The even length also keeps ref[i
  // + 1] inside the string in the loop below.
  ASSERT_EQ(37u * 23 * 6, ref.size());
  std::string rgb;
  for (size_t i = 0; i < ref.size(); i += 2) {
    // The casts to unsigned char stop bytes from 0x80 up being sign-extended where char is signed.
    unsigned v = ((unsigned char)ref[i] << 8) | (unsigned char)ref[i + 1];
    // The division truncates: 0x8000 gives 32768 * 255 / 65535 = 127, not 128. The product stays
    // below 2^24, so it cannot overflow.
    rgb += (char)(v * 255 / 65535);
  }
  EXPECT_EQ("", cb::CompareRgb(o.dib, rgb, 37, 23));
  cb::Free(o);
}

// The table below tells these apart by how far reading gets: no leading P or an empty file, then a
// bad kind, size or maximum after the P, then data that ends too early.
static const char kNotLegal[] = "Not a legal PPM file";
static const char kNotFormat[] = "Not a legal PPM format file";
static const char kIncomplete[] = "Incomplete PPM file, cannot load";

TEST(Ppm, HeadersSamplesAndDamagedFiles)
{
  // Rows with NULL as message must load, and their numbers are checked; failing rows leave those
  // fields zero. Scaling truncates, so sample 50 of maximum 100 gives 127, or 0x7F. Width 65537
  // wraps to 1, which is why a single sample byte is enough there. The cut-short rows miss by
  // little: 9 of 12 bytes for the 2x2 colour image, 3 of 4 for the two-byte samples.
  static const cb::LoadCase cases[] = {
    {"comment between magic and width", std::string("P6\n# made here\n2 1\n255\n") + qvt::Bytes({1, 2, 3, 250, 251, 252}),
     NULL, 2, 1, 24, 0x010203, 0xFAFBFC},
    {"maximum 15 maps 15 to 255 and 7 to 119", std::string("P5 2 1 15\n") + qvt::Bytes({15, 7}),
     NULL, 2, 1, 8, 0xFFFFFF, 0x777777},
    {"text grey with a comment among the samples", "P2\n2 2\n255\n10 20 # two\n30\n40\n",
     NULL, 2, 2, 8, 0x0A0A0A, 0x282828},
    {"text colour", "P3 1 2 255  1 2 3\t4 5 6\n", NULL, 1, 2, 24, 0x010203, 0x040506},
    {"numbers wrap at 16 bits", std::string("P5 65537 1 255\n") + qvt::Bytes({9}), NULL, 1, 1, 8, 0x090909, 0x090909},
    {"binary samples above the maximum are the maximum", std::string("P5 2 1 100\n") + qvt::Bytes({200, 50}),
     NULL, 2, 1, 8, 0xFFFFFF, 0x7F7F7F},
    {"text samples above the maximum are the maximum", "P2 2 1 100 150 100\n", NULL, 2, 1, 8, 0xFFFFFF, 0xFFFFFF},
    {"text samples above 255 with maximum 255", "P3 1 1 255 300 255 1000\n", NULL, 1, 1, 24, 0xFFFFFF, 0xFFFFFF},
    {"two-byte samples", std::string("P5 2 1 65535\n") + qvt::Bytes({0xFF, 0xFF, 0x80, 0x00}),
     NULL, 2, 1, 8, 0xFFFFFF, 0x7F7F7F},
    {"carriage returns are not separators", std::string("P6\r\n2 1\r\n255\r\n") + std::string(6, 'x'), kNotFormat},
    {"maximum value 0", std::string("P5 2 1 0\n") + qvt::Bytes({0, 0}), kNotFormat},
    {"bitmap P1", "P1 2 1\n0 1\n", kNotFormat},
    {"bitmap P4", std::string("P4 8 1 255\n") + qvt::Bytes({0x55}), kNotFormat},
    {"kind digit 7", std::string("P7 1 1 255\n") + qvt::Bytes({1}), kNotFormat},
    {"no magic", "Q6 1 1 255\n", kNotLegal},
    {"empty file", "", kNotLegal},
    {"only the magic", "P6", kNotFormat},
    {"letter where the height should be", "P6 2 x 255\n", kNotFormat},
    {"width 0", "P6 0 1 255\n", kNotFormat},
    {"height 0", "P5 1 0 255\n", kNotFormat},
    /* a text sample that cannot be read says why (it once failed without a word) */
    {"text file ending in a row", "P3 2 2 255\n1 2 3 4 5 6\n7 8", kIncomplete},
    {"text sample that is no number", "P2 2 1 255\n1 z\n", "Damaged PPM file"},
    {"text sample no number at the very end", "P2 2 2 255\n1 2 3 z", "Damaged PPM file"},
    {"comment running to the end", "P2 2 2 255\n1 2 3 # four\n", kIncomplete},
    {"binary rows cut short", std::string("P6 2 2 255\n") + std::string(9, 'x'), kIncomplete},
    {"two-byte samples cut short", std::string("P5 2 1 1000\n") + qvt::Bytes({1, 2, 3}), kIncomplete},
    {"huge size and a few bytes", std::string("P6 65535 65535 255\n") + std::string(64, 'x'), kIncomplete},
    {"huge text size and a few bytes", std::string("P3 65535 65535 255\n") + "1 2 3\n", kIncomplete},
  };
  qvt::TempDir dir;
  for (const auto &c : cases) {
    // Failing cases return NULL, so only the cases that load leave an image to free here.
    HDIB dib = cb::CheckLoadCase(FMT_TypeIndexPPM, dir, c);
    if (dib)
      GlobalFree(dib);
  }
}

TEST(Ppm, GreyImagesHaveAGreyTable)
{
  qvt::TempDir dir;
  cb::Outcome o = cb::LoadBytes(FMT_TypeIndexPPM, dir, std::string("P5 1 1 255\n") + qvt::Bytes({3}));
  ASSERT_TRUE(o.ok);
  std::vector<RGBQUAD> t = cb::Table(o.dib);
  // The table must be complete even though the image has a single pixel.
  ASSERT_EQ(256u, t.size());
  // Steps of 51 test six entries and include both ends, 0 and 255.
  for (int i = 0; i < 256; i += 51)
    EXPECT_TRUE(t[i].rgbRed == i && t[i].rgbGreen == i && t[i].rgbBlue == i) << "entry " << i;
  cb::Free(o);
}

// Each component follows its own formula, so swapped channels show up: entry 100 is red 44, green
// 155, blue 188 after wrapping to a byte. At 13x7 the largest index is 12 * 5 + 6 * 11 = 126,
// which a 256-colour table covers. With 4 colours only pixel (0,0) stays inside the table.
static HDIB Palette8(int w, int h, int used)
{
  std::vector<RGBQUAD> pal;
  for (int i = 0; i < used; i++)
    pal.push_back(RGBQUAD{(BYTE)(i * 3), (BYTE)(255 - i), (BYTE)(i * 7), 0});
  return qvt::MakeDib(w, h, 8, pal, [=](int x, int y) { return (uint32_t)((x * 5 + y * 11) % 256); });
}

// Red depends on x, green on y and blue on both, so exchanged channels or shifted rows change the
// result. Pixel (12,6) is 0xBC62EA.
static HDIB Colour24(int w, int h)
{
  return qvt::MakeDib(w, h, 24, {}, [](int x, int y) {
    return (uint32_t)(((x * 37) & 0xFF) << 16 | ((y * 59) & 0xFF) << 8 | ((x + y) * 13 & 0xFF));
  });
}

// Expected colours are worked out from the source image and its table rather than from the written
// file, so a mistake shared by writer and reader would still show.
TEST(Ppm, WriterRowsAndRoundTrips)
{
  qvt::TempDir dir;
  HDIB pal = Palette8(13, 7, 256);
  HDIB short8 = Palette8(13, 7, 4);   /* indexes past its 4 colours write black */
  HDIB rgb = Colour24(13, 7);
  static const struct {
    const char *what;
    int image;       /* 0 palette, 1 short table, 2 colour */
    WORD colour;
    const char *magic;
    int bits;        /* depth read back */
  } cases[] = {
    {"8 bits as colour", 0, 1, "P6", 24},
    {"8 bits as grey writes red components", 0, 0, "P5", 8},
    {"8 bits with a short table", 1, 1, "P6", 24},
    {"24 bits as colour", 2, 1, "P6", 24},
    {"24 bits as grey writes blue bytes", 2, 0, "P5", 8},
  };
  // The order must match the image numbers used in the table above.
  HDIB images[] = {pal, short8, rgb};
  for (const auto &c : cases) {
    HDIB src = images[c.image];
    std::string path = dir.file("out.ppm");
    cb::Outcome s = cb::Save(FMT_TypeIndexPPM, path, src, c.colour, 0);
    ASSERT_TRUE(s.ok) << c.what << ": " << s.boxText();
    std::string bytes = qvt::ReadFileBytes(path);
    std::string head = std::string(c.magic) + "\n13 7\n255\n";
    EXPECT_EQ(head, bytes.substr(0, head.size())) << c.what;
    // File rows carry no padding: 12 header bytes plus 273 make 285 in colour, and 12 plus 91 make
    // 103 in grey. Rows padded to four bytes, as in a DIB, would make the file longer.
    EXPECT_EQ(head.size() + 13 * 7 * (c.colour ? 3 : 1), bytes.size()) << c.what;
    cb::Outcome o = cb::Load(FMT_TypeIndexPPM, path);
    ASSERT_TRUE(o.ok) << c.what << ": " << o.boxText();
    EXPECT_EQ(c.bits, qvt::DibHeader(o.dib).biBitCount) << c.what;
    std::vector<RGBQUAD> t = cb::Table(src);
    for (int y = 0; y < 7; y++) {
      for (int x = 0; x < 13; x++) {
        uint32_t want;
        if (c.image == 2) {
          uint32_t v = qvt::DibPixel(src, x, y);
          // Multiplying by 0x010101 copies one byte into all three components, so blue 0xEA is
          // expected back as 0xEAEAEA.
          want = c.colour ? v : (v & 0xFF) * 0x010101u;
        } else {
          uint32_t i = qvt::DibPixel(src, x, y);
          RGBQUAD q = i < t.size() ? t[i] : RGBQUAD{0, 0, 0, 0};
          // Grey output takes the red component alone, with no weighting of the three. Entry 100
          // of the full palette therefore reads back as 44 in each component.
          want = c.colour ? ((uint32_t)q.rgbRed << 16 | q.rgbGreen << 8 | q.rgbBlue) : q.rgbRed * 0x010101u;
        }
        uint32_t got = cb::Rgb(o.dib, x, y);
        if (got != want) {
          ADD_FAILURE() << c.what << ": pixel (" << x << "," << y << ") " << std::hex << got << " want " << want;
          // Together with the break this ends both loops, so a case reports only its first wrong
          // pixel and still reaches the Free below.
          y = 7;
          break;
        }
      }
    }
    cb::Free(o);
  }
  GlobalFree(pal);
  GlobalFree(short8);
  GlobalFree(rgb);
}

TEST(Ppm, HeaderOfAColourImage)
{
  qvt::TempDir dir;
  HDIB img = Colour24(640, 480);
  std::string path = dir.file("big.ppm");
  cb::Outcome s = cb::Save(FMT_TypeIndexPPM, path, img, 1, 0);
  ASSERT_TRUE(s.ok) << s.boxText();
  // The header is exactly 15 characters here: 3 for the magic line, 8 for the size line and 4 for
  // the maximum.
  EXPECT_EQ("P6\n640 480\n255\n", qvt::ReadFileBytes(path).substr(0, 15));
  GlobalFree(img);
}

// The limits are built from the 20x10 colour image: a 13-byte header, then ten rows of 60 bytes,
// 613 bytes in total. The third-row case stops after 7 bytes of that row, and the last-row case is
// one byte short of the whole file. The two depth refusals run without a limit, so their message
// cannot come from a full disk.
TEST(Ppm, WriterRefusalsAndFailedWrites)
{
  qvt::TempDir dir;
  HDIB img = Colour24(20, 10);
  HDIB deep = qvt::MakeDib(4, 4, 32, {}, [](int, int) { return 0x80112233u; });
  HDIB four = qvt::MakeDib(4, 4, 4, qvt::GreyPalette(16), [](int x, int) { return (uint32_t)x; });
  /* images: 0 colour, 1 32 bits, 2 4 bits */
  static const cb::FailedSaveCase cases[] = {
    {"32 bits", 1, 0, ~0ull, "Unsupported PPM format"},
    {"4 bits", 2, 0, ~0ull, "Unsupported PPM format"},
    {"header cut short", 0, 0, 5, "Cannot write file header, check disk space"},
    {"nothing written", 0, 0, 0, "Cannot write file header, check disk space"},
    {"third row cut short", 0, 0, 13 + 60 * 2 + 7, "Cannot write file, check disk space"},
    {"last row cut short", 0, 0, 13 + 60 * 10 - 1, "Cannot write file, check disk space"},
  };
  HDIB images[] = {img, deep, four};
  // CheckFailedSaves asks for colour output each time, which the 60-byte rows in the limits rely
  // on.
  cb::CheckFailedSaves(FMT_TypeIndexPPM, dir, cases, images);
  /* the full size is written when the disk takes it all */
  FMT_SetWriteLimit(13 + 60 * 10);
  // With room for exactly 613 bytes the save must succeed, the counterpart of the case above that
  // fails at 612.
  cb::Outcome s = cb::Save(FMT_TypeIndexPPM, dir.file("fits.ppm"), img, 1, 0);
  // Lifted before the check, so that later saves in the same process are not cut off at this size.
  FMT_SetWriteLimit(~0ull);
  EXPECT_TRUE(s.ok) << s.boxText();
  GlobalFree(img);
  GlobalFree(deep);
  GlobalFree(four);
}

}  // namespace
