/* The point editor "EditDispClass": an image in one of three views (fitted, 1:1, zoomed by
   powers of two) with up to 512 control points drawn over it as small square handles, edited
   with the mouse and the keyboard in the mode the application chooses. */
#include "ed_int.h"
#include "ctl_int.h"
#include "bridge_int.h"
#include "dibops_int.h"
#include <stdlib.h>
#include <string.h>

// Each editor window keeps one record, whose pointer sits in the window's extra bytes from
// WM_CREATE to WM_DESTROY; the window procedure and the exported workers both fetch it through
// Rec. Points are stored in image coordinates; the mouse code adds the scroll position to client
// coordinates to get view coordinates, and the zoom converts between these and the image. The edit
// mode decides what a button press does. Changes of zoom or scroll position set the view's size
// and position first, and then RebuildZoom makes the stretched copy that Paint draws beneath the
// handles and the focus frame.
#define ED_POINTS_BYTES (ZRK_ED_MAXPOINTS * sizeof(ZRKEDPOINT))

/* shared by every editor of the process */
static DWORD s_picked;      /* blue, green, red, 0 */
static BOOL s_shift;        /* Shift held down over an editor */

// The result is NULL before WM_CREATE has stored the record and after WM_DESTROY has cleared it,
// so callers test it. The handle must belong to a window of this class, since the bytes are taken
// for a record pointer unchecked.
static ZRKEDREC *Rec(HWND hwnd)
{
  return hwnd ? (ZRKEDREC *)GetWindowLongPtrA(hwnd, 0) : NULL;
}

const ZRKEDREC *ZRKI_ED_Rec(HWND editor)
{
  return Rec(editor);
}

// A deleted or hidden point keeps its place in the array, so the indices of the others stay as
// they are.
static BOOL Shown(const ZRKEDPOINT *p)
{
  return (p->flags & (ZRK_EDPT_DELETED | ZRK_EDPT_HIDDEN)) == 0;
}

// The 1:1 view's size doubles as the image size and is 0 while there is no image.
static LONG ImageW(const ZRKEDREC *r) { return r->view[ZRK_EDVIEW_ACTUAL].w; }
static LONG ImageH(const ZRKEDREC *r) { return r->view[ZRK_EDVIEW_ACTUAL].h; }
static ZRKEDVIEW *Cur(ZRKEDREC *r) { return &r->view[r->curView]; }

static void ClientSize(HWND hwnd, LONG *cw, LONG *ch)
{
  RECT rc;
  GetClientRect(hwnd, &rc);
  *cw = rc.right;
  *ch = rc.bottom;
}

// Tells the parent through WM_COMMAND and waits until it has handled it. The order of the two
// words depends on the event: a selection sends index then code, a move sends code then the low
// half of the window handle.
static void Notify(HWND hwnd, WORD lo, WORD hi)
{
  HWND parent = GetParent(hwnd);
  if (parent)
    SendMessageA(parent, WM_COMMAND, (WPARAM)(WORD)GetDlgCtrlID(hwnd), MAKELPARAM(lo, hi));
}

static WORD LowHandle(HWND hwnd)
{
  return LOWORD((ULONG_PTR)hwnd);
}

/* Image coordinates clamped into the image (when there is one). */
static void ClampToImage(const ZRKEDREC *r, LONG *x, LONG *y)
{
  // Without an image there are no bounds, and the values stay as given.
  if (!r->view[ZRK_EDVIEW_ACTUAL].hdib)
    return;
  if (*x >= ImageW(r)) *x = ImageW(r) - 1;
  if (*y >= ImageH(r)) *y = ImageH(r) - 1;
  // The lower bound comes last, so a width of 0, which first gives -1, still ends at 0.
  if (*x < 0) *x = 0;
  if (*y < 0) *y = 0;
}

// The array is made on first use at its full size and stays locked until WM_DESTROY, so r->points
// does not move as points are added. After a failure both fields are NULL and the next call tries
// again.
static BOOL EnsurePoints(ZRKEDREC *r)
{
  if (r->hPoints)
    return TRUE;
  r->hPoints = GlobalAlloc(GHND, ED_POINTS_BYTES);
  if (!r->hPoints)
    return FALSE;
  r->points = (ZRKEDPOINT *)GlobalLock(r->hPoints);
  if (!r->points) {
    GlobalFree(r->hPoints);
    r->hPoints = NULL;
    return FALSE;
  }
  return TRUE;
}

// Tells only that the slot is in use; a deleted or hidden point passes too.
static BOOL ValidIndex(const ZRKEDREC *r, LONG i)
{
  return r->points && i >= 0 && i < r->count && i < ZRK_ED_MAXPOINTS;
}

/* ---- handles ---- */

static POINT Centre(ZRKEDREC *r, LONG i)
{
  ZRKEDVIEW *v = Cur(r);
  return ZRKI_ED_HandleCentre(r->points[i].x, r->points[i].y, r->zoom, v->posX, v->posY);
}

static void DrawHandleDC(ZRKEDREC *r, HDC hdc, LONG i)
{
  const ZRKEDPOINT *p = &r->points[i];
  if (!Shown(p))
    return;
  POINT c = Centre(r, i);
  ZRKEDVIEW *v = Cur(r);
  if (!ZRKI_ED_HandleDrawn(c, v->w, v->h))
    return;
  // FillRect leaves out the right and bottom edges, so the square is 6 x 6: a centre of 10 covers
  // 7 to 12. InvertSquare and EraseHandle work on the same square.
  RECT rc = {c.x - 3, c.y - 3, c.x + 3, c.y + 3};
  HBRUSH br = CreateSolidBrush(r->colors[ZRKI_ED_HandleColour(p->flags, i == r->sel)]);
  FillRect(hdc, &rc, br);
  DeleteObject(br);
}

static void DrawAllHandlesDC(ZRKEDREC *r, HDC hdc)
{
  for (LONG i = 0; i < r->count; i++)
    DrawHandleDC(r, hdc, i);
}

static void DrawAllHandles(ZRKEDREC *r, HWND hwnd)
{
  if (!r->points)
    return;
  HDC hdc = GetDC(hwnd);
  DrawAllHandlesDC(r, hdc);
  ReleaseDC(hwnd, hdc);
}

/* Draws the given handles now (a -1 is skipped), when handles are drawn at all. */
static void DrawHandles(ZRKEDREC *r, HWND hwnd, LONG a, LONG b)
{
  if (!r->drawHandles || !r->points)
    return;
  HDC hdc = GetDC(hwnd);
  if (ValidIndex(r, a))
    DrawHandleDC(r, hdc, a);
  if (ValidIndex(r, b) && b != a)
    DrawHandleDC(r, hdc, b);
  ReleaseDC(hwnd, hdc);
}

// Draws nothing itself: it invalidates the square, and the next WM_PAINT restores the picture
// there. It works from the stored position, so it must run before the point's coordinates are
// changed.
static void EraseHandle(ZRKEDREC *r, HWND hwnd, LONG i)
{
  POINT c = Centre(r, i);
  RECT cl;
  GetClientRect(hwnd, &cl);
  if (!PtInRect(&cl, c))
    return;
  RECT rc = {c.x - 3, c.y - 3, c.x + 3, c.y + 3};
  InvalidateRect(hwnd, &rc, TRUE);
}

