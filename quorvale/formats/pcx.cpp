/* ZSoft PC Paintbrush files. The reader takes the whole file into memory and decodes it
   through a bounded cursor: the header is checked field by field, the image it describes is
   checked against the bytes present and the cap before anything is allocated, and the
   decoder never reads past the data. The writer writes each coded scan line with one write
   and removes the file when a write fails. */
#include "qvglobals.h"
#include "pcx.h"
#include "fmt.h"
#include "loadinfo.h"
#include "codecdib.h"
#include "msg.h"
#include <stdlib.h>
#include <string.h>

#define PCX_HEADER   128
#define PCX_TRAILER  769     /* the byte 12 and 256 entries of red, green, blue */

/* Set when the user has agreed to go on after a run that crossed the end of a scan line;
   later ones in the same file are cut without asking. */
static BOOL s_overrunAccepted;

static void Fail(WORD id)
{
  FMT_ReportError(id, FMT_TypeIndexPCX);
}

static inline int S16(const BYTE *p) { return (short)FMT_LE16(p); }

/* DIB depth for planes x bits per pixel, 0 when no DIB form exists */
static int DepthFor(int product)
{
  if (product == 1)
    return 1;
  if (product >= 2 && product <= 4)
    return 4;
  if (product >= 5 && product <= 8)
    return 8;
  if (product >= 9 && product <= 24)
    return 24;
  if (product == 32)
    return 32;
  return 0;
}

/* Fills the DIB's colour table; the grey flag */
static BOOL ReadPalette(const BYTE *file, size_t size, int version, int product, RGBQUAD *table,
                        BOOL *grey)
{
  const BYTE *map = file + 16;
  *grey = FALSE;
  if (version == 3) {
    /* no palette information in the file */
    if (product == 1) {
      table[1].rgbRed = table[1].rgbGreen = table[1].rgbBlue = 255;
    } else if (product == 4) {
      for (int i = 0; i < 16; i++)
        table[i].rgbRed = table[i].rgbGreen = table[i].rgbBlue = (BYTE)(i * 15);
    } else if (product == 8) {
      for (int i = 0; i < 256; i++)
        table[i].rgbRed = table[i].rgbGreen = table[i].rgbBlue = (BYTE)i;
    } else if (product == 2 || product == 3) {
      /* 4 or 8 grey levels from black to white, not a table of black */
      int top = (1 << product) - 1;
      for (int i = 0; i <= top; i++)
        table[i].rgbRed = table[i].rgbGreen = table[i].rgbBlue = (BYTE)(i * 255 / top);
    }
    *grey = TRUE;
  } else if (product == 24) {
    /* no table */
  } else if (product == 8) {
    if (size < PCX_TRAILER)
      return FALSE;
    const BYTE *t = file + size - PCX_TRAILER;
    if (t[0] == 12) {
      for (int i = 0; i < 256; i++) {
        table[i].rgbRed = t[1 + i * 3];
        table[i].rgbGreen = t[2 + i * 3];
        table[i].rgbBlue = t[3 + i * 3];
      }
    } else {
      for (int i = 0; i < 256; i++)
        table[i].rgbRed = table[i].rgbGreen = table[i].rgbBlue = (BYTE)i;
      *grey = TRUE;
    }
  } else if (product == 1) {
    /* black and white, whatever the header map holds */
    table[1].rgbRed = table[1].rgbGreen = table[1].rgbBlue = 255;
    *grey = TRUE;
  } else if (product >= 2 && product <= 4) {
    for (int i = 0; i < (1 << product); i++) {
      table[i].rgbRed = map[i * 3];
      table[i].rgbGreen = map[i * 3 + 1];
      table[i].rgbBlue = map[i * 3 + 2];
    }
  }
  return TRUE;
}

/* The compressed body and the decoder's place in it */
struct PCXDATA {
  const BYTE *p;
  size_t left;
};

