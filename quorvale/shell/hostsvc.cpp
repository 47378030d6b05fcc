/* The frame's host-service messages: each unpacks the sender's QVMPARAMS block and calls the
   program's operation behind it. The handlers keep no state of their own. Everything that
   comes from the block is checked before it is used: windows must be image windows of this
   program, type indexes and ids are looked up by the registry, field ids by the records'
   tables, texts are copied with a bound. */
#include "hostsvc.h"
#include "qvglobals.h"
#include "frame.h"
#include "files.h"
#include "handoff.h"
#include "imagerec.h"
#include "imagewnd.h"
#include "thermo.h"
#include "loadinfo.h"
#include "status.h"
#include "qvsettings.h"
#include "batchrun.h"
#include "msg.h"
#include "fmt.h"
#include "medcut.h"
#include "flatcut.h"
#include "colorconv.h"
#include <direct.h>
#include <stdlib.h>
#include <string.h>
#include <vector>

/* ---- pure parts ---------------------------------------------------------------------------- */

BOOL HSV_IsImageWindow(HWND hwnd)
{
  if (!hwnd || !IsWindow(hwnd))
    return FALSE;
  /* only windows of this thread: the records behind another program's window of the same
     class are not ours to read */
  if (GetWindowThreadProcessId(hwnd, NULL) != GetCurrentThreadId())
    return FALSE;
  char cls[32];
  if (!GetClassNameA(hwnd, cls, sizeof(cls)))
    return FALSE;
  return strcmp(cls, IMW_CLASSNAME) == 0;
}

DWORD HSV_SaveCompressedFlag(int typeIndex, DWORD compressed, DWORD bits)
{
  static const DWORD depths[FMT_CAPS_SLOTS] = {1, 4, 8, 16, 24, 32};
  if (!compressed)
    return 0;
  for (int slot = 0; slot < FMT_CAPS_SLOTS; slot++) {
    if (depths[slot] == bits)
      return (FMT_GetSaveCaps(typeIndex, slot) & (CAPS_COMPRESS | CAPS_COMPRESSED)) ? compressed : 0;
  }
  return compressed;
}

/* Copies a text field of `size` bytes that may lack its end; the copy always ends inside
   `size`. FALSE when the field had no end of its own. */
static BOOL CopyField(char *out, const char *field, size_t size)
{
  const char *end = (const char *)memchr(field, 0, size);
  size_t n = end ? (size_t)(end - field) : size - 1;
  memcpy(out, field, n);
  out[n] = 0;
  return end != NULL;
}

/* A path that names one file wherever the program stands: a drive and its root (C:\...)
   or a share (\\server\...). Anything else would be looked for in the current folder or
   along the search path when the type is used. */
