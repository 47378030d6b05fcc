/* KVXN13: the glue to libjpeg-turbo. An error manager that never exits, a suspending source
   over the caller's input queue (or over a buffer the library owns), a growing destination,
   the quality numbers, and what the header and markers of a JPEG file say. */
#include <stdlib.h>
#include <string.h>
#include "kvx_int.h"
#include "jerror.h"

/* ---- errors ---- */

LONG KvStatusOfJpegError(int code)
{
  switch (code) {
  case JERR_OUT_OF_MEMORY:
    return KVXN13_ERR_NO_MEMORY;
  case JERR_NO_BACKING_STORE:
  case JERR_IMAGE_TOO_BIG:
  case JERR_WIDTH_OVERFLOW:
    return KVXN13_ERR_TOO_LARGE;
  case JERR_BAD_PRECISION:
  case JERR_NOT_COMPILED:
  case JERR_CCIR601_NOTIMPL:
  case JERR_CONVERSION_NOTIMPL:
  case JERR_NO_ARITH_TABLE:
  case JERR_ARITH_NOTIMPL:
    return KVXN13_ERR_UNSUPPORTED;
  case JERR_NO_SOI:
    return KVXN13_ERR_NOT_RECOGNISED;
  case JERR_INPUT_EOF:
  case JERR_INPUT_EMPTY:
    return KVXN13_ERR_TRUNCATED;
  case JERR_BAD_SCAN_SCRIPT:
  case JERR_BAD_PROG_SCRIPT:
    return KVXN13_ERR_BAD_SCRIPT;
  default:
    return KVXN13_ERR_CORRUPT;
  }
}

/* data that ended early, whatever libjpeg made of the end marker put in its place */
static BOOL KvRanOut(j_common_ptr cinfo)
{
  return cinfo->is_decompressor && ((j_decompress_ptr)cinfo)->src &&
         ((KvSrc *)((j_decompress_ptr)cinfo)->src)->endGiven;
}

static void KvErrorExit(j_common_ptr cinfo)
{
  KvErr *e = (KvErr *)cinfo->err;
  if (!e->status)
    e->status = KvRanOut(cinfo) ? KVXN13_ERR_TRUNCATED : KvStatusOfJpegError(e->pub.msg_code);
  longjmp(*e->jump, 1);
}

/* Damage in the coded data is an error here, not a grey patch: a viewer shows a damaged
   file's message rather than a picture with invented parts. Harmless oddities pass. */
static void KvEmitMessage(j_common_ptr cinfo, int level)
{
  KvErr *e = (KvErr *)cinfo->err;
  if (level >= 0)
    return;
  switch (e->pub.msg_code) {
  case JWRN_HIT_MARKER:
  case JWRN_HUFF_BAD_CODE:
  case JWRN_MUST_RESYNC:
  case JWRN_NOT_SEQUENTIAL:
  case JWRN_BOGUS_PROGRESSION:
  case JWRN_JPEG_EOF:
  case JWRN_ARITH_BAD_CODE:
    e->status = KvRanOut(cinfo) ? KVXN13_ERR_TRUNCATED : KVXN13_ERR_CORRUPT;
    longjmp(*e->jump, 1);
  default:
    e->pub.num_warnings++;
  }
}

static void KvOutputMessage(j_common_ptr) {}

void KvErrInit(KvErr *e, jmp_buf *jump)
{
  jpeg_std_error(&e->pub);
  e->pub.error_exit = KvErrorExit;
  e->pub.emit_message = KvEmitMessage;
  e->pub.output_message = KvOutputMessage;
  e->jump = jump;
  e->status = 0;
}

void KvFail(j_common_ptr cinfo, LONG status)
{
  KvErr *e = (KvErr *)cinfo->err;
  e->status = status;
  longjmp(*e->jump, 1);
}

/* ---- the walk over a stream's segments ---- */