/* Decodes one scan line of n bytes. Data that ends early leaves the rest of the line zero.
   FALSE when a run crossed the end of the line and the user declined to go on. */
static BOOL DecodeRow(PCXDATA *d, BYTE *line, DWORD n)
{
  const BYTE *p = d->p, *end = d->p + d->left;
  BYTE *o = line, *stop = line + n;
  BOOL ok = TRUE;
  while (o < stop) {
    if (p >= end) {
      memset(o, 0, (size_t)(stop - o));
      break;
    }
    BYTE b = *p++;
    if (b < 0xC0) {
      *o++ = b;
      continue;
    }
    if (p >= end) {
      memset(o, 0, (size_t)(stop - o));
      break;
    }
    BYTE v = *p++;
    size_t count = b & 0x3F;
    if (count > (size_t)(stop - o)) {
      if (!s_overrunAccepted) {
        if (!FMT_AskContinue(IDS_PCX_OVERRUN)) {
          ok = FALSE;
          break;
        }
        s_overrunAccepted = TRUE;
      }
      count = (size_t)(stop - o);
    }
    memset(o, v, count);
    o += count;
  }
  d->left = (size_t)(end - p);
  d->p = p;
  return ok;
}

/* One plane of 1, 4 or 8 bits, or of 2 bits widened to 4 */
static void Planes1ToDib(const BYTE *line, int bpl, int bpp, BYTE *row, DWORD stride)
{
  if (bpp == 2) {
    DWORD o = 0;
    for (int i = 0; i < bpl && o < stride; i++) {
      BYTE b = line[i];
      row[o++] = (BYTE)(((b >> 6) << 4) | ((b >> 4) & 3));
      if (o < stride)
        row[o++] = (BYTE)((((b >> 2) & 3) << 4) | (b & 3));
    }
  } else if (bpp == 1 || bpp == 4 || bpp == 8) {
    memcpy(row, line, (DWORD)bpl < stride ? (DWORD)bpl : stride);
  }
}

/* Three planes of 8 bits (red, green, blue) into a 24-bit row; four (the fourth alpha) into
   a 32-bit row */
static void PlanesRgbToDib(const BYTE *line, int bpl, int planes, int width, BYTE *row)
{
  const BYTE *r = line, *g = line + bpl, *b = line + 2 * bpl;
  if (planes == 3) {
    for (int x = 0; x < width; x++, row += 3) {
      row[0] = b[x];
      row[1] = g[x];
      row[2] = r[x];
    }
    return;
  }
  const BYTE *a = line + 3 * bpl;
  for (int x = 0; x < width; x++, row += 4) {
    row[0] = b[x];
    row[1] = g[x];
    row[2] = r[x];
    row[3] = a[x];
  }
}

/* Three or four planes of 1 bit: bit p of each pixel's index in plane p (the most significant
   bit of each plane byte is the leftmost pixel), into a 4-bit row */
static void PlanesBitsToDib(const BYTE *line, int bpl, int planes, int width, BYTE *row)
{
  for (int x = 0; x < width; x++) {
    int shift = 7 - (x & 7);
    int v = 0;
    for (int p = 0; p < planes; p++)
      v |= ((line[p * bpl + (x >> 3)] >> shift) & 1) << p;
    row[x >> 1] |= (BYTE)(x & 1 ? v : v << 4);
  }
}

/* The layouts a scan line can be converted from: one plane of 1, 2, 4 or 8 bits, three or
   four planes of 1 bit (8 or 16 colours) and three or four planes of 8 bits (red, green,
   blue and alpha). Any other is refused rather than loaded as an empty picture. */
static BOOL LayoutConverts(int planes, int bpp)
{
  if (planes == 1)
    return bpp == 1 || bpp == 2 || bpp == 4 || bpp == 8;
  if (planes == 3 || planes == 4)
    return bpp == 1 || bpp == 8;
  return FALSE;
}

