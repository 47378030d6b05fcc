/* The Save As dialog itself, in both dialog styles: the system dialog with the program's hook
   and option panel, driven by the modal driver the way a user would click through it. */
#include <gtest/gtest.h>
#include <string>
#include <string.h>
#include <windows.h>
#include <dlgs.h>
#include "../shell/imw_harness.h"
#include "files.h"
#include "fmt.h"
#include "qvglobals.h"
#include "qvt_support.h"
#include "qvt_modal.h"

namespace {

struct FoundCtl {
  int id;
  HWND hwnd;
};

BOOL CALLBACK FindCtlProc(HWND h, LPARAM lp)
{
  FoundCtl *f = (FoundCtl *)lp;
  if (GetDlgCtrlID(h) == f->id && !f->hwnd)
    f->hwnd = h;
  return f->hwnd == NULL;
}

/* A control anywhere below the dialog (the Explorer style keeps the panel in a child dialog) */
HWND Ctl(HWND dialog, int id)
{
  FoundCtl f = {id, NULL};
  EnumChildWindows(dialog, FindCtlProc, (LPARAM)&f);
  return f.hwnd;
}

struct FoundDialog {
  HWND hwnd;
};

BOOL CALLBACK FindDialogProc(HWND h, LPARAM lp)
{
  char cls[32] = "";
  GetClassNameA(h, cls, sizeof(cls));
  if (!strcmp(cls, "#32770") && IsWindowVisible(h) && Ctl(h, cmb1)) {
    ((FoundDialog *)lp)->hwnd = h;
    return FALSE;
  }
  return TRUE;
}

/* What the driver saw in the dialog, checked afterwards */
struct DriveResult {
  bool found = false;
  int widthBefore = 0, widthOpened = 0, widthClosed = 0;
  bool panel24Checked = false;
  bool panel16BitEnabled = true;
  std::string nameAfterType;
  bool gif24Enabled = true, gif8Checked = false, gifCompressedChecked = false;
  bool gifColorChecked = false;
};

int Width(HWND h)
{
  RECT r;
  GetWindowRect(h, &r);
  return r.right - r.left;
}

bool Checked(HWND dialog, int id)
{
  HWND c = Ctl(dialog, id);
  return c && SendMessageA(c, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

std::string Text(HWND h)
{
  char t[MAX_PATH] = "";
  if (h)
    GetWindowTextA(h, t, sizeof(t));
  return t;
}

void Command(HWND dialog, int id, int code, HWND control)
{
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, code), (LPARAM)control);
}

/* The steps a user takes through the dialog, for the modal driver: what they saw goes into
   `res`, checked on the test's side afterwards */
void DriveDialog(qvt::ModalDriver &driver, bool explorer, DriveResult *res)
{
  static HWND dlg, name;
  dlg = name = NULL;
  driver.Step("the Save As dialog", [explorer, res] {
    FoundDialog fd = {NULL};
    EnumThreadWindows(GetCurrentThreadId(), FindDialogProc, (LPARAM)&fd);
    if (!fd.hwnd)
      return false;
    res->found = true;
    dlg = fd.hwnd;
    name = explorer ? Ctl(dlg, cmb13) : Ctl(dlg, edt1);
    if (!name)
      name = Ctl(dlg, edt1);

    /* Formats>> shows the panel (the older style starts without it) and hides it again */
    res->widthBefore = Width(dlg);
    if (!explorer) {
      Command(dlg, pshHelp, BN_CLICKED, Ctl(dlg, pshHelp));
      res->widthOpened = Width(dlg);
      Command(dlg, pshHelp, BN_CLICKED, Ctl(dlg, pshHelp));
      res->widthClosed = Width(dlg);
      Command(dlg, pshHelp, BN_CLICKED, Ctl(dlg, pshHelp));
    }
    res->panel24Checked = Checked(dlg, FIL_OPT_BASEID + FIL_OPT_24BIT);
    HWND b16 = Ctl(dlg, FIL_OPT_BASEID + FIL_OPT_16BIT);
    res->panel16BitEnabled = b16 && IsWindowEnabled(b16);

    /* the user picks GIF in the type list */
    HWND types = Ctl(dlg, cmb1);
    LRESULT gif = SendMessageA(types, CB_FINDSTRING, (WPARAM)-1, (LPARAM) "GIF");
    SendMessageA(types, CB_SETCURSEL, (WPARAM)gif, 0);
    /* a click in the list tells the dialog both of these */
    Command(dlg, cmb1, CBN_SELCHANGE, types);
    Command(dlg, cmb1, CBN_SELENDOK, types);
    return true;
  });
  /* the older style puts the name back through a posted message */
  driver.Step("the name to take the type's extension", [res] {
    res->nameAfterType = Text(name);
    return res->nameAfterType.find('*') == std::string::npos && res->nameAfterType != "photo.bmp";
  });
  driver.Step("the panel's choices for GIF", [res] {
    HWND b24 = Ctl(dlg, FIL_OPT_BASEID + FIL_OPT_24BIT);
    res->gif24Enabled = b24 && IsWindowEnabled(b24);
    res->gif8Checked = Checked(dlg, FIL_OPT_BASEID + FIL_OPT_8BIT);
    res->gifCompressedChecked = Checked(dlg, FIL_OPT_BASEID + FIL_OPT_COMPRESSED);
    res->gifColorChecked = Checked(dlg, FIL_OPT_BASEID + FIL_OPT_COLOR);

    /* the user clears the name's extension and presses OK: the type's extension is added */
    SetWindowTextA(name, "photo");
    PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), (LPARAM)Ctl(dlg, IDOK));
    return true;
  });
}

