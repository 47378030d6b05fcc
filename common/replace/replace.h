/* Writing a file so that it is, at every moment, either its old bytes or its complete new
   bytes: the new contents go to a file of their own beside the target (the same folder, so the
   same volume), which is flushed, given the target's attributes and access list, and then
   takes the target's name in one step. Whatever fails on the way (a full disk, a write cut
   short, a program killed) leaves the target as it was; only a work file, named so that it
   shows what it is, can be left behind by a program that dies.
   A target with other names (hard links): the name written gets the new contents, the other
   names keep the old file, as the system's own replace does. A read-only target, a folder of
   that name, or a file another program holds without sharing are refused before a byte is
   written, as a file created over them would be. */
#ifndef QV_REPLACE_H
#define QV_REPLACE_H
#include <windows.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct RPLFILE {
  HANDLE handle;              /* the new file; INVALID_HANDLE_VALUE when there is none */
  char target[MAX_PATH];
  char work[MAX_PATH];
} RPLFILE;

/* Creates the new file that will take `target`'s place, open with `access` (GENERIC_WRITE,
   or GENERIC_READ | GENERIC_WRITE for a writer that reads back what it wrote). The handle, or
   INVALID_HANDLE_VALUE with the reason in GetLastError (ERROR_ACCESS_DENIED for a target that
   may not be written, ERROR_FILENAME_EXCED_RANGE for a path that does not fit). */
HANDLE RPL_Create(RPLFILE *f, LPCSTR target, DWORD access);
/* The new file is complete: flushes it, closes it and switches it in under the target's
   name. FALSE, with the new file removed, the target as it was and the reason in
   GetLastError, when any step fails. */
BOOL RPL_Commit(RPLFILE *f);
/* The new file is not wanted: closes and removes it; the target is untouched. */
void RPL_Discard(RPLFILE *f);

/* For a file that another writer makes by name (a plug-in's save): an empty work file beside
   `target` named with the target's extension (a writer may choose what it writes by it), into
   `work` (MAX_PATH). FALSE with the reason in GetLastError. */
BOOL RPL_CreateWorkFile(LPCSTR target, LPSTR work);
/* The finished, closed work file is flushed and takes `target`'s place as RPL_Commit does.
   The work file is removed when it cannot (FALSE, reason in GetLastError). */
BOOL RPL_SwitchIn(LPCSTR work, LPCSTR target);
/* TRUE when a file created over `target` would be refused: a read-only file, a folder, or a
   file open elsewhere without write sharing (the reason in GetLastError). */
BOOL RPL_TargetRefused(LPCSTR target);

/* The name of work file `number` beside `target`, keeping the target's extension when
   `keepExtension` is set (else ".tmp"); FALSE when it does not fit `size`. */
BOOL RPL_WorkFileName(LPCSTR target, unsigned number, BOOL keepExtension, LPSTR out, size_t size);

#ifdef __cplusplus
}
#endif

#endif
