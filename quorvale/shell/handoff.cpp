/* The second start's handoff, both sides: the sender writes the path into the named block and
   sends QVM_OpenFile; the running copy reads the block and opens the file. */
#include "qvglobals.h"
#include "handoff.h"
#include "frame.h"
#include "files.h"
#include "fmt.h"
#include "msg.h"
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

/* ---- the sender ---- */

void MAI_WriteHandoffBlock(BYTE *block, LONG typeId, const char *path)
{
  memset(block, 0, QV_HANDOFF_SIZE);
  char *pathInBlock = (char *)block + QV_HANDOFF_PATH;
  memcpy(block + QV_HANDOFF_TYPEID, &typeId, sizeof(typeId));
  memcpy(block + QV_HANDOFF_PTR, &pathInBlock, sizeof(pathInBlock));
  lstrcpynA(pathInBlock, path, QV_HANDOFF_SIZE - QV_HANDOFF_PATH);
}

void MAI_HandOver(HWND running, LPSTR cmdLine)
{
  LPSTR file;
  WORD flags;
  if (!MAI_ParseCommandLine(cmdLine, &file, &flags)) {
    MSG_Report(MSG_KIND_ERROR, IDS_ONE_COPY);
    return;
  }
  /* the running copy tests the name again, so a failed test still hands the name over */
  OFSTRUCT of;
  memset(&of, 0, sizeof(of));
  of.cBytes = sizeof(of);
  const char *path = OpenFile(file, &of, OF_EXIST) != HFILE_ERROR && of.szPathName[0]
                         ? of.szPathName : file;
  HANDLE section;
  BYTE *view = MapBlock(&section, FILE_MAP_WRITE);
  if (!view)
    return;
  MAI_WriteHandoffBlock(view, -1, path);
  FlushViewOfFile(view, QV_HANDOFF_SIZE);
  SendMessageA(running, QVM_OpenFile, 0, 0);
  UnmapBlock(section, view);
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

HWND FIL_OpenHandoff(void)
{
  HANDLE section;
  BYTE *view = MapBlock(&section, FILE_MAP_ALL_ACCESS);
  if (!view)
    return NULL;
  HWND result = NULL;
  char path[MAX_PATH];
  int typeId = -1;
  if (FIL_ReadHandoffBlock(view, &typeId, path, sizeof(path))) {
    DWORD attr = GetFileAttributesA(path);
    if (attr != INVALID_FILE_ATTRIBUTES && !(attr & FILE_ATTRIBUTE_DIRECTORY)) {
      int index = (typeId == -1) ? FMT_TypeFromFileName(path) : FMT_IndexFromTypeId((DWORD)typeId);
      /* the block's type stays: the name does not choose it again */
      if (index >= 0)
        result = FIL_OpenImageByType(hwndFrame, path, index);
    }
  }
  UnmapBlock(section, view);
  return result;
}
