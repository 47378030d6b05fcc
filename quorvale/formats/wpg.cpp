/* WordPerfect graphics. The reader walks the records within the file's bytes, keeps the last
   bitmap and the last colour map, and decodes the bitmap's row packets into a row buffer
   that never overflows. The writer stores the image's own colour table, padded with black to
   the full count of its depth, and its rows as literal packets. */
#include "qvglobals.h"
#include "wpg.h"
#include "codecdib.h"
#include "fmt.h"
#include "loadinfo.h"
#include "msg.h"
#include <stdlib.h>
#include <string.h>

#define WPG_REC_BITMAP1  0x0B
#define WPG_REC_COLORMAP 0x0E
#define WPG_REC_START    0x0F
#define WPG_REC_END      0x10
#define WPG_REC_BITMAP2  0x14

static const BYTE s_wpgId[4] = {0xFF, 'W', 'P', 'C'};

static inline void PutLE16(BYTE *p, unsigned v)
{
  p[0] = (BYTE)v;
  p[1] = (BYTE)(v >> 8);
}

DWORD WPG_RowBytes(int bits, long width)
{
  unsigned long long w = (unsigned long)width;
  if (bits == 4)
    return (DWORD)ZRK_DibRowBytes((long long)w, 4);
  return (DWORD)((w * (unsigned)bits + 7) / 8);
}

DWORD WPG_WriteLiteralRow(const BYTE *src, DWORD n, BYTE *out)
{
  BYTE *o = out;
  while (n > 0) {
    DWORD k = n > 127 ? 127 : n;
    *o++ = (BYTE)k;
    memcpy(o, src, k);
    o += k;
    src += k;
    n -= k;
  }
  return (DWORD)(o - out);
}

/* One row of packets into the row buffer, which keeps the previous row's bytes where this
   row writes none. 1 for a complete row, the count of a repeat packet, or 0 with *fail set
   to the message. */
static int WPG_DecodeRow(FMTCURSOR *in, BYTE *row, DWORD len, WORD *fail)
{
  DWORD pos = 0;
  *fail = 0;
  while (pos < len) {
    if (FMT_CurLeft(in) < 2) {
      *fail = IDS_FMT_E_INCOMPLETE;
      return 0;
    }
    BYTE b1 = in->data[in->pos++];
    BYTE b2 = in->data[in->pos++];
    if (b1 == 0) {
      /* a repeat of no rows is a damaged packet stream */
      if (b2 == 0)
        *fail = IDS_FMT_E_DECOMPRESS;
      return b2;
    }
    DWORD count = b1 == 0x80 ? b2 : (DWORD)(b1 & 0x7F);
    if (count > len - pos) {
      *fail = IDS_FMT_E_DECOMPRESS;
      return 0;
    }
    if (b1 < 0x80) {
      /* literal: b2 is the first of the b1 bytes */
      if (FMT_CurLeft(in) < count - 1) {
        *fail = IDS_FMT_E_INCOMPLETE;
        return 0;
      }
      row[pos] = b2;
      memcpy(row + pos + 1, in->data + in->pos, count - 1);
      in->pos += count - 1;
    } else {
      memset(row + pos, b1 == 0x80 ? 0xFF : b2, count);
    }
    pos += count;
  }
  return 1;
}

namespace {
struct WPGSCAN {
  BOOL bitmap;
  int width, height, depth;
  size_t rows;          /* where the bitmap's packets start */
  BOOL map;
  unsigned mapStart;
  size_t mapEntries;
  size_t mapPos;
};
}

/* Walks the records from `pos` up to the end record or the end of the data. */
static void WPG_Scan(const FMTCURSOR *in, unsigned long long pos, WPGSCAN *s)
{
  const BYTE *d = in->data;
  unsigned long long size = in->size;
  while (pos < size) {
    BYTE type = d[pos++];
    if (pos >= size)
      break;
    unsigned long long len = d[pos++];
    if (len == 0xFF) {
      if (pos + 2 > size)
        break;
      unsigned first = FMT_LE16(d + pos);
      pos += 2;
      if (first & 0x8000) {
        if (pos + 2 > size)
          break;
        len = ((unsigned long long)(first & 0x7FFF) << 16) | FMT_LE16(d + pos);
        pos += 2;
      } else {
        len = first;
      }
    }
    unsigned long long start = pos;
    if (type == WPG_REC_END)
      break;
    if (type == WPG_REC_BITMAP1 && len >= 10 && start + 10 <= size) {
      s->bitmap = TRUE;
      s->width = FMT_LE16(d + start);
      s->height = FMT_LE16(d + start + 2);
      s->depth = FMT_LE16(d + start + 4);
      s->rows = (size_t)(start + 10);
    } else if (type == WPG_REC_BITMAP2 && len >= 20 && start + 20 <= size) {
      s->bitmap = TRUE;
      s->width = FMT_LE16(d + start + 10);
      s->height = FMT_LE16(d + start + 12);
      s->depth = FMT_LE16(d + start + 14);
      s->rows = (size_t)(start + 20);
    } else if (type == WPG_REC_COLORMAP && len >= 4 && start + 4 <= size) {
      s->map = TRUE;
      s->mapStart = FMT_LE16(d + start);
      s->mapPos = (size_t)(start + 4);
      unsigned long long entries = (len - 4) / 3;
      unsigned long long present = (size - s->mapPos) / 3;
      s->mapEntries = (size_t)(entries < present ? entries : present);
    }
    pos = start + len;
  }
}

