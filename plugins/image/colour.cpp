/* The colour choosers: COL_ChooseColor picks the way of choosing for the image's depth (a
   toggle for 1 bit, the palette grid of dialog 8300 for 4 and 8 bits, the common colour
   dialog for true colour), the grid control "ColorCtrl" and the swatch "StatColorCtrl". */
#include "imgshell.h"
#include "imgutil.h"
#include "imgdlg.h"
#include <commdlg.h>
#include <string.h>

/* The chooser's state, valid during one COL_ChooseColor call */
static HDIB s_dib;
static HPALETTE s_palette;
// The grid reads this depth for its layout: 4 bits give 4 by 4 cells, any other depth 16 by 16.
static DWORD s_bits = 24;
static DWORD s_index;
static BYTE s_red, s_green, s_blue;
// ChooseColorA writes the user's custom colours back here. Being static, they are offered again at
// the next call.
static COLORREF s_custom[16] = {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF,
                                0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF,
                                0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF};

/* Cells per side of the grid */
static int GridSide(void) { return s_bits == 4 ? 4 : 16; }

// The number of cells in use is the smaller of the colour table and the grid: an 8-bit image with
// 200 colours has 200 cells of 256. The depth is read from dib and not from s_bits, so the result
// does not depend on a chooser being open. An image that cannot be opened has 0.
DWORD COL_GridEntries(HDIB dib)
{
  IMGVIEW v;
  if (!IMG_ViewOpen(dib, &v))
    return 0;
  DWORD n = v.ncolors;
  DWORD side = v.bpp == 4 ? 4 : 16;
  IMG_ViewClose(dib);
  return n < side * side ? n : side * side;
}

// Starts from s_red, s_green and s_blue and replaces them on OK. After a cancel they stay as they
// were.
static BOOL CommonColourDialog(HWND owner)
{
  CHOOSECOLORA cc;
  memset(&cc, 0, sizeof(cc));
  cc.lStructSize = sizeof(cc);
  cc.hwndOwner = owner;
  cc.rgbResult = RGB(s_red, s_green, s_blue);
  cc.lpCustColors = s_custom;
  cc.Flags = CC_RGBINIT | CC_FULLOPEN;
  if (!ChooseColorA(&cc))
    return FALSE;
  s_red = GetRValue(cc.rgbResult);
  s_green = GetGValue(cc.rgbResult);
  s_blue = GetBValue(cc.rgbResult);
  return TRUE;
}

// The four pointers carry the current choice in and the new one out, and they are written only on
// success, so a cancel leaves the caller's values alone. The choice passes through the statics
// because the dialog and the grid control have no other way to reach it.
IMG_EXPORT BOOL COL_ChooseColor(HWND owner, HDIB dib, HPALETTE palette, DWORD *index,
                                BYTE *red, BYTE *green, BYTE *blue)
{
  if (!index || !red || !green || !blue)
    return FALSE;
  s_index = *index;
  s_red = *red;
  s_green = *green;
  s_blue = *blue;
  s_dib = dib;
  s_palette = palette;
  s_bits = dib ? IMG_DibBits(dib) : 24;
  BOOL result;
  switch (s_bits) {
  case 1:
    // Index 0 becomes 1 with 255 (white) in each component, and any other index becomes 0 with
    // black. The image's own table is not consulted.
    s_index = *index == 0 ? 1 : 0;
    s_red = s_green = s_blue = (BYTE)(s_index * 255);
    result = TRUE;
    break;
  case 4:
  case 8:
    // The dialog itself returns just 1 or 0. ClickGrid sets the index and PaintGrid the colour
    // that goes with it.
    result = IMG_Dialog(DLG_COLOR, owner, COL_ChooseColorProc) == 1;
    break;
  case 16:   /* operations widen a 16-bit image to 24 bits: its colours are chosen as such */
  case 24:
  case 32:
    result = CommonColourDialog(owner);
    if (result) {
      *index = 0;
      *red = s_red;
      *green = s_green;
      *blue = s_blue;
    }
    return result;
  default:
    result = FALSE;
    break;
  }
  if (result) {
    *red = s_red;
    *green = s_green;
    *blue = s_blue;
    *index = s_index;
  }
  return result;
}

IMG_EXPORT INT_PTR CALLBACK COL_ChooseColorProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM)
{
  switch (msg) {
  case WM_INITDIALOG:
    SetWindowLongPtrA(dialog, GWLP_USERDATA, DLG_COLOR);
    return TRUE;
  case WM_COMMAND:
    // The whole wParam is compared, so the notification code in its high word must be 0, as it is
    // for a button click.
    if (wParam == IDOK)
      EndDialog(dialog, 1);
    else if (wParam == IDCANCEL)
      EndDialog(dialog, 0);
    return TRUE;
  default:
    return FALSE;
  }
}

/* The cell size of the grid in its client rectangle */
static void CellSize(HWND hwnd, int *cw, int *ch)
{
  RECT rc;
  GetClientRect(hwnd, &rc);
  // One pixel per cell and one more are taken off before the division: 272 pixels with 16 cells
  // give (272 - 17) / 16 = 15. What remains lies unused at the right and bottom.
  int n = GridSide();
  *cw = (rc.right - n - 1) / n;
  *ch = (rc.bottom - n - 1) / n;
}

