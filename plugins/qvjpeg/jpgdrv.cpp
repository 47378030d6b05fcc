/* The codec driver: binding, block set-up, the request/response loop and its callbacks. */
#include "jpgdrv.h"
#include "jpgopts.h"
#include "qvjres.h"
#include "qvmfc.h"
#include "cfg.h"
#include "scanscr.h"
#include "zrklib.h"
#include "dibgeom.h"
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// Binds the codec library by ordinal on first use and drives it through one parameter block in the
// context. JPG_QueryType finds the type, JPG_SetupDecode fills in the decode parameters and
// JPG_Decode runs them; for a DIB to be written, JPG_BeginEncode comes first and JPG_Compress
// second. Both directions meet in JPG_Drive, which sends a request, answers what it can by itself
// and returns to its caller for the rest. The context's status, nextRequest and lastResponse carry
// the state between those calls, and JPG_ReleaseBuffers lets go of the memory the queues point
// into.
JPG_CONTEXT g_jpg;

/* ---- messages ---- */

void JPG_LoadText(UINT id, char *out, int size)
{
  if (!LoadStringA(AfxGetResourceHandle(), id, out, size))
    snprintf(out, (size_t)size, "Internal error (id = %u)", id);
}

static void CodecBox(LPCSTR text)
{
  char caption[64];
  JPG_LoadText(IDS_QVJ_CAPTION, caption, sizeof(caption));
  ZRK_ERR_Error(NULL, text, caption, MB_OK | MB_ICONERROR);
}

void JPG_ErrorBox(UINT id)
{
  char text[256];
  JPG_LoadText(id, text, sizeof(text));
  CodecBox(text);
}

/* ---- binding ---- */

/* The settings store composes the key from the plug-ins' root, an app and a section: the
   composed key must be the one the codec library names. */
static constexpr bool SameText(const char *a, const char *b)
{
  return *a == *b && (*a == 0 || SameText(a + 1, b + 1));
}
static_assert(SameText(CFG_ROOT_PATH "\\" KVXN13_REG_APP "\\" KVXN13_REG_SECTION, KVXN13_REG_KEY),
              "the settings store reads the codec library's folder from KVXN13_REG_KEY");

static HMODULE s_module;
// This flag, and not s_module, tells whether the entries can be called: those set through
// JPG_SetCodecEntries come without a module.
static BOOL s_loaded;
static KVXN13_QUERYPROC s_query;
static KVXN13_REQUESTPROC s_request;

// Success is remembered, failure is not: a later call tries again and shows its message again. The
// statics are stored only after both ordinals were found, so a half-bound library is never left
// behind.
BOOL JPG_LoadCodec(void)
{
  if (s_loaded)
    return TRUE;
  char folder[MAX_PATH] = "";
  DWORD size = sizeof(folder);
  if (CFG_GetString(HKEY_LOCAL_MACHINE, KVXN13_REG_APP, KVXN13_REG_SECTION, NULL, "", folder, &size) != 0)
    folder[0] = 0;
  char path[MAX_PATH] = "";
  size_t n = strlen(folder);
  if (n >= 2) {
    const char *sep = folder[n - 1] == '\\' ? "" : "\\";
    // snprintf returns the length it wanted, so a folder too long for the buffer shows up here and
    // clears the path; a cut path could name another file.
    int w = snprintf(path, sizeof(path), "%s%s%s", folder, sep, KVXN13_DLL_NAME);
    if (w < 0 || (size_t)w >= sizeof(path))
      path[0] = 0;
  }
  /* an empty path is never searched for */
  HMODULE m = path[0] ? LoadLibraryA(path) : NULL;
  if (!m) {
    CodecBox("Unable to locate the KVXN13.DLL file.");
    return FALSE;
  }
  KVXN13_QUERYPROC q = (KVXN13_QUERYPROC)(void *)GetProcAddress(m, MAKEINTRESOURCEA(KVXN13_ORD_QUERY));
  KVXN13_REQUESTPROC r =
      (KVXN13_REQUESTPROC)(void *)GetProcAddress(m, MAKEINTRESOURCEA(KVXN13_ORD_REQUEST));
  if (!q || !r) {
    FreeLibrary(m);
    CodecBox("The KVXN13.DLL File has a bad ordinal number.\n"
             "Most likely the file is the wrong version or has been corrupted.");
    return FALSE;
  }
  s_module = m;
  s_query = q;
  s_request = r;
  s_loaded = TRUE;
  return TRUE;
}

void JPG_UnloadCodec(void)
{
  if (s_module)
    FreeLibrary(s_module);
  s_module = NULL;
  s_query = NULL;
  s_request = NULL;
  s_loaded = FALSE;
}

// Drops whatever is bound first. With either pointer NULL nothing is bound afterwards, and the
// next codec call loads the library from the configured folder again.
void JPG_SetCodecEntries(KVXN13_QUERYPROC query, KVXN13_REQUESTPROC request)
{
  JPG_UnloadCodec();
  if (query && request) {
    s_query = query;
    s_request = request;
    s_loaded = TRUE;
  }
}

// A failed load takes the shape of a codec error, a status in the block and an ERROR response, so
// JPG_Drive needs no separate path for it.
LONG CMorvane(KVXN13_BLOCK *block, DWORD request)
{
  if (!JPG_LoadCodec()) {
    block->status = KVXN13_ERR_NO_LIBRARY;
    return KVXN13_RES_ERROR;
  }
  return s_request(block, request);
}

BOOL CMorvaneQuery(KVXN13_BLOCK *block)
{
  if (!JPG_LoadCodec()) {
    block->status = KVXN13_ERR_NO_LIBRARY;
    return FALSE;
  }
  return s_query(block) || block->status == 0;
}