static BOOL IsAbsolutePath(const char *path)
{
  char c = path[0];
  if (((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) && path[1] == ':' &&
      (path[2] == '\\' || path[2] == '/'))
    return TRUE;
  return (path[0] == '\\' || path[0] == '/') && (path[1] == '\\' || path[1] == '/') && path[2];
}

BOOL HSV_ReadFormatInfo(const QV_FMTINFO *info, HSV_FORMAT *out)
{
  if (!info || !out)
    return FALSE;
  memset(out, 0, sizeof(*out));
  CopyField(out->ext, info->ext, sizeof(info->ext));
  CopyField(out->desc, info->desc, sizeof(info->desc));
  if (!CopyField(out->path, info->path, sizeof(info->path)) || !IsAbsolutePath(out->path))
    return FALSE;
  memcpy(out->caps, info->saveCaps, sizeof(out->caps));
  out->canLoad = info->canLoad != 0;
  out->canSave = info->canSave != 0;
  out->typeId = info->typeId;
  return TRUE;
}

/* ---- helpers ------------------------------------------------------------------------------- */

/* The window of the block when it is an image window, else NULL */
static HWND ImageOf(const QVMPARAMS *p)
{
  return p && HSV_IsImageWindow(p->hWnd) ? p->hWnd : NULL;
}

/* A value of the block as a count or depth: values that do not fit an int give -1 */
static int IntOf(DWORD_PTR v)
{
  return v > 0x7FFFFFFF ? -1 : (int)v;
}

/* The sender's name copied into a path buffer of MAX_PATH bytes; FALSE when it is missing,
   empty or too long. The program's roads may change the text they are given, never the
   sender's. */
static BOOL CopyName(const char *name, char *path)
{
  if (!name)
    return FALSE;
  const char *end = (const char *)memchr(name, 0, MAX_PATH);
  if (!end || end == name)
    return FALSE;
  memcpy(path, name, (size_t)(end - name) + 1);
  return TRUE;
}

static BOOL FileExists(const char *path)
{
  DWORD attr = GetFileAttributesA(path);
  return attr != INVALID_FILE_ATTRIBUTES && !(attr & FILE_ATTRIBUTE_DIRECTORY);
}

/* The type index of a request: by the file's extension for id -1, else by the id */
static int TypeOfRequest(LONG typeId, const char *path)
{
  return typeId == -1 ? FMT_TypeFromFileName(path) : FMT_IndexFromTypeId((DWORD)typeId);
}

/* ---- image windows -------------------------------------------------------------------------- */

/* An image the window already holds (as its image or its undo image) is not taken a second
   time: the window would free it twice. */
static BOOL HoldsImage(HWND w, HDIB dib)
{
  IMAGEREC *cur = IMW_GetRecord(w), *undo = IMW_GetUndoRecord(w);
  return (cur && cur->hDib == dib) || (undo && undo->hDib == dib);
}

static LRESULT ImageWindowMessage(UINT msg, QVMPARAMS *p)
{
  HWND w = ImageOf(p);
  if (!w)
    return msg == QVM_GetWindowType ? -1 : 0;
  switch (msg) {
  /* ids outside the record's table name no field: they read 0 and write nothing */
  case QVM_GetInfo: return (LRESULT)IMW_GetField(w, (int)p->nField);
  case QVM_SetInfo: IMW_SetField(w, (int)p->nField, p->dwValue); return 0;
  case QVM_GetFlag: return IMW_TestFlag(w, (DWORD)p->dwValue);
  case QVM_SetFlag: IMW_SetFlag(w, (DWORD)p->dwValue, p->nFlag == 1 ? 1 : 0); return 0;
  case QVM_GetHDib: return (LRESULT)IMW_GetHDib(w);
  case QVM_GetHBitmap: return (LRESULT)IMW_GetHBitmap(w);
  case QVM_GetHPalette: return (LRESULT)IMW_GetHPalette(w);
  case QVM_CopyHDib: return (LRESULT)IMW_CopyHDib(w);
  case QVM_CopyHBitmap: return (LRESULT)IMW_CopyHBitmap(w);
  case QVM_CopyHPalette: return (LRESULT)IMW_CopyHPalette(w);
  case QVM_AttachHDib:
    if (p->hDib && !HoldsImage(w, p->hDib))
      IMW_AttachHDib(w, p->hDib);
    return 0;
  case QVM_SetHDib:
    if (p->hDib && !HoldsImage(w, p->hDib)) {
      IMW_SetHDib(w, p->hDib);
      MAI_UpdateScrollBars(w);
    }
    return 0;
  case QVM_SizeToImage:
    if (p->hDib)
      MAI_SizeToImage(w, p->hDib);
    return 0;
  case QVM_GetWindowType: return IMW_GetType(w);
  case QVM_CreateRecord: IMW_CreateRecord(w); return 0;
  case QVM_SaveAs: return FIL_SaveAs(w);
  default: return 0;
  }
}

/* ---- files ---------------------------------------------------------------------------------- */

static BOOL SentByAnotherThread(HWND frame, UINT msg);

static LRESULT OpenFile(HWND frame, QVMPARAMS *p)
{
  if (!p) {
    /* a second start's file: the path is taken out of the block before anything that can run
       messages, and the second start is let go at once (it ends, and the next one may write
       the block), before the file is opened */
    char path[MAX_PATH];
    int typeId = -1;
    int taken = FIL_TakeHandoff(&typeId, path, sizeof(path));
    if (SentByAnotherThread(frame, QVM_OpenFile))
      ReplyMessage(0);
    return taken ? (LRESULT)FIL_OpenHandedFile(typeId, path) : 0;
  }
  char path[MAX_PATH];
  if (!CopyName(p->lpszFile, path) || !FileExists(path))
    return 0;
  int index = TypeOfRequest(p->nTypeId, path);
  p->nTypeIndex = index;
  if (index < 0)
    return 0;
  /* the caller's type stays: the name does not choose it again */
  return (LRESULT)FIL_OpenImageByType(frame, path, index);
}

static LRESULT LoadImageFile(HWND frame, QVMPARAMS *p)
{
  if (!p || !p->lpszFile)
    return 0;
  char path[MAX_PATH];
  int index;
  if (!p->lpszFile[0]) {
    /* the Open dialog, starting on the type asked for; the sender's buffer holds MAX_PATH */
    index = p->nTypeId == -1 ? FMT_GetLoadType() : FMT_IndexFromTypeId((DWORD)p->nTypeId);
    if (index < 0 || index > FMT_GetLastIndex())
      return 0;
    if (!FIL_OpenDialog(path, &index))
      return 0;
    lstrcpynA(p->lpszFile, path, MAX_PATH);
  } else {
    if (!CopyName(p->lpszFile, path) || !FileExists(path))
      return 0;
    index = TypeOfRequest(p->nTypeId, path);
    if (index < 0)
      return 0;
  }
  p->nTypeIndex = index;
  p->nTypeId = (LONG)FMT_GetTypeId(index);
  FMT_SetLoadType(index);
  HDIB dib = NULL;
  if (!FMT_LoadFile(path, &dib))
    return 0;
  return (LRESULT)dib;
}

static LRESULT SaveImageFile(HWND frame, QVMPARAMS *p)
{
  char path[MAX_PATH];
  if (!p || !CopyName(p->lpszFile, path))
    return 0;
  int index = TypeOfRequest(p->nTypeId, path);
  p->nTypeIndex = index;
  if (index < 0)
    return 0;
  FMT_SetSaveType(frame, index);
  WORD bits = LOWORD(p->dwValue2);
  if (!HSV_SaveCompressedFlag(index, LOWORD(p->nFlag2), bits))
    p->nFlag2 = 0;
  if (!p->hDib)
    return 0;
  return FMT_SaveFile(path, p->hDib, LOWORD(p->nFlag), LOWORD(p->nFlag2), bits);
}

static LRESULT RegisterFormat(QVMPARAMS *p)
{
  HSV_FORMAT f;
  if (!p || !HSV_ReadFormatInfo((const QV_FMTINFO *)p->lpData, &f))
    return 0;
  FMT_AddType(FTK_IMAGE, f.ext, f.desc, f.canLoad ? FMT_PluginLoader : FMT_NoLoader,
              f.canSave ? FMT_PluginSaver : FMT_NoSaver, FMT_ValidatePlugin, f.caps, f.path,
              f.typeId);
  return 0;
}

/* The Open or Save As filter into the sender's buffers, each written only when it fits
   whole: dwValue3 gives the text buffer's bytes and receives the bytes the text needs,
   dwValue4 gives the id array's entries. */
static LRESULT Filter(QVMPARAMS *p, WORD (*build)(char *, DWORD, DWORD *))
{
  WORD count = build(NULL, 0, NULL);
  if (!p)
    return count;
  std::vector<char> text(FMT_FilterBufferSize() + 1, 0);
  std::vector<DWORD> ids((size_t)count + 1, 0);
  build(text.data(), (DWORD)text.size(), ids.data());
  /* a description and a pattern per entry, then the closing NUL */
  size_t used = 0;
  for (int i = 0; i < 2 * count; i++)
    used += strlen(text.data() + used) + 1;
  used++;
  char *buffer = (char *)p->dwValue;
  if (buffer && p->dwValue3 >= used)
    memcpy(buffer, text.data(), used);
  DWORD *out = (DWORD *)p->dwValue2;
  if (out && p->dwValue4 >= count)
    memcpy(out, ids.data(), count * sizeof(DWORD));
  p->dwValue3 = used;
  return count;
}

static LRESULT TypeExtension(QVMPARAMS *p)
{
  if (!p || !p->lpszFile)
    return 0;
  char ext[8] = "";
  int index = FMT_IndexFromTypeId((DWORD)p->nTypeId);
  if (index >= 0)
    FMT_GetExtension(index, ext);
  lstrcpynA(p->lpszFile, ext, 4);
  return 0;
}

/* ---- colour reduction ----------------------------------------------------------------------- */

static LRESULT OptimizedCut(QVMPARAMS *p)
{
  int colours = IntOf(p->dwValue);
  if (!p->hDib || colours == 0)
    return 0;
  MCT_ShowProgress((int)p->nFlag2);
  MCT_SetDither((int)p->nFlag);
  HDIB out = NULL;
  if (!MCT_MedianCutDIB(p->hDib, &out, colours))
    out = NULL;
  MCT_ShowProgress(1);
  return (LRESULT)out;
}

static LRESULT FlatCut(QVMPARAMS *p, BOOL dither)
{
  if (!p->hDib)
    return 0;
  FLT_ShowProgress((int)p->nFlag2);
  int bits = IntOf(p->dwValue);
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24)
    return 0;
  HDIB out = NULL;
  BOOL ok = dither ? FLT_FlatCutDitherDIB(p->hDib, &out, bits, (int)p->nFlag)
                   : FLT_FlatCutDIB(p->hDib, &out, bits, (int)p->nFlag);
  return ok ? (LRESULT)out : 0;
}

