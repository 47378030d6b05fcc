/* The Compression Options sheet: its rules as functions, the pages by target, and the real
   sheet under the display (what it shows, what OK writes, what Cancel leaves alone, the
   password that must be verified). */
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>
#include "jpgopts.h"
#include "qvjres.h"
#include "qvmfc.h"
#include "cfg.h"
#include "modal.h"

using namespace qvjt;

// Tests the options from plain rules up to the whole sheet. The first tests call the rule
// functions directly with tables. The fixture then stores a known set of settings, opens the sheet
// on a zeroed context and drives it by a list of steps; the tests compare what the controls
// showed, what the context holds afterwards and what was stored. Each run must find the sheet
// before other steps use its handle, and values are copied out of the controls while the sheet is
// still open.
TEST(Options, PresetRows)
{
  static const struct {
    int row, lum, chrom, sub;
  } cases[] = {
    {0, 8, 10, 0}, {3, 16, 18, 1}, {7, 24, 28, 2}, {10, 34, 38, 2}, {19, 90, 90, 2},
    {25, 90, 90, 2}, {-1, 8, 10, 0},
  };
  for (const auto &c : cases) {
    const JPG_PRESET *p = JPG_PresetRow(c.row);
    EXPECT_EQ(c.lum, p->luminance) << "row " << c.row;
    EXPECT_EQ(c.chrom, p->chrominance) << "row " << c.row;
    EXPECT_EQ(c.sub, p->subsample) << "row " << c.row;
  }
}

TEST(Options, ClampRules)
{
  static const struct {
    long typed;
    int value;
    bool corrected;
  } quality[] = {
    {0, 1, true}, {1, 1, false}, {30, 30, false}, {255, 255, false}, {256, 255, true},
    {300, 255, true}, {-1, 255, true}, {-300, 255, true},
  };
  for (const auto &c : quality) {
    // Starts as neither TRUE nor FALSE, so the rows that need no correction also prove that the
    // flag is cleared.
    BOOL corrected = -1;
    EXPECT_EQ(c.value, JPG_ClampQuality(c.typed, &corrected)) << "typed " << c.typed;
    EXPECT_EQ(c.corrected, corrected != 0) << "typed " << c.typed;
  }
  // The two starts have separate ranges and fallbacks. A slider row from 0 to 19 is kept and
  // others become 10; a script level from 1 to 3 is kept and others become 1. So a stored 4 is a
  // good row but gives level 1.
  static const struct {
    DWORD stored;
    int slider, level;
  } starts[] = {{0, 0, 1}, {1, 1, 1}, {3, 3, 3}, {4, 4, 1}, {19, 19, 1}, {20, 10, 1},
                {25, 10, 1}, {0xFFFFFFFF, 10, 1}};
  for (const auto &c : starts) {
    EXPECT_EQ(c.slider, JPG_SliderStart(c.stored)) << "stored " << c.stored;
    EXPECT_EQ(c.level, JPG_ScriptLevelStart(c.stored)) << "stored " << c.stored;
  }
  // Bit 0 is the flip and the bits above it are the rotation. Rotation 2 on a value of 1 gives 2 *
  // 2 + 1 = 5, keeping the flip; rotation 3 on 6 gives 6, as the old rotation is replaced and not
  // added.
  EXPECT_EQ(5u, JPG_WithRotation(1, 2));
  EXPECT_EQ(6u, JPG_WithRotation(6, 3));
  EXPECT_EQ(2u, JPG_WithRotation(3, 1) & ~1u);
  // The flip changes bit 0 alone: 6 becomes 7, 5 becomes 4, and the rotation stays.
  EXPECT_EQ(7u, JPG_WithFlip(6, TRUE));
  EXPECT_EQ(4u, JPG_WithFlip(5, FALSE));
}