void KvWalkBytes(KvWalk *w, const BYTE *p, size_t n)
{
  const BYTE *end = p + n;
  while (p < end && w->state != KW_DONE) {
    switch (w->state) {
    case KW_MARKER:   /* anything but 0xFF between segments is passed over, as libjpeg does */
      if (*p++ == 0xFF)
        w->state = KW_CODE;
      break;
    case KW_CODE: {
      BYTE c = *p++;
      if (c == 0xFF)
        break;   /* fill bytes */
      if (c == (BYTE)JPEG_EOI)
        w->state = KW_DONE;
      else if (c == 0x00 || c == 0x01 || c == 0xD8 || (c >= 0xD0 && c <= 0xD7))
        w->state = KW_MARKER;   /* markers without a length */
      else {
        w->state = KW_LENGTH;
        w->scanHeader = c == 0xDA;
        w->length = 0;
        w->lengthBytes = 0;
      }
      break;
    }
    case KW_LENGTH:
      w->length = w->length << 8 | *p++;
      if (++w->lengthBytes == 2) {
        w->left = w->length >= 2 ? w->length - 2 : 0;
        w->state = KW_SEGMENT;
      }
      break;
    case KW_SEGMENT: {
      size_t take = (size_t)(end - p) < w->left ? (size_t)(end - p) : w->left;
      p += take;
      w->left -= take;
      if (!w->left)
        w->state = w->scanHeader ? KW_DATA : KW_MARKER;
      break;
    }
    case KW_DATA: {
      const BYTE *ff = (const BYTE *)memchr(p, 0xFF, (size_t)(end - p));
      if (!ff) {
        p = end;
        break;
      }
      p = ff + 1;
      w->state = KW_DATA_FF;
      break;
    }
    case KW_DATA_FF: {
      BYTE c = *p++;
      if (c == 0x00 || (c >= 0xD0 && c <= 0xD7))
        w->state = KW_DATA;   /* a stuffed zero or a restart marker: the data goes on */
      else if (c != 0xFF) {
        w->state = KW_CODE;   /* a marker ends the scan's data */
        --p;
      }
      break;
    }
    }
  }
}

/* ---- source ---- */

static void KvSrcInit(j_decompress_ptr) {}
static void KvSrcTerm(j_decompress_ptr) {}

/* the walk follows the bytes libjpeg has been given so far */
static void KvSrcWalk(KvSrc *s)
{
  if (!s->walking || s->walked < s->bufAt)
    return;
  ULONGLONG to = s->bufAt + s->bufLen;
  if (s->walked < to) {
    KvWalkBytes(&s->walk, s->bufStart + (size_t)(s->walked - s->bufAt), (size_t)(to - s->walked));
    s->walked = to;
  }
}

static BOOL KvSrcInputComplete(const KvSrc *s)
{
  return !s->q || (s->q->flags & KVXN13_QF_INPUT_COMPLETE);
}

/* Hands libjpeg the next window of what it may read in this request, from p on */
static void KvSrcGive(KvSrc *s, const BYTE *p)
{
  size_t n = (size_t)(s->bufStart + s->bufLen - p);
  if (n > KV_WINDOW_BYTES)
    n = KV_WINDOW_BYTES;
  s->winStart = s->pub.next_input_byte = p;
  s->pub.bytes_in_buffer = n;
  s->winEnd = p + n;
}

/* Gives libjpeg the next window while this request has bytes for it. libjpeg writes its place
   back only when a whole unit (a marker segment, an MCU) is read, and never from inside a
   window just handed to it: a place other than the window's start is the one it recorded.
   With no more bytes it suspends until more input comes, to go on from that place. When no
   more will come, an end marker stands in once (a file whose last marker is missing decodes;
   data that is really cut short then fails as truncated), and a second call fails.
   Arithmetic-coded data carries no sign of where it stops, so input that ends inside it is
   truncated at once. */
static boolean KvSrcFill(j_decompress_ptr d)
{
  static const JOCTET kEnd[2] = {0xFF, (JOCTET)JPEG_EOI};
  KvSrc *s = (KvSrc *)d->src;
  if (!s->endGiven) {
    if (s->pub.next_input_byte != s->winStart)
      s->restart = s->pub.next_input_byte;
    if (s->winEnd < s->bufStart + s->bufLen) {
      KvSrcGive(s, s->winEnd);
      return TRUE;
    }
  }
  if (!KvSrcInputComplete(s)) {
    s->suspended = TRUE;
    s->pub.next_input_byte = s->restart;
    s->pub.bytes_in_buffer = (size_t)(s->bufStart + s->bufLen - s->restart);
    return FALSE;
  }
  if (d->arith_code) {
    if (s->mem && !s->walking) {
      memset(&s->walk, 0, sizeof(s->walk));
      s->walking = TRUE;
      s->walked = 0;
    }
    KvSrcWalk(s);
    if (s->walking && (s->walk.state == KW_DATA || s->walk.state == KW_DATA_FF))
      KvFail((j_common_ptr)d, KVXN13_ERR_TRUNCATED);
  }
  if (!s->endGiven) {
    s->endGiven = TRUE;
    s->pub.next_input_byte = kEnd;
    s->pub.bytes_in_buffer = 2;
    return TRUE;
  }
  KvFail((j_common_ptr)d, KVXN13_ERR_TRUNCATED);
  return FALSE;
}

