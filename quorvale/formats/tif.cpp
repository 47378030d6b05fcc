/* TIFF files through the TIFF library. The library reads and writes the file through our own
   I/O procedures (a file handle or bytes in memory), so that reads come in 2 KB pieces with
   the background pump between them and writes go through the writers' one write path. Every
   failure the library reports is shown as one of the program's own messages, once per file;
   its warnings are not shown. */
#include "qvglobals.h"
#include "tif.h"
#include "fmt.h"
#include "loadinfo.h"
#include "qvsettings.h"
#include "codecdib.h"
#include "msg.h"
#include <tiffio.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define TIF_PIECE         2048     /* reads between two calls of the background pump */
#define TIF_STRIP_BYTES   14336    /* what one written strip holds at most */
#define TIF_WRITE_GATHER  (1u << 20) /* written bytes gathered before they go to the file */
#define TIF_MAX_IFD_ENTRIES 4096   /* the directory search for the grey response reads no more */

/* The state of one load or save, handed to the library as its client data */
struct TIFIO {
  HANDLE h;                    /* the file, or INVALID_HANDLE_VALUE for bytes in memory */
  const BYTE *data;
  unsigned long long size;
  unsigned long long pos;      /* position in memory */
  int phase;                   /* TIF_PHASE_* */
  DWORD compression;
  BOOL shortWrite;             /* a write came up short */
  BOOL stopped;                /* the background pump said stop */
  BOOL reported;               /* a library failure has been shown */
  char warnModule[64];         /* the library's last warning, kept for a read that then fails */
  char warning[192];
  /* A save gathers the library's writes (a strip of a wide picture is one row, and each
     write of its own is a call into the system) and hands them to the file in large pieces.
     The buffer holds the bytes just before `wpos`; the file pointer stands at their start. */
  BYTE *wbuf;                  /* NULL: every write goes to the file at once */
  DWORD wlen;
  unsigned long long wpos;     /* the position the library sees */
  unsigned long long wend;     /* the file's size as the library sees it */
};

/* The load or save in progress: library reports about any other handle are not ours */
static TIFIO *s_active;

/* ---- the library's I/O ---- */

/* The gathered writes go to the file; FALSE (shortWrite set) when they did not all fit */
static BOOL FlushWrites(TIFIO *io)
{
  if (!io->wbuf || !io->wlen)
    return TRUE;
  DWORD n = FMT_WriteBytes(io->h, io->wbuf, io->wlen);
  BOOL ok = n == io->wlen;
  io->wlen = 0;
  if (!ok)
    io->shortWrite = TRUE;
  return ok;
}

static tmsize_t ReadProc(thandle_t fd, void *buf, tmsize_t size)
{
  TIFIO *io = (TIFIO *)fd;
  BYTE *p = (BYTE *)buf;
  tmsize_t done = 0;
  if (io->wbuf && !FlushWrites(io))
    return 0;
  while (done < size) {
    if (done > 0 && !ZRK_EVT_Background()) {
      io->stopped = TRUE;
      break;
    }
    DWORD piece = (DWORD)(size - done > TIF_PIECE ? TIF_PIECE : size - done);
    DWORD got = 0;
    if (io->h != INVALID_HANDLE_VALUE) {
      if (!ReadFile(io->h, p + done, piece, &got, NULL))
        got = 0;
    } else if (io->pos < io->size) {
      unsigned long long left = io->size - io->pos;
      got = left < piece ? (DWORD)left : piece;
      memcpy(p + done, io->data + io->pos, got);
      io->pos += got;
    }
    done += got;
    if (got < piece)
      break;
  }
  if (io->wbuf)
    io->wpos += (unsigned long long)done;
  return done;
}

static tmsize_t WriteProc(thandle_t fd, void *buf, tmsize_t size)
{
  TIFIO *io = (TIFIO *)fd;
  if (io->h == INVALID_HANDLE_VALUE)
    return 0;
  const BYTE *p = (const BYTE *)buf;
  if (io->wbuf && size >= 0) {
    if (io->wlen + (unsigned long long)size > TIF_WRITE_GATHER && !FlushWrites(io))
      return 0;
    if ((unsigned long long)size < TIF_WRITE_GATHER) {
      memcpy(io->wbuf + io->wlen, p, (size_t)size);
      io->wlen += (DWORD)size;
      io->wpos += (unsigned long long)size;
      if (io->wpos > io->wend)
        io->wend = io->wpos;
      return size;
    }
  }
  tmsize_t done = 0;
  while (done < size) {
    DWORD piece = (DWORD)(size - done > 0x40000000 ? 0x40000000 : size - done);
    DWORD n = FMT_WriteBytes(io->h, p + done, piece);
    done += n;
    if (n < piece) {
      io->shortWrite = TRUE;
      break;
    }
  }
  if (io->wbuf) {
    io->wpos += (unsigned long long)done;
    if (io->wpos > io->wend)
      io->wend = io->wpos;
  }
  return done;
}

static toff_t SeekProc(thandle_t fd, toff_t off, int whence)
{
  TIFIO *io = (TIFIO *)fd;
  if (io->wbuf) {
    /* the library asks for the end before every strip: where that is where the writes
       stand, nothing goes to the file yet */
    unsigned long long base = whence == SEEK_CUR ? io->wpos : (whence == SEEK_END ? io->wend : 0);
    long long to = (long long)base + (long long)off;
    if (to < 0)
      return (toff_t)-1;
    if ((unsigned long long)to == io->wpos)
      return (toff_t)io->wpos;
    LARGE_INTEGER at;
    at.QuadPart = to;
    if (!FlushWrites(io) || !SetFilePointerEx(io->h, at, NULL, FILE_BEGIN))
      return (toff_t)-1;
    io->wpos = (unsigned long long)to;
    return (toff_t)io->wpos;
  }
  if (io->h != INVALID_HANDLE_VALUE) {
    LARGE_INTEGER to, now;
    to.QuadPart = (LONGLONG)off;
    DWORD method = whence == SEEK_CUR ? FILE_CURRENT : (whence == SEEK_END ? FILE_END : FILE_BEGIN);
    if (!SetFilePointerEx(io->h, to, &now, method))
      return (toff_t)-1;
    return (toff_t)now.QuadPart;
  }
  unsigned long long base = whence == SEEK_CUR ? io->pos : (whence == SEEK_END ? io->size : 0);
  long long to = (long long)base + (long long)off;
  if (to < 0)
    return (toff_t)-1;
  io->pos = (unsigned long long)to;
  return (toff_t)io->pos;
}

