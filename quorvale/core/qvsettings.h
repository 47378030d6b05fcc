/* The program's settings record: 26 signed 32-bit values named by setting ids (the byte
   place of the value in the record). A process-wide value: the shell loads it from the
   registry section "Core" and changes it in the Settings dialog; every module reads it. */
#ifndef QVSETTINGS_H
#define QVSETTINGS_H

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

#endif

#endif
