/* Silicon Graphics images. The reader places rows by the header's dimension field and reads
   run-length rows through the start and length tables; every table entry and every packet
   is checked against the bytes present. The writer stores one byte per channel, dimension
   2 for grey and 3 for colour, and either verbatim rows or run-length rows with their
   tables. */
#include "qvglobals.h"
#include "sgi.h"
#include "codecdib.h"
#include "fmt.h"
#include "loadinfo.h"
#include "msg.h"
#include <stdlib.h>
#include <string.h>

static inline WORD BE16(const BYTE *p) { return (WORD)((p[0] << 8) | p[1]); }
static inline DWORD BE32(const BYTE *p)
{
  return ((DWORD)p[0] << 24) | ((DWORD)p[1] << 16) | ((DWORD)p[2] << 8) | p[3];
}
static inline void PutBE16(BYTE *p, WORD v)
{
  p[0] = (BYTE)(v >> 8);
  p[1] = (BYTE)v;
}
static inline void PutBE32(BYTE *p, DWORD v)
{
  p[0] = (BYTE)(v >> 24);
  p[1] = (BYTE)(v >> 16);
  p[2] = (BYTE)(v >> 8);
  p[3] = (BYTE)v;
}

BOOL SGI_DecodeRow(const BYTE *src, size_t len, BYTE *dst, int xsize, int step)
{
  size_t i = 0;
  int x = 0;
  while (i < len) {
    BYTE ctl = src[i++];
    int count = ctl & 0x7F;
    if (count == 0)
      break;
    if (x + count > xsize)
      return FALSE;
    if (ctl & 0x80) {
      if (len - i < (size_t)count)
        return FALSE;
      for (int k = 0; k < count; k++, x++)
        dst[(size_t)x * step] = src[i++];
    } else {
      if (i >= len)
        return FALSE;
      BYTE v = src[i++];
      for (int k = 0; k < count; k++, x++)
        dst[(size_t)x * step] = v;
    }
  }
  return TRUE;
}

size_t SGI_EncodeRow(const BYTE *src, int n, BYTE *out)
{
  BYTE *o = out;
  int i = 0;
  while (i < n) {
    int run = 1;
    while (i + run < n && run < 127 && src[i + run] == src[i])
      run++;
    if (run >= 3) {
      *o++ = (BYTE)run;
      *o++ = src[i];
      i += run;
      continue;
    }
    /* literal bytes up to the next run of three */
    int start = i, lit = 0;
    while (i < n && lit < 127) {
      if (i + 2 < n && src[i] == src[i + 1] && src[i] == src[i + 2])
        break;
      i++;
      lit++;
    }
    *o++ = (BYTE)(0x80 | lit);
    memcpy(o, src + start, (size_t)lit);
    o += lit;
  }
  *o++ = 0;
  return (size_t)(o - out);
}

namespace {
struct SGIFILE {
  int storage;          /* 1 run-length, else verbatim */
  int bpc;              /* bytes per channel, for placing verbatim rows */
  int dimension;
  int xsize, ysize, zsize;
  const DWORD *start;   /* run-length tables, ysize * zsize entries each */
  const DWORD *length;
};
}

/* Where a verbatim row of a file of dimension 1, 2 or 3 lies */
static unsigned long long SGI_PlaceOf(const SGIFILE *f, int y, int c)
{
  unsigned long long x = (unsigned long long)f->xsize, bpc = (unsigned)f->bpc;
  switch (f->dimension) {
  case 1: return SGI_HEADER;
  case 2: return SGI_HEADER + (unsigned long long)y * x * bpc;
  default: return SGI_HEADER + ((unsigned long long)y * x + (unsigned long long)c * x * f->ysize) * bpc;
  }
}

/* Positions the cursor before row y of channel c. FALSE when the place lies past the end. */
static BOOL SGI_SeekRow(FMTCURSOR *in, const SGIFILE *f, int y, int c)
{
  if (f->dimension < 1 || f->dimension > 3)
    return TRUE;   /* rows follow one another */
  if (f->storage != 1)
    return FMT_CurSeek(in, SGI_PlaceOf(f, y, c));
  switch (f->dimension) {
  case 1: return FMT_CurSeek(in, f->start[0]);
  case 2: return FMT_CurSeek(in, f->start[y]);
  default: return FMT_CurSeek(in, f->start[y + (size_t)c * f->ysize]);
  }
}

/* Reads one row of channel c into the DIB row. 0 done, else the message id. */
static WORD SGI_ReadRow(FMTCURSOR *in, const SGIFILE *f, int y, int c, BYTE *buf, size_t bufSize,
                        BYTE *dibRow)
{
  BYTE *dst = dibRow + (f->zsize == 3 ? 2 - c : 0);
  if (!SGI_SeekRow(in, f, y, c))
    return IDS_FMT_E_INCOMPLETE;
  if (f->storage == 1) {
    DWORD len = f->length[y + (size_t)c * f->ysize];
    if (len > bufSize)
      return IDS_FMT_E_FILEDAMAGED;
    if (FMT_CurRead(in, buf, len) < len || !SGI_DecodeRow(buf, len, dst, f->xsize, f->zsize))
      return IDS_FMT_E_INCOMPLETE;
    return 0;
  }
  if (FMT_CurRead(in, buf, (size_t)f->xsize) < (size_t)f->xsize)
    return IDS_FMT_E_INCOMPLETE;
  for (int x = 0; x < f->xsize; x++)
    dst[(size_t)x * f->zsize] = buf[x];
  return 0;
}