// Inverting the same square twice restores the pixels, so each call must be matched by a second
// one at the same place.
static void InvertSquare(HWND hwnd, LONG x, LONG y)
{
  HDC hdc = GetDC(hwnd);
  PatBlt(hdc, x - 3, y - 3, 6, 6, DSTINVERT);
  ReleaseDC(hwnd, hdc);
}

// The frame takes the outermost pixel of the client area, red with the focus and black without.
// This is why pictures start at (1, 1) and scrolling leaves the border out.
static void DrawFocusFrame(HWND hwnd, HDC hdc)
{
  RECT rc;
  GetClientRect(hwnd, &rc);
  HBRUSH br = CreateSolidBrush(GetFocus() == hwnd ? RGB(255, 0, 0) : RGB(0, 0, 0));
  FrameRect(hdc, &rc, br);
  DeleteObject(br);
}

/* ---- scroll bars and the zoomed copy ---- */

static void SetupScrolls(ZRKEDREC *r, HWND hwnd, WORD view)
{
  ZRKEDVIEW *v = &r->view[view];
  // Range and position are worked out even without bars, because painting and hit testing use the
  // position; the bars are touched only when both exist.
  BOOL bars = r->hbar && r->vbar;
  if (!r->view[ZRK_EDVIEW_ACTUAL].hdib) {
    v->rangeX = v->rangeY = v->posX = v->posY = 0;
    if (bars) {
      ShowWindow(r->hbar, SW_HIDE);
      ShowWindow(r->vbar, SW_HIDE);
    }
    return;
  }
  LONG cw, ch;
  ClientSize(hwnd, &cw, &ch);
  BOOL showH = ZRKI_ED_ScrollAxis(v->w, cw - 1, r->zoom, &v->rangeX, &v->posX);
  BOOL showV = ZRKI_ED_ScrollAxis(v->h, ch - 1, r->zoom, &v->rangeY, &v->posY);
  if (!bars)
    return;
  const struct { HWND bar; BOOL show; LONG range, pos; } axes[] = {
    {r->hbar, showH, v->rangeX, v->posX}, {r->vbar, showV, v->rangeY, v->posY},
  };
  for (const auto &a : axes) {
    if (!a.show) {
      ShowWindow(a.bar, SW_HIDE);
      continue;
    }
    // A bar follows the visibility of the editor, so setting up a hidden editor does not make its
    // bars appear alone.
    ShowWindow(a.bar, IsWindowVisible(hwnd) ? SW_SHOW : SW_HIDE);
    // The range is set without a redraw, since setting the position right after it redraws the bar
    // once for both.
    SetScrollRange(a.bar, SB_CTL, 0, a.range, FALSE);
    SetScrollPos(a.bar, SB_CTL, a.pos, TRUE);
  }
}

// The zoomed and fitted copies belong to the editor, whereas the 1:1 image stays the application's
// and is not freed here. A NULL handle also tells Paint to build the zoomed copy again.
static void FreeZoomed(ZRKEDREC *r)
{
  if (r->view[ZRK_EDVIEW_ZOOMED].hdib)
    GlobalFree(r->view[ZRK_EDVIEW_ZOOMED].hdib);
  r->view[ZRK_EDVIEW_ZOOMED].hdib = NULL;
}

// Falls back to the 1:1 view, which draws the image itself and so needs no memory for a copy.
static void ZoomFailed(ZRKEDREC *r, HWND hwnd, UINT id)
{
  ZRKI_UTI_Message(id);
  r->zoom = 0;
  r->curView = ZRK_EDVIEW_ACTUAL;
  FreeZoomed(r);
  SetupScrolls(r, hwnd, ZRK_EDVIEW_ACTUAL);
  InvalidateRect(hwnd, NULL, TRUE);
}

/* Copies `count` pixels of `bpp` bits from pixel `from` of src to the start of dst. */
static void CopyPixels(const BYTE *src, LONG from, LONG count, int bpp, BYTE *dst)
{
  if (bpp >= 8) {
    memcpy(dst, src + (size_t)from * (bpp / 8), (size_t)count * (bpp / 8));
    return;
  }
  /* 1 and 4 bits: the leftmost pixel in the highest bits of a byte */
  int perByte = 8 / bpp, mask = (1 << bpp) - 1;
  // At 4 bits, from = 3 and i = 0: source pixel 3 lies in byte 1 with shift 0, the low half, and
  // goes to byte 0 with shift 4, the high half. The two shifts differ, so bytes cannot simply be
  // copied.
  for (LONG i = 0; i < count; i++) {
    LONG s = from + i;
    int v = (src[s / perByte] >> ((perByte - 1 - s % perByte) * bpp)) & mask;
    int shift = (perByte - 1 - i % perByte) * bpp;
    // The pixel's bits are cleared before the new ones go in, which keeps its neighbours in the
    // byte.
    dst[i / perByte] = (BYTE)((dst[i / perByte] & ~(mask << shift)) | (v << shift));
  }
}

/* The magnified view holds only the part the client shows: a crop of the image stretched by
   2^zoom. The reduced view is the whole image stretched down. */
