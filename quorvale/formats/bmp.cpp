/* Windows bitmaps: the reader of the BMP, DIB and RLE types and their writer. The reader
   works on the file's bytes through a bounded cursor; every header field is checked before
   it is used and every size is checked against the bytes present before anything is
   allocated. */
#include "qvglobals.h"
#include "bmp.h"
#include "fmt.h"
#include "loadinfo.h"
#include "codecdib.h"
#include "msg.h"
#include <stdlib.h>
#include <string.h>

#define BMP_FILEHEADER 14
#define BMP_INFOHEADER 40
#define BMP_COREHEADER 12

/* Zero bytes put after a run-length stream that the file cuts short: enough to finish any
   absolute run and end the row, then an end-of-bitmap mark, so that the rows the file does
   not hold come out empty as if the missing bytes were zero. */
#define BMP_RLE_TAIL 260

static BOOL IsDepth(int bits)
{
  return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

HDIB DIB_ReadHeader(FMTCURSOR *in, DWORD *headerSize)
{
  size_t p = in->pos;
  BYTE fh[BMP_FILEHEADER];
  if (FMT_CurRead(in, fh, sizeof(fh)) < sizeof(fh))
    return NULL;
  DWORD offset = FMT_LE32(fh + 10);
  if (fh[0] != 'B' || fh[1] != 'M') {
    offset = 0;
    in->pos = p;
  }
  BYTE raw[BMP_INFOHEADER];
  if (FMT_CurRead(in, raw, sizeof(raw)) < sizeof(raw))
    return NULL;
  BITMAPINFOHEADER bi;
  memcpy(&bi, raw, sizeof(bi));
  DWORD size = FMT_LE32(raw);
  WORD n = ZRK_DIB_NumColors(raw);
  BOOL core = size == BMP_COREHEADER;
  if (core) {
    memset(&bi, 0, sizeof(bi));
    bi.biSize = BMP_INFOHEADER;
    bi.biWidth = FMT_LE16(raw + 4);
    bi.biHeight = FMT_LE16(raw + 6);
    bi.biPlanes = FMT_LE16(raw + 8);
    bi.biBitCount = FMT_LE16(raw + 10);
    bi.biCompression = BI_RGB;
    bi.biClrUsed = bi.biClrImportant = n;
    in->pos -= BMP_INFOHEADER - BMP_COREHEADER;
  } else if (size != BMP_INFOHEADER) {
    return NULL;
  }
  *headerSize = size;
  if (bi.biSizeImage == 0 || bi.biCompression == BI_RGB) {
    /* a height below 0 is refused by the caller; the size is only kept in range here */
    long long h = bi.biHeight < 0 ? -(long long)bi.biHeight : bi.biHeight;
    unsigned long long image = ZRK_DibRowBytes(bi.biWidth < 0 ? 0 : bi.biWidth, bi.biBitCount) * (unsigned long long)h;
    bi.biSizeImage = image > 0xFFFFFFFFull ? 0xFFFFFFFFu : (DWORD)image;
  }
  if (bi.biClrUsed == 0)
    bi.biClrUsed = ZRK_DIB_NumColors(&bi);
  /* the colour table must lie within the file */
  size_t entry = core ? 3 : 4;
  if ((unsigned long long)n * entry > FMT_CurLeft(in))
    return NULL;
  HDIB h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, BMP_INFOHEADER + 4 * (size_t)n);
  BYTE *block = h ? (BYTE *)GlobalLock(h) : NULL;
  if (!block) {
    if (h)
      GlobalFree(h);
    return NULL;
  }
  memcpy(block, &bi, sizeof(bi));
  RGBQUAD *table = (RGBQUAD *)(block + BMP_INFOHEADER);
  for (WORD i = 0; i < n; i++) {
    BYTE c[4] = {0, 0, 0, 0};
    FMT_CurRead(in, c, entry);
    table[i].rgbBlue = c[0];
    table[i].rgbGreen = c[1];
    table[i].rgbRed = c[2];
    table[i].rgbReserved = core ? 0 : c[3];
  }
  GlobalUnlock(h);
  if (offset != 0 && !FMT_CurSeek(in, (unsigned long long)p + offset)) {
    /* the pixel data would start past the end of the file */
    GlobalFree(h);
    return NULL;
  }
  return h;
}

WORD DIB_CheckHeader(const BITMAPINFOHEADER &bi)
{
  if (bi.biHeight < 0)
    return IDS_BMP_ILLEGAL;           /* top-down rows */
  if (bi.biCompression == BI_BITFIELDS)
    return IDS_BMP_UNSUPPORTED;
  if (bi.biCompression != BI_RGB && bi.biCompression != BI_RLE8 && bi.biCompression != BI_RLE4)
    return IDS_BMP_UNSUPPORTED;
  if ((bi.biCompression == BI_RLE8 && bi.biBitCount != 8) ||
      (bi.biCompression == BI_RLE4 && bi.biBitCount != 4))
    return IDS_BMP_UNSUPPORTED;
  if (!IsDepth(bi.biBitCount) || bi.biPlanes != 1 || bi.biWidth <= 0 || bi.biHeight == 0)
    return IDS_BMP_ILLEGAL;
  /* a table of more colours than the depth can index (or than 256) is a damaged file */
  if (!ZRK_DibColorCountFits(bi.biBitCount, bi.biClrUsed))
    return IDS_FMT_NOTLEGALDIB;
  return 0;
}

