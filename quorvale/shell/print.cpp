/* File > Print and Printer Setup: the Print dialog on one record for the whole run, the print
   job with its progress window and abort procedure, and the image drawn by GDI or sent as
   PostScript. */
#include "print.h"
#include "qvglobals.h"
#include "msg.h"
#include "imagerec.h"
#include "flatcut.h"
#include "dibgeom.h"
#include <commdlg.h>
#include <winspool.h>
#include <stdio.h>
#include <string.h>

/* The Print dialog's record: filled on first use, its printer blocks kept from one dialog to
   the next */
static PRINTDLGA s_pd;
static BOOL s_pdReady;

/* the scale and copies of the last OK of the image Print dialog */
static int s_scaleW = 100, s_scaleH = 100;
static WORD s_imageCopies = 1;

/* the job */
static HWND s_progress;
static HWND s_owner;
static BOOL s_cancel;
static BOOL s_error;
static int s_barEnd;
static BOOL s_printing;       /* from PRI_StartJob to PRI_EndJob */
static BOOL s_frameDisabled;  /* the job disabled the frame and enables it again */
static BOOL s_failureTold;    /* the job's own failure has been reported during the job */

#define PRI_WM_REPAINTBAR (WM_APP + 1)

static void InitPrintDlg(void)
{
  if (s_pdReady)
    return;
  memset(&s_pd, 0, sizeof(s_pd));
  s_pd.lStructSize = sizeof(s_pd);
  s_pd.hwndOwner = hwndFrame;
  s_pd.nFromPage = 1;
  s_pd.nToPage = 1;
  s_pd.nMinPage = 1;
  s_pd.nMaxPage = 1;
  s_pd.nCopies = 1;
  s_pdReady = TRUE;
}

HDC PRI_GetPrinterDC(int custom)
{
  /* no second job while one runs (System Info's print asks here too) */
  if (s_printing)
    return NULL;
  InitPrintDlg();
  s_pd.hwndOwner = hwndFrame;
  s_pd.hInstance = hInst;
  s_pd.hDC = NULL;
  s_pd.Flags = PD_RETURNDC | PD_NOPAGENUMS | PD_NOSELECTION;
  s_pd.lpPrintTemplateName = NULL;
  s_pd.lpfnPrintHook = NULL;
  if (custom) {
    s_pd.Flags |= PD_ENABLEPRINTTEMPLATE | PD_ENABLEPRINTHOOK;
    s_pd.lpPrintTemplateName = IDD_PRI_PRINT;
    s_pd.lpfnPrintHook = PRI_PrintHookProc;
  }
  if (!PrintDlgA(&s_pd))
    return NULL;
  return s_pd.hDC;
}

void PRI_PrinterSetup(void)
{
  /* the running job's printer stays as it is */
  if (s_printing)
    return;
  InitPrintDlg();
  s_pd.hwndOwner = hwndFrame;
  s_pd.hInstance = hInst;
  s_pd.hDC = NULL;
  s_pd.Flags = PD_PRINTSETUP | PD_RETURNDC | PD_NOPAGENUMS | PD_NOSELECTION;
  s_pd.lpPrintTemplateName = NULL;
  s_pd.lpfnPrintHook = NULL;
  if (PrintDlgA(&s_pd) && s_pd.hDC)
    DeleteDC(s_pd.hDC);
  s_pd.hDC = NULL;
}

WORD PRI_GetCopies(void) { return s_pdReady && s_pd.nCopies ? s_pd.nCopies : 1; }

/* One of the names of the printer chosen last, bounded by the block that holds it */
static BOOL CopyDevName(char *out, int which)
{
  out[0] = 0;
  if (!s_pdReady || !s_pd.hDevNames)
    return FALSE;
  DEVNAMES *names = (DEVNAMES *)GlobalLock(s_pd.hDevNames);
  if (!names)
    return FALSE;
  SIZE_T total = GlobalSize(s_pd.hDevNames);
  WORD offset = which == 0 ? names->wDriverOffset : names->wDeviceOffset;
  BOOL ok = FALSE;
  if (offset >= sizeof(DEVNAMES) && offset < total) {
    const char *text = (const char *)names + offset;
    size_t n = strnlen(text, (size_t)(total - offset));
    if (n >= MAX_PATH)
      n = MAX_PATH - 1;
    memcpy(out, text, n);
    out[n] = 0;
    ok = TRUE;
  }
  GlobalUnlock(s_pd.hDevNames);
  return ok;
}

