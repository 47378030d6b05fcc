/* Truevision TGA files. The reader takes the file through the buffered file (or bytes already
   in memory, through a cursor); every header field is checked before it is used, and the
   sizes it implies are checked against the bytes present before anything is allocated. The
   writer goes through the buffered file too and removes what it wrote when a write fails. */
#include "qvglobals.h"
#include "tga.h"
#include "fmt.h"
#include "loadinfo.h"
#include "buffile.h"
#include "codecdib.h"
#include "msg.h"
#include <stdlib.h>
#include <string.h>

#define TGA_BUFFER 16384

/* Where the reader's bytes come from: a cursor over memory, or the buffered file. */
struct TGAIN {
  FMTCURSOR *cur;
  HANDLE h;
};

static inline int InByte(TGAIN *in)
{
  if (in->cur) {
    FMTCURSOR *c = in->cur;
    return c->pos < c->size ? c->data[c->pos++] : -1;
  }
  return BUF_ReadByte(in->h);
}

static inline BOOL InBlock(TGAIN *in, void *dst, DWORD n)
{
  if (in->cur)
    return FMT_CurRead(in->cur, dst, n) == n;
  return n == 0 || BUF_ReadBlock(in->h, dst, n) == n;
}

/* Skips n bytes; the caller has checked that they are present */
static void InSkip(TGAIN *in, DWORD n)
{
  if (in->cur)
    FMT_CurSeek(in->cur, (unsigned long long)in->cur->pos + n);
  else if (n)
    BUF_Seek(in->h, (LONG)n, FILE_CURRENT);
}

/* Run-length state kept from row to row: the pixels still owed by a packet that crossed the
   end of the previous row, that packet's header, and its run pixel. */
struct TGARLE {
  DWORD carry;
  BYTE header;
  BYTE run[4];
};

void TGA_ParseHeader(const BYTE raw[TGA_HEADER_BYTES], TGAHEADER *h)
{
  h->idLength = raw[0];
  h->mapType = raw[1];
  h->imageType = raw[2];
  h->mapFirst = FMT_LE16(raw + 3);
  h->mapLength = FMT_LE16(raw + 5);
  h->mapEntryBits = raw[7];
  h->xOrigin = FMT_LE16(raw + 8);
  h->yOrigin = FMT_LE16(raw + 10);
  h->width = FMT_LE16(raw + 12);
  h->height = FMT_LE16(raw + 14);
  h->depth = raw[16];
  h->descriptor = raw[17];
}

static void Report(WORD id)
{
  CDB_Report(id, FMT_TypeIndexTGA);
}

static BOOL IsMapped(int type) { return type == 1 || type == 9; }
static BOOL IsGrey(int type) { return type == 3 || type == 11; }

/* The message for a header this reader cannot take, 0 when it can. `type` is the image type
   after a grey image with a colour map has become a colour-mapped one. */
static WORD CheckHeader(const TGAHEADER &h, int type)
{
  BOOL stdDepth = h.depth == 8 || h.depth == 16 || h.depth == 24 || h.depth == 32;
  if (h.depth == 64)
    return IDS_TGA_64BIT;
  /* the stored map lands in a table of 256 entries from its first index on */
  if ((h.depth == 8 && h.mapLength > 256) ||
      (IsMapped(type) && (DWORD)h.mapFirst + h.mapLength > 256))
    return IDS_TGA_BIGMAP;
  if (!stdDepth)
    return IDS_FMT_E_BADHEADER;
  if (type != 1 && type != 2 && type != 3 && type != 9 && type != 10 && type != 11)
    return IDS_FMT_E_BADHEADER;
  /* colour-mapped rows hold 8-bit indexes */
  if (IsMapped(type) && h.depth != 8)
    return IDS_FMT_E_BADHEADER;
  if (h.mapType == 1 && h.mapLength != 0 && h.mapEntryBits != 15 && h.mapEntryBits != 16 &&
      h.mapEntryBits != 24 && h.mapEntryBits != 32)
    return IDS_FMT_E_BADHEADER;
  if (h.width == 0 || h.height == 0)
    return IDS_FMT_E_BADHEADER;
  return 0;
}

