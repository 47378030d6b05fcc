/* Tiling, one destination row at a time: byte depths copy whole tiles, 1- and 4-bit rows
   place each tile's bits at its offset; a mirrored tile is the row's half turn. */
#include "tile.h"
#include "imgutil.h"
#include "imgres.h"
#include "quarter.h"
#include <string.h>

static BOOL ReadCount(LPCSTR text, DWORD *count)
{
  unsigned long long v = 0;
  for (; *text; text++) {
    if (*text < '0' || *text > '9')
      return FALSE;
    v = v * 10 + (unsigned)(*text - '0');
    if (v > 0xFFFFFFFFull)
      v = 0xFFFFFFFFull;
  }
  *count = (DWORD)v;
  return v != 0;
}

UINT TIL_CheckCounts(LPCSTR acrossText, LPCSTR downText, DWORD *across, DWORD *down)
{
  if (!ReadCount(acrossText ? acrossText : "", across))
    return IDS_TIL_BADACROSS;
  if (!ReadCount(downText ? downText : "", down))
    return IDS_TIL_BADDOWN;
  return 0;
}

HDIB TIL_TileDIB(HDIB dib, DWORD across, DWORD down, BOOL mirror)
{
  if (!across || !down) {
    IMG_Message(!across ? IDS_TIL_BADACROSS : IDS_TIL_BADDOWN);
    return NULL;
  }
  IMGSOURCE src(dib);
  if (!src.ok()) {
    IMG_Message(src.Failure(IDS_TIL_NOIMAGE, IDS_TIL_NOMEM));
    return NULL;
  }
  const IMGVIEW &s = src.v;
  /* the tiled size in 64 bits, checked before anything is allocated: counts typed into the
     dialog cannot wrap the size into a small block */
  unsigned long long nw = (unsigned long long)s.width * across, nh = (unsigned long long)s.height * down;
  if (nw > TIL_MAXSIDE || nh > TIL_MAXSIDE || !IMG_DIBBytes((DWORD)nw, (DWORD)nh, s.bpp, s.ncolors)) {
    IMG_Message(IDS_TIL_TOOLARGE);
    return NULL;
  }
  IMGVIEW d;
  HDIB out = IMG_NewLike(s, (DWORD)nw, (DWORD)nh, &d);
  if (!out) {
    IMG_Message(IDS_TIL_NOMEM);
    return NULL;
  }
  /* the mirrored source row, made once per source row */
  BYTE *reversed = NULL;
  if (mirror && across > 1) {
    reversed = (BYTE *)HeapAlloc(GetProcessHeap(), 0, s.stride);
    if (!reversed) {
      IMG_ViewClose(out);
      GlobalFree(out);
      IMG_Message(IDS_TIL_NOMEM);
      return NULL;
    }
  }
  const unsigned long long tileBits = (unsigned long long)s.width * s.bpp;
  /* with mirroring, tile rows alternate so that the top row of tiles is upright */
  BOOL upsideDown = mirror && down % 2 == 0;
  DWORD y = 0;
  for (DWORD t = 0; t < down; t++) {
    for (DWORD r = 0; r < s.height; r++, y++) {
      const BYTE *row = IMG_Row(&s, upsideDown ? s.height - 1 - r : r);
      BYTE *drow = IMG_Row(&d, y);
      if (reversed)
        ROT_Rotate180(row, reversed, s.stride, s.stride, s.width, 1, s.bpp);
      for (DWORD k = 0; k < across; k++) {
        const BYTE *piece = reversed && (k & 1) ? reversed : row;
        unsigned long long at = tileBits * k;
        if (at % 8 == 0 && tileBits % 8 == 0)
          memcpy(drow + at / 8, piece, (SIZE_T)(tileBits / 8));
        else
          IMG_PutBits(drow, at, piece, tileBits);
      }
    }
    if (mirror)
      upsideDown = !upsideDown;
  }
  if (reversed)
    HeapFree(GetProcessHeap(), 0, reversed);
  IMG_ViewClose(out);
  return out;
}
