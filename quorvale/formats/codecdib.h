/* What the raster codecs share around their cores: a new image that a reader fills row by
   row, a checked view of an image that a writer reads, the whole-file read that feeds a
   reader's cursor, and the output of a writer, which replaces its file only when it is whole. */
#ifndef CODECDIB_H
#define CODECDIB_H

#define IDS_FMT_CANTWRITEHEADER 8216

#ifndef RC_INVOKED
#include <windows.h>
#include "zrklib.h"
#include "fmtio.h"
#include "dibgeom.h"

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
/* A failed read: discards the image, shows the type's message `id` (none when 0) and gives
   FALSE. */
BOOL CDB_Fail(CDBIMAGE *img, WORD id, int typeIndex);

/* A writer reads its image through the geometry's checked view (ZRKDIBVIEW, dibgeom.h).
   CDB_ViewToSave takes the view for a writer that takes the depths of `depthMask` (bit n for
   n bits) and sides of at most `maxSide` pixels (0: any); other images, and blocks that do not
   hold what they declare, are refused with the type's "Unsupported" message. */
BOOL CDB_ViewToSave(HDIB h, int typeIndex, unsigned long long depthMask, long maxSide, ZRKDIBVIEW *v);
#define CDB_DEPTH(n) (1ull << (n))

/* Shows a codec's message: one of the per-type texts names the type, any other is shown
   as it is. */
void CDB_Report(WORD id, int typeIndex);

/* The file glue of a reader: maps the whole file read-only and runs the reader's core over
   it. A file that cannot be opened fails without a message, as every reader does; one too
   large to hold shows `noMemId`, one that cannot be read `errorId` (through CDB_Report). */
typedef BOOL (*CDBCOREPROC)(FMTCURSOR *in, HDIB *out);
BOOL CDB_LoadFileWith(LPCSTR file, int typeIndex, CDBCOREPROC core, HDIB *out, WORD noMemId,
                      WORD errorId);
/* The same with the per-type "no memory" and "unknown error" texts */
BOOL CDB_LoadFile(LPCSTR file, int typeIndex, CDBCOREPROC core, HDIB *out);

/* Creates a writer's output (FMT_CreateOutput: a new file that takes `file`'s place only when
   it is whole); INVALID_HANDLE_VALUE after message 8215. */
HANDLE CDB_CreateOutput(LPCSTR file);
/* The same, open for reading back too (for a writer that rereads what it wrote) */
HANDLE CDB_CreateReadWriteOutput(LPCSTR file);
/* Ends a writer's output: a complete file (`ok`) is switched in under its name; when a write
   failed (`ok` FALSE) or the file could not be put in place, the new file is removed, the
   file of that name stays as it was, and `id` (none when 0) is shown as a batch-aware error.
   TRUE when the file is in place. */
BOOL CDB_EndOutput(HANDLE h, LPCSTR file, BOOL ok, WORD id);
/* CDB_CreateOutput followed by the write of the file's first `n` bytes; when that write
   fails, the new file is removed after message 8216 and INVALID_HANDLE_VALUE given too. */
HANDLE CDB_StartOutput(LPCSTR file, const void *head, DWORD n);
/* A failed write: CDB_EndOutput with nothing written well (a missing handle is let be);
   gives FALSE. */
BOOL CDB_FailOutput(HANDLE h, LPCSTR file, WORD id);
/* Writes all n bytes through the writers' one write path */
inline BOOL CDB_Write(HANDLE h, const void *p, DWORD n)
{
  return FMT_WriteBytes(h, p, n) == n;
}

/* The same for a writer that goes through the buffered file: creates its output (buffer of
   CDB_BUFOUTPUT bytes; INVALID_HANDLE_VALUE after message 8215), and ends it, flushing what
   is pending, with CDB_EndOutput's rules. */
#define CDB_BUFOUTPUT 16384
HANDLE CDB_CreateBufOutput(LPCSTR file);
BOOL CDB_EndBufOutput(HANDLE h, LPCSTR file, BOOL ok, WORD id);

/* Moves the output file's position (for fields patched in after the data) */
BOOL CDB_SeekOutput(HANDLE h, unsigned long long pos);

/* Progress over `total` stages kept within the gauge's 16 bits */
void CDB_ProgressRange(unsigned long total);
void CDB_Progress(unsigned long stage, unsigned long total);

#endif /* RC_INVOKED */
#endif
