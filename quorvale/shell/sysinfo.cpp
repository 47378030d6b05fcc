/* Help > System Info: the information dialog, the list dialog and the report. The report is
   built from the texts the dialog shows, so the file and the printout always match the
   screen. */
#include "sysinfo.h"
#include "qvglobals.h"
#include "msg.h"
#include "fmt.h"
#include "host.h"
#include "print.h"
#include "replace.h"
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// Fills a modal dialog with facts about the system, devices and loaded DLLs, then turns the same
// controls into a report. Each value passes through the shared buffer s_text on its way to a
// control, so it must be stored before the next helper that uses the buffer runs. The report walks
// a fixed table of sections, reads each control's text back and hands finished lines to a sink
// that either gathers them in memory for a file or draws them on a printer page. Printing keeps
// its position and status in statics that are reset before each job. The list dialog takes its
// content from s_listMode, which must be set before it opens.
#define SYS_TEXT 256

static WORD  s_listMode;           /* what the list dialog shows */
// Restarted by each walk. The dialog's figure is text by then, so opening the task list later does
// not change it.
static DWORD s_windowCount;        /* windows found by the top-level walk */
static char  s_text[SYS_TEXT];     /* each value while it is formatted */

/* print-report state */
static int  s_y;
// VERTRES of the printer, in the same units as s_y and the measured text heights.
static int  s_pageHeight;
// Zero or positive while pages can be drawn. Once negative it stays so for the rest of the job,
// stops all further drawing and is handed to PRI_EndJob as the outcome.
static LONG s_pageStatus;

/* ---- the dialog ---- */

static void SetText(HWND dlg, int id, const char *text) { SetDlgItemTextA(dlg, id, text); }

// A string that cannot be loaded leaves s_text empty, so the previous value never shows up under
// the wrong field.
static void LoadText(WORD string)
{
  if (LoadStringA(hInst, string, s_text, sizeof(s_text)) <= 0)
    s_text[0] = 0;
}

static void SetString(HWND dlg, int id, WORD string)
{
  LoadText(string);
  SetText(dlg, id, s_text);
}

/* Titles are read into a bounded buffer: they belong to other programs and may be of any
   length. */
BOOL CALLBACK SYS_EnumWndProc(HWND hwnd, LPARAM listDialog)
{
  s_text[0] = 0;
  GetWindowTextA(hwnd, s_text, SYS_TEXT);
  s_text[SYS_TEXT - 1] = 0;
  // The owner may be destroyed while the walk is under way, so a handle that is no longer a window
  // is treated as no owner.
  HWND owner = GetWindow(hwnd, GW_OWNER);
  if (SYS_CountsAsTask(s_text, IsWindow(owner) ? owner : NULL)) {
    s_windowCount++;
    // With a null dialog the walk only counts; otherwise the title still in s_text also goes into
    // the list, so count and list follow the same test.
    if (listDialog)
      SendDlgItemMessageA((HWND)listDialog, IDC_SYS_LIST, LB_ADDSTRING, 0, (LPARAM)s_text);
  }
  // Returning FALSE would end the enumeration at this window.
  return TRUE;
}

// The counter is the caller's own DWORD passed by address, so this count leaves s_windowCount
// alone.
BOOL CALLBACK SYS_EnumTaskProc(HWND, LPARAM counter)
{
  (*(DWORD *)counter)++;
  return TRUE;
}

// Runs the walk to its end before returning, so s_windowCount is final for the caller. The titles
// go through s_text, which holds none of the caller's text afterwards.
static void SysWalkWindows(HWND listDialog)
{
  s_windowCount = 0;
  EnumWindows(SYS_EnumWndProc, (LPARAM)listDialog);
}

// The last index is inclusive, and slots with a null or empty path are skipped. The list dialog
// and the report apply the same filter, so the number agrees with the paths they show. A last
// index of -1 gives 0.
static int SysFormatDllCount(void)
{
  int n = 0, last = FMT_GetLastIndex();
  for (int i = 0; i <= last; i++) {
    const char *path = FMT_GetPluginPath(i);
    if (path && path[0])
      n++;
  }
  return n;
}

