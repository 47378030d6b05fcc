/* The small window-class layer that the plug-ins' dialogs derive from: a window, a modal
   or modeless dialog from a template, a modal property sheet with its pages over the common
   controls, dialog data exchange for checks, radio groups and texts with a length limit, thin
   wrappers of the controls the pages drive, and the subclassing of a window that another
   module made (its messages reach WindowProc; what it does not handle goes on to the window's
   previous procedure).

   Messages reach a dialog through virtual handlers: OnCommand, OnNotify, OnHScroll and, for
   anything else, OnMessage. Data exchange runs through DoDataExchange: UpdateData(FALSE) fills
   the controls, UpdateData(TRUE) reads them back and returns FALSE when a check failed (the
   failing control then has the focus). Templates are taken from the resource module, which
   each module that links this layer sets once at start-up. */
#ifndef QVMFC_H
#define QVMFC_H

#include <windows.h>
#include <commctrl.h>
#include <commdlg.h>

/* The module whose resources (dialog templates, strings) the classes load. */
HINSTANCE AfxGetResourceHandle(void);
void      AfxSetResourceHandle(HINSTANCE module);

/* The module's one application object: it records the module's instance handle when the
   module starts and is told when the module is unloaded. The module's DllMain passes its
   attach and detach notifications to AfxDllMain. */
class CWinApp {
public:
  CWinApp();
  virtual ~CWinApp();
  virtual BOOL InitInstance();
  virtual int  ExitInstance();
  HINSTANCE m_hInstance;
};
CWinApp *AfxGetApp(void);
BOOL AfxDllMain(HINSTANCE module, DWORD reason);

class CWnd {
public:
  CWnd();
  virtual ~CWnd();
  HWND m_hWnd;

  HWND GetSafeHwnd() const { return m_hWnd; }
  void Attach(HWND hwnd) { m_hWnd = hwnd; }
  HWND Detach() { HWND h = m_hWnd; m_hWnd = NULL; return h; }

  HWND    GetDlgItem(int id) const { return ::GetDlgItem(m_hWnd, id); }
  LRESULT SendMessage(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) const
  {
    return ::SendMessageA(m_hWnd, msg, wParam, lParam);
  }
  LRESULT SendDlgItemMessage(int id, UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) const
  {
    return ::SendDlgItemMessageA(m_hWnd, id, msg, wParam, lParam);
  }
  BOOL EnableWindow(BOOL enable) { return ::EnableWindow(m_hWnd, enable); }
  BOOL ShowWindow(int show) { return ::ShowWindow(m_hWnd, show); }
  BOOL IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
  void SetWindowText(LPCSTR text) { ::SetWindowTextA(m_hWnd, text); }
  int  GetWindowText(LPSTR text, int size) const { return ::GetWindowTextA(m_hWnd, text, size); }
  HWND SetFocus() { return ::SetFocus(m_hWnd); }
  /* Enables or shows a child control; an id without a control does nothing. */
  void EnableDlgItem(int id, BOOL enable);
  void ShowDlgItem(int id, BOOL show);
  void SetDlgItemText(int id, LPCSTR text) { ::SetDlgItemTextA(m_hWnd, id, text); }
  int  GetDlgItemText(int id, LPSTR text, int size) const
  {
    return (int)::GetDlgItemTextA(m_hWnd, id, text, size);
  }
  void CheckDlgButton(int id, UINT check) { ::CheckDlgButton(m_hWnd, id, check); }
  UINT IsDlgButtonChecked(int id) const { return ::IsDlgButtonChecked(m_hWnd, id); }
  /* Checks `check` and clears the other radios of first..last. */
  void CheckRadioButton(int first, int last, int check) { ::CheckRadioButton(m_hWnd, first, last, check); }
  int  MessageBox(LPCSTR text, LPCSTR caption = NULL, UINT type = MB_OK);
  void CenterWindow(HWND over = NULL);

  /* Routes the messages of a window made elsewhere through WindowProc. FALSE when this
     object already has a window, `hwnd` is not a window or its procedure cannot be replaced.
     The window's destruction (WM_NCDESTROY) unsubclasses it by itself, then PostNcDestroy. */
  BOOL SubclassWindow(HWND hwnd);
  /* A window of this layer's own class, its messages routed through WindowProc from the
     moment it exists. FALSE when this object already has a window or it cannot be made. */
  BOOL CreateEx(DWORD exStyle, LPCSTR name, DWORD style, const RECT &rect, HWND parent, UINT id);
  /* Gives the window its previous procedure back and detaches it; the window, or NULL. */
  HWND UnsubclassWindow();
  /* The window's previous procedure (DefWindowProc for a window that is not subclassed). */
  LRESULT DefWindowProc(UINT msg, WPARAM wParam, LPARAM lParam);

protected:
  /* Each message of a subclassed window. Default: DefWindowProc. */
  virtual LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam);
  /* After the subclassed window's WM_NCDESTROY, when the object has let go of it. */
  virtual void PostNcDestroy();

