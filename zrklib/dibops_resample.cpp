/* Size changes: nearest-neighbour stretch, doubling, halving by subsampling, halving by 2 x 2
   averages, and halving or quartering of 8-bit images through the palette-pair table. */
#include "dibops_int.h"
#include "replace.h"
#include <string.h>

/* Source index of every destination index, by error accumulation: destination i takes
   floor(i * from / to), without a division per step. */
static void StepTable(int from, int to, int *out)
{
  int src = 0, err = 0;
  for (int i = 0; i < to; i++) {
    out[i] = src;
    err += from;
    while (err >= to) {
      err -= to;
      src++;
    }
  }
}

/* One destination row of the stretch from a source row through the column table */
static void StretchRow(const BYTE *s, BYTE *d, int bpp, int width, const int *xs)
{
  switch (bpp) {
  case 1: {
    int x = 0;
    for (; x + 8 <= width; x += 8) {
      BYTE b = 0;
      for (int k = 0; k < 8; k++) {
        int sx = xs[x + k];
        b |= (BYTE)(((s[sx >> 3] >> (7 - (sx & 7))) & 1) << (7 - k));
      }
      d[x >> 3] = b;
    }
    if (x < width) {
      BYTE b = 0;
      for (int k = 0; x + k < width; k++) {
        int sx = xs[x + k];
        b |= (BYTE)(((s[sx >> 3] >> (7 - (sx & 7))) & 1) << (7 - k));
      }
      d[x >> 3] = b;
    }
    break;
  }
  case 4: {
    int x = 0;
    for (; x + 2 <= width; x += 2) {
      int a = xs[x], b = xs[x + 1];
      BYTE hi = (a & 1) ? (s[a >> 1] & 15) : (s[a >> 1] >> 4);
      BYTE lo = (b & 1) ? (s[b >> 1] & 15) : (s[b >> 1] >> 4);
      d[x >> 1] = (BYTE)((hi << 4) | lo);
    }
    if (x < width) {
      int a = xs[x];
      BYTE hi = (a & 1) ? (s[a >> 1] & 15) : (s[a >> 1] >> 4);
      d[x >> 1] = (BYTE)(hi << 4);
    }
    break;
  }
  case 8:
    for (int x = 0; x < width; x++)
      d[x] = s[xs[x]];
    break;
  case 24:
    /* xs holds byte offsets (3 x column) for the true-colour depths */
    for (int x = 0; x < width; x++) {
      const BYTE *p = s + xs[x];
      d[0] = p[0];
      d[1] = p[1];
      d[2] = p[2];
      d += 3;
    }
    break;
  case 32: {
    const DWORD *s32 = (const DWORD *)s;
    DWORD *d32 = (DWORD *)d;
    for (int x = 0; x < width; x++)
      d32[x] = s32[xs[x]];
    break;
  }
  }
}

HDIB ZRKI_DIB_StretchDIB(HDIB h, int width, int height)
{
  if (width <= 0 || height <= 0)
    return NULL;
  ZRKDIBVIEW s, d;
  if (!ZRK_DibView(h, ZRK_DPAL | ZRK_D24 | ZRK_D32, &s))
    return NULL;
  BITMAPINFOHEADER hdr = *s.bi;
  hdr.biWidth = width;
  hdr.biHeight = height;
  HDIB out = ZRKI_DibCreate(&hdr, &d);
  int *xs = out ? (int *)ZRKI_TempAlloc((unsigned long long)width * sizeof(int)) : NULL;
  int *ys = xs ? (int *)ZRKI_TempAlloc((unsigned long long)height * sizeof(int)) : NULL;
  if (out && !ys) {
    GlobalUnlock(out);
    GlobalFree(out);
    out = NULL;
  }
  if (out) {
    memcpy(d.colors, s.colors, (size_t)ZRKI_DIB_PaletteSize(s.bi));
    StepTable(s.width, width, xs);
    StepTable(s.height, height, ys);
    if (s.bpp == 24)
      for (int x = 0; x < width; x++)
        xs[x] *= 3;
    for (int y = 0; y < height; y++) {
      BYTE *drow = ZRK_DibRow(&d, y);
      /* rows that take the same source row as the one below are copied whole */
      if (y > 0 && ys[y] == ys[y - 1])
        memcpy(drow, drow - d.stride, d.stride);
      else
        StretchRow(ZRK_DibRow(&s, ys[y]), drow, s.bpp, width, xs);
    }
    GlobalUnlock(out);
  }
  ZRKI_TempFree(xs);
  ZRKI_TempFree(ys);
  GlobalUnlock(h);
  return out;
}

