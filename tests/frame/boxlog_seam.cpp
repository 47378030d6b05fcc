/* qvboxlog.dll, the tests' seam in the program: the window tests start the shipped
   quorvale.exe and load this library into it before its first instruction runs (Start in
   program.cpp). When QV_TEST_BOXLOG names a file, the library points the program's import of
   MessageBoxA at its own box, so every box that the program would show (through the
   library's error method or directly) is appended to that file as one line
   "style|caption|text" instead of being shown, and is answered with QV_TEST_BOXANSWER when
   set, else with the box's negative answer.
   When QV_TEST_WRITESTOP holds a number N, the program dies (QV_TEST_WRITESTOP_HOW "kill")
   as its writes to files in folders whose path holds QV_TEST_WRITESTOP_IN reach N bytes,
   having written the first N; with "switch" it dies as it moves a finished file into place;
   with "full" those writes fail from byte N on as on a full disk.
   That is a program killed or a machine stopped at a chosen moment of a save. The shipped
   quorvale.exe has no such seam. */
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static char s_boxLog[MAX_PATH];
static char s_stopIn[MAX_PATH];
static unsigned long long s_stopAt, s_written;
static BOOL s_full;

typedef BOOL(WINAPI *WriteFn)(HANDLE, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED);
static WriteFn s_realWrite;

static void Die(void) { TerminateProcess(GetCurrentProcess(), 99); }

/* TRUE for a handle of a file in a folder the test watches */
static BOOL Watched(HANDLE h)
{
  if (GetFileType(h) != FILE_TYPE_DISK)
    return FALSE;
  typedef DWORD(WINAPI * FinalPathFn)(HANDLE, LPSTR, DWORD, DWORD);
  static FinalPathFn finalPath =
      (FinalPathFn)GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetFinalPathNameByHandleA");
  char path[2 * MAX_PATH];
  DWORD n = finalPath ? finalPath(h, path, sizeof(path), 0) : 0;
  if (n == 0 || n >= sizeof(path))
    return FALSE;
  CharUpperA(path);
  return strstr(path, s_stopIn) != NULL;
}

static BOOL WINAPI StoppingWrite(HANDLE h, LPCVOID p, DWORD n, LPDWORD done, LPOVERLAPPED ov)
{
  if (!Watched(h))
    return s_realWrite(h, p, n, done, ov);
  unsigned long long left = s_written < s_stopAt ? s_stopAt - s_written : 0;
  if (left > n) {
    BOOL ok = s_realWrite(h, p, n, done, ov);
    s_written += done ? *done : 0;
    return ok;
  }
  DWORD part = 0;
  if (left)
    s_realWrite(h, p, (DWORD)left, &part, ov);
  if (!s_full)
    Die();
  s_written += part;
  if (done)
    *done = part;
  SetLastError(ERROR_DISK_FULL);
  return FALSE;
}

static BOOL WINAPI StoppingMove(LPCSTR, LPCSTR, DWORD)
{
  Die();
  return FALSE;
}

static int WINAPI LogBox(HWND, LPCSTR text, LPCSTR caption, UINT style)
{
  FILE *f = fopen(s_boxLog, "ab");
  if (f) {
    fprintf(f, "%u|%s|", style, caption ? caption : "(null)");
    for (const char *p = text ? text : ""; *p; p++) {
      if (*p == '\n')
        fputs("\\n", f);
      else
        fputc(*p, f);
    }
    fputc('\n', f);
    fclose(f);
  }
  const char *answer = getenv("QV_TEST_BOXANSWER");
  if (answer && *answer)
    return atoi(answer);
  switch (style & MB_TYPEMASK) {
  case MB_YESNO:
    return IDNO;
  case MB_OKCANCEL:
  case MB_YESNOCANCEL:
  case MB_RETRYCANCEL:
    return IDCANCEL;
  default:
    return IDOK;
  }
}

/* Points the module's import `dll`!`name` at `to`; false when the module has no such import */
static bool PatchImport(HMODULE module, const char *dll, const char *name, void *to)
{
  BYTE *base = (BYTE *)module;
  IMAGE_NT_HEADERS *nt = (IMAGE_NT_HEADERS *)(base + ((IMAGE_DOS_HEADER *)base)->e_lfanew);
  IMAGE_DATA_DIRECTORY dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (!dir.VirtualAddress)
    return false;
  bool patched = false;
  for (IMAGE_IMPORT_DESCRIPTOR *d = (IMAGE_IMPORT_DESCRIPTOR *)(base + dir.VirtualAddress);
       d->Name; d++) {
    if (lstrcmpiA((const char *)base + d->Name, dll) != 0 || !d->OriginalFirstThunk)
      continue;
    IMAGE_THUNK_DATA *names = (IMAGE_THUNK_DATA *)(base + d->OriginalFirstThunk);
    IMAGE_THUNK_DATA *slots = (IMAGE_THUNK_DATA *)(base + d->FirstThunk);
    for (; names->u1.AddressOfData; names++, slots++) {
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal))
        continue;
      IMAGE_IMPORT_BY_NAME *by = (IMAGE_IMPORT_BY_NAME *)(base + names->u1.AddressOfData);
      if (strcmp((const char *)by->Name, name) != 0)
        continue;
      DWORD old;
      if (VirtualProtect(&slots->u1.Function, sizeof(slots->u1.Function), PAGE_READWRITE, &old)) {
        slots->u1.Function = (ULONG_PTR)to;
        VirtualProtect(&slots->u1.Function, sizeof(slots->u1.Function), old, &old);
        patched = true;
      }
    }
  }
  return patched;
}

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID)
{
  if (reason != DLL_PROCESS_ATTACH)
    return TRUE;
  DWORD n = GetEnvironmentVariableA("QV_TEST_BOXLOG", s_boxLog, sizeof(s_boxLog));
  if (n == 0 || n >= sizeof(s_boxLog))
    return TRUE;
  /* a program without the import would show its boxes: refuse to load, so the start fails */
  HMODULE program = GetModuleHandleA(NULL);
  if (!PatchImport(program, "user32.dll", "MessageBoxA", (void *)LogBox))
    return FALSE;
  char stop[32], how[16];
  n = GetEnvironmentVariableA("QV_TEST_WRITESTOP", stop, sizeof(stop));
  if (n == 0 || n >= sizeof(stop))
    return TRUE;
  s_stopAt = strtoull(stop, NULL, 10);
  n = GetEnvironmentVariableA("QV_TEST_WRITESTOP_IN", s_stopIn, sizeof(s_stopIn));
  if (n == 0 || n >= sizeof(s_stopIn))
    return FALSE;
  CharUpperA(s_stopIn);
  n = GetEnvironmentVariableA("QV_TEST_WRITESTOP_HOW", how, sizeof(how));
  if (n && n < sizeof(how) && strcmp(how, "switch") == 0)
    return PatchImport(program, "kernel32.dll", "MoveFileExA", (void *)StoppingMove);
  s_full = n && n < sizeof(how) && strcmp(how, "full") == 0;
  s_realWrite = (WriteFn)GetProcAddress(GetModuleHandleA("kernel32.dll"), "WriteFile");
  return s_realWrite && PatchImport(program, "kernel32.dll", "WriteFile", (void *)StoppingWrite);
}
