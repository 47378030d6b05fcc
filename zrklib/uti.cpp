/* General helpers of the library: dialog units and drawing, scroll bars, memory copies, the
   iterative sort, short dates, the dialog rescale, long names in a directory list, and the
   three system brushes. The wait cursor and the path helpers are in the shared helpers. */
#include "uti_int.h"
#include "zrkos.h"
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* ---- dialog units and drawing ---- */

void ZRKI_UTI_MapDlgRect(RECT *rect)
{
  // The base units belong to the system font, not to a dialog's own font; FixDialogSize asks the
  // dialog itself through MapDialogRect instead.
  ZRK_UTI_MapDlgUnits(rect, (DWORD)GetDialogBaseUnits());
}

// The rectangle arrives in dialog units and is converted in place, so the caller gets it back in
// pixels, and passing it in again would scale it twice.
void ZRKI_UTI_DrawDlgShadowWindow(HDC hdc, RECT *rect, HBRUSH fill)
{
  ZRKI_UTI_MapDlgRect(rect);
  FillRect(hdc, rect, fill);
  FrameRect(hdc, rect, (HBRUSH)GetStockObject(BLACK_BRUSH));
  HBRUSH shadow = ZRKI_UTI_GetSysBrush(ZRK_SYSBRUSH_SHADOW);
  // The shadow is two strips, each two pixels thick and outside the rectangle. They start one
  // pixel in from the top and left corners, which gives the offset look, and they overlap at the
  // bottom right.
  RECT right = {rect->right, rect->top + 1, rect->right + 2, rect->bottom + 2};
  RECT below = {rect->left + 1, rect->bottom, rect->right + 2, rect->bottom + 2};
  FillRect(hdc, &right, shadow);
  FillRect(hdc, &below, shadow);
}

void ZRKI_UTI_DrawSunkBorder(HDC hdc, HWND dialog, int controlId)
{
  HWND ctl = GetDlgItem(dialog, controlId);
  if (!ctl)
    return;
  RECT rc;
  GetClientRect(ctl, &rc);
  // Maps the two corners as a pair of points, because the drawing below uses the dialog's client
  // coordinates rather than the control's.
  MapWindowPoints(ctl, dialog, (POINT *)&rc, 2);
  int x = rc.left, y = rc.top, w = rc.right - rc.left, h = rc.bottom - rc.top;
  int right = x + w, bottom = y + h;
  HGDIOBJ old = SelectObject(hdc, ZRKI_UTI_GetSysBrush(ZRK_SYSBRUSH_SHADOW));
  // PatBlt paints with the brush currently selected, so each SelectObject sets the colour of the
  // two lines after it. For a control at x 10..110, y 20..40, the shadow lies on row 18 and column
  // 8, black on row 19 and column 9, and the highlight on row 41 and column 111.
  PatBlt(hdc, x - 2, y - 2, w + 3, 1, PATCOPY);
  PatBlt(hdc, x - 2, y - 2, 1, h + 3, PATCOPY);
  SelectObject(hdc, GetStockObject(BLACK_BRUSH));
  PatBlt(hdc, x - 1, y - 1, w + 1, 1, PATCOPY);
  PatBlt(hdc, x - 1, y - 1, 1, h + 1, PATCOPY);
  SelectObject(hdc, ZRKI_UTI_GetSysBrush(ZRK_SYSBRUSH_HIGHLIGHT));
  PatBlt(hdc, x - 2, bottom + 1, w + 4, 1, PATCOPY);
  PatBlt(hdc, right + 1, y - 2, 1, h + 4, PATCOPY);
  // Puts back the caller's brush, so that no shared system brush stays selected in the DC; GDI
  // can't delete a brush while it is selected.
  SelectObject(hdc, old);
}

int ZRKI_UTI_FontHeight(int size, int unit, int baseY, int logPixelsX)
{
  switch (unit) {
  case 1: return size * baseY / 8;
  // Negative heights ask GDI for character height without internal leading. For example, 12 points
  // at 96 pixels per inch gives -(12 * 96 / 72) = -16.
  case 2: return -(size * logPixelsX / 72);
  default: return size;   /* unit 0, and any unit not known */
  }
}

int ZRKI_UTI_NormalizeFont(WORD size, WORD unit)
{
  // This value stands when no screen DC can be had; for the other units FontHeight does not use
  // it.
  int logPixelsX = 96;
  if (unit == 2) {
    HDC hdc = GetDC(NULL);
    if (hdc) {
      logPixelsX = GetDeviceCaps(hdc, LOGPIXELSX);
      ReleaseDC(NULL, hdc);
    }
  }
  return ZRKI_UTI_FontHeight(size, unit, HIWORD(GetDialogBaseUnits()), logPixelsX);
}

/* ---- scroll bars ---- */