static int CloseProc(thandle_t fd)
{
  /* the handle belongs to the caller, who closes it; what is gathered goes out */
  return FlushWrites((TIFIO *)fd) ? 0 : -1;
}

static toff_t SizeProc(thandle_t fd)
{
  TIFIO *io = (TIFIO *)fd;
  if (io->wbuf)
    return (toff_t)io->wend;
  if (io->h != INVALID_HANDLE_VALUE) {
    LARGE_INTEGER len;
    return GetFileSizeEx(io->h, &len) ? (toff_t)len.QuadPart : 0;
  }
  return io->size;
}

static int MapProc(thandle_t, void **, toff_t *)
{
  return 0;
}

static void UnmapProc(thandle_t, void *, toff_t)
{
}

/* ---- messages ---- */

void TIF_ErrorHandler(int area, WORD id)
{
  (void)area;
  MSG_Report(MSG_KIND_ERROR, id);
}

static BOOL Has(const char *s, const char *what)
{
  return strstr(s, what) != NULL;
}

WORD TIF_MessageFor(const char *module, const char *text, int phase, DWORD compression,
                    BOOL shortWrite)
{
  char s[600];
  snprintf(s, sizeof(s), "%s: %s", module ? module : "", text ? text : "");
  for (char *p = s; *p; p++)
    if (*p >= 'A' && *p <= 'Z')
      *p = (char)(*p - 'A' + 'a');
  BOOL memory = Has(s, "memory") || Has(s, "alloc");
  if (phase == TIF_PHASE_WRITE) {
    if (shortWrite)
      return IDS_TIF_WRITESPACE;
    if (Has(s, "bits/sample"))
      return IDS_TIF_FAXBITS;
    if (memory)
      return IDS_TIF_WRITENOMEMORY;
    if (Has(s, "header"))
      return IDS_TIF_WRITEHEADER;
    if (Has(s, "directory"))
      return IDS_TIF_WRITEDIR;
    if (Has(s, "not implemented") || Has(s, "not configured") || Has(s, "compression"))
      return IDS_TIF_UNKNOWNCOMPR;
    return IDS_TIF_WRITEUNKNOWN;
  }
  if (Has(s, "not implemented") || Has(s, "not configured"))
    return IDS_TIF_UNKNOWNCOMPR;
  if (phase == TIF_PHASE_OPEN) {
    if (Has(s, "cannot read tiff header"))
      return IDS_TIF_CANTREADHEADER;
    if (Has(s, "bad magic"))
      return IDS_TIF_BADMAGIC;
    if (Has(s, "version"))
      return IDS_TIF_BADVERSION;
    if (Has(s, "directory count"))
      return IDS_TIF_DIRCOUNT;
    if (Has(s, "missing required"))
      return IDS_TIF_MISSINGFIELD;
    if (Has(s, "incorrect count"))
      return IDS_TIF_BADCOUNT;
    if (Has(s, "data type"))
      return IDS_TIF_BADTAGTYPE;
    if (Has(s, "directory") || Has(s, "tag") || Has(s, "field") || Has(s, "sanity"))
      return memory ? IDS_TIF_DIRMEMORY : IDS_TIF_DIRREAD;
    if (memory)
      return IDS_TIF_OPENMEMORY;
    return IDS_TIF_UNKNOWNINTERNAL;
  }
  BOOL fax = compression == COMPRESSION_CCITTRLE || compression == COMPRESSION_CCITTFAX3 ||
             compression == COMPRESSION_CCITTFAX4 || compression == COMPRESSION_CCITTRLEW ||
             Has(s, "fax") || Has(s, "ccitt");
  BOOL ended = Has(s, "read error") || Has(s, "eof") || Has(s, "not enough data") ||
               Has(s, "premature");
  if (fax) {
    if (Has(s, "bits/sample"))
      return IDS_TIF_FAXBITS;
    if (memory)
      return IDS_TIF_FAXMEMORY;
    return ended ? IDS_TIF_FAXINCOMPLETE : IDS_TIF_FAXERROR;
  }
  if (compression == COMPRESSION_PACKBITS || Has(s, "packbits"))
    return IDS_TIF_PACKBITSINCOMPLETE;
  if (Has(s, "lzw"))
    return IDS_TIF_LZWERROR;
  if (memory)
    return IDS_TIF_READMEMORY;
  if (compression == COMPRESSION_NONE && ended)
    return IDS_TIF_INCOMPLETE;
  if (Has(s, "read error") || Has(s, "seek error"))
    return IDS_TIF_STRIPERROR;
  return IDS_TIF_READERROR;
}

static void Report(TIFIO *io, const char *module, const char *fmt, va_list ap)
{
  if (!io || io != s_active || io->stopped || io->reported)
    return;
  char text[512];
  vsnprintf(text, sizeof(text), fmt ? fmt : "", ap);
  io->reported = TRUE;
  TIF_ErrorHandler(0, TIF_MessageFor(module, text, io->phase, io->compression, io->shortWrite));
}

static int ErrorProc(TIFF *, void *user, const char *module, const char *fmt, va_list ap)
{
  Report((TIFIO *)user, module, fmt, ap);
  return 1;
}

/* Warnings are not shown; the last one is kept, since a decoder may give up after only a
   warning (fax data that ends early) and the failed read then needs its cause. */
static int WarningProc(TIFF *, void *user, const char *module, const char *fmt, va_list ap)
{
  TIFIO *io = (TIFIO *)user;
  if (io && io == s_active) {
    lstrcpynA(io->warnModule, module ? module : "", sizeof(io->warnModule));
    vsnprintf(io->warning, sizeof(io->warning), fmt ? fmt : "", ap);
  }
  return 1;
}

