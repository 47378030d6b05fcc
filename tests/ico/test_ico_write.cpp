/* Icon writer: round trips at every size and colour count from every depth it takes, the
   file's fields, what the dialog is asked to show, scaling into the square with black
   margins, the mask from the alpha channel, and every failure: a cancelled dialog, a
   refused depth, a file that cannot be created and short writes at each stage, each
   removing the partly written file. The icons are also kept for ImageMagick to read back
   (check_written.sh). */
#include "ico_test.h"
#include "fmtdriver.h"
#include <algorithm>

using namespace icot;

namespace {

/* Colours each target keeps as they are: black and white; the 16 VGA colours; levels of the
   3-3-2 cube */
const uint32_t kMono[] = {0x000000, 0xFFFFFF};
const uint32_t kVga[] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                         0x008080, 0xC0C0C0, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00,
                         0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
const int kLevels8[] = {0, 36, 73, 109, 146, 182, 219, 255};
const int kLevels4[] = {0, 85, 170, 255};

/* The colour (0xRRGGBB) at (x, y) of the test picture for a target depth: blocks and lines
   so that neighbouring pixels differ */
uint32_t Picture(int target, int x, int y)
{
  int k = (x / 3) * 7 + y * 5 + (x ^ y);
  if (target == 1)
    return kMono[((x / 2) ^ (y / 3) ^ (x == y)) & 1];
  if (target == 4)
    return kVga[k % 16];
  return (uint32_t)kLevels8[k % 8] << 16 | (uint32_t)kLevels8[(k / 3 + y) % 8] << 8 | (uint32_t)kLevels4[(k / 2) % 4];
}

RGBQUAD Quad(uint32_t c)
{
  RGBQUAD q = {(BYTE)c, (BYTE)(c >> 8), (BYTE)(c >> 16), 0};
  return q;
}

/* The picture in a source of `bits` bits: palette sources hold the picture's colours in a
   shuffled table of their own */
HDIB Source(int target, int bits, int w, int h)
{
  if (bits >= 24)
    return qvt::MakeDib(w, h, bits, {}, [&](int x, int y) { return Picture(target, x, y) | 0xFF000000u; });
  std::vector<uint32_t> colours;
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      uint32_t c = Picture(target, x, y);
      if (std::find(colours.begin(), colours.end(), c) == colours.end())
        colours.push_back(c);
    }
  std::reverse(colours.begin(), colours.end());
  if (colours.size() > (1u << bits))
    return NULL;
  std::vector<RGBQUAD> table;
  for (uint32_t c : colours)
    table.push_back(Quad(c));
  return qvt::MakeDib(w, h, bits, table, [&](int x, int y) {
    return (uint32_t)(std::find(colours.begin(), colours.end(), Picture(target, x, y)) - colours.begin());
  });
}

/* Keeps an icon for ImageMagick's check with the RGBA pixels it must read */
void KeepForImageMagick(const std::string &name, const std::string &path, const std::string &rgba, int s)
{
  std::string base = qvt::WrittenPath("w_" + name);
  ASSERT_TRUE(qvt::WriteFileBytes(base + ".ico", qvt::ReadFileBytes(path))) << name;
  ASSERT_TRUE(qvt::WriteFileBytes(base + ".rgba", rgba)) << name;
  ASSERT_TRUE(qvt::WriteFileBytes(base + ".size", std::to_string(s) + " " + std::to_string(s) + "\n")) << name;
}


/* Reads an icon file back with our reader: its first image, the check box as given */
HDIB ReadBack(const std::string &path, int flag, qvt::Recorder &rec)
{
  Seam seam(0, flag);
  HDIB h = NULL;
  if (!ICO_Load(path.c_str(), &h))
    ADD_FAILURE() << path << ": " << rec.last();
  return h;
}

/* ------------------------------------------------------------ round trips */

