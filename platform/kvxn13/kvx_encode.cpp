/* KVXN13: encoding pixel rows into JPEG and KVX files (12010, 15010) and mapping them to
   other depths (82010, 89010). The source rows come through the input queue in either order;
   24- and 32-bit rows go to libjpeg as they lie in the caller's memory. */
#include <stdlib.h>
#include <string.h>
#include "kvx_int.h"

// Feeds source rows to libjpeg or maps them to another depth, a row at a time. KvTakeSource serves
// both jobs: it checks the header, keeps the palette and allocates the row buffers, so it runs
// first in KvEncodeInit and KvColourMapInit. KvEncodeStep goes from start through rows and finish
// to draining the result, while KvColourMapStep writes its rows into the output queue itself. Both
// keep their place between calls in the stage and a row counter, and return a response when input
// or output room runs out. A plain JPEG streams out as it is made; a KVX payload is held until the
// container can be built.
enum { ES_START = 10, ES_ROWS = 20, ES_FINISH = 30, ES_DRAIN = 40 };
enum { MS_START = 10, MS_ROWS = 20 };

// Rows handled in one call before control goes back with PROGRESS. A 600-row picture with all its
// input present returns after 256 and 512 rows, and the last 88 run on to the end.
#define KV_PROGRESS_ROWS 256

/* Checks the block's header and colour table as a source image and keeps them. */
LONG KvTakeSource(KvState *s)
{
  KVXN13_BLOCK *b = s->block;
  BITMAPINFOHEADER h = b->header;
  LONG height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  int bits = h.biBitCount;
  if (h.biWidth < 1 || h.biWidth > KVXN13_MAX_DIMENSION || height < 1 || height > KVXN13_MAX_DIMENSION ||
      (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) || h.biCompression != BI_RGB)
    return KvFailStatus(s, KVXN13_ERR_BAD_SOURCE);
  if ((ULONGLONG)h.biWidth * (ULONGLONG)height > KVXN13_MAX_PIXELS)
    return KvFailStatus(s, KVXN13_ERR_TOO_LARGE);
  s->srcPalCount = 0;
  if (bits <= 8) {
    // A count of 0 stands for the full table, as in any DIB header: 16 colours at 4 bits.
    DWORD n = h.biClrUsed ? h.biClrUsed : (DWORD)(1 << bits);
    if (n > (DWORD)(1 << bits))
      return KvFailStatus(s, KVXN13_ERR_BAD_SOURCE);
    // Entries past the given count are zeroed, so a pixel index beyond it still reads a defined
    // colour, black.
    memset(s->srcPal, 0, sizeof(s->srcPal));
    memcpy(s->srcPal, b->colours, sizeof(RGBQUAD) * n);
    s->srcPalCount = (int)n;
  }
  // The sign is dropped here; which way the rows run is left to the queue and KvqTakeRow.
  h.biHeight = height;
  s->srcHead = h;
  s->srcRowBytes = KvRowBytes((DWORD)h.biWidth, bits);
  if (!KvqValid(&b->input))
    return KvFailStatus(s, KVXN13_ERR_BAD_QUEUE);
  // scratch has to take a whole source row, because KvqTakeRow joins a row there when the wrap of
  // the queue splits it.
  s->scratch = (BYTE *)malloc(s->srcRowBytes + (size_t)h.biWidth * 4 + 16);
  s->rowBuf = (BYTE *)malloc((size_t)h.biWidth * 4 + 16);
  s->idxBuf = (BYTE *)malloc((size_t)h.biWidth + 16);
  if (!s->scratch || !s->rowBuf || !s->idxBuf)
    return KvFailStatus(s, KVXN13_ERR_NO_MEMORY);
  return 0;
}

