/* Macintosh PICT files. The reader does not draw the picture: it walks the opcode stream to
   the first bitmap opcode, skipping every other opcode by its data length, imports that one
   bitmap or pixel map as a 24-bit image and stops. It reads the file's bytes through a
   bounded cursor; the first error ends the load. */
#include "dibgeom.h"
#include "qvglobals.h"
#include "pct.h"
#include "fmt.h"
#include "loadinfo.h"
#include <stdlib.h>
#include <string.h>

#define PCT_HEADER       512
#define PCT_SEARCH_STEPS 1024

/* The state of one load */
struct PCTCTX {
  const BYTE *data;
  size_t size;
  size_t pos;
  size_t pictStart;        /* the picture size field: opcodes align to even offsets from here */
  int version;
  WORD error;              /* the first error, 0 while all is well */
  int frameWidth;
  /* bit reader and PackBits state, carried from row to row */
  BOOL packed;
  BYTE current;
  int bitsLeft;
  int runLeft;
  BOOL repeat;
  BYTE runByte;
  RGBQUAD table[256];
  /* the result */
  HDIB dib;
  BYTE *bits;
  size_t stride;
  int width, height;
  int row;
};

/* Shows a message of the reader: a plain box, no owner, no caption */
static void ShowError(WORD id)
{
  char text[128];
  if (LoadStringA(hInst, id, text, sizeof(text)) <= 0)
    text[0] = 0;
  ZRK_ERR_Error(NULL, text, NULL, 0);
}

static BOOL Fail(PCTCTX *c, WORD id)
{
  if (!c->error)
    c->error = id;
  return FALSE;
}

static inline int Byte(PCTCTX *c)
{
  if (c->pos < c->size)
    return c->data[c->pos++];
  Fail(c, IDS_PCT_EOF);
  return 0;
}

static inline int Peek(PCTCTX *c)
{
  return c->pos < c->size ? c->data[c->pos] : -1;
}

static WORD Word(PCTCTX *c)
{
  int hi = Byte(c);
  return (WORD)(hi << 8 | Byte(c));
}

static DWORD Long(PCTCTX *c)
{
  DWORD hi = Word(c);
  return hi << 16 | Word(c);
}

static BOOL Skip(PCTCTX *c, unsigned long long n)
{
  if (n > c->size - c->pos) {
    c->pos = c->size;
    return Fail(c, IDS_PCT_EOF);
  }
  c->pos += (size_t)n;
  return TRUE;
}

/* A rectangle: top, left, bottom, right; the width and height it spans */
static void ReadRect(PCTCTX *c, int *width, int *height)
{
  short top = (short)Word(c), left = (short)Word(c), bottom = (short)Word(c), right = (short)Word(c);
  *width = right - left;
  *height = bottom - top;
}

/* ---- pixels ---- */

static int PackedByte(PCTCTX *c)
{
  if (c->runLeft == 0) {
    int control = Byte(c);
    if (control < 0x80) {
      c->repeat = FALSE;
      c->runLeft = control + 1;
    } else {
      c->repeat = TRUE;
      c->runLeft = 257 - control;
      c->runByte = (BYTE)Byte(c);
    }
  }
  c->runLeft--;
  return c->repeat ? c->runByte : Byte(c);
}

/* n bits (1, 2, 4 or 8) from the current row, most significant first */
static int GetPixelBits(PCTCTX *c, int n)
{
  if (c->bitsLeft == 0) {
    c->current = (BYTE)(c->packed ? PackedByte(c) : Byte(c));
    c->bitsLeft = 8;
  }
  int v = (c->current >> (c->bitsLeft - n)) & ((1 << n) - 1);
  c->bitsLeft -= n;
  return v;
}

/* The byte count that starts a packed row */
static DWORD RowCount(PCTCTX *c, int rowLength)
{
  return rowLength < 251 ? (DWORD)Byte(c) : Word(c);
}

