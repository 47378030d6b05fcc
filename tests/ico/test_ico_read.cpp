/* Icon reader: ImageMagick's icons read image by image and compared with its own decoding,
   the dialog's lines and preselection, the batch run, the mask turned into alpha, entries of
   256 pixels, and a table of damaged files, each failing with its message and no read past
   the data. */
#include "ico_test.h"
#include "loadinfo.h"
#include "batch.h"
#include "fmtdriver.h"

using namespace icot;

namespace {

/* ------------------------------------------------------------ ImageMagick's icons */

struct FixtureCase {
  const char *file;
  int entry;
  int bits;
};

static const FixtureCase kFixtures[] = {
  {"im_1bit", 0, 1},
  {"im_4bit", 0, 4},
  {"im_8bit", 0, 8},
  {"im_32bit", 0, 32},
  {"im_1bit_21x13", 0, 1},
  {"im_4bit_5x3", 0, 4},
  {"im_8bit_7x9", 0, 8},
  {"im_alpha", 0, 32},
  {"im_multi", 0, 1},
  {"im_multi", 1, 4},
  {"im_multi", 2, 8},
  {"im_multi", 3, 32},
};

std::string Name(const FixtureCase &c)
{
  return std::string(c.file) + "[" + std::to_string(c.entry) + "]";
}

/* Each image with the check box cleared keeps its depth and has ImageMagick's colours; with
   the box set it is 32-bit and its alpha is ImageMagick's (the mask, or the fourth byte of a
   32-bit icon, whose transparent pixels are the masked ones). */
TEST(IcoRead, ImageMagickIcons)
{
  qvt::Recorder rec(ZRK_ERR_SetErrorMethod);
  for (const FixtureCase &c : kFixtures) {
    std::string base = qvt::FixturePath(std::string(c.file) + "_" + std::to_string(c.entry));
    std::string rgba = qvt::ReadFileBytes(base + ".rgba");
    int w = 0, h = 0;
    ASSERT_EQ(2, sscanf(qvt::ReadFileBytes(base + ".size").c_str(), "%d %d", &w, &h)) << Name(c);
    for (int flag = 0; flag <= 1; flag++) {
      Seam seam(c.entry, flag);
      DibHolder img;
      rec.clear();
      ASSERT_TRUE(ICO_Load(qvt::FixturePath(std::string(c.file) + ".ico").c_str(), &img.h))
          << Name(c) << " flag " << flag << ": " << rec.last();
      EXPECT_TRUE(rec.boxes.empty()) << Name(c) << ": " << rec.last();
      ASSERT_EQ(1u, seam.shown.size()) << Name(c);
      BITMAPINFOHEADER bi = qvt::DibHeader(img.h);
      EXPECT_EQ(flag ? 32 : c.bits, bi.biBitCount) << Name(c) << " flag " << flag;
      DWORD shown = 0;
      DIS_GetInfo(DIS_BITSPERPIXEL, &shown);
      EXPECT_EQ((DWORD)(flag ? 32 : c.bits), shown) << Name(c) << " flag " << flag;
      EXPECT_EQ("", CompareRgba(img.h, rgba, w, h, flag == 1)) << Name(c) << " flag " << flag;
      EXPECT_EQ((DWORD)((bi.biWidth * bi.biBitCount + 31) / 32 * 4 * bi.biHeight), bi.biSizeImage)
          << Name(c);
    }
  }
}

/* The lines are the directory's in order; the preselection is the first widest 16- or
   256-colour entry, else entry 0; the check box starts set and can be changed. */
TEST(IcoRead, DialogLines)
{
  static const struct {
    const char *file;
    std::vector<std::string> lines;
    int preselect;
  } cases[] = {
    {"im_pick", {"16 x 16 Monochrome", "32 x 32 16-Color", "32 x 32 256-Color"}, 1},
    {"im_mono", {"16 x 16 Monochrome", "32 x 32 Monochrome"}, 0},
    {"im_multi", {"16 x 16 Monochrome", "32 x 32 16-Color", "32 x 32 256-Color", "48 x 48 256-Color"}, 3},
  };
  qvt::Recorder rec(ZRK_ERR_SetErrorMethod);
  for (const auto &c : cases) {
    Seam seam;
    DibHolder img;
    ASSERT_TRUE(ICO_Load(qvt::FixturePath(std::string(c.file) + ".ico").c_str(), &img.h)) << c.file << ": " << rec.last();
    ASSERT_EQ(1u, seam.shown.size()) << c.file;
    const Shown &d = seam.shown[0];
    EXPECT_EQ(0, d.mode) << c.file;
    EXPECT_TRUE(d.flag) << c.file;
    EXPECT_TRUE(d.enabled) << c.file;
    EXPECT_EQ(c.lines, d.lines) << c.file;
    EXPECT_EQ(c.preselect, d.preselect) << c.file;
  }
}

/* During a batch run the preselected image is read without asking; the check box keeps its
   start (set), so the image comes with alpha. */
TEST(IcoRead, BatchTakesThePreselection)
{
  qvt::Recorder rec(ZRK_ERR_SetErrorMethod);
  Seam seam(0);
  BAT_SetRunning(1);
  DibHolder img;
  BOOL ok = ICO_Load(qvt::FixturePath("im_pick.ico").c_str(), &img.h);
  BAT_SetRunning(0);
  ASSERT_TRUE(ok) << rec.last();
  EXPECT_TRUE(seam.shown.empty()) << "no dialog in a batch run";
  BITMAPINFOHEADER bi = qvt::DibHeader(img.h);
  EXPECT_EQ(32, bi.biWidth);
  EXPECT_EQ(32, bi.biBitCount);
  std::string rgba = qvt::ReadFileBytes(qvt::FixturePath("im_pick_1.rgba"));
  EXPECT_EQ("", CompareRgba(img.h, rgba, 32, 32, true)) << "the 16-colour image";
}

TEST(IcoRead, CancelledDialog)
{
  qvt::Recorder rec(ZRK_ERR_SetErrorMethod);
  Seam seam(-1);
  DibHolder img;
  EXPECT_FALSE(ICO_Load(qvt::FixturePath("im_multi.ico").c_str(), &img.h));
  EXPECT_EQ(NULL, img.h);
  EXPECT_TRUE(rec.boxes.empty()) << rec.last();
}

/* Transparent pixels of a palette icon get alpha 0 with the check box set; with the box
   cleared the image keeps its depth and its colours. A mask cut short leaves every pixel
   transparent. */
TEST(IcoRead, MaskToAlpha)
{
  static const struct {
    const char *what;
    int bits, width, height;
    size_t cut;     /* bytes taken off the mask */
  } cases[] = {
    {"1 bit", 1, 19, 7, 0},
    {"4 bits", 4, 16, 16, 0},
    {"8 bits", 8, 33, 5, 0},
    {"24 bits", 24, 9, 4, 0},
    {"32 bits", 32, 12, 12, 0},
    {"8 bits, mask short by a byte", 8, 33, 5, 1},
    {"24 bits, no mask at all", 24, 9, 4, 4 * 4},
  };
  qvt::Recorder rec(ZRK_ERR_SetErrorMethod);
  for (const auto &c : cases) {
    ImageRecipe r;
    r.width = c.width;
    r.height = c.height;
    r.bits = c.bits;
    r.pixel = [&](int x, int y) -> uint32_t {
      if (c.bits <= 8)
        return (uint32_t)((x * 5 + y) % (1 << c.bits));
      return (uint32_t)(0x10203 * (x + 1) + 0x50000 * y) | (c.bits == 32 ? 0x33000000u : 0);
    };
    auto masked = [](int x, int y) { return (x + 2 * y) % 3 == 0; };
    r.masked = masked;
    EntryRecipe e;
    e.width = c.width;
    e.height = c.height;
    e.colours = c.bits == 1 ? 2 : c.bits == 4 ? 16 : 0;
    e.image = r.Build();
    e.image.resize(e.image.size() - c.cut);
    std::string file = BuildIcon({e});
    for (int flag = 0; flag <= 1; flag++) {
      Seam seam(0, flag);
      DibHolder img;
      ASSERT_EQ("open", Decode(file, &img.h, rec)) << c.what << " flag " << flag;
      BITMAPINFOHEADER bi = qvt::DibHeader(img.h);
      ASSERT_EQ(flag ? 32 : c.bits, bi.biBitCount) << c.what << " flag " << flag;
      ASSERT_EQ(c.width, bi.biWidth) << c.what;
      ASSERT_EQ(c.height, bi.biHeight) << c.what;
      for (int y = 0; y < c.height; y++)
        for (int x = 0; x < c.width; x++) {
          uint32_t want = r.pixel(x, y);
          if (c.bits <= 8)
            want = RecipeColour((int)want);
          uint32_t got = qvt::DibColour(img.h, x, y);
          ASSERT_EQ(want & 0xFFFFFF, got & 0xFFFFFF) << c.what << " flag " << flag << " at " << x << "," << y;
          uint32_t alpha = !flag ? (c.bits == 32 ? 0x33u : 0xFFu) : c.cut ? 0u : masked(x, y) ? 0u : 0xFFu;
          ASSERT_EQ(alpha, got >> 24) << c.what << " flag " << flag << " at " << x << "," << y;
        }
    }
  }
}

/* The colours GDI draws of an image: StretchDIBits onto a 32-bit section, 0xRRGGBB, top row
   first; empty when nothing was drawn */
std::vector<uint32_t> Drawn(HDIB dib)
{
  BITMAPINFOHEADER bi = qvt::DibHeader(dib);
  BITMAPINFO target;
  memset(&target, 0, sizeof(target));
  target.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  target.bmiHeader.biWidth = bi.biWidth;
  target.bmiHeader.biHeight = -bi.biHeight;
  target.bmiHeader.biPlanes = 1;
  target.bmiHeader.biBitCount = 32;
  void *bits = NULL;
  HDC dc = CreateCompatibleDC(NULL);
  HBITMAP section = CreateDIBSection(dc, &target, DIB_RGB_COLORS, &bits, NULL, 0);
  std::vector<uint32_t> out;
  if (!section) {
    DeleteDC(dc);
    return out;
  }
  HGDIOBJ old = SelectObject(dc, section);
  const BYTE *block = (const BYTE *)GlobalLock(dib);
  const BITMAPINFO *info = (const BITMAPINFO *)block;
  const BYTE *pixels = block + bi.biSize + ZRK_DIB_PaletteSize((LPSTR)block);
  int lines = StretchDIBits(dc, 0, 0, bi.biWidth, bi.biHeight, 0, 0, bi.biWidth, bi.biHeight,
                            pixels, info, DIB_RGB_COLORS, SRCCOPY);
  GlobalUnlock(dib);
  GdiFlush();
  if (lines > 0)
    for (long i = 0; i < bi.biWidth * bi.biHeight; i++)
      out.push_back(((const uint32_t *)bits)[i] & 0xFFFFFF);
  SelectObject(dc, old);
  DeleteObject(section);
  DeleteDC(dc);
  return out;
}

/* Icons come with any plane count in their image header (0 among them): the image read has
   one plane, and GDI draws it with its pixels, at its own depth and as the 32-bit image the
   mask makes */
TEST(IcoRead, ImageHasOnePlane)
{
  qvt::Recorder rec(ZRK_ERR_SetErrorMethod);
  for (int bits : {1, 4, 8, 24, 32})
    for (int planes : {0, 2, 0xFFFF}) {
      ImageRecipe r;
      r.width = 12;
      r.height = 6;
      r.bits = bits;
      r.planes = (WORD)planes;
      r.pixel = [bits](int x, int y) -> uint32_t {
        if (bits <= 8)
          return (uint32_t)((x * 5 + y) % (1 << bits));
        return (uint32_t)(0x10203 * (x + 1) + 0x50000 * y) | 0xFF000000u;
      };
      EntryRecipe e;
      e.width = r.width;
      e.height = r.height;
      e.colours = bits == 1 ? 2 : bits == 4 ? 16 : 0;
      e.image = r.Build();
      std::string file = BuildIcon({e});
      for (int flag = 0; flag <= 1; flag++) {
        std::string what = std::to_string(bits) + " bits, planes " + std::to_string(planes) +
                           ", flag " + std::to_string(flag);
        Seam seam(0, flag);
        DibHolder img;
        ASSERT_EQ("open", Decode(file, &img.h, rec)) << what;
        BITMAPINFOHEADER bi = qvt::DibHeader(img.h);
        EXPECT_EQ(1, bi.biPlanes) << what;
        EXPECT_EQ(flag ? 32 : bits, bi.biBitCount) << what;
        std::vector<uint32_t> drawn = Drawn(img.h);
        ASSERT_EQ((size_t)(r.width * r.height), drawn.size()) << what << ": GDI drew nothing";
        for (int y = 0; y < r.height; y++)
          for (int x = 0; x < r.width; x++) {
            uint32_t want = r.pixel(x, y);
            want = bits <= 8 ? RecipeColour((int)want) : want & 0xFFFFFF;
            ASSERT_EQ(want, drawn[(size_t)y * r.width + x]) << what << " at " << x << "," << y;
          }
      }
    }
}

/* A size byte of 0 is 256 pixels: the line and the image */
TEST(IcoRead, Entry256)
{
  ImageRecipe r;
  r.width = 256;
  r.height = 256;
  r.bits = 1;
  r.pixel = [](int x, int y) { return (uint32_t)((x ^ y) >> 4 & 1); };
  EntryRecipe e;
  e.width = 0;
  e.height = 0;
  e.colours = 2;
  e.image = r.Build();
  qvt::Recorder rec(ZRK_ERR_SetErrorMethod);
  Seam seam(0, 0);
  DibHolder img;
  ASSERT_EQ("open", Decode(BuildIcon({e}), &img.h, rec));
  ASSERT_EQ(1u, seam.shown.size());
  EXPECT_EQ(std::vector<std::string>{"256 x 256 Monochrome"}, seam.shown[0].lines);
  BITMAPINFOHEADER bi = qvt::DibHeader(img.h);
  EXPECT_EQ(256, bi.biWidth);
  EXPECT_EQ(256, bi.biHeight);
  EXPECT_EQ(RecipeColour(1), qvt::DibColour(img.h, 16, 0) & 0xFFFFFF);
  EXPECT_EQ(RecipeColour(0), qvt::DibColour(img.h, 255, 255) & 0xFFFFFF);
}

/* An entry with a colour count the list has no text for is reported once and left out; the
   lines that remain still choose their own entries. */
TEST(IcoRead, UnknownColourCounts)
{
  ImageRecipe r;
  r.width = 16;
  r.height = 16;
  r.bits = 4;
  EntryRecipe odd;
  odd.width = 16;
  odd.height = 16;
  odd.colours = 8;
  odd.image = r.Build();
  EntryRecipe good = odd;
  good.colours = 16;
  r.bits = 8;
  good.image = r.Build();
  qvt::Recorder rec(ZRK_ERR_SetErrorMethod);
  {
    Seam seam(0, 0);
    DibHolder img;
    EXPECT_EQ("open with message: Unsupported ICO format", Decode(BuildIcon({odd, good, odd}), &img.h, rec));
    EXPECT_EQ(1u, rec.boxes.size());
    ASSERT_EQ(1u, seam.shown.size());
    EXPECT_EQ(std::vector<std::string>{"16 x 16 16-Color"}, seam.shown[0].lines);
    EXPECT_EQ(8, qvt::DibHeader(img.h).biBitCount) << "the line chose the second entry";
  }
  {
    Seam seam(0, 0);
    DibHolder img;
    EXPECT_EQ("Unsupported ICO format", Decode(BuildIcon({odd, odd}), &img.h, rec));
    EXPECT_TRUE(seam.shown.empty()) << "no dialog without lines";
  }
}

/* ------------------------------------------------------------ damaged files */

TEST(IcoRead, DamagedFiles)
{
  static const char kPremature[] = "Premature end of file, cannot load";
  static const char kUnsupported[] = "Unsupported ICO format";
  static const char kNoImage[] = "This ICO file does not contain a RASTER image";
  ImageRecipe r;
  r.width = 32;
  r.height = 32;
  r.bits = 4;
  EntryRecipe good;
  good.width = 32;
  good.height = 32;
  good.colours = 16;
  good.image = r.Build();
  const std::string whole = BuildIcon({good});

  struct Case {
    const char *what;
    std::string bytes;
    const char *message;
  };
  std::vector<Case> cases;
  cases.push_back({"empty file", "", kPremature});
  cases.push_back({"header cut short", whole.substr(0, 5), kPremature});
  cases.push_back({"directory cut short", whole.substr(0, 6 + 15), kPremature});
  cases.push_back({"no images", BuildIcon({}), kNoImage});
  cases.push_back({"a count of 65535", BuildIcon({good}, 65535), kPremature});
  cases.push_back({"a second entry counted, not present", BuildIcon({good}, 2).substr(0, 6 + 16 + 16 - 1), kPremature});
  cases.push_back({"image cut short", whole.substr(0, whole.size() - 1), kPremature});
  EntryRecipe e = good;
  e.offset = (long long)whole.size();
  cases.push_back({"offset at the end", BuildIcon({e}), kPremature});
  e.offset = 0xFFFFFFF0ll;
  cases.push_back({"offset far past the end", BuildIcon({e}), kPremature});
  e = good;
  e.bytes = 0xFFFFFFFFll;
  cases.push_back({"byte count far past the end", BuildIcon({e}), kPremature});
  e.bytes = (long long)good.image.size() + 1;
  cases.push_back({"byte count one past the end", BuildIcon({e}), kPremature});
  e = good;
  e.bytes = 39;
  cases.push_back({"byte count below a header", BuildIcon({e}), kPremature});
  e = good;
  e.bytes = 40 + 64 + 16 * 32 - 1;
  cases.push_back({"byte count short of the pixels", BuildIcon({e}), kPremature});
  e = good;
  e.height = 64;
  cases.push_back({"entry taller than its bytes", BuildIcon({e}), kPremature});
  e = good;
  e.image[4] = e.image[5] = e.image[6] = (char)0xFF;
  e.image[7] = 0x7F;
  cases.push_back({"huge width", BuildIcon({e}), kPremature});
  e = good;
  e.image[7] = (char)0x80;
  cases.push_back({"negative width", BuildIcon({e}), kUnsupported});
  e = good;
  e.image[4] = 0;
  cases.push_back({"no width", BuildIcon({e}), kUnsupported});
  for (int bits : {0, 2, 16, 48}) {
    e = good;
    e.image[14] = (char)bits;
    cases.push_back({"bad bit count", BuildIcon({e}), kUnsupported});
  }
  e = good;
  e.image[16] = 2;
  cases.push_back({"compressed pixels", BuildIcon({e}), kUnsupported});
  e = good;
  e.image[0] = 12;
  cases.push_back({"a core header", BuildIcon({e}), kUnsupported});
  e = good;
  e.image.replace(0, 8, std::string("\x89PNG\r\n\x1a\n", 8));
  cases.push_back({"a compressed image", BuildIcon({e}), kUnsupported});
  e = good;
  e.image[32] = (char)0x2C;
  e.image[33] = 1;   /* 300 colours */
  cases.push_back({"colour table too large", BuildIcon({e}), kUnsupported});
  e = good;
  e.image[32] = 0;
  e.image[35] = 0x40;
  cases.push_back({"vast colour table", BuildIcon({e}), kUnsupported});

  qvt::Recorder rec(ZRK_ERR_SetErrorMethod);
  for (const Case &c : cases) {
    for (int flag = 0; flag <= 1; flag++) {
      Seam seam(0, flag);
      DibHolder img;
      EXPECT_EQ(c.message, Decode(c.bytes, &img.h, rec)) << c.what << " flag " << flag;
    }
  }
  /* the whole file is fine */
  Seam seam(0, 1);
  DibHolder img;
  EXPECT_EQ("open", Decode(whole, &img.h, rec));
}

/* ImageMagick stores a 256 x 256 image compressed: refused with the type's message */
TEST(IcoRead, CompressedImageRefused)
{
  qvt::Recorder rec(ZRK_ERR_SetErrorMethod);
  Seam seam;
  DibHolder img;
  EXPECT_FALSE(ICO_Load(qvt::FixturePath("im_compressed256.ico").c_str(), &img.h));
  ASSERT_EQ(1u, seam.shown.size());
  EXPECT_EQ(std::vector<std::string>{"256 x 256 256-Color"}, seam.shown[0].lines);
  EXPECT_EQ("Unsupported ICO format", rec.last());
  EXPECT_EQ(1u, rec.boxes.size());
}

TEST(IcoRead, MissingFileFailsQuietly)
{
  qvt::Recorder rec(ZRK_ERR_SetErrorMethod);
  Seam seam;
  DibHolder img;
  EXPECT_FALSE(ICO_Load(qvt::FixturePath("no such file.ico").c_str(), &img.h));
  EXPECT_TRUE(rec.boxes.empty()) << rec.last();
  EXPECT_TRUE(seam.shown.empty());
}

/* The load road of the menus: detection by extension, then the reader */
TEST(IcoRead, ThroughTheDriver)
{
  qvt::FmtDriverInit(GetModuleHandleA(NULL));
  Seam seam(2, 0);
  qvt::FmtJob job;
  job.in = qvt::FixturePath("im_multi.ico");
  qvt::FmtResult r = qvt::FmtRun(job, true);
  ASSERT_EQ(0, r.status) << (r.messages.empty() ? "" : r.messages[0]);
  EXPECT_EQ(32, r.width);
  EXPECT_EQ(8, r.bits);
  EXPECT_EQ("", CompareRgba(r.image, qvt::ReadFileBytes(qvt::FixturePath("im_multi_2.rgba")), 32, 32, false));
  GlobalFree(r.image);
}

}  // namespace
