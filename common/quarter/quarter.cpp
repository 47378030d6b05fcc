/* Quarter-turn kernels. The byte depths are turned in square blocks, so that the rows read
   and the rows written stay in the cache; 1-bit images are turned eight rows by eight
   columns at a time through a bit-matrix transpose, 4-bit images two rows at a time. Every
   destination pixel byte is gathered whole, never merged into what the buffer held. */
#include "quarter.h"
#include <string.h>

namespace {

/* Side of the square blocks of the byte depths: 32 rows of up to 128 bytes each way */
const DWORD kBlock = 32;

inline BYTE *At(BYTE *base, DWORD row, DWORD rowBytes, DWORD offset)
{
  return base + (SIZE_T)row * rowBytes + offset;
}
inline const BYTE *At(const BYTE *base, DWORD row, DWORD rowBytes, DWORD offset)
{
  return base + (SIZE_T)row * rowBytes + offset;
}

template <int N> inline void CopyPixel(BYTE *d, const BYTE *s)
{
  memcpy(d, s, N);
}

/* 8x8 bit transpose: byte k of x (k = 0 in the top byte) is row k, bit 7 - m its column m;
   the result has row m holding column m. */
inline unsigned long long Transpose8(unsigned long long x)
{
  unsigned long long t;
  t = (x ^ (x >> 7)) & 0x00AA00AA00AA00AAull;
  x = x ^ t ^ (t << 7);
  t = (x ^ (x >> 14)) & 0x0000CCCC0000CCCCull;
  x = x ^ t ^ (t << 14);
  t = (x ^ (x >> 28)) & 0x00000000F0F0F0F0ull;
  x = x ^ t ^ (t << 28);
  return x;
}

/* Byte depths, quarter turn either way: source (x, y) goes to destination row W-1-x (cw) or
   row x (ccw), column y (cw) or H-1-y (ccw). */
template <int N, bool Clockwise>
void TurnBytes(const BYTE *src, BYTE *dst, DWORD ss, DWORD ds, DWORD w, DWORD h)
{
  for (DWORD y0 = 0; y0 < h; y0 += kBlock) {
    DWORD y1 = h - y0 < kBlock ? h : y0 + kBlock;
    for (DWORD x0 = 0; x0 < w; x0 += kBlock) {
      DWORD x1 = w - x0 < kBlock ? w : x0 + kBlock;
      for (DWORD x = x0; x < x1; x++) {
        const BYTE *s = At(src, y0, ss, x * N);
        if (Clockwise) {
          BYTE *d = At(dst, w - 1 - x, ds, y0 * N);
          for (DWORD y = y0; y < y1; y++, s += ss, d += N)
            CopyPixel<N>(d, s);
        } else {
          BYTE *d = At(dst, x, ds, (h - 1 - y0) * N);
          for (DWORD y = y0; y < y1; y++, s += ss, d -= N)
            CopyPixel<N>(d, s);
        }
      }
    }
  }
}

/* 1 bit: destination byte j of a row holds destination columns 8j..8j+7, which come from
   eight source rows (rows 8j+k clockwise, H-1-8j-k counter-clockwise; missing rows give 0
   bits), one source byte column at a time. */
template <bool Clockwise>
void TurnBits1(const BYTE *src, BYTE *dst, DWORD ss, DWORD ds, DWORD w, DWORD h)
{
  DWORD groups = (h + 7) / 8, cols = (w + 7) / 8;
  for (DWORD j = 0; j < groups; j++) {
    const BYTE *rows[8];
    int n = 0;
    for (int k = 0; k < 8; k++) {
      DWORD c = 8 * j + k;
      if (c >= h)
        break;
      rows[n++] = At(src, Clockwise ? c : h - 1 - c, ss, 0);
    }
    for (DWORD c = 0; c < cols; c++) {
      unsigned long long x = 0;
      for (int k = 0; k < n; k++)
        x |= (unsigned long long)rows[k][c] << (56 - 8 * k);
      x = Transpose8(x);
      DWORD m1 = w - 8 * c < 8 ? w - 8 * c : 8;
      for (DWORD m = 0; m < m1; m++) {
        DWORD sx = 8 * c + m;
        *At(dst, Clockwise ? w - 1 - sx : sx, ds, j) = (BYTE)(x >> (56 - 8 * m));
      }
    }
  }
}

/* 4 bits: destination byte j holds destination columns 2j (high nibble) and 2j+1 (low), from
   two source rows: a for the high nibble, b (or nothing) for the low one. */
template <bool Clockwise>
void TurnBits4(const BYTE *src, BYTE *dst, DWORD ss, DWORD ds, DWORD w, DWORD h)
{
  DWORD groups = (h + 1) / 2, cols = (w + 1) / 2;
  for (DWORD j = 0; j < groups; j++) {
    DWORD ya = 2 * j, yb = 2 * j + 1;
    const BYTE *a = At(src, Clockwise ? ya : h - 1 - ya, ss, 0);
    const BYTE *b = yb < h ? At(src, Clockwise ? yb : h - 1 - yb, ss, 0) : NULL;
    for (DWORD c = 0; c < cols; c++) {
      BYTE pa = a[c], pb = b ? b[c] : 0;
      DWORD x = 2 * c;
      *At(dst, Clockwise ? w - 1 - x : x, ds, j) = (BYTE)((pa & 0xF0) | (pb >> 4));
      if (x + 1 < w)
        *At(dst, Clockwise ? w - 2 - x : x + 1, ds, j) = (BYTE)((pa << 4) | (pb & 0x0F));
    }
  }
}

template <bool Clockwise>
void Turn(const BYTE *src, BYTE *dst, DWORD ss, DWORD ds, DWORD w, DWORD h, WORD bits)
{
  switch (bits) {
  case 1: TurnBits1<Clockwise>(src, dst, ss, ds, w, h); break;
  case 4: TurnBits4<Clockwise>(src, dst, ss, ds, w, h); break;
  case 8: TurnBytes<1, Clockwise>(src, dst, ss, ds, w, h); break;
  case 24: TurnBytes<3, Clockwise>(src, dst, ss, ds, w, h); break;
  case 32: TurnBytes<4, Clockwise>(src, dst, ss, ds, w, h); break;
  default: break;
  }
}

/* One row reversed: destination pixel x = source pixel w-1-x */
void ReverseRow(const BYTE *s, BYTE *d, DWORD w, WORD bits)
{
  switch (bits) {
  case 1:
    if (w % 8 == 0) {
      DWORD n = w / 8;
      for (DWORD k = 0; k < n; k++)
        d[k] = ROT_BitReverse[s[n - 1 - k]];
    } else {
      /* destination byte k is the reversed 8-pixel window of the source that ends at pixel
         w-1-8k; the last window reaches before pixel 0, where it reads zeros */
      DWORD n = (w + 7) / 8;
      for (DWORD k = 0; k < n; k++) {
        long long b = (long long)w - 8 - 8 * (long long)k;
        BYTE e;
        if (b >= 0) {
          DWORD q = (DWORD)(b >> 3), r = (DWORD)(b & 7);
          e = r ? (BYTE)((s[q] << r) | (s[q + 1] >> (8 - r))) : s[q];
        } else {
          e = (BYTE)(s[0] >> (DWORD)(-b));
        }
        d[k] = ROT_BitReverse[e];
      }
    }
    break;
  case 4:
    if (w % 2 == 0) {
      DWORD n = w / 2;
      for (DWORD k = 0; k < n; k++) {
        BYTE v = s[n - 1 - k];
        d[k] = (BYTE)((v << 4) | (v >> 4));
      }
    } else {
      /* pixel w-1-2k is the high nibble of byte (w-1)/2 - k, the pixel after it the low
         nibble of the byte before; the last destination byte has only its high nibble */
      DWORD half = (w - 1) / 2;
      for (DWORD k = 0; k < half; k++)
        d[k] = (BYTE)((s[half - k] & 0xF0) | (s[half - k - 1] & 0x0F));
      d[half] = (BYTE)(s[0] & 0xF0);
    }
    break;
  case 8:
    for (DWORD x = 0; x < w; x++)
      d[x] = s[w - 1 - x];
    break;
  case 24: {
    const BYTE *p = s + (SIZE_T)3 * w;
    for (DWORD x = 0; x < w; x++, d += 3) {
      p -= 3;
      d[0] = p[0];
      d[1] = p[1];
      d[2] = p[2];
    }
    break;
  }
  case 32: {
    const BYTE *p = s + (SIZE_T)4 * w;
    for (DWORD x = 0; x < w; x++, d += 4) {
      p -= 4;
      memcpy(d, p, 4);
    }
    break;
  }
  default:
    break;
  }
}

}  // namespace