static BOOL RebuildZoom(ZRKEDREC *r, HWND hwnd)
{
  HDIB image = r->view[ZRK_EDVIEW_ACTUAL].hdib;
  // The 1:1 view uses the image directly, so there is nothing to build and this counts as success.
  if (!image || r->zoom == 0)
    return TRUE;
  ZRKEDVIEW *v2 = &r->view[ZRK_EDVIEW_ZOOMED];
  if (r->zoom < 0) {
    // A reduced copy holds the whole image, so scrolling can go on using it; only a change of the
    // view's size makes it out of date.
    if (v2->hdib) {
      BITMAPINFOHEADER bi;
      if (!ZRKI_DIB_Info(v2->hdib, &bi) || bi.biWidth != v2->w || bi.biHeight != v2->h)
        FreeZoomed(r);
    }
    if (!v2->hdib) {
      v2->hdib = ZRKI_DIB_StretchDIB(image, v2->w, v2->h);
      if (!v2->hdib) {
        ZoomFailed(r, hwnd, IDS_ZRK_ED_NOMEM);
        return FALSE;
      }
    }
    return TRUE;
  }

  LONG cw, ch;
  ClientSize(hwnd, &cw, &ch);
  ZRKEDCROP c;
  ZRKI_ED_ZoomCrop(v2->w, v2->h, v2->posX, v2->posY, r->zoom, ImageW(r), ImageH(r), cw, ch, &c);

  BITMAPINFOHEADER *src = (BITMAPINFOHEADER *)GlobalLock(image);
  if (!src) {
    ZoomFailed(r, hwnd, IDS_ZRK_ED_NOMEM);
    return FALSE;
  }
  int bpp = src->biBitCount;
  DWORD tableBytes = src->biSize + ZRKI_DIB_PaletteSize(src);
  unsigned long long srcStride = ZRK_DibRowBytes(src->biWidth, bpp);
  unsigned long long dstStride = ZRK_DibRowBytes(c.w, bpp);
  unsigned long long need = tableBytes + dstStride * c.h;
  /* the crop must lie inside the caller's pixels */
  if (src->biWidth < c.x + c.w || src->biHeight < c.y + c.h ||
      tableBytes + srcStride * src->biHeight > GlobalSize(image)) {
    GlobalUnlock(image);
    ZoomFailed(r, hwnd, IDS_ZRK_ED_NOMEM);
    return FALSE;
  }
  // The block of the old stretched copy serves again as the crop buffer when it is large enough.
  // The view's handle is cleared first, because ZoomFailed frees whatever the view holds and would
  // otherwise free this block a second time.
  HGLOBAL crop = v2->hdib;
  v2->hdib = NULL;
  if (crop && GlobalSize(crop) < need) {
    GlobalFree(crop);
    crop = NULL;
  }
  if (!crop)
    crop = GlobalAlloc(GMEM_MOVEABLE, (SIZE_T)need);
  BYTE *dst = crop ? (BYTE *)GlobalLock(crop) : NULL;
  if (!dst) {
    if (crop)
      GlobalFree(crop);
    GlobalUnlock(image);
    ZoomFailed(r, hwnd, IDS_ZRK_ED_NOMEM_ZOOM);
    return FALSE;
  }
  // Header and colour table are taken over whole, so the crop keeps depth and colours; only the
  // size fields are then changed.
  memcpy(dst, src, tableBytes);
  BITMAPINFOHEADER *dh = (BITMAPINFOHEADER *)dst;
  dh->biWidth = c.w;
  dh->biHeight = c.h;
  dh->biSizeImage = (DWORD)(dstStride * c.h);
  const BYTE *sbits = (const BYTE *)src + tableBytes;
  BYTE *dbits = dst + tableBytes;
  for (LONG row = 0; row < c.h; row++) {
    /* rows are bottom-up; crop row `row` from the bottom is image row y + h - 1 - row from the top */
    LONG fromTop = c.y + c.h - 1 - row;
    // With an image of 100 rows and a crop at y = 10 of 20 rows, crop row 0 is image row 29 from
    // the top, which is stored as row 70 from the bottom.
    const BYTE *s = sbits + (src->biHeight - 1 - fromTop) * srcStride;
    BYTE *d = dbits + row * dstStride;
    // The block is not zero-filled when allocated or reused, so the row's padding and spare bits
    // are cleared here.
    memset(d, 0, (size_t)dstStride);
    CopyPixels(s, c.x, c.w, bpp, d);
  }
  GlobalUnlock(crop);
  GlobalUnlock(image);
  // The crop is enlarged only to the visible size, so the memory needed follows the client area
  // and not the whole magnified image.
  v2->hdib = ZRKI_DIB_StretchDIB(crop, c.visW, c.visH);
  GlobalFree(crop);
  if (!v2->hdib) {
    ZoomFailed(r, hwnd, IDS_ZRK_ED_NOMEM);
    return FALSE;
  }
  return TRUE;
}

/* ---- painting ---- */

static void Paint(ZRKEDREC *r, HWND hwnd, HDC hdc)
{
  if (!r->view[ZRK_EDVIEW_ACTUAL].hdib)
    return;
  // ZoomAt only frees the old copy; it is built here when first needed. A failure changes zoom and
  // current view, so the view is looked up only after this.
  if (r->curView == ZRK_EDVIEW_ZOOMED && r->zoom != 0 && !r->view[ZRK_EDVIEW_ZOOMED].hdib)
    RebuildZoom(r, hwnd);
  HPALETTE oldPal = NULL;
  if (r->hpal) {
    oldPal = SelectPalette(hdc, r->hpal, TRUE);
    RealizePalette(hdc);
  }
  ZRKEDVIEW *v = Cur(r);
  // The picture drawn last time was larger than this view, so the area is cleared or its edges
  // would stay visible around the new one.
  if (r->drawnW > v->w || r->drawnH > v->h) {
    RECT rc;
    GetClientRect(hwnd, &rc);
    FillRect(hdc, &rc, (HBRUSH)GetStockObject(WHITE_BRUSH));
  }
  POINT org;
  // A magnified copy holds just the visible part and starts inside the frame. The other views hold
  // everything and are shifted: with posX = 40 the origin is -39, and picture column 40 lands on
  // client column 1.
  if (r->zoom >= 1)
    SetViewportOrgEx(hdc, 1, 1, &org);
  else
    SetViewportOrgEx(hdc, 1 - v->posX, 1 - v->posY, &org);
  r->drawnW = r->drawnH = 0;
  if (v->hdib) {
    HDIB pic = v->hdib;
    HPALETTE pal = r->hpal;
    BOOL filtered = FALSE;
    // The filter may hand back a picture and a palette of its own. When it succeeds with a
    // picture, both belong to this routine and are freed after drawing; when it gives no picture,
    // none is drawn.
    if (r->filter) {
      pic = NULL;
      pal = NULL;
      filtered = r->filter(v->hdib, &pic, &pal) && pic;
    }
    if (pic) {
      HPALETTE prev = NULL;
      if (filtered && pal) {
        prev = SelectPalette(hdc, pal, TRUE);
        RealizePalette(hdc);
      }
      ZRKI_DIB_FastPalDibBltEntry(hdc, pic, pal, -1, -1);
      BITMAPINFOHEADER bi;
      if (ZRKI_DIB_Info(pic, &bi)) {
        r->drawnW = bi.biWidth;
        r->drawnH = bi.biHeight;
      }
      if (filtered) {
        if (pal) {
          // The earlier palette goes back in first, since a palette must not be deleted while a
          // device context still has it selected.
          SelectPalette(hdc, prev, TRUE);
          DeleteObject(pal);
        }
        GlobalFree(pic);
      }
    }
  }
  // Handle centres are client coordinates, so the shifted origin must be undone before the handles
  // and the frame are drawn.
  SetViewportOrgEx(hdc, org.x, org.y, NULL);
  if (r->points && r->drawHandles)
    DrawAllHandlesDC(r, hdc);
  if (oldPal)
    SelectPalette(hdc, oldPal, TRUE);
  DrawFocusFrame(hwnd, hdc);
}

// Paints at once through a window DC, without erasing the background and without waiting for
// WM_PAINT.
static void PaintNow(ZRKEDREC *r, HWND hwnd)
{
  HDC hdc = GetDC(hwnd);
  Paint(r, hwnd, hdc);
  ReleaseDC(hwnd, hdc);
}

/* ---- selection ---- */

static void BringIntoView(ZRKEDREC *r, HWND hwnd, LONG i)
{
  ZRKEDVIEW *v = Cur(r);
  LONG cw, ch, nx, ny;
  ClientSize(hwnd, &cw, &ch);
  if (!ZRKI_ED_BringIntoView(r->points[i].x, r->points[i].y, r->zoom, v->posX, v->posY, v->w,
                             v->h, cw, ch, &nx, &ny))
    return;
  v->posX = nx;
  v->posY = ny;
  if (r->hbar && r->vbar) {
    SetScrollPos(r->hbar, SB_CTL, nx, TRUE);
    SetScrollPos(r->vbar, SB_CTL, ny, TRUE);
  }
  // The magnified copy covers only the part shown at the old position, so it is made anew after
  // the position has changed.
  RebuildZoom(r, hwnd);
  InvalidateRect(hwnd, NULL, r->zoom >= 1);
}

// Scrolling comes first, so that both handles are drawn at their final places: the old one in its
// normal colour, the new one as selected. The parent is not told here; callers that need a notice
// send it.
static void Select(ZRKEDREC *r, HWND hwnd, LONG i)
{
  BringIntoView(r, hwnd, i);
  LONG old = r->sel;
  r->sel = i;
  DrawHandles(r, hwnd, old, i);
}

