/* File helpers of the plug-ins. */
#include "jpgfile.h"
#include <string.h>

void JPG_FileName(LPCSTR path, LPSTR out, int size)
{
  if (!out || size < 1)
    return;
  out[0] = 0;
  if (!path)
    return;
  LPCSTR name = strrchr(path, '\\');
  // The colon counts only when there is no backslash: "C:PIC.JPG" gives "PIC.JPG".
  if (!name)
    name = strrchr(path, ':');
  name = name ? name + 1 : path;
  lstrcpynA(out, name, size);
}

void JPG_FolderOf(LPCSTR path, LPSTR out, int size)
{
  if (!path || !out)
    return;
  if (size < 2) {
    if (size == 1)
      out[0] = 0;
    return;
  }
  lstrcpynA(out, path, size);
  char *cut = strrchr(out, '\\');
  if (cut) {
    cut[1] = 0;
    return;
  }
  DWORD n = GetCurrentDirectoryA((DWORD)size, out);
  // When the buffer is too small the call returns the size it needs, so this one test catches that
  // case and a folder that leaves no room for the backslash. A size of 10 allows 8 characters.
  if (n == 0 || n > (DWORD)size - 2) {
    /* the current folder and its backslash do not fit */
    out[0] = 0;
    return;
  }
  // A drive's root, such as "C:\", already ends in one.
  if (out[n - 1] != '\\') {
    out[n] = '\\';
    out[n + 1] = 0;
  }
}

static HANDLE OpenWith(LPCSTR path, DWORD access, DWORD disposition)
{
  if (!path || !path[0] || strlen(path) >= MAX_PATH)
    return 0;
  HANDLE h = CreateFileA(path, access, 0, NULL, disposition, FILE_ATTRIBUTE_NORMAL, NULL);
  // Turns the system's failure value into 0, which JPG_CloseFile and the read and write helpers
  // test for.
  return h == INVALID_HANDLE_VALUE ? 0 : h;
}

HANDLE JPG_OpenRead(LPCSTR path)
{
  return OpenWith(path, GENERIC_READ, OPEN_EXISTING);
}

HANDLE JPG_CreateNew(LPCSTR path)
{
  return OpenWith(path, GENERIC_READ | GENERIC_WRITE, CREATE_NEW);
}

int JPG_ReadWholeFile(HANDLE file, HGLOBAL *block, BYTE **data, DWORD *size)
{
  *block = NULL;
  *data = NULL;
  *size = 0;
  if (!file)
    return -1;
  LARGE_INTEGER bytes;
  if (!GetFileSizeEx(file, &bytes))
    return -1;
  if (bytes.QuadPart == 0)
    return -2;
  // Compared in 64 bits, so the later cast of the size to DWORD loses nothing.
  if (bytes.QuadPart > (LONGLONG)JPG_MAX_FILE_BYTES)
    return -1;
  /* one byte more than the file: a queue over it may end one past the data */
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, (SIZE_T)bytes.QuadPart + 1);
  if (!h)
    return -1;
  BYTE *p = (BYTE *)GlobalLock(h);
  // The caller has not been given the handle yet, so it is freed here.
  if (!p) {
    GlobalFree(h);
    return -1;
  }
  *block = h;
  *data = p;
  *size = (DWORD)bytes.QuadPart;
  return 0;
}

int JPG_ReadFile(HANDLE file, void *buffer, DWORD *count)
{
  if (!file)
    return -1;
  // A read at the end of the file succeeds with 0 bytes and need not set an error. Clearing the
  // old one first lets the code below tell that case from a real failure.
  SetLastError(0);
  DWORD want = *count;
  *count = 0;
  if (ReadFile(file, buffer, want, count, NULL) && *count > 0)
    return 0;
  DWORD e = GetLastError();
  return e ? (int)e : ERROR_HANDLE_EOF;
}

BOOL JPG_CloseFile(HANDLE file)
{
  return file ? CloseHandle(file) : FALSE;
}

int JPG_WriteBytes(HANDLE file, DWORD *count, const void *buffer)
{
  DWORD want = *count;
  *count = 0;
  if (!file || !WriteFile(file, buffer, want, count, NULL))
    return -20;
  return 0;
}

int JPG_ReadBytes(HANDLE file, DWORD *count, void *buffer)
{
  DWORD want = *count;
  *count = 0;
  // Reaching the end of the file is no failure here: the status is 0 and *count is short or 0, so
  // callers check both.
  if (!file || !ReadFile(file, buffer, want, count, NULL))
    return -19;
  return 0;
}

int JPG_Seek(HANDLE file, int origin, LONG distance)
{
  LARGE_INTEGER d;
  d.QuadPart = distance;
  if (!SetFilePointerEx(file, d, NULL, (DWORD)origin))
    return (int)GetLastError();
  return 0;
}