/* ---- who sent a block ------------------------------------------------------------------ */

/* A block lies in its sender's memory, so it is read only when the sender is the program's
   own thread: IMGHOST and the plug-ins send their requests on it. A posted request carries a
   pointer that nobody keeps valid, and another thread's or program's is not ours to read,
   whichever loop hands it to the frame (the main loop, a menu, a dialog, a message box, the
   print job's). Only a hook on the thread's window calls learns who sent a message: the
   system calls it for every message sent to a window of this thread, saying whether this
   thread sent it, and a posted message that a loop dispatches passes no hook. The hook keeps
   the host-service messages to the frame whose handling has begun, innermost last; the frame
   serves a block only when the innermost one is that very message, sent by this thread, and
   serves it once. So the plug-ins' own calls are served even while the frame handles another
   program's message (the second start's file, the end of the session). */
typedef struct HSV_SENT {
  UINT msg;
  LPARAM lParam;
  BOOL ownThread;
  BOOL served;
} HSV_SENT;

#define HSV_MAX_NESTED 32

static HWND s_watched;
static HHOOK s_callHook, s_returnHook;
static HSV_SENT s_sent[HSV_MAX_NESTED];
static int s_depth;     /* entries of s_sent in use */
static int s_deeper;    /* messages nested past the table: their blocks are refused */

