/* Pixel operations that keep the size or add a border: raising the depth, grey, blending two
   images, alpha from a second image, framing, and mapping onto a given palette. */
#include "dibops_int.h"
#include <string.h>

/* ---- raising the depth ---- */

/* Indices (one a byte) written at 4 or 8 bits */
static void PackIndices(const BYTE *idx, int width, int bpp, BYTE *d)
{
  if (bpp == 8) {
    memcpy(d, idx, (size_t)width);
    return;
  }
  int x = 0;
  // The left pixel takes the high four bits: indices 3 and 12 make 0x3C. With an odd width the
  // last pixel has the byte to itself and the low half becomes 0.
  for (; x + 2 <= width; x += 2)
    d[x >> 1] = (BYTE)((idx[x] << 4) | (idx[x + 1] & 15));
  if (x < width)
    d[x >> 1] = (BYTE)(idx[x] << 4);
}

HDIB ZRKI_DIB_IncreaseBpp(HDIB h, int bits)
{
  /* 16-bit targets and sources of 16 and 32 bits have no settled layout: not served */
  if (bits != 4 && bits != 8 && bits != 24 && bits != 32)
    return NULL;
  ZRKDIBVIEW s, d;
  // A successful view leaves the block locked, so from here on each way out has to unlock it.
  if (!ZRK_DibView(h, ZRK_DPAL | ZRK_D24, &s))
    return NULL;
  // Lowering the depth is refused. An equal depth passes and gives a copy, its colour table filled
  // up to 16 or 256 entries.
  if (bits < s.bpp) {
    GlobalUnlock(h);
    return NULL;
  }
  BITMAPINFOHEADER hdr = *s.bi;
  hdr.biBitCount = (WORD)bits;
  // Asks for the full table of the depth, so the indices copied over have an entry to point at; 24
  // and 32 bits get none.
  hdr.biClrUsed = bits == 4 ? 16 : bits == 8 ? 256 : 0;
  RGBQUAD table[256];
  ZRKI_DibFullTable(&s, table);
  BYTE *idx = (BYTE *)ZRKI_TempAlloc((unsigned long long)s.width);
  HDIB out = idx ? ZRKI_DibCreate(&hdr, &d) : NULL;
  // Reached when either the row buffer or the result block is missing. The buffer may exist
  // without the block, so it is freed here too.
  if (!out) {
    ZRKI_TempFree(idx);
    GlobalUnlock(h);
    ZRKI_Fail(IDS_ZRK_NOMEM_OP);
    return NULL;
  }
  if (d.ncolors) {
    /* the source's entries first; the rest stay black */
    int n = s.ncolors < d.ncolors ? s.ncolors : d.ncolors;
    memcpy(d.colors, s.colors, (size_t)n * sizeof(RGBQUAD));
  }
  for (int y = 0; y < s.height; y++) {
    const BYTE *sr = ZRK_DibRow(&s, y);
    BYTE *dr = ZRK_DibRow(&d, y);
    // A 24-bit source can only have a target of 24 or 32 bits here, since lower ones were turned
    // away above.
    if (s.bpp == 24) {
      if (bits == 24) {
        memcpy(dr, sr, (size_t)3 * s.width);
      } else {
        for (int x = 0; x < s.width; x++) {
          dr[4 * x] = sr[3 * x];
          dr[4 * x + 1] = sr[3 * x + 1];
          dr[4 * x + 2] = sr[3 * x + 2];
          // The source has no alpha, so the pixel is made fully opaque.
          dr[4 * x + 3] = 255;
        }
      }
      continue;
    }
    ZRKI_RowToIndices(sr, s.width, s.bpp, idx);
    switch (bits) {
    case 4:
    case 8:
      PackIndices(idx, s.width, bits, dr);
      break;
    case 24:
      for (int x = 0; x < s.width; x++) {
        const RGBQUAD &q = table[idx[x]];
        dr[3 * x] = q.rgbBlue;
        dr[3 * x + 1] = q.rgbGreen;
        dr[3 * x + 2] = q.rgbRed;
      }
      break;
    case 32:
      for (int x = 0; x < s.width; x++) {
        const RGBQUAD &q = table[idx[x]];
        dr[4 * x] = q.rgbBlue;
        dr[4 * x + 1] = q.rgbGreen;
        dr[4 * x + 2] = q.rgbRed;
        dr[4 * x + 3] = 255;
      }
      break;
    }
  }
  ZRKI_TempFree(idx);
  GlobalUnlock(out);
  GlobalUnlock(h);
  return out;
}