static BOOL CreateDib(PCTCTX *c, int width, int height, int grey, int compressed, int version)
{
  c->width = width;
  c->height = height;
  c->stride = (size_t)ZRK_DibRowBytes(width, 24);
  size_t image = c->stride * (size_t)height;
  DIS_SetInfoLong(DIS_MEMORY, (int)(40 + image));
  DIS_SetInfoInt(DIS_WIDTH, (WORD)width);
  DIS_SetInfoInt(DIS_HEIGHT, (WORD)height);
  DIS_SetInfoInt(DIS_PALETTE, 0);
  DIS_SetInfoInt(DIS_PLANES, 1);
  DIS_SetInfoInt(DIS_COLORS, 0);
  DIS_SetInfoInt(DIS_GRAY, grey);
  DIS_SetInfoInt(DIS_COMPRESSED, compressed);
  DIS_SetInfoInt(DIS_BITSPERPIXEL, 24);
  DIS_SetInfoInt(DIS_VERSION, version);
  DIS_SetInfoInt(DIS_TYPE, DIS_TYPE_RASTER);
  DIS_SetInfoInt(DIS_EXTRA, 0);
  DIS_SetProgressRange(0, (WORD)(height > 0xFFFF ? 0xFFFF : height));
  DIS_ShowInfo();
  DIS_SetProgress(1);
  c->dib = GlobalAlloc(GHND, sizeof(BITMAPINFOHEADER) + image);
  BYTE *block = c->dib ? (BYTE *)GlobalLock(c->dib) : NULL;
  if (!block)
    return Fail(c, IDS_PCT_NOMEMORY);
  BITMAPINFOHEADER *bi = (BITMAPINFOHEADER *)block;
  bi->biSize = sizeof(BITMAPINFOHEADER);
  bi->biWidth = width;
  bi->biHeight = height;
  bi->biPlanes = 1;
  bi->biBitCount = 24;
  bi->biCompression = BI_RGB;
  bi->biSizeImage = (DWORD)image;
  c->bits = block + sizeof(BITMAPINFOHEADER);
  c->row = 0;
  return TRUE;
}

/* The next row of blue, green, red bytes goes in, from the image's top row down */
static void StoreRow(PCTCTX *c, const BYTE *row)
{
  memcpy(c->bits + c->stride * (size_t)(c->height - 1 - c->row), row, (size_t)c->width * 3);
  c->row++;
  if (c->row % 16 == 1)
    DIS_SetProgress((WORD)c->row);
}

/* What the rows of the bitmap take at least, against what is left of the file */
static BOOL RowsPresent(PCTCTX *c, int height, int rowLength, unsigned long long decodedPerRow)
{
  unsigned long long least;
  if (c->packed)
    least = (unsigned long long)height * (rowLength < 251 ? 1 : 2) +
            ((unsigned long long)height * decodedPerRow + 127) / 128 * 2;
  else
    least = (unsigned long long)height * decodedPerRow;
  if (least > c->size - c->pos)
    return Fail(c, IDS_PCT_EOF);
  if (ZRK_DibRowBytes(c->width, 24) * (unsigned long long)height > FMT_MAX_IMAGE_BYTES)
    return Fail(c, IDS_PCT_NOMEMORY);
  return TRUE;
}

/* Version 1: a one-bit bitmap, 1 black, 0 white */
static BOOL ReadBitMap(PCTCTX *c, int rowBytes, BOOL mask)
{
  int width, height;
  ReadRect(c, &width, &height);   /* bounds */
  ReadRect(c, &width, &height);   /* source */
  ReadRect(c, &width, &height);   /* destination: its size is the one used */
  Word(c);                        /* transfer mode */
  if (mask)
    Skip(c, 10);
  if (c->error)
    return FALSE;
  if (width <= 0 || height <= 0)
    return Fail(c, IDS_PCT_NOBITMAP);
  if ((long long)rowBytes * 8 < width)
    return Fail(c, IDS_PCT_BADROWBYTES);
  c->width = width;
  if (!RowsPresent(c, height, rowBytes, (unsigned)rowBytes))
    return FALSE;
  BYTE *row = (BYTE *)calloc((size_t)width * 3 + 4, 1);
  if (!row)
    return Fail(c, IDS_PCT_NOMEMORY);
  if (!CreateDib(c, width, height, 1, 1, 1)) {
    free(row);
    return FALSE;
  }
  int pad = rowBytes * 8 - width;
  for (int y = 0; y < height && !c->error; y++) {
    ZRK_EVT_Background();   /* the load cannot be cancelled */
    if (c->packed)
      RowCount(c, rowBytes);
    for (int x = 0; x < width; x++) {
      BYTE v = GetPixelBits(c, 1) ? 0 : 255;
      row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = v;
    }
    for (int k = 0; k < pad; k++)
      GetPixelBits(c, 1);
    if (!c->error)
      StoreRow(c, row);
  }
  free(row);
  return !c->error;
}

