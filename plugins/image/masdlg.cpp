/* The Mask command and its dialog: one of the 17 shapes (metafile resources of type "MASK"),
   the mask colour, "Invert Mask" and for 32-bit images the alpha options. A chosen shape is
   written to a temporary file and opened from it as a metafile; the file goes with the shape,
   and the command removes the last one on every way out. */
#include "imgshell.h"
#include "imgutil.h"
#include "imgdlg.h"
#include "imgres.h"
#include "mask.h"

WORD wMasSelected = 0;
BOOL bMasInvert = 0, bMasAlphaMask = 1, bMasAlphaColor = 1;
char szMasTempFile[MAX_PATH];

static HMETAFILE s_shape;
static HDIB s_dib;
static HPALETTE s_palette;
static DWORD s_colors;
static BOOL s_is32;

/* The current shape and its temporary file are let go */
static void DropShape(void)
{
  if (s_shape)
    DeleteMetaFile(s_shape);
  s_shape = NULL;
  if (szMasTempFile[0]) {
    /* tested by its attributes: OpenFile cannot see past 127 characters of a path */
    if (GetFileAttributesA(szMasTempFile) != INVALID_FILE_ATTRIBUTES)
      ZRK_UTI_DeleteFile(szMasTempFile);
    szMasTempFile[0] = '\0';
  }
}

/* The shape of resource `id`, through a temporary file; NULL when it cannot be had (nothing
   is then left behind) */
static HMETAFILE LoadShape(WORD id)
{
  HRSRC res = FindResourceA(hInstImage, MAKEINTRESOURCEA(id), RT_IMGMASK);
  DWORD size = res ? SizeofResource(hInstImage, res) : 0;
  HGLOBAL loaded = size ? LoadResource(hInstImage, res) : NULL;
  const void *bytes = loaded ? LockResource(loaded) : NULL;
  if (!bytes)
    return NULL;
  char folder[MAX_PATH];
  DWORD n = GetTempPathA(sizeof(folder), folder);
  if (!n || n >= sizeof(folder) || !GetTempFileNameA(folder, "dfh32", 0, szMasTempFile)) {
    szMasTempFile[0] = '\0';
    return NULL;
  }
  HANDLE f = CreateFileA(szMasTempFile, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_TEMPORARY, NULL);
  DWORD written = 0;
  BOOL ok = f != INVALID_HANDLE_VALUE && WriteFile(f, bytes, size, &written, NULL) && written == size;
  if (f != INVALID_HANDLE_VALUE)
    CloseHandle(f);
  HMETAFILE shape = ok ? GetMetaFileA(szMasTempFile) : NULL;
  if (!shape)
    DropShape();
  return shape;
}

void MAS_MaskImage(HWND window)
{
  s_dib = QV_GetHDib(window);
  BITMAPINFOHEADER bi;
  if (!s_dib || !IMG_DibHeader(s_dib, &bi))
    return;
  s_palette = QV_GetHPalette(window);
  s_colors = bi.biClrUsed;
  s_is32 = bi.biBitCount == 32;
  if (IMG_Dialog(DLG_MASK, QV_GetOwnerWindow(window), MAS_MaskProc) == 1 && s_shape) {
    IMG_BeginWait();
    IMG_Install(window, MAS_MaskDIB(s_dib, s_shape, bMasInvert, bMasAlphaMask, bMasAlphaColor),
                bi.biBitCount);
    IMG_EndWait();
  }
  DropShape();
}

static void Check(HWND dialog, int id, BOOL on)
{
  CheckDlgButton(dialog, id, on ? BST_CHECKED : BST_UNCHECKED);
}

