/* File > Image Info: what is known of the active image, its file and its compression. */
#include <string.h>
#include <stdio.h>
#include "files.h"
#include "qvglobals.h"
#include "imagerec.h"
#include "fmt.h"

static HGLOBAL s_comments;   /* the comment text held while the dialog is open */

static void SetText(HWND dialog, int id, const char *text) { SetDlgItemTextA(dialog, id, text); }

static void InitDialog(HWND dialog, HWND window)
{
  IMAGEREC *rec = IMW_GetRecord(window);
  BITMAPINFOHEADER bi;
  if (!rec || !rec->hDib || !ZRK_DIB_Info(rec->hDib, &bi))
    return;
  if (rec->hPath) {
    const char *path = (const char *)GlobalLock(rec->hPath);
    if (path) {
      char base[128], caption[256];
      GetWindowTextA(dialog, base, sizeof(base));
      char copy[MAX_PATH];
      lstrcpynA(copy, path, sizeof(copy));
      GlobalUnlock(rec->hPath);
      IMI_FormatCaption(base, copy, caption, sizeof(caption));
      SetWindowTextA(dialog, caption);
    }
  }
  char text[256];
  FMT_GetDescription(rec->type == -1 ? FMT_TypeIndexDIB : rec->type, text);
  SetText(dialog, IDC_IMI_FILETYPE, text);
  snprintf(text, sizeof(text), "%ld w. x %ld h.", (long)bi.biWidth, (long)bi.biHeight);
  SetText(dialog, IDC_IMI_DIMENSIONS, text);
  snprintf(text, sizeof(text), "%ld", (long)bi.biBitCount);
  SetText(dialog, IDC_IMI_BITS, text);
  DWORD imageSize = IMI_ImageSize(bi.biWidth, bi.biHeight, bi.biBitCount);
  if (rec->fileSize == -1)
    snprintf(text, sizeof(text), "NA");
  else
    snprintf(text, sizeof(text), "%lu", (unsigned long)(DWORD)rec->fileSize);
  SetText(dialog, IDC_IMI_FILESIZE, text);
  /* the compression parameters and comments come from the format plug-in, which does not
     exist in this program yet: they are unknown for every type */
  snprintf(text, sizeof(text), "%lu", (unsigned long)imageSize);
  SetText(dialog, IDC_IMI_IMAGESIZE, text);
  IMI_FormatRatio(rec->compressed, imageSize, rec->fileSize, text, sizeof(text));
  SetText(dialog, IDC_IMI_RATIO, text);
  static const int unknown[] = {IDC_IMI_LUMINANCE, IDC_IMI_CHROMA, IDC_IMI_SUBSAMPLE};
  for (int id : unknown)
    SetText(dialog, id, "NA");
  HWND list = GetDlgItem(dialog, IDC_IMI_COMMENTS);
  SendMessageA(list, LB_ADDSTRING, 0, (LPARAM)"NA");
  static const int off[] = {IDC_IMI_LUMINANCE, IDC_IMI_CHROMA, IDC_IMI_SUBSAMPLE,
                            IDC_IMI_LUMLABEL, IDC_IMI_CHRLABEL, IDC_IMI_SUBLABEL,
                            IDC_IMI_PARAMGROUP, IDC_IMI_COMMGROUP, IDC_IMI_COMMENTS};
  for (int id : off)
    EnableWindow(GetDlgItem(dialog, id), FALSE);
}

INT_PTR CALLBACK IMI_DialogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam)
{
  switch (msg) {
  case WM_INITDIALOG:
    s_comments = NULL;
    InitDialog(dialog, (HWND)lParam);
    return TRUE;
  case WM_COMMAND:
    if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
      s_comments = NULL;
      EndDialog(dialog, 1);
      return TRUE;
    }
    return FALSE;
  default:
    return FALSE;
  }
}

void IMI_ImageInfoCommand(HWND window)
{
  if (!window || window != hwndActiveImage || !IMW_GetHDib(window))
    return;
  DialogBoxParamA(hInst, MAKEINTRESOURCEA(IDD_IMAGEINFO), window, IMI_DialogProc, (LPARAM)window);
}
