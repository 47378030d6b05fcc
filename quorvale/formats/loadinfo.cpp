/* Load-information window: the DISPLAYINFO record that readers fill while they work, and the
   "Loading..." popup with its progress gauge, drawn directly on every stage change so that it
   updates while a reader runs without pumping messages. */
#include "qvglobals.h"
#include "loadinfo.h"
#include "fmt.h"
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// Holds the facts about one running load and paints them beside a vertical gauge. DIS_Open resets
// the record and creates the popup; a reader then fills fields through the setters, sets a
// progress range, calls DIS_ShowInfo and reports stages. Setters and DIS_ShowInfo only change
// memory: drawing happens in Repaint, reached from DIS_SetProgress or WM_PAINT. The record, window
// handle and gauge state are shared by all calls, so DIS_Close must end one load before DIS_Open
// starts the next.
DISPLAYINFO DIS_Info = {NULL, 0, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, NULL, 0xFFFF};

static HWND s_hwnd;
static int s_show = 1;
// Set before the attempt, so class registration and layout loading run once per process whatever
// their result.
static BOOL s_classTried;
static WORD s_start, s_end, s_current;
// Set by DIS_ShowInfo and cleared by the next full paint; it makes one stage change redraw the
// texts as well as the gauge.
static BOOL s_redraw;
static BOOL s_visible;

static const char DIS_CLASS[] = "DisplayClass";

/* The built-in layout; the RCDATA resource "Display" holds the same rows. */
static const DISLAYOUTROW s_defaultLayout[DIS_LAYOUT_ROWS] = {
  {0, 56, 20, 194, 115},
  {0, 162, 1, 26, 100},
  {0, 2, 1, 136, 14},
  {0, 2, 18, 136, 14},
  {0, 2, 35, 136, 66},
  {IDS_DIS_SCALE100, 140, 1, 22, 8},
  {IDS_DIS_SCALE50, 144, 47, 18, 8},
  {IDS_DIS_SCALE0, 148, 93, 14, 8},
  {IDS_DIS_FILE, 5, 4, 16, 9},
  {IDS_DIS_FORMAT, 5, 21, 25, 9},
  {IDS_DIS_WIDTH, 5, 40, 25, 9},
  {IDS_DIS_HEIGHT, 5, 50, 25, 9},
  {IDS_DIS_PALETTE, 5, 60, 25, 9},
  {IDS_DIS_PLANES, 5, 70, 25, 9},
  {IDS_DIS_COLORS, 5, 80, 25, 9},
  {IDS_DIS_GRAY, 5, 90, 25, 9},
  {IDS_DIS_MEMORY, 60, 40, 45, 9},
  {IDS_DIS_COMPRESSED, 60, 50, 45, 9},
  {IDS_DIS_BPP, 60, 60, 45, 9},
  {IDS_DIS_TYPE, 60, 70, 45, 9},
  {IDS_DIS_VERSION, 60, 80, 45, 9},
  {IDS_DIS_CREATOR, 60, 90, 45, 9},
};
// All zeros until LoadLayout has run, and RowRect reads it directly, so rectangles are meaningful
// only after the first DIS_Open.
static DISLAYOUTROW s_layout[DIS_LAYOUT_ROWS];
static BOOL s_layoutLoaded;

/* ---- the record ---- */

enum { F_TEXT, F_INT, F_WORD };

/* Field ids are byte offsets of the 32-bit record; here each id is mapped to its field, so
   an id from a host request can never address anything else. */
static const struct {
  int id;
  int kind;
  size_t offset;
} s_fields[] = {
  {DIS_FILE, F_TEXT, offsetof(DISPLAYINFO, file)},
  {DIS_UNUSED4, F_INT, offsetof(DISPLAYINFO, unused4)},
  {DIS_WIDTH, F_INT, offsetof(DISPLAYINFO, width)},
  {DIS_HEIGHT, F_INT, offsetof(DISPLAYINFO, height)},
  {DIS_PALETTE, F_INT, offsetof(DISPLAYINFO, palette)},
  {DIS_PLANES, F_INT, offsetof(DISPLAYINFO, planes)},
  {DIS_COLORS, F_INT, offsetof(DISPLAYINFO, colors)},
  {DIS_GRAY, F_INT, offsetof(DISPLAYINFO, gray)},
  {DIS_MEMORY, F_INT, offsetof(DISPLAYINFO, memory)},
  {DIS_COMPRESSED, F_INT, offsetof(DISPLAYINFO, compressed)},
  {DIS_BITSPERPIXEL, F_INT, offsetof(DISPLAYINFO, bitsPerPixel)},
  {DIS_TYPE, F_INT, offsetof(DISPLAYINFO, type)},
  {DIS_VERSION, F_INT, offsetof(DISPLAYINFO, version)},
  {DIS_CREATOR, F_TEXT, offsetof(DISPLAYINFO, creator)},
  {DIS_EXTRA, F_WORD, offsetof(DISPLAYINFO, extra)},
};