BOOL PRI_GetDriverName(char *out) { return CopyDevName(out, 0); }
BOOL PRI_GetDeviceName(char *out) { return CopyDevName(out, 1); }

BOOL PRI_IsPostScript(HDC dc)
{
  char driver[MAX_PATH], device[MAX_PATH];
  PRI_GetDriverName(driver);
  PRI_GetDeviceName(device);
  return PRI_IsPostScriptPrinter(driver, device, GetDeviceCaps(dc, BITSPIXEL),
                                 GetDeviceCaps(dc, PLANES), GetDeviceCaps(dc, NUMCOLORS));
}

void PRI_GetScale(int *widthPercent, int *heightPercent)
{
  *widthPercent = s_scaleW;
  *heightPercent = s_scaleH;
}

void PRI_SetScale(int widthPercent, int heightPercent)
{
  s_scaleW = widthPercent;
  s_scaleH = heightPercent;
}

WORD PRI_GetImageCopies(void) { return s_imageCopies; }
void PRI_SetImageCopies(WORD copies) { s_imageCopies = copies; }
BOOL PRI_IsAborted(void) { return s_cancel; }
BOOL PRI_IsPrinting(void) { return s_printing; }

/* ---- the Print dialog's hook ---- */

static void EnableItems(HWND dlg, const int *ids, int count, BOOL on)
{
  for (int i = 0; i < count; i++)
    EnableWindow(GetDlgItem(dlg, ids[i]), on);
}

static void ChooseSize(HWND dlg, int id)
{
  static const int aspect[] = {IDC_PRI_WIDTHLBL, IDC_PRI_HEIGHTLBL, IDC_PRI_WIDTHEDIT,
                               IDC_PRI_HEIGHTEDIT};
  EnableItems(dlg, aspect, 4, id == IDC_PRI_ASPECT);
  EnableWindow(GetDlgItem(dlg, IDC_PRI_PCTEDIT), id == IDC_PRI_PERCENT);
  CheckRadioButton(dlg, IDC_PRI_FULLSIZE, IDC_PRI_ASPECT, id);
}

/* A refused entry: the message, then the field with its text selected */
static void Refuse(HWND dlg, int id, WORD message)
{
  MSG_Report(MSG_KIND_ERROR, message);
  HWND edit = GetDlgItem(dlg, id);
  SetFocus(edit);
  SendMessageA(edit, EM_SETSEL, 0, -1);
}

/* OK: the copies and the scale are taken only when every entry holds; otherwise the dialog
   stays with the wrong field selected (a scale of 0 prints nothing and a large one overflows
   the page size). */
static BOOL TakeEntries(HWND dlg)
{
  char text[32];
  WORD copies;
  GetDlgItemTextA(dlg, IDC_PRI_COPIES, text, sizeof(text));
  if (!PRI_CopiesOK(text, &copies)) {
    Refuse(dlg, IDC_PRI_COPIES, IDS_PRI_BADCOPIES);
    return FALSE;
  }
  int w = 100, h = 100;
  if (IsDlgButtonChecked(dlg, IDC_PRI_PERCENT) == BST_CHECKED) {
    GetDlgItemTextA(dlg, IDC_PRI_PCTEDIT, text, sizeof(text));
    if (!PRI_PercentOK(text, &w)) {
      Refuse(dlg, IDC_PRI_PCTEDIT, IDS_PRI_BADPERCENT);
      return FALSE;
    }
    h = w;
  } else if (IsDlgButtonChecked(dlg, IDC_PRI_ASPECT) == BST_CHECKED) {
    GetDlgItemTextA(dlg, IDC_PRI_WIDTHEDIT, text, sizeof(text));
    if (!PRI_PercentOK(text, &w)) {
      Refuse(dlg, IDC_PRI_WIDTHEDIT, IDS_PRI_BADPERCENT);
      return FALSE;
    }
    GetDlgItemTextA(dlg, IDC_PRI_HEIGHTEDIT, text, sizeof(text));
    if (!PRI_PercentOK(text, &h)) {
      Refuse(dlg, IDC_PRI_HEIGHTEDIT, IDS_PRI_BADPERCENT);
      return FALSE;
    }
  }
  PRI_SetImageCopies(copies);
  PRI_SetScale(w, h);
  return TRUE;
}