private:
  WNDPROC m_pfnSuper;
  static LRESULT CALLBACK SubclassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

  CWnd(const CWnd &);
  CWnd &operator=(const CWnd &);
};

/* Controls, attached to a dialog's child window by DDX_Control. */
class CButton : public CWnd {
public:
  int  GetCheck() const { return (int)SendMessage(BM_GETCHECK); }
  void SetCheck(int check) { SendMessage(BM_SETCHECK, check); }
};

class CEdit : public CWnd {
public:
  void LimitText(int chars) { SendMessage(EM_LIMITTEXT, chars); }
};

class CSliderCtrl : public CWnd {
public:
  void SetRange(int low, int high, BOOL redraw = FALSE)
  {
    SendMessage(TBM_SETRANGE, redraw, MAKELPARAM(low, high));
  }
  void SetPos(int pos) { SendMessage(TBM_SETPOS, TRUE, pos); }
  int  GetPos() const { return (int)SendMessage(TBM_GETPOS); }
};

class CSpinButtonCtrl : public CWnd {
public:
  void SetRange(int low, int high) { SendMessage(UDM_SETRANGE, 0, MAKELPARAM(high, low)); }
  int  SetPos(int pos) { return (int)(short)LOWORD(SendMessage(UDM_SETPOS, 0, MAKELPARAM(pos, 0))); }
  /* The position; the low word only (the high word flags a buddy text out of range). */
  int  GetPos() const { return (int)(short)LOWORD(SendMessage(UDM_GETPOS)); }
};

class CDialog;

/* One run of data exchange over a dialog's controls. */
class CDataExchange {
public:
  CDataExchange(CDialog *dialog, BOOL save);
  BOOL     m_bSaveAndValidate;   /* TRUE: controls -> members; FALSE: members -> controls */
  CDialog *m_pDlgWnd;
  HWND     m_hWndLastControl;    /* the control of the last exchange, focused on failure */
  BOOL     m_bFailed;            /* a check failed: later exchanges do nothing */
  /* The child control of that id, remembered as the last control; NULL (and the exchange
     failed) when the dialog has none. */
  HWND PrepareCtrl(int id);
  /* Marks the exchange failed; UpdateData then puts the focus on the last control. */
  void Fail();
};

/* Attaches the control to its window on the first exchange. */
void DDX_Control(CDataExchange *dx, int id, CWnd &control);
/* Check box: 0 unchecked, 1 checked, 2 indeterminate. */
void DDX_Check(CDataExchange *dx, int id, int &value);
/* Radio group starting at `firstId` and running to the next control with WS_GROUP: the index
   of the checked button, -1 when none is checked. */
void DDX_Radio(CDataExchange *dx, int firstId, int &value);
/* Text into a buffer of `size` bytes (the terminator included). */
void DDX_Text(CDataExchange *dx, int id, LPSTR text, int size);
/* A whole number (decimal text); reading fails, with a message, when the text is not one. */
void DDX_Text(CDataExchange *dx, int id, int &value);
/* Range of the last number exchanged: reading fails, with a message, outside min..max. */
void DDV_MinMaxInt(CDataExchange *dx, int value, int minValue, int maxValue);
/* The text of a combo box: filling a drop-down list selects the entry that starts with the
   text (ignoring case), or the edit part shows it; reading takes the selected text. */
void DDX_CBString(CDataExchange *dx, int id, LPSTR text, int size);
/* Limit of the last text exchanged: filling limits the edit control to `maxChars`; reading
   fails, with a message, when the text is longer. */
void DDV_MaxChars(CDataExchange *dx, LPCSTR text, int maxChars);

class CDialog : public CWnd {
public:
  explicit CDialog(UINT templateId, HWND parent = NULL);
  virtual ~CDialog();

