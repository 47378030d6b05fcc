/* GIF reader (87a and 89a): the first image of the file, global or local colour table,
   sequential or interlaced rows, extensions skipped. The file's bytes are taken through the
   buffered file in one block read and decoded through a bounded cursor, so no field of the
   file can lead a read past its data. Also the GIF type's writer, the glue between a packed
   DIB and the encoder. */
#include "dibgeom.h"
#include "qvglobals.h"
#include "gif.h"
#include "fmt.h"
#include "loadinfo.h"
#include "msg.h"
#include "buffile.h"
#include <stdlib.h>
#include <string.h>

#define GIF_MAX_CHAIN GIF_MAX_CODES   /* a string never holds more values than the table */

/* ---------------------------------------------------------------- LZW decoder */

static void ResetTable(GIFLZW *d)
{
  for (int i = 0; i < d->clear; i++) {
    d->prefix[i] = 0;
    d->suffix[i] = (BYTE)i;
  }
  memset(d->prefix + d->clear, 0, sizeof(d->prefix[0]) * (GIF_MAX_CODES - d->clear));
  memset(d->suffix + d->clear, 0, GIF_MAX_CODES - d->clear);
  d->width = d->codeSize + 1;
  d->limit = 2 * d->clear;
  d->nextFree = d->clear + 2;
  d->sp = 0;
  d->firstPending = TRUE;
}

void GIF_LzwInit(GIFLZW *d, FMTCURSOR *in, int c)
{
  d->in = in;
  d->blockLeft = 0;
  d->ended = FALSE;
  d->bits = 0;
  d->nbits = 0;
  d->codeSize = c;
  d->clear = 1 << c;
  d->end = d->clear + 1;
  d->oldCode = d->first = 0;
  d->error = 0;
  d->finished = FALSE;
  ResetTable(d);
}

/* The next code of the current width, -1 on failure (d->error set). Bits are taken from the
   sub-blocks as far as the accumulator holds them; a sub-block whose length runs past the
   file's data is an incomplete file. The state is worked on in locals: this runs once per
   code. */
static inline int GetCode(GIFLZW *d)
{
  unsigned long long bits = d->bits;
  int nbits = d->nbits, width = d->width;
  if (nbits < width) {
    FMTCURSOR *in = d->in;
    const BYTE *data = in->data;
    size_t pos = in->pos, size = in->size;
    DWORD blockLeft = d->blockLeft;
    while (nbits < width) {
      if (blockLeft == 0) {
        if (d->ended) {
          d->error = IDS_FMT_E_UNKNOWNERROR;   /* the data end inside a code */
          break;
        }
        if (pos == size) {
          d->error = IDS_FMT_E_INCOMPLETE;
          break;
        }
        DWORD n = data[pos++];
        if (n == 0) {
          d->ended = TRUE;
          continue;
        }
        if (size - pos < n) {
          d->error = IDS_FMT_E_INCOMPLETE;
          break;
        }
        blockLeft = n;
      }
      while (blockLeft > 0 && nbits <= 56) {
        bits |= (unsigned long long)data[pos++] << nbits;
        nbits += 8;
        blockLeft--;
      }
    }
    in->pos = pos;
    d->blockLeft = blockLeft;
    if (d->error) {
      d->bits = bits;
      d->nbits = nbits;
      return -1;
    }
  }
  d->bits = bits >> width;
  d->nbits = nbits - width;
  return (int)(bits & ((1u << width) - 1));
}

/* Passes over the rest of the image's sub-blocks; a file that ends among them ends there. */
static void SkipRest(GIFLZW *d)
{
  FMTCURSOR *in = d->in;
  size_t skip = d->blockLeft < FMT_CurLeft(in) ? d->blockLeft : FMT_CurLeft(in);
  in->pos += skip;
  d->blockLeft = 0;
  while (!d->ended && FMT_CurLeft(in) > 0) {
    size_t n = in->data[in->pos++];
    if (n == 0)
      break;
    in->pos += n < FMT_CurLeft(in) ? n : FMT_CurLeft(in);
  }
  d->ended = TRUE;
}

/* Reads the next code and puts its string on the empty stack (last value first). FALSE when
   the image ends (end code) or the data are damaged. */
