/* The Frame/Caption command and its dialogs: margins filled or outlined, the final size, the
   three colours, and a caption with its font, alignment and options, with a small preview.
   The frame record lasts for the process; style, chosen colour and alignment are stored. */
#include "imgshell.h"
#include "imgutil.h"
#include "imgdlg.h"
#include "imgres.h"
#include "frame.h"
#include <commdlg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// Lets the user set up a frame and caption in a modal dialog, then hands the result to
// IMG_FrameDIB and installs the image it returns. FRM_FrameImage first puts the image's facts in
// the statics, because the dialog handlers and the preview read them from there. The handlers edit
// frmInfo directly as fields change, so Cancel does not undo margins, colours or style; only the
// caption waits for OK. Size and margin fields rewrite each other under s_guard, which stops the
// updates from looping. The preview is drawn by a window procedure hooked into a static control,
// which must be unhooked before the dialog ends.
FRAMEINFO frmInfo = {
  0, 0, 0, 0, 0, 0, NULL, FRM_ALIGN_TOP | FRM_ALIGN_LEFT, FRM_COLOR_FILL, FRM_STYLE_FILLED,
  {{0, 128, 128, 128}, {0, 160, 160, 160}, {0, 192, 192, 192}},
  {16, 0, 0, 0, 500, 0, 0, 0, 0, 0, 0, 0, 0, "Helv"},
};

/* The caption options; not stored */
static BOOL s_invert = 0, s_alpha = 0, s_colour = 1;

/* The image of the command */
static HDIB s_dib;
// Set by FRM_FrameImage before the dialog opens and read by its handlers. Nothing here frees the
// image or the palette.
static HPALETTE s_palette;
static DWORD s_width, s_height, s_colors;
static BOOL s_is32;
// TRUE while the code itself writes a number field, so that OnCommand ignores the EN_CHANGE this
// causes.
static BOOL s_guard;
// The preview static's own window procedure while the hook is in place, NULL otherwise.
static WNDPROC s_staticProc;

// Runs the whole command for one window. An image with no header, or with a zero or negative width
// or height, is refused before the dialog opens, so the handlers can rely on positive sizes.
void FRM_FrameImage(HWND window)
{
  s_dib = QV_GetHDib(window);
  s_palette = QV_GetHPalette(window);
  BITMAPINFOHEADER bi;
  if (!s_dib || !IMG_DibHeader(s_dib, &bi) || bi.biWidth <= 0 || bi.biHeight <= 0) {
    IMG_Message(IDS_FRM_NOIMAGE);
    return;
  }
  s_width = (DWORD)bi.biWidth;
  s_height = (DWORD)bi.biHeight;
  s_colors = bi.biClrUsed;
  s_is32 = bi.biBitCount == 32;
  // Only OnOk ends the dialog with 1. With no margins and no caption the result would equal the
  // source, so nothing is built or installed.
  if (IMG_Dialog(DLG_FRAME, QV_GetOwnerWindow(window), FrameProc) == 1 &&
      (frmInfo.hTotal || frmInfo.vTotal || frmInfo.caption)) {
    IMG_BeginWait();
    IMG_Install(window, IMG_FrameDIB(s_dib, &frmInfo, (WORD)s_invert, (WORD)s_alpha,
                                     (WORD)s_colour, 1),
                bi.biBitCount);
    IMG_EndWait();
  }
  // The caption belongs to this run only, while margins, colours and font stay in frmInfo for the
  // next one. Clearing the pointer keeps the next run from using or freeing a released block.
  free(frmInfo.caption);
  frmInfo.caption = NULL;
}

/* ---- the dialog ---- */

static FRAMECOLOR &Chosen(void) { return frmInfo.colors[frmInfo.chosen <= FRM_COLOR_TEXT ? frmInfo.chosen : 0]; }

