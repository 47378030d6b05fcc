/* Drop-list filter of a combo box: items whose item data has a non-zero high word cannot be
   chosen, by mouse or by arrow keys. One combo at a time. */
#include "qvglobals.h"
#include "controls.h"
#include <string.h>

static WNDPROC s_comboProc;   /* the combo's own procedure */
static WNDPROC s_listProc;    /* the drop list's own procedure (one for all lists) */
static HWND s_dialog;         /* the dialog that holds the watched combo */
static HWND s_comboList;      /* the watched combo's own drop list */

int MAI_ComboKeyStep(int current, int step, int count, MAI_ITEMDISABLED disabled, void *context)
{
  int next = current + step;
  if (next < 0 || next >= count)
    return MAI_COMBO_SWALLOW;
  if (!disabled(next, context))
    return MAI_COMBO_PASS;
  for (int k = next + step; k >= 0 && k < count; k += step) {
    if (!disabled(k, context))
      return k - step;   /* the list's own step then lands on k */
  }
  return MAI_COMBO_SWALLOW;
}

static int ItemDisabled(int index, void *)
{
  HWND combo = s_dialog ? GetDlgItem(s_dialog, MAI_FILTER_COMBO_ID) : NULL;
  if (!combo)
    return 0;
  LRESULT data = SendMessageA(combo, CB_GETITEMDATA, (WPARAM)index, 0);
  return data != CB_ERR && HIWORD((DWORD)data) != 0;
}

LRESULT CALLBACK MAI_NewComboProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
  if (!s_comboProc)
    return DefWindowProcA(hwnd, msg, wParam, lParam);
  return CallWindowProcA(s_comboProc, hwnd, msg, wParam, lParam);
}

LRESULT CALLBACK MAI_NewLComboProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
  if (!s_listProc)
    return DefWindowProcA(hwnd, msg, wParam, lParam);
  switch (msg) {
  case WM_KEYDOWN:
    if (wParam == VK_DOWN || wParam == VK_UP) {
      int step = wParam == VK_DOWN ? 1 : -1;
      int current = (int)CallWindowProcA(s_listProc, hwnd, LB_GETCURSEL, 0, 0);
      int count = (int)CallWindowProcA(s_listProc, hwnd, LB_GETCOUNT, 0, 0);
      int r = MAI_ComboKeyStep(current, step, count, ItemDisabled, NULL);
      if (r == MAI_COMBO_SWALLOW)
        return 0;
      if (r >= 0)
        CallWindowProcA(s_listProc, hwnd, LB_SETCURSEL, (WPARAM)r, 0);
    }
    break;
  case WM_MOUSEMOVE:
  case WM_LBUTTONDOWN: {
    int top = (int)CallWindowProcA(s_listProc, hwnd, LB_GETTOPINDEX, 0, 0);
    RECT ir;
    if (CallWindowProcA(s_listProc, hwnd, LB_GETITEMRECT, (WPARAM)top, (LPARAM)&ir) == LB_ERR)
      break;
    int itemH = ir.bottom;
    if (itemH <= 0)
      break;
    int item = top + (short)HIWORD(lParam) / itemH;
    int count = (int)CallWindowProcA(s_listProc, hwnd, LB_GETCOUNT, 0, 0);
    if (item >= 0 && item < count && ItemDisabled(item, NULL))
      return 0;
    break;
  }
  default:
    break;
  }
  return CallWindowProcA(s_listProc, hwnd, msg, wParam, lParam);
}

/* A drop list of the dialog: owned by it, or (where the system gives drop lists no owner)
   the list of the watched combo itself. */
static int IsDialogList(HWND hwnd)
{
  char cls[32];
  if (!GetClassNameA(hwnd, cls, sizeof(cls)) || lstrcmpiA(cls, "ComboLBox") != 0)
    return 0;
  return GetWindow(hwnd, GW_OWNER) == s_dialog || (s_comboList && hwnd == s_comboList);
}

static HWND ListOf(HWND combo)
{
  COMBOBOXINFO info;
  memset(&info, 0, sizeof(info));
  info.cbSize = sizeof(info);
  return GetComboBoxInfo(combo, &info) ? info.hwndList : NULL;
}

BOOL CALLBACK MAI_HookLComboEnumProc(HWND hwnd, LPARAM)
{
  if (IsDialogList(hwnd)) {
    WNDPROC prev = (WNDPROC)SetWindowLongPtrA(hwnd, GWLP_WNDPROC, (LONG_PTR)MAI_NewLComboProc);
    if (prev != MAI_NewLComboProc)
      s_listProc = prev;
  }
  return TRUE;
}

BOOL CALLBACK MAI_UnHookLComboEnumProc(HWND hwnd, LPARAM)
{
  if (IsDialogList(hwnd) && s_listProc &&
      (WNDPROC)GetWindowLongPtrA(hwnd, GWLP_WNDPROC) == MAI_NewLComboProc)
    SetWindowLongPtrA(hwnd, GWLP_WNDPROC, (LONG_PTR)s_listProc);
  return TRUE;
}

void MAI_HookCombo(HWND combo)
{
  if (!combo)
    return;
  WNDPROC prev = (WNDPROC)SetWindowLongPtrA(combo, GWLP_WNDPROC, (LONG_PTR)MAI_NewComboProc);
  if (prev != MAI_NewComboProc)
    s_comboProc = prev;
  s_dialog = GetParent(combo);
  s_comboList = ListOf(combo);
  EnumChildWindows(GetDesktopWindow(), MAI_HookLComboEnumProc, 0);
}

void MAI_UnhookCombo(HWND combo)
{
  if (!combo)
    return;
  EnumChildWindows(GetDesktopWindow(), MAI_UnHookLComboEnumProc, 0);
  if (s_comboProc && (WNDPROC)GetWindowLongPtrA(combo, GWLP_WNDPROC) == MAI_NewComboProc)
    SetWindowLongPtrA(combo, GWLP_WNDPROC, (LONG_PTR)s_comboProc);
}
