/* Loading and saving the settings record through the registry section "Core", the Settings
   dialog, and the two start-up tasks that depend on the settings: the file-type associations
   and the current load and save types. */
#include "qvglobals.h"
#include "settings.h"
#include "status.h"
#include "frame.h"
#include "fmt.h"
#include "zrkcommon.h"
#include <stdio.h>
#include <string.h>

/* The class identifier under which the program registers itself as an image opener */
#define SET_CLASS_ID "{7C3F5A21-94D6-4B8E-A0F2-3D1B6E58C947}"

static char s_programFolder[256];
static char s_programFile[256];
static bool s_locationKnown;

static void LoadText(UINT id, char *buf, int size)
{
  if (LoadStringA(hInst, id, buf, size) <= 0)
    buf[0] = 0;
}

static void VersionText(char *out, size_t size)
{
  /* "%u.%0.2u" of 3 and 50 */
  snprintf(out, size, "%u.%.2u", 3u, 50u);
}

static void SectionName(char *out)
{
  LoadText(IDS_SET_SECTION, out, 16);
}

const char *SET_GetProgramFile(void)
{
  if (!s_locationKnown && !s_programFile[0])
    LoadText(IDS_SET_PROGRAM_FILE, s_programFile, sizeof(s_programFile));
  return s_programFile;
}

void SET_ProgramPath(char *out, int size)
{
  const char *file = SET_GetProgramFile();
  if (s_programFolder[0])
    snprintf(out, size, "%s\\%s", s_programFolder, file);
  else
    snprintf(out, size, "%s", file);
}

/* Splits the program file's full path at its last backslash. */
static void FindProgramLocation(void)
{
  char path[256];
  DWORD n = GetModuleFileNameA(NULL, path, 255);
  if (n == 0 || n >= 255)
    return;
  path[n] = 0;
  char *slash = strrchr(path, '\\');
  if (slash) {
    *slash = 0;
    lstrcpynA(s_programFolder, path, sizeof(s_programFolder));
    lstrcpynA(s_programFile, slash + 1, sizeof(s_programFile));
  } else {
    s_programFolder[0] = 0;
    lstrcpynA(s_programFile, path, sizeof(s_programFile));
  }
  s_locationKnown = true;
}

/* The display bridge keeps the dither flag and the alpha mode for every later drawing. */
static void HandDisplaySettings(void)
{
  ZRK_DIB_FastPalDibBlt(NULL, NULL, NULL, SET_Get(SET_color_match), SET_Get(SET_alpha_display));
}

void SET_Load(void)
{
  char section[16], version[16];
  SectionName(section);
  VersionText(version, sizeof(version));
  for (int i = 0; SET_Defs[i].stringId; i++) {
    const SETTINGDEF &d = SET_Defs[i];
    SET_MarkChanged(d.settingId, 0);
    if (d.kind != 0)
      continue;
    /* a fresh name for every call: the store rewrites the name it is given */
    char name[32];
    LoadText(d.stringId, name, sizeof(name));
    int value = d.defaultValue;
    HKEY key = ZRK_REG_OpenSettings(QV_PRODUCT_NAME, version, section);
    if (key) {
      ZRK_REG_GetValueInt(key, name, &value);
      ZRK_REG_CloseSettings(key);
    }
    SET_SetValue(d.settingId, value);
  }
  FindProgramLocation();
  HandDisplaySettings();
  STA_SetMode(SET_Get(SET_status_wnd));
  /* LZW is not written: a stored LZW becomes PackBits */
  static const DWORD tiff[] = {SET_tif_1_bit_compression, SET_tif_4_bit_compression,
                               SET_tif_8_bit_compression, SET_tif_16_bit_compression,
                               SET_tif_24_bit_compression};
  for (DWORD id : tiff)
    if (SET_Get(id) == 0)
      SET_SetValue(id, 1);
}

