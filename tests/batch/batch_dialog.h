/* The batch tests' way of answering the Batch dialog: its commands sent as the dialog's own
   controls would send them. */
#ifndef BATCH_DIALOG_H
#define BATCH_DIALOG_H
#include <gtest/gtest.h>
#include <windows.h>

namespace batt {

/* The control `id` tells the dialog `code` */
inline void Command(HWND dialog, int id, int code = 0)
{
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, code), (LPARAM)GetDlgItem(dialog, id));
}

/* Picks the entry of combo box `id` whose item data is `data`, as the user would */
inline void Choose(HWND dialog, int id, int data)
{
  HWND combo = GetDlgItem(dialog, id);
  int n = (int)SendMessageA(combo, CB_GETCOUNT, 0, 0);
  for (int i = 0; i < n; i++)
    if (SendMessageA(combo, CB_GETITEMDATA, i, 0) == data) {
      SendMessageA(combo, CB_SETCURSEL, i, 0);
      Command(dialog, id, CBN_SELCHANGE);
      return;
    }
  ADD_FAILURE() << "combo " << id << " offers no entry " << data;
}

}  // namespace batt

#endif