/* The comment the caller gives with `comment` and commentLength (cut at a zero byte). */
LONG KvTakeNewComment(KvState *s)
{
  KVXN13_BLOCK *b = s->block;
  if (!b->comment || !b->commentLength)
    return 0;
  DWORD n = b->commentLength;
  // A non-zero commentSize bounds the read: a length of 100 with a size of 40 looks at 40 bytes at
  // most.
  if (b->commentSize && n > b->commentSize)
    n = b->commentSize;
  DWORD len = 0;
  while (len < n && b->comment[len])
    len++;
  if (len > KVX_MAX_COMMENT - 1)
    return KvFailStatus(s, KVXN13_ERR_BAD_PARAMETER);
  LONG status = len ? KvCommentsAdd(&s->newComments, b->comment, len) : 0;
  return status ? KvFailStatus(s, status) : 0;
}

LONG KvEncodeInit(KvState *s)
{
  KVXN13_BLOCK *b = s->block;
  KVXN13_ENCODE *p = &b->p.encode;
  LONG r = KvTakeSource(s);
  if (r)
    return r;
  if (p->kind > KVXN13_KIND_KX2E || p->subsample > 2 || b->orientation < 0 || b->orientation > 7)
    return KvFailStatus(s, KVXN13_ERR_BAD_PARAMETER);
  s->kind = (int)p->kind;
  int bits = s->srcHead.biBitCount;
  // Settled before the scan script below, which is built for 1 component when this is set and for
  // 3 otherwise.
  s->srcGrey = (p->flags & KVXN13_F_GREY) || (bits <= 8 && KvPaletteIsGrey(s->srcPal, s->srcPalCount));
  if ((r = KvTakeNewComment(s)) != 0)
    return r;
  if (s->kind != KVXN13_KIND_JPEG)
    KvPasswordText(b->password, s->newPassword);
  if (s->op == KVXN13_OP_ENCODE_PROGRESSIVE &&
      (r = KvScanScript(s, p->scans, p->scanCount, s->srcGrey ? 1 : 3, &s->scanInfo, &s->scanCount)) != 0)
    return r;
  s->stage = ES_START;
  return KVXN13_RES_DONE;
}

// Has to run after jpeg_start_compress and before the first scanline, the span in which libjpeg
// accepts extra markers.
static void KvWriteJpegMarkers(KvState *s, const KvComments *comments, int orientation)
{
  if (orientation) {
    BYTE exif[64];
    size_t n = KvMinimalExif(orientation, exif);
    jpeg_write_marker(&s->c, JPEG_APP0 + 1, exif, (unsigned)n);
  }
  // A segment's 16-bit length counts its own two bytes, so a longer comment is cut to 65,533
  // bytes.
  for (int i = 0; i < comments->count; i++)
    jpeg_write_marker(&s->c, JPEG_COM, (const JOCTET *)comments->text[i],
                      comments->len[i] > KV_MAX_JPEG_COMMENT ? KV_MAX_JPEG_COMMENT : comments->len[i]);
}

