/* Lossless re-saves (transcodes of the unchanged source file) and the colour map export. */
#include "jpgtrans.h"
#include "jpgdrv.h"
#include "jpgdib.h"
#include "jpgload.h"
#include "jpgopts.h"
#include "scanscr.h"
#include "dibgeom.h"
#include <ctype.h>
#include <stdlib.h>
#include <string.h>

LONG JPG_SaveTypeFromPath(JPG_CONTEXT *ctx, LPCSTR path)
{
  if (!path)
    return JPG_TYPE_NONE;
  /* the extension of the file's own name: a folder called "x.jpg" names no type */
  const char *name = path;
  for (const char *p = path; *p; p++)
    if (*p == '\\' || *p == '/' || *p == ':')
      name = p + 1;
  const char *dot = strrchr(name, '.');
  if (!dot || strlen(dot) != 4)
    return JPG_TYPE_NONE;
  char ext[5];
  for (int i = 0; i < 4; i++)
    ext[i] = (char)tolower((unsigned char)dot[i]);
  ext[4] = 0;
  if (strcmp(ext, ".jpg") == 0)
    return ctx->wantJProg ? JPG_TYPE_PJPEG : JPG_TYPE_JPEG;
  if (strcmp(ext, ".kvx") == 0 || strcmp(ext, ".kqp") == 0)
    return JPG_TYPE_KVX2;
  return JPG_TYPE_NONE;
}

/* The output becomes the input of the next transcode and the old input buffer its empty
   output; the new input is complete. */
static void SwapQueues(JPG_CONTEXT *ctx)
{
  KVXN13_BLOCK *b = &ctx->block;
  KVXN13_QUEUE in = b->input, out = b->output;
  b->input = out;
  b->input.flags = (out.flags & KVXN13_QF_REVERSE) | KVXN13_QF_INPUT_COMPLETE;
  b->output = in;
  b->output.front = b->output.rear = in.start;
  b->output.flags = in.flags & KVXN13_QF_REVERSE;
  HGLOBAL h = ctx->inputBuffer;
  ctx->inputBuffer = ctx->outputBuffer;
  ctx->outputBuffer = h;
}

/* A fresh block for the next operation over the same queues; no comment goes in unless the
   operation sets one */
static void NextOperation(JPG_CONTEXT *ctx, DWORD operation)
{
  JPG_ResetBlock(ctx);
  ctx->block.operation = operation;
  ctx->block.commentLength = 0;
}

/* Runs one transcode to its end: 1 done; 0 with a status (-19 more input wanted, -111 the
   output outgrew its buffer, -18 a failure of the codec, 1 the password prompt declined) */
static BOOL RunTranscode(JPG_CONTEXT *ctx)
{
  KVXN13_BLOCK *b = &ctx->block;
  char tried[JPG_PASSWORD_CHARS];
  memcpy(tried, b->password, sizeof(tried));
  ctx->nextRequest = 0;
  for (;;) {
    LONG r = JPG_Drive(ctx);
    if (r == KVXN13_ERR_PASSWORD_NEEDED || r == KVXN13_ERR_PASSWORD_WRONG) {
      JPG_EndRequest(ctx);
      /* the password the file was opened with is tried first, unless it just failed */
      if (!ctx->openPassword[0] || strncmp(ctx->openPassword, tried, sizeof(tried)) == 0) {
        if (JPG_AskPassword(ctx) != IDOK) {
          ctx->status = JPG_CANCELLED;
          return FALSE;
        }
      }
      memcpy(b->password, ctx->openPassword, sizeof(b->password));
      memcpy(tried, ctx->openPassword, sizeof(tried));
      b->status = 0;
      b->input.front = b->input.start;
      b->output.front = b->output.rear = b->output.start;
      /* the operation starts again with INIT */
      ctx->nextRequest = 0;
      continue;
    }
    if (r != 0) {
      if (ctx->status == JPG_OK)
        ctx->status = JPG_ERR_TAG;
      return FALSE;
    }
    if (ctx->lastResponse == KVXN13_RES_NEED_INPUT || ctx->lastResponse == KVXN13_RES_NEED_OUTPUT) {
      ctx->status = ctx->lastResponse == KVXN13_RES_NEED_INPUT ? JPG_ERR_READ : JPG_ERR_ROOM;
      JPG_EndRequest(ctx);
      return FALSE;
    }
    if (ctx->nextRequest == 0)
      return ctx->status == JPG_OK;
  }
}

