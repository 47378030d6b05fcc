/* Sun raster files. The reader chooses the image's depth and colours from the header, checks
   the colour map and the rows against the bytes present, and decodes the byte encoding as one
   stream across the rows. Red-first colour files have their red and blue put back in DIB
   order. */
#include "qvglobals.h"
#include "ras.h"
#include "codecdib.h"
#include "fmt.h"
#include "loadinfo.h"
#include "msg.h"
#include <stdlib.h>
#include <string.h>

#define RAS_TYPE_ENCODED 2
#define RAS_TYPE_RGB     3
#define RAS_MAP_RGB      1

static inline DWORD BE32(const BYTE *p)
{
  return ((DWORD)p[0] << 24) | ((DWORD)p[1] << 16) | ((DWORD)p[2] << 8) | p[3];
}
static inline void PutBE32(BYTE *p, DWORD v)
{
  p[0] = (BYTE)(v >> 24);
  p[1] = (BYTE)(v >> 16);
  p[2] = (BYTE)(v >> 8);
  p[3] = (BYTE)v;
}

DWORD RAS_RowBytes(int bits, long width)
{
  return (DWORD)((((unsigned long long)bits * (unsigned long)width + 15) / 8) & ~1ull);
}

namespace {
/* The byte-encoded stream: a run may go on into the next row */
struct RASSTREAM {
  FMTCURSOR *in;
  DWORD pending;     /* copies of `value` still owed */
  BYTE value;
};
}

/* Fills one row of the encoded stream. FALSE when the data ends first. */
static BOOL RAS_DecodeRow(RASSTREAM *s, BYTE *row, DWORD len)
{
  DWORD pos = 0;
  if (s->pending) {
    DWORD k = s->pending < len ? s->pending : len;
    memset(row, s->value, k);
    s->pending -= k;
    pos = k;
  }
  FMTCURSOR *in = s->in;
  while (pos < len) {
    if (in->pos >= in->size)
      return FALSE;
    BYTE b = in->data[in->pos++];
    if (b != 0x80) {
      row[pos++] = b;
      continue;
    }
    if (in->pos >= in->size)
      return FALSE;
    BYTE n = in->data[in->pos++];
    if (n == 0) {
      row[pos++] = 0x80;
      continue;
    }
    if (in->pos >= in->size)
      return FALSE;
    BYTE v = in->data[in->pos++];
    DWORD count = (DWORD)n + 1;
    DWORD k = count < len - pos ? count : len - pos;
    memset(row + pos, v, k);
    pos += k;
    s->pending = count - k;
    s->value = v;
  }
  return TRUE;
}

/* Fails a load: frees the buffer and the image, shows `id` (none when 0). */
static BOOL RAS_Fail(CDBIMAGE *img, BYTE *buf, WORD id)
{
  free(buf);
  if (img)
    CDB_Discard(img);
  if (id)
    FMT_ReportError(id, FMT_TypeIndexRAS);
  return FALSE;
}

