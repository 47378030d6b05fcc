/* KVXN13: decoding JPEG and KVX files into pixel rows (18010), and progressive files pass by
   pass (13010, libjpeg's buffered-image mode). libjpeg writes 24-bit and grey rows straight
   into the caller's output; other depths go through one row buffer. */
#include <stdlib.h>
#include <string.h>
#include "kvx_int.h"

// Turns a compressed picture into DIB rows as a resumable state machine. KvDecodeInit opens the
// source, settles depth, palette and buffers and hands over the comments. KvDecodeStep then loops
// over the stages below; when it lacks input or output room it returns a response with the stage
// kept, so the next call goes on from there. The row position lives in libjpeg's output_scanline,
// or in rowsDone when rows come from the stored image. A pass normally runs through DS_ROWS, but
// one whose palette is chosen from the picture runs through DS_COLLECT and DS_MAP. Progressive
// decoding returns to DS_PASS after each pass.
enum {
  DS_START = 10,
  DS_PASS = 20,
  DS_ROWS_START = 30,
  DS_COLLECT = 40,
  DS_MAP = 45,
  DS_ROWS = 50,
  DS_END = 60
};

#define KV_BAND_ROWS 32

static BOOL KvSourceGrey(KvState *s)
{
  return s->d.jpeg_color_space == JCS_GRAYSCALE;
}

static BOOL KvSourceCmyk(KvState *s)
{
  return s->d.jpeg_color_space == JCS_CMYK || s->d.jpeg_color_space == JCS_YCCK;
}

/* How rows of this pass reach their depth; the palette when it is known now. */
static LONG KvChoosePalette(KvState *s)
{
  KVXN13_DECODE *p = &s->block->p.decode;
  int bits = s->outBits;
  KvInfo *info = &s->info;
  // A stored palette counts when the output depth can index it: 200 entries fit 8 bits but not 4,
  // where the limit is 16. Above 8 bits the limit is 256, the size of outPal.
  BOOL ownFits = info->isKvx && info->paletteEntries >= 2 && info->paletteEntries <= (bits <= 8 ? (1 << bits) : 256);
  // This runs again before each later progressive pass, so the map of the pass before has to go
  // first.
  if (s->mapLive) {
    KvMapFree(&s->map);
    s->mapLive = FALSE;
  }
  s->outPalCount = 0;
  // The order of the cases decides: the file's own palette, then a grey ramp at 8 bits, then a
  // palette chosen from the picture, then the caller's or the fixed one.
  if (bits <= 8) {
    if (ownFits) {
      memcpy(s->outPal, info->palette, sizeof(RGBQUAD) * info->paletteEntries);
      s->outPalCount = info->paletteEntries;
      s->outMode = OM_CONVERT;
      s->mapLive = KvMapInit(&s->map, s->outPal, s->outPalCount, FALSE);
    } else if (KvSourceGrey(s) && bits == 8) {
      for (int i = 0; i < 256; i++) {
        s->outPal[i].rgbRed = s->outPal[i].rgbGreen = s->outPal[i].rgbBlue = (BYTE)i;
        s->outPal[i].rgbReserved = 0;
      }
      s->outPalCount = 256;
      s->outMode = OM_DIRECT;
      // No map is made for this mode, so it returns here; the check at the end of the block would
      // take mapLive being FALSE for a lack of memory.
      return 0;
    } else if (p->flags & KVXN13_F_TWO_PASS) {
      s->outMode = OM_TWO_PASS;
      return 0;
    } else {
      int most = 1 << bits;
      if (s->srcPalCount >= 2) {
        // A caller's palette too long for the depth is cut, not reduced: of 100 colours at 4 bits
        // the first 16 are used.
        s->outPalCount = s->srcPalCount < most ? s->srcPalCount : most;
        memcpy(s->outPal, s->srcPal, sizeof(RGBQUAD) * s->outPalCount);
      } else {
        s->outPalCount = KvFixedPalette(bits, s->outPal);
      }
      s->outMode = OM_CONVERT;
      s->mapLive = KvMapInit(&s->map, s->outPal, s->outPalCount, (p->flags & KVXN13_F_DITHER) != 0);
    }
    return s->mapLive ? 0 : KvFailStatus(s, KVXN13_ERR_NO_MEMORY);
  }
  if (ownFits) {
    /* colours snap back to the stored palette */
    memcpy(s->outPal, info->palette, sizeof(RGBQUAD) * info->paletteEntries);
    s->mapLive = KvMapInit(&s->map, s->outPal, info->paletteEntries, FALSE);
    s->outMode = OM_CONVERT;
    return s->mapLive ? 0 : KvFailStatus(s, KVXN13_ERR_NO_MEMORY);
  }
  // CMYK rows have four bytes a pixel and 16-bit rows two, so neither can be decoded straight into
  // the output.
  s->outMode = bits == 24 && !KvSourceCmyk(s) ? OM_DIRECT : OM_CONVERT;
  return 0;
}

