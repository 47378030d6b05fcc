/* Flip, mirror and invert, in place on the caller's copy, row by row. */
#include "flip.h"
#include "imgutil.h"
#include "imgres.h"
#include "quarter.h"
#include <string.h>

/* The copy to work on in place: 16-bit copies are replaced by their widening. NULL (the copy
   freed) when there is no usable image; *v holds the locked view otherwise. The rows are only
   touched through that checked view, so a header that claims more rows or a longer row than
   the block holds is refused rather than worked past its end. */
static HDIB OpenCopy(HDIB copy, IMGVIEW *v, UINT noImage, UINT noMemory)
{
  if (!copy) {
    IMG_Message(noImage);
    return NULL;
  }
  BOOL owned;
  HDIB work = IMG_Widen16(copy, &owned);
  if (!work) {
    UINT why = IMG_WidenFailure(copy, noImage, noMemory);
    GlobalFree(copy);
    IMG_Message(why);
    return NULL;
  }
  if (owned)
    GlobalFree(copy);
  if (!IMG_ViewOpen(work, v)) {
    GlobalFree(work);
    IMG_Message(noImage);
    return NULL;
  }
  return work;
}

HDIB IMG_FlipDIB(HDIB copy)
{
  IMGVIEW v;
  HDIB h = OpenCopy(copy, &v, IDS_FLIP_NOIMAGE, IDS_FLIP_NOMEM);
  if (!h)
    return NULL;
  /* rows i and H-1-i change places through a small buffer, a piece at a time */
  BYTE piece[4096];
  for (DWORD i = 0; i < v.height / 2; i++) {
    BYTE *a = IMG_Row(&v, i), *b = IMG_Row(&v, v.height - 1 - i);
    for (DWORD off = 0; off < v.stride; off += sizeof(piece)) {
      DWORD n = v.stride - off < sizeof(piece) ? v.stride - off : (DWORD)sizeof(piece);
      memcpy(piece, a + off, n);
      memcpy(a + off, b + off, n);
      memcpy(b + off, piece, n);
    }
  }
  IMG_ViewClose(h);
  return h;
}

HDIB IMG_MirrorDIB(HDIB copy)
{
  IMGVIEW v;
  HDIB h = OpenCopy(copy, &v, IDS_MIRROR_NOIMAGE, IDS_MIRROR_NOMEM);
  if (!h)
    return NULL;
  BYTE *buf = (BYTE *)HeapAlloc(GetProcessHeap(), 0, v.stride);
  if (!buf) {
    IMG_ViewClose(h);
    GlobalFree(h);
    IMG_Message(IDS_MIRROR_NOMEM);
    return NULL;
  }
  /* each row is its own half turn: pixel x takes pixel W-1-x, pixels below a byte come out
     whole and the unused bits of the last pixel byte are zero; the padding stays */
  DWORD used = (DWORD)(((unsigned long long)v.width * v.bpp + 7) / 8);
  for (DWORD y = 0; y < v.height; y++) {
    BYTE *row = IMG_Row(&v, y);
    ROT_Rotate180(row, buf, v.stride, v.stride, v.width, 1, v.bpp);
    memcpy(row, buf, used);
  }
  HeapFree(GetProcessHeap(), 0, buf);
  IMG_ViewClose(h);
  return h;
}

/* Complements every byte of a row, or only the colour bytes of 32-bit pixels */
static void InvertRow(BYTE *row, DWORD bytes, BOOL keepFourth)
{
  const unsigned long long mask = keepFourth ? 0x00FFFFFF00FFFFFFull : ~0ull;
  DWORD i = 0;
  for (; i + 8 <= bytes; i += 8) {
    unsigned long long q;
    memcpy(&q, row + i, 8);
    q ^= mask;
    memcpy(row + i, &q, 8);
  }
  /* rows are whole 4-byte units, so a tail is one 32-bit pixel at most */
  for (; i < bytes; i++)
    if (!keepFourth || (i & 3) != 3)
      row[i] = (BYTE)~row[i];
}

HDIB IMG_InvertDIB(HDIB copy, HWND thermoOwner)
{
  IMGVIEW v;
  HDIB h = OpenCopy(copy, &v, IDS_INV_NOIMAGE, IDS_INV_NOMEM);
  if (!h)
    return NULL;
  if (v.bpp == 4 || v.bpp == 8) {
    for (DWORD i = 0; i < v.ncolors; i++) {
      v.colors[i].rgbBlue = (BYTE)(255 - v.colors[i].rgbBlue);
      v.colors[i].rgbGreen = (BYTE)(255 - v.colors[i].rgbGreen);
      v.colors[i].rgbRed = (BYTE)(255 - v.colors[i].rgbRed);
    }
  } else {
    IMGTHERMO thermo;
    thermo.Open(thermoOwner, IDS_INV_CAPTION, v.height);
    for (DWORD y = 0; y < v.height; y++) {
      if (y % 16 == 0 || y == v.height - 1)
        thermo.Pos(y);
      InvertRow(IMG_Row(&v, y), v.stride, v.bpp == 32);
    }
    thermo.Pos(v.height);
    thermo.Close();
  }
  IMG_ViewClose(h);
  return h;
}
