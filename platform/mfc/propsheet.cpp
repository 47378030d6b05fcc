/* The modal property sheet and its pages over the common controls' property sheet. */
#include "qvmfc.h"
#include <string.h>

// Runs a set of dialog pages as one system property sheet, either modal or as a child window
// inside another dialog. Pages are added first; DoModal and Create then both go through Run, which
// describes the pages to the system and points their messages at PageProc. The system's sheet
// callback carries no object pointer, so this static names the sheet being run, and SheetCallback
// uses it to adjust the styles and record the window. The sheet keeps plain pointers to its pages
// and does not delete them, so they must outlive its window.
CPropertySheet *CPropertySheet::s_pCreating;

/* ---- pages ---- */

CPropertyPage::CPropertyPage(UINT templateId) : CDialog(templateId, NULL), m_pSheet(NULL) {}
CPropertyPage::~CPropertyPage() {}

BOOL CPropertyPage::OnSetActive() { return TRUE; }
// Leaving a page saves and validates it; FALSE keeps the user on it.
BOOL CPropertyPage::OnKillActive() { return UpdateData(TRUE); }
BOOL CPropertyPage::OnApply()
{
  OnOK();
  return TRUE;
}
// These replace the CDialog versions, which would end or hide the page's own window while the
// sheet is still using it.
void CPropertyPage::OnOK() {}
void CPropertyPage::OnCancel() {}

INT_PTR CALLBACK CPropertyPage::PageProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
  if (msg == WM_INITDIALOG) {
    // The lParam here is the page description, and its own lParam field is the object pointer that
    // Run stored.
    CPropertyPage *p = (CPropertyPage *)((PROPSHEETPAGEA *)lParam)->lParam;
    ::SetWindowLongPtrA(hwnd, DWLP_USER, (LONG_PTR)p);
    p->m_hWnd = hwnd;
    return p->OnInitDialog();
  }
  CPropertyPage *p = (CPropertyPage *)::GetWindowLongPtrA(hwnd, DWLP_USER);
  if (!p)
    return FALSE;
  LRESULT result = 0;
  BOOL handled = FALSE;
  if (msg == WM_NOTIFY) {
    NMHDR *hdr = (NMHDR *)lParam;
    // Makes Answer put the result in DWLP_MSGRESULT, where the sheet looks for it.
    handled = TRUE;
    switch (hdr->code) {
    case PSN_SETACTIVE:
      // -1 refuses activation and makes the sheet try the next page.
      result = p->OnSetActive() ? 0 : -1;
      break;
    case PSN_KILLACTIVE:
      // The sense is reversed for the system: TRUE means the page may not lose activation.
      result = p->OnKillActive() ? FALSE : TRUE;
      break;
    case PSN_APPLY:
      // A refusal keeps the sheet open on the current page.
      result = p->OnApply() ? PSNRET_NOERROR : PSNRET_INVALID_NOCHANGEPAGE;
      break;
    case PSN_RESET:
      p->OnCancel();
      break;
    case PSN_QUERYCANCEL:
      // FALSE lets the cancel go ahead; PSN_RESET then brings OnCancel.
      result = FALSE;
      break;
    default:
      handled = p->Dispatch(msg, wParam, lParam, &result);
      break;
    }
  } else {
    handled = p->Dispatch(msg, wParam, lParam, &result);
  }
  if (msg == WM_NCDESTROY) {
    ::SetWindowLongPtrA(hwnd, DWLP_USER, 0);
    p->m_hWnd = NULL;
  }
  return Answer(hwnd, msg, handled, result);
}

/* ---- sheet ---- */

CPropertySheet::CPropertySheet(LPCSTR caption, HWND parent, UINT selectPage)
  : m_hWndParent(parent), m_nStartPage(selectPage), m_nPages(0), m_childStyle(0), m_childExStyle(0)
{
  lstrcpynA(m_caption, caption ? caption : "", sizeof(m_caption));
  memset(m_pages, 0, sizeof(m_pages));
}

CPropertySheet::~CPropertySheet()
{
  DestroyWindow();
}

void CPropertySheet::AddPage(CPropertyPage *page)
{
  // A page beyond the limit is dropped silently. The cap also keeps the fixed array in Run large
  // enough.
  if (!page || m_nPages >= kMaxPages)
    return;
  page->m_pSheet = this;
  m_pages[m_nPages++] = page;
}

CPropertyPage *CPropertySheet::GetPage(int index) const
{
  return index >= 0 && index < m_nPages ? m_pages[index] : NULL;
}

CPropertyPage *CPropertySheet::GetActivePage() const
{
  if (!m_hWnd)
    return NULL;
  // The system creates a page's window when it is first shown, so pages not yet visited have no
  // handle and are skipped.
  HWND current = (HWND)::SendMessageA(m_hWnd, PSM_GETCURRENTPAGEHWND, 0, 0);
  for (int i = 0; i < m_nPages; i++)
    if (m_pages[i]->m_hWnd && m_pages[i]->m_hWnd == current)
      return m_pages[i];
  return NULL;
}

void CPropertySheet::OnInitDialog()
{
  /* a child sheet stays where its parent puts it */
  if (!m_childStyle)
    CenterWindow(m_hWndParent);
}

