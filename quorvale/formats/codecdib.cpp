/* Images built by readers and read by writers, the readers' whole-file input and the
   writers' output file. */
#include "codecdib.h"
#include "fmt.h"
#include "display.h"
#include "msg.h"
#include <stdlib.h>
#include <string.h>

static unsigned long long Stride(long long width, int bits)
{
  return (((unsigned long long)width * (unsigned)bits + 31) / 32) * 4;
}

BOOL CDB_Create(CDBIMAGE *img, int width, int height, int bits, int colours)
{
  memset(img, 0, sizeof(*img));
  if (width <= 0 || height <= 0 || colours < 0 || colours > 256)
    return FALSE;
  unsigned long long stride = Stride(width, bits);
  BITMAPINFOHEADER bi;
  FMT_InitDibHeader(&bi, width, height, bits, stride > 0x7FFFFFFF ? 0x7FFFFFFF : (int)stride, colours);
  unsigned long long area = stride * (unsigned long long)height;
  if (area > FMT_MAX_IMAGE_BYTES)
    return FALSE;
  size_t head = sizeof(BITMAPINFOHEADER) + (size_t)colours * sizeof(RGBQUAD);
  HDIB h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, (SIZE_T)(head + area));
  if (!h)
    return FALSE;
  BYTE *block = (BYTE *)GlobalLock(h);
  if (!block) {
    GlobalFree(h);
    return FALSE;
  }
  bi.biSizeImage = (DWORD)area;
  memcpy(block, &bi, sizeof(bi));
  img->h = h;
  img->block = block;
  img->table = colours ? (RGBQUAD *)(block + sizeof(BITMAPINFOHEADER)) : NULL;
  img->bits = block + head;
  img->stride = (size_t)stride;
  img->width = width;
  img->height = height;
  img->bitCount = bits;
  img->colours = colours;
  return TRUE;
}

HDIB CDB_Finish(CDBIMAGE *img)
{
  HDIB h = img->h;
  if (h)
    GlobalUnlock(h);
  memset(img, 0, sizeof(*img));
  return h;
}

void CDB_Discard(CDBIMAGE *img)
{
  if (img->h) {
    GlobalUnlock(img->h);
    GlobalFree(img->h);
  }
  memset(img, 0, sizeof(*img));
}

BOOL CDB_View(HDIB h, CDBVIEW *v)
{
  memset(v, 0, sizeof(*v));
  if (!h)
    return FALSE;
  SIZE_T size = GlobalSize(h);
  if (size < sizeof(BITMAPINFOHEADER))
    return FALSE;
  const BYTE *block = (const BYTE *)GlobalLock(h);
  if (!block)
    return FALSE;
  const BITMAPINFOHEADER *bi = (const BITMAPINFOHEADER *)block;
  int bits = bi->biBitCount;
  BOOL ok = bi->biSize == sizeof(BITMAPINFOHEADER) && bi->biCompression == BI_RGB &&
            bi->biWidth > 0 && bi->biHeight > 0 && bi->biPlanes == 1 &&
            (bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32);
  if (ok) {
    unsigned long long colours = bi->biClrUsed ? bi->biClrUsed : (bits < 16 ? 1ull << bits : 0);
    unsigned long long stride = Stride(bi->biWidth, bits);
    unsigned long long head = sizeof(BITMAPINFOHEADER) + colours * sizeof(RGBQUAD);
    if (colours > 256 || head + stride * (unsigned long long)bi->biHeight > size) {
      ok = FALSE;
    } else {
      v->h = h;
      v->bi = bi;
      v->table = (const RGBQUAD *)(block + sizeof(BITMAPINFOHEADER));
      v->colours = (int)colours;
      v->bits = block + head;
      v->stride = (size_t)stride;
      v->width = bi->biWidth;
      v->height = bi->biHeight;
      v->bitCount = bits;
    }
  }
  if (!ok) {
    GlobalUnlock(h);
    memset(v, 0, sizeof(*v));
  }
  return ok;
}

void CDB_EndView(CDBVIEW *v)
{
  if (v->h)
    GlobalUnlock(v->h);
  memset(v, 0, sizeof(*v));
}