/* ---- grey ---- */

/* The grey sum split by channel: each part is exact, so their sum is the grey level */
struct GrayTables {
  BYTE r[256], g[256], b[256];
  GrayTables()
  {
    for (int v = 0; v < 256; v++) {
      // The subtracted shift is never larger than the first one, so no entry goes below 0. The
      // largest entries are 76, 149 and 28, so the three parts added together still fit a byte.
      r[v] = (BYTE)((v >> 2) + (v >> 4) - (v >> 6) + (v >> 7));
      g[v] = (BYTE)((v >> 1) + (v >> 4) + (v >> 5));
      b[v] = (BYTE)((v >> 3) - (v >> 6));
    }
  }
};
// Filled by its constructor at start-up and constant afterwards, so the grey and alpha operations
// can share it without locking.
static const GrayTables s_gray;

HDIB ZRKI_DIB_DIBToGray(HDIB h)
{
  ZRKDIBVIEW s, d;
  if (!ZRK_DibView(h, ZRK_DALL, &s))
    return NULL;
  BITMAPINFOHEADER hdr = *s.bi;
  HDIB out;
  if (s.bpp <= 16) {
    /* palette images keep their pixels with a greyed table; 16-bit images come back as an
       unchanged copy */
    out = ZRKI_DibCreate(&hdr, &d);
    if (out) {
      // One copy spans the colour table and the pixels behind it. It relies on both blocks having
      // the same table size and stride, which is why the header is passed on with its depth and
      // colour count unchanged.
      memcpy(d.colors, s.colors, (size_t)ZRKI_DIB_PaletteSize(s.bi) + (size_t)s.stride * s.height);
      if (s.bpp < 16) {
        for (int i = 0; i < d.ncolors; i++) {
          RGBQUAD &q = d.colors[i];
          // The sum is worked out from the old three values before the first of them is
          // overwritten.
          q.rgbRed = q.rgbGreen = q.rgbBlue =
              (BYTE)(s_gray.r[q.rgbRed] + s_gray.g[q.rgbGreen] + s_gray.b[q.rgbBlue]);
        }
      }
      GlobalUnlock(out);
    }
    GlobalUnlock(h);
    return out;
  }
  hdr.biBitCount = 8;
  hdr.biClrUsed = 256;
  hdr.biClrImportant = 256;
  out = ZRKI_DibCreate(&hdr, &d);
  if (out) {
    for (int i = 0; i < 256; i++) {
      // The table is a plain ramp, so a pixel's index is its grey level and the loop below can
      // store the level directly.
      d.colors[i].rgbBlue = d.colors[i].rgbGreen = d.colors[i].rgbRed = (BYTE)i;
      d.colors[i].rgbReserved = 0;
    }
    // Bytes per pixel, 3 or 4; the fourth byte of a 32-bit pixel is stepped over and does not
    // affect the grey.
    int n = s.bpp / 8;
    for (int y = 0; y < s.height; y++) {
      const BYTE *p = ZRK_DibRow(&s, y);
      BYTE *dr = ZRK_DibRow(&d, y);
      for (int x = 0; x < s.width; x++, p += n)
        dr[x] = (BYTE)(s_gray.b[p[0]] + s_gray.g[p[1]] + s_gray.r[p[2]]);
    }
    GlobalUnlock(out);
  }
  GlobalUnlock(h);
  return out;
}

