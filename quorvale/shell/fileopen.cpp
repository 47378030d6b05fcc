/* Opening files into image windows: File > New and Open, named files, the recent-files list
   and its popup, the second-start handoff, and two small file services. */
#include <string.h>
#include <stdio.h>
#include <stdlib.h>
#include "files.h"
#include "qvglobals.h"
#include "imagewnd.h"
#include "imagerec.h"
#include "fmt.h"
#include "jpgplug.h"
#include "msg.h"
#include "settings.h"
#include "host.h"

#define SELECTION_SIZE 0x20800

static char s_name[MAX_PATH];                /* the file being opened */
// Holds either one full path or, for several files, the folder followed by the bare names, each
// ended by a NUL.
static char s_selection[SELECTION_SIZE];    /* what the Open dialog filled */
static char s_folder[MAX_PATH];              /* folder of a multiple selection */
// Set by OpenNamed or FIL_OpenDialog and counted down by the loop in OpenNamed.
static int  s_pending;                       /* files still to open in this call */
// Created on first use by FIL_BuildRecentMenu and attached to the frame's menu bar by
// FIL_CreateRecentMenu.
static HMENU s_recentMenu;
static FILDIALOGPROC s_dialogSeam;

void FIL_SetDialogSeam(FILDIALOGPROC proc) { s_dialogSeam = proc; }

// While a seam is set it stands in for both system dialogs; setting it to NULL brings them back.
BOOL FIL_RunDialog(OPENFILENAMEA *ofn, int save)
{
  if (s_dialogSeam)
    return s_dialogSeam(ofn, save);
  return save ? GetSaveFileNameA(ofn) : GetOpenFileNameA(ofn);
}

void FIL_InitDialogStyle(void)
{
  OSVERSIONINFOA vi;
  memset(&vi, 0, sizeof(vi));
  // GetVersionExA fails unless the size is filled in first, and a failure sets the flag to 0.
  vi.dwOSVersionInfoSize = sizeof(vi);
  bWin95Family = (GetVersionExA(&vi) && vi.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS) ? 1 : 0;
}

void FIL_Close(HWND window)
{
  if (window)
    SendMessageA(window, WM_CLOSE, 0, 0);
}

FILE *FIL_FOpen(const char *path, const char *mode)
{
  /* a path longer than the system's paths is not opened */
  if (!path || strlen(path) >= MAX_PATH)
    return NULL;
  return fopen(path, mode);
}

int FIL_GetFileSize(const char *path)
{
  // Sharing for reading and writing lets the size be read while another program has the file open
  // for writing.
  HANDLE h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
  if (h == INVALID_HANDLE_VALUE)
    return -1;
  LARGE_INTEGER size;
  BOOL ok = GetFileSizeEx(h, &size);
  CloseHandle(h);
  if (!ok)
    return -1;
  // The result is an int, so larger files are held at its maximum: a 3 GB file reports 2147483647.
  // A failure gives -1, which no real size can.
  return size.QuadPart > 0x7FFFFFFF ? 0x7FFFFFFF : (int)size.QuadPart;
}

/* ---- settings values of the list ---- */

static HKEY OpenCore(void)
{
  // The caller must close a key it gets from here with ZRK_REG_CloseSettings.
  return ZRK_REG_OpenSettings(QV_PRODUCT_NAME, QV_VERSION_TEXT, "Core");
}

// The buffer needs room for MAX_PATH characters. It is written only on success, so a default put
// there beforehand survives a missing value; FIL_OpenDialog relies on this for its start folder.
static BOOL ReadValue(const char *valueName, char *buffer)
{
  char name[64], text[MAX_PATH];
  lstrcpynA(name, valueName, sizeof(name));
  text[0] = 0;
  HKEY key = OpenCore();
  if (!key)
    return FALSE;
  BOOL ok = ZRK_REG_GetValueString(key, name, text);
  ZRK_REG_CloseSettings(key);
  if (ok)
    lstrcpynA(buffer, text, MAX_PATH);
  return ok;
}

