/* The format plug-ins' calls: each DLL is loaded by its full path for one call and freed
   after it. Without IMGHOST the host module handle passed to a plug-in is NULL. The entries
   use the C calling convention, as the utility library's exports do. */
#include "host.h"

typedef BOOL (*QVFMTLOAD)(HINSTANCE, LPCSTR, HDIB *);
typedef BOOL (*QVFMTSAVE)(HINSTANCE, LPCSTR, HDIB, DWORD, DWORD, DWORD);
typedef BOOL (*QVFMTVALIDATE)(HINSTANCE, LPCSTR);

BOOL HST_PluginLoad(LPCSTR dll, LPCSTR file, HDIB *out)
{
  HMODULE m = LoadLibraryA(dll);
  if (!m)
    return FALSE;
  BOOL r = FALSE;
  QVFMTLOAD f = (QVFMTLOAD)(void *)GetProcAddress(m, "QV_Fmt_Load");
  if (f)
    r = f(NULL, file, out);
  FreeLibrary(m);
  return r;
}

BOOL HST_PluginSave(LPCSTR dll, LPCSTR file, HDIB hdib, WORD colour, WORD compressed, WORD bits)
{
  HMODULE m = LoadLibraryA(dll);
  if (!m)
    return FALSE;
  BOOL r = FALSE;
  QVFMTSAVE f = (QVFMTSAVE)(void *)GetProcAddress(m, "QV_Fmt_Save");
  if (f)
    r = f(NULL, file, hdib, colour, compressed, bits);
  FreeLibrary(m);
  return r;
}

BOOL HST_PluginValidate(LPCSTR dll, LPCSTR file)
{
  HMODULE m = LoadLibraryA(dll);
  if (!m)
    return FALSE;
  BOOL r = FALSE;
  QVFMTVALIDATE f = (QVFMTVALIDATE)(void *)GetProcAddress(m, "QV_Fmt_Validate");
  if (f)
    r = f(NULL, file);
  FreeLibrary(m);
  return r;
}
