/* The flat colour cut: reduction to a fixed palette chosen by the target depth alone (black
   and white, the 16 VGA colours, the 3-3-2 cube), or to 24-bit storage keeping 5 or 8
   significant bits per channel; plain or dithered. */
#ifndef FLATCUT_H
#define FLATCUT_H

#include <windows.h>
#include "zrklib.h"

extern const RGBQUAD FLT_Vga16Palette[16];
extern const BYTE FLT_Vga16Map[64];
extern const BYTE FLT_Vga16OrderedMap[64];

/* Index of the 3-3-2 cube for a colour, and the cube's entry i */
#define FLT_CUBE_INDEX(r, g, b) (((r) >> 5) | (((g) >> 2) & 0x38) | ((b) & 0xC0))
RGBQUAD FLT_CubeEntry(int index);
/* Fills the fixed palette of a target depth (2, 16 or 256 entries; none for 16 and 24) and
   gives its entry count. */
int FLT_FixedPalette(int targetBits, RGBQUAD *out);

/* Whether the next cuts show the progress display (initially not) */
void FLT_ShowProgress(int flag);

/* One cut over plain rows, storage order. Target 16 writes 24-bit rows. The destination rows
   must be zero on entry (partial bytes are or-ed into). */
typedef struct tagFLTJOB {
  const BYTE *srcBits;
  SIZE_T srcStride;
  int srcBitCount;            /* 1, 4, 8, 16, 24, 32 */
  const RGBQUAD *srcColors;   /* 256 entries for palette sources */
  BYTE *dstBits;
  SIZE_T dstStride;
  int targetBits;             /* 1, 4, 8, 16, 24 */
  int width;
  int height;
  int gray;
  int dither;                 /* 0 = plain cut, 1 = dithered cut */
  int ditherType;             /* dither_type, read by the dithered cut */
  int showProgress;
} FLTJOB;

BOOL FLT_CutRows(const FLTJOB *job);

/* New DIB (caller owns it) of the source cut to `bits` (1, 4, 8, 16 or 24); the source has
   1, 4, 8, 16, 24 or 32 bits and is left alone. FALSE after the cut's message. */
BOOL FLT_FlatCutDIB(HDIB source, HDIB *out, int bits, int gray);
BOOL FLT_FlatCutDitherDIB(HDIB source, HDIB *out, int bits, int gray);

#endif
