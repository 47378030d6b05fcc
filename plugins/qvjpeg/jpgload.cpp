/* The format plug-in's loading entries: QV_Fmt_Load (and FOR_LoadJPG), MEM_LoadJPG, the
   header query JPG_returnInfo and the last comment. */
#include "jpgload.h"
#include "jpgdrv.h"
#include "jpgdib.h"
#include "jpghost.h"
#include "jpgtrans.h"
#include "qvjres.h"
#include "qvmfc.h"
#include "jpgfile.h"
#include "zrklib.h"
#include <stdio.h>
#include <string.h>

/* ---- messages: owner 0, no caption, style 0 ---- */

void JPG_Message(UINT id)
{
  char text[256];
  JPG_LoadText(id, text, sizeof(text));
  ZRK_ERR_Error(NULL, text, NULL, 0);
}

void JPG_FileMessage(LPCSTR path, UINT id)
{
  char text[256], message[MAX_PATH + 300];
  JPG_LoadText(id, text, sizeof(text));
  snprintf(message, sizeof(message), "%s - %s", path ? path : "", text);
  ZRK_ERR_Error(NULL, message, NULL, 0);
}

/* ---- the file in memory ---- */

/* Opens the file without sharing, so that what is read is the file as identified here, and
   its identity into *id when asked; 0 when it cannot be opened */
static HANDLE OpenIdentified(LPCSTR path, JPG_FILEID *id)
{
  HANDLE f = JPG_OpenRead(path);
  if (f && id && !JPG_FileIdOf(f, id))
    memset(id, 0, sizeof(*id));
  return f;
}

/* The whole file of an open handle into the context's input buffer, and the input queue over
   it; the handle is closed */
static int ReadHeld(JPG_CONTEXT *ctx, HANDLE f, DWORD *size)
{
  HGLOBAL block;
  BYTE *data;
  int r = JPG_ReadWholeFile(f, &block, &data, size);
  if (r != 0) {
    JPG_CloseFile(f);
    return r == -2 ? JPG_READ_EMPTY : JPG_READ_MEMORY;
  }
  /* the whole file, in as many reads as it takes */
  DWORD done = 0;
  while (done < *size) {
    DWORD n = *size - done;
    if (JPG_ReadFile(f, data + done, &n) != 0 || n == 0)
      break;
    done += n;
  }
  JPG_CloseFile(f);
  if (done != *size) {
    GlobalUnlock(block);
    GlobalFree(block);
    return JPG_READ_ERROR;
  }
  ctx->inputBuffer = block;
  KVXN13_QUEUE *q = &ctx->block.input;
  q->start = q->front = data;
  q->rear = data + done;
  q->end = data + done + 1;
  q->flags = KVXN13_QF_INPUT_COMPLETE;
  return JPG_READ_OK;
}

int JPG_ReadSource(JPG_CONTEXT *ctx, LPCSTR path, DWORD *size, JPG_FILEID *id)
{
  HANDLE f = OpenIdentified(path, id);
  return f ? ReadHeld(ctx, f, size) : JPG_READ_OPEN;
}

/* Opening reads the file through a view of it: the codec reads the bytes where the system keeps
   them, with no copy into fresh memory. The file stays open, unshared, until the buffers are
   released. Where no view can be made the file is read through the same handle, as by
   JPG_ReadSource. */
static int JPG_MapSource(JPG_CONTEXT *ctx, LPCSTR path, DWORD *size, JPG_FILEID *id)
{
  HANDLE f = OpenIdentified(path, id);
  if (!f)
    return JPG_READ_OPEN;
  LARGE_INTEGER bytes;
  if (!GetFileSizeEx(f, &bytes)) {
    JPG_CloseFile(f);
    return JPG_READ_ERROR;
  }
  if (bytes.QuadPart == 0 || bytes.QuadPart > (LONGLONG)JPG_MAX_FILE_BYTES) {
    JPG_CloseFile(f);
    return bytes.QuadPart ? JPG_READ_MEMORY : JPG_READ_EMPTY;
  }
  HANDLE m = CreateFileMappingA(f, NULL, PAGE_READONLY, 0, 0, NULL);
  const BYTE *view = m ? (const BYTE *)MapViewOfFile(m, FILE_MAP_READ, 0, 0, 0) : NULL;
  if (!view) {
    if (m)
      CloseHandle(m);
    return ReadHeld(ctx, f, size);
  }
  ctx->sourceFile = f;
  ctx->sourceMapping = m;
  ctx->sourceView = view;
  *size = (DWORD)bytes.QuadPart;
  /* the codec only reads its input: the queue may lie over the read-only view */
  KVXN13_QUEUE *q = &ctx->block.input;
  q->start = q->front = (BYTE *)view;
  q->rear = q->end = (BYTE *)view + *size;
  q->flags = KVXN13_QF_INPUT_COMPLETE;
  return JPG_READ_OK;
}