BOOL WPG_LoadFromCursor(FMTCURSOR *in, HDIB *out)
{
  *out = NULL;
  int type = FMT_TypeIndexWPG;
  BYTE hdr[WPG_HEADER];
  if (FMT_CurRead(in, hdr, sizeof(hdr)) < sizeof(hdr) || memcmp(hdr, s_wpgId, 4) != 0) {
    FMT_ReportError(IDS_FMT_E_NOTLEGAL, type);
    return FALSE;
  }
  WPGSCAN s;
  memset(&s, 0, sizeof(s));
  WPG_Scan(in, FMT_LE32(hdr + 4), &s);
  if (!s.bitmap) {
    FMT_ReportError(IDS_FMT_E_NOTRASTER, type);
    return FALSE;
  }
  if (s.depth == 2) {
    FMT_ReportError(IDS_FMT_E_UNSUPPORTED, type);
    return FALSE;
  }
  if ((s.depth != 1 && s.depth != 4 && s.depth != 8) || s.width == 0 || s.height == 0) {
    FMT_ReportError(IDS_FMT_E_ILLEGALFORMAT, type);
    return FALSE;
  }
  /* every packet is two bytes at least, and one repeats a row 255 times at most */
  unsigned long long minBytes = 2ull * ((s.height + 254) / 255);
  if (s.rows > in->size || in->size - s.rows < minBytes) {
    FMT_ReportError(IDS_FMT_E_INCOMPLETE, type);
    return FALSE;
  }

  DIS_SetProgressRange(0, (WORD)s.height);
  DIS_SetInfoInt(DIS_PLANES, 1);
  DIS_SetInfoInt(DIS_GRAY, 0);
  DIS_SetInfoInt(DIS_COMPRESSED, 1);
  DIS_SetInfoInt(DIS_BITSPERPIXEL, s.depth);
  DIS_SetInfoInt(DIS_TYPE, DIS_TYPE_RASTER);
  DIS_SetInfoInt(DIS_VERSION, hdr[10]);
  DIS_SetInfoText(DIS_CREATOR, IDS_FMT_CREATOR_IBMPC);

  CDBIMAGE img;
  if (!CDB_Create(&img, s.width, s.height, s.depth, 1 << s.depth)) {
    FMT_ReportError(IDS_FMT_E_NOMEMIMAGE, type);
    return FALSE;
  }
  if (s.map) {
    for (size_t k = 0; k < s.mapEntries; k++) {
      size_t i = s.mapStart + k;
      if (i >= (size_t)img.colours)
        break;
      const BYTE *e = in->data + s.mapPos + k * 3;
      img.table[i].rgbRed = e[0];
      img.table[i].rgbGreen = e[1];
      img.table[i].rgbBlue = e[2];
    }
  } else {
    /* black and white, or grey levels */
    int step = s.depth == 1 ? 255 : s.depth == 4 ? 17 : 1;
    for (int i = 0; i < img.colours; i++)
      img.table[i].rgbRed = img.table[i].rgbGreen = img.table[i].rgbBlue = (BYTE)(i * step);
  }
  DWORD rowLen = WPG_RowBytes(s.depth, s.width);
  BYTE *row = (BYTE *)calloc(rowLen, 1);
  if (!row)
    return CDB_Fail(&img, IDS_FMT_E_NOMEMIMAGE, type);
  FMT_CurSeek(in, s.rows);
  int repeat = 0;
  WORD fail = 0;
  BOOL ok = TRUE;
  for (int y = 0; y < s.height; y++) {
    ZRK_EVT_Background();   /* this reader cannot be stopped */
    if (y % 16 == 0 || y == s.height - 1)
      DIS_SetProgress((WORD)y);
    if (repeat == 0) {
      repeat = WPG_DecodeRow(in, row, rowLen, &fail);
      if (repeat == 0) {
        ok = FALSE;
        break;
      }
    }
    memcpy(CDB_Row(&img, y), row, rowLen);
    repeat--;
  }
  free(row);
  if (!ok)
    return CDB_Fail(&img, fail, type);
  *out = CDB_Finish(&img);
  return TRUE;
}

BOOL WPG_Load(LPCSTR file, HDIB *out)
{
  return CDB_LoadFile(file, FMT_TypeIndexWPG, WPG_LoadFromCursor, out);
}