/* libjpeg records its place before it skips: the place after the skip is its new one */
static void KvSrcSkip(j_decompress_ptr d, long n)
{
  KvSrc *s = (KvSrc *)d->src;
  if (n <= 0)
    return;
  size_t left = (size_t)n;
  if (left <= s->pub.bytes_in_buffer) {
    s->pub.next_input_byte += left;
    s->pub.bytes_in_buffer -= left;
    return;
  }
  if (!s->endGiven) {
    const BYTE *end = s->bufStart + s->bufLen;
    size_t there = (size_t)(end - s->pub.next_input_byte);
    const BYTE *to = left <= there ? s->pub.next_input_byte + left : end;
    left -= (size_t)(to - s->pub.next_input_byte);
    s->restart = to;
    KvSrcGive(s, to);
    if (!left)
      return;
  } else {
    left -= s->pub.bytes_in_buffer;
    s->pub.next_input_byte += s->pub.bytes_in_buffer;
    s->pub.bytes_in_buffer = 0;
  }
  if (KvSrcInputComplete(s))
    KvFail((j_common_ptr)d, KVXN13_ERR_TRUNCATED);
  s->skipPending += left;   /* skipped once the bytes arrive */
}

static void KvSrcSetup(j_decompress_ptr d, KvSrc *s)
{
  s->pub.init_source = KvSrcInit;
  s->pub.fill_input_buffer = KvSrcFill;
  s->pub.skip_input_data = KvSrcSkip;
  s->pub.resync_to_restart = jpeg_resync_to_restart;
  s->pub.term_source = KvSrcTerm;
  s->d = d;
  d->src = &s->pub;
}

void KvSrcQueue(j_decompress_ptr d, KvSrc *s, KVXN13_QUEUE *q, KvBuf *taken)
{
  memset(s, 0, sizeof(*s));
  s->q = q;
  if (taken) {
    s->stage = *taken;
    memset(taken, 0, sizeof(*taken));
  }
  KvSrcSetup(d, s);
  KvSrcRefresh(s);
}

void KvSrcMemory(j_decompress_ptr d, KvSrc *s, const BYTE *p, size_t n)
{
  memset(s, 0, sizeof(*s));
  s->mem = p;
  s->memLen = n;
  KvSrcSetup(d, s);
  s->bufStart = s->restart = p;
  s->bufLen = n;
  KvSrcGive(s, p);
}

/* the stage's bytes libjpeg has not read */
static size_t KvStageLeft(const KvSrc *s)
{
  return s->stage.len - s->stageAt;
}

/* drops n read bytes from the front of the stage: only the read position moves */
static void KvStageDrop(KvSrc *s, size_t n)
{
  s->stageAt += n < KvStageLeft(s) ? n : KvStageLeft(s);
  if (s->stageAt == s->stage.len)
    s->stage.len = s->stageAt = 0;
}

/* the queue's bytes behind the stage's unread ones; the read bytes in front make room first
   when there are at least as many of them, so that no byte is moved more than once */
static BOOL KvStageTake(KvSrc *s, KVXN13_QUEUE *q)
{
  if (!KvqAvail(q))
    return TRUE;
  if (s->stageAt && s->stageAt >= KvStageLeft(s)) {
    memmove(s->stage.data, s->stage.data + s->stageAt, KvStageLeft(s));
    s->stage.len -= s->stageAt;
    s->stageAt = 0;
  }
  return KvBufTakeQueue(&s->stage, q);
}