/* ---- the decoded rows as a DIB ---- */

/* Makes the output buffer a packed DIB: the header and colour table in front of the rows,
   the rows moved up behind them when the codec left them further in. The block then belongs
   to the caller; 0 when the rows do not fill the image the header announces. */
static HGLOBAL CompleteDib(JPG_CONTEXT *ctx)
{
  KVXN13_BLOCK *b = &ctx->block;
  HGLOBAL h = ctx->outputBuffer;
  KVXN13_QUEUE *q = &b->output;
  if (!h || !q->start || ctx->rowBytes <= 0)
    return NULL;
  DWORD rows = (DWORD)(b->header.biHeight < 0 ? -b->header.biHeight : b->header.biHeight);
  ULONGLONG image = (ULONGLONG)(DWORD)ctx->rowBytes * rows;
  BYTE *data;
  ULONGLONG held;
  if (q->flags & KVXN13_QF_REVERSE) {
    data = q->rear;
    held = (ULONGLONG)(q->end - q->rear);
  } else {
    data = q->start;
    held = (ULONGLONG)(q->rear - q->start);
  }
  if (rows == 0 || held < image)
    return NULL;
  BYTE *base = q->start - ctx->headerRoom;
  DWORD colours = (DWORD)(ctx->headerRoom - (LONG)sizeof(BITMAPINFOHEADER)) / sizeof(RGBQUAD);
  if (data != q->start)
    memmove(q->start, data, (size_t)image);
  BITMAPINFOHEADER head = b->header;
  head.biSize = sizeof(head);
  head.biHeight = (LONG)rows;
  head.biPlanes = 1;
  head.biCompression = BI_RGB;
  head.biSizeImage = (DWORD)image;
  head.biClrUsed = colours;
  if (head.biClrImportant > colours)
    head.biClrImportant = 0;
  memcpy(base, &head, sizeof(head));
  memcpy(base + sizeof(head), b->colours, colours * sizeof(RGBQUAD));
  memset(q, 0, sizeof(*q));
  ctx->outputBuffer = NULL;
  GlobalUnlock(h);
  /* the room the codec may have had beyond the image goes */
  SIZE_T size = (SIZE_T)(ctx->headerRoom + image);
  HGLOBAL fitted = GlobalReAlloc(h, size, GMEM_MOVEABLE);
  return fitted ? fitted : h;
}

/* Decode set-up shared by both loaders */
static void PrepareDecode(JPG_CONTEXT *ctx, DWORD depthClass)
{
  ctx->headerRoomFlag = 1;
  ctx->scaleCode = 0;
  ctx->decodeSwitch1 = ctx->decodeSwitch2 = 1;
  ctx->sourceDepthClass = depthClass;
  ctx->paletteModeFlag = 1;
  ctx->givenColoursFlag = 0;
  JPG_SetupDecode(ctx);
}

static BOOL Decoded(JPG_CONTEXT *ctx, LONG r)
{
  return r == 0 && ctx->status == JPG_OK && ctx->lastResponse == KVXN13_RES_DONE;
}

/* ---- QV_Fmt_Load ---- */

static void Progress(WORD stage)
{
  g_jpgHost.SetDisplayProgress(stage);
}

/* 1 when the colour table is all grey */
static BOOL GreyTable(const RGBQUAD *colours, DWORD count)
{
  for (DWORD i = 0; i < count && i < 256; i++)
    if (colours[i].rgbRed != colours[i].rgbGreen || colours[i].rgbGreen != colours[i].rgbBlue)
      return FALSE;
  return TRUE;
}

/* The load information the host shows, each number as a 16-bit value. The depth is that of
   the image handed back (palette images come back at 8 bits, the others at 24), and only a
   grey table makes it grey: a KVX palette in colour stays colour. */
static void PublishInfo(const BITMAPINFOHEADER *h, const RGBQUAD *colours)
{
  g_jpgHost.SetDisplayInt(QVJ_DIS_WIDTH, (WORD)h->biWidth);
  g_jpgHost.SetDisplayInt(QVJ_DIS_HEIGHT, (WORD)(h->biHeight < 0 ? -h->biHeight : h->biHeight));
  g_jpgHost.SetDisplayInt(QVJ_DIS_PALETTE, h->biBitCount < 15);
  g_jpgHost.SetDisplayInt(QVJ_DIS_COLORS, (WORD)h->biClrUsed);
  g_jpgHost.SetDisplayLong(QVJ_DIS_MEMORY, h->biSizeImage);
  g_jpgHost.SetDisplayInt(QVJ_DIS_PLANES, 1);
  g_jpgHost.SetDisplayInt(QVJ_DIS_GRAY, h->biBitCount == 8 && GreyTable(colours, h->biClrUsed ? h->biClrUsed : 256));
  g_jpgHost.SetDisplayInt(QVJ_DIS_COMPRESSED, 1);
  g_jpgHost.SetDisplayInt(QVJ_DIS_BITSPERPIXEL, h->biBitCount <= 8 ? 8 : 24);
  g_jpgHost.SetDisplayInt(QVJ_DIS_TYPE, 0);
  g_jpgHost.SetDisplayInt(QVJ_DIS_VERSION, 1);
  g_jpgHost.SetDisplayString(QVJ_DIS_CREATOR, "Morvane");
}

