/* IFF interleaved bitmaps. The reader takes the file through the buffered file (or bytes
   already in memory) with a position that never passes the end of the data: every chunk
   must lie inside the data, the header fields are checked, and the body is checked to hold
   at least the bytes the picture needs before the image is allocated. Rows go from planar
   to chunky a whole row at a time. The writer stores 24-bit images as uncompressed 24-plane
   files and removes what it wrote when a write fails. */
#include "qvglobals.h"
#include "iff.h"
#include "fmt.h"
#include "codecdib.h"
#include "loadinfo.h"
#include "buffile.h"
#include "msg.h"
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#define IFF_BUFFER     16384
#define IFF_MAX_COLOURS 256

/* Viewport mode bits of the CAMG chunk */
#define IFF_MODE_HAM 0x800
#define IFF_MODE_EHB 0x80

/* ---------------------------------------------------------------- planar rows */

/* s_spread[b]: eight bytes, byte k holding bit 7 - k of b (the pixels of one plane byte,
   leftmost first, as 0 or 1). */
static uint64_t s_spread[256];
static BOOL s_spreadReady;

static void InitSpread(void)
{
  if (s_spreadReady)
    return;
  for (int b = 0; b < 256; b++) {
    uint64_t v = 0;
    for (int k = 0; k < 8; k++)
      v |= (uint64_t)((b >> (7 - k)) & 1) << (8 * k);
    s_spread[b] = v;
  }
  s_spreadReady = TRUE;
}

/* Eight chunky bytes of one plane-byte column: bit p from plane first + p */
static inline uint64_t Column(const BYTE *const *planes, int first, int count, size_t i)
{
  uint64_t acc = 0;
  for (int p = 0; p < count; p++)
    acc |= s_spread[planes[first + p][i]] << p;
  return acc;
}

void IFF_PlanesToChunky(const BYTE *const *planes, int count, size_t rowBytes, BYTE *chunky)
{
  InitSpread();
  for (size_t i = 0; i < rowBytes; i++) {
    uint64_t acc = Column(planes, 0, count, i);
    memcpy(chunky + 8 * i, &acc, 8);   /* byte k of acc is pixel 8i + k (little-endian) */
  }
}

void IFF_PlanesToBgr(const BYTE *const *planes, int width, BYTE *bgr)
{
  InitSpread();
  size_t columns = ((size_t)width + 7) / 8;
  for (size_t i = 0; i < columns; i++) {
    uint64_t r = Column(planes, 0, 8, i), g = Column(planes, 8, 8, i), b = Column(planes, 16, 8, i);
    int n = width - (int)(8 * i) < 8 ? width - (int)(8 * i) : 8;
    BYTE *o = bgr + 24 * i;
    for (int k = 0; k < n; k++, o += 3) {
      o[0] = (BYTE)(b >> (8 * k));
      o[1] = (BYTE)(g >> (8 * k));
      o[2] = (BYTE)(r >> (8 * k));
    }
  }
}

void IFF_ExpandHam(const BYTE *chunky, int width, int planes, const DWORD *map, int mapCount,
                   BYTE *bgr)
{
  int control = planes - 2, shift = 10 - planes;
  unsigned mask = (1u << control) - 1;
  BOOL useMap = mapCount > (int)mask;
  unsigned r = 0, g = 0, b = 0;
  for (int x = 0; x < width; x++, bgr += 3) {
    unsigned v = chunky[x], low = v & mask;
    switch ((v >> control) & 3) {
    case 0:
      if (useMap) {
        r = (map[low] >> 16) & 0xFF;
        g = (map[low] >> 8) & 0xFF;
        b = map[low] & 0xFF;
      } else {
        r = g = b = low;
      }
      break;
    case 1:
      b = low;
      break;
    case 2:
      r = low;
      break;
    default:
      g = low;
      break;
    }
    bgr[0] = (BYTE)(b << shift);
    bgr[1] = (BYTE)(g << shift);
    bgr[2] = (BYTE)(r << shift);
  }
}

