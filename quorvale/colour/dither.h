/* The program's one engine for mapping an image onto a given palette with dithering, and the
   error-diffusion kernels and error rows that the dithered flat cut shares with it. */
#ifndef DITHER_H
#define DITHER_H

#include <windows.h>
#include "zrklib.h"

/* One error cell: a colour value plus the error diffused into it (in the flat cut: the
   error alone). */
typedef struct tagDTHCELL {
  int blue;
  int green;
  int red;
} DTHCELL;

/* Adds shares of the pixel's errors at column x of row 0 to cells of rows 0..N-1. */
typedef void (*DTHKERNELPROC)(DTHCELL **rows, int x, int y, int width, int height,
                              int redError, int greenError, int blueError);

typedef struct tagDTHKERNEL {
  DTHKERNELPROC proc;
  int rows;
} DTHKERNEL;

/* dither_type values */
#define DITHER_HALFTONE         0
#define DITHER_FAST             1
#define DITHER_FLOYD_STEINBERG  2
#define DITHER_STUCKI           3
#define DITHER_BURKES           4
#define DITHER_SIERRA           5
#define DITHER_JARVIS           6
#define DITHER_STEVENSON_ARCE   7
#define DITHER_FS_THRESHOLD     8

void DTH_FloydSteinberg(DTHCELL **rows, int x, int y, int width, int height, int er, int eg, int eb);
void DTH_Stucki(DTHCELL **rows, int x, int y, int width, int height, int er, int eg, int eb);
void DTH_Burkes(DTHCELL **rows, int x, int y, int width, int height, int er, int eg, int eb);
void DTH_Sierra(DTHCELL **rows, int x, int y, int width, int height, int er, int eg, int eb);
void DTH_JarvisJudiceNinke(DTHCELL **rows, int x, int y, int width, int height, int er, int eg, int eb);
void DTH_StevensonArce(DTHCELL **rows, int x, int y, int width, int height, int er, int eg, int eb);
void DTH_Fast(DTHCELL **rows, int x, int y, int width, int height, int er, int eg, int eb);
void DTH_FloydSteinbergThreshold(DTHCELL **rows, int x, int y, int width, int height, int er, int eg, int eb);

extern const DTHKERNEL DTH_Kernels[8];
extern const int DTH_OrderedMatrix[4][4];

/* The kernel table entry that a dither_type value selects: 0 and 1 give the fast kernel, 2-7
   entries 0-5, 8 the thresholded Floyd-Steinberg. A value outside 0-8 gives Floyd-Steinberg,
   the default method. */
const DTHKERNEL *DTH_KernelFor(int ditherType);
/* The same for the current dither_type setting */
void DTH_GetKernel(DTHKERNELPROC *proc, int *rows);

/* N rows of `width` zero cells (each row and the array a locked moveable block). NULL after
   message 8204 when a block cannot be had. */
DTHCELL **DTH_AllocErrorRows(int rows, int width);
void DTH_RotateErrorRows(DTHCELL **array, int rows);
void DTH_FreeErrorRows(DTHCELL **array, int rows);

/* One source row of 1, 4, 8, 16 (5-5-5), 24 or 32 bits into `width` cells. `colors` must
   hold an entry for every value the row's depth can take (1 << bits for palette depths). */
void DTH_UnpackRow(int bits, int width, const BYTE *row, const RGBQUAD *colors, DTHCELL *cells);

/* One mapping over plain rows: the engine behind DTH_MapDIBToPalette. Rows are in storage
   order; the strides are the padded row bytes. */
typedef struct tagDTHMAPJOB {
  const BYTE *srcBits;
  SIZE_T srcStride;
  int srcBitCount;              /* 1, 4, 8, 16, 24, 32 */
  const RGBQUAD *srcColors;     /* 256 entries for palette sources */
  BYTE *dstBits;
  SIZE_T dstStride;
  int dstBitCount;              /* 1, 4, 8 */
  const RGBQUAD *palette;
  int paletteCount;             /* 1 .. 1 << dstBitCount */
  int width;
  int height;
  int ditherType;               /* dither_type */
  int fastDither;               /* fast_dither */
  int pass;                     /* progress offset in heights */
} DTHMAPJOB;

BOOL DTH_MapRows(const DTHMAPJOB *job);

/* Maps every pixel of `source` (any depth) to the colour table of `destination` (1, 4 or 8
   bits, same size as the source), with the dither method of the settings. FALSE when the
   error rows cannot be had (message 8204) or when the destination does not fit the source. */
BOOL DTH_MapDIBToPalette(HDIB source, HDIB destination, int pass);

#endif