static void KvFillDecodeHeader(KvState *s)
{
  KVXN13_BLOCK *b = s->block;
  BITMAPINFOHEADER *h = &b->header;
  memset(h, 0, sizeof(*h));
  h->biSize = sizeof(BITMAPINFOHEADER);
  h->biWidth = (LONG)s->outWidth;
  h->biHeight = (b->output.flags & KVXN13_QF_REVERSE) ? (LONG)s->outHeight : -(LONG)s->outHeight;
  h->biPlanes = 1;
  h->biBitCount = (WORD)s->outBits;
  h->biCompression = BI_RGB;
  h->biSizeImage = (DWORD)(s->outRowBytes * s->outHeight);
  h->biXPelsPerMeter = s->info.xPelsPerMeter;
  h->biYPelsPerMeter = s->info.yPelsPerMeter;
  memset(b->colours, 0, sizeof(b->colours));
  if (s->outBits <= 8) {
    if (s->outPalCount)
      memcpy(b->colours, s->outPal, sizeof(RGBQUAD) * s->outPalCount);
    // While the palette is still to be chosen this is a provisional full count, 16 at 4 bits or
    // 256 at 8; DS_COLLECT puts in the real one.
    h->biClrUsed = s->outPalCount ? (DWORD)s->outPalCount : (DWORD)(1 << s->outBits);
  }
}

static LONG KvDecodeSetup(KvState *s)
{
  KVXN13_BLOCK *b = s->block;
  KVXN13_DECODE *p = &b->p.decode;
  struct jpeg_decompress_struct *d = &s->d;
  int bits = (int)p->outBits;
  if (bits == 0)
    bits = s->info.isKvx ? s->info.storedDepth : (d->num_components == 1 ? 8 : 24);
  if (bits == 1)
    bits = 4;
  if (bits == 32)
    bits = 24;
  if (bits != 4 && bits != 8 && bits != 16 && bits != 24)
    return KvFailStatus(s, KVXN13_ERR_BAD_PARAMETER);
  s->outBits = bits;
  if (d->data_precision != 8)
    return KvFailStatus(s, KVXN13_ERR_UNSUPPORTED);
  d->scale_num = 1;
  // Scale 0, 1, 2 and 3 give the full size, 1/2, 1/4 and 1/8; a larger number is held at 1/8.
  d->scale_denom = 1u << (p->scale > 3 ? 3 : p->scale);
  if (p->flags & KVXN13_F_FAST) {
    d->dct_method = JDCT_IFAST;
    d->do_fancy_upsampling = FALSE;
  }
  d->buffered_image = s->op == KVXN13_OP_DECODE_PROGRESSIVE;
  s->cmykInverted = d->saw_Adobe_marker;
  // Comes before the output colour space is set, because that depends on outMode.
  LONG r = KvChoosePalette(s);
  if (r)
    return r;
  // Grey comes out as one byte a pixel just for the direct 8-bit case. In other modes libjpeg
  // expands a grey source to BGR, so the map and the 16-bit conversion see one layout.
  if (KvSourceGrey(s) && s->outMode == OM_DIRECT && bits == 8)
    d->out_color_space = JCS_GRAYSCALE;
  else if (KvSourceCmyk(s))
    d->out_color_space = JCS_CMYK;
  else
    d->out_color_space = JCS_EXT_BGR;
  jpeg_calc_output_dimensions(d);
  s->outWidth = d->output_width;
  s->outHeight = d->output_height;
  s->outRowBytes = KvRowBytes(s->outWidth, bits);
  // The product is taken in 64 bits so that it cannot wrap before the comparison on a 32-bit
  // build.
  if ((ULONGLONG)s->outRowBytes * s->outHeight > KVXN13_MAX_OUTPUT)
    return KvFailStatus(s, KVXN13_ERR_TOO_LARGE);
  // Four bytes a pixel cover the widest row libjpeg gives here, CMYK; scratch holds a BGR row and
  // idxBuf one index a pixel.
  s->rowBuf = (BYTE *)malloc((size_t)s->outWidth * 4 + 16);
  s->scratch = (BYTE *)malloc((size_t)s->outWidth * 3 + 16);
  s->idxBuf = (BYTE *)malloc((size_t)s->outWidth + 16);
  if (!s->rowBuf || !s->scratch || !s->idxBuf)
    return KvFailStatus(s, KVXN13_ERR_NO_MEMORY);
  KvFillDecodeHeader(s);
  b->orientation = s->info.orientation;
  p->rowBytes = (DWORD)s->outRowBytes;
  p->luminance = (DWORD)s->info.luminance;
  p->chrominance = (DWORD)s->info.chrominance;
  p->subsample = (DWORD)s->info.subsample;
  p->scans = 0;
  return 0;
}

