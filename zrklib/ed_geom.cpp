/* The point editor's geometry: zoom mapping, handles, hit tests, scrolling, the zoomed crop
   and the colour pick, all over plain values. */
#include "dibgeom.h"
#include "ed_int.h"
#include <stdlib.h>

static BOOL Shown(const ZRKEDPOINT *p)
{
  return (p->flags & (ZRK_EDPT_DELETED | ZRK_EDPT_HIDDEN)) == 0;
}

// Positive zoom enlarges by 2^zoom, zero or negative shrinks by 2^-zoom: 5 becomes 20 at zoom 2
// and 1 at zoom -2. The enlargement multiplies in 64 bits rather than shifting left, because v may
// be negative.
LONG ZRKI_ED_ToView(LONG v, LONG zoom)
{
  if (zoom > 0)
    return (LONG)((long long)v * (1LL << zoom));
  return v >> -zoom;
}

LONG ZRKI_ED_ToImage(LONG v, LONG zoom)
{
  if (zoom > 0)
    return v >> zoom;
  return (LONG)((long long)v * (1LL << -zoom));
}

// The centre is the scaled coordinate plus half a magnified pixel plus 1, less the scroll: x = 10
// at zoom 3 with no scroll gives 80 + 4 + 1 = 85. At zoom 0 or below s is 0, so only the 1 is
// added.
POINT ZRKI_ED_HandleCentre(LONG x, LONG y, LONG zoom, LONG scrollX, LONG scrollY)
{
  LONG s = zoom > 0 ? (1L << zoom) : 0;
  POINT c;
  c.x = ZRKI_ED_ToView(x, zoom) + s / 2 + 1 - scrollX;
  c.y = ZRKI_ED_ToView(y, zoom) + s / 2 + 1 - scrollY;
  return c;
}

BOOL ZRKI_ED_HandleDrawn(POINT c, LONG viewW, LONG viewH)
{
  return c.x >= -3 && c.x < viewW + 3 && c.y >= -3 && c.y <= viewH + 3;
}

// Selection takes precedence over the moved flag. Within each pair the even index is for group
// points and the odd one for the rest.
int ZRKI_ED_HandleColour(WORD flags, BOOL selected)
{
  BOOL group = (flags & ZRK_EDPT_GROUP) != 0;
  if (selected)
    return group ? 0 : 1;
  if (flags & ZRK_EDPT_MOVED)
    return group ? 2 : 3;
  return group ? 4 : 5;
}

// Scroll is passed as 0 below, so x and y must be view coordinates with the scroll offset already
// added. Where handles overlap, the lowest index wins.
LONG ZRKI_ED_HitTest(const ZRKEDPOINT *pts, LONG count, LONG x, LONG y, LONG zoom)
{
  for (LONG i = 0; i < count; i++) {
    if (!Shown(&pts[i]))
      continue;
    POINT c = ZRKI_ED_HandleCentre(pts[i].x, pts[i].y, zoom, 0, 0);
    if (labs(c.x - x) <= 4 && labs(c.y - y) <= 4)
      return i;
  }
  return -1;
}

// Looks for the nearest shown point after the deleted one, then before it; -1 means none is left
// to select.
LONG ZRKI_ED_SelectAfterDelete(const ZRKEDPOINT *pts, LONG count, LONG gone)
{
  for (LONG i = gone + 1; i < count; i++)
    if (Shown(&pts[i]))
      return i;
  for (LONG i = gone - 1; i >= 0; i--)
    if (Shown(&pts[i]))
      return i;
  return -1;
}

LONG ZRKI_ED_NextVisible(const ZRKEDPOINT *pts, LONG count, LONG sel, BOOL backwards)
{
  if (count <= 0)
    return sel;
  for (LONG k = 1; k < count; k++) {
    LONG j = backwards ? sel - k : sel + k;
    // The second modulo is needed because % keeps the sign: from sel 0 backwards with 5 points, j
    // is -1 and becomes 4.
    j = ((j % count) + count) % count;
    if (Shown(&pts[j]))
      return j;
  }
  return sel;
}

