/* Run-length coding of 8- and 4-bit images (RLE8, RLE4) and back, widening of 5-5-5 images
   to 24 bits, repair of unpadded rows, removal of a true-colour image's colour table. */
#include "dibops_int.h"
#include <string.h>

/* ---- row decoders: one bounded cursor that never reaches `end` ----
   RLE8 and RLE4 share their escapes and every bound; only the pixels differ: bytes, or
   4-bit halves (the first in the high half). Each kind gets its own copy of the routine,
   with the other kind's branches gone. */

template <bool nibbles>
static int DecodeRow(const BYTE **pp, const BYTE *end, BYTE *row, DWORD rowBytes)
{
  const BYTE *p = *pp;
  DWORD x = 0;                  /* pixels decoded; for nibbles, even = the next starts a byte */
  DWORD cap = nibbles ? rowBytes * 2 : rowBytes;
  memset(row, 0, rowBytes);
  for (;;) {
    if (end - p < 2)
      return ZRK_RLE_BAD;
    BYTE c = p[0], v = p[1];
    p += 2;
    if (c) {
      if (x + c > cap)
        return ZRK_RLE_BAD;
      if (nibbles) {
        BYTE hi = v >> 4, lo = v & 15;
        for (DWORD k = 0; k < c; k++, x++) {
          BYTE nib = (k & 1) ? lo : hi;
          row[x >> 1] |= (x & 1) ? nib : (BYTE)(nib << 4);
        }
      } else {
        memset(row + x, v, c);
        x += c;
      }
      continue;
    }
    switch (v) {
    case 0:
      *pp = p;
      return ZRK_RLE_ROW;
    case 1:
      *pp = p;
      return ZRK_RLE_END;
    case 2:
      /* a delta is not honoured, but its two bytes belong to it */
      if (end - p < 2)
        return ZRK_RLE_BAD;
      p += 2;
      break;
    default: {
      DWORD bytes = nibbles ? (v + 1u) / 2 : v;
      DWORD take = bytes + (bytes & 1);   /* the pixels and the pad to an even count */
      if ((DWORD)(end - p) < take || x + v > cap)
        return ZRK_RLE_BAD;
      if (nibbles) {
        for (DWORD k = 0; k < v; k++, x++) {
          BYTE b = p[k >> 1];
          BYTE nib = (k & 1) ? (b & 15) : (b >> 4);
          row[x >> 1] |= (x & 1) ? nib : (BYTE)(nib << 4);
        }
      } else {
        memcpy(row + x, p, v);
        x += v;
      }
      p += take;
      break;
    }
    }
  }
}

int ZRKI_RLE8_DecodeRow(const BYTE **pp, const BYTE *end, BYTE *row, DWORD rowBytes)
{
  return DecodeRow<false>(pp, end, row, rowBytes);
}

int ZRKI_RLE4_DecodeRow(const BYTE **pp, const BYTE *end, BYTE *row, DWORD rowBytes)
{
  return DecodeRow<true>(pp, end, row, rowBytes);
}

/* ---- row encoders ---- */

/* Output cursor that refuses to pass its capacity */
struct RleOut {
  BYTE *p, *end;
  bool ok;
  void put(BYTE a) { if (p < end) *p++ = a; else ok = false; }
  void put2(BYTE a, BYTE b) { put(a); put(b); }
};

static inline bool Three(const BYTE *b) { return b[0] == b[1] && b[1] == b[2]; }

DWORD ZRKI_RLE8_EncodeRow(const BYTE *row, DWORD n, BYTE *out, DWORD cap)
{
  RleOut o = {out, out + cap, true};
  DWORD pos = 0;
  while (pos < n) {
    DWORD run = 1;
    while (pos + run < n && run < 255 && row[pos + run] == row[pos])
      run++;
    if (run >= 3) {
      o.put2((BYTE)run, row[pos]);
      pos += run;
      continue;
    }
    /* literal bytes until three equal ones follow; a short tail is taken whole */
    DWORD k = 0;
    while (k < 255 && pos + k < n && !(n - (pos + k) >= 3 && Three(row + pos + k)))
      k++;
    if (k >= 3) {
      o.put2(0, (BYTE)k);
      for (DWORD i = 0; i < k; i++)
        o.put(row[pos + i]);
      if (k & 1)
        o.put(0);
    } else {
      for (DWORD i = 0; i < k; i++)
        o.put2(1, row[pos + i]);
    }
    pos += k;
  }
  o.put2(0, 0);
  return o.ok ? (DWORD)(o.p - out) : 0;
}

