/* The IFF writer: round trips at 24 bits, the bytes it writes read back by a little reader
   of the test's own, the images it refuses, failed writes that leave no file behind; the
   background pump stopping a 24-plane load; both types through the format driver. */
#include "iff_test.h"
#include "fmtdriver.h"

using namespace ifftest;

namespace {

static uint32_t Busy(int x, int y)
{
  // The three components change at different rates, so swapped colours or shifted rows show up.
  // Blue goes below zero from about x = 85 on; the cast and the mask wrap it modulo 256, so x =
  // 100, y = 0 gives 255 - 300 = -45, stored as 211.
  return ((uint32_t)(x * 37 + y * 11) & 255) << 16 | ((uint32_t)(x * y + 5) & 255) << 8 |
         ((uint32_t)(255 - x * 3 - y) & 255);
}

// Reads the high byte first, as IFF stores its numbers. The bytes are taken as unsigned, or a
// value such as 148 would be sign-extended. The caller must make sure that 4 bytes follow the
// offset.
static unsigned long BE32At(const std::string &s, size_t at)
{
  const unsigned char *p = (const unsigned char *)s.data() + at;
  return ((unsigned long)p[0] << 24) | ((unsigned long)p[1] << 16) | ((unsigned long)p[2] << 8) | p[3];
}

// Folds the return value and the recorded messages into one string, so a test checks both with one
// comparison: "saved" means success with no message, and a bare message means failure with exactly
// that one. The image's own depth is passed on, which is how RefusesOtherDepths reaches the writer
// with each depth.
static std::string Save(const std::string &path, HDIB dib, qvt::Recorder &rec)
{
  rec.clear();
  BITMAPINFOHEADER bi = qvt::DibHeader(dib);
  BOOL ok = FMT_SaveByType(path.c_str(), dib, 1, 0, bi.biBitCount, FMT_TypeIndexIFF);
  if (ok)
    return rec.boxes.empty() ? "saved" : "saved with message: " + rec.last();
  return rec.boxes.size() == 1 ? rec.last() : "failed with " + std::to_string(rec.boxes.size()) + " messages";
}

TEST(IffWrite, RoundTrips)
{
  static const struct {
    // Widths 1, 10, 17 and 33 end inside a 16-bit word, so their plane rows carry filler bits. At
    // 6000 pixels a plane row is 750 bytes and the 24 planes of one row are 18000, more than a
    // buffer of 16384 holds.
    int width, height;
  } cases[] = {{1, 1}, {10, 2}, {17, 3}, {33, 5}, {300, 7}, {6000, 2}};
  qvt::TempDir dir;
  qvt::Recorder rec(ZRK_ERR_SetErrorMethod);
  for (const auto &c : cases) {
    char what[32];
    snprintf(what, sizeof(what), "%dx%d", c.width, c.height);
    HDIB img = qvt::MakeDib(c.width, c.height, 24, {}, Busy);
    std::string path = dir.file("round.iff");
    ASSERT_EQ("saved", Save(path, img, rec)) << what;
    size_t R = IFF_PlaneRowBytes((unsigned)c.width);
    // The 60 bytes before the pixels are the FORM header (12), BMHD (28), CAMG (12) and the BODY
    // header (8).
    EXPECT_EQ(60 + 24 * R * c.height, qvt::ReadFileBytes(path).size()) << what;
    DibGuard back;
    rec.clear();
    ASSERT_TRUE(IFF_Load(path.c_str(), &back.h)) << what << ": " << rec.last();
    EXPECT_EQ(24, qvt::DibHeader(back.h).biBitCount) << what;
    EXPECT_EQ("", ComparePixels(back.h, c.width, c.height, Busy)) << what;
    GlobalFree(img);
  }
}

/* The file of a 10 x 2 image: the header byte for byte, then every plane bit read back by
   a reader that knows nothing of the codec */
TEST(IffWrite, WrittenBytes)
{
  const int width = 10, height = 2;
  HDIB img = qvt::MakeDib(width, height, 24, {}, Busy);
  qvt::TempDir dir;
  qvt::Recorder rec(ZRK_ERR_SetErrorMethod);
  std::string path = dir.file("ten.iff");
  ASSERT_EQ("saved", Save(path, img, rec));
  std::string f = qvt::ReadFileBytes(path);
  // An ASSERT, because the loops below index the file's bytes up to this size.
  ASSERT_EQ(156u, f.size());
  // The sizes follow from the 156 bytes: FORM counts all but its own first 8, giving 148, and BODY
  // holds 2 rows x 24 planes x 2 bytes = 96.
  static const unsigned char header[60] = {
    'F', 'O', 'R', 'M', 0, 0, 0, 148, 'I', 'L', 'B', 'M',
    'B', 'M', 'H', 'D', 0, 0, 0, 20,
    0, 10, 0, 2, 0, 0, 0, 0, 24, 0, 0, 0, 0, 0, 1, 1, 0, 1, 0, 1,
    'C', 'A', 'M', 'G', 0, 0, 0, 4, 0, 0, 0, 0,
    'B', 'O', 'D', 'Y', 0, 0, 0, 96,
  };
  for (size_t i = 0; i < sizeof(header); i++)
    EXPECT_EQ(header[i], (unsigned char)f[i]) << "header byte " << i;
  EXPECT_EQ(148ul, BE32At(f, 4));
  // Written out by hand instead of calling IFF_PlaneRowBytes, so that a mistake there cannot hide
  // itself here.
  const size_t R = 2;
  for (int y = 0; y < height; y++) {
    for (int x = 0; x < 16; x++) {
      uint32_t rgb = 0;
      for (int p = 0; p < 24; p++) {
        // Planes lie one after the other within each row. For y = 1, plane 8 and x = 9 the offset
        // is 60 + (24 + 8) x 2 + 1 = 125.
        unsigned char byte = (unsigned char)f[60 + (y * 24 + p) * R + x / 8];
        // The leftmost pixel is the top bit of its byte. The shift below sends plane 0 to bit 16,
        // the lowest of red, plane 8 to bit 8 and plane 23 to bit 7, the highest of blue.
        if ((byte >> (7 - x % 8)) & 1)
          rgb |= 1u << (16 - 8 * (p / 8) + p % 8);
      }
      uint32_t want = x < width ? Busy(x, y) : 0;   /* bits past the last pixel are 0 */
      EXPECT_EQ(want, rgb) << "pixel (" << x << "," << y << ")";
    }
  }
  GlobalFree(img);
}

TEST(IffWrite, RefusesOtherDepths)
{
  static const int depths[] = {1, 4, 8, 16, 32};
  qvt::TempDir dir;
  qvt::Recorder rec(ZRK_ERR_SetErrorMethod);
  for (int bits : depths) {
    // The pixel values are 0 and 1 only, which every depth in the list can hold, so just the depth
    // can be the reason for the refusal.
    HDIB img = qvt::MakeDib(5, 3, bits, bits <= 8 ? qvt::GreyPalette(1 << bits) : std::vector<RGBQUAD>(),
                            [](int x, int y) { return (uint32_t)(x + y) & 1; });
    std::string path = dir.file("depth.iff");
    EXPECT_EQ("Unsupported IFF format", Save(path, img, rec)) << bits << " bits";
    EXPECT_FALSE(qvt::FileExists(path)) << bits << " bits";
    GlobalFree(img);
  }
}

TEST(IffWrite, FailedWritesLeaveNoFile)
{
  static const struct {
    const char *what;
    int width, height;
    // The limits follow from the file sizes. At 200 x 100 a plane row is 26 bytes and the file
    // 62460, so the fourth case stops one byte short. A row of 11000 pixels takes 24 x 1376 =
    // 33024 bytes. The 3 x 2 file has 156 bytes and fits in the buffer, so its failure shows only
    // at close.
    unsigned long long limit;   /* bytes the disk takes */
  } cases[] = {
    {"nothing written", 200, 100, 0},
    {"the first buffer load", 200, 100, 100},
    {"after two buffer loads", 200, 100, 2 * 16384 + 10},
    {"the last bytes at close", 200, 100, 60 + 24 * 26 * 100 - 1},
    {"a row larger than the buffer", 11000, 3, 20000},
    {"a small file at close", 3, 2, 59},
  };
  qvt::TempDir dir;
  qvt::Recorder rec(ZRK_ERR_SetErrorMethod);
  for (const auto &c : cases) {
    HDIB img = qvt::MakeDib(c.width, c.height, 24, {}, Busy);
    std::string path = dir.file("fail.iff");
    FMT_SetWriteLimit(c.limit);
    std::string r = Save(path, img, rec);
    // The limit outlasts the call, so it is lifted before anything else is written.
    FMT_SetWriteLimit(~0ull);
    EXPECT_EQ("Cannot write file, check disk space", r) << c.what;
    EXPECT_FALSE(qvt::FileExists(path)) << c.what << ": the partly written file stays";
    GlobalFree(img);
  }
  /* a file that cannot be created */
  HDIB img = qvt::MakeDib(4, 4, 24, {}, Busy);
  EXPECT_EQ("Cannot open output file, check disk space", Save(dir.file("no\\such\\folder.iff"), img, rec));
  GlobalFree(img);
}

static int s_calls, s_stopAt;
static BOOL CountingVerdict(void)
{
  // TRUE lets the load go on. With s_stopAt 10 the first nine calls return TRUE and the tenth
  // FALSE, which leaves s_calls at 10; with 1 the very first call stops the load.
  return ++s_calls < s_stopAt;
}

/* The 24-plane decoders ask the pump before every row and stop without a message; the
   planar path does not ask. */
TEST(IffWrite, BackgroundPumpStops24PlaneLoads)
{
  qvt::TempDir dir;
  qvt::Recorder rec(ZRK_ERR_SetErrorMethod);
  std::string packed24 = Form(Bmhd(40, 30, 24, 0, 1) +
                              Chunk("BODY", BodyData(40, 30, 24, false, true, [](int x, int y) { return (uint32_t)(x * y * 977); })));
  std::string packed8 = Form(Bmhd(40, 30, 8, 0, 1) + Cmap(256) +
                             Chunk("BODY", BodyData(40, 30, 8, false, true, [](int x, int y) { return (uint32_t)(x ^ y); })));
  HDIB img = qvt::MakeDib(40, 30, 24, {}, Busy);
  ASSERT_EQ("saved", Save(dir.file("plain24.iff"), img, rec));
  GlobalFree(img);
  qvt::WriteFileBytes(dir.file("packed24.iff"), packed24);
  qvt::WriteFileBytes(dir.file("packed8.iff"), packed8);
  static const struct {
    const char *what;
    const char *file;
    int stopAt;
    BOOL loads;
  } cases[] = {
    {"24 planes, uncompressed, at the first row", "plain24.iff", 1, FALSE},
    {"24 planes, uncompressed, at row 10", "plain24.iff", 10, FALSE},
    {"24 planes, packed, at the first row", "packed24.iff", 1, FALSE},
    {"24 planes, packed, at row 20", "packed24.iff", 20, FALSE},
    {"8 planes go on", "packed8.iff", 1, TRUE},
  };
  for (const auto &c : cases) {
    rec.clear();
    s_calls = 0;
    s_stopAt = c.stopAt;
    DibGuard dib;
    // The pump runs only around the load, so the count holds no other calls and the next case
    // starts without it.
    ZRK_EVT_StartBackground(CountingVerdict);
    BOOL ok = IFF_Load(dir.file(c.file).c_str(), &dib.h);
    ZRK_EVT_StopBackground();
    EXPECT_EQ(c.loads, ok) << c.what;
    EXPECT_EQ(c.loads, dib.h != NULL) << c.what;
    EXPECT_TRUE(rec.boxes.empty()) << c.what << ": " << rec.last();
    // For 8 planes the successful load is proof enough: with stopAt 1 any call of the verdict
    // would have returned FALSE.
    if (!c.loads) {
      EXPECT_EQ(c.stopAt, s_calls) << c.what << ": the pump was asked once per row up to the stop";
    }
  }
}

/* Reading and writing as the program's menus do, through the format driver */
TEST(IffWrite, ThroughTheDriver)
{
  qvt::FmtDriverInit(GetModuleHandleA(NULL));
  qvt::TempDir dir;
  auto value24 = [](int x, int y) { return (uint32_t)(x * 0x10203 + y * 0x30201) & 0xFFFFFF; };
  qvt::WriteFileBytes(dir.file("deep.lbm"),
                      Form(Bmhd(31, 9, 24, 0, 1) + Chunk("BODY", BodyData(31, 9, 24, false, true, value24))));
  qvt::WriteFileBytes(dir.file("paint.lbm"),
                      Form(Bmhd(31, 9, 5, 0, 1) + Cmap(32) +
                           Chunk("BODY", BodyData(31, 9, 5, false, true, [](int x, int y) { return (uint32_t)(x + y) & 31; }))));
  static const struct {
    const char *in;
    int bits;
    // The 5-plane picture is read as an 8-bit image, and the writer takes only 24 bits, so that
    // case is not written.
    bool write;
  } cases[] = {{"deep.lbm", 24, true}, {"paint.lbm", 8, false}};
  for (const auto &c : cases) {
    qvt::FmtJob job;
    job.in = dir.file(c.in);
    if (c.write)
      job.out = dir.file(std::string(c.in) + ".iff");
    qvt::FmtResult first = qvt::FmtRun(job, true);
    ASSERT_EQ(0, first.status) << c.in << ": " << (first.messages.empty() ? "" : first.messages[0]);
    EXPECT_TRUE(first.messages.empty()) << c.in << ": " << first.messages[0];
    EXPECT_EQ(c.bits, first.bits) << c.in;
    if (c.write) {
      qvt::FmtJob again;
      again.in = job.out;
      qvt::FmtResult second = qvt::FmtRun(again, true);
      ASSERT_EQ(0, second.status) << c.in;
      // The file written is compared with the image that was read first, so this checks writing
      // and reading back, not the decoding of the original.
      EXPECT_EQ("", ComparePixels(second.image, 31, 9, [&](int x, int y) {
                  return Rgb(first.image, x, y);
                })) << c.in;
      GlobalFree(second.image);
    }
    GlobalFree(first.image);
  }
}

}  // namespace