void ZRKI_ED_FitSize(LONG clientW, LONG clientH, LONG W, LONG H, LONG *fw, LONG *fh)
{
  if (W <= 0 || H <= 0) {
    *fw = *fh = 0;
    return;
  }
  LONG w = (LONG)((long long)clientH * W / H);
  LONG h = (LONG)((long long)clientW * H / W);
  // The side that limits the fit is kept whole. For an 800x400 image in a 400x300 client, w comes
  // out as 600, so it is cut to 400 and h stays 200.
  if (w >= clientW)
    w = clientW;
  else
    h = clientH;
  // A very long, thin image can round down to 0 here, so each side is kept at 1 or more.
  if (h <= 0)
    h = 1;
  if (w <= 0)
    w = 1;
  *fw = w;
  *fh = h;
}

// The new zoom, view, position and size are written only on success; when FALSE is returned, z is
// unchanged.
BOOL ZRKI_ED_Zoom(ZRKEDZOOM *z)
{
  LONG zoom = z->zoom;
  if (z->view == ZRK_EDVIEW_FITTED) {
    /* the shift at which the whole image is about the fitted copy's size */
    zoom = 0;
    LONG w = (WORD)z->W, h = (WORD)z->H;
    // A 1600x1200 image fitted to 400x300 is halved twice, so stepping starts from zoom -2.
    while (w > z->fitW && h > z->fitH) {
      zoom--;
      w /= 2;
      h /= 2;
    }
  }
  LONG v2w = zoom ? ZRKI_ED_ToView(z->W, zoom) : z->W;
  LONG v2h = zoom ? ZRKI_ED_ToView(z->H, zoom) : z->H;
  if (z->in && zoom >= 5)
    return FALSE;
  // Zooming out stops once the view is smaller than the client both ways, except at zoom 0 or when
  // the view is still an enlargement.
  if (!z->in && zoom != 0 && v2w < z->clientW && v2h < z->clientH &&
      !(v2w > z->W && v2h > z->H))
    return FALSE;

  LONG px, py;
  if (z->in) {
    zoom++;
    // Point x of the current view lies at 2x after the step, and taking off about half a client
    // centres it: x = 300 with clientW 401 gives (300 - 100) * 2 = 400. The result is not clamped
    // to the view here.
    px = (z->x - (z->clientW - 1) / 4) * 2;
    py = (z->y - (z->clientH - 1) / 4) * 2;
  } else {
    zoom--;
    px = z->x / 2 - z->clientW / 2;
    py = z->y / 2 - z->clientH / 2;
  }
  if (zoom > 0) {
    LONG s = 1L << zoom;
    // Rounds to the nearest multiple of s, so that scrolling starts on a whole image pixel: with s
    // = 4, 5 goes to 4 and 6 goes to 8. The mask works because s is a power of two.
    px = (px + s / 2) & ~(s - 1);
    py = (py + s / 2) & ~(s - 1);
  }
  z->newZoom = zoom;
  z->newView = zoom == 0 ? ZRK_EDVIEW_ACTUAL : ZRK_EDVIEW_ZOOMED;
  z->posX = px;
  z->posY = py;
  z->v2w = zoom ? ZRKI_ED_ToView(z->W, zoom) : z->W;
  z->v2h = zoom ? ZRKI_ED_ToView(z->H, zoom) : z->H;
  return TRUE;
}

BOOL ZRKI_ED_ScrollAxis(LONG viewSize, LONG clientLessFrame, LONG zoom, LONG *range, LONG *pos)
{
  if (clientLessFrame >= viewSize) {
    *range = 0;
    *pos = 0;
    return FALSE;
  }
  LONG r = (viewSize - clientLessFrame) & 0xFFFF;
  if (zoom > 0) {
    LONG s = 1L << zoom;
    // Rounded up so that the end stays reachable in whole magnified pixels: 101 becomes 104 at
    // zoom 2.
    r = (r + s - 1) & ~(s - 1);
  }
  *range = r;
  if (*pos < 0)
    *pos = 0;
  if (*pos > r)
    *pos = r;
  return TRUE;
}