/* ---- blend ---- */

HDIB ZRKI_DIB_Fade(HDIB first, HDIB second, int t)
{
  // The weight belongs to the second image in units of 1/16384: 0 gives the first image's colours,
  // 16384 the second's.
  if (t < 0 || t > 16384)
    return NULL;
  ZRKDIBVIEW a, b, d;
  HDIB ha = first, hb = second;
  if (!ZRK_DibView(ha, ZRK_D8 | ZRK_D24 | ZRK_D32, &a))
    return NULL;
  if (!ZRK_DibView(hb, ZRK_D8 | ZRK_D24 | ZRK_D32, &b)) {
    GlobalUnlock(ha);
    return NULL;
  }
  HDIB out = NULL;
  BYTE *buf = NULL;
  // Images of different size are not blended; the result stays null and control drops to the
  // shared clean-up.
  if (a.width == b.width && a.height == b.height) {
    bool pal = a.bpp == 8 || b.bpp == 8;
    /* the 8-bit image first when there is one, else the 32-bit one first; the weight
       follows the swap */
    if ((pal && b.bpp == 8) || (!pal && a.bpp == 24 && b.bpp == 32)) {
      ZRKDIBVIEW tv = a; a = b; b = tv;
      HDIB th = ha; ha = hb; hb = th;
      // Keeps each image's share through the swap. With a 24-bit first image, an 8-bit second one
      // and weight 4096, the 8-bit image becomes a and t becomes 12288, so a still counts for
      // 4096.
      t = 16384 - t;
    }
    BITMAPINFOHEADER hdr = *a.bi;
    if (pal) {
      // Blended colours need not be in a palette, so a palette image yields 24 bits, or 32 when
      // its partner has 32.
      hdr.biBitCount = b.bpp == 32 ? 32 : 24;
      hdr.biClrUsed = 0;
      hdr.biClrImportant = 0;
    } else {
      hdr.biBitCount = (WORD)(a.bpp > b.bpp ? a.bpp : b.bpp);
    }
    RGBQUAD ta[256], tb[256];
    ZRKI_DibFullTable(&a, ta);
    ZRKI_DibFullTable(&b, tb);
    // Two rows of four bytes a pixel, one for each image.
    buf = (BYTE *)ZRKI_TempAlloc(8ull * a.width);
    out = buf ? ZRKI_DibCreate(&hdr, &d) : NULL;
    if (out) {
      // Without a palette image, a has the result's depth and its header was the model, so a
      // colour table it carries has the same size in both blocks.
      if (!pal)
        memcpy(d.colors, a.colors, (size_t)ZRKI_DIB_PaletteSize(d.bi));
      int u = 16384 - t;
      int n = d.bpp / 8;
      BYTE *ra = buf, *rb = buf + 4 * (size_t)a.width;
      for (int y = 0; y < d.height; y++) {
        ZRKI_RowToBGRA(ZRK_DibRow(&a, y), a.width, a.bpp, ta, ra);
        ZRKI_RowToBGRA(ZRK_DibRow(&b, y), b.width, b.bpp, tb, rb);
        BYTE *dr = ZRK_DibRow(&d, y);
        for (int x = 0; x < d.width; x++) {
          const BYTE *p = ra + 4 * x, *q = rb + 4 * x;
          BYTE *o = dr + n * x;
          // The two weights add up to 16384, so the shift by 14 brings the sum back to a byte.
          // Values 200 and 100 at weight 4096 give (200 * 12288 + 100 * 4096) >> 14 = 175.
          o[0] = (BYTE)((p[0] * u + q[0] * t) >> 14);
          o[1] = (BYTE)((p[1] * u + q[1] * t) >> 14);
          o[2] = (BYTE)((p[2] * u + q[2] * t) >> 14);
          // The fourth byte exists only in a 32-bit result. A 32-bit alpha of 100 blended half and
          // half with a 24-bit image gives (100 * 8192 + 255 * 8192) >> 14 = 177.
          if (n == 4) {
            if (pal)                       /* the palette image brings no alpha */
              o[3] = (BYTE)((q[3] * t) >> 14);
            else if (b.bpp == 24)          /* a 24-bit image counts as opaque */
              o[3] = (BYTE)((p[3] * u + 255 * t) >> 14);
            else
              o[3] = (BYTE)((p[3] * u + q[3] * t) >> 14);
          }
        }
      }
      GlobalUnlock(out);
    }
  }
  ZRKI_TempFree(buf);
  GlobalUnlock(ha);
  GlobalUnlock(hb);
  return out;
}

