/* The plug-ins' settings store over the registry, with the INI file named after the app as
   the fallback for missing values. */
#include "cfg.h"
#include "jpgfile.h"
#include <wincrypt.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* a missing value inside this file */
#define CFG_MISSING (-1)

static BOOL s_beep;
// -1 means not known yet: OldRegistry then asks JPG_Platform once and keeps the answer. A platform
// set beforehand is used as it is.
static int s_platform = -1;

void CFG_SetBeep(BOOL beep)
{
  s_beep = beep;
}

void CFG_SetPlatform(int platform)
{
  s_platform = platform;
}

/* The old platform keeps everything under HKEY_CLASSES_ROOT, one sub-key per value. */
static BOOL OldRegistry(void)
{
  if (s_platform < 0) {
    int p = 1;
    JPG_Platform(&p, NULL);
    s_platform = p;
  }
  return s_platform == 0;
}

static void Beep(void)
{
  if (s_beep)
    MessageBeep(MB_ICONQUESTION);
}

// Builds root\app\section, root\app or the root alone. A section without an app is left out, so
// callers that need both check for them first.
static BOOL KeyPath(char *out, size_t size, LPCSTR app, LPCSTR section)
{
  int n;
  if (app && app[0] && section && section[0])
    n = snprintf(out, size, "%s\\%s\\%s", CFG_ROOT_PATH, app, section);
  else if (app && app[0])
    n = snprintf(out, size, "%s\\%s", CFG_ROOT_PATH, app);
  else
    n = snprintf(out, size, "%s", CFG_ROOT_PATH);
  // snprintf returns the length it needed, so a result of `size` or more means the path was cut. A
  // cut path could name another key and is refused.
  return n > 0 && (size_t)n < size;
}

// Returns 0 with an open key that the caller closes, or -1 for any failure. On the old platform
// `root` is not used.
static LONG OpenRead(HKEY root, LPCSTR app, LPCSTR section, HKEY *key)
{
  char path[512];
  LONG r = -1;
  if (KeyPath(path, sizeof(path), app, section)) {
    if (OldRegistry())
      r = RegOpenKeyA(HKEY_CLASSES_ROOT, path, key);
    else
      r = RegOpenKeyExA(root, path, 0, KEY_QUERY_VALUE, key);
  }
  if (r != ERROR_SUCCESS) {
    Beep();
    return -1;
  }
  return 0;
}

static LONG OpenWrite(HKEY root, LPCSTR app, LPCSTR section, HKEY *key)
{
  char path[512];
  // Writing needs both an app and a section, while OpenRead accepts shorter paths.
  if (!app || !app[0] || !section || !section[0] || !KeyPath(path, sizeof(path), app, section))
    return -1;
  LONG r;
  if (OldRegistry())
    r = RegCreateKeyA(HKEY_CLASSES_ROOT, path, key);
  else
    r = RegCreateKeyExA(root, path, 0, NULL, 0, KEY_ALL_ACCESS, NULL, key, NULL);
  return r == ERROR_SUCCESS ? 0 : -1;
}

/* A text value: 0, CFG_MISSING (absent, or a value of another type), 8 (too long for the
   buffer), or another registry error. On success the text is terminated and *size counts the
   terminator. */
static LONG QueryText(HKEY key, LPCSTR name, LPSTR buffer, DWORD *size)
{
  DWORD capacity = *size;
  if (capacity == 0)
    return 8;
  LONG r;
  DWORD got = capacity;
  if (OldRegistry()) {
    LONG n = (LONG)capacity;
    // Here the value's name is a sub-key and its text is that key's default value; an empty name
    // reads the opened key itself.
    r = RegQueryValueA(key, name && name[0] ? name : NULL, buffer, &n);
    got = (DWORD)n;
  } else {
    DWORD type = 0;
    r = RegQueryValueExA(key, name, NULL, &type, (BYTE *)buffer, &got);
    if (r == ERROR_MORE_DATA) {
      /* too long, unless it is not text at all */
      if (RegQueryValueExA(key, name, NULL, &type, NULL, NULL) == ERROR_SUCCESS && type != REG_SZ)
        return CFG_MISSING;
      return 8;
    }
    // A value of another type counts as missing, so the getters go on to the INI file or the
    // default and write their own type over it.
    if (r == ERROR_SUCCESS && type != REG_SZ)
      return CFG_MISSING;
  }
  if (r == ERROR_FILE_NOT_FOUND)
    return CFG_MISSING;
  if (r == ERROR_MORE_DATA)
    return 8;
  if (r != ERROR_SUCCESS)
    return r;
  /* a value stored without its terminator */
  if (got == 0 || buffer[got - 1] != 0) {
    // Room is needed for the added terminator: "abc" stored as 3 bytes fits a buffer of 4 and
    // gives a size of 4, but a buffer of 3 gives 8.
    if (got >= capacity)
      return 8;
    buffer[got++] = 0;
  }
  *size = got;
  return 0;
}

