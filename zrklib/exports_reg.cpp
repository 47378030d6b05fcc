/* Export frame of the settings store and the associations: each export passes its
   arguments to its worker unchanged. */
#include "reg_int.h"

// Exposes the settings store and the file associations. A settings key is opened first, passed to
// the typed getters and setters, and closed with ZRK_REG_CloseSettings; the association openers
// instead deliver their key through an HKEY pointer, and ZRK_REG_CloseExtensions takes that key at
// the end. Getters return a BOOL and setters a LONG, so the two results must not be tested alike.
ZRKAPI HKEY ZRK_REG_OpenSettings(LPCSTR p, LPCSTR v, LPCSTR s) { return ZRKI_REG_OpenSettings(p, v, s); }
// No buffer size is passed, so the worker cannot be told how much room b has; ZRK_REG_GetEntries,
// by contrast, takes a DWORD along with its buffer.
ZRKAPI BOOL ZRK_REG_GetValueString(HKEY k, LPSTR n, LPSTR b) { return ZRKI_REG_GetValueString(k, n, b); }
ZRKAPI LONG ZRK_REG_SetValueString(HKEY k, LPSTR n, LPCSTR t, DWORD l) { return ZRKI_REG_SetValueString(k, n, t, l); }
ZRKAPI BOOL ZRK_REG_GetValueDWord(HKEY k, LPSTR n, DWORD *o) { return ZRKI_REG_GetValueDWord(k, n, o); }
ZRKAPI LONG ZRK_REG_SetValueDWord(HKEY k, LPSTR n, DWORD v) { return ZRKI_REG_SetValueDWord(k, n, v); }
ZRKAPI BOOL ZRK_REG_GetValueLHex(HKEY k, LPSTR n, DWORD *o) { return ZRKI_REG_GetValueLHex(k, n, o); }
ZRKAPI LONG ZRK_REG_SetValueLHex(HKEY k, LPSTR n, DWORD v) { return ZRKI_REG_SetValueLHex(k, n, v); }
// The pointer type fixes the width of the result: this getter takes the address of a 16-bit short,
// the DWORD getter that of a 32-bit value.
ZRKAPI BOOL ZRK_REG_GetValueSInt(HKEY k, LPSTR n, short *o) { return ZRKI_REG_GetValueSInt(k, n, o); }
ZRKAPI LONG ZRK_REG_SetValueSInt(HKEY k, LPSTR n, short v) { return ZRKI_REG_SetValueSInt(k, n, v); }
ZRKAPI BOOL ZRK_REG_GetValueWord(HKEY k, LPSTR n, WORD *o) { return ZRKI_REG_GetValueWord(k, n, o); }
ZRKAPI LONG ZRK_REG_SetValueWord(HKEY k, LPSTR n, WORD v) { return ZRKI_REG_SetValueWord(k, n, v); }
ZRKAPI BOOL ZRK_REG_GetValueBool(HKEY k, LPSTR n, BOOL *o) { return ZRKI_REG_GetValueBool(k, n, o); }
ZRKAPI LONG ZRK_REG_SetValueBool(HKEY k, LPSTR n, BOOL v) { return ZRKI_REG_SetValueBool(k, n, v); }
ZRKAPI LONG ZRK_REG_CloseSettings(HKEY k) { return ZRKI_REG_CloseSettings(k); }
// Takes one more argument, the UINT i, than ZRK_REG_OpenProjectExt and ZRK_REG_OpenImageExtDDE.
ZRKAPI BOOL ZRK_REG_OpenImageExt(HKEY *r, LPCSTR t, LPCSTR p, LPCSTR c, UINT i) { return ZRKI_REG_OpenImageExt(r, t, p, c, i); }
ZRKAPI LONG ZRK_REG_SetImageExt(HKEY r, LPCSTR e, LPCSTR t) { return ZRKI_REG_SetImageExt(r, e, t); }
ZRKAPI LONG ZRK_REG_CloseExtensions(HKEY r) { return ZRKI_REG_CloseExtensions(r); }
ZRKAPI BOOL ZRK_REG_GetValueLong(HKEY k, LPSTR n, LONG *o) { return ZRKI_REG_GetValueLong(k, n, o); }
ZRKAPI LONG ZRK_REG_SetValueLong(HKEY k, LPSTR n, LONG v) { return ZRKI_REG_SetValueLong(k, n, v); }
ZRKAPI BOOL ZRK_REG_GetValueInt(HKEY k, LPSTR n, int *o) { return ZRKI_REG_GetValueInt(k, n, o); }
ZRKAPI LONG ZRK_REG_SetValueInt(HKEY k, LPSTR n, int v) { return ZRKI_REG_SetValueInt(k, n, v); }
ZRKAPI BOOL ZRK_REG_OpenProjectExt(HKEY *r, LPCSTR t, LPCSTR p, LPCSTR c) { return ZRKI_REG_OpenProjectExt(r, t, p, c); }
ZRKAPI LONG ZRK_REG_SetProjectExt(HKEY r, LPCSTR e, LPCSTR t) { return ZRKI_REG_SetProjectExt(r, e, t); }
ZRKAPI BOOL ZRK_REG_OpenImageExtDDE(HKEY *r, LPCSTR t, LPCSTR p, LPCSTR c) { return ZRKI_REG_OpenImageExtDDE(r, t, p, c); }
ZRKAPI LONG ZRK_REG_DeleteKey(HKEY k, LPCSTR s) { return ZRKI_REG_DeleteKey(k, s); }
ZRKAPI int  ZRK_REG_GetEntries(HKEY k, LPSTR b, DWORD n) { return ZRKI_REG_GetEntries(k, b, n); }
ZRKAPI LPSTR ZRK_REG_SetCompany(LPCSTR c) { return ZRKI_REG_SetCompany(c); }
ZRKAPI HKEY ZRK_REG_OpenMachineSettings(LPCSTR p, LPCSTR v, LPCSTR s) { return ZRKI_REG_OpenMachineSettings(p, v, s); }
// Takes no key, so the choice is not tied to one open settings key.
ZRKAPI void ZRK_REG_SetFormat(BOOL on) { ZRKI_REG_SetFormat(on); }
// This and the next two deletes take strings rather than an open key, each with one string fewer
// than the one before; ZRK_REG_DeleteKey is the one that starts from an HKEY.
ZRKAPI LONG ZRK_REG_DeleteSection(LPCSTR p, LPCSTR v, LPCSTR s) { return ZRKI_REG_DeleteSection(p, v, s); }
ZRKAPI LONG ZRK_REG_DeleteVersion(LPCSTR p, LPCSTR v) { return ZRKI_REG_DeleteVersion(p, v); }
ZRKAPI LONG ZRK_REG_DeleteProduct(LPCSTR p) { return ZRKI_REG_DeleteProduct(p); }
