/* Mask: the shape is rendered once into a 1-bit bitmap of the image's size (black on white)
   and combined with the image row by row. */
#include "mask.h"
#include "imgutil.h"
#include "imgres.h"
#include <string.h>

MASKCOLOR masColor = {0, 192, 192, 192};

void MAS_SetMaskColor(DWORD index, BYTE red, BYTE green, BYTE blue)
{
  masColor.index = index;
  masColor.red = red;
  masColor.green = green;
  masColor.blue = blue;
}

void MAS_CombineRow(const BYTE *src, const BYTE *mask, BYTE *dst, DWORD width, WORD bits,
                    BOOL invert, BOOL alphaMask, BOOL alphaColour, const MASKCOLOR *colour)
{
  const BYTE flip = invert ? 0xFF : 0;
  switch (bits) {
  case 1: {
    DWORD n = (width + 7) / 8;
    for (DWORD i = 0; i < n; i++) {
      BYTE m = (BYTE)(mask[i] ^ flip);
      dst[i] = colour->index ? (BYTE)(m | src[i]) : (BYTE)(~m & src[i]);
    }
    if (width % 8)
      dst[n - 1] &= (BYTE)(0xFF << (8 - width % 8));
    break;
  }
  case 4: {
    BYTE idx = (BYTE)(colour->index & 15);
    for (DWORD x = 0; x < width; x++) {
      BOOL masked = ((mask[x >> 3] ^ flip) >> (7 - (x & 7))) & 1;
      BYTE v = masked ? idx : (BYTE)((x & 1) ? src[x >> 1] & 15 : src[x >> 1] >> 4);
      if (x & 1)
        dst[x >> 1] = (BYTE)(dst[x >> 1] | v);
      else
        dst[x >> 1] = (BYTE)(v << 4);
    }
    break;
  }
  case 8:
    for (DWORD x = 0; x < width; x++) {
      BOOL masked = ((mask[x >> 3] ^ flip) >> (7 - (x & 7))) & 1;
      dst[x] = masked ? (BYTE)colour->index : src[x];
    }
    break;
  case 24:
  case 32: {
    const DWORD n = bits / 8;
    const BOOL paint = bits == 24 || alphaColour;
    const BOOL opaque = bits == 32 && alphaMask;
    for (DWORD i = 0; i < (width + 7) / 8; i++) {
      BYTE m = (BYTE)(mask[i] ^ flip);
      DWORD x0 = 8 * i, count = width - x0 < 8 ? width - x0 : 8;
      const BYTE *s = src + (SIZE_T)x0 * n;
      BYTE *d = dst + (SIZE_T)x0 * n;
      memcpy(d, s, (SIZE_T)count * n);
      if (!m)
        continue;
      for (DWORD k = 0; k < count; k++, d += n) {
        if (!((m >> (7 - k)) & 1))
          continue;
        if (paint) {
          d[0] = colour->blue;
          d[1] = colour->green;
          d[2] = colour->red;
        }
        if (opaque)
          d[3] = 255;
      }
    }
    break;
  }
  }
}

/* The shape played stretched over width x height into a 1-bit DIB section: black shape on
   white ground. NULL when GDI has no room for it. A section of our own header rather than a
   bitmap like the screen's: the mask does not change with the display's depth, takes one
   bit a pixel, and its rows are read at the stride we computed, never past its end. */
static HBITMAP RenderShape(HMETAFILE shape, DWORD width, DWORD height, BYTE **bits)
{
  struct {
    BITMAPINFOHEADER h;
    RGBQUAD c[2];
  } bmi = {};
  bmi.h.biSize = sizeof(bmi.h);
  bmi.h.biWidth = (LONG)width;
  bmi.h.biHeight = (LONG)height;
  bmi.h.biPlanes = 1;
  bmi.h.biBitCount = 1;
  bmi.h.biCompression = BI_RGB;
  bmi.c[1].rgbBlue = bmi.c[1].rgbGreen = bmi.c[1].rgbRed = 255;
  HDC dc = CreateCompatibleDC(NULL);
  if (!dc)
    return NULL;
  void *p = NULL;
  HBITMAP bm = CreateDIBSection(dc, (BITMAPINFO *)&bmi, DIB_RGB_COLORS, &p, NULL, 0);
  if (!bm) {
    DeleteDC(dc);
    return NULL;
  }
  HGDIOBJ old = SelectObject(dc, bm);
  PatBlt(dc, 0, 0, (int)width, (int)height, WHITENESS);
  int saved = SaveDC(dc);
  SetMapMode(dc, MM_ANISOTROPIC);
  SetViewportOrgEx(dc, 0, 0, NULL);
  SetViewportExtEx(dc, (int)width, (int)height, NULL);
  if (shape)
    PlayMetaFile(dc, shape);
  RestoreDC(dc, saved);
  GdiFlush();
  SelectObject(dc, old);
  DeleteDC(dc);
  *bits = (BYTE *)p;
  return bm;
}

HDIB MAS_Mask(HDIB dib, HMETAFILE shape, BOOL invert, BOOL alphaMask, BOOL alphaColour,
              UINT *failure)
{
  *failure = IDS_MAS_NOMEM;
  IMGSOURCE src(dib);
  if (!src.ok()) {
    *failure = src.Failure(IDS_MAS_NOMEM, IDS_MAS_NOMEM);
    return NULL;
  }
  const IMGVIEW &s = src.v;
  IMGVIEW d;
  HDIB out = IMG_NewLike(s, s.width, s.height, &d);
  if (!out)
    return NULL;
  BYTE *maskBits = NULL;
  HBITMAP bm = RenderShape(shape, s.width, s.height, &maskBits);
  if (!bm) {
    IMG_ViewClose(out);
    GlobalFree(out);
    *failure = IDS_MAS_NOMASK;
    return NULL;
  }
  const SIZE_T maskStride = (SIZE_T)ZRK_DibRowBytes(s.width, 1);
  for (DWORD y = 0; y < s.height; y++)
    MAS_CombineRow(IMG_Row(&s, y), maskBits + maskStride * y, IMG_Row(&d, y), s.width, s.bpp,
                   invert, alphaMask, alphaColour, &masColor);
  DeleteObject(bm);
  IMG_ViewClose(out);
  *failure = 0;
  return out;
}

HDIB MAS_MaskDIB(HDIB dib, HMETAFILE shape, BOOL invert, BOOL alphaMask, BOOL alphaColour)
{
  UINT failure;
  HDIB out = MAS_Mask(dib, shape, invert, alphaMask, alphaColour, &failure);
  if (!out)
    IMG_Message(failure);
  return out;
}
