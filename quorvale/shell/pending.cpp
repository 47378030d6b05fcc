/* Temporary definitions of functions whose owning modules have not landed yet. Each owner
   deletes its block here when the real one lands. */
#include "host.h"
#include "pending.h"

/* ---- host library bridge: without IMGHOST (replaced by the host bridge module) ---- */

/* Without IMGHOST no message of an image window is taken and no one is told of changes. */
int HST_ImageMessage(HWND, UINT, WPARAM, LPARAM, LRESULT *) { return 0; }
LRESULT HST_NotifyChange(HWND) { return 0; }
LRESULT HST_NotifyDelete(HWND, HDIB) { return 0; }
LRESULT HST_NotifyLoad(HWND, LPCSTR) { return 0; }
LRESULT HST_NotifySave(HWND, LPCSTR) { return 0; }
LRESULT HST_NotifyRename(HWND, LPCSTR) { return 0; }

/* ---- operations of modules still to come; each does what the program does when that
   module has nothing to contribute ---- */

/* movie and sound windows */
void AVI_InitWindow(HWND, HDIB) {}
void AVI_OnCommand(HWND, WPARAM, LPARAM) {}
void AVI_OnNotify(HWND, WORD) {}
void SND_InitWindow(HWND, HDIB) {}
void SND_OnCommand(HWND, WPARAM, LPARAM) {}
void SND_OnNotify(HWND, WORD) {}

/* colour mapping of the format plug-in: not available, the image itself is shown */
HDIB KVX_ColorMapDib(HDIB, int, int, void *) { return NULL; }

/* printing, batch, system information */
void PRI_PrintImage(HWND) {}
void PRI_PrinterSetup(void) {}

/* screen capture: without it there is no hot key */
void CAP_Init(void) {}
void CAP_SetSource(HWND, UINT) {}
void CAP_SetOptions(HWND) {}
void CAP_Capture(void) {}
void CAP_Exit(void) {}

/* host library: without IMGHOST the program runs alone and no host-service message has a
   handler yet */
void HST_LoadHostLibrary(int) {}
void HST_FinishHostLibrary(void) {}
void HST_FreeHostLibrary(void) {}
int HST_FrameMessage(HWND, UINT, WPARAM, LPARAM, LRESULT *) { return 0; }