static void KvStartCompress(KvState *s)
{
  KVXN13_BLOCK *b = s->block;
  KVXN13_ENCODE *p = &b->p.encode;
  struct jpeg_compress_struct *c = &s->c;
  int bits = s->srcHead.biBitCount;
  c->err = &s->err.pub;
  jpeg_create_compress(c);
  s->cLive = TRUE;
  // Set before any byte is written, since it decides whether the blocks the buffer outgrows are
  // wiped.
  s->dst.buf.secret = s->newPassword[0] != 0;
  KvDstInit(c, &s->dst, s->kind == KVXN13_KIND_JPEG ? &b->output : NULL);
  c->image_width = (JDIMENSION)s->srcHead.biWidth;
  c->image_height = (JDIMENSION)s->srcHead.biHeight;
  // The layout named here has to match the row KvEncodeRow hands over: four bytes a pixel as they
  // lie, one byte for a grey palette image, BGR for the rest.
  if (bits == 32) {
    c->in_color_space = JCS_EXT_BGRX;
    c->input_components = 4;
  } else if (bits <= 8 && s->srcGrey) {
    c->in_color_space = JCS_GRAYSCALE;
    c->input_components = 1;
  } else {
    c->in_color_space = JCS_EXT_BGR;
    c->input_components = 3;
  }
  // Fills in parameters from in_color_space, so that has to be set by now, and the colour space,
  // quality, sampling and scans have to follow or they would be overwritten.
  jpeg_set_defaults(c);
  // Rows of 16 bits and more still go in as colour; with this setting libjpeg works out the grey
  // from them.
  if (s->srcGrey)
    jpeg_set_colorspace(c, JCS_GRAYSCALE);
  KvSetQuality(c, (int)p->luminance, (int)p->chrominance);
  KvSetSubsample(c, (int)p->subsample);
  if (s->srcHead.biXPelsPerMeter > 0 && s->srcHead.biYPelsPerMeter > 0) {
    c->density_unit = 2;   /* dots per centimetre */
    // From dots per metre, rounded to the nearest: 2835 gives 2885 / 100 = 28.
    c->X_density = (UINT16)((s->srcHead.biXPelsPerMeter + 50) / 100);
    c->Y_density = (UINT16)((s->srcHead.biYPelsPerMeter + 50) / 100);
  }
  if (s->kind == KVXN13_KIND_KX2E && s->op == KVXN13_OP_ENCODE)
    c->arith_code = TRUE;
  if (s->op == KVXN13_OP_ENCODE_PROGRESSIVE) {
    if (s->scanCount) {
      c->scan_info = s->scanInfo;
      c->num_scans = s->scanCount;
    } else {
      // Lays out its scans by component count and colour space, so both have to be final at this
      // point.
      jpeg_simple_progression(c);
    }
  }
  jpeg_start_compress(c, TRUE);
  if (s->kind == KVXN13_KIND_JPEG)
    KvWriteJpegMarkers(s, &s->newComments, (int)b->orientation);
}

/* One source row to what libjpeg takes: the row itself for 24 and 32 bits */
static JSAMPROW KvEncodeRow(KvState *s, const BYTE *src)
{
  int bits = s->srcHead.biBitCount, w = (int)s->srcHead.biWidth;
  if (bits == 24 || bits == 32)
    return (JSAMPROW)src;
  if (bits <= 8 && s->srcGrey) {
    KvUnpackRow(src, w, bits, s->idxBuf);
    for (int x = 0; x < w; x++)
      s->rowBuf[x] = s->srcPal[s->idxBuf[x]].rgbRed;
    return s->rowBuf;
  }
  KvRowToBgr(src, w, bits, s->srcPal, s->rowBuf);
  return s->rowBuf;
}

// A progressive KVX file gets one tag whatever its kind. This agrees with KvStartCompress, which
// turns arithmetic coding on for the plain encode operation alone.
static DWORD KvTagOfKind(int kind, BOOL progressive)
{
  if (kind == KVXN13_KIND_JPEG)
    return progressive ? KVXN13_TAG_PJPG : KVXN13_TAG_JPEG;
  if (progressive)
    return KVXN13_TAG_KVXP;
  return kind == KVXN13_KIND_KX2E ? KVXN13_TAG_KX2E : kind == KVXN13_KIND_KX2J ? KVXN13_TAG_KX2J : KVXN13_TAG_KVXJ;
}