static BOOL IsWatched(HWND hwnd, UINT msg)
{
  return s_watched && hwnd == s_watched && msg >= QVM_BASE && msg <= QVM_LAST;
}

static LRESULT CALLBACK BeforeCall(int code, WPARAM ownThread, LPARAM lParam)
{
  const CWPSTRUCT *c = (const CWPSTRUCT *)lParam;
  if (code == HC_ACTION && c && IsWatched(c->hwnd, c->message)) {
    if (s_depth < HSV_MAX_NESTED && !s_deeper) {
      HSV_SENT *e = &s_sent[s_depth++];
      e->msg = c->message;
      e->lParam = c->lParam;
      e->ownThread = ownThread != 0;
      e->served = FALSE;
    } else {
      s_deeper++;
    }
  }
  return CallNextHookEx(NULL, code, ownThread, lParam);
}

static LRESULT CALLBACK AfterCall(int code, WPARAM ownThread, LPARAM lParam)
{
  const CWPRETSTRUCT *c = (const CWPRETSTRUCT *)lParam;
  if (code == HC_ACTION && c && IsWatched(c->hwnd, c->message)) {
    if (s_deeper)
      s_deeper--;
    else if (s_depth)
      s_depth--;
  }
  return CallNextHookEx(NULL, code, ownThread, lParam);
}

void HSV_StopWatching(void)
{
  if (s_callHook)
    UnhookWindowsHookEx(s_callHook);
  if (s_returnHook)
    UnhookWindowsHookEx(s_returnHook);
  s_callHook = s_returnHook = NULL;
  s_watched = NULL;
  s_depth = s_deeper = 0;
}

BOOL HSV_WatchSenders(HWND frame)
{
  HSV_StopWatching();
  DWORD thread = GetCurrentThreadId();
  s_callHook = SetWindowsHookExA(WH_CALLWNDPROC, BeforeCall, NULL, thread);
  s_returnHook = SetWindowsHookExA(WH_CALLWNDPROCRET, AfterCall, NULL, thread);
  if (!s_callHook || !s_returnHook) {
    /* without both hooks nobody is known to have sent a block: every block is refused */
    HSV_StopWatching();
    return FALSE;
  }
  s_watched = frame;
  return TRUE;
}

/* TRUE (once) when the message being handled is the innermost one sent to the frame and this
   thread sent it, with this block */
