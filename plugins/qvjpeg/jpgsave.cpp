/* The format plug-in's saving entries: QV_Fmt_Save (and FOR_SaveJPG) with the Compression
   Options sheet or a preset, the lossless re-save of an unchanged image, MEM_SaveJPG and the
   plain-JFIF copier. */
#include "jpgsave.h"
#include "jpgload.h"
#include "jpgdrv.h"
#include "jpgdib.h"
#include "jpghost.h"
#include "jpgopts.h"
#include "jpgtrans.h"
#include "qvjres.h"
#include "qvmfc.h"
#include "jpgfile.h"
#include "zrklib.h"
#include "replace.h"
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* "<path> - <the system's text for the error>" */
static void SystemMessage(LPCSTR path, DWORD error)
{
  char text[256] = "";
  FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, NULL, error, 0,
                 text, sizeof(text), NULL);
  size_t n = strlen(text);
  while (n && (text[n - 1] == '\n' || text[n - 1] == '\r' || text[n - 1] == ' '))
    text[--n] = 0;
  if (!text[0])
    snprintf(text, sizeof(text), "Error %lu", (unsigned long)error);
  char message[MAX_PATH + 300];
  snprintf(message, sizeof(message), "%s - %s", path, text);
  ZRK_ERR_Error(NULL, message, NULL, 0);
}

/* ---- writing beside the target ---- */

/* The new file is written beside the target and takes its name, flushed and with the
   target's attributes and access list, only when the save succeeded: a failed save leaves
   the old file as it was. A target that may not be written is refused before the coding. */
static BOOL OpenSaveFile(RPLFILE *f, LPCSTR target)
{
  if (RPL_Create(f, target, GENERIC_READ | GENERIC_WRITE) != INVALID_HANDLE_VALUE)
    return TRUE;
  DWORD e = GetLastError();
  SystemMessage(target ? target : "", e ? e : ERROR_FILENAME_EXCED_RANGE);
  return FALSE;
}

/* Closes the file; on success it takes the target's name, otherwise it goes. */
static BOOL CloseSaveFile(RPLFILE *f, BOOL success)
{
  if (!success) {
    RPL_Discard(f);
    return FALSE;
  }
  if (RPL_Commit(f))
    return TRUE;
  SystemMessage(f->target, GetLastError());
  return FALSE;
}

/* ---- QV_Fmt_Save ---- */

/* The source of a lossless re-save: the active window's own, unchanged image read from a
   JPEG or KVX file. Its path into `path` (MAX_PATH). */
static HWND ResaveWindow(JPG_CONTEXT *ctx, HGLOBAL dib, char *path)
{
  HWND window = g_jpgHost.GetActiveImage();
  if (!window || g_jpgHost.GetFlag(window, QVJ_IMF_MODIFIED) || g_jpgHost.GetHDib(window) != dib)
    return NULL;
  HGLOBAL h = (HGLOBAL)g_jpgHost.GetInfo(window, QVJ_IMW_PATH);
  const char *text = h ? (const char *)GlobalLock(h) : NULL;
  if (!text)
    return NULL;
  BOOL fits = strnlen(text, MAX_PATH) < MAX_PATH;
  if (fits)
    strcpy(path, text);
  GlobalUnlock(h);
  return fits && JPG_SaveTypeFromPath(ctx, path) != JPG_TYPE_NONE ? window : NULL;
}

enum { RESAVE_READY, RESAVE_ENCODE, RESAVE_FAILED };

/* Reads the re-save's source into an input buffer that can later serve as an output, beside
   an empty output buffer of the same size (the source plus a quarter, at least 32768 bytes),
   and queries it. A source that is no longer the file the window's image was read from (gone,
   renamed, written since) is not used: RESAVE_ENCODE, and the image the user sees is encoded.
   RESAVE_FAILED after a message. */