void SET_Save(void)
{
  char section[16], version[16];
  SectionName(section);
  VersionText(version, sizeof(version));
  for (int i = 0; SET_Defs[i].stringId; i++) {
    const SETTINGDEF &d = SET_Defs[i];
    if (d.kind != 0 || !SET_IsChanged(d.settingId))
      continue;
    char text[16];
    snprintf(text, sizeof(text), "%d", SET_Get(d.settingId));
    char name[32];
    LoadText(d.stringId, name, sizeof(name));
    LONG result = -1;
    HKEY key = ZRK_REG_OpenSettings(QV_PRODUCT_NAME, version, section);
    if (key) {
      result = ZRK_REG_SetValueString(key, name, text, (DWORD)strlen(text));
      ZRK_REG_CloseSettings(key);
    }
    /* a value that could not be written stays marked, so a later save tries again */
    SET_MarkChanged(d.settingId, result == 0 ? 0 : 1);
  }
}

/* ---- the Settings dialog ---- */

static void FillList(HWND dialog, int list, UINT firstString, int count)
{
  SendDlgItemMessageA(dialog, list, CB_RESETCONTENT, 0, 0);
  for (int i = 0; i < count; i++) {
    char text[256];
    LoadText(firstString + i, text, sizeof(text));
    SendDlgItemMessageA(dialog, list, CB_ADDSTRING, 0, (LPARAM)text);
  }
}

static void AddEntry(HWND dialog, int list, UINT stringId)
{
  char text[256];
  LoadText(stringId, text, sizeof(text));
  SendDlgItemMessageA(dialog, list, CB_ADDSTRING, 0, (LPARAM)text);
}

/* Selects entry `index`; an index that the list does not hold leaves it without selection. */
static void SelectEntry(HWND dialog, int list, int index)
{
  int count = (int)SendDlgItemMessageA(dialog, list, CB_GETCOUNT, 0, 0);
  SendDlgItemMessageA(dialog, list, CB_SETCURSEL, (index >= 0 && index < count) ? index : -1, 0);
}

/* The selected entry, or -1 when the list has no selection */
static int SelectedEntry(HWND dialog, int list)
{
  LRESULT sel = SendDlgItemMessageA(dialog, list, CB_GETCURSEL, 0, 0);
  return sel == CB_ERR ? -1 : (int)sel;
}

static void CompressionName(int index, char *out, int size)
{
  out[0] = 0;
  if (index >= 0 && index <= 4)
    LoadText(IDS_SET_TIFF_FIRST + index, out, size);
}

static bool EntryText(HWND dialog, int list, int entry, char *out, int size)
{
  LRESULT len = SendDlgItemMessageA(dialog, list, CB_GETLBTEXTLEN, entry, 0);
  if (len == CB_ERR || len >= size)
    return false;
  return SendDlgItemMessageA(dialog, list, CB_GETLBTEXT, entry, (LPARAM)out) != CB_ERR;
}

void SET_SelectCompression(HWND dialog, int list, int index)
{
  if (index == 0)
    index = 1;
  char name[64];
  CompressionName(index, name, sizeof(name));
  int count = (int)SendDlgItemMessageA(dialog, list, CB_GETCOUNT, 0, 0);
  int found = -1;
  for (int i = 0; name[0] && i < count && found < 0; i++) {
    char text[64];
    if (EntryText(dialog, list, i, text, sizeof(text)) && strcmp(text, name) == 0)
      found = i;
  }
  SendDlgItemMessageA(dialog, list, CB_SETCURSEL, found, 0);
}

int SET_ReadCompression(HWND dialog, int list)
{
  int sel = SelectedEntry(dialog, list);
  char text[64];
  if (sel < 0 || !EntryText(dialog, list, sel, text, sizeof(text)))
    return -1;
  for (int i = 0; i <= 4; i++) {
    char name[64];
    CompressionName(i, name, sizeof(name));
    if (strcmp(text, name) == 0)
      return i;
  }
  return -1;
}

static void SetCheck(HWND dialog, int id, int on)
{
  CheckDlgButton(dialog, id, on ? BST_CHECKED : BST_UNCHECKED);
}

static int GetCheck(HWND dialog, int id)
{
  return IsDlgButtonChecked(dialog, id) == BST_CHECKED ? 1 : 0;
}

