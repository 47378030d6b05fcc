/* The dialog driver of the image plug-in's tests. */
#include "dlgdrive.h"

namespace imgp {

// Answers modal dialogs through a thread hook that sees each message after the window procedure
// has handled it. The constructor installs the hook and makes its object current, and the
// destructor removes the hook and restores the object that was current before, so drivers have to
// end in reverse order of creation. At WM_INITDIALOG the hook records a message box and ends it,
// or passes another dialog to the test's callback and arms a timer as a fallback. The helpers use
// sent messages, so a control's handler has finished when they return.
DialogDriver *DialogDriver::current_;

DialogDriver::DialogDriver() : prev_(current_)
{
  current_ = this;
  hook_ = SetWindowsHookExA(WH_CALLWNDPROCRET, Hook, NULL, GetCurrentThreadId());
}

DialogDriver::~DialogDriver()
{
  UnhookWindowsHookEx(hook_);
  current_ = prev_;
}

// Dialogs and message boxes share the class "#32770". Empty user data and a control with id
// 0xFFFF, which holds the box's text, tell the box apart.
static bool IsMessageBox(HWND w)
{
  char cls[16] = "";
  GetClassNameA(w, cls, sizeof(cls));
  return lstrcmpA(cls, "#32770") == 0 && GetWindowLongPtrA(w, GWLP_USERDATA) == 0 &&
         GetDlgItem(w, 0xFFFF) != NULL;
}

void CALLBACK DialogDriver::CancelLeftOpen(HWND w, UINT, UINT_PTR id, DWORD)
{
  // The timer would repeat, so it is stopped before the dialog is counted and ended.
  KillTimer(w, id);
  if (current_)
    current_->leftOpen++;
  EndDialog(w, IDCANCEL);
}

LRESULT CALLBACK DialogDriver::Hook(int code, WPARAM wParam, LPARAM lParam)
{
  const CWPRETSTRUCT *m = (const CWPRETSTRUCT *)lParam;
  DialogDriver *d = current_;
  if (code == HC_ACTION && d && m->message == WM_INITDIALOG) {
    HWND w = m->hwnd;
    if (IsMessageBox(w)) {
      char text[512] = "", caption[128] = "";
      GetDlgItemTextA(w, 0xFFFF, text, sizeof(text));
      GetWindowTextA(w, caption, sizeof(caption));
      d->boxes.push_back(text);
      d->boxCaptions.push_back(caption);
      EndDialog(w, IDOK);
    } else {
      int id = (int)GetWindowLongPtrA(w, GWLP_USERDATA);
      d->opened.push_back(id);
      if (d->on)
        d->on(w, id);
      /* a dialog the driver did not end is cancelled as soon as its loop runs */
      SetTimer(w, 0x1D1D, 10, CancelLeftOpen);
    }
  }
  return CallNextHookEx(NULL, code, wParam, lParam);
}

void SetText(HWND dialog, int id, const std::string &text)
{
  SetDlgItemTextA(dialog, id, text.c_str());
}

std::string Text(HWND dialog, int id)
{
  char t[512] = "";
  GetDlgItemTextA(dialog, id, t, sizeof(t));
  return t;
}

void Click(HWND dialog, int id)
{
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)GetDlgItem(dialog, id));
}

void ChooseCombo(HWND dialog, int id, int entry)
{
  SendDlgItemMessageA(dialog, id, CB_SETCURSEL, (WPARAM)entry, 0);
  // CB_SETCURSEL sends no notification by itself, so the CBN_SELCHANGE that a user's choice causes
  // is sent by hand.
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), (LPARAM)GetDlgItem(dialog, id));
}

void ChooseList(HWND dialog, int id, int entry)
{
  SendDlgItemMessageA(dialog, id, LB_SETCURSEL, (WPARAM)entry, 0);
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, LBN_SELCHANGE), (LPARAM)GetDlgItem(dialog, id));
}

bool Checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }

void ShowNow(HWND dialog)
{
  ShowWindow(dialog, SW_SHOWNA);
  RedrawWindow(dialog, NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
}

}  // namespace imgp