BOOL SGI_LoadFromCursor(FMTCURSOR *in, HDIB *out)
{
  *out = NULL;
  int type = FMT_TypeIndexRGB;
  BYTE hdr[SGI_HEADREAD];
  if (FMT_CurRead(in, hdr, sizeof(hdr)) < sizeof(hdr)) {
    FMT_ReportError(IDS_FMT_E_NOTLEGAL, type);
    return FALSE;
  }
  SGIFILE f;
  memset(&f, 0, sizeof(f));
  f.storage = hdr[2];
  f.bpc = hdr[3];
  f.dimension = BE16(hdr + 4);
  f.xsize = BE16(hdr + 6);
  f.ysize = BE16(hdr + 8);
  f.zsize = BE16(hdr + 10);
  if ((short)BE16(hdr) != SGI_MAGIC || f.xsize == 0 || f.ysize == 0) {
    FMT_ReportError(IDS_FMT_E_NOTLEGALFORMAT, type);
    return FALSE;
  }
  /* samples of two bytes are not read: they would come out as noise */
  if ((f.zsize != 1 && f.zsize != 3) || f.bpc > 1) {
    FMT_ReportError(IDS_FMT_E_UNRECOGNIZED, type);
    return FALSE;
  }

  /* what the rows need must lie in the file before anything is allocated: the tables of a
     run-length file, the last verbatim row of the others */
  DWORD *tables = NULL;
  size_t n = (size_t)f.ysize * f.zsize;
  if (f.storage == 1) {
    if (in->size < SGI_HEADER || in->size - SGI_HEADER < n * 8) {
      FMT_ReportError(IDS_FMT_E_INCOMPLETE, type);
      return FALSE;
    }
    tables = (DWORD *)malloc(n * 2 * sizeof(DWORD));
    if (!tables) {
      FMT_ReportError(IDS_FMT_E_NOMEMIMAGE, type);
      return FALSE;
    }
    for (size_t i = 0; i < n * 2; i++)
      tables[i] = BE32(in->data + SGI_HEADER + i * 4);
    f.start = tables;
    f.length = tables + n;
  } else {
    unsigned long long end = SGI_HEADER + (unsigned long long)f.xsize * f.ysize * f.zsize;
    if (f.dimension >= 1 && f.dimension <= 3) {
      /* the last row read lies furthest on */
      end = SGI_PlaceOf(&f, f.ysize - 1, f.zsize - 1) + (unsigned long long)f.xsize;
    }
    if (end > in->size) {
      FMT_ReportError(IDS_FMT_E_INCOMPLETE, type);
      return FALSE;
    }
  }

  int bits = f.zsize * 8;
  CDBIMAGE img;
  if (!CDB_Create(&img, f.xsize, f.ysize, bits, (int)ZRK_DIB_BitsToColors(bits))) {
    free(tables);
    FMT_ReportError(IDS_FMT_E_NOMEMIMAGE, type);
    return FALSE;
  }
  for (int i = 0; i < img.colours; i++) {
    img.table[i].rgbRed = img.table[i].rgbGreen = img.table[i].rgbBlue = (BYTE)i;
    img.table[i].rgbReserved = 0;
  }
  /* one row buffer; it also bounds an encoded row */
  size_t bufSize = ((size_t)f.xsize + f.xsize / 64) * 4;
  BYTE *buf = (BYTE *)calloc(bufSize, 1);
  if (!buf) {
    free(tables);
    return CDB_Fail(&img, IDS_FMT_E_NOMEMIMAGE, type);
  }
  unsigned long total = (unsigned long)n;
  CDB_ProgressRange(total);
  DIS_SetInfoInt(DIS_PLANES, f.zsize);
  DIS_SetInfoInt(DIS_GRAY, f.zsize == 1);
  DIS_SetInfoInt(DIS_COMPRESSED, f.storage == 1);
  DIS_SetInfoInt(DIS_BITSPERPIXEL, 8);
  DIS_SetInfoInt(DIS_TYPE, DIS_TYPE_RASTER);
  DIS_SetInfoInt(DIS_VERSION, 1);
  DIS_SetInfoText(DIS_CREATOR, IDS_SGI_CREATOR);

  /* rows read in order start after the header, or after the tables */
  FMT_CurSeek(in, SGI_HEADER + (f.storage == 1 ? n * 8 : 0));
  WORD fail = 0;
  BOOL stopped = FALSE;
  for (int c = 0; c < f.zsize && !fail && !stopped; c++) {
    for (int y = 0; y < f.ysize; y++) {
      if (!ZRK_EVT_Background()) {
        stopped = TRUE;
        break;
      }
      if (y % 16 == 1 || y == f.ysize - 1)
        CDB_Progress((unsigned long)c * f.ysize + y, total);
      /* rows run bottom to top, the DIB's own order */
      fail = SGI_ReadRow(in, &f, y, c, buf, bufSize, img.bits + (size_t)y * img.stride);
      if (fail)
        break;
    }
  }
  free(tables);
  free(buf);
  if (fail || stopped)
    return CDB_Fail(&img, fail, type);
  *out = CDB_Finish(&img);
  return TRUE;
}