// The response to END is dropped, and the block's status may have changed by then, so JPG_Drive
// takes the status before calling here.
void JPG_EndRequest(JPG_CONTEXT *ctx)
{
  CMorvane(&ctx->block, KVXN13_REQ_END);
}

/* ---- buffers and the block ---- */

static void FreeGlobal(HGLOBAL *h)
{
  if (*h) {
    GlobalUnlock(*h);
    GlobalFree(*h);
    *h = NULL;
  }
}

/* the view of a file being opened, and the file */
static void UnmapSource(JPG_CONTEXT *ctx)
{
  // Each field must hold 0 when nothing is open: the tests would let INVALID_HANDLE_VALUE through,
  // so a failed open must not be stored as that. The view goes before the mapping and the file it
  // rests on.
  if (ctx->sourceView)
    UnmapViewOfFile(ctx->sourceView);
  if (ctx->sourceMapping)
    CloseHandle(ctx->sourceMapping);
  if (ctx->sourceFile)
    CloseHandle(ctx->sourceFile);
  ctx->sourceView = NULL;
  ctx->sourceMapping = ctx->sourceFile = NULL;
}

void JPG_ReleaseBuffers(JPG_CONTEXT *ctx)
{
  KVXN13_BLOCK *b = &ctx->block;
  UnmapSource(ctx);
  free(b->comment);
  b->comment = NULL;
  b->commentSize = 0;
  b->commentLength = 0;
  free(ctx->extraBuffer);
  ctx->extraBuffer = NULL;
  if (b->operation == KVXN13_OP_ENCODE || b->operation == KVXN13_OP_ENCODE_PROGRESSIVE) {
    b->p.encode.extra = NULL;
    b->p.encode.scans = NULL;
  }
  SCR_FreeRecords(ctx->scanRecords);
  ctx->scanRecords = NULL;
  FreeGlobal(&ctx->inputBuffer);
  // The source DIB is the caller's, so it is only unlocked, to match the lock taken in
  // JPG_SetupSource. A caller's output buffer is not freed below either: JPG_AllocOutput and
  // JPG_BeginEncode set outputBuffer only for blocks they allocated.
  if (ctx->sourceDib) {
    GlobalUnlock(ctx->sourceDib);
    ctx->sourceDib = NULL;
  }
  memset(&b->input, 0, sizeof(b->input));
  FreeGlobal(&ctx->outputBuffer);
  memset(&b->output, 0, sizeof(b->output));
}

void JPG_ClearContext(JPG_CONTEXT *ctx)
{
  // Release comes first because the wipe loses the pointers. SecureZeroMemory is not optimised
  // away, which matters for the passwords held in the context.
  JPG_ReleaseBuffers(ctx);
  SecureZeroMemory(ctx, sizeof(*ctx));
}

void JPG_ResetBlock(JPG_CONTEXT *ctx)
{
  KVXN13_BLOCK *b = &ctx->block;
  // The queues and the comment are carried over the wipe because they point at live memory, and
  // the output may be a caller's buffer that JPG_BeginEncode has yet to use. Password, status,
  // header and parameters start again at zero.
  KVXN13_QUEUE input = b->input, output = b->output;
  char *comment = b->comment;
  DWORD commentSize = b->commentSize, commentLength = b->commentLength;
  SecureZeroMemory(b, sizeof(*b));
  b->size = sizeof(*b);
  b->versionMajor = KVXN13_VERSION_MAJOR;
  b->versionMinor = KVXN13_VERSION_MINOR;
  b->input = input;
  b->output = output;
  b->comment = comment;
  b->commentSize = commentSize;
  b->commentLength = commentLength;
}

void JPG_AppendComment(JPG_CONTEXT *ctx, const char *text, DWORD length)
{
  if (!text)
    return;
  /* the text ends at its length or its first zero */
  const char *zero = (const char *)memchr(text, 0, length);
  if (zero)
    length = (DWORD)(zero - text);
  if (length == 0)
    return;
  size_t have = strlen(ctx->lastComment);
  size_t room = sizeof(ctx->lastComment) - 1;
  // A blank joins the pieces: "abc" and then "def" gives "abc def". Once the buffer is full, room
  // - have is 0 and further text is dropped silently; the last byte is kept for the zero.
  if (have && have < room)
    ctx->lastComment[have++] = ' ';
  size_t n = length < room - have ? length : room - have;
  memcpy(ctx->lastComment + have, text, n);
  ctx->lastComment[have + n] = 0;
}

/* ---- geometry ---- */

