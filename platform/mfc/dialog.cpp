/* Modal dialogs from templates and dialog data exchange. */
#include "qvmfc.h"
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* ---- data exchange ---- */

CDataExchange::CDataExchange(CDialog *dialog, BOOL save)
  : m_bSaveAndValidate(save), m_pDlgWnd(dialog), m_hWndLastControl(NULL), m_bFailed(FALSE)
{
}

HWND CDataExchange::PrepareCtrl(int id)
{
  HWND h = ::GetDlgItem(m_pDlgWnd->m_hWnd, id);
  // A missing control fails the whole exchange, not just this item.
  if (!h) {
    m_bFailed = TRUE;
    return NULL;
  }
  // The DDV checks and the refocusing in UpdateData act on this control, so a check must directly
  // follow the exchange of the value it tests.
  m_hWndLastControl = h;
  return h;
}

void CDataExchange::Fail()
{
  m_bFailed = TRUE;
}

void DDX_Control(CDataExchange *dx, int id, CWnd &control)
{
  // After the first failure the remaining exchange calls do nothing, so the user gets one message
  // and later variables keep their values.
  if (dx->m_bFailed)
    return;
  HWND h = dx->PrepareCtrl(id);
  // The exchange runs on each UpdateData, so a control already attached to this window is left
  // alone.
  if (h && control.m_hWnd != h)
    control.Attach(h);
}

void DDX_Check(CDataExchange *dx, int id, int &value)
{
  if (dx->m_bFailed)
    return;
  HWND h = dx->PrepareCtrl(id);
  if (!h)
    return;
  if (dx->m_bSaveAndValidate)
    value = (int)::SendMessageA(h, BM_GETCHECK, 0, 0);
  else
    ::SendMessageA(h, BM_SETCHECK, (WPARAM)value, 0);
}