TEST(Options, PagesByTarget)
{
  // The optimize and comment pages appear for all these types. The JPEG page comes with the two
  // JPEG types or with a re-save of KVX2, the password page with KVX2 alone.
  const int O = JPG_PAGE_OPTIMIZE, J = JPG_PAGE_JPEG, P = JPG_PAGE_PASSWORD, C = JPG_PAGE_COMMENT;
  static const struct {
    LONG type;
    BOOL resave;
    int pages;
  } cases[] = {
    {JPG_TYPE_KVX2, FALSE, O | P | C}, {JPG_TYPE_JPEG, FALSE, O | J | C},
    {JPG_TYPE_PJPEG, FALSE, O | J | C}, {JPG_TYPE_KVX2, TRUE, O | J | P | C},
    {JPG_TYPE_JPEG, TRUE, O | J | C}, {JPG_TYPE_NONE, FALSE, O | C}, {JPG_TYPE_KVXJ, FALSE, O | C},
  };
  for (const auto &c : cases)
    EXPECT_EQ(c.pages, JPG_OptionPages(c.type, c.resave)) << "type " << c.type << " re-save " << c.resave;
}

namespace {

// Must name the same key the CFG functions use for this section, because Stored reads the registry
// directly while the tests write through CFG.
const char kKey[] = "Software\\MorvaneImaging\\Quorvale\\JPEG";

/* The stored settings as name -> raw text ("<protected>" for a password stored protected,
   "<dword>" for anything that is not text) */
std::map<std::string, std::string> Stored()
{
  std::map<std::string, std::string> m;
  HKEY k;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &k) != ERROR_SUCCESS)
    return m;
  for (DWORD i = 0;; i++) {
    char name[64];
    BYTE data[4096];
    // RegEnumValueA overwrites both sizes, so they are set anew for each value. One byte of data
    // is held back for the terminator added below, since registry text need not carry its own.
    DWORD n = sizeof(name), size = sizeof(data) - 1, type;
    // Running out of values ends the loop, and so does any other error, such as a value too big
    // for the buffer.
    if (RegEnumValueA(k, i, name, &n, NULL, &type, data, &size) != ERROR_SUCCESS)
      break;
    data[size] = 0;
    // Values of other types all get the same word, so comparing two maps shows that such a value
    // exists, not whether its content changed.
    m[name] = type != REG_SZ ? "<dword>" : (const char *)data;
  }
  RegCloseKey(k);
  return m;
}

void Store(const char *name, const char *text)
{
  CFG_SetString(HKEY_CURRENT_USER, "Quorvale", "JPEG", name, text);
}

// Gives each test the same stored settings and a context of its own, and offers steps to find,
// page through and close the sheet. The steps keep a pointer to the fixture, which outlives them
// because Run returns only after the sheet has closed.
class Sheet : public testing::Test {
protected:
  JPG_CONTEXT *ctx;
  // Filled by the FindSheet step; Page, Tabs, Select and Press all send to it. AskPassword keeps
  // its dialog's handle here too.
  HWND sheet = NULL;
  void SetUp() override
  {
    // Empties the section first, so values left by an earlier run cannot mix with those below.
    CFG_DeleteSection(HKEY_CURRENT_USER, "Quorvale", "JPEG");
    /* every setting present, so a run writes nothing by falling back */
    static const char *values[][2] = {
      {"CHROMINANCE", "36"}, {"LUMINANCE", "30"}, {"SUBSAMPLE", "2"}, {"WANTPASSWORD", "0"},
      {"OPTIMUMCHOICE", "0"}, {"SCRIPTLEVEL", "1"}, {"WANTJPROG", "0"},
      {"COMMENTFIELD", "Compression by Morvane Imaging Corp."}, {"BATCHSESSION", "0"},
      {"COMMENTFLAGS", "1"}, {"OPTIMIZEJPEG", "0"}, {"ORIENTATION", "0"},
    };
    for (auto &v : values)
      Store(v[0], v[1]);
    CFG_SetSecret(HKEY_CURRENT_USER, "Quorvale", "JPEG", "PASSWORD", "");
    // Zeroed, so the tests need to set only the type and the few fields they are about. TearDown
    // frees it.
    ctx = (JPG_CONTEXT *)calloc(1, sizeof(JPG_CONTEXT));
  }
  void TearDown() override
  {
    free(ctx);
    CFG_DeleteSection(HKEY_CURRENT_USER, "Quorvale", "JPEG");
  }

