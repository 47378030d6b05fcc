/* Binding the codec library through the registry. */
#include <stdio.h>
#include <string.h>
#include "codec.h"
#include "notice.h"

// Binds the codec library on first use: the folder read from the registry is joined to the file
// name, the library is loaded from there and two entries are taken by ordinal. Query and Request
// both go through Load, so a caller needs no binding step of its own, and a bind that failed is
// tried again, with its message, on the next call. Release clears the entries with the module, so
// a later call binds afresh.
static void NotFound(LPCSTR path)
{
  char text[400];
  snprintf(text, sizeof(text), "Morvane DLL not found at location specified in registry\n%s\nReinstall plug-in", path);
  NPK_MessageBox(NULL, text, NULL, MB_OK);
}

BOOL NPK_FindCodecPath(LPSTR path, int size)
{
  if (!path || size <= 0)
    return FALSE;
  path[0] = 0;
  HKEY key;
  // The second root is tried when the first key cannot be opened, not when it opens but lacks the
  // value.
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, KVXN13_REG_KEY, 0, KEY_READ, &key) != ERROR_SUCCESS &&
      RegOpenKeyExA(HKEY_CLASSES_ROOT, KVXN13_REG_KEY, 0, KEY_READ, &key) != ERROR_SUCCESS) {
    NPK_MessageBox(NULL, "No registry entry for Morvane DLL location - reinstall plug-in", NULL, MB_OK);
    return FALSE;
  }
  /* the value as the registry holds it, terminated whether it was stored so or not */
  char folder[256] = "";
  // One byte is held back for the terminator: at most 255 bytes are read, so index 255 stays free.
  DWORD type = 0, bytes = sizeof(folder) - 1;
  LONG rc = RegQueryValueExA(key, NULL, NULL, &type, (BYTE *)folder, &bytes);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) {
    NPK_MessageBox(NULL, "No registry entry for Morvane DLL location - reinstall plug-in", NULL, MB_OK);
    return FALSE;
  }
  folder[bytes < sizeof(folder) ? bytes : sizeof(folder) - 1] = 0;
  size_t n = strlen(folder);
  const char *slash = (n == 0 || folder[n - 1] == '\\') ? "" : "\\";
  int need = snprintf(path, (size_t)size, "%s%s%s", folder, slash, NPK_CODEC_FILE);
  // The count leaves out the terminator, so a count equal to size already means a cut path, which
  // is emptied rather than returned.
  if (need < 0 || need >= size || need >= MAX_PATH) {
    path[0] = 0;
    NotFound(folder);
    return FALSE;
  }
  return TRUE;
}

BOOL CodecBinding::Load()
{
  if (loaded)
    return TRUE;
  char path[MAX_PATH];
  if (!NPK_FindCodecPath(path, sizeof(path)))
    return FALSE;
  module = LoadLibraryA(path);
  if (module) {
    request = (KVXN13_REQUESTPROC)GetProcAddress(module, MAKEINTRESOURCEA(KVXN13_ORD_REQUEST));
    query = (KVXN13_QUERYPROC)GetProcAddress(module, MAKEINTRESOURCEA(KVXN13_ORD_QUERY));
  }
  // A half-bound library is undone completely, so loaded is never set with an entry missing.
  if (!module || !request || !query) {
    if (module)
      FreeLibrary(module);
    module = NULL;
    request = NULL;
    query = NULL;
    NotFound(path);
    return FALSE;
  }
  loaded = TRUE;
  return TRUE;
}

BOOL CodecBinding::Query(KVXN13_BLOCK *block)
{
  if (!Load())
    return FALSE;
  if (query(block))
    return TRUE;
  // A zero from the entry is not final: a block status of 0 still counts as success.
  return block->status == 0;
}

LONG CodecBinding::Request(KVXN13_BLOCK *block, DWORD req)
{
  if (!Load())
    return KVXN13_RES_ERROR;
  return request(block, req);
}

void CodecBinding::Release()
{
  if (loaded && module)
    FreeLibrary(module);
  module = NULL;
  loaded = FALSE;
  query = NULL;
  request = NULL;
}
