/* What the colour engines share: the progress display they drive, the allocator they take
   their working blocks from, the clamp table and the luminance of a pixel. */
#ifndef CLRCORE_H
#define CLRCORE_H

#ifndef RC_INVOKED
#include <windows.h>
#include "zrklib.h"
#include "qvglobals.h"
#include "dibgeom.h"

/* The progress display of the colour engines. The program installs its thermometer at
   start-up; until then, and in tests that install none, the engines run without one. */
typedef struct tagCLRPROGRESS {
  void (*open)(HWND owner, const char *text);
  void (*setRange)(WORD minimum, WORD maximum);
  void (*setPos)(WORD position);
  void (*setText)(const char *text);
  void (*close)(void);
} CLRPROGRESS;

/* NULL switches the display off; the table must outlive its use. */
void CLR_SetProgress(const CLRPROGRESS *progress);
void CLR_ProgressOpen(const char *text);
void CLR_ProgressRange(WORD minimum, WORD maximum);
void CLR_ProgressPos(WORD position);
void CLR_ProgressText(const char *text);
void CLR_ProgressClose(void);

/* Every working block of the colour engines comes from here. Tests make the n-th following
   allocation fail (1 = the next one; 0 = never) to walk the failure paths. */
HGLOBAL CLR_Alloc(UINT flags, SIZE_T bytes);
void CLR_FailAllocation(int nth);

/* Clamp table: entry v + 256 (v from -256 to 511) holds v cut to 0..255. The engines index
   it through CLR_CLAMP with the table's middle. */
#define CLR_CLAMP_SIZE 768
void CLR_BuildClampTable(BYTE table[CLR_CLAMP_SIZE]);

/* Luminance 0..255 of a pixel from the start-up tables (their middle is entry 256). */
static inline int CLR_Luminance(int red, int green, int blue)
{
  return LumRed[256 + red] + LumGreen[256 + green] + LumBlue[256 + blue];
}

/* Images are read through the geometry's checked view (ZRKDIBVIEW, dibgeom.h): images and
   their sizes can come from the host, so nothing is read before that check. */

/* Copies at most 256 entries of a colour table into a 256-entry table and zeroes the rest,
   so that any pixel value of a palette depth finds an entry. */
void CLR_CopyColors(RGBQUAD out[256], const RGBQUAD *colors, int count);

/* Fills a new image's 40-byte header (ZRK_DibInitHeader: one plane, BI_RGB, biSizeImage =
   row bytes x height, biClrUsed = biClrImportant = colours) and hands it to the header post. */
void CLR_InitDibHeader(BITMAPINFOHEADER *bi, int width, int height, int bits, DWORD rowBytes, int colours);

/* Where each new image's header is posted: the program hands over the load information's
   poster at start-up, so a reduction shows its image's size there as a reader does. The
   engines never include a codec's header; until then, and in tests that install none,
   nothing is posted. */
typedef void (*CLRHEADERPOST)(const BITMAPINFOHEADER *bi);
void CLR_SetHeaderPost(CLRHEADERPOST post);

/* Bytes of a new packed DIB (40-byte header, `colours` entries, rows), or 0 when it would not
   fit in a global block of this target. */
SIZE_T CLR_DibBytes(int width, int height, int bits, int colours);

/* Loads string `id` of the program into `buf` ("" when missing). */
void CLR_LoadText(WORD id, char *buf, int size);

#endif /* RC_INVOKED */

/* Strings of the colour engines */
#define IDS_CLR_FLAT            1300
#define IDS_CLR_FLAT_DITHER     1301
#define IDS_CLR_FINISHED        1302
#define IDS_CLR_MEDIAN          1303
#define IDS_CLR_MEDIAN_DITHER   1304
#define IDS_CLR_NOMEM_GRAY      8199
#define IDS_CLR_NOMEM_OP        8204
#define IDS_CLR_NOMEM_REDUCE    8207

#endif
