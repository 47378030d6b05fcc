/* The TIFF codec: ImageMagick's files, files from the TIFF library and from our own small
   builder, the grey and colour rules, round trips at every depth and compression, damaged
   files and failed writes. */
#include <gtest/gtest.h>
#include "qvt_support.h"
#include "codecs_support.h"
#include "qvglobals.h"
#include "fmt.h"
#include "fmtio.h"
#include "loadinfo.h"
#include "settings.h"
#include "tif.h"
#include <tiffio.h>
#include <algorithm>
#include <set>

namespace {

using cta::DibHolder;

/* ---- a small builder of little-endian TIFF files: header, directory, the values that do
   not fit their entries, then the pixels as one strip per plane ---- */

struct Tag {
  WORD tag;
  WORD type;   /* 3 SHORT, 4 LONG */
  // Values in host form. BuildTiff writes each as 2 bytes for type 3 and otherwise as 4, and takes
  // the entry's count from the size of this vector.
  std::vector<uint32_t> v;
};

// Takes the tags by value because it adds to, sorts and patches them. Strip offsets (273) and
// strip byte counts (279) are worked out here, so callers must not pass them. The other tags go
// out exactly as given, which lets tests describe layouts the codec refuses.
static std::string BuildTiff(std::vector<Tag> tags, const std::string &pixels, int planes = 1)
{
  // The pixels are split evenly, so their size should be a multiple of planes: 64 bytes in 4
  // planes give strips of 16.
  uint32_t strip = (uint32_t)pixels.size() / planes;
  // The offsets are not known yet, but the zeros already give the entry its final size, which the
  // layout sums below depend on.
  tags.push_back({273, 4, std::vector<uint32_t>(planes, 0)});
  tags.push_back({279, 4, std::vector<uint32_t>(planes, strip)});
  // TIFF wants directory entries in ascending tag order. Sorting here lets callers append tags in
  // whatever order suits them.
  std::sort(tags.begin(), tags.end(), [](const Tag &a, const Tag &b) { return a.tag < b.tag; });
  auto bytesOf = [](const Tag &t) { return t.v.size() * (t.type == 3 ? 2 : 4); };
  // Where the values too long for their entries begin: 8 bytes of header, 2 for the entry count,
  // 12 per entry and 4 for the next-directory offset. The 4 x 4 RGB file of DamagedFiles has 9
  // entries, so extra is 8 + 2 + 108 + 4 = 122. Its three SHORT bit depths take 6 more bytes, so
  // the pixels start at 128.
  uint32_t extra = 8 + 2 + 12 * (uint32_t)tags.size() + 4, data = extra;
  for (const Tag &t : tags)
    if (bytesOf(t) > 4)
      data += (uint32_t)bytesOf(t);
  // Only now is data final, so the placeholders can be replaced. This must come before the entries
  // are written out below.
  for (Tag &t : tags)
    if (t.tag == 273)
      for (int p = 0; p < planes; p++)
        t.v[p] = data + p * strip;
  std::string s = "II";
  s += qvt::Le16(42);
  s += qvt::Le32(8);
  std::string more;
  s += qvt::Le16((unsigned)tags.size());
  for (const Tag &t : tags) {
    std::string val;
    for (uint32_t x : t.v)
      t.type == 3 ? val += qvt::Le16(x) : val += qvt::Le32(x);
    s += qvt::Le16(t.tag);
    s += qvt::Le16(t.type);
    s += qvt::Le32((unsigned)t.v.size());
    // A value of up to 4 bytes sits in the entry itself, at the low end and padded with zeros. A
    // longer one is replaced by its file offset.
    if (val.size() <= 4) {
      val.resize(4, '\0');
      s += val;
    } else {
      // The offset is right because more grows in the same tag order and by the same sizes that
      // were summed into data. Values take 2 or 4 bytes each, so the offsets stay even.
      s += qvt::Le32(extra + (uint32_t)more.size());
      more += val;
    }
  }
  // A next-directory offset of 0 ends the chain: the file holds a single image.
  s += qvt::Le32(0);
  return s + more + pixels;
}

/* The basic tags of a width x height image */
static std::vector<Tag> Basic(int w, int h, int bps, int spp, int photometric)
{
  // Tests change entries by position before building: [0] is the width and [2] the compression,
  // which starts as 1 (none). Keep that order when adding tags. Rows per strip equals the height,
  // which matches the one strip per plane that BuildTiff lays out.
  std::vector<Tag> t = {{256, 4, {(uint32_t)w}}, {257, 4, {(uint32_t)h}}, {259, 3, {1}},
                        {277, 3, {(uint32_t)spp}}, {278, 4, {(uint32_t)h}}};
  // One depth per sample: three samples of 8 bits give the values 8, 8, 8, which no longer fit in
  // the entry.
  t.push_back({258, 3, std::vector<uint32_t>(spp, (uint32_t)bps)});
  // A negative photometric leaves the tag out, so that the codec has to choose an interpretation
  // itself.
  if (photometric >= 0)
    t.push_back({262, 3, {(uint32_t)photometric}});
  return t;
}

// Returns the colour table, which follows the 40-byte bitmap header. The handle stays locked, so
// the caller must call GlobalUnlock once it has finished with the pointer.
static const RGBQUAD *Table(HDIB dib)
{
  return (const RGBQUAD *)((const BYTE *)GlobalLock(dib) + 40);
}

/* ---- ImageMagick's files ---- */

TEST(Tif, ImageMagickFiles)
{
  static const struct {
    const char *file;
    // The depth of the loaded image, which can differ from that of the file: 16-bit grey comes
    // back as 8 bits.
    int dibBits;
    // How closely the pixels must agree with ImageMagick's. The NEAR entries are those where
    // 16-bit levels are cut to 8 bits here but rounded there.
    cta::Match match;
  } cases[] = {
    {"tif_bw_none.tif", 1, cta::EXACT_RGB},
    {"tif_bw_rle.tif", 1, cta::EXACT_RGB},
    {"tif_bw_fax.tif", 1, cta::EXACT_RGB},
    {"tif_bw_group4.tif", 1, cta::EXACT_RGB},
    {"tif_pal4_none.tif", 4, cta::EXACT_RGB},
    {"tif_pal4_rle.tif", 4, cta::EXACT_RGB},
    /* the palette holds 16-bit levels: the table keeps their high bytes, ImageMagick's
       reading rounds them its own way */
    {"tif_pal8_none.tif", 8, cta::NEAR_RGB},
    {"tif_pal8_rle.tif", 8, cta::NEAR_RGB},
    {"tif_grey8_none.tif", 8, cta::EXACT_RGB},
    {"tif_grey8_rle.tif", 8, cta::EXACT_RGB},
    {"tif_rgb24_none.tif", 24, cta::EXACT_RGB},
    {"tif_rgb24_rle.tif", 24, cta::EXACT_RGB},
    {"tif_rgb24strips_none.tif", 24, cta::EXACT_RGB},
    {"tif_rgb24strips_rle.tif", 24, cta::EXACT_RGB},
    {"tif_rgb24planar_none.tif", 24, cta::EXACT_RGB},
    {"tif_rgb24planar_rle.tif", 24, cta::EXACT_RGB},
    {"tif_rgb24planarstrips_none.tif", 24, cta::EXACT_RGB},
    {"tif_rgb24planarstrips_rle.tif", 24, cta::EXACT_RGB},
    {"tif_rgba32_none.tif", 32, cta::EXACT_RGBA},
    /* 16-bit grey keeps the high byte; ImageMagick rounds */
    {"tif_grey16_none.tif", 8, cta::NEAR_RGB},
  };
  qvt::Recorder rec(ZRK_ERR_SetErrorMethod);
  for (const auto &c : cases) {
    std::string path = qvt::FixturePath(c.file);
    DibHolder dib;
    ASSERT_TRUE(TIF_Load(path.c_str(), &dib.h)) << c.file << ": " << rec.last();
    EXPECT_EQ(c.dibBits, qvt::DibHeader(dib.h).biBitCount) << c.file;
    // The expected pixels lie beside each fixture under the same name plus ".rgba". All the
    // fixtures in the table are 37 x 23.
    EXPECT_EQ("", cta::CompareWithRgba(dib.h, qvt::ReadFileBytes(path + ".rgba"), 37, 23, c.match))
        << c.file;
  }
  EXPECT_TRUE(rec.boxes.empty()) << rec.last();

  /* separated planes give the same image as chunky pixels */
  DibHolder chunky, planar;
  ASSERT_TRUE(TIF_Load(qvt::FixturePath("tif_rgb24strips_rle.tif").c_str(), &chunky.h));
  ASSERT_TRUE(TIF_Load(qvt::FixturePath("tif_rgb24planarstrips_rle.tif").c_str(), &planar.h));
  // Comparing the reference pixels first shows that both fixtures hold the same picture, so a
  // difference in the loop below must come from the loading.
  EXPECT_EQ(qvt::ReadFileBytes(qvt::FixturePath("tif_rgb24strips_rle.tif.rgba")),
            qvt::ReadFileBytes(qvt::FixturePath("tif_rgb24planarstrips_rle.tif.rgba")))
      << "the two fixtures hold one picture";
  for (int y = 0; y < 23; y++)
    for (int x = 0; x < 37; x++)
      ASSERT_EQ(qvt::DibColour(chunky.h, x, y), qvt::DibColour(planar.h, x, y)) << x << "," << y;

  /* CMYK: blue = 255 - (Y + K), green = 255 - (M + K), red = 255 - (C + K), at least 0 */
  DibHolder cmyk;
  ASSERT_TRUE(TIF_Load(qvt::FixturePath("tif_cmyk_packbits.tif").c_str(), &cmyk.h)) << rec.last();
  EXPECT_EQ(24, qvt::DibHeader(cmyk.h).biBitCount);
  // DIS_Info is global and not tied to a handle, so it is checked right after the load it belongs
  // to. It is expected to give 3 planes, as in the converted RGB image, although the file stores 4
  // samples per pixel.
  EXPECT_EQ(3, DIS_Info.planes);
  std::string samples = qvt::ReadFileBytes(qvt::FixturePath("tif_cmyk_packbits.cmyk"));
  // Stops the test on a wrong sample count, since the loop below reads 4 bytes for each of the 37
  // x 23 pixels.
  ASSERT_EQ(37u * 23 * 4, samples.size());
  for (int i = 0; i < 37 * 23; i++) {
    const BYTE *s = (const BYTE *)samples.data() + 4 * i;
    // Samples 0 to 3 are C, M, Y and K. The sums are made in int, so ink over 255 turns negative
    // and max brings it back to 0: C 255 with K 128 gives 255 - 383 = -128, hence red 0.
    int r = std::max(0, 255 - (s[0] + s[3])), g = std::max(0, 255 - (s[1] + s[3])),
        b = std::max(0, 255 - (s[2] + s[3]));
    ASSERT_EQ(0xFF000000u | r << 16 | g << 8 | b, qvt::DibColour(cmyk.h, i % 37, i / 37)) << "pixel " << i;
  }
}

/* ---- the grey, palette and colour rules on small built files ---- */

TEST(Tif, ColourTables)
{
  static const struct {
    const char *what;
    int bps, photometric;
    // Tags added to the basic ones. A colour map (320) for 4 bits has 48 values: 16 reds, then 16
    // greens, then 16 blues, so m[0], m[16] and m[32] together make entry 0. In a grey response,
    // unit 2 (290) counts the curve (291) in hundredths and unit 1 in tenths, so 30 and 3 both
    // mean a density of 0.3.
    std::vector<Tag> extra;
    // Only the leading entries of the table are listed, and only those are compared.
    std::vector<uint32_t> want;   /* expected entries 0xRRGGBB */
    // The value expected in DIS_Info.gray. It follows the photometric and not the look of the
    // table: a one-sample RGB file gets the same ramp as a grey one but counts as colour.
    int grey;
  } cases[] = {
    {"1-bit black is zero", 1, 1, {}, {0x000000, 0xFFFFFF}, 1},
    {"1-bit white is zero", 1, 0, {}, {0xFFFFFF, 0x000000}, 1},
    {"1-bit without photometric: black is zero", 1, -1, {}, {0x000000, 0xFFFFFF}, 1},
    {"4-bit grey ramp", 4, 1, {}, {0x000000, 0x111111, 0x222222}, 1},
    {"4-bit white is zero", 4, 0, {}, {0xFFFFFF, 0xEEEEEE}, 1},
    {"palette of 16-bit values: high bytes", 4, 3,
     {{320, 3, [] { std::vector<uint32_t> m(48, 0); m[0] = 0x1234; m[16] = 0xFF00; m[32] = 0x80FF; m[1] = 0xFFFF; return m; }()}},
     {0x12FF80, 0xFF0000}, 0},
    {"palette of 8-bit values: taken as they are", 4, 3,
     {{320, 3, [] { std::vector<uint32_t> m(48, 0); m[0] = 0x12; m[16] = 0xFF; m[32] = 0x80; m[1] = 0x7F; return m; }()}},
     {0x12FF80, 0x7F0000}, 0},
    {"palette without photometric: derived from the map", 4, -1,
     {{320, 3, [] { std::vector<uint32_t> m(48, 0); m[1] = 0x4000; return m; }()}},
     {0x000000, 0x400000}, 0},
    {"grey response: unit 2, curve value 30 at level 1", 1, 1,
     {{290, 3, {2}}, {291, 3, {0, 30}}},
     {0x000000, 0x808080}, 1},   /* 65535 x 10^-0.3 = 32845, high byte 128 */
    {"grey response: unit 1, white is zero", 1, 0,
     {{290, 3, {1}}, {291, 3, {3, 0}}},
     {0x7F7F7F, 0x000000}, 1},   /* 65535 - 65535 x 10^-0.3 = 32689, high byte 127 */
    {"RGB with one sample: the ramp", 4, 2, {}, {0x000000, 0x111111}, 0},
    {"RGB with one sample and a transfer function", 4, 2,
     {{301, 3, [] { std::vector<uint32_t> m(16, 0); m[1] = 0x2000; return m; }()}},
     {0x000000, 0x202020}, 0},
  };
  qvt::Recorder rec(ZRK_ERR_SetErrorMethod);
  for (const auto &c : cases) {
    std::vector<Tag> tags = Basic(2, 1, c.bps, 1, c.photometric);
    tags.insert(tags.end(), c.extra.begin(), c.extra.end());
    /* pixels 0 and 1 */
    std::string px = c.bps == 1 ? std::string(1, '\x40') : std::string(1, '\x01');
    DibHolder dib;
    ASSERT_TRUE(cta::LoadBytes(TIF_LoadFromCursor, BuildTiff(tags, px), &dib.h)) << c.what << ": " << rec.last();
    EXPECT_EQ(c.bps, qvt::DibHeader(dib.h).biBitCount) << c.what;
    const RGBQUAD *t = Table(dib.h);
    for (size_t i = 0; i < c.want.size(); i++) {
      // The entry is put together from its three colour bytes, which leaves rgbReserved out of the
      // comparison.
      uint32_t got = (uint32_t)t[i].rgbRed << 16 | t[i].rgbGreen << 8 | t[i].rgbBlue;
      EXPECT_EQ(c.want[i], got) << c.what << ": entry " << i;
    }
    // Pairs with the lock taken in Table. The loop above uses EXPECT, which does not return early,
    // so the unlock is reached for every case.
    GlobalUnlock(dib.h);
    EXPECT_EQ(c.grey, DIS_Info.gray) << c.what;
  }
  EXPECT_TRUE(rec.boxes.empty()) << rec.last();
}

TEST(Tif, SixteenBitSamples)
{
  qvt::Recorder rec(ZRK_ERR_SetErrorMethod);
  /* 16-bit grey: an 8-bit image of the high bytes with a 256-step grey table, shown at 8 bits */
  std::string grey;
  // 0x00FF tells cutting from rounding: its high byte is 0, while rounding to 8 bits would give 1.
  for (unsigned v : {0x0000u, 0x00FFu, 0x8000u, 0xFFFFu})
    grey += qvt::Le16(v);
  DibHolder g;
  ASSERT_TRUE(cta::LoadBytes(TIF_LoadFromCursor, BuildTiff(Basic(4, 1, 16, 1, 1), grey), &g.h)) << rec.last();
  EXPECT_EQ(8, qvt::DibHeader(g.h).biBitCount);
  EXPECT_EQ(256u, qvt::DibHeader(g.h).biClrUsed);
  // The depth reported for 16-bit grey is that of the reduced image, 8. The 16-bit colour file
  // below reports 16 although its image has 24 bits.
  EXPECT_EQ(8, DIS_Info.bitsPerPixel);
  static const uint32_t greys[] = {0xFF000000, 0xFF000000, 0xFF808080, 0xFFFFFFFF};
  for (int x = 0; x < 4; x++)
    EXPECT_EQ(greys[x], qvt::DibColour(g.h, x, 0)) << x;

  /* 16-bit colour: 5-5-5 words */
  std::string words;
  // Full red, full green, full blue, then a word with the top bit set and 1 in each 5-bit field.
  // The top bit must not matter. A field is moved up by three bits and the low bits stay 0, so 31
  // becomes 0xF8 and 1 becomes 0x08.
  for (unsigned v : {0x7C00u, 0x03E0u, 0x001Fu, 0x8421u})
    words += qvt::Le16(v);
  DibHolder c;
  ASSERT_TRUE(cta::LoadBytes(TIF_LoadFromCursor, BuildTiff(Basic(4, 1, 16, 1, 2), words), &c.h)) << rec.last();
  EXPECT_EQ(24, qvt::DibHeader(c.h).biBitCount);
  EXPECT_EQ(16, DIS_Info.bitsPerPixel);
  static const uint32_t colours[] = {0xFFF80000, 0xFF00F800, 0xFF0000F8, 0xFF080808};
  for (int x = 0; x < 4; x++)
    EXPECT_EQ(colours[x], qvt::DibColour(c.h, x, 0)) << x;
  EXPECT_TRUE(rec.boxes.empty()) << rec.last();
}

/* A row of more than 2^32 bits: 2^29 + 8 grey pixels of 8 bits, PackBits runs of one value
   (an 8 MB file). Every byte of the row is copied, not the bit count cut to 32 bits. */
TEST(Tif, RowOfMoreThanFourGigabits)
{
  // At 8 bits a pixel the row has 2^32 + 64 bits. Cut to 32 bits that leaves 64, or just 8 bytes,
  // so a wrapped count would copy pixels 0 to 7 and nothing more.
  const uint32_t width = (1u << 29) + 8;
  std::vector<Tag> tags = Basic((int)width, 1, 8, 1, 1);
  tags[2].v[0] = 32773;
  std::string runs;
  // Two bytes per run of up to 128 pixels is width / 64. The 4 extra bytes leave room for a
  // shorter last run.
  runs.reserve(width / 64 + 4);
  for (uint32_t left = width; left > 0;) {
    uint32_t n = left < 128 ? left : 128;
    // PackBits codes n repeats as the signed byte 1 - n: 128 gives -127, and the last 8 pixels
    // here give -7. Runs stop at 128 because the next code, -128, is a no-op.
    runs += (char)(1 - (int)n);
    runs += '\x5A';
    left -= n;
  }
  qvt::Recorder rec(ZRK_ERR_SetErrorMethod);
  DibHolder dib;
  ASSERT_TRUE(cta::LoadBytes(TIF_LoadFromCursor, BuildTiff(tags, runs), &dib.h)) << rec.last();
  // The pixels follow the 40-byte header and the 256 table entries of 4 bytes. With a single row,
  // the row order of the bitmap does not matter.
  const BYTE *row = (const BYTE *)GlobalLock(dib.h) + 40 + 256 * 4;
  // Pixel 7 is the last one a bit count cut to 32 bits would reach and pixel 8 the first it would
  // miss. The others sample the rest of the row up to its last pixel.
  static const uint32_t at[] = {0, 7, 8, 64, width / 2, width - 1};
  for (uint32_t x : at)
    EXPECT_EQ(0x5A, row[x]) << "pixel " << x;
  GlobalUnlock(dib.h);
}

/* PackBits runs of one value for a scanline of `bytes` bytes */
static std::string PackBitsRuns(unsigned long long bytes, char value)
{
  std::string runs;
  runs.reserve((size_t)(bytes / 64 + 4));
  for (unsigned long long left = bytes; left > 0;) {
    unsigned n = left < 128 ? (unsigned)left : 128;
    // A last run of one byte gets the code 0, which PackBits reads as one literal byte. The layout
    // is the same two bytes, so it needs no case of its own.
    runs += (char)(1 - (int)n);
    runs += value;
    left -= n;
  }
  return runs;
}

/* A 1- or 4-bit row of 2^31 pixels or more is small enough for the byte cap (a PackBits file
   of 4 MB holds it), but no image header can state its width: the file is refused as having
   an illegal size before anything is read or made. The widest row a header holds passes that
   check and meets the next one (its data is not there). */
TEST(Tif, WidthPastTheHeader)
{
  static const struct {
    int bits;
    // Unsigned, because these widths straddle 0x7FFFFFFF, the largest value the signed width field
    // of a bitmap header can hold.
    uint32_t width;
    bool wholeRow;   /* the PackBits runs of the whole row, else a few bytes */
    const char *message;
  } cases[] = {
    {1, 0x80000000u, true, "Illegal size information, cannot perform operation"},
    {1, 0xFFFFFFFFu, false, "Illegal size information, cannot perform operation"},
    {4, 0x80000000u, false, "Illegal size information, cannot perform operation"},
    {1, 0x7FFFFFFFu, false, "Incomplete TIFF file, cannot load"},
  };
  qvt::TempDir dir;
  for (const auto &c : cases) {
    std::vector<Tag> tags = Basic(1, 1, c.bits, 1, 1);
    // Basic takes the width as an int, which cannot hold these values, so the entry is overwritten
    // afterwards.
    tags[0].v[0] = c.width;
    std::string data(16, '\0');
    if (c.wholeRow) {
      tags[2].v[0] = 32773;
      // The product is made in 64 bits so that the width times the depth cannot wrap. For
      // 0x80000000 pixels of 1 bit it gives 2^28 bytes, which become 2^21 runs of two bytes, or 4
      // MB.
      data = PackBitsRuns(((unsigned long long)c.width * c.bits + 7) / 8, 0);
    }
    char what[64];
    snprintf(what, sizeof(what), "%d bits, %u pixels wide", c.bits, c.width);
    cta::CheckDamaged(what, BuildTiff(tags, data), TIF_LoadFromCursor, TIF_Load, dir, "wide.tif",
                      [&](const qvt::Box &box, const char *how) { EXPECT_EQ(c.message, box.text) << what << how; });
  }
}

TEST(Tif, CmykPixel)
{
  qvt::Recorder rec(ZRK_ERR_SetErrorMethod);
  DibHolder dib;
  // The length is given because the data contains zero bytes, at which a plain C string would end.
  // Each literal is one pixel in the order C, M, Y, K.
  std::string px("\x00\xff\xff\x00" "\x10\x20\x30\x40" "\xff\x00\x00\x80", 12);
  ASSERT_TRUE(cta::LoadBytes(TIF_LoadFromCursor, BuildTiff(Basic(3, 1, 8, 4, 5), px), &dib.h)) << rec.last();
  EXPECT_EQ(0xFFFF0000u, qvt::DibColour(dib.h, 0, 0)) << "C 0, M 255, Y 255, K 0 is red";
  // K is 0x40, so red is 255 - (16 + 64) = 175 = 0xAF. Green and blue follow with 0x20 and 0x30 in
  // place of 0x10.
  EXPECT_EQ(0xFFAF9F8Fu, qvt::DibColour(dib.h, 1, 0));
  EXPECT_EQ(0xFF000000u | 0x7F7F, qvt::DibColour(dib.h, 2, 0)) << "red below 0 stays 0";
}

/* ---- round trips through the writer ---- */

struct SettingsGuard {
  // A destructor runs even when a failed ASSERT leaves the test early, so a changed setting cannot
  // leak into the tests that follow.
  ~SettingsGuard() { SET_ResetDefaults(); }
};

/* A writer's test: the settings back to their defaults at the end, a folder for the files and
   the boxes recorded */
class TifWrite : public testing::Test {
protected:
  SettingsGuard guard;
  qvt::TempDir dir;
  qvt::Recorder rec{ZRK_ERR_SetErrorMethod};
};

static HDIB TifTestImage(int w, int h, int bits)
{
  std::vector<RGBQUAD> table;
  if (bits <= 8)
    for (int i = 0; i < (1 << bits); i++)
      table.push_back(RGBQUAD{(BYTE)(i * 9 + 1), (BYTE)(250 - i), (BYTE)(i * 23), 0});
  // The 1-bit table must be plain black and white: the file stores only which of the two is zero,
  // so other colours could not come back in a round trip.
  if (bits == 1)
    table = {RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 255, 255, 0}};
  return qvt::MakeDib(w, h, bits, table, [bits](int x, int y) -> uint32_t {
    // Four pixels in every twenty of a row hold the constant 3 and the others climb by 3, so the
    // packers meet repeated as well as changing data. The y terms make neighbouring rows differ.
    int v = (x / 4 + y) % 5 == 0 ? 3 : x * 3 + y * 7;
    if (bits <= 8)
      return (uint32_t)v & ((1u << bits) - 1);
    // Each channel takes a different multiple of v, so swapped channels show up: v = 12 gives red
    // 60, green 45 and blue 12, that is 0x3C2D0C.
    uint32_t c = ((uint32_t)(v * 5) & 0xFF) << 16 | ((uint32_t)(v * 3 + 9) & 0xFF) << 8 | ((uint32_t)v & 0xFF);
    // At 32 bits the top byte varies too, so losing or flattening it would fail the round trip.
    return bits == 32 ? c | ((uint32_t)(v ^ 0x5A) & 0xFF) << 24 : c;
  });
}

