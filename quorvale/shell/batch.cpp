/* File > Batch...: the Batch dialog (input files with their output names, input and output
   types, depth and options, output directory) and the run that opens, converts, saves and
   closes each chosen file, with the progress strip and Escape to stop. */
#include <string.h>
#include <stdio.h>
#include <stdlib.h>
#include "qvglobals.h"
#include "batch.h"
#include "files.h"
#include "fmt.h"
#include "msg.h"
#include "imagerec.h"
#include "settings.h"
#include "colormenu.h"
#include "zrklib.h"
#include "zrkcommon.h"

// Both strings are heap copies owned by the job. CollectJobs moves the output name over from the
// list box, and FreeJob or FreeJobs releases the pair.
struct BATCHJOB {
  char *input;
  char *output;
};

/* Options kept for the life of the program */
static int s_dither = 1;
static int s_colour = 1;
static int s_compress = 1;
// 1 asks BAT_PlanCut for a flat cut, 0 for an optimized one; the two radio buttons mirror it.
static int s_flatCut = 0;
// Index from 0 to 5 into an output type's save capabilities, and the offset added to
// IDS_BAT_DEPTH_MONO for its label. It is not a number of bits.
static int s_depthSlot = 4;
// The thumbnail choice made in the dialog. It reaches the settings only for the length of a run,
// after which s_savedThumbs is written back.
static int s_makeThumbs;
static int s_savedThumbs;
/* The output directory of the run, whole: a folder name cut short could name another one */
static char s_outDir[MAX_PATH];

/* The job list from Batch! to the end of the run */
static BATCHJOB *s_jobs;
// Counts only the entries filled in. The array has room for every line of the list, so with 10
// lines and 3 chosen it holds 10 entries and this is 3.
static int s_jobCount;

/* Dialog state */
static int s_renamed = -1;
// Line that carries the highlight, 0xFFFF for none. It outlives the list's loss of focus, so the
// line stays lit while its name is edited.
static WORD s_current = 0xFFFF;
// 0 while the next press of the toggle button deselects all lines, 1 while it selects them.
static int s_toggle;
// Set when the list holds message lines instead of files. DrawItem and CollectJobs both test it,
// so a message is not taken for a file name.
static int s_listEmpty;
static WNDPROC s_listProc;
static HFONT s_font;
static HBRUSH s_faceBrush;
static BATDIALOGSEAM s_seam;
/* The pause after a file that did not open, in which Escape still stops the run */
static DWORD s_failurePause = 2000;

/* Set while the Batch command runs, from its dialog to the end of its run */
static int s_busy;

/* Progress state */
static HWND s_progress;
static int s_progressJobs;
// Number of the current step, counted from 1. It passes s_progressJobs once all jobs have had
// their turn, and Finish reads that as a completed run.
static int s_step;

void BAT_SetDialogSeam(BATDIALOGSEAM seam) { s_seam = seam; }

// Returns the former value so that a caller can put it back. A pause of 0 skips the wait in Run.
DWORD BAT_SetFailurePause(DWORD ms)
{
  DWORD was = s_failurePause;
  s_failurePause = ms;
  return was;
}

// The caller owns the copy and frees it; NULL means memory ran out.
static char *HeapCopy(const char *text)
{
  size_t n = strlen(text) + 1;
  char *p = (char *)malloc(n);
  if (p)
    memcpy(p, text, n);
  return p;
}

/* ---- the input list ------------------------------------------------------------------- */

static HWND FileList(HWND dialog) { return GetDlgItem(dialog, IDC_BAT_FILES); }

// Each file line keeps its output name as a heap pointer in the item data. The list still owns the
// returned pointer, and NULL means the line has no output name.
static char *LineOutput(HWND list, int line)
{
  LRESULT d = SendMessageA(list, LB_GETITEMDATA, line, 0);
  return (d == LB_ERR) ? NULL : (char *)d;
}

// Must run before the lines are removed, because the list box holds the only pointers to the
// names. Zeroing each slot keeps a second pass from freeing a name twice.
static void FreeLineData(HWND list)
{
  int count = (int)SendMessageA(list, LB_GETCOUNT, 0, 0);
  for (int i = 0; i < count; i++) {
    free(LineOutput(list, i));
    SendMessageA(list, LB_SETITEMDATA, i, 0);
  }
}

static int IsSelected(HWND list, int line)
{
  // LB_GETSEL gives -1 for a line that does not exist, so only a positive answer counts as
  // selected.
  return SendMessageA(list, LB_GETSEL, line, 0) > 0;
}

// Combo positions differ from type or slot numbers because entries that are not offered are left
// out, so the number is looked up in the item data.
static int ComboIndexFromData(HWND combo, LRESULT data)
{
  int count = (int)SendMessageA(combo, CB_GETCOUNT, 0, 0);
  for (int i = 0; i < count; i++)
    if (SendMessageA(combo, CB_GETITEMDATA, i, 0) == data)
      return i;
  return -1;
}

static int ComboSelectedData(HWND combo)
{
  int sel = (int)SendMessageA(combo, CB_GETCURSEL, 0, 0);
  if (sel < 0)
    return -1;
  return (int)SendMessageA(combo, CB_GETITEMDATA, sel, 0);
}

/* A type index that lies in the table; a current type of -1 (an unknown extension) falls back
   to the combo's first entry. */
static int ValidType(HWND combo, int type)
{
  if (type >= 0 && type <= FMT_GetLastIndex() && ComboIndexFromData(combo, type) >= 0)
    return type;
  // An empty combo answers CB_ERR, which becomes -1, the value the rest of the dialog takes as no
  // type.
  LRESULT first = SendMessageA(combo, CB_GETITEMDATA, 0, 0);
  return first == CB_ERR ? -1 : (int)first;
}

// Enables the box when the type can compress at this depth, and on request sets its check from the
// type's own default. A missing type or slot, passed as -1, leaves the box grey and unchecked.
static void UpdateCompress(HWND dialog, int saveType, int slot, int setCheck)
{
  int ok = saveType >= 0 && slot >= 0;
  EnableWindow(GetDlgItem(dialog, IDC_BAT_COMPRESS),
               ok && FMT_TestSaveCaps(saveType, slot, CAPS_COMPRESS));
  if (setCheck)
    CheckDlgButton(dialog, IDC_BAT_COMPRESS,
                   ok && FMT_TestSaveCaps(saveType, slot, CAPS_COMPRESSED) ? BST_CHECKED
                                                                         : BST_UNCHECKED);
}