void IFF_BgrToPlanes(const BYTE *bgr, int width, size_t rowBytes, BYTE *planes)
{
  const uint64_t lows = 0x0101010101010101ull;
  /* multiplying the bits at 8k by this gathers them at bit 63 - k: pixel 0 lands in bit 7 */
  const uint64_t gather = 0x8040201008040201ull;
  size_t columns = ((size_t)width + 7) / 8;
  for (size_t i = 0; i < rowBytes; i++) {
    uint64_t r = 0, g = 0, b = 0;
    if (i < columns) {
      int n = width - (int)(8 * i) < 8 ? width - (int)(8 * i) : 8;
      const BYTE *p = bgr + 24 * i;
      for (int k = 0; k < n; k++, p += 3) {
        b |= (uint64_t)p[0] << (8 * k);
        g |= (uint64_t)p[1] << (8 * k);
        r |= (uint64_t)p[2] << (8 * k);
      }
    }
    for (int bit = 0; bit < 8; bit++) {
      planes[(size_t)bit * rowBytes + i] = (BYTE)((((r >> bit) & lows) * gather) >> 56);
      planes[(size_t)(8 + bit) * rowBytes + i] = (BYTE)((((g >> bit) & lows) * gather) >> 56);
      planes[(size_t)(16 + bit) * rowBytes + i] = (BYTE)((((b >> bit) & lows) * gather) >> 56);
    }
  }
}

/* ---------------------------------------------------------------- input */

/* Where the reader's bytes come from: a file's bytes in memory, or the buffered file. The
   position never passes `size`, whatever the file's fields say. */
struct IFFIN {
  const BYTE *data;   /* the bytes in memory, or NULL for the buffered file */
  HANDLE h;
  unsigned long long pos, size;
};

/* n bytes, or FALSE (nothing taken) when they are not all there */
static BOOL InRead(IFFIN *in, void *dst, size_t n)
{
  if (n > in->size - in->pos)
    return FALSE;
  if (in->data)
    memcpy(dst, in->data + in->pos, n);
  else if (n > 0 && BUF_ReadBlock(in->h, dst, (DWORD)n) != n)
    return FALSE;
  in->pos += n;
  return TRUE;
}

/* The next byte, or -1 at the end */
static inline int InByte(IFFIN *in)
{
  if (in->pos >= in->size)
    return -1;
  int b = in->data ? in->data[in->pos] : BUF_ReadByte(in->h);
  if (b >= 0)
    in->pos++;
  return b;
}

/* The next byte without taking it, or -1 at the end */
static int InPeek(IFFIN *in)
{
  if (in->pos >= in->size)
    return -1;
  if (in->data)
    return in->data[in->pos];
  int b = BUF_ReadByte(in->h);
  if (b >= 0) {
    /* the byte just taken is still in the buffer: give it back */
    BUF_State.cursor--;
    BUF_State.count++;
  }
  return b;
}

/* Moves to a position inside the data; forward moves within the buffer stay in it */
static BOOL InSeek(IFFIN *in, unsigned long long pos)
{
  if (pos > in->size)
    return FALSE;
  if (!in->data && pos != in->pos) {
    if (pos > in->pos && pos - in->pos <= BUF_State.count) {
      DWORD step = (DWORD)(pos - in->pos);
      BUF_State.cursor += step;
      BUF_State.count -= step;
    } else if (BUF_Seek(in->h, (LONG)pos, FILE_BEGIN) != (LONG)pos) {
      return FALSE;
    }
  }
  in->pos = pos;
  return TRUE;
}

/* ByteRun1 into one plane row, never reading at or past `end` */
static int Unpack(IFFIN *in, unsigned long long end, BYTE *dst, size_t rowBytes)
{
  size_t got = 0;
  while (got < rowBytes) {
    if (in->pos >= end)
      return IFF_UNPACK_SHORT;
    int n = InByte(in);
    if (n < 0)
      return IFF_UNPACK_SHORT;
    if (n < 128) {
      size_t len = (size_t)n + 1;
      if (len > rowBytes - got)
        return IFF_UNPACK_OVERRUN;
      if (len > end - in->pos || !InRead(in, dst + got, len))
        return IFF_UNPACK_SHORT;
      got += len;
    } else if (n > 128) {
      size_t len = 257 - (size_t)n;
      if (len > rowBytes - got)
        return IFF_UNPACK_OVERRUN;
      int b = in->pos < end ? InByte(in) : -1;
      if (b < 0)
        return IFF_UNPACK_SHORT;
      memset(dst + got, b, len);
      got += len;
    }
    /* 128 does nothing */
  }
  return IFF_UNPACK_OK;
}

