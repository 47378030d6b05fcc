/* The system's file and print dialogs. */
#include "qvmfc.h"
#include <stdlib.h>
#include <string.h>

/* ---- file dialog ---- */

CFileDialog::CFileDialog(BOOL open, LPCSTR defExt, LPCSTR fileName, DWORD flags, LPCSTR filter, HWND parent)
  : CDialog(0, parent), m_filter(NULL)
{
  // Fields not set below reach the system as zero or NULL.
  memset(&m_ofn, 0, sizeof(m_ofn));
  m_szFileName[0] = 0;
  m_szDefExt[0] = 0;
  if (fileName)
    lstrcpynA(m_szFileName, fileName, sizeof(m_szFileName));
  if (defExt)
    lstrcpynA(m_szDefExt, defExt, sizeof(m_szDefExt));
  /* "a|b|c|d||" becomes the system's "a\0b\0c\0d\0\0" */
  if (filter && *filter) {
    size_t n = strlen(filter);
    // Two spare bytes hold the double null that ends the list. For "a|b", n is 3 and the 5 bytes
    // are a, 0, b, 0, 0. If the allocation fails, m_filter stays NULL and the dialog opens without
    // filters.
    m_filter = (char *)malloc(n + 2);
    if (m_filter) {
      for (size_t i = 0; i < n; i++)
        m_filter[i] = filter[i] == '|' ? 0 : filter[i];
      m_filter[n] = m_filter[n + 1] = 0;
    }
  }
  m_ofn.lStructSize = sizeof(m_ofn);
  m_ofn.hwndOwner = parent;
  m_ofn.lpstrFilter = m_filter;
  m_ofn.nFilterIndex = 1;
  // The same buffer carries the initial name in and the chosen path out. m_ofn points into this
  // object, so a plain copy of it would still refer to the first one's buffers.
  m_ofn.lpstrFile = m_szFileName;
  m_ofn.nMaxFile = sizeof(m_szFileName);
  m_ofn.lpstrDefExt = m_szDefExt[0] ? m_szDefExt : NULL;
  // The explorer flag makes the hook receive CDN_ notifications through WM_NOTIFY; without the
  // hook flag the system ignores lpfnHook.
  m_ofn.Flags = flags | OFN_EXPLORER | OFN_ENABLEHOOK;
  m_ofn.lpfnHook = HookProc;
  // HookProc has no other way to find the object: it picks this pointer up at WM_INITDIALOG.
  m_ofn.lCustData = (LPARAM)this;
  m_bModeless = FALSE;
  m_bOpen = open;
}

CFileDialog::~CFileDialog()
{
  free(m_filter);
}

INT_PTR CFileDialog::DoModal()
{
  // Worked out again so that text written straight into m_szDefExt after construction counts. An
  // empty extension has to go in as NULL.
  m_ofn.lpstrDefExt = m_szDefExt[0] ? m_szDefExt : NULL;
  if (m_ofn.Flags & OFN_ENABLETEMPLATE)
    m_ofn.hInstance = AfxGetResourceHandle();
  BOOL ok = m_bOpen ? GetOpenFileNameA(&m_ofn) : GetSaveFileNameA(&m_ofn);
  m_hWnd = NULL;
  // A failed call and a cancelled dialog both come back as IDCANCEL.
  return ok ? IDOK : IDCANCEL;
}

BOOL CFileDialog::OnFileNameOK() { return FALSE; }
void CFileDialog::OnInitDone() {}
void CFileDialog::OnTypeChange() {}

/* the name box of the explorer dialog: an edit in some versions, a combo box in others */
static HWND NameBox(HWND dialog)
{
  HWND h = dialog ? ::GetDlgItem(dialog, cmb13) : NULL;
  if (!h && dialog)
    h = ::GetDlgItem(dialog, edt1);
  return h;
}

