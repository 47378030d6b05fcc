/* Flip, mirror and invert over every depth, against pixel-by-pixel references. */
#include <gtest/gtest.h>
#include <string.h>
#include "img_test.h"
#include "flip.h"
#include "imgres.h"

using namespace imgt;

namespace {
// 16 bits is left out because such an image comes back at 24 bits and cannot be compared pixel for
// pixel; it has its own test below.
const int kDepths[] = {1, 4, 8, 24, 32};
}

// Widths 1 to 17 give each possible number of spare bits in the last byte at 1 bit, and both odd
// and even counts at 4 bits, where a row cannot simply be reversed byte by byte.
TEST(Mirror, EveryDepthAndWidth)
{
  for (int bits : kDepths)
    for (int w = 1; w <= 17; w++) {
      Raw src = BusyRaw(w, 3, bits, w, 0xAB);
      std::vector<RGBQUAD> table = bits <= 8 ? Colours(1 << bits) : std::vector<RGBQUAD>();
      // The operation takes over the handle it is given, so the source is not freed here, only the
      // result.
      HGLOBAL out = IMG_MirrorDIB(ToDib(src, table));
      ASSERT_TRUE(out != NULL) << bits << " bits width " << w;
      std::vector<RGBQUAD> t2;
      Raw got = FromDib(out, NULL, &t2);
      GlobalFree(out);
      EXPECT_TRUE(SameTable(table, t2)) << bits << " bits width " << w;
      for (int y = 0; y < 3; y++) {
        for (int x = 0; x < w; x++)
          ASSERT_EQ(src.at(w - 1 - x, y), got.at(x, y)) << bits << " bits width " << w << " pixel " << x << "," << y;
        // Spare bits and padding bytes follow different rules. At 9 pixels of 1 bit, Used gives 2
        // of the 4 bytes: the low 7 bits of byte 1 must be zero, while bytes 2 and 3 keep their
        // 0xAB.
        EXPECT_TRUE(TailClear(got.row(y), w, bits)) << bits << " bits width " << w << " row " << y;
        /* the padding after the pixel bytes is left alone */
        for (DWORD i = Used(w, bits); i < got.stride; i++)
          EXPECT_EQ(0xAB, got.row(y)[i]) << bits << " bits width " << w << " padding byte " << i;
      }
    }
}

TEST(Mirror, ExamplesAndTwice)
{
  /* (B1 G1 R1)(B2 G2 R2) gives (B2 G2 R2)(B1 G1 R1); a 4-bit row p0 p1 p2 gives p2 p1 p0 */
  Raw r24(2, 1, 24);
  r24.set(0, 0, 0x030201);
  r24.set(1, 0, 0x060504);
  // The temporary Dib lives until the end of the statement, long enough for FromDib to copy the
  // rows out before the block is freed.
  Raw got = FromDib(Dib(IMG_MirrorDIB(ToDib(r24))).h);
  EXPECT_EQ(0x060504u, got.at(0, 0));
  EXPECT_EQ(0x030201u, got.at(1, 0));
  Raw r4(3, 1, 4);
  // The bytes are written directly, so the nibble order is checked without help from SetPx and
  // GetPx. Pixels 1, 2, 3 stand high nibble first and come back as 3, 2, 1 with the spare nibble
  // zero.
  r4.row(0)[0] = 0x12;
  r4.row(0)[1] = 0x30;
  got = FromDib(Dib(IMG_MirrorDIB(ToDib(r4, Grey(16)))).h);
  EXPECT_EQ(0x32, got.row(0)[0]);
  EXPECT_EQ(0x10, got.row(0)[1]);
  for (int bits : kDepths) {
    // The padding is left at 0 so that whole buffers can be compared. Thirteen pixels leave 3
    // spare bits at 1 bit and a spare nibble at 4, so both passes have to realign the row.
    Raw src = BusyRaw(13, 4, bits, 3);
    HGLOBAL h = IMG_MirrorDIB(IMG_MirrorDIB(ToDib(src, bits <= 8 ? Grey(1 << bits) : std::vector<RGBQUAD>())));
    EXPECT_TRUE(FromDib(h).data == src.data) << bits << " bits";
    GlobalFree(h);
  }
}