BOOL PCX_LoadFromCursor(FMTCURSOR *in, HDIB *out)
{
  *out = NULL;
  s_overrunAccepted = FALSE;
  const BYTE *file = in->data + in->pos;
  size_t size = FMT_CurLeft(in);
  if (size < 1 || file[0] != 10) {
    Fail(IDS_FMT_E_NOTLEGALFORMAT);
    return FALSE;
  }
  if (size < PCX_HEADER) {
    Fail(IDS_FMT_E_INCOMPLETE);
    return FALSE;
  }
  int version = (signed char)file[1];
  if (version < 3) {
    Fail(IDS_FMT_E_UNSUPPORTED);
    return FALSE;
  }
  int bpp = (signed char)file[3];
  int planes = (signed char)file[65];
  int width = S16(file + 8) - S16(file + 4) + 1;
  int height = S16(file + 10) - S16(file + 6) + 1;
  int bpl = S16(file + 66);
  /* an extent, plane or line length that cannot hold the image */
  if (width <= 0 || height <= 0 || planes <= 0 || bpp <= 0 || bpl <= 0 ||
      (long long)bpl * 8 < (long long)width * bpp) {
    Fail(IDS_FMT_E_BADHEADER);
    return FALSE;
  }
  int product = planes * bpp;
  int depth = DepthFor(product);
  if (!depth || !LayoutConverts(planes, bpp)) {
    Fail(IDS_FMT_E_UNSUPPORTED);
    return FALSE;
  }
  DWORD scan = (DWORD)planes * (DWORD)bpl;
  unsigned long long stride = ZRK_DibRowBytes(width, depth);
  if (stride * (unsigned long long)height > FMT_MAX_IMAGE_BYTES) {
    Fail(IDS_FMT_E_NOMEMIMAGE);
    return FALSE;
  }
  /* every scan line takes at least 2 bytes per 63 it holds */
  if ((unsigned long long)height * ((2ull * scan + 62) / 63) > size - PCX_HEADER) {
    Fail(IDS_FMT_E_INCOMPLETE);
    return FALSE;
  }
  int colours = depth <= 8 ? 1 << depth : 0;

  BITMAPINFOHEADER bi;
  FMT_InitDibHeader(&bi, width, height, depth, (int)stride, colours);
  size_t head = sizeof(bi) + (size_t)colours * sizeof(RGBQUAD);
  HDIB dib = GlobalAlloc(GHND, head + (size_t)(stride * height));
  BYTE *block = dib ? (BYTE *)GlobalLock(dib) : NULL;
  BYTE *line = block ? (BYTE *)calloc(scan, 1) : NULL;
  if (!line) {
    if (block)
      GlobalUnlock(dib);
    if (dib)
      GlobalFree(dib);
    Fail(IDS_FMT_E_NOMEMIMAGE);
    return FALSE;
  }
  memcpy(block, &bi, sizeof(bi));
  BOOL grey;
  if (!ReadPalette(file, size, version, product, (RGBQUAD *)(block + sizeof(bi)), &grey)) {
    free(line);
    GlobalUnlock(dib);
    GlobalFree(dib);
    Fail(IDS_FMT_E_INCOMPLETE);
    return FALSE;
  }
  DIS_SetProgressRange(0, (WORD)(height > 0xFFFF ? 0xFFFF : height));
  DIS_SetInfoInt(DIS_PLANES, planes);
  DIS_SetInfoInt(DIS_GRAY, depth >= 24 ? 0 : grey);
  DIS_SetInfoInt(DIS_COMPRESSED, 1);
  DIS_SetInfoInt(DIS_BITSPERPIXEL, bpp);
  DIS_SetInfoInt(DIS_TYPE, DIS_TYPE_RASTER);
  DIS_SetInfoInt(DIS_VERSION, version);
  DIS_SetInfoText(DIS_CREATOR, IDS_FMT_CREATOR_IBMPC);

  BYTE *bits = block + head;
  PCXDATA d = {file + PCX_HEADER, size - PCX_HEADER};
  BOOL ok = TRUE;
  for (int y = 0; y < height && ok; y++) {
    if (!ZRK_EVT_Background()) {
      ok = FALSE;
      break;
    }
    if (y % 16 == 1 || y == height - 1)
      DIS_SetProgress((WORD)y);
    if (!DecodeRow(&d, line, scan)) {
      ok = FALSE;
      break;
    }
    BYTE *row = bits + (size_t)stride * (height - 1 - y);
    if (planes == 1)
      Planes1ToDib(line, bpl, bpp, row, (DWORD)stride);
    else if (bpp == 8)
      PlanesRgbToDib(line, bpl, planes, width, row);
    else
      PlanesBitsToDib(line, bpl, planes, width, row);
  }
  free(line);
  GlobalUnlock(dib);
  if (!ok) {
    GlobalFree(dib);
    return FALSE;
  }
  *out = dib;
  return TRUE;
}

