/* The second start's handoff, both sides: the sender writes the path into the named block and
   sends QVM_OpenFile; the running copy reads the block and opens the file. */
#include "qvglobals.h"
#include "handoff.h"
#include "frame.h"
#include "files.h"
#include "fmt.h"
#include "msg.h"
#include <stdlib.h>
#include <string.h>

/* The named block, created or opened, mapped for `access`; NULL after the system box. */
static BYTE *MapBlock(HANDLE *section, DWORD access)
{
  *section = CreateFileMappingA(INVALID_HANDLE_VALUE, NULL, PAGE_READWRITE, 0, QV_HANDOFF_SIZE,
                                QV_HANDOFF_NAME);
  if (!*section) {
    MSG_DirectBox(NULL, "Cannot create file mapping", NULL, MB_OK);
    return NULL;
  }
  BYTE *view = (BYTE *)MapViewOfFile(*section, access, 0, 0, QV_HANDOFF_SIZE);
  if (!view) {
    CloseHandle(*section);
    *section = NULL;
    MSG_DirectBox(NULL, "Cannot map view of file", NULL, MB_OK);
  }
  return view;
}

static void UnmapBlock(HANDLE section, BYTE *view)
{
  UnmapViewOfFile(view);
  CloseHandle(section);
}

/* The path's first four bytes (the path lies at an 8-byte boundary of the view): the block
   holds a path while they are not zero. A sender puts them in last and may take them back; the
   running copy takes them out: each in one step, so that only one of the two has the path. */
static volatile LONG *PathWord(BYTE *block)
{
  return (volatile LONG *)(block + QV_HANDOFF_PATH);
}

/* ---- the sender ---- */

void MAI_WriteHandoffBlock(BYTE *block, LONG typeId, const char *path)
{
  memset(block, 0, QV_HANDOFF_SIZE);
  char *pathInBlock = (char *)block + QV_HANDOFF_PATH;
  memcpy(block + QV_HANDOFF_TYPEID, &typeId, sizeof(typeId));
  memcpy(block + QV_HANDOFF_PTR, &pathInBlock, sizeof(pathInBlock));
  lstrcpynA(pathInBlock, path, QV_HANDOFF_SIZE - QV_HANDOFF_PATH);
}

BOOL MAI_LockHandoff(HANDLE *lock)
{
  *lock = CreateMutexA(NULL, FALSE, QV_HANDOFF_LOCK);
  if (!*lock)
    return TRUE;
  switch (WaitForSingleObject(*lock, QV_HANDOFF_WAIT)) {
  case WAIT_OBJECT_0:
  case WAIT_ABANDONED:  /* a start that ended holding it: the lock is ours now */
    return TRUE;
  case WAIT_TIMEOUT:
    CloseHandle(*lock);
    *lock = NULL;
    return FALSE;
  default:
    CloseHandle(*lock);
    *lock = NULL;
    return TRUE;
  }
}

void MAI_UnlockHandoff(HANDLE lock)
{
  if (lock) {
    ReleaseMutex(lock);
    CloseHandle(lock);
  }
}

/* Writes the block in `view` for `path` (its type by the extension), the first four bytes of
   the path last, so that a block with them holds the whole path; gives those four bytes */
static LONG Publish(BYTE *view, const char *path)
{
  BYTE block[QV_HANDOFF_SIZE];
  MAI_WriteHandoffBlock(block, -1, path);
  /* the pointer is the sender's own to the path: the one in its view */
  char *pathInView = (char *)view + QV_HANDOFF_PATH;
  memcpy(block + QV_HANDOFF_PTR, &pathInView, sizeof(pathInView));
  LONG word;
  memcpy(&word, block + QV_HANDOFF_PATH, sizeof(word));
  InterlockedExchange(PathWord(view), 0);
  memcpy(view, block, QV_HANDOFF_PATH);
  memcpy(view + QV_HANDOFF_PATH + sizeof(word), block + QV_HANDOFF_PATH + sizeof(word),
         QV_HANDOFF_SIZE - QV_HANDOFF_PATH - sizeof(word));
  InterlockedExchange(PathWord(view), word);
  return word;
}