void ZRKI_UTI_ScrollSteps(int min, int max, int *line, int *page)
{
  *line = (max - min) / 100;
  // Integer division gives 0 for a range below 100, and a zero step would leave the position
  // unchanged, which ScrollStep reports as -1.
  if (*line == 0)
    *line = 1;
  *page = (max - min) / 5;
  if (*page == 0)
    *page = 2;
}

int ZRKI_UTI_ScrollStep(int code, int thumb, int pos, int min, int max, int line, int page,
                        BOOL track)
{
  int np;
  switch (code) {
  case SB_LINEUP: np = pos - line; break;
  case SB_LINEDOWN: np = pos + line; break;
  case SB_PAGEUP: np = pos - page; break;
  case SB_PAGEDOWN: np = pos + page; break;
  case SB_THUMBPOSITION: np = thumb; break;
  case SB_THUMBTRACK:
    if (!track)
      return -1;
    np = thumb;
    break;
  default: return -1;
  }
  if (np < min)
    np = min;
  if (np > max)
    np = max;
  if (np == pos)
    return -1;
  /* the zoom bars: the last step to either end lands on it */
  if (min == 0 && max == 16384) {
    // With the line step of 163 that ScrollSteps gives this range, 99 steps from 0 reach 16137;
    // the next gives 16300, which is above 16221 and becomes 16384. Exactly 163 and 16221 are
    // kept, so a single line step away from either end still moves.
    if (np < 163)
      np = 0;
    else if (np > 16221)
      np = 16384;
  }
  return np;
}

int ZRKI_UTI_ScrollEx(HWND unused, WPARAM wParam, HWND scrollBar, BOOL track, int line, int page)
{
  (void)unused;
  int min = 0, max = 0;
  GetScrollRange(scrollBar, SB_CTL, &min, &max);
  int pos = GetScrollPos(scrollBar, SB_CTL);
  int np = ZRKI_UTI_ScrollStep(LOWORD(wParam), HIWORD(wParam), pos, min, max, line, page, track);
  if (np != -1)
    SetScrollPos(scrollBar, SB_CTL, np, TRUE);
  return np;
}

int ZRKI_UTI_Scroll(HWND unused, WPARAM wParam, HWND scrollBar, BOOL track)
{
  int min = 0, max = 0, line, page;
  GetScrollRange(scrollBar, SB_CTL, &min, &max);
  ZRKI_UTI_ScrollSteps(min, max, &line, &page);
  return ZRKI_UTI_ScrollEx(unused, wParam, scrollBar, track, line, page);
}

/* ---- memory ---- */

HGLOBAL ZRKI_UTI_CopyHandle(HGLOBAL mem)
{
  if (!mem)
    return NULL;
  // This is the size of the allocated block, which can be larger than the size once requested, so
  // the copy may carry some trailing bytes. The caller owns the returned handle.
  SIZE_T size = GlobalSize(mem);
  if (size == 0)
    return NULL;
  HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE, size);
  if (!copy)
    return NULL;
  void *src = GlobalLock(mem);
  void *dst = GlobalLock(copy);
  if (src && dst)
    memcpy(dst, src, size);
  if (src)
    GlobalUnlock(mem);
  if (dst)
    GlobalUnlock(copy);
  if (!src || !dst) {
    GlobalFree(copy);
    return NULL;
  }
  return copy;
}

/* ---- sorting ---- */

static void *s_sortBuf;   /* one element, held while a sort runs */

static void Swap(char *a, char *b, size_t size)
{
  memcpy(s_sortBuf, a, size);
  memcpy(a, b, size);
  memcpy(b, s_sortBuf, size);
}

/* Pivot = element low. Both scans stay inside low..high: with the pivot the largest element,
   or every element equal, the upward scan would otherwise run off the end. */
static int Partition(char *base, size_t size, int low, int high, ZRKCOMPAREPROC compare)
{
  // The pivot is used in place, not copied. That works because the upward scan passes low at once,
  // so the swaps in the loop never move it. For 5 3 8 1 the scans stop at 8 and 1 and swap them,
  // then j ends on index 2, and the last swap gives 1 3 5 8.
  const char *pivot = base + (size_t)low * size;
  int i = low, j = high;
  while (i < j) {
    while (i < high && compare(base + (size_t)i * size, pivot) <= 0)
      i++;
    while (j > low && compare(base + (size_t)j * size, pivot) > 0)
      j--;
    if (i < j)
      Swap(base + (size_t)i * size, base + (size_t)j * size, size);
  }
  if (j != low)
    Swap(base + (size_t)low * size, base + (size_t)j * size, size);
  return j;
}