static void ReadColorTable(PCTCTX *c)
{
  Long(c);   /* seed */
  WORD flags = Word(c);
  DWORD count = (DWORD)Word(c) + 1;
  for (DWORD i = 0; i < count && !c->error; i++) {
    WORD value = Word(c);
    WORD r = Word(c), g = Word(c), b = Word(c);
    DWORD index = flags & 0x8000 ? i : (value & 0xFF);
    if (index < 256) {
      c->table[index].rgbRed = (BYTE)(r >> 8);
      c->table[index].rgbGreen = (BYTE)(g >> 8);
      c->table[index].rgbBlue = (BYTE)(b >> 8);
    }
  }
}

/* Version 2: a pixel map of 1, 2, 4 or 8 bits through its colour table, or of 32 bits in
   component planes */
static BOOL ReadPixMap(PCTCTX *c, int rowBytes, BOOL mask)
{
  if (!(rowBytes & 0x8000))
    return Fail(c, IDS_PCT_BADROWBYTES);
  int rowLength = rowBytes & 0x7FFF;
  int width, height, dummyW, dummyH;
  ReadRect(c, &width, &height);
  Word(c);                        /* version */
  WORD packType = Word(c);
  Long(c);                        /* pack size */
  Skip(c, 8);                     /* resolution */
  Word(c);                        /* pixel type */
  WORD pixelSize = Word(c);
  WORD components = Word(c);
  Word(c);                        /* component size */
  Long(c);                        /* plane bytes */
  Long(c);                        /* colour-table handle */
  Long(c);                        /* reserved */
  if (c->error)
    return FALSE;
  if (pixelSize != 1 && pixelSize != 2 && pixelSize != 4 && pixelSize != 8 && pixelSize != 16 &&
      pixelSize != 32)
    return Fail(c, IDS_PCT_BADDEPTH);
  for (int i = 0; i < 256; i++)
    c->table[i] = RGBQUAD{1, 1, 1, 0};
  if (pixelSize < 16)
    ReadColorTable(c);
  ReadRect(c, &dummyW, &dummyH);  /* source */
  ReadRect(c, &dummyW, &dummyH);  /* destination */
  Word(c);                        /* transfer mode */
  if (mask)
    Skip(c, 10);
  if (c->error)
    return FALSE;
  if (packType == 2 || packType > 4 || pixelSize == 16)
    return Fail(c, IDS_PCT_BADPACKING);
  c->packed = packType != 1;
  /* direct pixels come as three component planes (four with alpha first), packed */
  int planes = 0;
  if (pixelSize == 32) {
    if (!c->packed)
      return Fail(c, IDS_PCT_BADPACKING);
    if (components != 3 && components != 4)
      return Fail(c, IDS_PCT_BADDEPTH);
    planes = components;
  }
  if (width <= 0 || height <= 0)
    return Fail(c, IDS_PCT_NOBITMAP);
  if ((long long)rowLength * 8 / pixelSize < width)
    return Fail(c, IDS_PCT_BADROWBYTES);
  c->width = width;
  unsigned long long perRow = pixelSize == 32 ? (unsigned long long)planes * width : (unsigned)rowLength;
  if (!RowsPresent(c, height, rowLength, perRow))
    return FALSE;
  BYTE *row = (BYTE *)calloc((size_t)width * 3 + 4, 1);
  BYTE *plane = (BYTE *)calloc((size_t)width * 4 + 4, 1);
  if (!row || !plane) {
    free(row);
    free(plane);
    return Fail(c, IDS_PCT_NOMEMORY);
  }
  if (!CreateDib(c, width, height, 0, c->packed, 2)) {
    free(row);
    free(plane);
    return FALSE;
  }
  int pad = pixelSize < 16 ? rowLength * 8 / pixelSize - width : 0;
  for (int y = 0; y < height && !c->error; y++) {
    ZRK_EVT_Background();   /* the load cannot be cancelled */
    DWORD count = c->packed ? RowCount(c, rowLength) : 0;
    size_t start = c->pos;
    if (pixelSize < 16) {
      for (int x = 0; x < width; x++) {
        RGBQUAD q = c->table[GetPixelBits(c, pixelSize)];
        if (x < c->frameWidth) {
          row[3 * x] = q.rgbBlue;
          row[3 * x + 1] = q.rgbGreen;
          row[3 * x + 2] = q.rgbRed;
        }
      }
      for (int k = 0; k < pad; k++)
        GetPixelBits(c, pixelSize);
      if (c->packed && !c->error && c->pos - start != count)
        Fail(c, IDS_PCT_BADROW);
    } else {
      for (int p = 0; p < planes; p++)
        for (int x = 0; x < width; x++)
          plane[(size_t)p * width + x] = (BYTE)GetPixelBits(c, 8);
      const BYTE *red = plane + (size_t)(planes - 3) * width;
      for (int x = 0; x < width; x++) {
        row[3 * x] = red[2 * width + x];
        row[3 * x + 1] = red[width + x];
        row[3 * x + 2] = red[x];
      }
    }
    if (!c->error)
      StoreRow(c, row);
  }
  free(row);
  free(plane);
  return !c->error;
}

