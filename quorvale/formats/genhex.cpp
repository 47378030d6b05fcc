/* GEN and HEX files. Both readers take the whole file into memory and parse it through a
   bounded cursor; every size the file states is checked against the bytes present and the
   image cap before the image is allocated. Both writers build each row in memory, write
   through the buffered file and remove what they wrote when anything fails. */
#include "qvglobals.h"
#include "genhex.h"
#include "fmt.h"
#include "loadinfo.h"
#include "buffile.h"
#include "codecdib.h"
#include "msg.h"
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static void SetCreator(void)
{
  DIS_SetInfoText(DIS_CREATOR, IDS_FMT_CREATOR_IBMPC);
}

/* A zero-filled packed image of the header's size; NULL when out of memory */
static HDIB AllocDib(const BITMAPINFOHEADER &bi, int colours, BYTE **block)
{
  size_t bytes = sizeof(bi) + (size_t)colours * sizeof(RGBQUAD) + (size_t)bi.biSizeImage;
  HDIB dib = GlobalAlloc(GHND, bytes);
  *block = dib ? (BYTE *)GlobalLock(dib) : NULL;
  if (!*block) {
    if (dib)
      GlobalFree(dib);
    return NULL;
  }
  memcpy(*block, &bi, sizeof(bi));
  return dib;
}

/* ---------------------------------------------------------------- GEN */

BOOL GEN_LoadFromCursor(FMTCURSOR *in, HDIB *out)
{
  *out = NULL;
  /* "width height" and one line end; only digits are taken as digits */
  unsigned long long dim[2] = {0, 0};
  int field = 0;
  BOOL ended = FALSE, bad = FALSE;
  while (in->pos < in->size) {
    BYTE c = in->data[in->pos++];
    if (field == 0 && c == ' ') {
      field = 1;
      continue;
    }
    if (field == 1 && (c == '\n' || c == '\r')) {
      ended = TRUE;
      break;
    }
    if (c < '0' || c > '9' || dim[field] > 0xFFFFFFull)
      bad = TRUE;
    else
      dim[field] = dim[field] * 10 + (c - '0');
  }
  if (!ended || bad || dim[0] == 0 || dim[1] == 0) {
    FMT_ReportError(IDS_FMT_E_BADHEADER, FMT_TypeIndexGEN);
    return FALSE;
  }
  unsigned long long width = dim[0], height = dim[1];
  unsigned long long stride = ZRK_DibRowBytes((long long)width, 24);
  if (stride * height > FMT_MAX_IMAGE_BYTES) {
    FMT_ReportError(IDS_FMT_E_NOMEMIMAGE, FMT_TypeIndexGEN);
    return FALSE;
  }
  if (width * 3 * height > FMT_CurLeft(in)) {
    FMT_ReportError(IDS_FMT_E_INCOMPLETE, FMT_TypeIndexGEN);
    return FALSE;
  }
  DIS_SetProgressRange(0, (WORD)height);
  DIS_SetInfoInt(DIS_PLANES, 1);
  DIS_SetInfoInt(DIS_GRAY, 0);
  DIS_SetInfoInt(DIS_COMPRESSED, 0);
  DIS_SetInfoInt(DIS_BITSPERPIXEL, 24);
  DIS_SetInfoInt(DIS_TYPE, DIS_TYPE_RASTER);
  DIS_SetInfoInt(DIS_VERSION, 1);
  SetCreator();
  BITMAPINFOHEADER bi;
  FMT_InitDibHeader(&bi, (int)width, (int)height, 24, (int)stride, 0);
  BYTE *block;
  HDIB dib = AllocDib(bi, 0, &block);
  if (!dib) {
    FMT_ReportError(IDS_FMT_E_NOMEMIMAGE, FMT_TypeIndexGEN);
    return FALSE;
  }
  BYTE *bits = block + sizeof(bi);
  for (unsigned long long r = 0; r < height; r++) {
    ZRK_EVT_Background();
    if (r % 32 == 1 || r == height - 1)
      DIS_SetProgress((WORD)(r + 1));
    const BYTE *src = in->data + in->pos;
    BYTE *dst = bits + (size_t)(stride * r);
    for (unsigned long long x = 0; x < width; x++, src += 3, dst += 3) {
      dst[0] = src[2];
      dst[1] = src[1];
      dst[2] = src[0];
    }
    in->pos += (size_t)(width * 3);
  }
  GlobalUnlock(dib);
  *out = dib;
  return TRUE;
}