void KvSrcRefresh(KvSrc *s)
{
  KVXN13_QUEUE *q = s->q;
  if (!q || s->endGiven)
    return;
  if (s->skipPending) {
    size_t n = KvStageLeft(s) < s->skipPending ? KvStageLeft(s) : s->skipPending;
    KvStageDrop(s, n);
    s->skipPending -= n;
    s->bufAt += n;
    n = KvqAvail(q) < s->skipPending ? KvqAvail(q) : s->skipPending;
    KvqSkip(q, n);
    s->skipPending -= n;
    s->bufAt += n;
    /* a segment that runs past the end of the file */
    if (s->skipPending && KvSrcInputComplete(s))
      KvFail((j_common_ptr)s->d, KVXN13_ERR_TRUNCATED);
  }
  if (q->front == q->end && q->rear < q->front)
    q->front = q->start;
  s->staged = KvStageLeft(s) || q->rear < q->front;
  if (!s->staged && s->holdAll) {
    /* held data is read where it lies once all of it is there in one piece; until then it
       moves out of the queue, which the caller may need for the rest */
    s->bufStart = q->front;
    s->bufLen = (size_t)(q->rear - q->front);
    KvSrcWalk(s);
    s->staged = s->walk.state != KW_DONE && !KvSrcInputComplete(s);
  }
  if (s->staged) {
    if (!KvStageTake(s, q))
      KvFail((j_common_ptr)s->d, KVXN13_ERR_NO_MEMORY);
    s->bufStart = s->stage.data + s->stageAt;
    s->bufLen = KvStageLeft(s);
  } else {
    s->bufStart = q->front;
    s->bufLen = (size_t)(q->rear - q->front);
  }
  s->restart = s->bufStart;
  s->suspended = FALSE;
  KvSrcGive(s, s->bufStart);
}

void KvSrcSync(KvSrc *s)
{
  KVXN13_QUEUE *q = s->q;
  if (!q)
    return;
  size_t used = s->bufLen;   /* at the stand-in end marker everything was read */
  const BYTE *p = s->pub.next_input_byte;
  if (!s->endGiven && p >= s->bufStart && p <= s->bufStart + s->bufLen)
    used = (size_t)(p - s->bufStart);
  if (s->staged)
    KvStageDrop(s, used);
  else
    q->front += used;
  if (q->front == q->end && q->rear < q->end)
    q->front = q->start;
  s->bufAt += used;
  s->bufStart = s->staged ? s->stage.data + s->stageAt : q->front;
  s->bufLen -= used;
  /* libjpeg waits for more than the queue holds and the caller has no room for a byte */
  if (s->suspended && !s->staged && KvqAvail(q) && !KvqFree(q) && !KvStageTake(s, q))
    KvFail((j_common_ptr)s->d, KVXN13_ERR_NO_MEMORY);
}

void KvSrcHoldScans(KvSrc *s)
{
  if (!s->q || s->walking)
    return;
  s->holdAll = TRUE;
  memset(&s->walk, 0, sizeof(s->walk));
  s->walk.state = KW_DATA;
  s->walking = TRUE;
  s->walked = s->bufAt + (ULONGLONG)(s->pub.next_input_byte - s->bufStart);
}

BOOL KvSrcComplete(KvSrc *s)
{
  KvSrcWalk(s);
  return s->walk.state == KW_DONE || KvSrcInputComplete(s);
}

void KvSrcFree(KvSrc *s)
{
  KvBufFree(&s->stage);
  s->stageAt = 0;
}

/* ---- destination ---- */

#define KV_STAGE_BYTES 65536

static void KvDstKeep(j_compress_ptr c, KvDst *d, const BYTE *p, size_t n)
{
  if (n > (size_t)KVXN13_MAX_OUTPUT - d->total)
    KvFail((j_common_ptr)c, KVXN13_ERR_TOO_LARGE);
  d->total += n;
  size_t put = 0;
  if (d->q && !d->buf.len && KvqValid(d->q) && !(d->q->flags & KVXN13_QF_REVERSE))
    put = KvqPut(d->q, p, n);
  if (put < n && !KvBufAppend(&d->buf, p + put, n - put))
    KvFail((j_common_ptr)c, KVXN13_ERR_NO_MEMORY);
}