DWORD ZRKI_RLE4_EncodeRow(const BYTE *row, int width, BYTE *out, DWORD cap)
{
  RleOut o = {out, out + cap, true};
  DWORD n = (DWORD)width / 2;   /* whole pixel pairs */
  DWORD pos = 0;
  while (n - pos > 3) {
    if (Three(row + pos)) {
      DWORD k = 3;
      while (pos + k < n && k < 127 && row[pos + k] == row[pos])
        k++;
      o.put2((BYTE)(2 * k), row[pos]);
      pos += k;
      continue;
    }
    /* literal pairs while at least four bytes are left and the next three differ */
    DWORD k = 3;
    while (k < 127 && n - (pos + k) >= 4 && !Three(row + pos + k))
      k++;
    o.put2(0, (BYTE)(2 * k));
    for (DWORD i = 0; i < k; i++)
      o.put(row[pos + i]);
    if (k & 1)
      o.put(0);
    pos += k;
  }
  for (; pos < n; pos++)
    o.put2(2, row[pos]);
  if (width & 1)
    o.put2(1, row[n]);
  o.put2(0, 0);
  return o.ok ? (DWORD)(o.p - out) : 0;
}

/* ---- recoding a whole image ---- */

/* Bytes readable from `p` to the end of its memory region: the bound of a resource, whose
   size its handle does not tell. */
static SIZE_T RegionBytesFrom(const void *p)
{
  MEMORY_BASIC_INFORMATION mbi;
  if (!VirtualQuery(p, &mbi, sizeof(mbi)) || mbi.State != MEM_COMMIT)
    return 0;
  return (SIZE_T)((const BYTE *)mbi.BaseAddress + mbi.RegionSize - (const BYTE *)p);
}

