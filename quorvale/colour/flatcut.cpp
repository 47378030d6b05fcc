/* The flat colour cut. Each pixel is quantised on its own to a palette that depends only on
   the target depth; the dithered cut adds a serpentine error diffusion (the kernels of the
   dithering engine) or an ordered dither of its own. */
#include "flatcut.h"
#include "dither.h"
#include "clrcore.h"
#include "qvsettings.h"
#include "msg.h"
#include <string.h>

#define Q(r, g, b) { (BYTE)(b), (BYTE)(g), (BYTE)(r), 0 }
const RGBQUAD FLT_Vga16Palette[16] = {
  Q(0x00, 0x00, 0x00), Q(0x80, 0x00, 0x00), Q(0x00, 0x80, 0x00), Q(0x80, 0x80, 0x00),
  Q(0x00, 0x00, 0x80), Q(0x80, 0x00, 0x80), Q(0x00, 0x80, 0x80), Q(0xC0, 0xC0, 0xC0),
  Q(0x80, 0x80, 0x80), Q(0xFF, 0x00, 0x00), Q(0x00, 0xFF, 0x00), Q(0xFF, 0xFF, 0x00),
  Q(0x00, 0x00, 0xFF), Q(0xFF, 0x00, 0xFF), Q(0x00, 0xFF, 0xFF), Q(0xFF, 0xFF, 0xFF),
};
#undef Q

/* VGA index of a colourful pixel by the top two bits of red, green and blue (red x 16 +
   green x 4 + blue) */
const BYTE FLT_Vga16Map[64] = {
  0, 4, 4, 12,   2, 6, 6, 12,   2, 6, 6, 12,   10, 10, 14, 14,
  1, 5, 5, 12,   3, 0, 4, 12,   2, 2, 6, 12,   10, 10, 14, 14,
  1, 5, 5, 13,   3, 1, 5, 13,   3, 3, 15, 15,  11, 11, 15, 14,
  9, 13, 13, 13, 11, 9, 13, 13, 11, 11, 15, 15, 11, 11, 15, 15,
};

/* The same for the ordered dither, whose offsets push colours across the cells */
const BYTE FLT_Vga16OrderedMap[64] = {
  0, 4, 12, 12,  2, 6, 6, 6,     10, 6, 7, 14,  10, 6, 14, 14,
  1, 5, 5, 5,    3, 8, 8, 8,     3, 8, 7, 7,    3, 8, 7, 15,
  9, 5, 7, 13,   3, 8, 7, 7,     7, 7, 7, 7,    11, 7, 7, 15,
  9, 5, 13, 13,  3, 8, 7, 15,    11, 7, 7, 15,  11, 15, 15, 15,
};

#define VGA_CELL(r, g, b) ((((r) & 0xC0) >> 2) | (((g) & 0xC0) >> 4) | (((b) & 0xC0) >> 6))

RGBQUAD FLT_CubeEntry(int i)
{
  RGBQUAD q;
  int r = i & 7, g = (i >> 3) & 7, b = (i >> 6) & 3;
  q.rgbRed = (BYTE)(r * 36 + (r >> 1));
  q.rgbGreen = (BYTE)(g * 36 + (g >> 1));
  q.rgbBlue = (BYTE)(b * 85);
  q.rgbReserved = 0;
  return q;
}

int FLT_FixedPalette(int targetBits, RGBQUAD *out)
{
  switch (targetBits) {
  case 1:
    memset(out, 0, 2 * sizeof(RGBQUAD));
    out[1].rgbRed = out[1].rgbGreen = out[1].rgbBlue = 255;
    return 2;
  case 4:
    memcpy(out, FLT_Vga16Palette, sizeof(FLT_Vga16Palette));
    return 16;
  case 8:
    for (int i = 0; i < 256; i++)
      out[i] = FLT_CubeEntry(i);
    return 256;
  default:
    return 0;
  }
}

static int s_showProgress;

void FLT_ShowProgress(int flag) { s_showProgress = flag; }

/* grey image or a pale colour: black, dark grey, light grey or white by the red value */
static inline int GreyIndex(int red)
{
  return red < 64 ? 0 : red < 160 ? 8 : red < 223 ? 7 : 15;
}

/* how far a colour is from grey */
static inline int Saturation(int r, int g, int b)
{
  int drg = (g - r) >> 2, dgb = (g - b) >> 2, dbr = (b - r) >> 2;
  return drg * drg + dgb * dgb + dbr * dbr;
}

static inline void PutIndex(BYTE *row, int bits, int col, int index)
{
  if (bits == 1)
    row[col >> 3] |= (BYTE)(index << (7 - (col & 7)));
  else if (bits == 4)
    row[col >> 1] |= (BYTE)(index << ((col & 1) ? 0 : 4));
  else
    row[col] = (BYTE)index;
}

static inline void PutRgb(BYTE *row, int col, int r, int g, int b)
{
  BYTE *p = row + col * 3;
  p[0] = (BYTE)b;
  p[1] = (BYTE)g;
  p[2] = (BYTE)r;
}

