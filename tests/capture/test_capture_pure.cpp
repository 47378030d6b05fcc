/* Screen capture without the screen: file names and the counter, the dialog's preview, the
   rectangle rules and the menu's source bits. */
#include <gtest/gtest.h>
#include "capture.h"
#include "frame.h"
#include <string>

namespace {

// With useIndex set, the name is cut at its first dot, the index is appended padded with zeros,
// and the whole result is upper-cased: "a.b.c" with index 12 gives "A12.B.C". Without it the text
// keeps its case, and the type's extension is added only when there is no dot. The digit count is
// a minimum width, so 123456 with 3 digits is not cut.
TEST(CapturePure, FileNames)
{
  static const struct {
    const char *what, *file, *ext;
    int useIndex;
    long index;
    int digits;
    const char *want;
  } cases[] = {
      {"index into an upper-cased name", "shot.bmp", "DIB", 1, 7, 4, "SHOT0007.BMP"},
      {"no dot: the type's extension", "shot", "TIF", 1, 7, 4, "SHOT0007.TIF"},
      {"extension from the first dot", "a.b.c", "DIB", 1, 12, 2, "A12.B.C"},
      {"more digits than asked", "x", "BMP", 1, 123456, 3, "X123456.BMP"},
      {"one digit", "x", "BMP", 1, 0, 1, "X0.BMP"},
      {"eight digits", "x", "BMP", 1, 5, 8, "X00000005.BMP"},
      {"without index the name stays", "shot.bmp", "TIF", 0, 7, 4, "shot.bmp"},
      {"without index and dot", "shot", "TIF", 0, 7, 4, "shot.TIF"},
      {"a long extension is kept whole", "s.abcdefghijklmnopqrstuvwxyz", "DIB", 1, 3, 4,
       "S0003.ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
      {"empty name with index", "", "GIF", 1, 42, 4, "0042.GIF"},
  };
  for (const auto &c : cases) {
    // The "?" makes a call that writes nothing fail the comparison instead of reading
    // uninitialized bytes.
    char out[MAX_PATH] = "?";
    EXPECT_TRUE(CAP_BuildFileName(out, sizeof(out), c.file, c.ext, c.useIndex, c.index,
                                  c.digits))
        << c.what;
    EXPECT_STREQ(c.want, out) << c.what;
  }
  // The full name would be "LONGNAME0001.BMP", 16 characters and a terminator, against 8 bytes.
  char small[8];
  EXPECT_FALSE(CAP_BuildFileName(small, sizeof(small), "longname", "BMP", 1, 1, 4))
      << "a name that does not fit is refused";
  /* a 127-character extension (the longest text the options take) fits a path buffer */
  std::string longExt = "n." + std::string(125, 'e');
  // The result takes 6 + 125 = 131 characters and a terminator, within the 260 of MAX_PATH.
  char out[MAX_PATH];
  EXPECT_TRUE(CAP_BuildFileName(out, sizeof(out), longExt.c_str(), "BMP", 1, 9, 4));
  EXPECT_EQ(std::string("N0009.") + std::string(125, 'E'), out);
}

// CAP_CountUp stores the next index through the pointer and returns what the caller has to do
// about the digit limit. On CAP_ROLL_ASK the index has already gone past the limit (9999 becomes
// 10000), so the caller can continue from it. At 8 digits there is no wider number to offer, so
// the index returns to 0.
TEST(CapturePure, CounterRollover)
{
  static const struct {
    const char *what;
    long index;
    int digits;
    int roll;
    long after;
  } cases[] = {
      {"counts up", 7, 4, 0, 8},
      {"9998 to 9999", 9998, 4, 0, 9999},
      {"9999 with 4 digits asks", 9999, 4, CAP_ROLL_ASK, 10000},
      {"9 with 1 digit asks", 9, 1, CAP_ROLL_ASK, 10},
      {"99999999 with 8 digits resets", 99999999, 8, CAP_ROLL_RESET, 0},
      {"past the limit already: still counted", 50000, 4, CAP_ROLL_ASK, 50001},
  };
  for (const auto &c : cases) {
    long index = c.index;
    EXPECT_EQ(c.roll, CAP_CountUp(&index, c.digits)) << c.what;
    EXPECT_EQ(c.after, index) << c.what;
  }
  /* the answers to the question: Yes starts at 0000, No goes on with one digit more */
  long index = 9999;
  int digits = 4;
  ASSERT_EQ(CAP_ROLL_ASK, CAP_CountUp(&index, digits));
  // Both buffers start with "S" because CAP_AppendIndex adds to the text already there. Yes passes
  // a literal 0 with the old width; No passes the 10000 that CAP_CountUp left behind, with width
  // 5.
  char yes[32] = "S", no[32] = "S";
  CAP_AppendIndex(yes, sizeof(yes), 0, digits);
  CAP_AppendIndex(no, sizeof(no), index, digits + 1);
  EXPECT_STREQ("S0000", yes);
  EXPECT_STREQ("S10000", no);
}

// Digits are first brought into 1 to 8, then widened until the index fits: 50000 with 4 digits
// becomes 5 digits. An index that is negative or needs more than 8 digits becomes 0, and its digit
// count stays.
TEST(CapturePure, StoredCounterIsReadAsOnePair)
{
  static const struct {
    const char *what;
    long index;
    int digits;
    long wantIndex;
    int wantDigits;
  } cases[] = {
      {"a pair that fits", 7, 4, 7, 4},
      {"the last number of its digits", 9999, 4, 9999, 4},
      {"an index past its digits gets more", 50000, 4, 50000, 5},
      {"far past", 1234567, 2, 1234567, 7},
      {"digits below 1", 3, 0, 3, 1},
      {"digits above 8", 3, 12, 3, 8},
      {"an index of nine digits starts again", 123456789, 8, 0, 8},
      {"a negative index starts again", -5, 4, 0, 4},
  };
  for (const auto &c : cases) {
    long index = c.index;
    int digits = c.digits;
    CAP_FitCounter(&index, &digits);
    EXPECT_EQ(c.wantIndex, index) << c.what;
    EXPECT_EQ(c.wantDigits, digits) << c.what;
  }
}

// The index arrives as text: its value gives the number and its length the width, limited to 1 to
// 8. So "000000000042" gives 42 in 8 digits, and an empty box gives a single 0.
TEST(CapturePure, Preview)
{
  static const struct {
    const char *what, *text, *index, *ext;
    int useIndex;
    const char *want;
  } cases[] = {
      {"not upper-cased", "shot.bmp", "0007", "DIB", 1, "shot0007.bmp"},
      {"directory left out", "C:\\caps\\shot.bmp", "12", "DIB", 1, "shot12.bmp"},
      {"no dot", "untitled", "0000", "DIB", 0, "untitled.DIB"},
      {"digits from the text's length", "a", "007", "GIF", 1, "a007.GIF"},
      {"more than 8 characters: 8 digits", "a", "000000000042", "GIF", 1, "a00000042.GIF"},
      {"empty index box", "a", "", "GIF", 1, "a0.GIF"},
  };
  for (const auto &c : cases) {
    char out[MAX_PATH];
    CAP_PreviewName(out, sizeof(out), c.text, c.index, c.ext, c.useIndex);
    EXPECT_STREQ(c.want, out) << c.what;
  }
  // Reading stops at the first character that is not a digit, so text without leading digits
  // counts as 0.
  EXPECT_EQ(0, CAP_NumberOfText("x12"));
  EXPECT_EQ(12, CAP_NumberOfText("12x"));
  EXPECT_EQ(1, CAP_DigitsOfText(""));
  EXPECT_EQ(8, CAP_DigitsOfText("123456789"));
  EXPECT_GE(CAP_NumberOfText("99999999999999999999"), 0) << "no overflow";
}

// A negative origin moves to 0 first with the size unchanged, and only then is the size cut to the
// space left. The maximized window at -4 with width 1288 thus becomes 0 and 1280. Off the screen
// the width ends at 0, never negative, and x stays where it was.
TEST(CapturePure, ClipRect)
{
  static const struct {
    const char *what;
    int x, y, w, h;
    int wx, wy, ww, wh;
  } cases[] = {
      {"inside", 10, 20, 100, 50, 10, 20, 100, 50},
      {"past the right and bottom", 1200, 1000, 200, 100, 1200, 1000, 80, 24},
      {"left of and above: moved on, size kept", -8, -8, 100, 50, 0, 0, 100, 50},
      {"maximized window: the screen's width", -4, -4, 1288, 1032, 0, 0, 1280, 1024},
      {"wholly off the screen", 1300, 10, 50, 50, 1300, 10, 0, 50},
  };
  for (const auto &c : cases) {
    int x = c.x, y = c.y, w = c.w, h = c.h;
    CAP_ClipRect(&x, &y, &w, &h, 1280, 1024);
    EXPECT_EQ(c.wx, x) << c.what;
    EXPECT_EQ(c.wy, y) << c.what;
    EXPECT_EQ(c.ww, w) << c.what;
    EXPECT_EQ(c.wh, h) << c.what;
  }
}

// The longer of the two distances becomes the side, and each axis keeps its own direction. From
// 100,100 to 90,160 the distances are -10 and 60, so the end moves to 40,160.
TEST(CapturePure, SquareAndOrder)
{
  static const struct {
    POINT start, end, want;
  } cases[] = {
      {{100, 100}, {150, 120}, {150, 150}},
      {{100, 100}, {90, 160}, {40, 160}},
      {{100, 100}, {60, 70}, {60, 60}},
      {{100, 100}, {100, 100}, {100, 100}},
      {{100, 100}, {130, 40}, {160, 40}},
  };
  for (const auto &c : cases) {
    POINT end = c.end;
    CAP_SquareEnd(&c.start, &end);
    EXPECT_EQ(c.want.x, end.x) << c.end.x << "," << c.end.y;
    EXPECT_EQ(c.want.y, end.y) << c.end.x << "," << c.end.y;
  }
  RECT r;
  // The corners are sorted per axis: left comes from b, while top comes from a.
  POINT a = {50, 80}, b = {10, 90};
  EXPECT_TRUE(CAP_OrderRect(&a, &b, &r));
  EXPECT_EQ(10, r.left);
  EXPECT_EQ(80, r.top);
  EXPECT_EQ(50, r.right);
  EXPECT_EQ(90, r.bottom);
  POINT c = {50, 10};
  EXPECT_FALSE(CAP_OrderRect(&a, &c, &r)) << "no width";
  POINT d = {10, 80};
  EXPECT_FALSE(CAP_OrderRect(&a, &d, &r)) << "no height";
}

// The text is split at the last backslash, which belongs to neither part. An empty file part is
// still accepted, and "\shot" gives the same empty folder as a text without a backslash.
TEST(CapturePure, FileText)
{
  static const struct {
    const char *text;
    BOOL ok;
    const char *dir, *file;
  } cases[] = {
      {"shot.bmp", TRUE, "", "shot.bmp"},
      {"C:\\caps\\shot.bmp", TRUE, "C:\\caps", "shot.bmp"},
      {"\\shot", TRUE, "", "shot"},
      {"C:\\caps\\", TRUE, "C:\\caps", ""},
  };
  for (const auto &c : cases) {
    char dir[CAP_NAME_CHARS + 1] = "?", file[CAP_NAME_CHARS + 1] = "?";
    EXPECT_EQ(c.ok, CAP_SplitFileText(c.text, dir, file)) << c.text;
    EXPECT_STREQ(c.dir, dir) << c.text;
    EXPECT_STREQ(c.file, file) << c.text;
  }
  /* the settings store gives back 63 characters: longer parts are refused */
  char dir[CAP_NAME_CHARS + 1], file[CAP_NAME_CHARS + 1];
  // "C:\" and 60 letters make exactly 63 characters. The limit holds for each part, not the whole
  // text: the accepted path is 65 characters long.
  std::string d63 = "C:\\" + std::string(60, 'd'), d64 = d63 + "d";
  EXPECT_TRUE(CAP_SplitFileText((d63 + "\\s").c_str(), dir, file));
  EXPECT_FALSE(CAP_SplitFileText((d64 + "\\s").c_str(), dir, file)) << "a 64-character folder";
  EXPECT_FALSE(CAP_SplitFileText(std::string(64, 'f').c_str(), dir, file)) << "a long name";
}

// The mapping must hold both ways, and the way back has to ignore a destination bit combined with
// the source.
TEST(CapturePure, Sources)
{
  static const struct {
    UINT id;
    DWORD source;
  } cases[] = {{QV_CMD_CAP_WINDOW, CAP_SRC_WINDOW}, {QV_CMD_CAP_APP, CAP_SRC_APP},
               {QV_CMD_CAP_SCREEN, CAP_SRC_SCREEN}, {QV_CMD_CAP_RECT, CAP_SRC_RECT},
               {QV_CMD_CAP_MOUSE, CAP_SRC_MOUSE}};
  for (const auto &c : cases) {
    EXPECT_EQ(c.source, CAP_SourceOfCommand(c.id)) << c.id;
    EXPECT_EQ(c.id, CAP_CommandOfSource(c.source | CAP_DST_FILE)) << c.id;
  }
  // Zero is the answer for "no match" in both directions.
  EXPECT_EQ(0u, CAP_SourceOfCommand(QV_CMD_CAP_OPTIONS));
  EXPECT_EQ(0u, CAP_CommandOfSource(0x03));
  EXPECT_EQ(0u, CAP_CommandOfSource(0));
  // Each listed depth has its own slot, counted from 0; 15 is not among them and gives -1.
  static const int slots[][2] = {{1, 0}, {4, 1}, {8, 2}, {16, 3}, {24, 4}, {32, 5}, {15, -1}};
  for (const auto &s : slots)
    EXPECT_EQ(s[1], CAP_DepthSlot(s[0])) << s[0];
}

}  // namespace