/* Releases the previous call's buffers and starts a fresh block */
static void StartCall(JPG_CONTEXT *ctx)
{
  JPG_ReleaseBuffers(ctx);
  SecureZeroMemory(&ctx->block, sizeof(ctx->block));
  ctx->lastComment[0] = 0;
  ctx->status = JPG_OK;
}

extern "C" BOOL QV_Fmt_Load(HINSTANCE, LPCSTR path, HGLOBAL *out)
{
  JPG_CONTEXT *ctx = &g_jpg;
  StartCall(ctx);
  g_jpgHost.SetDisplayRange(0, 100);
  if (!out)
    return FALSE;
  *out = NULL;
  DWORD size = 0;
  JPG_FILEID file;
  switch (JPG_MapSource(ctx, path, &size, &file)) {
  case JPG_READ_OK:
    break;
  case JPG_READ_OPEN:
    JPG_Message(IDS_QVJ_OPEN);
    return FALSE;
  case JPG_READ_MEMORY:
    JPG_Message(IDS_QVJ_NOMEMORY);
    return FALSE;
  case JPG_READ_EMPTY:
    JPG_Message(IDS_QVJ_EMPTY);
    return FALSE;
  default:
    JPG_Message(IDS_QVJ_FILEERROR);
    return FALSE;
  }
  Progress(10);
  Progress(50);
  JPG_QueryType(ctx);
  if (ctx->status != JPG_OK) {
    /* without the codec library its own message has been shown; a picture past the caps is
       no damaged file */
    if (ctx->block.status != KVXN13_ERR_NO_LIBRARY)
      JPG_Message(JPG_RefusedForSize(ctx, 0) ? IDS_QVJ_NOMEMORY : IDS_QVJ_CORRUPT);
    JPG_ReleaseBuffers(ctx);
    return FALSE;
  }
  DWORD orientation = (DWORD)ctx->block.orientation & 7;
  WORD bits = ctx->block.header.biBitCount;
  PublishInfo(&ctx->block.header, ctx->block.colours);
  PrepareDecode(ctx, bits == 4 ? 0 : bits == 8 ? 1 : (bits == 15 || bits == 16) ? 2 : 4);
  LONG r = JPG_Decode(ctx);
  HGLOBAL dib = Decoded(ctx, r) ? CompleteDib(ctx) : NULL;
  if (!dib) {
    if (ctx->status != JPG_CANCELLED && ctx->block.status != KVXN13_ERR_NO_LIBRARY)
      JPG_Message(JPG_RefusedForSize(ctx, r) ? IDS_QVJ_NOMEMORY : IDS_QVJ_CORRUPT);
    JPG_ReleaseBuffers(ctx);
    Progress(100);
    return FALSE;
  }
  Progress(75);
  /* a 16-bit image is delivered as 24 bits; a failed widening gives nothing */
  dib = dibConvert16To24(dib, TRUE);
  Progress(80);
  JPG_ReleaseBuffers(ctx);
  if (dib)
    dib = JPG_ApplyOrientation(dib, orientation);
  if (!dib) {
    Progress(100);
    return FALSE;
  }
  *out = dib;
  /* a re-save of this image may transcode the file, as long as it stays as it was read */
  JPG_RememberLoad(dib, path, &file);
  g_jpgHost.ShowDisplayInfo();
  Progress(100);
  return TRUE;
}

BOOL FOR_LoadJPG(LPCSTR path, HGLOBAL *out)
{
  return QV_Fmt_Load(AfxGetResourceHandle(), path, out);
}

BOOL MEM_LoadJPG(BYTE *data, DWORD length, HGLOBAL *out)
{
  JPG_CONTEXT *ctx = &g_jpg;
  if (!out)
    return FALSE;
  *out = NULL;
  StartCall(ctx);
  if (!data || length == 0)
    return FALSE;
  KVXN13_QUEUE *q = &ctx->block.input;
  q->start = q->front = data;
  q->rear = data + length;
  q->end = data + length + 1;
  q->flags = KVXN13_QF_INPUT_COMPLETE;
  JPG_QueryType(ctx);
  HGLOBAL dib = NULL;
  if (ctx->status == JPG_OK) {
    PrepareDecode(ctx, 4);
    LONG r = JPG_Decode(ctx);
    if (Decoded(ctx, r))
      dib = CompleteDib(ctx);
  }
  /* the caller's data stays the caller's */
  memset(q, 0, sizeof(*q));
  JPG_ReleaseBuffers(ctx);
  *out = dib;
  return dib != NULL;
}