/* The comment a transcode writes, by COMMENTFLAGS; *mode gets the comment mode */
static char *TranscodeComment(JPG_CONTEXT *ctx, const char *sourceComments, DWORD *mode)
{
  const char *field = strcmp(ctx->commentField, " ") == 0 ? "" : ctx->commentField;
  *mode = KVXN13_COMMENTS_REPLACE;
  size_t room = strlen(field) + 1 + strlen(sourceComments) + 1;
  char *text = (char *)calloc(1, room);
  if (!text)
    return NULL;
  switch (ctx->commentFlags) {
  case 1:
    strcpy(text, field);
    break;
  case 2:
    strcpy(text, field);
    if (field[0] && sourceComments[0])
      strcat(text, " ");
    strcat(text, sourceComments);
    break;
  case 3:
    break;
  default:
    *mode = KVXN13_COMMENTS_KEEP;
    break;
  }
  return text;
}

BOOL JPG_LosslessResave(JPG_CONTEXT *ctx)
{
  KVXN13_BLOCK *b = &ctx->block;
  BOOL kvxTarget = ctx->type == JPG_TYPE_KVX2;
  if (!kvxTarget)
    ctx->wantPassword = 0;
  DWORD tag = b->header.biCompression;
  DWORD sourceOrientation = (DWORD)b->orientation & 7;
  char sourceComments[JPG_COMMENT_CHARS];
  lstrcpynA(sourceComments, ctx->lastComment, sizeof(sourceComments));

  if (tag == KVXN13_TAG_PJPG || tag == KVXN13_TAG_KVXP) {
    NextOperation(ctx, KVXN13_OP_TO_SEQUENTIAL);
    b->p.repack.flags = KVXN13_F_DIB_ROWS | KVXN13_F_JPEG;
    b->p.repack.scanCount = 0;
    if (ctx->wantPassword)
      memcpy(b->password, ctx->password, sizeof(b->password));
    if (!RunTranscode(ctx))
      return FALSE;
    SwapQueues(ctx);
  } else if (tag != KVXN13_TAG_JPEG && tag != KVXN13_TAG_KX2E && tag != KVXN13_TAG_KX2J &&
             tag != KVXN13_TAG_KVXJ) {
    ctx->status = JPG_ERR_TAG;
    return FALSE;
  }

  /* the unchanged coefficients in a new file: orientation, type, comment, password and, when
     asked, the quantisation */
  NextOperation(ctx, KVXN13_OP_TRANSCODE);
  b->orientation = (LONG)sourceOrientation;
  b->orientation = (LONG)JPG_CombineOrientation(ctx);
  KVXN13_TRANSCODE *t = &b->p.transcode;
  t->kind = kvxTarget ? KVXN13_KIND_KX2E : KVXN13_KIND_JPEG;
  t->flags = kvxTarget ? KVXN13_F_KVX : KVXN13_F_JPEG;
  if (ctx->optimizeJpeg) {
    t->luminance = ctx->luminance;
    t->chrominance = ctx->chrominance;
    t->requantise = 1;
  }
  DWORD mode;
  char *text = TranscodeComment(ctx, sourceComments, &mode);
  if (!text) {
    ctx->status = JPG_ERR_MEMORY;
    return FALSE;
  }
  free(b->comment);
  b->comment = text;
  b->commentSize = (DWORD)strlen(text) + 1;
  b->commentLength = mode == KVXN13_COMMENTS_REPLACE ? (DWORD)strlen(text) : 0;
  t->commentMode = mode;
  if (ctx->wantPassword)
    memcpy(t->newPassword, ctx->password, sizeof(t->newPassword));
  t->reserved1324 = 0;
  t->reserved1300 = 1;
  ctx->lastComment[0] = 0;
  if (!RunTranscode(ctx))
    return FALSE;

  if (ctx->type == JPG_TYPE_PJPEG) {
    SwapQueues(ctx);
    /* The codec refuses a script that cannot send every coefficient of this file (the scripts
       name three components, a CMYK file has four): the repack then runs again over the same
       input with the library's own progression, which sends them all, so the re-save stays
       lossless. */
    KVXN13_QUEUE in = b->input, out = b->output;
    for (BOOL ownProgression = FALSE;; ownProgression = TRUE) {
      NextOperation(ctx, KVXN13_OP_TO_PROGRESSIVE);
      b->p.repack.flags = KVXN13_F_DIB_ROWS | KVXN13_F_JPEG;
      if (!ownProgression)
        JPG_LoadScanScript(ctx, FALSE);
      if (RunTranscode(ctx))
        break;
      if (ownProgression || !SCR_OwnProgressionAfterRefusal(b))
        return FALSE;
      b->input = in;
      b->output = out;
      ctx->status = JPG_OK;
    }
  }

  KVXN13_QUEUE *q = &b->output;
  if (q->rear >= q->front) {
    JPG_WriteOutput(ctx, q->front, (DWORD)(q->rear - q->front));
  } else {
    JPG_WriteOutput(ctx, q->front, (DWORD)(q->end - q->front));
    JPG_WriteOutput(ctx, q->start, (DWORD)(q->rear - q->start));
  }
  return ctx->status == JPG_OK;
}

