/* Replacing a file in one step: the new contents are written beside the target and switched
   in under its name once they are whole and on the disk. */
#include "replace.h"
#include <aclapi.h>
#include <stdio.h>
#include <string.h>

/* what a file keeps of the one it replaces; read-only is never among them (such a target is
   refused) and the rest (compressed, encrypted, sparse) belongs to how the data is stored */
#define RPL_KEPT_ATTRIBUTES (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE | \
                             FILE_ATTRIBUTE_NOT_CONTENT_INDEXED)
#define RPL_TRIES 0x10000u

BOOL RPL_WorkFileName(LPCSTR target, unsigned number, BOOL keepExtension, LPSTR out, size_t size)
{
  if (!target || !out || size == 0)
    return FALSE;
  /* the folder is the target's up to its last separator; the extension is its file name's
     from the last dot on (none when the name has no dot) */
  const char *name = target;
  for (const char *p = target; *p; p++)
    if (*p == '\\' || *p == '/' || *p == ':')
      name = p + 1;
  const char *dot = strrchr(name, '.');
  const char *ext = keepExtension ? (dot ? dot : "") : ".tmp";
  int n = snprintf(out, size, "%.*sqvw%04X%s", (int)(name - target), target, number & 0xFFFFu, ext);
  if (n < 0 || (size_t)n >= size) {
    out[0] = 0;
    return FALSE;
  }
  return TRUE;
}

BOOL RPL_TargetRefused(LPCSTR target)
{
  DWORD attr = GetFileAttributesA(target);
  if (attr == INVALID_FILE_ATTRIBUTES)
    return FALSE;   /* nothing there: a new file; a missing folder shows when it is created */
  if (attr & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return TRUE;
  }
  /* the test a file created over it would pass: write access, no one else holding it */
  HANDLE h = CreateFileA(target, GENERIC_WRITE, 0, NULL, OPEN_EXISTING, 0, NULL);
  if (h == INVALID_HANDLE_VALUE)
    return GetLastError() != ERROR_FILE_NOT_FOUND;
  CloseHandle(h);
  return FALSE;
}

/* A new, empty work file beside the target, open with `access`; its name into `work` */
static HANDLE CreateWork(LPCSTR target, BOOL keepExtension, DWORD access, LPSTR work)
{
  if (!target || strlen(target) >= MAX_PATH) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return INVALID_HANDLE_VALUE;
  }
  unsigned start = GetTickCount() ^ (GetCurrentProcessId() << 8);
  for (unsigned i = 0; i < RPL_TRIES; i++) {
    if (!RPL_WorkFileName(target, start + i, keepExtension, work, MAX_PATH)) {
      SetLastError(ERROR_FILENAME_EXCED_RANGE);
      return INVALID_HANDLE_VALUE;
    }
    HANDLE h = CreateFileA(work, access, 0, NULL, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, NULL);
    if (h != INVALID_HANDLE_VALUE)
      return h;
    DWORD e = GetLastError();
    if (e != ERROR_FILE_EXISTS && e != ERROR_ALREADY_EXISTS)
      break;
  }
  work[0] = 0;
  return INVALID_HANDLE_VALUE;
}

/* Gives the work file the target's access list, as it is or as it inherits; FALSE when it
   cannot be read or given. */
static BOOL CopySecurity(LPCSTR target, LPCSTR work)
{
  PSECURITY_DESCRIPTOR sd = NULL;
  PACL dacl = NULL;
  DWORD e = GetNamedSecurityInfoA(target, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, NULL, NULL,
                                  &dacl, NULL, &sd);
  if (e == ERROR_NOT_SUPPORTED || e == ERROR_INVALID_FUNCTION)
    return TRUE;   /* a volume that keeps no access lists: nothing to keep */
  if (e != ERROR_SUCCESS) {
    SetLastError(e);
    return FALSE;
  }
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  GetSecurityDescriptorControl(sd, &control, &revision);
  SECURITY_INFORMATION what = DACL_SECURITY_INFORMATION |
                              ((control & SE_DACL_PROTECTED) ? PROTECTED_DACL_SECURITY_INFORMATION
                                                             : UNPROTECTED_DACL_SECURITY_INFORMATION);
  e = dacl ? SetNamedSecurityInfoA((LPSTR)work, SE_FILE_OBJECT, what, NULL, NULL, dacl, NULL)
           : ERROR_SUCCESS;
  LocalFree(sd);
  if (e != ERROR_SUCCESS) {
    SetLastError(e);
    return FALSE;
  }
  return TRUE;
}