BOOL RAS_LoadFromCursor(FMTCURSOR *in, HDIB *out)
{
  *out = NULL;
  BYTE hdr[RAS_HEADER];
  if (FMT_CurRead(in, hdr, sizeof(hdr)) < sizeof(hdr) || BE32(hdr) != RAS_MAGIC)
    return RAS_Fail(NULL, NULL, IDS_FMT_E_NOTLEGAL);
  int width = (int)(BE32(hdr + 4) & 0xFFFF);
  int height = (int)(BE32(hdr + 8) & 0xFFFF);
  DWORD depth = BE32(hdr + 12);
  DWORD rtype = BE32(hdr + 20);
  DWORD maptype = BE32(hdr + 24);
  DWORD maplen = BE32(hdr + 28);
  if (width == 0 || height == 0)
    return RAS_Fail(NULL, NULL, IDS_FMT_E_NOTLEGAL);
  /* 16- and 32-bit files and other depths have no rows this reader can place */
  if (depth != 1 && depth != 8 && depth != 24)
    return RAS_Fail(NULL, NULL, IDS_FMT_E_UNSUPPORTED);

  /* the image's depth and colours */
  int bits, colours;
  if (depth == 24) {
    bits = 24;
    colours = 0;
  } else if (maptype == RAS_MAP_RGB && maplen / 3 > 0) {
    DWORD n = maplen / 3;
    bits = n == 256 ? 8 : (int)depth;
    colours = n > 256 ? 257 : (int)n;   /* too many for any depth: refused just below */
  } else {
    bits = (int)depth;
    colours = 1 << depth;
  }
  if (bits != 24 && maptype != 0 && (unsigned long long)maplen > (3ull << bits))
    return RAS_Fail(NULL, NULL, IDS_FMT_E_BADCOLORMAP);
  if (bits != 24 && colours > (1 << bits))
    return RAS_Fail(NULL, NULL, IDS_FMT_E_BADCOLORMAP);
  if (bits == 24 && maplen > 0)
    MSG_Report(MSG_KIND_ERROR, IDS_RAS_IGNOREMAP24);

  /* the map and the rows must lie in the file */
  if (FMT_CurLeft(in) < maplen)
    return RAS_Fail(NULL, NULL, IDS_FMT_E_INCOMPLETE);
  const BYTE *map = in->data + in->pos;
  in->pos += maplen;
  DWORD rowLen = RAS_RowBytes((int)depth, width);
  unsigned long long need = (unsigned long long)rowLen * height;
  unsigned long long left = FMT_CurLeft(in);
  BOOL encoded = rtype == RAS_TYPE_ENCODED;
  /* three encoded bytes make at most 256 */
  if ((!encoded && need > left) || (encoded && need > left * 86 + 2))
    return RAS_Fail(NULL, NULL, IDS_FMT_E_INCOMPLETE);

  DIS_SetProgressRange(0, (WORD)height);
  DIS_SetInfoInt(DIS_PLANES, 1);
  DIS_SetInfoInt(DIS_GRAY, depth == 1);
  DIS_SetInfoInt(DIS_COMPRESSED, encoded);
  DIS_SetInfoInt(DIS_BITSPERPIXEL, bits);
  DIS_SetInfoInt(DIS_TYPE, DIS_TYPE_RASTER);
  DIS_SetInfoInt(DIS_VERSION, 1);
  DIS_SetInfoText(DIS_CREATOR, IDS_RAS_CREATOR);

  CDBIMAGE img;
  if (!CDB_Create(&img, width, height, bits, colours))
    return RAS_Fail(NULL, NULL, IDS_FMT_E_NOMEMIMAGE);
  DWORD planeLen = maplen / 3;
  if (bits != 24 && maptype != 0 && planeLen > 0) {
    for (int i = 0; i < colours && (DWORD)i < planeLen; i++) {
      img.table[i].rgbRed = map[i];
      img.table[i].rgbGreen = map[planeLen + i];
      img.table[i].rgbBlue = map[2 * planeLen + i];
    }
  } else if (bits == 1) {
    img.table[0].rgbRed = img.table[0].rgbGreen = img.table[0].rgbBlue = 0xFF;
  } else if (bits == 8) {
    /* an 8-bit file without a map is grey */
    for (int i = 0; i < colours; i++)
      img.table[i].rgbRed = img.table[i].rgbGreen = img.table[i].rgbBlue = (BYTE)i;
  }

  BYTE *buf = (BYTE *)calloc(rowLen ? rowLen : 1, 1);
  if (!buf)
    return RAS_Fail(&img, NULL, IDS_FMT_E_NOMEMIMAGE);
  RASSTREAM stream = {in, 0, 0};
  for (int row = 0; row < height; row++) {
    if (!ZRK_EVT_Background())
      return RAS_Fail(&img, buf, 0);
    if (row % 16 == 1 || row == height - 1)
      DIS_SetProgress((WORD)(row + 1));
    if (encoded) {
      if (!RAS_DecodeRow(&stream, buf, rowLen))
        return RAS_Fail(&img, buf, IDS_FMT_E_INCOMPLETE);
    } else if (FMT_CurRead(in, buf, rowLen) < rowLen) {
      return RAS_Fail(&img, buf, IDS_FMT_E_INCOMPLETE);
    }
    BYTE *dst = CDB_Row(&img, row);
    if (depth == 24) {
      memcpy(dst, buf, (size_t)width * 3);
      if (rtype == RAS_TYPE_RGB) {
        for (int x = 0; x < width; x++) {
          BYTE t = dst[x * 3];
          dst[x * 3] = dst[x * 3 + 2];
          dst[x * 3 + 2] = t;
        }
      }
    } else if (depth == 1 && bits == 8) {
      /* two-colour rows on a 256-colour map: one index per pixel */
      for (int x = 0; x < width; x++)
        dst[x] = (buf[x >> 3] >> (7 - (x & 7))) & 1;
    } else {
      memcpy(dst, buf, rowLen);
    }
  }
  free(buf);

  /* run bytes left over after the last row: the user decides */
  if (stream.pending && !FMT_AskContinue(IDS_FMT_CONTINUE_LOAD))
    return RAS_Fail(&img, NULL, 0);
  *out = CDB_Finish(&img);
  return TRUE;
}