static void FillLists(HWND dialog)
{
  // Rebuilds the file list, the output names and the depth combo from the current directory and
  // the current load and save types. Callers therefore change directory or type first. Names typed
  // by hand are lost, since each line gets a fresh one.
  HWND list = FileList(dialog);
  s_listEmpty = 0;
  FreeLineData(list);
  SendMessageA(list, LB_RESETCONTENT, 0, 0);

  int loadType = FMT_GetLoadType();
  int saveType = FMT_GetSaveType();
  char ext[8] = "";
  if (loadType >= 0 && loadType <= FMT_GetLastIndex())
    FMT_GetExtension(loadType, ext);
  char pattern[16];
  // An extension of tif gives *.tif, and no extension gives *.*, which lists files of any type.
  snprintf(pattern, sizeof(pattern), "*.%s", ext[0] ? ext : "*");
  SendMessageA(list, LB_DIR, 0, (LPARAM)pattern);
  ZRK_UTI_TransShortLBFiles(dialog, IDC_BAT_FILES);

  int count = (int)SendMessageA(list, LB_GETCOUNT, 0, 0);
  if (count > 0)
    SendMessageA(list, LB_SELITEMRANGE, TRUE, MAKELPARAM(0, count - 1));
  if (count <= 0) {
    s_listEmpty = 1;
    EnableWindow(GetDlgItem(dialog, IDC_BAT_START), FALSE);
    /* inserted at the end: the sorted list would otherwise put the directory first */
    char text[256];
    WORD ids[2] = {IDS_BAT_NOFILES, IDS_BAT_INDIR};
    // The explanation takes the place of the files: two text lines and then the directory. These
    // lines get no item data, so they can be neither renamed nor run.
    for (int i = 0; i < 2; i++) {
      if (LoadStringA(hInst, ids[i], text, sizeof(text)) <= 0)
        text[0] = 0;
      SendMessageA(list, LB_INSERTSTRING, (WPARAM)-1, (LPARAM)text);
    }
    char dir[MAX_PATH];
    DWORD n = GetCurrentDirectoryA(sizeof(dir), dir);
    if (n == 0 || n >= sizeof(dir))
      dir[0] = 0;
    OemToCharA(dir, dir);
    SendMessageA(list, LB_INSERTSTRING, (WPARAM)-1, (LPARAM)dir);
  } else {
    EnableWindow(GetDlgItem(dialog, IDC_BAT_START), TRUE);
    char outExt[8] = "";
    if (saveType >= 0 && saveType <= FMT_GetLastIndex())
      FMT_GetExtension(saveType, outExt);
    for (int i = 0; i < count; i++) {
      char text[MAX_PATH], name[MAX_PATH];
      LRESULT len = SendMessageA(list, LB_GETTEXTLEN, i, 0);
      // A name that does not fit the buffer is passed over. Its line keeps no output name, and
      // CollectJobs leaves it out.
      if (len == LB_ERR || len >= (LRESULT)sizeof(text))
        continue;
      SendMessageA(list, LB_GETTEXT, i, (LPARAM)text);
      // If the copy fails the item data is 0, so the line simply has no output name.
      if (BAT_OutputName(text, outExt, name, sizeof(name)))
        SendMessageA(list, LB_SETITEMDATA, i, (LPARAM)HeapCopy(name));
    }
  }

  /* the depths the output type can save, highest first */
  HWND depth = GetDlgItem(dialog, IDC_BAT_DEPTH);
  SendMessageA(depth, CB_RESETCONTENT, 0, 0);
  // The capabilities stay zero when there is no valid output type.
  BYTE caps[6] = {0, 0, 0, 0, 0, 0};
  if (saveType >= 0 && saveType <= FMT_GetLastIndex())
    for (int s = 0; s < 6; s++)
      caps[s] = (BYTE)FMT_GetSaveCaps(saveType, s);
  int slots[6];
  int n = BAT_DepthSlots(caps, slots);
  for (int i = 0; i < n; i++) {
    char text[64];
    if (LoadStringA(hInst, IDS_BAT_DEPTH_MONO + slots[i], text, sizeof(text)) <= 0)
      text[0] = 0;
    // The entry's position comes from the combo itself, so the slot number is attached to the
    // right entry wherever the text was put.
    int at = (int)SendMessageA(depth, CB_ADDSTRING, 0, (LPARAM)text);
    SendMessageA(depth, CB_SETITEMDATA, at, slots[i]);
  }
  int pick = BAT_PickDepth(slots, n, s_depthSlot);
  // A pick of -1 clears the selection, and the compression box is then turned off below.
  SendMessageA(depth, CB_SETCURSEL, pick, 0);
  /* an output type that saves no depth has nothing to run with */
  if (n == 0)
    EnableWindow(GetDlgItem(dialog, IDC_BAT_START), FALSE);
  UpdateCompress(dialog, saveType, pick >= 0 ? slots[pick] : -1, 1);
}

static void ListDirectory(HWND dialog, char *path)
{
  // DlgDirList also makes the listed directory the current one. FillLists and SetOutDirBox depend
  // on that, so they are called after this. It may write to the path, which must be a modifiable
  // buffer.
  DlgDirListA(dialog, path, IDC_BAT_DIRS, IDC_BAT_DIRTEXT,
              DDL_EXCLUSIVE | DDL_DRIVES | DDL_DIRECTORY);
  ZRK_UTI_TransShortLBFiles(dialog, IDC_BAT_DIRS);
}

static void SetOutDirBox(HWND dialog)
{
  // The output directory starts as the current one and follows it on each change of directory,
  // replacing whatever was typed.
  char dir[MAX_PATH];
  DWORD n = GetCurrentDirectoryA(sizeof(dir), dir);
  if (n == 0 || n >= sizeof(dir))
    dir[0] = 0;
  SetDlgItemTextA(dialog, IDC_BAT_OUTDIR, dir);
}

