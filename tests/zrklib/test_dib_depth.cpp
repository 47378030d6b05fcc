/* Raising the depth, grey, blend, alpha, frame and cut to palette. */
#include <gtest/gtest.h>
#include <string.h>
#include <string>
#include <vector>
#include "qvt_support.h"
#include "dibops_int.h"

namespace {

// Takes the channels as red, green, blue and stores them in RGBQUAD's blue-first order. The fourth
// byte is set to 0 so that whole entries can be compared with memcmp.
RGBQUAD Q(int r, int g, int b) { RGBQUAD q = {(BYTE)b, (BYTE)g, (BYTE)r, 0}; return q; }

// Reads the colour table straight from byte 40 of the block, so it suits images with a
// BITMAPINFOHEADER. The length comes from ZRKI_DIB_NumColors, which means a true-colour image
// without a table gives an empty vector, and a loop over it checks nothing.
std::vector<RGBQUAD> Table(HGLOBAL h)
{
  BITMAPINFOHEADER bi = qvt::DibHeader(h);
  int n = ZRKI_DIB_NumColors(&bi);
  std::vector<RGBQUAD> t(n);
  memcpy(t.data(), (BYTE *)GlobalLock(h) + 40, (size_t)n * 4);
  GlobalUnlock(h);
  return t;
}

// Raises each served source depth to each served target and compares header, table and pixels with
// values computed from the same generator function. Pairs of equal depth are included and must
// still give a separate block, since both handles are freed.
TEST(Depth, IncreaseBpp)
{
  std::vector<RGBQUAD> bw = {Q(0, 0, 0), Q(255, 255, 255)};
  std::vector<RGBQUAD> p16 = qvt::GreyPalette(16);
  p16[5] = Q(10, 20, 30);
  // The third value is the biClrUsed expected in the result. Palette targets declare their full
  // table, so a 1-bit image raised to 4 bits declares 16 colours although its source had 2;
  // true-colour targets declare 0.
  static const struct { int from, to; DWORD used; } cases[] = {
    {1, 4, 16}, {1, 8, 256}, {1, 24, 0}, {1, 32, 0}, {4, 4, 16}, {4, 8, 256},
    {4, 24, 0}, {4, 32, 0}, {8, 8, 256}, {8, 24, 0}, {8, 32, 0}, {24, 24, 0}, {24, 32, 0},
  };
  for (const auto &c : cases) {
    std::vector<RGBQUAD> pal = c.from == 1 ? bw : c.from == 4 ? p16 : c.from == 8 ? qvt::GreyPalette(256) : std::vector<RGBQUAD>();
    auto f = [&](int x, int y) -> uint32_t {
      uint32_t v = (uint32_t)(x * 3 + y * 5);
      // For 24 bits the value v, at most 28 here, is multiplied by 7, 5 and 3 in the blue, green
      // and red bytes. The largest product is 196, so no byte carries into the next and a swapped
      // channel shows up. Palette depths wrap v into the range of valid indexes.
      return c.from == 24 ? v * 0x030507u : v % (1u << c.from);
    };
    const int w = 7, h = 3;
    HGLOBAL src = qvt::MakeDib(w, h, c.from, pal, f);
    HGLOBAL out = ZRKI_DIB_IncreaseBpp(src, c.to);
    ASSERT_TRUE(out != NULL) << c.from << " -> " << c.to;
    BITMAPINFOHEADER bi = qvt::DibHeader(out);
    EXPECT_EQ(c.to, bi.biBitCount) << c.from << " -> " << c.to;
    EXPECT_EQ(c.used, bi.biClrUsed) << c.from << " -> " << c.to;
    // Rows are padded to whole 32-bit units: 7 pixels of 24 bits are 168 bits, which round up to 6
    // units or 24 bytes, so three rows take 72.
    EXPECT_EQ((DWORD)(((w * c.to + 31) / 32) * 4 * h), bi.biSizeImage) << c.from << " -> " << c.to;
    std::vector<RGBQUAD> t = Table(out);
    for (size_t i = 0; i < t.size(); i++) {
      // Entries the source did not have must be black with a zero fourth byte. From 1 to 4 bits,
      // entries 0 and 1 are copied and 2 to 15 are zero.
      RGBQUAD want = i < pal.size() ? pal[i] : Q(0, 0, 0);
      EXPECT_EQ(0, memcmp(&want, &t[i], 4)) << c.from << " -> " << c.to << " entry " << i;
    }
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++) {
        uint32_t v = f(x, y), want;
        // Between palette depths the index itself is kept, so the table must keep its order.
        // Towards 24 or 32 bits the index is replaced by the colour of its entry.
        if (c.to <= 8)
          want = v;
        else if (c.from == 24)
          want = v & 0xFFFFFF;
        else
          want = (pal[v].rgbRed << 16) | (pal[v].rgbGreen << 8) | pal[v].rgbBlue;
        // Raising to 32 bits sets the fourth byte to 255, so the result counts as fully opaque.
        if (c.to == 32)
          want |= 0xFF000000u;
        EXPECT_EQ(want, qvt::DibPixel(out, x, y)) << c.from << " -> " << c.to << " at " << x << "," << y;
      }
    GlobalFree(out);
    GlobalFree(src);
  }

