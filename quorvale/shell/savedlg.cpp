/* The Save As dialog: the system's save dialog with the program's Save filter and a panel of
   depth, colour and compression choices that follow the chosen type's capabilities. */
#include <string.h>
#include <stdio.h>
#include <stdlib.h>
#include <windows.h>
#include <dlgs.h>
#include "files.h"
#include "qvglobals.h"
#include "fmt.h"


/* One row of the panel built at run time for the older dialog style */
struct SAVECTRLROW {
  const char *cls;
  WORD text;
  DWORD style;
  int x, y, cx, cy;
  WORD id;
  WORD slot;
};

// BS_RADIOBUTTON is not the automatic kind, so a click changes no check mark by itself;
// SaveCommand sets and clears the marks.
#define RADIO (BS_RADIOBUTTON | WS_TABSTOP)
// Positions and sizes are dialog units, and the row with an empty class name ends the table. Each
// option id carries a single bit in its low part (0xF001, 0xF002, 0xF004 up to 0xF100), which lets
// the loops below reach a control from a bit number.
static const SAVECTRLROW s_rows[] = {
  {"button", IDS_FIL_OPT_MONO, RADIO | WS_GROUP, 195, 3, 91, 12, 0xF001, 0},
  {"button", IDS_FIL_OPT_16COLOR, RADIO, 195, 15, 90, 12, 0xF002, 1},
  {"button", IDS_FIL_OPT_256COLOR, RADIO, 195, 27, 90, 12, 0xF004, 2},
  {"button", IDS_FIL_OPT_16BIT, RADIO, 195, 39, 90, 12, 0xF008, 3},
  {"button", IDS_FIL_OPT_24BIT, RADIO, 195, 51, 90, 12, 0xF010, 4},
  {"button", IDS_FIL_OPT_32BIT, RADIO, 195, 63, 90, 12, 0xF020, 5},
  {"static", 0, SS_BLACKRECT, 192, 76, 60, 1, FIL_SEPARATOR_ID, 0},
  {"button", IDS_FIL_OPT_COLOR, RADIO, 195, 78, 90, 12, 0xF040, 0},
  {"button", IDS_FIL_OPT_GRAY, RADIO, 195, 90, 90, 12, 0xF080, 0},
  {"static", 0, SS_BLACKRECT, 192, 103, 60, 1, FIL_SEPARATOR_ID, 0},
  {"button", IDS_FIL_OPT_COMPRESSED, RADIO | WS_GROUP, 195, 105, 90, 12, 0xF100, 0},
  {"", 0, 0, 0, 0, 0, 0, 0, 0},
};

// Bit b belongs to the control FIL_OPT_BASEID + (1 << b), so bit 5 is the one at offset 32. The
// word is loaded into the controls at start and read back only when the dialog is accepted.
static WORD  s_options;        /* working option word */
static DWORD *s_ids;           /* type id of each filter entry */
static WORD  s_entries;
static int   s_type;           /* type of the selected entry */
static int   s_expanded;
static int   s_panelWidth;
static HWND  s_dialog;         /* the dialog window */
static HWND  s_panel;          /* the window holding the option controls */
static OPENFILENAMEA *s_ofn;

// Filter entries count from 1, as nFilterIndex does, while s_ids counts from 0. Entry 0 or one
// past the end gives -1; the call is valid only while FIL_SaveDialog holds s_ids.
static int TypeOfEntry(DWORD entry)
{
  if (entry < 1 || entry > s_entries)
    return -1;
  return FMT_IndexFromTypeId(s_ids[entry - 1]);
}

// Explorer-style dialogs may hold the name in the combo box cmb13 instead of the edit field edt1,
// so both are tried.
static HWND NameField(void)
{
  HWND h = GetDlgItem(s_dialog, edt1);
  return h ? h : GetDlgItem(s_dialog, cmb13);
}