static int PrepareResave(JPG_CONTEXT *ctx, LPCSTR source, HWND window, HGLOBAL dib)
{
  KVXN13_BLOCK *b = &ctx->block;
  HANDLE f = JPG_OpenRead(source);
  if (!f)
    return RESAVE_ENCODE;
  JPG_FILEID file;
  if (!JPG_FileIdOf(f, &file) || !JPG_LoadedFrom(dib, source, &file)) {
    JPG_CloseFile(f);
    return RESAVE_ENCODE;
  }
  LARGE_INTEGER bytes;
  if (!GetFileSizeEx(f, &bytes) || bytes.QuadPart == 0) {
    JPG_CloseFile(f);
    JPG_FileMessage(source, IDS_QVJ_EMPTY);
    return RESAVE_FAILED;
  }
  ULONGLONG size = (ULONGLONG)bytes.QuadPart;
  ULONGLONG room = size + size / 4;
  if (room < 32768)
    room = 32768;
  HGLOBAL in = room <= JPG_MAX_FILE_BYTES ? GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, (SIZE_T)room) : NULL;
  HGLOBAL out = in ? GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, (SIZE_T)room) : NULL;
  BYTE *pin = out ? (BYTE *)GlobalLock(in) : NULL;
  BYTE *pout = pin ? (BYTE *)GlobalLock(out) : NULL;
  if (!pout) {
    if (pin)
      GlobalUnlock(in);
    if (in)
      GlobalFree(in);
    if (out)
      GlobalFree(out);
    JPG_CloseFile(f);
    JPG_Message(IDS_QVJ_NOMEMORY);
    return RESAVE_FAILED;
  }
  ctx->inputBuffer = in;
  ctx->outputBuffer = out;
  b->input.start = b->input.front = b->input.rear = pin;
  b->input.end = pin + room;
  b->input.flags = KVXN13_QF_INPUT_COMPLETE;
  b->output.start = b->output.front = b->output.rear = pout;
  b->output.end = pout + room;
  DWORD got = 0;
  BOOL read = ReadFile(f, pin, (DWORD)size, &got, NULL) && got == size;
  JPG_CloseFile(f);
  if (!read) {
    JPG_FileMessage(source, IDS_QVJ_FILEERROR);
    return RESAVE_FAILED;
  }
  b->input.rear += got;
  JPG_ResetBlock(ctx);
  char *comment = (char *)calloc(1, JPG_COMMENT_CHARS);
  if (!comment) {
    ctx->status = JPG_ERR_MEMORY;
    JPG_Message(IDS_QVJ_NOMEMORY);
    return RESAVE_FAILED;
  }
  b->comment = comment;
  b->commentSize = JPG_COMMENT_CHARS;
  b->p.query.queryFlags = 0x423E;
  if (!CMorvaneQuery(b) && b->status < 0) {
    if (b->status != KVXN13_ERR_NO_LIBRARY)
      JPG_FileMessage(source, IDS_QVJ_FILEERROR);
    ctx->status = JPG_ERR_READ;
    return RESAVE_FAILED;
  }
  /* the comments the window holds for the image */
  ctx->lastComment[0] = 0;
  HGLOBAL held = (HGLOBAL)g_jpgHost.GetInfo(window, QVJ_IMW_COMMENTS);
  const char *text = held ? (const char *)GlobalLock(held) : NULL;
  if (text) {
    lstrcpynA(ctx->lastComment, text, sizeof(ctx->lastComment));
    GlobalUnlock(held);
  }
  return RESAVE_READY;
}

/* The failure of a save that already had its options: said once, unless the user declined
   a password */
static void SaveFailed(JPG_CONTEXT *ctx, LPCSTR target)
{
  if (ctx->status == JPG_CANCELLED || ctx->block.status == KVXN13_ERR_NO_LIBRARY)
    return;
  JPG_FileMessage(target, ctx->status == JPG_ERR_ROOM && ctx->resave ? IDS_QVJ_RESAVE_CAP
                                                                      : IDS_QVJ_SAVE_FAILED);
}

/* The window shows what was written: the saved file loaded again, with its comments. The
   window's comment block (its own copy after the new image went in) is replaced and freed. */
static void Reload(JPG_CONTEXT *ctx, HWND window, LPCSTR target)
{
  /* a file just protected opens with the password it was given, without asking for it */
  if (ctx->type == JPG_TYPE_KVX2 && ctx->wantPassword && ctx->password[0])
    lstrcpynA(ctx->openPassword, ctx->password, sizeof(ctx->openPassword));
  HGLOBAL dib = NULL;
  if (!QV_Fmt_Load(AfxGetResourceHandle(), target, &dib) || !dib)
    return;
  g_jpgHost.SetHDib(window, dib);
  HGLOBAL text = NULL;
  size_t n = strlen(ctx->lastComment);
  if (n) {
    text = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, n + 1);
    char *p = text ? (char *)GlobalLock(text) : NULL;
    if (p) {
      memcpy(p, ctx->lastComment, n + 1);
      GlobalUnlock(text);
    }
  }
  HGLOBAL old = (HGLOBAL)g_jpgHost.GetInfo(window, QVJ_IMW_COMMENTS);
  g_jpgHost.SetInfo(window, QVJ_IMW_COMMENTS, (DWORD_PTR)text);
  if (old && old != text)
    GlobalFree(old);
}