int JPG_Platform(int *platform, JPG_VERSIONINFO *info)
{
  DWORD v = GetVersion();
  // The major version is tested first, so a version 4 system gives 2 whatever its top bit says.
  if (LOBYTE(LOWORD(v)) == 4)
    *platform = 2;
  else
    *platform = (v & 0x80000000u) ? 0 : 1;
  if (info)
    info->version = LOWORD(v);
  return 0;
}

void JPG_WorkFolder(LPCSTR path, LPSTR out, int size)
{
  if (!out || size < 1)
    return;
  out[0] = 0;
  if (path) {
    const char *cut = NULL;
    for (const char *p = path; *p; p++)
      if (*p == '\\' || *p == ':')
        cut = p;
    if (cut) {
      // The folder part must leave room for the terminator: "C:\A\" has 5 characters and needs a
      // size of 6.
      if (cut - path + 1 < size) {
        memcpy(out, path, (size_t)(cut - path + 1));
        out[cut - path + 1] = 0;
      }
      // A path with a folder part does not fall back to the Windows folder; one that does not fit
      // leaves the text empty.
      return;
    }
  }
  char folder[MAX_PATH];
  UINT n = GetWindowsDirectoryA(folder, sizeof(folder));
  if (n == 0 || n >= sizeof(folder))
    return;
  const char *tail = folder[n - 1] == '\\' ? "morvane\\" : "\\morvane\\";
  if (n + strlen(tail) >= sizeof(folder))
    return;
  strcat(folder, tail);
  // A subfolder that exists already is as good as a new one.
  if (!CreateDirectoryA(folder, NULL) && GetLastError() != ERROR_ALREADY_EXISTS)
    return;
  if ((int)strlen(folder) < size)
    strcpy(out, folder);
}

HGLOBAL JPG_ReadPaletteFile(HANDLE file, int *status)
{
  *status = -19;
  // Room for the 54 bytes of file and info headers and a full table: 54 + 256 x 4 = 1,078.
  BYTE bytes[1078];
  DWORD got = sizeof(bytes);
  if (JPG_ReadBytes(file, &got, bytes) != 0)
    return 0;
  // The handle is gone from here on, also when the content is refused below; after a failed read
  // it is still the caller's.
  CloseHandle(file);
  if (got < 54) {
    *status = -39;
    return 0;
  }
  const BITMAPINFOHEADER *bi = (const BITMAPINFOHEADER *)(bytes + 14);
  DWORD count = bi->biClrUsed;
  // The limit of 256 also keeps the copy below inside the block.
  if (bytes[0] != 'B' || bytes[1] != 'M' || count == 0 || count > 256) {
    *status = -43;
    return 0;
  }
  /* only the colours the read actually brought in */
  DWORD present = (got - 54) / sizeof(RGBQUAD);
  // The block has room for 256 entries whatever the count, and entries that are not copied stay
  // zero.
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DWORD) + 256 * sizeof(RGBQUAD));
  BYTE *p = h ? (BYTE *)GlobalLock(h) : NULL;
  if (!p) {
    if (h)
      GlobalFree(h);
    *status = -108;
    return 0;
  }
  memcpy(p, &count, sizeof(DWORD));
  // With a count of 256 and 454 bytes read, (454 - 54) / 4 = 100 entries are copied; the stored
  // count remains 256.
  memcpy(p + sizeof(DWORD), bytes + 54, (count < present ? count : present) * sizeof(RGBQUAD));
  GlobalUnlock(h);
  *status = 0;
  return h;
}

void JPG_Swap16(void *data, int count)
{
  BYTE *p = (BYTE *)data;
  for (int i = 0; i < count; i++, p += 2) {
    BYTE t = p[0];
    p[0] = p[1];
    p[1] = t;
  }
}

void JPG_Swap32(void *data, int count)
{
  BYTE *p = (BYTE *)data;
  for (int i = 0; i < count; i++, p += 4) {
    // The outer pair is swapped, then the inner one: 11 22 33 44 becomes 44 33 22 11.
    BYTE t = p[0];
    p[0] = p[3];
    p[3] = t;
    t = p[1];
    p[1] = p[2];
    p[2] = t;
  }
}

int JPG_DisplayDepth(void)
{
  HDC dc = CreateDCA("DISPLAY", NULL, NULL, NULL);
  if (!dc)
    return -1;
  // Planes count too: 4 planes of 1 bit make a depth of 4.
  int bits = GetDeviceCaps(dc, BITSPIXEL) * GetDeviceCaps(dc, PLANES);
  DeleteDC(dc);
  return bits;
}