/* One colour-map entry of 15/16, 24 or 32 bits */
static RGBQUAD MapEntry(const BYTE *p, int entryBits)
{
  RGBQUAD q = {0, 0, 0, 0};
  if (entryBits <= 16) {
    WORD v = FMT_LE16(p);
    q.rgbBlue = (BYTE)((v & 0x1F) << 3);
    q.rgbGreen = (BYTE)(((v >> 5) & 0x1F) << 3);
    q.rgbRed = (BYTE)(((v >> 10) & 0x1F) << 3);
  } else {
    q.rgbBlue = p[0];
    q.rgbGreen = p[1];
    q.rgbRed = p[2];
  }
  return q;
}

/* Reads one row of `width` run-length coded pixels of `bpp` bytes into row. */
static BOOL ReadRleRow(TGAIN *in, TGARLE *st, BYTE *row, DWORD width, int bpp)
{
  DWORD want = width;
  BYTE *p = row;
  while (want > 0) {
    int header;
    BOOL continued = FALSE;
    if (st->carry == 0) {
      header = InByte(in);
      if (header < 0)
        return FALSE;
    } else {
      header = st->header;
      st->carry = 0;
      continued = TRUE;
    }
    DWORD count = (DWORD)(header & 0x7F) + 1;
    if (count > want) {
      /* the packet crosses the end of the row: the rest is owed to the next one */
      st->carry = count - want;
      count = want;
      st->header = (BYTE)((header & 0x80) | (st->carry - 1));
    }
    if (header & 0x80) {
      if (!continued && !InBlock(in, st->run, (DWORD)bpp))
        return FALSE;
      for (DWORD i = 0; i < count; i++, p += bpp)
        memcpy(p, st->run, (size_t)bpp);
    } else {
      if (!InBlock(in, p, count * (DWORD)bpp))
        return FALSE;
      p += count * (DWORD)bpp;
    }
    want -= count;
  }
  return TRUE;
}

/* File row to DIB row */
static void ConvertRow(const BYTE *src, BYTE *dst, DWORD width, int depth)
{
  switch (depth) {
  case 8:
    memcpy(dst, src, width);
    break;
  case 16:
    for (DWORD x = 0; x < width; x++, src += 2, dst += 3) {
      WORD v = FMT_LE16(src);
      dst[0] = (BYTE)((v & 0x1F) << 3);
      dst[1] = (BYTE)(((v >> 5) & 0x1F) << 3);
      dst[2] = (BYTE)(((v >> 10) & 0x1F) << 3);
    }
    break;
  case 24:
    memcpy(dst, src, (size_t)width * 3);
    break;
  case 32:
    memcpy(dst, src, (size_t)width * 4);
    break;
  }
}