/* ---- alpha from a second image ---- */

HDIB ZRKI_DIB_AddAlpha(HDIB image, HDIB alpha)
{
  ZRKDIBVIEW s, m, d;
  if (!ZRK_DibView(image, ZRK_D8 | ZRK_D24 | ZRK_D32, &s))
    return NULL;
  HDIB stretched = NULL;
  BITMAPINFOHEADER ah;
  if (!alpha || !ZRKI_DIB_Info(alpha, &ah)) {
    GlobalUnlock(image);
    return NULL;
  }
  // The mask must match the image pixel for pixel, so one of another size is first stretched into
  // a temporary block, which this function owns and frees at the end.
  if (ah.biWidth != s.width || ah.biHeight != s.height) {
    stretched = ZRKI_DIB_StretchDIB(alpha, s.width, s.height);
    if (!stretched) {
      GlobalUnlock(image);
      return NULL;
    }
  }
  HDIB hm = stretched ? stretched : alpha;
  HDIB out = NULL;
  BYTE *buf = NULL;
  if (ZRK_DibView(hm, ZRK_D8 | ZRK_D24 | ZRK_D32, &m)) {
    BITMAPINFOHEADER hdr = *s.bi;
    hdr.biBitCount = 32;
    hdr.biClrUsed = 0;
    hdr.biClrImportant = 0;
    RGBQUAD ts[256], tm[256];
    ZRKI_DibFullTable(&s, ts);
    ZRKI_DibFullTable(&m, tm);
    buf = (BYTE *)ZRKI_TempAlloc(4ull * s.width);
    out = buf ? ZRKI_DibCreate(&hdr, &d) : NULL;
    if (out) {
      for (int y = 0; y < d.height; y++) {
        BYTE *dr = ZRK_DibRow(&d, y);
        // The colours go straight into the result row, which has the four bytes a pixel the
        // conversion needs. The fourth byte it leaves there is replaced in the loop below.
        ZRKI_RowToBGRA(ZRK_DibRow(&s, y), s.width, s.bpp, ts, dr);
        ZRKI_RowToBGRA(ZRK_DibRow(&m, y), m.width, m.bpp, tm, buf);
        for (int x = 0; x < d.width; x++) {
          const BYTE *q = buf + 4 * x;
          // A 32-bit mask gives its own fourth byte. Others give the grey level of their colour,
          // so an 8-bit mask counts by its table entries and not by its indices.
          dr[4 * x + 3] = m.bpp == 32 ? q[3] : (BYTE)(s_gray.b[q[0]] + s_gray.g[q[1]] + s_gray.r[q[2]]);
        }
      }
      GlobalUnlock(out);
    }
    GlobalUnlock(hm);
  }
  ZRKI_TempFree(buf);
  if (stretched) GlobalFree(stretched);
  GlobalUnlock(image);
  return out;
}

/* ---- frame ---- */

static inline int GetPix(const BYTE *row, int x, int bpp)
{
  // Handles 1 and 4 bits only; other depths are copied as whole bytes by the caller.
  return bpp == 1 ? (row[x >> 3] >> (7 - (x & 7))) & 1 : (x & 1) ? row[x >> 1] & 15 : row[x >> 1] >> 4;
}