  /* not served: 16-bit targets, lower targets, 16- and 32-bit sources; no message */
  qvt::Recorder rec(ZRKI_ERR_SetErrorMethod);
  // Equal depths are served for 4, 8 and 24 bits but not for 32, so {32, 32} belongs here. The
  // recorder created just above stays in place through the loop, and its list must be empty
  // afterwards: a refusal is told by the NULL result alone.
  static const struct { int from, to; } refused[] = {
    {8, 16}, {1, 16}, {8, 4}, {24, 8}, {16, 24}, {32, 32}, {8, 1}, {8, 12},
  };
  for (const auto &c : refused) {
    HGLOBAL src = qvt::MakeDib(4, 2, c.from, c.from <= 8 ? qvt::GreyPalette(1 << c.from) : std::vector<RGBQUAD>(), nullptr);
    EXPECT_TRUE(ZRKI_DIB_IncreaseBpp(src, c.to) == NULL) << c.from << " -> " << c.to;
    // A refusal must undo any lock taken while the header was read, or the block would stay pinned
    // for its owner.
    EXPECT_EQ(0, (int)(GlobalFlags(src) & GMEM_LOCKCOUNT));
    GlobalFree(src);
  }
  EXPECT_TRUE(rec.boxes.empty());
}

TEST(Depth, Grey)
{
  // White gives 253, not 255: it is the sum of what the full primaries give, 76 + 149 + 28. Code
  // that compares grey values with 255 would therefore miss white.
  static const struct { uint32_t rgb; int gray; } cases[] = {
    {0xFF0000, 76}, {0x00FF00, 149}, {0x0000FF, 28}, {0xFFFFFF, 253}, {0x000000, 0},
    {0x808080, 129}, {0x102030, 30},
  };
  const int n = (int)(sizeof(cases) / sizeof(cases[0]));
  for (int bits : {24, 32}) {
    // The 32-bit run puts 0x5A into the fourth byte and expects the same greys as the 24-bit run,
    // so that byte must not enter the sum.
    HGLOBAL src = qvt::MakeDib(n, 1, bits, {}, [&](int x, int) { return cases[x].rgb | (bits == 32 ? 0x5A000000u : 0); });
    HGLOBAL out = ZRKI_DIB_DIBToGray(src);
    ASSERT_TRUE(out != NULL);
    BITMAPINFOHEADER bi = qvt::DibHeader(out);
    EXPECT_EQ(8, bi.biBitCount);
    EXPECT_EQ(256u, bi.biClrUsed);
    EXPECT_EQ(256u, bi.biClrImportant);
    std::vector<RGBQUAD> t = Table(out);
    ASSERT_EQ(256u, t.size());
    // The new table is a plain ramp in which entry i is the grey (i, i, i). That lets the pixel
    // hold the grey value itself as its index.
    EXPECT_EQ(0, memcmp(&t[200], "\xC8\xC8\xC8\x00", 4));
    for (int x = 0; x < n; x++)
      EXPECT_EQ((uint32_t)cases[x].gray, qvt::DibPixel(out, x, 0)) << bits << " bits, colour " << std::hex << cases[x].rgb;
    GlobalFree(out);
    GlobalFree(src);
  }
  /* the same values as the shift sum of every colour */
  for (int v = 0; v < 256; v += 15)
    EXPECT_EQ((v >> 2) + (v >> 4) - (v >> 6) + (v >> 7), ZRKI_Gray(v, 0, 0)) << v;

  /* palette images keep their pixels; only the table turns grey */
  std::vector<RGBQUAD> pal = {Q(255, 0, 0), Q(0, 255, 0), Q(0, 0, 255), Q(255, 255, 255)};
  // Just 4 of the 16 possible entries are declared. Each pixel's value equals its column, so the
  // later check shows at once whether an index moved.
  HGLOBAL p = qvt::MakeDib(4, 2, 4, pal, [](int x, int) { return (uint32_t)x; });
  HGLOBAL g = ZRKI_DIB_DIBToGray(p);
  ASSERT_TRUE(g != NULL);
  EXPECT_EQ(4, qvt::DibHeader(g).biBitCount);
  std::vector<RGBQUAD> t = Table(g);
  // The same greys as for true-colour pixels: 76, 149 and 28 for the primaries, 253 for white.
  static const int greys[4] = {76, 149, 28, 253};
  for (int i = 0; i < 4; i++) {
    EXPECT_EQ(greys[i], t[i].rgbRed) << "entry " << i;
    EXPECT_EQ(greys[i], t[i].rgbGreen) << "entry " << i;
    EXPECT_EQ(greys[i], t[i].rgbBlue) << "entry " << i;
    EXPECT_EQ((uint32_t)i, qvt::DibPixel(g, i, 1));
  }
  GlobalFree(g);
  GlobalFree(p);

  /* 16 bits: an unchanged copy */
  HGLOBAL s16 = qvt::MakeDib(3, 2, 16, {}, [](int x, int y) { return (uint32_t)(0x1234 + x + 7 * y); });
  g = ZRKI_DIB_DIBToGray(s16);
  // Even when there is nothing to convert the result is a new block. Callers may therefore free
  // source and result separately, as the lines below do.
  ASSERT_TRUE(g != NULL && g != s16);
  EXPECT_EQ(16, qvt::DibHeader(g).biBitCount);
  for (int y = 0; y < 2; y++)
    for (int x = 0; x < 3; x++)
      EXPECT_EQ(qvt::DibPixel(s16, x, y), qvt::DibPixel(g, x, y));
  GlobalFree(g);
  GlobalFree(s16);
}

