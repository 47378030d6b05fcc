/* The settings record and its constant table of definitions. Loading, saving and the
   Settings dialog are the shell's (settings_io.cpp). */
#include "qvsettings.h"

// Row n must describe setting id 4 x n, because SET_ResetDefaults takes the default by row number
// and never looks at settingId. SET_metafile_size is 0x28 = 40, so it sits in row 10 with default
// 100. The string ids skip from 20770 to 20774 and cannot be computed from the row.
const SETTINGDEF SET_Defs[SET_COUNT + 1] = {
  {20761, 0, SET_tif_1_bit_compression, 1},
  {20762, 0, SET_tif_4_bit_compression, 1},
  {20763, 0, SET_tif_8_bit_compression, 1},
  {20764, 0, SET_tif_16_bit_compression, 1},
  {20765, 0, SET_tif_24_bit_compression, 1},
  {20766, 0, SET_save_dither, 0},
  {20767, 0, SET_save_colorcut, 0},
  {20768, 0, SET_save_warn_colorloss, 1},
  {20769, 0, SET_pal_fastmatch, 1},
  {20770, 0, SET_screen_bitmaps, 0},
  {20774, 0, SET_metafile_size, 100},
  {20775, 0, SET_fast_dither, 1},
  {20776, 0, SET_capture_key, 122},
  {20777, 0, SET_keep_undo, 1},
  {20778, 0, SET_status_wnd, 3},
  {20779, 0, SET_capture_mode, 514},
  {20780, 0, SET_load_proc, -1},
  {20781, 0, SET_save_proc, -1},
  {20782, 0, SET_startup, 0},
  {20783, 0, SET_color_match, 1},
  {20784, 0, SET_dither_type, 2},
  {20785, 0, SET_metafile_pal, 0},
  {20786, 0, SET_capture_key_alt, 0},
  {20787, 0, SET_capture_key_ctrl, 0},
  {20788, 0, SET_alpha_display, 3},
  {20789, 0, SET_want_thumbnail, 0},
  {0, 0, 0, 0},
};

static int s_values[SET_COUNT];
static int s_changed[SET_COUNT];
static bool s_initialised;

static void EnsureDefaults(void)
{
  if (!s_initialised)
    SET_ResetDefaults();
}

/* Setting ids come from inside the program only, but an id outside the record must never
   reach memory beyond it. */
static int Slot(DWORD id)
{
  // The last id, 0x64 = 100, gives slot 25; 0x68 would give 26 and is refused, and 0x02 fails the
  // remainder test.
  if (id % 4 != 0 || id / 4 >= SET_COUNT)
    return -1;
  return (int)(id / 4);
}

void SET_ResetDefaults(void)
{
  for (int i = 0; i < SET_COUNT; i++) {
    s_values[i] = SET_Defs[i].defaultValue;
    s_changed[i] = 0;
  }
  s_initialised = true;
}

void SET_GetValue(DWORD id, DWORD *out)
{
  EnsureDefaults();
  int s = Slot(id);
  // For an id outside the record *out stays untouched, which is why SET_Get starts from 0.
  if (s >= 0 && out)
    *out = (DWORD)s_values[s];
}

int SET_Get(DWORD id)
{
  DWORD v = 0;
  SET_GetValue(id, &v);
  return (int)v;
}

void SET_SetValue(DWORD id, int value)
{
  // Defaults must be in place before the store, or the first later read would overwrite the new
  // value with the default.
  EnsureDefaults();
  int s = Slot(id);
  if (s >= 0)
    s_values[s] = value;
}

void SET_MarkChanged(DWORD id, int flag)
{
  EnsureDefaults();
  int s = Slot(id);
  if (s >= 0)
    s_changed[s] = flag;
}

int SET_IsChanged(DWORD id)
{
  EnsureDefaults();
  int s = Slot(id);
  return s >= 0 ? s_changed[s] : 0;
}
