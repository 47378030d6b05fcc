/* The display bridge's per-pixel mapping over plain rows: the 3-3-2 index, the ordered
   dither, the alpha display modes and the 16-colour maps. */
#include "dibgeom.h"
#include "bridge_int.h"

// Turns rows of true-colour or 8-bit pixels into palette indices, as 3-3-2 bytes or as 4-bit
// entries of g_zrkTable16. For the dither, a pixel's brightness is scaled by the matrix cell that
// the low two bits of row and column pick, and the result is added to the channels before
// indexing. Callers build the clamp table first and pass it in. The only state kept between calls
// is the set of luminance tables, filled by the first row that needs them.
static const signed char s_matrix[4][4] = {
  {-7, 1, -5, 3},
  {5, -3, 7, -1},
  {-4, 4, -6, 2},
  {8, 0, 6, -2},
};

/* blue, green, red, reserved */
const RGBQUAD g_zrkTable16[16] = {
  {0, 0, 0, 0},       {0, 0, 128, 0},     {0, 128, 0, 0},     {0, 128, 128, 0},
  {128, 0, 0, 0},     {128, 0, 128, 0},   {128, 128, 0, 0},   {192, 192, 192, 0},
  {128, 128, 128, 0}, {0, 0, 255, 0},     {0, 255, 0, 0},     {0, 255, 255, 0},
  {255, 0, 0, 0},     {255, 0, 255, 0},   {255, 255, 0, 0},   {255, 255, 255, 0},
};

/* 16-colour entry by (red >> 6) x 16 + (green >> 6) x 4 + (blue >> 6) */
static const BYTE s_map16[64] = {
  0, 4, 12, 12, 2, 6, 6, 6, 10, 6, 7, 14, 10, 6, 14, 14,
  1, 5, 5, 5, 3, 8, 8, 8, 3, 8, 7, 7, 3, 8, 7, 15,
  9, 5, 7, 13, 3, 8, 7, 7, 7, 7, 7, 7, 11, 7, 7, 15,
  9, 5, 13, 13, 3, 8, 7, 15, 11, 7, 7, 15, 11, 15, 15, 15,
};

// Red takes the low three bits, green the next three and blue the top two: (255, 128, 64) gives 7
// + 32 + 64 = 103.
BYTE ZRKI_Index332(int r, int g, int b)
{
  return (BYTE)(((r & 0xE0) >> 5) | ((g & 0xE0) >> 2) | (b & 0xC0));
}

// A weighted sum by shifts. At 255 the channels give 76, 149 and 28, hence the top value of 253.
int ZRKI_DitherLum(int r, int g, int b)
{
  return (r >> 2) + (r >> 4) - (r >> 6) + (r >> 7) + (g >> 1) + (g >> 4) + (g >> 5) + (b >> 3) - (b >> 6);
}

// At row 0, column 0 and luminance 200 the offset is -7 x 6 = -42, or -7 x 2 x 12 = -168 for 16
// colours.
int ZRKI_DitherOffset(int row, int col, int lum, BOOL sixteen)
{
  int m = s_matrix[row & 3][col & 3];
  return sixteen ? m * 2 * (lum >> 4) : m * (lum >> 5);
}

// The widest offsets are -210 and +240, so look-ups fall between 46 and 751, inside the table.
void ZRKI_BuildClampTable(BYTE clamp[768])
{
  for (int i = 0; i < 256; i++) {
    clamp[i] = 0;
    clamp[256 + i] = (BYTE)i;
    clamp[512 + i] = 255;
  }
}

void ZRKI_AlphaPixel(BYTE *bgr, int a, int mode, int x, int row)
{
  int f;
  switch (mode) {
  // Keeps at least about half the brightness: alpha 0 gives 128 and alpha 255 gives 255.
  case 1: f = a / 2 + 128; break;
  case 2: f = a; break;
  case 3:
    // Leaves every third pixel at full strength, shifted by one column per row, which makes
    // diagonal lines.
    if ((x + row) % 3 == 0)
      return;
    f = a;
    break;
  default: return;
  }
  bgr[0] = (BYTE)(bgr[0] * f / 255);
  bgr[1] = (BYTE)(bgr[1] * f / 255);
  bgr[2] = (BYTE)(bgr[2] * f / 255);
}

void ZRKI_AlphaRow(const BYTE *src, BYTE *dst, int width, int mode, int row)
{
  for (int x = 0; x < width; x++, src += 4, dst += 3) {
    dst[0] = src[0];
    dst[1] = src[1];
    dst[2] = src[2];
    ZRKI_AlphaPixel(dst, src[3], mode, x, row);
  }
}

/* The luminance is a sum of one term per channel; the terms are kept in tables so that
   the dithered row costs three look-ups a pixel. */
