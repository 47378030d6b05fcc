/* The program's entry, its MDI frame and the frame's command dispatch. */
#ifndef FRAME_H
#define FRAME_H

/* Command ids of "FrameMenu" */
#define QV_CMD_NEW             256
#define QV_CMD_OPEN            257
#define QV_CMD_SAVE            258
#define QV_CMD_SAVEAS          259
#define QV_CMD_BATCH           260
#define QV_CMD_PRINT           261
#define QV_CMD_PRINTSETUP      262
#define QV_CMD_SETTINGS        263
#define QV_CMD_EXIT            264
#define QV_CMD_CLOSE           265
#define QV_CMD_SEND            267
#define QV_CMD_LASTFILES       272
#define QV_CMD_RECENT_FIRST    273
#define QV_CMD_RECENT_LAST     282
#define QV_CMD_IMAGEINFO       40003
#define QV_CMD_UNDO            512
#define QV_CMD_CUT             513
#define QV_CMD_COPY            514
#define QV_CMD_PASTE           515
#define QV_CMD_DELETE          516
#define QV_CMD_PASTEPAL        517
#define QV_CMD_CAP_WINDOW      768
#define QV_CMD_CAP_APP         769
#define QV_CMD_CAP_SCREEN      770
#define QV_CMD_CAP_RECT        771
#define QV_CMD_CAP_MOUSE       772
#define QV_CMD_CAP_OPTIONS     773
#define QV_CMD_COLOR           1280
#define QV_CMD_GRAY            1281
#define QV_CMD_MONO_FLAT       1809
#define QV_CMD_MONO_FLATDITH   1810
#define QV_CMD_16_INCREASE     1824
#define QV_CMD_16_FLAT         1825
#define QV_CMD_16_OPT          1826
#define QV_CMD_16_FLATDITH     1827
#define QV_CMD_16_OPTDITH      1828
#define QV_CMD_256_INCREASE    1840
#define QV_CMD_256_FLAT        1841
#define QV_CMD_256_OPT         1842
#define QV_CMD_256_FLATDITH    1843
#define QV_CMD_256_OPTDITH     1844
#define QV_CMD_16BIT_INCREASE  1856
#define QV_CMD_16BIT_FLAT      1857
#define QV_CMD_16BIT_FLATDITH  1858
#define QV_CMD_24BIT_DECREASE  1872
#define QV_CMD_24BIT_INCREASE  1873
#define QV_CMD_32BIT_OPAQUE    1878
#define QV_CMD_32BIT_TRANS     1879
#define QV_CMD_TILE            2305
#define QV_CMD_CASCADE         2306
#define QV_CMD_CLOSEALL        2307
#define QV_CMD_ARRANGE         2308
#define QV_CMD_HELPINDEX       2560
#define QV_CMD_USINGHELP       2561
#define QV_CMD_SYSINFO         2562
#define QV_CMD_ABOUT           2563
#define QV_CMD_SCALE_DEFAULTS  4121
#define QV_CMD_SCALE_APPLY     4122

/* MDI client: child id and the id of the first listed image window */
#define QV_MDICLIENT_ID        3244
#define QV_FIRST_CHILD_ID      2320

/* Resources */
#define QV_ACCEL_FRAME         500
#define QV_ICON_FRAME          400
#define QV_ICON_IMAGE          401

/* Strings of the frame and the start-up */
#define IDS_ONE_COPY           8222
#define IDS_NOT_ANSWERING      8223
#define IDS_NO_FILE            8231
#define IDS_NO_IMAGE_TO_SAVE   8234
#define IDS_DROP_UNSUPPORTED   8254
#define IDS_DROP_CANNOT_LOAD   8255
#define IDS_SERIF_FACE         1350
#define IDS_SANS_FACE          1351
#define IDS_CHARSET            1352
#define IDS_DIALOG_FACE        1369
#define IDS_SAVE_CHANGES       17920

/* Start-up flags of the command line */
#define MAI_FLAG_OPEN          1
#define MAI_FLAG_BATCH         2
#define MAI_FLAG_NOLOGO        8

/* Posted by the capture hook library when the hot key is pressed */
#define WM_CAPTUREKEY          (WM_USER + 1)

#ifndef RC_INVOKED
#include <windows.h>

/* The whole run of the program from its entry: start-up, the message loop and the stop */
int  MAI_Run(HINSTANCE instance, HINSTANCE previous, LPSTR cmdLine, int show);
/* Start-up and stop */
BOOL MAI_InitInstance(HINSTANCE instance, HINSTANCE previous, LPSTR cmdLine, int show);
BOOL MAI_RegisterClasses(void);
int  MAI_ParseCommandLine(LPSTR cmdLine, LPSTR *file, WORD *flags);
BOOL MAI_CreateFrame(LPSTR file, int show);
void MAI_InitMenuHandles(HWND frame);
int  MAI_OpenCommandLineFile(LPSTR file);
void MAI_ExitInstance(void);
/* The luminance tables, computed once at start-up */
void MAI_InitLuminance(void);
/* The command that start-up posts for the switches and the `startup` setting; 0 = none */
UINT MAI_StartupCommand(WORD flags, int startupSetting);

/* Frame */
LRESULT CALLBACK MPFrameWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
int  MAI_CreateMDIClient(HWND frame);
void MAI_Command(HWND frame, WPARAM wParam, LPARAM lParam);
void MAI_InitMenuPopup(HMENU popup);
void MAI_MenuSelect(HWND frame, HMENU menu, UINT item, HMENU popup, int flags);
int  MAI_QueryCloseAll(void);
int  MAI_QuerySave(HWND image);
/* A Yes to the close question saves with the window's file type when that type can write;
   otherwise (no type, or a type without writer) it runs Save As: 1 = Save As. */
int  MAI_SaveNeedsSaveAs(int type);
void MAI_CloseAll(void);
int  MAI_ConvertUnits(int value, WORD unit);

/* The facts about the active image window that the menus are enabled by */
struct MENUFACTS {
  int active;     /* an active image window exists */
  int media;      /* it is a movie, sound or music window */
  int hasDib;     /* it holds an image */
  int color;      /* IMF_COLOR is set */
  int bits;       /* its depth field */
  int batch;      /* a batch runs */
  int printing;   /* a print job runs */
};
enum { MAI_POPUP_FILE, MAI_POPUP_EDIT, MAI_POPUP_COLORS, MAI_POPUP_WINDOW };
/* Applies the enabling rule of one of the four popups to `popup`. */
void MAI_ApplyMenuRule(HMENU popup, int which, const MENUFACTS *facts);
/* The recorded popups of the frame menu: File, Edit, Colors, Window */
extern HMENU hMenuFile, hMenuEdit, hMenuColors, hMenuWindow;
#endif

#endif
