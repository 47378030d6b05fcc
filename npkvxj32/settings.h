/* The browser plug-in's settings: values under HKEY_CURRENT_USER, app "Apps\Plugins",
   section "NPKVXJ" of the plug-ins' settings store. Failures are silent: a value that
   cannot be read gives its default. */
#ifndef NPK_SETTINGS_H
#define NPK_SETTINGS_H
#include <windows.h>

int  NPK_GetSetting(LPCSTR name, int def);
void NPK_SetSetting(LPCSTR name, int value);
/* A text of at most size - 1 characters */
void NPK_GetSettingText(LPCSTR name, LPCSTR def, LPSTR text, DWORD size);
void NPK_SetSettingText(LPCSTR name, LPCSTR text);

/* The stored password (at most 8 characters) into out. It is kept protected for the user;
   a value of the older form (each character's code shifted left by one and complemented)
   is decoded and at once rewritten in the protected form, so it never stays weak. */
void NPK_GetPasswordSetting(LPCSTR name, char out[9]);
void NPK_SetPasswordSetting(LPCSTR name, LPCSTR password);
/* The older form of a password, for tests of the reading above (out: 9 bytes) */
void NPK_LegacyPasswordForm(LPCSTR password, char out[9]);

#endif
