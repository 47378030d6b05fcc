/* KVXN13: the two exports, the per-block state and what the operations share.

   The library keeps one state per block, keyed by the block's address: INIT makes a new one
   (dropping any earlier), END frees it, ERROR frees it before answering. Every request runs
   under its own setjmp, where libjpeg's errors, damaged files and the caps come back with a
   status. */
#include <stdlib.h>
#include <string.h>
#include "kvx_int.h"

/* the table of states; its lock is made when the module is loaded */
static struct KvLock {
  CRITICAL_SECTION cs;
  KvLock() { InitializeCriticalSection(&cs); }
  ~KvLock() { DeleteCriticalSection(&cs); }
} g_lockHolder;
#define g_lock (g_lockHolder.cs)
static KvState *g_states;

void KvReleaseJpeg(KvState *s)
{
  if (s->dLive)
    jpeg_destroy_decompress(&s->d);
  if (s->cLive)
    jpeg_destroy_compress(&s->c);
  s->dLive = s->cLive = FALSE;
  s->coefs = NULL;
}

static void KvStateFree(KvState *s)
{
  KvReleaseJpeg(s);
  /* the clear payload of a protected file (the clear stream of a file to protect is wiped by
     its buffer, which knows it is secret) */
  if (s->info.isProtected && s->payload)
    SecureZeroMemory(s->payload, s->payloadLen);
  free(s->payload);
  if (s->mapLive)
    KvMapFree(&s->map);
  free(s->rowBuf);
  free(s->idxBuf);
  free(s->image);
  free(s->hist);
  free(s->scratch);
  free(s->scanInfo);
  KvCommentsFree(&s->info.comments);
  KvCommentsFree(&s->newComments);
  KvBufFree(&s->out);
  KvBufFree(&s->dst.buf);
  KvBufFree(&s->gather);
  KvSrcFree(&s->src);
  free(s->dst.stage);
  SecureZeroMemory(s->openPassword, sizeof(s->openPassword));
  SecureZeroMemory(s->newPassword, sizeof(s->newPassword));
  free(s);
}

static KvState *KvFind(KVXN13_BLOCK *b)
{
  for (KvState *s = g_states; s; s = s->next)
    if (s->block == b)
      return s;
  return NULL;
}

static void KvDrop(KVXN13_BLOCK *b)
{
  EnterCriticalSection(&g_lock);
  KvState **link = &g_states;
  KvState *found = NULL;
  while (*link) {
    if ((*link)->block == b) {
      found = *link;
      *link = found->next;
      break;
    }
    link = &(*link)->next;
  }
  LeaveCriticalSection(&g_lock);
  if (found)
    KvStateFree(found);
}

static KvState *KvCreate(KVXN13_BLOCK *b)
{
  KvState *s = (KvState *)calloc(1, sizeof(KvState));
  if (!s)
    return NULL;
  s->block = b;
  s->op = b->operation;
  s->phase = KP_INIT;
  KvErrInit(&s->err, &s->jump);
  EnterCriticalSection(&g_lock);
  s->next = g_states;
  g_states = s;
  LeaveCriticalSection(&g_lock);
  return s;
}

LONG KvFailStatus(KvState *s, LONG status)
{
  s->status = status;
  return KVXN13_RES_ERROR;
}

LONG KvDeliverComments(KvState *s, const KvComments *c)
{
  KVXN13_BLOCK *b = s->block;
  while (s->commentIndex < c->count) {
    int i = s->commentIndex;
    if (s->commentStep == 0) {
      b->commentLength = c->len[i];
      s->commentStep = 1;
      return KVXN13_RES_COMMENT_ROOM;
    }
    /* the caller has answered with a buffer (or none: the comment is passed over) */
    s->commentStep = 0;
    s->commentIndex++;
    if (b->comment && b->commentSize) {
      size_t n = c->len[i] < b->commentSize ? c->len[i] : b->commentSize;
      memcpy(b->comment, c->text[i], n);
      if (n < b->commentSize)
        b->comment[n] = 0;
      b->commentLength = (DWORD)n;
      s->clearCommentLength = TRUE;
      return KVXN13_RES_COMMENT;
    }
    b->commentLength = 0;
  }
  return 0;
}