static int FieldIndex(int id)
{
  for (size_t i = 0; i < sizeof(s_fields) / sizeof(s_fields[0]); i++)
    if (s_fields[i].id == id)
      return (int)i;
  return -1;
}

// The index must come from a successful FieldIndex; -1 is not checked here.
static void *FieldPtr(int i)
{
  return (char *)&DIS_Info + s_fields[i].offset;
}

// The caller owns the result. NULL comes back for NULL input and also when allocation fails, and
// StringText shows either as unknown.
static char *CopyText(LPCSTR text)
{
  if (!text)
    return NULL;
  size_t n = strlen(text) + 1;
  char *p = (char *)malloc(n);
  if (p)
    memcpy(p, text, n);
  return p;
}

void DIS_SetInfoInt(int id, int value)
{
  int i = FieldIndex(id);
  if (i < 0)
    return;
  // The kind decides how many bytes are written: a 16-bit field keeps the low word, so -1 becomes
  // 0xFFFF, and a text id falls through both tests unchanged.
  if (s_fields[i].kind == F_INT)
    *(int *)FieldPtr(i) = value;
  else if (s_fields[i].kind == F_WORD)
    *(WORD *)FieldPtr(i) = (WORD)value;
}

void DIS_SetInfoLong(int id, int value)
{
  DIS_SetInfoInt(id, value);
}

void DIS_SetInfoString(int id, LPCSTR text)
{
  int i = FieldIndex(id);
  if (i < 0 || s_fields[i].kind != F_TEXT)
    return;
  char **slot = (char **)FieldPtr(i);
  // The old copy goes first, so text must not point at the string already stored in this field.
  free(*slot);
  *slot = CopyText(text);
}

void DIS_SetInfoText(int id, UINT textId)
{
  char text[64];
  if (LoadStringA(hInst, textId, text, sizeof(text)) <= 0)
    text[0] = 0;
  DIS_SetInfoString(id, text);
}

void DIS_GetInfo(int id, DWORD *out)
{
  int i = FieldIndex(id);
  if (i < 0 || !out)
    return;
  /* a text is not a 32-bit value on every target: only numbers are copied */
  if (s_fields[i].kind == F_INT)
    *out = *(DWORD *)FieldPtr(i);
  else if (s_fields[i].kind == F_WORD)
    *out = *(WORD *)FieldPtr(i);
}

/* ---- layout ---- */

static void LoadLayout(void)
{
  // Starting from the defaults means that every early return below still leaves a complete layout.
  memcpy(s_layout, s_defaultLayout, sizeof(s_layout));
  HRSRC res = FindResourceA(hInst, "Display", (LPCSTR)RT_RCDATA);
  if (!res)
    return;
  DWORD size = SizeofResource(hInst, res);
  HGLOBAL h = LoadResource(hInst, res);
  const BYTE *p = h ? (const BYTE *)LockResource(h) : NULL;
  // A row takes 10 bytes, so 22 rows need at least 220; a shorter resource is ignored whole rather
  // than read in part.
  if (!p || size < DIS_LAYOUT_ROWS * 10)
    return;
  for (int r = 0; r < DIS_LAYOUT_ROWS; r++, p += 10) {
    // Each row is five little-endian words, joined byte by byte so that neither alignment nor
    // structure padding matters; the short casts keep negative coordinates.
    s_layout[r].id = (WORD)(p[0] | (p[1] << 8));
    s_layout[r].x = (short)(p[2] | (p[3] << 8));
    s_layout[r].y = (short)(p[4] | (p[5] << 8));
    s_layout[r].w = (short)(p[6] | (p[7] << 8));
    s_layout[r].h = (short)(p[8] | (p[9] << 8));
  }
}