static void CopyText(LPSTR out, DWORD size, LPCSTR text)
{
  if (size > 0)
    lstrcpynA(out, text ? text : "", (int)size);
}

// Looks in the registry, then the INI file, then takes the default. What the last two give is
// written to the registry, so a later call finds it there.
LONG CFG_GetString(HKEY root, LPCSTR app, LPCSTR section, LPCSTR name, LPCSTR def,
                   LPSTR buffer, DWORD *size)
{
  DWORD capacity = *size;
  if (!buffer || capacity == 0)
    return 8;
  HKEY key;
  if (OpenRead(root, app, section, &key) == 0) {
    LONG r = QueryText(key, name, buffer, size);
    RegCloseKey(key);
    if (r == 0)
      return 0;
    Beep();
    if (r != CFG_MISSING) {
      /* the caller goes on with the default */
      CopyText(buffer, capacity, def);
      *size = capacity;
      // Returns before the write below, so a stored value that is too long or cannot be read is
      // not replaced by the default.
      return r;
    }
  }
  /* missing: the INI file, else the default, and the registry takes it */
  DWORD n = 0;
  // `app` doubles as the INI file's name.
  if (section && section[0] && app && app[0])
    n = GetPrivateProfileStringA(section, name ? name : "", def ? def : "", buffer, capacity, app);
  if (n == 0)
    CopyText(buffer, capacity, def);
  *size = (DWORD)strlen(buffer) + 1;
  // The result is ignored: the caller has its text even when the registry cannot be written, and
  // the next call looks in the INI file again.
  CFG_SetString(root, app, section, name, buffer);
  return 0;
}

LONG CFG_SetString(HKEY root, LPCSTR app, LPCSTR section, LPCSTR name, LPCSTR text)
{
  HKEY key;
  if (OpenWrite(root, app, section, &key) != 0)
    return -1;
  if (!text)
    text = "";
  LONG r;
  // The old call takes the length without the terminator, the newer one with it: "abc" passes 3 or
  // 4.
  if (OldRegistry())
    r = RegSetValueA(key, name && name[0] ? name : NULL, REG_SZ, text, (DWORD)strlen(text));
  else
    r = RegSetValueExA(key, name, 0, REG_SZ, (const BYTE *)text, (DWORD)strlen(text) + 1);
  RegCloseKey(key);
  return r == ERROR_SUCCESS ? 0 : -1;
}

LONG CFG_GetDWord(HKEY root, LPCSTR app, LPCSTR section, LPCSTR name, int def, int *out)
{
  HKEY key;
  if (OpenRead(root, app, section, &key) == 0) {
    LONG r;
    if (OldRegistry()) {
      char text[16];
      DWORD n = sizeof(text);
      r = QueryText(key, name, text, &n);
      if (r == 0)
        *out = (int)strtol(text, NULL, 10);
    } else {
      DWORD type = 0, value = 0, n = sizeof(value);
      r = RegQueryValueExA(key, name, NULL, &type, (BYTE *)&value, &n);
      // Only a REG_DWORD of exactly 4 bytes is taken.
      if (r == ERROR_SUCCESS && (type != REG_DWORD || n != sizeof(value)))
        r = CFG_MISSING;
      if (r == ERROR_SUCCESS)
        *out = (int)value;
    }
    RegCloseKey(key);
    // Unlike CFG_GetString, any failure goes on to the INI file or the default and is then written
    // over, not just a missing value.
    if (r == ERROR_SUCCESS)
      return 0;
  }
  // The default travels as text because the INI call takes text. The longest, "-2147483648", has
  // 11 characters and just fits the 12 allowed below.
  char deftext[16], text[16];
  snprintf(deftext, sizeof(deftext), "%d", def);
  strcpy(text, deftext);
  if (section && section[0] && app && app[0])
    GetPrivateProfileStringA(section, name ? name : "", deftext, text, 12, app);
  *out = (int)strtol(text, NULL, 10);
  CFG_SetDWord(root, app, section, name, (DWORD)*out);
  return 0;
}

