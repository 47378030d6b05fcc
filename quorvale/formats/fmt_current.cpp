/* The current load and save types and the load and save roads built on them. */
#include "qvglobals.h"
#include "fmt.h"
#include "loadinfo.h"
#include "msg.h"
#include <stdio.h>

static int s_loadType = -1;
static int s_saveType = -1;

void FMT_SetLoadType(int index) { s_loadType = index; }
int  FMT_GetLoadType(void) { return s_loadType; }
void FMT_SetSaveType(HWND, int index) { s_saveType = index; }
int  FMT_GetSaveType(void) { return s_saveType; }

BOOL FMT_LoadCurrentType(LPCSTR file, HDIB *out)
{
  return FMT_LoadByType(file, out, s_loadType);
}

/* The road of every load the user sees (the menus, the command line, a batch). The name is
   used as the caller gave it: it is the name the file has in the system's character set. A
   reader that fails without a word (a file it cannot open, data it gives up on in silence, a
   plug-in that is missing) would leave the user with nothing happening: the program then
   says once that the file could not be read. */
BOOL FMT_LoadFile(char *file, HDIB *out)
{
  char shown[128];
  lstrcpynA(shown, file ? file : "", sizeof(shown));
  DIS_Open(hwndFrame, shown);
  unsigned told = MSG_ToldCount();
  BOOL ok = FMT_LoadCurrentType(file, out);
  DIS_Close();
  if (!ok && MSG_ToldCount() == told) {
    /* "All files" names the type it found, not its own "*" */
    int named = s_loadType;
    if (named == FMT_TypeIndexAuto && FMT_DetectedType >= 0)
      named = FMT_DetectedType;
    FMT_ReportError(IDS_FMT_E_UNKNOWNERROR, named);
  }
  return ok ? TRUE : FALSE;
}

/* The road of every save the user sees. A file of that name is only ever replaced whole
   (every writer writes beside it and switches in what it wrote), so a save that fails says
   in its message that the file is kept as it was. */
BOOL FMT_SaveFile(char *file, HDIB hdib, WORD colour, WORD compressed, WORD bits)
{
  MSG_NoteReplacing(file);
  BOOL ok = FMT_SaveByType(file, hdib, colour, compressed, bits, s_saveType) ? TRUE : FALSE;
  MSG_NoteReplacing(NULL);
  return ok;
}

void FMT_GetLoadPattern(char *out)
{
  char ext[8];
  FMT_GetExtension(s_loadType, ext);
  snprintf(out, 11, "*.%s", ext);
}
