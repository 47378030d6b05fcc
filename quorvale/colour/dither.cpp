/* Dithering and palette mapping: the eight error-diffusion kernels, the 4x4 ordered matrix,
   the error rows, and DTH_MapDIBToPalette, the one engine that maps an image onto a given
   palette. The nearest colour is the rule shared with the library's cut to palette. */
#include "dither.h"
#include "clrcore.h"
#include "qvsettings.h"
#include "msg.h"
#include "palmatch.h"
#include <string.h>
#include <stdlib.h>

// The values -7 to 8 each occur once, so the offsets nearly cancel out over a 4x4 tile. Rows are
// picked by y & 3 and columns by x & 3.
const int DTH_OrderedMatrix[4][4] = {
  { -7,  1, -5,  3 },
  {  5, -3,  7, -1 },
  { -4,  4, -6,  2 },
  {  8,  0,  6, -2 },
};

/* ---- kernels ----
   A share goes to a cell only when its column lies inside the row; shares that would fall
   outside are lost. Power-of-two divisors round down (arithmetic shift), the others toward
   zero, each share on its own. */

#define SHARE_FLOOR(e, w, shift) (((e) * (w)) >> (shift))
// With an error of -5 and a weight of 7, SHARE_FLOOR by a shift of 4 gives -35 >> 4 = -3, while
// this one with a divisor of 48 gives 0.
#define SHARE_ZERO(e, w, div)    (((e) * (w)) / (div))

// Nothing is clamped here: a cell may leave 0..255 and is cut only when DTH_MapRows reads it.
static inline void AddFloor(DTHCELL *row, int col, int width, int er, int eg, int eb, int w, int shift)
{
  if (col < 0 || col >= width)
    return;
  row[col].red += SHARE_FLOOR(er, w, shift);
  row[col].green += SHARE_FLOOR(eg, w, shift);
  row[col].blue += SHARE_FLOOR(eb, w, shift);
}

static inline void AddZero(DTHCELL *row, int col, int width, int er, int eg, int eb, int w, int div)
{
  if (col < 0 || col >= width)
    return;
  row[col].red += SHARE_ZERO(er, w, div);
  row[col].green += SHARE_ZERO(eg, w, div);
  row[col].blue += SHARE_ZERO(eb, w, div);
}

// The weights 7, 3, 5 and 1 are sixteenths. An error of 100 sends 43 right and 18, 31 and 6 below,
// 98 in all; the rest is lost to rounding.
void DTH_FloydSteinberg(DTHCELL **rows, int x, int y, int width, int height, int er, int eg, int eb)
{
  (void)y; (void)height;
  AddFloor(rows[0], x + 1, width, er, eg, eb, 7, 4);
  AddFloor(rows[1], x - 1, width, er, eg, eb, 3, 4);
  AddFloor(rows[1], x, width, er, eg, eb, 5, 4);
  AddFloor(rows[1], x + 1, width, er, eg, eb, 1, 4);
}

// The weights add up to 42. Since the largest is 8, an error of 5 or less either way spreads
// nothing (40 / 42 = 0), and 6 is the first to reach a neighbour.
void DTH_Stucki(DTHCELL **rows, int x, int y, int width, int height, int er, int eg, int eb)
{
  (void)y; (void)height;
  AddZero(rows[0], x + 1, width, er, eg, eb, 8, 42);
  AddZero(rows[0], x + 2, width, er, eg, eb, 4, 42);
  AddZero(rows[1], x - 2, width, er, eg, eb, 2, 42);
  AddZero(rows[1], x - 1, width, er, eg, eb, 4, 42);
  AddZero(rows[1], x, width, er, eg, eb, 8, 42);
  AddZero(rows[1], x + 1, width, er, eg, eb, 4, 42);
  AddZero(rows[1], x + 2, width, er, eg, eb, 2, 42);
  AddZero(rows[2], x - 2, width, er, eg, eb, 1, 42);
  AddZero(rows[2], x - 1, width, er, eg, eb, 2, 42);
  AddZero(rows[2], x, width, er, eg, eb, 4, 42);
  AddZero(rows[2], x + 1, width, er, eg, eb, 2, 42);
  AddZero(rows[2], x + 2, width, er, eg, eb, 1, 42);
}