static void WriteValue(const char *valueName, const char *text)
{
  char name[64];
  lstrcpynA(name, valueName, sizeof(name));
  HKEY key = OpenCore();
  if (!key)
    return;
  ZRK_REG_SetValueString(key, name, text, (DWORD)strlen(text));
  ZRK_REG_CloseSettings(key);
}

BOOL FIL_ReadRecent(char *buffer, int slot)
{
  char name[32];
  snprintf(name, sizeof(name), "%s%d", "FIL_FILENAME", slot);
  return ReadValue(name, buffer);
}

void FIL_WriteRecent(const char *text, int slot)
{
  char name[32];
  snprintf(name, sizeof(name), "%s%d", "FIL_FILENAME", slot);
  // NULL is stored as an empty text, which the menu and the recent commands treat as a free slot.
  WriteValue(name, text ? text : "");
}

BOOL FIL_ReadDirectory(char *buffer) { return ReadValue("FILEDIRECTORY", buffer); }
void FIL_WriteDirectory(const char *folder) { WriteValue("FILEDIRECTORY", folder); }

// Returns the slot from 1 to 5, or 0 when the path is not listed. The match is exact, letter case
// included.
int FIL_FindRecent(const char *path)
{
  if (!path || !*path)
    return 0;
  for (int slot = 1; slot <= 5; slot++) {
    char text[MAX_PATH];
    if (FIL_ReadRecent(text, slot) && strcmp(text, path) == 0)
      return slot;
  }
  return 0;
}

void FIL_AddRecent(const char *path)
{
  if (!path || !*path)
    return;
  // Runs from the last slot down, so each text is moved before its slot is overwritten; upwards,
  // slot 1 would end up in every slot. The old slot 5 drops out. Duplicates are not looked for
  // here, so OpenNamed asks FIL_FindRecent first.
  for (int slot = 4; slot >= 1; slot--) {
    char text[MAX_PATH];
    if (!FIL_ReadRecent(text, slot))
      text[0] = 0;
    FIL_WriteRecent(text, slot + 1);
  }
  FIL_WriteRecent(path, 1);
}

HMENU FIL_GetRecentMenu(void) { return s_recentMenu; }

void FIL_BuildRecentMenu(void)
{
  if (!s_recentMenu)
    s_recentMenu = CreatePopupMenu();
  if (!s_recentMenu)
    return;
  int n = GetMenuItemCount(s_recentMenu);
  if (n < 0)
    n = 0;
  // One more than the items already there, to compare with slots that count from 1. An empty menu
  // gives 1, so every filled slot is inserted; with three items it is 4, so slots 1 to 3 are
  // rewritten in place and slot 4 is inserted.
  n += 1;
  int p = 0;
  for (int slot = 1; slot <= 5; slot++) {
    char text[MAX_PATH];
    if (!FIL_ReadRecent(text, slot) || !text[0])
      continue;
    const char *file = strrchr(text, '\\');
    file = file ? file + 1 : text;
    char item[MAX_PATH + 8];
    // The visible number follows the menu position, and the ampersand makes that digit the item's
    // access key.
    snprintf(item, sizeof(item), "&%d. %s", p + 1, file);
    // The id follows the slot, not the position, so that FIL_RecentCommand can read the right path
    // back even when an empty slot was passed over.
    UINT id = FIL_CMD_RECENT1 + slot - 1;
    if (slot < n)
      ModifyMenuA(s_recentMenu, p, MF_BYPOSITION | MF_STRING | MF_ENABLED, id, item);
    else
      InsertMenuA(s_recentMenu, p, MF_BYPOSITION | MF_STRING | MF_ENABLED, id, item);
    p++;
  }
  if (p == 0)
    InsertMenuA(s_recentMenu, 0, MF_BYPOSITION | MF_STRING | MF_DISABLED | MF_GRAYED, 0, "None");
}