TEST(IcoWrite, RoundTrips)
{
  qvt::Recorder rec(ZRK_ERR_SetErrorMethod);
  qvt::TempDir dir;
  for (int line = 0; line < ICO_SIZE_COUNT; line++) {
    int s = ICO_CodeSide(ICO_SizeTable[line].code), target = ICO_CodeBits(ICO_SizeTable[line].code);
    for (int bits : {1, 4, 8, 24, 32}) {
      if (bits < target || (bits == 1 && target != 1) || (bits == 4 && target == 8))
        continue;   /* the source cannot hold the picture's colours */
      std::string name = std::string(ICO_SizeTable[line].text) + " from " + std::to_string(bits) + " bits";
      DibHolder src;
      src.h = Source(target, bits, s, s);
      ASSERT_NE(nullptr, src.h) << name;
      std::string path = dir.file("rt.ico");
      rec.clear();
      {
        Seam seam(line, 0);
        ASSERT_TRUE(ICO_Save(path.c_str(), src.h, 1, 0, (WORD)bits)) << name << ": " << rec.last();
        ASSERT_EQ(1u, seam.shown.size()) << name;
      }
      EXPECT_TRUE(rec.boxes.empty()) << name << ": " << rec.last();

      /* the file's fields */
      std::string f = qvt::ReadFileBytes(path);
      size_t table = (size_t)4 << target, stride = ((size_t)s * target + 31) / 32 * 4;
      size_t mask = (size_t)(s + 31) / 32 * 4 * s;
      ASSERT_EQ(22 + 40 + table + stride * s + mask, f.size()) << name;
      EXPECT_EQ(std::string("\0\0\1\0\1\0", 6), f.substr(0, 6)) << name;
      EXPECT_EQ((unsigned)s, (BYTE)f[6]) << name;
      EXPECT_EQ((unsigned)s, (BYTE)f[7]) << name;
      EXPECT_EQ(target == 1 ? 2u : target == 4 ? 16u : 0u, (BYTE)f[8]) << name;
      EXPECT_EQ(0u, (BYTE)f[9]) << name;
      EXPECT_EQ(0u, qvt::GetLe16(f, 10)) << name << ": planes";
      EXPECT_EQ(0u, qvt::GetLe16(f, 12)) << name << ": bit count";
      EXPECT_EQ(f.size() - 22, qvt::GetLe32(f, 14)) << name << ": bytes";
      EXPECT_EQ(22u, qvt::GetLe32(f, 18)) << name << ": offset";
      EXPECT_EQ(40u, qvt::GetLe32(f, 22)) << name;
      EXPECT_EQ((unsigned)s, qvt::GetLe32(f, 26)) << name;
      EXPECT_EQ((unsigned)(2 * s), qvt::GetLe32(f, 30)) << name << ": height with the mask";
      EXPECT_EQ((unsigned)target, qvt::GetLe16(f, 36)) << name;
      EXPECT_EQ(std::string(mask, '\0'), f.substr(f.size() - mask)) << name << ": opaque mask";

      /* the pixels read back */
      DibHolder back;
      back.h = ReadBack(path, 0, rec);
      ASSERT_NE(nullptr, back.h) << name;
      EXPECT_EQ(target, qvt::DibHeader(back.h).biBitCount) << name;
      std::string want;
      for (int y = 0; y < s; y++)
        for (int x = 0; x < s; x++) {
          uint32_t c = Picture(target, x, y);
          want += std::string{(char)(c >> 16), (char)(c >> 8), (char)c, (char)0xFF};
        }
      EXPECT_EQ("", CompareRgba(back.h, want, s, s, false)) << name;
      std::string keep = ICO_SizeTable[line].text;
      std::replace(keep.begin(), keep.end(), ' ', '_');
      KeepForImageMagick(keep + "_from" + std::to_string(bits), path, want, s);
    }
  }
}

/* What the dialog is asked to show: the size table, the line of the image's own size and
   depth (else the first), and the check box set and usable only for a 32-bit image. A
   cancelled dialog writes nothing and says nothing. */