static void ShowChosen(HWND dialog)
{
  const FRAMECOLOR &c = Chosen();
  STA_SetColor(GetDlgItem(dialog, IDC_FRM_SWATCH), c.red, c.green, c.blue);
}

static void Repaint(HWND dialog) { InvalidateRect(GetDlgItem(dialog, IDC_FRM_PREVIEW), NULL, TRUE); }

// Writes a number without setting off the field's own handler. The edit control sends EN_CHANGE
// during the SetDlgItemInt call, so raising the flag around that call is enough. Calls must not be
// nested, since the flag is simply cleared at the end.
static void SetGuarded(HWND dialog, int id, UINT v)
{
  s_guard = TRUE;
  SetDlgItemInt(dialog, id, v, FALSE);
  s_guard = FALSE;
}

/* A size or margin field read as a number (FRM_FieldValue) */
static DWORD FieldValue(HWND dialog, int id)
{
  char text[64];
  GetDlgItemTextA(dialog, id, text, sizeof(text));
  return FRM_FieldValue(text);
}

/* A field being typed in shows the value taken instead of the one typed; the caret stays */
static void ShowTaken(HWND dialog, int id, UINT v)
{
  DWORD start = 0, end = 0;
  // The selection is read first because replacing the text resets it; without this the caret would
  // jump while the user types.
  SendDlgItemMessageA(dialog, id, EM_GETSEL, (WPARAM)&start, (LPARAM)&end);
  SetGuarded(dialog, id, v);
  SendDlgItemMessageA(dialog, id, EM_SETSEL, start, end);
}

/* A size field: the total above the image's size, split between the two margins; a total
   past 65535 is held there and the field shows the size it gives */
static void OnSizeField(HWND dialog, int id)
{
  BOOL across = id == IDC_WIDTH;
  DWORD size = across ? s_width : s_height, value = FieldValue(dialog, id);
  WORD *total = across ? &frmInfo.hTotal : &frmInfo.vTotal;
  WORD *first = across ? &frmInfo.left : &frmInfo.top;
  WORD *second = across ? &frmInfo.right : &frmInfo.bottom;
  // For an image 100 wide, typing 151 gives a total of 51, with left 25 and right 26. A value
  // below the image's size gives zero margins and is left in the field, since it may be a number
  // half typed; OnOk refuses it if it stays.
  FRM_SplitTotal(value, size, total, first, second);
  // True only when the total was cut: with size 100, typing 70000 asks for 69900, the total is
  // held at 65535 and the field then shows 65635.
  if (value > size && value - size > *total)
    ShowTaken(dialog, id, size + *total);
  SetGuarded(dialog, across ? IDC_LEFT : IDC_TOP, *first);
  SetGuarded(dialog, across ? IDC_RIGHT : IDC_BOTTOM, *second);
}

/* A margin field: held so that it and the opposite margin fit 16 bits together; the total
   and the size field follow */
static void OnMarginField(HWND dialog, int id)
{
  BOOL across = id == IDC_LEFT || id == IDC_RIGHT;
  WORD *mine = id == IDC_TOP ? &frmInfo.top : id == IDC_BOTTOM ? &frmInfo.bottom
             : id == IDC_LEFT ? &frmInfo.left : &frmInfo.right;
  WORD opposite = id == IDC_TOP ? frmInfo.bottom : id == IDC_BOTTOM ? frmInfo.top
                : id == IDC_LEFT ? frmInfo.right : frmInfo.left;
  DWORD value = FieldValue(dialog, id);
  *mine = FRM_HoldMargin(value, opposite);
  // With an opposite margin of 60000, typing 9999 takes 5535 and the field is corrected to that.
  if (*mine != value)
    ShowTaken(dialog, id, *mine);
  // The sum cannot wrap, because FRM_HoldMargin has kept it at 65535 or less. IMG_FrameDIB
  // compares the margins with the totals, so both must change together.
  WORD total = (WORD)(*mine + opposite);
  if (across) {
    frmInfo.hTotal = total;
    SetGuarded(dialog, IDC_WIDTH, s_width + total);
  } else {
    frmInfo.vTotal = total;
    SetGuarded(dialog, IDC_HEIGHT, s_height + total);
  }
}