/* The reader proper. `size` is the number of bytes in the file. */
static BOOL ReadTga(TGAIN *in, unsigned long long size, HDIB *out)
{
  *out = NULL;
  BYTE raw[TGA_HEADER_BYTES];
  if (!InBlock(in, raw, sizeof(raw))) {
    Report(IDS_FMT_E_INCOMPLETE);
    return FALSE;
  }
  TGAHEADER h;
  TGA_ParseHeader(raw, &h);
  int type = h.imageType;
  if (IsGrey(type) && h.mapLength != 0)
    type -= 2;   /* grey with a colour map: read as colour-mapped (3 -> 1, 11 -> 9) */
  WORD bad = CheckHeader(h, type);
  if (bad) {
    Report(bad);
    return FALSE;
  }

  /* what the header says lies in the file, checked against what is there */
  int bpp = h.depth / 8;
  DWORD entryBytes = ((DWORD)h.mapEntryBits + 7) / 8;
  DWORD mapBytes = h.mapType == 1 ? (DWORD)h.mapLength * entryBytes : 0;
  unsigned long long pixels = (unsigned long long)h.width * h.height;
  unsigned long long least = type > 8 ? (pixels + 127) / 128 * (unsigned long long)(1 + bpp)
                                      : pixels * (unsigned long long)bpp;
  if (TGA_HEADER_BYTES + (unsigned long long)h.idLength + mapBytes + least > size) {
    Report(IDS_FMT_E_INCOMPLETE);
    return FALSE;
  }
  int dibBits = IsMapped(type) ? 8 : (h.depth == 16 ? 24 : h.depth);
  if (IsGrey(type) && h.depth <= 8)
    dibBits = 8;
  int colours = dibBits == 8 ? 256 : 0;
  unsigned long long stride = ZRK_DibRowBytes(h.width, dibBits);
  if (stride * h.height > FMT_MAX_IMAGE_BYTES) {
    Report(IDS_FMT_E_OUTOFMEMORY);
    return FALSE;
  }

  InSkip(in, h.idLength);
  RGBQUAD map[256];
  memset(map, 0, sizeof(map));
  if (mapBytes) {
    if (IsMapped(type)) {
      BYTE entries[256 * 4];
      if (!InBlock(in, entries, mapBytes)) {
        Report(IDS_FMT_E_INCOMPLETE);
        return FALSE;
      }
      for (DWORD i = 0; i < h.mapLength; i++)
        map[h.mapFirst + i] = MapEntry(entries + i * entryBytes, h.mapEntryBits);
    } else {
      InSkip(in, mapBytes);
    }
  }

  BITMAPINFOHEADER bi;
  FMT_InitDibHeader(&bi, h.width, h.height, dibBits, (int)stride, colours);
  DIS_SetInfoInt(DIS_PLANES, 1);
  DIS_SetInfoInt(DIS_GRAY, IsGrey(type) ? 1 : 0);
  DIS_SetInfoInt(DIS_COMPRESSED, type > 8 ? 1 : 0);
  DIS_SetInfoInt(DIS_BITSPERPIXEL, h.depth);
  DIS_SetInfoInt(DIS_TYPE, DIS_TYPE_RASTER);
  DIS_SetInfoInt(DIS_VERSION, 0);
  DIS_SetInfoText(DIS_CREATOR, IDS_FMT_CREATOR_IBMPC);

  size_t head = sizeof(BITMAPINFOHEADER) + (size_t)colours * sizeof(RGBQUAD);
  HDIB dib = GlobalAlloc(GHND, head + (size_t)(stride * h.height));
  BYTE *block = dib ? (BYTE *)GlobalLock(dib) : NULL;
  if (!block) {
    if (dib)
      GlobalFree(dib);
    Report(IDS_FMT_E_OUTOFMEMORY);
    return FALSE;
  }
  memcpy(block, &bi, sizeof(bi));
  RGBQUAD *table = (RGBQUAD *)(block + sizeof(bi));
  if (colours) {
    if (IsGrey(type)) {
      for (int i = 0; i < 256; i++)
        table[i].rgbRed = table[i].rgbGreen = table[i].rgbBlue = (BYTE)i;
    } else {
      memcpy(table, map, sizeof(map));
    }
  }
  BYTE *bits = block + head;

  DWORD fileRow = (DWORD)bpp * h.width;
  BYTE *row = (BYTE *)calloc(fileRow + 4, 1);
  if (!row) {
    GlobalUnlock(dib);
    GlobalFree(dib);
    Report(IDS_FMT_E_NOMEMIMAGE);
    return FALSE;
  }
  TGARLE rle;
  memset(&rle, 0, sizeof(rle));
  BOOL topFirst = (h.descriptor & 0x20) != 0;
  DIS_SetProgressRange(0, h.height);
  BOOL ok = TRUE;
  WORD fail = 0;
  for (DWORD y = 0; y < h.height; y++) {
    if (!ZRK_EVT_Background()) {
      ok = FALSE;
      break;
    }
    if (y % 50 == 0)
      DIS_SetProgress((WORD)y);
    BOOL got = type > 8 ? ReadRleRow(in, &rle, row, h.width, bpp) : InBlock(in, row, fileRow);
    if (!got) {
      ok = FALSE;
      fail = IDS_FMT_E_INCOMPLETE;
      break;
    }
    DWORD dibRow = topFirst ? h.height - 1 - y : y;
    ConvertRow(row, bits + (size_t)stride * dibRow, h.width, h.depth);
  }
  free(row);
  GlobalUnlock(dib);
  if (ok && rle.carry != 0 && !FMT_AskContinue(IDS_FMT_CONTINUE_LOAD))
    ok = FALSE;   /* the last packet ran past the image and the user declined */
  if (!ok) {
    GlobalFree(dib);
    if (fail)
      Report(fail);
    return FALSE;
  }
  *out = dib;
  return TRUE;
}