/* An extent in 1/1200 inch, kept within its 16 bits */
static unsigned WPG_Extent(long pixels, int ppi)
{
  unsigned long long e = (unsigned long long)pixels * 1200 / (unsigned)ppi;
  return e > 0xFFFF ? 0xFFFF : (unsigned)e;
}

BOOL WPG_Save(LPCSTR file, HDIB hdib, WORD, WORD, WORD)
{
  int type = FMT_TypeIndexWPG;
  ZRKDIBVIEW v;
  /* the type offers 1, 4 and 8 bits, and the bitmap record holds 16-bit sizes */
  if (!CDB_ViewToSave(hdib, type, CDB_DEPTH(1) | CDB_DEPTH(4) | CDB_DEPTH(8), 0xFFFF, &v))
    return FALSE;
  int ppiX = 96, ppiY = 96;
  HDC dc = GetDC(NULL);
  if (dc) {
    int x = GetDeviceCaps(dc, LOGPIXELSX), y = GetDeviceCaps(dc, LOGPIXELSY);
    if (x > 0)
      ppiX = x;
    if (y > 0)
      ppiY = y;
    ReleaseDC(NULL, dc);
  }
  DWORD rowLen = WPG_RowBytes(v.bpp, v.width);
  BYTE *packets = (BYTE *)malloc((size_t)rowLen + rowLen / 127 + 2);
  if (!packets) {
    ZRK_DibEndView(&v);
    FMT_ReportError(IDS_FMT_E_NOMEMSAVE, type);
    return FALSE;
  }
  BOOL ok = FALSE;
  unsigned wExt = WPG_Extent(v.width, ppiX), hExt = WPG_Extent(v.height, ppiY);
  BYTE head[WPG_HEADER + 8];
  memset(head, 0, sizeof(head));
  memcpy(head, s_wpgId, 4);
  head[4] = WPG_HEADER;
  head[8] = 1;
  head[9] = 0x16;
  head[10] = 1;
  head[16] = WPG_REC_START;
  head[17] = 6;
  head[18] = 1;
  PutLE16(head + 20, wExt);
  PutLE16(head + 22, hExt);
  HANDLE h = CDB_StartOutput(file, head, sizeof(head));
  if (h != INVALID_HANDLE_VALUE) {
    /* the colour map: the image's own colours, black for the entries it lacks */
    unsigned count = 1u << v.bpp;
    BYTE map[4 + 4 + 256 * 3];
    map[0] = WPG_REC_COLORMAP;
    map[1] = 0xFF;
    PutLE16(map + 2, count * 3 + 4);
    PutLE16(map + 4, 0);
    PutLE16(map + 6, count);
    for (unsigned i = 0; i < count; i++) {
      RGBQUAD q = ZRK_DibColor(&v, i);
      map[8 + i * 3] = q.rgbRed;
      map[8 + i * 3 + 1] = q.rgbGreen;
      map[8 + i * 3 + 2] = q.rgbBlue;
    }
    DWORD mapLen = 8 + count * 3;
    BYTE bm[2 + 4 + 20];
    memset(bm, 0, sizeof(bm));
    bm[0] = WPG_REC_BITMAP2;
    bm[1] = 0xFF;
    PutLE16(bm + 10, hExt);           /* lower-left y */
    PutLE16(bm + 12, wExt);           /* upper-right x */
    PutLE16(bm + 16, (unsigned)v.width);
    PutLE16(bm + 18, (unsigned)v.height);
    PutLE16(bm + 20, (unsigned)v.bpp);
    PutLE16(bm + 22, (unsigned)ppiX);
    PutLE16(bm + 24, (unsigned)ppiY);
    unsigned long long lengthPos = sizeof(head) + mapLen + 2;
    ok = CDB_Write(h, map, mapLen) && CDB_Write(h, bm, sizeof(bm));
    unsigned long long recLen = 20;
    for (int y = 0; y < v.height && ok; y++) {
      DWORD n = WPG_WriteLiteralRow(ZRK_DibRowFromTop(&v, y), rowLen, packets);
      recLen += n;
      ok = recLen <= 0x7FFFFFFF && CDB_Write(h, packets, n);
    }
    static const BYTE end[2] = {WPG_REC_END, 0};
    BYTE len[4];
    PutLE16(len, (unsigned)(recLen >> 16) | 0x8000);
    PutLE16(len + 2, (unsigned)(recLen & 0xFFFF));
    ok = ok && CDB_Write(h, end, sizeof(end)) && CDB_SeekOutput(h, lengthPos) &&
         CDB_Write(h, len, sizeof(len));
    ok = CDB_EndOutput(h, file, ok, IDS_FMT_CANTWRITE);
  }
  free(packets);
  ZRK_DibEndView(&v);
  return ok;
}