void JPG_GeometryFromHeader(JPG_CONTEXT *ctx)
{
  BITMAPINFOHEADER *h = &ctx->block.header;
  ctx->status = JPG_OK;
  ctx->height = h->biHeight < 0 ? -h->biHeight : h->biHeight;
  ctx->width = h->biWidth;
  if (h->biHeight < 0)
    ctx->block.output.flags |= KVXN13_QF_REVERSE;
  WORD bits = h->biBitCount;
  // The depth decides the sample layout: above 16 bits, or an unset 0, gives three 8-bit
  // components, 9 to 16 one 16-bit component, and 5 to 8 one 8-bit component. Depths of 1 to 4
  // leave early and keep the resolution, columns and sizes from before.
  if (bits == 0 || bits > 16) {
    ctx->colourKind = 3;
    ctx->components = 3;
    ctx->bitsPerComponent = 8;
  } else if (bits >= 9) {
    ctx->colourKind = 3;
    ctx->components = 1;
    ctx->bitsPerComponent = 16;
  } else if (bits >= 5) {
    ctx->colourKind = 2;
    ctx->components = 1;
    ctx->bitsPerComponent = 8;
  } else {
    ctx->components = 1;
    ctx->bitsPerComponent = 8;
    return;
  }
  // Pixels per metre become pixels per inch in 16.16 fixed point: 3780 * 0.0254 is 96.01, rounded
  // to 96 and stored as 96 << 16. A value of 0 or less leaves the earlier resolution.
  if (h->biXPelsPerMeter > 0)
    ctx->xResolution = (DWORD)lround(h->biXPelsPerMeter * 0.0254) << 16;
  if (h->biYPelsPerMeter > 0)
    ctx->yResolution = (DWORD)lround(h->biYPelsPerMeter * 0.0254) << 16;
  if (ctx->colourKind == 3 && ctx->components == 3) {
    ctx->firstComponent = 0;
    ctx->lastComponent = 2;
    ctx->componentTotal = 3;
  } else {
    ctx->components = 1;
    ctx->firstComponent = ctx->lastComponent = 0;
    ctx->componentTotal = 1;
  }
  ctx->firstColumn = 0;
  ctx->lastColumn = ctx->width;
  ULONGLONG rowBytes = ZRK_DibRowBytes(ctx->width, ctx->components * ctx->bitsPerComponent);
  switch (ctx->colourKind) {
  case 0: case 1: case 2: case 3: case 10:
    break;
  default: {
    char caption[64];
    JPG_LoadText(IDS_QVJ_CAPTION, caption, sizeof(caption));
    ZRK_ERR_Error(NULL, "Incompatible file type for compression (not a RGB file type).", caption,
                  MB_OK | MB_ICONERROR);
    ctx->status = JPG_ERR_READ;
    return;
  }
  }
  /* sizes past what one block may hold are left at 0: nothing is allocated for them */
  ULONGLONG image = rowBytes * (ULONGLONG)ctx->height;
  if (image > KVXN13_MAX_OUTPUT) {
    rowBytes = 0;
    image = 0;
  }
  ctx->rowBytes = (LONG)rowBytes;
  ctx->imageBytes = (DWORD)image;
  DWORD colours = 0;
  if (ctx->colourKind == 2)
    colours = h->biClrUsed && h->biClrUsed <= 256 ? h->biClrUsed : 256;
  // Bytes kept free in front of the pixels, which JPG_AllocOutput skips when it sets the queue: 40
  // + 4 * 256 = 1064 for 256 colours, 40 for 24-bit output.
  ctx->headerRoom = ctx->headerRoomFlag ? (LONG)(sizeof(BITMAPINFOHEADER) + 4 * colours) : 0;
}

/* ---- query and decode ---- */

void JPG_QueryType(JPG_CONTEXT *ctx)
{
  JPG_ResetBlock(ctx);
  KVXN13_BLOCK *b = &ctx->block;
  b->p.query.queryFlags = 0x23E;
  if (!CMorvaneQuery(b)) {
    ctx->status = JPG_ERR_READ;
    return;
  }
  // The compression tag left by the query settles both the type and the operation. Two tags can
  // share a type, and only the progressive pair picks the progressive decoder. An unknown tag sets
  // a status that makes JPG_Decode return at once.
  switch (b->header.biCompression) {
  case KVXN13_TAG_KX2E:
  case KVXN13_TAG_KX2J:
    ctx->type = JPG_TYPE_KVX2;
    b->operation = KVXN13_OP_DECODE;
    break;
  case KVXN13_TAG_JPEG:
    ctx->type = JPG_TYPE_JPEG;
    b->operation = KVXN13_OP_DECODE;
    break;
  case KVXN13_TAG_PJPG:
  case KVXN13_TAG_KVXP:
    ctx->type = JPG_TYPE_PJPEG;
    b->operation = KVXN13_OP_DECODE_PROGRESSIVE;
    break;
  case KVXN13_TAG_KVXJ:
    ctx->type = JPG_TYPE_KVXJ;
    b->operation = KVXN13_OP_DECODE;
    break;
  default:
    ctx->status = JPG_ERR_TAG;
    return;
  }
  JPG_GeometryFromHeader(ctx);
}