  Step FindSheet()
  {
    return [this] { return (sheet = FindCaption("Compression Options")) != NULL; };
  }
  // Asks the sheet each time, since the answer changes with the selected tab; a handle kept from
  // an earlier step may belong to another page.
  HWND Page() const { return (HWND)SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0); }
  std::vector<std::string> Tabs() const { return qvjt::SheetTabs(sheet); }
  // The index counts the tabs shown for the current type, so 1 is the JPEG page for a JPEG save
  // and the password page for KVX2. The message is posted, so the new page is there for the next
  // step and not within this one.
  Step Select(int index)
  {
    return [this, index] {
      PostMessageA(sheet, PSM_SETCURSEL, index, 0);
      return true;
    };
  }
  // Posted as well, so the step is over before the sheet handles the button and perhaps closes or
  // puts up an error box.
  Step Press(int button)
  {
    return [this, button] {
      PostMessageA(sheet, PSM_PRESSBUTTON, button, 0);
      return true;
    };
  }
  // Returns what JPG_ShowOptions returned: true after OK, false after Cancel. The check on done
  // catches a sheet that closed before its last steps ran.
  BOOL Run(const std::vector<Step> &steps)
  {
    bool done = false;
    BOOL r = (BOOL)RunModal([&] { return (INT_PTR)JPG_ShowOptions(ctx); }, steps, &done);
    EXPECT_TRUE(done) << "not every step ran";
    return r;
  }
};

}  // namespace

TEST_F(Sheet, PagesShownByTarget)
{
  static const struct {
    LONG type;
    DWORD resave;
    std::vector<std::string> tabs;
  } cases[] = {
    {JPG_TYPE_KVX2, 0, {"Compression Options", "Password Protect", "Comment"}},
    {JPG_TYPE_JPEG, 0, {"Compression Options", "JPEG Options", "Comment"}},
    {JPG_TYPE_KVX2, 1, {"Compression Options", "JPEG Options", "Password Protect", "Comment"}},
  };
  for (const auto &c : cases) {
    ctx->type = c.type;
    ctx->resave = c.resave;
    std::vector<std::string> tabs;
    BOOL r = Run({FindSheet(), [&] {
                    // The tab names can be read only while the sheet exists, so they are copied
                    // before Cancel.
                    tabs = Tabs();
                    return true;
                  },
                  Press(PSBTN_CANCEL)});
    EXPECT_FALSE(r);
    EXPECT_EQ(c.tabs, tabs) << "type " << c.type << " re-save " << c.resave;
  }
}

