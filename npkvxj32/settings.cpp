/* The plug-in's settings through the shared settings store. */
#include <string.h>
#include "settings.h"
#include "notice.h"
#include "npkres.h"
#include "cfg.h"

// Reads and writes values in the current user's settings store, looking up the app and section
// names before each access and using built-in names when the string resources give none. Plain
// reads fall back to the caller's default. Passwords go through the secret calls instead, and
// reading one still in the older form also rewrites it.
static void Place(char app[64], char section[32])
{
  if (!NPK_LoadString(IDS_SETTINGS_APP, app, 64))
    lstrcpynA(app, "Apps\\Plugins", 64);
  if (!NPK_LoadString(IDS_SETTINGS_SECTION, section, 32))
    lstrcpynA(section, "NPKVXJ", 32);
}

int NPK_GetSetting(LPCSTR name, int def)
{
  char app[64], section[32];
  Place(app, section);
  // Preset, so a read that stores nothing still returns the default.
  int value = def;
  CFG_GetDWord(HKEY_CURRENT_USER, app, section, name, def, &value);
  return value;
}

void NPK_SetSetting(LPCSTR name, int value)
{
  char app[64], section[32];
  Place(app, section);
  CFG_SetDWord(HKEY_CURRENT_USER, app, section, name, (DWORD)value);
}

void NPK_GetSettingText(LPCSTR name, LPCSTR def, LPSTR text, DWORD size)
{
  if (!text || !size)
    return;
  char app[64], section[32];
  Place(app, section);
  DWORD n = size;
  // On failure the default replaces whatever the buffer holds, cut to size - 1 characters.
  if (CFG_GetString(HKEY_CURRENT_USER, app, section, name, def ? def : "", text, &n) != 0)
    lstrcpynA(text, def ? def : "", (int)size);
}

void NPK_SetSettingText(LPCSTR name, LPCSTR text)
{
  char app[64], section[32];
  Place(app, section);
  CFG_SetString(HKEY_CURRENT_USER, app, section, name, text ? text : "");
}

void NPK_LegacyPasswordForm(LPCSTR password, char out[9])
{
  memset(out, 0, 9);
  // 'A' is 0x41: shifted it is 0x82, complemented 0x7D, and reading reverses both steps. The
  // lowest bit comes out as 1, so no encoded byte is zero and ends the text early.
  for (int i = 0; i < 8 && password && password[i]; i++)
    out[i] = (char)(BYTE) ~((BYTE)password[i] << 1);
}

void NPK_GetPasswordSetting(LPCSTR name, char out[9])
{
  memset(out, 0, 9);
  char app[64], section[32];
  Place(app, section);
  char stored[4096];
  DWORD n = sizeof(stored);
  if (CFG_GetString(HKEY_CURRENT_USER, app, section, name, "", stored, &n) != 0 || !stored[0])
    return;
  if (CFG_IsSecretText(stored)) {
    char plain[64];
    DWORD size = sizeof(plain);
    if (CFG_GetSecret(HKEY_CURRENT_USER, app, section, name, plain, &size) == 0)
      lstrcpynA(out, plain, 9);
    SecureZeroMemory(plain, sizeof(plain));
  } else {
    /* the older form: complement each byte and shift it back */
    for (int i = 0; i < 8 && stored[i]; i++)
      out[i] = (char)((BYTE)~(BYTE)stored[i] >> 1);
    CFG_SetSecret(HKEY_CURRENT_USER, app, section, name, out);
  }
  SecureZeroMemory(stored, sizeof(stored));
}

void NPK_SetPasswordSetting(LPCSTR name, LPCSTR password)
{
  char app[64], section[32];
  Place(app, section);
  CFG_SetSecret(HKEY_CURRENT_USER, app, section, name, password ? password : "");
}