/* Marks a point deleted and passes the selection on when it was the selected one. */
static void DeleteAt(ZRKEDREC *r, HWND hwnd, LONG i)
{
  // The slot stays in the array and the count does not shrink, so indices held by the application
  // remain valid.
  EraseHandle(r, hwnd, i);
  r->points[i].flags |= ZRK_EDPT_DELETED;
  if (r->sel == i) {
    // The deleted flag is already set here, so the search for a new selection sees this point as
    // gone.
    r->sel = ZRKI_ED_SelectAfterDelete(r->points, r->count, i);
    DrawHandles(r, hwnd, r->sel, -1);
  }
}

/* Adds a point given in view coordinates; its index, or -1 when refused. */
static LONG AddPoint(ZRKEDREC *r, HWND hwnd, const ZRKEDPOINT *given, BOOL byMouse)
{
  // Deleted points still count towards the limit, because their slots are not used again.
  if (r->count >= ZRK_ED_MAXPOINTS) {
    ZRKI_UTI_Message(IDS_ZRK_NONEWPOINT);
    return -1;
  }
  if (!EnsurePoints(r)) {
    ZRKI_UTI_Message(IDS_ZRK_ED_NOMEM);
    return -1;
  }
  ZRKEDPOINT p = *given;
  // A clicked point starts from zero with only the group flag and the two attributes set; a point
  // from the application keeps all its fields except the converted coordinates.
  if (byMouse) {
    memset(&p, 0, sizeof(p));
    p.flags = ZRK_EDPT_GROUP;
    p.attr4 = p.attr5 = 155;
  }
  p.x = ZRKI_ED_ToImage(given->x, r->zoom);
  p.y = ZRKI_ED_ToImage(given->y, r->zoom);
  if (r->view[ZRK_EDVIEW_ACTUAL].hdib) {
    if (p.x >= ImageW(r)) p.x = ImageW(r) - 1;
    if (p.y >= ImageH(r)) p.y = ImageH(r) - 1;
  }
  LONG i = r->count;
  r->points[i] = p;
  LONG old = r->sel;
  r->sel = i;
  // The count must grow before the handles are drawn, because DrawHandles checks the new index
  // against it.
  r->count++;
  DrawHandles(r, hwnd, old, i);
  if (byMouse)
    Notify(hwnd, (WORD)i, r->mode);
  return i;
}

/* ---- mouse ---- */

static void MovePointTo(ZRKEDREC *r, LONG i, LONG vx, LONG vy)
{
  // Turns view coordinates into image ones, keeps them inside the image and marks the point as
  // moved.
  LONG x = ZRKI_ED_ToImage(vx, r->zoom), y = ZRKI_ED_ToImage(vy, r->zoom);
  ClampToImage(r, &x, &y);
  r->points[i].x = x;
  r->points[i].y = y;
  r->points[i].flags |= ZRK_EDPT_MOVED;
}

static void Drag(ZRKEDREC *r, HWND hwnd, LONG x, LONG y, BOOL right)
{
  LONG i;
  // The right button brings the selected point to the cursor from wherever it was. The left
  // button, or the right one without a selection, must hit a handle.
  if (right && ValidIndex(r, r->sel)) {
    i = r->sel;
    EraseHandle(r, hwnd, i);
    MovePointTo(r, i, x, y);
    DrawHandles(r, hwnd, i, -1);
    if (r->dragNotice)
      Notify(hwnd, ZRK_EDN_MOVED, LowHandle(hwnd));
  } else {
    i = r->points ? ZRKI_ED_HitTest(r->points, r->count, x, y, r->zoom) : -1;
    if (i < 0)
      return;
  }
  // The cursor is put on the handle's centre, so that the point does not jump by the grab offset
  // at the first movement.
  POINT c = Centre(r, i);
  POINT sc = c;
  ClientToScreen(hwnd, &sc);
  SetCursorPos(sc.x, sc.y);
  if (i != r->sel) {
    LONG old = r->sel;
    r->sel = i;
    DrawHandles(r, hwnd, old, i);
    Notify(hwnd, (WORD)i, ZRK_EDN_SELECT);
  }

  SetCapture(hwnd);
  // Marked deleted for the time of the drag, so that a repaint leaves the handle out while the
  // inverted square stands for it. The mask after the loop takes the mark away again.
  r->points[i].flags |= ZRK_EDPT_DELETED;
  EraseHandle(r, hwnd, i);
  UpdateWindow(hwnd);   /* the erase must land before the square is inverted over it */
  LONG cw, ch;
  ClientSize(hwnd, &cw, &ch);
  LONG lastX = c.x, lastY = c.y;
  InvertSquare(hwnd, lastX, lastY);
  // The drag runs its own message loop, so the call returns only when it is over. Messages that do
  // not belong to the drag are still dispatched, which keeps other windows working.
  MSG m;
  for (;;) {
    BOOL got = GetMessageA(&m, NULL, 0, 0);
    if (got <= 0) {
      // GetMessage has removed WM_QUIT from the queue; it is posted again so that the
      // application's own loop ends too.
      if (got == 0)
        PostQuitMessage((int)m.wParam);
      break;
    }
    if (m.hwnd == hwnd && (m.message == WM_LBUTTONUP || m.message == WM_RBUTTONUP))
      break;
    if (m.hwnd == hwnd && m.message == WM_MOUSEMOVE) {
      LONG nx = ZRKI_ED_DragCoord(LOWORD(m.lParam), cw - 1);
      LONG ny = ZRKI_ED_DragCoord(HIWORD(m.lParam), ch - 1);
      if (nx != lastX || ny != lastY) {
        // The old square is inverted back before the new one is drawn, and the last place is
        // remembered for the next step.
        InvertSquare(hwnd, lastX, lastY);
        InvertSquare(hwnd, nx, ny);
        lastX = nx;
        lastY = ny;
        ZRKEDVIEW *v = Cur(r);
        // nx and ny are client coordinates; adding the scroll position gives the view coordinates
        // that MovePointTo expects.
        MovePointTo(r, i, nx + v->posX, ny + v->posY);
        if (r->dragNotice)
          Notify(hwnd, ZRK_EDN_MOVED, LowHandle(hwnd));
      }
      continue;
    }
    TranslateMessage(&m);
    DispatchMessageA(&m);
    /* without the capture no button-up would end the drag */
    if (GetCapture() != hwnd)
      break;
  }
  InvertSquare(hwnd, lastX, lastY);
  r->points[i].flags &= ZRK_EDPT_GROUP | ZRK_EDPT_MOVED | ZRK_EDPT_HIDDEN;
  DrawHandles(r, hwnd, i, -1);
  if (GetCapture() == hwnd)
    ReleaseCapture();
}

static void DeleteByMouse(ZRKEDREC *r, HWND hwnd, LONG x, LONG y, BOOL right)
{
  LONG i;
  // The right button deletes the selected point wherever the click falls, after scrolling it into
  // view so that the user sees what goes. The left button deletes the handle it hits.
  if (right) {
    if (!ValidIndex(r, r->sel))
      return;
    i = r->sel;
    BringIntoView(r, hwnd, i);
  } else {
    i = r->points ? ZRKI_ED_HitTest(r->points, r->count, x, y, r->zoom) : -1;
    if (i < 0)
      return;
  }
  DeleteAt(r, hwnd, i);
  // The index sent is that of the deleted point, even though the selection may already have passed
  // to another.
  Notify(hwnd, (WORD)i, r->mode);
}

