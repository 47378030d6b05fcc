/* The Colors menu commands: each changes the depth of an image window's image as an edit
   (the previous image becomes the undo image), and the host's cut to a given palette. */
#ifndef COLORS_H
#define COLORS_H

#include <windows.h>
#include "zrklib.h"

void CLR_Gray(HWND window);
void CLR_FlatCut(HWND window, int bits);
void CLR_FlatCutDither(HWND window, int bits);
void CLR_OptimizedCut(HWND window, int colours);
void CLR_OptimizedCutDither(HWND window, int colours);
void CLR_IncreaseDepth(HWND window, int bits, BYTE alpha);

/* A new image (the caller owns it) mapped to the palette's colours, 1, 4 or 8 bits by the
   palette's size; NULL on failure. The source stays the caller's. */
HDIB CLR_CutToPalette(HDIB source, HPALETTE palette, int dither);

/* The widening behind CLR_IncreaseDepth: a new image of `bits` (4, 8, 16 = 24-bit storage
   with 5 significant bits per channel, 24 or 32 with `alpha` in every fourth byte) from a 1-,
   4- or 8-bit palette image or a 24-bit image. NULL after message 8204; NULL without a
   message for a source it cannot widen to that depth. */
HDIB CLR_WidenImage(HDIB source, int bits, BYTE alpha);

#endif