static const int s_tiffLists[5] = {IDC_SET_TIF1, IDC_SET_TIF4, IDC_SET_TIF8, IDC_SET_TIF16,
                                   IDC_SET_TIF24};
static const DWORD s_tiffSettings[5] = {SET_tif_1_bit_compression, SET_tif_4_bit_compression,
                                        SET_tif_8_bit_compression, SET_tif_16_bit_compression,
                                        SET_tif_24_bit_compression};

static void SET_InitDialog(HWND dialog)
{
  SetCheck(dialog, IDC_SET_THUMB, SET_Get(SET_want_thumbnail));
  /* the monochrome list offers Group4 and PackBits, the others PackBits alone */
  for (int i = 0; i < 5; i++) {
    SendDlgItemMessageA(dialog, s_tiffLists[i], CB_RESETCONTENT, 0, 0);
    if (i == 0)
      AddEntry(dialog, s_tiffLists[i], IDS_SET_TIFF_FIRST + 4);
    AddEntry(dialog, s_tiffLists[i], IDS_SET_TIFF_FIRST + 1);
  }
  for (int i = 0; i < 5; i++)
    SET_SelectCompression(dialog, s_tiffLists[i], SET_Get(s_tiffSettings[i]));
  SetCheck(dialog, IDC_SET_DITHER, SET_Get(SET_save_dither));
  CheckRadioButton(dialog, IDC_SET_FLATCUT, IDC_SET_OPTCUT,
                   SET_Get(SET_save_colorcut) == 0 ? IDC_SET_FLATCUT : IDC_SET_OPTCUT);
  SetCheck(dialog, IDC_SET_WARNLOSS, SET_Get(SET_save_warn_colorloss));
  FillList(dialog, IDC_SET_COLOR, IDS_SET_COLOR_FIRST, 2);
  SelectEntry(dialog, IDC_SET_COLOR, SET_Get(SET_color_match));
  FillList(dialog, IDC_SET_DITHERTYPE, IDS_SET_DITHER_FIRST, 8);
  SelectEntry(dialog, IDC_SET_DITHERTYPE, SET_Get(SET_dither_type));
  SetCheck(dialog, IDC_SET_KEEPUNDO, SET_Get(SET_keep_undo));
  FillList(dialog, IDC_SET_SCREENBMP, IDS_SET_SCREENBMP_FIRST, 3);
  FillList(dialog, IDC_SET_STATUS, IDS_SET_STATUS_FIRST, 4);
  FillList(dialog, IDC_SET_STARTUP, IDS_SET_STARTUP_FIRST, 3);
  FillList(dialog, IDC_SET_ALPHA, IDS_SET_ALPHA_FIRST, 4);
  SelectEntry(dialog, IDC_SET_SCREENBMP, SET_Get(SET_screen_bitmaps));
  SelectEntry(dialog, IDC_SET_STATUS, SET_Get(SET_status_wnd));
  SelectEntry(dialog, IDC_SET_STARTUP, SET_Get(SET_startup));
  SelectEntry(dialog, IDC_SET_ALPHA, SET_Get(SET_alpha_display));
}

/* Stores a value read from the dialog; the changed flag says whether it differs. A list
   without selection (its stored value was not among its entries) keeps the value. Returns
   whether the value changed. */
static bool Apply(DWORD id, int value)
{
  int current = SET_Get(id);
  if (value < 0)
    value = current;
  bool changed = value != current;
  SET_MarkChanged(id, changed ? 1 : 0);
  SET_SetValue(id, value);
  return changed;
}

