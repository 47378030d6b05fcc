/*
 * Checks the two conversions that give an image a new depth: widening it, and cutting it to a
 * given palette. Each test builds a small DIB from a formula, converts it and computes the
 * expected pixels from the same formula. Failure tests make a chosen allocation fail, then look at
 * the result, the message and the lock count of the source, which must be back at 0. The caller
 * frees both source and result.
 */
#include <gtest/gtest.h>
#include "qvt_support.h"
#include "colour_support.h"
#include "colorconv.h"
#include "dither.h"
#include "msg.h"
#include <string.h>

using clrt::Rgb;
using clrt::RgbOf;

namespace {

// The product is cut to 24 bits, so long ramps wrap round. An odd step still keeps up to 256
// entries distinct, and n = 0 gives the empty table that a 24-bit source needs.
static std::vector<RGBQUAD> Ramp(int n, unsigned step)
{
  std::vector<RGBQUAD> v;
  for (int i = 0; i < n; i++)
    v.push_back(Rgb((unsigned)i * step & 0xFFFFFF));
  return v;
}

/* Widening keeps every pixel's colour; palette targets keep the indexes and the old entries
   first, black after them. */
TEST(IncreaseDepth, Widening)
{
  static const struct {
    const char *what;
    int from, colours, to;
    BYTE alpha;
    // Bits per pixel expected in the result. It differs from the target only for 16, which is held
    // as 24-bit pixels.
    int storage;
  } cases[] = {
    {"16 colours to 256", 4, 16, 8, 0, 8},
    {"2 colours to 16", 1, 2, 4, 0, 4},
    {"2 colours to 256", 1, 2, 8, 0, 8},
    {"256 colours to 16-bit", 8, 256, 16, 0, 24},
    {"16 colours to 24-bit", 4, 16, 24, 0, 24},
    {"256 colours to 32-bit, opaque", 8, 256, 32, 255, 32},
    {"2 colours to 32-bit, transparent", 1, 2, 32, 0, 32},
    {"24-bit to 32-bit, opaque", 24, 0, 32, 255, 32},
    {"24-bit to 32-bit, transparent", 24, 0, 32, 0, 32},
  };
  for (const auto &c : cases) {
    auto table = Ramp(c.colours, 0x0B1D2F);
    const int w = 5, h = 3;
    auto value = [&](int x, int y) -> uint32_t {
      if (c.from == 24)
        return (uint32_t)(x * 0x3B2917 + y * 0x071F33) & 0xFFFFFF;
      // The remainder keeps the index inside the table: with 16 colours, x = 4 and y = 2 give 34 %
      // 16 = 2.
      return (uint32_t)(x * 7 + y * 3) % (uint32_t)c.colours;
    };
    HGLOBAL src = qvt::MakeDib(w, h, c.from, table, value);
    HGLOBAL out = CLR_WidenImage(src, c.to, c.alpha);
    ASSERT_TRUE(out != NULL) << c.what;
    BITMAPINFOHEADER bi = qvt::DibHeader(out);
    EXPECT_EQ(c.storage, bi.biBitCount) << c.what;
    EXPECT_EQ(w, bi.biWidth);
    EXPECT_EQ(h, bi.biHeight);
    if (c.storage <= 8) {
      auto colors = clrt::DibColors(out);
      ASSERT_EQ((size_t)(1 << c.storage), colors.size()) << c.what;
      // The table is always full size, so 2 colours widened to 16 leave entries 2 to 15 black.
      for (size_t i = 0; i < colors.size(); i++)
        EXPECT_EQ(i < table.size() ? RgbOf(table[i]) : 0u, RgbOf(colors[i])) << c.what << ", entry " << i;
    } else {
      EXPECT_EQ(0u, bi.biClrUsed) << c.what;
    }
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++) {
        uint32_t v = value(x, y);
        uint32_t rgb = c.from == 24 ? v : RgbOf(table[v]);
        // Palette targets are compared by index, the others by colour. For table entry 1,
        // 0x0B1D2F, a 16-bit target expects 0x081828, as the low three bits of each channel are
        // dropped, and an opaque 32-bit target expects 0xFF0B1D2F, with alpha in the top byte.
        uint32_t want;
        if (c.storage <= 8)
          want = v;
        else if (c.to == 16)
          want = rgb & 0xF8F8F8;
        else if (c.to == 32)
          want = rgb | ((uint32_t)c.alpha << 24);
        else
          want = rgb;
        EXPECT_EQ(want, qvt::DibPixel(out, x, y)) << c.what << " at " << x << "," << y;
      }
    GlobalFree(out);
    GlobalFree(src);
  }
}

