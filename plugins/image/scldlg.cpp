/* Scaling: the Scale command, the stored defaults that the program's thumbnail settings edit
   (4121), the scaling of a newly opened window by them (4122), and the Scale dialog with its
   units, measures, aspect lock and rounding. The unit rules are in scale.cpp. */
#include "imgshell.h"
#include "imgutil.h"
#include "imgdlg.h"
#include "imgres.h"
#include "scale.h"
#include <stdio.h>

DWORD nTgtWidth, nTgtHeight;
BOOL bScaleDefaults;
static BOOL bScaleUpdating;
static int nScreenResX = 96, nScreenResY = 96;

static const UINT kUnitLabels[] = {IDS_SCL_PIXELS, IDS_SCL_PERCENT, IDS_SCL_IN, IDS_SCL_CENT};
static const UINT kUnitNames[] = {IDS_SCL_PIXELS, IDS_SCL_PERCENTAGE, IDS_SCL_INCHES,
                                  IDS_SCL_CENTIMETERS};
static const UINT kMeasureNames[] = {IDS_SCL_SCREEN, IDS_SCL_PRINTER, IDS_SCL_CUSTOM};

/* The Scale command's picture, for the dialog's check of the size it will make: its depth
   and whether it scales in grey */
static WORD s_sourceBits = 32;
static BOOL s_sourceGrey;

/* Grey mode: a palette picture of up to 8 bits in a window whose colour flag is clear */
static BOOL GreyMode(HWND window, WORD bits)
{
  return !QV_GetFlag(window, 4) && bits <= 8;
}

void SCL_ApplyScale(HWND window, HDIB source, DWORD width, DWORD height)
{
  WORD bits = IMG_DibBits(source);
  BOOL grey = GreyMode(window, bits);
  IMG_BeginWait();
  HDIB result = SCL_ScaleDIB(source, width, height, wSclQuality, grey);
  if (result) {
    if (wSclQuality) {
      /* high quality: the window's depth follows the result (8 in grey mode) */
      QV_SetHDib(window, result);
      QV_SetInfo(window, 24, IMG_DibBits(result));
    } else {
      IMG_Install(window, result, bits);
    }
  }
  IMG_EndWait();
}

void SCL_ScaleImage(HWND window)
{
  HDIB dib = QV_GetHDib(window);
  BITMAPINFOHEADER bi;
  if (!dib || !IMG_DibHeader(dib, &bi) || bi.biWidth <= 0 || bi.biHeight <= 0) {
    IMG_Message(IDS_SCL_NOIMAGE);
    return;
  }
  nRefWidth = nTgtWidth = (DWORD)bi.biWidth;
  nRefHeight = nTgtHeight = (DWORD)bi.biHeight;
  s_sourceBits = bi.biBitCount;
  s_sourceGrey = GreyMode(window, bi.biBitCount);
  bScaleDefaults = FALSE;
  if (IMG_Dialog(DLG_SCALE, QV_GetOwnerWindow(window), ScaleProc) != 1)
    return;
  SCL_ApplyScale(window, dib, dwSclCustomWidth, dwSclCustomHeight);
}

int SCL_ScaleDefaults(HWND window)
{
  bScaleDefaults = TRUE;
  SCL_LoadSettings(IMG_SECTION);
  SCL_PrepareDefaults(&nRefWidth, &nRefHeight, &nTgtWidth, &nTgtHeight);
  int result = IMG_Dialog(DLG_SCALE, QV_GetOwnerWindow(window), ScaleProc) == 1;
  if (result)
    SCL_SaveSettings(IMG_SECTION);
  bScaleDefaults = FALSE;
  return result;
}

void SCL_ScaleWindow(DWORD_PTR, HWND window)
{
  HDIB dib = QV_GetHDib(window);
  BITMAPINFOHEADER bi;
  if (!dib || !IMG_DibHeader(dib, &bi) || bi.biWidth <= 0 || bi.biHeight <= 0)
    return;
  SCL_LoadSettings(IMG_SECTION);
  nRefWidth = (DWORD)bi.biWidth;
  nRefHeight = (DWORD)bi.biHeight;
  SCL_ComputeTarget();
  SCL_ApplyScale(window, dib, dwSclCustomWidth, dwSclCustomHeight);
}

/* ---- the dialog ---- */

static void Resolution(int *rx, int *ry)
{
  SCL_Resolution(wSclMeasure, nScreenResX, nScreenResY, rx, ry);
}