// Reads the enabled and checked bits out of the controls, lets FIL_UpdateSaveState adjust them for
// the current type, and writes them back. Callers must therefore set the check marks first. Mode 1
// means a new type or a fresh panel, 2 a depth click, 3 colour or gray, 4 compression.
void FIL_UpdateSaveOptions(HWND, int mode)
{
  if (!s_panel)
    return;
  FIL_PANELSTATE st = {0, 0};
  for (int b = 0; b < 9; b++) {
    HWND c = GetDlgItem(s_panel, FIL_OPT_BASEID + (1 << b));
    if (c && IsWindowEnabled(c))
      st.enabled |= (WORD)(1 << b);
    if (IsDlgButtonChecked(s_panel, FIL_OPT_BASEID + (1 << b)) == BST_CHECKED)
      st.checked |= (WORD)(1 << b);
  }
  BYTE caps[6] = {0, 0, 0, 0, 0, 0};
  // One capability byte per depth slot; a negative answer counts as no capability, since a cast
  // alone would turn -1 into 255.
  for (int s = 0; s < 6; s++) {
    int c = FMT_GetSaveCaps(s_type, s);
    caps[s] = (BYTE)(c > 0 ? c : 0);
  }
  // A new type starts again from the standard labels of the first four depths and with the 24-bit
  // and 32-bit buttons visible.
  if (mode == 1) {
    for (int s = 0; s < 4; s++) {
      char text[64];
      if (LoadStringA(hInst, IDS_FIL_DEPTH_TEXT1 + s, text, sizeof(text)) > 0)
        SetDlgItemTextA(s_panel, FIL_OPT_BASEID + (1 << s), text);
    }
    ShowWindow(GetDlgItem(s_panel, FIL_OPT_BASEID + FIL_OPT_24BIT), SW_SHOW);
    ShowWindow(GetDlgItem(s_panel, FIL_OPT_BASEID + FIL_OPT_32BIT), SW_SHOW);
  }
  FIL_UpdateSaveState(caps, mode, &st);
  for (int b = 0; b < 9; b++) {
    int id = FIL_OPT_BASEID + (1 << b);
    EnableWindow(GetDlgItem(s_panel, id), (st.enabled >> b) & 1);
    CheckDlgButton(s_panel, id, ((st.checked >> b) & 1) ? BST_CHECKED : BST_UNCHECKED);
  }
}