TEST(Depth, Fade)
{
  // The weight t runs from 0 to 16384, and each byte is a x (16384 - t) + b x t, divided by 16384
  // and cut down: halfway between 0 and 255 is 127.5, stored as 0x7F. The result has 32 bits if
  // either image has, otherwise 24. A 24-bit image mixed with a 32-bit one brings alpha 255, so
  // 255 and 128 at t = 4096 give 191.25 + 32 = 223, or 0xDF. An 8-bit image brings alpha 0, so 0
  // and 255 halfway give 0x7F.
  static const struct {
    const char *name;
    int bitsA, bitsB;
    uint32_t a, b;       /* pixel (palette entry colour for 8 bits) */
    int t;
    int bitsOut;
    uint32_t want;
  } cases[] = {
    {"24/24 t=0 keeps the first", 24, 24, 0x102030, 0xF0E0D0, 0, 24, 0x102030},
    {"24/24 t=16384 gives the second", 24, 24, 0x102030, 0xF0E0D0, 16384, 24, 0xF0E0D0},
    {"24/24 halfway 0 and 255", 24, 24, 0x00FF00, 0xFF00FF, 8192, 24, 0x7F7F7F},
    {"32/32 all four bytes", 32, 32, 0x00000000, 0xFF804020, 8192, 32, 0x7F402010u},
    {"32/24 the 24-bit image counts as opaque", 32, 24, 0x00000000, 0x000000, 4096, 32, 0x3F000000},
    {"24/32 swapped: the 32-bit image first", 24, 32, 0x000000, 0x80000000, 4096, 32, 0xDF000000},
    {"8/24 the entry's colour", 8, 24, 0x0000FF, 0xFF0000, 8192, 24, 0x7F007F},
    {"24/8 swapped", 24, 8, 0xFF0000, 0x0000FF, 16384, 24, 0x0000FF},
    {"8/32 alpha from the 32-bit image only", 8, 32, 0xFFFFFF, 0xFF000000, 8192, 32, 0x7F7F7F7F},
    {"32/8 swapped", 32, 8, 0xFF000000, 0xFFFFFF, 16384, 32, 0x00FFFFFF},
    {"8/8 both through their tables", 8, 8, 0x000000, 0xFFFFFF, 16384, 24, 0xFFFFFF},
  };
  for (const auto &c : cases) {
    // Builds a 3 x 2 image of one colour. For 8 bits the colour sits in entry 1, and entry 0 holds
    // a different one, so reading the wrong entry or using the index as a grey value fails.
    auto make = [](int bits, uint32_t v) {
      if (bits == 8)
        return qvt::MakeDib(3, 2, 8, {Q(1, 2, 3), Q((v >> 16) & 255, (v >> 8) & 255, v & 255)}, [](int, int) { return 1u; });
      return qvt::MakeDib(3, 2, bits, {}, [v](int, int) { return v; });
    };
    HGLOBAL a = make(c.bitsA, c.a), b = make(c.bitsB, c.b);
    HGLOBAL out = ZRKI_DIB_Fade(a, b, c.t);
    ASSERT_TRUE(out != NULL) << c.name;
    BITMAPINFOHEADER bi = qvt::DibHeader(out);
    EXPECT_EQ(c.bitsOut, bi.biBitCount) << c.name;
    if (c.bitsA == 8 || c.bitsB == 8) {
      EXPECT_EQ(0u, bi.biClrUsed) << c.name;
      // The size must match exactly. Were the source's table carried along, the block would be
      // larger and the pixels would start further in.
      EXPECT_EQ((SIZE_T)40 + bi.biSizeImage, GlobalSize(out)) << c.name << ": no colour table";
    }
    // Looks at the last column of the bottom row. The mask drops the fourth byte for 24-bit
    // results, which have none.
    EXPECT_EQ(c.want & (c.bitsOut == 32 ? 0xFFFFFFFFu : 0xFFFFFFu), qvt::DibPixel(out, 2, 1)) << c.name;
    GlobalFree(out);
    GlobalFree(a);
    GlobalFree(b);
  }

  HGLOBAL a = qvt::MakeDib(3, 2, 24, {}, nullptr), b = qvt::MakeDib(3, 3, 24, {}, nullptr);
  HGLOBAL c16 = qvt::MakeDib(3, 2, 16, {}, nullptr), c4 = qvt::MakeDib(3, 2, 4, qvt::GreyPalette(16), nullptr);
  EXPECT_TRUE(ZRKI_DIB_Fade(a, b, 0) == NULL) << "sizes differ";
  EXPECT_TRUE(ZRKI_DIB_Fade(a, c16, 0) == NULL) << "16 bits";
  EXPECT_TRUE(ZRKI_DIB_Fade(c4, a, 0) == NULL) << "4 bits";
  // Passing one image as both operands satisfies the size and depth rules, so the weight alone can
  // cause the refusal. 16384 is the last valid weight.
  EXPECT_TRUE(ZRKI_DIB_Fade(a, a, 16385) == NULL) << "weight above 16384";
  EXPECT_TRUE(ZRKI_DIB_Fade(a, a, -1) == NULL) << "negative weight";
  for (HGLOBAL h : {a, b, c16, c4}) {
    EXPECT_EQ(0, (int)(GlobalFlags(h) & GMEM_LOCKCOUNT));
    GlobalFree(h);
  }
}