static void InitDialog(HWND dialog)
{
  s_jobCount = 0;
  HWND list = FileList(dialog);
  RECT lr;
  ZRK_UTI_GetChildRect(list, &lr);
  // The toggle button is 20 pixels wide and centred on the list, above the column of selection
  // bitmaps that DrawItem paints. With the list from 10 to 410, half is 200 and the button runs
  // from 200 to 220.
  int half = (lr.right - lr.left) / 2;
  RECT r;
  HWND toggle = GetDlgItem(dialog, IDC_BAT_TOGGLE);
  ZRK_UTI_GetChildRect(toggle, &r);
  MoveWindow(toggle, lr.left + half - 10, r.top, 20, r.bottom - r.top, FALSE);
  HWND label = GetDlgItem(dialog, IDC_BAT_OUTLABEL);
  ZRK_UTI_GetChildRect(label, &r);
  MoveWindow(label, lr.left + half + 12, r.top, lr.right - (half + 10), r.bottom - r.top, FALSE);

  HWND in = GetDlgItem(dialog, IDC_BAT_INTYPE);
  HWND out = GetDlgItem(dialog, IDC_BAT_OUTTYPE);
  // A type enters a combo only when its loader or saver exists and is available. The item data
  // keeps the type's index, because the combo position no longer matches it once a type is
  // skipped.
  for (int t = 0; t <= FMT_GetLastIndex(); t++) {
    char desc[256];
    if (FMT_HasLoader(t) && !FMT_IsLoaderUnavailable(t)) {
      FMT_GetDescription(t, desc);
      int at = (int)SendMessageA(in, CB_ADDSTRING, 0, (LPARAM)desc);
      SendMessageA(in, CB_SETITEMDATA, at, t);
    }
    if (FMT_HasSaver(t) && !FMT_IsSaverUnavailable(t)) {
      FMT_GetDescription(t, desc);
      int at = (int)SendMessageA(out, CB_ADDSTRING, 0, (LPARAM)desc);
      SendMessageA(out, CB_SETITEMDATA, at, t);
    }
  }
  /* a current type that is not offered falls back to the first entry */
  int loadType = ValidType(in, FMT_GetLoadType());
  int saveType = ValidType(out, FMT_GetSaveType());
  if (loadType != FMT_GetLoadType())
    FMT_SetLoadType(loadType);
  if (saveType != FMT_GetSaveType())
    FMT_SetSaveType(NULL, saveType);
  SendMessageA(in, CB_SETCURSEL, ComboIndexFromData(in, loadType), 0);
  SendMessageA(out, CB_SETCURSEL, ComboIndexFromData(out, saveType), 0);

  // The former procedure is kept for the messages passed on. StartCommand, through CollectJobs,
  // and Cancel both put it back before the dialog ends.
  s_listProc = (WNDPROC)SetWindowLongPtrA(list, GWLP_WNDPROC, (LONG_PTR)BAT_ListSubclassProc);
  FillLists(dialog);

  HWND depth = GetDlgItem(dialog, IDC_BAT_DEPTH);
  // The dialog opens at slot 4 when the type offers it, otherwise at the first entry. With an
  // empty combo the slot is -1 and s_depthSlot keeps its value.
  int at = ComboIndexFromData(depth, 4);
  if (at < 0)
    at = 0;
  SendMessageA(depth, CB_SETCURSEL, at, 0);
  int slot = ComboSelectedData(depth);
  if (slot >= 0)
    s_depthSlot = slot;
  EnableWindow(GetDlgItem(dialog, IDC_BAT_COMPRESS),
               slot >= 0 && saveType >= 0 && FMT_TestSaveCaps(saveType, slot, CAPS_COMPRESS) == 1);

  // A writable array and not a literal, since DlgDirList may change the path it is given.
  char empty[4] = "";
  ListDirectory(dialog, empty);

  s_current = 0xFFFF;
  s_renamed = -1;
  s_toggle = 0;
  CheckRadioButton(dialog, IDC_BAT_FLATCUT, IDC_BAT_OPTCUT,
                   s_flatCut == 1 ? IDC_BAT_FLATCUT : IDC_BAT_OPTCUT);
  CheckRadioButton(dialog, IDC_BAT_COLOR, IDC_BAT_GRAY, s_colour == 1 ? IDC_BAT_COLOR : IDC_BAT_GRAY);
  CheckDlgButton(dialog, IDC_BAT_DITHER, s_dither ? BST_CHECKED : BST_UNCHECKED);
  // Set after FillLists, which has checked the box from the type's default; here the choice kept
  // from the last run takes over.
  CheckDlgButton(dialog, IDC_BAT_COMPRESS, s_compress ? BST_CHECKED : BST_UNCHECKED);

  DWORD thumbs = 0;
  SET_GetValue(SET_want_thumbnail, &thumbs);
  // Kept apart from s_makeThumbs so that the user's own setting can be restored after the run.
  s_savedThumbs = (int)thumbs;
  s_makeThumbs = (int)thumbs;
  CheckDlgButton(dialog, IDC_BAT_THUMBS, s_makeThumbs ? BST_CHECKED : BST_UNCHECKED);
  SetOutDirBox(dialog);
}

/* ---- renaming ------------------------------------------------------------------------- */

static void StartRenaming(HWND dialog, int line)
{
  // Opens the name box on one line. s_renamed tells AcceptName where the text belongs, and the box
  // must be enabled before SetFocus because a disabled window cannot take the focus.
  HWND list = FileList(dialog);
  char *name = LineOutput(list, line);
  s_renamed = line;
  HWND box = GetDlgItem(dialog, IDC_BAT_NAME);
  EnableWindow(box, TRUE);
  SetWindowTextA(box, name ? name : "");
  SetFocus(box);
  SendMessageA(box, EM_SETSEL, 0, -1);
}

// Drops the edit and leaves the line's stored name as it was. s_renamed is cleared before the
// focus moves, so a focus notification that comes back here finds nothing to do.
static void StopRenaming(HWND dialog)
{
  if (s_renamed < 0)
    return;
  HWND box = GetDlgItem(dialog, IDC_BAT_NAME);
  SetWindowTextA(box, "");
  EnableWindow(box, FALSE);
  s_renamed = -1;
  SetFocus(FileList(dialog));
}

static void RepaintLine(HWND list, int line)
{
  // A line of -1 is accepted and ignored, which lets callers pass a previous line that may not
  // exist.
  RECT r;
  if (line >= 0 && SendMessageA(list, LB_GETITEMRECT, line, (LPARAM)&r) != LB_ERR)
    InvalidateRect(list, &r, TRUE);
}