static void ZoomAt(ZRKEDREC *r, HWND hwnd, LONG x, LONG y, BOOL in)
{
  if (!r->view[ZRK_EDVIEW_ACTUAL].hdib)
    return;
  ZRKEDZOOM z;
  memset(&z, 0, sizeof(z));
  z.zoom = r->zoom;
  z.view = r->curView;
  z.W = ImageW(r);
  z.H = ImageH(r);
  z.fitW = r->view[ZRK_EDVIEW_FITTED].w;
  z.fitH = r->view[ZRK_EDVIEW_FITTED].h;
  ClientSize(hwnd, &z.clientW, &z.clientH);
  z.x = x;
  z.y = y;
  z.in = in;
  // The new zoom, view and positions are worked out in z alone, so a refused step leaves the
  // editor unchanged apart from the beep.
  if (!ZRKI_ED_Zoom(&z)) {
    MessageBeep(0);
    return;
  }
  r->zoom = z.newZoom;
  r->curView = z.newView;
  ZRKEDVIEW *v = Cur(r);
  v->posX = z.posX;
  v->posY = z.posY;
  if (r->zoom != 0) {
    r->view[ZRK_EDVIEW_ZOOMED].w = z.v2w;
    r->view[ZRK_EDVIEW_ZOOMED].h = z.v2h;
  }
  // Sizes and positions must be in place before this call, which works out the scroll ranges from
  // them.
  SetupScrolls(r, hwnd, r->curView);
  FreeZoomed(r);
  InvalidateRect(hwnd, NULL, r->zoom >= 1);
}

static void Pick(ZRKEDREC *r, HWND hwnd, LONG x, LONG y, BOOL right)
{
  ZRKEDVIEW *v = Cur(r);
  HDIB image = r->view[ZRK_EDVIEW_ACTUAL].hdib;
  if (!image || x < 0 || y < 0 || x >= v->w || y >= v->h) {
    MessageBeep(0);
    return;
  }
  // Scales from the shown view to the image: x = 50 in a view 200 wide of an image 800 wide gives
  // column 200. The product is formed in 64 bits so that it cannot overflow.
  LONG px = (LONG)((long long)x * ImageW(r) / v->w);
  LONG py = (LONG)((long long)y * ImageH(r) / v->h);
  BITMAPINFOHEADER *bi = (BITMAPINFOHEADER *)GlobalLock(image);
  BOOL ok = FALSE;
  DWORD c = 0;
  if (bi) {
    SIZE_T size = GlobalSize(image);
    DWORD head = bi->biSize + ZRKI_DIB_PaletteSize(bi);
    // The colour table follows the header and the pixels follow the table. The bytes left in the
    // block are passed along as the bound for the pixel read.
    if (head <= size)
      ok = ZRKI_ED_PickPixel(bi, (const RGBQUAD *)((BYTE *)bi + bi->biSize),
                             ZRKI_DIB_NumColors(bi), (const BYTE *)bi + head, size - head, px,
                             py, &c);
    GlobalUnlock(image);
  }
  if (!ok) {
    MessageBeep(0);
    return;
  }
  // Stored before the notice goes out, so that the parent can fetch the colour while it handles
  // the message.
  s_picked = c;
  // Without a selection the index of -1 arrives as 65535.
  Notify(hwnd, (WORD)r->sel, (WORD)(r->mode | (right ? ZRK_EDN_RIGHT : 0)));
}

static void ButtonDown(ZRKEDREC *r, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
  SetFocus(hwnd);
  BOOL right = msg == WM_RBUTTONDOWN;
  if (r->swapLR)
    right = !right;
  ZRKEDVIEW *v = Cur(r);
  // The words are signed, so a coordinate left of or above the client area stays negative; adding
  // the scroll position gives view coordinates.
  LONG x = (short)LOWORD(lp) + v->posX, y = (short)HIWORD(lp) + v->posY;
  ZRKEDPOINT p;
  switch (r->mode) {
  case ZRK_EDMODE_ADD:
    memset(&p, 0, sizeof(p));
    p.x = x;
    p.y = y;
    AddPoint(r, hwnd, &p, TRUE);
    break;
  case ZRK_EDMODE_MOVE:
    Drag(r, hwnd, x, y, right);
    break;
  case ZRK_EDMODE_DELETE:
    DeleteByMouse(r, hwnd, x, y, right);
    break;
  case ZRK_EDMODE_ZOOM:
    // Zooms in, or out with Shift, which counts whether an editor saw the key go down or the mouse
    // message reports it.
    ZoomAt(r, hwnd, x, y, !(s_shift || (wp & MK_SHIFT)));
    break;
  case ZRK_EDMODE_COLOR:
    Pick(r, hwnd, x, y, right);
    break;
  }
}

static void DoubleClick(ZRKEDREC *r, HWND hwnd, UINT msg, LPARAM lp)
{
  SetFocus(hwnd);
  if (r->mode != ZRK_EDMODE_MOVE)
    return;
  ZRKEDVIEW *v = Cur(r);
  LONG x = (short)LOWORD(lp) + v->posX, y = (short)HIWORD(lp) + v->posY;
  // The left button reports the handle under the cursor, the right one the selected point wherever
  // the click falls. Here the code is the low word and the index the high one.
  if (msg == WM_LBUTTONDBLCLK) {
    LONG i = r->points ? ZRKI_ED_HitTest(r->points, r->count, x, y, r->zoom) : -1;
    if (i >= 0)
      Notify(hwnd, ZRK_EDN_DBLCLK, (WORD)i);
  } else if (ValidIndex(r, r->sel)) {
    Notify(hwnd, ZRK_EDN_DBLCLK, (WORD)r->sel);
  }
}

/* ---- keyboard ---- */

static void ApplyMode(ZRKEDREC *r, HWND hwnd, WORD mode)
{
  r->mode = mode;
  int id = 0;
  switch (mode) {
  case ZRK_EDMODE_NONE:
  case ZRK_EDMODE_MOVE:
    r->cursor = LoadCursor(NULL, IDC_ARROW);
    break;
  case ZRK_EDMODE_ADD: id = 400; break;
  case ZRK_EDMODE_DELETE: id = 401; break;
  // The zoom cursor depends on Shift, so the key handlers call this again with the same mode when
  // Shift changes.
  case ZRK_EDMODE_ZOOM: id = s_shift ? 402 : 403; break;
  case ZRK_EDMODE_COLOR: id = 404; break;
  default: break;   /* the cursor stays */
  }
  if (id)
    r->cursor = LoadCursorA(g_zrk.hModule, MAKEINTRESOURCEA(id));
  // Over the editor the new cursor is shown at once; otherwise it would change only with the next
  // mouse movement.
  POINT pt;
  if (r->cursor && GetCursorPos(&pt) && WindowFromPoint(pt) == hwnd)
    SetCursor(r->cursor);
}