static void InitDialog(HWND dialog)
{
  SetWindowLongPtrA(dialog, GWLP_USERDATA, DLG_MASK);
  HWND list = GetDlgItem(dialog, IDC_MAS_LIST);
  SendMessageA(list, LB_RESETCONTENT, 0, 0);
  char name[128];
  for (WORD id = IDM_SHAPE_FIRST; LoadStringA(hInstImage, id, name, sizeof(name)); id++) {
    LRESULT pos = SendMessageA(list, LB_ADDSTRING, 0, (LPARAM)name);
    if (pos >= 0)
      SendMessageA(list, LB_SETITEMDATA, (WPARAM)pos, id);
  }
  SendMessageA(list, LB_SETCURSEL, wMasSelected, 0);
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_MAS_LIST, LBN_SELCHANGE), (LPARAM)list);
  if (s_colors) {
    if (masColor.index >= s_colors)
      masColor.index = 0;
    IMG_TableColour(s_dib, masColor.index, &masColor.red, &masColor.green, &masColor.blue);
  }
  STA_SetColor(GetDlgItem(dialog, IDC_MAS_SWATCH), masColor.red, masColor.green, masColor.blue);
  Check(dialog, IDC_MAS_INVERT, bMasInvert);
  EnableWindow(GetDlgItem(dialog, IDC_MAS_ALPHA), s_is32);
  EnableWindow(GetDlgItem(dialog, IDC_MAS_COLORCH), s_is32);
  Check(dialog, IDC_MAS_ALPHA, s_is32 ? bMasAlphaMask : FALSE);
  Check(dialog, IDC_MAS_COLORCH, s_is32 ? bMasAlphaColor : TRUE);
}

/* The shape drawn into its frame: white ground, black frame, the metafile stretched over it */
static void DrawShape(const DRAWITEMSTRUCT *d)
{
  RECT rc = d->rcItem;
  FillRect(d->hDC, &rc, (HBRUSH)GetStockObject(WHITE_BRUSH));
  FrameRect(d->hDC, &rc, (HBRUSH)GetStockObject(BLACK_BRUSH));
  if (!s_shape)
    return;
  int saved = SaveDC(d->hDC);
  SetMapMode(d->hDC, MM_ANISOTROPIC);
  SetViewportOrgEx(d->hDC, rc.left, rc.top, NULL);
  SetViewportExtEx(d->hDC, rc.right - rc.left - 1, rc.bottom - rc.top - 1, NULL);
  PlayMetaFile(d->hDC, s_shape);
  RestoreDC(d->hDC, saved);
}

static void OnShapeChosen(HWND dialog)
{
  HWND list = GetDlgItem(dialog, IDC_MAS_LIST);
  LRESULT pos = SendMessageA(list, LB_GETCURSEL, 0, 0);
  DropShape();
  if (pos != LB_ERR) {
    wMasSelected = (WORD)pos;
    s_shape = LoadShape((WORD)SendMessageA(list, LB_GETITEMDATA, (WPARAM)pos, 0));
  }
  InvalidateRect(GetDlgItem(dialog, IDC_MAS_SHAPE), NULL, TRUE);
}

IMG_EXPORT INT_PTR CALLBACK MAS_MaskProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam)
{
  switch (msg) {
  case WM_INITDIALOG:
    InitDialog(dialog);
    return TRUE;
  case WM_DRAWITEM:
    if (wParam == IDC_MAS_SHAPE) {
      DrawShape((const DRAWITEMSTRUCT *)lParam);
      return TRUE;
    }
    return FALSE;
  case WM_COMMAND:
    switch (LOWORD(wParam)) {
    case IDOK:
      EndDialog(dialog, 1);
      break;
    case IDCANCEL:
      EndDialog(dialog, 0);
      break;
    case IDC_MAS_LIST:
      if (HIWORD(wParam) == LBN_SELCHANGE)
        OnShapeChosen(dialog);
      break;
    case IDC_MAS_COLOR:
      if (COL_ChooseColor(dialog, s_dib, s_palette, &masColor.index, &masColor.red,
                          &masColor.green, &masColor.blue))
        STA_SetColor(GetDlgItem(dialog, IDC_MAS_SWATCH), masColor.red, masColor.green,
                     masColor.blue);
      break;
    case IDC_MAS_INVERT:
      bMasInvert = !bMasInvert;
      Check(dialog, IDC_MAS_INVERT, bMasInvert);
      break;
    case IDC_MAS_ALPHA:
      bMasAlphaMask = !bMasAlphaMask;
      Check(dialog, IDC_MAS_ALPHA, bMasAlphaMask);
      break;
    case IDC_MAS_COLORCH:
      bMasAlphaColor = !bMasAlphaColor;
      Check(dialog, IDC_MAS_COLORCH, bMasAlphaColor);
      break;
    default:
      break;
    }
    return TRUE;
  default:
    return FALSE;
  }
}
