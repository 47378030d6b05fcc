/* Crop: the kept rectangle copied row by row, and the dialog's margin and drag rules. */
#include "crop.h"
#include "imgutil.h"
#include "imgres.h"
#include <stdlib.h>
#include <string.h>

// Copies the kept part of an image into a new one and does the arithmetic behind the Crop dialog.
// The margins in CRPMARGINS are the shared state: the field functions and CRP_DragStep change
// them, and CRP_MarkPositions turns them into marks in the preview. CRP_HitTest picks a drag mode
// from those marks, and CRP_ToImage converts mouse points into the image coordinates that
// CRP_DragStep expects. The functions that change margins keep each opposite pair within the
// image's size, provided the pair was within it before. CRP_CropDIB checks its margins again and
// may return an image with the caller as its owner.
HDIB CRP_CropDIB(HDIB dib, DWORD left, DWORD right, DWORD top, DWORD bottom)
{
  IMGSOURCE src(dib);
  if (!src.ok()) {
    IMG_Message(src.Failure(IDS_CRP_NOIMAGE, IDS_CRP_NOMEM));
    return NULL;
  }
  const IMGVIEW &s = src.v;
  /* the margins come from the dialog or a caller: summed in 64 bits and kept inside the
     image, so every copied row and every pixel run lies within the source */
  if ((unsigned long long)left + right >= s.width || (unsigned long long)top + bottom >= s.height) {
    IMG_Message(IDS_CRP_ZEROSIZE);
    return NULL;
  }
  DWORD w = s.width - left - right, h = s.height - top - bottom;
  IMGVIEW d;
  HDIB out = IMG_NewLike(s, w, h, &d);
  if (!out) {
    IMG_Message(IDS_CRP_NOMEM);
    return NULL;
  }
  for (DWORD y = 0; y < h; y++) {
    // Row 0 is the lowest on screen, so skipping the bottom margin's rows finds the first kept
    // one. The top margin counts only through h.
    const BYTE *row = IMG_Row(&s, bottom + y);
    BYTE *drow = IMG_Row(&d, y);
    // Pixels of 8 bits or more start on a byte. Smaller ones may not: at 4 bits a left margin of 3
    // starts at bit 12, the middle of the second byte, so the run is copied by bits.
    if (s.bpp >= 8)
      memcpy(drow, row + (SIZE_T)left * (s.bpp / 8), (SIZE_T)w * (s.bpp / 8));
    else
      IMG_CopyBits(row, (unsigned long long)left * s.bpp, drow, (unsigned long long)w * s.bpp);
  }
  IMG_ViewClose(out);
  return out;
}

// A wanted size above the image's gives 0 instead of wrapping around as an unsigned difference
// would.
static DWORD Cut(DWORD size, DWORD want)
{
  return want <= size ? size - want : 0;
}

void CRP_SetWidth(CRPMARGINS *m, DWORD w)
{
  // The former left and right margins are dropped. For a width of 100 and a wanted 75 the cut is
  // 25: right gets 12, left 13.
  DWORD cut = Cut(m->width, w);
  m->right = cut / 2;
  m->left = cut - cut / 2;
}

void CRP_SetHeight(CRPMARGINS *m, DWORD h)
{
  DWORD cut = Cut(m->height, h);
  m->top = cut / 2;
  m->bottom = cut - cut / 2;
}

DWORD CRP_SetMargin(CRPMARGINS *m, int which, DWORD value)
{
  BOOL across = which == CRP_LEFT || which == CRP_RIGHT;
  DWORD size = across ? m->width : m->height;
  DWORD *mine, *other;
  switch (which) {
  case CRP_TOP: mine = &m->top; other = &m->bottom; break;
  case CRP_BOTTOM: mine = &m->bottom; other = &m->top; break;
  case CRP_LEFT: mine = &m->left; other = &m->right; break;
  default: mine = &m->right; other = &m->left; break;
  }
  // The sum is taken in 64 bits so that a huge typed value cannot wrap and pass. With size 100 and
  // 30 on the other side, a value of 80 is cut to 70 and 0 is returned.
  if ((unsigned long long)value + *other > size) {
    *mine = *other <= size ? size - *other : 0;
    return 0;
  }
  *mine = value;
  return size - value - *other;
}

void CRP_MarkPositions(const CRPMARGINS *m, int mode, int scrollX, int scrollY,
                       int clientW, int clientH, CRPMARKS *marks)
{
  if (mode == CRP_REALSIZE) {
    // The preview draws the image one pixel in from its edge. With width 100, left 10 and right
    // 20, unscrolled, the kept columns 10 to 79 appear at 11 to 80 and the marks at 10 and 81,
    // just outside them.
    marks->left = (int)m->left - scrollX;
    marks->right = (int)(m->width - m->right) - scrollX + 1;
    marks->top = (int)m->top - scrollY;
    marks->bottom = (int)(m->height - m->bottom) - scrollY + 1;
  } else {
    // Multiplying first, in 64 bits, keeps precision and avoids overflow. The image's width and
    // height must not be 0 here.
    marks->left = (int)((long long)m->left * clientW / m->width);
    marks->right = (int)((long long)(m->width - m->right) * clientW / m->width);
    marks->top = (int)((long long)m->top * clientH / m->height);
    marks->bottom = (int)((long long)(m->height - m->bottom) * clientH / m->height);
  }
}

