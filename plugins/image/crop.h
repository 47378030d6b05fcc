/* Crop: the kept rectangle as a new image, and the rules by which the Crop dialog's margin
   fields, marks and drags change the margins. Margins are pixels cut from each side as seen
   on screen; the bottom margin counts rows from the start of the bottom-up rows. */
#ifndef CROP_H
#define CROP_H

#include <windows.h>
#include "zrklib.h"

/* The new image, or 0 after a message: 772 when the margins leave no pixel, 769 without
   memory, 770 when there is no usable image. The header keeps every field but the size
   (resolution, biClrUsed), and the colour table is copied. */
HDIB CRP_CropDIB(HDIB dib, DWORD left, DWORD right, DWORD top, DWORD bottom);

/* The margins of one crop, with the image's size */
struct CRPMARGINS {
  DWORD width, height;
  DWORD left, right, top, bottom;
};

/* Width field: the cut (width - w, or 0 when w is larger) is split, the odd pixel going
   left: right = cut / 2, left = (cut + 1) / 2. Height field: top = cut / 2, bottom the rest. */
void CRP_SetWidth(CRPMARGINS *m, DWORD w);
void CRP_SetHeight(CRPMARGINS *m, DWORD h);

/* The four margin fields */
#define CRP_TOP    0
#define CRP_BOTTOM 1
#define CRP_LEFT   2
#define CRP_RIGHT  3
/* A margin field: the margin takes the value, cut back so that it and the opposite margin
   leave no less than nothing (the margin then differs from the value, and its field shows
   it). Returns the size left between the two, which the Width or Height field shows. */
DWORD CRP_SetMargin(CRPMARGINS *m, int which, DWORD value);

/* Display modes of the preview */
#define CRP_FIT      124
#define CRP_REALSIZE 125

/* Positions of the four marks in preview client pixels: x of the left and right marks, y of
   the top and bottom marks */
struct CRPMARKS {
  int left, right, top, bottom;
};
/* Real size: the margins less the scroll position (right and bottom one pixel past the kept
   rectangle); fitted: the margins scaled to the client size. */
void CRP_MarkPositions(const CRPMARGINS *m, int mode, int scrollX, int scrollY,
                       int clientW, int clientH, CRPMARKS *marks);
/* A preview point in image coordinates (top-down) */
void CRP_ToImage(const CRPMARGINS *m, int mode, int scrollX, int scrollY, int clientW,
                 int clientH, int x, int y, long *ix, long *iy);

/* Drag modes */
#define CRP_DRAG_NONE        0
#define CRP_DRAG_TOP         1
#define CRP_DRAG_BOTTOM      2
#define CRP_DRAG_LEFT        3
#define CRP_DRAG_RIGHT       4
#define CRP_DRAG_MOVE        5
#define CRP_DRAG_TOPLEFT     6
#define CRP_DRAG_TOPRIGHT    7
#define CRP_DRAG_BOTTOMLEFT  8
#define CRP_DRAG_BOTTOMRIGHT 9
/* The drag mode under a preview point: a corner or side within 10 pixels of a mark, inside
   the marks, or outside. */
int CRP_HitTest(const CRPMARKS *marks, int x, int y);

/* One step of a drag to image point (x, y), from the last point *lastX, *lastY, which it
   updates. Sides move within the image and may close the rectangle; corners keep at least
   one pixel each way; the whole rectangle moves without any margin going below 0. */
void CRP_DragStep(CRPMARGINS *m, int mode, long x, long y, long *lastX, long *lastY);

#endif