/* Reports that reach the library's process-wide handler name the client data */
static void GlobalErrorProc(thandle_t fd, const char *module, const char *fmt, va_list ap)
{
  Report((TIFIO *)fd, module, fmt, ap);
}

static TIFF *OpenTiff(TIFIO *io, LPCSTR name, const char *mode)
{
  static BOOL installed;
  if (!installed) {
    TIFFSetErrorHandler(NULL);
    TIFFSetWarningHandler(NULL);
    TIFFSetWarningHandlerExt(NULL);
    TIFFSetErrorHandlerExt(GlobalErrorProc);
    installed = TRUE;
  }
  TIFFOpenOptions *opts = TIFFOpenOptionsAlloc();
  if (!opts)
    return NULL;
  TIFFOpenOptionsSetMaxSingleMemAlloc(opts, (tmsize_t)FMT_MAX_IMAGE_BYTES);
  TIFFOpenOptionsSetErrorHandlerExtR(opts, ErrorProc, io);
  TIFFOpenOptionsSetWarningHandlerExtR(opts, WarningProc, io);
  /* the library keeps its own copy of the name */
  TIFF *tif = TIFFClientOpenExt(name ? name : "", mode, (thandle_t)io, ReadProc, WriteProc, SeekProc,
                                CloseProc, SizeProc, MapProc, UnmapProc, opts);
  TIFFOpenOptionsFree(opts);
  return tif;
}

/* ---- reading ---- */

/* Reads n bytes at offset through the I/O procedures */
static BOOL ReadAt(TIFIO *io, unsigned long long offset, void *dst, DWORD n)
{
  if (SeekProc((thandle_t)io, (toff_t)offset, SEEK_SET) != (toff_t)offset)
    return FALSE;
  return ReadProc((thandle_t)io, dst, n) == (tmsize_t)n;
}

/* The grey response of the first directory. The library keeps neither the unit nor the
   curve, so they are read from the directory here. *unit stays 2 and *count 0 when the file
   has none; at most `room` curve values are kept, *count is the number the file holds. */
static void ReadGrayResponse(TIFIO *io, WORD *unit, WORD *curve, DWORD room, DWORD *count)
{
  *unit = 2;
  *count = 0;
  BYTE hdr[16];
  if (!ReadAt(io, 0, hdr, 8))
    return;
  BOOL big = hdr[0] == 'M';
#define U16(p) (big ? (WORD)((p)[0] << 8 | (p)[1]) : FMT_LE16(p))
#define U32(p) (big ? ((DWORD)(p)[0] << 24 | (DWORD)(p)[1] << 16 | (DWORD)(p)[2] << 8 | (p)[3]) : FMT_LE32(p))
  BOOL bigTiff = U16(hdr + 2) == 43;
  unsigned long long ifd;
  if (bigTiff) {
    if (!ReadAt(io, 0, hdr, 16))
      return;
    ifd = big ? ((unsigned long long)U32(hdr + 8) << 32 | U32(hdr + 12))
              : ((unsigned long long)U32(hdr + 12) << 32 | U32(hdr + 8));
  } else {
    ifd = U32(hdr + 4);
  }
  DWORD entrySize = bigTiff ? 20 : 12;
  unsigned long long entries;
  BYTE n8[8];
  if (!ReadAt(io, ifd, n8, bigTiff ? 8 : 2))
    return;
  entries = bigTiff ? (big ? ((unsigned long long)U32(n8) << 32 | U32(n8 + 4))
                           : ((unsigned long long)U32(n8 + 4) << 32 | U32(n8)))
                    : U16(n8);
  if (entries > TIF_MAX_IFD_ENTRIES)
    entries = TIF_MAX_IFD_ENTRIES;
  BYTE *dir = (BYTE *)malloc((size_t)entries * entrySize + 1);
  if (!dir || !ReadAt(io, ifd + (bigTiff ? 8 : 2), dir, (DWORD)(entries * entrySize))) {
    free(dir);
    return;
  }
  for (unsigned long long i = 0; i < entries; i++) {
    const BYTE *e = dir + i * entrySize;
    WORD tag = U16(e), type = U16(e + 2);
    if (type != TIFF_SHORT || (tag != TIFFTAG_GRAYRESPONSEUNIT && tag != TIFFTAG_GRAYRESPONSECURVE))
      continue;
    unsigned long long n = bigTiff ? (big ? ((unsigned long long)U32(e + 4) << 32 | U32(e + 8))
                                          : ((unsigned long long)U32(e + 8) << 32 | U32(e + 4)))
                                   : U32(e + 4);
    const BYTE *value = e + (bigTiff ? 12 : 8);
    if (n == 0)
      continue;
    if (tag == TIFFTAG_GRAYRESPONSEUNIT) {
      *unit = U16(value);
      continue;
    }
    /* the curve: inline when it fits the value field, else at the offset given there */
    DWORD keep = n < room ? (DWORD)n : room;
    BYTE *raw = (BYTE *)malloc((size_t)keep * 2 + 1);
    if (!raw)
      continue;
    BOOL inl = n * 2 <= (bigTiff ? 8u : 4u);
    unsigned long long at = bigTiff ? (big ? ((unsigned long long)U32(value) << 32 | U32(value + 4))
                                           : ((unsigned long long)U32(value + 4) << 32 | U32(value)))
                                    : U32(value);
    BOOL ok = inl ? (memcpy(raw, value, (size_t)keep * 2), TRUE) : ReadAt(io, at, raw, keep * 2);
    if (ok) {
      for (DWORD k = 0; k < keep; k++)
        curve[k] = U16(raw + 2 * k);
      *count = n > 0xFFFFFFFFull ? 0xFFFFFFFFu : (DWORD)n;
    }
    free(raw);
  }
  free(dir);
#undef U16
#undef U32
}

/* Levels 0 to 65535 as 16-bit numbers, cut into range */
static WORD Level16(double v)
{
  if (!(v > 0))
    return 0;
  if (v >= 65535)
    return 65535;
  return (WORD)v;
}