LONG KvDrainOutput(KvState *s)
{
  KVXN13_QUEUE *q = &s->block->output;
  while (s->outSent < s->out.len) {
    if (!q->start || q->end == q->start)
      return KVXN13_RES_NEED_OUTPUT;
    if (!KvqValid(q) || (q->flags & KVXN13_QF_REVERSE))
      return KvFailStatus(s, KVXN13_ERR_BAD_QUEUE);
    size_t n = KvqPut(q, s->out.data + s->outSent, s->out.len - s->outSent);
    s->outSent += n;
    if (!n)
      return KVXN13_RES_NEED_OUTPUT;
  }
  return 0;
}

static LONG KvNeedInput(KvState *s)
{
  if (s->block->input.flags & KVXN13_QF_INPUT_COMPLETE)
    return KvFailStatus(s, KVXN13_ERR_TRUNCATED);
  return KVXN13_RES_NEED_INPUT;
}

/* transcodes carry the file's other application markers (colour profiles and the like) over */
static void KvSaveAppMarkers(KvState *s)
{
  if (s->op != KVXN13_OP_TRANSCODE && s->op != KVXN13_OP_TO_PROGRESSIVE && s->op != KVXN13_OP_TO_SEQUENTIAL)
    return;
  for (int m = 2; m <= 15; m++)
    if (m != 14)
      jpeg_save_markers(&s->d, JPEG_APP0 + m, 0xFFFF);
}

/* A KVX file is read whole. When the queue does not hold all of it, what has come moves into
   the library's own buffer, so a queue smaller than the file can go on bringing the rest.
   0 with *view over the whole file; else a response. */
static LONG KvGatherKvx(KvState *s, KVXN13_QUEUE *view)
{
  KVXN13_QUEUE *q = &s->block->input;
  LONG r = KVXN13_RES_NEED_INPUT;
  *view = *q;
  if (!s->gather.len)
    r = KvxParse(q, &s->info, TRUE);
  if (r == KVXN13_RES_NEED_INPUT) {
    if (!KvBufTakeQueue(&s->gather, q))
      return KvFailStatus(s, KVXN13_ERR_NO_MEMORY);
    memset(view, 0, sizeof(*view));
    view->start = view->front = s->gather.data;
    view->rear = view->end = s->gather.data + s->gather.len;
    r = KvxParse(view, &s->info, TRUE);
  }
  if (r == KVXN13_RES_NEED_INPUT)
    return KvNeedInput(s);
  return r ? KvFailStatus(s, r) : 0;
}

static void KvStartDecompress(KvState *s)
{
  s->d.err = &s->err.pub;
  jpeg_create_decompress(&s->d);
  s->dLive = TRUE;
  /* a KVX file's comments are the container's: its payload's own are passed over */
  KvDecompressCaps(&s->d, &s->progress, s->info.isKvx ? NULL : &s->info.comments);
  KvSaveAppMarkers(s);
}