// Joins the colour of one image with an alpha taken from another. The alpha image may have a
// different size and depth; it is stretched to the size of the colour image, and the result has 32
// bits with no colour table.
TEST(Depth, AddAlpha)
{
  std::vector<RGBQUAD> grey = qvt::GreyPalette(256);
  std::vector<RGBQUAD> pal = {Q(200, 100, 50), Q(255, 0, 0)};
  static const struct {
    const char *name;
    int bitsImg, bitsAlpha, aw, ah;
  } cases[] = {
    {"24 image, 8-bit alpha", 24, 8, 4, 2}, {"8 image, 24-bit alpha", 8, 24, 4, 2},
    {"32 image, 32-bit alpha", 32, 32, 4, 2}, {"24 image, smaller alpha stretched", 24, 8, 2, 1},
    {"32 image, larger alpha stretched", 32, 24, 8, 6},
  };
  for (const auto &c : cases) {
    auto img = [&](int x, int y) -> uint32_t {
      // The 32-bit image already has a fourth byte, which differs from column to column. The
      // expected colour masks it off, so a result that kept the old alpha would fail.
      return c.bitsImg == 8 ? (uint32_t)(x & 1) : (uint32_t)(0x11000000u * (x + 1) + 0x010203u * (x + 4 * y));
    };
    auto alpha = [&](int x, int y) -> uint32_t {
      uint32_t v = (uint32_t)(x * 40 + y * 90);
      // A 32-bit alpha image carries the value in its fourth byte and an unrelated colour,
      // 0x123456, below it. The 8- and 24-bit images carry it as a grey colour.
      return c.bitsAlpha == 8 ? v & 255 : c.bitsAlpha == 24 ? (v & 255) * 0x010101u : (v << 24) | 0x123456u;
    };
    HGLOBAL hi = qvt::MakeDib(4, 2, c.bitsImg, c.bitsImg == 8 ? pal : std::vector<RGBQUAD>(), img);
    HGLOBAL ha = qvt::MakeDib(c.aw, c.ah, c.bitsAlpha, c.bitsAlpha == 8 ? grey : std::vector<RGBQUAD>(), alpha);
    HGLOBAL out = ZRKI_DIB_AddAlpha(hi, ha);
    ASSERT_TRUE(out != NULL) << c.name;
    BITMAPINFOHEADER bi = qvt::DibHeader(out);
    EXPECT_EQ(32, bi.biBitCount) << c.name;
    EXPECT_EQ(0u, bi.biClrUsed) << c.name;
    for (int y = 0; y < 2; y++)
      for (int x = 0; x < 4; x++) {
        /* the alpha pixel this pixel takes: the same, or the stretched one (the stretch
           counts rows from the bottom) */
        int ax = x * c.aw / 4, ay = c.ah - 1 - (1 - y) * c.ah / 2;
        // An 8 x 6 alpha image on a 4 x 2 image: column 3 takes alpha column 3 x 8 / 4 = 6, the
        // bottom row takes row 5 and the top row takes 5 - 6 / 2 = row 2, counted from the top.
        // With equal sizes the formula gives back x and y.
        uint32_t av = alpha(ax, ay);
        if (c.bitsAlpha == 8)
          av *= 0x010101u;     /* the grey table's entry */
        // A 32-bit source gives its fourth byte as it is, but the other depths go through
        // ZRKI_Gray, which is not exact for greys: 0x808080 gives alpha 129, and white gives 253
        // rather than 255.
        int a = c.bitsAlpha == 32 ? (int)(av >> 24) : ZRKI_Gray((av >> 16) & 255, (av >> 8) & 255, av & 255);
        uint32_t col;
        if (c.bitsImg == 8) {
          const RGBQUAD &q = pal[img(x, y)];
          col = (q.rgbRed << 16) | (q.rgbGreen << 8) | q.rgbBlue;
        } else {
          col = img(x, y) & 0xFFFFFF;
        }
        EXPECT_EQ(((uint32_t)a << 24) | col, qvt::DibPixel(out, x, y)) << c.name << " at " << x << "," << y;
      }
    GlobalFree(out);
    GlobalFree(hi);
    GlobalFree(ha);
  }
  // The 16-bit image is tried in both positions against a 24-bit partner of the same size, so its
  // depth is the reason for each refusal.
  HGLOBAL d24 = qvt::MakeDib(2, 2, 24, {}, nullptr), d16 = qvt::MakeDib(2, 2, 16, {}, nullptr);
  EXPECT_TRUE(ZRKI_DIB_AddAlpha(d24, d16) == NULL) << "16-bit alpha source";
  EXPECT_TRUE(ZRKI_DIB_AddAlpha(d16, d24) == NULL) << "16-bit image";
  EXPECT_TRUE(ZRKI_DIB_AddAlpha(d24, NULL) == NULL) << "no alpha source";
  EXPECT_EQ(0, (int)(GlobalFlags(d24) & GMEM_LOCKCOUNT));
  GlobalFree(d24);
  GlobalFree(d16);
}

