/* Whole-file reads for the codecs' cursors, and the writers' one write path. */
#include "fmtio.h"
#include <stdlib.h>

static unsigned long long s_writeLimit = ~0ull;
static unsigned long long s_written;

int FMT_ReadWholeFile(LPCSTR path, unsigned long long cap, BYTE **data, size_t *size)
{
  *data = NULL;
  *size = 0;
  HANDLE h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING,
                         FILE_FLAG_SEQUENTIAL_SCAN, NULL);
  if (h == INVALID_HANDLE_VALUE)
    return FMT_READ_NOFILE;
  LARGE_INTEGER len;
  if (!GetFileSizeEx(h, &len) || len.QuadPart < 0) {
    CloseHandle(h);
    return FMT_READ_ERROR;
  }
  if ((unsigned long long)len.QuadPart > cap || (unsigned long long)len.QuadPart > (size_t)-1 / 2) {
    CloseHandle(h);
    return FMT_READ_TOOBIG;
  }
  size_t n = (size_t)len.QuadPart;
  /* one spare byte so that an empty file still gets a block */
  BYTE *p = (BYTE *)malloc(n + 1);
  if (!p) {
    CloseHandle(h);
    return FMT_READ_NOMEM;
  }
  size_t got = 0;
  while (got < n) {
    DWORD chunk = (DWORD)((n - got) > 0x40000000u ? 0x40000000u : (n - got));
    DWORD r = 0;
    if (!ReadFile(h, p + got, chunk, &r, NULL)) {
      free(p);
      CloseHandle(h);
      return FMT_READ_ERROR;
    }
    if (r == 0)
      break;   /* the file shrank while we read it: take what is there */
    got += r;
  }
  CloseHandle(h);
  *data = p;
  *size = got;
  return FMT_READ_OK;
}

DWORD FMT_WriteBytes(HANDLE h, const void *p, DWORD n)
{
  DWORD allowed = n;
  if (s_writeLimit != ~0ull) {
    unsigned long long room = s_written < s_writeLimit ? s_writeLimit - s_written : 0;
    if (room < n)
      allowed = (DWORD)room;
  }
  DWORD done = 0;
  if (allowed > 0 && !WriteFile(h, p, allowed, &done, NULL))
    done = 0;
  s_written += done;
  return done;
}

void FMT_SetWriteLimit(unsigned long long limit)
{
  s_writeLimit = limit;
  s_written = 0;
}

void FMT_DeleteFile(LPCSTR path)
{
  DeleteFileA(path);
}