/* A field of a written file, read back through the library */
static uint32_t FileTag(const std::string &path, uint32_t tag)
{
  TIFF *t = TIFFOpen(path.c_str(), "rc");   /* the strips as stored, not chopped */
  // A file that cannot be opened yields a value none of the callers expects, so their comparison
  // fails instead of passing by chance.
  if (!t)
    return 0xDEADu;
  uint32_t v32 = 0;
  uint16_t v16 = 0;
  uint32_t v;
  // TIFFGetField stores through a pointer of the field's own type: 32 bits for these two and 16
  // for the others asked for here. Another 32-bit field must be added to this condition before it
  // is read with this function.
  if (tag == TIFFTAG_ROWSPERSTRIP || tag == TIFFTAG_IMAGEWIDTH) {
    TIFFGetField(t, tag, &v32);
    v = v32;
  } else {
    TIFFGetField(t, tag, &v16);
    v = v16;
  }
  TIFFClose(t);
  return v;
}

TEST_F(TifWrite, RoundTrips)
{
  static const struct {
    const char *what;
    // dibBits is the depth of the image in memory and bits the depth asked of the writer. They
    // differ for 16 bits, which is written from a 24-bit image and loads as 24 bits again.
    int dibBits, bits;
    DWORD setting;        /* compression index of the depth's setting, -1 uncompressed */
    int compression, spp, bps, photometric;
  } cases[] = {
    {"1 bit", 1, 1, (DWORD)-1, 1, 1, 1, 1},
    {"1 bit PackBits", 1, 1, 1, 32773, 1, 1, 1},
    {"1 bit RLE", 1, 1, 2, 2, 1, 1, 1},
    {"1 bit Group 3", 1, 1, 3, 3, 1, 1, 1},
    {"1 bit Group 4", 1, 1, 4, 4, 1, 1, 1},
    {"4 bits", 4, 4, (DWORD)-1, 1, 1, 4, 3},
    {"4 bits PackBits", 4, 4, 1, 32773, 1, 4, 3},
    {"8 bits", 8, 8, (DWORD)-1, 1, 1, 8, 3},
    {"8 bits PackBits", 8, 8, 1, 32773, 1, 8, 3},
    {"16 bits", 24, 16, (DWORD)-1, 1, 1, 16, 2},
    {"16 bits PackBits", 24, 16, 1, 32773, 1, 16, 2},
    {"24 bits", 24, 24, (DWORD)-1, 1, 3, 8, 2},
    {"24 bits PackBits", 24, 24, 1, 32773, 3, 8, 2},
    {"32 bits", 32, 32, (DWORD)-1, 1, 4, 8, 2},
    {"32 bits PackBits", 32, 32, 1, 32773, 4, 8, 2},
  };
  std::string path = dir.file("rt.tif");
  for (const auto &c : cases) {
    // The widths cover a single pixel, a row just past a byte at 1 bit, and longer rows. An odd
    // width such as 1001 also needs padding at the end of a bitmap row at most depths.
    for (int w : {1, 9, 100, 1001}) {
      const int h = 40;
      DibHolder src, back;
      src.h = TifTestImage(w, h, c.dibBits);
      // There is no setting for 32 bits; that depth shares the 24-bit one.
      DWORD id = c.bits == 1 ? SET_tif_1_bit_compression
                             : c.bits == 4 ? SET_tif_4_bit_compression
                             : c.bits == 8 ? SET_tif_8_bit_compression
                             : c.bits == 16 ? SET_tif_16_bit_compression : SET_tif_24_bit_compression;
      // Clears the index set by the case before, so that each case starts from the defaults.
      SET_ResetDefaults();
      if (c.setting != (DWORD)-1)
        SET_SetValue(id, (int)c.setting);
      WORD compressed = c.setting != (DWORD)-1;
      ASSERT_TRUE(TIF_Save(path.c_str(), src.h, 1, compressed, (WORD)c.bits)) << c.what << " width " << w << ": " << rec.last();
      EXPECT_EQ((uint32_t)c.compression, FileTag(path, TIFFTAG_COMPRESSION)) << c.what;
      EXPECT_EQ((uint32_t)c.spp, FileTag(path, TIFFTAG_SAMPLESPERPIXEL)) << c.what;
      EXPECT_EQ((uint32_t)c.bps, FileTag(path, TIFFTAG_BITSPERSAMPLE)) << c.what;
      EXPECT_EQ((uint32_t)c.photometric, FileTag(path, TIFFTAG_PHOTOMETRIC)) << c.what;
      // The row length rounded up to 4 bytes, as in a bitmap. For 9 pixels of 24 bits, 216 bits
      // become 7 words or 28 bytes.
      uint32_t padded = (uint32_t)(((c.bps * c.spp * w + 31) / 32) * 4);
      // Strips are sized to about 14336 bytes of padded rows: 28 bytes give 512 rows and 3004
      // bytes give 4. The number is not limited to the image height, so 512 is expected even with
      // 40 rows. Group 4 uses the largest value, which puts the whole image in one strip.
      uint32_t rows = c.compression == 4 ? 0xFFFFFFFFu : std::max(1u, 14336 / padded);
      EXPECT_EQ(rows, FileTag(path, TIFFTAG_ROWSPERSTRIP)) << c.what << " width " << w;
      ASSERT_TRUE(TIF_Load(path.c_str(), &back.h)) << c.what << " width " << w << ": " << rec.last();
      EXPECT_EQ(c.dibBits, qvt::DibHeader(back.h).biBitCount) << c.what;
      // Despite its name, the field is expected to hold the bits per sample: 8 for the 24- and
      // 32-bit files, 16 for the 5-5-5 ones.
      EXPECT_EQ(c.bits == 16 ? 16 : c.bps, DIS_Info.bitsPerPixel) << c.what;
      bool bad = false;
      for (int y = 0; y < h && !bad; y++)
        for (int x = 0; x < w && !bad; x++) {
          uint32_t want = qvt::DibColour(src.h, x, y), got = qvt::DibColour(back.h, x, y);
          // The 5-5-5 form drops the low three bits of each channel, so 0x3C2D0C comes back as
          // 0x382808. The mask leaves the top byte alone.
          if (c.bits == 16)
            want &= 0xFFF8F8F8u;
          if (want != got) {
            // Ends both loops, so a broken case reports its first wrong pixel and not thousands.
            bad = true;
            ADD_FAILURE() << c.what << " width " << w << ": pixel (" << x << ", " << y << ") " << std::hex
                          << got << ", expected " << want;
          }
        }
    }
  }
  EXPECT_TRUE(rec.boxes.empty()) << rec.last();

  /* a 1-bit image whose first colour is white is written white-is-zero and reads back so */
  DibHolder inv, back;
  inv.h = qvt::MakeDib(8, 1, 1, {RGBQUAD{255, 255, 255, 0}, RGBQUAD{0, 0, 0, 0}}, [](int x, int) { return (uint32_t)x & 1; });
  ASSERT_TRUE(TIF_Save(path.c_str(), inv.h, 1, 0, 1));
  EXPECT_EQ(0u, FileTag(path, TIFFTAG_PHOTOMETRIC));
  ASSERT_TRUE(TIF_Load(path.c_str(), &back.h));
  EXPECT_EQ(0xFFFFFFFFu, qvt::DibColour(back.h, 0, 0));
  EXPECT_EQ(0xFF000000u, qvt::DibColour(back.h, 1, 0));
}

