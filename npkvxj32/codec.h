/* The codec library KVXN13 as the browser plug-in binds it: its folder comes from the
   registry, the library is loaded from there and its two entries are taken by ordinal. */
#ifndef NPK_CODEC_H
#define NPK_CODEC_H
#include <windows.h>
#include "kvxn13.h"

/* The library's file in the folder that the unnamed value of KVXN13_REG_KEY names (under
   HKEY_LOCAL_MACHINE, else HKEY_CLASSES_ROOT) */
#define NPK_CODEC_FILE "kvxn13.dll"

/* The library's full path from the registry. FALSE, after the message "No registry entry for
   Morvane DLL location - reinstall plug-in", when the key or its value cannot be read; FALSE,
   after the "not found" message, when the folder and the file name do not fit a path. */
BOOL NPK_FindCodecPath(LPSTR path, int size);

/* One binding of the library: loaded on first use, released by Release. */
struct CodecBinding {
  HMODULE module;
  BOOL loaded;
  KVXN13_QUERYPROC query;
  KVXN13_REQUESTPROC request;
  DWORD spare;

  /* TRUE when bound (loading it now when it is not yet): the messages of NPK_FindCodecPath,
     or "Morvane DLL not found at location specified in registry ..." when the library or an
     entry is missing. */
  BOOL Load();
  /* The query's verdict: 0 when not loadable; the entry's result, and when that is 0, 1 if
     the block's status is 0, else 0. */
  BOOL Query(KVXN13_BLOCK *block);
  /* The response; KVXN13_RES_ERROR, with the block untouched, when not loadable. */
  LONG Request(KVXN13_BLOCK *block, DWORD request);
  void Release();
};

#endif
