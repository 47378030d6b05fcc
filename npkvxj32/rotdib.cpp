/* Quarter turns of a packed DIB for BMP output: the shared kernels for 4, 8 and 24 bits,
   a plain loop for 16 bits. */
#include <string.h>
#include "savepipe.h"
#include "packdib.h"
#include "quarter.h"
#include "dibgeom.h"

static DWORD g_rotateLimit;

void NPK_SetRotateLimitForTest(DWORD bytes)
{
  g_rotateLimit = bytes;
}

int NPK_TurnCode(int degrees)
{
  return degrees == 90 ? 2 : degrees == 180 ? 4 : degrees == 270 ? 6 : 0;
}

/* 16-bit pixels, bottom-up rows: the turn as the kernels make it for the other depths */
static void Turn16(const BYTE *src, BYTE *dst, DWORD ss, DWORD ds, DWORD w, DWORD h, int code)
{
  for (DWORD y = 0; y < h; y++) {
    const WORD *s = (const WORD *)(src + (SIZE_T)y * ss);
    for (DWORD x = 0; x < w; x++) {
      DWORD dx, dy;
      if (code == 2) {        /* clockwise: (x, y) -> (y, W-1-x) in stored rows */
        dx = y;
        dy = w - 1 - x;
      } else if (code == 6) { /* counter-clockwise: (x, y) -> (H-1-y, x) */
        dx = h - 1 - y;
        dy = x;
      } else {                /* half turn */
        dx = w - 1 - x;
        dy = h - 1 - y;
      }
      ((WORD *)(dst + (SIZE_T)dy * ds))[dx] = s[x];
    }
  }
}

static void TurnRows(const BYTE *src, BYTE *dst, DWORD ss, DWORD ds, DWORD w, DWORD h, WORD bits, int code)
{
  if (bits == 16)
    Turn16(src, dst, ss, ds, w, h, code);
  else if (code == 2)
    ROT_Rotate90(src, dst, ss, ds, w, h, bits);
  else if (code == 6)
    ROT_Rotate270(src, dst, ss, ds, w, h, bits);
  else
    ROT_Rotate180(src, dst, ss, ds, w, h, bits);
}

HGLOBAL RotatePackedDIB(HGLOBAL dib, int code, short *status)
{
  short dummy;
  if (!status)
    status = &dummy;
  *status = 0;
  if (code != 2 && code != 4 && code != 6) {
    *status = -3001;
    return NULL;
  }
  BITMAPINFOHEADER *bi = dib ? (BITMAPINFOHEADER *)GlobalLock(dib) : NULL;
  if (!bi) {
    *status = -3002;
    return NULL;
  }
  WORD bits = bi->biBitCount;
  LONG w = bi->biWidth, h = bi->biHeight;
  /* the header must describe rows that lie inside the block */
  unsigned long long rowBytes = ZRK_DibRowBytes(w, bits);
  DWORD table = (DWORD)DIBNumColors(bi) * sizeof(RGBQUAD);
  BOOL depthOk = bits == 4 || bits == 8 || bits == 16 || bits == 24;
  if (!depthOk || w < 1 || h < 1 || bi->biSize < sizeof(BITMAPINFOHEADER) || bi->biSize > 0x10000 ||
      (unsigned long long)bi->biSize + table + rowBytes * (unsigned long long)h > GlobalSize(dib)) {
    GlobalUnlock(dib);
    *status = -1008;
    return NULL;
  }
  DWORD stride = (DWORD)rowBytes;
  BYTE *rows = (BYTE *)bi + bi->biSize + table;
  if (code == 4) {
    /* in place: each row pair swapped reversed, the middle row of an odd height reversed */
    BYTE *spare = (BYTE *)GlobalAlloc(GMEM_FIXED, stride);
    if (!spare) {
      GlobalUnlock(dib);
      *status = -7003;
      return NULL;
    }
    for (LONG y = 0; y < (h + 1) / 2; y++) {
      BYTE *a = rows + (SIZE_T)y * stride, *b = rows + (SIZE_T)(h - 1 - y) * stride;
      memcpy(spare, a, stride);
      if (a != b)
        TurnRows(b, a, stride, stride, (DWORD)w, 1, bits, 4);
      TurnRows(spare, b, stride, stride, (DWORD)w, 1, bits, 4);
    }
    GlobalFree((HGLOBAL)spare);
    GlobalUnlock(dib);
    return dib;
  }
  unsigned long long newRow = ZRK_DibRowBytes(h, bits);
  unsigned long long size = (unsigned long long)bi->biSize + table + newRow * (unsigned long long)w;
  DWORD newStride = (DWORD)newRow;
  HGLOBAL turned = NULL;
  if (size <= ZRK_DIB_MAXBYTES && (!g_rotateLimit || size <= g_rotateLimit))
    turned = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, (SIZE_T)size);
  if (!turned) {
    GlobalUnlock(dib);
    *status = -7003;
    return NULL;
  }
  BITMAPINFOHEADER *nb = (BITMAPINFOHEADER *)GlobalLock(turned);
  if (!nb) {
    GlobalFree(turned);
    GlobalUnlock(dib);
    *status = -3002;
    return NULL;
  }
  memcpy(nb, bi, bi->biSize + table);
  nb->biWidth = h;
  nb->biHeight = w;
  nb->biSizeImage = newStride * (DWORD)w;
  TurnRows(rows, (BYTE *)nb + bi->biSize + table, stride, newStride, (DWORD)w, (DWORD)h, bits, code);
  GlobalUnlock(turned);
  GlobalUnlock(dib);
  return turned;
}