BOOL TGA_LoadFromCursor(FMTCURSOR *cur, HDIB *out)
{
  TGAIN in = {cur, NULL};
  return ReadTga(&in, FMT_CurLeft(cur), out);
}

BOOL TGA_Load(LPCSTR file, HDIB *out)
{
  *out = NULL;
  HANDLE h = BUF_Open(file, BUF_MODE_READ, TGA_BUFFER);
  if (h == NULL || h == INVALID_HANDLE_VALUE)
    return FALSE;
  LARGE_INTEGER len;
  if (!GetFileSizeEx(h, &len))
    len.QuadPart = 0;
  TGAIN in = {NULL, h};
  BOOL ok = ReadTga(&in, (unsigned long long)len.QuadPart, out);
  BUF_Close(h);
  return ok;
}

/* ---- writer ---- */

/* One DIB pixel in the file's encoding */
static inline BYTE *PutPixel(BYTE *o, const BYTE *p, int outBytes)
{
  switch (outBytes) {
  case 1:
    *o++ = p[0];
    break;
  case 2: {
    WORD v = (WORD)(((p[2] >> 3) << 10) | ((p[1] >> 3) << 5) | (p[0] >> 3));
    *o++ = (BYTE)v;
    *o++ = (BYTE)(v >> 8);
    break;
  }
  case 3:
    o[0] = p[0];
    o[1] = p[1];
    o[2] = p[2];
    o += 3;
    break;
  default:
    memcpy(o, p, 4);
    o += 4;
    break;
  }
  return o;
}

DWORD TGA_EncodeRow(const BYTE *dibRow, int width, int dibBytes, int outBytes, BYTE *out)
{
  BYTE *o = out;
  size_t n = (size_t)dibBytes;
#define PIX(i) (dibRow + (size_t)(i) * n)
#define SAME(a, b) (memcmp(PIX(a), PIX(b), n) == 0)
  int i = 0;
  while (i < width) {
    int left = width - i;
    int len;
    if (left < 3) {
      len = left;
      *o++ = (BYTE)(len - 1);
      for (int k = 0; k < len; k++)
        o = PutPixel(o, PIX(i + k), outBytes);
    } else if (SAME(i, i + 1)) {
      len = 2;
      while (i + len < width && len < 128 && SAME(i + len, i))
        len++;
      *o++ = (BYTE)(0x80 | (len - 1));
      o = PutPixel(o, PIX(i), outBytes);
    } else {
      /* a raw packet ends just before a pair of equal pixels */
      len = 1;
      while (left - len >= 2 && len < 128 && !SAME(i + len, i + len + 1))
        len++;
      if (left - len == 1 && len < 128)
        len++;
      *o++ = (BYTE)(len - 1);
      for (int k = 0; k < len; k++)
        o = PutPixel(o, PIX(i + k), outBytes);
    }
    i += len;
  }
#undef SAME
#undef PIX
  return (DWORD)(o - out);
}