int FIL_CreateRecentMenu(void)
{
  FIL_BuildRecentMenu();
  HMENU bar = hwndFrame ? GetMenu(hwndFrame) : NULL;
  if (bar && s_recentMenu) {
    char text[64];
    // The item's present text is kept, since ModifyMenu replaces the whole item when it becomes a
    // popup.
    if (GetMenuStringA(bar, FIL_CMD_LASTFILES, text, sizeof(text), MF_BYCOMMAND) <= 0)
      lstrcpynA(text, "Last Files...", sizeof(text));
    ModifyMenuA(bar, FIL_CMD_LASTFILES, MF_BYCOMMAND | MF_POPUP | MF_STRING | MF_ENABLED,
                (UINT_PTR)s_recentMenu, text);
  }
  return 1;
}

void FIL_DestroyRecentMenu(void)
{
  if (s_recentMenu)
    DestroyMenu(s_recentMenu);
  // Cleared so that the next FIL_BuildRecentMenu creates a new menu instead of using a destroyed
  // handle.
  s_recentMenu = NULL;
}

// Returns 0 for a command that is not of this list, 1 for the list item itself, and 2 for an
// entry, whether or not a file was opened.
int FIL_RecentCommand(HWND frame, WPARAM, UINT id)
{
  if (id == FIL_CMD_LASTFILES)
    return 1;
  if (id < FIL_CMD_RECENT1 || id > FIL_CMD_LASTFILES + 10)
    return 0;
  char path[MAX_PATH];
  if (FIL_ReadRecent(path, (int)id - FIL_CMD_LASTFILES) && path[0])
    FIL_OpenImage(frame, path, 0);
  return 2;
}

/* ---- the Open dialog ---- */

static void ReportLongPath(const char *path)
{
  MSG_Report(MSG_KIND_ERROR, IDS_FIL_PATHTOOLONG, path ? path : "");
}