LONG KvEncodeStep(KvState *s)
{
  KVXN13_BLOCK *b = s->block;
  struct jpeg_compress_struct *c = &s->c;
  LONG r;
  for (;;) {
    switch (s->stage) {
    case ES_START:
      KvStartCompress(s);
      s->stage = ES_ROWS;
      break;
    case ES_ROWS: {
      int done = 0;
      // next_scanline is libjpeg's own counter, so a call after NEED_INPUT or PROGRESS goes on at
      // the right row.
      while (c->next_scanline < c->image_height) {
        const BYTE *row = KvqTakeRow(&b->input, s->srcRowBytes, s->scratch);
        if (!row) {
          if (b->input.flags & KVXN13_QF_INPUT_COMPLETE)
            return KvFailStatus(s, KVXN13_ERR_TRUNCATED);
          return KVXN13_RES_NEED_INPUT;
        }
        JSAMPROW in = KvEncodeRow(s, row);
        jpeg_write_scanlines(c, &in, 1);
        if (++done >= KV_PROGRESS_ROWS && c->next_scanline < c->image_height)
          return KVXN13_RES_PROGRESS;
      }
      s->stage = ES_FINISH;
      break;
    }
    case ES_FINISH:
      jpeg_finish_compress(c);
      if (s->kind == KVXN13_KIND_JPEG) {
        // The buffer changes owner: clearing dst.buf leaves s->out as its one holder, so the same
        // memory is not freed twice.
        s->out = s->dst.buf;
        memset(&s->dst.buf, 0, sizeof(s->dst.buf));
      } else {
        KvInfo *fi = &s->info;
        int bits = s->srcHead.biBitCount;
        fi->tag = KvTagOfKind(s->kind, s->op == KVXN13_OP_ENCODE_PROGRESSIVE);
        fi->width = (DWORD)s->srcHead.biWidth;
        fi->height = (DWORD)s->srcHead.biHeight;
        // A 1-bit source is recorded as 4 bits and a 32-bit one as 24; 4, 8, 16 and 24 stay as
        // they are.
        fi->storedDepth = bits <= 4 ? 4 : bits == 32 ? 24 : bits;
        fi->paletteEntries = bits <= 8 ? (s->srcPalCount < 2 ? 2 : s->srcPalCount) : 0;
        memcpy(fi->palette, s->srcPal, sizeof(fi->palette));
        fi->xPelsPerMeter = s->srcHead.biXPelsPerMeter;
        fi->yPelsPerMeter = s->srcHead.biYPelsPerMeter;
        fi->orientation = (int)b->orientation;
        fi->subsample = s->srcGrey ? 0 : (int)b->p.encode.subsample;
        fi->luminance = (int)b->p.encode.luminance;
        fi->chrominance = (int)b->p.encode.chrominance;
        fi->comments = s->newComments;   /* borrowed for the build */
        r = KvxBuild(fi, s->dst.buf.data, KvDstLength(&s->dst), s->newPassword, &s->out);
        // Cleared before the status is looked at, so that newComments is the single owner of the
        // texts even when the build fails.
        memset(&fi->comments, 0, sizeof(fi->comments));
        if (r)
          return KvFailStatus(s, r);
      }
      s->outSent = 0;
      s->stage = ES_DRAIN;
      break;
    case ES_DRAIN:
      if ((r = KvDrainOutput(s)) != 0)
        return r;
      return KVXN13_RES_DONE;
    default:
      return KvFailStatus(s, KVXN13_ERR_BAD_REQUEST);
    }
  }
}

/* ---- colour map ---- */

