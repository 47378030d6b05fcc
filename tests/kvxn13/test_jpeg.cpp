/* JPEG both ways: files of other programs decode to djpeg's pixels; files the library writes
   are read back here and, after this program, by djpeg and ImageMagick (check_written.sh). */
#include <gtest/gtest.h>
#include <string.h>
#include "kvx_test.h"
#include "qvt_support.h"

using namespace kvt;

// Each file is decoded at 24 bits and held against a stored PPM of the same picture, first by size
// and then by largest pixel difference. Tolerance 0 asks for identical pixels, so any change in
// the inverse transform, chroma upsampling or colour conversion that moves one value by one fails
// here.
TEST(Jpeg, OtherProgramsFilesDecodeToDjpegsPixels)
{
  struct Case {
    const char *file, *reference;
    // The scale is a power of two: 1, 2 and 3 go with the references named s2, s4 and s8, so 3
    // asks for an eighth of the width and height.
    int scale, tolerance;
  } cases[] = {
      {"im_q95_444.jpg", "im_q95_444.ppm", 0, 0},
      {"im_q75_422.jpg", "im_q75_422.ppm", 0, 0},
      {"im_q50_420.jpg", "im_q50_420.ppm", 0, 0},
      {"im_q20_420.jpg", "im_q20_420.ppm", 0, 0},
      {"im_grey.jpg", "im_grey.ppm", 0, 0},
      {"im_progressive.jpg", "im_progressive.ppm", 0, 0},
      {"im_grey_progressive.jpg", "im_grey_progressive.ppm", 0, 0},
      {"im_1x1.jpg", "im_1x1.ppm", 0, 0},
      {"im_640x480.jpg", "im_640x480.ppm", 0, 0},
      {"cj_restart_rows.jpg", "cj_restart_rows.ppm", 0, 0},
      {"cj_restart_blocks.jpg", "cj_restart_blocks.ppm", 0, 0},
      {"cj_arithmetic.jpg", "cj_arithmetic.ppm", 0, 0},
      {"jt_arithmetic.jpg", "jt_arithmetic.ppm", 0, 0},
      {"jt_arithmetic_progressive.jpg", "jt_arithmetic_progressive.ppm", 0, 0},
      {"jt_arithmetic_grey_progressive.jpg", "jt_arithmetic_grey_progressive.ppm", 0, 0},
      {"jt_progressive.jpg", "jt_progressive.ppm", 0, 0},
      {"jt_sequential.jpg", "jt_sequential.ppm", 0, 0},
      /* ImageMagick's own CMYK to RGB rounds a little differently */
      {"im_cmyk.jpg", "im_cmyk.ppm", 0, 3},
      {"im_q75_422.jpg", "im_q75_422_s2.ppm", 1, 0},
      {"im_q75_422.jpg", "im_q75_422_s4.ppm", 2, 0},
      {"im_640x480.jpg", "im_640x480_s8.ppm", 3, 0},
  };
  for (const Case &c : cases) {
    Image want = ReadPpm(Fixture(c.reference));
    // Stops on a reference that gave no picture, before anything is compared with it.
    ASSERT_GT(want.width, 0) << c.reference;
    LONG status = 0;
    Image got = Decode(Fixture(c.file), 24, 0, c.scale, &status);
    ASSERT_EQ(0, status) << c.file;
    EXPECT_EQ(want.width, got.width) << c.file << " scale " << c.scale;
    EXPECT_EQ(want.height, got.height) << c.file << " scale " << c.scale;
    int diff = MaxDiff(want, got);
    // A negative result would slip under the upper bound below, so it is refused on its own.
    EXPECT_GE(diff, 0) << c.file;
    EXPECT_LE(diff, c.tolerance) << c.file << " scale " << c.scale;
  }
}

// A grey JPEG asked for at 8 bits comes with a 256-entry palette in which entry i has level i, so
// a pixel's index is also its grey level.
TEST(Jpeg, GreyFileDecodesToGreyLevels)
{
  Image grey = Decode(Fixture("im_grey.jpg"), 8);
  Image want = ReadPpm(Fixture("im_grey.ppm"));
  ASSERT_EQ(8, grey.bits);
  ASSERT_EQ(256u, grey.palette.size());
  for (int i = 0; i < 256; i++)
    ASSERT_EQ(i, grey.palette[i].rgbRed) << "entry " << i;
  EXPECT_EQ(0, MaxDiff(want, grey));
}