static void AddEntry(HWND dialog, int id, UINT stringId)
{
  char text[64];
  SendDlgItemMessageA(dialog, id, CB_ADDSTRING, 0, (LPARAM)IMG_String(stringId, text, sizeof(text)));
}

static void Check(HWND dialog, int id, BOOL on)
{
  CheckDlgButton(dialog, id, on ? BST_CHECKED : BST_UNCHECKED);
}

// Matches the name exactly, case included; an unknown name keeps the current character set.
static BYTE CharsetOf(LPCSTR name, BYTE current)
{
  static const struct { const char *name; BYTE set; } kSets[] = {
    {"ANSI", ANSI_CHARSET}, {"SYMBOL", SYMBOL_CHARSET}, {"SHIFTJIS", SHIFTJIS_CHARSET},
    {"OEM", OEM_CHARSET},
  };
  for (const auto &k : kSets)
    if (strcmp(name, k.name) == 0)
      return k.set;
  return current;
}

static void InitDialog(HWND dialog)
{
  SetWindowLongPtrA(dialog, GWLP_USERDATA, DLG_FRAME);
  // From here the preview's messages go to FRM_StaticHookProc, and the former procedure is kept
  // for forwarding and for Unhook.
  s_staticProc = (WNDPROC)SetWindowLongPtrA(GetDlgItem(dialog, IDC_FRM_PREVIEW), GWLP_WNDPROC,
                                            (LONG_PTR)FRM_StaticHookProc);
  AddEntry(dialog, IDC_FRM_STYLE, IDS_FRM_FILLED);
  AddEntry(dialog, IDC_FRM_STYLE, IDS_FRM_OUTLINE);
  SendDlgItemMessageA(dialog, IDC_FRM_STYLE, CB_SETCURSEL, frmInfo.style, 0);
  SetGuarded(dialog, IDC_WIDTH, s_width + frmInfo.hTotal);
  SetGuarded(dialog, IDC_HEIGHT, s_height + frmInfo.vTotal);
  AddEntry(dialog, IDC_FRM_COLORS, IDS_FRM_FILLCOLOR);
  AddEntry(dialog, IDC_FRM_COLORS, IDS_FRM_LINECOLOR);
  AddEntry(dialog, IDC_FRM_COLORS, IDS_FRM_TEXTCOLOR);
  SendDlgItemMessageA(dialog, IDC_FRM_COLORS, CB_SETCURSEL, frmInfo.chosen, 0);
  // The record outlives the image it was set up for. An index outside this image's colour table
  // falls back to 0, and the red, green and blue values are reloaded so that the swatch and
  // preview show what the index means here.
  if (s_colors) {
    for (FRAMECOLOR &c : frmInfo.colors) {
      if (c.index < 0 || (DWORD)c.index >= s_colors)
        c.index = 0;
      IMG_TableColour(s_dib, (DWORD)c.index, &c.red, &c.green, &c.blue);
    }
  }
  ShowChosen(dialog);
  SetGuarded(dialog, IDC_TOP, frmInfo.top);
  SetGuarded(dialog, IDC_BOTTOM, frmInfo.bottom);
  SetGuarded(dialog, IDC_LEFT, frmInfo.left);
  SetGuarded(dialog, IDC_RIGHT, frmInfo.right);
  char text[64];
  IMG_String(IDS_FRM_FACE, text, sizeof(text));
  // Face and character set come from the string resources each time the dialog opens, replacing
  // those chosen earlier; the font's other fields, such as height and weight, are kept.
  lstrcpynA(frmInfo.font.lfFaceName, text, LF_FACESIZE);
  IMG_String(IDS_FRM_CHARSET, text, sizeof(text));
  frmInfo.font.lfCharSet = CharsetOf(text, frmInfo.font.lfCharSet);
  Check(dialog, IDC_FRM_INVERT, s_invert);
  EnableWindow(GetDlgItem(dialog, IDC_FRM_ALPHA), s_is32);
  EnableWindow(GetDlgItem(dialog, IDC_FRM_COLORCH), s_is32);
  Check(dialog, IDC_FRM_ALPHA, s_is32 ? s_alpha : FALSE);
  Check(dialog, IDC_FRM_COLORCH, s_is32 ? s_colour : TRUE);
}

