/* What the DIB operations share: the checked view of a locked block, new result blocks,
   colour tables and rows read as colours. */
#include "dibops_int.h"
#include <string.h>

DWORD ZRKI_DepthFlag(int bpp)
{
  switch (bpp) {
  case 1: return ZRK_D1;
  case 4: return ZRK_D4;
  case 8: return ZRK_D8;
  case 16: return ZRK_D16;
  case 24: return ZRK_D24;
  case 32: return ZRK_D32;
  }
  return 0;
}

unsigned long long ZRKI_RowBytes(long long width, int bpp)
{
  return (((unsigned long long)width * (unsigned)bpp + 31) / 32) * 4;
}

BOOL ZRKI_DibOpen(HDIB h, DWORD depths, ZRKDIBVIEW *v)
{
  memset(v, 0, sizeof(*v));
  if (!h)
    return FALSE;
  SIZE_T have = GlobalSize(h);
  LPBITMAPINFOHEADER bi = (LPBITMAPINFOHEADER)GlobalLock(h);
  if (!bi)
    return FALSE;
  /* the header, the depth and the block's size are checked before any row is touched */
  if (have < sizeof(BITMAPINFOHEADER) || bi->biSize != sizeof(BITMAPINFOHEADER) ||
      bi->biCompression != BI_RGB || bi->biWidth <= 0 || bi->biHeight <= 0 ||
      !(ZRKI_DepthFlag(bi->biBitCount) & depths)) {
    GlobalUnlock(h);
    return FALSE;
  }
  unsigned long long stride = ZRKI_RowBytes(bi->biWidth, bi->biBitCount);
  unsigned long long pal = ZRKI_DIB_PaletteSize(bi);
  unsigned long long need = sizeof(BITMAPINFOHEADER) + pal + stride * (unsigned long long)bi->biHeight;
  if (need > have || need > ZRK_DIB_MAXBYTES) {
    GlobalUnlock(h);
    return FALSE;
  }
  v->bi = bi;
  v->colors = (RGBQUAD *)((BYTE *)bi + sizeof(BITMAPINFOHEADER));
  v->ncolors = ZRKI_DIB_NumColors(bi);
  v->bits = (BYTE *)v->colors + pal;
  v->width = bi->biWidth;
  v->height = bi->biHeight;
  v->bpp = bi->biBitCount;
  v->stride = (DWORD)stride;
  return TRUE;
}

HDIB ZRKI_DibCreate(const BITMAPINFOHEADER *hdr, ZRKDIBVIEW *v)
{
  memset(v, 0, sizeof(*v));
  if (hdr->biWidth <= 0 || hdr->biHeight <= 0 || !ZRKI_DepthFlag(hdr->biBitCount))
    return NULL;
  unsigned long long stride = ZRKI_RowBytes(hdr->biWidth, hdr->biBitCount);
  unsigned long long image = stride * (unsigned long long)hdr->biHeight;
  unsigned long long pal = ZRKI_DIB_PaletteSize((LPVOID)hdr);
  unsigned long long size = sizeof(BITMAPINFOHEADER) + pal + image;
  if (size > ZRK_DIB_MAXBYTES)
    return NULL;
  HDIB h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, (SIZE_T)size);
  if (!h)
    return NULL;
  LPBITMAPINFOHEADER bi = (LPBITMAPINFOHEADER)GlobalLock(h);
  if (!bi) {
    GlobalFree(h);
    return NULL;
  }
  *bi = *hdr;
  bi->biSize = sizeof(BITMAPINFOHEADER);
  bi->biSizeImage = (DWORD)image;
  v->bi = bi;
  v->colors = (RGBQUAD *)(bi + 1);
  v->ncolors = ZRKI_DIB_NumColors(bi);
  v->bits = (BYTE *)v->colors + pal;
  v->width = bi->biWidth;
  v->height = bi->biHeight;
  v->bpp = bi->biBitCount;
  v->stride = (DWORD)stride;
  return h;
}

void *ZRKI_TempAlloc(unsigned long long bytes)
{
  if (bytes == 0 || bytes > ZRK_DIB_MAXBYTES)
    return NULL;
  return LocalAlloc(LMEM_FIXED, (SIZE_T)bytes);
}

void ZRKI_TempFree(void *p)
{
  if (p)
    LocalFree(p);
}

void ZRKI_DibFullTable(const ZRKDIBVIEW *v, RGBQUAD out[256])
{
  int n = v->ncolors < 256 ? v->ncolors : 256;
  memset(out, 0, 256 * sizeof(RGBQUAD));
  if (n > 0)
    memcpy(out, v->colors, (size_t)n * sizeof(RGBQUAD));
}

void ZRKI_RowToIndices(const BYTE *row, int width, int bpp, BYTE *out)
{
  int x = 0;
  switch (bpp) {
  case 1:
    for (; x + 8 <= width; x += 8) {
      BYTE b = row[x >> 3];
      out[x] = b >> 7;
      out[x + 1] = (b >> 6) & 1;
      out[x + 2] = (b >> 5) & 1;
      out[x + 3] = (b >> 4) & 1;
      out[x + 4] = (b >> 3) & 1;
      out[x + 5] = (b >> 2) & 1;
      out[x + 6] = (b >> 1) & 1;
      out[x + 7] = b & 1;
    }
    for (; x < width; x++)
      out[x] = (row[x >> 3] >> (7 - (x & 7))) & 1;
    break;
  case 4:
    for (; x + 2 <= width; x += 2) {
      out[x] = row[x >> 1] >> 4;
      out[x + 1] = row[x >> 1] & 15;
    }
    if (x < width)
      out[x] = row[x >> 1] >> 4;
    break;
  case 8:
    memcpy(out, row, (size_t)width);
    break;
  }
}

void ZRKI_RowToBGRA(const BYTE *row, int width, int bpp, const RGBQUAD *table, BYTE *out)
{
  switch (bpp) {
  case 1:
  case 4:
    /* spread into the tail of `out`, then look the indices up front to back */
    ZRKI_RowToIndices(row, width, bpp, out + 3 * (size_t)width);
    /* fall through */
  case 8: {
    const BYTE *idx = bpp == 8 ? row : out + 3 * (size_t)width;
    for (int x = 0; x < width; x++) {
      const RGBQUAD &q = table[idx[x]];
      out[4 * x] = q.rgbBlue;
      out[4 * x + 1] = q.rgbGreen;
      out[4 * x + 2] = q.rgbRed;
      out[4 * x + 3] = 0;
    }
    break;
  }
  case 24:
    for (int x = 0; x < width; x++) {
      out[4 * x] = row[3 * x];
      out[4 * x + 1] = row[3 * x + 1];
      out[4 * x + 2] = row[3 * x + 2];
      out[4 * x + 3] = 0;
    }
    break;
  case 32:
    memcpy(out, row, 4 * (size_t)width);
    break;
  }
}

BYTE ZRKI_Gray(int r, int g, int b)
{
  return (BYTE)((r >> 2) + (r >> 4) - (r >> 6) + (r >> 7) + (g >> 1) + (g >> 4) + (g >> 5) +
                (b >> 3) - (b >> 6));
}
