/* Declarations of operations whose modules have not landed yet; their temporary definitions
   are in pending.cpp. Each owner moves its declarations into its own header and deletes its
   definitions there when it lands the real ones. */
#ifndef PENDING_H
#define PENDING_H
#include <windows.h>
#include "zrklib.h"

/* status bars (replaced by the status-bar module) */
void STA_Refresh(int full);
void STA_Suspend(void);
void STA_Resume(void);
int  STA_GetHeight(void);

/* host library bridge (replaced by the host-bridge module; without the host these are its
   real answers) */
int HST_ImageMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT *result);
LRESULT HST_NotifyChange(HWND hwnd);
LRESULT HST_NotifyDelete(HWND hwnd, HDIB hdib);

/* load-information record (replaced by the load-information module) */
#define DIS_FILE          0
#define DIS_WIDTH         8
#define DIS_HEIGHT        12
#define DIS_PALETTE       16
#define DIS_PLANES        20
#define DIS_COLORS        24
#define DIS_GRAY          28
#define DIS_MEMORY        32
#define DIS_COMPRESSED    36
#define DIS_BITSPERPIXEL  40
#define DIS_TYPE          44
#define DIS_VERSION       48
#define DIS_TYPE_RASTER   0
#define DIS_TYPE_VECTOR   1
#define DIS_TYPE_MOVIE    3
#define DIS_TYPE_SOUND    4
#define DIS_TYPE_MUSIC    5
void DIS_SetInfoInt(int id, int value);
void DIS_GetInfo(int id, DWORD *out);

/* file-type registry (replaced by the file-type module) */
int FMT_GetExtension(int index, char *out);

/* clipboard (replaced by the Edit-menu module) */
void EDT_ReleaseHandles(HWND hwnd, HDIB dib, HBITMAP bitmap, HPALETTE palette);
void EDT_RenderFormat(HWND hwnd, UINT format);
void EDT_ClipboardDestroyed(void);

/* movie and sound windows (replaced by the media modules) */
void AVI_InitWindow(HWND hwnd, HDIB hdib);
void AVI_OnCommand(HWND hwnd, WPARAM wParam, LPARAM lParam);
void AVI_OnNotify(HWND hwnd, WORD flags);
void SND_InitWindow(HWND hwnd, HDIB hdib);
void SND_OnCommand(HWND hwnd, WPARAM wParam, LPARAM lParam);
void SND_OnNotify(HWND hwnd, WORD flags);

/* frame (replaced by the frame module) */
int  MAI_QuerySave(HWND hwnd);
void MAI_InitMenuPopup(HMENU popup);
int  MAI_ConvertUnits(int value, WORD unit);

/* opening files (replaced by the file-opening module) */
HWND FIL_OpenImage(HWND frame, const char *name, int newWindow);

/* colour mapping of the format plug-in (replaced when the plug-in exists) */
HDIB KVX_ColorMapDib(HDIB source, int bits, int repack, void *palette);

/* display bridge of the library (replaced by its exports when they land) */
ZRKAPI void    ZRK_DIB_FastPalDibBlt(HDC hdc, HDIB hdib, HPALETTE hpal, int dither, int alphaMode);
ZRKAPI HBITMAP ZRK_DIB_BitmapFromDIB(HDIB hdib, HPALETTE hpal, int unused, int dither, int alphaMode);
ZRKAPI BOOL    ZRK_DIB_DrawBitmapEx(HDC hdc, int x, int y, HBITMAP hbm, DWORD rop);
ZRKAPI void    ZRK_DIB_DrawBitmap(HDC hdc, HBITMAP hbm, int x, int y, BOOL invert);

#endif