/* A measure's entry of the wide list: its name with its resolution */
static void MeasureEntry(WORD measure, char *buf, size_t size)
{
  char name[32];
  int rx, ry;
  SCL_Resolution(measure, nScreenResX, nScreenResY, &rx, &ry);
  IMG_String(kMeasureNames[measure], name, sizeof(name));
  snprintf(buf, size, "%s (%d, %d)", name, rx, ry);
}

static void Select(HWND dialog, int id, WPARAM entry)
{
  SendDlgItemMessageA(dialog, id, CB_SETCURSEL, entry, 0);
}

static LRESULT Selection(HWND dialog, int id)
{
  return SendDlgItemMessageA(dialog, id, CB_GETCURSEL, 0, 0);
}

static void AddEntry(HWND dialog, int id, LPCSTR text)
{
  SendDlgItemMessageA(dialog, id, CB_ADDSTRING, 0, (LPARAM)text);
}

void SCL_ShowMeasure(HWND dialog, WORD id)
{
  BOOL custom = wSclMeasure == SCL_MEASURE_CUSTOM;
  ShowWindow(GetDlgItem(dialog, IDC_SCL_NARROW), custom ? SW_SHOW : SW_HIDE);
  ShowWindow(GetDlgItem(dialog, IDC_SCL_RESX), custom ? SW_SHOW : SW_HIDE);
  ShowWindow(GetDlgItem(dialog, IDC_SCL_RESY), custom ? SW_SHOW : SW_HIDE);
  ShowWindow(GetDlgItem(dialog, IDC_SCL_WIDE), custom ? SW_HIDE : SW_SHOW);
  if (id == 0 || id == IDC_SCL_NARROW)
    Select(dialog, IDC_SCL_WIDE, wSclMeasure);
  if (id == 0 || id == IDC_SCL_WIDE)
    Select(dialog, IDC_SCL_NARROW, wSclMeasure);
}

/* Reads one size field into its target: pixels from the text in the current unit */
static DWORD ReadField(HWND dialog, int id, DWORD ref, int res, WORD *percent)
{
  char text[256];
  GetDlgItemTextA(dialog, id, text, sizeof(text));
  DWORD target = SCL_FieldPixels(text, wSclUnits, ref, res);
  if (wSclUnits == SCL_UNIT_PERCENT)
    *percent = SCL_PercentOf(target, ref);
  return target;
}

void SCL_UpdateFields(HWND dialog, WORD id)
{
  if (bScaleUpdating)
    return;
  bScaleUpdating = TRUE;
  int rx, ry;
  Resolution(&rx, &ry);
  switch (id) {
  case 0: case IDC_SCL_ASPECT: case IDC_SCL_WIDE: case IDC_SCL_NARROW: case IDC_SCL_UNITS:
  case IDC_SCL_RESX: case IDC_SCL_RESY: {
    char text[64];
    IMG_String(kUnitLabels[wSclUnits], text, sizeof(text));
    SetDlgItemTextA(dialog, IDC_SCL_WLABEL, text);
    SetDlgItemTextA(dialog, IDC_SCL_HLABEL, text);
    SCL_FieldText(nTgtWidth, nRefWidth, wSclUnits, rx, text, sizeof(text));
    SetDlgItemTextA(dialog, IDC_WIDTH, text);
    SCL_FieldText(nTgtHeight, nRefHeight, wSclUnits, ry, text, sizeof(text));
    SetDlgItemTextA(dialog, IDC_HEIGHT, text);
    if (wSclUnits == SCL_UNIT_PERCENT) {
      wSclPercentWidth = SCL_PercentOf(nTgtWidth, nRefWidth);
      wSclPercentHeight = SCL_PercentOf(nTgtHeight, nRefHeight);
    }
    break;
  }
  case IDC_WIDTH:
    nTgtWidth = ReadField(dialog, IDC_WIDTH, nRefWidth, rx, &wSclPercentWidth);
    if (bSclKeepAspect) {
      nTgtHeight = SCL_CeilMulDiv(nTgtWidth, nRefHeight, nRefWidth);
      bScaleUpdating = FALSE;
      SCL_UpdateFields(dialog, 0);
      return;
    }
    break;
  case IDC_HEIGHT:
    nTgtHeight = ReadField(dialog, IDC_HEIGHT, nRefHeight, ry, &wSclPercentHeight);
    if (bSclKeepAspect) {
      nTgtWidth = SCL_CeilMulDiv(nTgtHeight, nRefWidth, nRefHeight);
      bScaleUpdating = FALSE;
      SCL_UpdateFields(dialog, 0);
      return;
    }
    break;
  default:
    break;
  }
  bScaleUpdating = FALSE;
}