// Stores the typed name on its line, then moves the edit to the next selected line that has an
// output name, so a whole list can be renamed with repeated OKs.
static void AcceptName(HWND dialog)
{
  if (s_renamed < 0)
    return;
  HWND list = FileList(dialog);
  char text[256];
  GetDlgItemTextA(dialog, IDC_BAT_NAME, text, sizeof(text));
  // An empty name is refused quietly: the box stays open and the line keeps its old name.
  if (!text[0])
    return;
  // The copy is made before the old name is freed, so the line keeps a valid name when memory runs
  // out.
  char *copy = HeapCopy(text);
  if (!copy) {
    MSG_Report(MSG_KIND_ERROR, IDS_BAT_NOMEMORY);
    return;
  }
  free(LineOutput(list, s_renamed));
  SendMessageA(list, LB_SETITEMDATA, s_renamed, (LPARAM)copy);
  RepaintLine(list, s_renamed);
  int count = (int)SendMessageA(list, LB_GETCOUNT, 0, 0);
  int start = s_renamed;
  for (int i = (start + 1) % count; i != start; i = (i + 1) % count) {
    if (IsSelected(list, i) && LineOutput(list, i)) {
      SetFocus(list);
      StartRenaming(dialog, i);
      return;
    }
  }
  HWND box = GetDlgItem(dialog, IDC_BAT_NAME);
  SetWindowTextA(box, "");
  EnableWindow(box, FALSE);
  s_renamed = -1;
}

/* ---- the list's drawing and mouse --------------------------------------------------------- */

static int ItemFromPoint(HWND list, POINT pt)
{
  // Returns -1 when the point is on no line, as in the blank area below the last one.
  int count = (int)SendMessageA(list, LB_GETCOUNT, 0, 0);
  for (int i = 0; i < count; i++) {
    RECT r;
    if (SendMessageA(list, LB_GETITEMRECT, i, (LPARAM)&r) != LB_ERR && PtInRect(&r, pt))
      return i;
  }
  return -1;
}

LRESULT CALLBACK BAT_ListSubclassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
  // Adds renaming to the list: the space bar on the highlighted line, or a click in the output
  // column. Either needs a selected line with an output name, and everything else goes to the
  // list's own procedure.
  HWND dialog = GetParent(hwnd);
  if (msg == WM_CHAR) {
    // The list handles the character first, so the selection tested next is the one it leaves
    // behind.
    LRESULT r = CallWindowProcA(s_listProc, hwnd, msg, wParam, lParam);
    if (wParam == ' ' && s_current != 0xFFFF && IsSelected(hwnd, s_current) &&
        LineOutput(hwnd, s_current))
      StartRenaming(dialog, s_current);
    return r;
  }
  if (msg == WM_LBUTTONDOWN) {
    SetDlgItemTextA(dialog, IDC_BAT_NAME, "");
    RECT client;
    GetClientRect(hwnd, &client);
    POINT pt = {(short)LOWORD(lParam), (short)HIWORD(lParam)};
    // Beyond the bitmap column lies the output name. In a list 400 pixels wide that means x above
    // 210. Such a click returns without reaching the list, so it does not change the selection.
    if (pt.x > client.right / 2 + 10) {
      int line = ItemFromPoint(hwnd, pt);
      if (line >= 0 && IsSelected(hwnd, line) && LineOutput(hwnd, line)) {
        s_renamed = line;
        // Both lines are invalidated, the old one to lose its highlight and the new one to gain
        // it.
        int previous = s_current == 0xFFFF ? -1 : (int)s_current;
        s_current = (WORD)line;
        RepaintLine(hwnd, previous);
        RepaintLine(hwnd, line);
        StartRenaming(dialog, line);
      }
      return 0;
    }
  }
  return CallWindowProcA(s_listProc, hwnd, msg, wParam, lParam);
}

static BOOL DrawItem(const DRAWITEMSTRUCT *di)
{
  // Windows sends an item of -1 when the list is empty and there is no line to draw.
  if (di->itemID == (UINT)-1)
    return FALSE;
  HDC hdc = di->hDC;
  HGDIOBJ oldFont = SelectObject(hdc, s_font);
  RECT rc = di->rcItem;
  // Each row has three parts around the centre. With a right edge of 400 the input name ends at
  // 188, the bitmap covers 190 to 210, and the output name starts at 211.
  int centre = rc.right / 2;
  int whole = di->itemAction & ODA_DRAWENTIRE;
  char text[MAX_PATH];
  text[0] = 0;
  LRESULT len = SendMessageA(di->hwndItem, LB_GETTEXTLEN, di->itemID, 0);
  if (len != LB_ERR && len < (LRESULT)sizeof(text))
    SendMessageA(di->hwndItem, LB_GETTEXT, di->itemID, (LPARAM)text);

  // Message lines have no columns, so they are drawn only as a whole and ignore focus and
  // selection changes.
  if (s_listEmpty) {
    if (whole) {
      RECT t = rc;
      OffsetRect(&t, 0, 5);
      SetTextColor(hdc, RGB(255, 0, 0));
      DrawTextA(hdc, text, -1, &t, DT_CENTER | DT_SINGLELINE);
      SetTextColor(hdc, RGB(0, 0, 0));
    }
    SelectObject(hdc, oldFont);
    return TRUE;
  }
  int selected = (di->itemState & ODS_SELECTED) != 0;
  if (whole || (di->itemAction & ODA_FOCUS)) {
    int framed = 0, lit = 0;
    if (di->itemState & ODS_FOCUS) {
      s_current = (WORD)di->itemID;
      framed = lit = 1;
    } else {
      // The highlight is dropped only when the list itself has the focus, meaning the caret moved
      // to another line. If the focus went to the name box, the line being renamed stays lit.
      if (GetFocus() == di->hwndItem && s_current == di->itemID)
        s_current = 0xFFFF;
      lit = s_current == di->itemID;
    }
    HBRUSH brush;
    if (lit) {
      SetBkColor(hdc, GetSysColor(COLOR_BTNFACE));
      SetTextColor(hdc, GetSysColor(COLOR_BTNTEXT));
      brush = s_faceBrush;
    } else {
      SetBkColor(hdc, RGB(255, 255, 255));
      SetTextColor(hdc, RGB(0, 0, 0));
      brush = (HBRUSH)GetStockObject(WHITE_BRUSH);
    }
    RECT f = {rc.left + 1, rc.top + 1, centre - 12, rc.bottom - 2};
    FillRect(hdc, &f, brush);
    RECT t = {rc.left + 2, rc.top + 2, centre - 10, rc.bottom + 2};
    // DT_NOPREFIX shows an ampersand in a file name as it is instead of underlining the next
    // letter.
    DrawTextA(hdc, text, -1, &t, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);
    const char *out = (const char *)di->itemData;
    // An unselected line will not be converted, so its output column is blanked.
    if (!selected) {
      RECT w = {centre + 11, rc.top + 1, rc.right, rc.bottom - 1};
      FillRect(hdc, &w, (HBRUSH)GetStockObject(WHITE_BRUSH));
    } else if (out) {
      RECT o = {centre + 11, rc.top + 1, rc.right - 2, rc.bottom - 2};
      FillRect(hdc, &o, brush);
      RECT ot = {centre + 12, rc.top + 2, rc.right, rc.bottom + 2};
      DrawTextA(hdc, out, -1, &ot, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);
      if (framed)
        FrameRect(hdc, &o, (HBRUSH)GetStockObject(GRAY_BRUSH));
    }
  }
  if (whole) {
    // Neighbouring rows share one rule: with rows 20 pixels high, the first draws its lower rule
    // at 19 and the second draws its upper rule at 19 too.
    MoveToEx(hdc, rc.left, rc.top - 1, NULL);
    LineTo(hdc, rc.right, rc.top - 1);
    MoveToEx(hdc, rc.left, rc.bottom - 1, NULL);
    LineTo(hdc, rc.right, rc.bottom - 1);
  }
  if (whole || (di->itemAction & ODA_SELECT)) {
    HBITMAP bm = LoadBitmapA(hInst, MAKEINTRESOURCEA(selected ? IDB_BAT_SELECTED
                                                              : IDB_BAT_UNSELECTED));
    if (bm) {
      HDC mem = CreateCompatibleDC(hdc);
      HGDIOBJ old = SelectObject(mem, bm);
      BitBlt(hdc, centre - 10, rc.top, 20, 20, mem, 0, 0, SRCCOPY);
      // The bitmap has to leave the memory DC before it is deleted, since GDI does not delete a
      // bitmap that is still selected.
      SelectObject(mem, old);
      DeleteDC(mem);
      DeleteObject(bm);
    }
  }
  SelectObject(hdc, oldFont);
  return TRUE;
}