int MAI_HandOver(HWND running, LPCSTR cmdLine)
{
  /* the command line is upper-cased and cut in place as it is read: a copy of our own, the
     caller's may be read again */
  LPSTR line = cmdLine ? _strdup(cmdLine) : NULL;
  LPSTR file;
  WORD flags;
  if (!MAI_ParseCommandLine(line, &file, &flags)) {
    free(line);
    MSG_Report(MSG_KIND_ERROR, IDS_ONE_COPY);
    return MAI_HANDOFF_DONE;
  }
  /* the running copy tests the name again, so a failed test still hands the name over */
  OFSTRUCT of;
  memset(&of, 0, sizeof(of));
  of.cBytes = sizeof(of);
  const char *path = OpenFile(file, &of, OF_EXIST) != HFILE_ERROR && of.szPathName[0]
                         ? of.szPathName : file;
  /* the block is had before the lock: its boxes hold up no other start */
  HANDLE section;
  BYTE *view = MapBlock(&section, FILE_MAP_WRITE);
  if (!view) {
    free(line);
    return MAI_HANDOFF_DONE;
  }
  int outcome = MAI_HANDOFF_DONE;
  BOOL answered = FALSE;
  HANDLE lock;
  if (MAI_LockHandoff(&lock)) {
    /* the copy found may have ended while this start waited */
    if (IsWindow(running)) {
      LONG word = Publish(view, path);
      FlushViewOfFile(view, QV_HANDOFF_SIZE);
      DWORD_PTR result;
      answered = SendMessageTimeoutA(running, QVM_OpenFile, 0, 0, SMTO_NORMAL, QV_HANDOFF_SEND,
                                     &result) != 0;
      /* no answer in time: the path is taken back unless the running copy has taken it (a
         message that reaches it later then finds no path) */
      if (!answered && InterlockedCompareExchange(PathWord(view), 0, word) != word)
        answered = TRUE;
    }
    if (!answered && !IsWindow(running))
      outcome = MAI_HANDOFF_NO_COPY;
    MAI_UnlockHandoff(lock);
  }
  UnmapBlock(section, view);
  /* a running copy that did not take the file in time (or kept the starts before this one
     waiting past the lock's bound) is taken for hung: the user is told, and this start ends */
  if (!answered && outcome != MAI_HANDOFF_NO_COPY)
    MSG_Report(MSG_KIND_ERROR, IDS_NOT_ANSWERING, path);
  free(line);
  return outcome;
}

/* ---- the receiver ---- */

int FIL_ReadHandoffBlock(const BYTE *block, int *typeId, char *path, size_t size)
{
  /* any process may write the block: work on a copy with a NUL forced at its end */
  BYTE copy[QV_HANDOFF_SIZE];
  memcpy(copy, block, sizeof(copy));
  copy[QV_HANDOFF_SIZE - 1] = 0;
  LONG id;
  memcpy(&id, copy + QV_HANDOFF_TYPEID, sizeof(id));
  if (typeId)
    *typeId = (int)id;
  const char *src = (const char *)copy + QV_HANDOFF_PATH;
  size_t len = strlen(src);
  if (len == 0 || len >= size || len >= MAX_PATH)
    return 0;
  memcpy(path, src, len + 1);
  return 1;
}

int FIL_TakeHandoffBlock(BYTE *block, int *typeId, char *path, size_t size)
{
  LONG word = InterlockedCompareExchange(PathWord(block), 0, 0);
  if (!word)
    return 0;
  BYTE copy[QV_HANDOFF_SIZE];
  memcpy(copy, block, sizeof(copy));
  /* the path is ours only if it is still there: its sender may have taken it back */
  if (InterlockedCompareExchange(PathWord(block), 0, word) != word)
    return 0;
  memcpy(copy + QV_HANDOFF_PATH, &word, sizeof(word));
  return FIL_ReadHandoffBlock(copy, typeId, path, size);
}

int FIL_TakeHandoff(int *typeId, char *path, size_t size)
{
  HANDLE section;
  BYTE *view = MapBlock(&section, FILE_MAP_ALL_ACCESS);
  if (!view)
    return 0;
  int taken = FIL_TakeHandoffBlock(view, typeId, path, size);
  UnmapBlock(section, view);
  return taken;
}

HWND FIL_OpenHandedFile(int typeId, const char *path)
{
  DWORD attr = GetFileAttributesA(path);
  if (attr == INVALID_FILE_ATTRIBUTES || (attr & FILE_ATTRIBUTE_DIRECTORY))
    return NULL;
  int index = (typeId == -1) ? FMT_TypeFromFileName(path) : FMT_IndexFromTypeId((DWORD)typeId);
  /* the block's type stays: the name does not choose it again */
  return index >= 0 ? FIL_OpenImageByType(hwndFrame, path, index) : NULL;
}

HWND FIL_OpenHandoff(void)
{
  char path[MAX_PATH];
  int typeId = -1;
  if (!FIL_TakeHandoff(&typeId, path, sizeof(path)))
    return NULL;
  return FIL_OpenHandedFile(typeId, path);
}