class SaveDialog : public ::testing::TestWithParam<bool> {
protected:
  void SetUp() override
  {
    if (FMT_GetLastIndex() < 0)
      FMT_RegisterBuiltinTypes();
    FIL_SetDialogSeam(NULL);
    saved = bWin95Family;
  }
  void TearDown() override { bWin95Family = saved; }

  imwt::Frame frame;
  qvt::TempDir dir;
  BOOL saved;
};

TEST_P(SaveDialog, PanelFollowsTheTypeAndOkHandsBackTheChoice)
{
  bool explorer = GetParam();
  bWin95Family = explorer ? 1 : 0;
  char name[MAX_PATH];
  lstrcpynA(name, (dir.path() + "\\photo.bmp").c_str(), sizeof(name));
  int type = FMT_TypeIndexBMP;
  WORD options = FIL_OPT_24BIT | FIL_OPT_COLOR;

  DriveResult res;
  qvt::ModalDriver driver("the Save As dialog's driver");
  DriveDialog(driver, explorer, &res);
  BOOL ok = (BOOL)driver.Run([&] { return (INT_PTR)FIL_SaveDialog(name, &type, &options); });

  const char *style = explorer ? "Explorer style" : "older style";
  ASSERT_TRUE(res.found) << style << ": no Save As dialog appeared";
  if (!explorer) {
    EXPECT_GT(res.widthOpened, res.widthBefore) << style << ": Formats>> widens the dialog";
    EXPECT_EQ(res.widthBefore, res.widthClosed) << style << ": a second Formats>> narrows it";
  }
  EXPECT_TRUE(res.panel24Checked) << style << ": the window's 24 bits are offered first";
  EXPECT_FALSE(res.panel16BitEnabled) << style << ": BMP has no 16-bit choice";
  EXPECT_EQ("photo.GIF", res.nameAfterType) << style << ": the name takes the type's extension";
  EXPECT_FALSE(res.gif24Enabled) << style << ": GIF has no 24-bit choice";
  EXPECT_TRUE(res.gif8Checked) << style << ": the choice moves to 8 bits";
  EXPECT_TRUE(res.gifCompressedChecked) << style << ": GIF is always compressed";
  EXPECT_TRUE(res.gifColorChecked) << style;

  ASSERT_TRUE(ok) << style << ": OK ends the dialog with a name";
  EXPECT_EQ(FMT_TypeIndexGIF, type) << style;
  /* the Explorer style may add the extension in the filter's own case */
  EXPECT_EQ(0, _stricmp((dir.path() + "\\photo.GIF").c_str(), name)) << style << ": " << name;
  EXPECT_EQ(FIL_OPT_8BIT | FIL_OPT_COLOR | FIL_OPT_COMPRESSED,
            options & (FIL_OPT_DEPTHS | FIL_OPT_COLOR | FIL_OPT_GRAY | FIL_OPT_COMPRESSED))
      << style << ": options 0x" << std::hex << options;
}

INSTANTIATE_TEST_SUITE_P(BothStyles, SaveDialog, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &i) {
                           return std::string(i.param ? "Explorer" : "Older");
                         });

} // namespace
