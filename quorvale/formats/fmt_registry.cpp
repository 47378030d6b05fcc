/* File-type registry: the table of FILETYPE records, lookups, dispatch to readers and
   writers, the dialog filters and the format error box. */
#include "qvglobals.h"
#include "fmt.h"
#include "loadinfo.h"
#include "msg.h"
#include "host.h"
#include "dibgeom.h"
#include "replace.h"
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static FILETYPE *s_types;
static int s_count;

int FMT_DetectedType = -1;

/* The markers return 0 if they are ever called. Each stores its own number so that no two of
   them share a body: the registry compares them by address. */
static volatile int s_markerCalled;

BOOL FMT_NoLoader(LPCSTR, HDIB *) { s_markerCalled = 1; return FALSE; }
BOOL FMT_PluginLoader(LPCSTR, HDIB *) { s_markerCalled = 2; return FALSE; }
BOOL FMT_LoaderUnavailable(LPCSTR, HDIB *) { s_markerCalled = 3; return FALSE; }
BOOL FMT_NoSaver(LPCSTR, HDIB, WORD, WORD, WORD) { s_markerCalled = 4; return FALSE; }
BOOL FMT_PluginSaver(LPCSTR, HDIB, WORD, WORD, WORD) { s_markerCalled = 5; return FALSE; }
BOOL FMT_SaverUnavailable(LPCSTR, HDIB, WORD, WORD, WORD) { s_markerCalled = 6; return FALSE; }
BOOL FMT_ValidateBuiltin(LPCSTR) { s_markerCalled = 7; return TRUE; }
BOOL FMT_ValidatePlugin(LPCSTR) { s_markerCalled = 8; return TRUE; }

/* The record at an index, or NULL outside the table: indexes reach the registry from the
   settings and from host requests, so none is used to address the table unchecked. */
static FILETYPE *Rec(int index)
{
  if (index < 0 || index >= s_count)
    return NULL;
  return &s_types[index];
}

static char *HeapCopy(const char *text)
{
  size_t n = strlen(text) + 1;
  char *p = (char *)malloc(n);
  if (p)
    memcpy(p, text, n);
  return p;
}

int FMT_AppendRecord(void)
{
  FILETYPE *grown = (FILETYPE *)calloc((size_t)s_count + 1, sizeof(FILETYPE));
  if (!grown)
    return -1;
  if (s_types) {
    memcpy(grown, s_types, (size_t)s_count * sizeof(FILETYPE));
    free(s_types);
  }
  s_types = grown;
  s_types[s_count].index = (DWORD)s_count;
  return s_count++;
}

void FMT_ClearCaps(BYTE caps[FMT_CAPS_SLOTS])
{
  memset(caps, 0, FMT_CAPS_SLOTS);
}

void FMT_SetCaps(BYTE caps[FMT_CAPS_SLOTS], BYTE c1, BYTE c4, BYTE c8, BYTE c16, BYTE c24, BYTE c32)
{
  caps[0] = c1; caps[1] = c4; caps[2] = c8; caps[3] = c16; caps[4] = c24; caps[5] = c32;
}

int FMT_AddType(DWORD kind, LPCSTR ext, LPCSTR desc, FMTLOADPROC load, FMTSAVEPROC save,
                FMTVALIDATEPROC validate, const BYTE *caps, LPCSTR dll, DWORD id)
{
  int index = FMT_AppendRecord();
  if (index < 0)
    return -1;
  FILETYPE *t = &s_types[index];
  t->kind = kind;
  lstrcpynA(t->ext, ext ? ext : "", sizeof(t->ext));
  t->desc = HeapCopy(desc ? desc : "");
  t->load = load;
  t->save = save;
  t->validate = validate;
  if (caps)
    memcpy(t->caps, caps, FMT_CAPS_SLOTS);
  else
    FMT_ClearCaps(t->caps);
  t->dll = NULL;
  if (dll) {
    /* the full path under which the system finds the module; when it is not found the
       name is kept as given, and every call of that type then fails to load it */
    char full[MAX_PATH];
    DWORD n = SearchPathA(NULL, dll, NULL, sizeof(full), full, NULL);
    if (n == 0 || n >= sizeof(full))
      lstrcpynA(full, dll, sizeof(full));
    t->dll = HeapCopy(full);
  }
  t->id = id;
  return index;
}