/* The writer gathers its writes into one block of 1 MiB before they go to the file: files
   larger than the block, of many small strips or of one Group 4 strip, come back whole */
TEST_F(TifWrite, WritesPastTheGatheredBlock)
{
  std::string path = dir.file("big.tif");
  static const struct {
    const char *what;
    // A setting of -1 means the file is saved without compression; otherwise it is the index for
    // the 1-bit setting.
    int w, h, bits, setting;
  } cases[] = {
    {"24 bits uncompressed, 1.2 MB of strips", 1001, 400, 24, -1},
    {"1 bit noise, one Group 4 strip over 1 MiB", 4096, 2400, 1, 4},
  };
  for (const auto &c : cases) {
    SET_ResetDefaults();
    if (c.setting >= 0)
      SET_SetValue(SET_tif_1_bit_compression, c.setting);
    DibHolder src, back;
    // A regular picture would shrink in Group 4 to far less than the block. Noise has hardly any
    // runs to code, so 4096 x 2400 pixels, 1,228,800 bytes raw, still give a strip of more than 1
    // MiB.
    if (c.bits == 1)
      src.h = qvt::MakeDib(c.w, c.h, 1, {RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 255, 255, 0}}, [](int x, int y) {
        unsigned v = (unsigned)(x * 73856093) ^ (unsigned)(y * 19349663);
        v ^= v >> 13;
        v *= 0x5bd1e995u;
        return (uint32_t)((v >> 15) & 1);
      });
    else
      src.h = TifTestImage(c.w, c.h, c.bits);
    ASSERT_TRUE(TIF_Save(path.c_str(), src.h, 1, c.setting >= 0, (WORD)c.bits)) << c.what << ": " << rec.last();
    WIN32_FILE_ATTRIBUTE_DATA fa;
    ASSERT_TRUE(GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &fa)) << c.what;
    // Makes sure the case does what it is for: a file of 1 MiB or less would fit the block and
    // leave the second write untested.
    EXPECT_GT(fa.nFileSizeLow, 1u << 20) << c.what;
    ASSERT_TRUE(TIF_Load(path.c_str(), &back.h)) << c.what << ": " << rec.last();
    int wrong = 0;
    for (int y = 0; y < c.h && wrong < 3; y++)
      for (int x = 0; x < c.w && wrong < 3; x++)
        if (qvt::DibColour(src.h, x, y) != qvt::DibColour(back.h, x, y)) {
          wrong++;
          ADD_FAILURE() << c.what << ": pixel (" << x << ", " << y << ")";
        }
  }
  EXPECT_TRUE(rec.boxes.empty()) << rec.last();
}

