/* File > Print and Printer Setup: the Print dialog with the program's own template, the print
   job with its progress window, and the PostScript pass-through for true-colour images on
   colour PostScript printers. System Info prints its report through the same job functions. */
#ifndef PRINT_H
#define PRINT_H

/* Dialog templates and controls */
#define IDD_PRI_PRINT      "PRINTDLG"
#define IDD_PRI_PROGRESS   "PRTDLG"
#define IDC_PRI_FULLSIZE   1056
#define IDC_PRI_PERCENT    1057
#define IDC_PRI_ASPECT     1058
#define IDC_PRI_PCTEDIT    1155
#define IDC_PRI_WIDTHLBL   1089
#define IDC_PRI_WIDTHEDIT  1156
#define IDC_PRI_HEIGHTLBL  1090
#define IDC_PRI_HEIGHTEDIT 1157
#define IDC_PRI_COPIES     1154
#define IDC_PRI_FROMPAGE   1152
#define IDC_PRI_TOPAGE     1153
#define IDC_PRI_BAR        257
#define IDC_PRI_PRINTER    1088

/* Messages */
#define IDS_PRI_NOMEMORY   8210
#define IDS_PRI_NOPS       8211
#define IDS_PRI_NODISK     8212
#define IDS_PRI_USERABORT  8213
#define IDS_PRI_UNKNOWN    8214
#define IDS_PRI_BADPERCENT 8288
#define IDS_PRI_BADCOPIES  8289
/* The PostScript pieces: row width, the read procedure, clip, scale, image matrix, data
   comment, the image operator, the row end and the closing lines */
#define IDS_PRI_PS_FIRST   20481
#define PRI_PS_PIECES      9

/* Accepted entries of the Print dialog */
#define PRI_PERCENT_MIN    1
#define PRI_PERCENT_MAX    1000
#define PRI_COPIES_MAX     65535

/* The most bytes one pass-through escape carries (its count is 16 bits) */
#define PRI_ESCAPE_MAX     65535

#ifndef RC_INVOKED
#include <windows.h>
#include "zrklib.h"

void PRI_PrintImage(HWND window);
void PRI_PrinterSetup(void);
HDC  PRI_GetPrinterDC(int custom);
WORD PRI_GetCopies(void);
BOOL PRI_GetDriverName(char *out);   /* out: at least MAX_PATH bytes */
BOOL PRI_GetDeviceName(char *out);   /* out: at least MAX_PATH bytes */
BOOL PRI_IsPostScript(HDC dc);
BOOL PRI_StartJob(HDC dc, HWND owner, HINSTANCE instance, const char *name);
void PRI_SetProgress(int percent);
void PRI_EndJob(HDC dc, int status);
void PRI_GetScale(int *widthPercent, int *heightPercent);
void PRI_SetScale(int widthPercent, int heightPercent);
WORD PRI_GetImageCopies(void);
void PRI_SetImageCopies(WORD copies);
BOOL PRI_IsAborted(void);
/* TRUE from PRI_StartJob to PRI_EndJob: one job at a time, and nothing closes under it */
BOOL PRI_IsPrinting(void);
HDC  PRI_GetDefaultPrinterDC(void);
/* The image of the window drawn onto the printer at (x, y) in W x H printer pixels: positive
   when it went out; else the failed escape's result (0 or less), already told to the user */
int  PRI_RenderImage(HWND window, HDIB hdib, HDC dc, int x, int y, int w, int h);
/* The job of File > Print on a printer context the caller made (the Print dialog's, or a
   test's); the context is deleted at the end */
void PRI_PrintOnDC(HWND window, HDC dc, const char *docName);

UINT_PTR CALLBACK PRI_PrintHookProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK PrintDlgProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK AbortProc(HDC dc, int code);

/* ---- pure helpers ---- */

/* The printed size in printer pixels: the image's screen size carried to the printer's
   resolution, then scaled by the percentages (integer divisions that drop the fraction).
   Screen resolutions of 0 count as 96. */
void PRI_PrintedSize(int width, int height, int printerDpiX, int printerDpiY, int screenDpiX,
                     int screenDpiY, int widthPercent, int heightPercent, int *outW,
                     int *outH);
/* Whether a printer takes PostScript pass-through: one of its names holds "POSTSCRIPT" or
   "PSCRIPT" (either case) and it prints colour (BITSPIXEL x PLANES above 8 or NUMCOLORS
   above 2). */
BOOL PRI_IsPostScriptPrinter(const char *driver, const char *device, int bitsPixel, int planes,
                             int numColors);
/* The message of a failed escape result (0 or less) */
WORD PRI_EscapeMessage(int result);
/* The message of a job that failed (a page or the document refused with `result`), or that
   the user cancelled */
WORD PRI_JobMessage(int result, BOOL cancelled);
/* A percentage entry of the Print dialog: TRUE when it is a number from 1 to 1000 */
BOOL PRI_PercentOK(const char *text, int *out);
/* A copies entry: TRUE when it is a number from 1 to 65535 */
BOOL PRI_CopiesOK(const char *text, WORD *out);
/* One piece of PostScript: each "%d" of the template takes the next number; everything else,
   doubled percent signs included, goes out as it stands. The length written, at most
   size - 1. */
int  PRI_FormatPiece(char *out, int size, const char *piece, const int *numbers, int count);

/* Where the PostScript goes: one pass-through escape per call, whose result comes back;
   and the progress of the rows. */
struct PRI_PSSINK {
  void *context;
  int (*send)(void *context, const char *bytes, int count);
  void (*progress)(void *context, int percent);
};
/* Sends a 24-bit image (rows bottom-up, `stride` bytes apart, blue-green-red) as PostScript
   drawn W x H at the current origin. pieces: the nine templates. The result is that of the
   last escape: positive when everything went out, else the first failure (SP_OUTOFMEMORY
   when the row buffer cannot be had, and nothing is sent then). */
int  PRI_SendPostScript(const BYTE *bits, int stride, int width, int height, int W, int H,
                        const char *const pieces[PRI_PS_PIECES], const PRI_PSSINK *sink);
/* The procedures the pieces call, defined only where the printer's prolog has not */
extern const char PRI_PS_PROCS[];

#endif /* RC_INVOKED */
#endif
