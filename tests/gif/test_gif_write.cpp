/* GIF writer: round trips at 1, 4 and 8 bits, the file's fields, the interlaced pixel walk,
   the string table's clear and code widths, sub-block sizes, and every failure: refused
   depths, a file that cannot be created, and short writes at each stage, each removing the
   partly written file. Some of the files written here are read back by ImageMagick in a
   second test (check_written.sh). */
#include "gif_test.h"
#include <algorithm>
#include <functional>

using namespace giftest;

namespace {

/* ------------------------------------------------------------ encoding into memory */

/* The image the row source reads, and the rows it was asked for */
std::vector<int> g_pixels;
int g_width;
std::vector<int> g_rows;

const BYTE *Source(void *, int y, BYTE *scratch)
{
  g_rows.push_back(y);
  for (int x = 0; x < g_width; x++)
    scratch[x] = (BYTE)g_pixels[(size_t)y * g_width + x];
  return scratch;
}

struct MemOut {
  std::string bytes;
};

BOOL MemWrite(void *ctx, const BYTE *p, DWORD n)
{
  ((MemOut *)ctx)->bytes.append((const char *)p, n);
  return TRUE;
}

/* Encodes g_pixels; the file's bytes ("" when the encoder refused) */
std::string Encode(int w, int h, int bits, bool interlace, int background = 0)
{
  g_width = w;
  g_rows.clear();
  int red[256], green[256], blue[256];
  for (int i = 0; i < 256; i++) {
    red[i] = i;
    green[i] = 255 - i;
    blue[i] = i * 7;
  }
  MemOut out;
  BYTE buf[100];   /* small, so the buffer fills and flushes many times */
  GIFSINK sink = {MemWrite, &out, buf, sizeof(buf), 0, FALSE};
  int r = GIF_EncodeToSink(&sink, w, h, interlace ? 1 : 0, background, bits, red, green, blue, Source, NULL);
  return r == GIF_ENC_OK ? out.bytes : std::string();
}

void Fill(int w, int h, const std::function<int(int, int)> &f)
{
  g_pixels.assign((size_t)w * h, 0);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++)
      g_pixels[(size_t)y * w + x] = f(x, y);
}

/* Noise: no string repeats for long, so the string table fills quickly */
int Noise(int x, int y)
{
  unsigned v = (unsigned)x * 73856093u ^ (unsigned)y * 19349663u;
  v ^= v >> 13;
  v *= 0x5BD1E995u;
  v ^= v >> 15;
  return (int)(v & 255);
}

/* The codes of an image's data, read with the reading side's width rule, and the sizes of
   its sub-blocks */
struct CodeStream {
  std::vector<int> codes, widths, nextFree;   /* next free entry when each code was read */
  std::vector<size_t> blocks;
};

CodeStream ReadCodes(const std::string &file, size_t dataStart, int codeSize)
{
  CodeStream cs;
  std::string data;
  size_t p = dataStart;
  while (p < file.size() && file[p] != 0) {
    size_t n = (BYTE)file[p];
    cs.blocks.push_back(n);
    data += file.substr(p + 1, n);
    p += 1 + n;
  }
  CodeWidth w(codeSize);
  size_t bit = 0;
  while (bit + w.width <= data.size() * 8) {
    int code = 0;
    for (int k = 0; k < w.width; k++, bit++)
      code |= (((BYTE)data[bit / 8] >> (bit % 8)) & 1) << k;
    cs.codes.push_back(code);
    cs.widths.push_back(w.width);
    cs.nextFree.push_back(w.nextFree);
    if (code == w.end)
      break;
    w.After(code);
  }
  return cs;
}

/* ------------------------------------------------------------ the file's fields */