HDIB ZRKI_DIB_Compress(HANDLE h, BOOL fromResource, DWORD target)
{
  if (!h)
    return NULL;
  const BYTE *base;
  SIZE_T have;
  if (fromResource) {
    base = (const BYTE *)LockResource(h);
    have = base ? RegionBytesFrom(base) : 0;
  } else {
    base = (const BYTE *)GlobalLock(h);
    have = GlobalSize(h);
  }
  if (!base)
    return NULL;
#define COMPRESS_FAIL(id) do { if (!fromResource) GlobalUnlock(h); ZRKI_Fail(id); return NULL; } while (0)

  const BITMAPINFOHEADER *bi = (const BITMAPINFOHEADER *)base;
  if (have < sizeof(BITMAPINFOHEADER))
    COMPRESS_FAIL(IDS_ZRK_ILLEGAL);
  DWORD source = bi->biCompression;
  int bpp = bi->biBitCount;
  /* what can be read: RLE8 only from 8-bit images, RLE4 only from 4-bit ones */
  if (source != BI_RGB && source != BI_RLE8 && source != BI_RLE4)
    COMPRESS_FAIL(IDS_ZRK_RLEERROR);
  if ((source == BI_RLE8 && bpp != 8) || (source == BI_RLE4 && bpp != 4))
    COMPRESS_FAIL(IDS_ZRK_RLEERROR);
  UINT badInput = source == BI_RGB ? IDS_ZRK_ILLEGAL : IDS_ZRK_RLEERROR;
  if (bi->biSize != sizeof(BITMAPINFOHEADER) || bi->biWidth <= 0 || bi->biHeight <= 0 ||
      !ZRK_DibDepthFlag(bpp))
    COMPRESS_FAIL(badInput);
  /* what can be written: RLE8 for 8-bit images, RLE4 for 4-bit ones, BI_RGB for any */
  if (target != BI_RGB && !(target == BI_RLE8 && bpp == 8) && !(target == BI_RLE4 && bpp == 4))
    COMPRESS_FAIL(IDS_ZRK_ILLEGAL);

  unsigned long long pal = ZRKI_DIB_PaletteSize((LPVOID)bi);
  unsigned long long rowBytes = ZRK_DibRowBytes(bi->biWidth, bpp);
  unsigned long long raw = rowBytes * (unsigned long long)bi->biHeight;
  unsigned long long head = sizeof(BITMAPINFOHEADER) + pal;
  if (head > have)
    COMPRESS_FAIL(badInput);
  /* the source's pixel bytes: all rows of a BI_RGB image, the coded bytes of an RLE one,
     never beyond the block */
  unsigned long long avail = have - head;
  unsigned long long srcBytes;
  if (source == BI_RGB) {
    if (raw > avail)
      COMPRESS_FAIL(badInput);
    srcBytes = raw;
  } else {
    srcBytes = bi->biSizeImage < avail ? bi->biSizeImage : avail;
  }
  /* twice the uncoded size, so that no row can outgrow the block */
  unsigned long long size = 2 * (head + raw);
  if (size > ZRK_DIB_MAXBYTES)
    COMPRESS_FAIL(IDS_ZRK_NOMEM_OP);
  HDIB hnew = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, (SIZE_T)size);
  BYTE *rowbuf = (BYTE *)LocalAlloc(LMEM_FIXED, (SIZE_T)(2 * rowBytes));
  BYTE *dst = hnew ? (BYTE *)GlobalLock(hnew) : NULL;
  if (!dst || !rowbuf) {
    if (dst) GlobalUnlock(hnew);
    if (hnew) GlobalFree(hnew);
    if (rowbuf) LocalFree(rowbuf);
    COMPRESS_FAIL(IDS_ZRK_NOMEM_OP);
  }
  memcpy(dst, base, (size_t)head);
  ((BITMAPINFOHEADER *)dst)->biCompression = target;

  const BYTE *src = base + head;
  const BYTE *srcEnd = src + srcBytes;
  BYTE *out = dst + head;
  BYTE *outEnd = dst + size - 2;     /* room kept for the end mark */
  bool ended = false, ok = true;
  UINT failId = 0;
  for (LONG y = 0; y < bi->biHeight; y++) {
    ZRKI_EVT_Background();           /* its answer does not stop the recoding */
    if (ended) {
      memset(rowbuf, 0, (size_t)rowBytes);
    } else if (source == BI_RGB) {
      memcpy(rowbuf, src + y * rowBytes, (size_t)rowBytes);
    } else {
      int r = source == BI_RLE8 ? ZRKI_RLE8_DecodeRow(&src, srcEnd, rowbuf, (DWORD)rowBytes)
                                : ZRKI_RLE4_DecodeRow(&src, srcEnd, rowbuf, (DWORD)rowBytes);
      if (r == ZRK_RLE_BAD) {
        ok = false;
        failId = IDS_ZRK_RLEERROR;
        break;
      }
      ended = r == ZRK_RLE_END;
    }
    DWORD cap = (DWORD)(outEnd - out);
    DWORD n;
    if (target == BI_RGB) {
      n = rowBytes <= cap ? (DWORD)rowBytes : 0;
      if (n)
        memcpy(out, rowbuf, n);
    } else if (target == BI_RLE8) {
      n = ZRKI_RLE8_EncodeRow(rowbuf, (DWORD)rowBytes, out, cap);
    } else {
      n = ZRKI_RLE4_EncodeRow(rowbuf, bi->biWidth, out, cap);
    }
    if (!n) {
      ok = false;
      failId = IDS_ZRK_NOMEM_OP;
      break;
    }
    out += n;
  }
  LocalFree(rowbuf);
  if (!fromResource)
    GlobalUnlock(h);
  if (!ok) {
    GlobalUnlock(hnew);
    GlobalFree(hnew);
    ZRKI_Fail(failId);
    return NULL;
  }
  if (target != BI_RGB) {
    *out++ = 0;
    *out++ = 1;
  }
  DWORD coded = (DWORD)(out - (dst + head));
  ((BITMAPINFOHEADER *)dst)->biSizeImage = coded;
  GlobalUnlock(hnew);
  /* give back what was not used; a failed shrink keeps the larger block */
  HDIB shrunk = GlobalReAlloc(hnew, (SIZE_T)(head + coded), GMEM_MOVEABLE);
  return shrunk ? shrunk : hnew;
#undef COMPRESS_FAIL
}

/* ---- widening 5-5-5 to 24 bits ---- */

HDIB ZRKI_DIBConvert16To24(HDIB h, BOOL freeInput)
{
  if (!h)
    return NULL;
  const BITMAPINFOHEADER *peek = (const BITMAPINFOHEADER *)GlobalLock(h);
  if (!peek)
    return NULL;
  bool is16 = GlobalSize(h) >= sizeof(BITMAPINFOHEADER) && peek->biBitCount == 16;
  GlobalUnlock(h);
  if (!is16)
    return h;

  HDIB out = NULL;
  ZRKDIBVIEW s, d;
  /* a 16-bit block that is not sound gives NULL like one without memory */
  if (ZRK_DibView(h, ZRK_D16, &s)) {
    BITMAPINFOHEADER hdr = *s.bi;
    hdr.biBitCount = 24;
    hdr.biClrUsed = 0;
    out = ZRKI_DibCreate(&hdr, &d);
    if (out) {
      for (int y = 0; y < s.height; y++)
        ZRK_DibRow16To24(ZRK_DibRow(&s, y), s.width, ZRK_DibRow(&d, y));
      GlobalUnlock(out);
    }
    GlobalUnlock(h);
  }
  if (freeInput)
    GlobalFree(h);
  return out;
}