void JPG_SetupDecode(JPG_CONTEXT *ctx)
{
  // Runs after JPG_QueryType and before JPG_Decode: it reads the depth and colour counts from the
  // header, which JPG_Decode zeroes at its start.
  KVXN13_BLOCK *b = &ctx->block;
  KVXN13_DECODE *d = &b->p.decode;
  memcpy(b->password, ctx->openPassword, sizeof(b->password));
  d->scale = ctx->scaleCode;
  if (ctx->scaleCode >= 1 && ctx->scaleCode <= 3) {
    // Scaled sizes round up, so leftover pixels still get a column or row: code 3 divides by 8 and
    // turns a width of 101 into (101 + 7) / 8 = 13. The context's own size is changed, so a second
    // call would shrink it again.
    LONG f = 1L << ctx->scaleCode;
    ctx->width = (ctx->width + f - 1) / f;
    ctx->height = (ctx->height + f - 1) / f;
  }
  DWORD cls = ctx->sourceDepthClass;
  BOOL eightBitSource = b->header.biBitCount == 8;
  DWORD flags = 0;
  switch (cls) {
  case 0:
    ctx->bitsPerComponent = 8;
    ctx->components = 1;
    flags |= KVXN13_F_OWN_PALETTE | KVXN13_F_TWO_PASS | KVXN13_F_COLOUR_COUNT;
    d->chooseColours = 16;
    d->reservedColours = 16;
    break;
  case 1:
    // The order is a ranking: a given colour count wins, then an 8-bit source, then palette mode,
    // then the split stored in a KVXJ header, and 236 chosen colours as the last resort. A KVXJ
    // header with 256 colours used and 236 important gives 236 chosen and 20 reserved.
    if (ctx->givenColoursFlag) {
      flags |= KVXN13_F_GIVEN_COLOURS;
      d->givenColours = ctx->givenColourCount;
      d->chooseColours = 0;
    } else if (eightBitSource) {
      flags |= KVXN13_F_GIVEN_COLOURS;
      d->givenColours = 256;
      d->chooseColours = 0;
    } else if (ctx->paletteModeFlag) {
      flags |= KVXN13_F_OWN_PALETTE | KVXN13_F_TWO_PASS | KVXN13_F_COLOUR_COUNT;
      d->chooseColours = ctx->givenPaletteModeCount;
      d->reservedColours = 0;
    } else if (ctx->type == JPG_TYPE_KVXJ) {
      d->chooseColours = b->header.biClrImportant;
      d->reservedColours = b->header.biClrUsed - b->header.biClrImportant;
    } else {
      flags |= KVXN13_F_OWN_PALETTE | KVXN13_F_TWO_PASS | KVXN13_F_COLOUR_COUNT;
      d->chooseColours = 236;
      d->reservedColours = 0;
    }
    break;
  case 2:
    ctx->colourKind = 3;
    ctx->bitsPerComponent = 16;
    ctx->components = 1;
    d->chooseColours = d->reservedColours = 0;
    break;
  default:
    d->chooseColours = d->reservedColours = 0;
    if (ctx->bitsPerComponent * ctx->components <= 8) {
      ctx->colourKind = 2;
      if (eightBitSource) {
        flags |= KVXN13_F_GIVEN_COLOURS;
        d->givenColours = 256;
      }
    } else {
      ctx->paletteModeFlag = 0;
    }
    break;
  }
  if (ctx->decodeSwitch2 && cls < 3)
    flags |= KVXN13_F_DITHER;
  if (!ctx->decodeSwitch1 && cls < 3)
    flags |= KVXN13_F_FAST;
  d->outBits = (DWORD)(ctx->bitsPerComponent * ctx->components);
  ULONGLONG rowBytes = ZRK_DibRowBytes(ctx->width, (int)d->outBits);
  ULONGLONG image = rowBytes * (ULONGLONG)ctx->height;
  if (image > KVXN13_MAX_OUTPUT)
    rowBytes = image = 0;
  ctx->rowBytes = (LONG)rowBytes;
  ctx->imageBytes = (DWORD)image;
  if (b->operation == KVXN13_OP_DECODE_PROGRESSIVE)
    flags |= KVXN13_F_ALL_INPUT;
  flags |= KVXN13_F_DIB_ROWS;
  d->flags = flags;
}

BOOL JPG_RefusedForSize(const JPG_CONTEXT *ctx, LONG result)
{
  LONG codec = ctx->block.status;
  return ctx->status == JPG_ERR_MEMORY || result == JPG_RES_NO_MEMORY || result == JPG_RES_NO_OUTPUT ||
         codec == KVXN13_ERR_TOO_LARGE || codec == KVXN13_ERR_NO_MEMORY;
}

/* What a decode clears of the parameters before it starts */
static void ClearDecodeParameters(KVXN13_BLOCK *b)
{
  KVXN13_DECODE *d = &b->p.decode;
  // For a decode the fields are cleared one by one, since JPG_SetupDecode has already stored the
  // scale, flags, depth and colour counts beside them and a memset would wipe those. Other
  // operations lose the whole set.
  if (b->operation == KVXN13_OP_DECODE || b->operation == KVXN13_OP_DECODE_PROGRESSIVE ||
      b->operation == 11010) {
    d->extra = NULL;
    d->reserved1284 = 0;
    d->reserved1288 = NULL;
    d->reserved1292 = 0;
    d->scan = d->scans = d->reserved1316 = 0;
    d->reserved1332 = d->rowBytes = d->luminance = d->chrominance = d->subsample = 0;
    d->reserved1352 = 0;
    d->extraGiven = -1;
    d->extraNeeded = 0;
    memset(d->reserved1364, 0, sizeof(d->reserved1364));
    d->kvx4Mode = 0;
  } else {
    memset(&b->p, 0, sizeof(b->p));
  }
}

/* Front and rear of a queue back at its beginning (its end for reverse rows) */
static void RewindQueue(KVXN13_QUEUE *q)
{
  q->front = q->rear = (q->flags & KVXN13_QF_REVERSE) ? q->end : q->start;
}

LONG JPG_Decode(JPG_CONTEXT *ctx)
{
  if (ctx->status != JPG_OK)
    return ctx->status;
  KVXN13_BLOCK *b = &ctx->block;
  memset(&b->header, 0, sizeof(b->header));
  memset(b->colours, 0, sizeof(b->colours));
  ClearDecodeParameters(b);
  ctx->nextRequest = 0;
  for (;;) {
    LONG r = JPG_Drive(ctx);
    if (r == 0 && ctx->phase == 1 && ctx->nextRequest == KVXN13_REQ_EXECUTE) {
      /* INIT is done: the header holds the output's resolution */
      if (b->header.biXPelsPerMeter > 0)
        ctx->xResolution = (DWORD)lround(b->header.biXPelsPerMeter * 0.0254) << 16;
      if (b->header.biYPelsPerMeter > 0)
        ctx->yResolution = (DWORD)lround(b->header.biYPelsPerMeter * 0.0254) << 16;
    }
    // A missing or wrong password ends the running request, asks the user and starts over from
    // INIT, repeating until the password is accepted, the user cancels or another error comes. The
    // output is rewound, and the input goes back to its first byte while its rear stays, as the
    // same bytes are read again.
    if (r == KVXN13_ERR_PASSWORD_NEEDED || r == KVXN13_ERR_PASSWORD_WRONG) {
      JPG_EndRequest(ctx);
      if (JPG_AskPassword(ctx) != IDOK) {
        ctx->status = JPG_CANCELLED;
        return r;
      }
      memcpy(b->password, ctx->openPassword, sizeof(b->password));
      b->status = 0;
      b->input.front = b->input.start;
      RewindQueue(&b->output);
      ctx->nextRequest = 0;
      continue;
    }
    if (r != 0)
      return r;
    /* done (the next request is 0 after the final DONE), or the caller must act */
    if (ctx->nextRequest == 0 || ctx->lastResponse == KVXN13_RES_NEED_OUTPUT ||
        ctx->lastResponse == KVXN13_RES_NEED_INPUT)
      return 0;
  }
}

