/* Images built by readers and read by writers, the readers' whole-file input and the
   writers' output file (plain or buffered). */
#include "codecdib.h"
#include "fmt.h"
#include "loadinfo.h"
#include "msg.h"
#include "buffile.h"
#include <stdlib.h>
#include <string.h>

// Stands between the raster codecs and the files and memory they use. A reader's bytes come
// through CDB_LoadFileWith, which maps the file and runs the core over a cursor; an image built
// with CDB_Create ends in CDB_Finish or CDB_Discard. A writer creates an output, writes to it and
// ends it; the plain and the buffered endings meet in EndWith, which passes the file to
// FMT_EndOutput.
BOOL CDB_Create(CDBIMAGE *img, int width, int height, int bits, int colours)
{
  // Cleared before the first check, so CDB_Discard does nothing after a failed create.
  memset(img, 0, sizeof(*img));
  if (width <= 0 || height <= 0 || colours < 0 || colours > 256)
    return FALSE;
  unsigned long long stride = ZRK_DibRowBytes(width, bits);
  BITMAPINFOHEADER bi;
  FMT_InitDibHeader(&bi, width, height, bits, stride > 0x7FFFFFFF ? 0x7FFFFFFF : (int)stride, colours);
  // The area is worked out in 64 bits and held against the cap before it is narrowed for
  // GlobalAlloc and biSizeImage.
  unsigned long long area = stride * (unsigned long long)height;
  if (area > FMT_MAX_IMAGE_BYTES)
    return FALSE;
  // The pixels follow the header and table directly: with 256 colours they start at 40 + 256 x 4 =
  // 1064.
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
  // The handle now belongs to the caller; clearing the struct keeps a later CDB_Discard from
  // freeing it.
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

BOOL CDB_Fail(CDBIMAGE *img, WORD id, int typeIndex)
{
  CDB_Discard(img);
  if (id)
    FMT_ReportError(id, typeIndex);
  return FALSE;
}

// On TRUE the view is still open and the caller ends it with ZRK_DibEndView; a refused image has
// its view ended here.
BOOL CDB_ViewToSave(HDIB h, int typeIndex, unsigned long long depthMask, long maxSide, ZRKDIBVIEW *v)
{
  if (ZRK_DibView(h, ZRK_DALL, v)) {
    /* a depth of 32 bits needs the 64-bit mask: a shift of 32 in 32 bits is undefined */
    if ((depthMask & CDB_DEPTH(v->bpp)) && (maxSide == 0 || (v->width <= maxSide && v->height <= maxSide)))
      return TRUE;
    ZRK_DibEndView(v);
  }
  FMT_ReportError(IDS_FMT_E_UNSUPPORTED, typeIndex);
  return FALSE;
}

void CDB_Report(WORD id, int typeIndex)
{
  // The per-type ids form one unbroken range, 9473 to 9494, so 9480 names the type while 8202 is
  // shown as it is.
  if (id >= IDS_FMT_E_CANTWRITE && id <= IDS_FMT_E_NOTRASTER)
    FMT_ReportError(id, typeIndex);
  else if (id)
    MSG_Report(MSG_KIND_ERROR, id);
}

BOOL CDB_LoadFileWith(LPCSTR file, int typeIndex, CDBCOREPROC core, HDIB *out, WORD noMemId,
                      WORD errorId)
{
  *out = NULL;
  /* the file is shared for reading only, so its bytes stay as mapped while the core runs */
  FMTFILEVIEW view;
  switch (FMT_OpenView(file, FMT_MAX_FILE_BYTES, &view)) {
  case FMT_READ_OK:
    break;
  case FMT_READ_NOFILE:
    return FALSE;
  case FMT_READ_TOOBIG:
  case FMT_READ_NOMEM:
    CDB_Report(noMemId, typeIndex);
    return FALSE;
  default:
    CDB_Report(errorId, typeIndex);
    return FALSE;
  }
  FMTCURSOR in;
  FMT_CurInit(&in, view.data, view.size);
  // The cursor points into the mapped view, which closes before the return, so the core's image
  // must not refer to these bytes.
  BOOL ok = core(&in, out);
  FMT_CloseView(&view);
  return ok;
}

BOOL CDB_LoadFile(LPCSTR file, int typeIndex, CDBCOREPROC core, HDIB *out)
{
  return CDB_LoadFileWith(file, typeIndex, core, out, IDS_FMT_E_NOMEMIMAGE, IDS_FMT_E_UNKNOWNERROR);
}

static HANDLE CreateOutput(LPCSTR file, DWORD access)
{
  HANDLE h = FMT_CreateOutput(file, access);
  if (h == INVALID_HANDLE_VALUE)
    MSG_Report(MSG_KIND_ERROR, IDS_FMT_CANTOPENOUT);
  return h;
}

HANDLE CDB_CreateOutput(LPCSTR file)
{
  return CreateOutput(file, GENERIC_WRITE);
}

HANDLE CDB_CreateReadWriteOutput(LPCSTR file)
{
  return CreateOutput(file, GENERIC_READ | GENERIC_WRITE);
}

/* What every writer does last: a file that came out whole takes the target's place; one that
   did not, or could not be put in place, goes, and the target stays as it was */
static BOOL EndWith(HANDLE h, BOOL ok, WORD id)
{
  if (FMT_EndOutput(h, ok))
    return TRUE;
  if (id)
    MSG_Report(MSG_KIND_ERROR, id);
  return FALSE;
}

BOOL CDB_EndOutput(HANDLE h, LPCSTR, BOOL ok, WORD id)
{
  return EndWith(h, ok, id);
}

BOOL CDB_FailOutput(HANDLE h, LPCSTR, WORD id)
{
  return EndWith(h, FALSE, id);
}

HANDLE CDB_StartOutput(LPCSTR file, const void *head, DWORD n)
{
  HANDLE h = CDB_CreateOutput(file);
  if (h != INVALID_HANDLE_VALUE && !CDB_Write(h, head, n)) {
    CDB_FailOutput(h, file, IDS_FMT_CANTWRITEHEADER);
    h = INVALID_HANDLE_VALUE;
  }
  return h;
}

HANDLE CDB_CreateBufOutput(LPCSTR file)
{
  HANDLE h = BUF_Open(file, BUF_MODE_CREATE, CDB_BUFOUTPUT);
  if (h == NULL || h == INVALID_HANDLE_VALUE) {
    MSG_Report(MSG_KIND_ERROR, IDS_FMT_CANTOPENOUT);
    return INVALID_HANDLE_VALUE;
  }
  return h;
}

BOOL CDB_EndBufOutput(HANDLE h, LPCSTR, BOOL ok, WORD id)
{
  // Released even when ok is FALSE, since this also lets the shared buffer go, and before EndWith,
  // so that the last bytes are in the file when it is put in place.
  BOOL flushed = BUF_Release(h);
  return EndWith(h, ok && flushed, id);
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
  // Multiplied in 64 bits because the product can pass 32: stage 100000 of 200000 gives 6553500000
  // / 200000 = 32767, half the gauge.
  if (total > 0xFFFF)
    stage = (unsigned long)((unsigned long long)stage * 0xFFFF / total);
  DIS_SetProgress((WORD)stage);
}
