/* Flip (upside down), mirror (left to right) and invert, over an image the caller owns (the
   host's copy of the window's image). Each takes the copy over and returns the image to hand
   back to the window: the same block changed in place, or for a 16-bit image its 24-bit
   widening (the copy then freed). NULL after the operation's message, with the copy freed. */
#ifndef FLIP_H
#define FLIP_H

#include <windows.h>
#include "zrklib.h"

HDIB IMG_FlipDIB(HDIB copy);
HDIB IMG_MirrorDIB(HDIB copy);
/* 4 and 8 bits: the colour table; 1 and 24 bits: every byte of every row; 32 bits: the three
   colour bytes of every pixel, alpha kept. Progress is shown over `thermoOwner` for 1, 24 and
   32 bits. */
HDIB IMG_InvertDIB(HDIB copy, HWND thermoOwner);

#endif