// TRUE means the key was used; on FALSE the window procedure passes it on to the default handling.
static BOOL KeyDown(ZRKEDREC *r, HWND hwnd, WPARAM key)
{
  if (key == VK_SHIFT) {
    s_shift = TRUE;
    if (r->mode == ZRK_EDMODE_ZOOM)
      ApplyMode(r, hwnd, ZRK_EDMODE_ZOOM);
    return TRUE;
  }
  if (!ValidIndex(r, r->sel))
    return FALSE;
  LONG dx = 0, dy = 0;
  switch (key) {
  case VK_SPACE: {
    // Space steps through the visible points, with Shift choosing the direction. The same index
    // coming back means that nothing changes, so no notice is sent.
    LONG j = ZRKI_ED_NextVisible(r->points, r->count, r->sel, s_shift);
    if (j != r->sel) {
      Select(r, hwnd, j);
      Notify(hwnd, (WORD)j, ZRK_EDN_SELECT);
    }
    return TRUE;
  }
  case VK_LEFT: dx = -1; break;
  case VK_RIGHT: dx = 1; break;
  case VK_UP: dy = -1; break;
  case VK_DOWN: dy = 1; break;
  default:
    return FALSE;
  }
  ZRKEDPOINT *p = &r->points[r->sel];
  LONG nx = p->x + dx, ny = p->y + dy;
  // An arrow key moves the point by one image pixel at any zoom. A step out of the image is
  // refused and leaves the point alone; without an image the size is 0, so every step is refused.
  if (nx < 0 || ny < 0 || nx >= ImageW(r) || ny >= ImageH(r)) {
    MessageBeep(0);
    return TRUE;
  }
  EraseHandle(r, hwnd, r->sel);
  p->flags |= ZRK_EDPT_MOVED;
  p->x = nx;
  p->y = ny;
  DrawHandles(r, hwnd, r->sel, -1);
  return TRUE;
}

/* ---- scrolling ---- */

static void Scroll(ZRKEDREC *r, HWND hwnd, BOOL vertical, WPARAM wp)
{
  ZRKEDVIEW *v = Cur(r);
  HWND bar = vertical ? r->vbar : r->hbar;
  LONG cw, ch;
  ClientSize(hwnd, &cw, &ch);
  int lo = 0, hi = 0;
  GetScrollRange(bar, SB_CTL, &lo, &hi);
  LONG *pos = vertical ? &v->posY : &v->posX;
  LONG np = ZRKI_ED_ScrollTo(LOWORD(wp), HIWORD(wp), *pos, hi, vertical ? ch : cw, r->zoom);
  if (np == *pos)
    return;
  // The picture moves against the scroll position: going from 30 to 40 gives -10, a shift to the
  // left or up.
  LONG d = *pos - np;
  SetScrollPos(bar, SB_CTL, np, TRUE);
  *pos = np;
  // The copy for the new position must exist before the repaint below. On failure ZoomFailed has
  // already invalidated the whole window in the 1:1 view, so there is nothing to scroll.
  if (!RebuildZoom(r, hwnd))
    return;
  // The one-pixel focus frame is left out, or it would be dragged along with the picture. Only the
  // uncovered strip is invalidated, and it is painted at once.
  RECT inner = {1, 1, cw - 1, ch - 1};
  ScrollWindowEx(hwnd, vertical ? 0 : d, vertical ? d : 0, &inner, &inner, NULL, NULL,
                 SW_INVALIDATE);
  UpdateWindow(hwnd);
}

/* ---- palette ---- */

static LRESULT RealizeOwnPalette(ZRKEDREC *r, HWND hwnd)
{
  if (!Cur(r)->hdib || !r->hpal)
    return 0;
  HDC hdc = GetDC(hwnd);
  HPALETTE old = SelectPalette(hdc, r->hpal, FALSE);
  UINT n = RealizePalette(hdc);
  SelectPalette(hdc, old, FALSE);
  ReleaseDC(hwnd, hdc);
  // A result other than 0 means that system palette entries changed, so the picture is painted
  // again with the new mapping.
  if (n) {
    MessageBeep(0);
    InvalidateRect(hwnd, NULL, TRUE);
  }
  return (LRESULT)n;
}

/* ---- the window procedure ---- */