// Writes the name and capabilities of the screen or the printer into one shared set of fields.
// Returns 0 before touching any field when there is no device context, so the earlier device stays
// on display. As the report reads these fields, it describes whichever device was shown last.
int SYS_ShowDevice(HWND dlg, int screen)
{
  HDC dc = screen ? GetDC(NULL) : PRI_GetPrinterDC(0);
  if (!dc)
    return 0;
  char driver[MAX_PATH];
  if (screen) {
    if (LoadStringA(hInst, IDS_SYS_SCREEN, s_text, sizeof(s_text)) <= 0)
      s_text[0] = 0;
  } else if (PRI_GetDriverName(driver)) {
    // The driver name may be longer than s_text; lstrcpynA cuts it to 255 characters and still
    // terminates it.
    lstrcpynA(s_text, driver, sizeof(s_text));
  } else {
    char entry[SYS_TEXT];
    // Without a driver name from the print module, the device entry of the Windows profile
    // supplies one: its text up to the first comma.
    GetProfileStringA("windows", "device", "", entry, sizeof(entry));
    SYS_CutAtComma(s_text, sizeof(s_text), entry);
  }
  SetText(dlg, IDC_SYS_DEVNAME, s_text);

  SYS_DEVCAPS caps;
  caps.horzSize = GetDeviceCaps(dc, HORZSIZE);
  caps.vertSize = GetDeviceCaps(dc, VERTSIZE);
  caps.horzRes = GetDeviceCaps(dc, HORZRES);
  caps.vertRes = GetDeviceCaps(dc, VERTRES);
  caps.bitsPixel = GetDeviceCaps(dc, BITSPIXEL);
  caps.planes = GetDeviceCaps(dc, PLANES);
  caps.brushes = GetDeviceCaps(dc, NUMBRUSHES);
  caps.colors = GetDeviceCaps(dc, NUMCOLORS);
  caps.paletteSize = GetDeviceCaps(dc, SIZEPALETTE);
  caps.reserved = GetDeviceCaps(dc, NUMRESERVED);
  caps.colorRes = GetDeviceCaps(dc, COLORRES);
  caps.rasterCaps = GetDeviceCaps(dc, RASTERCAPS);
  // The ids from 82 to 91 must stay consecutive and match the cases of SYS_FormatDeviceValue,
  // because the loop visits each number between them.
  for (int id = IDC_SYS_DEVSIZE; id <= IDC_SYS_DEVRASTER; id++) {
    SYS_FormatDeviceValue(s_text, sizeof(s_text), id, &caps);
    SetText(dlg, id, s_text);
  }
  // A context from GetDC must be released, while the printer's is deleted.
  if (screen)
    ReleaseDC(NULL, dc);
  else
    DeleteDC(dc);
  return 1;
}

