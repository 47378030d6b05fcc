/* The current load and save types and the load and save roads */
#include <gtest/gtest.h>
#include "qvt_support.h"
#include "qvglobals.h"
#include "fmt.h"
#include "loadinfo.h"
#include "msg.h"
#include "table_guard.h"
#include <string>

namespace {

/* What the test reader saw while it ran */
static std::string s_seenName;
static std::string s_seenRecordName;
static bool s_popupUp;
static int s_readerResult;

static BOOL TestReader(LPCSTR file, HDIB *out)
{
  s_seenName = file;
  s_seenRecordName = DIS_Info.file ? DIS_Info.file : "(null)";
  s_popupUp = DIS_GetWindow() != NULL;
  *out = NULL;
  return s_readerResult;
}

static int s_writerResult;
static WORD s_seenWords[3];

static BOOL TestWriter(LPCSTR, HDIB, WORD colour, WORD compressed, WORD bits)
{
  s_seenWords[0] = colour;
  s_seenWords[1] = compressed;
  s_seenWords[2] = bits;
  return s_writerResult;
}

TEST(CurrentTypes, LoadRoad)
{
  TableGuard guard;
  qvt::Recorder rec(ZRK_ERR_SetErrorMethod);
  int t = FMT_AddType(FTK_IMAGE, "TST", "TST- test", TestReader, TestWriter, FMT_ValidateBuiltin,
                      NULL, NULL, 900);
  FMT_SetLoadType(t);
  EXPECT_EQ(t, FMT_GetLoadType());
  char pattern[16];
  FMT_GetLoadPattern(pattern);
  EXPECT_STREQ("*.TST", pattern);

  /* the OEM set would change the letters outside ASCII of one name */
  std::string longName = "C:\\" + std::string(200, 'd') + "\\x.tst";
  static const struct {
    const char *what;
    std::string name;
    int result;
    int show;
  } cases[] = {
    /* a reader that fails without a word is answered by the road (see below) */
    {"reader fails at once, popup still opened and closed", "C:\\pics\\a.tst", 0, 1},
    {"reader succeeds", "C:\\pics\\b.tst", 7, 1},
    {"no popup when the show flag is off", "C:\\pics\\c.tst", 1, 0},
    {"name outside ASCII stays as given", "C:\\pics\\caf\xe9 \xe4\xf6.tst", 1, 0},
    {"long name shown cut to 127 characters", longName, 1, 0},
  };
  for (const auto &c : cases) {
    DIS_SetShowFlag(c.show);
    s_readerResult = c.result;
    rec.clear();
    std::string buffer = c.name;
    HDIB out = (HDIB)1;
    BOOL ok = FMT_LoadFile(&buffer[0], &out);
    EXPECT_EQ(c.result ? 1 : 0, ok) << c.what;
    EXPECT_EQ(c.name, buffer) << c.what << ": the caller's buffer is unchanged";
    EXPECT_EQ(c.name, s_seenName) << c.what << ": the reader gets the name as given";
    EXPECT_EQ(c.name.substr(0, 127), s_seenRecordName) << c.what;
    EXPECT_EQ(c.show != 0, s_popupUp) << c.what;
    EXPECT_EQ(nullptr, DIS_GetWindow()) << c.what << ": popup closed afterwards";
    EXPECT_EQ(nullptr, DIS_Info.file) << c.what;
    EXPECT_EQ(c.result ? 0u : 1u, rec.boxes.size()) << c.what;
  }
}

/* A reader that fails without a word: the road of every load says once that the file could
   not be read. A reader's own message, a question the user answered or a dialog the user
   closed is all the user hears. */
static int s_readerSays;   /* 0 nothing, 1 its own message, 2 a question, 3 a dialog it notes */
static BOOL QuietOrTalkingReader(LPCSTR, HDIB *out)
{
  *out = NULL;
  if (s_readerSays == 1)
    FMT_ReportError(IDS_FMT_E_DAMAGED, FMT_GetLoadType());
  else if (s_readerSays == 2)
    FMT_AskContinue(IDS_FMT_CONTINUE_LOAD);
  else if (s_readerSays == 3)
    MSG_NoteTold();
  return FALSE;
}

TEST(CurrentTypes, FailureWithoutAWordIsReportedOnce)
{
  TableGuard guard;
  qvt::Recorder rec(ZRK_ERR_SetErrorMethod);
  int t = FMT_AddType(FTK_IMAGE, "QTR", "QTR- test", QuietOrTalkingReader, FMT_NoSaver,
                      FMT_ValidateBuiltin, NULL, NULL, 901);
  FMT_SetLoadType(t);
  DIS_SetShowFlag(0);
  static const struct {
    int says;
    const char *boxes;
  } cases[] = {
    {0, "Cannot read QTR file, unknown error"},
    {1, "Damaged QTR file"},
    {2, "Possible errors encountered while reading\nfile, Continue loading this file?"},
    {3, ""},
  };
  for (const auto &c : cases) {
    rec.clear();
    s_readerSays = c.says;
    std::string name = "C:\\pics\\q.qtr";
    HDIB out = NULL;
    EXPECT_FALSE(FMT_LoadFile(&name[0], &out)) << c.says;
    std::string seen;
    for (const auto &b : rec.boxes)
      seen += (seen.empty() ? "" : " | ") + b.text;
    EXPECT_EQ(c.boxes, seen) << "reader says " << c.says;
  }

  /* through "All files" the message names the type found, not the "*" of the entry */
  FMT_SetLoadType(FMT_TypeIndexAuto);
  rec.clear();
  s_readerSays = 0;
  std::string name = "C:\\pics\\q.qtr";
  HDIB out = NULL;
  EXPECT_FALSE(FMT_LoadFile(&name[0], &out));
  ASSERT_EQ(1u, rec.boxes.size());
  EXPECT_EQ("Cannot read QTR file, unknown error", rec.boxes[0].text);
}

TEST(CurrentTypes, SaveRoadPassesTheWordsAndGivesOne)
{
  TableGuard guard;
  int t = FMT_AddType(FTK_IMAGE, "TST", "TST- test", TestReader, TestWriter, FMT_ValidateBuiltin,
                      NULL, NULL, 900);
  FMT_SetSaveType(NULL, t);
  EXPECT_EQ(t, FMT_GetSaveType());
  static const struct {
    int writer;
    WORD colour, compressed, bits;
    BOOL expect;
  } cases[] = {
    {5, 1, 0, 24, 1},
    {1, 0, 1, 8, 1},
    {0, 1, 1, 4, 0},
    {-1, 1, 0, 32, 1},
  };
  char name[] = "C:\\out.tst";
  for (const auto &c : cases) {
    s_writerResult = c.writer;
    EXPECT_EQ(c.expect, FMT_SaveFile(name, NULL, c.colour, c.compressed, c.bits)) << "writer gave " << c.writer;
    EXPECT_EQ(c.colour, s_seenWords[0]);
    EXPECT_EQ(c.compressed, s_seenWords[1]);
    EXPECT_EQ(c.bits, s_seenWords[2]);
  }
}

}  // namespace