/* ---- Batch! ------------------------------------------------------------------------------ */

static int DirExists(const char *path)
{
  // Tests a directory by entering it and coming back. If the present directory cannot be recorded
  // the answer is 0, because there would be no way to return.
  char previous[MAX_PATH];
  DWORD n = GetCurrentDirectoryA(sizeof(previous), previous);
  if (n == 0 || n >= sizeof(previous))
    return 0;
  int ok = SetCurrentDirectoryA(path) != 0;
  SetCurrentDirectoryA(previous);
  return ok;
}

// Works at any stage: a job already released by FreeJob has null pointers, which free ignores, and
// the reset below makes a repeated call harmless.
static void FreeJobs(void)
{
  if (s_jobs) {
    for (int i = 0; i < s_jobCount; i++) {
      free(s_jobs[i].input);
      free(s_jobs[i].output);
    }
    free(s_jobs);
  }
  s_jobs = NULL;
  s_jobCount = 0;
}

/* Builds the job list; 0 when memory ran out (reported, no job list) */
static int CollectJobs(HWND dialog)
{
  // The options are read into the module's statics here because the controls are gone by the time
  // Run needs them.
  s_dither = IsDlgButtonChecked(dialog, IDC_BAT_DITHER) == BST_CHECKED;
  s_compress = IsDlgButtonChecked(dialog, IDC_BAT_COMPRESS) == BST_CHECKED;
  s_flatCut = IsDlgButtonChecked(dialog, IDC_BAT_FLATCUT) == BST_CHECKED;
  s_colour = IsDlgButtonChecked(dialog, IDC_BAT_COLOR) == BST_CHECKED;
  int slot = ComboSelectedData(GetDlgItem(dialog, IDC_BAT_DEPTH));
  if (slot >= 0)
    s_depthSlot = slot;

  HWND list = FileList(dialog);
  int count = (int)SendMessageA(list, LB_GETCOUNT, 0, 0);
  s_jobCount = 0;
  int ok = 1;
  if (count > 0 && !s_listEmpty) {
    s_jobs = (BATCHJOB *)calloc((size_t)count, sizeof(BATCHJOB));
    if (!s_jobs)
      ok = 0;
    // The loop goes on after a failed allocation, because each line's output name still has to be
    // freed.
    for (int i = 0; i < count; i++) {
      char *out = LineOutput(list, i);
      // The list gives up its pointer first, so the name has a single owner from here on.
      SendMessageA(list, LB_SETITEMDATA, i, 0);
      if (ok && IsSelected(list, i) && out) {
        char text[256];
        LRESULT len = SendMessageA(list, LB_GETTEXTLEN, i, 0);
        if (len != LB_ERR && len < (LRESULT)sizeof(text)) {
          SendMessageA(list, LB_GETTEXT, i, (LPARAM)text);
          BATCHJOB *job = &s_jobs[s_jobCount];
          job->input = HeapCopy(text);
          job->output = out;
          // Ownership has passed to the job. Any name still in out at the end of the pass belongs
          // to a line that is not run and is freed there.
          out = NULL;
          if (!job->input) {
            // This entry is not yet counted, so FreeJobs would miss its output name; it is
            // released by hand.
            free(job->output);
            job->output = NULL;
            ok = 0;
          } else {
            CharUpperA(job->input);
            CharUpperA(job->output);
            s_jobCount++;
          }
        }
      }
      free(out);
    }
    if (!ok) {
      FreeJobs();
      MSG_Report(MSG_KIND_ERROR, IDS_BAT_NOMEMORY);
    }
  } else {
    FreeLineData(list);
  }
  // The names have left the list, so the renaming procedure is removed before the dialog ends.
  SetWindowLongPtrA(list, GWLP_WNDPROC, (LONG_PTR)s_listProc);
  return ok;
}

