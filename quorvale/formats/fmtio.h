/* What every codec stands on: a bounded input cursor over a file's bytes, the read-only view
   of the whole file that feeds it, and the one write path of the writers. */
#ifndef FMTIO_H
#define FMTIO_H

#include <windows.h>
#include <string.h>

/* The largest pixel area a reader builds, and the largest file it takes into memory. A file
   that asks for more is refused before anything is allocated. */
#define FMT_MAX_IMAGE_BYTES 0x40000000ull
#define FMT_MAX_FILE_BYTES  (FMT_MAX_IMAGE_BYTES + 0x100000ull)

/* A cursor that can never pass the end of its data. */
struct FMTCURSOR {
  const BYTE *data;
  size_t size;
  size_t pos;
};

inline void FMT_CurInit(FMTCURSOR *c, const void *data, size_t size)
{
  c->data = (const BYTE *)data;
  c->size = size;
  c->pos = 0;
}

inline size_t FMT_CurLeft(const FMTCURSOR *c)
{
  return c->size - c->pos;
}

/* Copies up to n bytes, as a file read would; the number copied */
inline size_t FMT_CurRead(FMTCURSOR *c, void *dst, size_t n)
{
  size_t left = c->size - c->pos;
  if (n > left)
    n = left;
  memcpy(dst, c->data + c->pos, n);
  c->pos += n;
  return n;
}

/* Moves to an absolute position; FALSE (cursor unchanged) beyond the end */
inline BOOL FMT_CurSeek(FMTCURSOR *c, unsigned long long pos)
{
  if (pos > c->size)
    return FALSE;
  c->pos = (size_t)pos;
  return TRUE;
}

inline WORD FMT_LE16(const BYTE *p) { return (WORD)(p[0] | (p[1] << 8)); }
inline DWORD FMT_LE32(const BYTE *p)
{
  return (DWORD)p[0] | ((DWORD)p[1] << 8) | ((DWORD)p[2] << 16) | ((DWORD)p[3] << 24);
}

/* Results of FMT_OpenView and FMT_ReadWholeFile */
#define FMT_READ_OK      0
#define FMT_READ_NOFILE  1   /* cannot be opened */
#define FMT_READ_TOOBIG  2   /* larger than the cap */
#define FMT_READ_NOMEM   3   /* no room to map it */
#define FMT_READ_ERROR   4

/* A whole file seen read-only in memory, for a cursor to run over */
struct FMTFILEVIEW {
  HANDLE file;
  HANDLE mapping;
  const BYTE *data;
  size_t size;
};

/* Opens the file and maps all of it (no copy is made; an empty file gives no bytes). */
int  FMT_OpenView(LPCSTR path, unsigned long long cap, FMTFILEVIEW *view);
void FMT_CloseView(FMTFILEVIEW *view);
/* Reads the whole file in one block read into a new heap block (free with free()). */
int  FMT_ReadWholeFile(LPCSTR path, unsigned long long cap, BYTE **data, size_t *size);

/* Writes through here; the number of bytes written. */
DWORD FMT_WriteBytes(HANDLE h, const void *p, DWORD n);
/* Test seam: after `limit` bytes in all, every write comes up short (as on a full disk).
   ~0ull turns it off. */
void FMT_SetWriteLimit(unsigned long long limit);

/* A writer's output file: a new file beside `file` that takes its place only when the writer
   ends it whole, so that the file named is at every moment its old bytes or its complete new
   ones (replace.h). INVALID_HANDLE_VALUE when it cannot be made (the reason in
   GetLastError); a handful may be open at once. */
HANDLE FMT_CreateOutput(LPCSTR file, DWORD access);
/* Ends the output: `keep` switches it in (FALSE when that fails: the target is as it was);
   otherwise, and on that failure, the new file is removed. */
BOOL FMT_EndOutput(HANDLE h, BOOL keep);

#endif
