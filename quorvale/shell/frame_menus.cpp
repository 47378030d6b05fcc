/* The frame's menu enabling for the active image window, and the menu help. */
#include "qvglobals.h"
#include "frame.h"
#include "status.h"
#include "msg.h"
#include "batch.h"
#include "print.h"
#include "imagerec.h"
#include "edit.h"
#include <string.h>

// Sets the frame's menus to suit the active image window just before a popup opens, and shows help
// for the selected item. MAI_InitMenuPopup gathers the window, batch and print state into one
// MENUFACTS, finds which recorded popup is opening and hands both to MAI_ApplyMenuRule. The rules
// read window state from those facts alone, apart from the Edit popup, which EDT_InitMenu sets up
// first. The four handles must be set before a popup can be recognised; an unknown popup is left
// untouched.
HMENU hMenuFile, hMenuEdit, hMenuColors, hMenuWindow;

static void Enable(HMENU menu, UINT item, UINT by, bool on)
{
  EnableMenuItem(menu, item, by | (on ? MF_ENABLED : MF_GRAYED));
}

static void Check(HMENU menu, UINT item, UINT by, bool on)
{
  CheckMenuItem(menu, item, by | (on ? MF_CHECKED : MF_UNCHECKED));
}

static void ColorsRule(HMENU popup, const MENUFACTS *f)
{
  bool d = f->active && !f->media && f->hasDib;
  for (UINT pos = 0; pos <= 8; pos++)
    Enable(popup, pos, MF_BYPOSITION, d);
  if (!d)
    return;
  // Each depth's increase entries need a smaller depth and its reducing entries a larger one, so
  // the current depth offers neither. With b = 8, position 5 is checked, the 256 entries are all
  // grey, the mono and 16-colour reductions are on (8 >= 2, 8 >= 5), and so are the 16, 24 and 32
  // bit increases.
  int b = f->bits;
  Check(popup, QV_CMD_COLOR, MF_BYCOMMAND, f->color != 0);
  Check(popup, QV_CMD_GRAY, MF_BYCOMMAND, f->color == 0);
  Check(popup, 3, MF_BYPOSITION, b == 1);
  Enable(popup, QV_CMD_MONO_FLAT, MF_BYCOMMAND, b >= 2);
  Enable(popup, QV_CMD_MONO_FLATDITH, MF_BYCOMMAND, b >= 2);
  Check(popup, 4, MF_BYPOSITION, b == 4);
  Enable(popup, QV_CMD_16_INCREASE, MF_BYCOMMAND, b <= 3);
  for (UINT id = QV_CMD_16_FLAT; id <= QV_CMD_16_OPTDITH; id++)
    Enable(popup, id, MF_BYCOMMAND, b >= 5);
  Check(popup, 5, MF_BYPOSITION, b == 8);
  Enable(popup, QV_CMD_256_INCREASE, MF_BYCOMMAND, b <= 7);
  for (UINT id = QV_CMD_256_FLAT; id <= QV_CMD_256_OPTDITH; id++)
    Enable(popup, id, MF_BYCOMMAND, b >= 9);
  Check(popup, 6, MF_BYPOSITION, b == 16);
  Enable(popup, QV_CMD_16BIT_INCREASE, MF_BYCOMMAND, b <= 15);
  Enable(popup, QV_CMD_16BIT_FLAT, MF_BYCOMMAND, b >= 17);
  Enable(popup, QV_CMD_16BIT_FLATDITH, MF_BYCOMMAND, b >= 17);
  Check(popup, 7, MF_BYPOSITION, b == 24);
  Enable(popup, QV_CMD_24BIT_DECREASE, MF_BYCOMMAND, b >= 25);
  Enable(popup, QV_CMD_24BIT_INCREASE, MF_BYCOMMAND, b <= 23);
  Check(popup, 8, MF_BYPOSITION, b == 32);
  Enable(popup, QV_CMD_32BIT_OPAQUE, MF_BYCOMMAND, b <= 31);
  Enable(popup, QV_CMD_32BIT_TRANS, MF_BYCOMMAND, b <= 31);
}