static short s_lumR[256], s_lumG[256], s_lumB[256];
static bool s_lumReady;

// The terms must add up to ZRKI_DitherLum, or painted rows would dither differently from that
// function.
static void BuildLumTables(void)
{
  for (int c = 0; c < 256; c++) {
    s_lumR[c] = (short)((c >> 2) + (c >> 4) - (c >> 6) + (c >> 7));
    s_lumG[c] = (short)((c >> 1) + (c >> 4) + (c >> 5));
    s_lumB[c] = (short)((c >> 3) - (c >> 6));
  }
  s_lumReady = true;
}

void ZRKI_MapRow332(const BYTE *src, int bits, BYTE *dst, int width, int row, BOOL dither,
                    BOOL sixteen, int alphaMode, const BYTE *clamp)
{
  int step = bits == 32 ? 4 : 3;
  BOOL alpha = bits == 32 && alphaMode >= 1 && alphaMode <= 3;
  // With nothing to adjust, the index comes straight from the source bytes.
  if (!dither && !alpha) {
    for (int x = 0; x < width; x++, src += step)
      dst[x] = ZRKI_Index332(src[2], src[1], src[0]);
    return;
  }
  if (!s_lumReady)
    BuildLumTables();
  const signed char *m = s_matrix[row & 3];
  const BYTE *c = clamp + 256;
  for (int x = 0; x < width; x++, src += step) {
    BYTE p[3] = {src[0], src[1], src[2]};
    if (dither) {
      int lum = s_lumR[p[2]] + s_lumG[p[1]] + s_lumB[p[0]];
      // The formula of ZRKI_DitherOffset, written out with the matrix row fetched once.
      int d = sixteen ? m[x & 3] * 2 * (lum >> 4) : m[x & 3] * (lum >> 5);
      p[0] = c[p[0] + d];
      p[1] = c[p[1] + d];
      p[2] = c[p[2] + d];
    }
    if (alpha)
      ZRKI_AlphaPixel(p, src[3], alphaMode, x, row);
    dst[x] = ZRKI_Index332(p[2], p[1], p[0]);
  }
}

// Takes dithered values below 0 or above 255 as they are; the outer thresholds catch them.
BYTE ZRKI_Grey16(int v)
{
  if (v < 64)
    return 0;
  if (v < 160)
    return 8;
  if (v < 223)
    return 7;
  return 15;
}

BYTE ZRKI_Map16(int r, int g, int b)
{
  // Channels must be 0 to 255. Grey 128 gives index 42 and so entry 7.
  return s_map16[(r >> 6) * 16 + (g >> 6) * 4 + (b >> 6)];
}

// An empty table counts as grey.
BOOL ZRKI_TableIsGrey(const RGBQUAD *table, int count)
{
  for (int i = 0; i < count; i++)
    if (table[i].rgbRed != table[i].rgbGreen || table[i].rgbRed != table[i].rgbBlue)
      return FALSE;
  return TRUE;
}

void ZRKI_MapRow16(const BYTE *src8, const RGBQUAD *table, int width, int row, BOOL grey,
                   const BYTE *clamp, BYTE *dst4)
{
  const BYTE *c = clamp + 256;
  for (int x = 0; x < width; x++) {
    const RGBQUAD &q = table[src8[x]];
    int d = ZRKI_DitherOffset(row, x, ZRKI_DitherLum(q.rgbRed, q.rgbGreen, q.rgbBlue), TRUE);
    BYTE e;
    if (grey)
      e = ZRKI_Grey16(q.rgbRed + d);
    else
      e = ZRKI_Map16(c[q.rgbRed + d], c[q.rgbGreen + d], c[q.rgbBlue + d]);
    // The even pixel overwrites the whole byte and the odd one adds its low half, so a reused row
    // buffer needs no clearing.
    if (x & 1)
      dst4[x >> 1] = (BYTE)(dst4[x >> 1] | e);
    else
      dst4[x >> 1] = (BYTE)(e << 4);
  }
}

DWORD ZRKI_BandBufferSize(int width)
{
  DWORD rowBytes = (DWORD)ZRK_DibRowBytes(width, 8);
  DWORD need = rowBytes + ZRK_BAND_HEADER;
  // Wide images get room for exactly one row.
  return need > ZRK_BAND_MIN ? need : ZRK_BAND_MIN;
}

int ZRKI_BandRows(int width, DWORD bufferSize)
{
  DWORD rowBytes = (DWORD)ZRK_DibRowBytes(width, 8);
  if (bufferSize <= ZRK_BAND_HEADER || rowBytes == 0)
    return 0;
  return (int)((bufferSize - ZRK_BAND_HEADER) / rowBytes);
}