int IFF_UnpackRow(FMTCURSOR *c, BYTE *dst, size_t rowBytes)
{
  IFFIN in = {c->data, NULL, c->pos, c->size};
  int r = Unpack(&in, c->size, dst, rowBytes);
  c->pos = (size_t)in.pos;
  return r;
}

/* ---------------------------------------------------------------- reader */

static BOOL Fail(WORD id)
{
  if (id >= IDS_FMT_E_CANTWRITE && id <= IDS_FMT_E_NOTRASTER)
    FMT_ReportError(id, FMT_TypeIndexIFF);
  else
    MSG_Report(MSG_KIND_ERROR, id);
  return FALSE;
}

static inline DWORD BE32(const BYTE *p)
{
  return ((DWORD)p[0] << 24) | ((DWORD)p[1] << 16) | ((DWORD)p[2] << 8) | p[3];
}
static inline unsigned BE16(const BYTE *p) { return ((unsigned)p[0] << 8) | p[1]; }

/* What the chunks before the body tell */
struct IFFINFO {
  unsigned width, height, planes, masking, compression;
  DWORD mode;
  DWORD map[IFF_MAX_COLOURS];       /* 0x00RRGGBB */
  int mapCount;
  BOOL haveBody, abit;              /* a BODY or an ABIT chunk was seen */
  unsigned long long bodyPos, bodySize;
};

/* Walks the chunks of the form up to the first BODY or ABIT (the chunks after it are not
   looked at); 0 or the message of the failure. */
static WORD ReadChunks(IFFIN *in, IFFINFO *f)
{
  BYTE head[12];
  if (!InRead(in, head, 4) || memcmp(head, "FORM", 4) != 0)
    return IDS_FMT_E_UNKNOWNFORMAT;
  if (!InRead(in, head + 4, 8))
    return IDS_FMT_E_INCOMPLETE;
  if (memcmp(head + 8, "ACBM", 4) == 0)
    return IDS_IFF_ACBM;
  if (memcmp(head + 8, "ILBM", 4) != 0)
    return IDS_FMT_E_UNKNOWNSUBFMT;
  /* the form ends where its size says, or where the data end when they end first */
  unsigned long long end = 8ull + BE32(head + 4);
  if (end > in->size)
    end = in->size;
  while (in->pos < end && end - in->pos >= 8) {
    BYTE chunk[8];
    if (!InRead(in, chunk, 8))
      return IDS_FMT_E_INCOMPLETE;
    unsigned long long size = BE32(chunk + 4), data = in->pos;
    if (size > in->size - data)
      return IDS_FMT_E_INCOMPLETE;   /* a chunk that runs past the end of the file */
    BYTE p[IFF_MAX_COLOURS * 3];
    if (memcmp(chunk, "BMHD", 4) == 0) {
      if (size < 20)
        return IDS_FMT_E_BADHEADER;
      if (!InRead(in, p, 20))
        return IDS_FMT_E_INCOMPLETE;
      f->width = BE16(p);
      f->height = BE16(p + 2);
      f->planes = p[8];
      f->masking = p[9];
      f->compression = p[10];
    } else if (memcmp(chunk, "CAMG", 4) == 0) {
      if (size < 4)
        return IDS_FMT_E_BADHEADER;
      if (!InRead(in, p, 4))
        return IDS_FMT_E_INCOMPLETE;
      f->mode = BE32(p);
    } else if (memcmp(chunk, "CMAP", 4) == 0) {
      unsigned long long count = size / 3;
      if (count > IFF_MAX_COLOURS)
        return IDS_FMT_E_BADCOLORMAP;
      if (!InRead(in, p, (size_t)count * 3))
        return IDS_FMT_E_INCOMPLETE;
      f->mapCount = (int)count;
      for (int i = 0; i < f->mapCount; i++)
        f->map[i] = ((DWORD)p[3 * i] << 16) | ((DWORD)p[3 * i + 1] << 8) | p[3 * i + 2];
    } else if (memcmp(chunk, "BODY", 4) == 0 || memcmp(chunk, "ABIT", 4) == 0) {
      f->haveBody = TRUE;
      f->abit = chunk[0] == 'A';
      f->bodyPos = data;
      f->bodySize = size;
      return 0;
    }
    /* the rest of the chunk, whatever its id, is passed over */
    if (!InSeek(in, data + size))
      return IDS_FMT_E_INCOMPLETE;
    /* a chunk of odd size is followed by a zero pad byte; a chunk id never starts with 0, so
       a file written without the pad still walks right */
    if ((size & 1) && InPeek(in) == 0)
      InSeek(in, in->pos + 1);
  }
  return 0;
}