/* ---- opcodes ---- */

static BOOL SkipWordCounted(PCTCTX *c)
{
  return Skip(c, Word(c));
}

/* A region or polygon: its size word counts itself */
static BOOL SkipSized(PCTCTX *c)
{
  WORD size = Word(c);
  return Skip(c, size >= 2 ? size - 2u : 0u);
}

static BOOL SkipText(PCTCTX *c, int before)
{
  Skip(c, (unsigned)before);
  return Skip(c, (unsigned)Byte(c));
}

/* Handles one opcode; *done is set once a bitmap has been imported */
static BOOL DoOpcode(PCTCTX *c, DWORD op, BOOL *done)
{
  if (op == 0xFF)
    return Fail(c, IDS_PCT_NOBITMAP);
  if (op > 0xFF) {
    if (op <= 0x7FFF)
      return Skip(c, (op >> 7) & 0xFF);
    if (op <= 0x80FF)
      return TRUE;
    return Skip(c, Long(c));
  }
  if (op >= 0xA2) {
    if (op <= 0xAF)
      return SkipWordCounted(c);
    if (op <= 0xCF)
      return TRUE;
    return Skip(c, Long(c));
  }
  switch (op) {
  case 0x90: case 0x91: case 0x98: case 0x99: case 0x9A: case 0x9B: {
    if (op == 0x9A || op == 0x9B)
      Skip(c, 4);   /* base address */
    int rowBytes = Word(c);
    if (c->error)
      return FALSE;
    c->packed = op >= 0x98;
    BOOL mask = op & 1;
    BOOL ok = c->version == 1 ? ReadBitMap(c, rowBytes, mask) : ReadPixMap(c, rowBytes, mask);
    *done = TRUE;
    return ok;
  }
  case 0x12: case 0x13: case 0x14:
    if (Word(c) != 2)
      return c->error ? FALSE : Fail(c, IDS_PCT_BADPATTERN);
    return Skip(c, 8 + 6);   /* pattern and colour */
  case 0x01:
    return SkipSized(c);
  case 0x28:
    return SkipText(c, 4);
  case 0x29: case 0x2A:
    return SkipText(c, 1);
  case 0x2B:
    return SkipText(c, 2);
  case 0xA1:
    Skip(c, 2);
    return SkipWordCounted(c);
  }
  if ((op >= 0x70 && op <= 0x77) || (op >= 0x80 && op <= 0x87))
    return SkipSized(c);
  if ((op >= 0x24 && op <= 0x27) || (op >= 0x2C && op <= 0x2F) || (op >= 0x92 && op <= 0x97) ||
      (op >= 0x9C && op <= 0x9F))
    return SkipWordCounted(c);
  /* fixed lengths of the remaining opcodes 0x00 to 0x6F and 0xA0 */
  static const BYTE fixed[0x70] = {
    0, 0, 8, 2, 1, 2, 4, 4, 2, 8, 8, 4, 4, 2, 4, 4,   /* 0x00 */
    8, 1, 0, 0, 0, 2, 2, 0, 0, 0, 6, 6, 0, 6, 0, 6,   /* 0x10 */
    8, 4, 6, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,   /* 0x20 */
    8, 8, 8, 8, 8, 8, 8, 8, 0, 0, 0, 0, 0, 0, 0, 0,   /* 0x30 */
    8, 8, 8, 8, 8, 8, 8, 8, 0, 0, 0, 0, 0, 0, 0, 0,   /* 0x40 */
    8, 8, 8, 8, 8, 8, 8, 8, 0, 0, 0, 0, 0, 0, 0, 0,   /* 0x50 */
    12, 12, 12, 12, 12, 12, 12, 12, 4, 4, 4, 4, 4, 4, 4, 4,   /* 0x60 */
  };
  if (op < 0x70)
    return Skip(c, fixed[op]);
  if (op == 0xA0)
    return Skip(c, 2);
  return TRUE;   /* 0x78-0x7F, 0x88-0x8F: no data */
}