/* The printer line: some common dialogs leave the template's placeholder in it. It then names
   the printer the dialog opened on (the one chosen last, else the default printer). */
static void ShowPrinterName(HWND dlg)
{
  char text[MAX_PATH] = "";
  GetDlgItemTextA(dlg, IDC_PRI_PRINTER, text, sizeof(text));
  if (strcmp(text, "System Default") != 0)
    return;  /* the dialog has named the printer itself */
  char name[MAX_PATH] = "";
  DWORD size = sizeof(name);
  if (PRI_GetDeviceName(name) && name[0]) {
    SetDlgItemTextA(dlg, IDC_PRI_PRINTER, name);
  } else if (GetDefaultPrinterA(name, &size) && name[0]) {
    snprintf(text, sizeof(text), "System Default (%s)", name);
    SetDlgItemTextA(dlg, IDC_PRI_PRINTER, text);
  }
}

UINT_PTR CALLBACK PRI_PrintHookProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM)
{
  switch (msg) {
  case WM_INITDIALOG:
    ShowPrinterName(dlg);
    /* the common dialog takes these two for its selection and page-range buttons */
    EnableWindow(GetDlgItem(dlg, IDC_PRI_PERCENT), TRUE);
    EnableWindow(GetDlgItem(dlg, IDC_PRI_ASPECT), TRUE);
    SetDlgItemTextA(dlg, IDC_PRI_PCTEDIT, "100");
    SetDlgItemTextA(dlg, IDC_PRI_WIDTHEDIT, "100");
    SetDlgItemTextA(dlg, IDC_PRI_HEIGHTEDIT, "100");
    SetDlgItemTextA(dlg, IDC_PRI_FROMPAGE, "1");
    SetDlgItemTextA(dlg, IDC_PRI_TOPAGE, "1");
    ChooseSize(dlg, IDC_PRI_FULLSIZE);
    return TRUE;
  case WM_COMMAND:
    /* only clicks (notification 0) count */
    switch (wParam) {
    case IDC_PRI_FULLSIZE:
    case IDC_PRI_PERCENT:
    case IDC_PRI_ASPECT:
      ChooseSize(dlg, (int)wParam);
      return TRUE;
    case IDC_PRI_FROMPAGE:
    case IDC_PRI_TOPAGE:
      return TRUE;
    case IDOK:
      /* TRUE keeps the dialog open; FALSE lets the common dialog finish its OK */
      return !TakeEntries(dlg);
    }
    return FALSE;
  }
  return FALSE;
}

/* ---- the job ---- */