/* DIB_CheckHeader, and a palette image must keep a table: the message id, 0 when usable */
static WORD CheckHeader(const BITMAPINFOHEADER &bi)
{
  WORD bad = DIB_CheckHeader(bi);
  if (bad)
    return bad;
  /* a palette image must keep a table */
  if (bi.biBitCount <= 8 && ZRK_DibColorEntries(&bi) == 0)
    return IDS_FMT_NOTLEGALDIB;
  return 0;
}

void DIB_BeginLoadInfo(UINT creatorId)
{
  DIS_SetProgressRange(0, 5);
  DIS_SetInfoInt(DIS_PLANES, 1);
  DIS_SetInfoInt(DIS_TYPE, DIS_TYPE_RASTER);
  DIS_SetInfoInt(DIS_VERSION, 3);
  DIS_SetInfoText(DIS_CREATOR, creatorId);
}

void DIB_ShowLoadInfo(const BITMAPINFOHEADER &bi)
{
  DIS_SetInfoInt(DIS_BITSPERPIXEL, bi.biBitCount);
  DIS_SetInfoInt(DIS_GRAY, 0);
  DIS_SetInfoInt(DIS_WIDTH, bi.biWidth);
  DIS_SetInfoInt(DIS_HEIGHT, bi.biHeight);
  DIS_SetInfoInt(DIS_PALETTE, bi.biBitCount != 24);
  DIS_SetInfoInt(DIS_COLORS, (int)bi.biClrUsed);
  DIS_SetInfoInt(DIS_COMPRESSED, bi.biCompression != BI_RGB);
  DIS_SetInfoLong(DIS_MEMORY, (int)bi.biSizeImage);
  DIS_ShowInfo();
  DIS_SetProgress(1);
}

HDIB DIB_FinishLoad(HDIB h, WORD decodeFailId)
{
  BITMAPINFOHEADER bi;
  if (ZRK_DIB_Info(h, &bi) && bi.biCompression != BI_RGB) {
    HDIB plain = ZRK_DIB_Compress(h, FALSE, BI_RGB);
    GlobalFree(h);
    if (!plain) {
      if (decodeFailId)
        MSG_Report(MSG_KIND_ERROR, decodeFailId);
      return NULL;
    }
    h = plain;
  }
  HDIB fixed = ZRK_DIB_FixDIBAlignment(h);
  if (!fixed) {
    GlobalFree(h);
    return NULL;
  }
  DIS_SetProgress(5);
  ZRK_DIB_FixPalette(fixed);
  return fixed;
}

/* Fails a load: frees what there is and reports `id` (0 = already reported). */
static BOOL Fail(HDIB h, WORD id)
{
  if (h)
    GlobalFree(h);
  if (id)
    MSG_Report(MSG_KIND_ERROR, id);
  return FALSE;
}

BOOL DIB_LoadFromCursor(FMTCURSOR *in, HDIB *out)
{
  *out = NULL;
  DIB_BeginLoadInfo(IDS_FMT_CREATOR_IBMPC);

  DWORD headerSize = 0;
  HDIB h = DIB_ReadHeader(in, &headerSize);
  if (!h)
    return Fail(NULL, IDS_FMT_NOTLEGALDIB);
  BITMAPINFOHEADER bi;
  ZRK_DIB_Info(h, &bi);
  WORD bad = CheckHeader(bi);
  if (bad)
    return Fail(h, bad);

  DIB_ShowLoadInfo(bi);

  /* what the pixel area holds, checked against the bytes present and the cap */
  BOOL coded = bi.biCompression != BI_RGB;
  unsigned long long raw = ZRK_DibRowBytes(bi.biWidth, bi.biBitCount) * (unsigned long long)bi.biHeight;
  if (raw > FMT_MAX_IMAGE_BYTES)
    return Fail(h, IDS_FMT_NOTLEGALDIB);
  unsigned long long want = coded ? bi.biSizeImage : raw;
  unsigned long long have = FMT_CurLeft(in);
  unsigned long long take = want < have ? want : have;
  if (take < want && headerSize == BMP_INFOHEADER && !coded)
    return Fail(h, IDS_FMT_NOTLEGALDIB);
  /* a coded stream is kept to what the file holds, with an ending when it is cut short;
     an uncoded core-header image keeps its full size with the missing rows zero */
  unsigned long long area = coded ? take + (take < want ? BMP_RLE_TAIL : 0) : raw;
  unsigned long long head = BMP_INFOHEADER + (unsigned long long)ZRK_DibTableBytes(&bi);

  /* the full block: header and table from the header block, the pixels straight from the
     file, and zeros only where the file has nothing */
  if (head > GlobalSize(h))
    return Fail(h, IDS_FMT_NOTLEGALDIB);
  HDIB grown = GlobalAlloc(GMEM_MOVEABLE, (SIZE_T)(head + area));
  BYTE *block = grown ? (BYTE *)GlobalLock(grown) : NULL;
  if (!block) {
    if (grown)
      GlobalFree(grown);
    return Fail(h, IDS_FMT_NOMEMLOAD);
  }
  const void *header = GlobalLock(h);
  if (!header) {
    GlobalUnlock(grown);
    GlobalFree(grown);
    return Fail(h, IDS_FMT_NOMEMLOAD);
  }
  memcpy(block, header, (size_t)head);
  GlobalUnlock(h);
  GlobalFree(h);
  h = grown;
  DIS_SetProgress(2);
  FMT_CurRead(in, block + head, (size_t)take);
  memset(block + head + take, 0, (size_t)(area - take));
  BITMAPINFOHEADER *hdr = (BITMAPINFOHEADER *)block;
  hdr->biSizeImage = (DWORD)area;
  if (coded && take < want) {
    BYTE *end = block + head + take + BMP_RLE_TAIL;
    end[-2] = 0;
    end[-1] = 1;
  }
  GlobalUnlock(h);
  DIS_SetProgress(3);

  if (bi.biBitCount == 16) {
    h = ZRK_DIBConvert16To24(h, TRUE);
    if (!h)
      return Fail(NULL, IDS_FMT_NOMEMLOAD);
  }

  DIS_SetProgress(4);
  *out = DIB_FinishLoad(h, 0);   /* a failed decoding has been reported by the library */
  return *out != NULL;
}