/* ---- output ---- */

LONG JPG_AllocOutput(JPG_CONTEXT *ctx)
{
  if (ctx->outputBuffer || ctx->block.output.start)
    return 0;
  if (ctx->imageBytes == 0 || ctx->headerRoomFlag)
    JPG_GeometryFromHeader(ctx);
  DWORD rows = ctx->rowBytes > 0 ? ctx->imageBytes / (DWORD)ctx->rowBytes : 0;
  if (rows == 0)
    return JPG_RES_NO_ROWS;
  // The buffer holds at least 16 rows, however few the picture has: 5 rows of 304 bytes get 16 *
  // 304 = 4864 bytes.
  ULONGLONG room = (ULONGLONG)ctx->rowBytes * (rows < 16 ? 16 : rows);
  HGLOBAL h = room <= KVXN13_MAX_OUTPUT
                  ? GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, (SIZE_T)room + (SIZE_T)ctx->headerRoom)
                  : NULL;
  BYTE *p = h ? (BYTE *)GlobalLock(h) : NULL;
  if (!p) {
    if (h)
      GlobalFree(h);
    ctx->status = JPG_ERR_MEMORY;
    return JPG_RES_NO_MEMORY;
  }
  ctx->outputBuffer = h;
  KVXN13_QUEUE *q = &ctx->block.output;
  q->start = p + ctx->headerRoom;
  q->end = q->start + room;
  RewindQueue(q);
  return 0;
}

void JPG_WriteOutput(JPG_CONTEXT *ctx, const BYTE *data, DWORD count)
{
  // The first failure sticks: once the status is not OK nothing more is written, and later calls
  // can't hide the cause.
  if (ctx->status != JPG_OK || count == 0)
    return;
  if (!ctx->outputFile) {
    ctx->status = JPG_ERR_NOOUTPUT;
    return;
  }
  DWORD written = 0;
  if (!WriteFile(ctx->outputFile, data, count, &written, NULL))
    ctx->status = JPG_ERR_WRITE;
  else if (written != count)
    ctx->status = JPG_ERR_SHORTWRITE;
}

/* Writes what the output queue holds to the output file and empties it. The bytes count as
   written even without a file: compression into a caller's buffer leaves them there. */
static void DrainOutput(JPG_CONTEXT *ctx)
{
  KVXN13_QUEUE *q = &ctx->block.output;
  if (!q->start)
    return;
  // With rear below front the data wraps and goes out in two parts: in a 100-byte buffer with
  // front at 80 and rear at 30, first the 20 bytes up to the end, then 30 from the start. Equal
  // pointers mean empty.
  if (q->rear >= q->front) {
    DWORD n = (DWORD)(q->rear - q->front);
    JPG_WriteOutput(ctx, q->front, n);
    ctx->bytesWritten += n;
  } else {
    DWORD first = (DWORD)(q->end - q->front), second = (DWORD)(q->rear - q->start);
    JPG_WriteOutput(ctx, q->front, first);
    JPG_WriteOutput(ctx, q->start, second);
    ctx->bytesWritten += first + second;
  }
  if (ctx->outputFile)
    q->front = q->rear = q->start;
}

/* ---- the request/response loop ---- */

static BOOL GrowBuffer(void **buffer, size_t size)
{
  // realloc with size 0 may free the block and return NULL, which would look like a failure, so 1
  // byte is the least asked for. When it does fail, the old block and the caller's pointer stay as
  // they were.
  void *p = realloc(*buffer, size ? size : 1);
  if (!p)
    return FALSE;
  *buffer = p;
  return TRUE;
}