void CRP_ToImage(const CRPMARGINS *m, int mode, int scrollX, int scrollY, int clientW,
                 int clientH, int x, int y, long *ix, long *iy)
{
  if (mode == CRP_REALSIZE) {
    *ix = x + scrollX;
    *iy = y + scrollY;
  } else {
    *ix = clientW > 0 ? (long)((long long)m->width * x / clientW) : 0;
    *iy = clientH > 0 ? (long)((long long)m->height * y / clientH) : 0;
  }
}

int CRP_HitTest(const CRPMARKS *marks, int x, int y)
{
  int dL = abs(x - marks->left), dR = abs(x - marks->right);
  int dT = abs(y - marks->top), dB = abs(y - marks->bottom);
  int m = dL;
  if (dR < m) m = dR;
  if (dT < m) m = dT;
  if (dB < m) m = dB;
  // Corners go first and need both distances below 10; a distance of exactly 10 still takes a
  // side. Distances are to the mark's whole line, not just its drawn part. On a tie the order is
  // left, right, top, bottom.
  if (m < 11) {
    if (dL < 10 && dT < 10) return CRP_DRAG_TOPLEFT;
    if (dR < 10 && dT < 10) return CRP_DRAG_TOPRIGHT;
    if (dL < 10 && dB < 10) return CRP_DRAG_BOTTOMLEFT;
    if (dR < 10 && dB < 10) return CRP_DRAG_BOTTOMRIGHT;
    if (m == dL) return CRP_DRAG_LEFT;
    if (m == dR) return CRP_DRAG_RIGHT;
    if (m == dT) return CRP_DRAG_TOP;
    return CRP_DRAG_BOTTOM;
  }
  if (marks->left < x && x < marks->right && marks->top < y && y < marks->bottom)
    return CRP_DRAG_MOVE;
  return CRP_DRAG_NONE;
}

// When lo is above hi, a value below lo gives lo and any other gives hi. The corner drags can meet
// this case and therefore clamp a second time.
static long Clamp(long v, long lo, long hi)
{
  return v < lo ? lo : v > hi ? hi : v;
}

void CRP_DragStep(CRPMARGINS *m, int mode, long x, long y, long *lastX, long *lastY)
{
  // Signed copies, so that the differences below can go under 0 before they are clamped.
  const long W = (long)m->width, H = (long)m->height;
  switch (mode) {
  case CRP_DRAG_TOP:
    y = Clamp(y, 0, H - (long)m->bottom);
    m->top = (DWORD)y;
    break;
  case CRP_DRAG_BOTTOM:
    y = Clamp(y, (long)m->top, H);
    m->bottom = (DWORD)(H - y);
    break;
  case CRP_DRAG_LEFT:
    x = Clamp(x, 0, W - (long)m->right);
    m->left = (DWORD)x;
    break;
  case CRP_DRAG_RIGHT:
    x = Clamp(x, (long)m->left, W);
    m->right = (DWORD)(W - x);
    break;
  case CRP_DRAG_MOVE: {
    /* the step is pulled back so that no margin goes below 0 */
    long dx = Clamp(x - *lastX, -(long)m->left, (long)m->right);
    long dy = Clamp(y - *lastY, -(long)m->top, (long)m->bottom);
    // The last point advances only by the step taken. With left 5 and a pull of 8 to the left, the
    // rectangle moves 5, and the pointer must come back over the other 3 before it moves right
    // again.
    x = *lastX + dx;
    y = *lastY + dy;
    m->left += dx;
    m->right -= dx;
    m->top += dy;
    m->bottom -= dy;
    break;
  }
  case CRP_DRAG_TOPLEFT:
  case CRP_DRAG_TOPRIGHT:
  case CRP_DRAG_BOTTOMLEFT:
  case CRP_DRAG_BOTTOMRIGHT: {
    x = Clamp(x, 0, W);
    y = Clamp(y, 0, H);
    /* a corner keeps one pixel each way; when a side has already closed the rectangle at
       the image's edge, the corner stays inside the image instead */
    if (mode == CRP_DRAG_TOPRIGHT || mode == CRP_DRAG_BOTTOMRIGHT) {
      // If left is already W = 100, this gives 101; the second clamp brings it to 100, so right
      // becomes 0 and not a wrapped negative.
      x = Clamp(x, (long)m->left + 1, W);
      m->right = (DWORD)(W - Clamp(x, 0, W));
    } else {
      x = Clamp(x, 0, W - (long)m->right - 1);
      m->left = (DWORD)Clamp(x, 0, W);
    }
    if (mode == CRP_DRAG_BOTTOMLEFT || mode == CRP_DRAG_BOTTOMRIGHT) {
      y = Clamp(y, (long)m->top + 1, H);
      m->bottom = (DWORD)(H - Clamp(y, 0, H));
    } else {
      y = Clamp(y, 0, H - (long)m->bottom - 1);
      m->top = (DWORD)Clamp(y, 0, H);
    }
    break;
  }
  // Without a drag mode, neither the margins nor the last point change.
  default:
    return;
  }
  *lastX = x;
  *lastY = y;
}