static void KvDstStart(j_compress_ptr c)
{
  KvDst *d = (KvDst *)c->dest;
  d->buf.len = 0;
  d->total = 0;
  if (d->q) {
    if (!d->stage && !(d->stage = (BYTE *)malloc(KV_STAGE_BYTES)))
      KvFail((j_common_ptr)c, KVXN13_ERR_NO_MEMORY);
    d->pub.next_output_byte = d->stage;
    d->pub.free_in_buffer = KV_STAGE_BYTES;
    return;
  }
  if (!KvBufReserve(&d->buf, 65536))
    KvFail((j_common_ptr)c, KVXN13_ERR_NO_MEMORY);
  d->pub.next_output_byte = d->buf.data;
  d->pub.free_in_buffer = d->buf.cap;
}

static boolean KvDstEmpty(j_compress_ptr c)
{
  KvDst *d = (KvDst *)c->dest;
  if (d->q) {
    KvDstKeep(c, d, d->stage, KV_STAGE_BYTES);
    d->pub.next_output_byte = d->stage;
    d->pub.free_in_buffer = KV_STAGE_BYTES;
    return TRUE;
  }
  d->buf.len = d->buf.cap;
  if (!KvBufReserve(&d->buf, d->buf.cap))
    KvFail((j_common_ptr)c, d->buf.cap >= (size_t)KVXN13_MAX_OUTPUT / 2 ? KVXN13_ERR_TOO_LARGE : KVXN13_ERR_NO_MEMORY);
  d->pub.next_output_byte = d->buf.data + d->buf.len;
  d->pub.free_in_buffer = d->buf.cap - d->buf.len;
  return TRUE;
}

static void KvDstTerm(j_compress_ptr c)
{
  KvDst *d = (KvDst *)c->dest;
  if (d->q)
    KvDstKeep(c, d, d->stage, KV_STAGE_BYTES - d->pub.free_in_buffer);
  else
    d->buf.len = d->buf.cap - d->pub.free_in_buffer;
}

void KvDstInit(j_compress_ptr c, KvDst *d, KVXN13_QUEUE *q)
{
  d->q = q;
  d->pub.init_destination = KvDstStart;
  d->pub.empty_output_buffer = KvDstEmpty;
  d->pub.term_destination = KvDstTerm;
  c->dest = &d->pub;
}

size_t KvDstLength(KvDst *d)
{
  return d->buf.len;
}

/* ---- quality numbers ---- */

/* The example tables of the JPEG standard, as libjpeg installs them at scale 100 %, made
   under the library's own error manager: a failure comes back here instead of ending the
   process. */
static BOOL KvMakeStandardTables(unsigned int out[2][DCTSIZE2])
{
  struct jpeg_compress_struct c;
  jmp_buf jump;
  KvErr err;
  KvErrInit(&err, &jump);
  c.err = &err.pub;
  c.mem = NULL;
  if (setjmp(jump)) {
    jpeg_destroy_compress(&c);
    return FALSE;
  }
  jpeg_create_compress(&c);
  c.in_color_space = JCS_RGB;
  c.input_components = 3;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 50, FALSE);   /* 50 = the tables unscaled */
  for (int t = 0; t < 2; t++)
    for (int i = 0; i < DCTSIZE2; i++)
      out[t][i] = c.quant_tbl_ptrs[t]->quantval[i];
  jpeg_destroy_compress(&c);
  return TRUE;
}

/* Made once, whichever thread asks first; the others wait for it. A failed attempt leaves
   them to be made by the next caller. */
static BOOL KvStandardTable(BOOL chroma, unsigned int out[DCTSIZE2])
{
  static unsigned int tables[2][DCTSIZE2];
  static volatile LONG state;   /* 0 not made, 1 being made, 2 ready */
  for (;;) {
    LONG was = InterlockedCompareExchange(&state, 1, 0);
    if (was == 2)
      break;
    if (was == 1) {
      Sleep(0);
      continue;
    }
    BOOL made = KvMakeStandardTables(tables);
    InterlockedExchange(&state, made ? 2 : 0);
    if (!made)
      return FALSE;
    break;
  }
  memcpy(out, tables[chroma ? 1 : 0], sizeof(tables[0]));
  return TRUE;
}

static int KvClampQuality(int q)
{
  return q < 1 ? 1 : q > 255 ? 255 : q;
}