  /* Runs the dialog modally: IDOK, IDCANCEL, another EndDialog code, or -1 when the
     template is missing. */
  virtual INT_PTR DoModal();
  /* Creates the dialog modeless (visible when its template says so); FALSE when the template
     is missing or the window cannot be made. OK and Cancel hide it; DestroyWindow ends it. */
  BOOL Create(HWND parent = NULL);
  BOOL DestroyWindow();
  void EndDialog(int result);
  BOOL UpdateData(BOOL save = TRUE);

  UINT m_nIDTemplate;
  HWND m_hWndParent;
  BOOL m_bModeless;   /* made by Create: EndDialog hides it */

protected:
  /* Default: fills the controls; returns TRUE to let the system set the focus. */
  virtual BOOL OnInitDialog();
  virtual void DoDataExchange(CDataExchange *dx);
  /* Default: reads the controls and ends with IDOK when that succeeds. */
  virtual void OnOK();
  virtual void OnCancel();
  /* WM_COMMAND other than OK and Cancel; TRUE when handled. */
  virtual BOOL OnCommand(UINT id, UINT code, HWND control);
  /* WM_NOTIFY; TRUE when handled, with the result in *result. */
  virtual BOOL OnNotify(NMHDR *hdr, LRESULT *result);
  virtual void OnHScroll(UINT code, UINT pos, HWND bar);
  /* Any other message; TRUE when handled, with the result in *result. */
  virtual BOOL OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT *result);

  /* The message handling shared by dialogs and pages; TRUE when handled. */
  BOOL Dispatch(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT *result);
  static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  /* Returns a dialog-procedure result, setting DWLP_MSGRESULT for handled messages */
  static INT_PTR Answer(HWND hwnd, UINT msg, BOOL handled, LRESULT result);

  friend class CPropertySheet;
};

class CPropertySheet;

class CPropertyPage : public CDialog {
public:
  explicit CPropertyPage(UINT templateId);
  virtual ~CPropertyPage();

  CPropertySheet *GetSheet() const { return m_pSheet; }

protected:
  /* The page becomes the current one; FALSE refuses. */
  virtual BOOL OnSetActive();
  /* The page is left (another tab, or OK): default reads the controls, FALSE keeps it. */
  virtual BOOL OnKillActive();
  /* OK: every page whose window exists, after the current page was left. FALSE keeps the
     sheet open. The default calls OnOK. */
  virtual BOOL OnApply();
  /* Default: nothing. */
  virtual void OnOK();
  /* Cancel: every page whose window exists. Default: nothing. */
  virtual void OnCancel();

  static INT_PTR CALLBACK PageProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

private:
  CPropertySheet *m_pSheet;
  friend class CPropertySheet;
};

class CPropertySheet : public CWnd {
public:
  /* `caption` is copied; `parent` owns the modal sheet (NULL for none). */
  explicit CPropertySheet(LPCSTR caption, HWND parent = NULL, UINT selectPage = 0);
  virtual ~CPropertySheet();

  void AddPage(CPropertyPage *page);
  int  GetPageCount() const { return m_nPages; }
  CPropertyPage *GetPage(int index) const;
  CPropertyPage *GetActivePage() const;

  /* IDOK when the sheet closed with OK, IDCANCEL otherwise, -1 when it could not be shown. */
  virtual INT_PTR DoModal();
  /* The sheet as a child window of `parent` (for a sheet inside another dialog): the style
     and extended style replace the sheet's own, and the sheet's buttons are left out.
     FALSE when there are no pages or the window cannot be made. DestroyWindow ends it. */
  BOOL Create(HWND parent, DWORD style, DWORD exStyle);
  BOOL DestroyWindow();

protected:
  /* The sheet's window exists and its first page is shown. Default: centred on its owner. */
  virtual void OnInitDialog();

private:
  enum { kMaxPages = 16 };
  char m_caption[128];
  HWND m_hWndParent;
  UINT m_nStartPage;
  CPropertyPage *m_pages[kMaxPages];
  int m_nPages;
  DWORD m_childStyle, m_childExStyle;   /* of a child sheet; 0 for a modal one */
  INT_PTR Run(DWORD extraFlags);
  static int CALLBACK SheetCallback(HWND hwnd, UINT msg, LPARAM lParam);
  static CPropertySheet *s_pCreating;
};

/* The system's Open or Save As dialog in its explorer form, with a child template of the
   module whose controls this object's dialog handlers serve (the object's window is that
   child dialog; GetFileDialog() is the system dialog around it). The filter is the
   "description|pattern|...||" form. */