extern "C" BOOL QV_Fmt_Save(HINSTANCE, LPCSTR path, HGLOBAL dib, WORD, WORD w2, WORD w3)
{
  JPG_CONTEXT *ctx = &g_jpg;
  JPG_ReleaseBuffers(ctx);
  SecureZeroMemory(&ctx->block, sizeof(ctx->block));
  ctx->status = JPG_OK;
  ctx->resave = 0;
  if (!path || !dib)
    return FALSE;

  /* the image handed in is the active window's own and unchanged since it was read from a
     JPEG or KVX file: that file is transcoded instead */
  char source[MAX_PATH];
  HWND own = g_jpgHost.GetActiveImage();
  if (own && g_jpgHost.GetHDib(own) != dib)
    own = NULL;
  HWND window = ResaveWindow(ctx, dib, source);
  if (window) {
    ctx->resave = 1;
    switch (PrepareResave(ctx, source, window, dib)) {
    case RESAVE_FAILED:
      JPG_ReleaseBuffers(ctx);
      return FALSE;
    case RESAVE_ENCODE:
      ctx->resave = 0;
      break;
    }
  }
  /* the type comes from the target's extension; a JPEG's progression follows WANTJPROG,
     which the sheet or the preset below may change */
  ctx->type = JPG_SaveTypeFromPath(ctx, path);

  if (w3 == 0xFFFF) {
    const JPG_PRESET *p = JPG_PresetRow(w2);
    ctx->wantPassword = 0;
    ctx->optimumChoice = w2 < JPG_PRESET_ROWS ? w2 : JPG_PRESET_ROWS - 1;
    ctx->wantJProg = 0;
    ctx->commentField[0] = 0;
    ctx->luminance = (DWORD)p->luminance;
    ctx->chrominance = (DWORD)p->chrominance;
    ctx->subsample = (DWORD)p->subsample;
  } else {
    BOOL ask = TRUE;
    if (g_jpgHost.GetBatchMode()) {
      /* a batch shows the sheet once per session */
      JPG_LoadSettings(ctx);
      WORD session = g_jpgHost.GetBatchSession();
      ask = (ctx->batchSession & 0xFFFF) != session;
      if (ask) {
        ctx->batchSession = session;
        JPG_SaveBatchSession(ctx);
      }
    }
    if (ask && !JPG_ShowOptions(ctx)) {
      JPG_ReleaseBuffers(ctx);
      return FALSE;
    }
  }

  if (ctx->type == JPG_TYPE_JPEG || ctx->type == JPG_TYPE_PJPEG)
    ctx->type = ctx->wantJProg ? JPG_TYPE_PJPEG : JPG_TYPE_JPEG;

  /* a save asked to protect has a password, or it writes nothing: a KVX file must never
     come out unprotected without a word (the stored password may not read back) */
  if (ctx->type == JPG_TYPE_KVX2 && ctx->wantPassword && !ctx->password[0]) {
    JPG_FileMessage(path, IDS_QVJ_NO_PASSWORD);
    JPG_ReleaseBuffers(ctx);
    return FALSE;
  }

  RPLFILE file;
  if (!OpenSaveFile(&file, path)) {
    JPG_ReleaseBuffers(ctx);
    return FALSE;
  }
  ctx->outputFile = file.handle;
  BOOL ok;
  if (ctx->resave) {
    ok = JPG_LosslessResave(ctx);
  } else {
    ok = JPG_BeginEncode(ctx, dib);
    if (!ok && ctx->status == JPG_OK)
      ctx->status = JPG_ERR_READ;
    if (ok)
      ok = JPG_Compress(ctx);
  }
  ctx->outputFile = 0;
  /* the target is replaced only now; a failed replace has said so itself */
  BOOL written = ok;
  ok = CloseSaveFile(&file, written);
  if (!written)
    SaveFailed(ctx, path);
  BOOL failed = !ok;
  JPG_ReleaseBuffers(ctx);
  SecureZeroMemory(&ctx->block, sizeof(ctx->block));
  if (failed)
    return FALSE;
  if (own)
    Reload(ctx, own, path);
  return TRUE;
}