LONG KvDecodeInit(KvState *s)
{
  KVXN13_BLOCK *b = s->block;
  // Taken at stage 0, because KvFillDecodeHeader later overwrites the block's header and colour
  // table. A count outside 2 to 256, such as 1 or 300, means no palette.
  if (s->stage == 0) {
    /* the palette the caller left in the block before INIT, for outputs mapped to it */
    DWORD n = (b->p.decode.flags & KVXN13_F_GIVEN_COLOURS) ? b->p.decode.givenColours : b->header.biClrUsed;
    s->srcPalCount = n >= 2 && n <= 256 ? (int)n : 0;
    if (s->srcPalCount)
      memcpy(s->srcPal, b->colours, sizeof(RGBQUAD) * s->srcPalCount);
  }
  if (s->stage <= 2) {
    LONG r = KvOpenSource(s);
    if (r)
      return r;
  }
  if (s->stage == 2) {
    LONG r = KvDecodeSetup(s);
    if (r)
      return r;
    // Comments may take several calls to hand over; stage 3 keeps those calls from opening the
    // source and allocating the row buffers again.
    s->stage = 3;
  }
  LONG r = KvDeliverComments(s, &s->info.comments);
  if (r)
    return r;
  s->stage = DS_START;
  return KVXN13_RES_DONE;
}

static LONG KvNeedMore(KvState *s)
{
  if (s->block->input.flags & KVXN13_QF_INPUT_COMPLETE)
    return KvFailStatus(s, KVXN13_ERR_TRUNCATED);
  return KVXN13_RES_NEED_INPUT;
}

/* A decoded row (grey, BGR or CMYK as libjpeg gave it) to the output depth. */
static void KvConvertRow(KvState *s, const BYTE *decoded, DWORD y, BYTE *out)
{
  int w = (int)s->outWidth;
  const BYTE *bgr = decoded;
  if (KvSourceCmyk(s)) {
    KvCmykToBgr(decoded, w, s->cmykInverted, s->scratch);
    bgr = s->scratch;
  }
  if (s->mapLive) {
    KvMapRow(&s->map, bgr, w, (int)y, s->idxBuf);
    if (s->outBits <= 8) {
      KvPackRow(s->idxBuf, w, s->outBits, out);
      return;
    }
    // The indices are already in idxBuf, so scratch may be overwritten even when bgr points to it
    // after the CMYK conversion.
    BYTE *t = s->scratch;
    for (int x = 0; x < w; x++, t += 3) {
      const RGBQUAD *c = &s->map.pal[s->idxBuf[x]];
      t[0] = c->rgbBlue;
      t[1] = c->rgbGreen;
      t[2] = c->rgbRed;
    }
    bgr = s->scratch;
  }
  if (s->outBits == 16)
    KvBgrTo555(bgr, w, out);
  else
    memcpy(out, bgr, (size_t)w * 3);
}