BOOL CFileDialog::GetFileNameText(LPSTR text, int size) const
{
  if (!text || size <= 0)
    return FALSE;
  // Cleared first, so the caller has an empty string even when there is no name box and FALSE is
  // returned.
  text[0] = 0;
  HWND box = NameBox(GetFileDialog());
  if (!box)
    return FALSE;
  ::GetWindowTextA(box, text, size);
  return TRUE;
}

void CFileDialog::SetFileNameText(LPCSTR text)
{
  // m_ofn.lpstrFile points at this buffer, so before DoModal this sets the initial name; with the
  // dialog open the name box is updated too. NULL clears the name.
  lstrcpynA(m_szFileName, text ? text : "", sizeof(m_szFileName));
  if (HWND box = NameBox(GetFileDialog()))
    ::SetWindowTextA(box, m_szFileName);
}

void CFileDialog::SetDefExt(LPCSTR ext)
{
  lstrcpynA(m_szDefExt, ext ? ext : "", sizeof(m_szDefExt));
  m_ofn.lpstrDefExt = m_szDefExt[0] ? m_szDefExt : NULL;
  // An open dialog no longer looks at m_ofn for this, so it has to be told by message.
  if (HWND dialog = GetFileDialog())
    ::SendMessageA(dialog, CDM_SETDEFEXT, 0, (LPARAM)m_szDefExt);
}

UINT_PTR CALLBACK CFileDialog::HookProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
  if (msg == WM_INITDIALOG) {
    // In a file dialog hook, the lParam of WM_INITDIALOG is the OPENFILENAME structure. The object
    // is stored in DWLP_USER for later messages; those that arrive earlier find zero there and are
    // left to the system.
    CFileDialog *d = (CFileDialog *)((OPENFILENAMEA *)lParam)->lCustData;
    ::SetWindowLongPtrA(hwnd, DWLP_USER, (LONG_PTR)d);
    d->m_hWnd = hwnd;
    return d->OnInitDialog();
  }
  CFileDialog *d = (CFileDialog *)::GetWindowLongPtrA(hwnd, DWLP_USER);
  if (!d)
    return 0;
  if (msg == WM_NOTIFY) {
    OFNOTIFYA *n = (OFNOTIFYA *)lParam;
    switch (n->hdr.code) {
    case CDN_INITDONE:
      d->OnInitDone();
      return 0;
    case CDN_TYPECHANGE:
      // The index is copied before the handler runs, so OnTypeChange sees the new choice in m_ofn.
      // It counts from 1.
      if (n->lpOFN)
        d->m_ofn.nFilterIndex = n->lpOFN->nFilterIndex;
      d->OnTypeChange();
      return 0;
    case CDN_FILEOK: {
      // TRUE from OnFileNameOK keeps the dialog open. The system needs both a nonzero
      // DWLP_MSGRESULT and a nonzero return from the hook to refuse the name.
      BOOL keep = d->OnFileNameOK();
      ::SetWindowLongPtrA(hwnd, DWLP_MSGRESULT, keep ? 1 : 0);
      return keep;
    }
    default:
      break;
    }
  }
  LRESULT result = 0;
  BOOL handled = d->Dispatch(msg, wParam, lParam, &result);
  // The link is cut after Dispatch, so handlers of the last message still have m_hWnd.
  if (msg == WM_NCDESTROY) {
    ::SetWindowLongPtrA(hwnd, DWLP_USER, 0);
    d->m_hWnd = NULL;
  }
  return Answer(hwnd, msg, handled, result);
}

/* ---- print dialog ---- */

CPrintDialog::CPrintDialog(BOOL setupOnly, DWORD flags, HWND parent)
{
  memset(&m_pd, 0, sizeof(m_pd));
  m_pd.lStructSize = sizeof(m_pd);
  m_pd.hwndOwner = parent;
  m_pd.Flags = flags | (setupOnly ? PD_PRINTSETUP : 0);
  m_pd.nCopies = 1;
}

CPrintDialog::~CPrintDialog()
{
  // PrintDlg hands these blocks and the DC to its caller, so this object owns them and frees them.
  if (m_pd.hDevMode)
    GlobalFree(m_pd.hDevMode);
  if (m_pd.hDevNames)
    GlobalFree(m_pd.hDevNames);
  if (m_pd.hDC)
    DeleteDC(m_pd.hDC);
}