/* Refuses the file: a message of the codec (0 = none, the library has reported why); FALSE */
static BOOL Refuse(WORD id, BOOL viaType)
{
  if (id) {
    if (viaType)
      FMT_ReportError(id, FMT_TypeIndexTIF);
    else
      MSG_Report(MSG_KIND_ERROR, id);
  }
  return FALSE;
}

/* What the first directory says about the pixels, and the image they will make. The steps
   below fill it in order and refuse the file before anything is allocated. */
struct TIFSHAPE {
  uint16_t bps, spp, planar, photometric;
  int bpp;                      /* bits of a pixel in the file */
  uint16_t *map[3];             /* the ColorMap's red, green and blue; NULL without all three */
  WORD curve[256];              /* the first values of the grey-response curve */
  DWORD curveCount;             /* the values the file holds, 0 without a curve */
  double scale;                 /* of the grey-response unit */
  BOOL useCurve;                /* the curve gives the grey levels */
  uint32_t width, height;
  tmsize_t scanSize;            /* bytes of one scanline */
  int colours;                  /* entries of the image's colour table */
  int depth;                    /* bits of a pixel of the image */
  int planes;                   /* planes read: 3 for red, green and blue apart */
  unsigned long long stride;    /* padded bytes of an image row */
};

/* Samples, planar configuration, colour map and photometric interpretation (derived when the
   tag is missing): only layouts that have a DIB form */
static BOOL ReadSamples(TIFF *tif, TIFSHAPE *t)
{
  t->bps = 1;
  t->spp = 1;
  t->planar = PLANARCONFIG_CONTIG;
  t->photometric = 0;
  TIFFGetField(tif, TIFFTAG_BITSPERSAMPLE, &t->bps);
  /* 2 bits per sample would make a 2-bit image, which has no DIB form */
  if (t->bps != 1 && t->bps != 4 && t->bps != 8 && t->bps != 16)
    return Refuse(IDS_FMT_E_UNSUPPORTED, TRUE);
  TIFFGetField(tif, TIFFTAG_SAMPLESPERPIXEL, &t->spp);
  TIFFGetField(tif, TIFFTAG_PLANARCONFIG, &t->planar);
  BOOL layout = (t->spp == 1) || (t->spp == 3 && t->bps == 8) || (t->spp == 4 && t->bps == 8);
  if (!layout)
    return Refuse(IDS_FMT_E_UNSUPPORTED, TRUE);
  t->bpp = t->bps * t->spp;
  uint16_t *r = NULL, *g = NULL, *b = NULL;
  if (TIFFGetField(tif, TIFFTAG_COLORMAP, &r, &g, &b) && r && g && b) {
    t->map[0] = r;
    t->map[1] = g;
    t->map[2] = b;
  }
  if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &t->photometric)) {
    if (t->spp > 1)
      t->photometric = PHOTOMETRIC_RGB;
    else if (t->bps == 1 || !t->map[0])
      t->photometric = PHOTOMETRIC_MINISBLACK;
    else
      t->photometric = PHOTOMETRIC_PALETTE;
  }
  /* 16-bit samples are read as grey (black is zero) or as 5-5-5 colour words */
  if (t->bpp == 16 && t->photometric != PHOTOMETRIC_MINISBLACK &&
      t->photometric != PHOTOMETRIC_RGB && t->photometric != PHOTOMETRIC_SEPARATED)
    return Refuse(IDS_FMT_E_UNSUPPORTED, TRUE);
  /* four samples in separate planes: only the first plane would be read, as whole pixels */
  if (t->spp == 4 && t->planar == PLANARCONFIG_SEPARATE && t->photometric != PHOTOMETRIC_SEPARATED)
    return Refuse(IDS_FMT_E_UNSUPPORTED, TRUE);
  return TRUE;
}

/* The grey-response curve and the scale of its unit (0 to 5) */
static BOOL ReadGreyScale(TIFIO *io, TIFSHAPE *t)
{
  WORD unit;
  ReadGrayResponse(io, &unit, t->curve, 256, &t->curveCount);
  if (unit > 5)
    return Refuse(IDS_FMT_E_UNSUPPORTED, TRUE);
  t->scale = -pow(10.0, unit);
  return TRUE;
}

/* The interpretations read: grey either way round, RGB, palette, and CMYK as whole 32-bit
   pixels */
static BOOL CheckPhotometric(const TIFSHAPE *t)
{
  if (t->photometric != PHOTOMETRIC_MINISWHITE && t->photometric != PHOTOMETRIC_MINISBLACK &&
      t->photometric != PHOTOMETRIC_RGB && t->photometric != PHOTOMETRIC_PALETTE &&
      t->photometric != PHOTOMETRIC_SEPARATED)
    return Refuse(IDS_TIF_BADPHOTOMETRIC, FALSE);
  if (t->photometric == PHOTOMETRIC_SEPARATED && !(t->bpp == 32 && t->planar == PLANARCONFIG_CONTIG))
    return Refuse(IDS_TIF_BADCMYK, FALSE);
  return TRUE;
}

/* The size, the image's depth and colour count, and what it needs against the cap and, for
   uncompressed strips, against the file's size */
