/* The EPS writer. The header and the procedures are fixed text; the pixels go out as one
   line of hex digits per row, top row first. Every line ends with CR LF. A failed write
   removes the file. */
#include "qvglobals.h"
#include "eps.h"
#include "fmt.h"
#include "buffile.h"
#include "codecdib.h"
#include "msg.h"
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// Turns a packed DIB into PostScript text that carries its own decoding procedures, followed by
// the pixels as hex rows. EPS_Save checks the image, opens the buffered output, writes the header,
// palette and procedures, then passes the rows through EPS_EncodeRow. Text goes out through Out,
// whose EPSOUT remembers a failure, so the save tests for it at a few points only. The digits of a
// row have to agree with the string lengths declared in the header, because the PostScript side
// reads by count and not by line.
static const char s_digits[] = "0123456789ABCDEF";

static inline char *Hex2(char *o, BYTE v)
{
  o[0] = s_digits[v >> 4];
  o[1] = s_digits[v & 15];
  return o + 2;
}

// Pixels are packed from the high bits down: at 4 bits x = 3 is the low half of byte 1, at 1 bit x
// = 10 is bit 5 of byte 1.
static inline int Index(const BYTE *row, int x, int bits)
{
  if (bits == 8)
    return row[x];
  if (bits == 4)
    return (row[x / 2] >> ((x & 1) ? 0 : 4)) & 15;
  return (row[x / 8] >> (7 - (x & 7))) & 1;
}

DWORD EPS_EncodeRow(const BYTE *row, int width, int bits, BOOL colour, const RGBQUAD *table,
                    int colours, char *out)
{
  char *o = out;
  if (colour) {
    for (int x = 0; x < width; x++) {
      if (bits == 24) {
        const BYTE *p = row + (size_t)x * 3;
        o = Hex2(o, p[2]);
        o = Hex2(o, p[1]);
        o = Hex2(o, p[0]);
      } else if (bits == 4) {
        *o++ = '0';
        *o++ = s_digits[Index(row, x, 4)];
      } else {
        // Indices take two digits at every palette depth, because palette_lookup8 reads one byte
        // for each pixel.
        o = Hex2(o, (BYTE)Index(row, x, bits));
      }
    }
    return (DWORD)(o - out);
  }
  switch (bits) {
  case 1: {
    // In PostScript grey a 1 bit is white. When entry 0 is the white one, the bits are turned
    // over: F0 goes out as 0F.
    BOOL invert = colours > 0 && table[0].rgbBlue == 0xFF;
    for (int i = 0; i < (width + 7) / 8; i++)
      o = Hex2(o, invert ? (BYTE)~row[i] : row[i]);
    break;
  }
  case 4:
    /* one digit per pixel: the high four bits of its entry's grey (blue) value; an odd
       width is padded with a 0 digit */
    for (int x = 0; x < width; x++) {
      int i = Index(row, x, 4);
      *o++ = s_digits[i < colours ? table[i].rgbBlue >> 4 : 0];
    }
    // readhexstring takes digits in pairs and skips line ends, so without the pad an odd row would
    // borrow the next row's first digit. Width 5 gives 6 digits, the 3 bytes of gray_string.
    if (width & 1)
      *o++ = '0';
    break;
  case 8:
    for (int x = 0; x < width; x++)
      o = Hex2(o, row[x] < colours ? table[row[x]].rgbBlue : 0);
    break;
  default:
    for (int x = 0; x < width; x++)
      o = Hex2(o, row[(size_t)x * 3]);
    break;
  }
  return (DWORD)(o - out);
}

/* Lines written one after another; the first failure sticks */
struct EPSOUT {
  HANDLE h;
  BOOL ok;
};

static void Out(EPSOUT *e, const char *text, size_t n)
{
  // An empty text counts as written, since 0 equals 0; after a failure nothing more is sent.
  if (e->ok && BUF_WriteBlock(e->h, text, (DWORD)n) != (DWORD)n)
    e->ok = FALSE;
}

static void Line(EPSOUT *e, const char *text)
{
  Out(e, text, strlen(text));
  Out(e, "\r\n", 2);
}

static void Lines(EPSOUT *e, const char *const *lines, size_t n)
{
  for (size_t i = 0; i < n; i++)
    Line(e, lines[i]);
}

