/* The median-cut engine: an optimised palette of at most 256 colours for an 8-, 24- or 32-bit
   image, in one call or in the host's five stages. One set of tables for the whole program:
   one reduction at a time. */
#ifndef MEDCUT_H
#define MEDCUT_H

#include <windows.h>
#include "zrklib.h"
#include "qvreduce.h"

/* 15-bit colour key: 5 bits of red, green and blue */
#define MCT_KEY(r, g, b) ((((DWORD)(r) >> 3) << 10) | (((DWORD)(g) >> 3) << 5) | ((DWORD)(b) >> 3))

void MCT_SetDither(int flag);
void MCT_ShowProgress(int flag);
int  MCT_GetProgress(void);

/* 1 with *out = a new 4-bit (up to 16 colours) or 8-bit image; 0 after the engine's message,
   or at once for a colour count outside 1..256 or a source other than 8, 24 or 32 bits. */
BOOL MCT_MedianCutDIB(HDIB source, HDIB *out, int colours);

/* The whole reduction over plain rows (the dither flag leaves the pixels alone). */
BOOL MCT_Reduce(const BYTE *srcBits, BYTE *dstBits, const RGBQUAD *srcColors, RGBQUAD *dstColors,
                int srcBitCount, int dstBitCount, int width, int height, int colours);

/* The stages. Each stage after the first works only on tables that exist: once a stage has
   failed and released them, the later stages fail too. */
BOOL MCT_AllocTables(void);
BOOL MCT_Histogram(const BYTE *srcBits, const RGBQUAD *srcColors, int width, int height, int srcBitCount);
BOOL MCT_BuildPalette(RGBQUAD *palette, int colours);
BOOL MCT_MapPixels(const BYTE *srcBits, BYTE *dstBits, int width, int height, int srcBitCount,
                   int dstBitCount, const RGBQUAD *srcColors);
void MCT_FreeTables(void);
/* Whether the tables exist (between MCT_AllocTables and MCT_FreeTables or a failed stage) */
BOOL MCT_TablesExist(void);

/* The frame's handling of one staged message over the host's block; the message's result. */
LRESULT MCT_HostStage(UINT message, REDUCEPARAMS *params);

#endif