LRESULT CALLBACK ED_ClassProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
  ZRKEDREC *r = Rec(hwnd);
  if (msg == WM_CREATE) {
    r = (ZRKEDREC *)calloc(1, sizeof(ZRKEDREC));
    // Returning -1 from WM_CREATE makes the creation of the window fail, so no editor is left
    // without a record.
    if (!r)
      return -1;
    r->sel = -1;
    r->curView = ZRK_EDVIEW_ACTUAL;
    r->drawHandles = TRUE;
    SetWindowLongPtrA(hwnd, 0, (LONG_PTR)r);
    return 0;
  }
  // Some messages come before WM_CREATE or after WM_DESTROY; without a record they get the default
  // handling.
  if (!r)
    return DefWindowProcA(hwnd, msg, wp, lp);

  switch (msg) {
  case WM_DESTROY:
    if (r->view[ZRK_EDVIEW_FITTED].hdib)
      GlobalFree(r->view[ZRK_EDVIEW_FITTED].hdib);
    FreeZoomed(r);
    if (r->hPoints) {
      GlobalUnlock(r->hPoints);
      GlobalFree(r->hPoints);
    }
    free(r);
    // Clears the pointer to the freed record, because WM_NCDESTROY still follows.
    SetWindowLongPtrA(hwnd, 0, 0);
    return 0;
  case WM_SIZE:
    SetupScrolls(r, hwnd, r->curView);
    // The part a magnified view shows depends on the client size, so the copy is made again after
    // the scroll positions are corrected.
    RebuildZoom(r, hwnd);
    break;
  case WM_ACTIVATE:
    if (r->palFlag) {
      SetFocus(hwnd);
      SendMessageA(hwnd, WM_QUERYNEWPALETTE, 0, 0);
    }
    break;
  case WM_SETFOCUS:
  case WM_KILLFOCUS: {
    HDC hdc = GetDC(hwnd);
    DrawFocusFrame(hwnd, hdc);
    ReleaseDC(hwnd, hdc);
    break;
  }
  case WM_PAINT: {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    Paint(r, hwnd, hdc);
    EndPaint(hwnd, &ps);
    return 0;
  }
  case WM_SETCURSOR:
    if (r->cursor)
      SetCursor(r->cursor);
    return 0;
  case WM_GETDLGCODE:
    // Inside a dialog the arrow keys would otherwise move the focus between controls and not reach
    // KeyDown.
    return DLGC_WANTARROWS;
  case WM_KEYDOWN:
    if (KeyDown(r, hwnd, wp))
      return 0;
    break;
  case WM_KEYUP:
    if (wp == VK_SHIFT) {
      s_shift = FALSE;
      if (r->mode == ZRK_EDMODE_ZOOM)
        ApplyMode(r, hwnd, ZRK_EDMODE_ZOOM);
      return 0;
    }
    break;
  case WM_HSCROLL:
  case WM_VSCROLL:
    // The bars are separate controls that name themselves in lParam; messages from other controls
    // are ignored.
    if ((HWND)lp && (HWND)lp == (msg == WM_HSCROLL ? r->hbar : r->vbar))
      Scroll(r, hwnd, msg == WM_VSCROLL, wp);
    return 0;
  case WM_MOUSEMOVE:
    if (r->moveSelect) {
      HWND focus = GetFocus(), parent = GetParent(hwnd);
      // The focus is taken only from the parent or a direct sibling, so moving the mouse over the
      // editor does not steal it from another window.
      if (focus && focus != hwnd && parent && (focus == parent || GetParent(focus) == parent)) {
        SetFocus(hwnd);
        SetActiveWindow(hwnd);
      }
      if (r->notice & ZRK_ED_NOTICE_MOUSEOVER)
        Notify(hwnd, ZRK_EDN_MOUSEOVER, LowHandle(hwnd));
    }
    return 0;
  case WM_LBUTTONDOWN:
  case WM_RBUTTONDOWN:
    ButtonDown(r, hwnd, msg, wp, lp);
    return 0;
  case WM_LBUTTONDBLCLK:
  case WM_RBUTTONDBLCLK:
    DoubleClick(r, hwnd, msg, lp);
    return 0;
  case WM_DROPFILES: {
    HWND parent = GetParent(hwnd);
    if (parent) {
      WPARAM nwp;
      LPARAM nlp;
      ZRKI_ED_PackDrop((WORD)GetDlgCtrlID(hwnd), (HANDLE)wp, &nwp, &nlp);
      SendMessageA(parent, WM_COMMAND, nwp, nlp);
    }
    return 0;
  }
  case WM_QUERYNEWPALETTE:
    if (!r->palFlag)
      break;
    return RealizeOwnPalette(r, hwnd);
  case WM_PALETTECHANGED:
    if (!r->palFlag)
      break;
    // Realizing the palette itself sends this message, so the editor's own is ignored; answering
    // it could go round without end.
    if ((HWND)wp == hwnd)
      return 0;
    return RealizeOwnPalette(r, hwnd);
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

void ZRKI_ED_RegisterClass(void)
{
  WNDCLASSA wc;
  memset(&wc, 0, sizeof(wc));
  // Without CS_DBLCLKS the window would get no double-click messages. The extra bytes set below
  // hold the record pointer that Rec reads.
  wc.style = CS_DBLCLKS | CS_GLOBALCLASS;
  wc.lpfnWndProc = ED_ClassProc;
  wc.cbWndExtra = sizeof(LONG_PTR);
  wc.hInstance = g_zrk.hModule;
  wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
  wc.lpszClassName = ZRK_EDITOR_CLASS;
  if (!ZRKI_RegisterClassRetry(&wc))
    ZRKI_UTI_Message(IDS_ZRK_ED_DLLERROR);
}

/* ---- the workers behind the exports ---- */

void ZRKI_ED_GetColor(DWORD *color)
{
  if (color)
    *color = s_picked;
}

void ZRKI_ED_SetDisplayMode(HWND editor, WORD view)
{
  ZRKEDREC *r = Rec(editor);
  if (!r || view > ZRK_EDVIEW_ZOOMED || view == r->curView)
    return;
  r->curView = view;
  PaintNow(r, editor);
}

void ZRKI_ED_SetEditMode(HWND editor, WORD mode)
{
  ZRKEDREC *r = Rec(editor);
  if (r && mode != r->mode)
    ApplyMode(r, editor, mode);
}

void ZRKI_ED_NewPoint(HWND editor, ZRKEDPOINT *point)
{
  ZRKEDREC *r = Rec(editor);
  if (!r || !point)
    return;
  // AddPoint expects view coordinates, so the image coordinates are converted first. This happens
  // in the caller's own structure, which is left changed.
  point->x = ZRKI_ED_ToView(point->x, r->zoom);
  point->y = ZRKI_ED_ToView(point->y, r->zoom);
  AddPoint(r, editor, point, FALSE);
}

void ZRKI_ED_GetPoint(HWND editor, int index, ZRKEDPOINT *point)
{
  ZRKEDREC *r = Rec(editor);
  // An index out of range leaves the caller's structure untouched, with no sign of the failure.
  if (r && point && ValidIndex(r, index))
    *point = r->points[index];
}

void ZRKI_ED_DeletePoint(HWND editor, int index)
{
  ZRKEDREC *r = Rec(editor);
  if (r && ValidIndex(r, index))
    DeleteAt(r, editor, index);
}

void ZRKI_ED_SelectPoint(HWND editor, WORD index)
{
  ZRKEDREC *r = Rec(editor);
  if (r && ValidIndex(r, index))
    Select(r, editor, index);
}

void ZRKI_ED_SetScrolls(HWND editor, HWND hbar, HWND vbar)
{
  ZRKEDREC *r = Rec(editor);
  if (!r)
    return;
  r->hbar = hbar;
  r->vbar = vbar;
  // Without an image there is nothing to scroll, so whichever bars were given are hidden.
  if (!r->view[ZRK_EDVIEW_ACTUAL].hdib) {
    if (hbar) ShowWindow(hbar, SW_HIDE);
    if (vbar) ShowWindow(vbar, SW_HIDE);
    return;
  }
  SetupScrolls(r, editor, ZRK_EDVIEW_ACTUAL);
}

void ZRKI_ED_ResetScrolls(HWND editor)
{
  ZRKEDREC *r = Rec(editor);
  if (r && r->hbar && r->vbar)
    SetupScrolls(r, editor, r->curView);
}

void ZRKI_ED_SetHDib(HWND editor, HDIB hdib, HPALETTE hpal)
{
  ZRKEDREC *r = Rec(editor);
  if (!r)
    return;
  if (r->view[ZRK_EDVIEW_FITTED].hdib)
    GlobalFree(r->view[ZRK_EDVIEW_FITTED].hdib);
  r->view[ZRK_EDVIEW_FITTED].hdib = NULL;
  FreeZoomed(r);
  // Only the handle is kept: the image and the palette stay the application's and must live as
  // long as the editor shows them.
  r->view[ZRK_EDVIEW_ACTUAL].hdib = hdib;
  r->hpal = hpal;
  BITMAPINFOHEADER bi;
  if (!hdib || !ZRKI_DIB_Info(hdib, &bi)) {
    r->view[ZRK_EDVIEW_ACTUAL].hdib = NULL;
    for (int v = 0; v < 3; v++) {
      ZRKEDVIEW *w = &r->view[v];
      w->w = w->h = w->rangeX = w->rangeY = w->posX = w->posY = 0;
    }
    SetupScrolls(r, editor, r->curView);
    InvalidateRect(editor, NULL, TRUE);
    return;
  }
  LONG W = (WORD)bi.biWidth, H = (WORD)bi.biHeight;
  r->view[ZRK_EDVIEW_ACTUAL].w = W;
  r->view[ZRK_EDVIEW_ACTUAL].h = H;

  LONG cw, ch, fw, fh;
  ClientSize(editor, &cw, &ch);
  ZRKI_ED_FitSize(cw, ch, W, H, &fw, &fh);
  ZRKEDVIEW *v0 = &r->view[ZRK_EDVIEW_FITTED];
  // The fitted copy is made once for each image, from the client size at this moment. If it fails,
  // that view is empty but the 1:1 view still works.
  v0->hdib = fw > 0 ? ZRKI_DIB_StretchDIB(hdib, fw, fh) : NULL;
  if (v0->hdib) {
    v0->w = fw;
    v0->h = fh;
  } else {
    ZRKI_UTI_Message(IDS_ZRK_ED_NOMEM_PIC);
    v0->w = v0->h = 0;
  }
  // The zoom carries over to the new image, so the zoomed view's size is worked out again from the
  // new dimensions.
  if (r->zoom != 0) {
    r->view[ZRK_EDVIEW_ZOOMED].w = ZRKI_ED_ToView(W, r->zoom);
    r->view[ZRK_EDVIEW_ZOOMED].h = ZRKI_ED_ToView(H, r->zoom);
  }
  SetupScrolls(r, editor, r->curView);
  PaintNow(r, editor);
}

int ZRKI_ED_GetPointCount(HWND editor)
{
  ZRKEDREC *r = Rec(editor);
  // The four corners written by ZRKI_ED_GetPoints are counted too, so 10 points give 14, the
  // number of entries its block must hold. Deleted and hidden points are included.
  return r ? r->count + 4 : 0;
}

void ZRKI_ED_GetPoints(HWND editor, ZRKEDPOINT *block)
{
  ZRKEDREC *r = Rec(editor);
  if (!r || !block)
    return;
  LONG W = ImageW(r), H = ImageH(r);
  // The corners come in the order top left, top right, bottom left, bottom right; only their x and
  // y are written.
  static const struct { int right, bottom; } corners[4] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  for (int k = 0; k < 4; k++) {
    block[k].x = corners[k].right ? W - 1 : 0;
    block[k].y = corners[k].bottom ? H - 1 : 0;
  }
  if (r->points && r->count)
    memcpy(block + 4, r->points, (size_t)r->count * sizeof(ZRKEDPOINT));
}

void ZRKI_ED_SetPoints(HWND editor, WORD count, const ZRKEDPOINT *block)
{
  ZRKEDREC *r = Rec(editor);
  if (!r || !block)
    return;
  /* the block holds 512 points after the four corners */
  LONG n = count;
  // The count includes the corners, which are skipped: 10 gives 6 points, 4 or less gives none,
  // and more than 516 is cut to 512 points.
  if (n < 4)
    n = 4;
  if (n > ZRK_ED_MAXPOINTS + 4)
    n = ZRK_ED_MAXPOINTS + 4;
  if (!EnsurePoints(r))
    return;
  // The old handles are erased while their positions are still known, before the array is
  // overwritten.
  if (r->drawHandles)
    for (LONG i = 0; i < r->count; i++)
      if (!(r->points[i].flags & ZRK_EDPT_HIDDEN))
        EraseHandle(r, editor, i);
  r->count = n - 4;
  memcpy(r->points, block + 4, (size_t)r->count * sizeof(ZRKEDPOINT));
  if (r->view[ZRK_EDVIEW_ACTUAL].hdib)
    for (LONG i = 0; i < r->count; i++) {
      if (r->points[i].x >= ImageW(r)) r->points[i].x = ImageW(r) - 1;
      if (r->points[i].y >= ImageH(r)) r->points[i].y = ImageH(r) - 1;
    }
  if (r->count == 0) {
    r->sel = -1;
  } else {
    // The selection keeps its index where the new list has one and otherwise falls to point 0; if
    // that point is deleted or hidden, nothing is selected.
    if (r->sel < 0 || r->sel >= r->count)
      r->sel = 0;
    if (!Shown(&r->points[r->sel]))
      r->sel = -1;
  }
  if (r->drawHandles) {
    // The erased squares are painted first, so that a pending repaint does not come after the new
    // handles have been drawn.
    UpdateWindow(editor);
    DrawAllHandles(r, editor);
  }
}

void ZRKI_ED_SetMoveSelect(HWND editor, BOOL flag)
{
  ZRKEDREC *r = Rec(editor);
  if (r)
    r->moveSelect = flag;
}

void ZRKI_ED_GetDimension(HWND editor, WORD *width, WORD *height)
{
  ZRKEDREC *r = Rec(editor);
  if (!r)
    return;
  if (width)
    *width = (WORD)ImageW(r);
  if (height)
    *height = (WORD)ImageH(r);
}

void ZRKI_ED_SetNotify(HWND editor, BOOL flag)
{
  ZRKEDREC *r = Rec(editor);
  if (!r)
    return;
  // The notice also needs the flag of ZRKI_ED_SetMoveSelect, since WM_MOUSEMOVE looks at this bit
  // only when that one is set.
  if (flag)
    r->notice |= ZRK_ED_NOTICE_MOUSEOVER;
  else
    r->notice &= (WORD)~ZRK_ED_NOTICE_MOUSEOVER;
}

void ZRKI_ED_SetDisplayFilter(HWND editor, ZRKEDFILTERPROC filter)
{
  ZRKEDREC *r = Rec(editor);
  // NULL switches the filter off. Nothing is repainted here, so the change shows with the next
  // paint.
  if (r)
    r->filter = filter;
}

void ZRKI_ED_SetPointColors(HWND editor, const COLORREF *six)
{
  ZRKEDREC *r = Rec(editor);
  // Copies as many colours as the record holds; the handle's flags and its selection choose among
  // them when it is drawn.
  if (r && six)
    memcpy(r->colors, six, sizeof(r->colors));
}

void ZRKI_ED_UpdateHandles(HWND editor)
{
  ZRKEDREC *r = Rec(editor);
  if (r && r->points)
    DrawAllHandles(r, editor);
}

void ZRKI_ED_DeleteAll(HWND editor, BOOL all)
{
  ZRKEDREC *r = Rec(editor);
  if (!r || !r->points)
    return;
  for (LONG i = 0; i < r->count; i++) {
    BOOL hidden = (r->points[i].flags & ZRK_EDPT_HIDDEN) != 0;
    if (!hidden)
      EraseHandle(r, editor, i);
    // Hidden points survive unless `all` is set. The count stays, so the slots remain used and the
    // indices do not shift.
    if (all || !hidden)
      r->points[i].flags |= ZRK_EDPT_DELETED;
  }
  r->sel = -1;
}

void ZRKI_ED_SetPoint(HWND editor, int index, const ZRKEDPOINT *point)
{
  ZRKEDREC *r = Rec(editor);
  // Only stores the data, without clamping, erasing or drawing; ZRKI_ED_UpdateHandles can draw the
  // handle at its new place.
  if (r && point && ValidIndex(r, index))
    r->points[index] = *point;
}

void ZRKI_ED_EnableDrawHandles(HWND editor, BOOL flag)
{
  ZRKEDREC *r = Rec(editor);
  if (!r)
    return;
  // Switching off leaves handles already on the screen until those areas are next repainted;
  // switching on draws them at once.
  r->drawHandles = flag;
  if (flag)
    DrawAllHandles(r, editor);
}

void ZRKI_ED_SetNotifyMove(HWND editor, BOOL flag)
{
  ZRKEDREC *r = Rec(editor);
  if (r)
    r->dragNotice = flag;
}

void ZRKI_ED_SetPalette(HWND editor, BOOL flag)
{
  ZRKEDREC *r = Rec(editor);
  // Without this flag the editor leaves the palette messages to the default handling and does not
  // take the focus on activation.
  if (r)
    r->palFlag = flag;
}

void ZRKI_ED_SetSwapLR(HWND editor, BOOL flag)
{
  ZRKEDREC *r = Rec(editor);
  // ButtonDown reads this to exchange the roles of the two buttons for moving, deleting and
  // picking.
  if (r)
    r->swapLR = flag;
}
