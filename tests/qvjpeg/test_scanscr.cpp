/* Scan scripts: the grammar as a table of texts, and the six built-in scripts. */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "scanscr.h"
#include "qvt_support.h"

namespace {

// On failure recs stays empty even if the parser had already appended records, because Parse
// copies them only after success.
struct Parsed {
  bool ok;
  std::vector<SCANREC> recs;
};

Parsed Parse(const std::string &text)
{
  SCANREC *r = NULL;
  // An odd starting value, so the failure branch can tell a count that was never written from one
  // that was set to zero.
  int n = -7;
  Parsed p;
  p.ok = ParseScanScript(text.data(), (int)text.size(), &r, &n) != 0;
  if (p.ok) {
    // A text that holds no scans succeeds with a count of zero; the copy is skipped and recs stays
    // empty.
    if (n > 0)
      p.recs.assign(r, r + n);
  } else {
    EXPECT_EQ(-7, n) << "the count is set only on success";
  }
  // Runs on both paths, since a failed parse can still hand back the records it appended before
  // the error.
  SCR_FreeRecords(r);
  return p;
}

std::string Show(const std::vector<SCANREC> &v)
{
  std::string s;
  // Five 32-bit values of at most 11 characters each, plus four commas, two brackets and the
  // terminator, come to 62 bytes, so no record is cut short.
  char b[64];
  for (const SCANREC &r : v) {
    snprintf(b, sizeof(b), "(%ld,%ld,%ld,%ld,%ld)", r.component, r.Ss, r.Se, r.Ah, r.Al);
    s += b;
  }
  return s;
}

}  // namespace

TEST(ScanScript, Grammar)
{
  // A list of two or three components gives component 3, while a single one keeps its own index:
  // "0 1" gives 3 and "2" gives 2.
  static const struct {
    const char *text;
    bool ok;
    const char *records;
  } cases[] = {
    {"0,1,2 :  0-0 , 0,0;", true, "(3,0,0,0,0)"},
    {"0     :  1-63, 0,2;", true, "(0,1,63,0,2)"},
    /* two components separated only by a blank */
    {"0 1: 0-0, 0, 0;", true, "(3,0,0,0,0)"},
    {"2:1-63,0,0;", true, "(2,1,63,0,0)"},
    /* Al followed directly by the end of the text */
    {"1: 1-63, 0,0", true, "(1,1,63,0,0)"},
    /* comments, blank lines, CR LF, any plain separator */
    {"# header\r\n\r\n0:0-0,0,0; # dc\r\n1 : 1 x 63 / 0 _ 0 ;\r\n# end", true,
     "(0,0,0,0,0)(1,1,63,0,0)"},
    /* the text ends at a byte 26 */
    {"0:1-63,0,0;\x1a" "garbage", true, "(0,1,63,0,0)"},
    {"", true, ""},
    {"   \n# nothing\n", true, ""},
    /* four components */
    {"0,1,2,3 : 0-0,0,0;", false, ""},
    /* no colon after the list */
    {"0,1,2 ; 0-0,0,0;", false, ""},
    {"0,1", false, ""},
    /* Ss, Se and Ah need a plain separator */
    {"0: 1;63,0,0;", false, ""},
    {"0: 1-63:0,0;", false, ""},
    /* something other than ";" after Al */
    {"0: 1-63,0,0:", false, ""},
    {"0: 1-63,0,0 1: 1-63,0,0;", false, ""},
    /* a missing number */
    {"0: -63,0,0;", false, ""},
    {": 0-0,0,0;", false, ""},
    {"0: 1-63,0;", false, ""},
  };
  for (const auto &c : cases) {
    Parsed p = Parse(c.text);
    EXPECT_EQ(c.ok, p.ok) << "text \"" << c.text << "\"";
    if (c.ok) {
      EXPECT_EQ(c.records, Show(p.recs)) << "text \"" << c.text << "\"";
    }
  }
}

