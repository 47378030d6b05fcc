/* The settings store: one key per company, product, version and section, one subkey per
   setting with the setting as its default text; and the file-type association keys under
   HKEY_CLASSES_ROOT. */
#include "reg_int.h"
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

/* Each typed getter reads into its own buffer. */
enum { BUF_DWORD, BUF_LHEX, BUF_SINT, BUF_WORD, BUF_BOOL, BUF_LONG, BUF_INT, BUF_COUNT };
static char s_readBuf[BUF_COUNT][64];

/* ---- pure parts ---- */

void ZRKI_REG_FormatValueName(LPSTR name)
{
  if (!name)
    return;
  for (int i = 0; name[i]; i++) {
    /* signed bytes: 128 and above are never letters */
    signed char c = (signed char)name[i];
    if (c == '_') {
      name[i] = ' ';
      signed char n = (signed char)name[i + 1];
      if (n >= 'a' && n <= 'z')
        name[i + 1] = (char)(n - 32);
    } else if (i == 0 && c >= 'a' && c <= 'z') {
      name[0] = (char)(c - 32);
    }
  }
}

DWORD ZRKI_REG_ParseDecimal(const char *text)
{
  const char *p = text;
  while (*p == ' ' || *p == '\t')
    p++;
  BOOL negative = FALSE;
  if (*p == '-' || *p == '+') {
    negative = (*p == '-');
    p++;
  }
  DWORD v = 0;
  while (*p >= '0' && *p <= '9')
    v = v * 10u + (DWORD)(*p++ - '0');
  return negative ? (DWORD)(0u - v) : v;
}

DWORD ZRKI_REG_ParseHex(const char *text)
{
  DWORD v = 0;
  for (const char *p = text; *p; p++) {
    int d;
    if (*p >= '0' && *p <= '9')
      d = *p - '0';
    else if (*p >= 'a' && *p <= 'f')
      d = *p - 'a' + 10;
    else if (*p >= 'A' && *p <= 'F')
      d = *p - 'A' + 10;
    else
      break;
    v = v * 16u + (DWORD)d;
  }
  return v;
}

/* ---- key paths ---- */

/* A path built from parts must fit whole: a cut path names some other key. */
static BOOL BuildPath(char *out, size_t size, const char *fmt, ...)
{
  va_list ap;
  va_start(ap, fmt);
  int n = vsnprintf(out, size, fmt, ap);
  va_end(ap);
  return n >= 0 && (size_t)n < size;
}

static HKEY OpenSection(HKEY hive, const char *fmt, LPCSTR product, LPCSTR version, LPCSTR section)
{
  char path[ZRK_REG_PATHMAX];
  if (!product || !version || !section)
    return NULL;
  if (!BuildPath(path, sizeof(path), fmt, g_zrk.szCompany, product, version, section))
    return NULL;
  HKEY key = NULL;
  if (RegCreateKeyExA(hive, path, 0, NULL, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, NULL,
                      &key, NULL) != ERROR_SUCCESS)
    return NULL;
  return key;
}

HKEY ZRKI_REG_OpenSettings(LPCSTR product, LPCSTR version, LPCSTR section)
{
  return OpenSection(HKEY_CURRENT_USER, "Software\\%s\\%s\\%s\\%s", product, version, section);
}

HKEY ZRKI_REG_OpenMachineSettings(LPCSTR product, LPCSTR version, LPCSTR section)
{
  return OpenSection(HKEY_LOCAL_MACHINE, "SOFTWARE\\%s\\%s\\%s\\%s", product, version, section);
}

LONG ZRKI_REG_CloseSettings(HKEY section)
{
  return RegCloseKey(section);
}

/* ---- one setting: the default text of a subkey ---- */

/* Stores text as the default value of the subkey `name` (already formatted). */
static LONG WriteDefaultText(HKEY parent, LPCSTR name, LPCSTR text)
{
  if (!parent)
    return ERROR_INVALID_HANDLE;
  HKEY sub;
  LONG rc = RegCreateKeyExA(parent, name, 0, NULL, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                            NULL, &sub, NULL);
  if (rc != ERROR_SUCCESS)
    return rc;
  rc = RegSetValueExA(sub, NULL, 0, REG_SZ, (const BYTE *)text, (DWORD)strlen(text) + 1);
  RegCloseKey(sub);
  return rc;
}