static void PlainRow(const FLTJOB *job, const DTHCELL *line, BYTE *out)
{
  const int width = job->width;
  for (int x = 0; x < width; x++) {
    int r = line[x].red, g = line[x].green, b = line[x].blue;
    switch (job->targetBits) {
    case 1:
      PutIndex(out, 1, x, CLR_Luminance(r, g, b) >= 128);
      break;
    case 4:
      PutIndex(out, 4, x, (!job->gray && Saturation(r, g, b) >= 50) ? FLT_Vga16Map[VGA_CELL(r, g, b)] : GreyIndex(r));
      break;
    case 8:
      out[x] = (BYTE)FLT_CUBE_INDEX(r, g, b);
      break;
    case 16:
      PutRgb(out, x, r & 0xF8, g & 0xF8, b & 0xF8);
      break;
    default:
      PutRgb(out, x, r, g, b);
      break;
    }
  }
}

static void OrderedRow(const FLTJOB *job, int y, const DTHCELL *line, BYTE *out, const BYTE *clamp)
{
  const int width = job->width;
  const int *m = DTH_OrderedMatrix[y & 3];
  for (int x = 0; x < width; x++) {
    int r = line[x].red, g = line[x].green, b = line[x].blue;
    int lum = CLR_Luminance(r, g, b);
    int d;
    switch (job->targetBits) {
    case 1:
      PutIndex(out, 1, x, clamp[lum + m[x & 3] * 16] >> 7);
      break;
    case 4:
      d = (m[x & 3] * 2) * (lum >> 4);
      if (job->gray)
        PutIndex(out, 4, x, GreyIndex(clamp[r + d]));
      else
        PutIndex(out, 4, x, FLT_Vga16OrderedMap[VGA_CELL(clamp[r + d], clamp[g + d], clamp[b + d])]);
      break;
    case 8:
      d = m[x & 3] * (lum >> 5);
      out[x] = (BYTE)FLT_CUBE_INDEX(clamp[r + d], clamp[g + d], clamp[b + d]);
      break;
    case 16:
      PutRgb(out, x, r & 0xF8, g & 0xF8, b & 0xF8);
      break;
    default:
      PutRgb(out, x, r, g, b);
      break;
    }
  }
}

/* One serpentine row: odd rows run right to left. The scan index x drives the error cells
   and the kernel; the pixel's column is x or width - 1 - x. At every depth the error is the
   pixel less the colour actually drawn for it, so that the errors cancel over an area. */
static void DiffusedRow(const FLTJOB *job, int y, const DTHCELL *line, BYTE *out, const BYTE *clamp,
                        DTHCELL **rows, DTHKERNELPROC kernel)
{
  const int width = job->width;
  const bool backwards = (y & 1) != 0;
  const DTHCELL *err = rows[0];
  for (int x = 0; x < width; x++) {
    int col = backwards ? width - 1 - x : x;
    int r = clamp[line[col].red + err[x].red];
    int g = clamp[line[col].green + err[x].green];
    int b = clamp[line[col].blue + err[x].blue];
    int qr, qg, qb, index;
    switch (job->targetBits) {
    case 1: {
      int lum = CLR_Luminance(r, g, b);
      r = g = b = lum;
      index = lum >> 7;
      PutIndex(out, 1, col, index);
      qr = qg = qb = 255 * index;
      break;
    }
    case 4:
      index = (!job->gray && Saturation(r, g, b) >= 200) ? FLT_Vga16Map[VGA_CELL(r, g, b)] : GreyIndex(r);
      PutIndex(out, 4, col, index);
      qr = FLT_Vga16Palette[index].rgbRed;
      qg = FLT_Vga16Palette[index].rgbGreen;
      qb = FLT_Vga16Palette[index].rgbBlue;
      break;
    case 8: {
      /* the error is taken against the cube's entry, the colour actually drawn: against the
         colour cut to the cube's bits it never cancels and the picture grows brighter */
      index = FLT_CUBE_INDEX(r, g, b);
      out[col] = (BYTE)index;
      RGBQUAD q = FLT_CubeEntry(index);
      qr = q.rgbRed;
      qg = q.rgbGreen;
      qb = q.rgbBlue;
      break;
    }
    case 16:
      qr = r & 0xF8;
      qg = g & 0xF8;
      qb = b & 0xF8;
      PutRgb(out, col, qr, qg, qb);
      break;
    default:
      /* a copy carries no error */
      PutRgb(out, col, r, g, b);
      continue;
    }
    kernel(rows, x, y, width, job->height, r - qr, g - qg, b - qb);
  }
}

