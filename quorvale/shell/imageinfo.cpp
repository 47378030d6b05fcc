/* File > Image Info: what is known of the active image, its file and its compression. */
#include <string.h>
#include <stdio.h>
#include <string>
#include "files.h"
#include "qvglobals.h"
#include "imagerec.h"
#include "fmt.h"
#include "jpgplug.h"

// Fills a modal dialog once, at WM_INITDIALOG, with what the image's record and bitmap header say,
// then replaces parts of it with what JPP_ReturnInfo finds in the file itself.
// IMI_ImageInfoCommand passes the window as the dialog's parameter, and IMI_DialogProc hands it on
// to InitDialog. The handle here is borrowed from the record, which keeps ownership: it is set to
// NULL when the dialog starts and when it closes, and is not freed.
static HGLOBAL s_comments;   /* the comment text held while the dialog is open */

static void SetText(HWND dialog, int id, const char *text) { SetDlgItemTextA(dialog, id, text); }

/* one comment line at the end of the list; a refused entry ends the list */
static int AddLine(void *list, const char *line)
{
  // LB_ADDSTRING answers with the new entry's index, so 0 is a success; both error codes are
  // negative.
  LRESULT r = SendMessageA((HWND)list, LB_ADDSTRING, 0, (LPARAM)line);
  return r != LB_ERR && r != LB_ERRSPACE;
}

static void InitDialog(HWND dialog, HWND window)
{
  IMAGEREC *rec = IMW_GetRecord(window);
  BITMAPINFOHEADER bi;
  // Without a record, an image or a readable header the dialog still opens, with its template's
  // texts.
  if (!rec || !rec->hDib || !ZRK_DIB_Info(rec->hDib, &bi))
    return;
  if (rec->hPath) {
    const char *path = (const char *)GlobalLock(rec->hPath);
    if (path) {
      char base[128], caption[256];
      GetWindowTextA(dialog, base, sizeof(base));
      char copy[MAX_PATH];
      // The path is copied so that its block can be unlocked before the caption is built; a longer
      // path is cut at 259 characters.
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
  // Worked out from the dimensions; a nonzero codecSize from the file replaces it below, and the
  // ratio uses whichever value stands then.
  DWORD imageSize = IMI_ImageSize(bi.biWidth, bi.biHeight, bi.biBitCount);
  // -1 marks an unknown size. The cast to DWORD prints the 32 bits as unsigned, so a file of
  // 3000000000 bytes does not come out negative.
  if (rec->fileSize == -1)
    snprintf(text, sizeof(text), "NA");
  else
    snprintf(text, sizeof(text), "%lu", (unsigned long)(DWORD)rec->fileSize);
  SetText(dialog, IDC_IMI_FILESIZE, text);

  /* JPEG, KVX and KQP files: the compression parameters from the file's header */
  BOOL known = FALSE;
  DWORD settings = 0;
  if ((rec->type == FMT_TypeIndexJPG || rec->type == FMT_TypeIndexKVX ||
       rec->type == FMT_TypeIndexKQP) && rec->hPath) {
    char path[MAX_PATH] = "";
    const char *p = (const char *)GlobalLock(rec->hPath);
    if (p) {
      lstrcpynA(path, p, sizeof(path));
      GlobalUnlock(rec->hPath);
    }
    int type = -1;
    DWORD codecSize = 0;
    WORD bits = 0;
    known = path[0] && JPP_ReturnInfo(path, &settings, &type, &codecSize, &bits);
    s_comments = rec->hComments;
    if (known) {
      if (type == 2) {
        LoadStringA(hInst, IDS_IMI_PROGRESSIVE, text, sizeof(text));
        SetText(dialog, IDC_IMI_FILETYPE, text);
      }
      if (bits) {
        snprintf(text, sizeof(text), "%ld", (long)bits);
        SetText(dialog, IDC_IMI_BITS, text);
      }
      if (codecSize)
        imageSize = codecSize;
    }
  }
  snprintf(text, sizeof(text), "%lu", (unsigned long)imageSize);
  SetText(dialog, IDC_IMI_IMAGESIZE, text);
  IMI_FormatRatio(rec->compressed, imageSize, rec->fileSize, text, sizeof(text));
  SetText(dialog, IDC_IMI_RATIO, text);

  HWND list = GetDlgItem(dialog, IDC_IMI_COMMENTS);
  if (!known) {
    static const int unknown[] = {IDC_IMI_LUMINANCE, IDC_IMI_CHROMA, IDC_IMI_SUBSAMPLE};
    for (int id : unknown)
      SetText(dialog, id, "NA");
    SendMessageA(list, LB_ADDSTRING, 0, (LPARAM)"NA");
    static const int off[] = {IDC_IMI_LUMINANCE, IDC_IMI_CHROMA, IDC_IMI_SUBSAMPLE,
                              IDC_IMI_LUMLABEL, IDC_IMI_CHRLABEL, IDC_IMI_SUBLABEL,
                              IDC_IMI_PARAMGROUP, IDC_IMI_COMMGROUP, IDC_IMI_COMMENTS};
    for (int id : off)
      EnableWindow(GetDlgItem(dialog, id), FALSE);
    return;
  }
  // settings packs three numbers: 0x00024B32 gives luminance 0x4B = 75, chrominance 0x32 = 50 and
  // subsampling 2, shown as 4/1/1.
  unsigned luminance = (settings >> 8) & 0xFF, chrominance = settings & 0xFF;
  unsigned subsampling = (settings >> 16) & 7;
  static const char *const sub[] = {"1/1/1", "2/1/1", "4/1/1"};
  const unsigned quality[2] = {luminance, chrominance};
  const int qualityIds[2] = {IDC_IMI_LUMINANCE, IDC_IMI_CHROMA};
  for (int i = 0; i < 2; i++) {
    if (quality[i])
      snprintf(text, sizeof(text), "%u", quality[i]);
    else
      snprintf(text, sizeof(text), "NA");
    SetText(dialog, qualityIds[i], text);
  }
  // The mask lets 3 to 7 through, which lie past the end of sub. Index 0 is a real ratio, so two
  // zero qualities are what makes the ratio unknown.
  SetText(dialog, IDC_IMI_SUBSAMPLE,
          (subsampling < 3 && (luminance || chrominance)) ? sub[subsampling] : "NA");
  const char *comment = s_comments ? (const char *)GlobalLock(s_comments) : NULL;
  if (comment) {
    /* the text is read no further than its block, terminated or not */
    std::string copy(comment, strnlen(comment, GlobalSize(s_comments)));
    GlobalUnlock(s_comments);
    IMI_SplitComments(copy.c_str(), AddLine, list);
  } else {
    SendMessageA(list, LB_ADDSTRING, 0, (LPARAM)"NA");
  }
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
