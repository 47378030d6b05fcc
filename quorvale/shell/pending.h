/* Declarations of operations whose modules have not landed yet; their temporary definitions
   are in pending.cpp. Each owner moves its declarations into its own header and deletes its
   definitions there when it lands the real ones. */
#ifndef PENDING_H
#define PENDING_H
#include <windows.h>
#include "zrklib.h"
#include "host.h"
#include "fmt.h"
#include "imagerec.h"
#include "imagewnd.h"
#include "controls.h"
#include "colormenu.h"

/* clipboard and the Edit menu */
#include "edit.h"

/* movie and sound windows (replaced by the media modules) */
void AVI_InitWindow(HWND hwnd, HDIB hdib);
void AVI_OnCommand(HWND hwnd, WPARAM wParam, LPARAM lParam);
void AVI_OnNotify(HWND hwnd, WORD flags);
void SND_InitWindow(HWND hwnd, HDIB hdib);
void SND_OnCommand(HWND hwnd, WPARAM wParam, LPARAM lParam);
void SND_OnNotify(HWND hwnd, WORD flags);

/* printing, batch, system information (replaced by their modules) */
void PRI_PrintImage(HWND window);
void PRI_PrinterSetup(void);
void BAT_BatchCommand(HWND frame);
void SYS_ShowInfo(HWND owner);

/* screen capture (replaced by the capture module) */
void CAP_Init(void);
void CAP_SetSource(HWND frame, UINT id);
void CAP_SetOptions(HWND frame);
void CAP_Capture(void);
void CAP_Exit(void);

/* the host library bridge (see also host.h) and the host-service messages (replaced by the
   host modules) */
void HST_LoadHostLibrary(int logo);
void HST_FinishHostLibrary(void);
void HST_FreeHostLibrary(void);
int  HST_FrameMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT *result);
/* A host-service message (QVM_BASE to 0x1681): TRUE with *result set when it has a handler,
   FALSE for the numbers that go to the default frame processing. */
BOOL MAI_ServiceMessage(HWND frame, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT *result);

/* colour mapping of the format plug-in (replaced when the plug-in exists) */
HDIB KVX_ColorMapDib(HDIB source, int bits, int repack, void *palette);

#endif
