/* The conversions behind the Colors menu that need no window: widening an image to a
   higher depth, and the host's cut to a given palette. */
#include "colorconv.h"
#include "clrcore.h"
#include "dither.h"
#include "msg.h"
#include <string.h>

// Each source row is first unpacked into a work row, one index per byte for a palette image or
// plain blue, green, red bytes for a 24-bit one, so the writing loop meets only two input forms
// whatever the source depth.
HDIB CLR_WidenImage(HDIB source, int bits, BYTE alpha)
{
  ZRKDIBVIEW src;
  if (!ZRK_DibView(source, ZRK_DALL, &src))
    return NULL;
  const int from = src.bpp;
  const bool palette = from == 1 || from == 4 || from == 8;
  bool fits;
  // A palette image may only grow, so 4 to 8 bits passes and 8 to 8 is refused. A 24-bit source
  // may be asked for 24 bits again, which gives a plain copy, while 16- and 32-bit sources fit
  // nowhere.
  if (bits == 4 || bits == 8)
    fits = palette && from < bits;
  else if (bits == 16 || bits == 24 || bits == 32)
    fits = palette || from == 24;
  else
    fits = false;
  if (!fits) {
    ZRK_DibEndView(&src);
    return NULL;
  }

  // The 16-bit request shares the 24-bit layout and differs only in the bits cleared below.
  // Palette results get a full table, 16 or 256 entries, however few the source has.
  const int storage = bits == 16 ? 24 : bits;
  const int colours = storage < 24 ? 1 << storage : 0;
  SIZE_T bytes = CLR_DibBytes(src.width, src.height, storage, colours);
  // GHND zeroes the block, and later steps count on it: the 4-bit case ORs its pixels in, and
  // unused table entries and row padding stay zero.
  HDIB hnew = bytes ? CLR_Alloc(GHND, bytes) : NULL;
  /* one unpacked source row: an index per pixel, or the pixel bytes of a 24-bit row */
  HGLOBAL hwork = hnew ? CLR_Alloc(GHND, (SIZE_T)src.width * (palette ? 1 : 3)) : NULL;
  BYTE *work = hwork ? (BYTE *)GlobalLock(hwork) : NULL;
  BITMAPINFOHEADER *bi = work ? (BITMAPINFOHEADER *)GlobalLock(hnew) : NULL;
  // Each step above runs only if the one before it succeeded, so this single test catches them
  // all, a size of 0 included. The new image is never locked here; only the work row may be.
  if (!bi) {
    if (work)
      GlobalUnlock(hwork);
    if (hwork)
      GlobalFree(hwork);
    if (hnew)
      GlobalFree(hnew);
    ZRK_DibEndView(&src);
    MSG_Report(MSG_KIND_ERROR, IDS_CLR_NOMEM_OP);
    return NULL;
  }
  const SIZE_T dstride = (SIZE_T)ZRK_DibRowBytes(src.width, storage);
  CLR_InitDibHeader(bi, src.width, src.height, storage, (DWORD)dstride, colours);
  RGBQUAD *table = (RGBQUAD *)(bi + 1);
  BYTE *drow = (BYTE *)(table + colours);

  const BYTE *srow = src.bits;
  RGBQUAD entries[256];
  // The copy is filled up to 256 entries with black, so a pixel index beyond the source's own
  // table still reads a defined colour.
  CLR_CopyColors(entries, src.colors, palette ? src.ncolors : 0);
  if (colours) {
    /* the old entries first, black after them */
    int n = src.ncolors < colours ? src.ncolors : colours;
    memcpy(table, entries, (SIZE_T)n * sizeof(RGBQUAD));
  }

  const int width = src.width;
  for (int y = 0; y < src.height; y++, srow += src.stride, drow += dstride) {
    switch (from) {
    case 1:
      // The leftmost pixel is the highest bit: x = 10 reads byte 1 and shifts it right by 5.
      for (int x = 0; x < width; x++)
        work[x] = (BYTE)((srow[x >> 3] >> (7 - (x & 7))) & 1);
      break;
    case 4:
      for (int x = 0; x < width; x++)
        work[x] = (BYTE)((x & 1) ? (srow[x >> 1] & 15) : (srow[x >> 1] >> 4));
      break;
    case 8:
      memcpy(work, srow, (SIZE_T)width);
      break;
    default:
      memcpy(work, srow, (SIZE_T)width * 3);
      break;
    }
    BYTE *d = drow;
    for (int x = 0; x < width; x++) {
      BYTE b, g, r;
      if (palette) {
        b = entries[work[x]].rgbBlue;
        g = entries[work[x]].rgbGreen;
        r = entries[work[x]].rgbRed;
      } else {
        b = work[3 * x];
        g = work[3 * x + 1];
        r = work[3 * x + 2];
      }
      switch (bits) {
      case 4:
        // Even pixels take the high half of the byte and odd ones the low half, so index 9 at x =
        // 3 lands in the low half of byte 1.
        d[x >> 1] |= (BYTE)(work[x] << ((x & 1) ? 0 : 4));
        break;
      case 8:
        d[x] = work[x];
        break;
      // Clearing the low three bits leaves five significant ones, so 255 is stored as 248.
      case 16:
        *d++ = (BYTE)(b & 0xF8);
        *d++ = (BYTE)(g & 0xF8);
        *d++ = (BYTE)(r & 0xF8);
        break;
      case 24:
        *d++ = b;
        *d++ = g;
        *d++ = r;
        break;
      default:
        *d++ = b;
        *d++ = g;
        *d++ = r;
        *d++ = alpha;
        break;
      }
    }
  }

  ZRK_DibEndView(&src);
  GlobalUnlock(hnew);
  GlobalUnlock(hwork);
  GlobalFree(hwork);
  return hnew;
}