BOOL DIB_Load(LPCSTR file, HDIB *out)
{
  return CDB_LoadFileWith(file, FMT_TypeIndexBMP, DIB_LoadFromCursor, out, IDS_FMT_NOMEMLOAD,
                          IDS_FMT_NOTLEGALDIB);
}

/* The bytes of the packed DIB: header, colour table and pixel data; 0 when the block is
   smaller than its header says. */
static unsigned long long PackedSize(HDIB hdib)
{
  BITMAPINFOHEADER bi;
  if (!ZRK_DIB_Info(hdib, &bi) || bi.biSize != BMP_INFOHEADER)
    return 0;
  unsigned long long image = bi.biCompression == BI_RGB
      ? ZRK_DibRowBytes(bi.biWidth < 0 ? 0 : bi.biWidth, bi.biBitCount) * (unsigned long long)(bi.biHeight < 0 ? 0 : bi.biHeight)
      : bi.biSizeImage;
  unsigned long long size = BMP_INFOHEADER + (unsigned long long)ZRK_DibTableBytes(&bi) + image;
  return size <= GlobalSize(hdib) && size < 0xFFFFFFFFull - BMP_FILEHEADER ? size : 0;
}

BOOL DIB_WriteFile(LPCSTR file, HDIB hdib)
{
  if (!hdib)
    return FALSE;
  unsigned long long size = PackedSize(hdib);
  if (!size)
    return FALSE;
  HANDLE f = FMT_CreateOutput(file, GENERIC_WRITE);
  if (f == INVALID_HANDLE_VALUE)
    return FALSE;
  const BYTE *block = (const BYTE *)GlobalLock(hdib);
  if (!block)
    return CDB_FailOutput(f, file, 0);
  BYTE fh[BMP_FILEHEADER];
  DWORD fileSize = (DWORD)(BMP_FILEHEADER + size);
  DWORD offset = BMP_FILEHEADER + BMP_INFOHEADER + ZRK_DibTableBytes(block);
  fh[0] = 'B';
  fh[1] = 'M';
  for (int i = 0; i < 4; i++) {
    fh[2 + i] = (BYTE)(fileSize >> (8 * i));
    fh[10 + i] = (BYTE)(offset >> (8 * i));
  }
  fh[6] = fh[7] = fh[8] = fh[9] = 0;
  BOOL ok = CDB_Write(f, fh, sizeof(fh)) && CDB_Write(f, block, (DWORD)size);
  GlobalUnlock(hdib);
  return CDB_EndOutput(f, file, ok, 0);   /* the caller reports */
}

BOOL DIB_Save(LPCSTR file, HDIB hdib, WORD, WORD compressed, WORD bits)
{
  if (bits >= 16)
    compressed = 0;
  BITMAPINFOHEADER bi;
  if (!ZRK_DIB_Info(hdib, &bi))
    bi.biBitCount = 0;
  /* run-length coding exists for 4- and 8-bit rows only: other depths are written as they
     are */
  if (bi.biBitCount != 4 && bi.biBitCount != 8)
    compressed = 0;
  HDIB copy = NULL;
  if (compressed) {
    copy = ZRK_DIB_Compress(hdib, FALSE, bi.biBitCount == 4 ? BI_RLE4 : BI_RLE8);
    if (!copy)
      return FALSE;   /* the library has reported */
  }
  BOOL ok = DIB_WriteFile(file, copy ? copy : hdib);
  if (copy)
    GlobalFree(copy);
  if (!ok) {
    MSG_Report(MSG_KIND_ERROR, IDS_FMT_CANTWRITE);
    return FALSE;
  }
  return TRUE;
}
