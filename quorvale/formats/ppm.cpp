/* Portable pixmaps. The reader takes the header's numbers and the samples from a bounded
   cursor; a maximum value of 0 is refused, samples above the maximum are taken as the
   maximum, and binary files with a maximum above 255 carry two bytes per sample, high byte
   first. */
#include "qvglobals.h"
#include "ppm.h"
#include "codecdib.h"
#include "fmt.h"
#include "loadinfo.h"
#include "msg.h"
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* One character with comments skipped: a comment ("#" to the end of its line) reads as the
   line feed that ends it. -1 at the end of the data. */
static int PPM_ReadChar(FMTCURSOR *in)
{
  if (in->pos >= in->size)
    return -1;
  int c = in->data[in->pos++];
  if (c != '#')
    return c;
  while (in->pos < in->size && in->data[in->pos] != '\n')
    in->pos++;
  if (in->pos >= in->size)
    return -1;
  in->pos++;
  return '\n';
}

/* Separators and comments, then one decimal number kept in 16 bits, and the one character
   that ends it. A carriage return is not a separator. 1 for a number, 0 for a character that
   starts none, -1 at the end of the data. */
#define PPM_NUMBER 1
#define PPM_NOTNUMBER 0
#define PPM_ENDED (-1)
static int PPM_ReadNumber(FMTCURSOR *in, WORD *value)
{
  int c;
  do
    c = PPM_ReadChar(in);
  while (c == ' ' || c == '\t' || c == '\n');
  if (c < 0)
    return PPM_ENDED;
  if (c < '0' || c > '9')
    return PPM_NOTNUMBER;
  WORD v = 0;
  while (c >= '0' && c <= '9') {
    v = (WORD)(v * 10 + (c - '0'));
    c = PPM_ReadChar(in);
  }
  *value = v;
  return PPM_NUMBER;
}

namespace {
/* What the rows need to know about the file */
struct PPMFORMAT {
  int kind;              /* 2, 3, 5 or 6 */
  int channels;          /* 1 or 3 */
  WORD maxval;
  const BYTE *scale;     /* maxval + 1 entries, or NULL when the samples are stored as they are */
};
}

static inline BYTE PPM_Sample(const PPMFORMAT *f, unsigned v)
{
  if (v > f->maxval)
    v = f->maxval;
  return f->scale ? f->scale[v] : (BYTE)v;
}

/* One row into the DIB row `dst`: PPM_NUMBER when read, PPM_NOTNUMBER for a text sample
   that is no number, PPM_ENDED when the data ends first. Samples are stored in DIB order
   (blue, green, red). */
static int PPM_ReadRow(FMTCURSOR *in, const PPMFORMAT *f, int width, BYTE *dst)
{
  int n = f->channels;
  if (f->kind == 2 || f->kind == 3) {
    for (int x = 0; x < width; x++) {
      for (int c = 0; c < n; c++) {
        WORD v;
        int got = PPM_ReadNumber(in, &v);
        if (got != PPM_NUMBER)
          return got;
        dst[x * n + (n - 1 - c)] = PPM_Sample(f, v);
      }
    }
    return PPM_NUMBER;
  }
  size_t sampleBytes = f->maxval > 255 ? 2 : 1;
  size_t need = (size_t)width * n * sampleBytes;
  if (FMT_CurLeft(in) < need)
    return PPM_ENDED;
  const BYTE *src = in->data + in->pos;
  in->pos += need;
  if (sampleBytes == 2) {
    for (int x = 0; x < width; x++)
      for (int c = 0; c < n; c++, src += 2)
        dst[x * n + (n - 1 - c)] = PPM_Sample(f, ((unsigned)src[0] << 8) | src[1]);
  } else if (f->maxval == 255 && n == 3) {
    for (int x = 0; x < width; x++, src += 3, dst += 3) {
      dst[0] = src[2];
      dst[1] = src[1];
      dst[2] = src[0];
    }
  } else if (f->maxval == 255) {
    memcpy(dst, src, (size_t)width);
  } else {
    for (int x = 0; x < width; x++)
      for (int c = 0; c < n; c++)
        dst[x * n + (n - 1 - c)] = PPM_Sample(f, *src++);
  }
  return PPM_NUMBER;
}