static BOOL IsRadio(HWND h)
{
  // The control is asked for its dialog code, so the test depends on neither window class nor
  // button style bits.
  return (::SendMessageA(h, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON) != 0;
}

void DDX_Radio(CDataExchange *dx, int firstId, int &value)
{
  if (dx->m_bFailed)
    return;
  HWND h = dx->PrepareCtrl(firstId);
  if (!h)
    return;
  // Stays -1 if no button in the group is checked.
  if (dx->m_bSaveAndValidate)
    value = -1;
  /* the group runs from the first radio to the next control that starts a group */
  int index = 0;
  // The group style is tested only after moving on, since the first radio normally carries
  // WS_GROUP itself and would end the loop at once. With three radios and the second checked,
  // value becomes 1.
  do {
    if (IsRadio(h)) {
      if (dx->m_bSaveAndValidate) {
        if (::SendMessageA(h, BM_GETCHECK, 0, 0) == BST_CHECKED)
          value = index;
      } else {
        ::SendMessageA(h, BM_SETCHECK, index == value ? BST_CHECKED : BST_UNCHECKED, 0);
      }
      // Only radios are counted, so a label or edit box between them doesn't shift the numbering.
      index++;
    }
    h = ::GetWindow(h, GW_HWNDNEXT);
  } while (h && !(::GetWindowLongA(h, GWL_STYLE) & WS_GROUP));
}

void DDX_Text(CDataExchange *dx, int id, LPSTR text, int size)
{
  if (dx->m_bFailed || size <= 0)
    return;
  HWND h = dx->PrepareCtrl(id);
  if (!h)
    return;
  if (dx->m_bSaveAndValidate) {
    text[0] = 0;
    ::GetWindowTextA(h, text, size);
  } else {
    ::SetWindowTextA(h, text);
  }
}

void DDX_Text(CDataExchange *dx, int id, int &value)
{
  if (dx->m_bFailed)
    return;
  HWND h = dx->PrepareCtrl(id);
  if (!h)
    return;
  if (!dx->m_bSaveAndValidate) {
    // The longest int, -2147483648, takes 11 characters and a terminator.
    char text[16];
    snprintf(text, sizeof(text), "%d", value);
    ::SetWindowTextA(h, text);
    return;
  }
  char text[32] = "";
  ::GetWindowTextA(h, text, sizeof(text));
  char *end = NULL;
  long v = strtol(text, &end, 10);
  // Trailing blanks are allowed: "12 " gives 12, while "12a" stops at the letter and is refused.
  // An empty box leaves end at text and is refused too. On refusal value keeps its old contents.
  while (end && (*end == ' ' || *end == '\t'))
    end++;
  if (end == text || !end || *end || v < -0x7FFFFFFFL || v > 0x7FFFFFFFL) {
    dx->m_pDlgWnd->MessageBox("Please enter an integer.", NULL, MB_OK | MB_ICONEXCLAMATION);
    dx->Fail();
    return;
  }
  value = (int)v;
}

void DDV_MinMaxInt(CDataExchange *dx, int value, int minValue, int maxValue)
{
  // Ranges are checked only when saving; values being loaded into the dialog are not.
  if (dx->m_bFailed || !dx->m_bSaveAndValidate || !dx->m_hWndLastControl)
    return;
  // Both limits are themselves allowed.
  if (value < minValue || value > maxValue) {
    char message[96];
    snprintf(message, sizeof(message), "Please enter an integer between %d and %d.", minValue, maxValue);
    dx->m_pDlgWnd->MessageBox(message, NULL, MB_OK | MB_ICONEXCLAMATION);
    dx->Fail();
  }
}

void DDX_CBString(CDataExchange *dx, int id, LPSTR text, int size)
{
  if (dx->m_bFailed || size <= 0)
    return;
  HWND h = dx->PrepareCtrl(id);
  if (!h)
    return;
  // The low two bits hold the combo box kind. A drop-down list has no edit part, so its text comes
  // from the selected item, and when loading, a string that matches no item cannot be shown as
  // free text.
  BOOL list = (::GetWindowLongA(h, GWL_STYLE) & 3) == CBS_DROPDOWNLIST;
  if (dx->m_bSaveAndValidate) {
    text[0] = 0;
    LRESULT sel = ::SendMessageA(h, CB_GETCURSEL, 0, 0);
    if (list && sel != CB_ERR) {
      LRESULT n = ::SendMessageA(h, CB_GETLBTEXTLEN, (WPARAM)sel, 0);
      // CB_GETLBTEXT takes no buffer size, so the length is checked first. With size 16, an item
      // of up to 15 characters fits; a longer one leaves text empty.
      if (n != CB_ERR && n < size)
        ::SendMessageA(h, CB_GETLBTEXT, (WPARAM)sel, (LPARAM)text);
    } else if (!list) {
      ::GetWindowTextA(h, text, size);
    }
  } else if (::SendMessageA(h, CB_SELECTSTRING, (WPARAM)-1, (LPARAM)text) == CB_ERR && !list) {
    ::SetWindowTextA(h, text);
  }
}

void DDV_MaxChars(CDataExchange *dx, LPCSTR text, int maxChars)
{
  if (dx->m_bFailed || !dx->m_hWndLastControl)
    return;
  // When loading, the limit is set on the control itself; the length check below belongs to
  // saving.
  if (!dx->m_bSaveAndValidate) {
    ::SendMessageA(dx->m_hWndLastControl, EM_LIMITTEXT, (WPARAM)maxChars, 0);
    return;
  }
  if ((int)strlen(text) > maxChars) {
    char message[64];
    snprintf(message, sizeof(message), "Enter no more than %d characters.", maxChars);
    dx->m_pDlgWnd->MessageBox(message, NULL, MB_OK | MB_ICONEXCLAMATION);
    dx->Fail();
  }
}

/* ---- dialogs ---- */

CDialog::CDialog(UINT templateId, HWND parent)
  : m_nIDTemplate(templateId), m_hWndParent(parent), m_bModeless(FALSE)
{
}

CDialog::~CDialog()
{
  // Only a modeless window can outlast the call that made it. The derived part of the object is
  // already gone here, so a class whose handlers must see the window close has to destroy it
  // earlier.
  if (m_bModeless && m_hWnd)
    DestroyWindow();
}

BOOL CDialog::Create(HWND parent)
{
  if (m_hWnd)
    return FALSE;
  // NULL keeps the parent given to the constructor.
  if (parent)
    m_hWndParent = parent;
  // Set before the window exists because OnInitDialog runs inside the call below, and an EndDialog
  // from there must take the modeless path.
  m_bModeless = TRUE;
  HWND h = ::CreateDialogParamA(AfxGetResourceHandle(), MAKEINTRESOURCEA(m_nIDTemplate), m_hWndParent,
                                DialogProc, (LPARAM)this);
  // m_hWnd was already set by DialogProc during WM_INITDIALOG.
  return h != NULL;
}

BOOL CDialog::DestroyWindow()
{
  if (!m_hWnd)
    return FALSE;
  return ::DestroyWindow(m_hWnd);
}

INT_PTR CDialog::DoModal()
{
  // Returns the value given to EndDialog, or the system's failure value if the dialog could not be
  // created.
  INT_PTR r = ::DialogBoxParamA(AfxGetResourceHandle(), MAKEINTRESOURCEA(m_nIDTemplate),
                                m_hWndParent, DialogProc, (LPARAM)this);
  m_hWnd = NULL;
  return r;
}

void CDialog::EndDialog(int result)
{
  // A modeless dialog is only hidden, so its window and control contents remain for showing again,
  // and result is dropped. ::EndDialog is meant for modal dialogs alone.
  if (m_bModeless)
    ::ShowWindow(m_hWnd, SW_HIDE);
  else
    ::EndDialog(m_hWnd, result);
}

BOOL CDialog::UpdateData(BOOL save)
{
  if (!m_hWnd)
    return FALSE;
  // A new exchange object per call means an earlier failure does not carry over.
  CDataExchange dx(this, save);
  DoDataExchange(&dx);
  if (dx.m_bFailed) {
    // A refused value is put back in the user's hands: its control gets the focus with all its
    // text selected. A failed load doesn't move the focus.
    if (dx.m_hWndLastControl && save) {
      ::SetFocus(dx.m_hWndLastControl);
      ::SendMessageA(dx.m_hWndLastControl, EM_SETSEL, 0, -1);
    }
    return FALSE;
  }
  return TRUE;
}

BOOL CDialog::OnInitDialog()
{
  // Member variables must have their initial values before the window is created, as this copies
  // them into the controls. An override that skips the base call must do this itself.
  UpdateData(FALSE);
  return TRUE;
}

void CDialog::DoDataExchange(CDataExchange *) {}

void CDialog::OnOK()
{
  // If validation fails the dialog stays open.
  if (UpdateData(TRUE))
    EndDialog(IDOK);
}

void CDialog::OnCancel()
{
  EndDialog(IDCANCEL);
}

BOOL CDialog::OnCommand(UINT, UINT, HWND) { return FALSE; }
BOOL CDialog::OnNotify(NMHDR *, LRESULT *) { return FALSE; }
void CDialog::OnHScroll(UINT, UINT, HWND) {}
BOOL CDialog::OnMessage(UINT, WPARAM, LPARAM, LRESULT *) { return FALSE; }

BOOL CDialog::Dispatch(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT *result)
{
  *result = 0;
  // The return value says whether the message was handled; *result is what Answer passes on if so.
  switch (msg) {
  case WM_COMMAND:
    return OnCommand(LOWORD(wParam), HIWORD(wParam), (HWND)lParam);
  case WM_NOTIFY:
    return OnNotify((NMHDR *)lParam, result);
  case WM_HSCROLL:
    OnHScroll(LOWORD(wParam), HIWORD(wParam), (HWND)lParam);
    // Horizontal scrolling counts as handled even when OnHScroll is not overridden.
    return TRUE;
  default:
    return OnMessage(msg, wParam, lParam, result);
  }
}

INT_PTR CDialog::Answer(HWND hwnd, UINT msg, BOOL handled, LRESULT result)
{
  if (!handled)
    return FALSE;
  switch (msg) {
  /* these give their result as the procedure's return value */
  case WM_CTLCOLORMSGBOX: case WM_CTLCOLOREDIT: case WM_CTLCOLORLISTBOX: case WM_CTLCOLORBTN:
  case WM_CTLCOLORDLG: case WM_CTLCOLORSCROLLBAR: case WM_CTLCOLORSTATIC: case WM_COMPAREITEM:
  case WM_VKEYTOITEM: case WM_CHARTOITEM: case WM_QUERYDRAGICON: case WM_INITDIALOG:
    return (INT_PTR)result;
  // For other messages the dialog manager reads the result from DWLP_MSGRESULT and takes TRUE only
  // to mean that it is there.
  default:
    ::SetWindowLongPtrA(hwnd, DWLP_MSGRESULT, result);
    return TRUE;
  }
}

INT_PTR CALLBACK CDialog::DialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
  if (msg == WM_INITDIALOG) {
    // This is the pointer passed by Create or DoModal. Messages sent before WM_INITDIALOG, such as
    // WM_SETFONT, find no object and get default handling.
    CDialog *d = (CDialog *)lParam;
    ::SetWindowLongPtrA(hwnd, DWLP_USER, lParam);
    d->m_hWnd = hwnd;
    return d->OnInitDialog();
  }
  CDialog *d = (CDialog *)::GetWindowLongPtrA(hwnd, DWLP_USER);
  if (!d)
    return FALSE;
  /* OK and Cancel: the buttons, Enter and Escape (a command without a control) */
  if (msg == WM_COMMAND && (lParam == 0 || HIWORD(wParam) == BN_CLICKED)) {
    // These commands never reach OnCommand, so a class changes their effect by overriding OnOK or
    // OnCancel.
    if (LOWORD(wParam) == IDOK) {
      d->OnOK();
      return TRUE;
    }
    if (LOWORD(wParam) == IDCANCEL) {
      d->OnCancel();
      return TRUE;
    }
  }
  LRESULT result = 0;
  BOOL handled = d->Dispatch(msg, wParam, lParam, &result);
  // Done after Dispatch, so handlers can use m_hWnd to the end; afterwards the object no longer
  // refers to a dead window.
  if (msg == WM_NCDESTROY) {
    ::SetWindowLongPtrA(hwnd, DWLP_USER, 0);
    d->m_hWnd = NULL;
  }
  return Answer(hwnd, msg, handled, result);
}