void ZRKI_ED_ScrollSteps(LONG clientSize, LONG zoom, LONG *line, LONG *page)
{
  if (zoom >= 1) {
    *line = 1L << zoom;
    *page = ((clientSize - 1) >> zoom) << zoom;
  } else {
    *line = clientSize / 5;
    *page = clientSize * 4 / 5;
  }
}

// Unhandled scroll codes return pos as it is, without clamping.
LONG ZRKI_ED_ScrollTo(int code, int thumb, LONG pos, LONG range, LONG clientSize, LONG zoom)
{
  LONG line, page, np;
  ZRKI_ED_ScrollSteps(clientSize, zoom, &line, &page);
  switch (code) {
  case SB_LINEUP: np = pos - line; break;
  case SB_LINEDOWN: np = pos + line; break;
  case SB_PAGEUP: np = pos - page; break;
  case SB_PAGEDOWN: np = pos + page; break;
  case SB_THUMBPOSITION:
    np = thumb;
    // When enlarged, line is one magnified pixel, a power of two, so this mask aligns the thumb
    // position downwards.
    if (zoom >= 1)
      np &= ~(line - 1);
    break;
  default:
    return pos;
  }
  if (np > range)
    np = range;
  if (np < 0)
    np = 0;
  return np;
}

static LONG Centre(LONG p, LONG client, LONG view, LONG zoom)
{
  LONG np = ZRKI_ED_ToView(p, zoom) - client / 2;
  LONG most = view - client;
  if (most < 0)
    most = 0;
  if (np > most)
    np = most;
  if (np < 0)
    np = 0;
  // Aligning comes after clamping; rounding down cannot push the position past either limit.
  if (zoom > 0)
    np &= ~((1L << zoom) - 1);
  return np;
}

// TRUE means the point was outside the visible part and the position was recomputed to centre it.
// newX and newY are set either way.
BOOL ZRKI_ED_BringIntoView(LONG px, LONG py, LONG zoom, LONG posX, LONG posY, LONG viewW,
                           LONG viewH, LONG clientW, LONG clientH, LONG *newX, LONG *newY)
{
  *newX = posX;
  *newY = posY;
  if (px >= ZRKI_ED_ToImage(posX, zoom) && px < ZRKI_ED_ToImage(posX + clientW, zoom) &&
      py >= ZRKI_ED_ToImage(posY, zoom) && py < ZRKI_ED_ToImage(posY + clientH, zoom))
    return FALSE;
  if (zoom > 0) {
    // Centring counts only the whole magnified pixels that fit in the client.
    clientW &= ~((1L << zoom) - 1);
    clientH &= ~((1L << zoom) - 1);
  }
  *newX = Centre(px, clientW, viewW, zoom);
  *newY = Centre(py, clientH, viewH, zoom);
  return TRUE;
}