TEST(ScanScript, SyntaxErrorKeepsWhatWasAppended)
{
  // The third script names four components and is refused, after the first two have been stored.
  std::string text = "0:0-0,0,0;\n1:1-63,0,0;\n0,1,2,0:0-0,0,0;";
  SCANREC *r = NULL;
  int n = -1;
  EXPECT_FALSE(ParseScanScript(text.data(), (int)text.size(), &r, &n));
  ASSERT_TRUE(r != NULL);
  // The two is written out because a failed parse leaves n at -1, so n cannot serve as the length
  // here.
  EXPECT_EQ("(0,0,0,0,0)(1,1,63,0,0)", Show(std::vector<SCANREC>(r, r + 2)));
  EXPECT_EQ(-1, n);
  SCR_FreeRecords(r);
}

TEST(ScanScript, BoundedByItsLength)
{
  /* the last byte of the text sits before an inaccessible page */
  qvt::Guarded g("0:1-63,0,0;1:1-63,0,");
  SCANREC *r = NULL;
  int n = 0;
  // This text stops where Al is expected, so the search for a number runs up to the last byte; one
  // read further would fault. The second text ends on the digit of Al.
  EXPECT_FALSE(ParseScanScript((const char *)g.data(), (int)g.size(), &r, &n));
  SCR_FreeRecords(r);
  qvt::Guarded g2("0:1-63,0,0;1:1-63,0,1");
  EXPECT_TRUE(ParseScanScript((const char *)g2.data(), (int)g2.size(), &r, &n));
  EXPECT_EQ(2, n);
  SCR_FreeRecords(r);
}

TEST(ScanScript, BuiltInScripts)
{
  // 143 and 144 hold the same six scans in a different order. 145 splits the last pass of
  // component 0 into 1-30 and 31-63. Each later pass over that component takes the previous Al as
  // its Ah: 0,2 then 2,1 then 1,0.
  static const struct {
    int id;
    const char *records;
  } cases[] = {
    {143, "(3,0,0,0,0)(0,1,63,0,2)(0,1,63,2,1)(0,1,63,1,0)(1,1,63,0,0)(2,1,63,0,0)"},
    {144, "(3,0,0,0,0)(1,1,63,0,0)(2,1,63,0,0)(0,1,63,0,2)(0,1,63,2,1)(0,1,63,1,0)"},
    {145, "(3,0,0,0,0)(1,1,63,0,0)(2,1,63,0,0)(0,1,63,0,2)(0,1,63,2,1)(0,1,30,1,0)(0,31,63,1,0)"},
    {146, "(3,0,0,0,0)"},
    {147, "(3,0,0,0,0)(0,1,2,0,0)(1,1,2,0,0)(2,1,2,0,0)"},
    {148, "(3,0,0,0,0)(0,1,2,0,0)(1,1,2,0,0)(2,1,2,0,0)(0,3,14,0,2)(1,3,14,0,2)(2,3,14,0,2)"},
  };
  for (const auto &c : cases) {
    int size = 0;
    const char *text = LoadScriptFromRes(GetModuleHandleA(NULL), c.id, &size);
    ASSERT_TRUE(text != NULL) << "resource " << c.id;
    EXPECT_GT(size, 0);
    Parsed p = Parse(std::string(text, size));
    EXPECT_TRUE(p.ok) << "resource " << c.id;
    EXPECT_EQ(c.records, Show(p.recs)) << "resource " << c.id;
  }
  // Starts at a nonzero value, so the zero checked below must have been written by the failed
  // lookup.
  int size = 5;
  EXPECT_EQ(NULL, LoadScriptFromRes(GetModuleHandleA(NULL), 149, &size));
  EXPECT_EQ(0, size);
}

TEST(ScanScript, File)
{
  qvt::TempDir dir;
  std::string path = dir.file("scan.txt");
  ASSERT_TRUE(qvt::WriteFileBytes(path, "0,1,2: 0-0,0,0;  # dc\r\n0: 1-63,0,0;  # y"));
  SCANREC *r = NULL;
  int n = 0;
  EXPECT_TRUE(ParseScanScriptFile(path.c_str(), &r, &n));
  EXPECT_EQ("(3,0,0,0,0)(0,1,63,0,0)", Show(std::vector<SCANREC>(r, r + n)));
  SCR_FreeRecords(r);
  // r still holds the address freed above, so the NULL check that follows shows that a missing
  // file resets it.
  EXPECT_FALSE(ParseScanScriptFile(dir.file("missing.txt").c_str(), &r, &n));
  EXPECT_TRUE(r == NULL);
}