/* Files written here: kept as w_NAME.jpg with the library's own decoded pixels beside them */
TEST(Jpeg, WrittenFilesDecodeHereAndElsewhere)
{
  // 83 by 45 fills neither 8-pixel blocks nor 16-pixel 4:2:0 units: 83 is 5 * 16 + 3 and 45 is 2 *
  // 16 + 13, so the right and bottom edges need padding when written and cropping when read.
  Image colour = Pattern(83, 45, 24);
  Image palette = Pattern(40, 30, 8, 200, 3);
  // The pattern's palette is replaced by a grey ramp, so that its pixel indices stand for grey
  // levels directly.
  Image greyPal = Pattern(33, 17, 8, 0);
  greyPal.palette = std::vector<RGBQUAD>(256);
  for (int i = 0; i < 256; i++)
    greyPal.palette[i].rgbRed = greyPal.palette[i].rgbGreen = greyPal.palette[i].rgbBlue = (BYTE)i;
  // At 4 bits a row of 21 pixels takes 10 and a half bytes, so the last byte of pixels is only
  // half used.
  Image four = Pattern(21, 9, 4, 16);
  Image sixteen = Pattern(32, 24, 16);
  struct Case {
    const char *name;
    const Image *img;
    // Larger quality numbers mean coarser tables, and subsample 0, 1 and 2 mean 4:4:4, 4:2:2 and
    // 4:2:0. The tolerances follow from both: 4 for number 1 at full chroma, 90 for number 90 at
    // 4:2:0.
    int lum, chrom, subsample;
    BOOL progressive;
    int orientation;
    const char *comment;
    int tolerance;   /* against the source pixels */
  } cases[] = {
      {"q19_444", &colour, 19, 19, 0, FALSE, 0, NULL, 24},
      {"q30_422", &colour, 30, 36, 1, FALSE, 0, "Compression by Morvane Imaging Corp.", 40},
      {"q90_420", &colour, 90, 90, 2, FALSE, 0, NULL, 90},
      {"q1_444", &colour, 1, 1, 0, FALSE, 0, NULL, 4},
      {"progressive", &colour, 20, 24, 2, TRUE, 0, NULL, 40},
      {"palette8", &palette, 8, 8, 0, FALSE, 0, NULL, 60},
      {"grey_palette", &greyPal, 8, 8, 0, FALSE, 0, NULL, 8},
      {"four_bit", &four, 4, 4, 0, FALSE, 6, NULL, 60},
      {"sixteen_bit", &sixteen, 2, 2, 0, FALSE, 0, "sixteen", 12},
  };
  for (const Case &c : cases) {
    LONG status = 0;
    std::string file = Encode(*c.img, KVXN13_KIND_JPEG, c.lum, c.chrom, c.subsample, c.progressive, NULL,
                              c.comment, c.orientation, &status);
    ASSERT_EQ(0, status) << c.name;
    KVXN13_BLOCK q;
    char comment[300] = "";
    ASSERT_TRUE(QueryFile(file, q, comment, sizeof(comment))) << c.name;
    EXPECT_EQ(c.progressive ? KVXN13_TAG_PJPG : KVXN13_TAG_JPEG, q.header.biCompression) << c.name;
    EXPECT_EQ(c.img->width, q.header.biWidth) << c.name;
    // A negative height is the DIB convention for rows stored top first: the 45-row picture
    // reports -45.
    EXPECT_EQ(-c.img->height, q.header.biHeight) << c.name;
    // Orientation is only carried along as a number. The four_bit case has orientation 6, yet its
    // width and height are still expected unswapped, as in the source.
    EXPECT_EQ(c.orientation, q.orientation) << c.name;
    EXPECT_STREQ(c.comment ? c.comment : "", comment) << c.name;
    Image back = Decode(file, 24);
    ASSERT_EQ(c.img->width, back.width) << c.name;
    int diff = MaxDiff(*c.img, back);
    EXPECT_LE(diff, c.tolerance) << c.name;
    std::string base = qvt::WrittenPath(std::string("w_") + c.name);
    qvt::WriteFileBytes(base + ".jpg", file);
    WriteRgb(base, back);
  }
}