TEST(Flip, Heights)
{
  for (int bits : kDepths)
    for (int h : {1, 2, 4, 5}) {
      // The heights cover a single row, which must stay as it is, and odd counts: with 5 rows, 0
      // and 4 change places and row 2 stays. The comparison runs over the full stride, so damaged
      // padding also fails.
      Raw src = BusyRaw(11, h, bits, h, 0x11);
      HGLOBAL out = IMG_FlipDIB(ToDib(src, bits <= 8 ? Grey(1 << bits) : std::vector<RGBQUAD>()));
      ASSERT_TRUE(out != NULL);
      Raw got = FromDib(out);
      GlobalFree(out);
      for (int y = 0; y < h; y++)
        EXPECT_EQ(0, memcmp(src.row(h - 1 - y), got.row(y), src.stride)) << bits << " bits height " << h << " row " << y;
    }
}

TEST(Invert, EveryDepth)
{
  /* 1 bit: the bytes, not the table; 4 and 8 bits: the table, reserved byte kept, pixels
     kept; 24 bits: every byte; 32 bits: colour bytes, alpha kept */
  for (int bits : kDepths) {
    Raw src = BusyRaw(7, 3, bits, 5, 0x0F);
    std::vector<RGBQUAD> table = bits <= 8 ? Colours(1 << bits) : std::vector<RGBQUAD>();
    std::vector<RGBQUAD> t2;
    HGLOBAL out = IMG_InvertDIB(ToDib(src, table), NULL);
    ASSERT_TRUE(out != NULL) << bits;
    Raw got = FromDib(out, NULL, &t2);
    GlobalFree(out);
    for (size_t i = 0; i < table.size(); i++) {
      // With 4 and 8 bits the indexes stay and their colours change. Inverting both table and
      // pixels at 1 bit would cancel out, so there the table must come back as it was.
      bool viaTable = bits == 4 || bits == 8;
      EXPECT_EQ(viaTable ? 255 - table[i].rgbBlue : table[i].rgbBlue, t2[i].rgbBlue) << bits << " entry " << i;
      EXPECT_EQ(viaTable ? 255 - table[i].rgbGreen : table[i].rgbGreen, t2[i].rgbGreen) << bits << " entry " << i;
      EXPECT_EQ(viaTable ? 255 - table[i].rgbRed : table[i].rgbRed, t2[i].rgbRed) << bits << " entry " << i;
      EXPECT_EQ(table[i].rgbReserved, t2[i].rgbReserved) << bits << " entry " << i;
    }
    for (int y = 0; y < 3; y++)
      for (int x = 0; x < 7; x++) {
        uint32_t v = src.at(x, y), want;
        switch (bits) {
        case 1: want = v ^ 1; break;
        case 24: want = v ^ 0xFFFFFF; break;
        case 32: want = v ^ 0x00FFFFFF; break;
        default: want = v; break;
        }
        EXPECT_EQ(want, got.at(x, y)) << bits << " bits pixel " << x << "," << y;
      }
  }
  /* the example pixel: (0, 128, 255, 200) becomes (255, 127, 0, 200) */
  Raw p(1, 1, 32);
  // In memory this value is 00 80 FF C8: blue, green, red, then alpha. Inverting the first three
  // bytes gives FF 7F 00 and leaves C8.
  p.set(0, 0, 0xC8FF8000);
  Raw got = FromDib(Dib(IMG_InvertDIB(ToDib(p), NULL)).h);
  EXPECT_EQ(0xC8007FFFu, got.at(0, 0));
}

TEST(Invert, ProgressEverySixteenRowsAndNoneForTables)
{
  // The expected positions are each sixteenth row from 0, the last row, and the height once the
  // work is done: 40 rows give 0, 16, 32, then 39, then 40. With a single row, 0 is both first and
  // last and is reported once.
  static const struct { int bits; int height; std::vector<int> pos; } cases[] = {
    {24, 40, {0, 16, 32, 39, 40}},
    {1, 16, {0, 15, 16}},
    {32, 1, {0, 1}},
    {8, 40, {}},
    {4, 3, {}},
  };
  for (const auto &c : cases) {
    Thermo th;
    Raw src = BusyRaw(5, c.height, c.bits);
    GlobalFree(IMG_InvertDIB(ToDib(src, c.bits <= 8 ? Grey(1 << c.bits) : std::vector<RGBQUAD>()), NULL));
    EXPECT_EQ(c.pos, th.positions()) << c.bits << " bits height " << c.height;
    if (c.pos.empty()) {
      EXPECT_TRUE(th.calls.empty()) << c.bits;
    } else {
      // Open and range come before the positions and close after them: for 40 rows that is 2 + 5 +
      // 1 = 8 calls.
      ASSERT_EQ(2u + c.pos.size() + 1, th.calls.size()) << c.bits;
      EXPECT_EQ("open Inverting image", th.calls[0]);
      EXPECT_EQ("range 0 " + std::to_string(c.height), th.calls[1]);
      EXPECT_EQ("close", th.calls.back());
    }
  }
}