/* At 4 bits an odd width leaves the last low nibble and the padding 0. */
TEST(IncreaseDepth, OddWidthAtFourBits)
{
  HGLOBAL src = qvt::MakeDib(3, 1, 1, {Rgb(0), Rgb(0xFFFFFF)}, [](int x, int) { return (uint32_t)(x != 1); });
  HGLOBAL out = CLR_WidenImage(src, 4, 0);
  ASSERT_TRUE(out != NULL);
  // The pixels follow the header and 16 four-byte entries. The source row is 1, 0, 1 and the left
  // pixel takes the high nibble, so the bytes are 0x10 and 0x10, then two of padding to reach a
  // multiple of four.
  BYTE *row = (BYTE *)GlobalLock(out) + sizeof(BITMAPINFOHEADER) + 16 * 4;
  EXPECT_EQ(0x10, row[0]);
  EXPECT_EQ(0x10, row[1]);
  EXPECT_EQ(0, row[2]);
  EXPECT_EQ(0, row[3]);
  GlobalUnlock(out);
  GlobalFree(out);
  GlobalFree(src);
}

// An unsupported pair of depths is refused without a message, while a failed allocation is
// reported. failAt picks which allocation fails, counted from 1: first the image, then the work
// row; 0 lets all succeed. It is set back to 0 straight after the call so that later allocations
// are not hit.
TEST(IncreaseDepth, RefusedAndFailed)
{
  qvt::Recorder boxes(ZRK_ERR_SetErrorMethod);
  static const struct {
    const char *what;
    int from, to, failAt;
    const char *message;
  } cases[] = {
    {"32-bit source", 32, 32, 0, ""},
    {"8 bits to 4", 8, 4, 0, ""},
    {"8 bits to 8", 8, 8, 0, ""},
    {"24 bits to 8", 24, 8, 0, ""},
    {"to 12 bits", 8, 12, 0, ""},
    {"no memory for the image", 8, 24, 1, "Not enough memory to perform operation"},
    {"no memory for the work row", 8, 24, 2, "Not enough memory to perform operation"},
  };
  for (const auto &c : cases) {
    boxes.clear();
    HGLOBAL src = qvt::MakeDib(4, 2, c.from, c.from <= 8 ? Ramp(1 << c.from, 1) : std::vector<RGBQUAD>{}, nullptr);
    CLR_FailAllocation(c.failAt);
    HGLOBAL out = CLR_WidenImage(src, c.to, 0);
    CLR_FailAllocation(0);
    EXPECT_TRUE(out == NULL) << c.what;
    EXPECT_EQ(c.message, boxes.last()) << c.what;
    EXPECT_EQ(0, clrt::LockCount(src)) << c.what;
    GlobalFree(src);
  }
}

/* ---- cut to a given palette ---- */

static HPALETTE MakePalette(const std::vector<unsigned> &rgb)
{
  // LOGPALETTE already contains one entry, so the block is one entry larger than needed.
  // CreatePalette copies the data, so the block may go away on return; the caller deletes the
  // palette.
  std::vector<BYTE> block(sizeof(LOGPALETTE) + rgb.size() * sizeof(PALETTEENTRY));
  LOGPALETTE *lp = (LOGPALETTE *)block.data();
  lp->palVersion = 0x300;
  lp->palNumEntries = (WORD)rgb.size();
  for (size_t i = 0; i < rgb.size(); i++) {
    lp->palPalEntry[i].peRed = (BYTE)(rgb[i] >> 16);
    lp->palPalEntry[i].peGreen = (BYTE)(rgb[i] >> 8);
    lp->palPalEntry[i].peBlue = (BYTE)rgb[i];
    lp->palPalEntry[i].peFlags = 0;
  }
  return CreatePalette(lp);
}

/* 1, 4 or 8 bits by the palette's size, its entries as the colour table, every pixel on its
   nearest entry; with and without dither on colours that are in the palette. */