TEST_F(TifWrite, CompressionChoices)
{
  std::string path = dir.file("c.tif");
  DibHolder img;
  img.h = TifTestImage(30, 10, 24);

  /* LZW selected: the user is told, and the file is written without compression */
  SET_SetValue(SET_tif_24_bit_compression, 0);
  // The box is only a notice here: the save still returns TRUE, and the field checked below is 1,
  // no compression.
  EXPECT_TRUE(TIF_Save(path.c_str(), img.h, 1, 1, 24));
  ASSERT_EQ(1u, rec.boxes.size());
  EXPECT_EQ("Patented UNISYS LZW compression not supported", rec.boxes[0].text);
  EXPECT_EQ(1u, FileTag(path, TIFFTAG_COMPRESSION));

  /* an index outside the table stands for PackBits */
  static const struct {
    int index;
    DWORD want;
  } map[] = {{0, 5}, {1, 32773}, {2, 2}, {3, 3}, {4, 4}, {5, 32773}, {-1, 32773}};
  for (const auto &m : map) {
    SET_SetValue(SET_tif_8_bit_compression, m.index);
    EXPECT_EQ(m.want, TIF_CompressionForDepth(8)) << "index " << m.index;
  }
  SET_SetValue(SET_tif_24_bit_compression, 3);
  EXPECT_EQ(3u, TIF_CompressionForDepth(32)) << "32 bits use the 24-bit setting";

  /* fax compression of a depth above 1 bit: the library refuses; the file written before is
     kept whole and nothing else is left beside it */
  rec.clear();
  SET_SetValue(SET_tif_8_bit_compression, 4);
  DibHolder pal;
  pal.h = TifTestImage(30, 10, 8);
  // The file written by the LZW case above, still under the same name. Its bytes are taken now so
  // that the refused save can be shown to have left them alone.
  const std::string before = qvt::ReadFileBytes(path);
  ASSERT_FALSE(before.empty());
  EXPECT_FALSE(TIF_Save(path.c_str(), pal.h, 1, 1, 8));
  ASSERT_EQ(1u, rec.boxes.size());
  EXPECT_EQ("Illegal Bits-per-Sample value for Group 3/4", rec.boxes[0].text);
  EXPECT_EQ(before, qvt::ReadFileBytes(path));
  // A count of one file shows that the failed save left no temporary file in the folder.
  EXPECT_EQ(1u, qvt::FilesIn(dir.path()));
  SET_ResetDefaults();
}

