/* The buffered file. One file at a time: a codec opens, uses and closes it before anything
   else opens one. */
#include "buffile.h"
#include "fmtio.h"
#include <stdlib.h>

BUFSTATE BUF_State;

/* The whole file as the buffer (size 0 in read mode) stops at this size; the rest comes in
   by refills as usual. */
#define BUF_WHOLE_FILE_CAP (16u * 1024 * 1024)
#define BUF_DEFAULT_SIZE   32768u

DWORD BUF_FileSize(LPCSTR path)
{
  HANDLE h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                         OPEN_EXISTING, 0, NULL);
  if (h == INVALID_HANDLE_VALUE)
    return 0;
  LARGE_INTEGER len;
  DWORD size = 0;
  if (GetFileSizeEx(h, &len))
    size = len.QuadPart > 0xFFFFFFFFll ? 0xFFFFFFFFu : (DWORD)len.QuadPart;
  CloseHandle(h);
  return size;
}

/* Fills the whole buffer from the file; the bytes read */
static DWORD Fill(HANDLE h)
{
  DWORD got = 0;
  BUF_State.cursor = BUF_State.buffer;
  if (!ReadFile(h, BUF_State.buffer, BUF_State.size, &got, NULL))
    got = 0;
  BUF_State.count = got;
  return got;
}

HANDLE BUF_Open(LPCSTR path, int mode, DWORD size)
{
  BUF_State.mode = (DWORD)mode;
  if (size == 0) {
    if (mode == BUF_MODE_READ) {
      size = BUF_FileSize(path);
      if (size > BUF_WHOLE_FILE_CAP)
        size = BUF_WHOLE_FILE_CAP;
      if (size == 0)
        size = 1;
    } else {
      size = BUF_DEFAULT_SIZE;
    }
  }
  BUF_State.buffer = (BYTE *)malloc(size);
  if (!BUF_State.buffer)
    return NULL;
  BUF_State.size = size;
  BUF_State.cursor = BUF_State.buffer;
  BUF_State.count = 0;
  HANDLE h;
  if (mode == BUF_MODE_CREATE)
    h = FMT_CreateOutput(path, GENERIC_WRITE);   /* takes the name only when closed whole */
  else if (mode == BUF_MODE_READ)
    h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
  else
    h = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, NULL, OPEN_EXISTING, 0, NULL);
  if (h == INVALID_HANDLE_VALUE) {
    free(BUF_State.buffer);
    BUF_State.buffer = BUF_State.cursor = NULL;
    BUF_State.size = 0;
    return INVALID_HANDLE_VALUE;
  }
  if (mode == BUF_MODE_READ)
    Fill(h);
  return h;
}

int BUF_RefillByte(HANDLE h)
{
  if (BUF_State.count == 0 && Fill(h) == 0)
    return -1;
  BUF_State.count--;
  return *BUF_State.cursor++;
}

DWORD BUF_ReadBlockSlow(HANDLE h, void *dst, DWORD n)
{
  BYTE *d = (BYTE *)dst;
  DWORD have = BUF_State.count;
  memcpy(d, BUF_State.cursor, have);
  BUF_State.cursor += have;
  BUF_State.count = 0;
  DWORD missing = n - have, got = 0;
  if (!ReadFile(h, d + have, missing, &got, NULL) || got != missing)
    return 0;
  Fill(h);
  return n;
}

DWORD BUF_WriteBlockSlow(HANDLE h, const void *src, DWORD n)
{
  if (BUF_State.count > 0) {
    if (FMT_WriteBytes(h, BUF_State.buffer, BUF_State.count) != BUF_State.count)
      return 0;
  }
  BUF_State.cursor = BUF_State.buffer;
  BUF_State.count = 0;
  if (n > BUF_State.size) {
    /* a block larger than the whole buffer goes straight to the file */
    return FMT_WriteBytes(h, src, n) == n ? n : 0;
  }
  memcpy(BUF_State.buffer, src, n);
  BUF_State.cursor = BUF_State.buffer + n;
  BUF_State.count = n;
  return n;
}

/* Writes the pending bytes of a created file; FALSE when fewer were written */
static BOOL Flush(HANDLE h)
{
  BOOL ok = TRUE;
  if (BUF_State.mode == BUF_MODE_CREATE && BUF_State.count > 0)
    ok = FMT_WriteBytes(h, BUF_State.buffer, BUF_State.count) == BUF_State.count;
  BUF_State.cursor = BUF_State.buffer;
  BUF_State.count = 0;
  return ok;
}

LONG BUF_Seek(HANDLE h, LONG offset, int origin)
{
  if (BUF_State.mode == BUF_MODE_CREATE) {
    /* pending bytes belong before the new position */
    Flush(h);
    return (LONG)SetFilePointer(h, offset, NULL, (DWORD)origin);
  }
  if (origin == FILE_CURRENT)
    offset -= (LONG)BUF_State.count;
  LONG pos = (LONG)SetFilePointer(h, offset, NULL, (DWORD)origin);
  Fill(h);
  return pos;
}

LONG BUF_Tell(HANDLE h)
{
  LONG pos = (LONG)SetFilePointer(h, 0, NULL, FILE_CURRENT);
  if (BUF_State.mode == BUF_MODE_CREATE)
    return pos + (LONG)BUF_State.count;
  return pos - (LONG)BUF_State.count;
}

BOOL BUF_Release(HANDLE h)
{
  BOOL ok = Flush(h);
  free(BUF_State.buffer);
  BUF_State.buffer = BUF_State.cursor = NULL;
  BUF_State.count = BUF_State.size = 0;
  return ok;
}

BOOL BUF_Close(HANDLE h)
{
  BOOL created = BUF_State.mode == BUF_MODE_CREATE;
  BOOL ok = BUF_Release(h);
  if (created)
    return FMT_EndOutput(h, ok);
  CloseHandle(h);
  return ok;
}