static BOOL PlanImage(TIFF *tif, TIFIO *io, TIFSHAPE *t)
{
  t->width = 0;
  t->height = 0;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &t->width);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &t->height);
  /* the image header holds each side as a signed 32-bit number: a 1- or 4-bit row of 2^31
     pixels or more would pass the byte cap and come out with a negative width */
  if (t->width == 0 || t->height == 0 || t->width > 0x7FFFFFFFu || t->height > 0x7FFFFFFFu)
    return Refuse(IDS_TIF_BADSIZE, FALSE);
  t->scanSize = TIFFScanlineSize(tif);
  if (t->scanSize <= 0)
    return Refuse(0, FALSE);
  BOOL grey16 = t->bpp == 16 && t->photometric == PHOTOMETRIC_MINISBLACK;
  if (grey16)
    t->colours = 256;
  else if (t->bpp == 16 || t->bpp == 24 || t->bpp == 32)
    t->colours = 0;
  else
    t->colours = 1 << t->bps;
  t->depth = t->bpp;
  if (t->bpp == 16)
    t->depth = grey16 ? 8 : 24;
  else if (t->bpp == 32 && t->photometric == PHOTOMETRIC_SEPARATED)
    t->depth = 24;
  t->planes = t->bpp == 24 && t->planar == PLANARCONFIG_SEPARATE ? 3 : 1;

  t->stride = ZRK_DibRowBytes(t->width, t->depth);
  if (t->stride * t->height > FMT_MAX_IMAGE_BYTES)
    return Refuse(IDS_FMT_E_NOMEMIMAGE, TRUE);
  if (io->compression == COMPRESSION_NONE &&
      (unsigned long long)t->scanSize * t->height * t->planes > SizeProc((thandle_t)io))
    return Refuse(IDS_TIF_INCOMPLETE, FALSE);
  /* a grey-response curve must give a level for every pixel value */
  t->useCurve = t->curveCount > 0 && (t->photometric == PHOTOMETRIC_MINISWHITE ||
                                      t->photometric == PHOTOMETRIC_MINISBLACK);
  if (t->useCurve && t->curveCount < (DWORD)t->colours)
    return Refuse(IDS_TIF_BADCOUNT, FALSE);
  return TRUE;
}

/* ---- the colour table's levels, 0 to 65535, one builder per interpretation ---- */

/* Level i = i x 65535 / (n - 1) on every channel */
static void RampLevels(int n, WORD level[3][256])
{
  for (int i = 0; i < n; i++)
    level[0][i] = level[1][i] = level[2][i] = (WORD)((long long)i * 65535 / (n - 1));
}

/* White is zero: the ramp downward, or 65535 - 65535 x 10^(curve / scale) with the last level
   black */
static void WhiteIsZeroLevels(const TIFSHAPE *t, WORD level[3][256])
{
  int n = t->colours;
  for (int i = 0; i < n; i++) {
    double v = t->useCurve ? (i == n - 1 ? 0 : 65535 - 65535 * pow(10.0, t->curve[i] / t->scale))
                           : (double)((long long)(n - 1 - i) * 65535 / (n - 1));
    level[0][i] = level[1][i] = level[2][i] = Level16(v);
  }
}

/* Black is zero: the ramp, or 65535 x 10^(curve / scale) with the first level black */
static void BlackIsZeroLevels(const TIFSHAPE *t, WORD level[3][256])
{
  int n = t->colours;
  for (int i = 0; i < n; i++) {
    double v = t->useCurve ? (i == 0 ? 0 : 65535 * pow(10.0, t->curve[i] / t->scale))
                           : (double)((long long)i * 65535 / (n - 1));
    level[0][i] = level[1][i] = level[2][i] = Level16(v);
  }
}

/* Palette: the ColorMap, or the ramp without one */
static void PaletteLevels(const TIFSHAPE *t, WORD level[3][256])
{
  if (!t->map[0]) {
    RampLevels(t->colours, level);
    return;
  }
  for (int c = 0; c < 3; c++)
    for (int i = 0; i < t->colours; i++)
      level[c][i] = t->map[c][i];
}

/* RGB and CMYK: the TransferFunction (one curve for all channels when it has one), or the
   ramp without one */
static void TransferLevels(TIFF *tif, const TIFSHAPE *t, WORD level[3][256])
{
  int n = t->colours;
  uint16_t *transfer[3] = {NULL, NULL, NULL};
  if (n && TIFFGetField(tif, TIFFTAG_TRANSFERFUNCTION, &transfer[0], &transfer[1], &transfer[2]) &&
      transfer[0]) {
    for (int i = 0; i < n; i++)
      for (int c = 0; c < 3; c++)
        level[c][i] = (transfer[c] ? transfer[c] : transfer[0])[i];
  } else {
    RampLevels(n, level);
  }
}

/* The levels of the image's colour table, and whether it is grey */
static void BuildLevels(TIFF *tif, const TIFSHAPE *t, WORD level[3][256])
{
  switch (t->photometric) {
  case PHOTOMETRIC_MINISWHITE:
    DIS_SetInfoInt(DIS_GRAY, 1);
    WhiteIsZeroLevels(t, level);
    break;
  case PHOTOMETRIC_MINISBLACK:
    DIS_SetInfoInt(DIS_GRAY, 1);
    BlackIsZeroLevels(t, level);
    break;
  case PHOTOMETRIC_PALETTE:
    DIS_SetInfoInt(DIS_GRAY, 0);
    PaletteLevels(t, level);
    break;
  default:   /* RGB and separated */
    DIS_SetInfoInt(DIS_GRAY, 0);
    TransferLevels(tif, t, level);
    break;
  }
}

/* Levels of 255 or less throughout are taken as 8-bit values, else each entry takes the
   high byte */
static void FillColourTable(RGBQUAD *table, const WORD level[3][256], int n)
{
  BOOL small = TRUE;
  for (int c = 0; c < 3; c++)
    for (int i = 0; i < n; i++)
      if (level[c][i] > 255)
        small = FALSE;
  for (int i = 0; i < n; i++) {
    table[i].rgbRed = (BYTE)(small ? level[0][i] : level[0][i] >> 8);
    table[i].rgbGreen = (BYTE)(small ? level[1][i] : level[1][i] >> 8);
    table[i].rgbBlue = (BYTE)(small ? level[2][i] : level[2][i] >> 8);
  }
}

/* The zero-filled image, locked, with its header (published as load information) and colour
   table, and a zero-filled scanline buffer; FALSE after the message, with nothing left
   allocated */
static BOOL AllocImage(TIFF *tif, const TIFSHAPE *t, CDBIMAGE *img, BYTE **scan)
{
  *scan = NULL;
  if (CDB_Create(img, (int)t->width, (int)t->height, t->depth, t->colours))
    *scan = (BYTE *)calloc((size_t)t->scanSize + 16, 1);
  if (!*scan)
    return CDB_Fail(img, IDS_FMT_E_NOMEMIMAGE, FMT_TypeIndexTIF);
  WORD level[3][256];
  BuildLevels(tif, t, level);
  if (img->table)
    FillColourTable(img->table, level, t->colours);
  return TRUE;
}