/* ---- the header query ---- */

BOOL JPG_returnInfo(LPCSTR path, char **comment, DWORD *settings, int *type, DWORD *imageBytes,
                    WORD *bits, DWORD *width, DWORD *height)
{
  JPG_CONTEXT *ctx = &g_jpg;
  if (comment)
    *comment = NULL;
  StartCall(ctx);
  DWORD size = 0;
  switch (JPG_ReadSource(ctx, path, &size, NULL)) {
  case JPG_READ_OK:
    break;
  case JPG_READ_OPEN:
    JPG_Message(IDS_QVJ_OPEN);
    return FALSE;
  case JPG_READ_EMPTY:
    JPG_FileMessage(path, IDS_QVJ_EMPTY);
    return FALSE;
  case JPG_READ_MEMORY:
    JPG_Message(IDS_QVJ_NOMEMORY);
    return FALSE;
  default:
    JPG_FileMessage(path, IDS_QVJ_FILEERROR);
    return FALSE;
  }
  KVXN13_BLOCK *b = &ctx->block;
  JPG_ResetBlock(ctx);
  char *text = (char *)GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, JPG_COMMENT_CHARS);
  if (!text) {
    ctx->status = JPG_ERR_MEMORY;
    JPG_ReleaseBuffers(ctx);
    return FALSE;
  }
  b->comment = text;
  b->commentSize = JPG_COMMENT_CHARS;
  b->p.query.queryFlags = 0x423E;
  b->p.query.flags = KVXN13_F_DIB_ROWS;
  BOOL ok = CMorvaneQuery(b);
  /* the comment block is the caller's, or goes */
  b->comment = NULL;
  b->commentSize = b->commentLength = 0;
  if (!ok) {
    ctx->status = JPG_ERR_READ;
    GlobalFree(text);
    JPG_ReleaseBuffers(ctx);
    return FALSE;
  }
  if (comment && text[0])
    *comment = text;
  else
    GlobalFree(text);
  const BITMAPINFOHEADER *h = &b->header;
  const KVXN13_QUERYPARAMS *qp = &b->p.query;
  if (settings)
    *settings = (qp->subsample & 7) << 16 | (qp->luminance > 255 ? 255 : qp->luminance) << 8 |
                (qp->chrominance > 255 ? 255 : qp->chrominance);
  if (type) {
    switch (h->biCompression) {
    case KVXN13_TAG_KX2E: case KVXN13_TAG_KX2J: *type = 0; break;
    case KVXN13_TAG_JPEG: *type = 1; break;
    case KVXN13_TAG_PJPG: case KVXN13_TAG_KVXP: *type = 2; break;
    case KVXN13_TAG_KVXJ: *type = 3; break;
    default: *type = -1; break;
    }
  }
  if (imageBytes)
    *imageBytes = h->biSizeImage;
  if (bits)
    *bits = h->biBitCount;
  if (width)
    *width = (DWORD)h->biWidth;
  if (height)
    *height = (DWORD)(h->biHeight < 0 ? -h->biHeight : h->biHeight);
  JPG_ReleaseBuffers(ctx);
  SecureZeroMemory(b, sizeof(*b));
  return TRUE;
}

char *JPG_returnLastComments(void)
{
  return g_jpg.lastComment;
}

/* Whether the frame of a JPEG file is arithmetic-coded (SOF9-SOF11, SOF13-SOF15). The segments
   are followed by their lengths from the start marker to the frame header; FALSE when the data
   holds no frame header before a scan, its end or anything that is not a marker. */
BOOL JPG_IsArithmeticCoded(const BYTE *data, DWORD size)
{
  DWORD i = 0;
  while (i < size && data[i] == 0xFF)
    i++;
  if (i == 0 || i >= size || data[i++] != 0xD8)
    return FALSE;
  for (;;) {
    if (i >= size || data[i] != 0xFF)
      return FALSE;
    while (i < size && data[i] == 0xFF)
      i++;
    if (i >= size)
      return FALSE;
    BYTE m = data[i++];
    /* frame headers: all of 0xC0-0xCF but the Huffman tables, JPG and the arithmetic tables */
    if (m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC)
      return m >= 0xC9;
    if (m == 0xDA || m == 0xD9)
      return FALSE;
    if (m == 0x01 || (m >= 0xD0 && m <= 0xD8))
      continue;  /* markers without a length */
    if (size - i < 2)
      return FALSE;
    DWORD length = (DWORD)data[i] << 8 | data[i + 1];
    if (length < 2 || length > size - i)
      return FALSE;
    i += length;
  }
}