BOOL FOR_SaveJPG(LPCSTR path, HGLOBAL dib, WORD w1, WORD w2, WORD w3)
{
  return QV_Fmt_Save(AfxGetResourceHandle(), path, dib, w1, w2, w3);
}

/* ---- MEM_SaveJPG ---- */

BOOL MEM_SaveJPG(BYTE *buffer, DWORD *length, HGLOBAL dib, int presetRow)
{
  JPG_CONTEXT *ctx = &g_jpg;
  JPG_ClearContext(ctx);
  if (!length)
    return FALSE;
  DWORD room = *length;
  *length = 0;
  if (!buffer || room == 0 || !dib)
    return FALSE;
  ctx->type = JPG_TYPE_JPEG;
  const JPG_PRESET *p = JPG_PresetRow(presetRow);
  ctx->luminance = (DWORD)p->luminance;
  ctx->chrominance = (DWORD)p->chrominance;
  ctx->subsample = (DWORD)p->subsample;
  KVXN13_QUEUE *q = &ctx->block.output;
  q->start = q->front = q->rear = buffer;
  q->end = buffer + room;
  BOOL ok = JPG_BeginEncode(ctx, dib) && JPG_Compress(ctx);
  if (ok && ctx->bytesWritten < room)
    *length = ctx->bytesWritten;
  memset(q, 0, sizeof(*q));
  JPG_ReleaseBuffers(ctx);
  return ok;
}

/* ---- the plain JFIF copy ---- */

/* A JFIF file as it stands: 0xFF bytes, 0xD8, 0xFF bytes, 0xE0, a segment length whose high
   byte is 0 and low byte above 15, then "JFIF"; every byte looked at lies in the data. */
BOOL JPG_IsPlainJfif(const BYTE *data, DWORD size)
{
  DWORD i = 0;
  if (i >= size || data[i] != 0xFF)
    return FALSE;
  while (i < size && data[i] == 0xFF)
    i++;
  if (i >= size || data[i++] != 0xD8)
    return FALSE;
  if (i >= size || data[i] != 0xFF)
    return FALSE;
  while (i < size && data[i] == 0xFF)
    i++;
  if (i >= size || data[i++] != 0xE0)
    return FALSE;
  if (size - i < 6)
    return FALSE;
  return data[i] == 0 && data[i + 1] > 15 && memcmp(data + i + 2, "JFIF", 4) == 0;
}

/* Messages of the copier: its owner, the host's product name as the caption */
static void CopierMessage(HWND owner, LPCSTR text)
{
  char product[64] = "";
  g_jpgHost.GetProductInfo(0, product, NULL);
  ZRK_ERR_Error(owner, text, product[0] ? product : NULL, MB_OK | MB_ICONEXCLAMATION);
}

static void CopierText(HWND owner, LPCSTR format, LPCSTR a, UINT id, LPCSTR b)
{
  char text[256], message[2 * MAX_PATH + 300];
  JPG_LoadText(id, text, sizeof(text));
  if (b)
    snprintf(message, sizeof(message), format, a, text, b);
  else
    snprintf(message, sizeof(message), format, a, text);
  CopierMessage(owner, message);
}

/* Converts the data in memory by one operation (INIT, EXECUTE and END each answering DONE):
   the converted bytes in a new block, or NULL after the message */