/* ---- scanlines to image rows: one converter per pixel layout, chosen once per image ---- */

typedef void (*TIFROWPROC)(const TIFSHAPE *t, int plane, const BYTE *scan, BYTE *row);

/* 3 x 8 bits in separate planes: plane 0 (red) to byte 2, plane 2 (blue) to byte 0 */
static void PlaneRow(const TIFSHAPE *t, int plane, const BYTE *scan, BYTE *row)
{
  for (uint32_t k = 0; k < t->width; k++)
    row[3 * k + 2 - plane] = scan[k];
}

/* 16-bit grey: the high byte of each sample */
static void Grey16Row(const TIFSHAPE *t, int, const BYTE *scan, BYTE *row)
{
  const uint16_t *w = (const uint16_t *)scan;
  for (uint32_t k = 0; k < t->width; k++)
    row[k] = (BYTE)(w[k] >> 8);
}

/* 16-bit colour: 5-5-5 words (red highest; the library gives them in the machine's low-byte-
   first order) to blue, green, red, each times 8 */
static void Rgb555Row(const TIFSHAPE *t, int, const BYTE *scan, BYTE *row)
{
  ZRK_DibRow16To24(scan, (int)t->width, row);
}

/* C, M, Y, K to blue = 255 - (Y + K), green = 255 - (M + K), red = 255 - (C + K), at least 0 */
static void CmykRow(const TIFSHAPE *t, int, const BYTE *scan, BYTE *row)
{
  const BYTE *p = scan;
  for (uint32_t k = 0; k < t->width; k++, p += 4) {
    int cc = p[0], m = p[1], y = p[2], kk = p[3];
    row[3 * k] = (BYTE)(255 - (y + kk) < 0 ? 0 : 255 - (y + kk));
    row[3 * k + 1] = (BYTE)(255 - (m + kk) < 0 ? 0 : 255 - (m + kk));
    row[3 * k + 2] = (BYTE)(255 - (cc + kk) < 0 ? 0 : 255 - (cc + kk));
  }
}

/* Red, green, blue, fourth byte to blue, green, red, fourth byte */
static void RgbaRow(const TIFSHAPE *t, int, const BYTE *scan, BYTE *row)
{
  const BYTE *p = scan;
  for (uint32_t k = 0; k < t->width; k++, p += 4) {
    row[4 * k] = p[2];
    row[4 * k + 1] = p[1];
    row[4 * k + 2] = p[0];
    row[4 * k + 3] = p[3];
  }
}

/* Red, green, blue to blue, green, red */
static void RgbRow(const TIFSHAPE *t, int, const BYTE *scan, BYTE *row)
{
  const BYTE *p = scan;
  for (uint32_t k = 0; k < t->width; k++, p += 3) {
    row[3 * k] = p[2];
    row[3 * k + 1] = p[1];
    row[3 * k + 2] = p[0];
  }
}

/* 1, 4 and 8 bits: the scanline's bytes as they are (a row may hold more than 2^32 bits) */
static void CopyRow(const TIFSHAPE *t, int, const BYTE *scan, BYTE *row)
{
  memcpy(row, scan, (size_t)(((unsigned long long)t->width * (unsigned)t->bpp + 7) / 8));
}

static TIFROWPROC RowConverter(const TIFSHAPE *t)
{
  if (t->planes == 3)
    return PlaneRow;
  if (t->bpp == 16)
    return t->photometric == PHOTOMETRIC_MINISBLACK ? Grey16Row : Rgb555Row;
  if (t->bpp == 32)
    return t->photometric == PHOTOMETRIC_SEPARATED ? CmykRow : RgbaRow;
  if (t->bpp == 24)
    return RgbRow;
  return CopyRow;
}

/* Every plane's scanlines into the image rows, top row first, with the background pump and
   the gauge; FALSE when the pump says stop or a read fails (the failure reported once) */
static BOOL ReadRows(TIFF *tif, TIFIO *io, const TIFSHAPE *t, const CDBIMAGE *img, BYTE *scan)
{
  TIFROWPROC convert = RowConverter(t);
  /* the gauge counts 16-bit steps */
  unsigned long long total = (unsigned long long)t->height * t->planes;
  DWORD step = (DWORD)(total / 0xFFFF + 1);
  DIS_SetProgressRange(0, (WORD)(total / step));
  for (int s = 0; s < t->planes; s++) {
    for (uint32_t r = 0; r < t->height; r++) {
      if (!ZRK_EVT_Background())
        return FALSE;
      if (r % 16 == 1 || r == t->height - 1)
        DIS_SetProgress((WORD)(((unsigned long long)t->height * s + r + 1) / step));
      /* a failure the library reports, even one it reads on after, ends the load; one it
         only warned of is reported from the warning */
      if (TIFFReadScanline(tif, scan, r, (uint16_t)s) < 0 || io->stopped || io->reported) {
        if (!io->reported && !io->stopped) {
          io->reported = TRUE;
          TIF_ErrorHandler(0, io->warning[0] ? TIF_MessageFor(io->warnModule, io->warning, io->phase,
                                                              io->compression, io->shortWrite)
                                             : IDS_TIF_READERROR);
        }
        return FALSE;
      }
      convert(t, s, scan, CDB_Row(img, (int)r));
    }
  }
  return TRUE;
}