static void Unhook(HWND dialog)
{
  if (s_staticProc)
    SetWindowLongPtrA(GetDlgItem(dialog, IDC_FRM_PREVIEW), GWLP_WNDPROC, (LONG_PTR)s_staticProc);
  s_staticProc = NULL;
}

static void OnOk(HWND dialog)
{
  HWND edit = GetDlgItem(dialog, IDC_FRM_CAPTION);
  int length = GetWindowTextLengthA(edit);
  // The limit matches the 256-byte buffer in OnCaptionChange, terminator included. The dialog
  // stays open so the text can be shortened.
  if (length > 255) {
    IMG_Message(IDS_FRM_LONGTEXT);
    return;
  }
  // The size fields are read again because OnSizeField accepts a value below the image's size
  // while it is typed. The focus goes to the field at fault.
  if (FieldValue(dialog, IDC_WIDTH) < s_width) {
    SetFocus(GetDlgItem(dialog, IDC_WIDTH));
    IMG_Message(IDS_FRM_NARROW);
    return;
  }
  if (FieldValue(dialog, IDC_HEIGHT) < s_height) {
    SetFocus(GetDlgItem(dialog, IDC_HEIGHT));
    IMG_Message(IDS_FRM_LOW);
    return;
  }
  /* the caption is taken only once the dialog can end */
  free(frmInfo.caption);
  frmInfo.caption = NULL;
  if (length > 0) {
    // If memory runs out or no text is copied, the caption stays NULL and the command goes on
    // without one.
    frmInfo.caption = (char *)malloc((size_t)length + 1);
    if (frmInfo.caption && !GetWindowTextA(edit, frmInfo.caption, length + 1)) {
      free(frmInfo.caption);
      frmInfo.caption = NULL;
    }
  }
  // The static gets its own procedure back while the window still exists; IDCANCEL does the same.
  Unhook(dialog);
  EndDialog(dialog, 1);
}

/* The caption's group shows the size of the text in the caption font */
static void OnCaptionChange(HWND dialog)
{
  char text[256], title[320], word[64];
  GetDlgItemTextA(dialog, IDC_FRM_CAPTION, text, sizeof(text));
  IMG_String(IDS_FRM_CAPTIONGRP, word, sizeof(word));
  // The word is first written with trailing blanks, to cover a longer title left from before, and
  // then the final title is set.
  snprintf(title, sizeof(title), "%s                    ", word);
  SetDlgItemTextA(dialog, IDC_FRM_GROUP, title);
  if (!text[0]) {
    SetDlgItemTextA(dialog, IDC_FRM_GROUP, word);
    return;
  }
  HDC screen = GetDC(NULL);
  HFONT font = CreateFontIndirectA(&frmInfo.font);
  HGDIOBJ old = SelectObject(screen, font);
  SIZE size = {0, 0};
  // CaptionShape measures the text the same way, on the screen in this font, so the numbers shown
  // are the ones FRM_CaptionOrigin aligns by.
  GetTextExtentPoint32A(screen, text, (int)strlen(text), &size);
  SelectObject(screen, old);
  DeleteObject(font);
  ReleaseDC(NULL, screen);
  snprintf(title, sizeof(title), "%s (%d, %d)", word, (int)size.cx, (int)size.cy);
  SetDlgItemTextA(dialog, IDC_FRM_GROUP, title);
}