BOOL TGA_Save(LPCSTR file, HDIB hdib, WORD colour, WORD compressed, WORD bits)
{
  BITMAPINFOHEADER bi;
  if (!hdib || !ZRK_DIB_Info(hdib, &bi))
    return FALSE;
  if (bi.biBitCount == 1 || bi.biBitCount == 4) {
    MSG_Report(MSG_KIND_ERROR, bi.biBitCount == 1 ? IDS_TGA_NOMONO : IDS_TGA_NO16COLOR);
    return FALSE;
  }
  ZRKDIBVIEW v;
  if (!CDB_ViewToSave(hdib, FMT_TypeIndexTGA, CDB_DEPTH(8) | CDB_DEPTH(24) | CDB_DEPTH(32), 0xFFFF, &v))
    return FALSE;
  /* the pixel layout follows the image's own depth; a 24-bit image asked for at 16 bits is
     packed to 5-5-5 on the way out */
  int dibBytes = v.bpp / 8;
  int outBytes = v.bpp == 24 && bits == 16 ? 2 : dibBytes;
  BOOL palette = v.bpp == 8;
  int mapLength = palette ? 256 : 0;
  int dibColours = palette ? v.ncolors : 0;
  const RGBQUAD *table = v.colors;
  const BYTE *pixels = v.bits;
  DWORD width = (DWORD)v.width, height = (DWORD)v.height;
  size_t stride = v.stride;

  HANDLE h = CDB_CreateBufOutput(file);
  if (h == INVALID_HANDLE_VALUE) {
    ZRK_DibEndView(&v);
    return FALSE;
  }
  int type = (compressed ? 8 : 0) | (colour ? 0 : 3) | (palette ? 1 : 0) | (colour && !palette ? 2 : 0);
  BYTE header[TGA_HEADER_BYTES];
  memset(header, 0, sizeof(header));
  header[1] = palette ? 1 : 0;
  header[2] = (BYTE)type;
  header[5] = (BYTE)mapLength;
  header[6] = (BYTE)(mapLength >> 8);
  header[7] = 24;
  header[12] = (BYTE)width;
  header[13] = (BYTE)(width >> 8);
  header[14] = (BYTE)height;
  header[15] = (BYTE)(height >> 8);
  header[16] = (BYTE)(outBytes * 8);
  BOOL ok = BUF_WriteBlock(h, header, sizeof(header)) == sizeof(header);
  if (ok && mapLength) {
    BYTE map[256 * 3];
    memset(map, 0, sizeof(map));
    for (int i = 0; i < dibColours; i++) {
      map[i * 3] = table[i].rgbBlue;
      map[i * 3 + 1] = table[i].rgbGreen;
      map[i * 3 + 2] = table[i].rgbRed;
    }
    ok = BUF_WriteBlock(h, map, (DWORD)mapLength * 3) == (DWORD)mapLength * 3;
  }
  size_t rowBytes = compressed ? (size_t)width * (outBytes + 1) + 2 : (size_t)width * outBytes;
  BYTE *row = ok ? (BYTE *)calloc(rowBytes + 4, 1) : NULL;
  if (ok && !row) {
    CDB_EndBufOutput(h, file, FALSE, 0);
    ZRK_DibEndView(&v);
    FMT_ReportError(IDS_FMT_E_NOMEMSAVE, FMT_TypeIndexTGA);
    return FALSE;
  }
  for (DWORD y = 0; ok && y < height; y++) {
    const BYTE *src = pixels + stride * y;
    DWORD n;
    if (compressed) {
      n = TGA_EncodeRow(src, (int)width, dibBytes, outBytes, row);
    } else {
      BYTE *o = row;
      if (outBytes == dibBytes)
        memcpy(row, src, (size_t)width * outBytes);
      else
        for (DWORD x = 0; x < width; x++)
          o = PutPixel(o, src + (size_t)x * 3, 2);
      n = width * (DWORD)outBytes;
    }
    ok = BUF_WriteBlock(h, row, n) == n;
  }
  free(row);
  ZRK_DibEndView(&v);
  return CDB_EndBufOutput(h, file, ok, IDS_TGA_CANTWRITE);
}
