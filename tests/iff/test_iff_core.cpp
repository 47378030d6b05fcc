/* The IFF codec's row cores: ByteRun1 unpacking with its bounds, and the planar rows of the
   reader and the writer on worked examples. */
#include "iff_test.h"

using namespace ifftest;

namespace {

/* A string literal with the NUL bytes inside it */
template <size_t N> std::string S(const char (&s)[N]) { return std::string(s, N - 1); }

TEST(IffCore, ByteRun1Rows)
{
  static const struct {
    const char *what;
    std::string in;
    size_t rowBytes;
    int result;
    std::string row;    /* the bytes produced (checked when the result is OK) */
    size_t used;        /* the input taken (checked when the result is OK) */
  } cases[] = {
    {"literal of three", S("\x02" "abc"), 3, IFF_UNPACK_OK, "abc", 4},
    {"0xFE repeats the next byte three times", S("\xFE" "U"), 3, IFF_UNPACK_OK, "UUU", 2},
    {"0x80 does nothing", S("\x80\x80\x00" "A"), 1, IFF_UNPACK_OK, "A", 4},
    {"0x81 repeats 128 times", S("\x81" "z"), 128, IFF_UNPACK_OK, std::string(128, 'z'), 2},
    {"literal of 128", S("\x7F") + std::string(128, 'q'), 128, IFF_UNPACK_OK, std::string(128, 'q'), 129},
    {"mixed runs", S("\x00" "a" "\xFF" "b" "\x01" "cd"), 5, IFF_UNPACK_OK, "abbcd", 7},
    {"the row ends, the next code stays", S("\x01" "ab" "\x01" "cd"), 2, IFF_UNPACK_OK, "ab", 3},
    {"literal past the row end", S("\x03" "abcd"), 2, IFF_UNPACK_OVERRUN, "", 0},
    {"repeat past the row end", S("\xFD" "x"), 2, IFF_UNPACK_OVERRUN, "", 0},
    {"second run past the row end", S("\x00" "a" "\xFE" "b"), 3, IFF_UNPACK_OVERRUN, "", 0},
    {"data end inside a literal", S("\x03" "ab"), 4, IFF_UNPACK_SHORT, "", 0},
    {"data end before the repeated byte", S("\xFE"), 3, IFF_UNPACK_SHORT, "", 0},
    {"no data", std::string(), 2, IFF_UNPACK_SHORT, "", 0},
    {"only no-op codes", S("\x80\x80\x80"), 1, IFF_UNPACK_SHORT, "", 0},
  };
  for (const auto &c : cases) {
    Guarded g(c.in);
    FMTCURSOR in;
    FMT_CurInit(&in, g.data(), g.size());
    std::string out(c.rowBytes + 8, '#');
    int r = IFF_UnpackRow(&in, (BYTE *)&out[0], c.rowBytes);
    EXPECT_EQ(c.result, r) << c.what;
    EXPECT_EQ(std::string(8, '#'), out.substr(c.rowBytes)) << c.what << ": written past the row";
    if (r == IFF_UNPACK_OK && c.result == IFF_UNPACK_OK) {
      EXPECT_EQ(c.row, out.substr(0, c.rowBytes)) << c.what;
      EXPECT_EQ(c.used, in.pos) << c.what;
    }
    EXPECT_LE(in.pos, in.size) << c.what;
  }
}

/* Two planes of a 16-pixel row: plane 0 = 1000 0000 0000 0001, plane 1 = 1111 1111 0000 0000 */
TEST(IffCore, PlanesToChunkyWorkedRow)
{
  const BYTE p0[2] = {0x80, 0x01}, p1[2] = {0xFF, 0x00};
  const BYTE *planes[2] = {p0, p1};
  BYTE chunky[16 + 4];
  memset(chunky, 0xEE, sizeof(chunky));
  IFF_PlanesToChunky(planes, 2, 2, chunky);
  static const BYTE expect[16] = {3, 2, 2, 2, 2, 2, 2, 2, 0, 0, 0, 0, 0, 0, 0, 1};
  for (int x = 0; x < 16; x++)
    EXPECT_EQ(expect[x], chunky[x]) << "pixel " << x;
  EXPECT_EQ(0xEE, chunky[16]) << "written past R x 8 bytes";
}

/* The writer's planes for a 10-pixel row (R = 2): plane p takes bit p % 8 of red, green,
   blue in turn; the six bits past the last pixel stay 0. */
TEST(IffCore, BgrToPlanesWorkedRow)
{
  BYTE bgr[30];
  memset(bgr, 0, sizeof(bgr));
  bgr[2] = 0x01;          /* pixel 0: red bit 0 */
  bgr[3 * 1 + 1] = 0x80;  /* pixel 1: green bit 7 */
  bgr[3 * 9 + 0] = 0x81;  /* pixel 9: blue bits 0 and 7 */
  bgr[3 * 8 + 2] = 0xFF;  /* pixel 8: all red bits */
  BYTE planes[24 * 2];
  memset(planes, 0xEE, sizeof(planes));
  IFF_BgrToPlanes(bgr, 10, 2, planes);
  BYTE expect[24 * 2];
  memset(expect, 0, sizeof(expect));
  expect[0 * 2 + 0] = 0x80;
  for (int b = 0; b < 8; b++)
    expect[b * 2 + 1] = 0x80;      /* pixel 8 is bit 7 of byte 1 */
  expect[15 * 2 + 0] = 0x40;
  expect[16 * 2 + 1] = 0x40;       /* pixel 9 is bit 6 of byte 1 */
  expect[23 * 2 + 1] = 0x40;
  for (int i = 0; i < 48; i++)
    EXPECT_EQ(expect[i], planes[i]) << "plane " << i / 2 << " byte " << i % 2;
}

/* Every bit of every pixel goes to its own plane and comes back from it */
TEST(IffCore, PlanesOfTheWriterReadBack)
{
  static const int widths[] = {1, 7, 8, 9, 16, 17, 33};
  for (int width : widths) {
    size_t R = IFF_PlaneRowBytes((unsigned)width);
    std::vector<BYTE> bgr((size_t)width * 3), planes(24 * R), back((size_t)width * 3 + 24, 0xEE);
    for (size_t i = 0; i < bgr.size(); i++)
      bgr[i] = (BYTE)(i * 73 + 11);
    IFF_BgrToPlanes(bgr.data(), width, R, planes.data());
    for (int p = 0; p < 24; p++) {
      std::string row = PlaneRow(width, p % 8, [&](int x) { return (uint32_t)bgr[3 * x + 2 - p / 8]; });
      EXPECT_EQ(row, std::string((const char *)&planes[p * R], R)) << "width " << width << " plane " << p;
    }
    const BYTE *rows[24];
    for (int p = 0; p < 24; p++)
      rows[p] = &planes[p * R];
    IFF_PlanesToBgr(rows, width, back.data());
    EXPECT_TRUE(memcmp(bgr.data(), back.data(), bgr.size()) == 0) << "width " << width;
    EXPECT_EQ(0xEE, back[bgr.size()]) << "width " << width << ": written past the row";
  }
}

}  // namespace