// Only zero or non-zero matters in `dither`: zero leaves the work to the library, anything else
// builds an empty image with the palette's colours and has DTH_MapDIBToPalette fill it by the
// dither type in the settings.
HDIB CLR_CutToPalette(HDIB source, HPALETTE palette, int dither)
{
  if (!dither)
    return ZRK_DIB_CutToPalette(source, palette);

  ZRKDIBVIEW src;
  WORD n = 0;
  /* a palette of more than 256 entries makes an image the mapping refuses */
  if (!palette || !GetObjectA(palette, sizeof(n), &n) || n == 0)
    return NULL;
  if (!ZRK_DibView(source, ZRK_DALL, &src))
    return NULL;
  // Two colours give 1 bit, 3 to 16 give 4 bits, and 17 or more give 8.
  const int depth = n > 16 ? 8 : n > 2 ? 4 : 1;
  SIZE_T bytes = CLR_DibBytes(src.width, src.height, depth, n);
  HDIB hnew = bytes ? CLR_Alloc(GHND, bytes) : NULL;
  BITMAPINFOHEADER *bi = hnew ? (BITMAPINFOHEADER *)GlobalLock(hnew) : NULL;
  if (!bi) {
    if (hnew)
      GlobalFree(hnew);
    ZRK_DibEndView(&src);
    MSG_DirectBox(NULL, "Not enough memory to complete operation", NULL, MB_OK);
    return NULL;
  }
  // The copy carries over the source's dimensions and resolution. The fields that depend on depth
  // and palette are set anew, and biSize is reset because only 40 bytes are taken even from a
  // longer header.
  memcpy(bi, src.bi, sizeof(BITMAPINFOHEADER));
  bi->biSize = sizeof(BITMAPINFOHEADER);
  bi->biBitCount = (WORD)depth;
  bi->biSizeImage = (DWORD)(ZRK_DibRowBytes(src.width, depth) * src.height);
  ZRK_DibEndView(&src);
  bi->biClrUsed = n;
  bi->biClrImportant = n;
  RGBQUAD *table = (RGBQUAD *)(bi + 1);
  for (WORD i = 0; i < n; i++) {
    PALETTEENTRY pe;
    if (!GetPaletteEntries(palette, i, 1, &pe))
      memset(&pe, 0, sizeof(pe));
    table[i].rgbBlue = pe.peBlue;
    table[i].rgbGreen = pe.peGreen;
    table[i].rgbRed = pe.peRed;
    table[i].rgbReserved = 0;
  }
  // The mapping opens its own views of both images, so the header and table must be complete
  // before this point.
  GlobalUnlock(hnew);
  if (!DTH_MapDIBToPalette(source, hnew, 0)) {
    GlobalFree(hnew);
    return NULL;
  }
  return hnew;
}