// Changes one pixel and keeps its neighbours in the same byte. At 4 bits the value must be 0 to
// 15, or it would spill into the other half.
static inline void SetPix(BYTE *row, int x, int bpp, int v)
{
  if (bpp == 1) {
    BYTE m = (BYTE)(0x80 >> (x & 7));
    row[x >> 3] = v ? (BYTE)(row[x >> 3] | m) : (BYTE)(row[x >> 3] & ~m);
  } else if (x & 1) {
    row[x >> 1] = (BYTE)((row[x >> 1] & 0xF0) | v);
  } else {
    row[x >> 1] = (BYTE)((row[x >> 1] & 0x0F) | (v << 4));
  }
}

HDIB ZRKI_DIB_Frame(HDIB h, int left, int right, int top, int bottom, int index, const BYTE *bgr)
{
  if (left < 0 || right < 0 || top < 0 || bottom < 0)
    return NULL;
  ZRKDIBVIEW s, d;
  if (!ZRK_DibView(h, ZRK_DPAL | ZRK_D24 | ZRK_D32, &s))
    return NULL;
  /* the frame colour must exist in the depth: an index the pixels can hold, or three bytes */
  bool colourOk = s.bpp >= 24 ? bgr != NULL : index >= 0 && index < (1 << s.bpp);
  // Summed in 64 bits, so that large margins cannot wrap around and slip under the limit of 65535.
  long long w = (long long)s.width + left + right, hgt = (long long)s.height + top + bottom;
  if (!colourOk || w > 65535 || hgt > 65535) {
    GlobalUnlock(h);
    return NULL;
  }
  BITMAPINFOHEADER hdr = *s.bi;
  hdr.biWidth = (LONG)w;
  hdr.biHeight = (LONG)hgt;
  HDIB out = ZRKI_DibCreate(&hdr, &d);
  if (out) {
    memcpy(d.colors, s.colors, (size_t)ZRKI_DIB_PaletteSize(s.bi));
    /* the first row filled with the frame colour, the others copied from it */
    BYTE *r0 = ZRK_DibRow(&d, 0);
    switch (s.bpp) {
    case 1: memset(r0, index ? 0xFF : 0, d.stride); break;
    // Repeats the index in both halves of the byte: 5 becomes 0x55. At 1 bit, likewise, index 1
    // sets all eight pixels of a byte.
    case 4: memset(r0, index * 0x11, d.stride); break;
    case 8: memset(r0, index, d.stride); break;
    default: {
      int n = s.bpp / 8;
      for (int x = 0; x < d.width; x++) {
        r0[n * x] = bgr[0];
        r0[n * x + 1] = bgr[1];
        r0[n * x + 2] = bgr[2];
        if (n == 4)
          r0[n * x + 3] = 0;
      }
    }
    }
    for (int y = 1; y < d.height; y++)
      memcpy(ZRK_DibRow(&d, y), r0, d.stride);
    /* rows are stored bottom-up: the bottom margin comes first */
    for (int y = 0; y < s.height; y++) {
      const BYTE *sr = ZRK_DibRow(&s, y);
      // With a bottom margin of 2, source row 0 lands in row 2. The rows before and after the
      // image keep the frame colour laid down above.
      BYTE *dr = ZRK_DibRow(&d, y + bottom);
      if (s.bpp >= 8) {
        int n = s.bpp / 8;
        memcpy(dr + (size_t)left * n, sr, (size_t)s.width * n);
      } else {
        // A left margin need not end on a byte boundary at these depths, so the pixels are moved
        // one by one.
        for (int x = 0; x < s.width; x++)
          SetPix(dr, left + x, s.bpp, GetPix(sr, x, s.bpp));
      }
    }
    GlobalUnlock(out);
  }
  GlobalUnlock(h);
  return out;
}

/* ---- cut to palette ---- */

#define CUT_CACHE_BYTES 262144