TEST_F(Sheet, OpensFromTheStoredSettings)
{
  // A row outside the range, next to a luminance that differs from the fallback row's preset. Row
  // 10 would give 34, yet the sheet must show the stored 44: opening does not apply a preset.
  Store("OPTIMUMCHOICE", "25");
  Store("LUMINANCE", "44");
  Store("SUBSAMPLE", "1");
  Store("WANTJPROG", "1");
  Store("SCRIPTLEVEL", "3");
  Store("ORIENTATION", "5");
  ctx->type = JPG_TYPE_JPEG;
  ctx->resave = 1;
  // The starting values are the opposite of what is expected, so a step that did not run makes the
  // checks fail.
  int slider = -1, lumSpin = -1;
  std::string position, advancedText, lumText;
  bool lumVisible = true, sub211 = false;
  bool progressive = false, scan5 = false, scansEnabled = false, rot180 = false, flip = false;
  bool orientEnabled = false;
  BOOL r = Run({FindSheet(),
                [&] {
                  HWND p = Page();
                  slider = (int)SendDlgItemMessageA(p, IDC_QVJ_SLIDER, TBM_GETPOS, 0, 0);
                  position = ItemText(p, IDC_QVJ_POSITION);
                  advancedText = ItemText(p, IDC_QVJ_ADVANCED);
                  lumVisible = IsWindowVisible(GetDlgItem(p, IDC_QVJ_LUMINANCE)) != 0;
                  // The low word is the position; the high word of this message reports an error.
                  lumSpin = (int)LOWORD(SendDlgItemMessageA(p, IDC_QVJ_LUMSPIN, UDM_GETPOS, 0, 0));
                  lumText = ItemText(p, IDC_QVJ_LUMINANCE);
                  sub211 = IsDlgButtonChecked(p, IDC_QVJ_SUB211) == BST_CHECKED;
                  return true;
                },
                Select(1),
                [&] {
                  HWND p = Page();
                  progressive = IsDlgButtonChecked(p, IDC_QVJ_PROGRESSIVE) == BST_CHECKED;
                  scan5 = IsDlgButtonChecked(p, IDC_QVJ_SCAN5) == BST_CHECKED;
                  scansEnabled = IsWindowEnabled(GetDlgItem(p, IDC_QVJ_SCAN3)) != 0;
                  rot180 = IsDlgButtonChecked(p, IDC_QVJ_ROT180) == BST_CHECKED;
                  flip = IsDlgButtonChecked(p, IDC_QVJ_FLIP) == BST_CHECKED;
                  orientEnabled = IsWindowEnabled(GetDlgItem(p, IDC_QVJ_ROT90)) != 0;
                  return true;
                },
                Press(PSBTN_CANCEL)});
  EXPECT_FALSE(r);
  EXPECT_EQ(10, slider) << "a stored row outside 0 to 19 starts at 10";
  // The slider counts from 0 and the label from 1.
  EXPECT_EQ("11", position);
  EXPECT_EQ("Advanced >>", advancedText);
  // The quality field is hidden until Advanced is pressed, but it is already filled, as the next
  // two checks show.
  EXPECT_FALSE(lumVisible);
  EXPECT_EQ(44, lumSpin);
  EXPECT_EQ("44", lumText);
  EXPECT_TRUE(sub211);
  EXPECT_TRUE(progressive);
  // Level 3 selects the choice with 5 scans; in the OK test below, the one with 4 scans is stored
  // as level 2.
  EXPECT_TRUE(scan5);
  EXPECT_TRUE(scansEnabled);
  // The stored 5 is 2 * 2 + 1: rotation step 2, which is 180 degrees, and the flip.
  EXPECT_TRUE(rot180);
  EXPECT_TRUE(flip);
  EXPECT_TRUE(orientEnabled);
  // The context's type changes although the sheet was cancelled.
  EXPECT_EQ(JPG_TYPE_PJPEG, ctx->type) << "WANTJPROG makes a JPEG save progressive";
}

