/* What the DIB operations share: new result blocks, colour tables and rows read as colours.
   The checked view of an image is the geometry's (dibgeom.h). */
#include "dibops_int.h"
#include <string.h>

// On success the block is returned locked, and the caller unlocks it once the pixels are written.
// On failure nothing stays locked or allocated, and the view holds only zeros.
HDIB ZRKI_DibCreate(const BITMAPINFOHEADER *hdr, ZRKDIBVIEW *v)
{
  memset(v, 0, sizeof(*v));
  if (hdr->biWidth <= 0 || hdr->biHeight <= 0 || !ZRK_DibDepthFlag(hdr->biBitCount))
    return NULL;
  unsigned long long stride = ZRK_DibRowBytes(hdr->biWidth, hdr->biBitCount);
  unsigned long long image = stride * (unsigned long long)hdr->biHeight;
  /* the new header is a 40-byte one whatever the source's size */
  BITMAPINFOHEADER head = *hdr;
  head.biSize = sizeof(BITMAPINFOHEADER);
  unsigned long long pal = ZRK_DibTableBytes(&head);
  unsigned long long size = sizeof(BITMAPINFOHEADER) + pal + image;
  // The sum is 64 bits wide, so that huge dimensions reach this test unwrapped, before the size is
  // narrowed for the allocation.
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
  *bi = head;
  bi->biSizeImage = (DWORD)image;
  v->h = h;
  v->bi = bi;
  v->colors = (RGBQUAD *)(bi + 1);
  v->ncolors = ZRK_DibColorEntries(bi);
  v->bits = (BYTE *)v->colors + pal;
  v->width = bi->biWidth;
  v->height = bi->biHeight;
  v->bpp = bi->biBitCount;
  v->stride = (size_t)stride;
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
  // Null is accepted, so a failure path can free a buffer it never got.
  if (p)
    LocalFree(p);
}

void ZRKI_DibFullTable(const ZRKDIBVIEW *v, RGBQUAD out[256])
{
  int n = v->ncolors < 256 ? v->ncolors : 256;
  // Clearing first makes the entries past the image's own table black, so a byte index from a
  // pixel needs no range check.
  memset(out, 0, 256 * sizeof(RGBQUAD));
  if (n > 0)
    memcpy(out, v->colors, (size_t)n * sizeof(RGBQUAD));
}

void ZRKI_RowToIndices(const BYTE *row, int width, int bpp, BYTE *out)
{
  int x = 0;
  switch (bpp) {
  case 1:
    // The leftmost pixel is the highest bit: 0xA0 spreads to 1, 0, 1, 0, 0, 0, 0, 0. Whole bytes
    // go first, and the loop after this one takes the up to seven pixels left over.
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
    // For 1 and 4 bits the indices lie in the last quarter of the output, and writing never
    // overtakes reading. With width 4 they sit at bytes 12 to 15; pixel 2 writes bytes 8 to 11,
    // and pixel 3 reads byte 15 before it writes 12 to 15.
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
  // Each shift truncates by itself, so white gives 76 + 149 + 28 = 253.
  return (BYTE)((r >> 2) + (r >> 4) - (r >> 6) + (r >> 7) + (g >> 1) + (g >> 4) + (g >> 5) +
                (b >> 3) - (b >> 6));
}