// The name needs room for MAX_PATH characters, and the type gives the starting filter and receives
// the chosen one. On TRUE the name is the first file to open, and s_pending and s_folder tell
// OpenNamed about the others.
BOOL FIL_OpenDialog(char *name, int *type)
{
  char start[MAX_PATH] = ".";
  FIL_ReadDirectory(start);
  name[0] = name[1] = 0;
  // The dialog takes the buffer's text as its initial file name, so it must start empty; clearing
  // it all also removes names left from an earlier selection.
  memset(s_selection, 0, sizeof(s_selection));
  s_folder[0] = 0;

  DWORD filterSize = FMT_FilterBufferSize();
  int idCount = FMT_GetLastIndex() + 1;
  // At least two bytes, because an empty filter list still needs its double NUL.
  char *filter = (char *)calloc(filterSize ? filterSize : 2, 1);
  DWORD *ids = (DWORD *)calloc(idCount > 0 ? idCount : 1, sizeof(DWORD));
  if (!filter || !ids) {
    free(filter);
    free(ids);
    return FALSE;
  }
  WORD entries = FMT_BuildOpenFilter(filter, filterSize, ids);
  /* a type without an Open entry starts the dialog on the first one */
  DWORD initial = FIL_FilterEntryOf(ids, entries, FMT_GetTypeId(*type));
  char ext[8] = "";
  FMT_GetExtension(*type, ext);
  char fileTitle[256] = "";

  OPENFILENAMEA ofn;
  memset(&ofn, 0, sizeof(ofn));
  ofn.lStructSize = sizeof(ofn);
  ofn.hwndOwner = hwndFrame;
  ofn.lpstrFilter = filter;
  ofn.nFilterIndex = initial;
  ofn.lpstrFile = s_selection;
  ofn.nMaxFile = sizeof(s_selection);
  ofn.lpstrFileTitle = fileTitle;
  ofn.nMaxFileTitle = sizeof(fileTitle);
  ofn.lpstrInitialDir = start;
  ofn.lpstrDefExt = ext[0] ? ext : NULL;
  ofn.Flags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
  // Multiple selection is offered only in this case; the Explorer style makes the dialog separate
  // the names with NULs.
  if (bWin95Family)
    ofn.Flags |= OFN_EXPLORER | OFN_ALLOWMULTISELECT;
  BOOL ok = FIL_RunDialog(&ofn, 0);
  // The filter index counts from 1, so entry 3 is ids[2]. The type is left alone when the index is
  // out of range or its id is unknown.
  if (ok && ofn.nFilterIndex >= 1 && ofn.nFilterIndex <= entries) {
    int chosen = FMT_IndexFromTypeId(ids[ofn.nFilterIndex - 1]);
    if (chosen >= 0)
      *type = chosen;
  }
  free(filter);
  free(ids);
  if (!ok)
    return FALSE;

  s_selection[sizeof(s_selection) - 1] = 0;
  // A count of 0 means the buffer holds one full path.
  int count = FIL_SelectionCount(s_selection, sizeof(s_selection));
  if (count == 0) {
    if (strlen(s_selection) >= MAX_PATH) {
      ReportLongPath(s_selection);
      return FALSE;
    }
    lstrcpynA(name, s_selection, MAX_PATH);
    s_pending = 1;
  } else {
    // With the folder C:\pics followed by a.bmp and b.bmp, the count is 2, the name becomes
    // C:\pics\a.bmp, and the folder is kept for joining b.bmp later.
    const char *first = FIL_NextSelectionName(s_selection, sizeof(s_selection), s_selection);
    if (strlen(s_selection) >= sizeof(s_folder) ||
        !FIL_JoinPath(name, MAX_PATH, s_selection, first)) {
      ReportLongPath(first);
      return FALSE;
    }
    lstrcpynA(s_folder, s_selection, sizeof(s_folder));
    s_pending += count;
  }
  char cwd[MAX_PATH];
  // The system dialog moves the current directory to the folder of the choice, so saving it makes
  // the next dialog start there.
  DWORD n = GetCurrentDirectoryA(sizeof(cwd), cwd);
  if (n > 0 && n < sizeof(cwd))
    FIL_WriteDirectory(cwd);
  return TRUE;
}

/* ---- opening ---- */

static void FillFileFacts(HWND w)
{
  IMW_SetFlag(w, IMF_UNTITLED, 0);
  HST_NotifyLoad(w, s_name);
  // The inner cast keeps the sign, so a size of -1 is still -1 at pointer width.
  if (FIL_SetPath(w, s_name))
    IMW_SetField(w, IMW_FILESIZE, (DWORD_PTR)(LONG_PTR)FIL_GetFileSize(s_name));
  int load = FMT_GetLoadType();
  // With automatic detection the load type says nothing about the file, so the type found while
  // loading is recorded instead.
  IMW_SetType(w, (load == FMT_TypeIndexAuto) ? FMT_DetectedType : load);
  /* comment texts come from the format plug-in, which reads the JPG, KVX and KQP files */
  IMW_SetField(w, IMW_COMMENTS, 0);
  int type = IMW_GetType(w);
  if (type == FMT_TypeIndexJPG || type == FMT_TypeIndexKVX || type == FMT_TypeIndexKQP) {
    /* the plug-in's text lives in a buffer of 260 characters */
    const char *text = JPP_LastComments();
    size_t n = strnlen(text, 260);
    // The extra byte is zeroed by the allocation and ends the text, since strnlen may stop at 260
    // without a NUL.
    HGLOBAL copy = n ? GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, n + 1) : NULL;
    char *p = copy ? (char *)GlobalLock(copy) : NULL;
    if (p) {
      memcpy(p, text, n);
      GlobalUnlock(copy);
      IMW_SetField(w, IMW_COMMENTS, (DWORD_PTR)copy);
    } else if (copy) {
      GlobalFree(copy);
    }
  }
  if (SET_Get(SET_want_thumbnail)) {
    // SendMessage returns only after the command has run, so clearing the flag afterwards also
    // undoes a change mark it may have set.
    SendMessageA(hwndFrame, WM_COMMAND, 4122, (LPARAM)w);
    IMW_SetFlag(w, IMF_MODIFIED, 0);
  }
}

