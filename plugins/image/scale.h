/* Scaling: the Scale group of settings and the rules by which the Scale dialog turns units
   into pixels and back, and the kernels that resize an image in low or high quality. */
#ifndef SCALE_H
#define SCALE_H

#include <windows.h>
#include "zrklib.h"

/* ---- the Scale group (section "Image"), module globals holding their defaults ---- */
extern BOOL bSclKeepAspect;        /* "KeepAspect", 1 */
extern WORD wSclMeasure;           /* "ScaleMeasure": 0 screen, 1 printer, 2 custom */
extern WORD wSclUnits;             /* "ScaleUnits": 0 pixels, 1 percent, 2 inches, 3 cm */
extern WORD wSclQuality;           /* "ScaleQuality": 0 low, 1 high */
extern int nSclCustomResX;         /* "CustomResX", 96 */
extern int nSclCustomResY;         /* "CustomResY", 96 */
extern DWORD dwSclCustomWidth;     /* "CustomWidth", 10000: the target in pixels */
extern DWORD dwSclCustomHeight;    /* "CustomHeight", 10000 */
extern WORD wSclPercentWidth;      /* "PercentWidth", 100 */
extern WORD wSclPercentHeight;     /* "PercentHeight", 100 */

/* The reference size: what 100 percent stands for and whose ratio "Maintain Aspect" keeps */
extern DWORD nRefWidth, nRefHeight;

#define SCL_MEASURE_SCREEN  0
#define SCL_MEASURE_PRINTER 1
#define SCL_MEASURE_CUSTOM  2
#define SCL_UNIT_PIXELS     0
#define SCL_UNIT_PERCENT    1
#define SCL_UNIT_INCHES     2
#define SCL_UNIT_CM         3

/* Stored values past their range are brought into it when loaded: measure, units and quality
   to their last value, a custom resolution to 1..65535. */
void SCL_ClampSettings(void);

/* ⌈a x b / c⌉ without wrapping; past 32 bits it gives 0xFFFFFFFF (c 0 gives 0xFFFFFFFF) */
DWORD SCL_CeilMulDiv(DWORD a, DWORD b, DWORD c);

/* The stored settings turned into a target for the current reference (for the host command
   that scales a newly opened window): percent units give ⌈ref x percent / 100⌉; with
   "KeepAspect" the larger target side governs and the other follows the reference's ratio,
   rounded up (a square target gives the image's longer side the box size). The results
   overwrite "CustomWidth" and "CustomHeight" in memory. */
void SCL_ComputeTarget(void);

/* The defaults dialog's starting point: a target side of 0 becomes 1; with percent units the
   reference is at least 10000 a side and the target its percentages. The reference and target
   come back in *refW .. *tgtH. */
void SCL_PrepareDefaults(DWORD *refW, DWORD *refH, DWORD *tgtW, DWORD *tgtH);

/* The resolution of the measure in pixels per inch: the screen's, 300 for the printer, or the
   custom one used as a 16-bit number (0 taken as 1) */
void SCL_Resolution(WORD measure, int screenX, int screenY, int *rx, int *ry);

/* A width or height field shown in the unit: pixels as a whole number, percent of the
   reference truncated, inches and centimetres at the resolution as "%4.03f" */
void SCL_FieldText(DWORD target, DWORD ref, WORD units, int res, char *buf, size_t size);
/* A field's text read as a target in pixels: its leading number (0 when none or negative)
   as pixels, ⌈ref x n / 100⌉ for percent, inches x res or cm x res / 2.54 truncated. Past
   32 bits the target holds at 0xFFFFFFFF, which SCL_CheckTarget refuses. */
DWORD SCL_FieldPixels(LPCSTR text, WORD units, DWORD ref, int res);
/* The percentage a target shows: target x 100 / ref truncated, at most 65535 */
WORD SCL_PercentOf(DWORD target, DWORD ref);

/* A target size checked before anything is allocated: */
#define SCL_TARGET_OK       0
#define SCL_TARGET_ZERO     1   /* a side of 0: refused */
#define SCL_TARGET_TOOLARGE 2   /* a side past SCL_MAXSIDE, or an image past what a DIB holds */
#define SCL_MAXSIDE 65535
int SCL_CheckTarget(DWORD width, DWORD height, WORD bits);
/* The defaults dialog's target in percent units, as the percentages it stands for: those are
   ratios applied to each picture later, so only their own range (1 to 65535) is checked. A
   side of 0, or one below 1 percent of its reference, gives SCL_TARGET_ZERO; a percentage
   past 65535 SCL_TARGET_TOOLARGE. */
int SCL_CheckPercentages(DWORD width, DWORD height, DWORD refWidth, DWORD refHeight);
/* Depth of the result: the source's in low quality (24 for a 16-bit source, which is widened
   first); in high quality 8 in grey mode, 32 for a 32-bit source, else 24 */
WORD SCL_OutputBits(WORD quality, WORD sourceBits, BOOL grey);

/* ---- kernels ----
   Each makes a new image of the target size from the source, or 0 after its message (2561
   without memory, 2563 for a size that cannot be made). grey: grey mode, for sources of 1, 4
   or 8 bits whose window is not in colour; the result is then 8-bit with a grey table. */
HDIB SCL_ShrinkWidth(HDIB dib, DWORD width, DWORD height, BOOL grey);
HDIB SCL_StretchWidth(HDIB dib, DWORD width, DWORD height, BOOL grey);
HDIB SCL_ScaleHeight(HDIB dib, DWORD width, DWORD height, BOOL grey);
HDIB SCL_ScaleBoth(HDIB dib, DWORD width, DWORD height, BOOL grey);

/* The image resized in the quality (0 nearest, 1 filtered) by the kernel its sides call for.
   0 without a message when the size does not change or a side is 0; 0 after a message when
   the size is too large (2563) or memory runs out (2560 low, 2561 high). A 16-bit source is
   widened to 24 bits first; grey mode applies to sources of 1, 4 and 8 bits only. */
HDIB SCL_ScaleDIB(HDIB dib, DWORD width, DWORD height, WORD quality, BOOL grey);

#endif