TEST_F(Sheet, QualityControls)
{
  ctx->type = JPG_TYPE_JPEG;
  std::string advancedText, after300, after0, chromAfter;
  bool lumVisible = false, focusBack = false;
  std::string position;
  int lumSpin = 0, chromSpin = 0;
  bool sub111 = false;
  BOOL r = Run({FindSheet(),
                [&] {
                  // A step of its own, because the luminance field must be visible before the next
                  // step can give it the focus.
                  Click(Page(), IDC_QVJ_ADVANCED);
                  return true;
                },
                [&] {
                  HWND p = Page();
                  advancedText = ItemText(p, IDC_QVJ_ADVANCED);
                  lumVisible = IsWindowVisible(GetDlgItem(p, IDC_QVJ_LUMINANCE)) != 0;
                  SetFocus(GetDlgItem(p, IDC_QVJ_LUMINANCE));
                  TypeAndLeave(p, IDC_QVJ_LUMINANCE, "300");
                  // Moves the focus away on purpose; otherwise finding it on the luminance field
                  // in the next step would prove nothing.
                  SetFocus(GetDlgItem(p, IDC_QVJ_SLIDER));
                  return true;
                },
                [&] {
                  HWND p = Page();
                  // Read one step later, when the sheet has had time to correct the text and take
                  // the focus back.
                  after300 = ItemText(p, IDC_QVJ_LUMINANCE);
                  focusBack = GetFocus() == GetDlgItem(p, IDC_QVJ_LUMINANCE);
                  TypeAndLeave(p, IDC_QVJ_LUMINANCE, "0");
                  return true;
                },
                [&] {
                  HWND p = Page();
                  after0 = ItemText(p, IDC_QVJ_LUMINANCE);
                  /* the slider to row 2: its preset fills the qualities */
                  HWND slider = GetDlgItem(p, IDC_QVJ_SLIDER);
                  // TBM_SETPOS does not tell the parent that the slider moved, so the scroll
                  // message a user's drag would end with is posted by hand. Without it the preset
                  // would not be applied.
                  SendMessageA(slider, TBM_SETPOS, TRUE, 2);
                  PostMessageA(p, WM_HSCROLL, MAKEWPARAM(TB_ENDTRACK, 0), (LPARAM)slider);
                  return true;
                },
                [&] {
                  HWND p = Page();
                  position = ItemText(p, IDC_QVJ_POSITION);
                  lumSpin = (int)LOWORD(SendDlgItemMessageA(p, IDC_QVJ_LUMSPIN, UDM_GETPOS, 0, 0));
                  chromSpin = (int)LOWORD(SendDlgItemMessageA(p, IDC_QVJ_CHROMSPIN, UDM_GETPOS, 0, 0));
                  sub111 = IsDlgButtonChecked(p, IDC_QVJ_SUB111) == BST_CHECKED;
                  /* a chrominance typed and never left is still clamped */
                  SetDlgItemTextA(p, IDC_QVJ_CHROMINANCE, "-5");
                  return true;
                },
                Press(PSBTN_OK)});
  EXPECT_TRUE(r);
  EXPECT_EQ("Advanced <<", advancedText);
  EXPECT_TRUE(lumVisible);
  EXPECT_EQ("255", after300);
  EXPECT_TRUE(focusBack) << "a corrected luminance keeps the focus";
  EXPECT_EQ("1", after0);
  // Row 2 is shown as 3, and its preset of 14, 16 and subsampling 0 replaces the luminance of 1
  // typed before.
  EXPECT_EQ("3", position);
  EXPECT_EQ(14, lumSpin);
  EXPECT_EQ(16, chromSpin);
  EXPECT_TRUE(sub111);
  EXPECT_EQ(2u, ctx->optimumChoice);
  EXPECT_EQ(14u, ctx->luminance);
  // The typed -5 becomes 255 by the rule for negative numbers and wins over the preset's 16, while
  // the choice stays at row 2.
  EXPECT_EQ(255u, ctx->chrominance);
  EXPECT_EQ(0u, ctx->subsample);
}

