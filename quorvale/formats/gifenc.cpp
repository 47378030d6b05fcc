/* GIF87a encoder: one palette image, global colour table, LZW-coded pixel data in sub-blocks
   of up to 254 bytes. The pixels come a row at a time, one byte each; the string table is an
   open-addressed hash (below), so finding a string costs a probe or two, not a search. */
#include "qvglobals.h"
#include "gif.h"
#include "fmt.h"
#include "msg.h"
#include <stdlib.h>
#include <string.h>

/* The string table: open addressing over 16,384 slots, four times the 4,096 strings a table
   holds at most, so a look-up costs about one probe. A slot holds the string's key (its
   prefix code and last pixel, 20 bits) under the generation of the table; a clear starts a new
   generation instead of wiping the slots, which on busy pictures happens every few thousand
   pixels. */
#define GIF_HASH_BITS  14
#define GIF_HASH_SLOTS (1 << GIF_HASH_BITS)
#define GIF_KEY_BITS   20
#define GIF_GENERATIONS (1u << (32 - GIF_KEY_BITS))
#define GIF_MAX_BITS   12
#define GIF_PACKET     254

/* ---------------------------------------------------------------- output */

static void SinkFlush(GIFSINK *s)
{
  if (s->fill > 0 && !s->failed && !s->write(s->ctx, s->buf, s->fill))
    s->failed = TRUE;
  s->fill = 0;
}

static void SinkPut(GIFSINK *s, const void *p, DWORD n)
{
  const BYTE *b = (const BYTE *)p;
  while (n > 0) {
    if (s->fill == s->size)
      SinkFlush(s);
    DWORD room = s->size - s->fill;
    DWORD take = n < room ? n : room;
    memcpy(s->buf + s->fill, b, take);
    s->fill += take;
    b += take;
    n -= take;
  }
}

static void SinkByte(GIFSINK *s, int v)
{
  BYTE b = (BYTE)v;
  SinkPut(s, &b, 1);
}

static void SinkWord(GIFSINK *s, int v)
{
  BYTE b[2] = {(BYTE)v, (BYTE)(v >> 8)};
  SinkPut(s, b, 2);
}

/* ---------------------------------------------------------------- compressor */

namespace {
struct GIFENC {
  GIFSINK *sink;
  /* the row walk */
  GIFROWPROC rows;
  void *ctx;
  BYTE *scratch;              /* one row for sources that unpack into it */
  int width, height, interlace;
  int y, pass, rowsLeft;
  int pixelMask;
  /* codes */
  int initBits, nBits, maxCode, clearCode, endCode, freeEnt;
  BOOL clearFlag;
  DWORD acc;
  int accBits;
  BYTE packet[256];
  int packetFill;
  /* the string table */
  DWORD *keys;                /* generation << GIF_KEY_BITS | key; another generation = empty */
  WORD *codes;
  DWORD generation;
};
}

/* The next row of the walk, or NULL after the last. With interlace the rows come pass by
   pass (every 8th from 0, every 8th from 4, every 4th from 2, every 2nd from 1); a pass that
   has no row in an image this short is passed over, so the walk never leaves the image. */
static const BYTE *NextRow(GIFENC *e)
{
  if (e->rowsLeft == 0)
    return NULL;
  const BYTE *row = e->rows(e->ctx, e->y, e->scratch);
  e->rowsLeft--;
  if (!e->interlace) {
    e->y++;
  } else {
    static const int step[4] = {8, 8, 4, 2};
    static const int start[4] = {4, 2, 1, 0};   /* where the pass after each one starts */
    e->y += step[e->pass];
    while (e->y >= e->height && e->pass < 3) {
      e->y = start[e->pass];
      e->pass++;
    }
  }
  return row;
}

static void FlushPacket(GIFENC *e)
{
  if (e->packetFill > 0) {
    SinkByte(e->sink, e->packetFill);
    SinkPut(e->sink, e->packet, (DWORD)e->packetFill);
    e->packetFill = 0;
  }
}

static void PutPacketByte(GIFENC *e, int b)
{
  e->packet[e->packetFill++] = (BYTE)b;
  if (e->packetFill >= GIF_PACKET)
    FlushPacket(e);
}

/* Empties the table: a new generation, the slots wiped only when the generations run out */
static void ClearHash(GIFENC *e)
{
  if (++e->generation >= GIF_GENERATIONS) {
    memset(e->keys, 0, sizeof(DWORD) * GIF_HASH_SLOTS);
    e->generation = 1;
  }
}