BOOL PCX_Load(LPCSTR file, HDIB *out)
{
  return CDB_LoadFileWith(file, FMT_TypeIndexPCX, PCX_LoadFromCursor, out, IDS_FMT_E_NOMEMIMAGE,
                          IDS_FMT_E_INCOMPLETE);
}

/* ---- writer ---- */

static inline BYTE *EmitRun(BYTE *o, BYTE value, DWORD count)
{
  if (count == 1 && value < 0xC0) {
    *o++ = value;
  } else if (count >= 1) {
    *o++ = (BYTE)(0xC0 + count);
    *o++ = value;
  }
  return o;
}

DWORD PCX_EncodeRow(const BYTE *line, DWORD n, BYTE *out)
{
  if (n == 0)
    return 0;
  BYTE *o = out;
  BYTE value = line[0];
  DWORD count = 1;
  for (DWORD i = 1; i < n; i++) {
    if (line[i] == value) {
      if (++count == 63) {
        *o++ = 0xFF;
        *o++ = value;
        count = 0;
      }
    } else {
      o = EmitRun(o, value, count);
      value = line[i];
      count = 1;
    }
  }
  o = EmitRun(o, value, count);
  return (DWORD)(o - out);
}

static inline void PutLE16(BYTE *p, int v)
{
  p[0] = (BYTE)v;
  p[1] = (BYTE)(v >> 8);
}

