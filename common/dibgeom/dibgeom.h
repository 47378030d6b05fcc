/* Packed DIB geometry, written once for the library, the program and the plug-ins: the size of
   a row, the size of the colour table and the count of its entries (one rule for both), the
   colour counts a depth allows, and the one checked view of an image block.

   A packed DIB is a BITMAPINFOHEADER (40 bytes or more), its colour table right after the
   header, then the rows bottom-up, each padded to 4 bytes. The table holds biClrUsed entries
   when that is non-zero, else 2^bits below 16 bits, else none; never more than 256, so that a
   header can never claim a table larger than any depth can use. A 12-byte core header has
   3-byte entries. */
#ifndef DIBGEOM_H
#define DIBGEOM_H
#include <windows.h>
#include <stddef.h>

#ifndef HDIB_DEFINED
#define HDIB_DEFINED
typedef HGLOBAL HDIB;
#endif

/* The most colour-table entries any image has */
#define ZRK_DIB_MAXCOLORS 256
/* Largest block an image may take: every size fits biSizeImage and a 32-bit SIZE_T. */
#define ZRK_DIB_MAXBYTES 0x7FFFFFF0ull

/* Depths as a set */
#define ZRK_D1   0x01
#define ZRK_D4   0x02
#define ZRK_D8   0x04
#define ZRK_D16  0x08
#define ZRK_D24  0x10
#define ZRK_D32  0x20
#define ZRK_DPAL (ZRK_D1 | ZRK_D4 | ZRK_D8)
#define ZRK_DALL (ZRK_DPAL | ZRK_D16 | ZRK_D24 | ZRK_D32)

/* Depth flag of a bit count, 0 for one that is no image depth */
DWORD ZRK_DibDepthFlag(int bits);

/* Padded bytes of one row of `width` pixels of `bits` each, in 64 bits */
unsigned long long ZRK_DibRowBytes(long long width, int bits);

/* A 40-byte header of one plane, BI_RGB, resolutions 0: biSizeImage = rowBytes x height (32
   bits), biClrUsed = biClrImportant = colours */
void ZRK_DibInitHeader(BITMAPINFOHEADER *bi, int width, int height, int bits, DWORD rowBytes,
                       int colours);

/* One 5-5-5 row (low byte first, top bit ignored) widened to blue, green, red bytes: each
   5-bit value times 8 */
void ZRK_DibRow16To24(const BYTE *src, int width, BYTE *dst);

/* Colour-table entries the header declares, by the rule above (0..256) */
int ZRK_DibColorEntries(const void *header);
/* Bytes of that table: entries x 4, or x 3 after a core header */
DWORD ZRK_DibTableBytes(const void *header);
/* TRUE when a file may declare `count` colours for an image of `bits`: at most 256, and at
   most 2^bits for depths up to 8. Every reader refuses other counts as damaged. */
BOOL ZRK_DibColorCountFits(int bits, unsigned long long count);

/* A checked view of a packed DIB: a header of at least 40 bytes, BI_RGB, a positive width
   and height, one of the depths asked for, a colour count within 256, a biSizeImage of 0 or
   one whose row step (biSizeImage / biHeight) is the padded row size, and a block that holds
   header, table and every row. Rows are `stride` bytes apart (the padded row size); `bits` is
   the bottom row. */
struct ZRKDIBVIEW {
  HDIB h;               /* the locked handle (NULL for a view of plain memory) */
  LPBITMAPINFOHEADER bi;
  RGBQUAD *colors;      /* the table as stored */
  int ncolors;          /* its entries */
  BYTE *bits;
  int width, height, bpp;
  size_t stride;
};

/* Locks `h` and checks it against its block's size. FALSE, with nothing left locked and the
   view cleared, when it is not one of `depths` or not a sound image. */
BOOL ZRK_DibView(HDIB h, DWORD depths, ZRKDIBVIEW *v);
/* The same check over `size` bytes of plain memory (nothing is locked) */
BOOL ZRK_DibViewMemory(const void *block, size_t size, DWORD depths, ZRKDIBVIEW *v);
/* Unlocks a view's handle (a cleared or failed view is let be) and clears the view */
void ZRK_DibEndView(ZRKDIBVIEW *v);

/* Row y counted from the bottom (the first row in memory) */
inline BYTE *ZRK_DibRow(const ZRKDIBVIEW *v, int y)
{
  return v->bits + (size_t)y * v->stride;
}
/* Row `top` counted from the image's top row (the last in memory) */
inline BYTE *ZRK_DibRowFromTop(const ZRKDIBVIEW *v, int top)
{
  return v->bits + (size_t)(v->height - 1 - top) * v->stride;
}
/* Table entry i; black past the end of the table */
inline RGBQUAD ZRK_DibColor(const ZRKDIBVIEW *v, unsigned i)
{
  RGBQUAD black = {0, 0, 0, 0};
  return i < (unsigned)v->ncolors ? v->colors[i] : black;
}

#endif