void PRI_SetProgress(int percent)
{
  if (!s_progress)
    return;
  HWND bar = GetDlgItem(s_progress, IDC_PRI_BAR);
  if (!bar)
    return;
  if (percent > 100)
    percent = 100;
  HDC dc = GetDC(s_progress);
  if (!dc)
    return;
  /* the bar's rectangle is in dialog units from the corner of its frame */
  RECT frame;
  GetWindowRect(bar, &frame);
  MapWindowPoints(NULL, s_progress, (POINT *)&frame, 2);
  POINT oldOrg;
  SetViewportOrgEx(dc, frame.left, frame.top, &oldOrg);
  if (percent == 0 || percent == -1) {
    RECT box = {0, 0, 100, 12};
    ZRK_UTI_DrawDlgShadowWindow(dc, &box, (HBRUSH)GetStockObject(WHITE_BRUSH));
  }
  if (percent == 0) {
    s_barEnd = 0;
  } else {
    RECT r = {0, 0, 100, 12};
    ZRK_UTI_MapDlgRect(&r);
    InflateRect(&r, -1, -1);
    int from = percent == -1 ? 1 : (s_barEnd > 1 ? s_barEnd : 1);
    int to = percent == -1 ? s_barEnd : r.left + percent * (r.right - r.left) / 100;
    if (to > from) {
      HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
      if (red) {
        RECT fill = {from, r.top, to, r.bottom};
        FillRect(dc, &fill, red);
        DeleteObject(red);
      }
    }
    if (percent != -1)
      s_barEnd = to;
  }
  SetViewportOrgEx(dc, oldOrg.x, oldOrg.y, NULL);
  ReleaseDC(s_progress, dc);
}