static inline unsigned HashSlot(DWORD key)
{
  return (unsigned)((key * 2654435761u) >> (32 - GIF_HASH_BITS));
}

/* One code into the accumulator, complete bytes into the packets; then the width for the
   next code: back to the start after a clear, one bit wider when the table outgrew it. */
static void Output(GIFENC *e, int code)
{
  e->acc &= (1u << e->accBits) - 1;
  e->acc |= (DWORD)code << e->accBits;
  e->accBits += e->nBits;
  while (e->accBits >= 8) {
    PutPacketByte(e, (int)(e->acc & 0xFF));
    e->acc >>= 8;
    e->accBits -= 8;
  }
  if (e->freeEnt > e->maxCode || e->clearFlag) {
    if (e->clearFlag) {
      e->nBits = e->initBits;
      e->maxCode = (1 << e->nBits) - 1;
      e->clearFlag = FALSE;
    } else {
      e->nBits++;
      e->maxCode = e->nBits == GIF_MAX_BITS ? 1 << GIF_MAX_BITS : (1 << e->nBits) - 1;
    }
  }
  if (code == e->endCode) {
    if (e->accBits > 0)
      PutPacketByte(e, (int)(e->acc & 0xFF));
    e->accBits = 0;
    FlushPacket(e);
  }
}

static BOOL Compress(GIFENC *e)
{
  e->keys = (DWORD *)calloc(GIF_HASH_SLOTS, sizeof(DWORD));
  e->codes = (WORD *)malloc(sizeof(WORD) * GIF_HASH_SLOTS);
  e->scratch = (BYTE *)malloc((size_t)e->width);
  if (!e->keys || !e->codes || !e->scratch) {
    free(e->keys);
    free(e->codes);
    free(e->scratch);
    return FALSE;
  }
  e->nBits = e->initBits;
  e->maxCode = (1 << e->nBits) - 1;
  e->clearCode = 1 << (e->initBits - 1);
  e->endCode = e->clearCode + 1;
  e->freeEnt = e->clearCode + 2;
  e->clearFlag = FALSE;
  e->acc = 0;
  e->accBits = 0;
  e->packetFill = 0;
  e->generation = 0;

  ClearHash(e);
  Output(e, e->clearCode);
  DWORD *keys = e->keys;
  WORD *codes = e->codes;
  const int mask = e->pixelMask;   /* a value the table cannot hold would be a control code */
  const int width = e->width;
  DWORD gen = e->generation;
  int ent = -1;
  const BYTE *row;
  while ((row = NextRow(e)) != NULL) {
    int x = 0;
    if (ent < 0)
      ent = row[x++] & mask;
    for (; x < width; x++) {
      int c = row[x] & mask;
      DWORD key = ((DWORD)c << GIF_MAX_BITS) | (DWORD)ent;
      DWORD stamped = gen << GIF_KEY_BITS | key;
      unsigned i = HashSlot(key);
      for (;;) {
        DWORD k = keys[i];
        if (k == stamped || (k >> GIF_KEY_BITS) != gen)
          break;
        i = (i + 1) & (GIF_HASH_SLOTS - 1);
      }
      if (keys[i] == stamped) {
        ent = codes[i];
        continue;
      }
      Output(e, ent);
      ent = c;
      if (e->freeEnt < (1 << GIF_MAX_BITS)) {
        codes[i] = (WORD)e->freeEnt++;
        keys[i] = stamped;
      } else {
        ClearHash(e);
        gen = e->generation;
        e->freeEnt = e->clearCode + 2;
        e->clearFlag = TRUE;
        Output(e, e->clearCode);
      }
    }
  }
  Output(e, ent);
  Output(e, e->endCode);
  free(e->keys);
  free(e->codes);
  free(e->scratch);
  e->keys = NULL;
  e->codes = NULL;
  e->scratch = NULL;
  return TRUE;
}

