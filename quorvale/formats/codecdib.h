/* What the raster codecs share around their cores: a new image that a reader fills row by
   row, a checked view of an image that a writer reads, the whole-file read that feeds a
   reader's cursor, and the output file of a writer that is removed when a write fails. */
#ifndef CODECDIB_H
#define CODECDIB_H

#define IDS_FMT_CANTWRITEHEADER 8216

#ifndef RC_INVOKED
#include <windows.h>
#include "zrklib.h"
#include "fmtio.h"

/* A new packed DIB, locked while the reader fills it. Rows are addressed from the top. */
struct CDBIMAGE {
  HDIB h;
  BYTE *block;
  RGBQUAD *table;       /* `colours` entries; NULL for 24 bits */
  BYTE *bits;
  size_t stride;
  int width, height, bitCount, colours;
};

/* Builds the header with FMT_InitDibHeader (which publishes it as load information), then
   allocates the zeroed moveable block and locks it. FALSE, with nothing allocated, when the
   pixel area passes the cap or the block cannot be had; the caller reports. */
BOOL CDB_Create(CDBIMAGE *img, int width, int height, int bits, int colours);
/* Row `top` counted from the image's top row (the DIB's last) */
inline BYTE *CDB_Row(const CDBIMAGE *img, int top)
{
  return img->bits + (size_t)(img->height - 1 - top) * img->stride;
}
/* Unlocks and hands the image over */
HDIB CDB_Finish(CDBIMAGE *img);
/* Unlocks and frees a failed image */
void CDB_Discard(CDBIMAGE *img);

/* A writer's view of an image: locked, and checked to hold the header, colour table and
   rows it declares. */
struct CDBVIEW {
  HDIB h;
  const BITMAPINFOHEADER *bi;
  const RGBQUAD *table;
  int colours;          /* entries in the table */
  const BYTE *bits;
  size_t stride;
  int width, height, bitCount;
};
/* FALSE (nothing left locked) when the block is not a whole bottom-up BI_RGB image. */
BOOL CDB_View(HDIB h, CDBVIEW *v);
void CDB_EndView(CDBVIEW *v);
inline const BYTE *CDB_ViewRow(const CDBVIEW *v, int top)
{
  return v->bits + (size_t)(v->height - 1 - top) * v->stride;
}
/* Table entry i, black past the end of the table */
inline RGBQUAD CDB_Colour(const CDBVIEW *v, unsigned i)
{
  RGBQUAD black = {0, 0, 0, 0};
  return i < (unsigned)v->colours ? v->table[i] : black;
}

/* A reader's input: the whole file, mapped read-only (or read into memory where it cannot
   be mapped), kept unchanged by others while it is open. */
struct CDBINPUT {
  const BYTE *data;
  size_t size;
  HANDLE file, map;
  BYTE *copy;
};
/* FALSE when the file cannot be opened (no message, as every reader does) or cannot be
   read or held (the type's message is shown). */
BOOL CDB_OpenInput(LPCSTR file, int typeIndex, CDBINPUT *in);
void CDB_CloseInput(CDBINPUT *in);

/* Creates a writer's output file; INVALID_HANDLE_VALUE after message 8215. */
HANDLE CDB_CreateOutput(LPCSTR file);
/* A failed write: closes and removes the partly written file, shows `id` (none when 0) as a
   batch-aware error, and gives FALSE. */
BOOL CDB_FailOutput(HANDLE h, LPCSTR file, WORD id);
/* Writes all n bytes through the writers' one write path */
inline BOOL CDB_Write(HANDLE h, const void *p, DWORD n)
{
  return FMT_WriteBytes(h, p, n) == n;
}
/* Moves the output file's position (for fields patched in after the data) */
BOOL CDB_SeekOutput(HANDLE h, unsigned long long pos);

/* Progress over `total` stages kept within the gauge's 16 bits */
void CDB_ProgressRange(unsigned long total);
void CDB_Progress(unsigned long stage, unsigned long total);

#endif /* RC_INVOKED */
#endif