// Runs once, at WM_INITDIALOG, so the values are a snapshot; only the device fields change
// afterwards.
static void SysFill(HWND dlg)
{
  OSVERSIONINFOA os;
  memset(&os, 0, sizeof(os));
  // GetVersionExA rejects a structure whose size field is not set; GlobalMemoryStatusEx below has
  // the same requirement for dwLength.
  os.dwOSVersionInfoSize = sizeof(os);
  GetVersionExA(&os);
  SYS_FormatVersion(s_text, sizeof(s_text), os.dwMajorVersion, os.dwMinorVersion,
                    os.dwBuildNumber);
  SetText(dlg, IDC_SYS_VERSION, s_text);
  if (!GetWindowsDirectoryA(s_text, sizeof(s_text)))
    s_text[0] = 0;
  SetText(dlg, IDC_SYS_WINDIR, s_text);
  if (!GetSystemDirectoryA(s_text, sizeof(s_text)))
    s_text[0] = 0;
  SetText(dlg, IDC_SYS_SYSDIR, s_text);
  SetText(dlg, IDC_SYS_MODE, SYS_ModeText(os.dwPlatformId));

  MEMORYSTATUSEX mem;
  memset(&mem, 0, sizeof(mem));
  mem.dwLength = sizeof(mem);
  GlobalMemoryStatusEx(&mem);
  // Relies on the memory field ids 20 to 23 being consecutive.
  for (int id = IDC_SYS_MEMLOAD; id <= IDC_SYS_FREE; id++) {
    SYS_FormatMemory(s_text, sizeof(s_text), id, mem.dwMemoryLoad, mem.ullAvailPhys,
                     mem.ullTotalPhys, mem.ullAvailPageFile, mem.ullTotalPageFile);
    SetText(dlg, id, s_text);
  }

  SysWalkWindows(NULL);
  snprintf(s_text, sizeof(s_text), "%d", (int)s_windowCount);
  SetText(dlg, IDC_SYS_TASKS, s_text);
  DWORD own = 0;
  // Counts the non-child windows of the calling thread, which include the dialog being filled.
  EnumThreadWindows(GetCurrentThreadId(), SYS_EnumTaskProc, (LPARAM)&own);
  snprintf(s_text, sizeof(s_text), "%d", (int)own);
  SetText(dlg, IDC_SYS_OWNWINDOWS, s_text);

  SetString(dlg, IDC_SYS_CODEPAGE, SYS_CodePageString(GetKBCodePage()));
  SetString(dlg, IDC_SYS_KBTYPE, SYS_KeyboardString(GetKeyboardType(0), GetKeyboardType(1)));

  snprintf(s_text, sizeof(s_text), "%d", HST_CountFunctionDLLs());
  SetText(dlg, IDC_SYS_FUNCDLLS, s_text);
  snprintf(s_text, sizeof(s_text), "%d", SysFormatDllCount());
  SetText(dlg, IDC_SYS_FMTDLLS, s_text);

  SYSTEM_INFO si;
  memset(&si, 0, sizeof(si));
  GetSystemInfo(&si);
  // Nothing is written for a processor type without a name, so s_text would still hold the DLL
  // count; the unknown text is shown instead.
  if (SYS_FormatProcessor(s_text, sizeof(s_text), si.dwProcessorType, si.dwNumberOfProcessors))
    SetText(dlg, IDC_SYS_CPU, s_text);
  else
    SetString(dlg, IDC_SYS_CPU, IDS_SYS_UNKNOWN);
  SetString(dlg, IDC_SYS_FPU, IDS_SYS_PRESENT);

  char path[MAX_PATH];
  DWORD n = GetTempPathA(sizeof(path), path);
  // Only the drive letter is kept: "C:\Temp\" gives "C". GetTempPathA returns 0 on failure and the
  // needed length when the buffer is too small, and both cases give a blank.
  snprintf(s_text, sizeof(s_text), "%c", (n > 0 && n < sizeof(path)) ? path[0] : ' ');
  SetText(dlg, IDC_SYS_TEMPDRIVE, s_text);
  n = GetModuleFileNameA(hInst, path, sizeof(path));
  // A return value equal to the buffer size means the name was cut off, so it counts as unknown,
  // as does a name without a backslash.
  if (n > 0 && n < sizeof(path) && SYS_ProgramFolder(s_text, sizeof(s_text), path))
    SetText(dlg, IDC_SYS_EXEPATH, s_text);
  else
    SetString(dlg, IDC_SYS_EXEPATH, IDS_SYS_UNKNOWN);

  SYS_ShowDevice(dlg, 1);
  // The button of the device on display is disabled; SysSwapDevice keeps that rule.
  EnableWindow(GetDlgItem(dlg, IDC_SYS_SCREEN), FALSE);

  if (!GetSystemMetrics(SM_MOUSEPRESENT))
    SetString(dlg, IDC_SYS_MOUSE, IDS_SYS_NONE);
  else
    SetString(dlg, IDC_SYS_MOUSE,
              GetSystemMetrics(SM_SWAPBUTTON) ? IDS_SYS_SWAPPED : IDS_SYS_PRESENT);
  snprintf(s_text, sizeof(s_text), "%u ms", (unsigned)GetDoubleClickTime());
  SetText(dlg, IDC_SYS_DBLCLICK, s_text);
}

static void SysList(HWND dlg, WORD mode)
{
  // Must come before DialogBoxParamA, which sends WM_INITDIALOG and returns only after the list
  // has been closed.
  s_listMode = mode;
  DialogBoxParamA(hInst, MAKEINTRESOURCEA(IDD_SYS_LIST), dlg, SYS_ListProc, 0);
}

static void SysSwapDevice(HWND dlg, int screen)
{
  // If the device cannot be opened, the buttons stay as they are and still match the values shown.
  if (!SYS_ShowDevice(dlg, screen))
    return;
  EnableWindow(GetDlgItem(dlg, IDC_SYS_SCREEN), !screen);
  EnableWindow(GetDlgItem(dlg, IDC_SYS_PRINTER), screen);
}