INT_PTR CALLBACK PrintDlgProc(HWND dlg, UINT msg, WPARAM, LPARAM)
{
  switch (msg) {
  case WM_INITDIALOG:
    EnableMenuItem(GetSystemMenu(dlg, FALSE), SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
    s_progress = dlg;
    return TRUE;
  case WM_PAINT:
    /* the bar is drawn again once the dialog and its frame have painted themselves */
    if (GetDlgItem(dlg, IDC_PRI_BAR))
      PostMessageA(dlg, PRI_WM_REPAINTBAR, 0, 0);
    return FALSE;
  case PRI_WM_REPAINTBAR:
    UpdateWindow(GetDlgItem(dlg, IDC_PRI_BAR));
    if (dlg == s_progress)
      PRI_SetProgress(-1);
    return TRUE;
  case WM_COMMAND:
    s_cancel = TRUE;
    return TRUE;
  }
  return FALSE;
}

BOOL CALLBACK AbortProc(HDC, int)
{
  MSG msg;
  while (!s_cancel && PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) {
    if (!s_progress || !IsDialogMessageA(s_progress, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  return !s_cancel;
}

/* The windows of a job back as they were: the owner and the frame enabled, the progress
   window gone */
static void EndJobWindows(void)
{
  if (s_frameDisabled && hwndFrame)
    EnableWindow(hwndFrame, TRUE);
  s_frameDisabled = FALSE;
  if (s_owner)
    EnableWindow(s_owner, TRUE);
  if (s_progress)
    DestroyWindow(s_progress);
  s_progress = NULL;
  s_printing = FALSE;
}

/* A spooler call's result as a job status: a call that gives 0 has failed as surely as one
   that gives an error code, and stands as SP_ERROR; success stays positive */
static int PRI_SpoolStatus(int result)
{
  return result == 0 ? SP_ERROR : result;
}

BOOL PRI_StartJob(HDC dc, HWND owner, HINSTANCE instance, const char *name)
{
  /* one job at a time: a second one would take over the first one's progress window, owner
     and flags */
  if (s_printing)
    return FALSE;
  s_cancel = FALSE;
  s_error = FALSE;
  s_owner = owner;
  HWND dlg = CreateDialogA(instance, IDD_PRI_PROGRESS, owner, PrintDlgProc);
  if (!dlg) {
    MSG_DirectBox(NULL, "Failed to create dialog", NULL, MB_OK);
    return FALSE;
  }
  s_printing = TRUE;
  s_progress = dlg;
  PRI_SetProgress(0);
  SetWindowTextA(dlg, name ? name : "");
  EnableWindow(owner, FALSE);
  /* the frame as well: the abort procedure lets every message through, and the frame's
     commands (another Print, Close, Exit) must not reach the program during the job */
  s_frameDisabled = hwndFrame && hwndFrame != owner && IsWindowEnabled(hwndFrame);
  if (s_frameDisabled)
    EnableWindow(hwndFrame, FALSE);
  if (PRI_SpoolStatus(SetAbortProc(dc, AbortProc)) < 0) {
    MSG_DirectBox(NULL, "Abort proc failed", NULL, MB_OK);
    s_error = TRUE;
  }
  DOCINFOA doc;
  memset(&doc, 0, sizeof(doc));
  doc.cbSize = sizeof(doc);
  doc.lpszDocName = name;
  int started = PRI_SpoolStatus(StartDocA(dc, &doc));
  if (started < 0) {
    MSG_DirectBox(NULL, "StartDoc failed", NULL, MB_OK);
    s_error = TRUE;
  }
  if (s_error) {
    /* a document begun without its abort procedure is given up, not left open */
    if (started > 0)
      AbortDoc(dc);
    EndJobWindows();
    return FALSE;
  }
  s_failureTold = FALSE;
  return TRUE;
}

/* A failure of the running job, told to the user; the end of the job does not tell it again */
static void JobFailure(WORD id)
{
  MSG_Report(MSG_KIND_ERROR, id);
  if (s_printing)
    s_failureTold = TRUE;
}

void PRI_EndJob(HDC dc, int status)
{
  int result = status;
  if (status >= 0 && !s_cancel) {
    int done = PRI_SpoolStatus(EndDoc(dc));
    if (done < 0)
      result = done;
  } else {
    AbortDoc(dc);  /* no half page reaches the printer */
  }
  EndJobWindows();
  /* a job that did not reach the printer whole (a page or the document refused, or Cancel
     Print) says so once: the job's own failure already told during the job is not told
     again, but any other box of that time (another window's) does not stand for it */
  if ((result < 0 || s_cancel) && !s_failureTold)
    MSG_Report(MSG_KIND_ERROR, PRI_JobMessage(result, s_cancel));
  s_failureTold = FALSE;
}

HDC PRI_GetDefaultPrinterDC(void)
{
  char entry[81];
  GetProfileStringA("windows", "device", "", entry, sizeof(entry));
  /* device,driver,port: the device up to the first comma, then two runs of characters that
     are neither commas nor blanks */
  char *comma = strchr(entry, ',');
  if (!comma)
    return NULL;
  *comma = 0;
  char *parts[2] = {NULL, NULL};
  char *p = comma + 1;
  for (int i = 0; i < 2; i++) {
    while (*p == ',' || *p == ' ')
      p++;
    if (!*p)
      return NULL;
    parts[i] = p;
    while (*p && *p != ',' && *p != ' ')
      p++;
    if (*p)
      *p++ = 0;
  }
  if (!entry[0])
    return NULL;
  return CreateDCA(parts[0], entry, parts[1], NULL);
}

/* ---- drawing the image ---- */

struct PsContext {
  HDC dc;
};

static int SendEscape(void *context, const char *block, int count)
{
  return Escape(((PsContext *)context)->dc, PASSTHROUGH, count, block, NULL);
}

static void PsProgress(void *, int percent) { PRI_SetProgress(percent); }

static int SendImageAsPostScript(HDC dc, HDIB hdib, int w, int h)
{
  ZRKDIBVIEW v;
  if (!ZRK_DibView(hdib, ZRK_D24, &v))
    return SP_ERROR;
  const char *pieces[PRI_PS_PIECES];
  char texts[PRI_PS_PIECES][96];
  for (int i = 0; i < PRI_PS_PIECES; i++) {
    if (LoadStringA(hInst, IDS_PRI_PS_FIRST + i, texts[i], sizeof(texts[i])) <= 0)
      texts[i][0] = 0;
    pieces[i] = texts[i];
  }
  PsContext ctx = {dc};
  PRI_PSSINK sink = {&ctx, SendEscape, PsProgress};
  int result = PRI_SendPostScript(v.bits, (int)v.stride, v.width, v.height, w, h, pieces, &sink);
  ZRK_DibEndView(&v);
  return result;
}

int PRI_RenderImage(HWND window, HDIB hdib, HDC dc, int x, int y, int w, int h)
{
  HPALETTE palette = IMW_GetHPalette(window);
  HPALETTE old = NULL;
  if (palette) {
    old = SelectPalette(dc, palette, FALSE);
    RealizePalette(dc);
  }
  BITMAPINFOHEADER bi;
  memset(&bi, 0, sizeof(bi));
  ZRK_DIB_Info(hdib, &bi);
  int result = 1;
  if (bi.biBitCount == 24 && PRI_IsPostScript(dc)) {
    result = SendImageAsPostScript(dc, hdib, w, h);
  } else {
    PRI_SetProgress(50);
    ZRK_DIB_StretchDibBlt(dc, x, y, w, h, hdib, 0, 0, bi.biWidth, bi.biHeight, SRCCOPY,
                          DIB_RGB_COLORS);
    PRI_SetProgress(100);
  }
  if (result <= 0)
    JobFailure(PRI_EscapeMessage(result));
  if (palette)
    SelectPalette(dc, old, FALSE);
  return result;
}

void PRI_PrintOnDC(HWND window, HDC dc, const char *docName)
{
  HDIB hdib = IMW_GetHDib(window);
  BITMAPINFOHEADER bi;
  memset(&bi, 0, sizeof(bi));
  if (!hdib || !ZRK_DIB_Info(hdib, &bi)) {
    DeleteDC(dc);
    return;
  }
  int sw, sh;
  PRI_GetScale(&sw, &sh);
  HDC screen = GetDC(window);
  int screenX = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 96;
  int screenY = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
  if (screen)
    ReleaseDC(window, screen);
  int w, h;
  PRI_PrintedSize(bi.biWidth, bi.biHeight, GetDeviceCaps(dc, LOGPIXELSX),
                  GetDeviceCaps(dc, LOGPIXELSY), screenX, screenY, sw, sh, &w, &h);

  int copies = PRI_GetImageCopies(), actual = 0;
  Escape(dc, SETCOPYCOUNT, sizeof(copies), (LPCSTR)&copies, &actual);

  if (!PRI_StartJob(dc, window, hInst, docName)) {
    DeleteDC(dc);
    MSG_Report(MSG_KIND_ERROR, IDS_PRI_UNKNOWN);
    return;
  }
  int status = PRI_SpoolStatus(StartPage(dc));
  if (status < 0) {
    PRI_EndJob(dc, status);  /* reports the failure */
    DeleteDC(dc);
    return;
  }
  HDIB image = hdib, copy = NULL;
  if (bi.biBitCount == 32) {
    FLT_ShowProgress(0);
    if (!FLT_FlatCutDIB(hdib, &copy, 24, 0) || !copy) {
      /* the page begun is given up with the job: nothing, not a blank page, is printed */
      JobFailure(IDS_PRI_NOMEMORY);
      PRI_EndJob(dc, SP_OUTOFMEMORY);
      DeleteDC(dc);
      return;
    }
    image = copy;
  }
  int rendered = PRI_RenderImage(window, image, dc, 0, 0, w, h);
  if (copy)
    GlobalFree(copy);
  if (rendered <= 0) {
    /* the image did not reach the printer whole (told already): the page begun is given up
       with the job, as for a flat cut that cannot be made; ending it would print what went out */
    PRI_EndJob(dc, rendered < 0 ? rendered : SP_ERROR);
    DeleteDC(dc);
    return;
  }
  status = PRI_SpoolStatus(EndPage(dc));
  /* a page the spooler refused, or gave up after Cancel Print, fails the job: PRI_EndJob
     gives it up and reports it */
  PRI_EndJob(dc, status);
  DeleteDC(dc);
}

void PRI_PrintImage(HWND window)
{
  if (!window || !IMW_GetHDib(window))
    return;
  char name[128];
  if (GetWindowTextA(window, name, sizeof(name)) <= 0)
    name[0] = 0;
  HDC dc = PRI_GetPrinterDC(1);
  if (!dc)
    return;
  PRI_PrintOnDC(window, dc, name);
}
