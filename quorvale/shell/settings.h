/* Loading and saving the settings record (qvsettings.h) through the registry section "Core",
   and the Settings dialog. */
#ifndef SETTINGS_H
#define SETTINGS_H
#include "qvsettings.h"

/* Dialog 304 and its controls */
#define IDD_SETTINGS               304
#define IDC_SET_TIF1               304
#define IDC_SET_TIF4               305
#define IDC_SET_TIF8               306
#define IDC_SET_TIF16              307
#define IDC_SET_TIF24              308
#define IDC_SET_FLATCUT            309
#define IDC_SET_OPTCUT             310
#define IDC_SET_DITHER             311
#define IDC_SET_WARNLOSS           312
#define IDC_SET_KEEPUNDO           324
#define IDC_SET_SCREENBMP          327
#define IDC_SET_STATUS             328
#define IDC_SET_STARTUP            331
#define IDC_SET_COLOR              336
#define IDC_SET_DITHERTYPE         337
#define IDC_SET_ALPHA              346
#define IDC_SET_THUMB              1018
#define IDC_SET_THUMBSETTINGS      4121

/* Strings */
#define IDS_SET_SCREENBMP_FIRST    1305
#define IDS_SET_STATUS_FIRST       1308
#define IDS_SET_STARTUP_FIRST      1312
#define IDS_SET_ALPHA_FIRST        1353
#define IDS_SET_TIFF_FIRST         20736
#define IDS_SET_COLOR_FIRST        20743
#define IDS_SET_DITHER_FIRST       20745
#define IDS_SET_PROGRAM_FILE       20753
#define IDS_SET_SECTION            20754

#ifndef RC_INVOKED
#include <windows.h>

/* Loading and saving through the registry section "Core" */
void SET_Load(void);
void SET_Save(void);
/* The Settings dialog (File > Settings...) */
void SET_SettingsCommand(HWND owner);
INT_PTR CALLBACK SET_SettingsProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
void SET_SelectCompression(HWND dialog, int list, int index);
int  SET_ReadCompression(HWND dialog, int list);
/* Start-up tasks: file-type associations, and the current load and save types */
void SET_RegisterAssociations(void);
void SET_RestoreCurrentTypes(void);
/* The program's file name as SET_Load found it */
const char *SET_GetProgramFile(void);
/* The program path that the associations name: "<folder>\<file>", or the file alone */
void SET_ProgramPath(char *out, int size);
#endif

#endif