/* A 16-bit image is widened to 24 bits first: every operation then works on whole pixels */
TEST(SixteenBits, FlipMirrorInvertWiden)
{
  Raw src(3, 2, 16);
  src.set(0, 0, 0x7FFF);   /* white */
  src.set(1, 0, 0x001F);   /* blue 248 */
  src.set(2, 0, 0x7C00);   /* red 248 */
  src.set(0, 1, 0x03E0);   /* green 248 */
  // One signature for the three operations lets a single loop check them; invert takes a second
  // argument and so needs the lambda.
  struct Op { const char *name; HDIB (*fn)(HDIB); };
  static const Op ops[] = {
    {"flip", IMG_FlipDIB},
    {"mirror", IMG_MirrorDIB},
    {"invert", [](HDIB h) { return IMG_InvertDIB(h, NULL); }},
  };
  for (const Op &op : ops) {
    BITMAPINFOHEADER bi;
    HGLOBAL out = op.fn(ToDib(src));
    ASSERT_TRUE(out != NULL) << op.name;
    Raw got = FromDib(out, &bi);
    GlobalFree(out);
    EXPECT_EQ(24, bi.biBitCount) << op.name;
    // The widened values, with row 0 at the bottom. Each 5-bit channel is shifted up by 3, so full
    // intensity 31 becomes 248 (0xF8) and not 255. The two pixels of row 1 that are not set stay
    // black.
    uint32_t want[2][3] = {{0xF8F8F8, 0x0000F8, 0xF80000}, {0x00F800, 0, 0}};
    for (int y = 0; y < 2; y++)
      for (int x = 0; x < 3; x++) {
        // Finds the source pixel that should land on (x, y). Inversion comes after the widening,
        // so white ends as 0xF8F8F8 ^ 0xFFFFFF = 0x070707.
        int sx = x, sy = y;
        if (!strcmp(op.name, "flip")) sy = 1 - y;
        if (!strcmp(op.name, "mirror")) sx = 2 - x;
        uint32_t w = want[sy][sx];
        if (!strcmp(op.name, "invert")) w ^= 0xFFFFFF;
        EXPECT_EQ(w, got.at(x, y)) << op.name << " pixel " << x << "," << y;
      }
  }
}

TEST(Flip, NoImageAndBadHeaders)
{
  Messages m;
  EXPECT_TRUE(IMG_FlipDIB(NULL) == NULL);
  // Checked against both the resource and the literal text, so the string table and the identifier
  // have to agree.
  EXPECT_EQ(Messages::Text(IDS_FLIP_NOIMAGE), m.last());
  EXPECT_EQ("Image: No image in window, cannot flip", m.last());
  /* headers the one checked view refuses: rows that do not fit the block, a colour count
     past the depth or past what any table holds, a compressed image; the copy is freed */
  static const struct {
    const char *what;
    LONG height;
    DWORD clrUsed, compression;
  } bad[] = {
    {"rows past the block", 400, 0, BI_RGB},
    {"300 colours at 8 bits", 4, 300, BI_RGB},
    {"16384 colours at 8 bits", 4, 16384, BI_RGB},
    {"run-length coded", 4, 0, BI_RLE8},
  };
  for (const auto &c : bad) {
    // Starts from a valid 4 x 4 image and spoils its header in place. The values 4, 0 and BI_RGB
    // describe that image correctly (a count of 0 means the full 256 colours), so each case is
    // wrong in one field only.
    HGLOBAL h = ToDib(BusyRaw(4, 4, 8), Grey(256));
    BITMAPINFOHEADER *bi = (BITMAPINFOHEADER *)GlobalLock(h);
    bi->biHeight = c.height;
    bi->biClrUsed = c.clrUsed;
    bi->biCompression = c.compression;
    // The lock has to be released first, because the call below frees the block even when it
    // refuses it. That is also why h is not freed here.
    GlobalUnlock(h);
    m.clear();
    EXPECT_TRUE(IMG_MirrorDIB(h) == NULL) << c.what;
    EXPECT_EQ("Image: No image in window, cannot mirror", m.last()) << c.what;
  }
  EXPECT_TRUE(IMG_InvertDIB(NULL, NULL) == NULL);
  EXPECT_EQ("Image: No image in window, cannot invert", m.last());
}