BOOL GEN_Load(LPCSTR file, HDIB *out)
{
  return CDB_LoadFileWith(file, FMT_TypeIndexGEN, GEN_LoadFromCursor, out, IDS_FMT_E_NOMEMIMAGE,
                          IDS_FMT_E_INCOMPLETE);
}

/* The colour of pixel x of a DIB row as red, green, blue */
static void RowPixelRgb(const BYTE *row, int x, int bits, const RGBQUAD *table, int colours, BYTE *rgb)
{
  if (bits >= 24) {
    const BYTE *p = row + (size_t)x * (bits / 8);
    rgb[0] = p[2];
    rgb[1] = p[1];
    rgb[2] = p[0];
    return;
  }
  int index;
  if (bits == 8)
    index = row[x];
  else if (bits == 4)
    index = (row[x / 2] >> ((x & 1) ? 0 : 4)) & 15;
  else
    index = (row[x / 8] >> (7 - (x & 7))) & 1;
  if (index >= colours) {
    rgb[0] = rgb[1] = rgb[2] = 0;
    return;
  }
  rgb[0] = table[index].rgbRed;
  rgb[1] = table[index].rgbGreen;
  rgb[2] = table[index].rgbBlue;
}

/* Writes the whole block; FALSE on a short write */
static BOOL Put(HANDLE h, const void *p, size_t n)
{
  return BUF_WriteBlock(h, p, (DWORD)n) == (DWORD)n;
}

BOOL GEN_Save(LPCSTR file, HDIB hdib, WORD colour, WORD compressed, WORD bits)
{
  (void)colour;
  (void)compressed;
  (void)bits;
  ZRKDIBVIEW v;
  if (!CDB_ViewToSave(hdib, FMT_TypeIndexGEN,
                      CDB_DEPTH(1) | CDB_DEPTH(4) | CDB_DEPTH(8) | CDB_DEPTH(24) | CDB_DEPTH(32), 0,
                      &v))
    return FALSE;
  HANDLE h = CDB_CreateBufOutput(file);
  if (h == INVALID_HANDLE_VALUE) {
    ZRK_DibEndView(&v);
    return FALSE;
  }
  char head[40];
  int n = snprintf(head, sizeof(head), "%d %d\n", v.width, v.height);
  BOOL ok = Put(h, head, (size_t)n);
  BYTE *row = (BYTE *)malloc((size_t)v.width * 3);
  if (!row) {
    CDB_EndBufOutput(h, file, FALSE, 0);
    ZRK_DibEndView(&v);
    FMT_ReportError(IDS_FMT_E_NOMEMSAVE, FMT_TypeIndexGEN);
    return FALSE;
  }
  for (int y = 0; ok && y < v.height; y++) {
    const BYTE *src = v.bits + v.stride * (size_t)y;
    for (int x = 0; x < v.width; x++)
      RowPixelRgb(src, x, v.bpp, v.colors, v.ncolors, row + (size_t)x * 3);
    ok = Put(h, row, (size_t)v.width * 3);
  }
  free(row);
  ZRK_DibEndView(&v);
  return CDB_EndBufOutput(h, file, ok, IDS_FMT_CANTWRITE);
}

/* ---------------------------------------------------------------- HEX */

/* The parse state of one HEX load */
struct HEXIN {
  FMTCURSOR *c;
  unsigned long long width, height;
  int depth;
  BOOL haveMap;
  RGBQUAD map[256];
  int imageType;
  BOOL reported;     /* a message of the reader has been shown */
};

/* The reader's messages: each is shown once and remembered, so that a read that ends with
   none (the file ends before its image or inside its rows) can say so itself */
static void HexFail(HEXIN *s, WORD id)
{
  s->reported = TRUE;
  MSG_Report(MSG_KIND_ERROR, id);
}

#define HEX_NUMBER_CAP 0xFFFFFFFFull   /* numbers saturate here */