void FMT_FreeTypes(void)
{
  for (int i = 0; i < s_count; i++) {
    free(s_types[i].desc);
    free(s_types[i].dll);
  }
  free(s_types);
  s_types = NULL;
  s_count = 0;
}

int FMT_GetLastIndex(void)
{
  return s_count - 1;
}

BOOL FMT_LoadByType(LPCSTR file, HDIB *out, int index)
{
  FILETYPE *t = Rec(index);
  if (!t)
    return FALSE;
  if (t->dll)
    return HST_PluginLoad(t->dll, file, out);
  return t->load ? t->load(file, out) : FALSE;
}

/* A plug-in writes the file it is named, in its own way: it is named a work file beside the
   target, with the target's extension, which takes the target's place only once the plug-in
   says it is written. */
static BOOL PluginSave(LPCSTR dll, LPCSTR file, HDIB hdib, WORD colour, WORD compressed, WORD bits)
{
  char work[MAX_PATH];
  if (!RPL_CreateWorkFile(file, work)) {
    MSG_Report(MSG_KIND_ERROR, IDS_FMT_CANTOPENOUT);
    return FALSE;
  }
  BOOL ok = HST_PluginSave(dll, work, hdib, colour, compressed, bits);
  if (!ok) {
    DeleteFileA(work);
  } else if (!RPL_SwitchIn(work, file)) {
    MSG_Report(MSG_KIND_ERROR, IDS_FMT_CANTWRITE);
    ok = FALSE;
  }
  return ok;
}

BOOL FMT_SaveByType(LPCSTR file, HDIB hdib, WORD colour, WORD compressed, WORD bits, int index)
{
  FILETYPE *t = Rec(index);
  if (!t)
    return FALSE;
  if (t->dll)
    return PluginSave(t->dll, file, hdib, colour, compressed, bits);
  return t->save ? t->save(file, hdib, colour, compressed, bits) : FALSE;
}

BOOL FMT_ValidateByType(LPCSTR file, int index)
{
  FILETYPE *t = Rec(index);
  if (!t)
    return FALSE;
  if (t->dll)
    return HST_PluginValidate(t->dll, file);
  return t->validate ? t->validate(file) : FALSE;
}

int FMT_TypeFromFileName(LPCSTR file)
{
  if (!file)
    return -1;
  const char *dot = strrchr(file, '.');
  if (!dot || !dot[1])
    return -1;
  /* an extension longer than any stored one matches nothing */
  char ext[MAX_PATH];
  lstrcpynA(ext, dot + 1, sizeof(ext));
  CharUpperBuffA(ext, (DWORD)strlen(ext));
  for (int i = 0; i < s_count; i++) {
    if (strcmp(ext, s_types[i].ext) == 0 && FMT_ValidateByType(file, i))
      return i;
  }
  return -1;
}

BOOL FMT_AutoLoad(LPCSTR file, HDIB *out)
{
  FMT_DetectedType = FMT_TypeFromFileName(file);
  if (FMT_DetectedType == -1) {
    char head[64], tail[32], text[64 + MAX_PATH + 32];
    if (LoadStringA(hInst, IDS_FMT_UNSUPPORTED_TYPE, head, sizeof(head)) <= 0)
      head[0] = 0;
    if (LoadStringA(hInst, IDS_FMT_CANNOT_LOAD, tail, sizeof(tail)) <= 0)
      tail[0] = 0;
    snprintf(text, sizeof(text), "%s%s%s", head, file ? file : "", tail);
    MSG_ReportText(MSG_KIND_ERROR, text);
    return FALSE;
  }
  int self = FMT_GetLoadType();
  FMT_SetLoadType(FMT_DetectedType);
  BOOL ok = FMT_LoadCurrentType(file, out);
  FMT_SetLoadType(FMT_TypeIndexAuto >= 0 ? FMT_TypeIndexAuto : self);
  return ok;
}

void FMT_ReportError(WORD stringId, int index)
{
  char ext[8] = "";
  FMT_GetExtension(index, ext);
  CharUpperBuffA(ext, (DWORD)strlen(ext));
  MSG_Report(MSG_KIND_ERROR, stringId, ext);
}

BOOL FMT_GetExtension(int index, char *out)
{
  FILETYPE *t = Rec(index);
  lstrcpynA(out, t ? t->ext : "", 8);
  return TRUE;
}

void FMT_GetDescription(int index, char *out)
{
  FILETYPE *t = Rec(index);
  lstrcpynA(out, t && t->desc ? t->desc : "", 256);
}