LONG CFG_SetDWord(HKEY root, LPCSTR app, LPCSTR section, LPCSTR name, DWORD value)
{
  if (OldRegistry()) {
    char text[16];
    snprintf(text, sizeof(text), "%lu", (unsigned long)value);
    return CFG_SetString(root, app, section, name, text);
  }
  HKEY key;
  if (OpenWrite(root, app, section, &key) != 0)
    return -1;
  LONG r = RegSetValueExA(key, name, 0, REG_DWORD, (const BYTE *)&value, sizeof(value));
  RegCloseKey(key);
  return r == ERROR_SUCCESS ? 0 : -1;
}

LONG CFG_GetWord(HKEY root, LPCSTR app, LPCSTR section, LPCSTR name, WORD def, WORD *out)
{
  int v = def;
  LONG r = CFG_GetDWord(root, app, section, name, def, &v);
  *out = (WORD)v;
  return r;
}

LONG CFG_GetBool(HKEY root, LPCSTR app, LPCSTR section, LPCSTR name, BOOL def, BOOL *out)
{
  HKEY key;
  if (OpenRead(root, app, section, &key) == 0) {
    char text[16];
    DWORD n = sizeof(text);
    LONG r = QueryText(key, name, text, &n);
    RegCloseKey(key);
    // Only a missing value goes on to the INI file. Any other failure, and any text but "1", gives
    // FALSE; `text` is compared only after a successful read.
    if (r != CFG_MISSING) {
      *out = r == 0 && strcmp(text, "1") == 0;
      return 0;
    }
  }
  int v = def ? 1 : 0;
  if (section && section[0] && app && app[0])
    v = (int)GetPrivateProfileIntA(section, name ? name : "", v, app);
  *out = v != 0;
  CFG_SetBool(root, app, section, name, *out);
  return 0;
}

LONG CFG_SetBool(HKEY root, LPCSTR app, LPCSTR section, LPCSTR name, BOOL value)
{
  return CFG_SetString(root, app, section, name, value ? "1" : "0");
}

DWORD CFG_GetValueSize(HKEY root, LPCSTR app, LPCSTR section, LPCSTR name)
{
  HKEY key;
  if (OpenRead(root, app, section, &key) != 0)
    return 0;
  DWORD n = 0;
  LONG r;
  if (OldRegistry()) {
    LONG m = 0;
    // Without a buffer the call just reports the length.
    r = RegQueryValueA(key, name && name[0] ? name : NULL, NULL, &m);
    n = (DWORD)m;
  } else {
    r = RegQueryValueExA(key, name, NULL, NULL, NULL, &n);
  }
  RegCloseKey(key);
  return r == ERROR_SUCCESS ? n : 0;
}

/* Deletes `sub` of `parent` with everything below it, deepest first. */
static LONG DeleteDeep(HKEY parent, LPCSTR sub)
{
  HKEY key;
  LONG r = RegOpenKeyExA(parent, sub, 0, KEY_ALL_ACCESS, &key);
  if (r != ERROR_SUCCESS)
    return r;
  char child[256];
  for (;;) {
    // Reset on each round, since the call overwrites it with the length of the name found.
    DWORD n = sizeof(child);
    // Always index 0: deleting a child moves the others down, so a rising index would skip some.
    if (RegEnumKeyExA(key, 0, child, &n, NULL, NULL, NULL, NULL) != ERROR_SUCCESS)
      break;
    // A child that cannot be deleted would turn up at index 0 again for ever, so the loop ends.
    if (DeleteDeep(key, child) != ERROR_SUCCESS)
      break;
  }
  RegCloseKey(key);
  return RegDeleteKeyA(parent, sub);
}

