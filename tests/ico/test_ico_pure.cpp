/* The icon codec's rules over plain values: the dialog's lines and preselection, the codes of
   the size table, the fit into the square, the checks of an image's header against its
   bytes, and the mask turned into alpha and back. */
#include "ico_test.h"
#include <string.h>

using namespace icot;

namespace {

// The casts keep only the low byte, so a side of 256 would be stored as 0. The fields not set here
// stay zero.
ICOENTRY Entry(int width, int height, int colours)
{
  ICOENTRY e = {};
  e.width = (BYTE)width;
  e.height = (BYTE)height;
  e.colours = (BYTE)colours;
  return e;
}

// A line needs a known colour count: 2, 16 or 0, the last standing for 256 colours. With any other
// count ICO_EntryText must return false, even when the size is fine, as with 32 x 32 and 8
// colours.
TEST(IcoRules, EntryLines)
{
  static const struct {
    int width, height, colours;
    const char *text;   /* NULL: no line */
  } cases[] = {
    {32, 32, 16, "32 x 32 16-Color"},
    {16, 16, 2, "16 x 16 Monochrome"},
    {48, 48, 0, "48 x 48 256-Color"},
    {21, 13, 2, "21 x 13 Monochrome"},
    {0, 0, 0, "256 x 256 256-Color"},   /* a size byte of 0 is 256 pixels */
    {64, 0, 16, "64 x 256 16-Color"},
    {32, 32, 8, NULL},
    {32, 32, 255, NULL},
    {32, 32, 4, NULL},
  };
  for (const auto &c : cases) {
    ICOENTRY e = Entry(c.width, c.height, c.colours);
    // Filled beforehand so that the failure message below has a terminated string to print even if
    // the call writes nothing.
    char text[32] = "untouched";
    BOOL ok = ICO_EntryText(&e, text, sizeof(text));
    if (c.text) {
      EXPECT_TRUE(ok) << c.width << "x" << c.height << " colours " << c.colours;
      EXPECT_STREQ(c.text, text) << c.width << "x" << c.height << " colours " << c.colours;
    } else {
      EXPECT_FALSE(ok) << c.width << "x" << c.height << " colours " << c.colours << ": " << text;
    }
  }
}

// Only counts of 16 and 0 (256 colours) compete; the greatest width wins and a tie keeps the
// earlier entry. With {16, 2}, {32, 16}, {32, 0} entry 0 is passed over, entry 1 is taken and
// entry 2 merely equals it, so the answer is 1. When nothing qualifies the answer is 0, whatever
// entry 0 holds.
TEST(IcoRules, Preselection)
{
  static const struct {
    const char *what;
    int n;
    int entries[5][2];   /* width, colour count */
    int want;
  } cases[] = {
    {"16 colours before 256 at the same width: the first", 2, {{32, 16}, {32, 0}}, 0},
    {"256 colours before 16 at the same width: the first", 2, {{32, 0}, {32, 16}}, 0},
    {"monochrome first, then 16 and 256 colours", 3, {{16, 2}, {32, 16}, {32, 0}}, 1},
    {"only monochrome: entry 0", 3, {{16, 2}, {32, 2}, {64, 2}}, 0},
    {"wider monochrome is not taken", 3, {{64, 2}, {16, 16}, {32, 2}}, 1},
    {"the widest wins over order", 4, {{16, 0}, {32, 16}, {48, 0}, {32, 0}}, 2},
    {"a width byte of 0 is the widest", 3, {{64, 16}, {0, 0}, {48, 0}}, 1},
    {"unknown colour counts are passed over", 3, {{64, 8}, {16, 2}, {32, 255}}, 0},
    {"one entry", 1, {{32, 0}}, 0},
  };
  for (const auto &c : cases) {
    ICOENTRY e[5];
    for (int i = 0; i < c.n; i++)
      e[i] = Entry(c.entries[i][0], c.entries[i][0], c.entries[i][1]);
    EXPECT_EQ(c.want, ICO_PreselectEntry(e, c.n)) << c.what;
  }
}

// A code joins two halves: the low digit is 1, 2 or 4 for a width of 16, 32 or 64, the high digit
// 1, 2 or 4 for 1, 4 or 8 bits. A width or depth outside these leaves its half 0, so 100 wide at 8
// bits gives 0x40 and 32 wide at 24 bits gives 0x02.
TEST(IcoRules, SizeCodes)
{
  static const struct {
    int width, bits;
    int code;
    const char *line;   /* the preselected line */
  } cases[] = {
    {16, 1, 0x11, "16 x 16 Monochrome"},
    {32, 1, 0x12, "32 x 32 Monochrome"},
    {64, 1, 0x14, "64 x 64 Monochrome"},
    {16, 4, 0x21, "16 x 16 16-Color"},
    {32, 4, 0x22, "32 x 32 16-Color"},
    {64, 4, 0x24, "64 x 64 16-Color"},
    {16, 8, 0x41, "16 x 16 256-Color"},
    {32, 8, 0x42, "32 x 32 256-Color"},
    {64, 8, 0x44, "64 x 64 256-Color"},
    {100, 8, 0x40, "16 x 16 Monochrome"},   /* no line has the code: the first */
    {32, 24, 0x02, "16 x 16 Monochrome"},
    {32, 32, 0x02, "16 x 16 Monochrome"},
    {48, 4, 0x20, "16 x 16 Monochrome"},
    {17, 2, 0x00, "16 x 16 Monochrome"},
  };
  for (const auto &c : cases) {
    int code = ICO_CodeForImage(c.width, c.bits);
    EXPECT_EQ(c.code, code) << c.width << " wide, " << c.bits << " bits";
    EXPECT_STREQ(c.line, ICO_SizeTable[ICO_LineForCode(code)].text)
        << c.width << " wide, " << c.bits << " bits";
  }
  /* every line's code gives back its size and depth */
  static const struct {
    int side, bits;
  } lines[ICO_SIZE_COUNT] = {{16, 1}, {32, 1}, {64, 1}, {16, 4}, {32, 4}, {64, 4}, {16, 8}, {32, 8}, {64, 8}};
  // The expected sides and depths are matched by index, so they must stay in the order of
  // ICO_SizeTable. Getting i back from the code also proves that no earlier line shares it.
  for (int i = 0; i < ICO_SIZE_COUNT; i++) {
    int code = ICO_SizeTable[i].code;
    EXPECT_EQ(lines[i].side, ICO_CodeSide(code)) << ICO_SizeTable[i].text;
    EXPECT_EQ(lines[i].bits, ICO_CodeBits(code)) << ICO_SizeTable[i].text;
    EXPECT_EQ(i, ICO_LineForCode(code)) << ICO_SizeTable[i].text;
  }
}

// The longer side becomes the square's side and the other is scaled in proportion, rounded down: 3
// x 2 into 64 gives 64 * 2 / 3 = 42. For 1000 x 1 into 16 that division gives 0, which is raised
// to 1.
TEST(IcoRules, FitIntoTheSquare)
{
  static const struct {
    int w, h, s, fw, fh;
  } cases[] = {
    {100, 50, 32, 32, 16},
    {50, 100, 32, 16, 32},
    {100, 100, 16, 16, 16},
    {10, 10, 64, 64, 64},    /* small images grow */
    {3, 2, 64, 64, 42},
    {7, 10, 16, 11, 16},
    {1000, 1, 16, 16, 1},    /* at least one row */
    {1, 1000, 64, 1, 64},
  };
  for (const auto &c : cases) {
    // No valid size is negative, so an output left unwritten fails the comparison.
    int fw = -1, fh = -1;
    ICO_FitSize(c.w, c.h, c.s, &fw, &fh);
    EXPECT_EQ(c.fw, fw) << c.w << "x" << c.h << " into " << c.s;
    EXPECT_EQ(c.fh, fh) << c.w << "x" << c.h << " into " << c.s;
  }
}

/* An image's header against its bytes: what lies beyond them is never used */
TEST(IcoRules, ImageChecks)
{
  const WORD ok = 0, unsupported = IDS_FMT_E_UNSUPPORTED, premature = IDS_ICO_PREMATURE;
  struct Case {
    const char *what;
    ImageRecipe r;
    long long cut;      /* bytes taken off the end (-1: keep only the first 3 bytes) */
    int height;         /* the entry's height */
    WORD want;
  };
  std::vector<Case> cases;
  ImageRecipe base;
  base.width = 21;
  base.height = 13;
  base.bits = 4;
  cases.push_back({"whole image and mask", base, 0, 13, ok});
  // A mask row for 21 pixels takes 4 bytes, so 4 * 13 is the whole mask. Its loss is accepted
  // here; one byte more cuts into the pixels and is refused.
  cases.push_back({"the mask missing", base, 4 * 13, 13, ok});
  cases.push_back({"one pixel byte missing", base, 4 * 13 + 1, 13, premature});
  // The entry's height decides how many rows are needed: 30 rows of 12 bytes are 360, while pixels
  // and mask together hold 13 * (12 + 4) = 208.
  cases.push_back({"an entry taller than the image", base, 0, 30, premature});
  cases.push_back({"only three bytes", base, -1, 13, premature});
  ImageRecipe r = base;
  r.headerSize = 12;
  cases.push_back({"a core header", r, 0, 13, unsupported});
  r = base;
  r.headerSize = 0x474E5089;   /* the first bytes of a compressed image */
  cases.push_back({"a compressed image", r, 0, 13, unsupported});
  r = base;
  r.headerSize = 124;
  cases.push_back({"a larger header", r, 0, 13, unsupported});
  for (int bits : {0, 2, 3, 16, 33}) {
    r = base;
    r.bits = bits;
    r.colours = 0;
    cases.push_back({"an unknown depth", r, 0, 13, unsupported});
  }
  r = base;
  r.compression = BI_RLE4;
  cases.push_back({"a compression", r, 0, 13, unsupported});
  r = base;
  r.width = 0;
  cases.push_back({"no width", r, 0, 13, unsupported});
  r = base;
  r.width = -5;
  cases.push_back({"a negative width", r, 0, 13, unsupported});
  r = base;
  // Four bits can index 16 colours at most, so 17 is one too many.
  r.clrUsed = 17;
  r.colours = 17;
  cases.push_back({"17 colours at 4 bits", r, 0, 13, unsupported});
  r = base;
  r.clrUsed = 5;
  r.colours = 5;
  cases.push_back({"5 colours at 4 bits", r, 0, 13, ok});
  r = base;
  r.bits = 24;
  r.clrUsed = 300;
  r.colours = 0;
  cases.push_back({"300 colours at 24 bits", r, 0, 13, unsupported});
  r = base;
  // At four bytes a colour this table would take 2^32 bytes, which wraps to 0 in 32 bits. The
  // count must therefore be refused before a size computed from it is relied on.
  r.clrUsed = 0x40000000;
  r.colours = 0;
  cases.push_back({"a vast colour count", r, 0, 13, unsupported});

  for (const Case &c : cases) {
    std::string b = c.r.Build();
    if (c.cut < 0)
      b.resize(3);
    else
      b.resize(b.size() - (size_t)c.cut);
    Guarded g(b);
    ICOIMAGE info;
    EXPECT_EQ(c.want, ICO_CheckImage(g.data(), g.size(), c.height, &info)) << c.what;
  }

  /* where the parts lie, for a 21 x 13 4-bit image with 5 colours */
  r = base;
  r.clrUsed = 5;
  r.colours = 5;
  std::string b = r.Build();
  ICOIMAGE info;
  // The fields of info are read next, so a failed check has to end the test here.
  ASSERT_EQ(0, ICO_CheckImage((const BYTE *)b.data(), b.size(), 13, &info));
  EXPECT_EQ(21, info.width);
  EXPECT_EQ(13, info.height);
  EXPECT_EQ(5, info.colours);
  // 21 pixels of 4 bits are 84 bits, rounded up to three 32-bit words.
  EXPECT_EQ(12u, info.stride);
  // The 40-byte header is followed by 5 colours of 4 bytes.
  EXPECT_EQ(60u, info.pixels);
  EXPECT_EQ(60u + 12 * 13, info.mask);
  EXPECT_EQ(4u, info.maskStride);

  /* a huge width needs more bytes than any entry can hold */
  std::string head = b.substr(0, 40);
  // Bytes 4 to 7 are the width, lowest byte first. The result is the largest positive value, so it
  // passes the sign check and must fail on size, without the row arithmetic overflowing.
  head[4] = head[5] = head[6] = (char)0xFF;
  head[7] = 0x7F;
  Guarded g(head + std::string(1000, 0));
  EXPECT_EQ(premature, ICO_CheckImage(g.data(), g.size(), 255, &info)) << "width 0x7FFFFFFF";
}

TEST(IcoRules, MaskToAlpha)
{
  /* 21 x 3, rows bottom-up: the mask's bits by column, four bytes a row */
  const int w = 21, h = 3;
  // The highest bit is the leftmost pixel: 0x80 marks column 0, and 0x08 in the third byte marks
  // column 16 + 4 = 20.
  const BYTE mask[12] = {0x80, 0x00, 0x08, 0, 0x00, 0x00, 0x00, 0, 0xFF, 0xFF, 0xF8, 0};
  const int transparent[h][w] = {
    {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1},
    {0},
    {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
  };
  // The filler shows up any alpha byte not written and any blue byte wrongly changed.
  std::vector<BYTE> px((size_t)w * 4 * h, 0x55);
  ICO_MaskToAlpha(mask, sizeof(mask), w, h, px.data(), (size_t)w * 4);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      EXPECT_EQ(transparent[y][x] ? 0 : 0xFF, px[(size_t)y * w * 4 + x * 4 + 3]) << "row " << y << " column " << x;
      EXPECT_EQ(0x55, px[(size_t)y * w * 4 + x * 4]) << "row " << y << " column " << x;
    }
  /* one byte short of the whole mask: every pixel transparent */
  std::fill(px.begin(), px.end(), 0x55);
  // The byte withheld is only padding of the last row, yet the mask counts as incomplete and none
  // of its bits are used.
  ICO_MaskToAlpha(mask, sizeof(mask) - 1, w, h, px.data(), (size_t)w * 4);
  for (size_t i = 3; i < px.size(); i += 4)
    ASSERT_EQ(0, px[i]) << "pixel " << i / 4;
}

TEST(IcoRules, AlphaToMask)
{
  for (int s : {16, 32, 64}) {
    std::vector<BYTE> px((size_t)s * s * 4);
    // Alphas of 0x7F and 0x80 straddle the threshold: below 0x80 a pixel is masked. In row 0
    // columns 0, 5, 10 and 15 are, giving the bytes 0x84 and 0x21.
    for (int y = 0; y < s; y++)
      for (int x = 0; x < s; x++)
        px[((size_t)y * s + x) * 4 + 3] = (BYTE)((x + 3 * y) % 5 == 0 ? 0x7F : (x == y ? 0x80 : 0xFF));
    size_t ms = (size_t)(s + 31) / 32 * 4;
    std::vector<BYTE> mask(ms * s, 0xAA);
    ICO_AlphaToMask(px.data(), (size_t)s * 4, s, mask.data());
    for (int y = 0; y < s; y++)
      for (int x = 0; x < s; x++) {
        int bit = (mask[y * ms + x / 8] >> (7 - x % 8)) & 1;
        ASSERT_EQ((x + 3 * y) % 5 == 0 ? 1 : 0, bit) << s << ": row " << y << " column " << x;
      }
    // Only side 16 has padding, 2 bytes in each 4-byte row; for 32 and 64 the inner loop does not
    // run.
    for (int y = 0; y < s; y++)
      for (size_t k = (size_t)s / 8; k < ms; k++)
        ASSERT_EQ(0, mask[y * ms + k]) << s << ": padding of row " << y;
    // The mask still holds set bits from the call above, so zeros prove that it was rewritten.
    ICO_AlphaToMask(NULL, 0, s, mask.data());
    for (BYTE b : mask)
      ASSERT_EQ(0, b) << s << ": without alpha every pixel is opaque";
  }
}

// Drawing an icon XORs its colours onto the screen where the mask is set, so colour left under a
// transparent pixel would alter the background. The threshold is the one AlphaToMask tests, and
// alpha itself stays as it was, 0x7F included.
TEST(IcoRules, BlackenTransparent)
{
  BYTE px[4][4] = {{1, 2, 3, 0x7F}, {4, 5, 6, 0x80}, {7, 8, 9, 0}, {10, 11, 12, 0xFF}};
  ICO_BlackenTransparent(&px[0][0], 16, 4, 1);
  const BYTE want[4][4] = {{0, 0, 0, 0x7F}, {4, 5, 6, 0x80}, {0, 0, 0, 0}, {10, 11, 12, 0xFF}};
  EXPECT_EQ(0, memcmp(px, want, sizeof(px)));
}

}  // namespace
