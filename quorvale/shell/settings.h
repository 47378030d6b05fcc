/* The program's settings record: 26 signed 32-bit values named by setting ids (the byte
   place of the value in the record), loaded from the registry section "Core". */
#ifndef SETTINGS_H
#define SETTINGS_H

#define SET_tif_1_bit_compression  0x00
#define SET_tif_4_bit_compression  0x04
#define SET_tif_8_bit_compression  0x08
#define SET_tif_16_bit_compression 0x0C
#define SET_tif_24_bit_compression 0x10
#define SET_save_dither            0x14
#define SET_save_colorcut          0x18
#define SET_save_warn_colorloss    0x1C
#define SET_pal_fastmatch          0x20
#define SET_screen_bitmaps         0x24
#define SET_metafile_size          0x28
#define SET_fast_dither            0x2C
#define SET_capture_key            0x30
#define SET_keep_undo              0x34
#define SET_status_wnd             0x38
#define SET_capture_mode           0x3C
#define SET_load_proc              0x40
#define SET_save_proc              0x44
#define SET_startup                0x48
#define SET_color_match            0x4C
#define SET_dither_type            0x50
#define SET_metafile_pal           0x54
#define SET_capture_key_alt        0x58
#define SET_capture_key_ctrl       0x5C
#define SET_alpha_display          0x60
#define SET_want_thumbnail         0x64
#define SET_COUNT                  26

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

/* One row of the constant table of setting definitions */
struct SETTINGDEF {
  WORD stringId;     /* id of the value name in the string table; 0 ends the table */
  DWORD kind;        /* 0 = kept in the section "Core" */
  DWORD settingId;   /* 4 x row */
  int defaultValue;
};
extern const SETTINGDEF SET_Defs[SET_COUNT + 1];

void SET_GetValue(DWORD settingId, DWORD *out);
void SET_SetValue(DWORD settingId, int value);
void SET_MarkChanged(DWORD settingId, int flag);
int  SET_IsChanged(DWORD settingId);
/* Convenience for readers: the value as a signed number */
int  SET_Get(DWORD settingId);
/* Every value back to its default, no changed flags (start-up and tests) */
void SET_ResetDefaults(void);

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
/* The program's folder and file name as SET_Load found them */
const char *SET_GetProgramFolder(void);
const char *SET_GetProgramFile(void);
/* The program path that the associations name: "<folder>\<file>", or the file alone */
void SET_ProgramPath(char *out, int size);
#endif

#endif
