/* Rotation: the dispatch by angle, exact quarter turns and any-angle rotation in low
   (nearest sample) and high (2 x 2 supersampled) quality. Positive amounts turn clockwise on
   screen. None of these changes or frees its source; a new image belongs to the caller. */
#ifndef ROTATE_H
#define ROTATE_H

#include <windows.h>
#include "zrklib.h"

/* Background of the corners that a turned picture leaves uncovered: a colour-table index for
   images of 1, 4 and 8 bits, red, green and blue for 24 and 32 bits. They last for the
   process; the Rotate dialog changes them. */
extern int nRotBackIndex;
extern BYTE rgbRotBack[3];   /* red, green, blue; 192, 192, 192 at load */

/* a % 360 with the sign of the dividend: -450 gives -90, 400 gives 40 */
int ROT_NormaliseAngle(int angle);
/* The amount box's text as a signed number of degrees: an optional sign and digits after
   leading blanks, 0 when there is none; values past the int range saturate. */
int ROT_ReadAmount(LPCSTR text);

/* 0 for a multiple of 360 (no image made, no message); a multiple of 90 turns exactly,
   anything else goes to ROT_RotateAnyAngle with the turn measured counter-clockwise. */
HDIB ROT_RotateDIB(HDIB dib, WORD quality, int angle);
/* 1, 2 or 3 quarter turns clockwise; same depth and colour table. 0 after a message (2308
   when the turned image cannot be one block, 2306 without memory). */
HDIB ROT_QuarterTurnDIB(HDIB dib, WORD turns);
/* theta: 1..359 degrees counter-clockwise. quality 0 keeps the depth and table; 1 gives 8-bit
   grey for a source whose table is all grey, else 24 bits (32 for a 32-bit source). Sides of
   the source and of the result stay within 65535 pixels and the result within one block
   (else the too-large message 2308). The result is centred on the source's centre and each
   pixel takes the source pixel under its centre (low) or four points of it (high), a point
   on a pixel edge going to the pixel after it: at quarter turns every source pixel is kept
   once, and a picture that is the same upside down stays so. */
HDIB ROT_RotateAnyAngle(HDIB dib, WORD quality, WORD theta);

/* The size of the turned picture's bounding box; FALSE when it cannot be an image */
BOOL ROT_BoundingBox(long width, long height, double rad, DWORD *newWidth, DWORD *newHeight);
/* theta degrees to radians, as the rotation computes them */
double ROT_Radians(int theta);

#endif
