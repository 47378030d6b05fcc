/* Byte sizes of packed DIBs by the plug-ins' rule, in 64 bits so that no size wraps. */
#include "dibsize.h"
#include "dibgeom.h"

/* The image size, or -1 when it cannot be had */
static long long ImageSize64(const BITMAPINFOHEADER *bi)
{
  long long w = bi->biWidth, h = bi->biHeight;
  if (w < 0 || h < 0)
    return -1;
  /* the geometry's padded row at the depths the rule knows; any other depth counts one byte
     a pixel */
  int bits = bi->biBitCount;
  if (bits != 4 && bits != 16 && bits != 24 && bits != 32)
    bits = 8;
  long long row = (long long)ZRK_DibRowBytes(w, bits);
  /* row is below 2^35 and h below 2^31: the product stays inside 64 bits */
  long long size = row * h;
  return size > (long long)ZRK_DIB_MAXBYTES ? -1 : size;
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
  return size > (long long)ZRK_DIB_MAXBYTES ? 0 : (DWORD)size;
}