// The weights add up to 32, hence the shift of 5, and only the current and the next row are
// touched.
void DTH_Burkes(DTHCELL **rows, int x, int y, int width, int height, int er, int eg, int eb)
{
  (void)y; (void)height;
  AddFloor(rows[0], x + 1, width, er, eg, eb, 8, 5);
  AddFloor(rows[0], x + 2, width, er, eg, eb, 4, 5);
  AddFloor(rows[1], x - 2, width, er, eg, eb, 2, 5);
  AddFloor(rows[1], x - 1, width, er, eg, eb, 4, 5);
  AddFloor(rows[1], x, width, er, eg, eb, 8, 5);
  AddFloor(rows[1], x + 1, width, er, eg, eb, 4, 5);
  AddFloor(rows[1], x + 2, width, er, eg, eb, 2, 5);
}

// These weights also add up to 32 but reach two rows down, so this kernel needs a window of three
// rows.
void DTH_Sierra(DTHCELL **rows, int x, int y, int width, int height, int er, int eg, int eb)
{
  (void)y; (void)height;
  AddFloor(rows[0], x + 1, width, er, eg, eb, 5, 5);
  AddFloor(rows[0], x + 2, width, er, eg, eb, 3, 5);
  AddFloor(rows[1], x - 2, width, er, eg, eb, 2, 5);
  AddFloor(rows[1], x - 1, width, er, eg, eb, 4, 5);
  AddFloor(rows[1], x, width, er, eg, eb, 5, 5);
  AddFloor(rows[1], x + 1, width, er, eg, eb, 4, 5);
  AddFloor(rows[1], x + 2, width, er, eg, eb, 2, 5);
  AddFloor(rows[2], x - 1, width, er, eg, eb, 2, 5);
  AddFloor(rows[2], x, width, er, eg, eb, 3, 5);
  AddFloor(rows[2], x + 1, width, er, eg, eb, 2, 5);
}

// The weights add up to 48. This kernel stops at the image's last row, whereas the others also
// write to window rows below it, which are allocated but never read as pixels.
void DTH_JarvisJudiceNinke(DTHCELL **rows, int x, int y, int width, int height, int er, int eg, int eb)
{
  AddZero(rows[0], x + 1, width, er, eg, eb, 7, 48);
  AddZero(rows[0], x + 2, width, er, eg, eb, 5, 48);
  if (y + 1 >= height)
    return;
  AddZero(rows[1], x - 2, width, er, eg, eb, 3, 48);
  AddZero(rows[1], x - 1, width, er, eg, eb, 5, 48);
  AddZero(rows[1], x, width, er, eg, eb, 7, 48);
  AddZero(rows[1], x + 1, width, er, eg, eb, 5, 48);
  AddZero(rows[1], x + 2, width, er, eg, eb, 3, 48);
  if (y + 2 >= height)
    return;
  AddZero(rows[2], x - 2, width, er, eg, eb, 1, 48);
  AddZero(rows[2], x - 1, width, er, eg, eb, 3, 48);
  AddZero(rows[2], x, width, er, eg, eb, 5, 48);
  AddZero(rows[2], x + 1, width, er, eg, eb, 3, 48);
  AddZero(rows[2], x + 2, width, er, eg, eb, 1, 48);
}