BOOL RAS_Load(LPCSTR file, HDIB *out)
{
  return CDB_LoadFile(file, FMT_TypeIndexRAS, RAS_LoadFromCursor, out);
}

BOOL RAS_Save(LPCSTR file, HDIB hdib, WORD, WORD, WORD)
{
  int type = FMT_TypeIndexRAS;
  ZRKDIBVIEW v;
  /* the type offers 1, 8 and 24 bits */
  if (!CDB_ViewToSave(hdib, type, CDB_DEPTH(1) | CDB_DEPTH(8) | CDB_DEPTH(24), 0, &v))
    return FALSE;
  DWORD rowLen = RAS_RowBytes(v.bpp, v.width);
  unsigned long long dataLen = (unsigned long long)rowLen * v.height;
  /* the header holds 32-bit sizes */
  if (dataLen > 0xFFFFFFFFull) {
    ZRK_DibEndView(&v);
    FMT_ReportError(IDS_FMT_E_UNSUPPORTED, type);
    return FALSE;
  }
  /* every colour of the image's table; a table left to the default size is written whole */
  int colours = v.bpp == 24 ? 0 : v.ncolors;
  BYTE *row = (BYTE *)calloc(rowLen, 1);
  if (!row) {
    ZRK_DibEndView(&v);
    FMT_ReportError(IDS_FMT_E_NOMEMSAVE, type);
    return FALSE;
  }
  BOOL ok = FALSE;
  BYTE head[RAS_HEADER];
  PutBE32(head, RAS_MAGIC);
  PutBE32(head + 4, (DWORD)v.width);
  PutBE32(head + 8, (DWORD)v.height);
  PutBE32(head + 12, (DWORD)v.bpp);
  PutBE32(head + 16, (DWORD)dataLen);
  PutBE32(head + 20, 1);
  PutBE32(head + 24, colours ? RAS_MAP_RGB : 0);
  PutBE32(head + 28, (DWORD)colours * 3);
  HANDLE h = CDB_StartOutput(file, head, sizeof(head));
  if (h != INVALID_HANDLE_VALUE) {
    BYTE map[768];
    for (int i = 0; i < colours; i++) {
      map[i] = v.colors[i].rgbRed;
      map[colours + i] = v.colors[i].rgbGreen;
      map[2 * colours + i] = v.colors[i].rgbBlue;
    }
    ok = CDB_Write(h, map, (DWORD)colours * 3);
    for (int y = 0; y < v.height && ok; y++) {
      const BYTE *src = ZRK_DibRowFromTop(&v, y);
      if (v.bpp == 24)
        memcpy(row, src, (size_t)v.width * 3);   /* the pad byte stays 0 */
      else
        memcpy(row, src, rowLen);
      ok = CDB_Write(h, row, rowLen);
    }
    ok = CDB_EndOutput(h, file, ok, IDS_FMT_CANTWRITE);
  }
  free(row);
  ZRK_DibEndView(&v);
  return ok;
}
