/* Printing without a printer: the printed size, the PostScript test, the entries of the Print
   dialog and the PostScript text of a true-colour image. */
#include "print.h"
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <limits.h>

/* The pieces call bd, gs, CB and gr, which a PostScript driver's prolog usually defines. A
   driver whose prolog lacks them would stop the page at the first one, so each is defined
   here only where the prolog has not: CB clips to the box width height x y. */
const char PRI_PS_PROCS[] =
    "/bd where {pop} {/bd {bind def} bind def} ifelse\n"
    "/gs where {pop} {/gs {gsave} bd} ifelse\n"
    "/gr where {pop} {/gr {grestore} bd} ifelse\n"
    "/CB where {pop} {/CB {newpath moveto 1 index 0 rlineto 0 exch rlineto neg 0 rlineto "
    "closepath clip newpath} bd} ifelse\n";

static int Scaled(long long value)
{
  if (value > INT_MAX)
    return INT_MAX;
  if (value < 0)
    return 0;
  return (int)value;
}

void PRI_PrintedSize(int width, int height, int printerDpiX, int printerDpiY, int screenDpiX,
                     int screenDpiY, int widthPercent, int heightPercent, int *outW, int *outH)
{
  if (screenDpiX <= 0)
    screenDpiX = 96;
  if (screenDpiY <= 0)
    screenDpiY = 96;
  /* 64 bits: a large image at a high resolution and 1000 % passes 32 bits */
  long long w = (long long)printerDpiX * width / screenDpiX;
  long long h = (long long)printerDpiY * height / screenDpiY;
  *outW = Scaled(w * widthPercent / 100);
  *outH = Scaled(h * heightPercent / 100);
}

static BOOL HoldsPostScript(const char *name)
{
  if (!name)
    return FALSE;
  char upper[MAX_PATH];
  lstrcpynA(upper, name, sizeof(upper));
  CharUpperA(upper);
  return strstr(upper, "POSTSCRIPT") || strstr(upper, "PSCRIPT");
}

BOOL PRI_IsPostScriptPrinter(const char *driver, const char *device, int bitsPixel, int planes,
                             int numColors)
{
  if (!HoldsPostScript(driver) && !HoldsPostScript(device))
    return FALSE;
  /* a monochrome PostScript printer gets the GDI stretch */
  return bitsPixel * planes > 8 || numColors > 2;
}

WORD PRI_EscapeMessage(int result)
{
  switch (result) {
  case SP_OUTOFMEMORY:
    return IDS_PRI_NOMEMORY;
  case SP_OUTOFDISK:
    return IDS_PRI_NODISK;
  case SP_USERABORT:
    return IDS_PRI_USERABORT;
  case SP_ERROR:
    return IDS_PRI_NOPS;
  default:
    return IDS_PRI_UNKNOWN;
  }
}

WORD PRI_JobMessage(int result, BOOL cancelled)
{
  if (cancelled)
    return IDS_PRI_USERABORT;
  /* SP_ERROR names the PostScript escape only; a page or document refused is unknown */
  return result == SP_ERROR ? IDS_PRI_UNKNOWN : PRI_EscapeMessage(result);
}

/* A whole decimal number of at most nine digits, blanks around it allowed */
static BOOL ReadNumber(const char *text, long *out)
{
  if (!text)
    return FALSE;
  while (*text == ' ')
    text++;
  int digits = 0;
  long value = 0;
  while (*text >= '0' && *text <= '9') {
    if (++digits > 9)
      return FALSE;
    value = value * 10 + (*text++ - '0');
  }
  while (*text == ' ')
    text++;
  if (digits == 0 || *text)
    return FALSE;
  *out = value;
  return TRUE;
}

BOOL PRI_PercentOK(const char *text, int *out)
{
  long v;
  if (!ReadNumber(text, &v) || v < PRI_PERCENT_MIN || v > PRI_PERCENT_MAX)
    return FALSE;
  *out = (int)v;
  return TRUE;
}