static BOOL NextString(GIFLZW *d)
{
  BYTE *stack = d->stack;
  int sp = 0;
  for (;;) {
    int code = GetCode(d);
    if (code < 0)
      return FALSE;
    if (code == d->clear) {
      ResetTable(d);
      continue;
    }
    if (code == d->end) {
      SkipRest(d);
      d->finished = TRUE;
      return FALSE;
    }
    if (d->firstPending) {
      /* after a clear only a colour value can come */
      if (code > d->end) {
        d->error = IDS_FMT_E_UNKNOWNERROR;
        return FALSE;
      }
      d->firstPending = FALSE;
      d->first = d->oldCode = code;
      stack[0] = (BYTE)code;
      d->sp = 1;
      return TRUE;
    }
    int incoming = code, clear = d->clear;
    if (code >= d->nextFree) {
      /* the string being defined: the previous one and its own first value */
      stack[sp++] = (BYTE)d->first;
      code = d->oldCode;
    }
    const WORD *prefix = d->prefix;
    const BYTE *suffix = d->suffix;
    int steps = 0;
    while (code >= clear) {
      if (++steps > GIF_MAX_CHAIN || prefix[code] == code) {
        d->error = IDS_FMT_E_UNKNOWNERROR;   /* a chain that loops */
        return FALSE;
      }
      stack[sp++] = suffix[code];
      code = prefix[code];
    }
    int first = suffix[code];
    stack[sp++] = (BYTE)first;
    d->first = first;
    d->sp = sp;
    int next = d->nextFree;
    if (next < GIF_MAX_CODES) {
      d->prefix[next] = (WORD)d->oldCode;
      d->suffix[next] = (BYTE)first;
      d->nextFree = ++next;
      if (next >= d->limit && d->limit < GIF_MAX_CODES) {
        d->limit *= 2;
        d->width++;
      }
    }
    d->oldCode = incoming;
    return TRUE;
  }
}

int GIF_LzwRead(GIFLZW *d, BYTE *dst, int n)
{
  int got = 0;
  int sp = d->sp;
  const BYTE *stack = d->stack;
  for (;;) {
    int take = sp < n - got ? sp : n - got;
    BYTE *o = dst + got;
    for (int i = 0; i < take; i++)
      o[i] = stack[sp - 1 - i];
    sp -= take;
    got += take;
    if (got == n || d->finished || d->error)
      break;
    d->sp = 0;
    if (!NextString(d)) {
      sp = 0;
      break;
    }
    sp = d->sp;
  }
  d->sp = sp;
  return got;
}

/* ---------------------------------------------------------------- reader */

namespace {
struct GIFREAD {
  FMTCURSOR *in;
  GIFLZW *lzw;
  int width, height, depth;
  BYTE *top;        /* the image's top row (the last in memory) */
  size_t rowBytes;
  BYTE *line;       /* one row of colour indices */
};
}

static int DepthFor(int d)
{
  return d <= 1 ? 1 : d <= 4 ? 4 : 8;
}

static BOOL Fail(WORD id)
{
  FMT_ReportError(id, FMT_TypeIndexGIF);
  return FALSE;
}

/* Copies a row of indices into DIB row `row`: values beyond the depth keep only its bits,
   so a value can never spill into its neighbour. */
static void StoreRow(const GIFREAD *r, int row, const BYTE *line, int count)
{
  BYTE *dst = r->top - (size_t)row * r->rowBytes;
  switch (r->depth) {
  case 8:
    memcpy(dst, line, count);
    break;
  case 4:
    for (int x = 0; x + 1 < count; x += 2)
      dst[x >> 1] = (BYTE)(((line[x] & 15) << 4) | (line[x + 1] & 15));
    if (count & 1)
      dst[count >> 1] = (BYTE)((line[count - 1] & 15) << 4);
    break;
  default:
    for (int x = 0; x < count; x += 8) {
      BYTE b = 0;
      int m = count - x < 8 ? count - x : 8;
      for (int k = 0; k < m; k++)
        b |= (BYTE)((line[x + k] & 1) << (7 - k));
      dst[x >> 3] = b;
    }
    break;
  }
}

/* Decodes one row into `row`; FALSE when the data end early (with success when it was the end
   code) or are damaged. */
static BOOL DecodeRow(GIFREAD *r, int row, BOOL *ended)
{
  int got = GIF_LzwRead(r->lzw, r->line, r->width);
  StoreRow(r, row, r->line, got);
  if (got == r->width)
    return TRUE;
  *ended = r->lzw->finished && !r->lzw->error;
  return FALSE;
}

static BOOL DecodeSequential(GIFREAD *r)
{
  for (int y = 0; y < r->height; y++) {
    BOOL ended = FALSE;
    if (!DecodeRow(r, y, &ended))
      return ended ? TRUE : Fail(r->lzw->error);
    ZRK_EVT_Background();
    if (y % 16 == 1 || y == r->height - 1)
      DIS_SetProgress((WORD)(y + 1));
  }
  return TRUE;
}