/* stages of opening a source: 0 identify, 1 libjpeg reads the header, 2 open */
LONG KvOpenSource(KvState *s)
{
  KVXN13_BLOCK *b = s->block;
  KVXN13_QUEUE *q = &b->input;
  if (s->stage == 0) {
    if (!KvqValid(q) || (q->flags & KVXN13_QF_REVERSE))
      return KvFailStatus(s, KVXN13_ERR_BAD_QUEUE);
    if (!s->sourceKind) {
      /* the first bytes, some of them already taken out of a queue too small for them all */
      BYTE head[4];
      size_t n = s->gather.len < 4 ? s->gather.len : 4;
      if (n)
        memcpy(head, s->gather.data, n);
      size_t more = KvqAvail(q) < 4 - n ? KvqAvail(q) : 4 - n;
      KvqPeek(q, 0, head + n, more);
      n += more;
      if (n >= 4 && KvIsKvx(head, n))
        s->sourceKind = 1;
      else if (n >= 3 && KvIsJpeg(head, n))
        s->sourceKind = 2;
      else if (n < 4 && !(q->flags & KVXN13_QF_INPUT_COMPLETE)) {
        if (!KvqFree(q) && !KvBufTakeQueue(&s->gather, q))
          return KvFailStatus(s, KVXN13_ERR_NO_MEMORY);
        return KVXN13_RES_NEED_INPUT;
      } else
        return KvFailStatus(s, n < 4 ? KVXN13_ERR_TRUNCATED : KVXN13_ERR_NOT_RECOGNISED);
    }
    if (s->sourceKind == 1) {
      KVXN13_QUEUE view;
      LONG r = KvGatherKvx(s, &view);
      if (r)
        return r;
      if (s->info.tag == KVXN13_TAG_KVX4)
        return KvFailStatus(s, KVXN13_ERR_UNSUPPORTED);
      LONG status = 0;
      s->payload = KvxOpenPayload(&view, &s->info, b->password, &status);
      if (!s->payload)
        return KvFailStatus(s, status);
      s->payloadLen = s->info.head.payloadBytes;
      KvPasswordText(b->password, s->openPassword);
      if (s->gather.len)
        KvBufFree(&s->gather);
      else
        KvqSkip(q, s->info.fileBytes);
      KvStartDecompress(s);
      KvSrcMemory(&s->d, &s->src, s->payload, s->payloadLen);
    } else {
      KvStartDecompress(s);
      KvSrcQueue(&s->d, &s->src, q, &s->gather);
      s->useQueueSource = TRUE;
    }
    s->stage = 1;
  }
  if (s->stage == 1) {
    int r = jpeg_read_header(&s->d, TRUE);
    if (r == JPEG_SUSPENDED)
      return KvNeedInput(s);
    if (r != JPEG_HEADER_OK)
      return KvFailStatus(s, KVXN13_ERR_NOT_RECOGNISED);
    /* the file's comments are those of its header, as the query tells them: any between or
       after the scans are passed over */
    s->d.client_data = NULL;
    LONG bad = KvCheckFrame(&s->d);
    if (bad)
      return KvFailStatus(s, bad);
    if (s->info.isKvx) {
      if (s->d.image_width != s->info.width || s->d.image_height != s->info.height)
        return KvFailStatus(s, KVXN13_ERR_DAMAGED);
      s->info.components = s->d.num_components;
    } else {
      KvInfoFromJpeg(&s->d, &s->info);
    }
    /* libjpeg's arithmetic decoder cannot wait for input: its data is held until the end
       marker has come (or no more input will) */
    if (s->d.arith_code)
      KvSrcHoldScans(&s->src);
    s->stage = 2;
  }
  if (s->useQueueSource && s->d.arith_code && !KvSrcComplete(&s->src))
    return KVXN13_RES_NEED_INPUT;
  return 0;
}

LONG KvScanScript(KvState *s, const SCANREC *recs, DWORD count, int components, jpeg_scan_info **out,
                  int *outCount)
{
  *out = NULL;
  *outCount = 0;
  if (!count)
    return 0;
  if (!recs || count > 256 || components < 1 || components > MAX_COMPS_IN_SCAN)
    return KvFailStatus(s, KVXN13_ERR_BAD_SCRIPT);
  /* a record for all components becomes one scan per component when it carries AC
     coefficients: four for a CMYK or YCCK file */
  jpeg_scan_info *scans = (jpeg_scan_info *)calloc((size_t)count * (size_t)components, sizeof(jpeg_scan_info));
  if (!scans)
    return KvFailStatus(s, KVXN13_ERR_NO_MEMORY);
  int n = 0;
  for (DWORD i = 0; i < count; i++) {
    const SCANREC *r = &recs[i];
    if (r->component < 0 || r->component > 3 || r->Ss < 0 || r->Ss > 63 || r->Se < r->Ss || r->Se > 63 ||
        r->Ah < 0 || r->Ah > 13 || r->Al < 0 || r->Al > 13) {
      free(scans);
      return KvFailStatus(s, KVXN13_ERR_BAD_SCRIPT);
    }
    if (r->component < 3) {
      if (r->component >= components)
        continue;   /* a colour scan of a grey image */
      scans[n].comps_in_scan = 1;
      scans[n].component_index[0] = r->component;
    } else if (r->Ss == 0) {
      scans[n].comps_in_scan = components;
      for (int c = 0; c < components; c++)
        scans[n].component_index[c] = c;
    } else {
      /* AC scans carry one component each */
      for (int c = 0; c < components; c++, n++) {
        scans[n].comps_in_scan = 1;
        scans[n].component_index[0] = c;
        scans[n].Ss = r->Ss;
        scans[n].Se = r->Se;
        scans[n].Ah = r->Ah;
        scans[n].Al = r->Al;
      }
      continue;
    }
    scans[n].Ss = r->Ss;
    scans[n].Se = r->Se;
    scans[n].Ah = r->Ah;
    scans[n].Al = r->Al;
    n++;
  }
  if (!n) {
    free(scans);
    return 0;
  }
  *out = scans;
  *outCount = n;
  return 0;
}