HDIB ZRKI_DIB_CutToPalette(HDIB h, HPALETTE hpal)
{
  WORD n = 0;
  // For a palette, GetObject delivers the entry count as a WORD. More than 256 entries could not
  // be addressed by an 8-bit pixel, nor would they fit the array below.
  if (!hpal || !GetObjectA(hpal, sizeof(n), &n) || n == 0 || n > 256)
    return NULL;
  PALETTEENTRY pe[256];
  if (GetPaletteEntries(hpal, 0, n, pe) != n)
    return NULL;
  ZRKDIBVIEW s, d;
  if (!ZRK_DibView(h, ZRK_DPAL | ZRK_D24 | ZRK_D32, &s))
    return NULL;
  BITMAPINFOHEADER hdr;
  memset(&hdr, 0, sizeof(hdr));
  hdr.biSize = sizeof(hdr);
  hdr.biWidth = s.width;
  hdr.biHeight = s.height;
  hdr.biPlanes = 1;
  // The smallest depth that holds the palette: 1 or 2 entries take 1 bit, 3 to 16 take 4 bits,
  // more take 8.
  hdr.biBitCount = (WORD)(n > 16 ? 8 : n < 3 ? 1 : 4);
  hdr.biCompression = BI_RGB;
  hdr.biClrUsed = n;
  hdr.biClrImportant = n;
  RGBQUAD table[256];
  ZRKI_DibFullTable(&s, table);
  // One byte for each possible key: 6 bits for each of three colours make 262144. It must start
  // zeroed, as 0 marks a key without an answer.
  BYTE *cache = (BYTE *)LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, CUT_CACHE_BYTES);
  // Five bytes a pixel: a row of four-byte colours, followed by a row of one-byte indices.
  BYTE *buf = (BYTE *)ZRKI_TempAlloc(5ull * s.width);
  HDIB out = cache && buf ? ZRKI_DibCreate(&hdr, &d) : NULL;
  if (out) {
    for (int i = 0; i < n; i++) {
      d.colors[i].rgbBlue = pe[i].peBlue;
      d.colors[i].rgbGreen = pe[i].peGreen;
      d.colors[i].rgbRed = pe[i].peRed;
      d.colors[i].rgbReserved = 0;
    }
    BYTE *col = buf, *idx = buf + 4 * (size_t)s.width;
    for (int y = 0; y < s.height; y++) {
      ZRKI_RowToBGRA(ZRK_DibRow(&s, y), s.width, s.bpp, table, col);
      for (int x = 0; x < s.width; x++) {
        const BYTE *c = col + 4 * x;
        /* the first colour of a 6-6-6 key decides for the key; index 0 is never kept */
        int key = ((c[2] >> 2) << 12) | ((c[1] >> 2) << 6) | (c[0] >> 2);
        // Red 255, green 128, blue 0 give key (63 << 12) + (32 << 6) + 0 = 260096. Later colours
        // with that key take the stored index without a search, so the result can depend on the
        // order in which pixels are met.
        BYTE k = cache[key];
        // A colour whose nearest entry is index 0 looks like an empty slot and is searched again
        // each time; the answer is right, only slower.
        if (!k) {
          k = ZRK_DIB_NearestPaletteIndex(d.colors, n, c[2], c[1], c[0]);
          cache[key] = k;
        }
        idx[x] = k;
      }
      BYTE *dr = ZRK_DibRow(&d, y);
      if (d.bpp == 1) {
        // The loop below only sets bits, so the row has to start at 0.
        memset(dr, 0, d.stride);
        for (int x = 0; x < s.width; x++)
          if (idx[x] & 1)
            dr[x >> 3] |= (BYTE)(0x80 >> (x & 7));
      } else {
        PackIndices(idx, s.width, d.bpp, dr);
      }
    }
    GlobalUnlock(out);
  }
  // The cache comes from LocalAlloc directly, which this helper's LocalFree matches. Either buffer
  // may be null here.
  ZRKI_TempFree(cache);
  ZRKI_TempFree(buf);
  GlobalUnlock(h);
  return out;
}
