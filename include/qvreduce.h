/* The block with which the host drives a median-cut reduction in stages through the frame's
   host-service messages QVM_ReduceBegin .. QVM_ReduceEnd (lpData of the message block). The
   host owns it and every buffer it points to. */
#ifndef QVREDUCE_H
#define QVREDUCE_H

#include <windows.h>
#include <stddef.h>

#define QVM_ReduceBegin      0x167C
#define QVM_ReduceHistogram  0x167D
#define QVM_ReducePalette    0x167E
#define QVM_ReduceMap        0x167F
#define QVM_ReduceEnd        0x1680

typedef struct tagREDUCEPARAMS {
  HGLOBAL hSrcDib;        /* source image: read by a dithered map */
  HGLOBAL hDstDib;        /* destination image with its depth and colour table in place */
  LPBYTE lpSrcBits;       /* first byte of the source rows */
  LPBYTE lpDstBits;       /* first byte of the destination rows */
  RGBQUAD *lpSrcColors;   /* source colour table (8-bit sources) */
  RGBQUAD *lpDstColors;   /* colour table the palette stage fills */
  DWORD nSrcBitCount;     /* 8, 24 or 32 */
  DWORD nDstBitCount;     /* 4 or 8 */
  DWORD nWidth;
  DWORD nHeight;
  DWORD nColors;          /* 1 to 256, at most 16 for a 4-bit destination */
  DWORD bDither;          /* non-zero: the map stage dithers */
} REDUCEPARAMS;

#ifndef _WIN64
static_assert(sizeof(REDUCEPARAMS) == 48, "REDUCEPARAMS is 48 bytes");
static_assert(offsetof(REDUCEPARAMS, hSrcDib) == 0x00, "hSrcDib");
static_assert(offsetof(REDUCEPARAMS, hDstDib) == 0x04, "hDstDib");
static_assert(offsetof(REDUCEPARAMS, lpSrcBits) == 0x08, "lpSrcBits");
static_assert(offsetof(REDUCEPARAMS, lpDstBits) == 0x0C, "lpDstBits");
static_assert(offsetof(REDUCEPARAMS, lpSrcColors) == 0x10, "lpSrcColors");
static_assert(offsetof(REDUCEPARAMS, lpDstColors) == 0x14, "lpDstColors");
static_assert(offsetof(REDUCEPARAMS, nSrcBitCount) == 0x18, "nSrcBitCount");
static_assert(offsetof(REDUCEPARAMS, nDstBitCount) == 0x1C, "nDstBitCount");
static_assert(offsetof(REDUCEPARAMS, nWidth) == 0x20, "nWidth");
static_assert(offsetof(REDUCEPARAMS, nHeight) == 0x24, "nHeight");
static_assert(offsetof(REDUCEPARAMS, nColors) == 0x28, "nColors");
static_assert(offsetof(REDUCEPARAMS, bDither) == 0x2C, "bDither");
#endif

#endif
