/* Screen capture: the Capture menu chooses the source, the Capture Options dialog the
   destination, the file naming and the hot key; the capture itself runs when the hook library
   CAPTURE.DLL posts WM_CAPTUREKEY to the frame. */
#ifndef CAPTURE_H
#define CAPTURE_H

/* Mode: the low byte is the source, the bits above it the destination */
#define CAP_SRC_WINDOW   0x01
#define CAP_SRC_APP      0x02
#define CAP_SRC_SCREEN   0x04
#define CAP_SRC_RECT     0x08
#define CAP_SRC_MOUSE    0x10
#define CAP_DST_FILE     0x100
#define CAP_DST_CLIP     0x200
#define CAP_DST_WINDOW   0x400
#define CAP_MODE_DEFAULT (CAP_SRC_APP | CAP_DST_CLIP)

/* The Capture Options dialog */
#define IDD_CAP_OPTIONS  302
#define IDC_CAP_HOTKEY   256
#define IDC_CAP_FILE     258
#define IDC_CAP_OUTGROUP 269
#define IDC_CAP_FILELBL  270
#define IDC_CAP_CONTENTS 289
#define IDC_CAP_ENTIRE   290
#define IDC_CAP_COUNT    291
#define IDC_CAP_TOCLIP   292
#define IDC_CAP_TOFILE   293
#define IDC_CAP_TYPE     295
#define IDC_CAP_INDEX    325
#define IDC_CAP_PREVIEW  326
#define IDC_CAP_TOWINDOW 330
#define IDC_CAP_ALT      340
#define IDC_CAP_CTRL     341

/* The targeting cursor of the rectangle drag, and the icon of its window class */
#define IDC_CAP_TARGET   600
#define IDI_CAP_TRANS    400

/* Texts */
#define IDS_CAP_NOMEMORY  8198
#define IDS_CAP_BADNAME   8218
#define IDS_CAP_NOWINDOW  8233
#define IDS_CAP_KEY_FIRST 1282   /* "F1" .. "F12" */
#define IDS_CAP_UNTITLED  17408

/* The capture file and directory as typed: up to 127 characters each */
#define CAP_NAME_CHARS   127
/* Text the settings store gives back: 63 characters */
#define CAP_STORED_CHARS 63

#ifndef RC_INVOKED
#include <windows.h>
#include "zrklib.h"

void CAP_Init(void);
void CAP_SetSource(HWND frame, UINT id);
void CAP_SetOptions(HWND frame);
void CAP_Capture(void);
void CAP_Exit(void);
INT_PTR CALLBACK CAP_OptionsProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam);

/* What one capture produces; each part is NULL when it could not be made */
struct CAPSHOT {
  HDIB hdib;
  HBITMAP bitmap;
};
void CAP_CopyScreenRect(HDC screen, int x, int y, int width, int height, HPALETTE palette,
                        CAPSHOT *out);
void CAP_SaveToFile(HDIB hdib);

/* State, for the options dialog's callers and the tests */
struct CAPSTATE {
  DWORD mode;
  int key, keyAlt, keyCtrl;
  char file[CAP_NAME_CHARS + 1];
  char dir[CAP_NAME_CHARS + 1];
  long index;
  int digits;
  int useIndex;
  int contentsOnly;
  int type;              /* file-type index of the capture files */
};
CAPSTATE *CAP_State(void);
/* Whether the hook library is loaded */
BOOL CAP_HaveLibrary(void);

/* ---- pure helpers ---- */

/* Source bit of a Capture menu command (768-772), 0 for any other */
DWORD CAP_SourceOfCommand(UINT id);
/* Menu command of a mode's source, 0 when the source byte is none of the five */
UINT  CAP_CommandOfSource(DWORD mode);
/* Depth slot of a bit count (1, 4, 8, 16, 24, 32 -> 0..5), -1 for any other */
int   CAP_DepthSlot(int bits);
/* Appends the index with at least `digits` digits (leading zeros) within `size` bytes */
void  CAP_AppendIndex(char *name, size_t size, long index, int digits);
/* The file a capture writes, relative to the capture directory: the capture file as the user
   gave it, with the type's extension when it has no dot; with the index, upper-cased, the
   index put before the extension (which runs from the first dot). FALSE when it does not fit
   in `size` bytes. */
BOOL  CAP_BuildFileName(char *out, size_t size, const char *file, const char *typeExt,
                        int useIndex, long index, int digits);
/* The dialog's preview of the next file name from the file box's text (its part after the
   last backslash), the index box's text and the type's extension; not upper-cased */
void  CAP_PreviewName(char *out, size_t size, const char *fileText, const char *indexText,
                      const char *typeExt, int useIndex);
/* Index digits from the index box's text: its length within 1..8 */
int   CAP_DigitsOfText(const char *text);
/* The index box's text as a number: at most 31 characters, decimal, 0 when there is none */
long  CAP_NumberOfText(const char *text);
/* Counts the index up after a capture: 0 = nothing more, CAP_ROLL_RESET = it reached 10^8
   and is 0 again (the user is told), CAP_ROLL_ASK = it reached 10^digits and the user is
   asked whether to start again at 0 (else one more digit) */
#define CAP_ROLL_RESET 1
#define CAP_ROLL_ASK   2
int   CAP_CountUp(long *index, int digits);
/* An index and its digits read back as one pair: digits within 1..8, and enough of them to
   show the index; an index of more than eight digits (or below 0) starts again at 0 */
void  CAP_FitCounter(long *index, int *digits);
/* A screen rectangle cut to the screen: a start left of or above it moves onto it keeping
   the size, then the size is cut at the right and bottom edges */
void  CAP_ClipRect(int *x, int *y, int *width, int *height, int screenW, int screenH);
/* The end point that makes the drag a square of the larger distance, on the drag's side */
void  CAP_SquareEnd(const POINT *start, POINT *end);
/* The rectangle between two corners; FALSE when it has no width or no height */
BOOL  CAP_OrderRect(const POINT *a, const POINT *b, RECT *out);
/* The capture directory and file from the file box's text. FALSE when the directory or the
   file part is longer than the settings store can give back (CAP_STORED_CHARS). */
BOOL  CAP_SplitFileText(const char *text, char *dir, char *file);

#endif /* RC_INVOKED */
#endif