/* the row bytes past the pixels, so every row of the output is defined */
static void KvClearPadding(KvState *s, BYTE *row)
{
  // Bits are rounded up to whole bytes: 5 pixels at 4 bits are 20 bits, so 3 bytes are used and
  // the rest of outRowBytes is cleared.
  size_t used = ((size_t)s->outWidth * s->outBits + 7) / 8;
  if (used < s->outRowBytes)
    memset(row + used, 0, s->outRowBytes - used);
}

static LONG KvOutputReady(KvState *s)
{
  KVXN13_QUEUE *q = &s->block->output;
  // An absent or zero-length queue is answered with a request for room, not an error, so it is
  // tested before KvqValid.
  if (!q->start || q->end == q->start)
    return KVXN13_RES_NEED_OUTPUT;
  if (!KvqValid(q))
    return KvFailStatus(s, KVXN13_ERR_BAD_QUEUE);
  return 0;
}

/* Room for the next output row: 0 with *place set, else the response to give (the rows of
   the band first, when there are any). */
static LONG KvNextRow(KvState *s, int band, BYTE **place)
{
  LONG r = KvOutputReady(s);
  if (!r && !(*place = KvqRowPlace(&s->block->output, s->outRowBytes)))
    r = KVXN13_RES_NEED_OUTPUT;
  return r && band ? KVXN13_RES_ROWS : r;
}

static void KvRowWritten(KvState *s, BYTE *place)
{
  KvClearPadding(s, place);
  KvqCommitRow(&s->block->output, s->outRowBytes);
}

/* Rows of libjpeg into the output queue, a band at a time. Rows libjpeg makes in the output's
   own layout it writes where they belong in the queue, as many as there is room for at once
   (bottom-up by address in a reverse queue); the others go through one row buffer. */
static LONG KvDecodeRows(KvState *s)
{
  struct jpeg_decompress_struct *d = &s->d;
  KVXN13_QUEUE *q = &s->block->output;
  int band = 0;
  while (d->output_scanline < d->output_height) {
    BYTE *place = NULL;
    LONG r = KvNextRow(s, band, &place);
    if (r)
      return r;
    if (s->outMode == OM_DIRECT) {
      JSAMPROW rows[KV_BAND_ROWS];
      size_t room = KvqRowRoom(q, s->outRowBytes);
      JDIMENSION want = (JDIMENSION)(KV_BAND_ROWS - band);
      if (want > room)
        want = (JDIMENSION)room;
      // The addresses are worked out before the commits below, because each commit moves the
      // position KvqRowAt counts from.
      for (JDIMENSION k = 0; k < want; k++)
        rows[k] = KvqRowAt(q, s->outRowBytes, k);
      JDIMENSION got = jpeg_read_scanlines(d, rows, want);
      // Rows already finished are reported first; the next call meets the same shortage with band
      // at 0 and asks for input then.
      if (!got)
        return band ? KVXN13_RES_ROWS : KvNeedMore(s);
      for (JDIMENSION k = 0; k < got; k++)
        KvRowWritten(s, rows[k]);
      band += (int)got;
    } else {
      // Kept before the read, which advances output_scanline; it is the row number the dither
      // pattern follows.
      DWORD y = d->output_scanline;
      JSAMPROW row = s->rowBuf;
      if (jpeg_read_scanlines(d, &row, 1) != 1)
        return band ? KVXN13_RES_ROWS : KvNeedMore(s);
      KvConvertRow(s, s->rowBuf, y, place);
      KvRowWritten(s, place);
      band++;
    }
    if (band >= KV_BAND_ROWS)
      return KVXN13_RES_ROWS;
  }
  // The last partial band goes out as ROWS and 0 follows on the next call: with ample room 70 rows
  // give bands of 32, 32 and 6, then 0.
  return band ? KVXN13_RES_ROWS : 0;
}

