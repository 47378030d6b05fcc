/* Temporary definitions of operations whose modules have not landed yet (see pending.h).
   Each does what the program does when that module has nothing to contribute. */
#include "qvglobals.h"
#include "pending.h"
#include "imagewnd.h"

/* status bars: refreshing is the status-bar module's business */
void STA_Refresh(int) {}
void STA_Suspend(void) {}
void STA_Resume(void) {}
int  STA_GetHeight(void) { return 0; }

/* host library bridge: the program without the host */
int HST_ImageMessage(HWND, UINT, WPARAM, LPARAM, LRESULT *) { return 0; }
LRESULT HST_NotifyChange(HWND) { return 0; }
LRESULT HST_NotifyDelete(HWND, HDIB) { return 0; }

/* load-information record: the fields by id */
static int s_disInfo[15];
void DIS_SetInfoInt(int id, int value)
{
  if (id >= 0 && id < 60 && (id & 3) == 0)
    s_disInfo[id / 4] = value;
}
void DIS_GetInfo(int id, DWORD *out)
{
  if (id >= 0 && id < 60 && (id & 3) == 0)
    *out = (DWORD)s_disInfo[id / 4];
}

/* file-type registry: no types yet */
int FMT_GetExtension(int, char *out)
{
  out[0] = 0;
  return 0;
}

/* clipboard: nothing is owed, so the window's objects are simply freed */
void EDT_ReleaseHandles(HWND, HDIB dib, HBITMAP bitmap, HPALETTE palette)
{
  if (dib)
    GlobalFree(dib);
  if (bitmap)
    DeleteObject(bitmap);
  if (palette)
    DeleteObject(palette);
}
void EDT_RenderFormat(HWND, UINT) {}
void EDT_ClipboardDestroyed(void) {}

/* movie and sound windows */
void AVI_InitWindow(HWND, HDIB) {}
void AVI_OnCommand(HWND, WPARAM, LPARAM) {}
void AVI_OnNotify(HWND, WORD) {}
void SND_InitWindow(HWND, HDIB) {}
void SND_OnCommand(HWND, WPARAM, LPARAM) {}
void SND_OnNotify(HWND, WORD) {}

/* frame */
int MAI_QuerySave(HWND) { return 1; }
void MAI_InitMenuPopup(HMENU) {}
int MAI_ConvertUnits(int value, WORD unit)
{
  if (unit == 1)
    return value * (int)HIWORD(GetDialogBaseUnits()) / 8;
  return value;
}

/* opening files: only File > New exists so far */
HWND FIL_OpenImage(HWND frame, const char *, int newWindow)
{
  return newWindow ? IMW_NewWindow(frame) : NULL;
}

/* colour mapping of the format plug-in: not available, the image itself is shown */
HDIB KVX_ColorMapDib(HDIB, int, int, void *) { return NULL; }

/* display bridge: plain transfers through GDI (no 3-3-2 mapping, no alpha modes) */
static BYTE *DibBits(BITMAPINFOHEADER *bi)
{
  return (BYTE *)bi + bi->biSize + ZRK_DIB_PaletteSize(bi);
}

void ZRK_DIB_FastPalDibBlt(HDC hdc, HDIB hdib, HPALETTE, int, int)
{
  BITMAPINFOHEADER *bi = hdc && hdib ? (BITMAPINFOHEADER *)GlobalLock(hdib) : NULL;
  if (!bi)
    return;
  SetDIBitsToDevice(hdc, 0, 0, bi->biWidth, bi->biHeight, 0, 0, 0, bi->biHeight, DibBits(bi),
                    (BITMAPINFO *)bi, DIB_RGB_COLORS);
  GlobalUnlock(hdib);
}

HBITMAP ZRK_DIB_BitmapFromDIB(HDIB hdib, HPALETTE hpal, int, int, int)
{
  BITMAPINFOHEADER *bi = hdib ? (BITMAPINFOHEADER *)GlobalLock(hdib) : NULL;
  if (!bi)
    return NULL;
  HDC screen = GetDC(NULL);
  HPALETTE old = hpal ? SelectPalette(screen, hpal, FALSE) : NULL;
  RealizePalette(screen);
  HBITMAP hbm = CreateDIBitmap(screen, bi, CBM_INIT, DibBits(bi), (BITMAPINFO *)bi,
                               DIB_RGB_COLORS);
  if (old)
    SelectPalette(screen, old, FALSE);
  ReleaseDC(NULL, screen);
  GlobalUnlock(hdib);
  return hbm;
}

BOOL ZRK_DIB_DrawBitmapEx(HDC hdc, int x, int y, HBITMAP hbm, DWORD rop)
{
  BITMAP bm;
  if (!GetObjectA(hbm, sizeof(bm), &bm))
    return FALSE;
  HDC mem = CreateCompatibleDC(hdc);
  HGDIOBJ old = SelectObject(mem, hbm);
  BOOL ok = BitBlt(hdc, x, y, bm.bmWidth, bm.bmHeight, mem, 0, 0, rop);
  SelectObject(mem, old);
  DeleteDC(mem);
  return ok;
}

void ZRK_DIB_DrawBitmap(HDC hdc, HBITMAP hbm, int x, int y, BOOL invert)
{
  ZRK_DIB_DrawBitmapEx(hdc, x, y, hbm, invert ? NOTSRCCOPY : SRCCOPY);
}