const DISLAYOUTROW *DIS_GetLayout(void)
{
  return s_layoutLoaded ? s_layout : s_defaultLayout;
}

// Converts dialog units to pixels: a quarter of the base width across, an eighth of the base
// height down. With base units of 8 by 16, row 1 (162, 1, 26, 100) becomes left 324, top 2, right
// 376, bottom 202.
static RECT RowRect(int row)
{
  LONG base = GetDialogBaseUnits();
  int bx = LOWORD(base), by = HIWORD(base);
  const DISLAYOUTROW &r = s_layout[row];
  RECT rc;
  rc.left = r.x * bx / 4;
  rc.top = r.y * by / 8;
  rc.right = rc.left + r.w * bx / 4;
  rc.bottom = rc.top + r.h * by / 8;
  return rc;
}

/* ---- texts ---- */

WORD DIS_TypeTextId(int type, DWORD kind)
{
  if (type == DIS_TYPE_RASTER)
    return IDS_DIS_RASTER;
  if (type == DIS_TYPE_VECTOR)
    return IDS_DIS_VECTOR;
  // Any other type value, including the unknown -1, is decided by the format's kind bits; the
  // first match wins, so a format with both image and sound bits reads as raster.
  if (kind & FTK_IMAGE)
    return IDS_DIS_RASTER;
  if (kind & FTK_METAFILE)
    return IDS_DIS_METAFILE;
  if (kind & FTK_MOVIE)
    return IDS_DIS_ANIMATION;
  if (kind & FTK_SOUND)
    return IDS_DIS_WAVE;
  if (kind & FTK_MUSIC)
    return IDS_DIS_MIDI;
  return IDS_DIS_UNKNOWN;
}

static void LoadText(WORD id, char *buf, int size)
{
  if (LoadStringA(hInst, id, buf, size) <= 0)
    buf[0] = 0;
}

static void NumberText(int v, char *buf, int size)
{
  // Only -1 stands for unknown; 0 and other negative numbers are printed as they are.
  if (v == -1)
    LoadText(IDS_DIS_UNKNOWN, buf, size);
  else
    snprintf(buf, (size_t)size, "%d", v);
}

static void BoolText(int v, char *buf, int size)
{
  // Any positive value counts as true, so a palette field holding a colour count of 256 shows as
  // true; negative values show as unknown.
  LoadText(v > 0 ? IDS_DIS_TRUE : v == 0 ? IDS_DIS_FALSE : IDS_DIS_UNKNOWN, buf, size);
}

static void StringText(const char *s, char *buf, int size)
{
  if (s)
    lstrcpynA(buf, s, size);
  else
    LoadText(IDS_DIS_UNKNOWN, buf, size);
}

/* The value shown beside layout row 8 to 21 */
static void ValueText(int row, char *buf, int size)
{
  const DISPLAYINFO &d = DIS_Info;
  int loadType = FMT_GetLoadType();
  switch (row) {
  case 8: StringText(d.file, buf, size); break;
  case 9:
    if (loadType >= 0 && loadType <= FMT_GetLastIndex()) {
      char desc[256];
      FMT_GetDescription(loadType, desc);
      lstrcpynA(buf, desc, size);
    } else {
      LoadText(IDS_DIS_UNKNOWN, buf, size);
    }
    break;
  case 10: NumberText(d.width, buf, size); break;
  case 11: NumberText(d.height, buf, size); break;
  case 12: BoolText(d.palette, buf, size); break;
  case 13: NumberText(d.planes, buf, size); break;
  case 14: NumberText(d.colors, buf, size); break;
  case 15: BoolText(d.gray, buf, size); break;
  case 16:
    if (d.memory == -1)
      LoadText(IDS_DIS_UNKNOWN, buf, size);
    else
      snprintf(buf, (size_t)size, "%ld", (long)d.memory);
    break;
  case 17: BoolText(d.compressed, buf, size); break;
  case 18: NumberText(d.bitsPerPixel, buf, size); break;
  case 19: LoadText(DIS_TypeTextId(d.type, FMT_GetKind(loadType)), buf, size); break;
  case 20: NumberText(d.version, buf, size); break;
  case 21: StringText(d.creator, buf, size); break;
  default: buf[0] = 0; break;
  }
}