static HGLOBAL ConvertInMemory(HWND owner, LPCSTR source, const BYTE *data, DWORD size,
                               DWORD operation, DWORD *outSize)
{
  KVXN13_BLOCK *b = (KVXN13_BLOCK *)calloc(1, sizeof(KVXN13_BLOCK));
  ULONGLONG room = (ULONGLONG)size + size / 2;
  if (room < 32768)
    room = 32768;
  HGLOBAL out = b && room <= JPG_MAX_FILE_BYTES ? GlobalAlloc(GMEM_MOVEABLE, (SIZE_T)room) : NULL;
  BYTE *p = out ? (BYTE *)GlobalLock(out) : NULL;
  if (!p) {
    if (out)
      GlobalFree(out);
    free(b);
    CopierText(owner, "%s %s", source, IDS_QVJ_CONV_MEMORY, NULL);
    return NULL;
  }
  b->size = sizeof(*b);
  b->versionMajor = KVXN13_VERSION_MAJOR;
  b->versionMinor = KVXN13_VERSION_MINOR;
  b->operation = operation;
  /* the result is a JPEG whatever the source's container */
  if (operation == KVXN13_OP_TRANSCODE) {
    b->p.transcode.kind = KVXN13_KIND_JPEG;
    b->p.transcode.flags = KVXN13_F_JPEG;
    b->p.transcode.commentMode = KVXN13_COMMENTS_KEEP;
  }
  b->input.start = b->input.front = (BYTE *)data;
  b->input.rear = (BYTE *)data + size;
  b->input.end = (BYTE *)data + size + 1;
  b->input.flags = KVXN13_QF_INPUT_COMPLETE;
  b->output.start = b->output.front = b->output.rear = p;
  b->output.end = p + room;
  static const DWORD steps[] = {KVXN13_REQ_INIT, KVXN13_REQ_EXECUTE, KVXN13_REQ_END};
  UINT failure = 0;
  for (DWORD request : steps) {
    LONG r = CMorvane(b, request);
    /* the comments a transcode keeps are passed over: they stay in the file */
    while (r == KVXN13_RES_COMMENT_ROOM || r == KVXN13_RES_COMMENT)
      r = CMorvane(b, KVXN13_REQ_CONTINUE);
    if (r == KVXN13_RES_DONE)
      continue;
    if (r != KVXN13_RES_ERROR)
      failure = IDS_QVJ_CONV_RESPONSE;
    else if (b->status == KVXN13_ERR_TOO_LARGE || b->status == KVXN13_ERR_NO_MEMORY)
      failure = IDS_QVJ_CONV_MEMORY;   /* past the codec's caps: no conversion error */
    else
      failure = IDS_QVJ_CONV_ERROR;
    if (r != KVXN13_RES_ERROR)
      CMorvane(b, KVXN13_REQ_END);
    break;
  }
  *outSize = (DWORD)(b->output.rear - b->output.front);
  free(b);
  GlobalUnlock(out);
  if (failure) {
    GlobalFree(out);
    CopierText(owner, "%s %s", source, failure, NULL);
    return NULL;
  }
  return out;
}