static BOOL DecodeInterlaced(GIFREAD *r)
{
  static const int start[4] = {0, 4, 2, 1};
  static const int step[4] = {8, 8, 4, 2};
  int n = 0;
  for (int pass = 0; pass < 4; pass++) {
    for (int y = start[pass]; y < r->height; y += step[pass]) {
      ZRK_EVT_Background();
      BOOL ended = FALSE;
      if (!DecodeRow(r, y, &ended))
        return ended ? TRUE : Fail(r->lzw->error);
      n++;
      if (n % 16 == 1 || n == r->height - 1)
        DIS_SetProgress((WORD)(n + 1));
    }
  }
  return TRUE;
}

/* Reads `count` colour-table entries at the cursor into `table` as (blue, green, red, 0). */
static BOOL ReadColorTable(FMTCURSOR *in, int count, RGBQUAD *table)
{
  if (FMT_CurLeft(in) < (size_t)count * 3)
    return FALSE;
  const BYTE *p = in->data + in->pos;
  for (int i = 0; i < count; i++, p += 3) {
    table[i].rgbRed = p[0];
    table[i].rgbGreen = p[1];
    table[i].rgbBlue = p[2];
    table[i].rgbReserved = 0;
  }
  in->pos += (size_t)count * 3;
  return TRUE;
}

/* Passes over an extension's data sub-blocks up to the zero length; FALSE when the file ends
   first. */
static BOOL SkipSubBlocks(FMTCURSOR *in)
{
  for (;;) {
    if (FMT_CurLeft(in) == 0)
      return FALSE;
    size_t n = in->data[in->pos++];
    if (n == 0)
      return TRUE;
    if (FMT_CurLeft(in) < n)
      return FALSE;
    in->pos += n;
  }
}

/* The most values an LZW stream of `bytes` bytes with codes of at least `width` bits can
   give: each code a string at most one value longer than the one before, and never longer
   than the table. */
static unsigned long long MaxValues(size_t bytes, int width)
{
  unsigned long long codes = (unsigned long long)bytes * 8 / (unsigned)width + 1;
  unsigned long long longest = codes + 1 < GIF_MAX_CODES ? codes + 1 : GIF_MAX_CODES;
  return codes * longest;
}

/* Reads the image descriptor and the image behind it. */
static BOOL ReadImage(FMTCURSOR *in, GIFLZW *lzw, int depth, const RGBQUAD *global,
                      int globalCount, HDIB *out)
{
  BYTE desc[9];
  if (FMT_CurRead(in, desc, sizeof(desc)) < sizeof(desc))
    return Fail(IDS_FMT_E_FILEDAMAGED);
  int width = FMT_LE16(desc + 4), height = FMT_LE16(desc + 6);
  BOOL local = (desc[8] & 0x80) != 0, interlaced = (desc[8] & 0x40) != 0;
  int localCount = local ? 1 << ((desc[8] & 7) + 1) : 0;
  if (width == 0 || height == 0)
    return Fail(IDS_FMT_E_FILEDAMAGED);
  /* a local table larger than the screen's depth widens the image so that it fits */
  if (local && DepthFor((desc[8] & 7) + 1) > depth) {
    depth = DepthFor((desc[8] & 7) + 1);
    DIS_SetInfoInt(DIS_BITSPERPIXEL, depth);
  }
  RGBQUAD table[256];
  memset(table, 0, sizeof(table));
  if (local) {
    if (!ReadColorTable(in, localCount, table))
      return Fail(IDS_FMT_E_INCOMPLETE);
  } else {
    memcpy(table, global, sizeof(RGBQUAD) * globalCount);
  }
  if (FMT_CurLeft(in) == 0)
    return Fail(IDS_FMT_E_INCOMPLETE);
  int codeSize = in->data[in->pos++];
  if (codeSize < 1 || codeSize > 8)
    return Fail(IDS_FMT_E_FILEDAMAGED);

  /* the size against the cap, then against what the data present can describe */
  unsigned long long rowBytes = ZRK_DibRowBytes(width, depth);
  unsigned long long image = rowBytes * height;
  if (image > FMT_MAX_IMAGE_BYTES)
    return Fail(IDS_FMT_E_OUTOFMEMORY);
  if ((unsigned long long)width * height > MaxValues(FMT_CurLeft(in), codeSize + 1))
    return Fail(IDS_FMT_E_INCOMPLETE);

  int colours = 1 << depth;
  BITMAPINFOHEADER bi;
  FMT_InitDibHeader(&bi, width, height, depth, (int)rowBytes, colours);
  size_t head = sizeof(bi) + sizeof(RGBQUAD) * colours;
  HDIB h = GlobalAlloc(GHND, (SIZE_T)(head + image));
  BYTE *block = h ? (BYTE *)GlobalLock(h) : NULL;
  BYTE *line = (BYTE *)malloc(width);
  if (!block || !line) {
    free(line);
    if (block)
      GlobalUnlock(h);
    if (h)
      GlobalFree(h);
    return Fail(IDS_FMT_E_OUTOFMEMORY);
  }
  memcpy(block, &bi, sizeof(bi));
  memcpy(block + sizeof(bi), table, sizeof(RGBQUAD) * colours);
  DIS_SetProgressRange(0, (WORD)height);

  GIFREAD r;
  r.in = in;
  r.lzw = lzw;
  r.width = width;
  r.height = height;
  r.depth = depth;
  r.rowBytes = (size_t)rowBytes;
  r.top = block + head + (size_t)rowBytes * (height - 1);
  r.line = line;
  GIF_LzwInit(lzw, in, codeSize);
  BOOL ok = interlaced ? DecodeInterlaced(&r) : DecodeSequential(&r);
  free(line);
  GlobalUnlock(h);
  if (!ok) {
    GlobalFree(h);
    return FALSE;
  }
  *out = h;
  return TRUE;
}

