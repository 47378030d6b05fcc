/* The buffered file: one file at a time, read or written through one shared buffer so that
   codecs can take single bytes and short blocks without a system call each time. */
#ifndef BUFFILE_H
#define BUFFILE_H

#include <windows.h>
#include <string.h>

#define BUF_MODE_READ   0
#define BUF_MODE_CREATE 1

/* The state codecs work on. Reading: cursor = next unread byte, count = unread bytes from the
   cursor on. Writing: cursor = where the next pending byte goes, count = pending bytes from
   the buffer start. */
struct BUFSTATE {
  BYTE *buffer;
  BYTE *cursor;
  DWORD count;
  DWORD size;
  DWORD mode;
};
extern BUFSTATE BUF_State;

DWORD  BUF_FileSize(LPCSTR path);
/* The file handle; INVALID_HANDLE_VALUE (-1) when the file cannot be opened or created; NULL
   (0) when the buffer cannot be allocated. Callers treat both as failure. */
HANDLE BUF_Open(LPCSTR path, int mode, DWORD size);
LONG   BUF_Seek(HANDLE h, LONG offset, int origin);
LONG   BUF_Tell(HANDLE h);
/* FALSE when a created file's pending bytes were not all written; a created file takes its
   name here when they were, and is removed when they were not */
BOOL   BUF_Close(HANDLE h);
/* Writes a created file's pending bytes and lets the buffer go, leaving the file open for
   its writer to end (FMT_EndOutput); FALSE when they were not all written */
BOOL   BUF_Release(HANDLE h);

/* Slow paths of the operations below */
int    BUF_RefillByte(HANDLE h);
DWORD  BUF_ReadBlockSlow(HANDLE h, void *dst, DWORD n);
DWORD  BUF_WriteBlockSlow(HANDLE h, const void *src, DWORD n);

/* The next byte, or -1 at the end of the file */
inline int BUF_ReadByte(HANDLE h)
{
  if (BUF_State.count > 0) {
    BUF_State.count--;
    return *BUF_State.cursor++;
  }
  return BUF_RefillByte(h);
}

/* n when n bytes were delivered, else 0 */
inline DWORD BUF_ReadBlock(HANDLE h, void *dst, DWORD n)
{
  if (n <= BUF_State.count) {
    memcpy(dst, BUF_State.cursor, n);
    BUF_State.cursor += n;
    BUF_State.count -= n;
    return n;
  }
  return BUF_ReadBlockSlow(h, dst, n);
}

/* n when the bytes were taken, else 0 */
inline DWORD BUF_WriteBlock(HANDLE h, const void *src, DWORD n)
{
  if (n <= BUF_State.size - BUF_State.count) {
    memcpy(BUF_State.cursor, src, n);
    BUF_State.cursor += n;
    BUF_State.count += n;
    return n;
  }
  return BUF_WriteBlockSlow(h, src, n);
}

#endif