BOOL SGI_Load(LPCSTR file, HDIB *out)
{
  return CDB_LoadFile(file, FMT_TypeIndexRGB, SGI_LoadFromCursor, out);
}

/* One channel of a top-down DIB row as samples: byte 2 - c of each pixel for 24 bits, the
   blue component of the pixel's colour for 8 bits. */
static void SGI_GatherRow(const ZRKDIBVIEW *v, const BYTE *row, int c, BYTE *out)
{
  if (v->bpp == 24) {
    for (int x = 0; x < v->width; x++)
      out[x] = row[(size_t)x * 3 + 2 - c];
  } else {
    for (int x = 0; x < v->width; x++)
      out[x] = ZRK_DibColor(v, row[x]).rgbBlue;
  }
}

BOOL SGI_Save(LPCSTR file, HDIB hdib, WORD, WORD compressed, WORD)
{
  int type = FMT_TypeIndexRGB;
  ZRKDIBVIEW v;
  /* the type offers 8 and 24 bits, and the header holds 16-bit sizes */
  if (!CDB_ViewToSave(hdib, type, CDB_DEPTH(8) | CDB_DEPTH(24), 0xFFFF, &v))
    return FALSE;
  int zsize = v.bpp / 8;
  size_t n = (size_t)v.height * zsize;
  size_t bufSize = ((size_t)v.width + v.width / 64) * 4;
  BYTE *samples = (BYTE *)malloc((size_t)v.width);
  BYTE *coded = (BYTE *)malloc(bufSize);
  DWORD *tables = compressed ? (DWORD *)calloc(n * 2, sizeof(DWORD)) : NULL;
  BYTE *tableBytes = compressed ? (BYTE *)calloc(n * 2, 4) : NULL;
  if (!samples || !coded || (compressed && (!tables || !tableBytes))) {
    free(samples);
    free(coded);
    free(tables);
    free(tableBytes);
    ZRK_DibEndView(&v);
    FMT_ReportError(IDS_FMT_E_NOMEMSAVE, type);
    return FALSE;
  }

  BOOL ok = FALSE;
  BYTE head[SGI_HEADER];
  memset(head, 0, sizeof(head));
  PutBE16(head, SGI_MAGIC);
  head[2] = compressed ? 1 : 0;
  head[3] = 1;
  PutBE16(head + 4, (WORD)(zsize == 3 ? 3 : 2));
  PutBE16(head + 6, (WORD)v.width);
  PutBE16(head + 8, (WORD)v.height);
  PutBE16(head + 10, (WORD)zsize);
  LoadStringA(hInst, IDS_SGI_IMAGENAME, (char *)head + 24, 80);
  HANDLE h = CDB_StartOutput(file, head, SGI_HEADREAD);
  if (h != INVALID_HANDLE_VALUE) {
    ok = CDB_Write(h, head + SGI_HEADREAD, SGI_HEADER - SGI_HEADREAD);
    unsigned long long pos = SGI_HEADER;
    if (ok && compressed) {
      /* room for the tables, written once the rows are placed */
      ok = CDB_Write(h, tableBytes, (DWORD)(n * 8));
      pos += n * 8;
    }
    for (int c = 0; c < zsize && ok; c++) {
      for (int y = 0; y < v.height && ok; y++) {
        /* bottom row first */
        SGI_GatherRow(&v, ZRK_DibRowFromTop(&v, v.height - 1 - y), c, samples);
        if (!compressed) {
          ok = CDB_Write(h, samples, (DWORD)v.width);
          continue;
        }
        size_t len = SGI_EncodeRow(samples, v.width, coded);
        if (pos + len > 0xFFFFFFFFull) {
          ok = FALSE;   /* the tables hold 32-bit offsets */
          break;
        }
        tables[y + (size_t)c * v.height] = (DWORD)pos;
        tables[n + y + (size_t)c * v.height] = (DWORD)len;
        ok = CDB_Write(h, coded, (DWORD)len);
        pos += len;
      }
    }
    if (ok && compressed) {
      for (size_t i = 0; i < n * 2; i++)
        PutBE32(tableBytes + i * 4, tables[i]);
      ok = CDB_SeekOutput(h, SGI_HEADER) && CDB_Write(h, tableBytes, (DWORD)(n * 8));
    }
    ok = CDB_EndOutput(h, file, ok, IDS_FMT_CANTWRITE);
  }
  free(samples);
  free(coded);
  free(tables);
  free(tableBytes);
  ZRK_DibEndView(&v);
  return ok;
}