TEST(GifWrite, FileFields)
{
  static const struct {
    int bits;
    int packed, codeSize;
  } cases[] = {
    {1, 0x80, 2},
    {2, 0x91, 2},
    {4, 0xB3, 4},
    {8, 0xF7, 8},
  };
  for (const auto &c : cases) {
    Fill(5, 3, [&](int x, int y) { return (x + y) % (1 << c.bits); });
    std::string f = Encode(5, 3, c.bits, false, 1);
    ASSERT_FALSE(f.empty()) << c.bits << " bits";
    size_t table = 3u << c.bits;
    EXPECT_EQ("GIF87a", f.substr(0, 6)) << c.bits << " bits";
    EXPECT_EQ(qvt::Le16(5) + qvt::Le16(3), f.substr(6, 4)) << c.bits << " bits";
    EXPECT_EQ(c.packed, (BYTE)f[10]) << c.bits << " bits";
    EXPECT_EQ(1, f[11]) << c.bits << " bits: background";
    EXPECT_EQ(0, f[12]) << c.bits << " bits: aspect";
    for (int i = 0; i < (1 << c.bits); i++) {
      std::string rgb{(char)i, (char)(255 - i), (char)(i * 7)};
      ASSERT_EQ(rgb, f.substr(13 + 3 * i, 3)) << c.bits << " bits: entry " << i;
    }
    size_t d = 13 + table;
    EXPECT_EQ(std::string(",") + qvt::Le16(0) + qvt::Le16(0) + qvt::Le16(5) + qvt::Le16(3) + std::string(1, 0),
              f.substr(d, 10)) << c.bits << " bits: image descriptor";
    EXPECT_EQ(c.codeSize, f[d + 10]) << c.bits << " bits";
    EXPECT_EQ(std::string(1, 0) + ";", f.substr(f.size() - 2)) << c.bits << " bits";
    /* the pixels read back */
    qvt::Recorder rec(ZRK_ERR_SetErrorMethod);
    DibGuard img;
    ASSERT_EQ("open", Decode(f, &img.h, rec)) << c.bits << " bits";
    std::vector<uint32_t> want(g_pixels.begin(), g_pixels.end());
    EXPECT_EQ(want, Indices(img.h)) << c.bits << " bits";
  }
}

/* With interlace the rows go out in four passes; every row exactly once, whatever the height */
TEST(GifWrite, InterlacedWalk)
{
  for (int h = 1; h <= 20; h++) {
    std::vector<int> order;
    for (int y = 0; y < h; y++) if (y % 8 == 0) order.push_back(y);
    for (int y = 0; y < h; y++) if (y % 8 == 4) order.push_back(y);
    for (int y = 0; y < h; y++) if (y % 4 == 2) order.push_back(y);
    for (int y = 0; y < h; y++) if (y % 2 == 1) order.push_back(y);
    Fill(3, h, [](int x, int y) { return (x * 5 + y * 3) % 16; });
    std::string f = Encode(3, h, 4, true);
    ASSERT_FALSE(f.empty()) << "height " << h;
    EXPECT_EQ(order, g_rows) << "height " << h << ": each row once, in the walk's order";
    EXPECT_EQ(0x40, f[13 + 48 + 9]) << "height " << h << ": interlace flag";
    qvt::Recorder rec(ZRK_ERR_SetErrorMethod);
    DibGuard img;
    ASSERT_EQ("open", Decode(f, &img.h, rec)) << "height " << h;
    std::vector<uint32_t> want(g_pixels.begin(), g_pixels.end());
    EXPECT_EQ(want, Indices(img.h)) << "height " << h;
  }
  /* the order of a 10-row image in full */
  Fill(1, 10, [](int, int) { return 0; });
  Encode(1, 10, 1, true);
  EXPECT_EQ((std::vector<int>{0, 8, 4, 2, 6, 1, 3, 5, 7, 9}), g_rows);
}

/* A full string table is cleared: the clear comes when the reading side's next free entry
   reaches 4,096, codes go from the initial width up to 12 bits between clears and start
   again at the initial width after each; every sub-block but the last holds 254 bytes. */