BOOL CDB_OpenInput(LPCSTR file, int typeIndex, CDBINPUT *in)
{
  memset(in, 0, sizeof(*in));
  in->file = CreateFileA(file, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING,
                         FILE_FLAG_SEQUENTIAL_SCAN, NULL);
  if (in->file == INVALID_HANDLE_VALUE) {
    in->file = NULL;
    return FALSE;
  }
  LARGE_INTEGER len;
  if (!GetFileSizeEx(in->file, &len) || len.QuadPart < 0) {
    CDB_CloseInput(in);
    FMT_ReportError(IDS_FMT_E_UNKNOWNERROR, typeIndex);
    return FALSE;
  }
  if ((unsigned long long)len.QuadPart > FMT_MAX_FILE_BYTES ||
      (unsigned long long)len.QuadPart > (size_t)-1 / 2) {
    CDB_CloseInput(in);
    FMT_ReportError(IDS_FMT_E_NOMEMIMAGE, typeIndex);
    return FALSE;
  }
  in->size = (size_t)len.QuadPart;
  if (in->size == 0) {
    static const BYTE none = 0;
    in->data = &none;
    return TRUE;
  }
  /* the file is shared for reading only, so its bytes stay as mapped */
  in->map = CreateFileMappingA(in->file, NULL, PAGE_READONLY, 0, 0, NULL);
  if (in->map)
    in->data = (const BYTE *)MapViewOfFile(in->map, FILE_MAP_READ, 0, 0, 0);
  if (in->data)
    return TRUE;
  if (in->map)
    CloseHandle(in->map);
  in->map = NULL;
  CloseHandle(in->file);
  in->file = NULL;
  /* no room for a view: read the file instead */
  BYTE *copy;
  size_t size;
  int r = FMT_ReadWholeFile(file, FMT_MAX_FILE_BYTES, &copy, &size);
  switch (r) {
  case FMT_READ_OK:
    in->copy = copy;
    in->data = copy;
    in->size = size;
    return TRUE;
  case FMT_READ_NOFILE:
    return FALSE;
  case FMT_READ_TOOBIG:
  case FMT_READ_NOMEM:
    FMT_ReportError(IDS_FMT_E_NOMEMIMAGE, typeIndex);
    return FALSE;
  default:
    FMT_ReportError(IDS_FMT_E_UNKNOWNERROR, typeIndex);
    return FALSE;
  }
}

void CDB_CloseInput(CDBINPUT *in)
{
  if (in->map) {
    if (in->data)
      UnmapViewOfFile(in->data);
    CloseHandle(in->map);
  }
  if (in->file)
    CloseHandle(in->file);
  free(in->copy);
  memset(in, 0, sizeof(*in));
}

HANDLE CDB_CreateOutput(LPCSTR file)
{
  HANDLE h = CreateFileA(file, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
  if (h == INVALID_HANDLE_VALUE)
    MSG_Report(MSG_KIND_ERROR, IDS_FMT_CANTOPENOUT);
  return h;
}

BOOL CDB_FailOutput(HANDLE h, LPCSTR file, WORD id)
{
  if (h != INVALID_HANDLE_VALUE && h != NULL)
    CloseHandle(h);
  FMT_DeleteFile(file);
  if (id)
    MSG_Report(MSG_KIND_ERROR, id);
  return FALSE;
}

BOOL CDB_SeekOutput(HANDLE h, unsigned long long pos)
{
  LARGE_INTEGER to;
  to.QuadPart = (LONGLONG)pos;
  return SetFilePointerEx(h, to, NULL, FILE_BEGIN);
}

void CDB_ProgressRange(unsigned long total)
{
  DIS_SetProgressRange(0, (WORD)(total > 0xFFFF ? 0xFFFF : total));
}

void CDB_Progress(unsigned long stage, unsigned long total)
{
  if (total > 0xFFFF)
    stage = (unsigned long)((unsigned long long)stage * 0xFFFF / total);
  DIS_SetProgress((WORD)stage);
}