/* Checks scans as libjpeg's own script check orders them (a coefficient's first scan has
   Ah 0, each later one takes it one bit further, AC only after the component's DC, AC scans
   of one component) and, beyond it, that they carry everything: every coefficient of every
   component down to its last bit. */
BOOL KvScansCarryAll(const jpeg_scan_info *scans, int n, int components)
{
  enum { MAX_BIT = 10 };   /* libjpeg's limit of Ah and Al for 8-bit data */
  int last[MAX_COMPS_IN_SCAN][DCTSIZE2];
  if (!scans || n < 1 || components < 1 || components > MAX_COMPS_IN_SCAN)
    return FALSE;
  for (int ci = 0; ci < components; ci++)
    for (int k = 0; k < DCTSIZE2; k++)
      last[ci][k] = -1;   /* not yet sent */
  for (int i = 0; i < n; i++) {
    const jpeg_scan_info *sc = &scans[i];
    int Ss = sc->Ss, Se = sc->Se, Ah = sc->Ah, Al = sc->Al;
    if (sc->comps_in_scan < 1 || sc->comps_in_scan > components)
      return FALSE;
    if (Ss < 0 || Ss >= DCTSIZE2 || Se < Ss || Se >= DCTSIZE2 || Ah < 0 || Ah > MAX_BIT || Al < 0 || Al > MAX_BIT)
      return FALSE;
    if ((Ss == 0 && Se != 0) || (Ss != 0 && sc->comps_in_scan != 1))
      return FALSE;
    for (int j = 0; j < sc->comps_in_scan; j++) {
      int ci = sc->component_index[j];
      if (ci < 0 || ci >= components || (j > 0 && ci <= sc->component_index[j - 1]))
        return FALSE;
      if (Ss != 0 && last[ci][0] < 0)
        return FALSE;
      for (int k = Ss; k <= Se; k++) {
        if (last[ci][k] < 0 ? Ah != 0 : (Ah != last[ci][k] || Al != Ah - 1))
          return FALSE;
        last[ci][k] = Al;
      }
    }
  }
  for (int ci = 0; ci < components; ci++)
    for (int k = 0; k < DCTSIZE2; k++)
      if (last[ci][k] != 0)
        return FALSE;
  return TRUE;
}

/* ---- the exports ---- */

static LONG KvInitOp(KvState *s)
{
  switch (s->op) {
  case KVXN13_OP_DECODE:
  case KVXN13_OP_DECODE_PROGRESSIVE:
    return KvDecodeInit(s);
  case KVXN13_OP_DECODE_KVX4:
    return KvFailStatus(s, KVXN13_ERR_UNSUPPORTED);
  case KVXN13_OP_ENCODE:
  case KVXN13_OP_ENCODE_PROGRESSIVE:
    return KvEncodeInit(s);
  case KVXN13_OP_TRANSCODE:
  case KVXN13_OP_TO_PROGRESSIVE:
  case KVXN13_OP_TO_SEQUENTIAL:
    return KvTranscodeInit(s);
  case KVXN13_OP_COLOUR_MAP:
  case KVXN13_OP_TO_24:
    return KvColourMapInit(s);
  default:
    return KvFailStatus(s, KVXN13_ERR_BAD_OPERATION);
  }
}

static LONG KvStepOp(KvState *s)
{
  switch (s->op) {
  case KVXN13_OP_DECODE:
  case KVXN13_OP_DECODE_PROGRESSIVE:
    return KvDecodeStep(s);
  case KVXN13_OP_ENCODE:
  case KVXN13_OP_ENCODE_PROGRESSIVE:
    return KvEncodeStep(s);
  case KVXN13_OP_TRANSCODE:
  case KVXN13_OP_TO_PROGRESSIVE:
  case KVXN13_OP_TO_SEQUENTIAL:
    return KvTranscodeStep(s);
  default:
    return KvColourMapStep(s);
  }
}