/* ---- what the windows' images were read from ---- */

BOOL JPG_FileIdOf(HANDLE file, JPG_FILEID *id)
{
  BY_HANDLE_FILE_INFORMATION info;
  if (!file || !id || !GetFileInformationByHandle(file, &info))
    return FALSE;
  id->volume = info.dwVolumeSerialNumber;
  id->indexHigh = info.nFileIndexHigh;
  id->indexLow = info.nFileIndexLow;
  id->sizeHigh = info.nFileSizeHigh;
  id->sizeLow = info.nFileSizeLow;
  id->written = info.ftLastWriteTime;
  return TRUE;
}

static BOOL SameFile(const JPG_FILEID *a, const JPG_FILEID *b)
{
  return a->volume == b->volume && a->indexHigh == b->indexHigh && a->indexLow == b->indexLow &&
         a->sizeHigh == b->sizeHigh && a->sizeLow == b->sizeLow &&
         CompareFileTime(&a->written, &b->written) == 0;
}

/* enough for every window a user keeps open; an older load is encoded when re-saved */
#define JPG_LOADS_KEPT 64

/* A load's image is known by its handle and by its contents: the host frees images without a
   word to the plug-in, and a handle value it gives out again to another picture (the
   program's thumbnail made at open, for one) must not pass for the image that was read. */
typedef struct JPG_LOADED {
  HGLOBAL dib;
  SIZE_T bytes;
  ULONGLONG digest;
  char path[MAX_PATH];
  JPG_FILEID file;
} JPG_LOADED;

static JPG_LOADED s_loads[JPG_LOADS_KEPT];
static int s_nextLoad;

/* The size and a digest of all the bytes of a block (header, colours and rows), in four
   independent lanes of eight bytes so that a large image costs little; FALSE when the block
   cannot be read */
static ULONGLONG DigestStep(ULONGLONG h, ULONGLONG v)
{
  h ^= v * 0xC2B2AE3D27D4EB4Full;
  return ((h << 31) | (h >> 33)) * 0x9E3779B185EBCA87ull;
}