// The pixel directly to the right gets nothing. The shares go to every second column, up to three
// away and three rows down, and add up to 200.
void DTH_StevensonArce(DTHCELL **rows, int x, int y, int width, int height, int er, int eg, int eb)
{
  (void)y; (void)height;
  AddZero(rows[0], x + 2, width, er, eg, eb, 32, 200);
  AddZero(rows[1], x - 3, width, er, eg, eb, 12, 200);
  AddZero(rows[1], x - 1, width, er, eg, eb, 26, 200);
  AddZero(rows[1], x + 1, width, er, eg, eb, 30, 200);
  AddZero(rows[1], x + 3, width, er, eg, eb, 16, 200);
  AddZero(rows[2], x - 2, width, er, eg, eb, 12, 200);
  AddZero(rows[2], x, width, er, eg, eb, 26, 200);
  AddZero(rows[2], x + 2, width, er, eg, eb, 12, 200);
  AddZero(rows[3], x - 3, width, er, eg, eb, 5, 200);
  AddZero(rows[3], x - 1, width, er, eg, eb, 12, 200);
  AddZero(rows[3], x + 1, width, er, eg, eb, 12, 200);
  AddZero(rows[3], x + 3, width, er, eg, eb, 5, 200);
}

// Half of the error goes right, a quarter below and a quarter below right.
void DTH_Fast(DTHCELL **rows, int x, int y, int width, int height, int er, int eg, int eb)
{
  (void)y; (void)height;
  AddFloor(rows[0], x + 1, width, er, eg, eb, 2, 2);
  AddFloor(rows[1], x, width, er, eg, eb, 1, 2);
  AddFloor(rows[1], x + 1, width, er, eg, eb, 1, 2);
}

void DTH_FloydSteinbergThreshold(DTHCELL **rows, int x, int y, int width, int height, int er, int eg, int eb)
{
  /* small and negative errors are dropped, so only clear overshoots spread */
  if (er < 16) er = 0;
  // Each channel is judged on its own: errors of 20, 10 and -40 spread only the 20, as shares of
  // 8, 3, 6 and 1.
  if (eg < 16) eg = 0;
  if (eb < 16) eb = 0;
  DTH_FloydSteinberg(rows, x, y, width, height, er, eg, eb);
}

// The order is fixed by the indexes in DTH_KernelFor. Each row count must cover the highest rows[]
// index its kernel uses, because DTH_MapRows allocates exactly that many; rows[3] is why one entry
// says 4.
const DTHKERNEL DTH_Kernels[8] = {
  { DTH_FloydSteinberg, 2 },
  { DTH_Stucki, 3 },
  { DTH_Burkes, 2 },
  { DTH_Sierra, 3 },
  { DTH_JarvisJudiceNinke, 3 },
  { DTH_StevensonArce, 4 },
  { DTH_Fast, 2 },
  { DTH_FloydSteinbergThreshold, 2 },
};

// Unknown types fall back to Floyd-Steinberg. The subtraction needs the named types to be
// consecutive and in the table's order, so a new type in between must change both.
const DTHKERNEL *DTH_KernelFor(int ditherType)
{
  if (ditherType == DITHER_HALFTONE || ditherType == DITHER_FAST)
    return &DTH_Kernels[6];
  if (ditherType >= DITHER_FLOYD_STEINBERG && ditherType <= DITHER_STEVENSON_ARCE)
    return &DTH_Kernels[ditherType - 2];
  if (ditherType == DITHER_FS_THRESHOLD)
    return &DTH_Kernels[7];
  return &DTH_Kernels[0];
}

// Reads the type from the current settings; either result pointer may be NULL when the caller does
// not want it.
void DTH_GetKernel(DTHKERNELPROC *proc, int *rows)
{
  const DTHKERNEL *k = DTH_KernelFor(SET_Get(SET_dither_type));
  if (proc)
    *proc = k->proc;
  if (rows)
    *rows = k->rows;
}

/* ---- error rows ---- */