/* ---- damaged and refused files ---- */

/* Every text the codec shows for a failure of the library */
static std::set<std::string> LibraryTexts()
{
  std::set<std::string> s;
  // Walks the string ids and keeps only the groups listed in the condition. The ids expected in
  // MessagesForLibraryFailures all lie in these groups, so a new id outside them must be added
  // here too, or DamagedFiles will reject its text.
  for (int id = 1536; id < 10000; id++) {
    char buf[256];
    if ((id < 1536 || id > 1537) && (id < 2048 || id > 2077) && id != 2560 && (id < 3584 || id > 3589) &&
        (id < 5632 || id > 5636) && (id < 6145 || id > 6152) && id != 6656 && (id < 7681 || id > 7694) &&
        (id < 9728 || id > 9731))
      continue;
    // LoadStringA returns 0 for an id without a string, so gaps inside a group are skipped.
    if (LoadStringA(hInst, id, buf, sizeof(buf)) > 0)
      s.insert(buf);
  }
  return s;
}

/* The coded strip of a Group 4 image of 64 x 64 pixels with detail in every row */
/* The strip of a 64 x 64 fax picture in Group 3 (compression 3) or Group 4 (4) */
static std::string FaxStrip(int compression)
{
  qvt::TempDir dir;
  std::string path = dir.file("g4.tif");
  TIFF *t = TIFFOpen(path.c_str(), "w");
  if (!t)
    return "";
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, 64);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, 64);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
  TIFFSetField(t, TIFFTAG_COMPRESSION, compression);
  // All 64 rows go into one strip, so strip 0 read below is the whole picture.
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 64);
  for (int y = 0; y < 64; y++) {
    BYTE row[8];
    for (int i = 0; i < 8; i++)
      row[i] = (BYTE)((y * 37 + i * 101) ^ (y << 3));
    TIFFWriteScanline(t, row, y, 0);
  }
  // Closing writes out the last strip and the directory, so it must come before the file is opened
  // again for reading.
  TIFFClose(t);
  t = TIFFOpen(path.c_str(), "r");
  std::string strip;
  if (t) {
    strip.resize(TIFFRawStripSize(t, 0));
    // Reads the strip as stored, without decoding it. The tests can then cut it short and wrap it
    // in a directory made by BuildTiff.
    TIFFReadRawStrip(t, 0, &strip[0], (tmsize_t)strip.size());
    TIFFClose(t);
  }
  return strip;
}