static void SET_ApplyDialog(HWND dialog)
{
  Apply(SET_want_thumbnail, GetCheck(dialog, IDC_SET_THUMB));
  for (int i = 0; i < 5; i++)
    Apply(s_tiffSettings[i], SET_ReadCompression(dialog, s_tiffLists[i]));
  Apply(SET_save_dither, GetCheck(dialog, IDC_SET_DITHER));
  Apply(SET_save_colorcut, GetCheck(dialog, IDC_SET_FLATCUT) ? 0 : 1);
  Apply(SET_save_warn_colorloss, GetCheck(dialog, IDC_SET_WARNLOSS));
  if (Apply(SET_color_match, SelectedEntry(dialog, IDC_SET_COLOR)) && hwndMDIClient) {
    /* open images are redrawn with the new matching at once */
    for (HWND c = GetWindow(hwndMDIClient, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
      if (!IsIconic(c))
        InvalidateRect(c, NULL, TRUE);
  }
  Apply(SET_dither_type, SelectedEntry(dialog, IDC_SET_DITHERTYPE));
  Apply(SET_keep_undo, GetCheck(dialog, IDC_SET_KEEPUNDO));
  Apply(SET_screen_bitmaps, SelectedEntry(dialog, IDC_SET_SCREENBMP));
  if (Apply(SET_status_wnd, SelectedEntry(dialog, IDC_SET_STATUS)))
    STA_SetMode(SET_Get(SET_status_wnd));
  Apply(SET_startup, SelectedEntry(dialog, IDC_SET_STARTUP));
  Apply(SET_alpha_display, SelectedEntry(dialog, IDC_SET_ALPHA));
}

static void SET_DialogCommand(HWND dialog, int id)
{
  switch (id) {
  case IDC_SET_FLATCUT:
  case IDC_SET_OPTCUT:
    CheckRadioButton(dialog, IDC_SET_FLATCUT, IDC_SET_OPTCUT, id);
    break;
  case IDC_SET_DITHER:
  case IDC_SET_WARNLOSS:
  case IDC_SET_KEEPUNDO:
  case IDC_SET_THUMB:
    SetCheck(dialog, id, !GetCheck(dialog, id));
    break;
  case IDC_SET_THUMBSETTINGS:
    /* the image-operations plug-in, through the host library, opens its scale settings */
    SendMessageA(hwndFrame, WM_COMMAND, QV_CMD_SCALE_DEFAULTS, 0);
    break;
  case IDOK:
    SET_ApplyDialog(dialog);
    EndDialog(dialog, 1);
    break;
  case IDCANCEL:
    EndDialog(dialog, 0);
    break;
  default:
    break;
  }
}

INT_PTR CALLBACK SET_SettingsProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM)
{
  switch (msg) {
  case WM_INITDIALOG:
    SET_InitDialog(dialog);
    return TRUE;
  case WM_COMMAND:
    SET_DialogCommand(dialog, LOWORD(wParam));
    return FALSE;
  default:
    return FALSE;
  }
}

void SET_SettingsCommand(HWND owner)
{
  INT_PTR result = DialogBoxParamA(hInst, MAKEINTRESOURCEA(IDD_SETTINGS), owner,
                                   SET_SettingsProc, 0);
  ZRKC_UTI_StartWait();
  if (result == 1) {
    HandDisplaySettings();
    SET_Save();
  }
}

/* ---- start-up tasks ---- */

void SET_RegisterAssociations(void)
{
  char path[600];
  SET_ProgramPath(path, sizeof(path));
  HKEY root = NULL;
  if (!ZRK_REG_OpenImageExt(&root, QV_PRODUCT_NAME, path, SET_CLASS_ID, 1))
    return;
  int last = FMT_GetLastIndex();
  for (int i = 0; i <= last; i++) {
    if (!FMT_HasLoader(i) || FMT_IsLoaderUnavailable(i) || i == FMT_TypeIndexAuto)
      continue;
    char ext[16];
    memset(ext, 0, sizeof(ext));
    FMT_GetExtension(i, ext);
    CharLowerA(ext);
    ZRK_REG_SetImageExt(root, ext, QV_PRODUCT_NAME);
  }
  ZRK_REG_CloseExtensions(root);
}

/* A stored type index that no longer names a usable type falls back to the DIB type. */
static int UsableType(int stored, BOOL (*usable)(int))
{
  if (stored < 0 || stored > FMT_GetLastIndex() || !usable(stored))
    return FMT_TypeIndexDIB;
  return stored;
}

void SET_RestoreCurrentTypes(void)
{
  FMT_SetLoadType(UsableType(SET_Get(SET_load_proc), FMT_HasLoader));
  FMT_SetSaveType(hwndFrame, UsableType(SET_Get(SET_save_proc), FMT_HasSaver));
}