BOOL PCX_Save(LPCSTR file, HDIB hdib, WORD colour, WORD compressed, WORD bits)
{
  (void)colour;
  (void)compressed;
  BITMAPINFOHEADER bi;
  if (!hdib || !ZRK_DIB_Info(hdib, &bi))
    return FALSE;
  int depth = bi.biBitCount;
  if (depth != 1 && depth != 4 && depth != 8 && depth != 24) {
    /* 16- and 32-bit images have no PCX form */
    MSG_Report(MSG_KIND_ERROR, IDS_PCX_CANTSAVE, (unsigned)(depth == 32 ? bits : depth));
    return FALSE;
  }
  /* the extent and line length must fit the header's signed 16-bit fields */
  ZRKDIBVIEW v;
  if (!CDB_ViewToSave(hdib, FMT_TypeIndexPCX, CDB_DEPTH(1) | CDB_DEPTH(4) | CDB_DEPTH(8) | CDB_DEPTH(24),
                      32768, &v))
    return FALSE;
  int width = v.width, height = v.height;
  int bpp = depth == 1 || depth == 4 ? 1 : 8;
  int planes = depth == 4 ? 4 : (depth == 24 ? 3 : 1);
  long long bplWide = ((long long)width * bpp + 7) / 8;
  bplWide += bplWide & 1;
  if (bplWide > 32767) {
    ZRK_DibEndView(&v);
    FMT_ReportError(IDS_FMT_E_UNSUPPORTED, FMT_TypeIndexPCX);
    return FALSE;
  }
  int bpl = (int)bplWide;
  int colours = depth == 24 ? 0 : 1 << depth;
  int tableCount = depth == 24 ? 0 : v.ncolors;
  if (tableCount > colours)
    tableCount = colours;
  const RGBQUAD *table = v.colors;
  const BYTE *pixels = v.bits;
  size_t stride = v.stride;

  HANDLE h = CDB_CreateOutput(file);
  if (h == INVALID_HANDLE_VALUE) {
    ZRK_DibEndView(&v);
    return FALSE;
  }
  BYTE header[PCX_HEADER];
  memset(header, 0, sizeof(header));
  header[0] = 10;
  header[1] = 5;
  header[2] = 1;
  header[3] = (BYTE)bpp;
  PutLE16(header + 8, width - 1);
  PutLE16(header + 10, height - 1);
  if (colours <= 16)
    for (int i = 0; i < tableCount; i++) {
      header[16 + i * 3] = table[i].rgbRed;
      header[17 + i * 3] = table[i].rgbGreen;
      header[18 + i * 3] = table[i].rgbBlue;
    }
  header[65] = (BYTE)planes;
  PutLE16(header + 66, bpl);
  PutLE16(header + 68, 2);
  if (!CDB_Write(h, header, sizeof(header))) {
    ZRK_DibEndView(&v);
    return CDB_FailOutput(h, file, IDS_FMT_CANTWRITE);
  }

  size_t scan = (size_t)planes * bpl;
  /* the row copy is long enough for the row and for the scan line taken from it; what lies
     past the row stays zero */
  size_t copySize = (stride > scan ? stride : scan) + 8;
  BYTE *copy = (BYTE *)calloc(copySize, 1);
  BYTE *line = (BYTE *)calloc(scan, 1);
  BYTE *coded = (BYTE *)malloc(scan * 2);
  if (!copy || !line || !coded) {
    free(copy);
    free(line);
    free(coded);
    ZRK_DibEndView(&v);
    CDB_FailOutput(h, file, 0);
    Fail(IDS_FMT_E_NOMEMSAVE);
    return FALSE;
  }
  BOOL ok = TRUE;
  for (int y = height - 1; y >= 0 && ok; y--) {
    memcpy(copy, pixels + stride * y, stride);
    const BYTE *src = copy;
    if (depth == 4) {
      memset(line, 0, scan);
      for (int x = 0; x < width; x++) {
        int index = (copy[x >> 1] >> (x & 1 ? 0 : 4)) & 15;
        BYTE mask = (BYTE)(0x80 >> (x & 7));
        for (int p = 0; p < 4; p++)
          if (index & (1 << p))
            line[p * bpl + (x >> 3)] |= mask;
      }
      src = line;
    } else if (depth == 24) {
      for (int x = 0; x < bpl; x++) {
        line[x] = copy[x * 3 + 2];
        line[bpl + x] = copy[x * 3 + 1];
        line[2 * bpl + x] = copy[x * 3];
      }
      src = line;
    }
    DWORD n = PCX_EncodeRow(src, (DWORD)scan, coded);
    ok = CDB_Write(h, coded, n);
  }
  if (ok && colours == 256) {
    BYTE trailer[PCX_TRAILER];
    memset(trailer, 0, sizeof(trailer));
    trailer[0] = 12;
    for (int i = 0; i < tableCount; i++) {
      trailer[1 + i * 3] = table[i].rgbRed;
      trailer[2 + i * 3] = table[i].rgbGreen;
      trailer[3 + i * 3] = table[i].rgbBlue;
    }
    ok = CDB_Write(h, trailer, sizeof(trailer));
  }
  free(copy);
  free(line);
  free(coded);
  ZRK_DibEndView(&v);
  return CDB_EndOutput(h, file, ok, IDS_FMT_CANTWRITE);
}
