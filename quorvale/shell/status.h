/* The frame's two status bars (the system/help bar and the local bar) and the menu help. */
#ifndef STATUS_H
#define STATUS_H

#define STA_SYSTEM_BAR 0x1234
#define STA_IMAGE_BAR  0x1235

#define IDS_STA_CREATE_FAILED 8245
#define IDS_STA_MEMORY        17152
#define IDS_STA_NO_ACTIVE     17155
#define IDS_STA_EMPTY         17156
#define IDS_STA_TYPE          17157
#define IDS_STA_MONO          17158
#define IDS_STA_16COLOR       17159
#define IDS_STA_256COLOR      17160
#define IDS_STA_16BIT         17161
#define IDS_STA_24BIT         17162
#define IDS_STA_32BIT         17163
#define IDS_STA_SIZE          17164
#define IDS_STA_FORMAT        17165
#define IDS_STA_MODIFIED      17171
#define IDS_STA_SWITCH        17172
#define IDS_STA_MORE_WINDOWS  17173
#define IDS_STA_WAVEFORM      17174
#define IDS_STA_MIDI          17175
#define IDS_STA_FILESIZE      17176

#ifndef RC_INVOKED
#include <windows.h>

BOOL STA_RegisterClass(void);
BOOL STA_Create(HWND frame);
void STA_Destroy(void);
void STA_SetMode(int mode);
void STA_Layout(HWND frame);
int  STA_GetHeight(void);
void STA_Refresh(int frameFlag);
void STA_Suspend(void);
void STA_Resume(void);
void STA_ShowText(LPCSTR text);
void STA_ShowMemory(void);
void STA_InitMenuHelp(void);
void STA_PopupHelp(HMENU popup);
void STA_CommandHelp(UINT id);
LRESULT CALLBACK STA_StatusProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

/* What the local bar shows about the active image window. */
struct STA_IMAGEFACTS {
  int state;            /* 0 no active image window, 1 a window without image, 2 an image */
  DWORD flags;          /* the record's IMF_ flags */
  int bits;             /* the record's depth field */
  long width, height;   /* from the image's header */
  int headerBits;       /* bit count of the image's header */
  long fileSize;        /* the record's file size, -1 when unknown */
  int compressed;       /* the record's compressed field */
  char description[256];/* the description of the record's file type */
};
/* One piece of the local bar's line */
struct STA_RUN {
  char text[256];
  COLORREF colour;
};
/* The local bar's line as runs drawn one after the other; a single run is drawn centred
   when *centred is set. Returns the number of runs. */
int STA_BuildImageRuns(const STA_IMAGEFACTS *facts, STA_RUN *runs, int maxRuns, int *centred);
#endif

#endif