TEST(Tif, DamagedFiles)
{
  const std::string any = "*";   /* one of the library messages */
  const std::string unsupported = "Unsupported TIF format";
  // 128 bytes of header and directory data followed by 48 of pixels. Cutting it to 60 bytes ends
  // inside the fifth directory entry, and dropping the last 20 leaves a whole directory with only
  // 28 pixel bytes.
  std::string rgb = BuildTiff(Basic(4, 4, 8, 3, 2), std::string(48, '\x11'));
  auto withTag = [](std::vector<Tag> t, Tag extra, const std::string &px) {
    t.push_back(extra);
    return BuildTiff(t, px);
  };
  std::vector<Tag> pb = Basic(64, 64, 8, 1, 1);
  // Entry 2 is the compression, here and in the two fax sets below. The strip passed along must be
  // coded to match.
  pb[2].v[0] = 32773;
  std::vector<Tag> fax = Basic(64, 64, 1, 1, 0);
  fax[2].v[0] = 4;
  std::vector<Tag> fax3 = Basic(64, 64, 1, 1, 0);
  fax3[2].v[0] = 3;
  const std::string g3 = FaxStrip(COMPRESSION_CCITTFAX3);
  static const struct {
    const char *what;
    // Literals with zero bytes inside are given with their length, since a plain C string would
    // stop at the first zero.
    std::string bytes;
    // Either the exact text of the box or any, for cases where it is enough that the text belongs
    // to the library's messages.
    std::string message;
  } cases[] = {
    {"empty file", "", "Cannot read TIFF header"},
    {"short header", std::string("II*\0", 4), "Cannot read TIFF header"},
    {"bad byte order mark", "XX*\0\x08\0\0\0" + std::string(64, '\0'), "This is not a TIFF file, bad header id"},
    {"bad version", std::string("II\x2b\x01\x08\0\0\0", 8) + std::string(64, '\0'), "Not a TIFF file, bad version number"},
    {"directory past the end", std::string("II*\0\xff\xff\0\0", 8), any},
    {"directory cut short", rgb.substr(0, 60), any},
    {"uncompressed strip cut short", rgb.substr(0, rgb.size() - 20), "Incomplete TIFF file, cannot load"},
    {"PackBits strip too short", BuildTiff(pb, std::string(8, '\x01')), any},
    {"Group 4 strip cut short", BuildTiff(fax, FaxStrip(COMPRESSION_CCITTFAX4).substr(0, FaxStrip(COMPRESSION_CCITTFAX4).size() / 3)), any},
    /* the library only warns when Group 3 data ends early: the warning gives the message */
    {"Group 3 strip cut short", BuildTiff(fax3, g3.substr(0, g3.size() / 2)), "Incomplete TIFF file, cannot load"},
    {"Group 3 strip of 10 bytes", BuildTiff(fax3, g3.substr(0, 10)), "Incomplete TIFF file, cannot load"},
    {"LZW", qvt::ReadFileBytes(qvt::FixturePath("tif_rgb24_lzw.tif")), "Patented UNISYS LZW compression not supported"},
    {"Deflate", qvt::ReadFileBytes(qvt::FixturePath("tif_rgb24_zip.tif")), "Unknown data compression algorithm"},
    {"2 bits per sample", qvt::ReadFileBytes(qvt::FixturePath("tif_grey2_none.tif")), unsupported},
    {"3 x 16 bits", qvt::ReadFileBytes(qvt::FixturePath("tif_rgb48_none.tif")), unsupported},
    {"2 x 8 bits", BuildTiff(Basic(4, 4, 8, 2, 1), std::string(32, '\0')), unsupported},
    {"3 x 4 bits", BuildTiff(Basic(4, 4, 4, 3, 2), std::string(24, '\0')), unsupported},
    {"12 bits per sample", BuildTiff(Basic(4, 4, 12, 1, 1), std::string(24, '\0')), unsupported},
    {"16-bit palette", withTag(Basic(2, 1, 16, 1, 3), {320, 3, std::vector<uint32_t>(3 * 65536, 0)}, std::string(4, '\0')), unsupported},
    {"RGBA in separate planes", [] { std::vector<Tag> t = Basic(4, 4, 8, 4, 2); t.push_back({284, 3, {2}}); return BuildTiff(t, std::string(64, '\0'), 4); }(), unsupported},
    {"grey-response unit 6", withTag(Basic(4, 4, 8, 1, 1), {290, 3, {6}}, std::string(16, '\0')), unsupported},
    {"grey-response curve too short", withTag(Basic(4, 4, 8, 1, 1), {291, 3, {1, 2, 3}}, std::string(16, '\0')),
     "Incorrect data count in TIFF directory, cannot load"},
    {"photometric 4", BuildTiff(Basic(4, 4, 8, 1, 4), std::string(16, '\0')), "Unknown photometric interpretation field, cannot load file"},
    {"photometric 6", BuildTiff(Basic(4, 4, 8, 3, 6), std::string(48, '\0')), "Unknown photometric interpretation field, cannot load file"},
    {"CMYK of 3 samples", BuildTiff(Basic(4, 4, 8, 3, 5), std::string(48, '\0')), "Unsupported CMYK TIFF file, cannot load"},
    {"CMYK in separate planes", [] { std::vector<Tag> t = Basic(4, 4, 8, 4, 5); t.push_back({284, 3, {2}}); return BuildTiff(t, std::string(64, '\0'), 4); }(), "Unsupported CMYK TIFF file, cannot load"},
    /* the library reports the value and reads on: its report is the file's one message */
    {"orientation 0 in a layout refused anyway", withTag(Basic(4, 4, 4, 3, 2), {274, 3, {0}}, std::string(24, '\0')), any},
    {"fill order 0 in a layout refused anyway", withTag(Basic(4, 4, 8, 1, 9), {266, 3, {0}}, std::string(16, '\0')), any},
    {"60000 x 60000 uncompressed from a few bytes", BuildTiff(Basic(60000, 60000, 1, 1, 1), std::string(64, '\0')), "Incomplete TIFF file, cannot load"},
    {"60000 x 60000 x 24 bits", BuildTiff(Basic(60000, 60000, 8, 3, 2), std::string(64, '\0')), "Not enough memory to load TIF image"},
  };
  std::set<std::string> library = LibraryTexts();
  qvt::TempDir dir;
  // The last two cases differ in depth and so in the check they meet. At 1 bit, 60000 x 60000
  // pixels need 450 MB and the missing data is reported; at 24 bits they need 10.8 GB and memory
  // is the reason given.
  for (const auto &c : cases)
    cta::CheckDamaged(c.what, c.bytes, TIF_LoadFromCursor, TIF_Load, dir, "bad.tif",
                      [&](const qvt::Box &box, const char *how) {
                        if (c.message == any)
                          EXPECT_EQ(1u, library.count(box.text)) << c.what << how << ": " << box.text;
                        else
                          EXPECT_EQ(c.message, box.text) << c.what << how;
                      });

  qvt::Recorder rec(ZRK_ERR_SetErrorMethod);
  DibHolder dib;
  EXPECT_FALSE(TIF_Load(dir.file("missing.tif").c_str(), &dib.h));
  ASSERT_EQ(1u, rec.boxes.size());
  EXPECT_EQ("Cannot open file", rec.boxes[0].text);
}