TEST_F(Sheet, OkWritesOnlyChangedSettingsCancelNothing)
{
  ctx->type = JPG_TYPE_JPEG;
  std::map<std::string, std::string> before;
  /* Cancel after changing things: nothing is written, the copies stay */
  BOOL r = Run({FindSheet(),
                [&] {
                  // Taken with the sheet open, so anything written while opening counts as before
                  // and the comparison is about Cancel alone.
                  before = Stored();
                  HWND p = Page();
                  HWND slider = GetDlgItem(p, IDC_QVJ_SLIDER);
                  SendMessageA(slider, TBM_SETPOS, TRUE, 5);
                  PostMessageA(p, WM_HSCROLL, MAKEWPARAM(TB_ENDTRACK, 0), (LPARAM)slider);
                  return true;
                },
                Select(1),
                [&] {
                  Click(Page(), IDC_QVJ_PROGRESSIVE);
                  return true;
                },
                Press(PSBTN_CANCEL)});
  EXPECT_FALSE(r);
  EXPECT_EQ(JPG_CANCELLED, ctx->status);
  EXPECT_EQ(before, Stored());
  // The context was zeroed, so 30 shows that opening loaded the stored value; the preset of row 5
  // chosen above did not get in.
  EXPECT_EQ(30u, ctx->luminance);
  EXPECT_EQ(0u, ctx->wantJProg);

  /* OK after changing the type and the scans: those two are written; a value changed
     behind the sheet's back meanwhile (CHROMINANCE) is left as it is */
  r = Run({FindSheet(),
           [&] {
             // The sheet has already loaded 36. OK compares with what it loaded, finds no change
             // by the user and writes nothing, so 99 survives in the store while the context keeps
             // 36.
             Store("CHROMINANCE", "99");
             return true;
           },
           Select(1),
           [&] {
             Click(Page(), IDC_QVJ_PROGRESSIVE);
             return true;
           },
           [&] {
             Click(Page(), IDC_QVJ_SCAN4);
             return true;
           },
           Press(PSBTN_OK)});
  EXPECT_TRUE(r);
  std::map<std::string, std::string> after = Stored();
  // Starts from the old settings and changes just three, so an extra write of another value would
  // show up as a difference.
  std::map<std::string, std::string> expect = before;
  expect["CHROMINANCE"] = "99";
  expect["WANTJPROG"] = "1";
  expect["SCRIPTLEVEL"] = "2";
  // The password is left out of this comparison; the password tests look at it through
  // CFG_GetSecret.
  after.erase("PASSWORD");
  expect.erase("PASSWORD");
  EXPECT_EQ(expect, after);
  EXPECT_EQ(1u, ctx->wantJProg);
  EXPECT_EQ(2u, ctx->scriptLevel);
  EXPECT_EQ(36u, ctx->chrominance);
}

TEST_F(Sheet, PasswordMustBeVerified)
{
  ctx->type = JPG_TYPE_KVX2;
  std::string box;
  bool stayed = false;
  BOOL r = Run({FindSheet(), Select(1),
                [&] {
                  HWND p = Page();
                  Click(p, IDC_QVJ_ENABLEPW);
                  SetDlgItemTextA(p, IDC_QVJ_PASSWORD, "abc");
                  // One letter differs, so the first OK must bring up the error box.
                  SetDlgItemTextA(p, IDC_QVJ_VERIFY, "abd");
                  return true;
                },
                Press(PSBTN_OK), AnswerBox("Error", &box),
                [&] {
                  // Waits until the box is closed. The sheet must then still be visible, and the
                  // corrected text goes into the same page.
                  if (FindCaption("Error"))
                    return false;
                  stayed = IsWindowVisible(sheet) != 0;
                  SetDlgItemTextA(Page(), IDC_QVJ_VERIFY, "abc");
                  return true;
                },
                Press(PSBTN_OK)});
  EXPECT_TRUE(r);
  EXPECT_EQ("Password does not match first entry.", box);
  EXPECT_TRUE(stayed) << "OK is refused while the two fields differ";
  EXPECT_STREQ("abc", ctx->password);
  EXPECT_EQ(1u, ctx->wantPassword);
  std::map<std::string, std::string> s = Stored();
  EXPECT_EQ("1", s["WANTPASSWORD"]);
  // Looks for the plain text in what was stored; reading it back through CFG_GetSecret below must
  // still give "abc".
  EXPECT_EQ(std::string::npos, s["PASSWORD"].find("abc")) << "stored protected";
  char pw[9] = "";
  // Holds the room in the buffer on entry, so it has to be set before the call.
  DWORD size = sizeof(pw);
  EXPECT_EQ(0, CFG_GetSecret(HKEY_CURRENT_USER, "Quorvale", "JPEG", "PASSWORD", pw, &size));
  EXPECT_STREQ("abc", pw);
}