static LONG KvRun(KvState *s, DWORD request)
{
  KVXN13_BLOCK *b = s->block;
  if (setjmp(s->jump)) {
    b->status = s->err.status ? s->err.status : KVXN13_ERR_CORRUPT;
    KvDrop(b);
    return KVXN13_RES_ERROR;
  }
  if (s->dLive && s->useQueueSource)
    KvSrcRefresh(&s->src);
  LONG r;
  if (s->phase == KP_INIT) {
    r = KvInitOp(s);
    if (r == KVXN13_RES_DONE)
      s->phase = KP_READY;
  } else if (s->phase == KP_EXEC || (request == KVXN13_REQ_EXECUTE && (s->phase == KP_READY || s->phase == KP_PASS_DONE))) {
    s->phase = KP_EXEC;
    r = KvStepOp(s);
    if (r == KVXN13_RES_DONE && s->phase == KP_EXEC)
      s->phase = KP_FINISHED;
  } else {
    r = KvFailStatus(s, KVXN13_ERR_BAD_REQUEST);
  }
  if (s->dLive && s->useQueueSource)
    KvSrcSync(&s->src);
  if (r == KVXN13_RES_ERROR) {
    b->status = s->status ? s->status : KVXN13_ERR_CORRUPT;
    KvDrop(b);
  } else {
    b->status = 0;
  }
  return r;
}

extern "C" LONG WINAPI KVXN13_Request(KVXN13_BLOCK *b, DWORD request)
{
  if (!b)
    return KVXN13_RES_ERROR;
  if (request == KVXN13_REQ_END) {
    KvDrop(b);
    return KVXN13_RES_DONE;
  }
  if (b->size != sizeof(KVXN13_BLOCK) || b->versionMajor != KVXN13_VERSION_MAJOR ||
      b->versionMinor != KVXN13_VERSION_MINOR) {
    KvDrop(b);
    b->status = KVXN13_ERR_BAD_BLOCK;
    return KVXN13_RES_ERROR;
  }
  EnterCriticalSection(&g_lock);
  KvState *s = KvFind(b);
  LeaveCriticalSection(&g_lock);
  /* a caller may resend the request it started with while a comment is being handed over */
  if (s && s->awaitingComment && (request == KVXN13_REQ_INIT || request == KVXN13_REQ_EXECUTE))
    request = KVXN13_REQ_CONTINUE;
  if (request == KVXN13_REQ_INIT) {
    KvDrop(b);
    s = KvCreate(b);
    if (!s) {
      b->status = KVXN13_ERR_NO_MEMORY;
      return KVXN13_RES_ERROR;
    }
  } else if (!s || (request != KVXN13_REQ_EXECUTE && request != KVXN13_REQ_CONTINUE)) {
    KvDrop(b);
    b->status = KVXN13_ERR_BAD_REQUEST;
    return KVXN13_RES_ERROR;
  }
  if (s->clearCommentLength) {
    b->commentLength = 0;
    s->clearCommentLength = FALSE;
  }
  s->awaitingComment = FALSE;
  s->status = 0;
  LONG r = KvRun(s, request);
  if (r == KVXN13_RES_COMMENT_ROOM || r == KVXN13_RES_COMMENT)
    s->awaitingComment = TRUE;
  return r;
}

/* ---- query ---- */

static void KvFillQuery(KVXN13_BLOCK *b, const KvInfo *info)
{
  BITMAPINFOHEADER *h = &b->header;
  memset(h, 0, sizeof(*h));
  h->biSize = sizeof(BITMAPINFOHEADER);
  h->biWidth = (LONG)info->width;
  h->biHeight = -(LONG)info->height;
  h->biPlanes = 1;
  h->biBitCount = (WORD)info->storedDepth;
  h->biCompression = info->tag;
  h->biSizeImage = (DWORD)(KvRowBytes(info->width, info->storedDepth) * info->height);
  h->biXPelsPerMeter = info->xPelsPerMeter;
  h->biYPelsPerMeter = info->yPelsPerMeter;
  memset(b->colours, 0, sizeof(b->colours));
  if (info->isKvx && info->paletteEntries) {
    memcpy(b->colours, info->palette, sizeof(RGBQUAD) * info->paletteEntries);
    h->biClrUsed = h->biClrImportant = (DWORD)info->paletteEntries;
  } else if (info->storedDepth == 8) {
    for (int i = 0; i < 256; i++)
      b->colours[i].rgbRed = b->colours[i].rgbGreen = b->colours[i].rgbBlue = (BYTE)i;
    h->biClrUsed = 256;
  }
  b->orientation = info->orientation;
  DWORD total = 0;
  for (int i = 0; i < info->comments.count; i++)
    total += info->comments.len[i] + (i ? 2 : 0);
  if (b->comment && b->commentSize) {
    DWORD at = 0, room = b->commentSize - 1;
    for (int i = 0; i < info->comments.count && at < room; i++) {
      if (i) {
        const char *crlf = "\r\n";
        for (int k = 0; k < 2 && at < room; k++)
          b->comment[at++] = crlf[k];
      }
      DWORD n = info->comments.len[i];
      if (n > room - at)
        n = room - at;
      memcpy(b->comment + at, info->comments.text[i], n);
      at += n;
    }
    b->comment[at] = 0;
  }
  b->commentLength = total;
  KVXN13_QUERYPARAMS *p = &b->p.query;
  p->replyFlags = info->isKvx && info->paletteEntries ? KVXN13_QUERY_PALETTE : 0;
  p->version = (DWORD)info->versionMajor;
  p->versionMinor = (BYTE)info->versionMinor;
  p->versionRevision = 0;
  p->luminance = (DWORD)info->luminance;
  p->chrominance = (DWORD)info->chrominance;
  p->subsample = (DWORD)info->subsample;
  b->status = 0;
}