/* Reads the default text of the subkey into buf64 (at most 63 characters). A missing
   subkey, a text that does not fit, or a value that is not text gives FALSE. */
static BOOL ReadDefaultText(HKEY parent, LPCSTR name, char *buf64)
{
  if (!parent)
    return FALSE;
  HKEY sub;
  if (RegOpenKeyExA(parent, name, 0, KEY_QUERY_VALUE, &sub) != ERROR_SUCCESS)
    return FALSE;
  char tmp[64];
  DWORD type = 0, cb = sizeof(tmp);
  LONG rc = RegQueryValueExA(sub, NULL, NULL, &type, (BYTE *)tmp, &cb);
  RegCloseKey(sub);
  if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ))
    return FALSE;
  /* the stored text may lack its terminator; 64 characters without one do not fit */
  if (cb == 0) {
    tmp[0] = 0;
  } else if (tmp[cb - 1] != 0) {
    if (cb >= sizeof(tmp))
      return FALSE;
    tmp[cb] = 0;
  }
  memcpy(buf64, tmp, strlen(tmp) + 1);
  return TRUE;
}

static void FormatName(LPSTR name)
{
  if (g_zrk.bNameFormat)
    ZRKI_REG_FormatValueName(name);
}

static LONG SetText(HKEY section, LPSTR name, const char *text)
{
  FormatName(name);
  if (!name)
    return ERROR_INVALID_PARAMETER;
  return WriteDefaultText(section, name, text);
}

/* Reads the setting into the type's own buffer; FALSE leaves the caller's output alone. */
static const char *GetText(HKEY section, LPSTR name, int which)
{
  FormatName(name);
  if (!name || !ReadDefaultText(section, name, s_readBuf[which]))
    return NULL;
  return s_readBuf[which];
}

BOOL ZRKI_REG_GetValueString(HKEY section, LPSTR name, LPSTR buffer64)
{
  char tmp[64];
  FormatName(name);
  if (!name || !buffer64 || !ReadDefaultText(section, name, tmp))
    return FALSE;
  memcpy(buffer64, tmp, strlen(tmp) + 1);
  return TRUE;
}

/* The registry keeps the whole text, whatever length the caller gives. */
LONG ZRKI_REG_SetValueString(HKEY section, LPSTR name, LPCSTR text, DWORD length)
{
  (void)length;
  return SetText(section, name, text ? text : "");
}

#define TYPED_PAIR(Type, CType, which, fmt, FmtCast, Convert)                     \
  BOOL ZRKI_REG_GetValue##Type(HKEY section, LPSTR name, CType *out)              \
  {                                                                               \
    const char *t = GetText(section, name, which);                                \
    if (!t || !out)                                                               \
      return FALSE;                                                               \
    *out = (CType)(Convert(t));                                                   \
    return TRUE;                                                                  \
  }                                                                               \
  LONG ZRKI_REG_SetValue##Type(HKEY section, LPSTR name, CType value)             \
  {                                                                               \
    char text[32];                                                                \
    snprintf(text, sizeof(text), fmt, (FmtCast)value);                            \
    return SetText(section, name, text);                                          \
  }

/* Texts are cut to the type after reading modulo 2^32, so every written value reads back. */
TYPED_PAIR(DWord, DWORD, BUF_DWORD, "%lu", unsigned long, ZRKI_REG_ParseDecimal)
TYPED_PAIR(Long, LONG, BUF_LONG, "%ld", long, ZRKI_REG_ParseDecimal)
TYPED_PAIR(Int, int, BUF_INT, "%d", int, ZRKI_REG_ParseDecimal)
TYPED_PAIR(LHex, DWORD, BUF_LHEX, "%lx", unsigned long, ZRKI_REG_ParseHex)
TYPED_PAIR(SInt, short, BUF_SINT, "%d", int, (WORD)ZRKI_REG_ParseDecimal)
TYPED_PAIR(Word, WORD, BUF_WORD, "%u", unsigned, (WORD)ZRKI_REG_ParseDecimal)
TYPED_PAIR(Bool, BOOL, BUF_BOOL, "%u", unsigned, ZRKI_REG_ParseDecimal)

/* ---- enumeration and deletion ---- */