HDIB ZRKI_DIB_DoubleDIB(HDIB h, int extraColumn, int extraRow)
{
  if ((extraColumn != 0 && extraColumn != 1) || (extraRow != 0 && extraRow != 1))
    return NULL;
  ZRKDIBVIEW s, d;
  if (!ZRK_DibView(h, ZRK_D8 | ZRK_D24 | ZRK_D32, &s))
    return NULL;
  BITMAPINFOHEADER hdr = *s.bi;
  hdr.biWidth = 2 * s.width + extraColumn;
  hdr.biHeight = 2 * s.height + extraRow;
  HDIB out = s.width <= 0x3FFFFFFF && s.height <= 0x3FFFFFFF ? ZRKI_DibCreate(&hdr, &d) : NULL;
  if (out) {
    memcpy(d.colors, s.colors, (size_t)ZRKI_DIB_PaletteSize(s.bi));
    int n = s.bpp / 8;
    for (int y = 0; y < s.height; y++) {
      const BYTE *sr = ZRK_DibRow(&s, y);
      BYTE *dr = ZRK_DibRow(&d, 2 * y);
      switch (n) {
      case 1:
        for (int x = 0; x < s.width; x++)
          dr[2 * x] = dr[2 * x + 1] = sr[x];
        break;
      case 3:
        for (int x = 0; x < s.width; x++) {
          BYTE *p = dr + 6 * x;
          p[0] = p[3] = sr[3 * x];
          p[1] = p[4] = sr[3 * x + 1];
          p[2] = p[5] = sr[3 * x + 2];
        }
        break;
      case 4: {
        const DWORD *s32 = (const DWORD *)sr;
        DWORD *d32 = (DWORD *)dr;
        for (int x = 0; x < s.width; x++)
          d32[2 * x] = d32[2 * x + 1] = s32[x];
        break;
      }
      }
      if (extraColumn)
        memcpy(dr + (size_t)2 * s.width * n, dr + ((size_t)2 * s.width - 1) * n, (size_t)n);
      memcpy(dr + d.stride, dr, d.stride);
    }
    if (extraRow)
      memcpy(ZRK_DibRow(&d, d.height - 1), ZRK_DibRow(&d, d.height - 2), d.stride);
    GlobalUnlock(out);
  }
  GlobalUnlock(h);
  return out;
}

/* Subsampling by `step` (2 or 4): destination (i, j) = source (step i, step j) */
static HDIB Subsample(HDIB h, DWORD depths, int step)
{
  ZRKDIBVIEW s, d;
  if (!ZRK_DibView(h, depths, &s))
    return NULL;
  BITMAPINFOHEADER hdr = *s.bi;
  hdr.biWidth = s.width / step;
  hdr.biHeight = s.height / step;
  /* an image smaller than the step has no result */
  HDIB out = ZRKI_DibCreate(&hdr, &d);
  if (out) {
    memcpy(d.colors, s.colors, (size_t)ZRKI_DIB_PaletteSize(s.bi));
    int n = s.bpp / 8;
    for (int y = 0; y < d.height; y++) {
      const BYTE *sr = ZRK_DibRow(&s, step * y);
      BYTE *dr = ZRK_DibRow(&d, y);
      switch (n) {
      case 1:
        for (int x = 0; x < d.width; x++)
          dr[x] = sr[step * x];
        break;
      case 3:
        for (int x = 0; x < d.width; x++) {
          const BYTE *p = sr + 3 * step * x;
          dr[3 * x] = p[0];
          dr[3 * x + 1] = p[1];
          dr[3 * x + 2] = p[2];
        }
        break;
      case 4:
        for (int x = 0; x < d.width; x++)
          ((DWORD *)dr)[x] = ((const DWORD *)sr)[step * x];
        break;
      }
    }
    GlobalUnlock(out);
  }
  GlobalUnlock(h);
  return out;
}