static BOOL DibDigest(HGLOBAL dib, SIZE_T *bytes, ULONGLONG *digest)
{
  SIZE_T n = GlobalSize(dib);
  const BYTE *p = n ? (const BYTE *)GlobalLock(dib) : NULL;
  if (!p)
    return FALSE;
  ULONGLONG lane[4] = {0x9E3779B97F4A7C15ull ^ (ULONGLONG)n, 0xC2B2AE3D27D4EB4Full, 0x165667B19E3779F9ull,
                       0x27D4EB2F165667C5ull};
  SIZE_T i = 0;
  for (; i + 32 <= n; i += 32) {
    ULONGLONG v[4];
    memcpy(v, p + i, 32);
    for (int k = 0; k < 4; k++)
      lane[k] = DigestStep(lane[k], v[k]);
  }
  BYTE rest[32] = {0};
  memcpy(rest, p + i, n - i);
  GlobalUnlock(dib);
  ULONGLONG v[4];
  memcpy(v, rest, 32);
  ULONGLONG h = (ULONGLONG)n;
  for (int k = 0; k < 4; k++)
    h = DigestStep(h, DigestStep(lane[k], v[k]));
  h ^= h >> 29;
  h *= 0xBF58476D1CE4E5B9ull;
  h ^= h >> 32;
  *bytes = n;
  *digest = h;
  return TRUE;
}

void JPG_RememberLoad(HGLOBAL dib, LPCSTR path, const JPG_FILEID *file)
{
  SIZE_T bytes;
  ULONGLONG digest;
  if (!dib || !path || !file || strlen(path) >= MAX_PATH || !DibDigest(dib, &bytes, &digest))
    return;
  /* a handle given out again is a new image: its old record goes */
  JPG_LOADED *slot = NULL;
  for (int i = 0; i < JPG_LOADS_KEPT && !slot; i++)
    if (s_loads[i].dib == dib)
      slot = &s_loads[i];
  if (!slot) {
    slot = &s_loads[s_nextLoad];
    s_nextLoad = (s_nextLoad + 1) % JPG_LOADS_KEPT;
  }
  slot->dib = dib;
  slot->bytes = bytes;
  slot->digest = digest;
  strcpy(slot->path, path);
  slot->file = *file;
}

BOOL JPG_LoadedFrom(HGLOBAL dib, LPCSTR path, const JPG_FILEID *file)
{
  if (!dib || !path || !file)
    return FALSE;
  for (int i = 0; i < JPG_LOADS_KEPT; i++) {
    if (s_loads[i].dib != dib)
      continue;
    if (lstrcmpiA(s_loads[i].path, path) != 0 || !SameFile(&s_loads[i].file, file))
      return FALSE;
    /* the same handle holding other pixels is another image */
    SIZE_T bytes;
    ULONGLONG digest;
    if (DibDigest(dib, &bytes, &digest) && bytes == s_loads[i].bytes && digest == s_loads[i].digest)
      return TRUE;
    s_loads[i].dib = NULL;
    return FALSE;
  }
  return FALSE;
}

/* ---- colour map ---- */

