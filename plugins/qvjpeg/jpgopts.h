/* The Compression Options sheet, the "Password to Open" dialog, and the stored settings of
   the JPEG/KVX plug-in (HKEY_CURRENT_USER, app "Quorvale", section "JPEG", decimal text). */
#ifndef QVJ_JPGOPTS_H
#define QVJ_JPGOPTS_H
#include "jpgctx.h"

/* One row of the quality presets: row 0 is the highest quality. */
typedef struct JPG_PRESET {
  int luminance, chrominance, subsample;
} JPG_PRESET;
#define JPG_PRESET_ROWS 20

/* The preset of a row; rows above 19 are row 19 (and below 0 row 0). */
const JPG_PRESET *JPG_PresetRow(int row);
/* A typed quality: 0 becomes 1, anything above 255 (negative numbers too) 255. *corrected
   tells whether the value changed. */
int JPG_ClampQuality(long value, BOOL *corrected);
/* Where the quality slider starts: the stored row, or 10 when it is outside 0 to 19. */
int JPG_SliderStart(DWORD optimumChoice);
/* The scan script the sheet shows: 1 to 3, anything else 1. */
int JPG_ScriptLevelStart(DWORD scriptLevel);

/* The pages of the sheet for a save type and whether the save is a lossless re-save. */
#define JPG_PAGE_OPTIMIZE 0x1
#define JPG_PAGE_JPEG     0x2
#define JPG_PAGE_PASSWORD 0x4
#define JPG_PAGE_COMMENT  0x8
int JPG_OptionPages(LONG type, BOOL resave);

/* Orientation codes: the rotation bits (1-2) set to `quarters`, the flip bit kept; the flip
   bit set, the rotation kept. */
DWORD JPG_WithRotation(DWORD orientation, int quarters);
DWORD JPG_WithFlip(DWORD orientation, BOOL flip);

/* Runs the sheet: 1 after OK (changed settings written, choices in the context), 0 after
   Cancel (status JPG_CANCELLED, nothing written). */
BOOL JPG_ShowOptions(JPG_CONTEXT *ctx);
/* Loads the stored settings into the context copies. */
void JPG_LoadSettings(JPG_CONTEXT *ctx);
/* Writes the context's BATCHSESSION to the store. */
void JPG_SaveBatchSession(JPG_CONTEXT *ctx);
/* Asks for the password of a protected file: the dialog result (IDOK = 1); on OK the typed
   text becomes the context's open password. */
INT_PTR JPG_AskPassword(JPG_CONTEXT *ctx);

/* The store's app and section names (from the string table) */
void JPG_SettingsNames(char *app, int appSize, char *section, int sectionSize);
/* Writes one setting as decimal text */
void JPG_WriteSetting(LPCSTR name, DWORD value);

#endif