static BOOL StartCommand(HWND dialog)
{
  char dir[MAX_PATH];
  GetDlgItemTextA(dialog, IDC_BAT_OUTDIR, dir, sizeof(dir));
  // GetDlgItemText cuts the text to the buffer, so the full length is checked separately. With
  // MAX_PATH at 260, 259 characters pass and 260 are refused.
  if (GetWindowTextLengthA(GetDlgItem(dialog, IDC_BAT_OUTDIR)) >= (int)sizeof(dir)) {
    /* a folder that does not fit a path is refused, never cut onto another one */
    MSG_Report(MSG_KIND_ERROR, IDS_BAT_BADDIR, dir);
    return TRUE;
  }
  // An empty box stands for the current directory.
  if (!dir[0])
    lstrcpynA(dir, ".", sizeof(dir));
  if (!DirExists(dir)) {
    char other[MAX_PATH];
    // The second spelling is tried only when the first is not found, and it replaces the typed one
    // only if that directory exists.
    if (BAT_OtherDirSpelling(dir, other, sizeof(other)) && DirExists(other)) {
      lstrcpynA(dir, other, sizeof(dir));
    } else {
      MSG_Report(MSG_KIND_ERROR, IDS_BAT_BADDIR, dir);
      return TRUE;
    }
  }
  // Both buffers are MAX_PATH long, so this copy cuts nothing.
  lstrcpynA(s_outDir, dir, sizeof(s_outDir));
  /* a collection that ran out of memory has been reported; the dialog ends without a run */
  EndDialog(dialog, CollectJobs(dialog) ? 1 : 0);
  return TRUE;
}

static void SetToggle(HWND dialog)
{
  HWND list = FileList(dialog);
  HWND button = GetDlgItem(dialog, IDC_BAT_TOGGLE);
  int count = (int)SendMessageA(list, LB_GETCOUNT, 0, 0);
  // The caption names what the next press will do: after all lines are deselected it reads Select.
  if (s_toggle == 0) {
    s_toggle = 1;
    SetWindowTextA(button, "Select");
    for (int i = 0; i < count; i++)
      SendMessageA(list, LB_SETSEL, FALSE, i);
  } else {
    s_toggle = 0;
    SetWindowTextA(button, "Deselt");
    for (int i = 0; i < count; i++)
      SendMessageA(list, LB_SETSEL, TRUE, i);
  }
  InvalidateRect(button, NULL, TRUE);
  UpdateWindow(button);
}

static BOOL DialogCommand(HWND dialog, WPARAM wParam, LPARAM lParam)
{
  int id = LOWORD(wParam);
  int code = HIWORD(wParam);
  switch (id) {
  case IDC_BAT_NAME:
    if (code == EN_KILLFOCUS) {
      // Leaving the name box abandons the edit, except towards OK, which still needs s_renamed,
      // Cancel, which ends the edit itself, and the list, which may be starting another one.
      HWND to = GetFocus();
      if (to != GetDlgItem(dialog, IDOK) && to != GetDlgItem(dialog, IDCANCEL) &&
          to != FileList(dialog))
        StopRenaming(dialog);
    }
    return TRUE;
  // OK and Cancel act on the name being edited and leave the dialog open. Escape arrives as
  // IDCANCEL, so it does not close the dialog either; only the Start and Cancel batch buttons do.
  case IDOK:
    AcceptName(dialog);
    return TRUE;
  case IDCANCEL:
    StopRenaming(dialog);
    return TRUE;
  case IDC_BAT_INTYPE:
  case IDC_BAT_OUTTYPE:
    if (code == CBN_SETFOCUS) {
      StopRenaming(dialog);
    } else if (code == CBN_SELCHANGE) {
      int type = ComboSelectedData(GetDlgItem(dialog, id));
      if (type >= 0) {
        if (id == IDC_BAT_INTYPE)
          FMT_SetLoadType(type);
        else
          FMT_SetSaveType(NULL, type);
      }
      // Comes after the type is set, because the lists are filled from the format module's current
      // types.
      FillLists(dialog);
    }
    return TRUE;
  case IDC_BAT_DEPTH:
    if (code == CBN_SETFOCUS) {
      StopRenaming(dialog);
    } else if (code == CBN_SELCHANGE) {
      int slot = ComboSelectedData(GetDlgItem(dialog, id));
      if (slot >= 0)
        s_depthSlot = slot;
      UpdateCompress(dialog, FMT_GetSaveType(), slot, 1);
    }
    return TRUE;
  case IDC_BAT_DIRS:
    if (code == LBN_SETFOCUS) {
      StopRenaming(dialog);
    } else if (code == LBN_DBLCLK) {
      char path[MAX_PATH];
      // Only a directory or drive can be selected here. ListDirectory must come first, as the two
      // calls after it read the new current directory.
      if (DlgDirSelectExA(dialog, path, 256, IDC_BAT_DIRS)) {
        ListDirectory(dialog, path);
        FillLists(dialog);
        SetOutDirBox(dialog);
      }
    }
    return TRUE;
  case IDC_BAT_FILES:
    return TRUE;
  case IDC_BAT_FLATCUT:
  case IDC_BAT_OPTCUT:
    StopRenaming(dialog);
    CheckRadioButton(dialog, IDC_BAT_FLATCUT, IDC_BAT_OPTCUT, id);
    return TRUE;
  case IDC_BAT_COLOR:
  case IDC_BAT_GRAY:
    StopRenaming(dialog);
    CheckRadioButton(dialog, IDC_BAT_COLOR, IDC_BAT_GRAY, id);
    return TRUE;
  case IDC_BAT_DITHER:
  case IDC_BAT_COMPRESS:
    StopRenaming(dialog);
    // The check is flipped by hand, which needs a plain check box: an automatic one would already
    // have flipped, and this would undo it.
    CheckDlgButton(dialog, id, IsDlgButtonChecked(dialog, id) == BST_CHECKED ? BST_UNCHECKED
                                                                            : BST_CHECKED);
    return TRUE;
  case IDC_BAT_START:
    return StartCommand(dialog);
  case IDC_BAT_CANCEL:
    // The names are freed while the list still exists, then the list gets its own procedure back
    // before the dialog goes.
    FreeLineData(FileList(dialog));
    SetWindowLongPtrA(FileList(dialog), GWLP_WNDPROC, (LONG_PTR)s_listProc);
    EndDialog(dialog, 0);
    return TRUE;
  case IDC_BAT_TOGGLE:
    SetToggle(dialog);
    return TRUE;
  case IDC_BAT_THUMBS:
    s_makeThumbs = IsDlgButtonChecked(dialog, id) == BST_CHECKED ? 0 : 1;
    CheckDlgButton(dialog, id, s_makeThumbs ? BST_CHECKED : BST_UNCHECKED);
    return TRUE;
  case IDC_BAT_THUMBSET:
    SendMessageA(hwndFrame, WM_COMMAND, IDC_BAT_THUMBSET, 0);
    return TRUE;
  default:
    (void)lParam;
    return FALSE;
  }
}