class CFileDialog : public CDialog {
public:
  CFileDialog(BOOL open, LPCSTR defExt, LPCSTR fileName, DWORD flags, LPCSTR filter, HWND parent);
  virtual ~CFileDialog();
  /* IDOK or IDCANCEL */
  virtual INT_PTR DoModal();

  OPENFILENAMEA m_ofn;
  char m_szFileName[MAX_PATH];   /* the file name given, then the full path chosen */
  char m_szDefExt[16];

  HWND GetFileDialog() const { return m_hWnd ? ::GetParent(m_hWnd) : NULL; }
  /* The full path chosen (after IDOK) */
  LPCSTR GetPathName() const { return m_szFileName; }
  /* The text of the running dialog's file-name box into text; FALSE when there is none. */
  BOOL GetFileNameText(LPSTR text, int size) const;
  /* The file-name box's text, and the name the dialog would start with. */
  void SetFileNameText(LPCSTR text);
  /* The extension (no dot) added to names typed without one, here and in the running dialog. */
  void SetDefExt(LPCSTR ext);

protected:
  /* The user pressed Save or Open: TRUE keeps the dialog open. Default: FALSE. */
  virtual BOOL OnFileNameOK();
  /* The system dialog has placed its controls. Default: nothing. */
  virtual void OnInitDone();
  /* Another file type was chosen (m_ofn.nFilterIndex is the new one). Default: nothing. */
  virtual void OnTypeChange();

private:
  char *m_filter;
  BOOL m_bOpen;
  static UINT_PTR CALLBACK HookProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
};

/* The system's Print dialog and the printer it chose: the device mode and names blocks are
   owned here and freed by the destructor; a device context it returned (PD_RETURNDC) is the
   caller's to take (m_pd.hDC) and delete. */
class CPrintDialog {
public:
  CPrintDialog(BOOL setupOnly, DWORD flags, HWND parent);
  virtual ~CPrintDialog();
  /* IDOK or IDCANCEL */
  INT_PTR DoModal();
  /* The default printer without showing anything: FALSE when there is none. */
  BOOL GetDefaults();
  /* A device context for the chosen printer and its device mode; NULL when none. */
  HDC CreatePrinterDC() const;
  /* The printer's device and port names ("" when none) */
  void GetDeviceName(LPSTR name, int size) const;
  void GetPortName(LPSTR name, int size) const;
  /* The device mode block, locked (the caller unlocks m_pd.hDevMode); NULL when none. */
  DEVMODEA *GetDevMode() const;

  PRINTDLGA m_pd;

private:
  void Names(int which, LPSTR name, int size) const;
  CPrintDialog(const CPrintDialog &);
  CPrintDialog &operator=(const CPrintDialog &);
};

/* A rectangle the user moves and resizes with the mouse: it draws its frame and handles,
   tells which part a point is on, shows the cursor for that part, and follows the mouse
   until the button is let go (Escape puts the rectangle back). AdjustRect sees every step. */
class CRectTracker {
public:
  enum StyleFlags { solidLine = 1, dottedLine = 2, hatchedBorder = 4, resizeInside = 8, resizeOutside = 16,
                    hatchInside = 32 };
  enum TrackerHit { hitNothing = -1, hitTopLeft = 0, hitTopRight = 1, hitBottomRight = 2, hitBottomLeft = 3,
                    hitTop = 4, hitRight = 5, hitBottom = 6, hitLeft = 7, hitMiddle = 8 };

  CRectTracker();
  CRectTracker(const RECT &rect, UINT style);
  virtual ~CRectTracker();

  RECT m_rect;
  UINT m_nStyle;
  int  m_nHandleSize;

  void Draw(HDC dc) const;
  /* The rectangle with its handles (outside handles included) */
  void GetTrueRect(RECT *rect) const;
  /* The part of the tracker under the point (client coordinates of its window) */
  int  HitTest(POINT point) const;
  /* Shows the cursor for the part under the mouse; FALSE when it is not over the tracker. */
  BOOL SetCursor(HWND wnd, UINT hitTest) const;
  /* Follows the mouse from `point` until the button is let go: TRUE when the rectangle
     changed. The window is repainted after each step; `clipTo` bounds the mouse. */
  BOOL Track(HWND wnd, POINT point, BOOL allowInvert = FALSE, HWND clipTo = NULL);

protected:
  /* Each step of the mouse: the rectangle as it would become for the part being dragged.
     Default: the rectangle is kept at least one unit wide and high. */
  virtual void AdjustRect(int hit, RECT *rect);
  void HandleRect(int handle, RECT *out) const;
};

#endif