/* Opens the name (type < 0: the type its extension gives) or, for no name, the files chosen
   in the Open dialog. */
static HWND OpenNamed(HWND frame, const char *name, int type)
{
  // Must be reset before the dialog, which adds the number of chosen files to it.
  s_pending = 0;
  int fromDialog = 0;
  if (!name) {
    type = FMT_GetLoadType();
    if (!FIL_OpenDialog(s_name, &type))
      return NULL;
    fromDialog = 1;
    // FMT_LoadFile is given no type, so it has to be set before the loop; FillFileFacts reads it
    // back as well.
    FMT_SetLoadType(type);
  } else {
    if (strlen(name) >= sizeof(s_name)) {
      ReportLongPath(name);
      return NULL;
    }
    lstrcpynA(s_name, name, sizeof(s_name));
    if (type < 0)
      type = FMT_TypeFromFileName(s_name);
    if (type < 0) {
      /* e.g. a recent file of a plug-in type that is gone: never read with type -1 */
      MSG_Report(MSG_KIND_ERROR, IDS_FIL_TYPEGONE, s_name);
      return NULL;
    }
    s_pending = 1;
    FMT_SetLoadType(type);
  }
  // Points at the first name, which FIL_OpenDialog has already joined into s_name, so the loop
  // steps on before using it. Files opened by name never use it.
  const char *next = FIL_NextSelectionName(s_selection, sizeof(s_selection), s_selection);
  HWND last = NULL;
  // Inside the loop the counter holds the files still to come: with two files it is 1 in the first
  // pass, where the second path is prepared, and 0 in the second. A failure ends the whole run
  // with NULL, though windows already opened stay open.
  while (s_pending-- > 0) {
    HDIB dib = NULL;
    if (!FMT_LoadFile(s_name, &dib))
      return NULL;
    HWND w = IMW_CreateWindow(s_name, dib);
    if (!w) {
      // The window was not made, so the image is still ours to free.
      if (dib)
        GlobalFree(dib);
      MSG_Report(MSG_KIND_ERROR, IDS_NO_NEW_WINDOW);
      return NULL;
    }
    // Only files chosen in the dialog enter the list, and one already listed keeps its slot.
    if (fromDialog && !FIL_FindRecent(s_name)) {
      FIL_AddRecent(s_name);
      FIL_BuildRecentMenu();
    }
    FillFileFacts(w);
    last = w;
    if (s_pending > 0 && fromDialog) {
      next = next ? FIL_NextSelectionName(s_selection, sizeof(s_selection), next) : NULL;
      if (!next)
        break;
      if (!FIL_JoinPath(s_name, sizeof(s_name), s_folder, next)) {
        ReportLongPath(next);
        return NULL;
      }
    }
  }
  return last;
}

// With newWindow set, the name is ignored and no file is read; otherwise a NULL name brings up the
// Open dialog.
HWND FIL_OpenImage(HWND frame, const char *name, int newWindow)
{
  if (newWindow) {
    s_pending = 0;
    return IMW_NewWindow(frame);
  }
  return OpenNamed(frame, name, -1);
}

HWND FIL_OpenImageByType(HWND frame, const char *name, int type)
{
  // These cases must stop here: OpenNamed would take a NULL name as a request for the dialog and a
  // negative type as one to be found from the extension.
  if (!name || type < 0 || type > FMT_GetLastIndex())
    return NULL;
  return OpenNamed(frame, name, type);
}