static BOOL SentByThisThread(HWND frame, UINT msg, LPARAM lParam)
{
  if (frame != s_watched || s_deeper || !s_depth)
    return FALSE;
  HSV_SENT *e = &s_sent[s_depth - 1];
  if (e->msg != msg || e->lParam != lParam || !e->ownThread || e->served)
    return FALSE;
  e->served = TRUE;
  return TRUE;
}

/* TRUE when the message being handled is the innermost one sent to the frame, with no block,
   and another thread or program sent it (it waits for the answer) */
static BOOL SentByAnotherThread(HWND frame, UINT msg)
{
  if (frame != s_watched || s_deeper || !s_depth)
    return FALSE;
  const HSV_SENT *e = &s_sent[s_depth - 1];
  return e->msg == msg && e->lParam == 0 && !e->ownThread;
}

/* ---- the dispatch --------------------------------------------------------------------------- */

/* The numbers of the range without a handler: the default frame processing has them (it
   reads no block) */
static BOOL HasHandler(UINT msg)
{
  static const UINT none[] = {0x1640, 0x1647, 0x1656, 0x1664, 0x1674, 0x1676, 0x1678,
                              0x1679, 0x167A};
  if (msg < QVM_BASE || msg > QVM_LAST)
    return FALSE;
  for (UINT n : none)
    if (n == msg)
      return FALSE;
  return TRUE;
}