HDIB TIF_ReadImage(TIFF *tif)
{
  TIFIO *io = (TIFIO *)TIFFClientdata(tif);
  if (io != s_active)
    return NULL;
  TIFSHAPE t;
  memset(&t, 0, sizeof(t));
  if (!ReadSamples(tif, &t) || !ReadGreyScale(io, &t) || !CheckPhotometric(&t) ||
      !PlanImage(tif, io, &t))
    return NULL;

  DIS_SetInfoInt(DIS_BITSPERPIXEL, t.bpp == 16 && t.photometric == PHOTOMETRIC_MINISBLACK ? 8 : t.bps);
  DIS_SetInfoInt(DIS_TYPE, DIS_TYPE_RASTER);
  CDBIMAGE img;
  BYTE *scan;
  if (!AllocImage(tif, &t, &img, &scan))
    return NULL;
  uint16_t compression = COMPRESSION_NONE;
  TIFFGetField(tif, TIFFTAG_COMPRESSION, &compression);
  DIS_SetInfoInt(DIS_PLANES, t.photometric == PHOTOMETRIC_SEPARATED ? 3 : t.spp);
  DIS_SetInfoInt(DIS_COMPRESSED, compression != COMPRESSION_NONE);
  DIS_SetInfoInt(DIS_VERSION, 5);

  BOOL ok = ReadRows(tif, io, &t, &img, scan);
  free(scan);
  if (!ok) {
    CDB_Discard(&img);
    return NULL;
  }
  return CDB_Finish(&img);
}

/* Opens, checks the compression and reads the first image */
static BOOL LoadWith(TIFIO *io, LPCSTR name, HDIB *out)
{
  *out = NULL;
  s_active = io;
  io->phase = TIF_PHASE_OPEN;
  TIFF *tif = OpenTiff(io, name, "rm");
  if (!tif) {
    if (!io->reported && !io->stopped)
      TIF_ErrorHandler(0, IDS_TIF_CANTREADHEADER);
    s_active = NULL;
    return FALSE;
  }
  BOOL ok = TIFFSetDirectory(tif, 0);
  if (!ok && !io->reported)
    TIF_ErrorHandler(0, IDS_TIF_DIRREAD);
  /* a value the library refused while it read the directory ends the load as a failed read
     would: its report is the file's one message */
  if (io->reported)
    ok = FALSE;
  if (ok) {
    uint16_t compression = COMPRESSION_NONE;
    TIFFGetField(tif, TIFFTAG_COMPRESSION, &compression);
    io->compression = compression;
    WORD refused = 0;
    if (compression == COMPRESSION_LZW)
      refused = IDS_TIF_NOLZW;
    else if (compression != COMPRESSION_NONE && compression != COMPRESSION_PACKBITS &&
             compression != COMPRESSION_CCITTRLE && compression != COMPRESSION_CCITTRLEW &&
             compression != COMPRESSION_CCITTFAX3 && compression != COMPRESSION_CCITTFAX4)
      refused = IDS_TIF_UNKNOWNCOMPR;
    if (refused) {
      /* the library may have said so already while it read the directory */
      if (!io->reported)
        TIF_ErrorHandler(0, refused);
      io->reported = TRUE;
      ok = FALSE;
    }
  }
  if (ok) {
    io->phase = TIF_PHASE_READ;
    *out = TIF_ReadImage(tif);
    ok = *out != NULL;
  }
  TIFFClose(tif);
  s_active = NULL;
  return ok;
}

BOOL TIF_LoadFromCursor(FMTCURSOR *in, HDIB *out)
{
  TIFIO io;
  memset(&io, 0, sizeof(io));
  io.h = INVALID_HANDLE_VALUE;
  io.data = in->data + in->pos;
  io.size = FMT_CurLeft(in);
  return LoadWith(&io, "memory", out);
}

BOOL TIF_Load(LPCSTR file, HDIB *out)
{
  *out = NULL;
  HANDLE h = CreateFileA(file, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING,
                         FILE_FLAG_SEQUENTIAL_SCAN, NULL);
  if (h == INVALID_HANDLE_VALUE) {
    TIF_ErrorHandler(0, IDS_TIF_CANTOPEN);
    return FALSE;
  }
  TIFIO io;
  memset(&io, 0, sizeof(io));
  io.h = h;
  BOOL ok = LoadWith(&io, file, out);
  CloseHandle(h);
  return ok;
}

/* ---- writing ---- */

DWORD TIF_CompressionForDepth(int bits)
{
  DWORD id = SET_tif_24_bit_compression;
  switch (bits) {
  case 1:
    id = SET_tif_1_bit_compression;
    break;
  case 4:
    id = SET_tif_4_bit_compression;
    break;
  case 8:
    id = SET_tif_8_bit_compression;
    break;
  case 16:
    id = SET_tif_16_bit_compression;
    break;
  }
  DWORD index = 1;
  SET_GetValue(id, &index);
  static const DWORD schemes[] = {COMPRESSION_LZW, COMPRESSION_PACKBITS, COMPRESSION_CCITTRLE,
                                  COMPRESSION_CCITTFAX3, COMPRESSION_CCITTFAX4};
  /* an index outside the table stands for the default, PackBits */
  return index < sizeof(schemes) / sizeof(schemes[0]) ? schemes[index] : COMPRESSION_PACKBITS;
}

/* One image row in the file's sample order into `out` (`scan` bytes): 5-5-5 words from 24-bit
   pixels, red, green, blue (and the fourth byte) from blue, green, red; palette rows are the
   image's own bytes, handed back without a copy. The row to write. */
static const void *TIF_OutRow(const BYTE *src, DWORD width, int outBits, size_t scan, BYTE *out)
{
  switch (outBits) {
  case 16:
    for (DWORD x = 0; x < width; x++, src += 3) {
      unsigned w = ((unsigned)(src[2] >> 3) << 10) | ((unsigned)(src[1] >> 3) << 5) | (src[0] >> 3);
      out[2 * x] = (BYTE)w;
      out[2 * x + 1] = (BYTE)(w >> 8);
    }
    return out;
  case 24:
    for (DWORD x = 0; x < width; x++, src += 3, out += 3) {
      out[0] = src[2];
      out[1] = src[1];
      out[2] = src[0];
    }
    return out - 3 * (size_t)width;
  case 32:
    for (DWORD x = 0; x < width; x++, src += 4, out += 4) {
      out[0] = src[2];
      out[1] = src[1];
      out[2] = src[0];
      out[3] = src[3];
    }
    return out - 4 * (size_t)width;
  default:
    if (!out)
      return src;
    memcpy(out, src, scan);
    return out;
  }
}

