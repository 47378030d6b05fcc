/* The class layer: data exchange of a dialog (checks, a radio group with a label inside,
   texts with a length limit and the refusal of a text too long) and a property sheet whose
   page refuses to be left. */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "qvmfc.h"
#include "modal.h"
#include "qvt_startup.h"

/* dialogs, strings and scripts come from the test program's own resources */
static qvt::StartUp s_resources("the plug-in's resources", [] {
  AfxSetResourceHandle(GetModuleHandleA(NULL));
  return true;
});

using namespace qvjt;

namespace {

// The members start with values unlike those the test sets later, so both directions of the
// exchange show: 1, 2 and "hello" go to the controls, 0, 1 and "world" come back.
class TestDialog : public CDialog {
public:
  TestDialog() : CDialog(900) {}
  int check = 1, radio = 2;
  char text[32] = "hello";
protected:
  void DoDataExchange(CDataExchange *dx) override
  {
    DDX_Check(dx, 901, check);
    // The member is the index within the group that starts at 902, not a control id: 2 stands for
    // 904.
    DDX_Radio(dx, 902, radio);
    DDX_Text(dx, 905, text, sizeof(text));
    // Names no control, so it must directly follow the DDX_Text it belongs to. The buffer of 32 is
    // wider than the limit of 8, which lets a text that is too long arrive whole and be refused
    // instead of cut.
    DDV_MaxChars(dx, text, 8);
  }
};

// Shared by both pages, so it records the order of calls across them. The sheet tests clear it
// first.
std::vector<std::string> g_log;

class Page1 : public CPropertyPage {
public:
  Page1() : CPropertyPage(910) {}
  char text[32] = "one";
protected:
  void DoDataExchange(CDataExchange *dx) override { DDX_Text(dx, 911, text, sizeof(text)); }
  BOOL OnApply() override
  {
    g_log.push_back("apply1");
    return TRUE;
  }
  void OnCancel() override { g_log.push_back("cancel1"); }
};

// A page whose own check box decides whether it may be left, so a test can switch the refusal on
// and off while the sheet is open.
class Page2 : public CPropertyPage {
public:
  Page2() : CPropertyPage(920) {}
  int refuse = 0;
protected:
  void DoDataExchange(CDataExchange *dx) override { DDX_Check(dx, 921, refuse); }
  BOOL OnKillActive() override
  {
    // The base call comes first because it reads the controls into the members; before it, refuse
    // would still hold the tick from the last exchange.
    if (!CPropertyPage::OnKillActive())
      return FALSE;
    g_log.push_back(refuse ? "refused" : "left2");
    return !refuse;
  }
  BOOL OnApply() override
  {
    g_log.push_back("apply2");
    return TRUE;
  }
  void OnCancel() override { g_log.push_back("cancel2"); }
};

// Set by the Find step and used by the steps after it, so Find must run first.
HWND g_dlg;

// Gives false while no window has the caption. The pointer is kept, not the text, so the caption
// must outlive the step; the callers pass literals.
Step Find(const char *caption)
{
  return [caption] { return (g_dlg = FindCaption(caption)) != NULL; };
}

}  // namespace

TEST(ClassLayer, DialogDataExchange)
{
  TestDialog d;
  std::string shownText;
  int shownCheck = -1, shownLimit = -1;
  bool radios[3] = {};
  bool done = false;
  INT_PTR r = RunModal([&] { return d.DoModal(); },
    {Find("Layer Test"),
     [&] {
       // The controls are gone once the dialog closes, so what they show is copied to locals here
       // and judged after RunModal.
       shownCheck = IsDlgButtonChecked(g_dlg, 901);
       for (int i = 0; i < 3; i++)
         radios[i] = IsDlgButtonChecked(g_dlg, 902 + i) == BST_CHECKED;
       shownText = ItemText(g_dlg, 905);
       shownLimit = (int)SendDlgItemMessageA(g_dlg, 905, EM_GETLIMITTEXT, 0, 0);
       Click(g_dlg, 903);
       Click(g_dlg, 901);
       SetDlgItemTextA(g_dlg, 905, "world");
       return true;
     },
     [&] {
       Click(g_dlg, IDOK);
       return true;
     }},
    &done);
  EXPECT_TRUE(done);
  EXPECT_EQ(IDOK, r);
  EXPECT_EQ(1, shownCheck);
  EXPECT_FALSE(radios[0]);
  EXPECT_FALSE(radios[1]);
  EXPECT_TRUE(radios[2]) << "the third radio of the group, the label between not counted";
  EXPECT_EQ("hello", shownText);
  EXPECT_EQ(8, shownLimit);
  EXPECT_EQ(0, d.check);
  EXPECT_EQ(1, d.radio);
  EXPECT_STREQ("world", d.text);
}