TEST(Tif, MessagesForLibraryFailures)
{
  static const struct {
    const char *module, *text;
    // What the codec was doing when the library reported the failure. The open cases pass
    // compression 0, as no directory has been read by then.
    int phase;
    // The same kind of report maps to different messages by compression: a read error on a strip
    // gives 2560 when uncompressed but 6656 for PackBits.
    DWORD compression;
    // TRUE only in the "Write error" case, which is expected to give 9731, whereas an unknown text
    // in the write phase gives 9728.
    BOOL shortWrite;
    WORD id;
  } cases[] = {
    {"TIFFClientOpenExt", "Cannot read TIFF header", TIF_PHASE_OPEN, 0, FALSE, 6147},
    {"TIFFClientOpenExt", "Not a TIFF or MDI file, bad magic number 22616 (0x5858)", TIF_PHASE_OPEN, 0, FALSE, 6149},
    {"TIFFClientOpenExt", "Not a TIFF file, bad version number 299 (0x12b)", TIF_PHASE_OPEN, 0, FALSE, 6150},
    {"TIFFReadDirectory", "TIFF directory is missing required \"ImageLength\" field", TIF_PHASE_OPEN, 0, FALSE, 2054},
    {"TIFFFetchDirectory", "Can not read TIFF directory count", TIF_PHASE_OPEN, 0, FALSE, 2049},
    {"TIFFReadDirectory", "Failed to allocate memory for to read TIFF directory", TIF_PHASE_OPEN, 0, FALSE, 2050},
    {"TIFFReadDirectory", "Sanity check on directory count failed", TIF_PHASE_OPEN, 0, FALSE, 2049},
    {"TIFFReadDirectory", "Cannot handle zero number of StripOffsets", TIF_PHASE_OPEN, 0, FALSE, 2051},
    {"TIFFFillStrip", "Read error on strip 0; got 20 bytes, expected 48", TIF_PHASE_READ, 1, FALSE, 2560},
    {"PackBitsDecode", "Not enough data for scanline 3", TIF_PHASE_READ, 32773, FALSE, 6656},
    {"Fax4Decode", "Premature EOF at line 2 of strip 0", TIF_PHASE_READ, 4, FALSE, 3584},
    {"Fax3Decode2D", "Bad code word at line 2 of strip 0", TIF_PHASE_READ, 3, FALSE, 3589},
    {"TIFFReadScanline", "Can not read scanlines from a tiled image", TIF_PHASE_READ, 1, FALSE, 7683},
    {"TIFFFillStrip", "Read error on strip 1", TIF_PHASE_READ, 32773, FALSE, 6656},
    {"TIFFFillStrip", "Seek error at scanline 4", TIF_PHASE_READ, 2, FALSE, 3589},
    {"Fax3SetupState", "Bits/sample must be 1 for Group 3/4 encoding/decoding", TIF_PHASE_WRITE, 4, FALSE, 3585},
    {"TIFFAppendToStrip", "Write error at scanline 7", TIF_PHASE_WRITE, 1, TRUE, 9731},
    {"TIFFWriteDirectorySec", "Error writing directory", TIF_PHASE_WRITE, 1, FALSE, 2069},
    {"TIFFWriteScanline", "Something unexpected", TIF_PHASE_WRITE, 1, FALSE, 9728},
  };
  for (const auto &c : cases)
    EXPECT_EQ(c.id, TIF_MessageFor(c.module, c.text, c.phase, c.compression, c.shortWrite)) << c.module << ": " << c.text;
}

