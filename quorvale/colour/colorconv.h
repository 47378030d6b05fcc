/* The colour conversions that need no window: widening an image to a higher depth, and the
   host's cut to a given palette. */
#ifndef COLORCONV_H
#define COLORCONV_H

#include <windows.h>
#include "zrklib.h"

/* A new image (the caller owns it) mapped to the palette's colours, 1, 4 or 8 bits by the
   palette's size; NULL on failure. The source stays the caller's. */
HDIB CLR_CutToPalette(HDIB source, HPALETTE palette, int dither);

/* The widening behind CLR_IncreaseDepth: a new image of `bits` (4, 8, 16 = 24-bit storage
   with 5 significant bits per channel, 24 or 32 with `alpha` in every fourth byte) from a 1-,
   4- or 8-bit palette image or a 24-bit image. NULL after message 8204; NULL without a
   message for a source it cannot widen to that depth. */
HDIB CLR_WidenImage(HDIB source, int bits, BYTE alpha);

#endif