/* Checks the header against what the reader can build and the body against the bytes the
   picture needs; 0 or the message. */
static WORD CheckPicture(const IFFINFO *f)
{
  if (f->width == 0)
    return IDS_FMT_E_INCOMPLETE;
  if (!f->haveBody)
    return IDS_IFF_NOIMAGE;
  if (f->height == 0 || f->planes == 0)
    return IDS_FMT_E_BADHEADER;
  if (f->planes > 8 && f->planes != 24)
    return IDS_FMT_E_UNSUPPORTED;
  if ((f->mode & IFF_MODE_HAM) && (f->planes < 3 || f->planes > 8))
    return IDS_FMT_E_UNSUPPORTED;
  if (!f->abit && f->compression > 1)
    return IDS_FMT_E_UNKNOWNCOMPR;
  unsigned long long R = IFF_PlaneRowBytes(f->width);
  unsigned long long rows = (unsigned long long)f->height *
                            (f->planes + (!f->abit && f->masking == 1 ? 1 : 0));
  /* coded plane rows take at least two bytes for every 128 bytes they give */
  unsigned long long need = !f->abit && f->compression == 1 ? rows * 2 * ((R + 127) / 128)
                                                             : rows * R;
  if (need > f->bodySize)
    return IDS_FMT_E_INCOMPLETE;
  return 0;
}

/* The colour map as the picture uses it: cut to the hold-and-modify depth, or doubled with
   the half-bright colours (never past 256 entries). */
static void AdjustMap(IFFINFO *f)
{
  if (f->mode & IFF_MODE_HAM) {
    int shift = 10 - (int)f->planes;
    for (int i = 0; i < f->mapCount; i++) {
      DWORD c = f->map[i];
      f->map[i] = ((((c >> 16) & 0xFF) >> shift) << 16) | ((((c >> 8) & 0xFF) >> shift) << 8) |
                  ((c & 0xFF) >> shift);
    }
  }
  if ((f->mode & IFF_MODE_EHB) && f->mapCount > 0) {
    int count = f->mapCount;
    int total = 2 * count > IFF_MAX_COLOURS ? IFF_MAX_COLOURS : 2 * count;
    for (int i = count; i < total; i++)
      f->map[i] = (f->map[i - count] >> 1) & 0x7F7F7F;
    f->mapCount = total;
  }
}