static DWORD ReadOpcode(PCTCTX *c)
{
  if (c->version == 1)
    return (DWORD)Byte(c);
  if ((c->pos - c->pictStart) & 1)
    Byte(c);
  return Word(c);
}

/* Looks for the version opcode from the start of the file, for pictures without the
   512-byte header; the picture then starts 11 bytes before it. */
static BOOL FindVersion(PCTCTX *c)
{
  size_t p = 0;
  for (int step = 0; step < PCT_SEARCH_STEPS && p < c->size; step++) {
    size_t at = p;
    if (c->data[p++] != 0x11 || p >= c->size)
      continue;
    int v = c->data[p++];
    if ((v != 1 && v != 2) || p >= c->size)
      continue;
    if (c->data[p++] == 0xFF) {
      if (at < 11)
        return FALSE;
      c->pictStart = at - 11;
      c->pos = c->pictStart;
      return TRUE;
    }
  }
  return FALSE;
}

static BOOL SkipZeros(PCTCTX *c)
{
  while (Peek(c) == 0)
    c->pos++;
  if (Peek(c) < 0)
    return Fail(c, IDS_PCT_EOF);
  return TRUE;
}

static BOOL Interpret(PCTCTX *c)
{
  int h;
  c->pictStart = c->pos;
  Word(c);                          /* picture size */
  ReadRect(c, &c->frameWidth, &h);
  if (!SkipZeros(c))
    return FALSE;
  if (Peek(c) != 0x11) {
    if (!FindVersion(c))
      return Fail(c, IDS_PCT_NOVERSION);
    Word(c);
    ReadRect(c, &c->frameWidth, &h);
    if (!SkipZeros(c))
      return FALSE;
  }
  Byte(c);                          /* 0x11 */
  int version = Byte(c);
  if (c->error)
    return FALSE;
  if (version == 1) {
    c->version = 1;
  } else if (version == 2) {
    if (Byte(c) != 0xFF)
      return c->error ? FALSE : Fail(c, IDS_PCT_BADPICT2);
    c->version = 2;
  } else {
    return Fail(c, IDS_PCT_BADVERSION);
  }
  BOOL done = FALSE;
  while (!done && !c->error) {
    DWORD op = ReadOpcode(c);
    if (c->error)
      break;
    DoOpcode(c, op, &done);
  }
  return !c->error;
}

BOOL PCT_LoadFromCursor(FMTCURSOR *in, HDIB *out)
{
  *out = NULL;
  PCTCTX *c = (PCTCTX *)calloc(1, sizeof(PCTCTX));
  if (!c) {
    ShowError(IDS_PCT_NOMEMORY);
    return FALSE;
  }
  c->data = in->data + in->pos;
  c->size = FMT_CurLeft(in);
  Skip(c, PCT_HEADER);
  if (!c->error)
    Interpret(c);
  if (c->dib)
    GlobalUnlock(c->dib);
  WORD error = c->error;
  if (error) {
    if (c->dib)
      GlobalFree(c->dib);
    ShowError(error);
    free(c);
    return FALSE;
  }
  *out = c->dib;
  free(c);
  return TRUE;
}

BOOL PCT_Load(LPCSTR file, HDIB *out)
{
  *out = NULL;
  BYTE *data;
  size_t size;
  WORD error = 0;
  switch (FMT_ReadWholeFile(file, FMT_MAX_FILE_BYTES, &data, &size)) {
  case FMT_READ_OK:
    break;
  case FMT_READ_NOFILE:
    error = IDS_PCT_CANTOPEN;
    break;
  case FMT_READ_ERROR:
    error = IDS_PCT_EOF;
    break;
  default:
    error = IDS_PCT_NOMEMORY;
    break;
  }
  if (error) {
    ShowError(error);
    return FALSE;
  }
  FMTCURSOR in;
  FMT_CurInit(&in, data, size);
  BOOL ok = PCT_LoadFromCursor(&in, out);
  free(data);
  return ok;
}