BOOL MAI_ServiceMessage(HWND frame, UINT msg, WPARAM, LPARAM lParam, LRESULT *result)
{
  if (!HasHandler(msg))
    return FALSE;
  /* a block that this thread did not send is refused; without a block (the second start's
     handoff among them) a request is served however it came */
  if (lParam && !SentByThisThread(frame, msg, lParam)) {
    *result = 0;
    return TRUE;
  }
  QVMPARAMS *p = (QVMPARAMS *)lParam;
  LRESULT r = 0;
  switch (msg) {
  /* image windows */
  case QVM_GetInfo: case QVM_SetInfo: case QVM_GetFlag: case QVM_SetFlag: case QVM_GetHDib:
  case QVM_GetHBitmap: case QVM_GetHPalette: case QVM_CopyHDib: case QVM_CopyHBitmap:
  case QVM_CopyHPalette: case QVM_AttachHDib: case QVM_SetHDib: case QVM_SizeToImage:
  case QVM_GetWindowType: case QVM_CreateRecord: case QVM_SaveAs:
    r = ImageWindowMessage(msg, p);
    break;
  case QVM_GetActiveImage: r = (LRESULT)hwndActiveImage; break;
  case QVM_MDICreate:
    if (p && p->dwValue && hwndMDIClient)
      r = SendMessageA(hwndMDIClient, WM_MDICREATE, 0, (LPARAM)p->dwValue);
    break;
  case QVM_IsImageWindow: r = p && HSV_IsImageWindow(p->hWnd); break;

  /* progress window */
  case QVM_SetThermoRange: if (p) TRM_SetRange(LOWORD(p->dwValue), LOWORD(p->dwValue2)); break;
  case QVM_OpenThermo: if (p) TRM_Open(p->hWnd, p->lpszFile ? p->lpszFile : ""); break;
  case QVM_SetThermoText: if (p) TRM_SetText(p->lpszFile ? p->lpszFile : ""); break;
  case QVM_SetThermoPos: if (p) TRM_SetPos(LOWORD(p->dwValue)); break;
  case QVM_CloseThermo: TRM_Close(); break;

  /* load-information window */
  case QVM_SetDisplayRange: if (p) DIS_SetProgressRange(LOWORD(p->dwValue), LOWORD(p->dwValue2)); break;
  case QVM_SetDisplayInt: if (p) DIS_SetInfoInt((int)p->nField, (int)p->dwValue); break;
  case QVM_SetDisplayLong: if (p) DIS_SetInfoLong((int)p->nField, (int)p->dwValue); break;
  case QVM_SetDisplayString:
    if (p) {
      /* the record keeps its own copy of at most 255 characters */
      char text[256] = "";
      if (p->lpszFile)
        lstrcpynA(text, p->lpszFile, sizeof(text));
      DIS_SetInfoString((int)p->nField, text);
    }
    break;
  case QVM_SetDisplayProgress: if (p) DIS_SetProgress(LOWORD(p->dwValue)); break;
  case QVM_ShowDisplayInfo: DIS_ShowInfo(); break;
  case QVM_SetDisplayShow: if (p) DIS_SetShowFlag((int)p->nFlag); break;

  /* file types and files */
  case QVM_RegisterFormat: r = RegisterFormat(p); break;
  case QVM_NewWindow: r = (LRESULT)FIL_OpenImage(frame, NULL, 1); break;
  case QVM_OpenFile: r = OpenFile(frame, p); break;
  case QVM_LoadImageFile: r = LoadImageFile(frame, p); break;
  case QVM_SaveImageFile: r = SaveImageFile(frame, p); break;
  case QVM_TypeIndexFromId: r = p ? FMT_IndexFromTypeId((DWORD)p->nTypeId) : -1; break;
  case QVM_TypeIdFromIndex: r = p ? (LRESULT)FMT_GetTypeId((int)p->nTypeIndex) : 0; break;
  case QVM_GetOpenFilter: r = Filter(p, FMT_BuildOpenFilter); break;
  case QVM_GetSaveFilter: r = Filter(p, FMT_BuildSaveFilter); break;
  case QVM_GetCurrentTypes:
    if (p) {
      p->dwValue = FMT_GetTypeId(FMT_GetLoadType());
      p->dwValue2 = FMT_GetTypeId(FMT_GetSaveType());
    }
    break;
  case QVM_GetTypeExtension: r = TypeExtension(p); break;
  case QVM_TypeFromFileName:
    r = -1;
    if (p && p->lpszFile) {
      char path[MAX_PATH];
      if (CopyName(p->lpszFile, path))
        r = FMT_TypeFromFileName(path);
    }
    break;
  case QVM_TypeHasLoader: r = p && FMT_HasLoader((int)p->nTypeIndex); break;
  case QVM_TestSaveCaps:
    r = p && FMT_TestSaveCaps((int)p->nTypeIndex, IntOf(p->dwValue), (int)(DWORD)p->dwValue2);
    break;

  /* colour reduction */
  case QVM_OptimizedCut: r = p ? OptimizedCut(p) : 0; break;
  case QVM_FlatCut: r = p ? FlatCut(p, FALSE) : 0; break;
  case QVM_FlatCutDither: r = p ? FlatCut(p, TRUE) : 0; break;
  case QVM_ReduceBegin: case QVM_ReduceHistogram: case QVM_ReducePalette: case QVM_ReduceMap:
  case QVM_ReduceEnd:
    r = MCT_HostStage(msg, p ? (REDUCEPARAMS *)p->lpData : NULL);
    break;
  case QVM_CutToPalette:
    if (p && p->hDib && p->hGdi)
      r = (LRESULT)CLR_CutToPalette(p->hDib, (HPALETTE)p->hGdi, (int)p->nFlag);
    break;

  /* batch, status and frame */
  case QVM_GetVersion: r = QVM_VERSION; break;
  case QVM_SetStatusText:
    if (p) {
      if (p->lpszFile)
        STA_ShowText(p->lpszFile);
      else
        STA_ShowMemory();
    }
    break;
  case QVM_GetMDIClient: r = (LRESULT)hwndMDIClient; break;
  case QVM_GetBatchMode: r = BAT_IsRunning(); break;
  case QVM_DrawHDib:
    if (p && p->hGdi && p->hDib)
      ZRK_DIB_FastPalDibBlt((HDC)p->hGdi, p->hDib, (HPALETTE)p->dwValue, SET_Get(SET_color_match),
                            SET_Get(SET_alpha_display));
    break;
  case QVM_SetBatchCancel: if (p) MSG_SetBatchCancel((int)p->dwValue); break;
  case QVM_GetBatchSession: r = BAT_GetSession(); break;
  case QVM_QueryCloseAll: r = MAI_QueryCloseAll(); break;
  case QVM_GetProductInfo:
    if (p) {
      if (p->lpszFile)
        lstrcpynA(p->lpszFile, QV_PRODUCT_NAME, 64);
      if (p->lpData)
        lstrcpynA((char *)p->lpData, QV_PRODUCT_NAME, 64);
    }
    r = QVM_PRODUCTINFO;
    break;
  case QVM_SetProgramDir: r = _chdrive(nProgramDrive) == 0 && _chdir(szProgramDir) == 0; break;
  case QVM_SetBatchMode: if (p) BAT_SetHostBatch((int)p->nFlag); break;

  /* numbers that answer 0 and do nothing */
  case 0x1641: case 0x1661: case 0x1662: case 0x166D:
    break;
  default:
    return FALSE;
  }
  *result = r;
  return TRUE;
}