INT_PTR CALLBACK BAT_BatchDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam)
{
  switch (msg) {
  case WM_INITDIALOG:
    InitDialog(dialog);
    // Called last, so the hook sees the dialog completely filled in.
    if (s_seam)
      s_seam(dialog);
    return TRUE;
  case WM_COMMAND:
    return DialogCommand(dialog, wParam, lParam);
  case WM_DRAWITEM:
    DrawItem((const DRAWITEMSTRUCT *)lParam);
    return TRUE;
  case WM_MEASUREITEM:
    ((MEASUREITEMSTRUCT *)lParam)->itemHeight = 20;
    return TRUE;
  // Nothing is freed here; the output names are released by FreeLineData or CollectJobs before the
  // lines go.
  case WM_DELETEITEM:
    return TRUE;
  default:
    return FALSE;
  }
}

/* ---- the run -------------------------------------------------------------------------------- */

INT_PTR CALLBACK BAT_ProgressDlgProc(HWND, UINT msg, WPARAM, LPARAM)
{
  return msg == WM_INITDIALOG || msg == WM_COMMAND;
}

static void OpenProgress(HWND frame)
{
  s_progressJobs = s_jobCount;
  s_step = 0;
  // Paired with the ZRKC_UTI_EndWait at the end of Finish.
  ZRKC_UTI_StartWait();
  s_progress = CreateDialogParamA(hInst, MAKEINTRESOURCEA(IDD_BAT_PROGRESS), frame,
                                  BAT_ProgressDlgProc, 0);
  if (s_progress) {
    HDC screen = GetDC(NULL);
    int width = GetDeviceCaps(screen, HORZRES);
    int height = GetDeviceCaps(screen, VERTRES);
    ReleaseDC(NULL, screen);
    RECT r;
    GetWindowRect(s_progress, &r);
    int own = r.bottom - r.top;
    // Lays the window as a strip along the bottom of the screen: on a height of 1080, a strip 40
    // high starts at 1040.
    MoveWindow(s_progress, 0, height - own, width, own, FALSE);
    RECT c;
    GetClientRect(s_progress, &c);
    MoveWindow(GetDlgItem(s_progress, IDC_BAT_PROGRESSTEXT), 0, 0, c.right, c.bottom, FALSE);
    // Shown without activation, so the keyboard stays with the frame, whose messages DrainKeys
    // reads to find Escape.
    ShowWindow(s_progress, SW_SHOWNA);
    UpdateWindow(s_progress);
  }
}

/* Removes the keyboard messages of the frame and its children; 1 when one was Escape */
static int DrainKeys(HWND frame)
{
  int stop = 0;
  MSG m;
  // All waiting keys are removed, not just Escape, so nothing typed during the run acts on the
  // frame later.
  while (PeekMessageA(&m, frame, WM_KEYFIRST, 0x108, PM_REMOVE))
    if (BAT_IsStopKey(m.message, m.wParam))
      stop = 1;
  return stop;
}

/* 1 while the run goes on */
static int NextStep(HWND frame)
{
  // With 3 jobs the calls give steps 1, 2 and 3, then 4 ends the loop as complete. Escape seen at
  // step 2 leaves the count at 2, which Finish reports as aborted. The first call does not look at
  // the keys, so those waiting from before the run do not stop it.
  s_step++;
  if (s_step > 1 && DrainKeys(frame))
    return 0;
  return s_step <= s_progressJobs;
}

static void Finish(void)
{
  if (s_progress)
    DestroyWindow(s_progress);
  s_progress = NULL;
  char text[256], caption[64];
  if (LoadStringA(hInst, s_step > s_progressJobs ? IDS_BAT_COMPLETE : IDS_BAT_ABORTED, text,
                  sizeof(text)) <= 0)
    text[0] = 0;
  if (LoadStringA(hInst, IDS_BAT_CAPTION, caption, sizeof(caption)) <= 0)
    caption[0] = 0;
  /* owned by the frame, like every box of the run: no menu command reaches the program
     while it is up */
  MSG_DirectBox(hwndFrame, text, caption, 0);
  ZRKC_UTI_EndWait();
}

static void ConvertWindow(HWND window)
{
  int depth = (int)IMW_GetField(window, IMW_BITCOUNT);
  if (IMW_TestFlag(window, IMF_COLOR) && s_colour == 0) {
    // Graying comes before the depth is planned, and the depth is read again because the
    // conversion may have changed it.
    CLR_Gray(window);
    depth = (int)IMW_GetField(window, IMW_BITCOUNT);
  }
  FIL_CONVERSION plan;
  BAT_PlanCut(depth, s_depthSlot, s_flatCut, s_dither, &plan);
  switch (plan.cut) {
  case FIL_CUT_INCREASE: CLR_IncreaseDepth(window, plan.arg, 255); break;
  case FIL_CUT_FLAT: CLR_FlatCut(window, plan.arg); break;
  case FIL_CUT_FLATDITHER: CLR_FlatCutDither(window, plan.arg); break;
  case FIL_CUT_OPTIMIZED: CLR_OptimizedCut(window, plan.arg); break;
  case FIL_CUT_OPTIMIZEDDITHER: CLR_OptimizedCutDither(window, plan.arg); break;
  // A plan with no cut leaves the pixels as they are.
  default: break;
  }
  IMW_SetField(window, IMW_COMPRESSED, (DWORD_PTR)s_compress);
  IMW_SetType(window, FMT_GetSaveType());
}

// Clearing the pointers lets FreeJobs pass over this job later without freeing it twice.
static void FreeJob(BATCHJOB *job)
{
  free(job->input);
  free(job->output);
  job->input = job->output = NULL;
}

/* Saves the converted window over its own source. Every writer replaces a file only once the
   new one is whole (it writes beside it and switches it in), so the source is at every moment
   its old bytes or its whole converted form. A read-only source is kept, and said so. */
static void SaveInPlace(HWND window, const char *target)
{
  // A target whose attributes cannot be read goes on to the save, where any failure is reported.
  DWORD attr = GetFileAttributesA(target);
  if (attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_READONLY)) {
    MSG_Report(MSG_KIND_ERROR, IDS_BAT_NOREPLACE, target);
    return;
  }
  SetWindowTextA(window, target);
  /* a failed save has been reported by the writer */
  FIL_Save(window);
}