BOOL PPM_LoadFromCursor(FMTCURSOR *in, HDIB *out)
{
  *out = NULL;
  int type = FMT_TypeIndexPPM;
  if (FMT_CurLeft(in) < 1 || in->data[in->pos] != 'P') {
    FMT_ReportError(IDS_FMT_E_NOTLEGAL, type);
    return FALSE;
  }
  in->pos++;
  PPMFORMAT f;
  memset(&f, 0, sizeof(f));
  f.kind = FMT_CurLeft(in) ? in->data[in->pos++] - '0' : -1;
  WORD width, height;
  if (PPM_ReadNumber(in, &width) != PPM_NUMBER || PPM_ReadNumber(in, &height) != PPM_NUMBER ||
      PPM_ReadNumber(in, &f.maxval) != PPM_NUMBER || (f.kind != 2 && f.kind != 3 && f.kind != 5 && f.kind != 6) ||
      f.maxval == 0 || width == 0 || height == 0) {
    FMT_ReportError(IDS_FMT_E_NOTLEGALFORMAT, type);
    return FALSE;
  }
  f.channels = (f.kind == 3 || f.kind == 6) ? 3 : 1;
  int bits = f.channels * 8;

  /* the samples must be able to lie in the bytes that are left: binary samples take one or
     two bytes each, text samples at least a digit and a separator */
  unsigned long long samples = (unsigned long long)width * height * f.channels;
  unsigned long long left = FMT_CurLeft(in);
  if (f.kind == 5 || f.kind == 6) {
    if (samples * (f.maxval > 255 ? 2 : 1) > left) {
      FMT_ReportError(IDS_FMT_E_INCOMPLETE, type);
      return FALSE;
    }
  } else if (samples * 2 - 1 > left) {
    FMT_ReportError(IDS_FMT_E_INCOMPLETE, type);
    return FALSE;
  }

  CDBIMAGE img;
  if (!CDB_Create(&img, width, height, bits, (int)ZRK_DIB_BitsToColors(bits))) {
    FMT_ReportError(IDS_FMT_E_NOMEMIMAGE, type);
    return FALSE;
  }
  for (int i = 0; i < img.colours; i++) {
    img.table[i].rgbRed = img.table[i].rgbGreen = img.table[i].rgbBlue = (BYTE)i;
    img.table[i].rgbReserved = 0;
  }
  DIS_SetProgressRange(0, height);
  DIS_SetInfoInt(DIS_PLANES, 1);
  DIS_SetInfoInt(DIS_GRAY, f.channels == 1);
  DIS_SetInfoInt(DIS_COMPRESSED, 0);
  DIS_SetInfoInt(DIS_BITSPERPIXEL, bits);
  DIS_SetInfoInt(DIS_TYPE, DIS_TYPE_RASTER);
  DIS_SetInfoInt(DIS_VERSION, 1);

  BYTE *scale = NULL;
  if (f.maxval != 255) {
    scale = (BYTE *)malloc((size_t)f.maxval + 1);
    if (!scale)
      return CDB_Fail(&img, IDS_FMT_E_NOMEMIMAGE, type);
    for (unsigned v = 0; v <= f.maxval; v++)
      scale[v] = (BYTE)(v * 255u / f.maxval);
    f.scale = scale;
  }

  int got = PPM_NUMBER;
  for (int row = 0; row < height && got == PPM_NUMBER; row++) {
    ZRK_EVT_Background();   /* this reader cannot be stopped */
    if (row % 16 == 1 || row == height - 1)
      DIS_SetProgress((WORD)row);
    got = PPM_ReadRow(in, &f, width, CDB_Row(&img, row));
  }
  free(scale);
  /* a sample that cannot be read: the data ended, or a text sample is no number */
  if (got != PPM_NUMBER)
    return CDB_Fail(&img, got == PPM_ENDED ? IDS_FMT_E_INCOMPLETE : IDS_FMT_E_DAMAGED, type);
  *out = CDB_Finish(&img);
  return TRUE;
}

BOOL PPM_Load(LPCSTR file, HDIB *out)
{
  return CDB_LoadFile(file, FMT_TypeIndexPPM, PPM_LoadFromCursor, out);
}

int PPM_FormatHeader(char *out, size_t size, BOOL colour, long width, long height)
{
  int n = snprintf(out, size, "P%d\n%ld %ld\n%d\n", colour ? 6 : 5, width, height, 255);
  return n < 0 ? 0 : (n >= (int)size ? (int)size - 1 : n);
}

DWORD PPM_EncodeRow(const BYTE *src, int width, int bits, const RGBQUAD *table, BOOL colour,
                    BYTE *out)
{
  BYTE *o = out;
  if (bits == 24) {
    if (colour) {
      for (int x = 0; x < width; x++, src += 3, o += 3) {
        o[0] = src[2];
        o[1] = src[1];
        o[2] = src[0];
      }
    } else {
      for (int x = 0; x < width; x++, src += 3)
        *o++ = src[0];   /* grey from colour keeps the blue byte */
    }
  } else {
    if (colour) {
      for (int x = 0; x < width; x++, o += 3) {
        const RGBQUAD &q = table[src[x]];
        o[0] = q.rgbRed;
        o[1] = q.rgbGreen;
        o[2] = q.rgbBlue;
      }
    } else {
      for (int x = 0; x < width; x++)
        *o++ = table[src[x]].rgbRed;
    }
  }
  return (DWORD)(o - out);
}

BOOL PPM_Save(LPCSTR file, HDIB hdib, WORD colour, WORD, WORD)
{
  int type = FMT_TypeIndexPPM;
  ZRKDIBVIEW v;
  /* the type offers 8 and 24 bits; other depths have no rows this writer can make */
  if (!CDB_ViewToSave(hdib, type, CDB_DEPTH(8) | CDB_DEPTH(24), 0, &v))
    return FALSE;
  RGBQUAD table[256];
  for (unsigned i = 0; i < 256; i++)
    table[i] = ZRK_DibColor(&v, i);
  BYTE *row = (BYTE *)malloc((size_t)v.width * 3);
  if (!row) {
    ZRK_DibEndView(&v);
    FMT_ReportError(IDS_FMT_E_NOMEMSAVE, type);
    return FALSE;
  }
  BOOL ok = FALSE;
  char head[64];
  int n = PPM_FormatHeader(head, sizeof(head), colour != 0, v.width, v.height);
  HANDLE h = CDB_StartOutput(file, head, (DWORD)n);
  if (h != INVALID_HANDLE_VALUE) {
    ok = TRUE;
    for (int y = 0; y < v.height && ok; y++) {
      DWORD len = PPM_EncodeRow(ZRK_DibRowFromTop(&v, y), v.width, v.bpp, table, colour != 0, row);
      ok = CDB_Write(h, row, len);
    }
    ok = CDB_EndOutput(h, file, ok, IDS_FMT_CANTWRITE);
  }
  free(row);
  ZRK_DibEndView(&v);
  return ok;
}