void ZRKI_ED_ZoomCrop(LONG v2w, LONG v2h, LONG posX, LONG posY, LONG zoom, LONG W, LONG H,
                      LONG clientW, LONG clientH, ZRKEDCROP *out)
{
  LONG s = 1L << zoom;
  /* between one and two client areas */
  LONG visW = (WORD)v2w, visH = (WORD)v2h;
  // Halving goes on only while both halves still cover the client: 3200x2400 with a 500x500 client
  // stops at 800x600.
  while (visW / 2 >= clientW && visH / 2 >= clientH) {
    visW /= 2;
    visH /= 2;
  }
  /* whole image pixels, so that each one becomes s x s view pixels */
  LONG cw = (visW + s - 1) >> zoom, ch = (visH + s - 1) >> zoom;
  LONG x = posX >> zoom, y = posY >> zoom;
  // The origin is clamped before the size, so that W - x and H - y leave at least one pixel for a
  // non-empty image.
  if (x > W - 1)
    x = W - 1;
  if (y > H - 1)
    y = H - 1;
  if (x < 0)
    x = 0;
  if (y < 0)
    y = 0;
  if (x + cw > W)
    cw = W - x;
  if (y + ch > H)
    ch = H - y;
  if (cw < 1)
    cw = 1;
  if (ch < 1)
    ch = 1;
  out->x = x;
  out->y = y;
  out->w = cw;
  out->h = ch;
  out->visW = cw << zoom;
  out->visH = ch << zoom;
}

BOOL ZRKI_ED_PickPixel(const BITMAPINFOHEADER *bi, const RGBQUAD *colors, UINT nColors,
                       const BYTE *bits, SIZE_T bitsBytes, LONG px, LONG py, DWORD *bgr)
{
  int bpp = bi->biBitCount;
  if (bpp != 8 && bpp != 24 && bpp != 32)
    return FALSE;
  if (bi->biWidth <= 0 || bi->biHeight <= 0)
    return FALSE;
  // Heights of zero or less were refused above, so the rows are known to be stored bottom-up from
  // here on.
  if (px < 0 || py < 0 || px >= bi->biWidth || py >= bi->biHeight)
    return FALSE;
  unsigned long long packed = ZRK_DibRowBytes(bi->biWidth, bpp);
  // The row stride comes from biSizeImage when it is given, but is never taken as less than the
  // packed row size.
  unsigned long long stride = bi->biSizeImage ? bi->biSizeImage / (DWORD)bi->biHeight : packed;
  if (stride < packed)
    stride = packed;
  // Row 0 of the image is the last in memory: with height 10, py = 0 reads stored row 9.
  unsigned long long off = (unsigned long long)(bi->biHeight - 1 - py) * stride +
                           (unsigned long long)(bpp / 8) * px;
  // A 32-bit pixel takes four bytes, but only its three colour bytes are read and need to be
  // inside the buffer.
  unsigned need = bpp == 8 ? 1 : 3;
  if (off + need > bitsBytes)
    return FALSE;
  const BYTE *p = bits + off;
  if (bpp == 8) {
    if (!colors || p[0] >= nColors)
      return FALSE;
    const RGBQUAD &c = colors[p[0]];
    *bgr = c.rgbBlue | ((DWORD)c.rgbGreen << 8) | ((DWORD)c.rgbRed << 16);
  } else {
    *bgr = p[0] | ((DWORD)p[1] << 8) | ((DWORD)p[2] << 16);
  }
  return TRUE;
}

LONG ZRKI_ED_DragCoord(WORD v, LONG maxValue)
{
  // Negative mouse coordinates arrive as large unsigned words, -5 as 65531, so values above 30000
  // count as 0.
  LONG c = v > 30000 ? 0 : v;
  if (c > maxValue)
    c = maxValue;
  if (c < 0)
    c = 0;
  return c;
}

// The handle's bits 16-31 travel in the high word of wp, and its low word sits in bits 16-31 of lp
// in both layouts: 0x12345678 gives 0x1234 and 0x5678.
void ZRKI_ED_PackDrop(WORD id, HANDLE hdrop, WPARAM *wp, LPARAM *lp)
{
  ULONG_PTR h = (ULONG_PTR)hdrop;
  *wp = MAKEWPARAM(id, HIWORD((DWORD)h));
#ifdef _WIN64
  /* the whole handle from bit 16 up; bits 16-31 stay its low half as in the 32-bit layout */
  *lp = (LPARAM)((h << 16) | ZRK_EDN_DROP);
#else
  *lp = MAKELPARAM(ZRK_EDN_DROP, LOWORD(h));
#endif
}