// Shows or hides the panel purely by changing the dialog's width; the controls stay where they
// are, beyond the right edge when collapsed. Needs s_panelWidth, which InitSaveDialog measures.
static void ToggleOptions(HWND dialog)
{
  RECT r;
  GetWindowRect(dialog, &r);
  s_expanded = !s_expanded;
  int width = (r.right - r.left) + (s_expanded ? s_panelWidth : -s_panelWidth);
  int x = r.left;
  if (s_expanded && r.right > (int)nScreenWidth && nScreenWidth)
    x = nScreenWidth - width;
  if (!s_expanded && r.left < 0)
    x = 0;
  SetWindowPos(dialog, NULL, x, r.top, width, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

static void InitSaveDialog(HWND hookWindow)
{
  // An Explorer-style hook receives a child window that holds the template's controls, so the
  // dialog is its parent. In the older style the hook window is the dialog itself, and s_dialog
  // and s_panel are the same.
  s_dialog = bWin95Family ? GetParent(hookWindow) : hookWindow;
  s_panel = hookWindow;
  // The Explorer dialog opens already widened by the template, so it counts as expanded until the
  // call at the end folds it. The older one opens at its normal width, with the new controls
  // outside it.
  s_expanded = bWin95Family;
  char text[64];
  if (LoadStringA(hInst, IDS_FIL_FORMATS, text, sizeof(text)) > 0)
    SetDlgItemTextA(s_dialog, pshHelp, text);
  ShowWindow(GetDlgItem(s_dialog, pshHelp), SW_SHOW);
  RECT dr;
  GetWindowRect(s_dialog, &dr);
  if (!bWin95Family) {
    RECT client;
    GetClientRect(s_dialog, &client);
    int textWidth = 90;
    char w[16];
    if (LoadStringA(hInst, IDS_FIL_PANELWIDTH, w, sizeof(w)) > 0)
      textWidth = atoi(w);
    HFONT font = (HFONT)SendDlgItemMessageA(s_dialog, stc1, WM_GETFONT, 0, 0);
    if (!font)
      font = (HFONT)SendMessageA(s_dialog, WM_GETFONT, 0, 0);
    for (const SAVECTRLROW *row = s_rows; row->cls[0]; row++) {
      // Rows with a label take the width from the string table, 90 units if there is none; the
      // separators keep their own. The first row spans 195 to 285 units before conversion to
      // pixels.
      RECT rc = {row->x, row->y, row->x + (row->text ? textWidth : row->cx), row->y + row->cy};
      MapDialogRect(s_dialog, &rc);
      int cx = rc.right - rc.left;
      // The column moves to just beyond the client area. The width has to be taken before this,
      // because rc.right still belongs to the old left edge.
      rc.left = client.right + 2;
      char label[64] = "";
      if (row->text)
        LoadStringA(hInst, row->text, label, sizeof(label));
      HWND c = CreateWindowA(row->cls, label, row->style | WS_CHILD | WS_VISIBLE, rc.left, rc.top,
                             cx, rc.bottom - rc.top, s_dialog, (HMENU)(UINT_PTR)row->id, hInst,
                             NULL);
      if (c && font)
        SendMessageA(c, WM_SETFONT, (WPARAM)font, 0);
    }
    RECT first;
    GetWindowRect(GetDlgItem(s_dialog, 0xF001), &first);
    // The distance by which the first button passes the dialog's right edge, plus a margin of 4: a
    // button ending at 760 in a dialog ending at 600 gives 164.
    s_panelWidth = first.right - dr.right + 4;
  } else {
    RECT list;
    HWND lst = GetDlgItem(s_dialog, lst1);
    if (lst) {
      GetWindowRect(lst, &list);
      // The dialog without the panel is taken to end as far right of the file list as the list
      // begins from the left edge. With a dialog from 100 to 700 and a list from 110 to 500, that
      // edge is 510 and the panel width 700 - 510 + 4 = 194.
      s_panelWidth = dr.right - (list.right + (list.left - dr.left)) + 4;
    }
    // Without a usable list measurement, the panel is taken to begin at the first depth button.
    if (s_panelWidth <= 0) {
      RECT pr;
      GetWindowRect(GetDlgItem(s_panel, 0xF001), &pr);
      s_panelWidth = dr.right - pr.left + 4;
    }
  }
  // The marks must be in place before FIL_UpdateSaveOptions, which takes its state from the
  // controls.
  for (int b = 0; b < 16; b++)
    CheckDlgButton(s_panel, FIL_OPT_BASEID + (1 << b),
                   ((s_options >> b) & 1) ? BST_CHECKED : BST_UNCHECKED);
  FIL_UpdateSaveOptions(s_panel, 1);
  if (bWin95Family)
    ToggleOptions(s_dialog);
}

/* The older dialog style puts the new entry's pattern into the name field after the hook has
   seen the type change; the name the hook made is put back when that is done. */
#define FIL_WM_RENAME (WM_APP + 0x115)
// Empty means that no name is waiting to be put back.
static char s_renamed[256];

static void SaveTypeChanged(void)
{
  DWORD entry;
  if (bWin95Family)
    entry = s_ofn ? s_ofn->nFilterIndex : 1;
  else
    entry = (DWORD)SendDlgItemMessageA(s_dialog, cmb1, CB_GETCURSEL, 0, 0) + 1;
  s_type = TypeOfEntry(entry);
  char ext[8] = "";
  FMT_GetExtension(s_type, ext);
  if (bWin95Family)
    SendMessageA(s_dialog, CDM_SETDEFEXT, 0, (LPARAM)ext);
  char name[256];
  HWND field = NameField();
  if (field && GetWindowTextA(field, name, sizeof(name)) > 0) {
    char *dot = strchr(name, '.');
    if (dot && ext[0]) {
      // Keeps the text up to and including the first dot and appends the new extension: "pic.bmp"
      // with "tif" becomes "pic." and then "pic.tif". A name without a dot is left for SaveFileOk.
      dot[1] = 0;
      if (strlen(name) + strlen(ext) < sizeof(name)) {
        strcat(name, ext);
        SetWindowTextA(field, name);
        if (!bWin95Family) {
          lstrcpynA(s_renamed, name, sizeof(s_renamed));
          PostMessageA(s_dialog, FIL_WM_RENAME, 0, 0);
        }
      }
    }
  }
  FIL_UpdateSaveOptions(s_panel, 1);
}

// Runs on acceptance, before the dialog uses the name. A name without a dot gets the type's
// extension, and the check marks are collected into s_options; a bit that has no control in the
// panel comes back clear.
static void SaveFileOk(void)
{
  char ext[8] = "";
  FMT_GetExtension(s_type, ext);
  HWND field = NameField();
  char name[256];
  if (field && ext[0] && GetWindowTextA(field, name, sizeof(name)) > 0 && !strchr(name, '.') &&
      strlen(name) + 1 + strlen(ext) < sizeof(name)) {
    strcat(name, ".");
    strcat(name, ext);
    SetWindowTextA(field, name);
  }
  WORD w = 0;
  for (int b = 0; b < 16; b++)
    if (IsDlgButtonChecked(s_panel, FIL_OPT_BASEID + (1 << b)) == BST_CHECKED)
      w |= (WORD)(1 << b);
  s_options = w;
}

static UINT_PTR SaveCommand(WPARAM wParam)
{
  int id = LOWORD(wParam);
  int code = HIWORD(wParam);
  // Returning 1 keeps the older dialog from treating the button as a help request. The other
  // branches return 0 so that its own handling of the type list and OK still follows.
  if (!bWin95Family && id == pshHelp) {
    ToggleOptions(s_dialog);
    return 1;
  }
  if (!bWin95Family && id == cmb1 && code == CBN_SELCHANGE) {
    SaveTypeChanged();
    return 0;
  }
  if (id == IDOK) {
    SaveFileOk();
    return 0;
  }
  if (id >= FIL_OPT_BASEID + FIL_OPT_1BIT && id <= FIL_OPT_BASEID + FIL_OPT_32BIT) {
    // All six depths are cleared before the clicked one is set, so exactly one is checked when the
    // state is read.
    for (int s = 0; s < 6; s++)
      CheckDlgButton(s_panel, FIL_OPT_BASEID + (1 << s), BST_UNCHECKED);
    CheckDlgButton(s_panel, id, BST_CHECKED);
    FIL_UpdateSaveOptions(s_panel, 2);
  } else if (id == FIL_OPT_BASEID + FIL_OPT_COLOR || id == FIL_OPT_BASEID + FIL_OPT_GRAY) {
    int colour = id == FIL_OPT_BASEID + FIL_OPT_COLOR;
    CheckDlgButton(s_panel, FIL_OPT_BASEID + FIL_OPT_COLOR, colour ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(s_panel, FIL_OPT_BASEID + FIL_OPT_GRAY, colour ? BST_UNCHECKED : BST_CHECKED);
    FIL_UpdateSaveOptions(s_panel, 3);
  } else if (id == FIL_OPT_BASEID + FIL_OPT_COMPRESSED) {
    // The single compression button works as a toggle, so its mark is inverted by hand.
    UINT on = IsDlgButtonChecked(s_panel, id) == BST_CHECKED;
    CheckDlgButton(s_panel, id, on ? BST_UNCHECKED : BST_CHECKED);
    FIL_UpdateSaveOptions(s_panel, 4);
  }
  return 0;
}

UINT_PTR CALLBACK FIL_GetSaveHook(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
  switch (msg) {
  case WM_INITDIALOG:
    if (!bWin95Family) {
      InitSaveDialog(hwnd);
      return 1;
    }
    return 0;
  case WM_NOTIFY:
    if (bWin95Family) {
      OFNOTIFYA *n = (OFNOTIFYA *)lParam;
      switch (n->hdr.code) {
      // The Explorer dialog has finished arranging its own controls at this point, so positions
      // can be measured; WM_INITDIALOG would be too early.
      case CDN_INITDONE: InitSaveDialog(hwnd); break;
      case CDN_TYPECHANGE: SaveTypeChanged(); break;
      case CDN_FILEOK: SaveFileOk(); break;
      case CDN_HELP: ToggleOptions(GetParent(hwnd)); break;
      default: break;
      }
    }
    return 0;
  case WM_COMMAND:
    return SaveCommand(wParam);
  case FIL_WM_RENAME:
    if (s_renamed[0] && NameField())
      SetWindowTextA(NameField(), s_renamed);
    s_renamed[0] = 0;
    return 1;
  default:
    return 0;
  }
}

// Splits name into folder and file, runs the dialog and hands back the choice. The buffer behind
// name must hold MAX_PATH bytes. type and options change only on acceptance, but name loses its
// folder part either way.
BOOL FIL_SaveDialog(char *name, int *type, WORD *options)
{
  s_options = *options;
  char folder[MAX_PATH] = ".";
  const char *slash = strrchr(name, '\\');
  if (slash) {
    size_t n = (size_t)(slash - name);
    if (n >= sizeof(folder))
      return FALSE;
    memcpy(folder, name, n);
    folder[n] = 0;
    // A root needs its backslash: "C:\pic.bmp" gives "C:", which alone would mean the current
    // folder of that drive, so it becomes "C:\". A leading backslash gives n = 0 and the folder
    // "\".
    if (n == 0 || folder[n - 1] == ':')
      lstrcpynA(folder + n, "\\", (int)(sizeof(folder) - n));
    memmove(name, slash + 1, strlen(slash + 1) + 1);
  }
  DWORD filterSize = FMT_FilterBufferSize();
  int idCount = FMT_GetLastIndex() + 1;
  char *filter = (char *)calloc(filterSize ? filterSize : 2, 1);
  s_ids = (DWORD *)calloc(idCount > 0 ? idCount : 1, sizeof(DWORD));
  if (!filter || !s_ids) {
    free(filter);
    free(s_ids);
    s_ids = NULL;
    return FALSE;
  }
  s_entries = FMT_BuildSaveFilter(filter, filterSize, s_ids);
  DWORD initial = FIL_FilterEntryOf(s_ids, s_entries, FMT_GetTypeId(*type));
  s_type = TypeOfEntry(initial);
  char ext[8] = "";
  FMT_GetExtension(*type, ext);
  char fileTitle[256] = "";

  OPENFILENAMEA ofn;
  memset(&ofn, 0, sizeof(ofn));
  ofn.lStructSize = sizeof(ofn);
  ofn.hwndOwner = hwndFrame;
  ofn.hInstance = hInst;
  ofn.lpstrFilter = filter;
  ofn.nFilterIndex = initial;
  ofn.lpstrFile = name;
  ofn.nMaxFile = MAX_PATH;
  ofn.lpstrFileTitle = fileTitle;
  ofn.nMaxFileTitle = sizeof(fileTitle);
  ofn.lpstrInitialDir = folder;
  ofn.lpstrDefExt = ext[0] ? ext : NULL;
  ofn.lpfnHook = FIL_GetSaveHook;
  ofn.lCustData = (LPARAM)&s_options;
  // OFN_SHOWHELP brings in the button that InitSaveDialog relabels and that opens and closes the
  // panel.
  ofn.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_SHOWHELP | OFN_ENABLEHOOK;
  if (bWin95Family) {
    ofn.Flags |= OFN_EXPLORER | OFN_ENABLETEMPLATE;
    ofn.lpTemplateName = MAKEINTRESOURCEA(IDD_FIL_SAVEPANEL);
  }
  // The hook runs inside FIL_RunDialog and finds its data through these statics, so they are set
  // before the call and only one dialog can use them at a time.
  s_ofn = &ofn;
  s_panel = NULL;
  s_renamed[0] = 0;
  BOOL ok = FIL_RunDialog(&ofn, 1);
  s_ofn = NULL;
  s_panel = NULL;
  name[MAX_PATH - 1] = 0;
  if (ok) {
    int chosen = TypeOfEntry(ofn.nFilterIndex);
    if (chosen >= 0)
      *type = chosen;
    *options = s_options;
  }
  free(filter);
  free(s_ids);
  s_ids = NULL;
  return ok;
}