int FOR_CopyImageToTempJfif(HWND owner, LPCSTR source, LPCSTR target, BOOL onlyIfNeeded)
{
  if (!source || !target)
    return -1;
  HANDLE f = JPG_OpenRead(source);
  if (!f) {
    CopierText(owner, "%s - %s", source, IDS_QVJ_OPEN, NULL);
    return -1;
  }
  HGLOBAL block;
  BYTE *data;
  DWORD size;
  int r = JPG_ReadWholeFile(f, &block, &data, &size);
  if (r != 0) {
    JPG_CloseFile(f);
    CopierText(owner, "%s - %s", source, r == -2 ? IDS_QVJ_EMPTY : IDS_QVJ_NOMEMORY, NULL);
    return -1;
  }
  DWORD got = 0;
  BOOL read = ReadFile(f, data, size, &got, NULL) && got == size;
  JPG_CloseFile(f);
  if (!read) {
    GlobalUnlock(block);
    GlobalFree(block);
    CopierText(owner, "%s - %s", source, IDS_QVJ_FILEERROR, NULL);
    return -1;
  }
  /* the copy is written beside the target and takes its name only once it is whole: a
     failure leaves whatever file was there as it was */
  RPLFILE file;
  HANDLE out = RPL_Create(&file, target, GENERIC_WRITE);
  if (out == INVALID_HANDLE_VALUE) {
    GlobalUnlock(block);
    GlobalFree(block);
    CopierText(owner, "%s %s %s.", source, IDS_QVJ_TEMPFILE, target);
    return -1;
  }
  int result = -1;
  HGLOBAL converted = NULL;
  const BYTE *bytes = data;
  DWORD count = size;
  KVXN13_BLOCK *q = (KVXN13_BLOCK *)calloc(1, sizeof(KVXN13_BLOCK));
  BOOL known = FALSE;
  DWORD tag = 0;
  LONG refusal = 0;
  if (q) {
    q->size = sizeof(*q);
    q->versionMajor = KVXN13_VERSION_MAJOR;
    q->versionMinor = KVXN13_VERSION_MINOR;
    q->input.start = q->input.front = data;
    q->input.rear = data + size;
    q->input.end = data + size + 1;
    q->input.flags = KVXN13_QF_INPUT_COMPLETE;
    q->p.query.queryFlags = 0x20;
    known = CMorvaneQuery(q);
    tag = q->header.biCompression;
    refusal = q->status;
    free(q);
  }
  BOOL write = FALSE;
  if (!known) {
    /* a picture past the codec's caps is known well enough: it is too large */
    BOOL size = refusal == KVXN13_ERR_TOO_LARGE || refusal == KVXN13_ERR_NO_MEMORY;
    CopierText(owner, "%s %s", source, size ? IDS_QVJ_CONV_MEMORY : IDS_QVJ_UNKNOWNTYPE, NULL);
  } else if (tag == KVXN13_TAG_JPEG || tag == KVXN13_TAG_KVXJ || tag == KVXN13_TAG_JPGE ||
             tag == KVXN13_TAG_KX2J || tag == KVXN13_TAG_KX2E) {
    /* arithmetic coding, which many readers cannot open, is no plain copy: the transcode
       writes the same coefficients Huffman-coded */
    if (JPG_IsPlainJfif(data, size) && !JPG_IsArithmeticCoded(data, size)) {
      if (onlyIfNeeded)
        result = 0;
      else
        write = TRUE;
    } else {
      converted = ConvertInMemory(owner, source, data, size, KVXN13_OP_TRANSCODE, &count);
      write = converted != NULL;
    }
  } else if (tag == KVXN13_TAG_PJPG || tag == KVXN13_TAG_KVXP) {
    converted = ConvertInMemory(owner, source, data, size, KVXN13_OP_TO_SEQUENTIAL, &count);
    /* a sequential KVX is a KVX still: its JPEG comes from its coefficients */
    if (converted && tag == KVXN13_TAG_KVXP) {
      BYTE *c = (BYTE *)GlobalLock(converted);
      DWORD n = count;
      HGLOBAL jpeg = ConvertInMemory(owner, source, c, n, KVXN13_OP_TRANSCODE, &count);
      GlobalUnlock(converted);
      GlobalFree(converted);
      converted = jpeg;
    }
    write = converted != NULL;
  } else if (onlyIfNeeded) {
    result = 0;
  } else {
    /* anything else the host can read is compressed from its pixels */
    g_jpgHost.SetDisplayShow(0);
    int typeId = -1;
    char name[MAX_PATH];
    lstrcpynA(name, source, sizeof(name));
    HGLOBAL dib = g_jpgHost.LoadImageFile(&typeId, name);
    g_jpgHost.SetDisplayShow(1);
    if (!dib) {
      CopierText(owner, "%s %s", source, IDS_QVJ_CONV_ERROR, NULL);
    } else {
      ULONGLONG room = (ULONGLONG)size + size / 2;
      if (room < 32768)
        room = 32768;
      converted = room <= JPG_MAX_FILE_BYTES ? GlobalAlloc(GMEM_MOVEABLE, (SIZE_T)room) : NULL;
      BYTE *p = converted ? (BYTE *)GlobalLock(converted) : NULL;
      if (!p) {
        if (converted)
          GlobalFree(converted);
        converted = NULL;
        CopierText(owner, "%s %s", source, IDS_QVJ_CONV_MEMORY, NULL);
      } else {
        count = (DWORD)room;
        if (!MEM_SaveJPG(p, &count, dib, 0) || count == 0) {
          GlobalUnlock(converted);
          GlobalFree(converted);
          converted = NULL;
          CopierText(owner, "%s %s", source, IDS_QVJ_COMPRESSION, NULL);
        } else {
          GlobalUnlock(converted);
          write = TRUE;
        }
      }
      GlobalFree(dib);
    }
  }
  if (write) {
    if (converted)
      bytes = (const BYTE *)GlobalLock(converted);
    DWORD written = 0;
    BOOL ok = WriteFile(out, bytes, count, &written, NULL);
    DWORD e = ok ? 0 : GetLastError();
    if (ok && written == count && !RPL_Commit(&file)) {
      ok = FALSE;
      e = GetLastError();
    }
    if (ok && written == count) {
      result = 1;
    } else if (!ok && e != ERROR_DISK_FULL) {
      CopierText(owner, "%s - %s", source, IDS_QVJ_FILEERROR, NULL);
    } else {
      char text[256], message[2 * MAX_PATH + 300];
      JPG_LoadText(IDS_QVJ_TEMPFILE, text, sizeof(text));
      snprintf(message, sizeof(message), "%s %s.  The disk %c: may be full.", source, text, target[0]);
      CopierMessage(owner, message);
    }
    if (converted)
      GlobalUnlock(converted);
  }
  if (result != 1)
    RPL_Discard(&file);
  if (converted)
    GlobalFree(converted);
  GlobalUnlock(block);
  GlobalFree(block);
  return result;
}