DWORD FMT_GetKind(int index)
{
  FILETYPE *t = Rec(index);
  return t ? t->kind : 0;
}

BOOL FMT_HasLoader(int index)
{
  FILETYPE *t = Rec(index);
  return t && t->load && t->load != FMT_NoLoader;
}

BOOL FMT_HasSaver(int index)
{
  FILETYPE *t = Rec(index);
  return t && t->save && t->save != FMT_NoSaver;
}

void FMT_SetCodec(int index, FMTLOADPROC load, FMTSAVEPROC save)
{
  FILETYPE *t = Rec(index);
  if (t) {
    t->load = load;
    t->save = save;
  }
}

BOOL FMT_IsLoaderUnavailable(int index)
{
  FILETYPE *t = Rec(index);
  return t && t->load == FMT_LoaderUnavailable;
}

BOOL FMT_IsSaverUnavailable(int index)
{
  FILETYPE *t = Rec(index);
  return t && t->save == FMT_SaverUnavailable;
}

int FMT_GetSaveCaps(int index, int slot)
{
  FILETYPE *t = Rec(index);
  if (!t || slot < 0 || slot >= FMT_CAPS_SLOTS)
    return 0;
  return t->caps[slot];
}

BOOL FMT_TestSaveCaps(int index, int slot, int mask)
{
  return (FMT_GetSaveCaps(index, slot) & mask) != 0;
}

DWORD FMT_GetTypeId(int index)
{
  FILETYPE *t = Rec(index);
  return t ? t->id : 0;
}

int FMT_IndexFromTypeId(DWORD id)
{
  for (int i = 0; i < s_count; i++)
    if (s_types[i].id == id)
      return i;
  return -1;
}

char *FMT_GetPluginPath(int index)
{
  FILETYPE *t = Rec(index);
  return t ? t->dll : NULL;
}

/* The bytes of one entry, "description\0*.ext\0" */
static size_t EntryBytes(const FILETYPE *t)
{
  return strlen(t->desc ? t->desc : "") + 1 + 2 + strlen(t->ext) + 1;
}

DWORD FMT_FilterBufferSize(void)
{
  /* every type's entry and the closing NUL: enough for either filter, whatever the lengths
     of the descriptions (plug-in types bring their own) */
  unsigned long long size = 1;
  for (int i = 0; i < s_count; i++)
    size += EntryBytes(&s_types[i]);
  return size > 0x7FFFFFFF ? 0x7FFFFFFF : (DWORD)size;
}

/* Appends "description\0*.ext\0" for each type taken, then the closing NUL, within `size`
   bytes: an entry that does not fit is left out with all after it. */
static WORD BuildFilter(char *buffer, DWORD size, DWORD *ids, BOOL (*take)(int))
{
  WORD count = 0;
  char *p = buffer;
  size_t room = buffer && size > 0 ? size - 1 : 0;   /* the closing NUL is kept aside */
  for (int i = 0; i < s_count; i++) {
    if (!take(i))
      continue;
    if (p) {
      size_t need = EntryBytes(&s_types[i]);
      if (need > room)
        break;
      const char *d = s_types[i].desc ? s_types[i].desc : "";
      size_t n = strlen(d) + 1;
      memcpy(p, d, n);
      p += n;
      n = (size_t)snprintf(p, room - n, "*.%s", s_types[i].ext) + 1;
      p += n;
      room -= need;
    }
    count++;
    if (ids)
      *ids++ = s_types[i].id;
  }
  if (p)
    *p = 0;
  return count;
}

static BOOL TakeForOpen(int i) { return FMT_HasLoader(i) && !FMT_IsLoaderUnavailable(i); }
static BOOL TakeForSave(int i) { return FMT_HasSaver(i) && !FMT_IsSaverUnavailable(i); }

WORD FMT_BuildOpenFilter(char *buffer, DWORD size, DWORD *ids)
{
  return BuildFilter(buffer, size, ids, TakeForOpen);
}

WORD FMT_BuildSaveFilter(char *buffer, DWORD size, DWORD *ids)
{
  return BuildFilter(buffer, size, ids, TakeForSave);
}

void FMT_InitDibHeader(BITMAPINFOHEADER *bi, int width, int height, int bits, int rowBytes,
                       int colours)
{
  ZRK_DibInitHeader(bi, width, height, bits, (DWORD)rowBytes, colours);
  DIS_PostHeader(bi);
}