static BOOL OnCommand(HWND dialog, WORD id, WORD code)
{
  switch (id) {
  case IDOK:
    OnOk(dialog);
    return 1;
  case IDCANCEL:
    Unhook(dialog);
    EndDialog(dialog, 0);
    return 1;
  case IDC_WIDTH:
  case IDC_HEIGHT:
  case IDC_TOP:
  case IDC_BOTTOM:
  case IDC_LEFT:
  case IDC_RIGHT:
    if (code == EN_KILLFOCUS) {
      // A field left empty already counts as 0, so the 0 is written out when the focus leaves it.
      if (GetWindowTextLengthA(GetDlgItem(dialog, id)) == 0)
        SetDlgItemInt(dialog, id, 0, FALSE);
      return 0;
    }
    if (code != EN_CHANGE || s_guard)
      return 0;
    if (id == IDC_WIDTH || id == IDC_HEIGHT)
      OnSizeField(dialog, id);
    else
      OnMarginField(dialog, id);
    Repaint(dialog);
    return 1;
  case IDC_RESET:
    // These writes are deliberately not guarded: each one runs the field's handler, which brings
    // the totals and margins in frmInfo back to zero along with the text.
    SetDlgItemInt(dialog, IDC_WIDTH, s_width, FALSE);
    SetDlgItemInt(dialog, IDC_HEIGHT, s_height, FALSE);
    SetDlgItemInt(dialog, IDC_TOP, 0, FALSE);
    SetDlgItemInt(dialog, IDC_BOTTOM, 0, FALSE);
    SetDlgItemInt(dialog, IDC_LEFT, 0, FALSE);
    SetDlgItemInt(dialog, IDC_RIGHT, 0, FALSE);
    return 1;
  case IDC_FRM_STYLE:
    if (code == CBN_SELCHANGE) {
      LRESULT sel = SendDlgItemMessageA(dialog, id, CB_GETCURSEL, 0, 0);
      if (sel != CB_ERR)
        frmInfo.style = (WORD)sel;
    }
    return 1;
  case IDC_FRM_COLORS:
    if (code == CBN_SELCHANGE) {
      LRESULT sel = SendDlgItemMessageA(dialog, id, CB_GETCURSEL, 0, 0);
      // The upper bound keeps frmInfo.chosen a valid index into the three colours.
      if (sel != CB_ERR && sel <= FRM_COLOR_TEXT) {
        frmInfo.chosen = (WORD)sel;
        ShowChosen(dialog);
      }
    }
    return 1;
  case IDC_FRM_COLOR: {
    FRAMECOLOR &c = Chosen();
    // Going through WORD stops sign extension: an index stored as -1 becomes 65535, not
    // 0xFFFFFFFF.
    DWORD index = (DWORD)(WORD)c.index;
    if (COL_ChooseColor(dialog, s_dib, s_palette, &index, &c.red, &c.green, &c.blue)) {
      c.index = (short)index;
      ShowChosen(dialog);
      Repaint(dialog);
    }
    return 1;
  }
  case IDC_FRM_CAPTION:
    if (code == EN_CHANGE) {
      OnCaptionChange(dialog);
      return GetWindowTextLengthA(GetDlgItem(dialog, id)) ? 1 : 0;
    }
    return 1;
  case IDC_FRM_FONT:
    FRA_ChooseFont(dialog, &frmInfo.font);
    return 1;
  case IDC_FRM_ALIGN:
    FRA_ChooseAlign(dialog, &frmInfo.alignment);
    return 1;
  case IDC_FRM_INVERT:
    s_invert = !s_invert;
    Check(dialog, id, s_invert);
    return 1;
  case IDC_FRM_ALPHA:
    s_alpha = !s_alpha;
    Check(dialog, id, s_alpha);
    return 1;
  case IDC_FRM_COLORCH:
    s_colour = !s_colour;
    Check(dialog, id, s_colour);
    return 1;
  default:
    return 1;
  }
}

