/* KVXN13: colours. Rows of any DIB depth to blue-green-red and back to 16 bits or palette
   indices; the nearest palette entry through a lazily filled 64x64x64 cell cache; an ordered
   dither; a median cut over a 5-5-5 histogram for palettes chosen from the image. */
#include <stdlib.h>
#include <string.h>
#include <math.h>
#include "kvx_int.h"

// Turns stored image rows into three-byte pixels and those into 16-bit pixels or palette indices,
// and chooses the palettes. KvRowToBgr or KvCmykToBgr yields blue-green-red rows; KvBgrTo555 packs
// them, or KvMapRow writes one index per byte, which KvPackRow squeezes to the final depth. For a
// palette taken from the image, KvHistRow has to see the rows before KvMedianCut reads the
// histogram. KvMapInit must succeed before KvMapRow, which writes to the map's cache as it goes,
// and KvMapFree releases that cache.
size_t KvRowBytes(DWORD width, int bits)
{
  // Rows are padded to whole 32-bit words: 5 pixels of 24 bits are 120 bits, 4 words, 16 bytes.
  // The 64-bit product keeps a large width from wrapping.
  return (size_t)((((ULONGLONG)width * (ULONGLONG)bits + 31) / 32) * 4);
}

BOOL KvPaletteIsGrey(const RGBQUAD *pal, int n)
{
  if (n <= 0)
    return FALSE;
  for (int i = 0; i < n; i++)
    if (pal[i].rgbRed != pal[i].rgbGreen || pal[i].rgbGreen != pal[i].rgbBlue)
      return FALSE;
  return TRUE;
}

