/* Any-angle rotation. Each destination pixel maps back into the source through tables made
   once per column and once per row, so a sample costs two look-ups, two adds, two shifts and
   a bounds test. Low quality takes the nearest sample; high quality averages a 2 x 2 grid of
   samples, in grey for grey sources and in colour otherwise. */
#include "rotate.h"
#include "imgutil.h"
#include "imgres.h"
#include <math.h>
#include <string.h>

double ROT_Radians(int theta)
{
  return theta / 360.0 * 2.0 * 3.14159265;
}

BOOL ROT_BoundingBox(long width, long height, double rad, DWORD *newWidth, DWORD *newHeight)
{
  long long hw = width / 2, hh = height / 2;
  double c = cos(rad), s = sin(rad);
  long long maxX = 0, maxY = 0, minX = 32000, minY = 32000;
  static const int sign[4][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
  for (int i = 0; i < 4; i++) {
    double px = (double)(sign[i][0] * hw), py = (double)(sign[i][1] * hh);
    long long x = (long long)(c * px + s * py), y = (long long)(c * py - s * px);
    if (x > maxX) maxX = x;
    if (x < minX) minX = x;
    if (y > maxY) maxY = y;
    if (y < minY) minY = y;
  }
  long long w = maxX - minX + 1, h = maxY - minY + 1;
  if (w < 1 || h < 1 || w > 0x7FFFFFFF || h > 0x7FFFFFFF)
    return FALSE;
  *newWidth = (DWORD)w;
  *newHeight = (DWORD)h;
  return TRUE;
}

namespace {

/* Fixed point of the sample map: 1/16384 of a pixel */
const int kMapShift = 14;
const double kMapOne = 1 << kMapShift;

/* The inverse map of one rotation: for sub-sample k of column x, XC[x * n + k] and
   XS[x * n + k]; of row y, YC and YS likewise, in steps of 1/16384 pixel, with the source's
   centre (W / 2, H / 2, halves kept) in XC and YC. A sample of (x, y) with offsets (kx, ky)
   lies in source pixel sx = (XC + YS) >> 14, sy = (YC - XS) >> 14.
   Each entry is rounded to the nearest step and the shift rounds toward minus infinity, so
   both halves of the picture round alike: the map is symmetric about the centre, and at a
   quarter turn (where the sine or cosine is not quite 0) every point that lies on a pixel
   edge stays on it and goes to the pixel after it, so no pixel is lost or doubled. Sides
   within 16 bits keep every entry and every sum inside an int. */
struct Map {
  int n;                   /* sub-samples per axis: 1 (low) or 2 (high) */
  int *xc, *xs, *yc, *ys;
  const BYTE **rows;       /* source row starts, stored order */
  DWORD sw, sh;
  BOOL Build(const IMGVIEW &s, DWORD nw, DWORD nh, double rad, int n);
  void Free();
  inline bool At(int xc, int xs, int yc, int ys, int *sx, int *sy) const
  {
    *sx = (xc + ys) >> kMapShift;
    *sy = (yc - xs) >> kMapShift;
    return (unsigned)*sx < sw && (unsigned)*sy < sh;
  }
};

/* v x f in map steps, to the nearest (halves away from zero, alike on both sides) */
inline int Steps(float f, float v)
{
  return (int)lround(kMapOne * (double)f * (double)v);
}

BOOL Map::Build(const IMGVIEW &s, DWORD nw, DWORD nh, double rad, int subs)
{
  n = subs;
  xc = (int *)HeapAlloc(GetProcessHeap(), 0, sizeof(int) * 2 * (SIZE_T)nw * n);
  yc = (int *)HeapAlloc(GetProcessHeap(), 0, sizeof(int) * 2 * (SIZE_T)nh * n);
  rows = (const BYTE **)HeapAlloc(GetProcessHeap(), 0, sizeof(BYTE *) * (SIZE_T)s.height);
  if (!xc || !yc || !rows) {
    Free();
    return FALSE;
  }
  xs = xc + (SIZE_T)nw * n;
  ys = yc + (SIZE_T)nh * n;
  for (DWORD y = 0; y < s.height; y++)
    rows[y] = IMG_Row(&s, y);
  sw = s.width;
  sh = s.height;
  const int cx = (int)s.width << (kMapShift - 1), cy = (int)s.height << (kMapShift - 1);
  float halfW = nw / 2.0f, halfH = nh / 2.0f;
  float sn = (float)sin(rad), cs = (float)cos(rad);
  static const float lowOffset[1] = {0.5f}, highOffset[2] = {0.25f, 0.75f};
  const float *d = n == 1 ? lowOffset : highOffset;
  for (DWORD x = 0; x < nw; x++) {
    float t = (float)x - halfW;
    for (int k = 0; k < n; k++) {
      xc[x * n + k] = Steps(cs, t + d[k]) + cx;
      xs[x * n + k] = Steps(sn, t + d[k]);
    }
  }
  for (DWORD y = 0; y < nh; y++) {
    float u = (float)y - halfH;
    for (int k = 0; k < n; k++) {
      yc[y * n + k] = Steps(cs, u + d[k]) + cy;
      ys[y * n + k] = Steps(sn, u + d[k]);
    }
  }
  return TRUE;
}

void Map::Free()
{
  if (xc) HeapFree(GetProcessHeap(), 0, xc);
  if (yc) HeapFree(GetProcessHeap(), 0, yc);
  if (rows) HeapFree(GetProcessHeap(), 0, (void *)rows);
  xc = xs = yc = ys = NULL;
  rows = NULL;
}

/* The background index as a table entry (an index past the table reads entry 0) */
inline int BackIndex()
{
  return nRotBackIndex >= 0 && nRotBackIndex < 256 ? nRotBackIndex : 0;
}

inline int Index1(const BYTE *row, int x) { return (row[x >> 3] >> (7 - (x & 7))) & 1; }
inline int Index4(const BYTE *row, int x) { return (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 15; }

/* ---- low quality: one sample at the pixel's centre, the source depth kept ---- */
void RotateNearest(const Map &m, const IMGVIEW &d)
{
  const int back = nRotBackIndex;
  const BYTE bb = rgbRotBack[2], bg = rgbRotBack[1], br = rgbRotBack[0];
  for (DWORD y = 0; y < d.height; y++) {
    BYTE *out = IMG_Row(&d, y);
    const int yc = m.yc[y], ys = m.ys[y];
    int sx, sy;
    switch (d.bpp) {
    case 1:
    case 4: {
      const int per = d.bpp == 1 ? 8 : 2, mask = d.bpp == 1 ? 1 : 15;
      unsigned acc = 0;
      int filled = 0;
      for (DWORD x = 0; x < d.width; x++) {
        int v = back & mask;
        if (m.At(m.xc[x], m.xs[x], yc, ys, &sx, &sy))
          v = d.bpp == 1 ? Index1(m.rows[sy], sx) : Index4(m.rows[sy], sx);
        acc = (acc << d.bpp) | (unsigned)v;
        if (++filled == per) {
          *out++ = (BYTE)acc;
          acc = 0;
          filled = 0;
        }
      }
      if (filled)
        *out = (BYTE)(acc << (d.bpp * (per - filled)));
      break;
    }
    case 8: {
      /* a row that has met the picture and then leaves it stays outside */
      bool seen = false;
      DWORD x = 0;
      for (; x < d.width; x++) {
        if (m.At(m.xc[x], m.xs[x], yc, ys, &sx, &sy)) {
          out[x] = m.rows[sy][sx];
          seen = true;
        } else {
          out[x] = (BYTE)back;
          if (seen)
            break;
        }
      }
      for (; x < d.width; x++)
        out[x] = (BYTE)back;
      break;
    }
    case 24:
      for (DWORD x = 0; x < d.width; x++, out += 3) {
        if (m.At(m.xc[x], m.xs[x], yc, ys, &sx, &sy)) {
          const BYTE *p = m.rows[sy] + 3 * (SIZE_T)sx;
          out[0] = p[0];
          out[1] = p[1];
          out[2] = p[2];
        } else {
          out[0] = bb;
          out[1] = bg;
          out[2] = br;
        }
      }
      break;
    case 32:
      for (DWORD x = 0; x < d.width; x++, out += 4) {
        if (m.At(m.xc[x], m.xs[x], yc, ys, &sx, &sy)) {
          memcpy(out, m.rows[sy] + 4 * (SIZE_T)sx, 4);
        } else {
          out[0] = bb;
          out[1] = bg;
          out[2] = br;
          out[3] = 255;
        }
      }
      break;
    }
  }
}

/* ---- high quality: four samples a pixel ---- */

/* Adds one sample to the sums: the channels of a true-colour pixel, or of the table entry
   of an index (grey: its red level only) */
template <int Bits, bool Grey> struct Sampler {
  const RGBQUAD *table;
  unsigned back[4];   /* blue, green, red, fourth byte of the background */
  inline void Add(const Map &m, int xc, int xs, int yc, int ys, unsigned *sum) const
  {
    int sx, sy;
    if (!m.At(xc, xs, yc, ys, &sx, &sy)) {
      sum[0] += back[0];
      if (!Grey) {
        sum[1] += back[1];
        sum[2] += back[2];
        sum[3] += back[3];
      }
      return;
    }
    const BYTE *row = m.rows[sy];
    if (Bits == 24 || Bits == 32) {
      const BYTE *p = row + (SIZE_T)(Bits / 8) * sx;
      sum[0] += p[0];
      sum[1] += p[1];
      sum[2] += p[2];
      if (Bits == 32)
        sum[3] += p[3];
      return;
    }
    int i = Bits == 1 ? Index1(row, sx) : Bits == 4 ? Index4(row, sx) : row[sx];
    if (Grey) {
      sum[0] += table[i].rgbRed;
    } else {
      sum[0] += table[i].rgbBlue;
      sum[1] += table[i].rgbGreen;
      sum[2] += table[i].rgbRed;
    }
  }
};

template <int Bits, bool Grey>
void RotateSmooth(const Map &m, const IMGVIEW &d, const RGBQUAD *table, IMGTHERMO &thermo)
{
  Sampler<Bits, Grey> smp;
  smp.table = table;
  if (Bits <= 8) {
    const RGBQUAD &e = table[BackIndex()];
    smp.back[0] = Grey ? e.rgbRed : e.rgbBlue;
    smp.back[1] = e.rgbGreen;
    smp.back[2] = e.rgbRed;
    smp.back[3] = 0;
  } else {
    smp.back[0] = rgbRotBack[2];
    smp.back[1] = rgbRotBack[1];
    smp.back[2] = rgbRotBack[0];
    smp.back[3] = 255;
  }
  for (DWORD y = 0; y < d.height; y++) {
    if (y % 8 == 0 || y == d.height - 1)
      thermo.Pos(y);
    BYTE *out = IMG_Row(&d, y);
    const int yc0 = m.yc[2 * y], yc1 = m.yc[2 * y + 1], ys0 = m.ys[2 * y], ys1 = m.ys[2 * y + 1];
    for (DWORD x = 0; x < d.width; x++) {
      const int xc0 = m.xc[2 * x], xc1 = m.xc[2 * x + 1], xs0 = m.xs[2 * x], xs1 = m.xs[2 * x + 1];
      unsigned sum[4] = {0, 0, 0, 0};
      smp.Add(m, xc0, xs0, yc0, ys0, sum);
      smp.Add(m, xc1, xs1, yc0, ys0, sum);
      smp.Add(m, xc0, xs0, yc1, ys1, sum);
      smp.Add(m, xc1, xs1, yc1, ys1, sum);
      if (Grey) {
        *out++ = (BYTE)(sum[0] >> 2);
      } else {
        out[0] = (BYTE)(sum[0] >> 2);
        out[1] = (BYTE)(sum[1] >> 2);
        out[2] = (BYTE)(sum[2] >> 2);
        if (Bits == 32) {
          out[3] = (BYTE)(sum[3] >> 2);
          out += 4;
        } else {
          out += 3;
        }
      }
    }
  }
  thermo.Pos(d.height);
}

template <bool Grey>
void RotateSmoothBy(int bits, const Map &m, const IMGVIEW &d, const RGBQUAD *table, IMGTHERMO &thermo)
{
  switch (bits) {
  case 1: RotateSmooth<1, Grey>(m, d, table, thermo); break;
  case 4: RotateSmooth<4, Grey>(m, d, table, thermo); break;
  case 8: RotateSmooth<8, Grey>(m, d, table, thermo); break;
  case 24: RotateSmooth<24, Grey>(m, d, table, thermo); break;
  case 32: RotateSmooth<32, Grey>(m, d, table, thermo); break;
  }
}

}  // namespace

HDIB ROT_RotateAnyAngle(HDIB dib, WORD quality, WORD theta)
{
  IMGSOURCE src(dib);
  if (!src.ok()) {
    IMG_Message(src.Failure(IDS_ROT_NOIMAGE, IDS_ROT_NOMEM));
    return NULL;
  }
  const IMGVIEW &s = src.v;
  double rad = ROT_Radians(theta);
  /* grey: a table whose every entry has equal red, green and blue */
  BOOL grey = s.bpp < 24;
  for (DWORD i = 0; grey && i < s.ncolors; i++)
    grey = s.colors[i].rgbRed == s.colors[i].rgbGreen && s.colors[i].rgbGreen == s.colors[i].rgbBlue;
  BOOL high = quality != 0;
  WORD bits = !high ? s.bpp : grey ? 8 : s.bpp == 32 ? 32 : 24;
  DWORD entries = !high ? s.ncolors : grey ? 256 : 0;
  /* the sample map keeps sides within 16 bits, and the turned picture must fit one block:
     anything larger is refused as too large before any memory is asked for */
  DWORD nw, nh;
  if (s.width > 0xFFFF || s.height > 0xFFFF ||
      !ROT_BoundingBox((long)s.width, (long)s.height, rad, &nw, &nh) || nw > 0xFFFF || nh > 0xFFFF ||
      !IMG_DIBBytes(nw, nh, bits, entries)) {
    IMG_Message(IDS_ROT_TOOLARGE);
    return NULL;
  }
  /* zero-filled: the kernels write every pixel but no row padding */
  IMGVIEW d;
  HDIB out = IMG_NewDIB(s.bi, nw, nh, bits, entries, !high, TRUE, &d);
  if (!out) {
    IMG_Message(IDS_ROT_NOMEM);
    return NULL;
  }
  if (high) {
    d.bi->biClrImportant = entries;
    for (DWORD i = 0; i < entries; i++) {
      d.colors[i].rgbBlue = d.colors[i].rgbGreen = d.colors[i].rgbRed = (BYTE)i;
      d.colors[i].rgbReserved = 0;
    }
  } else {
    memcpy(d.colors, s.colors, s.tableBytes);
  }
  Map m = {};
  if (!m.Build(s, nw, nh, rad, high ? 2 : 1)) {
    IMG_ViewClose(out);
    GlobalFree(out);
    IMG_Message(IDS_ROT_NOMEM);
    return NULL;
  }
  if (!high) {
    RotateNearest(m, d);
    m.Free();
  } else {
    RGBQUAD table[256];
    IMG_FullTable(&s, table);
    IMGTHERMO thermo;
    thermo.Open(hwndThermoOwner, IDS_ROT_CAPTION, nh);
    if (grey)
      RotateSmoothBy<true>(s.bpp, m, d, table, thermo);
    else
      RotateSmoothBy<false>(s.bpp, m, d, table, thermo);
    m.Free();
    thermo.Close();
  }
  IMG_ViewClose(out);
  return out;
}