static BOOL ReadIff(IFFIN *in, HDIB *out)
{
  *out = NULL;
  IFFINFO *f = (IFFINFO *)calloc(1, sizeof(IFFINFO));
  if (!f)
    return Fail(IDS_FMT_E_NOMEMIMAGE);
  WORD failure = ReadChunks(in, f);
  if (!failure)
    failure = CheckPicture(f);
  if (failure) {
    free(f);
    return Fail(failure);
  }
  AdjustMap(f);
  BOOL ham = (f->mode & IFF_MODE_HAM) != 0;
  /* 24 planes are true colour whatever map the file carries */
  int depth = f->mapCount > 0 && !ham && f->planes <= 8 ? 8 : 24;
  int colours = 0;
  if (depth == 8) {
    /* every value the planes can hold has its entry, black when the map is shorter */
    colours = 1 << f->planes;
    if (colours < f->mapCount)
      colours = f->mapCount;
  }
  size_t R = IFF_PlaneRowBytes(f->width);
  int rowPlanes = (int)f->planes + (!f->abit && f->masking == 1 ? 1 : 0);
  BOOL coded = !f->abit && f->compression == 1;
  int width = (int)f->width, height = (int)f->height;

  CDBIMAGE img;
  if (!CDB_Create(&img, width, height, depth, colours)) {
    free(f);
    return Fail(IDS_FMT_E_NOMEMIMAGE);
  }
  for (int i = 0; i < colours; i++) {
    DWORD c = i < f->mapCount ? f->map[i] : 0;
    img.table[i].rgbBlue = (BYTE)c;
    img.table[i].rgbGreen = (BYTE)(c >> 8);
    img.table[i].rgbRed = (BYTE)(c >> 16);
    img.table[i].rgbReserved = 0;
  }
  /* the plane rows of one picture row (a BODY), or every plane whole (an ABIT), and the
     chunky row */
  size_t planeBytes = f->abit ? (size_t)f->planes * height * R : (size_t)rowPlanes * R;
  BYTE *planeBuf = (BYTE *)malloc(planeBytes);
  BYTE *chunky = (BYTE *)malloc(R * 8);
  if (!planeBuf || !chunky) {
    free(planeBuf);
    free(chunky);
    CDB_Discard(&img);
    free(f);
    return Fail(IDS_FMT_E_NOMEMIMAGE);
  }

  DIS_SetInfoInt(DIS_PLANES, 1);
  DIS_SetInfoInt(DIS_GRAY, 0);
  DIS_SetInfoInt(DIS_COMPRESSED, 1);
  DIS_SetInfoInt(DIS_BITSPERPIXEL, depth);
  DIS_SetInfoInt(DIS_TYPE, DIS_TYPE_RASTER);
  DIS_SetInfoInt(DIS_VERSION, 1);
  DIS_SetInfoText(DIS_CREATOR, IDS_IFF_CREATOR);
  DIS_SetProgressRange(0, (WORD)height);

  unsigned long long bodyEnd = f->bodyPos + f->bodySize;
  WORD error = 0;
  if (!InSeek(in, f->bodyPos) || (f->abit && !InRead(in, planeBuf, planeBytes)))
    error = IDS_FMT_E_INCOMPLETE;
  BOOL truecolour = f->planes == 24;
  BOOL stopped = FALSE;
  const BYTE *plane[25];   /* the plane rows of the current row: 24 planes and a mask */
  for (int y = 0; y < height && !error; y++) {
    if (truecolour && !ZRK_EVT_Background()) {
      stopped = TRUE;
      break;
    }
    if (f->abit) {
      /* the planes lie one after the other, each a whole picture of plane rows */
      for (int p = 0; p < rowPlanes; p++)
        plane[p] = planeBuf + ((size_t)p * height + y) * R;
    } else {
      if (!coded) {
        if (!InRead(in, planeBuf, planeBytes))
          error = IDS_FMT_E_INCOMPLETE;
      } else {
        for (int p = 0; p < rowPlanes && !error; p++) {
          int r = Unpack(in, bodyEnd, planeBuf + (size_t)p * R, R);
          if (r != IFF_UNPACK_OK)
            error = r == IFF_UNPACK_SHORT ? IDS_FMT_E_INCOMPLETE
                    : truecolour ? IDS_FMT_E_FILEDAMAGED : IDS_FMT_E_DECOMPRESS;
        }
      }
      for (int p = 0; p < rowPlanes; p++)
        plane[p] = planeBuf + (size_t)p * R;
    }
    if (error)
      break;
    BYTE *row = CDB_Row(&img, y);
    if (truecolour) {
      IFF_PlanesToBgr(plane, width, row);
    } else {
      IFF_PlanesToChunky(plane, (int)f->planes, R, chunky);
      if (ham) {
        IFF_ExpandHam(chunky, width, (int)f->planes, f->map, f->mapCount, row);
      } else if (depth == 8) {
        memcpy(row, chunky, (size_t)width);
      } else {
        for (int x = 0; x < width; x++, row += 3)
          row[0] = row[1] = row[2] = chunky[x];
      }
    }
    if (y % 16 == 1 || y == height - 1)
      DIS_SetProgress((WORD)y);
  }
  free(planeBuf);
  free(chunky);
  free(f);
  if (error || stopped) {
    CDB_Discard(&img);
    return error ? Fail(error) : FALSE;
  }
  *out = CDB_Finish(&img);
  return TRUE;
}

