/* Little-endian binary files on Windows file handles with a sticky read-error flag, the
   current directory, a one-at-a-time file search and a case-blind substring search. */
#include "zrkcommon.h"
#include <string.h>

// One flag serves the reads on every handle, so a caller that tests it after a run of reads has to
// clear it first, or an earlier file's failure still shows.
static BOOL s_readError;
static HANDLE s_find = INVALID_HANDLE_VALUE;

BOOL ZRK_MD_GetReadError(void)
{
  return s_readError;
}

void ZRK_MD_SetReadError(BOOL flag)
{
  s_readError = flag;
}

/* All `count` bytes or the flag goes up. */
static BOOL ReadExact(HANDLE file, void *buf, DWORD count)
{
  DWORD got = 0;
  // ReadFile succeeds with fewer bytes at the end of a file, so the count is compared too: 4
  // wanted and 2 left is a failure.
  if (!ReadFile(file, buf, count, &got, NULL) || got != count) {
    s_readError = TRUE;
    return FALSE;
  }
  return TRUE;
}

static BOOL WriteExact(HANDLE file, const void *buf, DWORD count)
{
  DWORD put = 0;
  return WriteFile(file, buf, count, &put, NULL) && put == count;
}

BYTE ZRK_MD_ReadByte(HANDLE file)
{
  BYTE b[1];
  return ReadExact(file, b, 1) ? b[0] : 0;
}

WORD ZRK_MD_ReadWord(HANDLE file)
{
  BYTE b[2];
  // Joining by shifts needs no alignment or host byte order: the bytes 34 12 give 0x1234.
  return ReadExact(file, b, 2) ? (WORD)(b[0] | (b[1] << 8)) : 0;
}

DWORD ZRK_MD_ReadDWord(HANDLE file)
{
  BYTE b[4];
  if (!ReadExact(file, b, 4))
    return 0;
  // Each byte is widened before its shift; as a plain int, a high byte of 0x80 or more would run
  // into the sign bit.
  return (DWORD)b[0] | ((DWORD)b[1] << 8) | ((DWORD)b[2] << 16) | ((DWORD)b[3] << 24);
}

LONG ZRK_MD_ReadLong(HANDLE file)
{
  return (LONG)ZRK_MD_ReadDWord(file);
}

float ZRK_MD_ReadFloat(HANDLE file)
{
  DWORD bits = ZRK_MD_ReadDWord(file);
  float f;
  // Copies the bit pattern; a cast would convert the integer's value instead.
  memcpy(&f, &bits, sizeof(f));
  return f;
}

BOOL ZRK_MD_ReadBlock(HANDLE file, void *buffer, DWORD count)
{
  if (!buffer)
    return TRUE;
  return ReadExact(file, buffer, count);
}

BOOL ZRK_MD_WriteByte(HANDLE file, BYTE value)
{
  return WriteExact(file, &value, 1);
}

BOOL ZRK_MD_WriteWord(HANDLE file, WORD value)
{
  BYTE b[2] = {(BYTE)value, (BYTE)(value >> 8)};
  return WriteExact(file, b, 2);
}

BOOL ZRK_MD_WriteDWord(HANDLE file, DWORD value)
{
  BYTE b[4] = {(BYTE)value, (BYTE)(value >> 8), (BYTE)(value >> 16), (BYTE)(value >> 24)};
  return WriteExact(file, b, 4);
}

BOOL ZRK_MD_WriteFloat(HANDLE file, float value)
{
  DWORD bits;
  memcpy(&bits, &value, sizeof(bits));
  return ZRK_MD_WriteDWord(file, bits);
}

BOOL ZRK_MD_WriteString(HANDLE file, LPCSTR text)
{
  DWORD len = text ? (DWORD)strlen(text) : 0;
  if (!ZRK_MD_WriteDWord(file, len))
    return FALSE;
  return len == 0 || WriteExact(file, text, len);
}

DWORD ZRK_MD_GetFileSize(HANDLE file)
{
  return GetFileSize(file, NULL);
}

BOOL ZRK_MD_SetCurrentDir(LPCSTR path)
{
  return SetCurrentDirectoryA(path);
}

static void EndSearch(void)
{
  if (s_find != INVALID_HANDLE_VALUE) {
    FindClose(s_find);
    s_find = INVALID_HANDLE_VALUE;
  }
}

BOOL ZRK_MD_FindFirst(LPCSTR pattern, LPSTR name)
{
  // The old search is closed before its handle is overwritten, or it would stay open.
  EndSearch();
  WIN32_FIND_DATAA fd;
  s_find = FindFirstFileA(pattern, &fd);
  if (s_find == INVALID_HANDLE_VALUE)
    return FALSE;
  lstrcpynA(name, fd.cFileName, MAX_PATH);
  return TRUE;
}

BOOL ZRK_MD_FindNext(LPSTR name)
{
  if (s_find == INVALID_HANDLE_VALUE)
    return FALSE;
  WIN32_FIND_DATAA fd;
  if (!FindNextFileA(s_find, &fd)) {
    EndSearch();
    return FALSE;
  }
  lstrcpynA(name, fd.cFileName, MAX_PATH);
  return TRUE;
}

static char Upper(char c)
{
  return (c >= 'a' && c <= 'z') ? (char)(c - 32) : c;
}

LPSTR ZRK_MD_FindString(LPCSTR text, LPCSTR pattern)
{
  if (!text || !pattern)
    return NULL;
  for (const char *t = text;; t++) {
    const char *a = t, *b = pattern;
    // The text's terminator differs from every remaining pattern character, so the comparison
    // stops there and does not run past the end.
    while (*b && Upper(*a) == Upper(*b)) {
      a++;
      b++;
    }
    // Tested before the end of the text, so an empty pattern matches at once, even in an empty
    // text.
    if (!*b)
      return (LPSTR)t;
    if (!*t)
      return NULL;
  }
}