INT_PTR CALLBACK SYS_InfoProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
  switch (msg) {
  case WM_INITDIALOG:
    SysFill(dlg);
    return TRUE;
  case WM_COMMAND:
    switch (LOWORD(wParam)) {
    case IDOK:
    case IDCANCEL: /* Escape: the dialog has no caption to close it by */
      EndDialog(dlg, 1);
      return TRUE;
    case IDC_SYS_FILE:
      SYS_WriteReport(dlg, 0);
      return TRUE;
    case IDC_SYS_PRINT:
      SYS_WriteReport(dlg, 1);
      return TRUE;
    case IDC_SYS_LISTTASKS:
      SysList(dlg, SYS_LIST_TASKS);
      return TRUE;
    case IDC_SYS_LISTFUNC:
      SysList(dlg, SYS_LIST_FUNCTIONS);
      return TRUE;
    case IDC_SYS_LISTFMT:
      SysList(dlg, SYS_LIST_FORMATS);
      return TRUE;
    case IDC_SYS_SCREEN:
      SysSwapDevice(dlg, 1);
      return TRUE;
    case IDC_SYS_PRINTER:
      SysSwapDevice(dlg, 0);
      return TRUE;
    }
    break;
  case WM_CTLCOLORMSGBOX:
  case WM_CTLCOLOREDIT:
  case WM_CTLCOLORLISTBOX:
  case WM_CTLCOLORBTN:
  case WM_CTLCOLORSCROLLBAR:
    SetTextColor((HDC)wParam, RGB(0, 0, 0));
    SetBkColor((HDC)wParam, RGB(0xC0, 0xC0, 0xC0));
    // For the colour messages a dialog procedure returns the brush itself as its result. Stock
    // brushes are shared and need no deletion.
    return (INT_PTR)GetStockObject(LTGRAY_BRUSH);
  case WM_CTLCOLORDLG:
    SetTextColor((HDC)wParam, RGB(0, 0, 0));
    SetBkColor((HDC)wParam, RGB(0x80, 0x80, 0x80));
    return (INT_PTR)GetStockObject(DKGRAY_BRUSH);
  case WM_CTLCOLORSTATIC: {
    /* labels carry id -1; the value fields are blue */
    int label = (GetDlgCtrlID((HWND)lParam) & 0xFFFF) == 0xFFFF;
    // A COLORREF holds blue in its high byte, so 0xFF0000 is blue, not red.
    SetTextColor((HDC)wParam, label ? RGB(0, 0, 0) : 0xFF0000);
    SetBkColor((HDC)wParam, RGB(0xC0, 0xC0, 0xC0));
    return (INT_PTR)GetStockObject(LTGRAY_BRUSH);
  }
  }
  return FALSE;
}

INT_PTR CALLBACK SYS_ListProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM)
{
  switch (msg) {
  case WM_INITDIALOG:
    if (s_listMode == SYS_LIST_FORMATS) {
      LoadText(IDS_SYS_LIST_FORMATS);
      // The title is set before the list is filled; in the task branch the walk would otherwise
      // overwrite it in s_text.
      SetWindowTextA(dlg, s_text);
      int last = FMT_GetLastIndex();
      for (int i = 0; i <= last; i++) {
        const char *path = FMT_GetPluginPath(i);
        if (path && path[0])
          SendDlgItemMessageA(dlg, IDC_SYS_LIST, LB_ADDSTRING, 0, (LPARAM)path);
      }
    } else if (s_listMode == SYS_LIST_TASKS) {
      LoadText(IDS_SYS_LIST_TASKS);
      SetWindowTextA(dlg, s_text);
      SysWalkWindows(dlg);
    } else {
      LoadText(IDS_SYS_LIST_FUNCS);
      SetWindowTextA(dlg, s_text);
      int count = HST_CountFunctionDLLs();
      for (int i = 0; i < count; i++) {
        HMODULE m = HST_GetFunctionDLLHandle((WORD)i);
        char name[MAX_PATH];
        // An index without a module handle or file name is left out, so the list can be shorter
        // than the count in the information dialog.
        if (m && GetModuleFileNameA(m, name, sizeof(name)) > 0) {
          name[sizeof(name) - 1] = 0;
          SendDlgItemMessageA(dlg, IDC_SYS_LIST, LB_ADDSTRING, 0, (LPARAM)name);
        }
      }
    }
    return TRUE;
  case WM_COMMAND:
    if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
      EndDialog(dlg, 1);
      return TRUE;
    }
    break;
  }
  return FALSE;
}

