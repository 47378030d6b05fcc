/* Packed DIB geometry: row and colour-table sizes by one rule, and the one checked view. */
#include "dibgeom.h"
#include <string.h>

DWORD ZRK_DibDepthFlag(int bits)
{
  switch (bits) {
  case 1: return ZRK_D1;
  case 4: return ZRK_D4;
  case 8: return ZRK_D8;
  case 16: return ZRK_D16;
  case 24: return ZRK_D24;
  case 32: return ZRK_D32;
  }
  return 0;
}

unsigned long long ZRK_DibRowBytes(long long width, int bits)
{
  if (width <= 0 || bits <= 0)
    return 0;
  return (((unsigned long long)width * (unsigned)bits + 31) / 32) * 4;
}

void ZRK_DibInitHeader(BITMAPINFOHEADER *bi, int width, int height, int bits, DWORD rowBytes,
                       int colours)
{
  memset(bi, 0, sizeof(*bi));
  bi->biSize = sizeof(BITMAPINFOHEADER);
  bi->biWidth = width;
  bi->biHeight = height;
  bi->biPlanes = 1;
  bi->biBitCount = (WORD)bits;
  bi->biCompression = BI_RGB;
  bi->biSizeImage = rowBytes * (DWORD)height;
  bi->biClrUsed = bi->biClrImportant = (DWORD)colours;
}

void ZRK_DibRow16To24(const BYTE *src, int width, BYTE *dst)
{
  for (int x = 0; x < width; x++) {
    unsigned v = src[2 * x] | (src[2 * x + 1] << 8);
    dst[3 * x] = (BYTE)((v & 31) << 3);
    dst[3 * x + 1] = (BYTE)(((v >> 5) & 31) << 3);
    dst[3 * x + 2] = (BYTE)(((v >> 10) & 31) << 3);
  }
}

int ZRK_DibColorEntries(const void *header)
{
  const BITMAPINFOHEADER *bi = (const BITMAPINFOHEADER *)header;
  unsigned long long n;
  if (bi->biSize == sizeof(BITMAPCOREHEADER)) {
    int bits = ((const BITMAPCOREHEADER *)header)->bcBitCount;
    n = bits < 16 ? 1ull << bits : 0;
  } else if (bi->biClrUsed != 0) {
    n = bi->biClrUsed;
  } else {
    n = bi->biBitCount < 16 ? 1ull << bi->biBitCount : 0;
  }
  /* the count and the table's size follow from this one value: a count past 256 would give
     a table larger than any image uses (and larger than the 16-bit sizes of the library) */
  return n > ZRK_DIB_MAXCOLORS ? ZRK_DIB_MAXCOLORS : (int)n;
}

DWORD ZRK_DibTableBytes(const void *header)
{
  const BITMAPINFOHEADER *bi = (const BITMAPINFOHEADER *)header;
  DWORD entry = bi->biSize == sizeof(BITMAPCOREHEADER) ? sizeof(RGBTRIPLE) : sizeof(RGBQUAD);
  return (DWORD)ZRK_DibColorEntries(header) * entry;
}

BOOL ZRK_DibColorCountFits(int bits, unsigned long long count)
{
  if (count > ZRK_DIB_MAXCOLORS)
    return FALSE;
  return bits > 8 || count <= (1ull << (bits < 0 ? 0 : bits));
}

BOOL ZRK_DibViewMemory(const void *block, size_t size, DWORD depths, ZRKDIBVIEW *v)
{
  memset(v, 0, sizeof(*v));
  if (!block || size < sizeof(BITMAPINFOHEADER))
    return FALSE;
  const BITMAPINFOHEADER *bi = (const BITMAPINFOHEADER *)block;
  /* the header, the depth and the block's size are checked before any row is touched */
  if (bi->biSize < sizeof(BITMAPINFOHEADER) || bi->biSize > size ||
      bi->biCompression != BI_RGB || bi->biWidth <= 0 || bi->biHeight <= 0 ||
      !(ZRK_DibDepthFlag(bi->biBitCount) & depths) || bi->biClrUsed > ZRK_DIB_MAXCOLORS)
    return FALSE;
  unsigned long long stride = ZRK_DibRowBytes(bi->biWidth, bi->biBitCount);
  unsigned long long table = ZRK_DibTableBytes(bi);
  unsigned long long need = (unsigned long long)bi->biSize + table + stride * (unsigned long long)bi->biHeight;
  if (need > size || need > ZRK_DIB_MAXBYTES)
    return FALSE;
  /* the system steps from row to row by biSizeImage / biHeight when that is set: a value
     that gives another step than the padded row is an image to repair first
     (ZRK_DIB_FixDIBAlignment), never one to read */
  if (bi->biSizeImage != 0 && bi->biSizeImage / (unsigned long long)bi->biHeight != stride)
    return FALSE;
  v->bi = (LPBITMAPINFOHEADER)bi;
  v->colors = (RGBQUAD *)((BYTE *)bi + bi->biSize);
  v->ncolors = ZRK_DibColorEntries(bi);
  v->bits = (BYTE *)v->colors + table;
  v->width = bi->biWidth;
  v->height = bi->biHeight;
  v->bpp = bi->biBitCount;
  v->stride = (size_t)stride;
  return TRUE;
}

BOOL ZRK_DibView(HDIB h, DWORD depths, ZRKDIBVIEW *v)
{
  memset(v, 0, sizeof(*v));
  if (!h)
    return FALSE;
  SIZE_T size = GlobalSize(h);
  void *block = GlobalLock(h);
  if (!block)
    return FALSE;
  if (!ZRK_DibViewMemory(block, size, depths, v)) {
    GlobalUnlock(h);
    return FALSE;
  }
  v->h = h;
  return TRUE;
}

void ZRK_DibEndView(ZRKDIBVIEW *v)
{
  if (v->h && v->bi)
    GlobalUnlock(v->h);
  memset(v, 0, sizeof(*v));
}
