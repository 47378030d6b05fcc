/* Mask: a shape drawn stretched over the whole image; every pixel outside the shape (inside
   it with invert) takes the mask colour. The same kernel lays the Frame operation's caption. */
#ifndef MASK_H
#define MASK_H

#include <windows.h>
#include "zrklib.h"

/* The mask colour: a colour-table index for images of 1, 4 and 8 bits, red, green and blue
   for 24 and 32 bits. Index 0 and 192, 192, 192 at load; it lasts for the process. */
struct MASKCOLOR {
  DWORD index;
  BYTE red, green, blue;
};
extern MASKCOLOR masColor;
void MAS_SetMaskColor(DWORD index, BYTE red, BYTE green, BYTE blue);

/* The masked image, or 0 after a message (2049 no memory for the result or no usable image,
   2050 none for the rendered shape, 1538 a 16-bit image with colour masks). The shape, a metafile that draws black on white, is played stretched to
   the image's size; a pixel is masked where the rendering is white and invert is off, or
   black and invert is on. 32-bit images: alphaMask sets alpha 255 on masked pixels,
   alphaColour gives them the mask colour; with both off the image comes out unchanged. */
HDIB MAS_MaskDIB(HDIB dib, HMETAFILE shape, BOOL invert, BOOL alphaMask, BOOL alphaColour);
/* The same without a message: on failure *failure holds the message id */
HDIB MAS_Mask(HDIB dib, HMETAFILE shape, BOOL invert, BOOL alphaMask, BOOL alphaColour,
              UINT *failure);

/* One row of the result from a source row and a 1-bit row of the rendered shape (1 = white,
   pixel x at bit 7 - x%8 of byte x/8), by the rules above. */
void MAS_CombineRow(const BYTE *src, const BYTE *mask, BYTE *dst, DWORD width, WORD bits,
                    BOOL invert, BOOL alphaMask, BOOL alphaColour, const MASKCOLOR *colour);

#endif