// Puts margins of a given width round an image without changing its depth. The fill is a palette
// index up to 8 bits and a blue-green-red triple for 24 and 32 bits, so each call uses one of the
// last two arguments and the other does not matter.
TEST(Depth, Frame)
{
  // Below 8 bits the left margin decides whether pixels can be moved as whole bytes. A margin of 8
  // pixels at 1 bit, or 2 at 4 bits, keeps byte alignment; 5, 3 or 1 makes each pixel land at
  // another position inside its byte.
  static const struct {
    const char *name;
    int bits, w, h, left, right, top, bottom, index;
  } cases[] = {
    {"1 bit, left 5, index 1", 1, 3, 2, 5, 0, 0, 0, 1},
    {"1 bit, margins all round, index 0", 1, 11, 3, 3, 7, 2, 1, 0},
    {"1 bit, byte-aligned left", 1, 9, 2, 8, 1, 1, 1, 1},
    {"4 bits, odd left", 4, 3, 2, 1, 2, 1, 2, 9},
    {"4 bits, even left", 4, 5, 3, 2, 1, 0, 1, 15},
    {"8 bits", 8, 3, 3, 2, 3, 1, 2, 200},
    {"24 bits", 24, 2, 2, 1, 2, 3, 1, -1},
    {"32 bits", 32, 3, 1, 0, 1, 1, 0, -1},
  };
  static const BYTE bgr[3] = {0x11, 0x22, 0x33};
  for (const auto &c : cases) {
    std::vector<RGBQUAD> pal = c.bits <= 8 ? qvt::GreyPalette(1 << c.bits) : std::vector<RGBQUAD>();
    auto f = [&](int x, int y) -> uint32_t {
      uint32_t v = (uint32_t)(x * 5 + y * 3 + 1);
      return c.bits <= 8 ? v % (1u << c.bits) : v * 0x01030507u;
    };
    HGLOBAL src = qvt::MakeDib(c.w, c.h, c.bits, pal, f);
    HGLOBAL out = ZRKI_DIB_Frame(src, c.left, c.right, c.top, c.bottom, c.index, bgr);
    ASSERT_TRUE(out != NULL) << c.name;
    BITMAPINFOHEADER bi = qvt::DibHeader(out);
    int W = c.w + c.left + c.right, H = c.h + c.top + c.bottom;
    ASSERT_EQ(W, bi.biWidth) << c.name;
    ASSERT_EQ(H, bi.biHeight) << c.name;
    // The bytes 0x11, 0x22, 0x33 are blue, green, red and so read as 0x332211. In 32-bit images
    // the frame's fourth byte is 0, unlike the 255 that ZRKI_DIB_IncreaseBpp writes.
    uint32_t frame = c.bits <= 8 ? (uint32_t)c.index : c.bits == 24 ? 0x332211u : 0x00332211u;
    for (int y = 0; y < H; y++)          /* y = 0 the top row */
      for (int x = 0; x < W; x++) {
        // Moves the result position back into the source. A negative value or one past the
        // source's size lies in the margin.
        int sx = x - c.left, sy = y - c.top;
        bool inside = sx >= 0 && sx < c.w && sy >= 0 && sy < c.h;
        uint32_t want = inside ? (c.bits == 24 ? f(sx, sy) & 0xFFFFFF : f(sx, sy)) : frame;
        EXPECT_EQ(want, qvt::DibPixel(out, x, y)) << c.name << " at " << x << "," << y;
      }
    if (c.bits == 1 && c.index == 1 && c.bottom > 0) {
      /* the margin rows are set through the padding */
      BYTE *p = (BYTE *)GlobalLock(out) + 40 + 8;
      // The pixels start after the header and two table entries, and the first row in memory is
      // the bottom one, here a margin row. At 18 pixels a row is 4 bytes, so the 14 spare bits are
      // expected to be 1 as well.
      for (DWORD k = 0; k < bi.biSizeImage / H; k++)
        EXPECT_EQ(0xFF, p[k]) << c.name << ": bottom row byte " << k;
      GlobalUnlock(out);
    }
    GlobalFree(out);
    GlobalFree(src);
  }

  HGLOBAL d8 = qvt::MakeDib(3, 3, 8, qvt::GreyPalette(256), nullptr);
  HGLOBAL d1 = qvt::MakeDib(3, 3, 1, qvt::GreyPalette(2), nullptr);
  HGLOBAL d24 = qvt::MakeDib(3, 3, 24, {}, nullptr), d16 = qvt::MakeDib(3, 3, 16, {}, nullptr);
  // The images are 3 x 3, so a left margin of 65533 makes a width of 65536, one past the limit.
  // The index must fit the depth: 256 is one too many for 8 bits and 2 for 1 bit.
  static const struct { const char *name; int which, left, right, index; bool colour; } refused[] = {
    {"width past 65,535", 8, 65533, 0, 0, true},
    {"negative margin", 8, -1, 0, 0, true},
    {"index outside 8 bits", 8, 1, 1, 256, true},
    {"index outside 1 bit", 1, 1, 1, 2, true},
    {"no colour for 24 bits", 24, 1, 1, 0, false},
    {"16 bits", 16, 1, 1, 0, true},
  };
  for (const auto &c : refused) {
    HGLOBAL h = c.which == 8 ? d8 : c.which == 1 ? d1 : c.which == 24 ? d24 : d16;
    EXPECT_TRUE(ZRKI_DIB_Frame(h, c.left, c.right, 0, 0, c.index, c.colour ? bgr : NULL) == NULL) << c.name;
    EXPECT_EQ(0, (int)(GlobalFlags(h) & GMEM_LOCKCOUNT)) << c.name;
  }
  // 3 + 65532 is exactly 65535, the last size accepted, and the same holds for the height below.
  HGLOBAL edge = ZRKI_DIB_Frame(d8, 65532, 0, 0, 0, 0, bgr);
  ASSERT_TRUE(edge != NULL) << "a width of 65,535 is still served";
  GlobalFree(edge);
  edge = ZRKI_DIB_Frame(d8, 0, 0, 0, 65532, 0, bgr);
  ASSERT_TRUE(edge != NULL) << "a height of 65,535 is still served";
  GlobalFree(edge);
  EXPECT_TRUE(ZRKI_DIB_Frame(d8, 0, 0, 65533, 0, 0, bgr) == NULL) << "height past 65,535";
  for (HGLOBAL h : {d8, d1, d24, d16})
    GlobalFree(h);
}