TEST_F(Sheet, UnverifiedPasswordWithProtectionOffIsDropped)
{
  // A password already in the store, to tell apart dropping the new text from clearing the old
  // one.
  CFG_SetSecret(HKEY_CURRENT_USER, "Quorvale", "JPEG", "PASSWORD", "keep");
  ctx->type = JPG_TYPE_KVX2;
  BOOL r = Run({FindSheet(), Select(1),
                [&] {
                  HWND p = Page();
                  Click(p, IDC_QVJ_ENABLEPW);
                  // The verify field is not touched, so the two do not match. That would block OK
                  // while protection is on.
                  SetDlgItemTextA(p, IDC_QVJ_PASSWORD, "typo");
                  return true;
                },
                [&] {
                  // The second click turns protection off again. OK then goes through without an
                  // error box, and both the context and the store keep "keep".
                  Click(Page(), IDC_QVJ_ENABLEPW);
                  return true;
                },
                Press(PSBTN_OK)});
  EXPECT_TRUE(r);
  EXPECT_STREQ("keep", ctx->password);
  EXPECT_EQ(0u, ctx->wantPassword);
  char pw[9] = "";
  DWORD size = sizeof(pw);
  CFG_GetSecret(HKEY_CURRENT_USER, "Quorvale", "JPEG", "PASSWORD", pw, &size);
  EXPECT_STREQ("keep", pw);
}

TEST_F(Sheet, CommentPage)
{
  ctx->type = JPG_TYPE_JPEG;
  // The comment the page is to show as the current one.
  lstrcpyA(ctx->lastComment, "old words");
  std::string current, shown;
  bool replace = false;
  BOOL r = Run({FindSheet(), Select(2),
                [&] {
                  HWND p = Page();
                  current = ItemText(p, IDC_QVJ_CURRENT);
                  shown = ItemText(p, IDC_QVJ_NEWCOMMENT);
                  // The stored flag value 1 opens with Replace selected; choosing Insert below
                  // stores 2.
                  replace = IsDlgButtonChecked(p, IDC_QVJ_REPLACE) == BST_CHECKED;
                  // Put in before the copy, so the result shows that the current comment is joined
                  // to the typed text and does not replace it.
                  SetDlgItemTextA(p, IDC_QVJ_NEWCOMMENT, "new: ");
                  Click(p, IDC_QVJ_COPYCURRENT);
                  return true;
                },
                [&] {
                  // Read again after the copy; this second reading is the one checked below.
                  shown = ItemText(Page(), IDC_QVJ_NEWCOMMENT);
                  Click(Page(), IDC_QVJ_INSERT);
                  return true;
                },
                Press(PSBTN_OK)});
  EXPECT_TRUE(r);
  EXPECT_EQ("old words", current);
  EXPECT_TRUE(replace);
  EXPECT_EQ("new: old words", shown);
  EXPECT_STREQ("new: old words", ctx->commentField);
  EXPECT_EQ(2u, ctx->commentFlags);
  std::map<std::string, std::string> s = Stored();
  EXPECT_EQ("new: old words", s["COMMENTFIELD"]);
  EXPECT_EQ("2", s["COMMENTFLAGS"]);

  /* an emptied comment is stored as a single blank */
  r = Run({FindSheet(), Select(2),
           [&] {
             SetDlgItemTextA(Page(), IDC_QVJ_NEWCOMMENT, "");
             return true;
           },
           Press(PSBTN_OK)});
  EXPECT_TRUE(r);
  EXPECT_STREQ(" ", ctx->commentField);
  EXPECT_EQ(" ", Stored()["COMMENTFIELD"]);
}