// Returns 0 both at the end and at stops on the way: nextRequest is 0 only once the run has ended,
// lastResponse says why it stopped, and calling again carries on. Requests it can meet alone, such
// as more buffer room, loop without returning.
LONG JPG_Drive(JPG_CONTEXT *ctx)
{
  KVXN13_BLOCK *b = &ctx->block;
  if (b->operation == 10)
    return JPG_RES_REFUSED;
  /* an output queue without memory (a caller's buffer counts as output) */
  BOOL outputAbsent = ctx->block.output.start == NULL;
  if (ctx->nextRequest == 0 || ctx->nextRequest == KVXN13_REQ_INIT) {
    ctx->lastResponse = 0;
    ctx->phase = 0;
    ctx->nextRequest = KVXN13_REQ_INIT;
  }
  for (;;) {
    LONG response = CMorvane(b, ctx->nextRequest);
    ctx->lastResponse = (DWORD)response;
    LONG result = b->status;
    switch (response) {
    case KVXN13_RES_DONE:
      // The first DONE answers INIT only; it returns with EXECUTE pending, so that the caller can
      // look at the header before the pixels come.
      if (ctx->phase == 0) {
        ctx->nextRequest = KVXN13_REQ_EXECUTE;
        ctx->phase = 1;
        return 0;
      }
      if (outputAbsent && !b->output.start) {
        LONG r = JPG_AllocOutput(ctx);
        if (r) {
          ctx->lastResponse = KVXN13_RES_ERROR;
          ctx->nextRequest = 0;
          JPG_EndRequest(ctx);
          return r;
        }
      }
      if (b->commentLength && b->comment)
        JPG_AppendComment(ctx, b->comment, b->commentLength < b->commentSize ? b->commentLength : b->commentSize);
      ctx->phase = 4;
      ctx->nextRequest = 0;
      JPG_EndRequest(ctx);
      return result;
    case KVXN13_RES_ERROR:
      ctx->nextRequest = 0;
      /* an error always ends with a failure, even when the codec left no status */
      return result ? result : JPG_RES_BAD_RESPONSE;
    case KVXN13_RES_PROGRESS:
    case KVXN13_RES_ROWS:
    case KVXN13_RES_STEP:
    case KVXN13_RES_PALETTE:
      ctx->nextRequest = KVXN13_REQ_CONTINUE;
      return result;
    case KVXN13_RES_NEED_OUTPUT:
      ctx->nextRequest = KVXN13_REQ_CONTINUE;
      // A first request for output is met by allocating the buffer here; with one already in place
      // the caller must drain it first, so control goes back.
      if (!b->output.start) {
        if (JPG_AllocOutput(ctx)) {
          ctx->lastResponse = KVXN13_RES_ERROR;
          ctx->nextRequest = 0;
          JPG_EndRequest(ctx);
          return JPG_RES_NO_OUTPUT;
        }
        continue;
      }
      return result;
    case KVXN13_RES_NEED_INPUT:
      if (b->input.flags & KVXN13_QF_INPUT_COMPLETE)
        b->status = result = JPG_RES_NO_INPUT;
      ctx->nextRequest = KVXN13_REQ_CONTINUE;
      return result;
    case KVXN13_RES_SEEK: {
      // Bit 30 picks the queue and the low 30 bits are the offset. 0x40000010 moves the output's
      // front on by 16 from where it is, while 0x10 puts the input's front at start + 16. Offsets
      // beyond the queue are ignored.
      DWORD offset = b->seek & 0x3FFFFFFF;
      if (b->seek & 0x40000000) {
        if (offset <= (DWORD)(b->output.end - b->output.front))
          b->output.front += offset;
      } else if (offset <= (DWORD)(b->input.end - b->input.start)) {
        b->input.front = b->input.start + offset;
      }
      ctx->nextRequest = KVXN13_REQ_CONTINUE;
      return result;
    }
    case KVXN13_RES_NEED_BUFFER: {
      /* the extra buffer, zeroed, of the size the codec names (grown keeping its bytes) */
      DWORD want = b->p.decode.extraNeeded;
      // Only the added bytes are zeroed: growing from 1000 to 4096 clears 1000 to 4095. realloc
      // may move the block, so the codec's pointer is set again afterwards.
      DWORD had = ctx->extraBuffer && b->p.decode.extraGiven > 0 ? (DWORD)b->p.decode.extraGiven : 0;
      if (!GrowBuffer(&ctx->extraBuffer, want)) {
        ctx->lastResponse = KVXN13_RES_ERROR;
        ctx->nextRequest = 0;
        JPG_EndRequest(ctx);
        return JPG_RES_NO_MEMORY;
      }
      if (want > had)
        memset((BYTE *)ctx->extraBuffer + had, 0, want - had);
      b->p.decode.extra = ctx->extraBuffer;
      b->p.decode.extraGiven = (LONG)want;
      ctx->nextRequest = KVXN13_REQ_CONTINUE;
      continue;
    }
    case KVXN13_RES_COMMENT_ROOM: {
      void *p = b->comment;
      if (!GrowBuffer(&p, (size_t)b->commentLength + 1)) {
        ctx->lastResponse = KVXN13_RES_ERROR;
        ctx->nextRequest = 0;
        JPG_EndRequest(ctx);
        return JPG_RES_NO_MEMORY;
      }
      b->comment = (char *)p;
      memset(b->comment, 0, (size_t)b->commentLength + 1);
      b->commentSize = b->commentLength;
      ctx->nextRequest = KVXN13_REQ_CONTINUE;
      continue;
    }
    case KVXN13_RES_COMMENT:
      if (b->comment)
        JPG_AppendComment(ctx, b->comment, b->commentLength < b->commentSize ? b->commentLength : b->commentSize);
      ctx->nextRequest = KVXN13_REQ_CONTINUE;
      continue;
    default:
      ctx->lastResponse = KVXN13_RES_ERROR;
      ctx->nextRequest = 0;
      ctx->phase = 4;
      JPG_EndRequest(ctx);
      return JPG_RES_BAD_RESPONSE;
    }
  }
}

/* ---- encode ---- */

BOOL JPG_LoadScanScript(JPG_CONTEXT *ctx, BOOL encode)
{
  KVXN13_BLOCK *b = &ctx->block;
  SCR_FreeRecords(ctx->scanRecords);
  ctx->scanRecords = NULL;
  SCANREC *recs = NULL;
  int count = 0;
  BOOL ok;
  DWORD level = ctx->scriptLevel;
  // Level 0 parses the script file named in the context; levels 1 to 6 are resources counted from
  // SCR_FIRST_SCRIPT, so level 1 is that number itself.
  if (level == 0) {
    ok = ctx->scriptPath[0] && ParseScanScriptFile(ctx->scriptPath, &recs, &count);
  } else if (level <= 6) {
    int size = 0;
    const char *text = LoadScriptFromRes(AfxGetResourceHandle(), (int)(SCR_FIRST_SCRIPT - 1 + level), &size);
    ok = text && ParseScanScript(text, size, &recs, &count);
  } else {
    return FALSE;
  }
  ctx->scanRecords = recs;
  if (!ok)
    count = 0;
  /* the scripts from level 4 on send only part of the coefficients (the DC alone, or the
     first few AC ones): they go with the encode fields even for a transcode, which then takes
     the library's full progression, so that a lossless re-save never drops coefficients */
  if (encode || level >= 4) {
    b->p.encode.scans = recs;
    b->p.encode.scanCount = (DWORD)count;
  } else {
    b->p.repack.scans = recs;
    b->p.repack.scanCount = (DWORD)count;
  }
  return ok;
}