int ZRKI_REG_GetEntries(HKEY key, LPSTR buffer, DWORD size)
{
  if (!buffer || size == 0)
    return 0;
  DWORD pos = 0;
  int count = 0;
  /* room for the longest name (63 and its NUL) and the final NUL before each name */
  while (size - pos >= 64 + 1) {
    char name[64];
    if (RegEnumKeyA(key, (DWORD)count, name, sizeof(name)) != ERROR_SUCCESS)
      break;
    size_t len = strlen(name);
    memcpy(buffer + pos, name, len + 1);
    pos += (DWORD)len + 1;
    count++;
  }
  buffer[pos] = 0;
  return count;
}

LONG ZRKI_REG_DeleteKey(HKEY key, LPCSTR subkey)
{
  return RegDeleteKeyA(key, subkey);
}

/* Deletes parent\child with everything below it. An empty child name would name the parent
   itself, so it is refused. */
static LONG DeleteTree(HKEY parent, LPCSTR child)
{
  if (!child || !child[0])
    return ERROR_INVALID_PARAMETER;
  HKEY key;
  LONG rc = RegOpenKeyExA(parent, child, 0, KEY_ALL_ACCESS, &key);
  if (rc != ERROR_SUCCESS)
    return rc;
  char name[256];
  while (RegEnumKeyA(key, 0, name, sizeof(name)) == ERROR_SUCCESS)
    if (DeleteTree(key, name) != ERROR_SUCCESS)
      break;
  RegCloseKey(key);
  return RegDeleteKeyA(parent, child);
}

/* Opens (creates) the parent under each hive, deletes the child below it, closes the
   parent; the result is that of the last close. */
static LONG DeleteUnder(const char *parentPath, LPCSTR child)
{
  static const HKEY hives[] = {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE};
  LONG rc = ERROR_INVALID_HANDLE;
  for (HKEY hive : hives) {
    HKEY parent = NULL;
    if (RegCreateKeyExA(hive, parentPath, 0, NULL, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                        NULL, &parent, NULL) == ERROR_SUCCESS)
      DeleteTree(parent, child);
    rc = RegCloseKey(parent);
  }
  return rc;
}

LONG ZRKI_REG_DeleteSection(LPCSTR product, LPCSTR version, LPCSTR section)
{
  char path[ZRK_REG_PATHMAX];
  if (!product || !version ||
      !BuildPath(path, sizeof(path), "Software\\%s\\%s\\%s", g_zrk.szCompany, product, version))
    return ERROR_INVALID_PARAMETER;
  return DeleteUnder(path, section);
}

LONG ZRKI_REG_DeleteVersion(LPCSTR product, LPCSTR version)
{
  char path[ZRK_REG_PATHMAX];
  if (!product || !BuildPath(path, sizeof(path), "Software\\%s\\%s", g_zrk.szCompany, product))
    return ERROR_INVALID_PARAMETER;
  return DeleteUnder(path, version);
}

LONG ZRKI_REG_DeleteProduct(LPCSTR product)
{
  char path[ZRK_REG_PATHMAX];
  if (!BuildPath(path, sizeof(path), "Software\\%s", g_zrk.szCompany))
    return ERROR_INVALID_PARAMETER;
  return DeleteUnder(path, product);
}

LPSTR ZRKI_REG_SetCompany(LPCSTR company)
{
  if (company)
    lstrcpynA(g_zrk.szCompany, company, sizeof(g_zrk.szCompany));
  return g_zrk.szCompany;
}

void ZRKI_REG_SetFormat(BOOL on)
{
  g_zrk.bNameFormat = on ? TRUE : FALSE;
}

/* ---- associations ---- */

/* One key and its default text; both must fit whole or the key is skipped. Errors of single
   writes are not reported. */
static void WriteAssocKey(HKEY root, const char *key, const char *text)
{
  if (key && text)
    WriteDefaultText(root, key, text);
}