/* The closed work file takes the target's name, with what belongs to the target */
static BOOL SwitchIn(LPCSTR work, LPCSTR target)
{
  BOOL ok = TRUE;
  DWORD attr = GetFileAttributesA(target);
  if (attr != INVALID_FILE_ATTRIBUTES) {
    if (attr & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) {
      SetLastError(ERROR_ACCESS_DENIED);
      ok = FALSE;
    } else {
      ok = CopySecurity(target, work) &&
           SetFileAttributesA(work, (attr & RPL_KEPT_ATTRIBUTES) ? (attr & RPL_KEPT_ATTRIBUTES)
                                                                : FILE_ATTRIBUTE_NORMAL);
    }
  }
  if (ok)
    ok = MoveFileExA(work, target, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  if (!ok) {
    DWORD e = GetLastError();
    SetFileAttributesA(work, FILE_ATTRIBUTE_NORMAL);
    DeleteFileA(work);
    SetLastError(e);
  }
  return ok;
}

BOOL RPL_SwitchIn(LPCSTR work, LPCSTR target)
{
  /* another writer closed the file: its bytes go to the disk before it takes the name */
  HANDLE h = CreateFileA(work, GENERIC_WRITE, 0, NULL, OPEN_EXISTING, 0, NULL);
  BOOL ok = h != INVALID_HANDLE_VALUE && FlushFileBuffers(h);
  DWORD e = GetLastError();
  if (h != INVALID_HANDLE_VALUE)
    CloseHandle(h);
  if (!ok) {
    DeleteFileA(work);
    SetLastError(e);
    return FALSE;
  }
  return SwitchIn(work, target);
}

HANDLE RPL_Create(RPLFILE *f, LPCSTR target, DWORD access)
{
  f->handle = INVALID_HANDLE_VALUE;
  f->work[0] = 0;
  f->target[0] = 0;
  if (!target || strlen(target) >= sizeof(f->target)) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return INVALID_HANDLE_VALUE;
  }
  if (RPL_TargetRefused(target))
    return INVALID_HANDLE_VALUE;
  strcpy(f->target, target);
  f->handle = CreateWork(target, FALSE, access, f->work);
  return f->handle;
}

BOOL RPL_Commit(RPLFILE *f)
{
  if (f->handle == INVALID_HANDLE_VALUE || !f->work[0]) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  /* on the disk before it takes the name: a machine that stops a moment later finds the old
     file or the whole new one */
  BOOL ok = FlushFileBuffers(f->handle);
  DWORD e = GetLastError();
  if (!CloseHandle(f->handle) && ok) {
    ok = FALSE;
    e = GetLastError();
  }
  f->handle = INVALID_HANDLE_VALUE;
  if (!ok) {
    DeleteFileA(f->work);
    f->work[0] = 0;
    SetLastError(e);
    return FALSE;
  }
  ok = SwitchIn(f->work, f->target);
  f->work[0] = 0;
  return ok;
}

void RPL_Discard(RPLFILE *f)
{
  DWORD e = GetLastError();
  if (f->handle != INVALID_HANDLE_VALUE)
    CloseHandle(f->handle);
  f->handle = INVALID_HANDLE_VALUE;
  if (f->work[0])
    DeleteFileA(f->work);
  f->work[0] = 0;
  SetLastError(e);
}

BOOL RPL_CreateWorkFile(LPCSTR target, LPSTR work)
{
  if (RPL_TargetRefused(target))
    return FALSE;
  HANDLE h = CreateWork(target, TRUE, GENERIC_WRITE, work);
  if (h == INVALID_HANDLE_VALUE)
    return FALSE;
  CloseHandle(h);
  return TRUE;
}