BOOL GIF_LoadFromCursor(FMTCURSOR *in, GIFLZW *lzw, HDIB *out)
{
  *out = NULL;
  BYTE sig[6];
  if (FMT_CurRead(in, sig, sizeof(sig)) < sizeof(sig))
    return Fail(IDS_FMT_E_FILEDAMAGED);
  if (memcmp(sig, "GIF87a", 6) == 0)
    DIS_SetInfoInt(DIS_VERSION, 87);
  else if (memcmp(sig, "GIF89a", 6) == 0)
    DIS_SetInfoInt(DIS_VERSION, 89);
  else
    return Fail(IDS_FMT_E_UNRECOGNIZED);

  BYTE screen[7];
  if (FMT_CurRead(in, screen, sizeof(screen)) < sizeof(screen))
    return Fail(IDS_FMT_E_FILEDAMAGED);
  int s = screen[4] & 7;
  int depth = DepthFor(s + 1);
  DIS_SetInfoInt(DIS_BITSPERPIXEL, depth);
  DIS_SetInfoInt(DIS_TYPE, DIS_TYPE_RASTER);
  DIS_SetInfoInt(DIS_PLANES, 1);
  DIS_SetInfoInt(DIS_COMPRESSED, 1);
  DIS_SetInfoInt(DIS_GRAY, 0);
  RGBQUAD global[256];
  int globalCount = 0;
  if (screen[4] & 0x80) {
    globalCount = 2 << s;
    if (!ReadColorTable(in, globalCount, global))
      return Fail(IDS_FMT_E_INCOMPLETE);
  }

  for (;;) {
    if (FMT_CurLeft(in) == 0)
      return Fail(IDS_FMT_E_FILEDAMAGED);
    switch (in->data[in->pos++]) {
    case 0x21:
      /* the label, then the sub-blocks; none of the extensions changes the image */
      if (FMT_CurLeft(in) == 0)
        return Fail(IDS_FMT_E_FILEDAMAGED);
      in->pos++;
      if (!SkipSubBlocks(in))
        return Fail(IDS_FMT_E_FILEDAMAGED);
      break;
    case 0x2C:
      return ReadImage(in, lzw, depth, global, globalCount, out);
    case 0x3B:
      return Fail(IDS_FMT_E_NOTRASTER);   /* the trailer before any image */
    default:
      return Fail(IDS_FMT_E_FILEDAMAGED);
    }
  }
}