TEST_F(TifWrite, WriterFailures)
{
  std::string path = dir.file("out.tif");
  static const struct {
    const char *what;
    int bits;
    int setting;
    // How many bytes may be written before writing fails. The 8-bit case allows 300 x 200 pixel
    // bytes plus the 8-byte header, so the rows fit and the directory does not.
    unsigned long long limit;
  } full[] = {
    {"no room for the header", 24, -1, 0},
    {"room for the header only", 24, -1, 16},
    {"room for some strips", 24, -1, 40000},
    {"room for some PackBits strips", 24, 1, 20000},
    {"room for the rows but not the directory", 8, -1, 300 * 200 + 8},
    {"Group 4, one strip at the end", 1, 4, 100},
  };
  for (const auto &c : full) {
    // The boxes of the case before are dropped, so the count of one below applies to this save
    // alone.
    rec.clear();
    SET_ResetDefaults();
    if (c.setting >= 0)
      SET_SetValue(c.bits == 1 ? SET_tif_1_bit_compression : SET_tif_24_bit_compression, c.setting);
    DibHolder dib;
    dib.h = TifTestImage(300, 200, c.bits);
    FMT_SetWriteLimit(c.limit);
    BOOL ok = TIF_Save(path.c_str(), dib.h, 1, c.setting >= 0, (WORD)c.bits);
    // Lifted straight after the save and before the checks: a failing ASSERT returns at once and
    // would leave the limit in force for later tests.
    FMT_SetWriteLimit(~0ull);
    EXPECT_FALSE(ok) << c.what;
    // However many writes fail on the way, the user must see a single box.
    ASSERT_EQ(1u, rec.boxes.size()) << c.what << ": " << rec.last();
    EXPECT_EQ("Error writing TIFF file, check disk space", rec.boxes[0].text) << c.what;
    EXPECT_FALSE(qvt::FileExists(path)) << c.what << ": the partly written file is removed";
  }

  static const struct {
    const char *what;
    // The first case uses path again. The loop above expects every failed save to remove that
    // file, so the check at the end can tell whether this save made one.
    std::string file;
    int height;
    const char *message;
  } refused[] = {
    {"no rows: no image to write", path, 0, "Unsupported TIF format"},
    {"folder missing", dir.file("no\\such\\x.tif"), 4, "Cannot open output file, check disk space"},
  };
  for (const auto &c : refused) {
    rec.clear();
    DibHolder dib;
    dib.h = TifTestImage(4, c.height, 24);
    EXPECT_FALSE(TIF_Save(c.file.c_str(), dib.h, 1, 0, 24)) << c.what;
    ASSERT_EQ(1u, rec.boxes.size()) << c.what;
    EXPECT_EQ(c.message, rec.boxes[0].text) << c.what;
    EXPECT_FALSE(qvt::FileExists(c.file)) << c.what;
  }
}

}  // namespace
