/* The Rotate command and its dialog: the amount in degrees, the quality and the background of
   the corners. Quality and background change at once (Cancel keeps them); the amount changes
   with OK only. None of them is stored. */
#include "imgshell.h"
#include "imgutil.h"
#include "imgdlg.h"
#include "imgres.h"
#include "rotate.h"
#include <stdio.h>

// Asks for an angle, a quality and a corner colour, then turns the window's image and puts the
// result in its place. The command fills the statics with the image, its palette and its colour
// count before the dialog opens, because the dialog code reads them while it runs. Radio buttons,
// amount text and quality list are kept in step through WM_COMMAND, and the choices reach the
// rotation through process-wide variables.
int nRotAngle = 180;
WORD wRotQuality = 0;

static HDIB hRotDib;
static HPALETTE hRotPalette;
static DWORD nRotColors;

void ROT_RotateImage(HWND window)
{
  hRotDib = QV_GetHDib(window);
  hRotPalette = QV_GetHPalette(window);
  BITMAPINFOHEADER bi;
  if (!hRotDib || !IMG_DibHeader(hRotDib, &bi)) {
    IMG_Message(IDS_ROT_NOIMAGE);
    return;
  }
  nRotColors = bi.biClrUsed;
  // OK ends the dialog with TRUE, which is 1; any other value leaves the image alone.
  if (IMG_Dialog(DLG_ROTATE, QV_GetOwnerWindow(window), RotateProc) != 1)
    return;
  IMG_BeginWait();
  HDIB result = ROT_RotateDIB(hRotDib, wRotQuality, nRotAngle);
  // NULL means a turn of 0 degrees or a failure that has already shown its message, so the window
  // keeps its image.
  if (result) {
    QV_SetHDib(window, result);
    QV_SetInfo(window, 24, IMG_DibBits(result));
  }
  IMG_EndWait();
}

static void SelectQuality(HWND dialog, WORD quality)
{
  SendDlgItemMessageA(dialog, IDC_QUALITY, CB_SETCURSEL, quality, 0);
}

/* 90, 180 and 270 check their button and choose high quality; any other amount "Custom" */
static void ShowAmountChoice(HWND dialog, int amount)
{
  // Only these exact amounts match: -90 turns the picture like 270 but shows as "Custom" and
  // leaves the quality as it is.
  int button = amount == 90 ? IDC_ROT_90 : amount == 180 ? IDC_ROT_180 : amount == 270 ? IDC_ROT_270
                                                                                     : IDC_ROT_CUSTOM;
  CheckRadioButton(dialog, IDC_ROT_CUSTOM, IDC_ROT_270, button);
  if (button != IDC_ROT_CUSTOM) {
    wRotQuality = 1;
    SelectQuality(dialog, 1);
  }
}

static int ReadAmount(HWND dialog)
{
  // Longer text is cut to 31 characters, still enough digits for ROT_ReadAmount to saturate and
  // the range check to catch it.
  char text[32];
  GetDlgItemTextA(dialog, IDC_ROT_AMOUNT, text, sizeof(text));
  return ROT_ReadAmount(text);
}

IMG_EXPORT INT_PTR CALLBACK RotateProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam)
{
  switch (msg) {
  case WM_INITDIALOG: {
    SetWindowLongPtrA(dialog, GWLP_USERDATA, DLG_ROTATE);
    SetDlgItemInt(dialog, IDC_ROT_AMOUNT, (UINT)nRotAngle, TRUE);
    char text[32];
    SendDlgItemMessageA(dialog, IDC_QUALITY, CB_ADDSTRING, 0,
                        (LPARAM)IMG_String(IDS_QUALITY_LOW, text, sizeof(text)));
    SendDlgItemMessageA(dialog, IDC_QUALITY, CB_ADDSTRING, 0,
                        (LPARAM)IMG_String(IDS_QUALITY_HIGH, text, sizeof(text)));
    // Both strings must be in the list before one can be selected. A kept angle of 90, 180 or 270
    // sets the quality to 1 here, so the next call selects high.
    ShowAmountChoice(dialog, nRotAngle);
    SelectQuality(dialog, wRotQuality);
    // The cast turns a negative index into a huge one, so one comparison catches both ends. With a
    // colour count of 0, index and colour stay as they are.
    if (nRotColors && (DWORD)nRotBackIndex >= nRotColors)
      nRotBackIndex = 0;
    if (nRotColors)
      IMG_TableColour(hRotDib, (DWORD)nRotBackIndex, &rgbRotBack[0], &rgbRotBack[1], &rgbRotBack[2]);
    STA_SetColor(GetDlgItem(dialog, IDC_ROT_SWATCH), rgbRotBack[0], rgbRotBack[1], rgbRotBack[2]);
    return TRUE;
  }
  case WM_COMMAND:
    ROT_RotateDlgCommand(dialog, wParam, lParam);
    return TRUE;
  default:
    return FALSE;
  }
}

void ROT_RotateDlgCommand(HWND dialog, WPARAM wParam, LPARAM)
{
  WORD id = LOWORD(wParam), code = HIWORD(wParam);
  switch (id) {
  case IDOK:
    // 360 and -360 both become 0 here, for which ROT_RotateDIB makes no image.
    nRotAngle = ROT_NormaliseAngle(ReadAmount(dialog));
    EndDialog(dialog, TRUE);
    break;
  case IDCANCEL:
    EndDialog(dialog, FALSE);
    break;
  case IDC_ROT_CUSTOM:
  case IDC_ROT_90:
  case IDC_ROT_180:
  case IDC_ROT_270:
    CheckRadioButton(dialog, IDC_ROT_CUSTOM, IDC_ROT_270, id);
    if (id != IDC_ROT_CUSTOM) {
      SetDlgItemTextA(dialog, IDC_ROT_AMOUNT, id == IDC_ROT_90 ? "90" : id == IDC_ROT_180 ? "180" : "270");
      wRotQuality = 1;
      SelectQuality(dialog, 1);
    }
    break;
  case IDC_ROT_AMOUNT:
    if (code == EN_CHANGE) {
      int v = ReadAmount(dialog);
      if (v < -360 || v > 360) {
        char text[128], caption[64];
        IMG_MessageCaption(IMG_String(IDS_ROT_RANGE, text, sizeof(text)),
                           IMG_String(IDS_ROT_RANGETITLE, caption, sizeof(caption)),
                           MB_OK | MB_TASKMODAL);
        /* the clamped text comes back here as a change of its own */
        SetDlgItemTextA(dialog, IDC_ROT_AMOUNT, v < -360 ? "-360" : "360");
      } else {
        // This runs at every change of the text: typing 180 passes through 1 and 18 as "Custom",
        // then selects high quality. Typing on to another amount does not lower it again.
        ShowAmountChoice(dialog, v);
      }
    }
    break;
  case IDC_QUALITY:
    if (code == CBN_SELCHANGE) {
      LRESULT sel = SendDlgItemMessageA(dialog, IDC_QUALITY, CB_GETCURSEL, 0, 0);
      if (sel != CB_ERR)
        wRotQuality = (WORD)sel;
    }
    break;
  case IDC_ROT_COLOR:
    if (COL_ChooseColor(dialog, hRotDib, hRotPalette, (DWORD *)&nRotBackIndex, &rgbRotBack[0],
                        &rgbRotBack[1], &rgbRotBack[2]))
      STA_SetColor(GetDlgItem(dialog, IDC_ROT_SWATCH), rgbRotBack[0], rgbRotBack[1], rgbRotBack[2]);
    break;
  default:
    break;
  }
}