DTHCELL **DTH_AllocErrorRows(int rows, int width)
{
  if (rows < 1 || width < 1) {
    MSG_Report(MSG_KIND_ERROR, IDS_CLR_NOMEM_OP);
    return NULL;
  }
  // The array and every row are separate locked blocks. Only their pointers are kept, and
  // DTH_FreeErrorRows finds the handles again from those.
  HGLOBAL harr = CLR_Alloc(GHND, (SIZE_T)rows * sizeof(void *));
  if (!harr) {
    MSG_Report(MSG_KIND_ERROR, IDS_CLR_NOMEM_OP);
    return NULL;
  }
  DTHCELL **arr = (DTHCELL **)GlobalLock(harr);
  if (!arr) {
    GlobalFree(harr);
    MSG_Report(MSG_KIND_ERROR, IDS_CLR_NOMEM_OP);
    return NULL;
  }
  for (int i = 0; i < rows; i++) {
    HGLOBAL h = CLR_Alloc(GHND, (SIZE_T)width * sizeof(DTHCELL));
    arr[i] = h ? (DTHCELL *)GlobalLock(h) : NULL;
    if (!arr[i]) {
      if (h)
        GlobalFree(h);
      // Only the i rows already made are released, together with the array itself; the failed one
      // was dealt with just above.
      DTH_FreeErrorRows(arr, i);
      MSG_Report(MSG_KIND_ERROR, IDS_CLR_NOMEM_OP);
      return NULL;
    }
  }
  return arr;
}

// Only pointers move: A, B, C becomes B, C, A. The finished row ends up last, ready to be
// refilled, and a single row stays where it is.
void DTH_RotateErrorRows(DTHCELL **array, int rows)
{
  DTHCELL *first = array[0];
  for (int i = 1; i < rows; i++)
    array[i - 1] = array[i];
  array[rows - 1] = first;
}

/* `rows` is the number of rows made (fewer than asked when an allocation failed). */
void DTH_FreeErrorRows(DTHCELL **array, int rows)
{
  if (!array)
    return;
  // The order of the rows does not matter, so a rotated array can be freed as it is. The rows go
  // first because the array holds the only pointers to them.
  for (int i = 0; i < rows; i++) {
    HGLOBAL h = GlobalHandle(array[i]);
    GlobalUnlock(h);
    GlobalFree(h);
  }
  HGLOBAL harr = GlobalHandle(array);
  GlobalUnlock(harr);
  GlobalFree(harr);
}

/* ---- unpacking ---- */

static inline void CellFromQuad(DTHCELL *c, const RGBQUAD *q)
{
  c->blue = q->rgbBlue;
  c->green = q->rgbGreen;
  c->red = q->rgbRed;
}

// Every channel is assigned, not added to, which also wipes the errors left in a reused row. An
// unknown depth leaves the cells as they were.
void DTH_UnpackRow(int bits, int width, const BYTE *row, const RGBQUAD *colors, DTHCELL *cells)
{
  switch (bits) {
  case 1:
    for (int x = 0; x < width; x++)
      CellFromQuad(&cells[x], &colors[(row[x >> 3] >> (7 - (x & 7))) & 1]);
    break;
  case 4:
    for (int x = 0; x < width; x++)
      CellFromQuad(&cells[x], &colors[(x & 1) ? (row[x >> 1] & 15) : (row[x >> 1] >> 4)]);
    break;
  case 8:
    for (int x = 0; x < width; x++)
      CellFromQuad(&cells[x], &colors[row[x]]);
    break;
  case 16:
    for (int x = 0; x < width; x++) {
      // The pixel is a little-endian word with five bits per channel, blue lowest. Each value is
      // moved to the top of a byte, so full intensity becomes 248.
      unsigned w = row[2 * x] | (row[2 * x + 1] << 8);
      cells[x].blue = (w & 0x1F) << 3;
      cells[x].green = (w & 0x3E0) >> 2;
      cells[x].red = (w & 0x7C00) >> 7;
    }
    break;
  case 24:
    for (int x = 0; x < width; x++, row += 3) {
      cells[x].blue = row[0];
      cells[x].green = row[1];
      cells[x].red = row[2];
    }
    break;
  case 32:
    for (int x = 0; x < width; x++, row += 4) {
      cells[x].blue = row[0];
      cells[x].green = row[1];
      cells[x].red = row[2];
    }
    break;
  default:
    break;
  }
}

/* ---- the mapping ---- */

#define DTH_KEY(r, g, b) ((((r) & 0xF8) << 7) | (((g) & 0xF8) << 2) | (((b) & 0xF8) >> 3))