/* The quality numbers are reported back as written, and 64 gives the standard's tables */
TEST(Jpeg, QualityNumbersRoundTrip)
{
  Image img = Pattern(16, 16, 24);
  // Each row is luminance, chrominance, subsample. Unequal pairs such as 8 and 10 show up a mix-up
  // of the two tables, which equal pairs would hide.
  const int numbers[][3] = {{1, 1, 0}, {8, 10, 0}, {19, 23, 1}, {30, 36, 2}, {64, 64, 2}, {90, 90, 2}, {255, 200, 1}};
  for (const auto &n : numbers) {
    std::string file = Encode(img, KVXN13_KIND_JPEG, n[0], n[1], n[2]);
    KVXN13_BLOCK q;
    ASSERT_TRUE(QueryFile(file, q)) << n[0];
    EXPECT_EQ((DWORD)n[0], q.p.query.luminance);
    EXPECT_EQ((DWORD)n[1], q.p.query.chrominance);
    EXPECT_EQ((DWORD)n[2], q.p.query.subsample);
  }
  /* ImageMagick's quality 75 uses the standard tables at half scale: 32 */
  KVXN13_BLOCK q;
  ASSERT_TRUE(QueryFile(Fixture("im_q75_422.jpg"), q));
  // By the usual libjpeg formula quality 75 scales the tables to 200 - 2 * 75 = 50 percent, and
  // half of 64 is 32.
  EXPECT_EQ(32u, q.p.query.luminance);
  EXPECT_EQ(32u, q.p.query.chrominance);
  EXPECT_EQ(1u, q.p.query.subsample);
  EXPECT_EQ(1u, q.p.query.version);
}

/* Other output depths of a colour file */
TEST(Jpeg, OutputDepths)
{
  std::string file = Fixture("im_q95_444.jpg");
  Image full = Decode(file, 24);
  Image sixteen = Decode(file, 16);
  ASSERT_EQ(16, sixteen.bits);
  // Steps of 7 and 5 share no factor with 8, so the samples fall on varying positions within the 8
  // by 8 blocks.
  for (int y = 0; y < full.height; y += 7)
    for (int x = 0; x < full.width; x += 5) {
      uint32_t c = full.Rgb(x, y);
      const BYTE *p = sixteen.Row(y) + x * 2;
      // A 5-5-5 pixel is two bytes, low byte first, with red in bits 10 to 14 and blue in bits 0
      // to 4.
      unsigned v = (unsigned)(p[0] | p[1] << 8);
      // Rounds 0..255 to the nearest of 0..31. For 105, 105 * 31 = 3255, and (3255 + 127) / 255
      // gives 13.
      EXPECT_EQ(((c >> 16 & 255) * 31 + 127) / 255, v >> 10 & 31) << x << "," << y;
      // The same rounding written with the remainder: 3255 / 255 is 12 with 195 left over, which
      // is at least 128, so 13 again.
      EXPECT_EQ((c & 255) * 31u / 255 + ((c & 255) * 31u % 255 >= 128 ? 1 : 0), v & 31) << x << "," << y;
    }
  /* mapped to a palette the caller gives: every pixel takes a given colour */
  KVXN13_BLOCK b;
  NewBlock(b);
  b.operation = KVXN13_OP_DECODE;
  b.p.decode.outBits = 8;
  b.p.decode.flags = KVXN13_F_GIVEN_COLOURS;
  b.p.decode.givenColours = 3;
  b.colours[0].rgbRed = 255;
  b.colours[1].rgbGreen = 255;
  b.colours[2].rgbBlue = 255;
  Call r;
  r.input = file;
  ASSERT_EQ(KVXN13_RES_DONE, Drive(b, r, true));
  // The palette handed back holds just the three given colours, so a pixel index of 3 or more
  // would point past its end.
  ASSERT_EQ(3u, r.image.palette.size());
  for (int y = 0; y < r.image.height; y++)
    for (int x = 0; x < r.image.width; x++)
      ASSERT_LT(r.image.Row(y)[x], 3) << x << "," << y;
  /* colours chosen from the image: the palette arrives before the rows */
  NewBlock(b);
  // This decode uses a fresh Call, so the response counts checked below belong to it alone.
  b.operation = KVXN13_OP_DECODE;
  b.p.decode.outBits = 8;
  b.p.decode.flags = KVXN13_F_TWO_PASS | KVXN13_F_COLOUR_COUNT;
  b.p.decode.chooseColours = 12;
  Call chosen;
  chosen.input = file;
  ASSERT_EQ(KVXN13_RES_DONE, Drive(b, chosen, true));
  // The palette response must come exactly once in the whole decode.
  EXPECT_EQ(1, chosen.counts[KVXN13_RES_PALETTE]);
  EXPECT_LE(chosen.image.palette.size(), 12u);
  EXPECT_GE(chosen.image.palette.size(), 2u);
  int diff = MaxDiff(full, chosen.image);
  // A difference of 0 would mean that the colours were not reduced at all, while the upper bound
  // catches a palette badly matched to the picture.
  EXPECT_GT(diff, 0);
  EXPECT_LT(diff, 160);
  /* four bits with the library's sixteen colours, dithered */
  Image four = Decode(file, 4, KVXN13_F_DITHER);
  EXPECT_EQ(4, four.bits);
  EXPECT_EQ(16u, four.palette.size());
  EXPECT_EQ(full.width, four.width);
}
