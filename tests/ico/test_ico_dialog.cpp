/* The real "Icon Types/Sizes" dialog under the display: the modal driver finds it while it
   runs, reads what it shows (caption, lines, selection, check box) and answers for the user. */
#include "ico_test.h"
#include "qvt_modal.h"

using namespace icot;

namespace {

// A copy of what the dialog showed, taken while it was open because its windows are gone when the
// test checks it. The selection starts at -2 to stay distinct from LB_ERR (-1), which a list
// without a selection reports.
struct Seen {
  bool found = false;
  std::string caption, checkText;
  std::vector<std::string> lines;
  int selection = -2;
  bool checked = false, enabled = false;
};

/* What the driver does once it has the dialog */
struct Answer {
  int select = -1;        /* line to select first; -1 keeps the preselection */
  int check = -1;         /* 0 or 1 sets the check box */
  int button = IDOK;
};

// Carries the result from the driver's callback to the test; RunDialog resets it, so `found` stays
// false if the dialog never appeared.
Seen g_seen;

/* Reads what the dialog shows and answers it */
void ReadAndAnswer(HWND d, const Answer &a)
{
  g_seen.found = true;
  char text[128];
  GetWindowTextA(d, text, sizeof(text));
  g_seen.caption = text;
  HWND list = GetDlgItem(d, IDC_ICO_LIST);
  int n = (int)SendMessageA(list, LB_GETCOUNT, 0, 0);
  for (int i = 0; i < n; i++) {
    // LB_GETTEXT copies without a limit, so a line over 63 characters is not fetched. It is
    // recorded as an empty string, which keeps the later lines at their own indexes.
    char line[64] = "";
    if (SendMessageA(list, LB_GETTEXTLEN, i, 0) < (LRESULT)sizeof(line))
      SendMessageA(list, LB_GETTEXT, i, (LPARAM)line);
    g_seen.lines.push_back(line);
  }
  // Everything is read before the answer changes it, so this is the dialog's own preselection and
  // not a.select.
  g_seen.selection = (int)SendMessageA(list, LB_GETCURSEL, 0, 0);
  HWND box = GetDlgItem(d, IDC_ICO_MASK);
  g_seen.checked = IsDlgButtonChecked(d, IDC_ICO_MASK) == BST_CHECKED;
  g_seen.enabled = IsWindowEnabled(box) != 0;
  GetWindowTextA(box, text, sizeof(text));
  g_seen.checkText = text;
  // Neither LB_SETCURSEL nor CheckDlgButton notifies the dialog, so these changes count only
  // through what it reads from the controls later.
  if (a.select >= 0)
    SendMessageA(list, LB_SETCURSEL, a.select, 0);
  if (a.check >= 0)
    CheckDlgButton(d, IDC_ICO_MASK, a.check ? BST_CHECKED : BST_UNCHECKED);
  // Sent last, as the dialog may end on it; the message has the form of a real button click.
  SendMessageA(d, WM_COMMAND, MAKEWPARAM(a.button, BN_CLICKED), (LPARAM)GetDlgItem(d, a.button));
}

/* The dialog as the reader shows it, answered by the modal driver */
int RunDialog(int mode, BOOL *flag, int countOrCode, const ICOENTRY *entries, const Answer &a)
{
  g_seen = Seen();
  qvt::ModalDriver driver("the Icon Types/Sizes dialog's driver");
  driver.Answer("", [&a](HWND d) { ReadAndAnswer(d, a); });
  return (int)driver.Run([&] { return (INT_PTR)ICO_ChooseEntry(NULL, mode, flag, countOrCode, entries); });
}

// Reads only the directory of a fixture. A nonzero result from the reader gives an empty vector,
// which the callers catch by asserting the entry count.
std::vector<ICOENTRY> Directory(const std::string &file)
{
  std::string bytes = qvt::ReadFileBytes(file);
  FMTCURSOR in;
  FMT_CurInit(&in, bytes.data(), bytes.size());
  ICOENTRY *e = NULL;
  int n = 0;
  std::vector<ICOENTRY> v;
  if (ICO_ReadDirectory(&in, &e, &n) == 0)
    v.assign(e, e + n);
  // The entries were copied into the vector above; `e` starts as NULL, so freeing it is harmless
  // if nothing was allocated.
  free(e);
  return v;
}

TEST(IcoDialog, ReadMode)
{
  std::vector<ICOENTRY> entries = Directory(qvt::FixturePath("im_pick.ico"));
  ASSERT_EQ(3u, entries.size());
  BOOL flag = TRUE;
  Answer a;
  // Clears a box that starts checked, so the flag going from TRUE to FALSE shows that OK wrote it
  // back.
  a.check = 0;
  int r = RunDialog(0, &flag, 3, entries.data(), a);
  ASSERT_TRUE(g_seen.found) << "the dialog did not show within the wait";
  EXPECT_EQ("Icon Types/Sizes", g_seen.caption);
  EXPECT_EQ((std::vector<std::string>{"16 x 16 Monochrome", "32 x 32 16-Color", "32 x 32 256-Color"}),
            g_seen.lines);
  // Entries 1 and 2 are both 32 wide, so the tie goes to the earlier one.
  EXPECT_EQ(1, g_seen.selection) << "the first widest 16- or 256-colour entry";
  EXPECT_TRUE(g_seen.checked);
  EXPECT_TRUE(g_seen.enabled);
  EXPECT_EQ("Load icon mask to create 32-bit image", g_seen.checkText);
  EXPECT_EQ(1, r);
  EXPECT_FALSE(flag) << "OK takes the check box";
}

/* A line left out for its colour count: the line chosen still names its own entry */
TEST(IcoDialog, ReadModeLinesMapToEntries)
{
  // Catches the message raised for the entry that is left out, so the test can check it below.
  qvt::Recorder rec(ZRK_ERR_SetErrorMethod);
  std::vector<ICOENTRY> entries = Directory(qvt::FixturePath("im_pick.ico"));
  ASSERT_EQ(3u, entries.size());
  entries[0].colours = 7;
  BOOL flag = TRUE;
  Answer a;
  a.select = 1;
  int r = RunDialog(0, &flag, 3, entries.data(), a);
  ASSERT_TRUE(g_seen.found);
  EXPECT_EQ((std::vector<std::string>{"32 x 32 16-Color", "32 x 32 256-Color"}), g_seen.lines);
  EXPECT_EQ(0, g_seen.selection);
  EXPECT_EQ(2, r) << "the second line is the third entry";
  EXPECT_TRUE(flag);
  EXPECT_EQ("Unsupported ICO format", rec.last());
}

TEST(IcoDialog, WriteMode)
{
  static const struct {
    const char *what;
    int code;
    BOOL flag;
    Answer answer;
    int selection, result;
    BOOL flagAfter;
  } cases[] = {
    {"32 x 32 4-bit, another line chosen", 0x22, FALSE, {7, -1, IDOK}, 4, 7, FALSE},
    {"100 wide 8-bit", 0x40, FALSE, {-1, -1, IDOK}, 0, 0, FALSE},
    {"32-bit, box cleared", 0x02, TRUE, {-1, 0, IDOK}, 0, 0, FALSE},
    {"32-bit, cancelled", 0x02, TRUE, {3, 0, IDCANCEL}, 0, -1, TRUE},
  };
  // The list must hold the whole size table in its order, which lets a chosen line be compared
  // directly with the result.
  std::vector<std::string> table;
  for (int i = 0; i < ICO_SIZE_COUNT; i++)
    table.push_back(ICO_SizeTable[i].text);
  for (const auto &c : cases) {
    BOOL flag = c.flag;
    int r = RunDialog(1, &flag, c.code, NULL, c.answer);
    ASSERT_TRUE(g_seen.found) << c.what;
    EXPECT_EQ("Icon Types/Sizes", g_seen.caption) << c.what;
    EXPECT_EQ(table, g_seen.lines) << c.what;
    EXPECT_EQ(c.selection, g_seen.selection) << c.what;
    EXPECT_EQ("Use alpha channel to create icon mask", g_seen.checkText) << c.what;
    EXPECT_EQ(c.flag != 0, g_seen.checked) << c.what;
    // The incoming flag decides both states: FALSE gives a cleared and disabled box, TRUE a
    // checked and usable one.
    EXPECT_EQ(c.flag != 0, g_seen.enabled) << c.what << ": usable only with an alpha channel";
    EXPECT_EQ(c.result, r) << c.what;
    EXPECT_EQ(c.flagAfter, flag) << c.what;
  }
}

}  // namespace