TEST(IcoWrite, DialogLines)
{
  static const struct {
    int bits, w, h;
    int preselect;
    BOOL flag;
  } cases[] = {
    {8, 100, 50, 0, FALSE},
    {8, 64, 64, 8, FALSE},
    {4, 32, 32, 4, FALSE},
    {1, 16, 16, 0, FALSE},
    {1, 64, 64, 2, FALSE},
    {4, 32, 16, 4, FALSE},     /* the width decides */
    {24, 32, 32, 0, FALSE},
    {32, 32, 32, 0, TRUE},
  };
  std::vector<std::string> table;
  for (int i = 0; i < ICO_SIZE_COUNT; i++)
    table.push_back(ICO_SizeTable[i].text);
  qvt::Recorder rec(ZRK_ERR_SetErrorMethod);
  qvt::TempDir dir;
  for (const auto &c : cases) {
    DibHolder src;
    src.h = qvt::MakeDib(c.w, c.h, c.bits, qvt::GreyPalette(c.bits <= 8 ? 1 << c.bits : 0),
                         [](int x, int y) { return (uint32_t)(x + y); });
    std::string path = dir.file("cancel.ico");
    Seam seam(-1);
    rec.clear();
    EXPECT_FALSE(ICO_Save(path.c_str(), src.h, 1, 0, (WORD)c.bits)) << c.bits << " bits " << c.w << "x" << c.h;
    EXPECT_TRUE(rec.boxes.empty()) << c.bits << " bits: " << rec.last();
    EXPECT_FALSE(qvt::FileExists(path)) << c.bits << " bits";
    ASSERT_EQ(1u, seam.shown.size());
    const Shown &d = seam.shown[0];
    EXPECT_EQ(1, d.mode);
    EXPECT_EQ(table, d.lines);
    EXPECT_EQ(c.preselect, d.preselect) << c.bits << " bits " << c.w << "x" << c.h;
    EXPECT_EQ(c.flag, d.flag) << c.bits << " bits";
    EXPECT_EQ(c.flag, d.enabled) << c.bits << " bits";
  }
}

/* A 100 x 50 image saved as 32 x 32 is scaled to 32 x 16 and framed with 8 black rows
   above and below; a 50 x 100 one the same way on its sides. */
TEST(IcoWrite, ScaledAndFramed)
{
  static const struct {
    int w, h, line;
    int x0, y0, fw, fh;   /* where the scaled image lies in the square */
  } cases[] = {
    {100, 50, 4, 0, 8, 32, 16},
    {50, 100, 4, 8, 0, 16, 32},
    {200, 30, 0, 0, 7, 16, 2},     /* 16 x 2 in 16 x 16: 7 rows above, 7 below */
    {6, 6, 5, 0, 0, 64, 64},       /* small images grow */
  };
  qvt::Recorder rec(ZRK_ERR_SetErrorMethod);
  qvt::TempDir dir;
  for (const auto &c : cases) {
    std::string name = std::to_string(c.w) + "x" + std::to_string(c.h);
    /* left half red and right half blue, top half lighter than the bottom */
    DibHolder src;
    src.h = qvt::MakeDib(c.w, c.h, 24, {}, [&](int x, int y) {
      bool top = y < c.h / 2;
      return x < c.w / 2 ? (top ? 0xFF0000u : 0x800000u) : (top ? 0x0000FFu : 0x000080u);
    });
    std::string path = dir.file("framed.ico");
    {
      Seam seam(c.line, 0);
      ASSERT_TRUE(ICO_Save(path.c_str(), src.h, 1, 0, 24)) << name << ": " << rec.last();
    }
    int s = ICO_CodeSide(ICO_SizeTable[c.line].code);
    DibHolder back;
    back.h = ReadBack(path, 0, rec);
    ASSERT_NE(nullptr, back.h) << name;
    ASSERT_EQ(s, qvt::DibHeader(back.h).biWidth) << name;
    if (c.line == 0)
      continue;   /* monochrome: only the margins are known */
    for (int y = 0; y < s; y++)
      for (int x = 0; x < s; x++) {
        uint32_t want = 0;
        if (x >= c.x0 && x < c.x0 + c.fw && y >= c.y0 && y < c.y0 + c.fh) {
          bool left = x - c.x0 < c.fw / 2, top = y - c.y0 < c.fh / 2;
          want = left ? (top ? 0xFF0000u : 0x800000u) : (top ? 0x0000FFu : 0x000080u);
        }
        ASSERT_EQ(want, qvt::DibColour(back.h, x, y) & 0xFFFFFF) << name << " at " << x << "," << y;
      }
  }
  /* the monochrome one: 7 black rows above and below */
  DibHolder src;
  src.h = qvt::MakeDib(200, 30, 24, {}, [](int, int) { return 0xFFFFFFu; });
  std::string path = dir.file("mono.ico");
  {
    Seam seam(0, 0);
    ASSERT_TRUE(ICO_Save(path.c_str(), src.h, 1, 0, 24)) << rec.last();
  }
  DibHolder back;
  back.h = ReadBack(path, 0, rec);
  ASSERT_NE(nullptr, back.h);
  for (int y = 0; y < 16; y++)
    EXPECT_EQ(y == 7 || y == 8 ? 0xFFFFFFu : 0u, qvt::DibColour(back.h, 5, y) & 0xFFFFFF) << "row " << y;
}