static void Run(HWND frame)
{
  int index = 0;
  /* every job's files, resolved before the first file is opened, so that each output is
     checked against the whole run */
  BAT_JOBPATHS *paths = (BAT_JOBPATHS *)calloc(s_jobCount ? (size_t)s_jobCount : 1,
                                               sizeof(BAT_JOBPATHS));
  if (paths) {
    for (int i = 0; i < s_jobCount; i++)
      BAT_JobPaths(s_outDir, s_jobs[i].input, s_jobs[i].output, &paths[i]);
  }
  if (paths)
    BAT_KnowRunSources(paths, s_jobCount);
  // This failure returns before the run is marked as running and before the progress strip opens,
  // so only the paths and the jobs need releasing.
  if (!paths || !BAT_NumberRunFiles(paths, s_jobCount)) {
    MSG_Report(MSG_KIND_ERROR, IDS_BAT_NOMEMORY);
    free(paths);
    FreeJobs();
    return;
  }
  BAT_SetRunning(1);
  OpenProgress(frame);
  // Clears a cancel left from earlier, which would otherwise stop the run at its first file.
  MSG_ClearBatchCancel();
  for (;;) {
    if (!NextStep(frame))
      break;
    if (MSG_GetBatchCancel()) {
      MSG_ClearBatchCancel();
      break;
    }
    // The index advances before any continue below, so a refused or unreadable file is not tried
    // again.
    int at = index++;
    BATCHJOB *job = &s_jobs[at];
    /* the output is refused before the input is opened: a path that does not fit is never
       cut onto another file, and no source of the run is written over */
    int check = BAT_CheckAgainstRun(paths, s_jobCount, at);
    if (check == BAT_JOB_TOOLONG || check == BAT_JOB_TAKEN) {
      if (check == BAT_JOB_TOOLONG) {
        char shown[MAX_PATH];
        snprintf(shown, sizeof(shown), "%s\\%s", s_outDir, job->output);
        MSG_Report(MSG_KIND_ERROR, IDS_FIL_PATHTOOLONG, shown);
      } else {
        MSG_Report(MSG_KIND_ERROR, IDS_BAT_TAKEN, job->input, paths[at].outPath);
      }
      // A refused job is skipped and the run goes on with the next one.
      FreeJob(job);
      continue;
    }
    HWND window = FIL_OpenImage(frame, job->input, 0);
    // A cancel can arrive while the file is being opened, and the window may exist all the same,
    // so it is closed before the run stops.
    if (MSG_GetBatchCancel()) {
      MSG_ClearBatchCancel();
      if (window)
        FIL_Close(window);
      FreeJob(job);
      break;
    }
    if (!window) {
      FreeJob(job);
      DWORD start = GetTickCount();
      int stop = 0;
      // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10
      // it gives 32 milliseconds.
      while (!stop && GetTickCount() - start < s_failurePause) {
        stop = DrainKeys(frame);
        Sleep(10);
      }
      if (stop)
        break;
      continue;
    }
    // Recorded only after a successful open; the whole array goes to BAT_CheckAgainstRun again for
    // each later job.
    paths[at].opened = 1;
    UpdateWindow(window);
    ConvertWindow(window);
    if (check == BAT_JOB_INPLACE) {
      SaveInPlace(window, paths[at].outPath);
    } else {
      // FIL_Save is given only the window, so the output path is put in its title beforehand.
      SetWindowTextA(window, paths[at].outPath);
      FIL_Save(window);
    }
    FIL_Close(window);
    FreeJob(job);
  }
  Finish();
  FreeJobs();
  free(paths);
  // Cleared last, so a new Batch command is still turned away while the closing message of Finish
  // is up.
  BAT_SetRunning(0);
}

static void BatchCommand(HWND frame)
{
  char version[16];
  snprintf(version, sizeof(version), "%u.%.2u", 3u, 50u);
  int session = 0;
  HKEY key = ZRK_REG_OpenSettings(QV_PRODUCT_NAME, version, "Batch");
  if (key) {
    char name[] = "Session";
    // The count lives in the settings and goes up by one each time the command runs. Without a
    // stored value it starts from 0 and becomes 1, the same as when the key cannot be opened.
    ZRK_REG_GetValueInt(key, name, &session);
    session++;
    ZRK_REG_SetValueInt(key, name, session);
    ZRK_REG_CloseSettings(key);
  } else {
    session = 1;
  }
  BAT_SetSession((WORD)session);

  // The brush and the font are shared with DrawItem through statics, so they must last until
  // DialogBoxParam returns.
  s_faceBrush = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
  LOGFONTA lf;
  memset(&lf, 0, sizeof(lf));
  lf.lfHeight = 12;
  lf.lfWeight = 800;
  lf.lfCharSet = bFontCharSet;
  lstrcpynA(lf.lfFaceName, "Helv", sizeof(lf.lfFaceName));
  s_font = CreateFontIndirectA(&lf);
  if (!s_font) {
    if (s_faceBrush)
      DeleteObject(s_faceBrush);
    s_faceBrush = NULL;
    MSG_Report(MSG_KIND_ERROR, IDS_BAT_NOMEMORY);
    return;
  }
  INT_PTR result = DialogBoxParamA(hInst, MAKEINTRESOURCEA(IDD_BAT_DIALOG), frame,
                                   BAT_BatchDlgProc, 0);
  DeleteObject(s_font);
  s_font = NULL;
  if (s_faceBrush)
    DeleteObject(s_faceBrush);
  s_faceBrush = NULL;
  // Only a successful StartCommand ends the dialog with 1. Cancel and failed collection give 0,
  // and a dialog that could not be created gives -1.
  if (result != 1) {
    FreeJobs();
    return;
  }
  SET_SetValue(SET_want_thumbnail, s_makeThumbs);
  BAT_SetSession((WORD)(BAT_GetSession() + 1));
  Run(frame);
  // Puts back the value read when the dialog opened, so the choice for this run does not become
  // the permanent setting.
  SET_SetValue(SET_want_thumbnail, s_savedThumbs);
}

void BAT_BatchCommand(HWND frame)
{
  /* one Batch at a time: a command that arrives while the dialog or a run is under way (the
     menu item is grey then) would run over this module's job list */
  if (s_busy || BAT_IsRunning())
    return;
  // Set before the dialog opens, since BAT_IsRunning covers only the run itself.
  s_busy = 1;
  BatchCommand(frame);
  s_busy = 0;
}