BOOL KvQualityTable(int q, BOOL chroma, unsigned int out[DCTSIZE2])
{
  unsigned int std[DCTSIZE2];
  if (!KvStandardTable(chroma, std))
    return FALSE;
  q = KvClampQuality(q);
  for (int i = 0; i < DCTSIZE2; i++) {
    unsigned int v = (std[i] * (unsigned int)q + 32) / 64;
    out[i] = v < 1 ? 1 : v > 255 ? 255 : v;
  }
  return TRUE;
}

int KvQualityOfTable(const JQUANT_TBL *t, BOOL chroma)
{
  unsigned int std[DCTSIZE2];
  if (!t)
    return 0;
  if (!KvStandardTable(chroma, std))
    return -1;
  int best = 1;
  unsigned long bestErr = ~0UL;
  for (int q = 1; q <= 255; q++) {
    unsigned long err = 0;
    for (int i = 0; i < DCTSIZE2; i++) {
      unsigned int v = (std[i] * (unsigned int)q + 32) / 64;
      v = v < 1 ? 1 : v > 255 ? 255 : v;
      unsigned int f = t->quantval[i];
      err += v > f ? v - f : f - v;
    }
    if (err < bestErr) {
      bestErr = err;
      best = q;
    }
  }
  return best;
}

void KvSetQuality(j_compress_ptr c, int luminance, int chrominance)
{
  unsigned int t[DCTSIZE2];
  if (!KvQualityTable(luminance, FALSE, t))
    KvFail((j_common_ptr)c, KVXN13_ERR_NO_MEMORY);
  jpeg_add_quant_table(c, 0, t, 100, TRUE);
  if (!KvQualityTable(chrominance, TRUE, t))
    KvFail((j_common_ptr)c, KVXN13_ERR_NO_MEMORY);
  jpeg_add_quant_table(c, 1, t, 100, TRUE);
}

int KvSubsampleOf(j_decompress_ptr d)
{
  if (d->num_components < 3)
    return 0;
  int h = d->comp_info[0].h_samp_factor, v = d->comp_info[0].v_samp_factor;
  int hc = d->comp_info[1].h_samp_factor, vc = d->comp_info[1].v_samp_factor;
  int ratio = (h * v) / (hc * vc > 0 ? hc * vc : 1);
  return ratio >= 4 ? 2 : ratio >= 2 ? 1 : 0;
}

void KvSetSubsample(j_compress_ptr c, int subsample)
{
  if (c->num_components < 3)
    return;
  c->comp_info[0].h_samp_factor = subsample >= 1 ? 2 : 1;
  c->comp_info[0].v_samp_factor = subsample >= 2 ? 2 : 1;
  for (int i = 1; i < c->num_components; i++)
    c->comp_info[i].h_samp_factor = c->comp_info[i].v_samp_factor = 1;
}

/* ---- Exif orientation ---- */

static const int kExifToCode[9] = {0, 0, 5, 4, 1, 7, 2, 3, 6};
static const int kCodeToExif[8] = {1, 4, 6, 7, 3, 2, 8, 5};

/* The Orientation entry of IFD0: its value's offset in the body, or 0 */
static size_t KvExifOrientationAt(const BYTE *p, size_t n, BOOL *big)
{
  if (n < 14 || memcmp(p, "Exif\0\0", 6) != 0)
    return 0;
  const BYTE *t = p + 6;
  size_t tn = n - 6;
  if (t[0] == 'I' && t[1] == 'I')
    *big = FALSE;
  else if (t[0] == 'M' && t[1] == 'M')
    *big = TRUE;
  else
    return 0;
#define RD16(o) (*big ? (unsigned)(t[o] << 8 | t[(o) + 1]) : (unsigned)(t[o] | t[(o) + 1] << 8))
#define RD32(o) (*big ? ((DWORD)RD16(o) << 16 | RD16((o) + 2)) : ((DWORD)RD16(o) | (DWORD)RD16((o) + 2) << 16))
  DWORD ifd = RD32(4);
  if (ifd < 8 || ifd > tn - 2)
    return 0;
  unsigned count = RD16(ifd);
  for (unsigned i = 0; i < count; i++) {
    size_t e = ifd + 2 + (size_t)i * 12;
    if (e + 12 > tn)
      return 0;
    if (RD16(e) == 0x0112 && RD16(e + 2) == 3)
      return 6 + e + 8;
  }
  return 0;
#undef RD16
#undef RD32
}