TEST(CutToPalette, DepthByPaletteSize)
{
  // The sizes sit on both sides of each limit: 2 entries still fit 1 bit and 3 do not, 16 still
  // fit 4 bits and 17 do not.
  static const struct {
    int entries, depth;
  } cases[] = {{2, 1}, {3, 4}, {16, 4}, {17, 8}, {256, 8}};
  for (const auto &c : cases) {
    std::vector<unsigned> rgb;
    // The entries must all differ, or a pixel's nearest index would be ambiguous. Odd entries get
    // 0x800000 added, which moves neighbours far apart in red: entry 1 is 0x8F0B07.
    for (int i = 0; i < c.entries; i++)
      rgb.push_back((unsigned)(i * 0x0F0B07 + (i & 1) * 0x800000) & 0xFFFFFF);
    HPALETTE pal = MakePalette(rgb);
    auto pixels = [&](int x, int y) { return rgb[(x + 3 * y) % c.entries]; };
    HGLOBAL src = qvt::MakeDib(7, 3, 24, {}, pixels);
    for (int dither = 0; dither < 2; dither++) {
      HGLOBAL out = CLR_CutToPalette(src, pal, dither);
      ASSERT_TRUE(out != NULL) << c.entries << " entries, dither " << dither;
      BITMAPINFOHEADER bi = qvt::DibHeader(out);
      EXPECT_EQ(c.depth, bi.biBitCount) << c.entries << " entries, dither " << dither;
      if (dither) {
        EXPECT_EQ((DWORD)c.entries, bi.biClrUsed) << c.entries << " entries";
        EXPECT_EQ((DWORD)c.entries, bi.biClrImportant) << c.entries << " entries";
        auto colors = clrt::DibColors(out);
        for (int i = 0; i < c.entries; i++) {
          EXPECT_EQ(rgb[i], RgbOf(colors[i])) << c.entries << " entries, entry " << i;
          EXPECT_EQ(0, colors[i].rgbReserved);
        }
      }
      // Each pixel is exactly a palette colour, so dithering has no error to spread and both
      // passes must give the same indexes.
      for (int y = 0; y < 3; y++)
        for (int x = 0; x < 7; x++)
          EXPECT_EQ((uint32_t)((x + 3 * y) % c.entries), qvt::DibPixel(out, x, y))
              << c.entries << " entries, dither " << dither << ", at " << x << "," << y;
      GlobalFree(out);
    }
    EXPECT_EQ(0, clrt::LockCount(src));
    GlobalFree(src);
    DeleteObject(pal);
  }
}

static std::vector<std::string> s_direct;
// Takes the place of the message box and returns at once, so no test waits for a click. Owner,
// caption and style join the text in one string, and a single comparison covers them all.
static int WINAPI RecordDirect(HWND owner, LPCSTR text, LPCSTR caption, UINT style)
{
  char b[64];
  snprintf(b, sizeof(b), ", %s, caption %s, style %u", owner ? "owner" : "no owner", caption ? caption : "(default)", style);
  s_direct.push_back(std::string(text) + b);
  return IDOK;
}

// The two allocation failures are reported by different routes. Without memory for the image the
// message goes to the direct box; without memory for the error rows it goes through the error
// method and the direct box stays silent. Each step therefore clears s_direct first.
TEST(CutToPalette, Failures)
{
  MSG_SetDirectBox(RecordDirect);
  qvt::Recorder boxes(ZRK_ERR_SetErrorMethod);
  HGLOBAL src = qvt::MakeDib(4, 2, 24, {}, nullptr);
  HPALETTE small = MakePalette({0, 0xFFFFFF, 0xFF0000});
  std::vector<unsigned> many(300, 0x808080);
  HPALETTE big = MakePalette(many);

  s_direct.clear();
  CLR_FailAllocation(1);
  EXPECT_TRUE(CLR_CutToPalette(src, small, 1) == NULL) << "no memory for the image";
  CLR_FailAllocation(0);
  ASSERT_EQ(1u, s_direct.size());
  EXPECT_EQ("Not enough memory to complete operation, no owner, caption (default), style 0", s_direct[0]);

  s_direct.clear();
  CLR_FailAllocation(2);
  EXPECT_TRUE(CLR_CutToPalette(src, small, 1) == NULL) << "no memory for the error rows";
  CLR_FailAllocation(0);
  EXPECT_TRUE(s_direct.empty());
  EXPECT_EQ("Not enough memory to perform operation", boxes.last()) << "reported by the mapping";

  /* an 8-bit image cannot index more than 256 entries */
  boxes.clear();
  EXPECT_TRUE(CLR_CutToPalette(src, big, 1) == NULL) << "300 entries";
  EXPECT_EQ(0, clrt::LockCount(src));

  MSG_SetDirectBox(NULL);
  DeleteObject(small);
  DeleteObject(big);
  GlobalFree(src);
}

}  // namespace