// With an app, `leaf` is one of its sections; with NULL the path is the common root and `leaf` is
// an app.
static LONG DeleteUnder(HKEY root, LPCSTR app, LPCSTR leaf)
{
  char path[512];
  // An empty leaf must not get through: it would open the parent itself, and DeleteDeep would
  // clear everything under it.
  if (!leaf || !leaf[0] || !KeyPath(path, sizeof(path), app, NULL))
    return ERROR_INVALID_PARAMETER;
  HKEY parent;
  HKEY base = OldRegistry() ? HKEY_CLASSES_ROOT : root;
  LONG r = RegOpenKeyExA(base, path, 0, KEY_ALL_ACCESS, &parent);
  if (r != ERROR_SUCCESS)
    return r;
  r = DeleteDeep(parent, leaf);
  RegCloseKey(parent);
  return r;
}

LONG CFG_DeleteSection(HKEY root, LPCSTR app, LPCSTR section)
{
  // Without this test the path would shrink to the root and the section's name would be taken for
  // an app's.
  if (!app || !app[0])
    return ERROR_INVALID_PARAMETER;
  return DeleteUnder(root, app, section);
}

LONG CFG_DeleteApp(HKEY root, LPCSTR app)
{
  return DeleteUnder(root, NULL, app);
}

/* ---- protected secrets ----
   Stored as the mark followed by the protected bytes in hexadecimal. A plain value of an
   older version is at most a few characters and never begins with the mark. */
static const char kSecretMark[] = "DPAPI:";
// Size of the stored text with mark and terminator. It holds at most 2,044 protected bytes: 6 + 2
// x 2,044 = 4,094, below 4,096.
enum { kSecretText = 4096 };

static BOOL IsProtectedText(LPCSTR text)
{
  size_t mark = sizeof(kSecretMark) - 1;
  if (strncmp(text, kSecretMark, mark) != 0)
    return FALSE;
  size_t n = strlen(text + mark);
  // ProtectText writes two digits a byte, so an empty or odd run is not its work.
  if (n == 0 || n % 2)
    return FALSE;
  // Capitals only, as ProtectText writes them: "DPAPI:0A" passes and "DPAPI:0a" does not.
  return strspn(text + mark, "0123456789ABCDEF") == n;
}

static BOOL ProtectText(LPCSTR plain, char *out, size_t size)
{
  DATA_BLOB in, blob;
  in.cbData = (DWORD)strlen(plain);
  in.pbData = (BYTE *)plain;
  // The data is bound to the current Windows user, and the flag makes the call fail rather than
  // show a prompt.
  if (!CryptProtectData(&in, NULL, NULL, NULL, NULL, CRYPTPROTECT_UI_FORBIDDEN, &blob))
    return FALSE;
  BOOL ok = FALSE;
  size_t mark = sizeof(kSecretMark) - 1;
  if (mark + 2 * (size_t)blob.cbData < size) {
    static const char hex[] = "0123456789ABCDEF";
    memcpy(out, kSecretMark, mark);
    char *p = out + mark;
    for (DWORD i = 0; i < blob.cbData; i++) {
      *p++ = hex[blob.pbData[i] >> 4];
      *p++ = hex[blob.pbData[i] & 15];
    }
    *p = 0;
    ok = TRUE;
  }
  // The system allocated the blob, so it is freed here also when the text did not fit.
  LocalFree(blob.pbData);
  return ok;
}

static int HexValue(char c)
{
  // Right only for 0-9 and A-F, which IsProtectedText has checked before: 'B' gives 66 - 65 + 10 =
  // 11.
  return c <= '9' ? c - '0' : c - 'A' + 10;
}