// Builds a GDI palette in the order given; the caller must release it with DeleteObject.
// LOGPALETTE already contains one entry, so the buffer is one entry larger than needed. The
// channels are copied one by one because PALETTEENTRY starts with red and RGBQUAD with blue.
HPALETTE MakePalette(const std::vector<RGBQUAD> &q)
{
  std::vector<BYTE> buf(sizeof(LOGPALETTE) + q.size() * sizeof(PALETTEENTRY));
  LOGPALETTE *lp = (LOGPALETTE *)buf.data();
  lp->palVersion = 0x300;
  lp->palNumEntries = (WORD)q.size();
  for (size_t i = 0; i < q.size(); i++) {
    lp->palPalEntry[i].peRed = q[i].rgbRed;
    lp->palPalEntry[i].peGreen = q[i].rgbGreen;
    lp->palPalEntry[i].peBlue = q[i].rgbBlue;
    lp->palPalEntry[i].peFlags = 0;
  }
  return CreatePalette(lp);
}

TEST(Depth, CutToPaletteDepthAndTable)
{
  // The result takes the smallest of 1, 4 and 8 bits that can number the entries. The pairs stand
  // on both sides of each step: 2 and 3 entries, 16 and 17.
  static const struct { int n, bits; } cases[] = {
    {1, 1}, {2, 1}, {3, 4}, {16, 4}, {17, 8}, {256, 8},
  };
  HGLOBAL src = qvt::MakeDib(5, 3, 24, {}, [](int x, int y) { return (uint32_t)(x * 0x331100 + y * 0x55); });
  for (const auto &c : cases) {
    std::vector<RGBQUAD> pal(c.n);
    for (int i = 0; i < c.n; i++)
      pal[i] = Q(i, 255 - i, i / 2);
    HPALETTE hpal = MakePalette(pal);
    HGLOBAL out = ZRKI_DIB_CutToPalette(src, hpal);
    ASSERT_TRUE(out != NULL) << c.n << " entries";
    BITMAPINFOHEADER bi = qvt::DibHeader(out);
    EXPECT_EQ(c.bits, bi.biBitCount) << c.n << " entries";
    // The count is that of the palette, not the full range of the depth. With 3 entries at 4 bits
    // the table has 12 bytes, and the pixels follow right after it.
    EXPECT_EQ((DWORD)c.n, bi.biClrUsed) << c.n << " entries";
    EXPECT_EQ((DWORD)c.n, bi.biClrImportant) << c.n << " entries";
    EXPECT_EQ(0, bi.biXPelsPerMeter);
    std::vector<RGBQUAD> t = Table(out);
    ASSERT_EQ((size_t)c.n, t.size());
    EXPECT_EQ(0, memcmp(t.data(), pal.data(), pal.size() * 4)) << c.n << " entries: table in palette order";
    /* every pixel is the nearest entry of its colour (the keys here are all different) */
    for (int y = 0; y < 3; y++)
      for (int x = 0; x < 5; x++) {
        uint32_t v = qvt::DibPixel(src, x, y);
        // The expected index comes from the library's own search, so this test shows that the cut
        // agrees with that search. The next test fixes what nearest means with literal numbers.
        BYTE want = ZRK_DIB_NearestPaletteIndex(pal.data(), c.n, (v >> 16) & 255, (v >> 8) & 255, v & 255);
        EXPECT_EQ((uint32_t)want, qvt::DibPixel(out, x, y)) << c.n << " entries at " << x << "," << y;
      }
    GlobalFree(out);
    DeleteObject(hpal);
  }
  GlobalFree(src);
}

