/* Sun raster files: files written by ImageMagick and their byte-encoded forms, the depth and
   colour-map rules, the encoded stream across rows, damaged files, and the writer. */
#include <gtest/gtest.h>
#include "cb_support.h"
#include "fmt.h"
#include "fmtio.h"
#include "loadinfo.h"
#include "msg.h"
#include "batch.h"

namespace {

// Loads each fixture and compares its pixels with a raw .rgb file of the same base name, so a new
// row in the table needs both files on disk.
TEST(Ras, ReadsImageMagickFilesAndTheirEncodedForms)
{
  static const struct {
    const char *file;
    int width, height, bits, compressed;
  } cases[] = {
    {"im_noisy_1", 37, 23, 1, 0},
    {"im_noisy_1_rle", 37, 23, 1, 1},
    {"im_noisy_8", 37, 23, 8, 0},
    {"im_noisy_8_rle", 37, 23, 8, 1},
    {"im_noisy_24", 37, 23, 24, 0},        /* red first (type 3) */
    {"im_noisy_24_bgr", 37, 23, 24, 0},    /* blue first (type 1) */
    {"im_noisy_24_rle", 37, 23, 24, 1},
    {"im_flat_1", 300, 21, 1, 0},
    {"im_flat_1_rle", 300, 21, 1, 1},
    {"im_flat_8", 300, 21, 8, 0},
    {"im_flat_8_rle", 300, 21, 8, 1},
    {"im_flat_24", 300, 21, 24, 0},
    {"im_flat_24_bgr", 300, 21, 24, 0},
    {"im_flat_24_rle", 300, 21, 24, 1},
  };
  // Load and header checks come before the pixel comparison. The ASSERT ends the whole test at the
  // first file that fails to load, because the lines after it read o.dib.
  for (const auto &c : cases) {
    std::string name = c.file;
    cb::Outcome o = cb::Load(FMT_TypeIndexRAS, qvt::FixturePath(name + ".ras"));
    ASSERT_TRUE(o.ok) << name << ": " << o.boxText();
    EXPECT_TRUE(o.boxes.empty()) << name << ": " << o.boxText();
    EXPECT_EQ(c.bits, qvt::DibHeader(o.dib).biBitCount) << name;
    // DIS_Info is not part of the Outcome but state shared between loads, so these checks must
    // stay ahead of the next cb::Load.
    EXPECT_EQ(c.compressed, DIS_Info.compressed) << name;
    // The gray flag is expected for the 1-bit files alone; the 8-bit and 24-bit files must leave
    // it clear.
    EXPECT_EQ(c.bits == 1, DIS_Info.gray) << name;
    // CompareRgb reports the difference as text, so an empty string means that size and pixels
    // agree.
    std::string diff = cb::CompareRgb(o.dib, qvt::ReadFileBytes(qvt::FixturePath(name + ".rgb")), c.width, c.height);
    EXPECT_EQ("", diff) << name;
    cb::Free(o);
  }
}

/* A header and what follows it */
static std::string Ras(unsigned long w, unsigned long h, unsigned long depth, unsigned long type,
                       unsigned long maptype, const std::string &map, const std::string &data)
{
  // Eight big-endian 32-bit words make a 32-byte header. Both length words are taken from the
  // strings that follow, so they agree with the contents; damaged cases are made by cutting the
  // result short, replacing its start, or passing sizes the data cannot fill.
  std::string s;
  s += qvt::Be32(0x59A66A95);
  s += qvt::Be32(w);
  s += qvt::Be32(h);
  s += qvt::Be32(depth);
  s += qvt::Be32(data.size());
  s += qvt::Be32(type);
  s += qvt::Be32(maptype);
  s += qvt::Be32(map.size());
  return s + map + data;
}

/* An equal-RGB map of n colours: colour i = (i, 255 - i, i / 2) */
static std::string Map(int n)
{
  // The map is planar: all the reds, then the greens, then the blues. Map(256) gives colour 7 as
  // (7, 248, 3) and colour 200 as (200, 55, 100), which are the 0x07F803 and 0xC83764 expected of
  // the first case below.
  std::string r, g, b;
  for (int i = 0; i < n; i++) {
    r += (char)i;
    g += (char)(255 - i);
    b += (char)(i / 2);
  }
  return r + g + b;
}

static const char kNotLegal[] = "Not a legal RAS file";
static const char kUnsupported[] = "Unsupported RAS format";
static const char kBadMap[] = "Illegal colormap in RAS file";
static const char kIncomplete[] = "Incomplete RAS file, cannot load";
static const char kIgnoreMap[] = "Ignoring colormap in 24-bit RAS image";

TEST(Ras, DepthsMapsEncodingAndDamagedFiles)
{
  // Four grey levels 0, 60, 120 and 180; the last is 0xB4, hence the expected corner 0xB4B4B4.
  std::string grey8;
  for (int i = 0; i < 4; i++)
    grey8 += (char)(i * 60);
  // Rows are padded to an even number of bytes, so 10 one-bit pixels take two bytes and one 24-bit
  // pixel takes four. In encoded data 0x80, n, v stands for n + 1 copies of v, and 0x80, 0 for a
  // single 0x80 byte. Thus 0x80, 0x02, 0x33, 0x44 fills a 2 x 2 image with three 0x33 and one
  // 0x44, the run crossing the row boundary.
  static const struct {
    const char *what;
    std::string bytes;
    const char *message;     /* NULL: loads; otherwise the boxes shown */
    // Kept apart from the message because a load can succeed and still show a box, as the 24-bit
    // file with a map does.
    bool loads;
    // The colour count is compared with biClrUsed, which is 0 for 24 bits. Failing cases leave
    // these fields and the two corner colours at zero, since the loop does not look at them.
    int width, height, bits, colours;
    uint32_t topLeft, bottomRight;
  } cases[] = {
    {"8 bits with a 768-byte map", Ras(2, 1, 8, 1, 1, Map(256), qvt::Bytes({7, 200})), NULL, true,
     2, 1, 8, 256, 0x07F803, 0xC83764},
    {"1 bit without a map: white on 0, black on 1", Ras(10, 2, 1, 1, 0, "", qvt::Bytes({0x40, 0, 0x00, 0x40})),
     NULL, true, 10, 2, 1, 2, 0xFFFFFF, 0x000000},
    {"1 bit with a 2-colour map", Ras(3, 1, 1, 1, 1, Map(2), qvt::Bytes({0xA0, 0})), NULL, true,
     3, 1, 1, 2, 0x01FE00, 0x01FE00},
    {"1 bit with a 256-colour map becomes 8 bits", Ras(3, 1, 1, 1, 1, Map(256), qvt::Bytes({0x40, 0})), NULL, true,
     3, 1, 8, 256, 0x00FF00, 0x00FF00},
    {"8 bits with 4 colours", Ras(4, 1, 8, 1, 1, Map(4), qvt::Bytes({3, 2, 1, 0})), NULL, true,
     4, 1, 8, 4, 0x03FC01, 0x00FF00},
    {"8 bits without a map is grey", Ras(4, 1, 8, 1, 0, "", grey8), NULL, true, 4, 1, 8, 256, 0x000000, 0xB4B4B4},
    {"24 bits with a map shows a warning and skips it", Ras(1, 2, 24, 1, 1, Map(256), qvt::Bytes({1, 2, 3, 0, 4, 5, 6, 0})),
     kIgnoreMap, true, 1, 2, 24, 0, 0x030201, 0x060504},
    {"24 bits red first", Ras(1, 1, 24, 3, 0, "", qvt::Bytes({1, 2, 3, 0})), NULL, true, 1, 1, 24, 0, 0x010203, 0x010203},
    {"encoded run and escaped 0x80", Ras(6, 1, 8, 2, 0, "", qvt::Bytes({0x80, 0x04, 0x11, 0x80, 0x00})), NULL, true,
     6, 1, 8, 256, 0x111111, 0x808080},
    {"encoded run goes on into the next row", Ras(2, 2, 8, 2, 0, "", qvt::Bytes({0x80, 0x02, 0x33, 0x44})), NULL, true,
     2, 2, 8, 256, 0x333333, 0x444444},
    {"2-colour map of 9 bytes on 1 bit", Ras(8, 1, 1, 1, 1, Map(3), qvt::Bytes({0, 0})), kBadMap, false},
    {"raw map longer than 8 bits allow", Ras(1, 1, 8, 2, 2, std::string(771, 'm'), qvt::Bytes({0, 0})), kBadMap, false},
    {"short header", std::string(Ras(1, 1, 8, 1, 0, "", "xx"), 0, 31), kNotLegal, false},
    {"bad magic", "\x59\xA6\x6A\x96" + Ras(1, 1, 8, 1, 0, "", "xx").substr(4), kNotLegal, false},
    {"width 0", Ras(0, 1, 8, 1, 0, "", "xx"), kNotLegal, false},
    {"16 bits", Ras(1, 1, 16, 1, 1, Map(256), "xx"), kUnsupported, false},
    {"32 bits", Ras(1, 1, 32, 1, 0, "", "xxxx"), kUnsupported, false},
    {"4 bits", Ras(2, 1, 4, 1, 0, "", "xx"), kUnsupported, false},
    {"map past the end", std::string(Ras(1, 1, 8, 1, 1, Map(256), "xx"), 0, 100), kIncomplete, false},
    {"plain rows cut short", Ras(4, 3, 8, 1, 0, "", "abcdefgh"), kIncomplete, false},
    {"encoded data ends in a run", Ras(4, 1, 8, 2, 0, "", qvt::Bytes({1, 0x80, 0x05})), kIncomplete, false},
    {"encoded data ends early", Ras(4, 2, 8, 2, 0, "", qvt::Bytes({1, 2, 3, 4, 5})), kIncomplete, false},
    {"huge size and a few bytes", Ras(0xFFFF, 0xFFFF, 24, 1, 0, "", "abcdef"), kIncomplete, false},
    {"huge encoded size and a few bytes", Ras(0xFFFF, 0xFFFF, 8, 2, 0, "", qvt::Bytes({0x80, 0xFF, 1})), kIncomplete, false},
  };
  qvt::TempDir dir;
  for (const auto &c : cases) {
    cb::Outcome o = cb::LoadBytes(FMT_TypeIndexRAS, dir, c.bytes);
    // Cases without a message must show no box at all, so an unexpected warning on a good file
    // fails here too.
    EXPECT_EQ(c.message ? c.message : "", o.boxText()) << c.what;
    if (!c.loads) {
      EXPECT_FALSE(o.ok) << c.what;
      // A failed load must not hand back a bitmap.
      EXPECT_EQ(NULL, o.dib) << c.what;
      cb::Free(o);
      continue;
    }
    ASSERT_TRUE(o.ok) << c.what << ": " << o.boxText();
    BITMAPINFOHEADER bi = qvt::DibHeader(o.dib);
    EXPECT_EQ(c.width, bi.biWidth) << c.what;
    EXPECT_EQ(c.height, bi.biHeight) << c.what;
    EXPECT_EQ(c.bits, bi.biBitCount) << c.what;
    EXPECT_EQ((DWORD)c.colours, bi.biClrUsed) << c.what;
    EXPECT_EQ(c.topLeft, cb::Rgb(o.dib, 0, 0)) << c.what;
    EXPECT_EQ(c.bottomRight, cb::Rgb(o.dib, c.width - 1, c.height - 1)) << c.what;
    cb::Free(o);
  }
}

TEST(Ras, WorkedPixelsOfTheEncodedStream)
{
  qvt::TempDir dir;
  /* five 0x11, then one 0x80 */
  cb::Outcome o = cb::LoadBytes(FMT_TypeIndexRAS, dir, Ras(6, 1, 8, 2, 0, "", qvt::Bytes({0x80, 0x04, 0x11, 0x80, 0x00})));
  ASSERT_TRUE(o.ok) << o.boxText();
  // 0x80, 0x04, 0x11 gives 4 + 1 copies of 0x11 for x 0 to 4, and the escape 0x80, 0x00 supplies
  // the sixth pixel.
  for (int x = 0; x < 6; x++)
    EXPECT_EQ(x < 5 ? 0x11u : 0x80u, qvt::DibPixel(o.dib, x, 0)) << "x " << x;
  cb::Free(o);
  /* 1-bit pixels, most significant bit first */
  o = cb::LoadBytes(FMT_TypeIndexRAS, dir, Ras(10, 1, 1, 1, 0, "", qvt::Bytes({0x81, 0x40})));
  ASSERT_TRUE(o.ok) << o.boxText();
  // 0x81 is 10000001, which sets x 0 and 7; 0x40 is 01000000, whose second bit is x 9. The
  // remaining six bits of the second byte are padding.
  for (int x = 0; x < 10; x++)
    EXPECT_EQ(x == 0 || x == 7 || x == 9 ? 1u : 0u, qvt::DibPixel(o.dib, x, 0)) << "x " << x;
  cb::Free(o);
}

/* Answers the questions in turn from a script and records them */
static std::vector<std::string> s_asked;
static std::vector<int> s_answers;
static int WINAPI Scripted(HWND, LPCSTR text, LPCSTR, UINT)
{
  // The question is recorded before the script is consulted, so one that was not foreseen still
  // appears in the list and makes the comparison with the expected questions fail.
  s_asked.push_back(text ? text : "");
  // With the script used up the reply is IDOK, which is neither IDYES nor IDNO, and the load can
  // go on without waiting for a user.
  if (s_answers.empty())
    return IDOK;
  int a = s_answers.front();
  // Answers are consumed from the front, so they are listed in the order in which the questions
  // are expected.
  s_answers.erase(s_answers.begin());
  return a;
}

// Checks what happens when the image is full while a run still has copies to give: the user is
// asked, and in a batch a No leads to a second question about cancelling the batch.
TEST(Ras, RunBytesLeftAfterTheLastRowAsk)
{
  /* a run of five into a 2 x 1 image leaves three copies pending */
  std::string file = Ras(2, 1, 8, 2, 0, "", qvt::Bytes({0x80, 0x04, 0x11}));
  static const char kAsk[] = "Possible errors encountered while reading\nfile, Continue loading this file?";
  static const struct {
    const char *what;
    bool batch;
    std::vector<int> answers;
    bool loads;
    std::vector<std::string> asked;
    // The value MSG_GetBatchCancel must return afterwards; only a Yes to the second question sets
    // it.
    int cancel;
  } cases[] = {
    {"Yes loads", false, {IDYES}, true, {kAsk}, 0},
    {"No fails", false, {IDNO}, false, {kAsk}, 0},
    {"No in a batch, then keep the batch", true, {IDNO, IDNO}, false, {kAsk, "\n\nCancel Batch?"}, 0},
    {"No in a batch, then cancel it", true, {IDNO, IDYES}, false, {kAsk, "\n\nCancel Batch?"}, 1},
  };
  qvt::TempDir dir;
  std::string path = dir.file("pending.ras");
  qvt::WriteFileBytes(path, file);
  for (const auto &c : cases) {
    // Questions, answers and the cancel flag outlive a load, so they are reset for each case;
    // otherwise the result would depend on the case before.
    s_asked.clear();
    s_answers = c.answers;
    MSG_ClearBatchCancel();
    BAT_SetRunning(c.batch);
    ZRK_ERR_SetErrorMethod(Scripted);
    HDIB dib = NULL;
    BOOL ok = FMT_LoadByType(path.c_str(), &dib, FMT_TypeIndexRAS);
    // The handler and the batch state are put back before the checks, so nothing after this point
    // is answered by the script.
    ZRK_ERR_SetErrorMethod(NULL);
    BAT_SetRunning(0);
    EXPECT_EQ(c.loads, ok != 0) << c.what;
    EXPECT_EQ(c.loads, dib != NULL) << c.what;
    EXPECT_EQ(c.asked, s_asked) << c.what;
    EXPECT_EQ(c.cancel, MSG_GetBatchCancel()) << c.what;
    if (dib) {
      // The second pixel comes from the run as well: the two copies that fit are kept and the
      // surplus three are dropped.
      EXPECT_EQ(0x11u, qvt::DibPixel(dib, 1, 0)) << c.what;
      GlobalFree(dib);
    }
  }
  // The last case leaves the batch cancelled, which would otherwise carry over into later tests.
  MSG_ClearBatchCancel();
}

TEST(Ras, WriterFilesAndRoundTrips)
{
  qvt::TempDir dir;
  // RGBQUAD lists blue first, so {10, 20, 30} is red 30, green 20, blue 10.
  std::vector<RGBQUAD> pal200, pal2 = {RGBQUAD{10, 20, 30, 0}, RGBQUAD{200, 210, 220, 0}};
  for (int i = 0; i < 200; i++)
    pal200.push_back(RGBQUAD{(BYTE)i, (BYTE)(i * 3), (BYTE)(255 - i), 0});
  HDIB one = qvt::MakeDib(37, 5, 1, pal2, [](int x, int y) { return (uint32_t)((x + y) % 3 == 0); });
  HDIB pal = qvt::MakeDib(37, 5, 8, pal200, [](int x, int y) { return (uint32_t)((x * 7 + y) % 200); });
  // The largest value, at x 36 and y 4, is 0xD8B490 + 0x4080 = 0xD8F510, so the sum stays within
  // 24 bits.
  HDIB rgb = qvt::MakeDib(37, 5, 24, {}, [](int x, int y) { return (uint32_t)(x * 0x060504 + y * 0x1020); });
  /* a palette image that leaves its table at the depth's default size */
  HDIB full = qvt::MakeDib(5, 2, 8, qvt::GreyPalette(256), [](int x, int) { return (uint32_t)(x * 60); });
  {
    BITMAPINFOHEADER *bi = (BITMAPINFOHEADER *)GlobalLock(full);
    // A count of 0 in a DIB header stands for the full table of the depth, here 256 colours, so
    // the writer has to produce a 768-byte map rather than an empty one.
    bi->biClrUsed = 0;
    GlobalUnlock(full);
  }
  static const struct {
    const char *what;
    int image;
    // maplen is three bytes per colour: 2, 200 and 256 colours give 6, 600 and 768. rowBytes
    // includes the padding to an even length: 37 pixels take 5, 37 and 111 bytes at 1, 8 and 24
    // bits, stored as 6, 38 and 112.
    unsigned long depth, maptype, maplen, rowBytes;
  } cases[] = {
    {"1 bit", 0, 1, 1, 6, 6},
    {"8 bits", 1, 8, 1, 600, 38},
    {"24 bits", 2, 24, 0, 0, 112},
    {"8 bits with the default table size", 3, 8, 1, 768, 6},
  };
  HDIB images[] = {one, pal, rgb, full};
  for (const auto &c : cases) {
    HDIB src = images[c.image];
    BITMAPINFOHEADER sbi = qvt::DibHeader(src);
    std::string path = dir.file("out.ras");
    cb::Outcome s = cb::Save(FMT_TypeIndexRAS, path, src, 1, 0);
    ASSERT_TRUE(s.ok) << c.what << ": " << s.boxText();
    std::string f = qvt::ReadFileBytes(path);
    // Guards the raw reads of the 32 header bytes below.
    ASSERT_GE(f.size(), 32u) << c.what;
    const unsigned char *u = (const unsigned char *)f.data();
    unsigned long h[8];
    // Reassembles the big-endian words. The cast on the top byte matters: 0x59 would fit an int
    // after the shift, but a byte of 0x80 or more would not.
    for (int i = 0; i < 8; i++)
      h[i] = (unsigned long)u[i * 4] << 24 | u[i * 4 + 1] << 16 | u[i * 4 + 2] << 8 | u[i * 4 + 3];
    // In the order Ras() writes them. The sixth word is type 1, so the writer's rows are plain and
    // its data length is simply the padded row times the height.
    unsigned long want[8] = {0x59A66A95, (unsigned long)sbi.biWidth, (unsigned long)sbi.biHeight, c.depth,
                             c.rowBytes * sbi.biHeight, 1, c.maptype, c.maplen};
    for (int i = 0; i < 8; i++)
      EXPECT_EQ(want[i], h[i]) << c.what << ": header field " << i;
    EXPECT_EQ(32 + c.maplen + c.rowBytes * sbi.biHeight, f.size()) << c.what;
    cb::CheckReadBack(FMT_TypeIndexRAS, path, src, sbi.biBitCount, c.what);
  }
  for (HDIB h : images)
    GlobalFree(h);
}

TEST(Ras, WriterRefusalsAndFailedWrites)
{
  qvt::TempDir dir;
  HDIB pal = qvt::MakeDib(10, 4, 8, qvt::GreyPalette(16), [](int x, int) { return (uint32_t)x; });
  HDIB four = qvt::MakeDib(4, 4, 4, qvt::GreyPalette(16), [](int x, int) { return (uint32_t)x; });
  // After the name come an index into images, the compression setting, the number of bytes that
  // may be written, and the message expected. The file would be 32 header bytes, 48 of map (16
  // colours) and 40 of rows (4 of 10 bytes), so the limits stop the writer one byte short of the
  // header, inside the map, and in the middle of the third row.
  static const cb::FailedSaveCase cases[] = {
    {"4 bits", 1, 0, ~0ull, "Unsupported RAS format"},
    {"header cut short", 0, 0, 31, "Cannot write file header, check disk space"},
    {"map cut short", 0, 0, 32 + 20, "Cannot write file, check disk space"},
    {"rows cut short", 0, 0, 32 + 48 + 25, "Cannot write file, check disk space"},
  };
  HDIB images[] = {pal, four};
  cb::CheckFailedSaves(FMT_TypeIndexRAS, dir, cases, images);
  GlobalFree(pal);
  GlobalFree(four);
}

}  // namespace
