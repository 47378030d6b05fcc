/* The JPEG, browser and host tests' way of driving modal windows, on the shared modal driver
   (tests/support/qvt_modal): each step is one of the driver's, named by its place. */
#include "modal.h"
#include "qvt_modal.h"
#include <commctrl.h>
#include <gtest/gtest.h>
#include <string.h>

namespace qvjt {

namespace {

struct Find {
  const char *caption;
  HWND found;
};

BOOL CALLBACK FindProc(HWND w, LPARAM p)
{
  Find *f = (Find *)p;
  char text[128];
  if (IsWindowVisible(w) && GetWindowTextA(w, text, sizeof(text)) && strcmp(text, f->caption) == 0) {
    f->found = w;
    return FALSE;
  }
  return TRUE;
}

}  // namespace

INT_PTR RunModal(const std::function<INT_PTR()> &modal, const std::vector<Step> &steps, bool *done)
{
  qvt::ModalDriver driver("the modal driver of the JPEG and browser tests", 15000);
  for (size_t i = 0; i < steps.size(); i++)
    driver.Step("step " + std::to_string(i + 1) + " of " + std::to_string(steps.size()), steps[i]);
  INT_PTR r = driver.Run(modal);
  if (done)
    *done = driver.StepsDone();
  return r;
}

HWND FindCaption(const char *caption)
{
  Find f = {caption, NULL};
  EnumThreadWindows(GetCurrentThreadId(), FindProc, (LPARAM)&f);
  return f.found;
}
std::string ItemText(HWND dialog, int id)
{
  char text[1024] = "";
  GetDlgItemTextA(dialog, id, text, sizeof(text));
  return text;
}

void Click(HWND dialog, int id)
{
  /* posted, so that a box the click opens runs in the dialog's own loop, not in the step */
  HWND c = GetDlgItem(dialog, id);
  LONG style = GetWindowLongA(c, GWL_STYLE) & 0x0F;
  if (style == BS_AUTORADIOBUTTON || style == BS_AUTOCHECKBOX)
    PostMessageA(c, BM_CLICK, 0, 0);
  else
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)c);
}

void TypeAndLeave(HWND dialog, int id, const char *text)
{
  HWND c = GetDlgItem(dialog, id);
  SetWindowTextA(c, text);
  PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, EN_KILLFOCUS), (LPARAM)c);
}

Step AnswerBox(const char *caption, std::string *text)
{
  return [caption, text] {
    HWND box = FindCaption(caption);
    if (!box)
      return false;
    /* the message is the box's static text */
    char seen[512] = "";
    GetDlgItemTextA(box, 0xFFFF, seen, sizeof(seen));
    *text = seen;
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    return true;
  };
}

std::vector<std::string> SheetTabs(HWND sheet)
{
  std::vector<std::string> v;
  HWND tab = FindWindowExA(sheet, NULL, "SysTabControl32", NULL);
  int n = (int)SendMessageA(tab, TCM_GETITEMCOUNT, 0, 0);
  for (int i = 0; i < n; i++) {
    char text[64] = "";
    TCITEMA item = {};
    item.mask = TCIF_TEXT;
    item.pszText = text;
    item.cchTextMax = sizeof(text);
    SendMessageA(tab, TCM_GETITEMA, i, (LPARAM)&item);
    v.push_back(text);
  }
  return v;
}

void SelectSheetPage(HWND sheet, const char *title)
{
  std::vector<std::string> tabs = SheetTabs(sheet);
  for (size_t i = 0; i < tabs.size(); i++)
    if (tabs[i] == title) {
      PostMessageA(sheet, PSM_SETCURSEL, i, 0);
      return;
    }
  ADD_FAILURE() << "the sheet has no page " << title;
}

}  // namespace qvjt