/* With the check box set, a 32-bit image's alpha makes the mask: pixels with alpha below
   0x80 are masked and written black; the margins of a framed image are masked too. With the
   box cleared the mask is empty and the colours stay. */
TEST(IcoWrite, MaskFromAlpha)
{
  static const struct {
    const char *what;
    int w, h, line;
    int flag;
  } cases[] = {
    {"32 x 32 with alpha", 32, 32, 7, 1},
    {"32 x 32 alpha ignored", 32, 32, 7, 0},
    {"64 x 64 into 16 x 16", 64, 64, 6, 1},
    {"40 x 20 framed into 16 x 16", 40, 20, 3, 1},
    {"20 x 40 framed into 64 x 64", 20, 40, 5, 1},
  };
  qvt::Recorder rec(ZRK_ERR_SetErrorMethod);
  qvt::TempDir dir;
  for (const auto &c : cases) {
    /* alpha below 0x80 in a diagonal band and the left quarter; colours from the VGA set,
       which both 4- and 8-bit targets keep */
    auto alpha = [&](int x, int y) -> uint32_t {
      if (x < c.w / 4)
        return 0x00;
      return (x + y) % 8 < 3 ? 0x7F : ((x + y) % 8 == 3 ? 0x80 : 0xFF);
    };
    auto colour = [&](int x, int y) -> uint32_t { return (x / 4 + y / 4) % 2 ? 0xFF0000u : 0xFFFF00u; };
    DibHolder src;
    src.h = qvt::MakeDib(c.w, c.h, 32, {}, [&](int x, int y) { return alpha(x, y) << 24 | colour(x, y); });
    std::string path = dir.file("alpha.ico");
    {
      Seam seam(c.line, c.flag);
      ASSERT_TRUE(ICO_Save(path.c_str(), src.h, 1, 0, 32)) << c.what << ": " << rec.last();
      ASSERT_EQ(1u, seam.shown.size());
      EXPECT_TRUE(seam.shown[0].flag) << c.what << ": a 32-bit image starts with the box set";
    }
    EXPECT_TRUE(rec.boxes.empty()) << c.what << ": " << rec.last();
    int s = ICO_CodeSide(ICO_SizeTable[c.line].code);
    /* where each icon pixel comes from: the fit, the margins, the nearest source pixel */
    int fw, fh;
    ICO_FitSize(c.w, c.h, s, &fw, &fh);
    int x0 = (s - fw) / 2, y0 = (s - fh) / 2;
    DibHolder back;
    back.h = ReadBack(path, 1, rec);
    ASSERT_NE(nullptr, back.h) << c.what;
    std::string want;
    for (int y = 0; y < s; y++)
      for (int x = 0; x < s; x++) {
        bool inside = x >= x0 && x < x0 + fw && y >= y0 && y < y0 + fh;
        uint32_t a = 0, rgb = 0;
        if (inside) {
          /* rows are picked from the bottom of the image up */
          int sx = (x - x0) * c.w / fw, sy = c.h - 1 - (fh - 1 - (y - y0)) * c.h / fh;
          a = alpha(sx, sy);
          rgb = colour(sx, sy);
        }
        bool masked = c.flag && a < 0x80;
        if (masked)
          rgb = 0;
        uint32_t wantAlpha = masked || (c.flag && !inside) ? 0 : 0xFF;
        want += std::string{(char)(rgb >> 16), (char)(rgb >> 8), (char)rgb, (char)wantAlpha};
      }
    EXPECT_EQ("", CompareRgba(back.h, want, s, s, true)) << c.what;
    std::string keep = c.what;
    std::replace(keep.begin(), keep.end(), ' ', '_');
    KeepForImageMagick(keep, path, want, s);
  }
}

/* ------------------------------------------------------------ failures */

TEST(IcoWrite, RefusedImages)
{
  qvt::Recorder rec(ZRK_ERR_SetErrorMethod);
  qvt::TempDir dir;
  DibHolder deep;
  deep.h = qvt::MakeDib(16, 16, 16, {}, [](int x, int y) { return (uint32_t)(x * y); });
  Seam seam(0, 0);
  std::string path = dir.file("deep.ico");
  EXPECT_FALSE(ICO_Save(path.c_str(), deep.h, 1, 0, 16));
  EXPECT_EQ("Unsupported ICO format", rec.last());
  EXPECT_EQ(1u, rec.boxes.size());
  EXPECT_FALSE(qvt::FileExists(path));
  EXPECT_TRUE(seam.shown.empty());
}