IMG_EXPORT INT_PTR CALLBACK FrameProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM)
{
  switch (msg) {
  case WM_INITDIALOG:
    InitDialog(dialog);
    return TRUE;
  case WM_COMMAND:
    return OnCommand(dialog, LOWORD(wParam), HIWORD(wParam));
  default:
    return FALSE;
  }
}

/* The preview: the framed size fitted into the static with its aspect kept, filled with the
   fill colour, the image's place marked by a pattern */
static void PaintPreview(HWND hwnd)
{
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  RECT rc;
  GetClientRect(hwnd, &rc);
  FillRect(dc, &rc, (HBRUSH)GetStockObject(WHITE_BRUSH));
  long long W = rc.right, H = rc.bottom;
  long long fw = (long long)s_width + frmInfo.hTotal, fh = (long long)s_height + frmInfo.vTotal;
  if (fw > 0 && fh > 0 && W > 0 && H > 0) {
    long long x = 0, y = 0, w = W, h = H;
    // Compares the static's width with the width the frame would need at full height. In a 100 x
    // 80 static, a 400 x 200 frame would need 160, so it takes the full width with h = 50 and y =
    // 15. A 200 x 400 frame needs 40, so it takes the full height with w = 40 and x = 30. The
    // 64-bit products cannot overflow for large images.
    if (W - H * fw / fh < 1) {
      h = W * fh / fw;
      y = (H - h) / 2;
    } else {
      w = H * fw / fh;
      x = (W - w) / 2;
    }
    int saved = SaveDC(dc);
    // The mapping lets the rectangles below be given in image pixels while GDI scales them into
    // the fitted area. The mode must be set first, as the extents are ignored in the default mode.
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowExtEx(dc, (int)(fw > 0x7FFFFFF ? 0x7FFFFFF : fw), (int)(fh > 0x7FFFFFF ? 0x7FFFFFF : fh), NULL);
    SetViewportOrgEx(dc, (int)x, (int)y, NULL);
    SetViewportExtEx(dc, (int)w, (int)h, NULL);
    const FRAMECOLOR &fill = frmInfo.colors[FRM_COLOR_FILL];
    HBRUSH b = CreateSolidBrush(RGB(fill.red, fill.green, fill.blue));
    RECT all = {0, 0, (LONG)fw, (LONG)fh};
    FillRect(dc, &all, b);
    DeleteObject(b);
    HBITMAP pattern = LoadBitmapA(hInstImage, MAKEINTRESOURCEA(IDB_FRM_PLACE));
    if (pattern) {
      HBRUSH p = CreatePatternBrush(pattern);
      // The preview counts down from the top, so the image starts at the top margin; IMG_FrameDIB
      // starts at the bottom margin because its rows run upward.
      RECT place = {frmInfo.left, frmInfo.top, (LONG)(frmInfo.left + s_width),
                    (LONG)(frmInfo.top + s_height)};
      FillRect(dc, &place, p);
      DeleteObject(p);
      DeleteObject(pattern);
    }
    RestoreDC(dc, saved);
  }
  EndPaint(hwnd, &ps);
}

IMG_EXPORT LRESULT CALLBACK FRM_StaticHookProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
  // Painting is done entirely here, as PaintPreview calls BeginPaint and EndPaint itself; the
  // other messages go on to the control's former procedure.
  if (msg == WM_PAINT) {
    PaintPreview(hwnd);
    return 0;
  }
  return s_staticProc ? CallWindowProcA(s_staticProc, hwnd, msg, wParam, lParam)
                      : DefWindowProcA(hwnd, msg, wParam, lParam);
}

/* ---- alignment and font ---- */

