/* The one bitmap geometry: row sizes, the colour-table rule and the checked view that every
   codec, engine and the display bridge read images through. */
#include <gtest/gtest.h>
#include <string.h>
#include <string>
#include "qvt_support.h"
#include "dibgeom.h"

namespace {

TEST(DibGeometry, RowBytes)
{
  static const struct { long long width; int bits; unsigned long long bytes; } cases[] = {
    {1, 1, 4}, {32, 1, 4}, {33, 1, 8}, {3, 4, 4}, {9, 4, 8}, {3, 8, 4}, {5, 8, 8},
    {1, 24, 4}, {2, 24, 8}, {3, 24, 12}, {1, 32, 4}, {0x7FFFFFFF, 32, 0x1FFFFFFFCull},
    {0, 24, 0}, {-5, 24, 0},
  };
  for (const auto &c : cases)
    EXPECT_EQ(c.bytes, ZRK_DibRowBytes(c.width, c.bits)) << c.width << " x " << c.bits;
}

/* What a file may declare, and what the table of a header then is: the count and its size
   always come from the same value, never more than 256 entries. */
TEST(DibGeometry, ColourCounts)
{
  static const struct { int bits; unsigned long long count; bool fits; } allowed[] = {
    {1, 0, true},  {1, 2, true},    {1, 3, false},   {4, 16, true}, {4, 17, false},
    {8, 256, true}, {8, 257, false}, {24, 256, true}, {24, 257, false},
    {32, 0, true}, {8, 16384, false}, {1, 0xFFFFFFFFull, false},
  };
  for (const auto &c : allowed)
    EXPECT_EQ(c.fits, ZRK_DibColorCountFits(c.bits, c.count) != 0) << c.bits << " bits, " << c.count;

  static const struct { int bits; DWORD used; int entries; DWORD bytes; } table[] = {
    {1, 0, 2, 8}, {8, 0, 256, 1024}, {8, 5, 5, 20}, {24, 0, 0, 0}, {16, 0, 0, 0},
    {1, 16384, 256, 1024}, {24, 300, 256, 1024},
  };
  for (const auto &c : table) {
    BITMAPINFOHEADER bi = {};
    bi.biSize = sizeof(bi);
    bi.biBitCount = (WORD)c.bits;
    bi.biClrUsed = c.used;
    EXPECT_EQ(c.entries, ZRK_DibColorEntries(&bi)) << c.bits << " bits, " << c.used;
    EXPECT_EQ(c.bytes, ZRK_DibTableBytes(&bi)) << c.bits << " bits, " << c.used;
  }
  BITMAPCOREHEADER core = {sizeof(core), 2, 2, 1, 8};
  EXPECT_EQ(256, ZRK_DibColorEntries(&core));
  EXPECT_EQ(768u, ZRK_DibTableBytes(&core));
}

/* A block laid out as its header declares it, then changed by the case */
struct Layout {
  DWORD size = sizeof(BITMAPINFOHEADER);
  int width = 5, height = 3, bits = 8;
  DWORD compression = BI_RGB, used = 0, image = 0;
  long long blockDelta = 0;    /* bytes added to (or taken from) the block */
};

static std::string Block(const Layout &l)
{
  BITMAPINFOHEADER bi = {};
  bi.biSize = l.size;
  bi.biWidth = l.width;
  bi.biHeight = l.height;
  bi.biPlanes = 1;
  bi.biBitCount = (WORD)l.bits;
  bi.biCompression = l.compression;
  bi.biClrUsed = l.used;
  bi.biSizeImage = l.image;
  unsigned long long used = l.used > 256 ? 256 : l.used;
  unsigned long long entries = used ? used : (l.bits <= 8 ? 1ull << l.bits : 0);
  unsigned long long rows = l.width > 0 && l.height > 0 ? ZRK_DibRowBytes(l.width, l.bits) * l.height : 0;
  long long total = (long long)(l.size < sizeof(bi) ? sizeof(bi) : l.size) + (long long)(entries * 4 + rows) + l.blockDelta;
  std::string b((size_t)(total > 0 ? total : 0), '\0');
  memcpy(&b[0], &bi, b.size() < sizeof(bi) ? b.size() : sizeof(bi));
  return b;
}

TEST(DibGeometry, CheckedView)
{
  static const struct {
    const char *what;
    Layout l;
    DWORD depths;
    bool ok;
  } cases[] = {
    {"8 bits, whole", {}, ZRK_DALL, true},
    {"a depth not asked for", {}, ZRK_D24, false},
    {"one byte short", {sizeof(BITMAPINFOHEADER), 5, 3, 8, BI_RGB, 0, 0, -1}, ZRK_DALL, false},
    {"biSizeImage of the padded rows", {sizeof(BITMAPINFOHEADER), 5, 3, 8, BI_RGB, 0, 24}, ZRK_DALL, true},
    {"biSizeImage with a little slack", {sizeof(BITMAPINFOHEADER), 5, 3, 8, BI_RGB, 0, 26}, ZRK_DALL, true},
    {"biSizeImage of wider rows", {sizeof(BITMAPINFOHEADER), 5, 3, 8, BI_RGB, 0, 24 * 64}, ZRK_DALL, false},
    {"biSizeImage of shorter rows", {sizeof(BITMAPINFOHEADER), 5, 3, 8, BI_RGB, 0, 15}, ZRK_DALL, false},
    {"run-length coded", {sizeof(BITMAPINFOHEADER), 5, 3, 8, BI_RLE8}, ZRK_DALL, false},
    {"top-down", {sizeof(BITMAPINFOHEADER), 5, -3, 8}, ZRK_DALL, false},
    {"no width", {sizeof(BITMAPINFOHEADER), 0, 3, 8}, ZRK_DALL, false},
    {"core header", {sizeof(BITMAPCOREHEADER), 5, 3, 8}, ZRK_DALL, false},
    {"larger header, table after it", {124, 5, 3, 8}, ZRK_DALL, true},
    {"header larger than the block", {4096, 5, 3, 24, BI_RGB, 0, 0, -4000}, ZRK_DALL, false},
    {"17 colours", {sizeof(BITMAPINFOHEADER), 5, 3, 8, BI_RGB, 17}, ZRK_DALL, true},
    {"16384 colours", {sizeof(BITMAPINFOHEADER), 1, 1, 1, BI_RGB, 16384}, ZRK_DALL, false},
    {"24 bits with a table", {sizeof(BITMAPINFOHEADER), 5, 3, 24, BI_RGB, 16}, ZRK_DALL, true},
  };
  for (const auto &c : cases) {
    qvt::Guarded g(Block(c.l));
    ZRKDIBVIEW v;
    BOOL ok = ZRK_DibViewMemory(g.data(), g.size(), c.depths, &v);
    EXPECT_EQ(c.ok, ok != 0) << c.what;
    if (!ok) {
      EXPECT_TRUE(v.bi == NULL && v.bits == NULL) << c.what << ": a refused view is cleared";
      continue;
    }
    /* the table follows the header, the rows the table, and the top row ends in the block
       (which ends at a guard page) */
    EXPECT_EQ((const BYTE *)v.colors, g.data() + c.l.size) << c.what;
    EXPECT_EQ(v.bits, (const BYTE *)v.colors + 4 * v.ncolors) << c.what;
    EXPECT_EQ(ZRK_DibRowBytes(c.l.width, c.l.bits), (unsigned long long)v.stride) << c.what;
    EXPECT_TRUE(ZRK_DibRowFromTop(&v, 0) + v.stride <= g.data() + g.size()) << c.what;
  }
}

/* A view of a handle locks it once and unlocks it at the end; a refused one leaves nothing
   locked. A colour past the table reads black. */
TEST(DibGeometry, ViewOfAHandle)
{
  HGLOBAL h = qvt::MakeDib(4, 2, 4, {{1, 2, 3, 0}, {4, 5, 6, 0}}, [](int x, int) { return (uint32_t)(x & 1); });
  ZRKDIBVIEW v;
  ASSERT_TRUE(ZRK_DibView(h, ZRK_DPAL, &v));
  EXPECT_EQ(1u, GlobalFlags(h) & GMEM_LOCKCOUNT);
  EXPECT_EQ(2, v.ncolors);
  EXPECT_EQ(6, ZRK_DibColor(&v, 1).rgbRed);
  RGBQUAD past = ZRK_DibColor(&v, 2);
  EXPECT_TRUE(past.rgbRed == 0 && past.rgbGreen == 0 && past.rgbBlue == 0) << "past the table";
  ZRK_DibEndView(&v);
  EXPECT_EQ(0u, GlobalFlags(h) & GMEM_LOCKCOUNT);
  EXPECT_FALSE(ZRK_DibView(h, ZRK_D24, &v));
  EXPECT_EQ(0u, GlobalFlags(h) & GMEM_LOCKCOUNT);
  ZRK_DibEndView(&v);   /* a refused view may be ended too */
  GlobalFree(h);
  EXPECT_FALSE(ZRK_DibView(NULL, ZRK_DALL, &v));
}

}  // namespace