static void InitDialog(HWND dialog)
{
  SetWindowLongPtrA(dialog, GWLP_USERDATA, DLG_SCALE);
  CheckDlgButton(dialog, IDC_SCL_ASPECT, bSclKeepAspect ? BST_CHECKED : BST_UNCHECKED);
  HDC screen = GetDC(NULL);
  nScreenResX = GetDeviceCaps(screen, LOGPIXELSX);
  nScreenResY = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(NULL, screen);
  char text[64];
  for (WORD m = SCL_MEASURE_SCREEN; m <= SCL_MEASURE_CUSTOM; m++) {
    MeasureEntry(m, text, sizeof(text));
    AddEntry(dialog, IDC_SCL_WIDE, text);
    AddEntry(dialog, IDC_SCL_NARROW, IMG_String(kMeasureNames[m], text, sizeof(text)));
  }
  SetDlgItemInt(dialog, IDC_SCL_RESX, (UINT)nSclCustomResX, FALSE);
  SetDlgItemInt(dialog, IDC_SCL_RESY, (UINT)nSclCustomResY, FALSE);
  for (UINT name : kUnitNames)
    AddEntry(dialog, IDC_SCL_UNITS, IMG_String(name, text, sizeof(text)));
  AddEntry(dialog, IDC_QUALITY, IMG_String(IDS_QUALITY_LOW, text, sizeof(text)));
  AddEntry(dialog, IDC_QUALITY, IMG_String(IDS_QUALITY_HIGH, text, sizeof(text)));
  SCL_ShowMeasure(dialog, 0);
  Select(dialog, IDC_SCL_UNITS, wSclUnits);
  Select(dialog, IDC_QUALITY, wSclQuality);
  SCL_UpdateFields(dialog, 0);
}

IMG_EXPORT INT_PTR CALLBACK ScaleProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam)
{
  switch (msg) {
  case WM_INITDIALOG:
    InitDialog(dialog);
    return TRUE;
  case WM_COMMAND:
    return SCL_OnCommand(dialog, wParam, lParam);
  default:
    return FALSE;
  }
}

/* OK: a target of nothing, or one that cannot be made into an image, is refused. The Scale
   command's target is judged at the depth the scale will make (a 1-bit picture stays 1-bit in
   low quality); the defaults describe no picture, so percentages are held to their range
   and a size in pixels must be possible at the deepest result. */
static BOOL OnOk(HWND dialog)
{
  LRESULT q = Selection(dialog, IDC_QUALITY);
  int check;
  if (bScaleDefaults && wSclUnits == SCL_UNIT_PERCENT)
    check = SCL_CheckPercentages(nTgtWidth, nTgtHeight, nRefWidth, nRefHeight);
  else if (bScaleDefaults)
    check = SCL_CheckTarget(nTgtWidth, nTgtHeight, 32);
  else
    check = SCL_CheckTarget(nTgtWidth, nTgtHeight,
                            SCL_OutputBits(q == CB_ERR ? wSclQuality : (WORD)q, s_sourceBits, s_sourceGrey));
  switch (check) {
  case SCL_TARGET_ZERO:
    IMG_MessageText("Cannot enter 0 for width or height", MB_OK);
    return FALSE;
  case SCL_TARGET_TOOLARGE:
    IMG_Message(IDS_SCL_TOOLARGE);
    return FALSE;
  default:
    break;
  }
  if (q != CB_ERR)
    wSclQuality = (WORD)q;
  nSclCustomResX = (int)GetDlgItemInt(dialog, IDC_SCL_RESX, NULL, FALSE);
  nSclCustomResY = (int)GetDlgItemInt(dialog, IDC_SCL_RESY, NULL, FALSE);
  /* percentages in the defaults are ratios: the pixel size stays as it was loaded, as the
     saver leaves it in the store, or the next defaults dialog's 100 percent would stand for
     this one's target and grow with every OK */
  if (!(bScaleDefaults && wSclUnits == SCL_UNIT_PERCENT)) {
    dwSclCustomWidth = nTgtWidth;
    dwSclCustomHeight = nTgtHeight;
  }
  EndDialog(dialog, 1);
  return TRUE;
}

