/* The module state, the application object and the plain window wrapper. */
#include "qvmfc.h"
#include <string.h>

// Holds the module's resource handle and application object, and ties window handles to CWnd
// objects. SubclassWindow stores the object in a window property and installs SubclassProc, which
// looks the object up for each message and calls its WindowProc; the default passes the message on
// to the procedure saved in m_pfnSuper. CreateEx makes a window and then takes the same route. A
// non-null m_pfnSuper marks a subclassed window, while one taken by Attach leaves it NULL and
// keeps its own procedure.
static HINSTANCE s_resources;
static CWinApp *s_app;

HINSTANCE AfxGetResourceHandle(void)
{
  // Until a handle is set, the resources come from the program's executable.
  return s_resources ? s_resources : GetModuleHandleA(NULL);
}

void AfxSetResourceHandle(HINSTANCE module)
{
  s_resources = module;
}

CWinApp::CWinApp() : m_hInstance(NULL)
{
  s_app = this;
}

CWinApp::~CWinApp()
{
  // A later object may have taken the place; only the registered one clears it.
  if (s_app == this)
    s_app = NULL;
}

BOOL CWinApp::InitInstance() { return TRUE; }
int CWinApp::ExitInstance() { return 0; }

CWinApp *AfxGetApp(void)
{
  return s_app;
}

BOOL AfxDllMain(HINSTANCE module, DWORD reason)
{
  if (reason == DLL_PROCESS_ATTACH) {
    AfxSetResourceHandle(module);
    // The object must be constructed before the attach call, as a global one is by the C runtime;
    // without one the attach still succeeds.
    if (s_app) {
      s_app->m_hInstance = module;
      return s_app->InitInstance();
    }
  } else if (reason == DLL_PROCESS_DETACH) {
    if (s_app)
      s_app->ExitInstance();
  }
  return TRUE;
}

CWnd::CWnd() : m_hWnd(NULL), m_pfnSuper(NULL) {}

CWnd::~CWnd()
{
  /* a window must never keep a procedure that leads to a deleted object */
  if (m_pfnSuper)
    UnsubclassWindow();
}

/* the object of a subclassed window */
static const char kWndProp[] = "QvMfcWnd";

BOOL CWnd::SubclassWindow(HWND hwnd)
{
  // The property shows that an object of this layer already serves the window, and there is room
  // for one only.
  if (m_hWnd || !::IsWindow(hwnd) || ::GetPropA(hwnd, kWndProp))
    return FALSE;
  // Set before the procedure is replaced, because SubclassProc finds its object through it.
  if (!::SetPropA(hwnd, kWndProp, (HANDLE)this))
    return FALSE;
  WNDPROC old = (WNDPROC)::SetWindowLongPtrA(hwnd, GWLP_WNDPROC, (LONG_PTR)SubclassProc);
  if (!old) {
    ::RemovePropA(hwnd, kWndProp);
    return FALSE;
  }
  m_pfnSuper = old;
  m_hWnd = hwnd;
  return TRUE;
}

/* the class of this layer's own windows: the system's default procedure until subclassed */
static const char kWndClass[] = "QvMfcWindow";

BOOL CWnd::CreateEx(DWORD exStyle, LPCSTR name, DWORD style, const RECT &rect, HWND parent, UINT id)
{
  if (m_hWnd)
    return FALSE;
  HINSTANCE module = GetModuleHandleA(NULL);
  WNDCLASSA wc;
  // The class is registered by the first call and found by later ones.
  if (!GetClassInfoA(module, kWndClass, &wc)) {
    memset(&wc, 0, sizeof(wc));
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = ::DefWindowProcA;
    wc.hInstance = module;
    wc.hCursor = LoadCursor(NULL, IDC_ARROW);
    wc.lpszClassName = kWndClass;
    if (!RegisterClassA(&wc))
      return FALSE;
  }
  // Made hidden and shown only after the subclassing, so WindowProc sees the messages of showing.
  // WM_NCCREATE and WM_CREATE have passed by then and do not reach it.
  HWND h = ::CreateWindowExA(exStyle, kWndClass, name ? name : "", style & ~WS_VISIBLE, rect.left, rect.top,
                             rect.right - rect.left, rect.bottom - rect.top, parent, (HMENU)(UINT_PTR)id, module,
                             NULL);
  if (!h)
    return FALSE;
  if (!SubclassWindow(h)) {
    ::DestroyWindow(h);
    return FALSE;
  }
  if (style & WS_VISIBLE)
    ::ShowWindow(h, SW_SHOWNA);
  return TRUE;
}