HDIB ZRKI_DIB_HalfDIB(HDIB h) { return Subsample(h, ZRK_D8 | ZRK_D24 | ZRK_D32, 2); }
HDIB ZRKI_DIB_HalfSDIB8(HDIB h) { return Subsample(h, ZRK_D8, 2); }
HDIB ZRKI_DIB_QuarterSDIB8(HDIB h) { return Subsample(h, ZRK_D8, 4); }

HDIB ZRKI_DIB_HQHalfDIB(HDIB h)
{
  ZRKDIBVIEW s, d;
  if (!ZRK_DibView(h, ZRK_D8 | ZRK_D24 | ZRK_D32, &s))
    return NULL;
  BITMAPINFOHEADER hdr = *s.bi;
  hdr.biWidth = s.width / 2;
  hdr.biHeight = s.height / 2;
  hdr.biBitCount = s.bpp == 32 ? 32 : 24;
  hdr.biClrUsed = 0;
  hdr.biClrImportant = 0;
  RGBQUAD table[256];
  ZRKI_DibFullTable(&s, table);
  /* two source rows as four bytes a pixel */
  BYTE *buf = (BYTE *)ZRKI_TempAlloc(8ull * s.width);
  HDIB out = buf ? ZRKI_DibCreate(&hdr, &d) : NULL;
  if (out) {
    int n = d.bpp / 8;
    BYTE *r0 = buf, *r1 = buf + 4 * (size_t)s.width;
    for (int y = 0; y < d.height; y++) {
      ZRKI_RowToBGRA(ZRK_DibRow(&s, 2 * y), s.width, s.bpp, table, r0);
      ZRKI_RowToBGRA(ZRK_DibRow(&s, 2 * y + 1), s.width, s.bpp, table, r1);
      BYTE *dr = ZRK_DibRow(&d, y);
      for (int x = 0; x < d.width; x++) {
        const BYTE *a = r0 + 8 * x, *b = r1 + 8 * x;
        for (int c = 0; c < n; c++)
          dr[n * x + c] = (BYTE)((a[c] + a[4 + c] + b[c] + b[4 + c]) >> 2);
      }
    }
    GlobalUnlock(out);
  }
  ZRKI_TempFree(buf);
  GlobalUnlock(h);
  return out;
}

/* ---- the palette-pair (HS match) table ---- */

#define HS_BYTES 65536

static BYTE *s_hsTable;

const BYTE *ZRKI_DIB_HSMatchTable(void) { return s_hsTable; }

static BOOL ReadCache(LPCSTR path, BYTE *table)
{
  HANDLE f = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
  if (f == INVALID_HANDLE_VALUE)
    return FALSE;
  DWORD got = 0;
  BOOL ok = ReadFile(f, table, HS_BYTES, &got, NULL) && got == HS_BYTES;
  CloseHandle(f);
  return ok;
}

/* The cache is written beside its file and takes the name only once whole: a write cut short
   (a full disk, a program ended on the way) never leaves a part of a table under the name. */
static void WriteCache(LPCSTR path, const BYTE *table)
{
  RPLFILE out;
  HANDLE f = RPL_Create(&out, path, GENERIC_WRITE);
  if (f == INVALID_HANDLE_VALUE)
    return;                      /* a cache that cannot be made is simply not kept */
  DWORD put = 0;
  BOOL ok = WriteFile(f, table, HS_BYTES, &put, NULL) && put == HS_BYTES;
  if (ok)
    ok = RPL_Commit(&out);
  else
    RPL_Discard(&out);
  if (!ok)
    ZRKI_UTI_MessageText("Error writing palette index tables");
}

