/* The plug-ins' settings store: one registry value per setting under
   <root>\Software\MorvaneImaging\<app>\<section>, with the INI file named after the app as the
   fallback for a missing value (the value read there, or the default, is then written to the
   registry, so the registry fills itself on first use). Both plug-ins link it; each keeps its
   own copy of the state below. */
#ifndef QVJ_CFG_H
#define QVJ_CFG_H
#include <windows.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The root key path under the root. */
#define CFG_ROOT_PATH "Software\\MorvaneImaging"

/* Whether a missing or unreadable value beeps (the question icon). The JPEG plug-in turns it
   on; the browser plug-in leaves it off. */
void CFG_SetBeep(BOOL beep);

/* A REG_SZ value into `buffer` (*size bytes in; bytes stored, terminator included, out).
   0 on success and after the fallback; 8 when the registry value does not fit the buffer;
   another registry error code when the query failed for any reason but a missing value.
   A NULL or empty `name` is the key's unnamed value. */
LONG CFG_GetString(HKEY root, LPCSTR app, LPCSTR section, LPCSTR name, LPCSTR def,
                   LPSTR buffer, DWORD *size);
/* 0, or -1 when the key cannot be created or the value written. */
LONG CFG_SetString(HKEY root, LPCSTR app, LPCSTR section, LPCSTR name, LPCSTR text);
/* A REG_DWORD value; the fallback parses up to 11 characters of decimal text. Always 0. */
LONG CFG_GetDWord(HKEY root, LPCSTR app, LPCSTR section, LPCSTR name, int def, int *out);
LONG CFG_SetDWord(HKEY root, LPCSTR app, LPCSTR section, LPCSTR name, DWORD value);
/* 16-bit form of CFG_GetDWord (the value stored as a DWORD, cut to 16 bits on reading). */
LONG CFG_GetWord(HKEY root, LPCSTR app, LPCSTR section, LPCSTR name, WORD def, WORD *out);
/* "1" / "0" as REG_SZ; "1" reads as TRUE, anything else as FALSE. Always 0. */
LONG CFG_GetBool(HKEY root, LPCSTR app, LPCSTR section, LPCSTR name, BOOL def, BOOL *out);
LONG CFG_SetBool(HKEY root, LPCSTR app, LPCSTR section, LPCSTR name, BOOL value);
/* Byte size of a value, 0 when missing. */
DWORD CFG_GetValueSize(HKEY root, LPCSTR app, LPCSTR section, LPCSTR name);
/* Deletes a section, or an app with all its sections (sub-keys depth first). 0 or the
   registry error. */
LONG CFG_DeleteSection(HKEY root, LPCSTR app, LPCSTR section);
LONG CFG_DeleteApp(HKEY root, LPCSTR app);

/* A secret text (a password): stored protected for the current user by the system's data
   protection, as REG_SZ text, never as plain text. Reading unprotects it; a plain value left
   by an older version (or found in the INI file) is returned and at once rewritten in the
   protected form, and taken out of the INI file. A value that cannot be unprotected reads as
   empty. Same results as
   CFG_GetString / CFG_SetString. */
/* Whether a stored text is in the protected form CFG_SetSecret writes. */
BOOL CFG_IsSecretText(LPCSTR text);
LONG CFG_GetSecret(HKEY root, LPCSTR app, LPCSTR section, LPCSTR name, LPSTR buffer, DWORD *size);
LONG CFG_SetSecret(HKEY root, LPCSTR app, LPCSTR section, LPCSTR name, LPCSTR text);

/* The platform answer the store follows (the file helpers' platform test, asked once): 0 is
   the old 16-bit-compatible registry under HKEY_CLASSES_ROOT. Tests set it; -1 asks again. */
void CFG_SetPlatform(int platform);

#ifdef __cplusplus
}
#endif

#endif