int KvOrientationFromExif(const BYTE *p, size_t n)
{
  BOOL big = FALSE;
  size_t at = KvExifOrientationAt(p, n, &big);
  if (!at)
    return 0;
  unsigned v = big ? (unsigned)(p[at] << 8 | p[at + 1]) : (unsigned)(p[at] | p[at + 1] << 8);
  return v >= 1 && v <= 8 ? kExifToCode[v] : 0;
}

BOOL KvPatchExifOrientation(BYTE *p, size_t n, int code)
{
  BOOL big = FALSE;
  size_t at = KvExifOrientationAt(p, n, &big);
  if (!at)
    return FALSE;
  unsigned v = (unsigned)kCodeToExif[code & 7];
  p[at] = (BYTE)(big ? v >> 8 : v);
  p[at + 1] = (BYTE)(big ? v : v >> 8);
  return TRUE;
}

size_t KvMinimalExif(int code, BYTE out[64])
{
  static const BYTE body[] = {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0,
                              1, 0,                       /* one entry */
                              0x12, 0x01, 3, 0, 1, 0, 0, 0, 1, 0, 0, 0,
                              0, 0, 0, 0};                /* no next IFD */
  memcpy(out, body, sizeof(body));
  out[6 + 8 + 2 + 8] = (BYTE)kCodeToExif[code & 7];
  return sizeof(body);
}

/* ---- what the header says ---- */

/* libjpeg takes the frame header's numbers as they come and checks some of them only when a
   scan starts: every field read here (and by the decode) is checked first. */
LONG KvCheckFrame(j_decompress_ptr d)
{
  if (d->image_width > KVXN13_MAX_DIMENSION || d->image_height > KVXN13_MAX_DIMENSION ||
      (ULONGLONG)d->image_width * d->image_height > KVXN13_MAX_PIXELS)
    return KVXN13_ERR_TOO_LARGE;
  if (d->num_components != 1 && d->num_components != 3 && d->num_components != 4)
    return KVXN13_ERR_CORRUPT;
  int maxH = 1, maxV = 1;
  for (int i = 0; i < d->num_components; i++) {
    const jpeg_component_info *c = &d->comp_info[i];
    if (c->quant_tbl_no < 0 || c->quant_tbl_no >= NUM_QUANT_TBLS || c->h_samp_factor < 1 ||
        c->h_samp_factor > MAX_SAMP_FACTOR || c->v_samp_factor < 1 || c->v_samp_factor > MAX_SAMP_FACTOR)
      return KVXN13_ERR_CORRUPT;
    maxH = c->h_samp_factor > maxH ? c->h_samp_factor : maxH;
    maxV = c->v_samp_factor > maxV ? c->v_samp_factor : maxV;
  }
  /* a component whose sampling does not divide the largest cannot be put together into
     pixels: the decode refuses it, and so does every operation, which would otherwise write a
     file that nothing here opens */
  for (int i = 0; i < d->num_components; i++)
    if (maxH % d->comp_info[i].h_samp_factor || maxV % d->comp_info[i].v_samp_factor)
      return KVXN13_ERR_CORRUPT;
  if (d->data_precision != 8)
    return KVXN13_ERR_UNSUPPORTED;
  return 0;
}