BOOL JPG_SetupSource(JPG_CONTEXT *ctx, HGLOBAL dib)
{
  KVXN13_BLOCK *b = &ctx->block;
  if (!dib)
    return FALSE;
  SIZE_T blockBytes = GlobalSize(dib);
  BYTE *p = (BYTE *)GlobalLock(dib);
  if (!p)
    return FALSE;
  // Noted before the checks, so that JPG_ReleaseBuffers undoes the lock also when a check below
  // refuses the DIB.
  ctx->sourceDib = dib;
  const BITMAPINFOHEADER *h = (const BITMAPINFOHEADER *)p;
  /* the header, its colour table and its rows must lie inside the block */
  if (blockBytes < sizeof(BITMAPINFOHEADER) || h->biSize != sizeof(BITMAPINFOHEADER) ||
      h->biWidth <= 0 || h->biHeight == 0 || h->biPlanes != 1 || h->biCompression != BI_RGB)
    return FALSE;
  WORD bits = h->biBitCount;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
    return FALSE;
  /* a colour count of 0 means the full table below 16 bits */
  DWORD colours = h->biClrUsed ? h->biClrUsed : (bits <= 8 ? 1u << bits : 0);
  if (colours > 256)
    return FALSE;
  ULONGLONG rowBytes = ZRK_DibRowBytes(h->biWidth, bits);
  ULONGLONG rows = (ULONGLONG)(h->biHeight < 0 ? -(LONGLONG)h->biHeight : h->biHeight);
  /* the rows themselves: a biSizeImage larger than they are leaves slack behind them, which
     is no part of the picture; a smaller one is a damaged header */
  ULONGLONG image = rowBytes * rows;
  ULONGLONG offset = sizeof(BITMAPINFOHEADER) + 4 * (ULONGLONG)colours;
  if (image == 0 || (h->biSizeImage && h->biSizeImage < image) || image > KVXN13_MAX_OUTPUT ||
      offset + image > blockBytes)
    return FALSE;
  b->header = *h;
  b->header.biSizeImage = (DWORD)image;
  b->header.biClrUsed = colours;
  memcpy(b->colours, p + sizeof(BITMAPINFOHEADER), 4 * (size_t)colours);
  KVXN13_QUEUE *in = &b->input;
  in->start = p + offset;
  in->end = in->start + image;
  if (h->biHeight > 0) {
    /* bottom-up rows: the codec takes them from the end down */
    in->flags = KVXN13_QF_REVERSE | KVXN13_QF_INPUT_COMPLETE;
    in->front = in->end;
    in->rear = in->start;
    b->header.biHeight = -b->header.biHeight;
  } else {
    /* a top-down DIB: its first row is the top one */
    in->flags = KVXN13_QF_INPUT_COMPLETE;
    in->front = in->start;
    in->rear = in->end;
  }
  ctx->colourKind = bits > 8 ? 3 : 2;
  ctx->width = h->biWidth;
  ctx->height = (LONG)rows;
  ctx->rowBytes = (LONG)rowBytes;
  ctx->imageBytes = (DWORD)image;
  ctx->sourceImageBytes = (DWORD)image;
  return TRUE;
}

BOOL JPG_BeginEncode(JPG_CONTEXT *ctx, HGLOBAL dib)
{
  KVXN13_BLOCK *b = &ctx->block;
  ctx->colourMode = 0;
  ctx->paletteModeFlag = 0;
  // The reset must come before JPG_SetupSource, whose header and colours it would wipe. An output
  // queue set beforehand survives it, which is how a caller's buffer gets here.
  JPG_ResetBlock(ctx);
  if (!JPG_SetupSource(ctx, dib))
    return FALSE;
  b->output.flags = 0;
  DWORD image = ctx->imageBytes;
  ctx->outputChunk = (LONG)(image / 4);
  if (ctx->outputChunk < 16384)
    ctx->outputChunk = 16834;
  ctx->inputRoom = ctx->outputChunk + (LONG)image;
  if (ctx->colourKind == 2 && b->header.biClrUsed == 0)
    b->header.biClrUsed = b->header.biClrImportant = 256;

  /* a caller's buffer (the memory save) serves as the output as it is */
  if (!b->output.start) {
    HGLOBAL o = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, (SIZE_T)ctx->outputChunk);
    BYTE *q = o ? (BYTE *)GlobalLock(o) : NULL;
    if (!q) {
      if (o)
        GlobalFree(o);
      ctx->status = JPG_ERR_MEMORY;
      return FALSE;
    }
    ctx->outputBuffer = o;
    b->output.start = b->output.front = b->output.rear = q;
    b->output.end = q + ctx->outputChunk;
  }

  KVXN13_ENCODE *e = &b->p.encode;
  switch (ctx->colourMode) {
  case 2:
    e->colours = ctx->colourCount;
    break;
  case 1:
    e->colours = 256;
    e->colourMode = 0;
    break;
  default:
    e->colours = 0;
    e->colourMode = 0;
    break;
  }
  e->luminance = ctx->luminance;
  e->chrominance = ctx->chrominance;
  e->subsample = ctx->subsample;
  memset(b->password, 0, sizeof(b->password));
  BOOL kvxPassword = FALSE;
  switch (ctx->type) {
  case JPG_TYPE_KVX2:
    b->operation = KVXN13_OP_ENCODE;
    e->kind = KVXN13_KIND_KX2E;
    ctx->jpegKind = 0;
    kvxPassword = TRUE;
    break;
  case JPG_TYPE_PJPEG:
    b->operation = KVXN13_OP_ENCODE_PROGRESSIVE;
    e->kind = KVXN13_KIND_JPEG;
    ctx->jpegKind = 1;
    JPG_LoadScanScript(ctx, TRUE);
    break;
  case JPG_TYPE_KVXJ:
    b->operation = KVXN13_OP_ENCODE;
    e->kind = KVXN13_KIND_KVXJ;
    ctx->jpegKind = 1;
    kvxPassword = TRUE;
    break;
  default:
    b->operation = KVXN13_OP_ENCODE;
    e->kind = KVXN13_KIND_JPEG;
    ctx->jpegKind = 1;
    break;
  }
  // Only the KVX2 and KVXJ types take a password, and only when one is wanted; the JPEG types keep
  // the zeroed field.
  if (kvxPassword && ctx->wantPassword == 1)
    memcpy(b->password, ctx->password, sizeof(b->password));
  e->flags = ctx->jpegKind ? KVXN13_F_JPEG : KVXN13_F_KVX;
  if (ctx->colourKind == 1 || ctx->colourKind == 10)
    e->flags |= KVXN13_F_GREY;
  if (ctx->paletteModeFlag)
    e->flags |= KVXN13_F_OWN_PALETTE;
  e->extra = NULL;
  memset(e->reserved1324, 0, sizeof(e->reserved1324));

  /* the comment: none without COMMENTFLAGS; an empty setting writes the maker's line, a
     single blank writes nothing */
  if (ctx->commentFlags) {
    const char *text = ctx->commentField[0] ? ctx->commentField : JPG_DEFAULT_COMMENT;
    if (strcmp(text, " ") != 0) {
      // The new text is allocated before the old one is freed, so a lack of memory leaves the
      // block's comment as it was. lstrcpynA cuts a long text and ends it with a zero.
      char *c = (char *)calloc(1, JPG_COMMENT_CHARS);
      if (!c) {
        ctx->status = JPG_ERR_MEMORY;
        return FALSE;
      }
      free(b->comment);
      lstrcpynA(c, text, JPG_COMMENT_CHARS);
      b->comment = c;
      b->commentSize = JPG_COMMENT_CHARS;
      b->commentLength = (DWORD)strlen(c);
    }
  }
  return TRUE;
}