BOOL PRI_CopiesOK(const char *text, WORD *out)
{
  long v;
  if (!ReadNumber(text, &v) || v < 1 || v > PRI_COPIES_MAX)
    return FALSE;
  *out = (WORD)v;
  return TRUE;
}

int PRI_FormatPiece(char *out, int size, const char *piece, const int *numbers, int count)
{
  int n = 0, next = 0;
  if (size <= 0)
    return 0;
  for (const char *p = piece; *p && n < size - 1; p++) {
    if (p[0] == '%' && p[1] == 'd') {
      char digits[16];
      int len = snprintf(digits, sizeof(digits), "%d", next < count ? numbers[next] : 0);
      next++;
      for (int i = 0; i < len && n < size - 1; i++)
        out[n++] = digits[i];
      p++;
    } else {
      out[n++] = *p;
    }
  }
  out[n] = 0;
  return n;
}

/* One escape block: the 16-bit count, then the bytes (at most PRI_ESCAPE_MAX) */
static int SendBlock(const PRI_PSSINK *sink, char *block, int count)
{
  block[0] = (char)(count & 0xFF);
  block[1] = (char)((count >> 8) & 0xFF);
  return sink->send(sink->context, block, count + 2);
}

static int SendText(const PRI_PSSINK *sink, char *block, const char *text)
{
  int len = (int)strlen(text);
  if (len > PRI_ESCAPE_MAX)
    len = PRI_ESCAPE_MAX;
  memcpy(block + 2, text, len);
  return SendBlock(sink, block, len);
}

int PRI_SendPostScript(const BYTE *bits, int stride, int width, int height, int W, int H,
                       const char *const pieces[PRI_PS_PIECES], const PRI_PSSINK *sink)
{
  static const char hex[] = "0123456789ABCDEF";
  /* A row takes 6 x width characters; a wide row goes out in several escapes, each cut at a
     whole pixel and never above the 16-bit count. */
  const int chunkPixels = PRI_ESCAPE_MAX / 6;
  long long rowChars = 6LL * width;
  int blockChars = rowChars < (long long)chunkPixels * 6 ? (int)rowChars : chunkPixels * 6;
  int textRoom = 512;  /* the formatted pieces */
  int room = blockChars > textRoom ? blockChars : textRoom;
  if (sizeof(PRI_PS_PROCS) > (size_t)room)
    room = (int)sizeof(PRI_PS_PROCS);
  char *block = (char *)malloc((size_t)room + 2);
  if (!block)
    return SP_OUTOFMEMORY;

  int result;
  char text[512];
  /* the numbers of the seven pieces before the rows */
  const int numbers[7][5] = {{width},  {0},      {W, H}, {W, H},
                             {width, height, width, height, height}, {height}, {0}};
  const int counts[7] = {1, 0, 2, 2, 5, 1, 0};
  result = SendText(sink, block, PRI_PS_PROCS);
  for (int i = 0; i < 7 && result > 0; i++) {
    PRI_FormatPiece(text, sizeof(text), pieces[i], numbers[i], counts[i]);
    result = SendText(sink, block, text);
  }
  for (int r = 0; r < height && result > 0; r++) {
    if (r != 0 && (r % 10 == 0 || r == height - 1) && sink->progress)
      sink->progress(sink->context, (int)((long long)r * 100 / height));
    const BYTE *p = bits + (size_t)r * stride;
    int x = 0;
    while (x < width && result > 0) {
      int n = width - x < chunkPixels ? width - x : chunkPixels;
      char *o = block + 2;
      for (int i = 0; i < n; i++, p += 3) {
        o[0] = hex[p[2] >> 4];
        o[1] = hex[p[2] & 15];
        o[2] = hex[p[1] >> 4];
        o[3] = hex[p[1] & 15];
        o[4] = hex[p[0] >> 4];
        o[5] = hex[p[0] & 15];
        o += 6;
      }
      result = SendBlock(sink, block, n * 6);
      x += n;
    }
    if (result > 0)
      result = SendText(sink, block, pieces[7]);
  }
  if (result > 0)
    result = SendText(sink, block, pieces[8]);
  free(block);
  return result;
}