BOOL ZRKI_DIB_InitHSMatch(HDIB h, LPCSTR cachePath)
{
  /* a table built before is rebuilt in its own block */
  if (!s_hsTable) {
    s_hsTable = (BYTE *)GlobalAlloc(GMEM_FIXED, HS_BYTES);
    if (!s_hsTable)
      return FALSE;
  }
  if (cachePath && ReadCache(cachePath, s_hsTable))
    return TRUE;

  /* the pairs come from an 8-bit image's colour table, of which 256 entries can be used */
  ZRKDIBVIEW v;
  if (!ZRK_DibView(h, ZRK_D8, &v) || v.ncolors == 0) {
    if (v.bi)
      GlobalUnlock(h);
    GlobalFree(s_hsTable);
    s_hsTable = NULL;
    return FALSE;
  }
  int n = v.ncolors < 256 ? v.ncolors : 256;
  RGBQUAD table[256];
  ZRKI_DibFullTable(&v, table);
  GlobalUnlock(h);
  /* pairs with an index beyond the table read entry 0 */
  memset(s_hsTable, 0, HS_BYTES);
  for (int i = 0; i < n; i++) {
    for (int j = i; j < n; j++) {
      int r = (table[i].rgbRed + table[j].rgbRed) >> 1;
      int g = (table[i].rgbGreen + table[j].rgbGreen) >> 1;
      int b = (table[i].rgbBlue + table[j].rgbBlue) >> 1;
      BYTE k = ZRK_DIB_NearestPaletteIndex(table, n, r, g, b);
      s_hsTable[i * 256 + j] = k;
      s_hsTable[j * 256 + i] = k;
    }
  }
  if (cachePath)
    WriteCache(cachePath, s_hsTable);
  return TRUE;
}

void ZRKI_DIB_ExitHSMatch(void)
{
  if (s_hsTable)
    GlobalFree(s_hsTable);
  s_hsTable = NULL;
}

/* Halving (step 2) or quartering (step 4) through the table */
static HDIB PairTable(HDIB h, int step)
{
  const BYTE *T = s_hsTable;
  if (!T)
    return NULL;
  ZRKDIBVIEW s, d;
  if (!ZRK_DibView(h, ZRK_D8, &s))
    return NULL;
  BITMAPINFOHEADER hdr = *s.bi;
  hdr.biWidth = s.width / step;
  hdr.biHeight = s.height / step;
  HDIB out = ZRKI_DibCreate(&hdr, &d);
  if (out) {
    memcpy(d.colors, s.colors, (size_t)ZRKI_DIB_PaletteSize(s.bi));
    for (int y = 0; y < d.height; y++) {
      BYTE *dr = ZRK_DibRow(&d, y);
      if (step == 2) {
        const BYTE *a = ZRK_DibRow(&s, 2 * y), *c = ZRK_DibRow(&s, 2 * y + 1);
        for (int x = 0; x < d.width; x++) {
          const BYTE *p = a + 2 * x, *q = c + 2 * x;
          dr[x] = T[T[p[0] * 256 + p[1]] * 256 + T[q[0] * 256 + q[1]]];
        }
      } else {
        /* only the upper two rows of each four take part */
        const BYTE *a = ZRK_DibRow(&s, 4 * y + 2), *c = ZRK_DibRow(&s, 4 * y + 3);
        for (int x = 0; x < d.width; x++) {
          const BYTE *p = a + 4 * x, *q = c + 4 * x;
          BYTE r2 = T[T[p[0] * 256 + p[1]] * 256 + T[p[2] * 256 + p[3]]];
          BYTE r3 = T[T[q[0] * 256 + q[1]] * 256 + T[q[2] * 256 + q[3]]];
          dr[x] = T[r2 * 256 + r3];
        }
      }
    }
    GlobalUnlock(out);
  }
  GlobalUnlock(h);
  return out;
}

HDIB ZRKI_DIB_HSHQHalfDIB8(HDIB h) { return PairTable(h, 2); }
HDIB ZRKI_DIB_HSHQQuarterDIB8(HDIB h) { return PairTable(h, 4); }