INT_PTR CPrintDialog::DoModal()
{
  // PrintDlg overwrites hDC, so a DC from an earlier run is deleted first. The device blocks stay,
  // and the dialog opens with the previous choices.
  if (m_pd.hDC) {
    DeleteDC(m_pd.hDC);
    m_pd.hDC = NULL;
  }
  m_pd.Flags |= PD_RETURNDC;
  return PrintDlgA(&m_pd) ? IDOK : IDCANCEL;
}

BOOL CPrintDialog::GetDefaults()
{
  // Saved because PD_RETURNDEFAULT, if left set, would make a later DoModal return the defaults
  // without showing a dialog.
  DWORD flags = m_pd.Flags;
  /* the system refuses PD_RETURNDEFAULT while it holds device blocks */
  if (m_pd.hDevMode)
    GlobalFree(m_pd.hDevMode);
  if (m_pd.hDevNames)
    GlobalFree(m_pd.hDevNames);
  if (m_pd.hDC)
    DeleteDC(m_pd.hDC);
  // Besides meeting the system's condition, this keeps the destructor from freeing the old handles
  // again if the call fails.
  m_pd.hDevMode = m_pd.hDevNames = NULL;
  m_pd.hDC = NULL;
  m_pd.Flags |= PD_RETURNDEFAULT | PD_RETURNDC;
  BOOL ok = PrintDlgA(&m_pd);
  m_pd.Flags = flags;
  return ok;
}

HDC CPrintDialog::CreatePrinterDC() const
{
  char device[CCHDEVICENAME + 64];
  GetDeviceName(device, sizeof(device));
  if (!device[0])
    return NULL;
  // GetDevMode locks the block, hence the unlock below. With no block, NULL makes the driver use
  // its own defaults.
  DEVMODEA *mode = GetDevMode();
  HDC dc = CreateDCA(NULL, device, NULL, mode);
  if (mode)
    GlobalUnlock(m_pd.hDevMode);
  // The caller owns this DC and must delete it; it is separate from m_pd.hDC.
  return dc;
}

void CPrintDialog::Names(int which, LPSTR name, int size) const
{
  if (!name || size <= 0)
    return;
  // The name is empty on each later path that finds no usable text, which is what CreatePrinterDC
  // tests.
  name[0] = 0;
  DEVNAMES *n = m_pd.hDevNames ? (DEVNAMES *)GlobalLock(m_pd.hDevNames) : NULL;
  if (!n)
    return;
  SIZE_T total = GlobalSize(m_pd.hDevNames);
  WORD offset = which == 0 ? n->wDeviceOffset : n->wOutputOffset;
  /* the offsets are the block's own: read no further than it goes */
  if (offset >= sizeof(DEVNAMES) && offset < total) {
    const char *text = (const char *)n + offset;
    // The search for the terminator stops at the end of the block: with total 100 and offset 40,
    // at most 60 bytes are read.
    SIZE_T room = total - offset;
    size_t len = strnlen(text, room);
    // Long names are cut to leave room for the terminator: with size 8 and a 12-character name, 7
    // characters are copied and name[7] is 0.
    if ((int)len >= size)
      len = (size_t)size - 1;
    memcpy(name, text, len);
    name[len] = 0;
  }
  GlobalUnlock(m_pd.hDevNames);
}

void CPrintDialog::GetDeviceName(LPSTR name, int size) const
{
  Names(0, name, size);
}

void CPrintDialog::GetPortName(LPSTR name, int size) const
{
  Names(1, name, size);
}

DEVMODEA *CPrintDialog::GetDevMode() const
{
  // Each non-NULL result holds a lock, which the caller must release with GlobalUnlock on
  // m_pd.hDevMode.
  return m_pd.hDevMode ? (DEVMODEA *)GlobalLock(m_pd.hDevMode) : NULL;
}
