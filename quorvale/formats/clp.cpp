/* Clipboard files (type CLP): the image of the CF_DIB entry, or else the device-dependent
   bitmap of the CF_BITMAP entry made into an image. */
#include "qvglobals.h"
#include "bmp.h"
#include "fmt.h"
#include "loadinfo.h"
#include "codecdib.h"
#include "msg.h"
#include <stdlib.h>
#include <string.h>

#define CLP_FILE_ID    0xC350
#define CLP_ENTRY      89
#define CLP_BITMAPREC  24

namespace {
struct CLPENTRY {
  BOOL found;
  DWORD length;
  DWORD offset;
};
}

static BOOL ClpFail(HDIB h, WORD id)
{
  if (h)
    GlobalFree(h);
  if (id == IDS_FMT_E_BADHEADER || id == IDS_FMT_E_INCOMPLETE)
    FMT_ReportError(id, FMT_TypeIndexCLP);
  else if (id)
    MSG_Report(MSG_KIND_ERROR, id);
  return FALSE;
}

/* The bytes of an entry, or NULL when they do not lie within the file */
static const BYTE *EntryData(const FMTCURSOR *in, const CLPENTRY &e)
{
  if ((unsigned long long)e.offset + e.length > in->size)
    return NULL;
  return in->data + e.offset;
}

/* Header fields of a CF_DIB image that an image can be built from, and its size against the
   entry's length: 0 when usable, else the message id. */
static WORD CheckClipDib(const BYTE *data, DWORD length)
{
  if (length < sizeof(BITMAPINFOHEADER))
    return IDS_FMT_E_INCOMPLETE;
  BITMAPINFOHEADER bi;
  memcpy(&bi, data, sizeof(bi));
  if (DIB_CheckHeader(bi))
    return IDS_CLP_BADDIBHEADER;
  unsigned long long raw = ZRK_DibRowBytes(bi.biWidth, bi.biBitCount) * (unsigned long long)bi.biHeight;
  if (raw > FMT_MAX_IMAGE_BYTES)
    return IDS_CLP_BADDIBHEADER;
  unsigned long long need = sizeof(BITMAPINFOHEADER) + (unsigned long long)ZRK_DibTableBytes(&bi) +
                            (bi.biCompression == BI_RGB ? raw : 0);
  if (need > length)
    return IDS_FMT_E_INCOMPLETE;
  return 0;
}

/* The CF_BITMAP entry made into an image through a device bitmap */
static BOOL LoadClipBitmap(const FMTCURSOR *in, const CLPENTRY &e, HDIB *out)
{
  const BYTE *data = EntryData(in, e);
  if (!data || e.length < CLP_BITMAPREC)
    return ClpFail(NULL, IDS_FMT_E_INCOMPLETE);
  LONG width = (LONG)FMT_LE32(data + 4);
  LONG height = (LONG)FMT_LE32(data + 8);
  WORD planes = FMT_LE16(data + 16);
  WORD bits = FMT_LE16(data + 18);
  if (planes != nScreenPlanes || bits != nScreenBits)
    return ClpFail(NULL, IDS_CLP_INCOMPATIBLE);
  /* the system reads word-aligned rows of every plane from the bits: they must all be there */
  unsigned long long row = (((unsigned long long)(width < 0 ? 0 : width) * bits + 15) / 16) * 2;
  unsigned long long need = row * (unsigned long long)(height < 0 ? 0 : height) * planes;
  if (width <= 0 || height <= 0 || need > FMT_MAX_IMAGE_BYTES)
    return ClpFail(NULL, IDS_FMT_E_BADHEADER);
  if (need > e.length - CLP_BITMAPREC)
    return ClpFail(NULL, IDS_FMT_E_INCOMPLETE);
  void *bitsCopy = malloc(e.length - CLP_BITMAPREC + 1u);
  if (!bitsCopy)
    return ClpFail(NULL, IDS_FMT_NOMEMLOAD);
  memcpy(bitsCopy, data + CLP_BITMAPREC, e.length - CLP_BITMAPREC);
  HBITMAP hbm = CreateBitmap(width, height, planes, bits, bitsCopy);
  free(bitsCopy);
  if (!hbm)
    return ClpFail(NULL, IDS_FMT_NOMEMLOAD);
  *out = ZRK_DIB_DIBFromBitmap(NULL, hbm, BI_RGB, 0, NULL, DIB_RGB_COLORS);
  DeleteObject(hbm);
  return *out != NULL;   /* the library has reported its failure */
}

BOOL CLP_LoadFromCursor(FMTCURSOR *in, HDIB *out)
{
  *out = NULL;
  DIB_BeginLoadInfo(IDS_FMT_CREATOR_CLPBRD);

  BYTE head[4];
  if (FMT_CurRead(in, head, sizeof(head)) < sizeof(head) || FMT_LE16(head) != CLP_FILE_ID)
    return ClpFail(NULL, IDS_FMT_E_BADHEADER);
  WORD count = FMT_LE16(head + 2);
  CLPENTRY dib = {FALSE, 0, 0}, bitmap = {FALSE, 0, 0}, palette = {FALSE, 0, 0};
  for (WORD i = 0; i < count; i++) {
    BYTE e[CLP_ENTRY];
    if (FMT_CurRead(in, e, sizeof(e)) < sizeof(e))
      return ClpFail(NULL, IDS_FMT_E_INCOMPLETE);
    CLPENTRY entry = {TRUE, FMT_LE32(e + 2), FMT_LE32(e + 6)};
    /* the last entry of a format wins */
    switch (FMT_LE16(e)) {
    case CF_DIB: dib = entry; break;
    case CF_BITMAP: bitmap = entry; break;
    case CF_PALETTE: palette = entry; break;
    default: break;
    }
  }
  (void)palette;   /* recognised; its data is not used */

  HDIB h = NULL;
  if (dib.found) {
    const BYTE *data = EntryData(in, dib);
    if (!data)
      return ClpFail(NULL, IDS_FMT_E_INCOMPLETE);
    if (dib.length >= 4 && FMT_LE32(data) == sizeof(BITMAPINFOHEADER)) {
      WORD bad = CheckClipDib(data, dib.length);
      if (bad)
        return ClpFail(NULL, bad);
      h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, dib.length);
      void *p = h ? GlobalLock(h) : NULL;
      if (!p)
        return ClpFail(h, IDS_FMT_NOMEMLOAD);
      memcpy(p, data, dib.length);
      GlobalUnlock(h);
    } else if (!bitmap.found) {
      return ClpFail(NULL, IDS_CLP_BADDIBHEADER);
    }
  }
  if (!h) {
    if (!bitmap.found)
      return ClpFail(NULL, IDS_CLP_NOBITMAP);
    if (!LoadClipBitmap(in, bitmap, &h))
      return FALSE;
  }

  BITMAPINFOHEADER bi;
  ZRK_DIB_Info(h, &bi);
  DIB_ShowLoadInfo(bi);
  *out = DIB_FinishLoad(h, IDS_FMT_NOMEMLOAD);
  return *out != NULL;
}

BOOL CLP_Load(LPCSTR file, HDIB *out)
{
  return CDB_LoadFileWith(file, FMT_TypeIndexCLP, CLP_LoadFromCursor, out, IDS_FMT_NOMEMLOAD,
                          IDS_FMT_E_INCOMPLETE);
}
