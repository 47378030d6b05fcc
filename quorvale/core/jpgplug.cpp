/* Binding of the format plug-in qvjpeg by ordinal: 10 and 11 read and write, 15 and 16 give
   a file's parameters and comments, 24 maps colours. */
#include <stdio.h>
#include "jpgplug.h"

// GetProcAddress checks no types, so these signatures must match the plug-in's exports exactly.
typedef BOOL (*JPPLOADPROC)(LPCSTR, HGLOBAL *);
typedef BOOL (*JPPSAVEPROC)(LPCSTR, HGLOBAL, WORD, WORD, WORD);
typedef BOOL (*JPPINFOPROC)(LPCSTR, char **, DWORD *, int *, DWORD *, WORD *, DWORD *, DWORD *);
typedef char *(*JPPCOMMENTSPROC)(void);
typedef HGLOBAL (*JPPMAPPROC)(HGLOBAL, int, BOOL, HGLOBAL);

// The module and its five entries are set together and cleared together, so each wrapper need test
// only the entry it calls.
static HMODULE s_module;
static JPPLOADPROC s_load;
static JPPSAVEPROC s_save;
static JPPINFOPROC s_info;
static JPPCOMMENTSPROC s_comments;
static JPPMAPPROC s_map;

// MAKEINTRESOURCEA puts the ordinal where a name pointer would go, and GetProcAddress then looks
// it up by number.
static FARPROC Ordinal(HMODULE m, WORD n) { return GetProcAddress(m, MAKEINTRESOURCEA(n)); }

BOOL JPP_Bind(LPCSTR folder)
{
  // An earlier binding is dropped first, so a failure below leaves the plug-in unbound.
  JPP_Unbind();
  char path[MAX_PATH];
  size_t n = folder ? strlen(folder) : 0;
  // "C:\" gets no second backslash, while "C:\QV" gets one.
  const char *sep = (n && folder[n - 1] == '\\') ? "" : "\\";
  int w = snprintf(path, sizeof(path), "%s%s%s", folder ? folder : "", sep, QV_JPEG_DLL_NAME);
  // An empty folder would give "\qvjpeg.dll", the root of the current drive; a path cut short is
  // refused too.
  if (!n || w < 0 || (size_t)w >= sizeof(path))
    return FALSE;
  if (GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES)
    return FALSE;
  HMODULE m = LoadLibraryA(path);
  if (!m)
    return FALSE;
  JPPLOADPROC load = (JPPLOADPROC)(void *)Ordinal(m, 10);
  JPPSAVEPROC save = (JPPSAVEPROC)(void *)Ordinal(m, 11);
  JPPINFOPROC info = (JPPINFOPROC)(void *)Ordinal(m, 15);
  JPPCOMMENTSPROC comments = (JPPCOMMENTSPROC)(void *)Ordinal(m, 16);
  JPPMAPPROC map = (JPPMAPPROC)(void *)Ordinal(m, 24);
  // Nothing has been stored yet, so one missing entry needs only the module freed.
  if (!load || !save || !info || !comments || !map) {
    FreeLibrary(m);
    return FALSE;
  }
  s_module = m;
  s_load = load;
  s_save = save;
  s_info = info;
  s_comments = comments;
  s_map = map;
  return TRUE;
}

void JPP_Unbind(void)
{
  // The entries are cleared before the module is freed, so none is left pointing into unloaded
  // code.
  HMODULE m = s_module;
  s_module = NULL;
  s_load = NULL;
  s_save = NULL;
  s_info = NULL;
  s_comments = NULL;
  s_map = NULL;
  if (m)
    FreeLibrary(m);
}

BOOL JPP_IsBound(void) { return s_module != NULL; }

BOOL JPP_LoadJPG(LPCSTR file, HDIB *out)
{
  // Cleared here because an unbound call never reaches the plug-in.
  if (out)
    *out = NULL;
  return s_load ? s_load(file, out) : FALSE;
}

BOOL JPP_SaveJPG(LPCSTR file, HDIB hdib, WORD colour, WORD compressed, WORD bits)
{
  return s_save ? s_save(file, hdib, colour, compressed, bits) : FALSE;
}

BOOL JPP_ReturnInfo(LPCSTR path, DWORD *settings, int *type, DWORD *imageBytes, WORD *bits)
{
  if (!s_info || !path)
    return FALSE;
  return s_info(path, NULL, settings, type, imageBytes, bits, NULL, NULL);
}

const char *JPP_LastComments(void)
{
  // The text is the plug-in's own pointer, not a copy, so it should not be kept past JPP_Unbind.
  const char *text = s_comments ? s_comments() : NULL;
  return text ? text : "";
}

HDIB JPP_ColorMapDib(HDIB source, int bits, int repack, HGLOBAL palette)
{
  return s_map ? s_map(source, bits, repack, palette) : NULL;
}
