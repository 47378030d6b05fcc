/* Printing without a printer: the printed size, the PostScript-printer test, the entries of
   the Print dialog, the escape messages and the PostScript text of an image. */
#include <gtest/gtest.h>
#include "print.h"
#include "qvglobals.h"
#include <string>
#include <vector>
#include <limits.h>

namespace {

// Each row gives an image size in pixels, the printer's and the screen's dpi and the two
// percentages, then the size wanted on paper. The rule is pixels * printer dpi / screen dpi *
// percentage / 100, so 640 pixels at 600 over 96 dpi and 50 % give 2000. Fractions are dropped at
// both divisions: 7 pixels at 300 over 96 dpi and 33 % must give 6, where one division at the end
// (69300 / 9600) would give 7. The overflow rows need wider arithmetic, as 30000 * 2400 * 1000 is
// far past 32 bits.
TEST(PrintPure, PrintedSize)
{
  static const struct {
    const char *what;
    int w, h, pdpi, sdpi, pw, ph, wantW, wantH;
  } cases[] = {
      {"full size, 96 dpi screen, 600 dpi printer", 640, 480, 600, 96, 100, 100, 4000, 3000},
      {"aspect 50 % by 200 %", 640, 480, 600, 96, 50, 200, 2000, 6000},
      {"percentage 150", 640, 480, 600, 96, 150, 150, 6000, 4500},
      {"fractions are dropped", 7, 7, 300, 96, 33, 33, 6, 6},
      {"printer and screen alike", 10, 20, 96, 96, 100, 100, 10, 20},
      {"a screen of 0 dpi counts as 96", 96, 96, 300, 0, 100, 100, 300, 300},
      {"no 32-bit overflow", 30000, 30000, 2400, 96, 1000, 1000, 7500000, 7500000},
      {"a page size past 32 bits is held", 2000000000, 10, 2400, 96, 1000, 100, INT_MAX, 250},
  };
  for (const auto &c : cases) {
    int w = -1, h = -1;
    // The horizontal and vertical resolutions are passed alike here, so a mix-up of the two axes
    // shows only in the rows whose sizes or percentages differ.
    PRI_PrintedSize(c.w, c.h, c.pdpi, c.pdpi, c.sdpi, c.sdpi, c.pw, c.ph, &w, &h);
    EXPECT_EQ(c.wantW, w) << c.what;
    EXPECT_EQ(c.wantH, h) << c.what;
  }
}

// Two conditions must hold: a PostScript name in the driver or the device, and a printer with
// colour. Colour is judged from bits, planes and colours together: 24 planes count as colour even
// with 2 colours reported, 8 bits in one plane with 2 colours do not, and 3 colours are enough at
// a depth of 1. The -1 is what Windows reports as the colour count of devices deeper than 8 bits.
TEST(PrintPure, PostScriptPrinter)
{
  static const struct {
    const char *what, *driver, *device;
    int bits, planes, colors;
    BOOL want;
  } cases[] = {
      {"device name, colour", "winspool", "Quorvale PostScript", 32, 1, -1, TRUE},
      {"driver name, any case", "pscript.drv", "Office", 1, 24, 2, TRUE},
      {"PSCRIPT in the device", "winspool", "HP PSCRIPT 5", 8, 1, 256, TRUE},
      {"monochrome PostScript", "winspool", "Laser PostScript", 1, 1, 2, FALSE},
      {"8 bits and 2 colours is monochrome", "PostScript", "x", 8, 1, 2, FALSE},
      {"3 colours is colour", "PostScript", "x", 1, 1, 3, TRUE},
      {"no PostScript name", "winspool", "Inkjet Colour", 24, 1, -1, FALSE},
      {"no names at all", "", "", 24, 1, -1, FALSE},
      {"POST SCRIPT apart is no match", "Post Script", "", 24, 1, -1, FALSE},
  };
  for (const auto &c : cases)
    EXPECT_EQ(c.want, PRI_IsPostScriptPrinter(c.driver, c.device, c.bits, c.planes, c.colors))
        << c.what;
}

// The named spooler codes have their own message; a plain 0 and -2 (SP_APPABORT) share the general
// 8214. SP_ERROR gives 8211 here but 8214 in PRI_JobMessage, so the two mappings can't be merged.
TEST(PrintPure, EscapeMessages)
{
  static const struct {
    int result;
    WORD want;
  } cases[] = {{SP_OUTOFMEMORY, 8210}, {SP_OUTOFDISK, 8212}, {SP_USERABORT, 8213},
               {SP_ERROR, 8211},       {0, 8214},           {-2, 8214}};
  for (const auto &c : cases)
    EXPECT_EQ(c.want, PRI_EscapeMessage(c.result)) << "result " << c.result;
}

TEST(PrintPure, JobMessages)
{
  /* a page or document refused: SP_ERROR is no PostScript failure there; Cancel Print wins */
  static const struct {
    int result;
    BOOL cancelled;
    WORD want;
  } cases[] = {{SP_ERROR, FALSE, 8214}, {SP_OUTOFDISK, FALSE, 8212}, {SP_OUTOFMEMORY, FALSE, 8210},
               {SP_USERABORT, FALSE, 8213}, {SP_APPABORT, FALSE, 8214}, {SP_ERROR, TRUE, 8213},
               {1, TRUE, 8213}};
  for (const auto &c : cases)
    EXPECT_EQ(c.want, PRI_JobMessage(c.result, c.cancelled))
        << "result " << c.result << (c.cancelled ? ", cancelled" : "");
}

// The same text goes through both parsers, whose ranges differ: a percentage runs from 1 to 1000,
// a number of copies from 1 to 65535, the most a WORD holds. So 1001 is refused as a percentage
// but accepted as copies, and 65536 must be refused rather than wrap to 0. The numbers in refused
// rows are fillers and aren't compared.
TEST(PrintPure, DialogEntries)
{
  static const struct {
    const char *text;
    BOOL percentOK;
    int percent;
    BOOL copiesOK;
    int copies;
  } cases[] = {
      {"100", TRUE, 100, TRUE, 100}, {"1", TRUE, 1, TRUE, 1},
      {"1000", TRUE, 1000, TRUE, 1000}, {" 50 ", TRUE, 50, TRUE, 50},
      {"0", FALSE, 0, FALSE, 0},       {"1001", FALSE, 0, TRUE, 1001},
      {"", FALSE, 0, FALSE, 0},        {"abc", FALSE, 0, FALSE, 0},
      {"-5", FALSE, 0, FALSE, 0},      {"12x", FALSE, 0, FALSE, 0},
      {"65535", FALSE, 0, TRUE, 65535}, {"65536", FALSE, 0, FALSE, 0},
      {"99999999999999", FALSE, 0, FALSE, 0},
  };
  for (const auto &c : cases) {
    int p = -1;
    WORD n = 0;
    EXPECT_EQ(c.percentOK, PRI_PercentOK(c.text, &p)) << "percent '" << c.text << "'";
    if (c.percentOK) {
      EXPECT_EQ(c.percent, p) << c.text;
    }
    EXPECT_EQ(c.copiesOK, PRI_CopiesOK(c.text, &n)) << "copies '" << c.text << "'";
    if (c.copiesOK) {
      EXPECT_EQ(c.copies, n) << c.text;
    }
  }
}

// Only %d is replaced, so this can't be swapped for printf: %%BeginData must keep both percent
// signs, as PostScript comments need them, and %s or a lone % passes through. A %d beyond the
// given numbers prints 0, which makes four of them with 12, -3 and 7 read 12-370.
TEST(PrintPure, FormatPiece)
{
  char out[64];
  const int nums[] = {12, -3, 7};
  static const struct {
    const char *piece, *want;
    int count;
  } cases[] = {
      {"gs %d %d 0 0 CB\n", "gs 12 -3 0 0 CB\n", 2},
      {"%%BeginData: %d ASCII Lines\n", "%%BeginData: 12 ASCII Lines\n", 1},
      {"%%EndData\nrestore\ngr\n", "%%EndData\nrestore\ngr\n", 0},
      {"%s %x %", "%s %x %", 0},
      {"%d%d%d%d", "12-370", 3},
  };
  for (const auto &c : cases) {
    int n = PRI_FormatPiece(out, sizeof(out), c.piece, nums, c.count);
    EXPECT_STREQ(c.want, out) << c.piece;
    EXPECT_EQ((int)strlen(c.want), n) << c.piece;
  }
  // A buffer of 4 takes three characters and the terminating zero. The result is the length
  // written, not the 6 the whole text would need.
  EXPECT_EQ(3, PRI_FormatPiece(out, 4, "abcdef", nums, 0)) << "bounded by the buffer";
  EXPECT_STREQ("abc", out);
}

/* The escapes as the printer would get them */
struct Recorded {
  std::vector<std::string> payloads;
  std::vector<int> progress;
  // Counted from 0 and compared with the number of payloads already kept, so every call of Record
  // must add exactly one payload, the failing one included.
  int failAt = -1;       /* the escape that fails, -1 none */
  int failWith = SP_ERROR;
};

// Stands for the printer: a block is a 16-bit count, low byte first, followed by that many bytes
// of text. The casts to BYTE matter, since a char of 128 or more would be sign-extended and spoil
// the count. A result above 0 means the escape was taken.
int Record(void *context, const char *block, int count)
{
  Recorded *r = (Recorded *)context;
  EXPECT_GE(count, 2);
  int n = (BYTE)block[0] | ((BYTE)block[1] << 8);
  EXPECT_EQ(count - 2, n) << "the 16-bit count of escape " << r->payloads.size();
  EXPECT_LE(n, 65535);
  if ((int)r->payloads.size() == r->failAt) {
    r->payloads.push_back("<failed>");
    return r->failWith;
  }
  r->payloads.push_back(std::string(block + 2, n));
  return 1;
}

void Progress(void *context, int percent) { ((Recorded *)context)->progress.push_back(percent); }

// The PostScript texts are string resources with consecutive ids from IDS_PRI_PS_FIRST on, and
// their order is the order of the pieces. A text longer than 127 characters would be cut here.
std::vector<std::string> Pieces()
{
  std::vector<std::string> v;
  for (int i = 0; i < PRI_PS_PIECES; i++) {
    char t[128] = "";
    LoadStringA(hInst, IDS_PRI_PS_FIRST + i, t, sizeof(t));
    v.push_back(t);
  }
  return v;
}

/* A 24-bit image in DIB order (bottom row first), with pixel (x, row) = its colour */
std::vector<BYTE> Rows(int w, int h, int *stride, uint32_t (*colour)(int x, int row))
{
  *stride = (w * 3 + 3) & ~3;
  // Rows are padded to a multiple of 4 bytes: 2 pixels take 6 bytes in a stride of 8. The padding
  // keeps the filler 0xEE, so a sender that read past the pixels would show EE in its hex digits.
  std::vector<BYTE> bits((size_t)*stride * h, 0xEE);
  for (int r = 0; r < h; r++)
    for (int x = 0; x < w; x++) {
      uint32_t c = colour(x, r);
      BYTE *p = &bits[(size_t)r * *stride + 3 * x];
      // The colour is written as 0xRRGGBB but lies in a DIB as blue, green, red.
      p[0] = c & 0xFF;
      p[1] = (c >> 8) & 0xFF;
      p[2] = (c >> 16) & 0xFF;
    }
  return bits;
}

int Send(const std::vector<BYTE> &bits, int stride, int w, int h, int W, int H, Recorded *r)
{
  // The strings must live until the call returns, as pieces only points into them.
  std::vector<std::string> texts = Pieces();
  const char *pieces[PRI_PS_PIECES];
  for (int i = 0; i < PRI_PS_PIECES; i++)
    pieces[i] = texts[i].c_str();
  PRI_PSSINK sink = {r, Record, Progress};
  return PRI_SendPostScript(bits.data(), stride, w, h, W, H, pieces, &sink);
}

TEST(PrintPure, PostScriptOfAnImage)
{
  int stride;
  /* row 0 (the bottom row, first in the DIB) is distinct from row 1 */
  std::vector<BYTE> bits = Rows(2, 2, &stride, [](int x, int row) -> uint32_t {
    // 0xABCDEF has three different bytes, so any swap of the colour channels shows in the text.
    return row == 0 ? (x == 0 ? 0xFF0000u : 0x00FF00u) : (x == 0 ? 0x0000FFu : 0xABCDEFu);
  });
  Recorded r;
  EXPECT_GT(Send(bits, stride, 2, 2, 250, 125, &r), 0);
  const std::vector<std::string> want = {
      PRI_PS_PROCS,
      "/rgbstr 2 3 mul string def\n",
      "/read24 {currentfile rgbstr readhexstring pop}bd\n",
      "gs 250 125 0 0 CB\n",
      "save 0 0 translate 250 125 scale\n",
      "2 2 8 [2 0 0 -2 0 2]\n",
      "%%BeginData: 2 ASCII Lines\n",
      "{read24} false 3 colorimage\n",
      "FF000000FF00", "\n",        /* the bottom row first: red, green */
      "0000FFABCDEF", "\n",        /* upper-case digits, red-green-blue order */
      "%%EndData\nrestore\ngr\n",
  };
  // Must stop the test on a mismatch, or the loop below could index past the end of the payloads.
  ASSERT_EQ(want.size(), r.payloads.size());
  for (size_t i = 0; i < want.size(); i++)
    EXPECT_EQ(want[i], r.payloads[i]) << "escape " << i;
  /* the procedures come only where the driver's prolog has none */
  EXPECT_NE(std::string::npos, r.payloads[0].find("/CB where {pop}"));
}

// A pixel takes 6 hex digits and a part holds whole pixels, so the largest part is 10922 * 6 =
// 65532 rather than 65535. A row of 21845 pixels has 131070 digits: two full parts and 6 left
// over.
TEST(PrintPure, WideRowsAreSplit)
{
  /* 11,000 pixels make a row of 66,000 characters: more than a 16-bit count holds */
  static const struct {
    int width;
    std::vector<int> parts;
  } cases[] = {
      {10922, {65532}},
      {10923, {65532, 6}},
      {11000, {65532, 468}},
      {21845, {65532, 65532, 6}},
  };
  for (const auto &c : cases) {
    int stride;
    // The multiplier is odd, so the low 24 bits differ for every x in the row. A pixel lost,
    // repeated or moved at the seam of two parts therefore changes the digits found further on.
    std::vector<BYTE> bits = Rows(c.width, 1, &stride, [](int x, int) -> uint32_t {
      return (uint32_t)x * 2654435761u & 0xFFFFFF;
    });
    Recorded r;
    EXPECT_GT(Send(bits, stride, c.width, 1, 100, 100, &r), 0) << c.width;
    /* eight pieces before the row, the row's parts, its newline and the closing piece */
    ASSERT_EQ(8 + c.parts.size() + 2, r.payloads.size()) << c.width;
    std::string row;
    for (size_t i = 0; i < c.parts.size(); i++) {
      EXPECT_EQ((size_t)c.parts[i], r.payloads[8 + i].size()) << c.width << " part " << i;
      row += r.payloads[8 + i];
    }
    ASSERT_EQ((size_t)6 * c.width, row.size());
    /* the parts join into the row, pixel by pixel */
    char px[8];
    for (int x : {0, c.width / 2, c.width - 1}) {
      snprintf(px, sizeof(px), "%06X", (unsigned)((uint32_t)x * 2654435761u & 0xFFFFFF));
      EXPECT_EQ(std::string(px), row.substr((size_t)6 * x, 6)) << c.width << " pixel " << x;
    }
    EXPECT_EQ("\n", r.payloads[8 + c.parts.size()]);
  }
}

TEST(PrintPure, ProgressAndFailures)
{
  int stride;
  std::vector<BYTE> bits = Rows(3, 25, &stride, [](int, int) -> uint32_t { return 0x808080; });
  Recorded r;
  EXPECT_GT(Send(bits, stride, 3, 25, 30, 250, &r), 0);
  /* before rows 10 and 20 and the last one */
  EXPECT_EQ((std::vector<int>{40, 80, 96}), r.progress);

  /* the sending stops at the first escape that fails, and its result comes back */
  static const int failures[] = {0, 3, 9, 20};
  // Eight pieces go first, then two escapes a row, so these places are the first piece, the fourth
  // piece, the newline after row 0 and the digits of row 6.
  for (int at : failures) {
    Recorded f;
    f.failAt = at;
    f.failWith = SP_OUTOFDISK;
    EXPECT_EQ(SP_OUTOFDISK, Send(bits, stride, 3, 25, 30, 250, &f)) << at;
    EXPECT_EQ((size_t)at + 1, f.payloads.size()) << "nothing after escape " << at;
  }
}

}  // namespace