HWND CWnd::UnsubclassWindow()
{
  HWND h = m_hWnd;
  // A window that was merely attached gives NULL and stays attached.
  if (!h || !m_pfnSuper)
    return NULL;
  if (::IsWindow(h)) {
    ::SetWindowLongPtrA(h, GWLP_WNDPROC, (LONG_PTR)m_pfnSuper);
    ::RemovePropA(h, kWndProp);
  }
  m_pfnSuper = NULL;
  m_hWnd = NULL;
  return h;
}

LRESULT CWnd::DefWindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
  // The saved value may be a handle rather than a plain address, so it has to go through
  // CallWindowProc.
  if (m_pfnSuper)
    return ::CallWindowProcA(m_pfnSuper, m_hWnd, msg, wParam, lParam);
  return ::DefWindowProcA(m_hWnd, msg, wParam, lParam);
}

LRESULT CWnd::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
  return DefWindowProc(msg, wParam, lParam);
}

void CWnd::PostNcDestroy() {}

LRESULT CALLBACK CWnd::SubclassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
  CWnd *w = (CWnd *)::GetPropA(hwnd, kWndProp);
  if (!w || w->m_hWnd != hwnd)
    return ::DefWindowProcA(hwnd, msg, wParam, lParam);
  if (msg != WM_NCDESTROY)
    return w->WindowProc(msg, wParam, lParam);
  /* the window goes: the previous procedure sees the last message, then the object lets go */
  WNDPROC super = w->m_pfnSuper;
  LRESULT r = w->WindowProc(msg, wParam, lParam);
  // WindowProc may have unsubclassed the window itself; then there is nothing left to undo and
  // PostNcDestroy is not called.
  if (w->m_hWnd == hwnd) {
    // The procedure is put back only while ours is still the installed one, so a later subclassing
    // is not cut off.
    if ((WNDPROC)::GetWindowLongPtrA(hwnd, GWLP_WNDPROC) == SubclassProc && super)
      ::SetWindowLongPtrA(hwnd, GWLP_WNDPROC, (LONG_PTR)super);
    ::RemovePropA(hwnd, kWndProp);
    w->m_pfnSuper = NULL;
    w->m_hWnd = NULL;
    // The object is not touched after this call, and its cleared members leave the destructor
    // nothing to undo.
    w->PostNcDestroy();
  }
  return r;
}

void CWnd::EnableDlgItem(int id, BOOL enable)
{
  if (HWND h = ::GetDlgItem(m_hWnd, id))
    ::EnableWindow(h, enable);
}

void CWnd::ShowDlgItem(int id, BOOL show)
{
  if (HWND h = ::GetDlgItem(m_hWnd, id))
    ::ShowWindow(h, show ? SW_SHOW : SW_HIDE);
}

int CWnd::MessageBox(LPCSTR text, LPCSTR caption, UINT type)
{
  /* the mouse is free while the box is up */
  ReleaseCapture();
  return ::MessageBoxA(m_hWnd, text, caption, type);
}

void CWnd::CenterWindow(HWND over)
{
  if (!m_hWnd)
    return;
  if (!over)
    over = ::GetWindow(m_hWnd, GW_OWNER);
  RECT work, self, around;
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  ::GetWindowRect(m_hWnd, &self);
  // A hidden or minimized owner, or none, means centring on the work area.
  if (!over || !::IsWindowVisible(over) || ::IsIconic(over) || !::GetWindowRect(over, &around))
    around = work;
  int w = self.right - self.left, h = self.bottom - self.top;
  // An owner from 100 to 500 and a window 200 wide give x = (600 - 200) / 2 = 200.
  int x = (around.left + around.right - w) / 2, y = (around.top + around.bottom - h) / 2;
  /* keep the whole window on the work area where it fits */
  if (x + w > work.right)
    x = work.right - w;
  if (y + h > work.bottom)
    y = work.bottom - h;
  // Left and top are corrected last, so a window larger than the work area keeps its title bar in
  // view and runs over at the right or bottom.
  if (x < work.left)
    x = work.left;
  if (y < work.top)
    y = work.top;
  ::SetWindowPos(m_hWnd, NULL, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}