/* ---- alignment repair and colour-table removal ---- */

HDIB ZRKI_DIB_FixDIBAlignment(HDIB h)
{
  if (!h)
    return NULL;
  SIZE_T have = GlobalSize(h);
  LPBITMAPINFOHEADER bi = (LPBITMAPINFOHEADER)GlobalLock(h);
  if (!bi)
    return NULL;
  if (have < sizeof(BITMAPINFOHEADER)) {
    GlobalUnlock(h);
    ZRKI_Fail(IDS_ZRK_ILLEGAL);
    return NULL;
  }
  if (bi->biSize != sizeof(BITMAPINFOHEADER) || bi->biCompression != BI_RGB) {
    GlobalUnlock(h);
    return h;
  }
  /* bottom-up rows of a known width only: a height of 0 or below has no rows to place */
  if (bi->biHeight <= 0 || bi->biWidth < 0) {
    GlobalUnlock(h);
    ZRKI_Fail(IDS_ZRK_ILLEGAL);
    return NULL;
  }
  unsigned long long height = (unsigned long long)bi->biHeight;
  unsigned long long needed = ZRK_DibRowBytes(bi->biWidth, bi->biBitCount);
  unsigned long long now = bi->biSizeImage / height;
  unsigned long long head = sizeof(BITMAPINFOHEADER) + ZRKI_DIB_PaletteSize(bi);
  unsigned long long want = head + needed * height;
  if (want > ZRK_DIB_MAXBYTES) {
    GlobalUnlock(h);
    ZRKI_Fail(IDS_ZRK_ILLEGAL);
    return NULL;
  }
  if (now == needed) {
    GlobalUnlock(h);
    return h;
  }
  if (have >= want) {
    /* the rows are taken to be padded already */
    bi->biSizeImage = (DWORD)(needed * height);
    GlobalUnlock(h);
    return h;
  }
  if (bi->biSizeImage % height != 0) {
    GlobalUnlock(h);
    ZRKI_Fail(IDS_ZRK_UNKNOWN);
    return NULL;
  }
  /* rows longer than needed, or short rows that the block does not even hold */
  if (now > needed || head + bi->biSizeImage > have) {
    GlobalUnlock(h);
    ZRKI_Fail(IDS_ZRK_ILLEGAL);
    return NULL;
  }
  GlobalUnlock(h);
  HDIB hnew = GlobalReAlloc(h, (SIZE_T)want, GMEM_MOVEABLE | GMEM_ZEROINIT);
  if (!hnew) {
    ZRKI_Fail(IDS_ZRK_NOMEM_OP);
    return NULL;
  }
  bi = (LPBITMAPINFOHEADER)GlobalLock(hnew);
  if (!bi) {
    GlobalFree(hnew);
    ZRKI_Fail(IDS_ZRK_NOMEM_OP);
    return NULL;
  }
  bi->biSizeImage = (DWORD)(needed * height);
  ZRKI_Warn(IDS_ZRK_BADALIGN);
  /* from the top row (the last in memory) down, each row to its padded place; the padding
     after it is cleared of what the short rows left there */
  BYTE *bits = (BYTE *)bi + head;
  for (unsigned long long r = height; r-- > 0;) {
    memmove(bits + r * needed, bits + r * now, (size_t)now);
    memset(bits + r * needed + now, 0, (size_t)(needed - now));
  }
  GlobalUnlock(hnew);
  return hnew;
}

void ZRKI_DIB_FixPalette(HDIB h)
{
  if (!h)
    return;
  SIZE_T have = GlobalSize(h);
  LPBITMAPINFOHEADER bi = (LPBITMAPINFOHEADER)GlobalLock(h);
  if (!bi)
    return;
  if (have >= sizeof(BITMAPINFOHEADER) && bi->biSize == sizeof(BITMAPINFOHEADER) &&
      bi->biBitCount == 24 && ZRKI_DIB_NumColors(bi) != 0) {
    SIZE_T pal = ZRKI_DIB_PaletteSize(bi);
    SIZE_T from = sizeof(BITMAPINFOHEADER) + pal;
    /* never more than the block holds after the table */
    SIZE_T bytes = from < have ? have - from : 0;
    if (bi->biSizeImage < bytes)
      bytes = bi->biSizeImage;
    memmove((BYTE *)bi + sizeof(BITMAPINFOHEADER), (BYTE *)bi + from, bytes);
    bi->biClrUsed = 0;
  }
  GlobalUnlock(h);
}

DWORD ZRKI_DIB_BitsToColors(int bits)
{
  if (bits == 24)
    return 0;
  return 1u << ((unsigned)bits % 32);
}