LONG KvColourMapInit(KvState *s)
{
  KVXN13_BLOCK *b = s->block;
  KVXN13_COLOURMAP *p = &b->p.colourmap;
  LONG r = KvTakeSource(s);
  if (r)
    return r;
  int target = s->op == KVXN13_OP_TO_24 ? 24 : (int)p->targetBits;
  if (target != 1 && target != 4 && target != 8 && target != 16 && target != 24)
    return KvFailStatus(s, KVXN13_ERR_BAD_PARAMETER);
  int srcBits = s->srcHead.biBitCount == 32 ? 24 : s->srcHead.biBitCount;
  s->outBits = target;
  s->outWidth = (DWORD)s->srcHead.biWidth;
  s->outHeight = (DWORD)s->srcHead.biHeight;
  s->outRowBytes = KvRowBytes(s->outWidth, target);
  if ((ULONGLONG)s->outRowBytes * s->outHeight > KVXN13_MAX_OUTPUT)
    return KvFailStatus(s, KVXN13_ERR_TOO_LARGE);
  s->outPalCount = 0;
  s->outMode = 0;
  // Keeping the depth, or widening from 1 to 4 or 4 to 8 bits, needs no colour matching, so no map
  // is made. KvColourMapStep tests the same condition and has to stay in step with this one.
  if (target <= 8 && srcBits <= 8 && target >= srcBits) {
    s->outPalCount = s->srcPalCount;   /* widened indices keep their palette */
    memcpy(s->outPal, s->srcPal, sizeof(s->outPal));
  } else if (target <= 8) {
    int most = 1 << target;
    if (p->paletteSource == KVXN13_PALETTE_GIVEN) {
      if (!p->palette || p->colours < 1 || p->colours > 256)
        return KvFailStatus(s, KVXN13_ERR_BAD_PARAMETER);
      s->outPalCount = (int)p->colours < most ? (int)p->colours : most;
      memcpy(s->outPal, p->palette, sizeof(RGBQUAD) * s->outPalCount);
      s->mapLive = KvMapInit(&s->map, s->outPal, s->outPalCount, (p->flags & KVXN13_F_DITHER) != 0);
      if (!s->mapLive)
        return KvFailStatus(s, KVXN13_ERR_NO_MEMORY);
    } else {
      s->outMode = OM_CHOOSE;   /* chosen from the image at EXECUTE */
      // Until the image has been read this is the number asked for, or the full 2, 16 or 256 when
      // that number is out of range.
      s->outPalCount = p->colours >= 2 && (int)p->colours <= most ? (int)p->colours : most;
    }
  }
  BITMAPINFOHEADER *h = &p->result;
  memset(h, 0, sizeof(*h));
  h->biSize = sizeof(BITMAPINFOHEADER);
  h->biWidth = (LONG)s->outWidth;
  h->biHeight = (b->output.flags & KVXN13_QF_REVERSE) ? (LONG)s->outHeight : -(LONG)s->outHeight;
  h->biPlanes = 1;
  h->biBitCount = (WORD)target;
  h->biSizeImage = (DWORD)(s->outRowBytes * s->outHeight);
  h->biXPelsPerMeter = s->srcHead.biXPelsPerMeter;
  h->biYPelsPerMeter = s->srcHead.biYPelsPerMeter;
  h->biClrUsed = target <= 8 ? (DWORD)s->outPalCount : 0;
  if (target <= 8)
    p->colours = (DWORD)s->outPalCount;
  // A palette still to be chosen is not put into the block here; KvChooseFromSource writes it
  // together with the final count.
  if (target <= 8 && s->outMode != OM_CHOOSE) {
    memset(b->colours, 0, sizeof(b->colours));
    memcpy(b->colours, s->outPal, sizeof(RGBQUAD) * s->outPalCount);
  }
  s->stage = MS_START;
  return KVXN13_RES_DONE;
}

/* The palette chosen from all source rows, read from a copy of the queue (nothing consumed). */
static LONG KvChooseFromSource(KvState *s)
{
  KVXN13_BLOCK *b = s->block;
  KVXN13_QUEUE look = b->input;
  // The whole image has to lie in the queue at once: 100 rows of 400 bytes need 40,000 bytes there
  // before the choice begins.
  if (KvqAvail(&look) < s->srcRowBytes * s->outHeight) {
    if (b->input.flags & KVXN13_QF_INPUT_COMPLETE)
      return KvFailStatus(s, KVXN13_ERR_TRUNCATED);
    return KVXN13_RES_NEED_INPUT;
  }
  KvHist *hist = (KvHist *)calloc(1, sizeof(KvHist));
  if (!hist)
    return KvFailStatus(s, KVXN13_ERR_NO_MEMORY);
  for (DWORD y = 0; y < s->outHeight; y++) {
    const BYTE *row = KvqTakeRow(&look, s->srcRowBytes, s->scratch);
    KvRowToBgr(row, (int)s->outWidth, s->srcHead.biBitCount, s->srcPal, s->rowBuf);
    KvHistRow(hist, s->rowBuf, (int)s->outWidth);
  }
  // outPalCount goes in as the number of colours wanted and comes out as the number the cut
  // returned, which the block and the result header then carry.
  s->outPalCount = KvMedianCut(hist, s->outPalCount, s->outPal);
  free(hist);
  KVXN13_COLOURMAP *p = &b->p.colourmap;
  s->mapLive = KvMapInit(&s->map, s->outPal, s->outPalCount, (p->flags & KVXN13_F_DITHER) != 0);
  if (!s->mapLive)
    return KvFailStatus(s, KVXN13_ERR_NO_MEMORY);
  memset(b->colours, 0, sizeof(b->colours));
  memcpy(b->colours, s->outPal, sizeof(RGBQUAD) * s->outPalCount);
  p->colours = (DWORD)s->outPalCount;
  p->result.biClrUsed = (DWORD)s->outPalCount;
  return 0;
}