/* ---- painting ---- */

static void FullRepaint(HDC dc)
{
  SetTextColor(dc, RGB(0, 0, 0));
  SetBkColor(dc, RGB(255, 255, 255));
  int height = 8 * (int)HIWORD(GetDialogBaseUnits()) / 8;
  HFONT font = CreateFontA(height, 0, 0, 0, 400, 0, 0, 0, bFontCharSet, 0, 0, 0, 0, szSansFace);
  HFONT oldFont = font ? (HFONT)SelectObject(dc, font) : NULL;

  RECT client;
  GetClientRect(s_hwnd, &client);
  FillRect(dc, &client, (HBRUSH)GetStockObject(LTGRAY_BRUSH));

  // Rows 1 to 4 are white framed panels: the gauge, then the boxes behind the texts. The two grey
  // strips form a two-pixel shadow outside the right and bottom edges.
  for (int row = 1; row <= 4; row++) {
    RECT rc = RowRect(row);
    FillRect(dc, &rc, (HBRUSH)GetStockObject(WHITE_BRUSH));
    FrameRect(dc, &rc, (HBRUSH)GetStockObject(BLACK_BRUSH));
    HBRUSH grey = (HBRUSH)GetStockObject(GRAY_BRUSH);
    RECT s1 = {rc.right, rc.top + 1, rc.right + 2, rc.bottom + 2};
    RECT s2 = {rc.left + 1, rc.bottom, rc.right + 2, rc.bottom + 2};
    FillRect(dc, &s1, grey);
    FillRect(dc, &s2, grey);
  }

  for (int row = 5; row < DIS_LAYOUT_ROWS; row++) {
    char label[32];
    RECT rc = RowRect(row);
    LoadText(s_layout[row].id, label, sizeof(label));
    // The scale labels of rows 5 to 7 stand on the grey window background, which must show
    // through; the later rows lie on white panels.
    SetBkMode(dc, row <= 7 ? TRANSPARENT : OPAQUE);
    SetTextColor(dc, RGB(0, 0, 0));
    DrawTextA(dc, label, -1, &rc, DT_SINGLELINE | DT_VCENTER);
    // Labels appear from the first paint, but values wait for DIS_ShowInfo, so an unfilled record
    // is not shown as a column of unknowns.
    if (s_visible && row >= 8) {
      char value[256];
      ValueText(row, value, sizeof(value));
      RECT vr = {rc.right, rc.top, rc.right + 220, rc.bottom};
      SetTextColor(dc, RGB(0, 0, 255));
      DrawTextA(dc, value, -1, &vr, DT_SINGLELINE | DT_VCENTER);
    }
  }
  SetTextColor(dc, RGB(0, 0, 0));
  // The font has to be selected out of the DC before it can be deleted.
  if (oldFont)
    SelectObject(dc, oldFont);
  if (font)
    DeleteObject(font);
}

static void DrawGauge(HDC dc)
{
  // Besides leaving an empty gauge at the start, this keeps the division below from having a zero
  // range.
  if (s_end == s_start || s_current == s_start)
    return;
  RECT rc = RowRect(1);
  InflateRect(&rc, -1, -1);
  int inner = rc.bottom - rc.top;
  // The bar grows from the bottom. With range 0 to 100, stage 50 and an inner height of 198, fill
  // is 198 * 50 / 100 + 1 = 100 pixels. Nothing is erased here, so a smaller stage shows only
  // after a full repaint.
  int fill = inner * ((int)s_current - (int)s_start) / ((int)s_end - (int)s_start) + 1;
  /* a stage outside the range stays inside the panel */
  if (fill < 0)
    fill = 0;
  if (fill > inner + 1)
    fill = inner + 1;
  RECT bar = {rc.left, rc.bottom - fill, rc.right, rc.bottom};
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
  if (blue) {
    FillRect(dc, &bar, blue);
    DeleteObject(blue);
  }
}

static void Repaint(HDC dc, WORD stage)
{
  // 0xFFFF is reserved to mean "everything, at the current stage", so it cannot serve as a stage
  // number.
  BOOL full = stage == 0xFFFF;
  if (full)
    stage = s_current;
  s_current = stage;
  if (full || s_redraw) {
    FullRepaint(dc);
    s_redraw = FALSE;
  }
  DrawGauge(dc);
}