// Sorts in place with a stack of index ranges instead of recursion; equal elements may change
// their order. The compare routine must not start another sort, since both would share s_sortBuf.
// If an allocation fails, the array keeps its order.
void ZRKI_UTI_QSort(void *base, int count, int size, ZRKCOMPAREPROC compare)
{
  if (!base || count < 2 || size <= 0 || !compare)
    return;
  /* each push places one pivot, so count levels are enough */
  int *lows = (int *)malloc(sizeof(int) * (size_t)count);
  int *highs = (int *)malloc(sizeof(int) * (size_t)count);
  s_sortBuf = malloc((size_t)size);
  if (lows && highs && s_sortBuf) {
    char *b = (char *)base;
    int sp = 0;
    lows[0] = 0;
    highs[0] = count - 1;
    while (sp >= 0) {
      if (lows[sp] < highs[sp]) {
        int p = Partition(b, (size_t)size, lows[sp], highs[sp], compare);
        int low = lows[sp];
        lows[sp] = p + 1;           /* the upper part stays on this level */
        if (sp + 1 < count) {
          sp++;
          lows[sp] = low;             /* the lower part is handled first */
          highs[sp] = p - 1;
        }
      } else {
        // A range of fewer than two elements is done; dropping its level uncovers the upper part
        // that was left waiting below.
        sp--;
      }
    }
  }
  free(lows);
  free(highs);
  free(s_sortBuf);
  s_sortBuf = NULL;
}

/* ---- dates ---- */

void ZRKI_UTI_FormatDateWith(LPSTR out, LPCSTR picture, WORD year, WORD month, WORD day)
{
  enum { MONTH, DAY, YEAR };
  // Eight bytes are enough for any WORD, which has at most five digits.
  char texts[3][8] = {"", "", ""};
  int order[3];
  char seps[2] = {'/', '/'};
  const char *p = picture ? picture : "";
  for (int k = 0; k < 3; k++) {
    char c = *p;
    int run = 0;
    while (c && p[run] == c)
      run++;
    if (c == 'M') {
      snprintf(texts[MONTH], sizeof(texts[MONTH]), run >= 2 ? "%.2u" : "%u", (unsigned)month);
      order[k] = MONTH;
    } else if (c == 'd') {
      snprintf(texts[DAY], sizeof(texts[DAY]), run >= 2 ? "%.2u" : "%u", (unsigned)day);
      order[k] = DAY;
    } else if (c == 'y') {
      // Four or more letters widen a year below 1900, so 99 becomes 1999; shorter runs print the
      // number as given, with at least two digits. With d.M.yyyy, day 7, month 3 and year 99 give
      // 7.3.1999.
      if (run >= 4)
        snprintf(texts[YEAR], sizeof(texts[YEAR]), "%.4u", (unsigned)(year < 1900 ? year + 1900 : year));
      else
        snprintf(texts[YEAR], sizeof(texts[YEAR]), "%.2u", (unsigned)year);
      order[k] = YEAR;
    } else {
      /* not a field where one should start, also the end of the picture */
      snprintf(out, 32, "%u/%.2d/%.2u", (unsigned)year, (int)day, (unsigned)month);
      return;
    }
    p += run;
    if (k < 2) {
      // Just one character is taken as the separator. With a longer one, the next pass meets a
      // character that is no field letter and takes the fallback above.
      seps[k] = *p;
      if (*p)
        p++;
    }
  }
  // The three fields must all differ; a picture such as d/d/yy would otherwise print the day twice
  // and lose the month.
  if (order[0] != order[1] && order[1] != order[2] && order[0] != order[2])
    snprintf(out, 32, "%s%c%s%c%s", texts[order[0]], seps[0], texts[order[1]], seps[1], texts[order[2]]);
  else
    snprintf(out, 32, "%s//%s//%s", texts[MONTH], texts[DAY], texts[YEAR]);
}

void ZRKI_UTI_FormatDate(LPSTR out, WORD year, WORD month, WORD day)
{
  char picture[32];
  GetProfileStringA("intl", "sShortDate", "MM/dd/yy", picture, sizeof(picture));
  ZRKI_UTI_FormatDateWith(out, picture, year, month, day);
}

/* ---- dialogs ---- */

int ZRKI_UTI_RescaleX(int v, int baseX)
{
  if (baseX <= 0)
    return v;
  // The 64-bit product keeps a large v from overflowing. With baseX 8, 50 gives (350 + 7) / 8 =
  // 44, and -5 gives -35 / 8 = -4.
  long long n = (long long)v * 7;
  /* C division truncates toward zero, which is the ceiling for negative values */
  return (int)(n >= 0 ? (n + baseX - 1) / baseX : n / baseX);
}