LONG KvColourMapStep(KvState *s)
{
  KVXN13_BLOCK *b = s->block;
  KVXN13_QUEUE *out = &b->output;
  int srcBits = s->srcHead.biBitCount, w = (int)s->outWidth;
  if (s->stage == MS_START) {
    if (s->outMode == OM_CHOOSE) {
      LONG r = KvChooseFromSource(s);
      if (r)
        return r;
      // Moved on before the response, so the next call maps rows and does not choose again. A wait
      // for input above leaves the stage at MS_START, and the choice is tried afresh.
      s->stage = MS_ROWS;
      return KVXN13_RES_PALETTE;
    }
    s->stage = MS_ROWS;
  }
  int done = 0;
  while (s->rowsDone < s->outHeight) {
    if (!out->start || out->end == out->start)
      return KVXN13_RES_NEED_OUTPUT;
    if (!KvqValid(out))
      return KvFailStatus(s, KVXN13_ERR_BAD_QUEUE);
    // Room is sought before a row is taken, because KvqTakeRow consumes the row: the other way
    // round, a full output queue would lose it.
    BYTE *place = KvqRowPlace(out, s->outRowBytes);
    if (!place)
      return KVXN13_RES_NEED_OUTPUT;
    const BYTE *row = KvqTakeRow(&b->input, s->srcRowBytes, s->scratch);
    if (!row) {
      if (b->input.flags & KVXN13_QF_INPUT_COMPLETE)
        return KvFailStatus(s, KVXN13_ERR_TRUNCATED);
      return KVXN13_RES_NEED_INPUT;
    }
    // Gives the bytes past the last pixel a defined value, as the conversions below need not reach
    // the end of the row.
    memset(place, 0, s->outRowBytes);
    // The indices are repacked without a look at their colours, since the output has the source's
    // palette.
    if (s->outBits <= 8 && srcBits <= 8 && s->outBits >= srcBits) {
      KvUnpackRow(row, w, srcBits, s->idxBuf);
      KvPackRow(s->idxBuf, w, s->outBits, place);
    } else if (s->outBits <= 8) {
      KvRowToBgr(row, w, srcBits, s->srcPal, s->rowBuf);
      KvMapRow(&s->map, s->rowBuf, w, (int)s->rowsDone, s->idxBuf);
      KvPackRow(s->idxBuf, w, s->outBits, place);
    } else if (s->outBits == 16 && srcBits == 16) {
      // Copied as it is, with no trip through BGR, so the bits of each pixel stay unchanged.
      memcpy(place, row, (size_t)w * 2);
    } else if (s->outBits == 16) {
      KvRowToBgr(row, w, srcBits, s->srcPal, s->rowBuf);
      KvBgrTo555(s->rowBuf, w, place);
    } else {
      KvRowToBgr(row, w, srcBits, s->srcPal, place);
    }
    KvqCommitRow(out, s->outRowBytes);
    s->rowsDone++;
    // The last row does not stop here: a picture of exactly 256 rows returns DONE, without a
    // PROGRESS before it.
    if (++done >= KV_PROGRESS_ROWS && s->rowsDone < s->outHeight)
      return KVXN13_RES_PROGRESS;
  }
  return KVXN13_RES_DONE;
}