static RECT CellRect(HWND hwnd, DWORD k)
{
  int n = GridSide(), cw, ch;
  CellSize(hwnd, &cw, &ch);
  // Entries run down the columns: with 16 cells a side, entry 35 is in column 2, row 3. ClickGrid
  // computes the inverse, so the two must change together.
  int col = (int)k / n, row = (int)k % n;
  RECT r = {col * cw, row * ch, (col + 1) * cw, (row + 1) * ch};
  return r;
}

static void PaintGrid(HWND hwnd)
{
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  IMGVIEW v;
  if (IMG_ViewOpen(s_dib, &v)) {
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(WHITE_BRUSH));
    HPALETTE oldPal = NULL;
    // The palette must be selected and realized before the brushes are used, since PALETTERGB
    // colours are matched against the palette in the DC.
    if (s_palette) {
      oldPal = SelectPalette(dc, s_palette, FALSE);
      RealizePalette(dc);
    }
    /* only the entries the image's table holds have a cell */
    DWORD count = COL_GridEntries(s_dib);
    // The colour is filled this many pixels inside the cell, which leaves a ring where the red of
    // the selected cell shows.
    int inset = s_bits == 4 ? 6 : 3;
    for (DWORD k = 0; k < count; k++) {
      const RGBQUAD &q = v.colors[k];
      RECT r = CellRect(hwnd, k);
      // The colour handed back by COL_ChooseColor is taken here, so it follows s_index when the
      // selected cell is painted.
      if (k == s_index) {
        HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
        FillRect(dc, &r, red);
        DeleteObject(red);
        s_red = q.rgbRed;
        s_green = q.rgbGreen;
        s_blue = q.rgbBlue;
      }
      FrameRect(dc, &r, (HBRUSH)GetStockObject(BLACK_BRUSH));
      InflateRect(&r, -inset, -inset);
      HBRUSH b = CreateSolidBrush(PALETTERGB(q.rgbRed, q.rgbGreen, q.rgbBlue));
      FillRect(dc, &r, b);
      DeleteObject(b);
    }
    if (s_palette)
      SelectPalette(dc, oldPal, FALSE);
    SelectObject(dc, oldBrush);
    IMG_ViewClose(s_dib);
  }
  EndPaint(hwnd, &ps);
}

static void ClickGrid(HWND hwnd, LPARAM lParam)
{
  int n = GridSide(), cw, ch;
  CellSize(hwnd, &cw, &ch);
  // A control too small for its cells would otherwise cause a division by zero below.
  if (cw <= 0 || ch <= 0)
    return;
  int col = (int)(short)LOWORD(lParam) / cw, row = (int)(short)HIWORD(lParam) / ch;
  if (col < 0 || row < 0 || col >= n || row >= n)
    return;
  DWORD k = (DWORD)(col * n + row);
  if (k >= COL_GridEntries(s_dib) || k == s_index)
    return;
  // The old cell is marked for repainting while s_index still names it.
  RECT old = CellRect(hwnd, s_index);
  InvalidateRect(hwnd, &old, FALSE);
  s_index = k;
  RECT now = CellRect(hwnd, k);
  // The erase flag holds for the whole update region, the old cell included. That cell needs it,
  // because PaintGrid does not paint over the ring of an unselected cell.
  InvalidateRect(hwnd, &now, TRUE);
}

IMG_EXPORT LRESULT CALLBACK COL_ColorCtrlProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
  switch (msg) {
  case WM_CREATE:
  case WM_COMMAND:
    return 0;
  case WM_PAINT:
    PaintGrid(hwnd);
    return 0;
  case WM_LBUTTONDOWN:
    ClickGrid(hwnd, lParam);
    return 0;
  default:
    return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
}

IMG_EXPORT LRESULT CALLBACK STA_StatColorCtrlProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
  switch (msg) {
  case WM_CREATE:
  case WM_COMMAND:
    return 0;
  case WM_PAINT: {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT rc;
    GetClientRect(hwnd, &rc);
    // The colour is kept in the window's extra bytes at offset 0, so the window class must reserve
    // at least four of them. STA_SetColor writes the same place.
    HBRUSH b = CreateSolidBrush((COLORREF)GetWindowLongA(hwnd, 0));
    FillRect(dc, &rc, b);
    DeleteObject(b);
    FrameRect(dc, &rc, (HBRUSH)GetStockObject(BLACK_BRUSH));
    EndPaint(hwnd, &ps);
    return 0;
  }
  case WM_LBUTTONDOWN:
    MessageBeep(0);
    return 0;
  default:
    return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
}

void STA_SetColor(HWND swatch, BYTE red, BYTE green, BYTE blue)
{
  SetWindowLongA(swatch, 0, (LONG)RGB(red, green, blue));
  InvalidateRect(swatch, NULL, TRUE);
}
