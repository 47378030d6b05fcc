/* The Tile command and its dialog: tiles across and down, and "Mirror Tiles", which changes at
   once and is stored at exit. */
#include "imgshell.h"
#include "imgutil.h"
#include "imgdlg.h"
#include "imgres.h"
#include "tile.h"

// Asks for tile counts in a modal dialog and replaces the window's picture with the tiled one. The
// dialog hands its answers back through these globals: the counts are set only by an accepted OK,
// while the mirror choice also survives Cancel.
BOOL bTileMirror = 0;
DWORD wTileAcross = 0, wTileDown = 0;
static HDIB hTileDib;

void TIL_TileImage(HWND window)
{
  hTileDib = QV_GetHDib(window);
  if (!hTileDib) {
    IMG_Message(IDS_TIL_NOIMAGE);
    return;
  }
  if (IMG_Dialog(DLG_TILE, QV_GetOwnerWindow(window), TIL_TileProc) != 1)
    return;
  // One tile by one would only reproduce the picture; 2 by 1 goes on.
  if (wTileAcross <= 1 && wTileDown <= 1)
    return;
  IMG_BeginWait();
  // TIL_TileDIB shows its own message on failure and returns NULL, which IMG_Install ignores.
  IMG_Install(window, TIL_TileDIB(hTileDib, wTileAcross, wTileDown, bTileMirror),
              IMG_DibBits(hTileDib));
  IMG_EndWait();
}

IMG_EXPORT INT_PTR CALLBACK TIL_TileProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam)
{
  switch (msg) {
  case WM_INITDIALOG:
    SetWindowLongPtrA(dialog, GWLP_USERDATA, DLG_TILE);
    CheckDlgButton(dialog, IDC_TIL_MIRROR, bTileMirror ? BST_CHECKED : BST_UNCHECKED);
    SetDlgItemTextA(dialog, IDC_WIDTH, "1");
    SetDlgItemTextA(dialog, IDC_HEIGHT, "1");
    return TRUE;
  case WM_COMMAND:
    TIL_TileDlgCommand(dialog, wParam, lParam);
    return TRUE;
  default:
    return FALSE;
  }
}

void TIL_TileDlgCommand(HWND dialog, WPARAM wParam, LPARAM)
{
  switch (LOWORD(wParam)) {
  case IDOK: {
    char across[128], down[128];
    GetDlgItemTextA(dialog, IDC_WIDTH, across, sizeof(across));
    GetDlgItemTextA(dialog, IDC_HEIGHT, down, sizeof(down));
    DWORD a, d;
    // The counts go to locals first, so a refusal leaves the globals alone and the dialog open for
    // correction.
    UINT refused = TIL_CheckCounts(across, down, &a, &d);
    if (refused) {
      IMG_Message(refused);
      return;
    }
    wTileAcross = a;
    wTileDown = d;
    EndDialog(dialog, TRUE);
    break;
  }
  case IDCANCEL:
    EndDialog(dialog, FALSE);
    break;
  case IDC_TIL_MIRROR:
    bTileMirror = !bTileMirror;
    CheckDlgButton(dialog, IDC_TIL_MIRROR, bTileMirror ? BST_CHECKED : BST_UNCHECKED);
    break;
  default:
    break;
  }
}