BOOL JPG_Compress(JPG_CONTEXT *ctx)
{
  if (ctx->status == JPG_CANCELLED) {
    JPG_ReleaseBuffers(ctx);
    return FALSE;
  }
  KVXN13_BLOCK *b = &ctx->block;
  /* a source of fewer than eight rows goes through an eight-row input buffer */
  KVXN13_QUEUE saved = b->input;
  BYTE *small = NULL;
  KVXN13_QUEUE *q = &b->input;
  if (q->start && ctx->rowBytes > 0) {
    BOOL reverse = (q->flags & KVXN13_QF_REVERSE) != 0;
    // In a reversed queue the data lies from rear up to front, so the two ends swap roles. hi
    // below lo means that the data wraps past the end of the buffer.
    const BYTE *lo = reverse ? q->rear : q->front, *hi = reverse ? q->front : q->rear;
    size_t first = hi >= lo ? (size_t)(hi - lo) : (size_t)(q->end - lo);
    size_t n = hi >= lo ? first : first + (size_t)(hi - q->start);
    size_t eight = 8 * (size_t)ctx->rowBytes;
    // Rows of 304 bytes need 8 * 304 = 2432; a 5-row source has 1520 and is copied, with zeros
    // behind it. The saved queue is put back before small is freed, so no pointer into it remains.
    if (n < eight) {
      small = (BYTE *)calloc(1, eight);
      if (!small) {
        ctx->status = JPG_ERR_MEMORY;
        JPG_EndRequest(ctx);
        return FALSE;
      }
      /* a wrapped queue: the part up to the end, then the part from the start */
      memcpy(small, lo, first);
      if (n > first)
        memcpy(small + first, q->start, n - first);
      q->start = small;
      q->end = small + eight;
      // A reversed queue is read downwards from front, so front marks the end of the copied bytes
      // and not the end of the buffer.
      if (reverse) {
        q->rear = small;
        q->front = small + n;
      } else {
        q->front = small;
        q->rear = small + n;
      }
    }
  }
  ctx->nextRequest = 0;
  ctx->bytesWritten = 0;
  LONG r = 0;
  BOOL finished = FALSE;
  for (;;) {
    r = JPG_Drive(ctx);
    if (r != 0)
      break;
    if (ctx->lastResponse == KVXN13_RES_NEED_INPUT) {
      ctx->status = JPG_ERR_READ;
      break;
    }
    finished = ctx->nextRequest == 0;
    if (ctx->lastResponse == KVXN13_RES_NEED_OUTPUT || finished)
      DrainOutput(ctx);
    if (finished || ctx->status != JPG_OK)
      break;
  }
  // Without a file the final drain reports JPG_ERR_NOOUTPUT although the bytes lie in the caller's
  // buffer as meant. Before the end the same status stays a failure: the codec wanted more room
  // than that buffer had.
  if (finished && ctx->status == JPG_ERR_NOOUTPUT)
    ctx->status = JPG_OK;
  if (small) {
    b->input = saved;
    free(small);
  }
  if (r != 0 || ctx->status != JPG_OK) {
    // JPG_Drive has already sent END after the final DONE, so only a run that broke off needs it
    // here.
    if (!finished)
      JPG_EndRequest(ctx);
    return FALSE;
  }
  // From here on imageBytes is the compressed size and no longer that of the pixels, which
  // sourceImageBytes still holds.
  ctx->imageBytes = ctx->bytesWritten;
  return TRUE;
}