/* the JPEG header of the data, read without consuming anything; 0 or a status */
static LONG KvQueryJpeg(KVXN13_QUEUE *q, KvInfo *info)
{
  jmp_buf jump;
  KvErr err;
  KvSrc src;
  struct jpeg_decompress_struct d;
  struct jpeg_progress_mgr pm;
  KvErrInit(&err, &jump);
  d.err = &err.pub;
  memset(&src, 0, sizeof(src));
  if (setjmp(jump)) {
    jpeg_destroy_decompress(&d);
    KvSrcFree(&src);
    return err.status ? err.status : KVXN13_ERR_CORRUPT;
  }
  jpeg_create_decompress(&d);
  KvDecompressCaps(&d, &pm, &info->comments);
  KvSrcQueue(&d, &src, q, NULL);
  int r = jpeg_read_header(&d, TRUE);
  LONG status = 0;
  if (r == JPEG_SUSPENDED)
    status = KVXN13_ERR_TRUNCATED;
  else if (r != JPEG_HEADER_OK)
    status = KVXN13_ERR_NOT_RECOGNISED;
  else if ((status = KvCheckFrame(&d)) == 0)
    KvInfoFromJpeg(&d, info);
  jpeg_destroy_decompress(&d);
  KvSrcFree(&src);
  return status;
}

extern "C" BOOL WINAPI KVXN13_Query(KVXN13_BLOCK *b)
{
  if (!b)
    return FALSE;
  if (b->size != sizeof(KVXN13_BLOCK) || b->versionMajor != KVXN13_VERSION_MAJOR ||
      b->versionMinor != KVXN13_VERSION_MINOR) {
    b->status = KVXN13_ERR_BAD_BLOCK;
    return FALSE;
  }
  KVXN13_QUEUE q = b->input;   /* a copy: the query consumes nothing */
  q.flags &= ~(DWORD)KVXN13_QF_INPUT_COMPLETE;
  if (!KvqValid(&q) || (q.flags & KVXN13_QF_REVERSE)) {
    b->status = KVXN13_ERR_BAD_QUEUE;
    return FALSE;
  }
  KvInfo *info = (KvInfo *)calloc(1, sizeof(KvInfo));
  if (!info) {
    b->status = KVXN13_ERR_NO_MEMORY;
    return FALSE;
  }
  BYTE head[4];
  size_t n = KvqAvail(&q) < 4 ? KvqAvail(&q) : 4;
  KvqPeek(&q, 0, head, n);
  LONG status;
  if (n >= 4 && KvIsKvx(head, n)) {
    status = KvxParse(&q, info, FALSE);
    if (status == KVXN13_RES_NEED_INPUT)
      status = KVXN13_ERR_TRUNCATED;
  } else if (n >= 3 && KvIsJpeg(head, n)) {
    status = KvQueryJpeg(&q, info);
  } else {
    status = n < 4 ? KVXN13_ERR_TRUNCATED : KVXN13_ERR_NOT_RECOGNISED;
  }
  if (!status)
    KvFillQuery(b, info);
  else
    b->status = status;
  KvCommentsFree(&info->comments);
  free(info);
  return status == 0;
}