HGLOBAL KVX_ColorMapDib(HGLOBAL dib, int bits, BOOL flipRows, HGLOBAL palette)
{
  JPG_CONTEXT *ctx = &g_jpg;
  JPG_ReleaseBuffers(ctx);
  if (!dib)
    return NULL;
  SecureZeroMemory(&ctx->block, sizeof(ctx->block));
  JPG_ResetBlock(ctx);
  ctx->status = JPG_OK;
  KVXN13_BLOCK *b = &ctx->block;
  if (!JPG_SetupSource(ctx, dib)) {
    JPG_ReleaseBuffers(ctx);
    return NULL;
  }
  int source = b->header.biBitCount;
  if (source < 4 || bits == source) {
    HGLOBAL result = dib;
    if (source >= 4 && flipRows) {
      BITMAPINFOHEADER *h = (BITMAPINFOHEADER *)GlobalLock(dib);
      result = JPG_CopyDibFlipped(h, JPG_DibBits(h));
      GlobalUnlock(dib);
    }
    JPG_ReleaseBuffers(ctx);
    return result;
  }
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24) {
    JPG_ReleaseBuffers(ctx);
    return NULL;
  }
  KVXN13_COLOURMAP *cm = &b->p.colourmap;
  b->operation = KVXN13_OP_COLOUR_MAP;
  cm->reserved1300 = 1;
  cm->flags = bits == 24 ? 0 : KVXN13_F_DITHER;
  cm->targetBits = (DWORD)bits;
  cm->colours = bits < 16 ? 1u << bits : 0;
  /* a given palette: a count and that many colours, all inside its block */
  const RGBQUAD *given = NULL;
  BYTE *pal = palette ? (BYTE *)GlobalLock(palette) : NULL;
  if (pal) {
    DWORD count = *(DWORD *)pal;
    if (count >= 1 && count <= 256 && GlobalSize(palette) >= sizeof(DWORD) + count * sizeof(RGBQUAD)) {
      given = (const RGBQUAD *)(pal + sizeof(DWORD));
      cm->colours = count;
      cm->palette = (RGBQUAD *)given;
      cm->paletteSource = KVXN13_PALETTE_GIVEN;
    }
  }
  if (!given)
    cm->paletteSource = KVXN13_PALETTE_OWN;
  if (bits > source) {
    cm->paletteSource = KVXN13_PALETTE_KEEP;
    cm->reserved1352 = 0;
  }

  /* the result: header, its colours, then the rows bottom-up whatever the source's order */
  DWORD colours = bits <= 8 ? cm->colours : 0;
  DWORD rows = (DWORD)ctx->height;
  ULONGLONG stride = ZRK_DibRowBytes(ctx->width, bits);
  ULONGLONG image = stride * rows;
  HGLOBAL out = image && image <= KVXN13_MAX_OUTPUT
                    ? GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT,
                                  sizeof(BITMAPINFOHEADER) + colours * sizeof(RGBQUAD) + (SIZE_T)image)
                    : NULL;
  BYTE *p = out ? (BYTE *)GlobalLock(out) : NULL;
  HGLOBAL result = NULL;
  if (p) {
    KVXN13_QUEUE *q = &b->output;
    q->start = p + sizeof(BITMAPINFOHEADER) + colours * sizeof(RGBQUAD);
    q->end = q->start + image;
    q->flags = KVXN13_QF_REVERSE;
    q->front = q->rear = q->end;
    ctx->nextRequest = 0;
    LONG r = 0;
    do {
      r = JPG_Drive(ctx);
      if (ctx->lastResponse == KVXN13_RES_NEED_INPUT || ctx->lastResponse == KVXN13_RES_NEED_OUTPUT) {
        ctx->status = ctx->lastResponse == KVXN13_RES_NEED_INPUT ? JPG_ERR_READ : JPG_ERR_ROOM;
        JPG_EndRequest(ctx);
        break;
      }
    } while (r == 0 && ctx->nextRequest != 0);
    if (r == 0 && ctx->status == JPG_OK && ctx->lastResponse == KVXN13_RES_DONE) {
      BITMAPINFOHEADER head = cm->result;
      head.biSize = sizeof(head);
      head.biWidth = ctx->width;
      head.biHeight = (LONG)rows;
      head.biPlanes = 1;
      head.biBitCount = (WORD)bits;
      head.biCompression = BI_RGB;
      head.biSizeImage = (DWORD)image;
      RGBQUAD *table = (RGBQUAD *)(p + sizeof(head));
      if (bits < source) {
        const RGBQUAD *from = given ? given : b->colours;
        DWORD used = head.biClrUsed && head.biClrUsed < colours ? head.biClrUsed : colours;
        memcpy(table, from, used * sizeof(RGBQUAD));
        head.biClrUsed = colours;
      } else {
        head.biClrUsed = colours;
        memcpy(table, b->colours, colours * sizeof(RGBQUAD));
      }
      head.biClrImportant = 0;
      memcpy(p, &head, sizeof(head));
      result = out;
    }
    memset(q, 0, sizeof(*q));
    GlobalUnlock(out);
    if (!result)
      GlobalFree(out);
  }
  if (pal)
    GlobalUnlock(palette);
  JPG_ReleaseBuffers(ctx);
  if (result && flipRows) {
    BITMAPINFOHEADER *h = (BITMAPINFOHEADER *)GlobalLock(result);
    HGLOBAL flipped = JPG_CopyDibFlipped(h, JPG_DibBits(h));
    GlobalUnlock(result);
    GlobalFree(result);
    result = flipped;
  }
  return result;
}
