/* The IFF reader and writer against netpbm: ILBM files ppmtoilbm wrote (make_fixtures.sh),
   read through the registry and compared pixel for pixel with ilbmtoppm's reading of the
   same files; and files our writer makes, kept for ilbmtoppm to read in a second test
   (check_written.sh). */
#include "iff_test.h"

using namespace ifftest;

namespace {

TEST(IffNetpbm, PixelsMatchIlbmtoppm)
{
  static const struct {
    const char *name;
    int type;       /* the registry's type the file is read as */
    int bits;       /* depth of the image the reader builds */
    int hamBits;    /* levels a hold-and-modify sample keeps (0: not HAM) */
  } cases[] = {
    {"np_1plane", FMT_TypeIndexIFF, 8, 0},
    {"np_2planes_raw", FMT_TypeIndexLBM, 8, 0},
    {"np_3planes_4colours", FMT_TypeIndexIFF, 8, 0},
    {"np_4planes", FMT_TypeIndexIFF, 8, 0},
    {"np_5planes_raw", FMT_TypeIndexIFF, 8, 0},
    {"np_7planes", FMT_TypeIndexLBM, 8, 0},
    {"np_8planes", FMT_TypeIndexIFF, 8, 0},
    {"np_8planes_raw", FMT_TypeIndexIFF, 8, 0},
    {"np_8planes_wide", FMT_TypeIndexIFF, 8, 0},
    {"np_ehb", FMT_TypeIndexIFF, 8, 0},
    {"np_ham6", FMT_TypeIndexIFF, 24, 4},
    {"np_ham6_raw", FMT_TypeIndexLBM, 24, 4},
    {"np_ham8", FMT_TypeIndexIFF, 24, 6},
    {"np_ham8_3x2_raw", FMT_TypeIndexIFF, 24, 6},
    {"np_24planes", FMT_TypeIndexIFF, 24, 0},
    {"np_24planes_raw", FMT_TypeIndexLBM, 24, 0},
    {"np_24planes_1x1", FMT_TypeIndexIFF, 24, 0},
    {"np_24planes_wide", FMT_TypeIndexIFF, 24, 0},
  };
  qvt::Recorder rec(ZRK_ERR_SetErrorMethod);
  for (const auto &c : cases) {
    std::string base = qvt::FixturePath(c.name);
    std::string want = qvt::ReadFileBytes(base + ".rgb");
    int width = 0, height = 0;
    ASSERT_EQ(2, sscanf(qvt::ReadFileBytes(base + ".size").c_str(), "%d %d", &width, &height))
        << c.name << ": fixture missing";
    ASSERT_EQ((size_t)width * height * 3, want.size()) << c.name;
    DibGuard dib;
    rec.clear();
    BOOL ok = FMT_LoadByType((base + ".iff").c_str(), &dib.h, c.type);
    ASSERT_EQ("open", Outcome(ok, dib.h, rec)) << c.name;
    EXPECT_EQ(c.bits, qvt::DibHeader(dib.h).biBitCount) << c.name;
    /* ilbmtoppm keeps the low bits of the last map colour under a modified component, as
       the display hardware does; the reader keeps only the picture's own levels, shifted to
       the top of the byte, and its low bits are 0 */
    const uint32_t keep = c.hamBits ? 0x010101u * ((0xFFu << (8 - c.hamBits)) & 0xFF) : 0xFFFFFFu;
    EXPECT_EQ("", ComparePixels(dib.h, width, height, [&](int x, int y) {
                const unsigned char *p = (const unsigned char *)want.data() + 3 * ((size_t)y * width + x);
                return (((uint32_t)p[0] << 16) | ((uint32_t)p[1] << 8) | p[2]) & keep;
              })) << c.name;
  }
}

static uint32_t Pattern(int x, int y)
{
  return ((uint32_t)(x * 29 + y * 7) & 255) << 16 | ((uint32_t)(x ^ (y * 5)) & 255) << 8 |
         ((uint32_t)(200 - x - y * 3) & 255);
}

/* The RGB bytes of an image, top row first, as ilbmtoppm gives them */
static std::string RgbDump(HDIB h)
{
  BITMAPINFOHEADER bi = qvt::DibHeader(h);
  std::string s;
  for (int y = 0; y < bi.biHeight; y++)
    for (int x = 0; x < bi.biWidth; x++) {
      uint32_t c = Rgb(h, x, y);
      s += (char)(c >> 16);
      s += (char)(c >> 8);
      s += (char)c;
    }
  return s;
}

/* Files of the writer, each with the pixels and the size ilbmtoppm must read from it; the
   sizes give plane rows with unused bits, one word, several words and over 128 bytes */
TEST(IffNetpbm, WrittenForIlbmtoppm)
{
  static const struct {
    int width, height;
  } cases[] = {{1, 1}, {10, 2}, {16, 3}, {17, 5}, {53, 9}, {1050, 2}};
  qvt::Recorder rec(ZRK_ERR_SetErrorMethod);
  for (const auto &c : cases) {
    char name[48];
    snprintf(name, sizeof(name), "w_%dx%d", c.width, c.height);
    std::string base = qvt::WrittenPath(name);
    HDIB img = qvt::MakeDib(c.width, c.height, 24, {}, Pattern);
    rec.clear();
    EXPECT_TRUE(FMT_SaveByType((base + ".iff").c_str(), img, 1, 0, 24, FMT_TypeIndexIFF))
        << name << ": " << rec.last();
    EXPECT_TRUE(rec.boxes.empty()) << name << ": " << rec.last();
    ASSERT_TRUE(qvt::WriteFileBytes(base + ".rgb", RgbDump(img))) << name;
    ASSERT_TRUE(qvt::WriteFileBytes(base + ".size", std::to_string(c.width) + " " +
                                                        std::to_string(c.height) + "\n")) << name;
    GlobalFree(img);
  }
}

}  // namespace