/* The whole pass into memory as blue-green-red, counted into the histogram. */
static LONG KvCollectRows(KvState *s)
{
  struct jpeg_decompress_struct *d = &s->d;
  size_t stride = (size_t)s->outWidth * 3;
  // Allocated on the first call of a pass; a call that resumes after waiting for input keeps
  // adding to the same image and histogram.
  if (!s->image) {
    if ((ULONGLONG)stride * s->outHeight > KVXN13_MAX_OUTPUT)
      return KvFailStatus(s, KVXN13_ERR_TOO_LARGE);
    s->image = (BYTE *)malloc(stride * s->outHeight);
    s->hist = (KvHist *)calloc(1, sizeof(KvHist));
    if (!s->image || !s->hist)
      return KvFailStatus(s, KVXN13_ERR_NO_MEMORY);
  }
  while (d->output_scanline < d->output_height) {
    DWORD y = d->output_scanline;
    JSAMPROW row = s->rowBuf;
    if (jpeg_read_scanlines(d, &row, 1) != 1)
      return KvNeedMore(s);
    BYTE *dst = s->image + stride * y;
    if (KvSourceCmyk(s))
      KvCmykToBgr(s->rowBuf, (int)s->outWidth, s->cmykInverted, dst);
    else
      memcpy(dst, s->rowBuf, stride);
    KvHistRow(s->hist, dst, (int)s->outWidth);
  }
  return 0;
}

static LONG KvMapRows(KvState *s)
{
  size_t stride = (size_t)s->outWidth * 3;
  int band = 0;
  while (s->rowsDone < s->outHeight) {
    BYTE *place = NULL;
    LONG r = KvNextRow(s, band, &place);
    if (r)
      return r;
    KvMapRow(&s->map, s->image + stride * s->rowsDone, (int)s->outWidth, (int)s->rowsDone, s->idxBuf);
    KvPackRow(s->idxBuf, (int)s->outWidth, s->outBits, place);
    KvRowWritten(s, place);
    s->rowsDone++;
    if (++band >= KV_BAND_ROWS)
      return KVXN13_RES_ROWS;
  }
  return band ? KVXN13_RES_ROWS : 0;
}

/* Takes in what the pass is to show: the scan asked for, or all input received so far. */
static LONG KvAbsorb(KvState *s)
{
  KVXN13_DECODE *p = &s->block->p.decode;
  struct jpeg_decompress_struct *d = &s->d;
  DWORD want = (p->flags & KVXN13_F_ALL_INPUT) ? 0 : p->scan;
  BOOL moved = FALSE;
  while (!jpeg_input_complete(d)) {
    // Scan 3 is known to be whole once libjpeg has moved on to scan 4 or the input has ended, so
    // the loop reads past the scan asked for.
    if (want && (DWORD)d->input_scan_number > want)
      break;
    int r = jpeg_consume_input(d);
    if (d->input_scan_number > KVXN13_MAX_SCANS)
      return KvFailStatus(s, KVXN13_ERR_CORRUPT);
    if (r == JPEG_SUSPENDED) {
      // A scan asked for by number has to arrive whole. Otherwise partial data is shown, unless
      // this call read nothing new and that scan was already shown.
      if (want || (!moved && s->passShown && (DWORD)d->input_scan_number == s->lastScanShown))
        return KvNeedMore(s);
      break;
    }
    moved = TRUE;
    if (r == JPEG_REACHED_EOI)
      break;
  }
  DWORD scan = (DWORD)d->input_scan_number;
  // Steps back from the scan that ended the loop to the one asked for. A file with fewer scans
  // than that shows its last one.
  if (want && want < scan)
    scan = want;
  if (!jpeg_start_output(d, (int)scan))
    return KvNeedMore(s);
  s->lastScanShown = scan;
  s->passShown = TRUE;
  return 0;
}