BOOL EPS_Save(LPCSTR file, HDIB hdib, WORD colour, WORD compressed, WORD bits)
{
  (void)compressed;
  (void)bits;
  if (!hdib)
    return FALSE;
  /* the block is checked to hold every row it declares before a byte of it is read */
  ZRKDIBVIEW v;
  if (!ZRK_DibView(hdib, ZRK_DALL, &v)) {
    FMT_ReportError(IDS_FMT_E_UNSUPPORTED, FMT_TypeIndexEPS);
    return FALSE;
  }
  int depth = v.bpp;
  if (depth == 16 || depth == 32) {
    ZRK_DibEndView(&v);
    MSG_Report(MSG_KIND_ERROR, IDS_EPS_BADDEPTH, (unsigned)depth);
    return FALSE;
  }
  // Keeps the size of the row buffer within 32 bits: 134217727 x 6 + 4 is 805306366.
  if (v.width > 0x7FFFFFF) {
    ZRK_DibEndView(&v);
    FMT_ReportError(IDS_FMT_E_UNSUPPORTED, FMT_TypeIndexEPS);
    return FALSE;
  }
  int w = v.width, hgt = v.height;
  const RGBQUAD *table = v.colors;
  int colours = depth <= 8 ? v.ncolors : 0;
  if (colours > (1 << (depth < 24 ? depth : 8)))
    colours = depth < 24 ? 1 << depth : 0;
  const BYTE *pixels = v.bits;
  size_t stride = v.stride;
  BOOL col = colour != 0;

  HANDLE h = CDB_CreateBufOutput(file);
  if (h == INVALID_HANDLE_VALUE) {
    ZRK_DibEndView(&v);
    return FALSE;
  }
  EPSOUT e = {h, TRUE};
  char line[MAX_PATH + 64];
  Line(&e, "%!PS-Adobe-2.0 EPSF-2.0");
  // Here %%%% becomes %% in the file; texts passed straight to Line are not formats and keep their
  // percent signs.
  snprintf(line, sizeof(line), "%%%%BoundingBox: 0 0 %d %d", w, hgt);
  Line(&e, line);
  Line(&e, "%%Creator: QuorVale");
  snprintf(line, sizeof(line), "%%%%Title: %s", file);
  Line(&e, line);
  Line(&e, "");
  Line(&e, "% QuorVale (graphics format converter)");
  Line(&e, "");
  Line(&e, "/ZRKDict 20 dict def ZRKDict begin");
  Line(&e, "");
  Line(&e, "/bd {bind def} bind def");
  snprintf(line, sizeof(line), "/width %d def /height %d def", w, hgt);
  Line(&e, line);
  Line(&e, "/index_string width string def");
  Line(&e, "/rgb_string width 3 mul string def");
  // Half the digits of a grey row: at width 10 this is 2 bytes for 1 bit, 5 for 4 bits and 10
  // otherwise.
  int greyBytes = depth == 1 ? (w + 7) / 8 : depth == 4 ? (w + 1) / 2 : w;
  snprintf(line, sizeof(line), "/gray_string %d string def", greyBytes);
  Line(&e, line);
  Line(&e, "");
  static const char *const setup[] = {"gsave", "save", "0 0 translate", "width height scale"};
  Lines(&e, setup, 4);
  snprintf(line, sizeof(line), "%%%%BeginData: %d ASCII Lines", hgt);
  Line(&e, line);
  if (col && depth < 24) {
    Line(&e, "/pal <");
    for (int i = 0; i < colours; i++) {
      char rgb[6];
      Hex2(Hex2(Hex2(rgb, table[i].rgbRed), table[i].rgbGreen), table[i].rgbBlue);
      Out(&e, rgb, 6);
    }
    Out(&e, "\r\n", 2);
    Line(&e, "> def");
    Line(&e, "");
  }
  // palette_lookup8 reads a row of indices and gathers their colours in rgb_string: index 5 copies
  // bytes 15 to 17 of pal.
  static const char *const procs[] = {
    "/palette_lookup8 { currentfile index_string",
    "readhexstring pop /rgb_index 0 def { 3 mul pal",
    "exch 3 getinterval rgb_string exch rgb_index exch",
    "putinterval /rgb_index rgb_index 3 add def} forall",
    "rgb_string} bd",
    "/read8 {currentfile gray_string readhexstring pop } bd",
    "/read24 {currentfile rgb_string readhexstring pop } bd",
  };
  Lines(&e, procs, sizeof(procs) / sizeof(procs[0]));
  if (col) {
    // The negative height in the matrix puts the first row sent at the top of the picture.
    snprintf(line, sizeof(line), "%d %d 8 [%d 0 0 -%d 0 %d]", w, hgt, w, hgt, hgt);
    Line(&e, line);
    Line(&e, depth == 24 ? "{read24}" : "{palette_lookup8}");
    Line(&e, "false 3 colorimage");
  } else {
    snprintf(line, sizeof(line), "%d %d %d [%d 0 0 -%d 0 %d]", w, hgt, depth == 24 ? 8 : depth,
             w, hgt, hgt);
    Line(&e, line);
    Line(&e, "{read8} image");
  }
  if (!e.ok) {
    ZRK_DibEndView(&v);
    return CDB_EndBufOutput(h, file, FALSE, IDS_FMT_CANTWRITE);
  }
  char *row = (char *)malloc((size_t)w * 6 + 4);
  if (!row) {
    // Id 0 keeps this ending quiet, as the memory message follows.
    CDB_EndBufOutput(h, file, FALSE, 0);
    ZRK_DibEndView(&v);
    FMT_ReportError(IDS_FMT_E_NOMEMSAVE, FMT_TypeIndexEPS);
    return FALSE;
  }
  for (int y = hgt - 1; e.ok && y >= 0; y--) {
    DWORD n = EPS_EncodeRow(pixels + stride * (size_t)y, w, depth, col, table, colours, row);
    row[n] = '\r';
    row[n + 1] = '\n';
    Out(&e, row, n + 2);
  }
  free(row);
  // Undoes the setup in reverse: restore answers save, grestore answers gsave, and end closes
  // ZRKDict.
  static const char *const tail[] = {"%%EndData", "restore", "grestore", "", "showpage", "",
                                     "%%Trailer", "", "%%Pages 1", "end", "%%EOF"};
  Lines(&e, tail, sizeof(tail) / sizeof(tail[0]));
  Out(&e, "\x04", 1);
  ZRK_DibEndView(&v);
  // The last flush can still fail here, so the result is this call's and not e.ok.
  return CDB_EndBufOutput(h, file, e.ok, IDS_FMT_CANTWRITE);
}