// Works on a sliding window in which rows[k] holds source row y + k plus the errors spread to it
// so far. Each pixel is clamped, matched to the palette and written, and its remaining error is
// passed on before the next pixel is read, so the order of pixels matters. The palette must have
// at least one entry.
BOOL DTH_MapRows(const DTHMAPJOB *job)
{
  const int width = job->width, height = job->height;
  const int dstBits = job->dstBitCount;
  const RGBQUAD *pal = job->palette;
  const int count = job->paletteCount;

  /* colour caches: one nearest-colour search per 15-bit key; without them every pixel
     searches (also when they cannot be had) */
  BYTE *seen = NULL, *cache = NULL;
  // With a cache, the first colour met for a key decides the index for all colours sharing it:
  // (200, 100, 50) and (207, 103, 55) get the same entry, even if an exact search would tell them
  // apart.
  if (job->fastDither) {
    seen = (BYTE *)calloc(32768, 1);
    cache = (BYTE *)calloc(32768, 1);
    if (!seen || !cache) {
      free(seen);
      free(cache);
      seen = cache = NULL;
    }
  }

  // The ordered matrix spreads no error, so one row and no kernel are enough.
  const bool ordered = job->ditherType == DITHER_HALFTONE;
  DTHKERNELPROC kernel = NULL;
  int n = 1;
  if (!ordered) {
    const DTHKERNEL *k = DTH_KernelFor(job->ditherType);
    kernel = k->proc;
    n = k->rows;
  }

  // DTH_AllocErrorRows has already told the user about a failure, so only the caches are left to
  // release.
  DTHCELL **rows = DTH_AllocErrorRows(n, width);
  if (!rows) {
    free(seen);
    free(cache);
    return FALSE;
  }
  // An image lower than the window fills only the rows it has: with a height of 2 and four rows,
  // the last two stay zero.
  for (int k = 0; k < n && k < height; k++)
    DTH_UnpackRow(job->srcBitCount, width, job->srcBits + (SIZE_T)k * job->srcStride, job->srcColors, rows[k]);

  BYTE clampTable[CLR_CLAMP_SIZE];
  CLR_BuildClampTable(clampTable);
  const BYTE *clamp = clampTable + 256;

  BYTE *dstRow = job->dstBits;
  for (int y = 0; y < height; y++) {
    // The position moves on every 16 rows and at the last one. Earlier passes count as full
    // heights, so with a height of 100 pass 1 runs from 101 to 200.
    if (y % 16 == 0 || y == height - 1)
      CLR_ProgressPos((WORD)(job->pass * height + y + 1));
    const DTHCELL *cells = rows[0];
    const int *matrixRow = DTH_OrderedMatrix[y & 3];
    BYTE *out = dstRow;
    for (int x = 0; x < width; x++) {
      // The cell is a safe index because each kernel's weights add up to no more than its divisor
      // and an error lies within -255..255. Incoming shares therefore total at most 255 and,
      // rounded down one by one, at least -256, which keeps the cell within -256..510. A kernel
      // with heavier weights would read outside the table.
      int r = clamp[cells[x].red];
      int g = clamp[cells[x].green];
      int b = clamp[cells[x].blue];
      if (ordered) {
        int lum = CLR_Luminance(r, g, b);
        // The offset grows with brightness. At luminance 200 the matrix value 8 gives 8 * 3 = 24
        // for an 8-bit palette but 16 * 12 = 192 for smaller ones, whose colours lie further
        // apart. Below 64 an 8-bit result gets no offset at all.
        int d = dstBits == 8 ? matrixRow[x & 3] * (lum >> 6) : (matrixRow[x & 3] * 2) * (lum >> 4);
        r = clamp[r + d];
        g = clamp[g + d];
        b = clamp[b + d];
      }
      int index;
      if (cache && dstBits != 1) {
        // The key packs the top five bits of each channel, so white gives 32767, the last cache
        // entry. A 1-bit destination skips the cache and searches for every pixel.
        int key = DTH_KEY(r, g, b);
        if (!seen[key]) {
          cache[key] = ZRK_DIB_NearestPaletteIndex(pal, count, r, g, b);
          seen[key] = 1;
        }
        index = cache[key];
      } else {
        index = ZRK_DIB_NearestPaletteIndex(pal, count, r, g, b);
      }
      switch (dstBits) {
      case 1:
        // The first pixel of a byte assigns it and the others OR into it, so old contents do not
        // matter and unused bits at the row's end are zero. At x = 10 the index goes to bit 5 of
        // the second byte.
        if ((x & 7) == 0)
          *out = (BYTE)(index << 7);
        else
          *out |= (BYTE)(index << (7 - (x & 7)));
        if ((x & 7) == 7)
          out++;
        break;
      case 4:
        // The same scheme with two pixels per byte: the even one assigns the high half and clears
        // the low one.
        if ((x & 1) == 0) {
          *out = (BYTE)(index << 4);
        } else {
          *out |= (BYTE)index;
          out++;
        }
        break;
      default:
        *out++ = (BYTE)index;
        break;
      }
      // The error is measured from the clamped colour, so a cell of 270 matched to 255 passes on 0
      // and not 15.
      if (kernel)
        kernel(rows, x, y, width, height, r - pal[index].rgbRed, g - pal[index].rgbGreen, b - pal[index].rgbBlue);
    }
    dstRow += job->dstStride;
    DTH_RotateErrorRows(rows, n);
    if (y + n < height)
      DTH_UnpackRow(job->srcBitCount, width, job->srcBits + (SIZE_T)(y + n) * job->srcStride, job->srcColors, rows[n - 1]);
  }

  free(seen);
  free(cache);
  DTH_FreeErrorRows(rows, n);
  return TRUE;
}