void SYS_ShowInfo(HWND owner)
{
  DialogBoxParamA(hInst, MAKEINTRESOURCEA(IDD_SYS_INFO), owner, SYS_InfoProc, 0);
}

/* ---- the report ---- */

struct SysSink {
  BOOL toFile;  /* the text of the file is gathered in `text`, else drawn on `dc` */
  char *text;   /* with each line feed written as the file's CR LF */
  size_t used, size;
  BOOL failed;  /* no memory for the whole text */
  HDC dc;
};

// Grows the buffer by doubling from 4096: with 4000 bytes used, adding 200 needs 4200 and
// allocates 8192. The text is not zero-terminated; `used` gives its length.
static void SysAppend(SysSink *sink, const char *bytes, size_t n)
{
  if (sink->failed)
    return;
  if (sink->used + n > sink->size) {
    size_t size = sink->size ? sink->size : 4096;
    while (size < sink->used + n)
      size *= 2;
    char *grown = (char *)realloc(sink->text, size);
    // After a failed realloc the old block is still valid and stays in the sink for the caller to
    // free. The flag makes later appends do nothing, so no text with a gap is written.
    if (!grown) {
      sink->failed = TRUE;
      return;
    }
    sink->text = grown;
    sink->size = size;
  }
  memcpy(sink->text + sink->used, bytes, n);
  sink->used += n;
}

/* One report text onto the printer page: leading tabs indent, leading line feeds move down,
   the rest less its closing line feed is drawn; a full page is ended first. */
static void SysPrintText(HDC dc, const char *text)
{
  if (s_pageStatus < 0)
    return;
  SIZE size;
  int len = (int)strlen(text);
  if (!GetTextExtentPoint32A(dc, text, len, &size))
    size.cy = 0;
  // The text's own height serves as line height, indent unit and page test. At a height of 20, two
  // tabs start the line at x = 160 and one leading feed moves it down by 20.
  int lh = size.cy;
  SYS_PRINTLINE line;
  SYS_SplitPrintLine(text, &line);
  int x = 4 * lh * line.tabs;
  s_y += lh * line.feeds;
  // The test comes after the leading feeds and before drawing. With a page height of 3000, s_y at
  // 2960 and a line height of 50, the line would end at 3010, so it goes to the top of a new page
  // and the gap above it is dropped.
  if (s_y + lh > s_pageHeight) {
    LONG r = EndPage(dc);
    if (r > 0)
      r = StartPage(dc);
    // A zero result is also a failure, but would read as good in the status, so it is stored as
    // -1.
    s_pageStatus = r > 0 ? r : (r < 0 ? r : -1);
    s_y = 0;
    if (s_pageStatus < 0)
      return;
  }
  TextOutA(dc, x, s_y, line.text, line.length);
  s_y += lh;
}

// For a file, "\nCPU\n" becomes "\r\nCPU\r\n"; a last piece without a line feed gets no line
// ending. The printer receives the text whole, because SysPrintText interprets the tabs and feeds
// itself.
static void SysEmit(SysSink *sink, const char *text)
{
  if (sink->toFile) {
    for (const char *p = text; *p;) {
      const char *feed = strchr(p, '\n');
      size_t n = feed ? (size_t)(feed - p) : strlen(p);
      SysAppend(sink, p, n);
      if (feed)
        SysAppend(sink, "\r\n", 2);
      p += n + (feed ? 1 : 0);
    }
  } else
    SysPrintText(sink->dc, text);
}