TEST(Depth, CutToPaletteNearestAndKeyCache)
{
  // Colours that are close share a cache key, and the first one searched fixes the index for the
  // rest. Alone, 7 is nearest to 8, but after 5 has chosen entry 1 it gets 1 too. A stored 0
  // cannot be told from an empty slot, so after 5 has chosen entry 0 the value 7 is searched
  // afresh and gets 1. The order in which pixels are visited is therefore part of the result.
  static const struct {
    const char *name;
    std::vector<RGBQUAD> pal;
    std::vector<uint32_t> pixels;   /* bottom row, left to right: the order of the search */
    std::vector<uint32_t> want;
  } cases[] = {
    {"grey is nearest", {Q(0, 0, 0), Q(255, 255, 255), Q(128, 128, 128)}, {0x646464}, {2}},
    {"a tie goes to the lower index", {Q(0, 0, 0), Q(255, 255, 255), Q(128, 128, 128)}, {0x404040}, {0}},
    {"the first colour of a key decides", {Q(0, 0, 0), Q(4, 4, 4), Q(8, 8, 8)}, {0x050505, 0x070707}, {1, 1}},
    {"the same key, the other order", {Q(0, 0, 0), Q(4, 4, 4), Q(8, 8, 8)}, {0x070707, 0x050505}, {2, 2}},
    {"index 0 is searched again each time", {Q(5, 5, 5), Q(8, 8, 8)}, {0x050505, 0x070707}, {0, 1}},
  };
  for (const auto &c : cases) {
    HPALETTE hpal = MakePalette(c.pal);
    int w = (int)c.pixels.size();
    HGLOBAL src = qvt::MakeDib(w, 1, 24, {}, [&](int x, int) { return c.pixels[x]; });
    HGLOBAL out = ZRKI_DIB_CutToPalette(src, hpal);
    ASSERT_TRUE(out != NULL) << c.name;
    for (int x = 0; x < w; x++)
      EXPECT_EQ(c.want[x], qvt::DibPixel(out, x, 0)) << c.name << " pixel " << x;
    GlobalFree(out);
    GlobalFree(src);
    DeleteObject(hpal);
  }
}

