/* Help > System Info: a modal dialog that describes the machine and the program's
   surroundings, its list dialog, and the report written from the texts it shows. */
#ifndef SYSINFO_H
#define SYSINFO_H

#define IDD_SYS_INFO          306
#define IDD_SYS_LIST          305
#define IDC_SYS_LIST          339

/* value fields of the information dialog */
#define IDC_SYS_VERSION       10
#define IDC_SYS_WINDIR        11
#define IDC_SYS_SYSDIR        12
#define IDC_SYS_MODE          13
#define IDC_SYS_MEMLOAD       20
#define IDC_SYS_PHYS          21
#define IDC_SYS_PAGED         22
#define IDC_SYS_FREE          23
#define IDC_SYS_TASKS         30
#define IDC_SYS_OWNWINDOWS    31
#define IDC_SYS_CODEPAGE      40
#define IDC_SYS_KBTYPE        41
#define IDC_SYS_FUNCDLLS      50
#define IDC_SYS_FMTDLLS       51
#define IDC_SYS_CPU           60
#define IDC_SYS_FPU           61
#define IDC_SYS_TEMPDRIVE     70
#define IDC_SYS_EXEPATH       72
#define IDC_SYS_DEVNAME       80
#define IDC_SYS_DEVSIZE       82
#define IDC_SYS_DEVRES        83
#define IDC_SYS_DEVBITS       84
#define IDC_SYS_DEVPLANES     85
#define IDC_SYS_DEVBRUSHES    86
#define IDC_SYS_DEVCOLORS     87
#define IDC_SYS_DEVPALETTE    88
#define IDC_SYS_DEVRESERVED   89
#define IDC_SYS_DEVCOLORRES   90
#define IDC_SYS_DEVRASTER     91
#define IDC_SYS_MOUSE         110
#define IDC_SYS_DBLCLICK      111

/* buttons */
#define IDC_SYS_FILE          293
#define IDC_SYS_PRINT         332
#define IDC_SYS_LISTTASKS     333
#define IDC_SYS_LISTFUNC      334
#define IDC_SYS_LISTFMT       335
#define IDC_SYS_SCREEN        342
#define IDC_SYS_PRINTER       343
/* frames created disabled */
#define IDC_SYS_GRPTASKS      350
#define IDC_SYS_GRPDLLS       351
#define IDC_SYS_GRPDEVICE     352

/* strings */
#define IDS_SYS_HEAD_FIRST    1315   /* 1315..1323: the section headings */
#define IDS_SYS_WRITTEN       1324
#define IDS_SYS_SCREEN        1325
#define IDS_SYS_USA           1328
#define IDS_SYS_INTERNATIONAL 1329
#define IDS_SYS_PORTUGAL      1330
#define IDS_SYS_ICELAND       1331
#define IDS_SYS_FRCANADIAN    1332
#define IDS_SYS_NORWAY        1333
#define IDS_SYS_UNKNOWN       1334
#define IDS_SYS_KB_PCXT       1335
#define IDS_SYS_KB_OLIVETTI   1336
#define IDS_SYS_KB_AT         1337
#define IDS_SYS_KB_ENHANCED   1338
#define IDS_SYS_KB_NOKIA1050  1339
#define IDS_SYS_KB_NOKIA9140  1340
#define IDS_SYS_PRESENT       1344
#define IDS_SYS_NONE          1345
#define IDS_SYS_SWAPPED       1346
#define IDS_SYS_LIST_FORMATS  1347
#define IDS_SYS_LIST_TASKS    1348
#define IDS_SYS_LIST_FUNCS    1349
#define IDS_SYS_JAPAN         1357
#define IDS_SYS_KB_101        1358
#define IDS_SYS_KB_AX         1359
#define IDS_SYS_KB_106        1360
#define IDS_SYS_KB_5576_23    1361
#define IDS_SYS_KB_5576_1     1362
#define IDS_SYS_KB_PC98STD    1363
#define IDS_SYS_KB_PC98VX     1364
#define IDS_SYS_KB_PC98HIRES  1365
#define IDS_SYS_KB_PC98LAPTOP 1366
#define IDS_SYS_KB_JAPANESE   1367
#define IDS_SYS_CANNOTPRINT   8214  /* the print module's text */
#define IDS_SYS_CANNOTOPEN    8215
#define IDS_SYS_REPORT_FIRST  12288  /* 12288..12318: report labels, one "%s" each */
#define IDS_SYS_JOBNAME       18432

#ifndef RC_INVOKED
#include <windows.h>
#include <stddef.h>

/* list modes of the list dialog */
#define SYS_LIST_FORMATS   1
#define SYS_LIST_FUNCTIONS 2
#define SYS_LIST_TASKS     3

void SYS_ShowInfo(HWND owner);
INT_PTR CALLBACK SYS_InfoProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK SYS_ListProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK SYS_EnumWndProc(HWND hwnd, LPARAM listDialog);
BOOL CALLBACK SYS_EnumTaskProc(HWND hwnd, LPARAM counter);
int  SYS_ShowDevice(HWND dlg, int screen);
void SYS_WriteReport(HWND dlg, int printer);

/* ---- pure text formatting; each writes at most `size` bytes including the terminator ---- */

/* "%lu.%lu (Build %lu)" */
void SYS_FormatVersion(char *out, size_t size, DWORD major, DWORD minor, DWORD build);
/* "Win32s" (platform 0), "Windows NT" (platform 2), otherwise "Windows 95" */
const char *SYS_ModeText(DWORD platform);
/* Memory fields 20..23 from the memory load and byte counts; 0 for any other id */
int  SYS_FormatMemory(char *out, size_t size, int id, DWORD load, unsigned long long availPhys,
                      unsigned long long totalPhys, unsigned long long availPage,
                      unsigned long long totalPage);
/* String ids of the keyboard code page and keyboard type texts */
WORD SYS_CodePageString(UINT codePage);
WORD SYS_KeyboardString(int type, int subtype);
/* Processor text; 0 (nothing written) for a type without a name */
int  SYS_FormatProcessor(char *out, size_t size, DWORD type, DWORD count);
/* "Ras" and the tags of the raster-capability flags */
void SYS_FormatRaster(char *out, size_t size, int caps);

/* The device capabilities behind values 82 to 91 */
struct SYS_DEVCAPS {
  int horzSize, vertSize, horzRes, vertRes, bitsPixel, planes, brushes, colors, paletteSize,
      reserved, colorRes, rasterCaps;
};
/* The text of one device value (ids 82 to 91); 0 for any other id */
int  SYS_FormatDeviceValue(char *out, size_t size, int id, const SYS_DEVCAPS *caps);

/* The program folder from the module's full name: everything before the last backslash;
   0 when the name holds none */
int  SYS_ProgramFolder(char *out, size_t size, const char *moduleName);
/* A WIN.INI "device" entry cut at its first comma */
void SYS_CutAtComma(char *out, size_t size, const char *entry);
/* A top-level window counts as a task when it has a title and no owner */
int  SYS_CountsAsTask(const char *title, HWND owner);
/* One report line: `label` (a format with one "%s") filled with `value` */
void SYS_FormatReportLine(char *out, size_t size, const char *label, const char *value);

/* How the printer places one report text: the leading tabs and line feeds that are consumed
   first, and the part that is drawn (the rest less its closing character) */
struct SYS_PRINTLINE {
  int tabs, feeds;
  const char *text;
  int length;
};
void SYS_SplitPrintLine(const char *text, SYS_PRINTLINE *out);

#endif
#endif
