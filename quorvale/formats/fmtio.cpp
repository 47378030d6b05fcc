/* Read-only views of whole files for the codecs' cursors, and the writers' one write path. */
#include "fmtio.h"
#include "replace.h"
#include <stdlib.h>

// Gives readers whole files as read-only mappings, or as heap copies made from such a mapping, and
// gives writers their outputs. A writer takes a handle from FMT_CreateOutput, sends its bytes
// through FMT_WriteBytes and finishes with FMT_EndOutput, which finds the slot again by that
// handle. The write limit and its count are shared by all outputs.
static unsigned long long s_writeLimit = ~0ull;
static unsigned long long s_written;

int FMT_OpenView(LPCSTR path, unsigned long long cap, FMTFILEVIEW *view)
{
  // Gives an empty file a valid pointer, so a copy of zero bytes never starts from NULL.
  static const BYTE empty[1] = {0};
  view->file = view->mapping = NULL;
  view->data = empty;
  view->size = 0;
  HANDLE h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING,
                         FILE_FLAG_SEQUENTIAL_SCAN, NULL);
  if (h == INVALID_HANDLE_VALUE)
    return FMT_READ_NOFILE;
  LARGE_INTEGER len;
  if (!GetFileSizeEx(h, &len) || len.QuadPart < 0) {
    CloseHandle(h);
    return FMT_READ_ERROR;
  }
  // The second bound also keeps size + 1 in FMT_ReadWholeFile from wrapping.
  if ((unsigned long long)len.QuadPart > cap || (unsigned long long)len.QuadPart > (size_t)-1 / 2) {
    CloseHandle(h);
    return FMT_READ_TOOBIG;
  }
  view->file = h;
  if (len.QuadPart == 0)
    return FMT_READ_OK;   /* nothing to map */
  view->mapping = CreateFileMappingA(h, NULL, PAGE_READONLY, 0, 0, NULL);
  const BYTE *p = view->mapping ? (const BYTE *)MapViewOfFile(view->mapping, FILE_MAP_READ, 0, 0, 0) : NULL;
  if (!p) {
    // The size is still 0 here, so only handles are closed and the static byte is not unmapped.
    FMT_CloseView(view);
    return FMT_READ_NOMEM;
  }
  view->data = p;
  view->size = (size_t)len.QuadPart;
  return FMT_READ_OK;
}

void FMT_CloseView(FMTFILEVIEW *view)
{
  if (view->mapping) {
    if (view->size)
      UnmapViewOfFile(view->data);
    CloseHandle(view->mapping);
  }
  if (view->file)
    CloseHandle(view->file);
  view->file = view->mapping = NULL;
  view->data = NULL;
  view->size = 0;
}

int FMT_ReadWholeFile(LPCSTR path, unsigned long long cap, BYTE **data, size_t *size)
{
  *data = NULL;
  *size = 0;
  FMTFILEVIEW view;
  int r = FMT_OpenView(path, cap, &view);
  if (r != FMT_READ_OK)
    return r;
  /* one spare byte so that an empty file still gets a block */
  BYTE *p = (BYTE *)malloc(view.size + 1);
  if (!p) {
    FMT_CloseView(&view);
    return FMT_READ_NOMEM;
  }
  memcpy(p, view.data, view.size);
  *data = p;
  *size = view.size;
  FMT_CloseView(&view);
  return FMT_READ_OK;
}

DWORD FMT_WriteBytes(HANDLE h, const void *p, DWORD n)
{
  DWORD allowed = n;
  if (s_writeLimit != ~0ull) {
    // With a limit of 10 and 8 bytes written, a write of 5 has room for 2 and returns 2.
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
  // The limit counts from this call, not from earlier writes.
  s_written = 0;
}

/* the outputs open now; a save that pumps messages may see another begin before it ends */
#define FMT_OUTPUTS 4
static RPLFILE s_outputs[FMT_OUTPUTS];
static BOOL s_outputsReady;

HANDLE FMT_CreateOutput(LPCSTR file, DWORD access)
{
  // A zeroed slot would look taken, since INVALID_HANDLE_VALUE is not 0.
  if (!s_outputsReady) {
    for (int i = 0; i < FMT_OUTPUTS; i++)
      s_outputs[i].handle = INVALID_HANDLE_VALUE;
    s_outputsReady = TRUE;
  }
  for (int i = 0; i < FMT_OUTPUTS; i++)
    if (s_outputs[i].handle == INVALID_HANDLE_VALUE)
      return RPL_Create(&s_outputs[i], file, access);
  SetLastError(ERROR_TOO_MANY_OPEN_FILES);
  return INVALID_HANDLE_VALUE;
}

BOOL FMT_EndOutput(HANDLE h, BOOL keep)
{
  for (int i = 0; s_outputsReady && i < FMT_OUTPUTS; i++) {
    RPLFILE *f = &s_outputs[i];
    // Free slots hold INVALID_HANDLE_VALUE, so that value must not be allowed to match one.
    if (f->handle != h || h == INVALID_HANDLE_VALUE)
      continue;
    if (keep)
      return RPL_Commit(f);
    RPL_Discard(f);
    return FALSE;
  }
  return FALSE;
}