// Looks up the label string for a control and emits one line with the control's current text. An
// id missing from the table, or a label that cannot be loaded, gives no line.
static void SysEmitValue(SysSink *sink, HWND dlg, int id)
{
  static const struct {
    int id;
    WORD label;
  } labels[] = {
      {IDC_SYS_VERSION, 12288},     {IDC_SYS_WINDIR, 12289},      {IDC_SYS_SYSDIR, 12290},
      {IDC_SYS_MODE, 12291},        {IDC_SYS_MEMLOAD, 12292},     {IDC_SYS_PHYS, 12293},
      {IDC_SYS_PAGED, 12294},       {IDC_SYS_FREE, 12295},        {IDC_SYS_TASKS, 12296},
      {IDC_SYS_OWNWINDOWS, 12318},  {IDC_SYS_CODEPAGE, 12297},    {IDC_SYS_KBTYPE, 12298},
      {IDC_SYS_FUNCDLLS, 12299},    {IDC_SYS_FMTDLLS, 12300},     {IDC_SYS_CPU, 12301},
      {IDC_SYS_FPU, 12302},         {IDC_SYS_TEMPDRIVE, 12303},   {IDC_SYS_EXEPATH, 12304},
      {IDC_SYS_DEVNAME, 12305},     {IDC_SYS_DEVSIZE, 12306},     {IDC_SYS_DEVRES, 12307},
      {IDC_SYS_DEVBITS, 12308},     {IDC_SYS_DEVPLANES, 12309},   {IDC_SYS_DEVBRUSHES, 12310},
      {IDC_SYS_DEVCOLORS, 12311},   {IDC_SYS_DEVPALETTE, 12312},  {IDC_SYS_DEVRESERVED, 12313},
      {IDC_SYS_DEVCOLORRES, 12314}, {IDC_SYS_DEVRASTER, 12315},   {IDC_SYS_MOUSE, 12316},
      {IDC_SYS_DBLCLICK, 12317},
  };
  for (size_t i = 0; i < sizeof(labels) / sizeof(labels[0]); i++) {
    if (labels[i].id != id)
      continue;
    // Large enough for the longest label and the longest value together: 63 characters less the
    // "%s", plus 255 and the terminator, make 317 of 320 bytes.
    char label[64], line[SYS_TEXT + 64];
    if (LoadStringA(hInst, labels[i].label, label, sizeof(label)) <= 0)
      return;
    GetDlgItemTextA(dlg, id, s_text, sizeof(s_text));
    SYS_FormatReportLine(line, sizeof(line), label, s_text);
    SysEmit(sink, line);
    return;
  }
}

// Emits the whole report in table order, for either kind of sink. Each DLL count is followed by
// the names behind it, which are fetched afresh because the dialog shows only the number.
static void SysEmitSections(SysSink *sink, HWND dlg)
{
  // Row s goes with heading string IDS_SYS_HEAD_FIRST + s, so rows and headings must be reordered
  // together. A zero ends a row; the device row fills all 12 places with 11 ids and its zero.
  static const int sections[9][12] = {
      {IDC_SYS_VERSION, IDC_SYS_WINDIR, IDC_SYS_SYSDIR, IDC_SYS_MODE, 0},
      {IDC_SYS_MEMLOAD, IDC_SYS_PHYS, IDC_SYS_PAGED, IDC_SYS_FREE, 0},
      {IDC_SYS_TASKS, IDC_SYS_OWNWINDOWS, 0},
      {IDC_SYS_CODEPAGE, IDC_SYS_KBTYPE, 0},
      {IDC_SYS_FUNCDLLS, IDC_SYS_FMTDLLS, 0},
      {IDC_SYS_CPU, IDC_SYS_FPU, 0},
      {IDC_SYS_TEMPDRIVE, IDC_SYS_EXEPATH, 0},
      {IDC_SYS_DEVNAME, IDC_SYS_DEVSIZE, IDC_SYS_DEVRES, IDC_SYS_DEVBITS, IDC_SYS_DEVPLANES,
       IDC_SYS_DEVBRUSHES, IDC_SYS_DEVCOLORS, IDC_SYS_DEVPALETTE, IDC_SYS_DEVRESERVED,
       IDC_SYS_DEVCOLORRES, IDC_SYS_DEVRASTER, 0},
      {IDC_SYS_MOUSE, IDC_SYS_DBLCLICK, 0},
  };
  // Holds two tabs, a module name of up to 259 characters, a line feed and the terminator: 263 of
  // 264 bytes.
  char line[SYS_TEXT + 8];
  for (int s = 0; s < 9; s++) {
    if (LoadStringA(hInst, (WORD)(IDS_SYS_HEAD_FIRST + s), s_text, sizeof(s_text)) > 0)
      SysEmit(sink, s_text);
    for (int k = 0; k < 12 && sections[s][k]; k++) {
      int id = sections[s][k];
      SysEmitValue(sink, dlg, id);
      if (id == IDC_SYS_FUNCDLLS) {
        int count = HST_CountFunctionDLLs();
        for (int i = 0; i < count; i++) {
          HMODULE m = HST_GetFunctionDLLHandle((WORD)i);
          char name[MAX_PATH];
          if (m && GetModuleFileNameA(m, name, sizeof(name)) > 0) {
            name[sizeof(name) - 1] = 0;
            snprintf(line, sizeof(line), "\t\t%s\n", name);
            SysEmit(sink, line);
          }
        }
      } else if (id == IDC_SYS_FMTDLLS) {
        int last = FMT_GetLastIndex();
        for (int i = 0; i <= last; i++) {
          const char *path = FMT_GetPluginPath(i);
          if (path && path[0]) {
            snprintf(line, sizeof(line), "\t\t%s\n", path);
            SysEmit(sink, line);
          }
        }
      }
    }
  }
}