/* A custom resolution field: its value as it is typed, raised to 1 when it is left at 0 */
static void OnResolution(HWND dialog, WORD id, WORD code)
{
  int *value = id == IDC_SCL_RESX ? &nSclCustomResX : &nSclCustomResY;
  if (code == EN_CHANGE) {
    *value = (int)GetDlgItemInt(dialog, id, NULL, FALSE);
    if (nSclCustomResX && nSclCustomResY)
      SCL_UpdateFields(dialog, id);
  } else if (code == EN_KILLFOCUS && *value == 0) {
    MessageBeep(0);
    *value = 1;
    SetDlgItemInt(dialog, id, 1, FALSE);
    SCL_UpdateFields(dialog, id);
  }
}

static void OnMeasure(HWND dialog, WORD id)
{
  LRESULT sel = Selection(dialog, id);
  if (sel == CB_ERR || sel == wSclMeasure || sel > SCL_MEASURE_CUSTOM)
    return;
  WORD old = wSclMeasure;
  wSclMeasure = (WORD)sel;
  if (wSclMeasure == SCL_MEASURE_CUSTOM)
    SCL_ShowMeasure(dialog, id);
  if (old == SCL_MEASURE_CUSTOM) {
    SCL_ShowMeasure(dialog, id);
    /* the wide list's Custom entry shows the resolution as it now stands */
    char text[64];
    SendDlgItemMessageA(dialog, IDC_SCL_WIDE, CB_DELETESTRING, SCL_MEASURE_CUSTOM, 0);
    MeasureEntry(SCL_MEASURE_CUSTOM, text, sizeof(text));
    AddEntry(dialog, IDC_SCL_WIDE, text);
    Select(dialog, IDC_SCL_WIDE, wSclMeasure);
  }
  SCL_UpdateFields(dialog, id);
}

BOOL SCL_OnCommand(HWND dialog, WPARAM wParam, LPARAM)
{
  WORD id = LOWORD(wParam), code = HIWORD(wParam);
  switch (id) {
  case IDOK:
    return OnOk(dialog);
  case IDCANCEL:
    EndDialog(dialog, 0);
    break;
  case IDC_WIDTH:
  case IDC_HEIGHT:
    if (code == EN_CHANGE) {
      DWORD start = 0, end = 0;
      SendDlgItemMessageA(dialog, id, EM_GETSEL, (WPARAM)&start, (LPARAM)&end);
      SCL_UpdateFields(dialog, id);
      SendDlgItemMessageA(dialog, id, EM_SETSEL, start, end);
    }
    break;
  case IDC_SCL_ASPECT:
    bSclKeepAspect = !bSclKeepAspect;
    CheckDlgButton(dialog, IDC_SCL_ASPECT, bSclKeepAspect ? BST_CHECKED : BST_UNCHECKED);
    if (bScaleDefaults && wSclUnits != SCL_UNIT_PERCENT) {
      nRefWidth = nTgtWidth ? nTgtWidth : 1;
      nRefHeight = nTgtHeight ? nTgtHeight : 1;
    } else if (!bScaleDefaults) {
      nTgtWidth = nRefWidth;
      nTgtHeight = nRefHeight;
    }
    SCL_UpdateFields(dialog, IDC_SCL_ASPECT);
    break;
  case IDC_SCL_WIDE:
  case IDC_SCL_NARROW:
    if (code == CBN_SELCHANGE)
      OnMeasure(dialog, id);
    break;
  case IDC_SCL_UNITS:
    if (code == CBN_SELCHANGE) {
      LRESULT sel = Selection(dialog, IDC_SCL_UNITS);
      if (sel != CB_ERR && sel <= SCL_UNIT_CM) {
        wSclUnits = (WORD)sel;
        SCL_UpdateFields(dialog, IDC_SCL_UNITS);
      }
    }
    break;
  case IDC_RESET:
    nTgtWidth = nRefWidth;
    nTgtHeight = nRefHeight;
    wSclMeasure = SCL_MEASURE_SCREEN;
    wSclUnits = SCL_UNIT_PIXELS;
    wSclQuality = 1;
    Select(dialog, IDC_SCL_UNITS, SCL_UNIT_PIXELS);
    SCL_ShowMeasure(dialog, 0);
    Select(dialog, IDC_QUALITY, 1);
    SCL_UpdateFields(dialog, 0);
    break;
  case IDC_SCL_RESX:
  case IDC_SCL_RESY:
    OnResolution(dialog, id, code);
    break;
  default:
    break;
  }
  return TRUE;
}