static inline int Peek(HEXIN *s) { return s->c->pos < s->c->size ? s->c->data[s->c->pos] : -1; }
static inline BOOL IsSpace(int ch) { return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r'; }

/* Skips a comment from its ';' to the end of the line; 0 when the file ends first */
static int HEX_SkipComment(HEXIN *s)
{
  while (s->c->pos < s->c->size) {
    BYTE ch = s->c->data[s->c->pos];
    if (ch == '\r' || ch == '\n')
      return 1;
    s->c->pos++;
  }
  return 0;
}

/* Skips whitespace and comments; 0 at the end of the file. Inside the pixel data a blank line
   of a CR LF file (two CRs in one stretch of whitespace) also ends the data; between tags it
   is only whitespace, since the writer separates the tag groups with blank lines. */
static int HEX_SkipSpace(HEXIN *s, BOOL inData)
{
  int crs = 0;
  for (;;) {
    int ch = Peek(s);
    if (ch < 0)
      return 0;
    if (ch == ';') {
      if (!HEX_SkipComment(s))
        return 0;
      crs = 0;
      continue;
    }
    if (!IsSpace(ch))
      return 1;
    if (ch == '\r' && ++crs >= 2 && inData)
      return 0;
    s->c->pos++;
  }
}

static int DigitValue(int ch, int base)
{
  int v;
  if (ch >= '0' && ch <= '9')
    v = ch - '0';
  else if (ch >= 'A' && ch <= 'F')
    v = ch - 'A' + 10;
  else if (ch >= 'a' && ch <= 'f')
    v = ch - 'a' + 10;
  else
    return -1;
  return v < base ? v : -1;
}

static unsigned long long ReadBase(HEXIN *s, int base)
{
  HEX_SkipSpace(s, FALSE);
  unsigned long long v = 0;
  int d;
  while ((d = DigitValue(Peek(s), base)) >= 0) {
    v = v * base + d;
    if (v > HEX_NUMBER_CAP)
      v = HEX_NUMBER_CAP + 1;
    s->c->pos++;
  }
  return v;
}

/* A number of the data type; octal is refused (FALSE after its message) */
static BOOL HEX_ReadNumber(HEXIN *s, int type, unsigned long long *v)
{
  switch (type) {
  case HEX_TYPE_BINARY:
    *v = ReadBase(s, 2);
    return TRUE;
  case HEX_TYPE_DECIMAL:
    *v = ReadBase(s, 10);
    return TRUE;
  case HEX_TYPE_HEX:
    *v = ReadBase(s, 16);
    return TRUE;
  default:
    HexFail(s, IDS_HEX_NOOCTAL);
    return FALSE;
  }
}

/* A side of the image: 1 to 2^31 - 1, else `badId` */
static BOOL HEX_ReadSide(HEXIN *s, int type, WORD badId, unsigned long long *side)
{
  unsigned long long v;
  if (!HEX_ReadNumber(s, type, &v))
    return FALSE;
  if (v == 0 || v > 0x7FFFFFFFull) {
    HexFail(s, badId);
    return FALSE;
  }
  *side = v;
  return TRUE;
}

static BOOL HEX_TagWidth(HEXIN *s, int type)
{
  return HEX_ReadSide(s, type, IDS_HEX_BADWIDTH, &s->width);
}

static BOOL HEX_TagHeight(HEXIN *s, int type)
{
  return HEX_ReadSide(s, type, IDS_HEX_BADHEIGHT, &s->height);
}

static BOOL HEX_TagBitsPerPixel(HEXIN *s, int type)
{
  unsigned long long v;
  if (!HEX_ReadNumber(s, type, &v))
    return FALSE;
  if (v < 1) {
    HexFail(s, IDS_HEX_BITSTOOSMALL);
    return FALSE;
  }
  if (v != 1 && v != 4 && v != 8 && v != 24) {
    HexFail(s, IDS_HEX_BADBITS);
    return FALSE;
  }
  s->depth = (int)v;
  return TRUE;
}

/* The map lands in a table of 256 entries; the image takes as many as its final depth gives */
static BOOL HEX_TagColormap(HEXIN *s, int type)
{
  if (s->depth == 24) {
    HexFail(s, IDS_HEX_MAPAT24);
    return FALSE;
  }
  int entries = 1 << s->depth;
  for (int i = 0; i < entries; i++) {
    unsigned long long rgb[3];
    for (int k = 0; k < 3; k++) {
      if (!HEX_ReadNumber(s, type, &rgb[k]))
        return FALSE;
      if (rgb[k] > 255) {
        HexFail(s, IDS_HEX_BADMAPVALUE);
        return FALSE;
      }
    }
    s->map[i].rgbRed = (BYTE)rgb[0];
    s->map[i].rgbGreen = (BYTE)rgb[1];
    s->map[i].rgbBlue = (BYTE)rgb[2];
    s->map[i].rgbReserved = 0;
  }
  s->haveMap = TRUE;
  return TRUE;
}

static BOOL HEX_TagImage(HEXIN *s, int type)
{
  s->imageType = type;
  return FALSE;
}

typedef BOOL (*HEXTAGPROC)(HEXIN *s, int type);
static const struct {
  WORD nameId;
  HEXTAGPROC handler;
  WORD code;
} s_tags[] = {
  {IDS_HEX_TAG_WIDTH, HEX_TagWidth, 1},
  {IDS_HEX_TAG_HEIGHT, HEX_TagHeight, 2},
  {IDS_HEX_TAG_BITS, HEX_TagBitsPerPixel, 3},
  {IDS_HEX_TAG_COLORMAP, HEX_TagColormap, 4},
  {IDS_HEX_TAG_IMAGE, HEX_TagImage, 5},
  {0, NULL, 0},
};

/* The tag's code 1-5, or 0 after its message */
static WORD HEX_ReadTagName(HEXIN *s)
{
  char name[52];
  int n = 0;
  int ch;
  while ((ch = Peek(s)) >= 0 && !IsSpace(ch)) {
    if (n >= 50) {
      HexFail(s, IDS_HEX_BADTAGNAME);
      return 0;
    }
    name[n++] = (char)ch;
    s->c->pos++;
  }
  name[n] = 0;
  CharUpperBuffA(name, (DWORD)n);
  for (int i = 0; s_tags[i].handler; i++) {
    char want[52];
    if (LoadStringA(hInst, s_tags[i].nameId, want, sizeof(want)) > 0 && strcmp(want, name) == 0)
      return s_tags[i].code;
  }
  HexFail(s, IDS_HEX_BADTAG);
  return 0;
}

/* 1 B, 2 O, 3 D, 4 H, 0 after message 9219. A digit means decimal and stays as the value's
   first digit (any digit: the writer gives no type letter, so a width of 9 or 90 must read). */
static int HEX_ReadDataType(HEXIN *s)
{
  int ch = Peek(s);
  if (ch >= '0' && ch <= '9')
    return HEX_TYPE_DECIMAL;
  if (ch >= 0)
    s->c->pos++;
  switch (ch) {
  case 'B': case 'b': return HEX_TYPE_BINARY;
  case 'O': case 'o': return HEX_TYPE_OCTAL;
  case 'D': case 'd': return HEX_TYPE_DECIMAL;
  case 'H': case 'h': return HEX_TYPE_HEX;
  }
  HexFail(s, IDS_HEX_BADTYPE);
  return 0;
}

/* One tag and its values; FALSE at the end of data, on an error and after IMAGE */
static BOOL HEX_ReadTag(HEXIN *s, WORD *code)
{
  *code = 0;
  if (!HEX_SkipSpace(s, FALSE))
    return FALSE;
  WORD tag = HEX_ReadTagName(s);
  if (!tag)
    return FALSE;
  *code = tag;
  if (!HEX_SkipSpace(s, FALSE)) {
    *code = 0;
    return FALSE;
  }
  int type = HEX_ReadDataType(s);
  if (!type) {
    *code = 0;
    return FALSE;
  }
  if (!HEX_SkipSpace(s, FALSE) && tag != 5) {
    *code = 0;
    return FALSE;
  }
  return s_tags[tag - 1].handler(s, type);
}

/* One row of `digits` digits into row; binary digits give one bit each, hex digits four */
static BOOL HEX_ReadRow(HEXIN *s, int type, unsigned long long digits, BYTE *row)
{
  int base = type == HEX_TYPE_BINARY ? 2 : 16;
  int shift = base == 2 ? 1 : 4;
  unsigned long long bit = 0;
  for (unsigned long long i = 0; i < digits; i++) {
    int ch = Peek(s);
    if (IsSpace(ch) || ch == ';') {
      if (!HEX_SkipSpace(s, TRUE))
        return FALSE;
      ch = Peek(s);
    }
    if (ch < 0)
      return FALSE;
    int v = DigitValue(ch, base);
    if (v < 0) {
      HexFail(s, base == 2 ? IDS_HEX_BADBINARY : IDS_HEX_BADHEXDIGIT);
      return FALSE;
    }
    s->c->pos++;
    row[bit / 8] |= (BYTE)(v << (8 - shift - (bit % 8)));
    bit += (unsigned long long)shift;
  }
  return TRUE;
}

BOOL HEX_LoadFromCursor(FMTCURSOR *in, HDIB *out)
{
  *out = NULL;
  HEXIN *s = (HEXIN *)calloc(1, sizeof(HEXIN));
  if (!s) {
    FMT_ReportError(IDS_FMT_E_NOMEMIMAGE, FMT_TypeIndexHEX);
    return FALSE;
  }
  s->c = in;
  s->depth = 8;
  WORD code = 0;
  while (HEX_ReadTag(s, &code))
    ;
  if (code != 5) {
    /* the tags ended before the image: a file cut short, unless a tag's fault was shown */
    BOOL said = s->reported;
    free(s);
    if (!said)
      FMT_ReportError(IDS_FMT_E_INCOMPLETE, FMT_TypeIndexHEX);
    return FALSE;
  }
  if (s->imageType == HEX_TYPE_OCTAL || s->imageType == HEX_TYPE_DECIMAL) {
    free(s);
    MSG_Report(MSG_KIND_ERROR, IDS_HEX_NOOCTAL);
    return FALSE;
  }
  if (s->width == 0 || s->height == 0) {
    WORD id = s->width == 0 ? IDS_HEX_NOWIDTH : IDS_HEX_NOHEIGHT;
    free(s);
    MSG_Report(MSG_KIND_ERROR, id);
    return FALSE;
  }
  unsigned long long width = s->width, height = s->height;
  int depth = s->depth;
  unsigned long long stride = ZRK_DibRowBytes((long long)width, depth);
  if (stride * height > FMT_MAX_IMAGE_BYTES) {
    free(s);
    FMT_ReportError(IDS_FMT_E_NOMEMIMAGE, FMT_TypeIndexHEX);
    return FALSE;
  }
  /* binary rows hold exactly width x depth digits; hex rows whole bytes (the writer pads the
     last byte of a row, so an odd digit count gets one pad digit) */
  unsigned long long rowBits = width * depth;
  unsigned long long digits = s->imageType == HEX_TYPE_BINARY ? rowBits : ((rowBits + 7) / 8) * 2;
  if (digits * height > FMT_CurLeft(in)) {
    free(s);
    FMT_ReportError(IDS_FMT_E_INCOMPLETE, FMT_TypeIndexHEX);
    return FALSE;
  }
  int colours = depth == 24 ? 0 : 1 << depth;
  BITMAPINFOHEADER bi;
  FMT_InitDibHeader(&bi, (int)width, (int)height, depth, (int)stride, colours);
  BYTE *block;
  HDIB dib = AllocDib(bi, colours, &block);
  if (!dib) {
    free(s);
    FMT_ReportError(IDS_FMT_E_NOMEMIMAGE, FMT_TypeIndexHEX);
    return FALSE;
  }
  DIS_SetProgressRange(0, (WORD)height);
  DIS_SetInfoInt(DIS_PLANES, 1);
  DIS_SetInfoInt(DIS_GRAY, 0);
  RGBQUAD *table = (RGBQUAD *)(block + sizeof(bi));
  for (int i = 0; i < colours; i++) {
    if (s->haveMap) {
      table[i] = s->map[i];
    } else {
      BYTE g = (BYTE)(depth == 1 ? i * 255 : depth == 4 ? i * 17 : i);
      table[i].rgbRed = table[i].rgbGreen = table[i].rgbBlue = g;
    }
  }
  DIS_SetInfoInt(DIS_COMPRESSED, 0);
  DIS_SetInfoInt(DIS_BITSPERPIXEL, depth);
  DIS_SetInfoInt(DIS_TYPE, DIS_TYPE_RASTER);
  DIS_SetInfoInt(DIS_VERSION, 1);
  SetCreator();
  BYTE *bits = block + sizeof(bi) + (size_t)colours * sizeof(RGBQUAD);
  BOOL ok = TRUE;
  for (unsigned long long r = 0; ok && r < height; r++) {
    ZRK_EVT_Background();
    if (r % 16 == 1 || r == height - 1)
      DIS_SetProgress((WORD)r);
    ok = HEX_ReadRow(s, s->imageType, digits, bits + (size_t)(stride * (height - 1 - r)));
  }
  BOOL said = s->reported;
  free(s);
  GlobalUnlock(dib);
  if (!ok) {
    GlobalFree(dib);
    /* the rows ended early (the file, or a blank line inside the data) */
    if (!said)
      FMT_ReportError(IDS_FMT_E_INCOMPLETE, FMT_TypeIndexHEX);
    return FALSE;
  }
  *out = dib;
  return TRUE;
}

BOOL HEX_Load(LPCSTR file, HDIB *out)
{
  return CDB_LoadFileWith(file, FMT_TypeIndexHEX, HEX_LoadFromCursor, out, IDS_FMT_E_NOMEMIMAGE,
                          IDS_FMT_E_INCOMPLETE);
}

static const char s_hex[] = "0123456789ABCDEF";

BOOL HEX_Save(LPCSTR file, HDIB hdib, WORD colour, WORD compressed, WORD bits)
{
  (void)colour;
  (void)compressed;
  (void)bits;
  ZRKDIBVIEW v;
  if (!CDB_ViewToSave(hdib, FMT_TypeIndexHEX,
                      CDB_DEPTH(1) | CDB_DEPTH(4) | CDB_DEPTH(8) | CDB_DEPTH(24), 0, &v))
    return FALSE;
  int depth = v.bpp;
  size_t rowBytes = ((size_t)v.width * depth + 7) / 8;

  HANDLE h = CDB_CreateBufOutput(file);
  if (h == INVALID_HANDLE_VALUE) {
    ZRK_DibEndView(&v);
    return FALSE;
  }
  char line[80];
  int n = snprintf(line, sizeof(line), "WIDTH\t\t%d\r\nHEIGHT\t\t%d\r\nBITSPERPIXEL\t%d\r\n\r\n",
                   v.width, v.height, depth);
  BOOL ok = Put(h, line, (size_t)n);
  if (ok && depth < 24) {
    ok = Put(h, "COLORMAP H\r\n", 12);
    for (int i = 0; ok && i < (1 << depth); i++) {
      BYTE rgb[3] = {0, 0, 0};
      if (i < v.ncolors) {
        rgb[0] = v.colors[i].rgbRed;
        rgb[1] = v.colors[i].rgbGreen;
        rgb[2] = v.colors[i].rgbBlue;
      }
      n = snprintf(line, sizeof(line), "\t%c%c %c%c %c%c\r\n", s_hex[rgb[0] >> 4], s_hex[rgb[0] & 15],
                   s_hex[rgb[1] >> 4], s_hex[rgb[1] & 15], s_hex[rgb[2] >> 4], s_hex[rgb[2] & 15]);
      ok = Put(h, line, (size_t)n);
    }
    if (ok)
      ok = Put(h, "\r\n", 2);
  }
  if (ok)
    ok = Put(h, "IMAGE H\r\n", 9);
  char *text = (char *)malloc(rowBytes * 2 + 3);
  if (!text) {
    CDB_EndBufOutput(h, file, FALSE, 0);
    ZRK_DibEndView(&v);
    FMT_ReportError(IDS_FMT_E_NOMEMSAVE, FMT_TypeIndexHEX);
    return FALSE;
  }
  for (int y = v.height - 1; ok && y >= 0; y--) {
    const BYTE *src = v.bits + v.stride * (size_t)y;
    char *o = text;
    *o++ = '\t';
    for (size_t i = 0; i < rowBytes; i++) {
      *o++ = s_hex[src[i] >> 4];
      *o++ = s_hex[src[i] & 15];
    }
    *o++ = '\r';
    *o++ = '\n';
    ok = Put(h, text, (size_t)(o - text));
  }
  free(text);
  ZRK_DibEndView(&v);
  return CDB_EndBufOutput(h, file, ok, IDS_FMT_CANTWRITE);
}