void DIS_SetProgress(WORD stage)
{
  // An unchanged stage returns before drawing even when a redraw is pending. Values released by
  // DIS_ShowInfo therefore appear with the next different stage, as when a reader sets a range
  // from 0 and then reports 1.
  if (!s_hwnd || stage == s_current)
    return;
  HDC dc = GetDC(s_hwnd);
  if (!dc)
    return;
  Repaint(dc, stage);
  ReleaseDC(s_hwnd, dc);
}

LRESULT CALLBACK DIS_DisplayProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    // s_hwnd is assigned only once CreateWindowA has returned; a paint arriving earlier is
    // validated without drawing.
    if (dc && hwnd == s_hwnd)
      Repaint(dc, 0xFFFF);
    EndPaint(hwnd, &ps);
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

/* ---- lifecycle ---- */

void DIS_Open(HWND parent, LPCSTR file)
{
  if (!s_classTried) {
    s_classTried = TRUE;
    WNDCLASSA wc;
    memset(&wc, 0, sizeof(wc));
    wc.style = CS_SAVEBITS | CS_DBLCLKS;
    wc.lpfnWndProc = DIS_DisplayProc;
    wc.hInstance = hInst;
    wc.hCursor = LoadCursor(NULL, IDC_ARROW);
    wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
    wc.lpszClassName = DIS_CLASS;
    RegisterClassA(&wc);
    LoadLayout();
    s_layoutLoaded = TRUE;
  }
  s_start = s_current = s_end = 0;
  s_visible = FALSE;
  s_redraw = FALSE;

  DIS_SetInfoString(DIS_FILE, file);
  // Field ids are 4 apart, so this walks 8, 12 and so on to 48 and marks all eleven integer fields
  // unknown, leaving none from the previous load.
  for (int id = DIS_WIDTH; id <= DIS_VERSION; id += 4)
    DIS_SetInfoInt(id, -1);
  DIS_SetInfoString(DIS_CREATOR, NULL);
  DIS_Info.extra = 0xFFFF;

  if (s_show) {
    char caption[64];
    LoadText(IDS_DIS_LOADING, caption, sizeof(caption));
    RECT rc = RowRect(0);
    // The rectangle is the outer size, so the caption takes its height from the area the rows are
    // drawn in.
    s_hwnd = CreateWindowA(DIS_CLASS, caption, WS_POPUP | WS_VISIBLE | WS_CAPTION,
                           rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top,
                           parent, NULL, hInst, NULL);
    // Sends WM_PAINT straight to the window procedure, so the popup is drawn before the reader
    // starts its work.
    if (s_hwnd)
      UpdateWindow(s_hwnd);
  } else {
    s_hwnd = NULL;
  }
}

void DIS_Close(void)
{
  if (s_hwnd) {
    DestroyWindow(s_hwnd);
    s_hwnd = NULL;
  }
  // Both texts are freed here, so copy them before closing; the numeric fields keep their values
  // until the next DIS_Open.
  DIS_SetInfoString(DIS_FILE, NULL);
  DIS_SetInfoString(DIS_CREATOR, NULL);
}

void DIS_ShowInfo(void)
{
  s_visible = TRUE;
  s_redraw = TRUE;
}

void DIS_PostHeader(const BITMAPINFOHEADER *bi)
{
  DIS_SetInfoInt(DIS_WIDTH, bi->biWidth);
  DIS_SetInfoInt(DIS_HEIGHT, bi->biHeight);
  // The colour count doubles as the palette flag: 0 shows as false, anything positive as true.
  DIS_SetInfoInt(DIS_PALETTE, (int)bi->biClrUsed);
  DIS_SetInfoInt(DIS_COLORS, (int)bi->biClrUsed);
  DIS_SetInfoLong(DIS_MEMORY, (int)bi->biSizeImage);
  DIS_ShowInfo();
}

void DIS_SetProgressRange(WORD start, WORD end)
{
  s_start = start;
  s_end = end;
  // Starting at the lower bound empties the gauge, but only in memory; the window changes at the
  // next paint.
  s_current = start;
}

void DIS_SetShowFlag(int flag)
{
  // Read only by DIS_Open, so a change affects the next load and not a popup already on screen.
  s_show = flag;
}

HWND DIS_GetWindow(void)
{
  return s_hwnd;
}