TEST(IcoWrite, FileThatCannotBeCreated)
{
  qvt::Recorder rec(ZRK_ERR_SetErrorMethod);
  qvt::TempDir dir;
  DibHolder src;
  src.h = Source(4, 4, 32, 32);
  Seam seam(4, 0);
  EXPECT_FALSE(ICO_Save(dir.file("no such folder\\x.ico").c_str(), src.h, 1, 0, 4));
  EXPECT_EQ("Cannot open output file, check disk space", rec.last());
  EXPECT_EQ(1u, rec.boxes.size());
}

/* A disk that fills while the image or the mask is written: message 8197, result 0, the
   file that was there kept as it was and nothing left beside it. */
TEST(IcoWrite, ShortWrites)
{
  qvt::Recorder rec(ZRK_ERR_SetErrorMethod);
  qvt::TempDir dir;
  std::string path = dir.file("short.ico");
  DibHolder src;
  src.h = Source(8, 8, 32, 32);
  {
    Seam seam(7, 0);
    ASSERT_TRUE(ICO_Save(path.c_str(), src.h, 1, 0, 8)) << rec.last();
  }
  const unsigned long long size = qvt::ReadFileBytes(path).size(), mask = 4 * 32;
  const struct {
    const char *what;
    unsigned long long limit;
  } cases[] = {
    {"nothing written", 0},
    {"inside the icon header", 3},
    {"inside the directory entry", 10},
    {"inside the image header", 30},
    {"inside the colour table", 22 + 40 + 100},
    {"the last pixel byte", size - mask - 1},
    {"the whole mask", size - mask},
    {"the last mask byte", size - 1},
  };
  for (const auto &c : cases) {
    qvt::WriteFileBytes(path, "old");
    rec.clear();
    FMT_SetWriteLimit(c.limit);
    BOOL ok;
    {
      Seam seam(7, 0);
      ok = ICO_Save(path.c_str(), src.h, 1, 0, 8);
    }
    FMT_SetWriteLimit(~0ull);
    EXPECT_FALSE(ok) << c.what;
    EXPECT_EQ("Cannot write file, check disk space", rec.last()) << c.what;
    EXPECT_EQ(1u, rec.boxes.size()) << c.what;
    EXPECT_EQ("old", qvt::ReadFileBytes(path)) << c.what << ": the file there is kept";
    EXPECT_EQ(1u, qvt::FilesIn(dir.path())) << c.what << ": the partly written file is gone";
  }
  /* the whole file goes through when the disk has room for it */
  FMT_SetWriteLimit(size);
  {
    Seam seam(7, 0);
    EXPECT_TRUE(ICO_Save(path.c_str(), src.h, 1, 0, 8)) << rec.last();
  }
  FMT_SetWriteLimit(~0ull);
  EXPECT_EQ(size, qvt::ReadFileBytes(path).size());
}

/* The save road of the menus: the registry's writer, then the reader */
TEST(IcoWrite, ThroughTheRegistry)
{
  qvt::Recorder rec(ZRK_ERR_SetErrorMethod);
  qvt::TempDir dir;
  std::string path = dir.file("reg.ICO");
  DibHolder src;
  src.h = Source(4, 4, 32, 32);
  ASSERT_EQ(FMT_TypeIndexICO, FMT_TypeFromFileName(path.c_str()));
  {
    Seam seam;
    ASSERT_TRUE(FMT_SaveByType(path.c_str(), src.h, 1, 0, 4, FMT_TypeIndexICO)) << rec.last();
    ASSERT_EQ(1u, seam.shown.size());
    EXPECT_EQ(4, seam.shown[0].preselect);
  }
  Seam seam(0, 0);
  DibHolder back;
  ASSERT_TRUE(FMT_LoadByType(path.c_str(), &back.h, FMT_TypeIndexICO)) << rec.last();
  EXPECT_EQ(4, qvt::DibHeader(back.h).biBitCount);
  for (int y = 0; y < 32; y++)
    for (int x = 0; x < 32; x++)
      ASSERT_EQ(Picture(4, x, y), qvt::DibColour(back.h, x, y) & 0xFFFFFF) << x << "," << y;
  EXPECT_TRUE(rec.boxes.empty()) << rec.last();
}

}  // namespace