void KvInfoFromJpeg(j_decompress_ptr d, KvInfo *info)
{
  info->isKvx = FALSE;
  /* a JPEG file whatever its entropy coding: callers choose their decode by this tag */
  info->tag = d->progressive_mode ? KVXN13_TAG_PJPG : KVXN13_TAG_JPEG;
  info->width = d->image_width;
  info->height = d->image_height;
  info->components = d->num_components;
  info->storedDepth = d->num_components == 1 ? 8 : 24;
  info->paletteEntries = 0;
  info->luminance = KvQualityOfTable(d->quant_tbl_ptrs[d->comp_info[0].quant_tbl_no], FALSE);
  info->chrominance = d->num_components >= 3
                          ? KvQualityOfTable(d->quant_tbl_ptrs[d->comp_info[1].quant_tbl_no], TRUE)
                          : info->luminance;
  if (info->luminance < 0 || info->chrominance < 0)
    KvFail((j_common_ptr)d, KVXN13_ERR_NO_MEMORY);
  info->subsample = KvSubsampleOf(d);
  info->xPelsPerMeter = info->yPelsPerMeter = 0;
  if (d->density_unit == 1) {          /* dots per inch */
    info->xPelsPerMeter = (LONG)(d->X_density * 10000L / 254);
    info->yPelsPerMeter = (LONG)(d->Y_density * 10000L / 254);
  } else if (d->density_unit == 2) {   /* dots per centimetre */
    info->xPelsPerMeter = (LONG)d->X_density * 100;
    info->yPelsPerMeter = (LONG)d->Y_density * 100;
  }
  info->versionMajor = d->saw_JFIF_marker ? d->JFIF_major_version : 0;
  info->versionMinor = d->saw_JFIF_marker ? d->JFIF_minor_version : 0;
  info->orientation = 0;
  for (jpeg_saved_marker_ptr m = d->marker_list; m; m = m->next)
    if (m->marker == JPEG_APP0 + 1 && !info->orientation)
      info->orientation = KvOrientationFromExif(m->data, m->data_length);
}

/* A comment segment, read whole into the list at client_data (or passed over without one).
   libjpeg's own saving would keep every comment of a file in a list it walks to its end for
   each new one: a file of many comments would take time by their square. Here each comment
   joins the library's list as it comes, and one past the list's bounds ends the reading.
   Until all of its bytes are there the segment waits, its place unrecorded, and is read again
   from its start when they are. */
static boolean KvReadComment(j_decompress_ptr d)
{
  struct jpeg_source_mgr *src = d->src;
  const JOCTET *p = src->next_input_byte;
  size_t have = src->bytes_in_buffer;
  BYTE head[2];
  for (int i = 0; i < 2; i++) {
    if (!have) {
      if (!(*src->fill_input_buffer)(d))
        return FALSE;
      p = src->next_input_byte;
      have = src->bytes_in_buffer;
    }
    head[i] = *p++;
    have--;
  }
  size_t length = (size_t)(head[0] << 8 | head[1]);
  if (length < 2)
    KvFail((j_common_ptr)d, KVXN13_ERR_CORRUPT);
  length -= 2;
  KvComments *list = (KvComments *)d->client_data;
  char *text = NULL;
  if (list) {
    LONG status = KvCommentsRoom(list, length, &text);
    if (status)
      KvFail((j_common_ptr)d, status);
  }
  for (size_t got = 0; got < length;) {
    if (!have) {
      if (!(*src->fill_input_buffer)(d))
        return FALSE;
      p = src->next_input_byte;
      have = src->bytes_in_buffer;
    }
    size_t n = have < length - got ? have : length - got;
    if (text)
      memcpy(text + got, p, n);
    p += n;
    have -= n;
    got += n;
  }
  if (list)
    KvCommentsKeep(list);
  src->next_input_byte = p;
  src->bytes_in_buffer = have;
  return TRUE;
}

static void KvProgressGuard(j_common_ptr cinfo)
{
  if (cinfo->is_decompressor && ((j_decompress_ptr)cinfo)->input_scan_number > KVXN13_MAX_SCANS)
    KvFail(cinfo, KVXN13_ERR_CORRUPT);
}

void KvDecompressCaps(j_decompress_ptr d, struct jpeg_progress_mgr *pm, KvComments *comments)
{
  memset(pm, 0, sizeof(*pm));
  pm->progress_monitor = KvProgressGuard;
  d->progress = pm;
  /* libjpeg's whole-image buffers (progressive coefficients) stay under the output cap */
  d->mem->max_memory_to_use = (long)(KVXN13_MAX_OUTPUT > 0x7FFFFFFF ? 0x7FFFFFFF : KVXN13_MAX_OUTPUT);
  d->client_data = comments;
  jpeg_set_marker_processor(d, JPEG_COM, KvReadComment);
  jpeg_save_markers(d, JPEG_APP0 + 1, 0xFFFF);
}

BOOL KvIsJpeg(const BYTE *p, size_t n)
{
  return n >= 3 && p[0] == 0xFF && p[1] == 0xD8 && p[2] == 0xFF;
}
