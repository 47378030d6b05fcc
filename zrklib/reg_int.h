/* zrklib internals: workers of the settings store and the associations. */
#ifndef REG_INT_H
#define REG_INT_H
#include "zrkint.h"

/* Longest key path the store builds from parts; a longer one is refused, never cut. */
#define ZRK_REG_PATHMAX 1024

/* The value-name rule, in place; only characters that change are written. */
void  ZRKI_REG_FormatValueName(LPSTR name);
/* Leading decimal number: blanks, an optional sign, digits modulo 2^32; no digits give 0. */
DWORD ZRKI_REG_ParseDecimal(const char *text);
/* Hexadecimal digits (either case) modulo 2^32, up to the first other character. */
DWORD ZRKI_REG_ParseHex(const char *text);

HKEY ZRKI_REG_OpenSettings(LPCSTR product, LPCSTR version, LPCSTR section);
HKEY ZRKI_REG_OpenMachineSettings(LPCSTR product, LPCSTR version, LPCSTR section);
LONG ZRKI_REG_CloseSettings(HKEY section);
BOOL ZRKI_REG_GetValueString(HKEY section, LPSTR name, LPSTR buffer64);
LONG ZRKI_REG_SetValueString(HKEY section, LPSTR name, LPCSTR text, DWORD length);
BOOL ZRKI_REG_GetValueDWord(HKEY section, LPSTR name, DWORD *out);
LONG ZRKI_REG_SetValueDWord(HKEY section, LPSTR name, DWORD value);
BOOL ZRKI_REG_GetValueLHex(HKEY section, LPSTR name, DWORD *out);
LONG ZRKI_REG_SetValueLHex(HKEY section, LPSTR name, DWORD value);
BOOL ZRKI_REG_GetValueSInt(HKEY section, LPSTR name, short *out);
LONG ZRKI_REG_SetValueSInt(HKEY section, LPSTR name, short value);
BOOL ZRKI_REG_GetValueWord(HKEY section, LPSTR name, WORD *out);
LONG ZRKI_REG_SetValueWord(HKEY section, LPSTR name, WORD value);
BOOL ZRKI_REG_GetValueBool(HKEY section, LPSTR name, BOOL *out);
LONG ZRKI_REG_SetValueBool(HKEY section, LPSTR name, BOOL value);
BOOL ZRKI_REG_GetValueLong(HKEY section, LPSTR name, LONG *out);
LONG ZRKI_REG_SetValueLong(HKEY section, LPSTR name, LONG value);
BOOL ZRKI_REG_GetValueInt(HKEY section, LPSTR name, int *out);
LONG ZRKI_REG_SetValueInt(HKEY section, LPSTR name, int value);
BOOL ZRKI_REG_OpenImageExt(HKEY *root, LPCSTR typeName, LPCSTR programPath, LPCSTR classId,
                           UINT iconIndex);
BOOL ZRKI_REG_OpenImageExtDDE(HKEY *root, LPCSTR typeName, LPCSTR programPath, LPCSTR classId);
BOOL ZRKI_REG_OpenProjectExt(HKEY *root, LPCSTR typeName, LPCSTR programPath, LPCSTR classId);
LONG ZRKI_REG_SetImageExt(HKEY root, LPCSTR ext, LPCSTR typeName);
LONG ZRKI_REG_SetProjectExt(HKEY root, LPCSTR ext, LPCSTR typeName);
LONG ZRKI_REG_CloseExtensions(HKEY root);
LONG ZRKI_REG_DeleteKey(HKEY key, LPCSTR subkey);
int  ZRKI_REG_GetEntries(HKEY key, LPSTR buffer, DWORD size);
LPSTR ZRKI_REG_SetCompany(LPCSTR company);
void ZRKI_REG_SetFormat(BOOL on);
LONG ZRKI_REG_DeleteSection(LPCSTR product, LPCSTR version, LPCSTR section);
LONG ZRKI_REG_DeleteVersion(LPCSTR product, LPCSTR version);
LONG ZRKI_REG_DeleteProduct(LPCSTR product);

#endif