void MAI_ApplyMenuRule(HMENU popup, int which, const MENUFACTS *f)
{
  bool image = f->active && !f->media;
  bool d = image && f->hasDib;
  switch (which) {
  case MAI_POPUP_EDIT:
    // This runs first, so that for a media window the two paste entries greyed below keep the last
    // word. With no active window the argument is also 0, but its result stands.
    EDT_InitMenu(popup, image ? 1 : 0);
    if (f->active && f->media) {
      Enable(popup, QV_CMD_PASTE, MF_BYCOMMAND, false);
      Enable(popup, QV_CMD_PASTEPAL, MF_BYCOMMAND, false);
    }
    break;
  case MAI_POPUP_FILE:
    Enable(popup, QV_CMD_CLOSE, MF_BYCOMMAND, f->active != 0);
    Enable(popup, QV_CMD_SAVE, MF_BYCOMMAND, d);
    Enable(popup, QV_CMD_IMAGEINFO, MF_BYCOMMAND, d);
    // A media window can be saved under a new name without holding an image, while plain Save
    // needs one.
    Enable(popup, QV_CMD_SAVEAS, MF_BYCOMMAND, (f->active && f->media) || d);
    /* one batch run and one print job at a time: each keeps its state for the whole run */
    Enable(popup, QV_CMD_BATCH, MF_BYCOMMAND, !f->batch);
    Enable(popup, QV_CMD_PRINT, MF_BYCOMMAND, d && !f->printing);
    Enable(popup, QV_CMD_PRINTSETUP, MF_BYCOMMAND, !f->printing);
    break;
  case MAI_POPUP_COLORS:
    ColorsRule(popup, f);
    break;
  case MAI_POPUP_WINDOW:
    Enable(popup, QV_CMD_TILE, MF_BYCOMMAND, true);
    Enable(popup, QV_CMD_CASCADE, MF_BYCOMMAND, true);
    Enable(popup, QV_CMD_ARRANGE, MF_BYCOMMAND, true);
    Enable(popup, QV_CMD_CLOSEALL, MF_BYCOMMAND, true);
    break;
  }
}

static bool IsMedia(HWND w)
{
  return IMW_TestFlag(w, IMF_MOVIE | IMF_SOUND | IMF_MUSIC) != 0;
}

void MAI_InitMenuPopup(HMENU popup)
{
  MENUFACTS f;
  // With no live active window the facts stay zero, which greys the entries that need an image.
  memset(&f, 0, sizeof(f));
  HWND a = hwndActiveImage;
  if (a && IsWindow(a)) {
    f.active = 1;
    f.media = IsMedia(a);
    f.hasDib = IMW_GetHDib(a) != NULL;
    f.color = IMW_TestFlag(a, IMF_COLOR);
    f.bits = (int)IMW_GetField(a, IMW_BITCOUNT);
  }
  // These two don't depend on a window, so they are read even when none is active.
  f.batch = BAT_IsRunning();
  f.printing = PRI_IsPrinting();
  int which = -1;
  if (popup == hMenuEdit)
    which = MAI_POPUP_EDIT;
  else if (popup == hMenuFile)
    which = MAI_POPUP_FILE;
  else if (popup == hMenuColors)
    which = MAI_POPUP_COLORS;
  else if (popup == hMenuWindow)
    which = MAI_POPUP_WINDOW;
  if (which >= 0)
    MAI_ApplyMenuRule(popup, which, &f);
}

void MAI_MenuSelect(HWND, HMENU, UINT item, HMENU popup, int flags)
{
  // Windows reports a closed menu with all flag bits set; the caller must pass that 16-bit value
  // sign-extended for it to equal -1.
  if (flags == -1) {
    STA_ShowMemory();
    return;
  }
  if (item != 0)
    STA_CommandHelp(item);
  // Popup help comes after item help, so its call is the later one when both are given.
  if (popup)
    STA_PopupHelp(popup);
}