TEST(ClassLayer, TooLongTextKeepsTheDialogOpen)
{
  TestDialog d;
  bool done = false, stayed = false;
  std::string boxText;
  INT_PTR r = RunModal([&] { return d.DoModal(); },
    {Find("Layer Test"),
     [&] {
       // The edit control's limit holds for typing but not for text set by a message, so these 13
       // characters get in and the check on OK has to catch them.
       SetDlgItemTextA(g_dlg, 905, "much too long");
       Click(g_dlg, IDOK);
       return true;
     },
     AnswerBox("Error", &boxText),
     [&] {
       // Returns false until the error box is gone; only then does it make sense to ask whether
       // the dialog stayed.
       if (FindCaption("Error"))
         return false;
       stayed = FindCaption("Layer Test") != NULL;
       SetDlgItemTextA(g_dlg, 905, "short");
       Click(g_dlg, IDOK);
       return true;
     }},
    &done);
  EXPECT_TRUE(done);
  EXPECT_TRUE(stayed);
  EXPECT_EQ("Enter no more than 8 characters.", boxText);
  EXPECT_EQ(IDOK, r);
  EXPECT_STREQ("short", d.text);
}

TEST(ClassLayer, SheetPageRefusesToBeLeft)
{
  g_log.clear();
  Page1 p1;
  Page2 p2;
  CPropertySheet sheet("Sheet Test");
  sheet.AddPage(&p1);
  sheet.AddPage(&p2);
  bool done = false, stillOpen = false;
  std::string firstText;
  CPropertyPage *activeAfterRefusal = NULL;
  INT_PTR r = RunModal([&] { return sheet.DoModal(); },
    {Find("Sheet Test"),
     [&] {
       HWND page = (HWND)SendMessageA(g_dlg, PSM_GETCURRENTPAGEHWND, 0, 0);
       firstText = ItemText(page, 911);
       SetDlgItemTextA(page, 911, "uno");
       // Posted, not sent: the step returns first and the sheet changes page in its own message
       // loop. The next step then finds the second page as the current one.
       PostMessageA(g_dlg, PSM_SETCURSEL, 1, 0);
       return true;
     },
     [&] {
       // Ticks the box that makes the second page refuse; the same click two steps later clears it
       // again.
       Click((HWND)SendMessageA(g_dlg, PSM_GETCURRENTPAGEHWND, 0, 0), 921);
       return true;
     },
     [&] {
       PostMessageA(g_dlg, PSM_PRESSBUTTON, PSBTN_OK, 0);
       return true;
     },
     [&] {
       stillOpen = IsWindow(g_dlg) && IsWindowVisible(g_dlg);
       // Must be asked while the sheet is open, as proof that the refusal left the second page in
       // front.
       activeAfterRefusal = sheet.GetActivePage();
       Click((HWND)SendMessageA(g_dlg, PSM_GETCURRENTPAGEHWND, 0, 0), 921);
       return true;
     },
     [&] {
       PostMessageA(g_dlg, PSM_PRESSBUTTON, PSBTN_OK, 0);
       return true;
     }},
    &done);
  EXPECT_TRUE(done);
  EXPECT_EQ(IDOK, r);
  EXPECT_EQ("one", firstText);
  EXPECT_STREQ("uno", p1.text);
  EXPECT_TRUE(stillOpen);
  EXPECT_EQ(&p2, activeAfterRefusal);
  // The first OK leaves just "refused": no page applies when the active one will not be left. The
  // second OK asks the active page first and then applies both in the order they were added.
  EXPECT_EQ((std::vector<std::string>{"refused", "left2", "apply1", "apply2"}), g_log);
}

TEST(ClassLayer, SheetCancel)
{
  g_log.clear();
  Page1 p1;
  Page2 p2;
  CPropertySheet sheet("Sheet Test");
  sheet.AddPage(&p1);
  sheet.AddPage(&p2);
  bool done = false;
  INT_PTR r = RunModal([&] { return sheet.DoModal(); },
    {Find("Sheet Test"),
     [&] {
       // The second page is never selected, so its window is never made and it has no cancel to
       // log.
       SetDlgItemTextA((HWND)SendMessageA(g_dlg, PSM_GETCURRENTPAGEHWND, 0, 0), 911, "changed");
       PostMessageA(g_dlg, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
       return true;
     }},
    &done);
  EXPECT_TRUE(done);
  EXPECT_EQ(IDCANCEL, r);
  EXPECT_STREQ("one", p1.text) << "nothing read back on Cancel";
  EXPECT_EQ((std::vector<std::string>{"cancel1"}), g_log) << "only the page that was created";
}
