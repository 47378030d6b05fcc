/* Frame and caption: margins around the image, filled or outlined, and an optional caption
   laid in through the mask kernel. */
#ifndef FRAME_H
#define FRAME_H

#include <windows.h>
#include "zrklib.h"

/* One colour of the frame record: a colour-table index (1, 4, 8 bits) and blue, green, red
   (24, 32 bits), packed in 5 bytes */
#pragma pack(push, 1)
struct FRAMECOLOR {
  short index;
  BYTE blue, green, red;
};
#pragma pack(pop)

/* Caption alignment bits */
#define FRM_ALIGN_TOP     1
#define FRM_ALIGN_VCENTER 2
#define FRM_ALIGN_BOTTOM  4
#define FRM_ALIGN_LEFT    8
#define FRM_ALIGN_HCENTER 16
#define FRM_ALIGN_RIGHT   32

/* Frame styles */
#define FRM_STYLE_FILLED  0
#define FRM_STYLE_OUTLINE 1

/* Which colour the dialog's colour controls edit */
#define FRM_COLOR_FILL    0
#define FRM_COLOR_OUTLINE 1
#define FRM_COLOR_TEXT    2

/* The frame record, which IMG_FrameDIB takes */
struct FRAMEINFO {
  WORD hTotal;      /* left + right */
  WORD vTotal;      /* top + bottom */
  WORD top, left, bottom, right;
  char *caption;    /* NUL-terminated, or NULL for none */
  WORD alignment;   /* FRM_ALIGN_* bits */
  WORD chosen;      /* FRM_COLOR_* */
  WORD style;       /* FRM_STYLE_* */
  FRAMECOLOR colors[3];   /* fill, outline, text */
  LOGFONTA font;    /* the caption's font */
};

/* The framed image, or 0 after a message: 1287 without a usable image, 1538 for a 16-bit
   image with colour masks, 1285 without memory or when the framed size cannot be an image. A caption that cannot be laid shows 1286 and
   the framed image comes back without it. With a caption the mask colour (MAS_SetMaskColor)
   becomes the text colour; without invert the letters take it, with invert the rest does.
   The plug-in exports it by this name. */
extern "C" HDIB IMG_FrameDIB(HDIB dib, FRAMEINFO *frame, WORD invert, WORD alphaMask, WORD alphaColour,
                  DWORD unused);

/* Width or Height field: the total is the amount above the image's size (0 below it), held
   to 65535; the first margin (left, top) gets total / 2 and the second the rest. */
void FRM_SplitTotal(DWORD value, DWORD size, WORD *total, WORD *first, WORD *second);
/* A margin field: the margin taken for `value` beside the `opposite` margin of the same side,
   so that both and their total fit the record's 16 bits (at most 65535 - opposite) */
WORD FRM_HoldMargin(DWORD value, WORD opposite);
/* A size or margin field's text as a number: digits between blanks, 0 for anything else
   (as the dialog manager reads unsigned numbers), a number past 32 bits held at 0xFFFFFFFF */
DWORD FRM_FieldValue(LPCSTR text);

/* Top-left corner of a caption of cx x cy in a framed image of fw x fh */
void FRM_CaptionOrigin(WORD alignment, long fw, long fh, long cx, long cy, long *x, long *y);

#endif