int GIF_EncodeToSink(GIFSINK *sink, int width, int height, int interlace, int background,
                     int bits, const int *red, const int *green, const int *blue,
                     GIFROWPROC rows, void *ctx)
{
  if (width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF || bits < 1 || bits > 8)
    return GIF_ENC_BADARGS;
  GIFENC e;
  memset(&e, 0, sizeof(e));
  e.sink = sink;
  e.rows = rows;
  e.ctx = ctx;
  e.width = width;
  e.height = height;
  e.interlace = interlace;
  e.rowsLeft = height;
  e.pixelMask = (1 << bits) - 1;
  int codeSize = bits < 2 ? 2 : bits;
  e.initBits = codeSize + 1;

  SinkPut(sink, "GIF87a", 6);
  SinkWord(sink, width);
  SinkWord(sink, height);
  SinkByte(sink, 0x80 | ((bits - 1) << 4) | (bits - 1));
  SinkByte(sink, background);
  SinkByte(sink, 0);
  SinkFlush(sink);
  if (sink->failed)
    return GIF_ENC_HEADER;

  for (int i = 0; i < (1 << bits); i++) {
    BYTE rgb[3] = {(BYTE)red[i], (BYTE)green[i], (BYTE)blue[i]};
    SinkPut(sink, rgb, 3);
  }
  SinkFlush(sink);
  if (sink->failed)
    return GIF_ENC_PALETTE;

  SinkByte(sink, 0x2C);
  SinkWord(sink, 0);
  SinkWord(sink, 0);
  SinkWord(sink, width);
  SinkWord(sink, height);
  SinkByte(sink, interlace ? 0x40 : 0x00);
  SinkByte(sink, codeSize);
  if (!Compress(&e))
    return GIF_ENC_NOMEM;
  SinkByte(sink, 0);
  SinkByte(sink, 0x3B);
  SinkFlush(sink);
  return sink->failed ? GIF_ENC_DATA : GIF_ENC_OK;
}

/* ---------------------------------------------------------------- file glue */

static BOOL WriteToFile(void *ctx, const BYTE *p, DWORD n)
{
  return FMT_WriteBytes((HANDLE)ctx, p, n) == n;
}

BOOL GIF_EncodeRows(LPCSTR file, int width, int height, int interlace, int background, int bits,
                    const int *red, const int *green, const int *blue, GIFROWPROC rows,
                    void *ctx)
{
  if (width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF || bits < 1 || bits > 8) {
    /* the file's 16-bit sizes cannot hold it: nothing is created */
    FMT_ReportError(IDS_FMT_E_UNSUPPORTED, FMT_TypeIndexGIF);
    return FALSE;
  }
  HANDLE h = FMT_CreateOutput(file, GENERIC_WRITE);
  if (h == INVALID_HANDLE_VALUE) {
    MSG_Report(MSG_KIND_ERROR, IDS_FMT_CANTOPENOUT);
    return FALSE;
  }
  BYTE buffer[32768];
  GIFSINK sink;
  sink.write = WriteToFile;
  sink.ctx = h;
  sink.buf = buffer;
  sink.size = sizeof(buffer);
  sink.fill = 0;
  sink.failed = FALSE;
  int r = GIF_EncodeToSink(&sink, width, height, interlace, background, bits, red, green, blue,
                           rows, ctx);
  /* the file takes its name only once it is whole and on the disk */
  if (!FMT_EndOutput(h, r == GIF_ENC_OK) && r == GIF_ENC_OK)
    r = GIF_ENC_DATA;
  if (r == GIF_ENC_OK)
    return TRUE;
  switch (r) {
  case GIF_ENC_HEADER:
    FMT_ReportError(IDS_FMT_E_CANTWRITEHDR, FMT_TypeIndexGIF);
    break;
  case GIF_ENC_PALETTE:
    FMT_ReportError(IDS_FMT_E_CANTWRITEPAL, FMT_TypeIndexGIF);
    break;
  case GIF_ENC_NOMEM:
    FMT_ReportError(IDS_FMT_E_NOMEMSAVE, FMT_TypeIndexGIF);
    break;
  default:
    MSG_Report(MSG_KIND_ERROR, IDS_FMT_CANTWRITE);
    break;
  }
  return FALSE;
}

/* A pixel source gathered into rows */
namespace {
struct PIXELROWS {
  GIFPIXELPROC pixel;
  int width;
};
}

static const BYTE *PixelRow(void *ctx, int y, BYTE *scratch)
{
  const PIXELROWS *p = (const PIXELROWS *)ctx;
  for (int x = 0; x < p->width; x++)
    scratch[x] = (BYTE)p->pixel(x, y);
  return scratch;
}

BOOL GIF_Encode(LPCSTR file, int width, int height, int interlace, int background, int bits,
                const int *red, const int *green, const int *blue, GIFPIXELPROC pixel)
{
  PIXELROWS p = {pixel, width};
  return GIF_EncodeRows(file, width, height, interlace, background, bits, red, green, blue,
                        PixelRow, &p);
}