TEST(GifWrite, ClearsAndCodeWidths)
{
  static const struct {
    int bits, w, h;
  } cases[] = {
    {8, 160, 120},
    {4, 300, 200},
    {1, 400, 300},
  };
  for (const auto &c : cases) {
    Fill(c.w, c.h, [&](int x, int y) { return Noise(x, y) & ((1 << c.bits) - 1); });
    std::string f = Encode(c.w, c.h, c.bits, false);
    ASSERT_FALSE(f.empty()) << c.bits << " bits";
    int codeSize = c.bits < 2 ? 2 : c.bits;
    int clear = 1 << codeSize, end = clear + 1;
    CodeStream cs = ReadCodes(f, 13 + (3u << c.bits) + 11, codeSize);
    ASSERT_FALSE(cs.codes.empty()) << c.bits << " bits";
    EXPECT_EQ(clear, cs.codes.front()) << c.bits << " bits: the first code";
    EXPECT_EQ(end, cs.codes.back()) << c.bits << " bits: the last code";
    int clears = 0, widest = 0;
    for (size_t i = 0; i < cs.codes.size(); i++) {
      widest = std::max(widest, cs.widths[i]);
      if (i > 0 && cs.widths[i] < cs.widths[i - 1] && cs.codes[i - 1] != clear)
        ADD_FAILURE() << c.bits << " bits: width fell without a clear at code " << i;
      if (cs.codes[i] != clear || i == 0)
        continue;
      clears++;
      EXPECT_EQ(4096, cs.nextFree[i]) << c.bits << " bits: clear at code " << i;
      EXPECT_EQ(12, cs.widths[i]) << c.bits << " bits: clear at code " << i;
      ASSERT_LT(i + 1, cs.codes.size());
      EXPECT_EQ(codeSize + 1, cs.widths[i + 1]) << c.bits << " bits: after the clear at " << i;
    }
    EXPECT_GE(clears, 2) << c.bits << " bits: the table filled more than once";
    EXPECT_EQ(12, widest) << c.bits << " bits";
    for (size_t i = 0; i + 1 < cs.blocks.size(); i++)
      ASSERT_EQ(254u, cs.blocks[i]) << c.bits << " bits: sub-block " << i;
    qvt::Recorder rec(ZRK_ERR_SetErrorMethod);
    DibGuard img;
    ASSERT_EQ("open", Decode(f, &img.h, rec)) << c.bits << " bits";
    std::vector<uint32_t> want(g_pixels.begin(), g_pixels.end());
    EXPECT_EQ(want, Indices(img.h)) << c.bits << " bits";
  }
}

/* ------------------------------------------------------------ through files */

std::vector<RGBQUAD> Palette(int n)
{
  std::vector<RGBQUAD> p(n);
  for (int i = 0; i < n; i++) {
    p[i].rgbRed = (BYTE)(i * 9 + 3);
    p[i].rgbGreen = (BYTE)(200 - i);
    p[i].rgbBlue = (BYTE)(i * 31);
    p[i].rgbReserved = 0;
  }
  return p;
}

/* The RGB bytes of an image, top row first, as ImageMagick dumps them */
std::string RgbDump(HDIB h)
{
  BITMAPINFOHEADER bi = qvt::DibHeader(h);
  std::string s;
  for (int y = 0; y < bi.biHeight; y++)
    for (int x = 0; x < bi.biWidth; x++) {
      uint32_t v = Rgb(h, x, y);
      s += std::string{(char)(v >> 16), (char)(v >> 8), (char)v};
    }
  return s;
}

/* Keeps a file for ImageMagick's check, with the pixels it must read and the size */
void KeepForImageMagick(const std::string &name, const std::string &gif, HDIB source)
{
  BITMAPINFOHEADER bi = qvt::DibHeader(source);
  std::string base = qvt::WrittenPath("w_" + name);
  ASSERT_TRUE(qvt::WriteFileBytes(base + ".gif", gif)) << name;
  ASSERT_TRUE(qvt::WriteFileBytes(base + ".rgb", RgbDump(source))) << name;
  ASSERT_TRUE(qvt::WriteFileBytes(base + ".size", std::to_string(bi.biWidth) + " " +
                                                     std::to_string(bi.biHeight) + "\n")) << name;
}