IMG_EXPORT INT_PTR CALLBACK FRM_AlignProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam)
{
  switch (msg) {
  case WM_INITDIALOG: {
    SetWindowLongPtrA(dialog, GWLP_USERDATA, DLG_ALIGN);
    WORD a = (WORD)lParam;
    // One button is checked in each group. When neither of the first two bits is set, the last
    // button is taken, so bits without a vertical choice show as bottom.
    CheckRadioButton(dialog, IDC_ALN_TOP, IDC_ALN_BOTTOM,
                     a & FRM_ALIGN_TOP ? IDC_ALN_TOP : a & FRM_ALIGN_VCENTER ? IDC_ALN_VCENTER : IDC_ALN_BOTTOM);
    CheckRadioButton(dialog, IDC_ALN_LEFT, IDC_ALN_RIGHT,
                     a & FRM_ALIGN_LEFT ? IDC_ALN_LEFT : a & FRM_ALIGN_HCENTER ? IDC_ALN_HCENTER : IDC_ALN_RIGHT);
    return TRUE;
  }
  case WM_COMMAND: {
    WORD id = LOWORD(wParam);
    // The range tests and CheckRadioButton need the three identifiers of each group to be
    // consecutive, with the groups apart.
    if (id >= IDC_ALN_TOP && id <= IDC_ALN_BOTTOM) {
      CheckRadioButton(dialog, IDC_ALN_TOP, IDC_ALN_BOTTOM, id);
    } else if (id >= IDC_ALN_LEFT && id <= IDC_ALN_RIGHT) {
      CheckRadioButton(dialog, IDC_ALN_LEFT, IDC_ALN_RIGHT, id);
    } else if (id == IDOK) {
      static const struct { int id; WORD bit; } kBits[] = {
        {IDC_ALN_TOP, FRM_ALIGN_TOP}, {IDC_ALN_VCENTER, FRM_ALIGN_VCENTER},
        {IDC_ALN_BOTTOM, FRM_ALIGN_BOTTOM}, {IDC_ALN_LEFT, FRM_ALIGN_LEFT},
        {IDC_ALN_HCENTER, FRM_ALIGN_HCENTER}, {IDC_ALN_RIGHT, FRM_ALIGN_RIGHT},
      };
      // Joins one vertical and one horizontal bit: top with horizontal centre gives 1 + 16 = 17. A
      // checked button always adds a nonzero bit, which keeps the result distinct from the 0 of
      // Cancel.
      WORD bits = 0;
      for (const auto &k : kBits)
        if (IsDlgButtonChecked(dialog, k.id) == BST_CHECKED)
          bits |= k.bit;
      EndDialog(dialog, bits);
    } else if (id == IDCANCEL) {
      EndDialog(dialog, 0);
    }
    return TRUE;
  }
  default:
    return FALSE;
  }
}

IMG_EXPORT BOOL FRA_ChooseAlign(HWND owner, WORD *alignment)
{
  if (!alignment)
    return FALSE;
  // The bits travel by value, in through lParam and back as the dialog's result, so the caller's
  // alignment is untouched unless the result is positive.
  INT_PTR bits = IMG_Dialog(DLG_ALIGN, owner, FRM_AlignProc, (LPARAM)*alignment);
  if (bits <= 0)
    return FALSE;
  *alignment = (WORD)bits;
  return TRUE;
}

IMG_EXPORT BOOL FRA_ChooseFont(HWND owner, LOGFONTA *font)
{
  if (!font)
    return FALSE;
  CHOOSEFONTA cf;
  memset(&cf, 0, sizeof(cf));
  cf.lStructSize = sizeof(cf);
  cf.hwndOwner = owner;
  cf.lpLogFont = font;
  // CF_INITTOLOGFONTSTRUCT makes the caller's font the first selection; the same structure
  // receives the choice on OK.
  cf.Flags = CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT;
  cf.nFontType = SCREEN_FONTTYPE;
  return ChooseFontA(&cf);
}
