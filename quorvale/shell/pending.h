/* Declarations of operations whose modules have not landed yet; their temporary definitions
   are in pending.cpp. Each owner moves its declarations into its own header and deletes its
   definitions there when it lands the real ones. */
#ifndef PENDING_H
#define PENDING_H
#include <windows.h>
#include "zrklib.h"
#include "host.h"

/* status bars (replaced by the status-bar module) */
void STA_Refresh(int full);
void STA_Suspend(void);
void STA_Resume(void);
int  STA_GetHeight(void);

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

/* colour mapping of the format plug-in (replaced when the plug-in exists) */
HDIB KVX_ColorMapDib(HDIB source, int bits, int repack, void *palette);

#endif