static void WriteAssociation(HKEY root, LPCSTR type, LPCSTR path, LPCSTR clsid, const char *kind,
                             const char *iconText)
{
  char key[ZRK_REG_PATHMAX], text[ZRK_REG_PATHMAX], open[ZRK_REG_PATHMAX];
  if (!type || !path || !clsid)
    return;
  /* quoted, so a program under a folder with blanks is the one that runs and a document
     name with blanks arrives whole */
  const char *openCmd = BuildPath(open, sizeof(open), "\"%s\" \"%%1\"", path) ? open : NULL;

  WriteAssocKey(root, BuildPath(key, sizeof(key), "%s.%s", type, kind) ? key : NULL,
                BuildPath(text, sizeof(text), "%s %s", type, kind) ? text : NULL);
  WriteAssocKey(root, BuildPath(key, sizeof(key), "%s.%s\\shell\\open\\command", type, kind) ? key : NULL,
                openCmd);
  WriteAssocKey(root, BuildPath(key, sizeof(key), "%s.%s\\CLSID", type, kind) ? key : NULL, clsid);
  WriteAssocKey(root, BuildPath(key, sizeof(key), "CLSID\\%s", clsid) ? key : NULL,
                BuildPath(text, sizeof(text), "%s %s", type, kind) ? text : NULL);
  WriteAssocKey(root, BuildPath(key, sizeof(key), "CLSID\\%s\\DefaultIcon", clsid) ? key : NULL,
                iconText);
  WriteAssocKey(root, BuildPath(key, sizeof(key), "CLSID\\%s\\shell\\open\\command", clsid) ? key : NULL,
                openCmd);
  WriteAssocKey(root, BuildPath(key, sizeof(key), "CLSID\\%s\\ProgID", clsid) ? key : NULL,
                BuildPath(text, sizeof(text), "%s.%s", type, kind) ? text : NULL);
}

static void OpenClassesRoot(HKEY *root)
{
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, NULL, 0, KEY_ALL_ACCESS, root) != ERROR_SUCCESS)
    *root = NULL;
}

BOOL ZRKI_REG_OpenImageExt(HKEY *root, LPCSTR typeName, LPCSTR programPath, LPCSTR classId,
                           UINT iconIndex)
{
  if (!root)
    return TRUE;
  OpenClassesRoot(root);
  char icon[ZRK_REG_PATHMAX];
  BOOL iconFits = programPath && BuildPath(icon, sizeof(icon), "%s,%u", programPath, iconIndex);
  WriteAssociation(*root, typeName, programPath, classId, "Image", iconFits ? icon : NULL);
  return TRUE;
}

BOOL ZRKI_REG_OpenImageExtDDE(HKEY *root, LPCSTR typeName, LPCSTR programPath, LPCSTR classId)
{
  if (!root)
    return TRUE;
  OpenClassesRoot(root);
  char icon[ZRK_REG_PATHMAX];
  BOOL iconFits = programPath && BuildPath(icon, sizeof(icon), "%s,5", programPath);
  WriteAssociation(*root, typeName, programPath, classId, "Image", iconFits ? icon : NULL);
  return TRUE;
}

BOOL ZRKI_REG_OpenProjectExt(HKEY *root, LPCSTR typeName, LPCSTR programPath, LPCSTR classId)
{
  if (!root)
    return TRUE;
  OpenClassesRoot(root);
  char icon[ZRK_REG_PATHMAX];
  BOOL iconFits = programPath && BuildPath(icon, sizeof(icon), "%s,4", programPath);
  WriteAssociation(*root, typeName, programPath, classId, "Project", iconFits ? icon : NULL);
  return TRUE;
}

/* An extension key that exists, whatever it holds, belongs to some program already. */
static LONG SetExtension(HKEY root, LPCSTR ext, LPCSTR typeName, const char *kind)
{
  char key[ZRK_REG_PATHMAX], text[ZRK_REG_PATHMAX];
  if (!ext || !typeName || !BuildPath(key, sizeof(key), ".%s", ext) ||
      !BuildPath(text, sizeof(text), "%s.%s", typeName, kind))
    return ERROR_INVALID_PARAMETER;
  if (!root)
    return ERROR_INVALID_HANDLE;
  HKEY existing;
  if (RegOpenKeyExA(root, key, 0, KEY_QUERY_VALUE, &existing) == ERROR_SUCCESS) {
    RegCloseKey(existing);
    return 0;
  }
  return WriteDefaultText(root, key, text);
}

LONG ZRKI_REG_SetImageExt(HKEY root, LPCSTR ext, LPCSTR typeName)
{
  return SetExtension(root, ext, typeName, "Image");
}

LONG ZRKI_REG_SetProjectExt(HKEY root, LPCSTR ext, LPCSTR typeName)
{
  return SetExtension(root, ext, typeName, "Project");
}

LONG ZRKI_REG_CloseExtensions(HKEY root)
{
  return RegCloseKey(root);
}