TEST(Depth, CutToPaletteSources)
{
  std::vector<RGBQUAD> pal = {Q(0, 0, 0), Q(255, 0, 0), Q(0, 255, 0), Q(0, 0, 255)};
  HPALETTE hpal = MakePalette(pal);
  // Each colour lies near one primary or black, and in another order than the target palette, so
  // the expected indexes 1, 3, 0, 2 differ from the source indexes. Copying indexes through would
  // fail.
  std::vector<RGBQUAD> table = {Q(250, 10, 10), Q(10, 10, 240), Q(5, 5, 5), Q(0, 200, 0)};
  static const struct { int bits; } cases[] = {{1}, {4}, {8}, {32}};
  for (const auto &c : cases) {
    std::vector<RGBQUAD> t = table;
    if (c.bits == 1)
      t.resize(2);
    else if (c.bits <= 8)
      t.resize(1 << c.bits);
    auto f = [&](int x, int) -> uint32_t {
      // The fourth byte 0xAB must have no influence on the search.
      if (c.bits == 32)
        return 0xAB000000u | (table[x % 4].rgbRed << 16) | (table[x % 4].rgbGreen << 8) | table[x % 4].rgbBlue;
      return (uint32_t)(x % (c.bits == 1 ? 2 : 4));
    };
    HGLOBAL src = qvt::MakeDib(8, 2, c.bits, c.bits <= 8 ? t : std::vector<RGBQUAD>(), f);
    HGLOBAL out = ZRKI_DIB_CutToPalette(src, hpal);
    ASSERT_TRUE(out != NULL) << c.bits << " bits";
    static const uint32_t want[4] = {1, 3, 0, 2};
    for (int x = 0; x < 8; x++)
      EXPECT_EQ(want[x % (c.bits == 1 ? 2 : 4)], qvt::DibPixel(out, x, 1)) << c.bits << " bits, pixel " << x;
    GlobalFree(out);
    GlobalFree(src);
  }
  HGLOBAL d16 = qvt::MakeDib(2, 2, 16, {}, nullptr);
  EXPECT_TRUE(ZRKI_DIB_CutToPalette(d16, hpal) == NULL) << "16 bits";
  EXPECT_TRUE(ZRKI_DIB_CutToPalette(d16, NULL) == NULL) << "no palette";
  GlobalFree(d16);
  // The palette has served several calls by now and still belongs to the test; the cut does not
  // take it over.
  DeleteObject(hpal);
}

}  // namespace