// Writes the pixels of `destination` in place and reads its table as the palette, so the caller
// must have filled header and table beforehand. `pass` only shifts the progress position.
BOOL DTH_MapDIBToPalette(HDIB source, HDIB destination, int pass)
{
  ZRKDIBVIEW src, dst;
  if (!ZRK_DibView(source, ZRK_DALL, &src))
    return FALSE;
  /* the destination must be a palette image of the source's size whose table its depth can
     index: its rows are written from the source's rows and its indexes into its pixels */
  if (!ZRK_DibView(destination, ZRK_DPAL, &dst)) {
    ZRK_DibEndView(&src);
    return FALSE;
  }
  // At least one entry is needed for the search to have a result, and the upper limit keeps each
  // index within its pixel: a 4-bit image may have 16 entries at most.
  if (dst.width != src.width || dst.height != src.height || dst.ncolors < 1 ||
      dst.ncolors > (1 << dst.bpp)) {
    ZRK_DibEndView(&dst);
    ZRK_DibEndView(&src);
    return FALSE;
  }

  RGBQUAD srcColors[256];
  RGBQUAD palette[256];
  // Padding the table with black lets any pixel value of a palette source find an entry.
  CLR_CopyColors(srcColors, src.colors, src.ncolors);
  memset(palette, 0, sizeof(palette));
  memcpy(palette, dst.colors, (SIZE_T)dst.ncolors * sizeof(RGBQUAD));

  DTHMAPJOB job;
  job.srcBits = src.bits;
  job.srcStride = src.stride;
  job.srcBitCount = src.bpp;
  job.srcColors = srcColors;
  job.dstBits = dst.bits;
  job.dstStride = dst.stride;
  job.dstBitCount = dst.bpp;
  job.palette = palette;
  job.paletteCount = dst.ncolors;
  job.width = dst.width;
  job.height = dst.height;
  // Dither type and cache use are read from the settings at each call, so a change applies to the
  // next mapping.
  job.ditherType = SET_Get(SET_dither_type);
  job.fastDither = SET_Get(SET_fast_dither);
  job.pass = pass;
  BOOL ok = DTH_MapRows(&job);

  // Both views are closed whether or not the mapping worked; a destination left unfinished is
  // still the caller's to free.
  ZRK_DibEndView(&dst);
  ZRK_DibEndView(&src);
  return ok;
}