/* 0 with the plain text in out; 8 when it does not fit; -1 when it cannot be unprotected */
static LONG UnprotectText(LPCSTR stored, LPSTR out, DWORD size)
{
  const char *hex = stored + sizeof(kSecretMark) - 1;
  DWORD n = (DWORD)strlen(hex) / 2;
  BYTE bytes[kSecretText / 2];
  if (n > sizeof(bytes))
    return -1;
  for (DWORD i = 0; i < n; i++)
    bytes[i] = (BYTE)(HexValue(hex[2 * i]) << 4 | HexValue(hex[2 * i + 1]));
  DATA_BLOB in, plain;
  in.cbData = n;
  in.pbData = bytes;
  if (!CryptUnprotectData(&in, NULL, NULL, NULL, NULL, CRYPTPROTECT_UI_FORBIDDEN, &plain))
    return -1;
  LONG r = 8;
  // Strictly less, to leave room for the terminator that was not protected with the text: 8
  // characters need a size of 9.
  if (plain.cbData < size) {
    memcpy(out, plain.pbData, plain.cbData);
    out[plain.cbData] = 0;
    r = 0;
  }
  // Wiped before it is freed, so the plain text does not linger in the heap.
  SecureZeroMemory(plain.pbData, plain.cbData);
  LocalFree(plain.pbData);
  return r;
}

BOOL CFG_IsSecretText(LPCSTR text)
{
  // Judges the form alone; whether this user can unprotect the text is not tried.
  return text && IsProtectedText(text);
}

LONG CFG_SetSecret(HKEY root, LPCSTR app, LPCSTR section, LPCSTR name, LPCSTR text)
{
  char stored[kSecretText];
  if (!ProtectText(text ? text : "", stored, sizeof(stored)))
    return -1;
  return CFG_SetString(root, app, section, name, stored);
}

// Hands out a protected value after unprotecting it. A plain or missing one takes the longer way
// below, which also stores it again in protected form.
LONG CFG_GetSecret(HKEY root, LPCSTR app, LPCSTR section, LPCSTR name, LPSTR buffer, DWORD *size)
{
  DWORD capacity = *size;
  if (!buffer || capacity == 0)
    return 8;
  // Emptied first, so the error returns below leave no old text in the buffer.
  buffer[0] = 0;
  char stored[kSecretText];
  DWORD n = sizeof(stored);
  LONG r = CFG_MISSING;
  HKEY key;
  if (OpenRead(root, app, section, &key) == 0) {
    r = QueryText(key, name, stored, &n);
    RegCloseKey(key);
    if (r != 0)
      Beep();
  }
  if (r == 0 && IsProtectedText(stored)) {
    LONG u = UnprotectText(stored, buffer, capacity);
    if (u == 8) {
      buffer[0] = 0;
      return 8;
    }
    if (u != 0)
      buffer[0] = 0;   /* protected for another user or damaged: no password */
    *size = (DWORD)strlen(buffer) + 1;
    return 0;
  }
  // Returns before anything is written, so a value that could not be read stays in the registry.
  if (r != 0 && r != CFG_MISSING)
    return r;
  /* a plain value: from the registry of an older version, or from the INI file; either
     way it leaves the registry only in protected form */
  BOOL fromIni = FALSE;
  if (r == CFG_MISSING) {
    // With nothing in the INI file either, the empty text is protected and stored, and the next
    // call finds a value.
    stored[0] = 0;
    if (section && section[0] && app && app[0])
      fromIni = GetPrivateProfileStringA(section, name ? name : "", "", stored, sizeof(stored), app) > 0;
  }
  LONG result = 0;
  // A text too long for the caller is still stored protected below, so a later call with a larger
  // buffer can have it.
  if (strlen(stored) < capacity)
    strcpy(buffer, stored);
  else
    result = 8;
  /* moved, not copied: once the registry holds it protected, the INI file's plain text goes */
  if (CFG_SetSecret(root, app, section, name, stored) == 0 && fromIni)
    WritePrivateProfileStringA(section, name ? name : "", NULL, app);
  // Clears the plain copy on the stack; a memset just before the return could be optimised away.
  SecureZeroMemory(stored, sizeof(stored));
  *size = (DWORD)strlen(buffer) + 1;
  return result;
}