BOOL FLT_CutRows(const FLTJOB *job)
{
  const int width = job->width, height = job->height;
  HGLOBAL hline = CLR_Alloc(GHND, (SIZE_T)width * sizeof(DTHCELL));
  DTHCELL *line = hline ? (DTHCELL *)GlobalLock(hline) : NULL;
  if (!line) {
    if (hline)
      GlobalFree(hline);
    MSG_Report(MSG_KIND_ERROR, IDS_CLR_NOMEM_OP);
    return FALSE;
  }

  const bool ordered = job->dither && job->ditherType == DITHER_HALFTONE;
  const bool diffused = job->dither && !ordered;
  DTHKERNELPROC kernel = NULL;
  int n = 0;
  DTHCELL **rows = NULL;
  if (diffused) {
    const DTHKERNEL *k = DTH_KernelFor(job->ditherType);
    kernel = k->proc;
    n = k->rows;
    rows = DTH_AllocErrorRows(n, width);
    if (!rows) {
      GlobalUnlock(hline);
      GlobalFree(hline);
      return FALSE;
    }
  }
  BYTE clampTable[CLR_CLAMP_SIZE];
  CLR_BuildClampTable(clampTable);
  const BYTE *clamp = clampTable + 256;

  const BYTE *src = job->srcBits;
  BYTE *dst = job->dstBits;
  for (int y = 0; y < height; y++, src += job->srcStride, dst += job->dstStride) {
    if (job->showProgress && (y % 16 == 0 || y == height - 1))
      CLR_ProgressPos((WORD)(y + 1));
    DTH_UnpackRow(job->srcBitCount, width, src, job->srcColors, line);
    if (diffused) {
      DiffusedRow(job, y, line, dst, clamp, rows, kernel);
      /* the next row runs the other way: bring the pending errors under their pixels */
      DTH_RotateErrorRows(rows, n);
      memset(rows[n - 1], 0, (SIZE_T)width * sizeof(DTHCELL));
      for (int k = 0; k < n - 1; k++) {
        DTHCELL *c = rows[k];
        for (int x = 0; x < width / 2; x++) {
          DTHCELL t = c[x];
          c[x] = c[width - 1 - x];
          c[width - 1 - x] = t;
        }
      }
    } else if (ordered) {
      OrderedRow(job, y, line, dst, clamp);
    } else {
      PlainRow(job, line, dst);
    }
  }

  if (rows)
    DTH_FreeErrorRows(rows, n);
  GlobalUnlock(hline);
  GlobalFree(hline);
  return TRUE;
}

static BOOL FlatCut(HDIB source, HDIB *out, int bits, int gray, int dither)
{
  if (out)
    *out = NULL;
  if (!out || (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24))
    return FALSE;
  ZRKDIBVIEW src;
  if (!ZRK_DibView(source, ZRK_DALL, &src))
    return FALSE;

  const int show = s_showProgress;
  if (show) {
    char text[256];
    CLR_LoadText(dither ? IDS_CLR_FLAT_DITHER : IDS_CLR_FLAT, text, sizeof(text));
    CLR_ProgressOpen(text);
    CLR_ProgressRange(0, (WORD)src.height);
  }

  int outBits = bits == 16 ? 24 : bits;
  RGBQUAD palette[256];
  int colours = FLT_FixedPalette(bits, palette);
  SIZE_T bytes = CLR_DibBytes(src.width, src.height, outBits, colours);
  HDIB hnew = bytes ? CLR_Alloc(GHND, bytes) : NULL;
  BITMAPINFOHEADER *bi = hnew ? (BITMAPINFOHEADER *)GlobalLock(hnew) : NULL;
  if (!bi) {
    if (hnew)
      GlobalFree(hnew);
    ZRK_DibEndView(&src);
    if (show)
      CLR_ProgressClose();
    MSG_Report(MSG_KIND_ERROR, IDS_CLR_NOMEM_OP);
    return FALSE;
  }

  SIZE_T stride = (SIZE_T)ZRK_DibRowBytes(src.width, outBits);
  CLR_InitDibHeader(bi, src.width, src.height, outBits, (DWORD)stride, colours);
  memcpy(bi + 1, palette, (SIZE_T)colours * sizeof(RGBQUAD));

  RGBQUAD srcColors[256];
  CLR_CopyColors(srcColors, src.colors, src.ncolors);

  FLTJOB job;
  job.srcBits = src.bits;
  job.srcStride = src.stride;
  job.srcBitCount = src.bpp;
  job.srcColors = srcColors;
  job.dstBits = (BYTE *)(bi + 1) + colours * sizeof(RGBQUAD);
  job.dstStride = stride;
  job.targetBits = bits;
  job.width = src.width;
  job.height = src.height;
  job.gray = gray;
  job.dither = dither;
  job.ditherType = dither ? SET_Get(SET_dither_type) : 0;
  job.showProgress = show;
  BOOL ok = FLT_CutRows(&job);

  ZRK_DibEndView(&src);
  GlobalUnlock(hnew);
  if (!ok) {
    GlobalFree(hnew);
    if (show)
      CLR_ProgressClose();
    return FALSE;
  }
  if (show) {
    if (!dither) {
      char text[256];
      CLR_LoadText(IDS_CLR_FINISHED, text, sizeof(text));
      CLR_ProgressText(text);
    }
    CLR_ProgressClose();
  }
  *out = hnew;
  return TRUE;
}

BOOL FLT_FlatCutDIB(HDIB source, HDIB *out, int bits, int gray)
{
  return FlatCut(source, out, bits, gray, 0);
}

BOOL FLT_FlatCutDitherDIB(HDIB source, HDIB *out, int bits, int gray)
{
  return FlatCut(source, out, bits, gray, 1);
}