LONG KvDecodeStep(KvState *s)
{
  KVXN13_BLOCK *b = s->block;
  struct jpeg_decompress_struct *d = &s->d;
  BOOL buffered = s->op == KVXN13_OP_DECODE_PROGRESSIVE;
  LONG r;
  for (;;) {
    switch (s->stage) {
    case DS_START:
      if (!jpeg_start_decompress(d))
        return KvNeedMore(s);
      s->stage = buffered ? DS_PASS : DS_ROWS_START;
      break;
    case DS_PASS:
      b->p.decode.flags &= ~(DWORD)KVXN13_F_FINAL_PASS;
      // The first pass uses the choice made at INIT. Later ones choose anew, since the flags may
      // have changed and a two-pass map belongs to the pass before.
      if (s->passShown && (r = KvChoosePalette(s)) != 0)
        return r;
      if ((r = KvAbsorb(s)) != 0)
        return r;
      s->stage = DS_ROWS_START;
      break;
    case DS_ROWS_START:
      if ((r = KvOutputReady(s)) != 0)
        return r;
      b->output.rear = b->output.front;   /* each pass starts at the front */
      s->rowsDone = 0;
      if (s->outMode == OM_TWO_PASS) {
        // Dropping the last pass's image and histogram makes KvCollectRows start again from zeroed
        // counts.
        free(s->image);
        free(s->hist);
        s->image = NULL;
        s->hist = NULL;
        s->stage = DS_COLLECT;
      } else {
        s->stage = DS_ROWS;
      }
      break;
    case DS_COLLECT: {
      if ((r = KvCollectRows(s)) != 0)
        return r;
      KVXN13_DECODE *p = &b->p.decode;
      int most = 1 << s->outBits;
      // A wanted count below 2 or above the depth's limit is ignored: asking for 20 colours at 4
      // bits gives 16.
      int want = (p->flags & KVXN13_F_COLOUR_COUNT) && p->chooseColours >= 2 && (int)p->chooseColours <= most
                     ? (int)p->chooseColours
                     : most;
      s->outPalCount = KvMedianCut(s->hist, want, s->outPal);
      if (s->mapLive)
        KvMapFree(&s->map);
      s->mapLive = KvMapInit(&s->map, s->outPal, s->outPalCount, (p->flags & KVXN13_F_DITHER) != 0);
      if (!s->mapLive)
        return KvFailStatus(s, KVXN13_ERR_NO_MEMORY);
      memset(b->colours, 0, sizeof(b->colours));
      memcpy(b->colours, s->outPal, sizeof(RGBQUAD) * s->outPalCount);
      b->header.biClrUsed = (DWORD)s->outPalCount;
      s->stage = DS_MAP;
      return KVXN13_RES_PALETTE;
    }
    case DS_MAP:
      if ((r = KvMapRows(s)) != 0)
        return r;
      s->stage = DS_END;
      break;
    case DS_ROWS:
      if ((r = KvDecodeRows(s)) != 0)
        return r;
      s->stage = DS_END;
      break;
    case DS_END:
      b->p.decode.scans = (DWORD)d->input_scan_number;
      if (!buffered) {
        /* on to the end marker, past whatever follows the last row's data: damage there is
           damage to the file */
        if (!jpeg_finish_decompress(d))
          return KvNeedMore(s);
        return KVXN13_RES_DONE;
      }
      if (!jpeg_finish_output(d))
        return KvNeedMore(s);
      // Tested after jpeg_finish_output, which reads on to the next scan header or the end marker.
      // With 10 scans in the file, a pass that showed scan 7 does not set the flag.
      if (jpeg_input_complete(d) && s->lastScanShown == (DWORD)d->input_scan_number)
        b->p.decode.flags |= KVXN13_F_FINAL_PASS;
      s->stage = DS_PASS;
      s->phase = KP_PASS_DONE;
      return KVXN13_RES_DONE;
    default:
      return KvFailStatus(s, KVXN13_ERR_BAD_REQUEST);
    }
  }
}