BOOL GIF_Load(LPCSTR file, HDIB *out)
{
  *out = NULL;
  GIFLZW *lzw = (GIFLZW *)malloc(sizeof(GIFLZW));
  if (!lzw) {
    MSG_Report(MSG_KIND_ERROR, IDS_GIF_NOMEM);
    return FALSE;
  }
  HANDLE h = BUF_Open(file, BUF_MODE_READ, 32768);
  if (h == NULL)
    h = BUF_Open(file, BUF_MODE_READ, 8192);
  if (h == NULL || h == INVALID_HANDLE_VALUE) {
    free(lzw);
    return FALSE;
  }
  /* the whole file in one block read: the cursor then bounds every read of the decoder */
  LARGE_INTEGER len;
  BYTE *data = NULL;
  WORD failure = 0;
  if (!GetFileSizeEx(h, &len) || len.QuadPart < 0)
    failure = IDS_FMT_E_UNKNOWNERROR;
  else if ((unsigned long long)len.QuadPart > FMT_MAX_FILE_BYTES)
    failure = IDS_FMT_E_OUTOFMEMORY;
  else if (!(data = (BYTE *)malloc((size_t)len.QuadPart + 1)))
    failure = IDS_FMT_E_OUTOFMEMORY;
  else if (len.QuadPart > 0 && BUF_ReadBlock(h, data, (DWORD)len.QuadPart) != (DWORD)len.QuadPart)
    failure = IDS_FMT_E_UNKNOWNERROR;
  BUF_Close(h);
  BOOL ok = FALSE;
  if (failure) {
    Fail(failure);
  } else {
    FMTCURSOR in;
    FMT_CurInit(&in, data, (size_t)len.QuadPart);
    ok = GIF_LoadFromCursor(&in, lzw, out);
  }
  free(data);
  free(lzw);
  return ok;
}

/* ---------------------------------------------------------------- writer glue */

/* The writer's rows: image row y (0 = top) of the view, as one index a pixel. An 8-bit row is
   handed over as it lies in the image; 1- and 4-bit rows are spread into the scratch row. */
static const BYTE *GIF_Row8(void *ctx, int y, BYTE *)
{
  return ZRK_DibRowFromTop((const ZRKDIBVIEW *)ctx, y);
}

static const BYTE *GIF_Row4(void *ctx, int y, BYTE *scratch)
{
  const ZRKDIBVIEW *v = (const ZRKDIBVIEW *)ctx;
  const BYTE *src = ZRK_DibRowFromTop(v, y);
  int x = 0;
  for (; x + 2 <= v->width; x += 2) {
    scratch[x] = (BYTE)(src[x >> 1] >> 4);
    scratch[x + 1] = (BYTE)(src[x >> 1] & 15);
  }
  if (x < v->width)
    scratch[x] = (BYTE)(src[x >> 1] >> 4);
  return scratch;
}

static const BYTE *GIF_Row1(void *ctx, int y, BYTE *scratch)
{
  const ZRKDIBVIEW *v = (const ZRKDIBVIEW *)ctx;
  const BYTE *src = ZRK_DibRowFromTop(v, y);
  for (int x = 0; x < v->width; x++)
    scratch[x] = (BYTE)((src[x >> 3] >> (7 - (x & 7))) & 1);
  return scratch;
}

BOOL GIF_Save(LPCSTR file, HDIB hdib, WORD, WORD, WORD)
{
  BITMAPINFOHEADER bi;
  if (!hdib || !ZRK_DIB_Info(hdib, &bi)) {
    FMT_ReportError(IDS_FMT_E_UNSUPPORTED, FMT_TypeIndexGIF);
    return FALSE;
  }
  int depth = bi.biBitCount;
  if (depth != 1 && depth != 4 && depth != 8) {
    MSG_Report(MSG_KIND_ERROR, IDS_GIF_CANTSAVEBITS, (unsigned)depth);
    return FALSE;
  }
  /* the rows must lie inside the block, and the sizes must fit the file's 16-bit fields */
  ZRKDIBVIEW v;
  if (!ZRK_DibView(hdib, ZRK_DPAL, &v) || v.width > 0xFFFF || v.height > 0xFFFF) {
    ZRK_DibEndView(&v);
    FMT_ReportError(IDS_FMT_E_UNSUPPORTED, FMT_TypeIndexGIF);
    return FALSE;
  }
  int red[256], green[256], blue[256];
  int entries = 1 << depth;
  for (int i = 0; i < entries; i++) {
    RGBQUAD q = ZRK_DibColor(&v, (unsigned)i);
    red[i] = q.rgbRed;
    green[i] = q.rgbGreen;
    blue[i] = q.rgbBlue;
  }
  GIFROWPROC rows = depth == 1 ? GIF_Row1 : depth == 4 ? GIF_Row4 : GIF_Row8;
  BOOL ok = GIF_EncodeRows(file, v.width, v.height, 0, 0, depth, red, green, blue, rows, &v);
  ZRK_DibEndView(&v);
  return ok;
}
