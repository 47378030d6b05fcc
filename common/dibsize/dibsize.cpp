/* Byte sizes of packed DIBs, in 64 bits so that no size wraps. */
#include "dibsize.h"

/* The image size, or -1 when it cannot be had */
static long long ImageSize64(const BITMAPINFOHEADER *bi)
{
  long long w = bi->biWidth, h = bi->biHeight;
  if (w < 0 || h < 0)
    return -1;
  long long row;
  switch (bi->biBitCount) {
  case 4: row = (w + 1) / 2; break;
  case 16: row = w * 2; break;
  case 24: row = w * 3; break;
  case 32: row = w * 4; break;
  default: row = w; break;
  }
  row = (row + 3) & ~3LL;
  /* row is below 2^35 and h below 2^31: the product stays inside 64 bits */
  long long size = row * h;
  return size > (long long)DIB_SIZE_MAX ? -1 : size;
}

DWORD DIBImageSize(const BITMAPINFOHEADER *bi)
{
  if (!bi)
    return 0;
  long long size = ImageSize64(bi);
  return size < 0 ? 0 : (DWORD)size;
}

DWORD PackedDIBSize(const BITMAPINFOHEADER *bi)
{
  if (!bi)
    return 0;
  long long image = ImageSize64(bi);
  if (image < 0)
    return 0;
  long long table = bi->biBitCount == 4 ? 64 : bi->biBitCount == 8 ? 1024 : 0;
  long long size = (long long)(WORD)bi->biSize + table + image;
  return size > (long long)DIB_SIZE_MAX ? 0 : (DWORD)size;
}