void SYS_WriteReport(HWND dlg, int printer)
{
  SysSink sink = {FALSE, NULL, 0, 0, FALSE, NULL};
  if (!printer) {
    /* an earlier report is replaced only by a whole new one */
    RPLFILE out;
    if (RPL_Create(&out, "sysinfo.txt", GENERIC_WRITE) == INVALID_HANDLE_VALUE) {
      MSG_Report(MSG_KIND_ERROR, IDS_SYS_CANNOTOPEN);
      return;
    }
    sink.toFile = TRUE;
    SysEmitSections(&sink, dlg);
    DWORD put = 0;
    // The size limit keeps the cast to DWORD from losing bits. WriteFile can succeed with fewer
    // bytes than asked for, so the written count is compared too.
    BOOL ok = !sink.failed && sink.used < 0x7FFFFFFF &&
              WriteFile(out.handle, sink.text, (DWORD)sink.used, &put, NULL) && put == sink.used;
    free(sink.text);
    if (ok) {
      ok = RPL_Commit(&out);
    } else {
      // The other end for the file begun by RPL_Create; one of the two calls is made on each path
      // after a successful create.
      RPL_Discard(&out);
    }
    if (!ok) {
      /* a full disk shows here, not at the open */
      MSG_Report(MSG_KIND_ERROR, IDS_SYS_CANNOTOPEN);
      return;
    }
    char text[SYS_TEXT];
    if (LoadStringA(hInst, IDS_SYS_WRITTEN, text, sizeof(text)) <= 0)
      text[0] = 0;
    MSG_DirectBox(NULL, text, "", MB_OK);
    return;
  }

  sink.dc = PRI_GetPrinterDC(0);
  if (!sink.dc)
    return;
  int copies = PRI_GetCopies(), actual = 0;
  // The copy count is given to the driver before the job starts.
  Escape(sink.dc, SETCOPYCOUNT, sizeof(copies), (LPCSTR)&copies, &actual);
  // The statics still hold the end of any earlier printout, and a negative status left there would
  // suppress every line of this one.
  s_y = 0;
  s_pageHeight = GetDeviceCaps(sink.dc, VERTRES);
  s_pageStatus = 0;
  char name[32];
  if (LoadStringA(hInst, IDS_SYS_JOBNAME, name, sizeof(name)) <= 0)
    name[0] = 0;
  if (!PRI_StartJob(sink.dc, dlg, hInst, name)) {
    DeleteDC(sink.dc);
    MSG_Report(MSG_KIND_ERROR, IDS_SYS_CANNOTPRINT);
    return;
  }
  /* the job's first page; each later one is begun where the one before ends */
  LONG first = StartPage(sink.dc);
  // The job has already started, so a failed first page does not return here. The negative status
  // makes the sections draw nothing, and the job is still closed below.
  if (first <= 0)
    s_pageStatus = first < 0 ? first : -1;
  SysEmitSections(&sink, dlg);
  PRI_SetProgress(100);
  // Closes the page left open by the last line. After a failure there is no page to end, so the
  // call is skipped and the first error is kept.
  if (s_pageStatus >= 0) {
    LONG r = EndPage(sink.dc);
    if (r <= 0)
      s_pageStatus = r < 0 ? r : -1;
  }
  // Receives the final status, and must come before the context is deleted.
  PRI_EndJob(sink.dc, s_pageStatus);
  DeleteDC(sink.dc);
}