// Returns the number of colours set, but clears 256 entries at any depth, so pal must have room
// for all of them.
int KvFixedPalette(int bits, RGBQUAD *pal)
{
  memset(pal, 0, sizeof(RGBQUAD) * 256);
  if (bits <= 1) {
    pal[1].rgbRed = pal[1].rgbGreen = pal[1].rgbBlue = 255;
    return 2;
  }
  if (bits <= 4) {
    /* the sixteen colours of the standard Windows palette */
    static const BYTE c16[16][3] = {{0, 0, 0},     {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
                                    {0, 0, 128},   {128, 0, 128}, {0, 128, 128}, {192, 192, 192},
                                    {128, 128, 128}, {255, 0, 0}, {0, 255, 0},   {255, 255, 0},
                                    {0, 0, 255},   {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
    for (int i = 0; i < 16; i++) {
      pal[i].rgbRed = c16[i][0];
      pal[i].rgbGreen = c16[i][1];
      pal[i].rgbBlue = c16[i][2];
    }
    return 16;
  }
  // The cube fills entries 0 to 215 at index 36r + 6g + b; steps of 51 reach exactly 255 at level
  // 5.
  int n = 0;
  for (int r = 0; r < 6; r++)
    for (int g = 0; g < 6; g++)
      for (int b = 0; b < 6; b++, n++) {
        pal[n].rgbRed = (BYTE)(r * 51);
        pal[n].rgbGreen = (BYTE)(g * 51);
        pal[n].rgbBlue = (BYTE)(b * 51);
      }
  /* forty greys between the cube's own */
  for (int i = 0; n < 256; i++, n++) {
    // i runs from 0 to 39, giving greys from 6 to 250; black and white are already in the cube.
    BYTE v = (BYTE)(6 + i * 244 / 39);
    pal[n].rgbRed = pal[n].rgbGreen = pal[n].rgbBlue = v;
  }
  return 256;
}

// Clearing the map first leaves the cache NULL on failure, so KvMapFree may still be called. A map
// that already holds a cache must be freed before it is initialised again, or the pointer is lost.
BOOL KvMapInit(KvMap *m, const RGBQUAD *pal, int n, BOOL dither)
{
  memset(m, 0, sizeof(*m));
  if (n < 1 || n > 256)
    return FALSE;
  memcpy(m->pal, pal, sizeof(RGBQUAD) * n);
  m->n = n;
  m->dither = dither;
  /* about the step between neighbours of a cube with as many colours */
  double side = cbrt((double)n);
  // 256 colours give a side of about 6.35 and an amplitude of 47; 8 colours or fewer take the full
  // 255.
  m->amplitude = side > 2.0 ? (int)(255.0 / (side - 1.0)) : 255;
  m->cache = (uint16_t *)malloc(sizeof(uint16_t) * 64 * 64 * 64);
  if (!m->cache)
    return FALSE;
  // 0xFFFF marks a cell not yet looked up; indices end at 255, so none can be mistaken for it.
  memset(m->cache, 0xFF, sizeof(uint16_t) * 64 * 64 * 64);
  return TRUE;
}

void KvMapFree(KvMap *m)
{
  free(m->cache);
  m->cache = NULL;
}

// Squared distance with green weighted most and blue least. The strict comparison gives ties,
// duplicates included, to the lower index.
static int KvNearest(const KvMap *m, int r, int g, int b)
{
  int best = 0;
  long bestD = 0x7FFFFFFF;
  for (int i = 0; i < m->n; i++) {
    long dr = r - m->pal[i].rgbRed, dg = g - m->pal[i].rgbGreen, db = b - m->pal[i].rgbBlue;
    long dist = dr * dr * 3 + dg * dg * 4 + db * db * 2;
    if (dist < bestD) {
      bestD = dist;
      best = i;
    }
  }
  return best;
}

static const int kBayer4[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

// y selects the row of the dither matrix, so callers must pass the real row number for the pattern
// to continue down the image.
void KvMapRow(KvMap *m, const BYTE *bgr, int width, int y, BYTE *idx)
{
  for (int x = 0; x < width; x++, bgr += 3) {
    int b = bgr[0], g = bgr[1], r = bgr[2];
    if (m->dither) {
      // The matrix value becomes an odd number from -15 to 15, so the offsets centre on zero:
      // amplitude 47 shifts a pixel by at most 22 either way.
      int off = ((kBayer4[y & 3][x & 3] * 2 - 15) * m->amplitude) / 32;
      r += off;
      g += off;
      b += off;
      r = r < 0 ? 0 : r > 255 ? 255 : r;
      g = g < 0 ? 0 : g > 255 ? 255 : g;
      b = b < 0 ? 0 : b > 255 ? 255 : b;
    }
    size_t cell = ((size_t)(r >> 2) << 12) | ((size_t)(g >> 2) << 6) | (size_t)(b >> 2);
    uint16_t v = m->cache[cell];
    if (v == 0xFFFF) {
      // The cell's centre is looked up, not the pixel, so the cached answer does not depend on
      // which pixel arrived first: 200 to 203 all search as 202.
      v = (uint16_t)KvNearest(m, (r & ~3) + 2, (g & ~3) + 2, (b & ~3) + 2);
      m->cache[cell] = v;
    }
    idx[x] = (BYTE)v;
  }
}

// The leftmost pixel takes the highest bits, and missing pixels in the last byte become zero. Only
// the bytes holding pixels are written; row padding is left to the caller.
void KvPackRow(const BYTE *idx, int width, int bits, BYTE *out)
{
  if (bits == 8) {
    memcpy(out, idx, (size_t)width);
    return;
  }
  int perByte = 8 / bits;
  int mask = (1 << bits) - 1;
  for (int x = 0; x < width; x += perByte) {
    int v = 0;
    for (int k = 0; k < perByte; k++) {
      v <<= bits;
      if (x + k < width)
        v |= idx[x + k] & mask;
    }
    *out++ = (BYTE)v;
  }
}

void KvUnpackRow(const BYTE *src, int width, int bits, BYTE *idx)
{
  if (bits == 8) {
    memcpy(idx, src, (size_t)width);
    return;
  }
  int perByte = 8 / bits;
  int mask = (1 << bits) - 1;
  for (int x = 0; x < width; x++) {
    int shift = 8 - bits * (x % perByte + 1);
    idx[x] = (BYTE)((src[x / perByte] >> shift) & mask);
  }
}

// pal is read only at 8 bits or fewer and must then hold 1 << bits entries, as indices are not
// checked against a count.
void KvRowToBgr(const BYTE *src, int width, int bits, const RGBQUAD *pal, BYTE *bgr)
{
  switch (bits) {
  case 24:
    memcpy(bgr, src, (size_t)width * 3);
    return;
  case 32:
    for (int x = 0; x < width; x++, src += 4, bgr += 3) {
      bgr[0] = src[0];
      bgr[1] = src[1];
      bgr[2] = src[2];
    }
    return;
  case 16:
    for (int x = 0; x < width; x++, src += 2, bgr += 3) {
      unsigned v = (unsigned)(src[0] | src[1] << 8);
      unsigned r = (v >> 10) & 31, g = (v >> 5) & 31, b = v & 31;
      // Repeating the top bits below stretches 0..31 over the full range: 31 becomes 255, 16
      // becomes 132.
      bgr[0] = (BYTE)(b << 3 | b >> 2);
      bgr[1] = (BYTE)(g << 3 | g >> 2);
      bgr[2] = (BYTE)(r << 3 | r >> 2);
    }
    return;
  default: {
    int perByte = 8 / bits, mask = (1 << bits) - 1;
    for (int x = 0; x < width; x++, bgr += 3) {
      int shift = 8 - bits * (x % perByte + 1);
      const RGBQUAD *c = &pal[(src[x / perByte] >> shift) & mask];
      bgr[0] = c->rgbBlue;
      bgr[1] = c->rgbGreen;
      bgr[2] = c->rgbRed;
    }
  }
  }
}

void KvBgrTo555(const BYTE *bgr, int width, BYTE *out)
{
  for (int x = 0; x < width; x++, bgr += 3, out += 2) {
    // Rounds to the nearest level, so 132 returns to 16.
    unsigned b = (bgr[0] * 31u + 127) / 255, g = (bgr[1] * 31u + 127) / 255, r = (bgr[2] * 31u + 127) / 255;
    unsigned v = r << 10 | g << 5 | b;
    out[0] = (BYTE)v;
    out[1] = (BYTE)(v >> 8);
  }
}

void KvCmykToBgr(const BYTE *cmyk, int width, BOOL inverted, BYTE *bgr)
{
  for (int x = 0; x < width; x++, cmyk += 4, bgr += 3) {
    unsigned c = cmyk[0], m = cmyk[1], y = cmyk[2], k = cmyk[3];
    if (!inverted) {
      c = 255 - c;
      m = 255 - m;
      y = 255 - y;
      k = 255 - k;
    }
    // Here 255 means no ink, so each colour is dimmed by black: y 255 with k 128 gives 128.
    bgr[0] = (BYTE)((y * k + 127) / 255);
    bgr[1] = (BYTE)((m * k + 127) / 255);
    bgr[2] = (BYTE)((c * k + 127) / 255);
  }
}

void KvHistRow(KvHist *hist, const BYTE *bgr, int width)
{
  for (int x = 0; x < width; x++, bgr += 3) {
    size_t cell = (size_t)(bgr[2] >> 3) << 10 | (size_t)(bgr[1] >> 3) << 5 | (size_t)(bgr[0] >> 3);
    // A full counter also stops the sums, keeping the cell's average consistent with its count.
    if (hist->count[cell] == 0xFFFFFFFFu)
      continue;
    hist->count[cell]++;
    hist->sum[cell][0] += bgr[2];
    hist->sum[cell][1] += bgr[1];
    hist->sum[cell][2] += bgr[0];
  }
}

typedef struct KvBox {
  int lo[3], hi[3];   /* red, green, blue cell ranges, inclusive */
  ULONGLONG count;
} KvBox;

// Tightens the box to its occupied cells and recounts it; an empty box keeps its bounds with count
// 0.
static void KvShrinkBox(const uint32_t *hist, KvBox *b)
{
  int lo[3] = {31, 31, 31}, hi[3] = {0, 0, 0};
  ULONGLONG count = 0;
  for (int r = b->lo[0]; r <= b->hi[0]; r++)
    for (int g = b->lo[1]; g <= b->hi[1]; g++)
      for (int bl = b->lo[2]; bl <= b->hi[2]; bl++) {
        uint32_t h = hist[r << 10 | g << 5 | bl];
        if (!h)
          continue;
        count += h;
        int v[3] = {r, g, bl};
        for (int k = 0; k < 3; k++) {
          if (v[k] < lo[k])
            lo[k] = v[k];
          if (v[k] > hi[k])
            hi[k] = v[k];
        }
      }
  b->count = count;
  if (count)
    for (int k = 0; k < 3; k++) {
      b->lo[k] = lo[k];
      b->hi[k] = hi[k];
    }
}

// Returns the entries written, possibly fewer than asked for; those beyond are left untouched.
int KvMedianCut(const KvHist *histogram, int colours, RGBQUAD *pal)
{
  const uint32_t *hist = histogram->count;
  if (colours < 1)
    colours = 1;
  if (colours > 256)
    colours = 256;
  KvBox boxes[256];
  int n = 1;
  boxes[0].lo[0] = boxes[0].lo[1] = boxes[0].lo[2] = 0;
  boxes[0].hi[0] = boxes[0].hi[1] = boxes[0].hi[2] = 31;
  KvShrinkBox(hist, &boxes[0]);
  if (!boxes[0].count) {
    memset(pal, 0, sizeof(RGBQUAD));
    return 1;
  }
  while (n < colours) {
    /* split the box with the most pixels among those that can still be split */
    int pick = -1;
    ULONGLONG most = 0;
    for (int i = 0; i < n; i++) {
      int span = 0;
      for (int k = 0; k < 3; k++)
        span |= boxes[i].hi[k] - boxes[i].lo[k];
      // A span of zero means a single histogram cell, which cannot be divided.
      if (span && boxes[i].count > most) {
        most = boxes[i].count;
        pick = i;
      }
    }
    if (pick < 0)
      break;
    KvBox *b = &boxes[pick];
    /* along its longest side (weighted red 3, green 4, blue 2), at the median */
    int axis = 0, best = -1;
    static const int weight[3] = {3, 4, 2};
    for (int k = 0; k < 3; k++) {
      int len = (b->hi[k] - b->lo[k]) * weight[k];
      if (len > best) {
        best = len;
        axis = k;
      }
    }
    ULONGLONG half = b->count / 2, seen = 0;
    int cut = b->lo[axis];
    // Stopping before hi leaves the upper box at least one plane. With planes 4, 5, 6 holding 10,
    // 50, 40 pixels, half is 50, so the cut falls after 5.
    for (int v = b->lo[axis]; v < b->hi[axis]; v++) {
      for (int r = (axis == 0 ? v : b->lo[0]); r <= (axis == 0 ? v : b->hi[0]); r++)
        for (int g = (axis == 1 ? v : b->lo[1]); g <= (axis == 1 ? v : b->hi[1]); g++)
          for (int bl = (axis == 2 ? v : b->lo[2]); bl <= (axis == 2 ? v : b->hi[2]); bl++)
            seen += hist[r << 10 | g << 5 | bl];
      cut = v;
      if (seen >= half)
        break;
    }
    KvBox upper = *b;
    b->hi[axis] = cut;
    upper.lo[axis] = cut + 1;
    KvShrinkBox(hist, b);
    KvShrinkBox(hist, &upper);
    if (!upper.count)
      continue;   /* cannot happen after a shrink, kept for safety */
    if (!b->count)
      *b = upper;
    else
      boxes[n++] = upper;
  }
  for (int i = 0; i < n; i++) {
    ULONGLONG sum[3] = {0, 0, 0}, count = 0;
    KvBox *b = &boxes[i];
    for (int r = b->lo[0]; r <= b->hi[0]; r++)
      for (int g = b->lo[1]; g <= b->hi[1]; g++)
        for (int bl = b->lo[2]; bl <= b->hi[2]; bl++) {
          size_t cell = (size_t)(r << 10 | g << 5 | bl);
          for (int k = 0; k < 3; k++)
            sum[k] += histogram->sum[cell][k];
          count += hist[cell];
        }
    if (!count)
      count = 1;
    // Averages the full 8-bit sums, not cell positions, rounding to nearest.
    pal[i].rgbRed = (BYTE)((sum[0] + count / 2) / count);
    pal[i].rgbGreen = (BYTE)((sum[1] + count / 2) / count);
    pal[i].rgbBlue = (BYTE)((sum[2] + count / 2) / count);
    pal[i].rgbReserved = 0;
  }
  return n;
}