BOOL IFF_LoadFromCursor(FMTCURSOR *cur, HDIB *out)
{
  IFFIN in = {cur->data + cur->pos, NULL, 0, FMT_CurLeft(cur)};
  return ReadIff(&in, out);
}

BOOL IFF_Load(LPCSTR file, HDIB *out)
{
  *out = NULL;
  HANDLE h = BUF_Open(file, BUF_MODE_READ, IFF_BUFFER);
  if (h == NULL || h == INVALID_HANDLE_VALUE)
    return FALSE;
  LARGE_INTEGER len;
  if (!GetFileSizeEx(h, &len) || len.QuadPart < 0)
    len.QuadPart = 0;
  /* positions stay within what the buffered file can seek to */
  unsigned long long size = (unsigned long long)len.QuadPart;
  IFFIN in = {NULL, h, 0, size > 0x7FFFFFFFull ? 0x7FFFFFFFull : size};
  BOOL ok = ReadIff(&in, out);
  BUF_Close(h);
  return ok;
}

/* ---------------------------------------------------------------- writer */

static void PutBE32(BYTE *p, DWORD v)
{
  p[0] = (BYTE)(v >> 24);
  p[1] = (BYTE)(v >> 16);
  p[2] = (BYTE)(v >> 8);
  p[3] = (BYTE)v;
}

static void PutBE16(BYTE *p, unsigned v)
{
  p[0] = (BYTE)(v >> 8);
  p[1] = (BYTE)v;
}

#define IFF_HEADER_BYTES 60

BOOL IFF_Save(LPCSTR file, HDIB hdib, WORD, WORD, WORD)
{
  ZRKDIBVIEW v;
  if (!CDB_ViewToSave(hdib, FMT_TypeIndexIFF, CDB_DEPTH(24), 0xFFFF, &v))
    return FALSE;
  size_t R = IFF_PlaneRowBytes((unsigned)v.width);
  unsigned long long body = 24ull * (unsigned long long)v.height * R;
  if (52 + body > 0xFFFFFFFFull) {
    /* the form's 32-bit size cannot hold it: nothing is created */
    ZRK_DibEndView(&v);
    FMT_ReportError(IDS_FMT_E_UNSUPPORTED, FMT_TypeIndexIFF);
    return FALSE;
  }
  HANDLE h = CDB_CreateBufOutput(file);   /* the buffered file, 16384 bytes */
  if (h == INVALID_HANDLE_VALUE) {
    ZRK_DibEndView(&v);
    return FALSE;
  }
  BYTE head[IFF_HEADER_BYTES];
  memset(head, 0, sizeof(head));
  memcpy(head, "FORM", 4);
  PutBE32(head + 4, (DWORD)(52 + body));
  memcpy(head + 8, "ILBM", 4);
  memcpy(head + 12, "BMHD", 4);
  PutBE32(head + 16, 20);
  PutBE16(head + 20, (unsigned)v.width);
  PutBE16(head + 22, (unsigned)v.height);
  head[28] = 24;   /* planes; no mask, no compression */
  head[34] = 1;    /* aspect 1:1 */
  head[35] = 1;
  PutBE16(head + 36, 1);   /* page width and height */
  PutBE16(head + 38, 1);
  memcpy(head + 40, "CAMG", 4);
  PutBE32(head + 44, 4);
  memcpy(head + 52, "BODY", 4);
  PutBE32(head + 56, (DWORD)body);
  BOOL ok = BUF_WriteBlock(h, head, sizeof(head)) == sizeof(head);

  /* one picture row: its 24 plane rows, written as one block */
  BYTE *planes = (BYTE *)malloc(24 * R);
  if (!planes) {
    CDB_EndBufOutput(h, file, FALSE, 0);
    ZRK_DibEndView(&v);
    FMT_ReportError(IDS_FMT_E_NOMEMIMAGE, FMT_TypeIndexIFF);
    return FALSE;
  }
  for (int y = 0; ok && y < v.height; y++) {
    IFF_BgrToPlanes(ZRK_DibRowFromTop(&v, y), v.width, R, planes);
    ok = BUF_WriteBlock(h, planes, (DWORD)(24 * R)) == 24 * R;
  }
  free(planes);
  ZRK_DibEndView(&v);
  return CDB_EndBufOutput(h, file, ok, IDS_FMT_CANTWRITE);
}