BOOL TIF_Save(LPCSTR file, HDIB hdib, WORD colour, WORD compressed, WORD bits)
{
  (void)colour;
  ZRKDIBVIEW v;
  if (!CDB_ViewToSave(hdib, FMT_TypeIndexTIF,
                      CDB_DEPTH(1) | CDB_DEPTH(4) | CDB_DEPTH(8) | CDB_DEPTH(24) | CDB_DEPTH(32), 0, &v))
    return FALSE;
  int depth = v.bpp;
  /* the pixel layout follows the image's own depth; a 24-bit image asked for at 16 bits is
     packed to 5-5-5 words */
  int outBits = depth == 24 && bits == 16 ? 16 : depth;
  DWORD width = (DWORD)v.width, height = (DWORD)v.height;
  const RGBQUAD *table = v.colors;
  int tableCount = depth <= 8 ? v.ncolors : 0;
  const BYTE *pixels = v.bits;
  size_t stride = v.stride;

  /* the library reads back what it wrote */
  HANDLE h = CDB_CreateReadWriteOutput(file);
  if (h == INVALID_HANDLE_VALUE) {
    ZRK_DibEndView(&v);
    return FALSE;
  }
  TIFIO io;
  memset(&io, 0, sizeof(io));
  io.h = h;
  io.phase = TIF_PHASE_WRITE;
  /* the output is new and empty; without the gathering buffer every write goes straight */
  io.wbuf = (BYTE *)malloc(TIF_WRITE_GATHER);
  s_active = &io;
  TIFF *tif = OpenTiff(&io, file, "wm");
  if (!tif) {
    s_active = NULL;
    free(io.wbuf);
    ZRK_DibEndView(&v);
    return CDB_FailOutput(h, file, io.reported ? 0 : IDS_FMT_CANTOPENOUT);
  }

  DWORD compression = COMPRESSION_NONE;
  if (compressed == 1) {
    compression = TIF_CompressionForDepth(outBits);
    if (compression == COMPRESSION_LZW) {
      MSG_Report(MSG_KIND_ERROR, IDS_TIF_NOLZW);
      compression = COMPRESSION_NONE;
    }
  }
  int spp = outBits == 24 ? 3 : (outBits == 32 ? 4 : 1);
  int bps = outBits == 16 ? 16 : (outBits >= 24 ? 8 : outBits);
  int photometric = PHOTOMETRIC_RGB;
  if (outBits == 1)
    photometric = tableCount && table[0].rgbBlue != 0 ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_MINISBLACK;
  else if (outBits == 4 || outBits == 8)
    photometric = PHOTOMETRIC_PALETTE;
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, (uint32_t)width);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, (uint32_t)height);
  TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, (uint16_t)spp);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, (uint16_t)bps);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, (uint16_t)photometric);
  BOOL ok = TIFFSetField(tif, TIFFTAG_COMPRESSION, (uint16_t)compression) != 0;
  if (ok && photometric == PHOTOMETRIC_PALETTE) {
    uint16_t map[3][256];
    memset(map, 0, sizeof(map));
    for (int i = 0; i < tableCount && i < (1 << outBits); i++) {
      map[0][i] = (uint16_t)(table[i].rgbRed * 256);
      map[1][i] = (uint16_t)(table[i].rgbGreen * 256);
      map[2][i] = (uint16_t)(table[i].rgbBlue * 256);
    }
    TIFFSetField(tif, TIFFTAG_COLORMAP, map[0], map[1], map[2]);
  }
  DWORD padded = (DWORD)ZRK_DibRowBytes(width, bps * spp);
  DWORD rows = TIF_STRIP_BYTES / padded;
  if (rows < 1)
    rows = 1;
  if (compression == COMPRESSION_CCITTFAX4)
    rows = 0xFFFFFFFFu;
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, (uint32_t)rows);

  /* Uncompressed strips are made here, each row turned straight into its place in the strip,
     and go to the file as they are; a coding library gets the rows one by one, those that
     need no turning as they lie in the image. */
  size_t scan = (size_t)(((unsigned long long)width * bps * spp + 7) / 8);
  BOOL raw = compression == COMPRESSION_NONE;
  size_t bufBytes = raw ? scan * rows : (outBits >= 16 ? scan : 0);
  BYTE *buf = NULL;
  if (ok && bufBytes) {
    buf = (BYTE *)malloc(bufBytes + 16);
    if (!buf) {
      TIFFClose(tif);
      s_active = NULL;
      free(io.wbuf);
      CDB_FailOutput(h, file, 0);
      ZRK_DibEndView(&v);
      FMT_ReportError(IDS_FMT_E_NOMEMSAVE, FMT_TypeIndexTIF);
      return FALSE;
    }
  }
  for (DWORD y = 0; ok && y < height; y++) {
    const BYTE *src = pixels + stride * (height - 1 - y);
    BYTE *out = raw ? buf + scan * (y % rows) : buf;
    const void *line = TIF_OutRow(src, width, outBits, scan, out);
    if (!raw) {
      ok = TIFFWriteScanline(tif, (void *)line, y, 0) >= 0 && !io.shortWrite;
    } else if ((y + 1) % rows == 0 || y + 1 == height) {
      tmsize_t n = (tmsize_t)(scan * (y % rows + 1));
      ok = TIFFWriteRawStrip(tif, y / rows, buf, n) == n && !io.shortWrite;
    }
  }
  /* the last strip and the directory go out here; a failure there is a failed save too */
  if (ok)
    ok = TIFFFlush(tif) && FlushWrites(&io) && !io.shortWrite;
  TIFFClose(tif);
  if (io.shortWrite)
    ok = FALSE;
  s_active = NULL;
  free(buf);
  free(io.wbuf);
  ZRK_DibEndView(&v);
  WORD failId = io.reported ? 0 : (io.shortWrite ? IDS_TIF_WRITESPACE : IDS_TIF_WRITEUNKNOWN);
  return CDB_EndOutput(h, file, ok, failId);
}