TEST(GifWrite, RoundTrips)
{
  static const struct {
    int bits, w, h, colours;
  } cases[] = {
    {1, 1, 1, 2},
    {1, 9, 5, 2},
    {1, 67, 33, 1},      /* a table shorter than the depth's: the rest written black */
    {4, 1, 1, 16},
    {4, 7, 3, 16},
    {4, 33, 17, 5},
    {8, 1, 1, 256},
    {8, 5, 9, 256},
    {8, 65, 40, 200},
    {8, 250, 170, 256},  /* long enough for several clears */
  };
  qvt::Recorder rec(ZRK_ERR_SetErrorMethod);
  qvt::TempDir dir;
  for (const auto &c : cases) {
    std::string name = std::to_string(c.bits) + "bit_" + std::to_string(c.w) + "x" + std::to_string(c.h);
    DibGuard src;
    src.h = qvt::MakeDib(c.w, c.h, c.bits, Palette(c.colours), [&](int x, int y) {
      return (uint32_t)((Noise(x, y) ^ (x / 3 + y)) % c.colours);
    });
    std::string path = dir.file(name + ".gif");
    rec.clear();
    ASSERT_TRUE(GIF_Save(path.c_str(), src.h, 1, 1, (WORD)c.bits)) << name << ": " << rec.last();
    EXPECT_TRUE(rec.boxes.empty()) << name << ": " << rec.last();
    DibGuard back;
    ASSERT_TRUE(GIF_Load(path.c_str(), &back.h)) << name << ": " << rec.last();
    BITMAPINFOHEADER bi = qvt::DibHeader(back.h);
    EXPECT_EQ(c.bits, bi.biBitCount) << name;
    EXPECT_EQ(Indices(src.h), Indices(back.h)) << name;
    const RGBQUAD *t = (const RGBQUAD *)((const BYTE *)GlobalLock(back.h) + 40);
    std::vector<RGBQUAD> want = Palette(c.colours);
    for (int i = 0; i < (1 << c.bits); i++) {
      RGBQUAD w = i < c.colours ? want[i] : RGBQUAD{0, 0, 0, 0};
      if (memcmp(&w, &t[i], 4) != 0) {
        ADD_FAILURE() << name << ": colour " << i;
        break;
      }
    }
    GlobalUnlock(back.h);
    KeepForImageMagick(name, qvt::ReadFileBytes(path), src.h);
  }
  /* an interlaced file of the encoder, for ImageMagick to read */
  Fill(23, 29, [](int x, int y) { return (x * x + y * 3) % 50; });
  std::string f = Encode(23, 29, 8, true);
  DibGuard img;
  ASSERT_EQ("open", Decode(f, &img.h, rec));
  KeepForImageMagick("interlaced", f, img.h);
}

TEST(GifWrite, ThroughTheRegistry)
{
  qvt::Recorder rec(ZRK_ERR_SetErrorMethod);
  qvt::TempDir dir;
  std::string path = dir.file("reg.GIF");
  DibGuard src;
  src.h = qvt::MakeDib(19, 7, 4, Palette(16), [](int x, int y) { return (uint32_t)((x + 2 * y) & 15); });
  ASSERT_EQ(FMT_TypeIndexGIF, FMT_TypeFromFileName(path.c_str()));
  ASSERT_TRUE(FMT_SaveByType(path.c_str(), src.h, 1, 1, 4, FMT_TypeIndexGIF)) << rec.last();
  DibGuard back;
  ASSERT_TRUE(FMT_LoadByType(path.c_str(), &back.h, FMT_TypeIndexGIF)) << rec.last();
  EXPECT_EQ(Indices(src.h), Indices(back.h));
  EXPECT_TRUE(rec.boxes.empty()) << rec.last();
}

/* The encoder's entry for a pixel source gathers rows from it: the file is the one the row
   source gives, and the writer's own rows (straight from the image at 8 bits, spread at 1 and
   4) give the same as well. */
int PixelOf(int x, int y) { return g_pixels[(size_t)y * g_width + x]; }

TEST(GifWrite, PixelSourceAndImageRowsGiveTheSameFile)
{
  qvt::Recorder rec(ZRK_ERR_SetErrorMethod);
  qvt::TempDir dir;
  for (int bits : {1, 4, 8}) {
    const int w = 37, h = 11;
    Fill(w, h, [&](int x, int y) { return Noise(x, y) & ((1 << bits) - 1); });
    std::string rows = Encode(w, h, bits, false);
    ASSERT_FALSE(rows.empty()) << bits;
    int red[256], green[256], blue[256];
    for (int i = 0; i < 256; i++) {
      red[i] = i;
      green[i] = 255 - i;
      blue[i] = i * 7;
    }
    std::string path = dir.file("pixels.gif");
    ASSERT_TRUE(GIF_Encode(path.c_str(), w, h, 0, 0, bits, red, green, blue, PixelOf)) << rec.last();
    EXPECT_EQ(rows, qvt::ReadFileBytes(path)) << bits << " bits";

    std::vector<RGBQUAD> table(1u << bits);
    for (int i = 0; i < (1 << bits); i++)
      table[i] = RGBQUAD{(BYTE)(i * 7), (BYTE)(255 - i), (BYTE)i, 0};
    DibGuard img;
    img.h = qvt::MakeDib(w, h, bits, table, [](int x, int y) { return (uint32_t)PixelOf(x, y); });
    ASSERT_TRUE(GIF_Save(path.c_str(), img.h, 1, 1, (WORD)bits)) << rec.last();
    EXPECT_EQ(rows, qvt::ReadFileBytes(path)) << bits << " bits, through the writer";
  }
}