const BYTE ROT_BitReverse[256] = {
#define R2(n) n, n + 128, n + 64, n + 192
#define R4(n) R2(n), R2(n + 32), R2(n + 16), R2(n + 48)
#define R6(n) R4(n), R4(n + 8), R4(n + 4), R4(n + 12)
  R6(0), R6(2), R6(1), R6(3)
#undef R6
#undef R4
#undef R2
};

void ROT_Rotate90(const BYTE *src, BYTE *dst, DWORD srcRowBytes, DWORD dstRowBytes,
                  DWORD width, DWORD height, WORD bits)
{
  if (!width || !height)
    return;
  Turn<true>(src, dst, srcRowBytes, dstRowBytes, width, height, bits);
}

void ROT_Rotate270(const BYTE *src, BYTE *dst, DWORD srcRowBytes, DWORD dstRowBytes,
                   DWORD width, DWORD height, WORD bits)
{
  /* the last 4 bytes of every destination row are cleared first, whatever the depth */
  if (dstRowBytes >= 4)
    for (DWORD r = 0; r < width; r++)
      memset(At(dst, r, dstRowBytes, dstRowBytes - 4), 0, 4);
  if (!width || !height)
    return;
  Turn<false>(src, dst, srcRowBytes, dstRowBytes, width, height, bits);
}

void ROT_Rotate180(const BYTE *src, BYTE *dst, DWORD srcRowBytes, DWORD dstRowBytes,
                   DWORD width, DWORD height, WORD bits)
{
  if (!width || !height)
    return;
  for (DWORD y = 0; y < height; y++)
    ReverseRow(At(src, y, srcRowBytes, 0), At(dst, height - 1 - y, dstRowBytes, 0), width, bits);
}