// Runs the password question on its own, without the sheet. The second round types a different
// text before Cancel, so the password from the first round must survive in the context.
TEST_F(Sheet, AskPassword)
{
  bool done = false;
  INT_PTR r = RunModal([&] { return JPG_AskPassword(ctx); },
    {[&] { return (sheet = FindCaption("Password to Open")) != NULL; },
     [&] {
       // Eight characters, and the whole text must come back.
       SetDlgItemTextA(sheet, IDC_QVJ_OPENPASSWORD, "opensesa");
       Click(sheet, IDOK);
       return true;
     }},
    &done);
  EXPECT_TRUE(done);
  EXPECT_EQ(IDOK, r);
  EXPECT_STREQ("opensesa", ctx->openPassword);
  r = RunModal([&] { return JPG_AskPassword(ctx); },
    {[&] { return (sheet = FindCaption("Password to Open")) != NULL; },
     [&] {
       SetDlgItemTextA(sheet, IDC_QVJ_OPENPASSWORD, "other");
       Click(sheet, IDCANCEL);
       return true;
     }},
    &done);
  EXPECT_EQ(IDCANCEL, r);
  EXPECT_STREQ("opensesa", ctx->openPassword) << "unchanged by Cancel";
}

TEST_F(Sheet, ProtectionNeedsAPassword)
{
  /* ticked by the user with nothing typed, or stored so with a password that reads as empty
     (the sheet then opens on the password page): OK is refused until a password is given or
     protection is turned off */
  static const struct {
    const char *name;
    bool stored;
    bool turnOff;
  } cases[] = {
    {"ticked, nothing typed, then typed", false, false},
    {"stored on without a password, then typed", true, false},
    {"stored on without a password, then turned off", true, true},
  };
  for (const auto &c : cases) {
    // Set again for each row, because the row before it ended with OK and may have stored a
    // password and the protection flag.
    Store("WANTPASSWORD", c.stored ? "1" : "0");
    CFG_SetSecret(HKEY_CURRENT_USER, "Quorvale", "JPEG", "PASSWORD", "");
    // Clears the password and flag the previous row left in the context, which would otherwise
    // hide what this run loads.
    memset(ctx, 0, sizeof(*ctx));
    ctx->type = JPG_TYPE_KVX2;
    std::string box, page;
    bool stayed = false;
    // The list is built by hand because its length depends on the row. Its steps refer to locals
    // of this turn of the loop, which is fine as Run finishes before they go.
    std::vector<Step> steps = {FindSheet()};
    // With protection stored on, the sheet opens on the password page with the box ticked. A click
    // here would turn it off, so both steps are left out.
    if (!c.stored) {
      steps.push_back(Select(1));
      steps.push_back([&] {
        Click(Page(), IDC_QVJ_ENABLEPW);
        return true;
      });
    }
    steps.push_back([&] {
      // The page is recognised by a control that it has and the others lack.
      page = GetDlgItem(Page(), IDC_QVJ_ENABLEPW) ? "Password Protect" : "another page";
      PostMessageA(sheet, PSM_PRESSBUTTON, PSBTN_OK, 0);
      return true;
    });
    steps.push_back(AnswerBox("Error", &box));
    steps.push_back([&] {
      if (FindCaption("Error"))
        return false;
      stayed = IsWindowVisible(sheet) != 0;
      HWND p = Page();
      // The two ways out of the refusal: clear the tick, or type the same password in both fields.
      if (c.turnOff) {
        Click(p, IDC_QVJ_ENABLEPW);
      } else {
        SetDlgItemTextA(p, IDC_QVJ_PASSWORD, "pw");
        SetDlgItemTextA(p, IDC_QVJ_VERIFY, "pw");
      }
      return true;
    });
    steps.push_back(Press(PSBTN_OK));
    BOOL r = Run(steps);
    EXPECT_TRUE(r) << c.name;
    EXPECT_EQ("Password Protect", page) << c.name << ": the page that needs the password";
    EXPECT_EQ("Enter a password, or turn password protection off.", box) << c.name;
    EXPECT_TRUE(stayed) << c.name << ": OK is refused without a password";
    // Turning protection off must leave flag 0 and an empty password; typing one gives flag 1 and
    // "pw".
    EXPECT_EQ(c.turnOff ? 0u : 1u, ctx->wantPassword) << c.name;
    EXPECT_STREQ(c.turnOff ? "" : "pw", ctx->password) << c.name;
  }
}