// Only horizontal measures change. The scale comes from the dialog's font, not from its present
// size, so a second call would scale again unless the base is 7, where RescaleX returns its input.
void ZRKI_UTI_FixDialogSize(HWND dialog)
{
  RECT units = {0, 0, 800, 800};
  if (!MapDialogRect(dialog, &units))
    return;
  // Four horizontal units make one base width, so 800 units mapped to 1600 pixels give 1600 * 4 /
  // 800 = 8. The large probe keeps rounding small.
  int baseX = units.right * 4 / 800;
  if (baseX <= 0)
    return;
  for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    RECT rc;
    ZRK_UTI_GetChildRect(child, &rc);
    int w = rc.right - rc.left, h = rc.bottom - rc.top;
    char cls[32];
    // A combo box's window rectangle covers just the closed part, while MoveWindow takes the
    // height with the list dropped; passing the closed height would cut the list off.
    if (GetClassNameA(child, cls, sizeof(cls)) && lstrcmpiA(cls, "ComboBox") == 0) {
      RECT drop;
      if (SendMessageA(child, CB_GETDROPPEDCONTROLRECT, 0, (LPARAM)&drop)) {
        w = drop.right - drop.left;
        h = drop.bottom - drop.top;
      }
    }
    MoveWindow(child, ZRKI_UTI_RescaleX(rc.left, baseX), rc.top, ZRKI_UTI_RescaleX(w, baseX), h, TRUE);
  }
  RECT client, window;
  GetClientRect(dialog, &client);
  GetWindowRect(dialog, &window);
  // The frame does not scale with the font, so it is taken out before the client width is rescaled
  // and added back after.
  int frame = (window.right - window.left) - client.right;
  SetWindowPos(dialog, NULL, 0, 0, ZRKI_UTI_RescaleX(client.right, baseX) + frame,
               window.bottom - window.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void ZRKI_UTI_TransShortLBFiles(HWND dialog, int listId)
{
  HWND list = GetDlgItem(dialog, listId);
  if (!list)
    return;
  SendMessageA(list, WM_SETREDRAW, FALSE, 0);
  int count = (int)SendMessageA(list, LB_GETCOUNT, 0, 0);
  for (int i = 0; i < count; i++) {
    char text[MAX_PATH];
    LRESULT len = SendMessageA(list, LB_GETTEXTLEN, i, 0);
    // The length excludes the terminating zero, so a text of exactly MAX_PATH characters would not
    // fit either.
    if (len == LB_ERR || len >= (LRESULT)sizeof(text))
      continue;
    SendMessageA(list, LB_GETTEXT, i, (LPARAM)text);
    char *name = text;
    BOOL bracketed = (text[0] == '[');
    if (bracketed) {
      name = text + 1;
      size_t n = strlen(name);
      if (n)
        name[n - 1] = 0;
    }
    if (strcmp(name, ".") == 0 || strcmp(name, "..") == 0)
      continue;
    WIN32_FIND_DATAA fd;
    // The bare name is looked up in the current directory, which must therefore be the one the
    // list shows.
    HANDLE h = FindFirstFileA(name, &fd);
    if (h == INVALID_HANDLE_VALUE)
      continue;   /* drives and names not found stay */
    FindClose(h);
    // Two extra bytes leave room for the brackets around the longest cFileName.
    char longName[MAX_PATH + 2];
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
      snprintf(longName, sizeof(longName), "[%s]", fd.cFileName);
    else
      lstrcpynA(longName, fd.cFileName, sizeof(longName));
    SendMessageA(list, LB_DELETESTRING, i, 0);
    // LB_INSERTSTRING does not sort, even in a sorted list box, so the entry keeps index i and the
    // loop neither skips nor repeats one.
    SendMessageA(list, LB_INSERTSTRING, i, (LPARAM)longName);
  }
  SendMessageA(list, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(list, NULL, TRUE);
}

/* ---- the three system brushes ---- */

void ZRKI_UTI_UpdateSysColors(void)
{
  // Callers should fetch brushes again through GetSysBrush after this, not hold on to earlier
  // handles.
  ZRKI_DeleteSystemBrushes();
  ZRKI_MakeSystemBrushes();
}

// The brush stays the library's own, so callers must not delete it. An unknown index gives NULL.
HBRUSH ZRKI_UTI_GetSysBrush(int index)
{
  switch (index) {
  case ZRK_SYSBRUSH_HIGHLIGHT: return g_zrk.hbrHighlight;
  case ZRK_SYSBRUSH_FACE: return g_zrk.hbrFace;
  case ZRK_SYSBRUSH_SHADOW: return g_zrk.hbrShadow;
  default: return NULL;
  }
}

COLORREF ZRKI_UTI_GetSysColor(int index)
{
  // Reads the colour out of the brush itself, so the result matches what is painted with it even
  // if the system colours have changed since.
  HBRUSH b = ZRKI_UTI_GetSysBrush(index);
  LOGBRUSH lb;
  if (!b || GetObjectA(b, sizeof(lb), &lb) != sizeof(lb))
    return CLR_INVALID;
  return lb.lbColor;
}