int CALLBACK CPropertySheet::SheetCallback(HWND hwnd, UINT msg, LPARAM lParam)
{
  // Before creation lParam points to the sheet's dialog template in memory, which may still be
  // changed.
  if (msg == PSCB_PRECREATE && s_pCreating && s_pCreating->m_childStyle && lParam) {
    /* a child sheet: its own styles, keeping the bits that say how the template reads */
    const DWORD keep = DS_SETFONT | DS_FIXEDSYS | DS_3DLOOK;
    DWORD *fields = (DWORD *)lParam;
    // An extended template has 0xFFFF as its second word. Its extended style and style are then
    // the third and fourth DWORDs; in a plain template the style comes first and the extended
    // style second. Dropping the font bit would make the system misread the font data that
    // follows.
    BOOL extended = ((WORD *)lParam)[1] == 0xFFFF;
    DWORD *style = extended ? &fields[3] : &fields[0];
    DWORD *exStyle = extended ? &fields[2] : &fields[1];
    *style = (*style & keep) | s_pCreating->m_childStyle;
    *exStyle = s_pCreating->m_childExStyle;
  }
  if (msg == PSCB_INITIALIZED && s_pCreating) {
    // A modal PropertySheetA returns only after closing, so the handle has to be taken here,
    // before OnInitDialog uses it.
    s_pCreating->m_hWnd = hwnd;
    s_pCreating->OnInitDialog();
  }
  return 0;
}

/* The system's sheet over the pages: modal, or with PSH_MODELESS its window */
INT_PTR CPropertySheet::Run(DWORD extraFlags)
{
  INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_BAR_CLASSES | ICC_UPDOWN_CLASS | ICC_TAB_CLASSES};
  InitCommonControlsEx(&icc);
  PROPSHEETPAGEA pages[kMaxPages];
  memset(pages, 0, sizeof(pages));
  for (int i = 0; i < m_nPages; i++) {
    pages[i].dwSize = sizeof(PROPSHEETPAGEA);
    pages[i].dwFlags = PSP_DEFAULT;
    pages[i].hInstance = AfxGetResourceHandle();
    pages[i].pszTemplate = MAKEINTRESOURCEA(m_pages[i]->m_nIDTemplate);
    pages[i].pfnDlgProc = CPropertyPage::PageProc;
    pages[i].lParam = (LPARAM)m_pages[i];
  }
  PROPSHEETHEADERA header;
  memset(&header, 0, sizeof(header));
  header.dwSize = sizeof(header);
  header.dwFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW | PSH_USECALLBACK | PSH_NOCONTEXTHELP | extraFlags;
  header.hwndParent = m_hWndParent;
  header.hInstance = AfxGetResourceHandle();
  header.pszCaption = m_caption;
  header.nPages = (UINT)m_nPages;
  // A start page out of range falls back to the first: with 3 pages, 5 becomes 0.
  header.nStartPage = m_nStartPage < (UINT)m_nPages ? m_nStartPage : 0;
  header.ppsp = pages;
  header.pfnCallback = SheetCallback;

  // A page may open another sheet while this one is running, so the previous pointer is put back
  // afterwards rather than cleared.
  CPropertySheet *outer = s_pCreating;
  s_pCreating = this;
  INT_PTR r = PropertySheetA(&header);
  s_pCreating = outer;
  return r;
}

INT_PTR CPropertySheet::DoModal()
{
  if (m_nPages == 0)
    return -1;
  // Clears what an earlier Create left, so that the sheet is not given child styles and is
  // centered.
  m_childStyle = m_childExStyle = 0;
  INT_PTR r = Run(0);
  m_hWnd = NULL;
  for (int i = 0; i < m_nPages; i++)
    m_pages[i]->m_hWnd = NULL;
  // The system gives a negative value on failure, zero when nothing was saved and a positive value
  // otherwise.
  if (r < 0)
    return -1;
  return r > 0 ? IDOK : IDCANCEL;
}

BOOL CPropertySheet::Create(HWND parent, DWORD style, DWORD exStyle)
{
  if (m_nPages == 0 || m_hWnd)
    return FALSE;
  m_hWndParent = parent;
  // WS_CHILD makes this nonzero whatever the caller passes, so the other methods can use it as the
  // mark of a child sheet.
  m_childStyle = style | WS_CHILD;
  m_childExStyle = exStyle;
  HWND h = (HWND)Run(PSH_MODELESS);
  // Failure may come back as -1 rather than NULL, so the value is tested as a window too.
  if (!h || !::IsWindow(h)) {
    m_hWnd = NULL;
    return FALSE;
  }
  m_hWnd = h;
  /* a sheet inside another dialog has no buttons of its own */
  static const int buttons[] = {IDOK, IDCANCEL, IDHELP, 0x3021};
  // Disabled as well as hidden, so that the keyboard cannot press a button nobody sees. Ids the
  // sheet doesn't have are skipped.
  for (int id : buttons)
    if (HWND b = ::GetDlgItem(h, id)) {
      ::ShowWindow(b, SW_HIDE);
      ::EnableWindow(b, FALSE);
    }
  return TRUE;
}

BOOL CPropertySheet::DestroyWindow()
{
  // A modal sheet is refused here; it is closed by its own buttons.
  if (!m_hWnd || !m_childStyle)
    return FALSE;
  HWND h = m_hWnd;
  // Cleared before the window goes, so a second call made during destruction returns at once.
  m_hWnd = NULL;
  // The parent may have destroyed the child sheet already, in which case only the stored handles
  // are cleared and FALSE is returned.
  BOOL ok = ::IsWindow(h) && ::DestroyWindow(h);
  for (int i = 0; i < m_nPages; i++)
    m_pages[i]->m_hWnd = NULL;
  return ok;
}