/* ------------------------------------------------------------ failures */

TEST(GifWrite, RefusedDepths)
{
  qvt::Recorder rec(ZRK_ERR_SetErrorMethod);
  qvt::TempDir dir;
  for (int bits : {16, 24, 32}) {
    DibGuard src;
    src.h = qvt::MakeDib(4, 4, bits, {}, [](int x, int y) { return (uint32_t)(x * y); });
    std::string path = dir.file("deep.gif");
    rec.clear();
    EXPECT_FALSE(GIF_Save(path.c_str(), src.h, 1, 1, (WORD)bits)) << bits;
    EXPECT_EQ("Cannot save " + std::to_string(bits) + "-bit GIF files", rec.last()) << bits;
    EXPECT_EQ(1u, rec.boxes.size()) << bits;
    EXPECT_FALSE(qvt::FileExists(path)) << bits;
  }
}

TEST(GifWrite, FileThatCannotBeCreated)
{
  qvt::Recorder rec(ZRK_ERR_SetErrorMethod);
  qvt::TempDir dir;
  DibGuard src;
  src.h = qvt::MakeDib(4, 4, 8, Palette(256), [](int x, int y) { return (uint32_t)(x * y); });
  std::string path = dir.file("no such folder\\x.gif");
  EXPECT_FALSE(GIF_Save(path.c_str(), src.h, 1, 1, 8));
  EXPECT_EQ("Cannot open output file, check disk space", rec.last());
  EXPECT_EQ(1u, rec.boxes.size());
}

/* A disk that fills at each stage: the stage's message, the result 0, and the file written
   before kept whole with nothing left beside it. */
TEST(GifWrite, ShortWrites)
{
  qvt::TempDir dir;
  std::string path = dir.file("short.gif");
  DibGuard src;
  src.h = qvt::MakeDib(120, 90, 8, Palette(256), [](int x, int y) { return (uint32_t)Noise(x, y); });
  qvt::Recorder rec(ZRK_ERR_SetErrorMethod);
  ASSERT_TRUE(GIF_Save(path.c_str(), src.h, 1, 1, 8)) << rec.last();
  const std::string whole = qvt::ReadFileBytes(path);
  const unsigned long long size = whole.size(), header = 13, palette = 13 + 768;
  static const char kHeader[] = "Cannot write GIF header, check disk space";
  static const char kPalette[] = "Cannot write GIF palette, check disk space";
  static const char kData[] = "Cannot write file, check disk space";
  const struct {
    const char *what;
    unsigned long long limit;
    const char *message;
  } cases[] = {
    {"nothing written", 0, kHeader},
    {"header cut", header - 1, kHeader},
    {"palette not written", header, kPalette},
    {"palette cut", palette - 1, kPalette},
    {"image descriptor not written", palette, kData},
    {"data cut", palette + 2000, kData},
    {"terminator and trailer not written", size - 2, kData},
    {"trailer not written", size - 1, kData},
    {"all of it", size, NULL},
  };
  for (const auto &c : cases) {
    rec.clear();
    FMT_SetWriteLimit(c.limit);
    BOOL ok = GIF_Save(path.c_str(), src.h, 1, 1, 8);
    FMT_SetWriteLimit(~0ull);
    if (!c.message) {
      EXPECT_TRUE(ok) << c.what << ": " << rec.last();
      EXPECT_EQ(whole, qvt::ReadFileBytes(path)) << c.what;
      continue;
    }
    EXPECT_FALSE(ok) << c.what;
    EXPECT_EQ(c.message, rec.last()) << c.what;
    EXPECT_EQ(1u, rec.boxes.size()) << c.what;
    EXPECT_EQ(whole, qvt::ReadFileBytes(path)) << c.what << ": the file written before is kept";
    EXPECT_EQ(1u, qvt::FilesIn(dir.path())) << c.what << ": the partly written file is gone";
  }
}

}  // namespace
