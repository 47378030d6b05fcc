/* Saving image windows: Save to the window's own file and type, Save As with the change of
   depth and colour the user chose, and the copy of a movie or sound window's file. */
#include <string.h>
#include <stdio.h>
#include "files.h"
#include "qvglobals.h"
#include "imagerec.h"
#include "fmt.h"
#include "msg.h"
#include "settings.h"
#include "colormenu.h"
#include "host.h"
#include "zrkcommon.h"
#include "replace.h"


/* The window's title (its file) into a MAX_PATH buffer; a title that does not fit is refused,
   never cut to another file's name. */
static BOOL ReadTitle(HWND window, char *title)
{
  // The length excludes the NUL, so 259 characters are the longest title that fits.
  int len = GetWindowTextLengthA(window);
  if (len >= MAX_PATH) {
    MSG_Report(MSG_KIND_ERROR, IDS_FIL_PATHTOOLONG, "");
    return FALSE;
  }
  // Leaves an empty string if the read below fails.
  title[0] = 0;
  GetWindowTextA(window, title, MAX_PATH);
  return TRUE;
}

/* Writes the window's image to `name` in type `type`. An export (EPS) leaves the window as it
   was: the window still names its own file, which did not get the changes. */
static BOOL WriteWindow(HWND window, const char *name, int type, int exportOnly)
{
  char file[MAX_PATH];
  lstrcpynA(file, name, sizeof(file));
  // FMT_SaveFile is not given a type, so the type has to be set beforehand.
  FMT_SetSaveType(window, type);
  // Bitmap, colour flag and depth are read from the window at this point, so a conversion that
  // Save As has just run is what gets written.
  HDIB dib = IMW_GetHDib(window);
  WORD colour = IMW_TestFlag(window, IMF_COLOR) ? 1 : 0;
  WORD compressed = (WORD)IMW_GetField(window, IMW_COMPRESSED);
  WORD bits = (WORD)IMW_GetField(window, IMW_BITCOUNT);
  // A failed write returns before any bookkeeping, so the undo data and the modified mark survive
  // it.
  if (!FMT_SaveFile(file, dib, colour, compressed, bits))
    return FALSE;
  if (exportOnly)
    return TRUE;
  IMW_SetField(window, IMW_FILESIZE, (DWORD_PTR)(LONG_PTR)FIL_GetFileSize(name));
  HST_NotifySave(window, name);
  IMW_DropUndo(window);
  IMW_SetFlag(window, IMF_MODIFIED, 0);
  return TRUE;
}

// Writes back under the window's title without any conversion or dialog. A window that has no type
// yet (-1) goes through Save As instead.
BOOL FIL_Save(HWND window)
{
  char title[MAX_PATH];
  if (!ReadTitle(window, title))
    return FALSE;
  int type = IMW_GetType(window);
  if (type == -1)
    return FIL_SaveAs(window);
  return WriteWindow(window, title, type, 0);
}

// The copy is complete before the old record is freed, so name may point into that record. If
// allocation or locking fails, the old record is freed all the same and the field becomes NULL.
// The window's field owns the new handle.
BOOL FIL_SetPath(HWND window, const char *name)
{
  size_t len = strlen(name) + 1;
  HGLOBAL path = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, len);
  char *p = path ? (char *)GlobalLock(path) : NULL;
  if (p) {
    memcpy(p, name, len);
    GlobalUnlock(path);
  } else if (path) {
    GlobalFree(path);
    path = NULL;
  }
  HGLOBAL old = (HGLOBAL)IMW_GetField(window, IMW_PATH);
  if (old)
    GlobalFree(old);
  IMW_SetField(window, IMW_PATH, (DWORD_PTR)path);
  return path != NULL;
}

static void Convert(HWND window, const FIL_CONVERSION *plan)
{
  // Grey has to come first, because FIL_PlanConversion chose the cut for the depth that remains
  // after it.
  if (plan->toGray)
    CLR_Gray(window);
  if (plan->setColor)
    IMW_SetFlag(window, IMF_COLOR, 1);
  switch (plan->cut) {
  // 255 is the value the Colors menu passes for its opaque 32-bit conversion.
  case FIL_CUT_INCREASE: CLR_IncreaseDepth(window, plan->arg, 255); break;
  case FIL_CUT_FLAT: CLR_FlatCut(window, plan->arg); break;
  case FIL_CUT_FLATDITHER: CLR_FlatCutDither(window, plan->arg); break;
  case FIL_CUT_OPTIMIZED: CLR_OptimizedCut(window, plan->arg); break;
  case FIL_CUT_OPTIMIZEDDITHER: CLR_OptimizedCutDither(window, plan->arg); break;
  default: break;
  }
}

// The window's type is changed before the dialog runs, so each later exit without a normal save
// must put previous back. Name, type and options come back from the dialog in place. Only a
// successful save that is not an export gives the window its new title, path record and type.
BOOL FIL_SaveAs(HWND window)
{
  if (IMW_TestFlag(window, IMF_MOVIE))
    return FIL_SaveMediaCopy(window, FTK_MOVIE);
  if (IMW_TestFlag(window, IMF_SOUND))
    return FIL_SaveMediaCopy(window, FTK_SOUND);
  if (IMW_TestFlag(window, IMF_MUSIC))
    return FIL_SaveMediaCopy(window, FTK_MUSIC);

  int previous = IMW_GetType(window);
  WORD options = 0;
  int proposed;
  if (previous == -1) {
    proposed = FMT_GetSaveType();
    // The unsigned comparison also rejects a negative index, and it runs first so that
    // FMT_HasSaver gets an index within range.
    if ((unsigned)proposed > (unsigned)FMT_GetLastIndex() || !FMT_HasSaver(proposed))
      proposed = FMT_TypeIndexDIB;
    IMW_SetType(window, proposed);
  } else if (FMT_HasSaver(previous)) {
    proposed = previous;
    FMT_SetSaveType(window, previous);
  } else {
    proposed = FMT_GetSaveType();
    IMW_SetType(window, proposed);
  }

  int colour = IMW_TestFlag(window, IMF_COLOR) ? 1 : 0;
  int bits = (int)IMW_GetField(window, IMW_BITCOUNT);
  // With IMW_NOSAVEOPTS at 1 the option word starts as 0. If the dialog leaves it so,
  // FIL_PlanConversion finds neither a depth nor a colour choice and plans no change.
  if (IMW_GetField(window, IMW_NOSAVEOPTS) != 1)
    options = FIL_OptionsFromWindow(colour, bits, (int)IMW_GetField(window, IMW_COMPRESSED));

  char title[MAX_PATH], name[MAX_PATH], ext[8] = "";
  FMT_GetExtension(proposed, ext);
  if (!ReadTitle(window, title)) {
    IMW_SetType(window, previous);
    return FALSE;
  }
  if (!FIL_ProposeSaveName(title, ext, name, sizeof(name))) {
    MSG_Report(MSG_KIND_ERROR, IDS_FIL_PATHTOOLONG, "");
    IMW_SetType(window, previous);
    return FALSE;
  }

  int type = FMT_GetSaveType();
  if (!FIL_SaveDialog(name, &type, &options)) {
    IMW_SetType(window, previous);
    return FALSE;
  }
  FMT_SetSaveType(window, type);
  int bad = FIL_CheckSaveName(name);
  if (bad) {
    MSG_Report(MSG_KIND_ERROR, (WORD)bad);
    IMW_SetType(window, previous);
    return FALSE;
  }

  // Repaints what the dialog covered before the conversion and the write begin.
  UpdateWindow(window);
  IMW_SetType(window, type);
  // WriteWindow reads this field back, so it must be set before the write.
  IMW_SetField(window, IMW_COMPRESSED, (options & FIL_OPT_COMPRESSED) ? 1 : 0);
  if (IMW_GetField(window, IMW_NOSAVEOPTS) == 1)
    IMW_SetField(window, IMW_NOSAVEOPTS, 0);

  FIL_CONVERSION plan;
  // colour and bits still describe the image as it was before the dialog, which is what the plan
  // must start from.
  FIL_PlanConversion(colour, bits, options, type == FMT_TypeIndexICO,
                     SET_Get(SET_save_warn_colorloss), SET_Get(SET_save_colorcut),
                     SET_Get(SET_save_dither), &plan);
  if (plan.askColorLoss && MSG_Query(MSG_KIND_WARNING, IDS_FIL_COLORLOSS) != IDYES) {
    IMW_SetType(window, previous);
    return FALSE;
  }
  Convert(window, &plan);

  /* EPS is written as an export: the window goes on naming its own file */
  int exportOnly = (type == FMT_TypeIndexEPS) || strstr(name, ".EPS") != NULL;
  // The wait cursor covers just the write, after the dialog and the question have been answered.
  ZRKC_UTI_StartWait();
  BOOL ok = WriteWindow(window, name, type, exportOnly);
  ZRKC_UTI_EndWait();
  if (ok && !exportOnly) {
    SetWindowTextA(window, name);
    HST_NotifyRename(window, name);
    IMW_SetField(window, IMW_FILESIZE, (DWORD_PTR)(LONG_PTR)FIL_GetFileSize(name));
    FIL_SetPath(window, name);
  }
  if (!ok || exportOnly)
    IMW_SetType(window, previous);
  return ok;
}

/* ---- movie and sound files ---- */

static BOOL SameFile(const char *a, const char *b)
{
  // Full paths are compared first, ignoring case. GetFullPathNameA returns 0 on failure and the
  // needed size when the buffer is too small, so either result skips the text comparison.
  char fa[MAX_PATH], fb[MAX_PATH];
  DWORD na = GetFullPathNameA(a, sizeof(fa), fa, NULL);
  DWORD nb = GetFullPathNameA(b, sizeof(fb), fb, NULL);
  if (na && na < sizeof(fa) && nb && nb < sizeof(fb) && lstrcmpiA(fa, fb) == 0)
    return TRUE;
  /* two names of one file (links, short names) */
  HANDLE ha = CreateFileA(a, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
                          OPEN_EXISTING, 0, NULL);
  // A name that cannot be opened, such as a copy that does not exist yet, counts as a different
  // file.
  if (ha == INVALID_HANDLE_VALUE)
    return FALSE;
  BOOL same = FALSE;
  HANDLE hb = CreateFileA(b, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
                          OPEN_EXISTING, 0, NULL);
  if (hb != INVALID_HANDLE_VALUE) {
    BY_HANDLE_FILE_INFORMATION ia, ib;
    // Volume serial number and file index together identify a file, and both handles stay open
    // while they are compared. An index of zero in both halves is not accepted as proof, since two
    // unrelated files could both report it.
    if (GetFileInformationByHandle(ha, &ia) && GetFileInformationByHandle(hb, &ib))
      same = ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber &&
             ia.nFileIndexHigh == ib.nFileIndexHigh && ia.nFileIndexLow == ib.nFileIndexLow &&
             (ia.nFileIndexHigh || ia.nFileIndexLow);
    CloseHandle(hb);
  }
  CloseHandle(ha);
  return same;
}

// Copies the file named by the window's title byte by byte; nothing is decoded or converted. On
// success the window takes the name of the copy.
BOOL FIL_SaveMediaCopy(HWND window, int kind)
{
  char source[MAX_PATH];
  if (!ReadTitle(window, source))
    return FALSE;
  const char *slash = strrchr(source, '\\');
  // "." stands for the current folder when the title holds no backslash.
  char folder[MAX_PATH] = ".";
  char name[MAX_PATH];
  if (slash) {
    size_t n = (size_t)(slash - source);
    memcpy(folder, source, n);
    folder[n] = 0;
    // "C:" alone would mean the current folder of drive C, so "C:\clip.avi" must give "C:\". A
    // file directly under "\" gets its backslash back the same way.
    if (n == 0 || folder[n - 1] == ':')
      lstrcpynA(folder + n, "\\", (int)(sizeof(folder) - n));
  }
  lstrcpynA(name, slash ? slash + 1 : source, sizeof(name));

  WORD descId = kind == FTK_MOVIE ? IDS_FIL_MEDIA_AVI
              : kind == FTK_SOUND ? IDS_FIL_MEDIA_WAV : IDS_FIL_MEDIA_MID;
  const char *ext = kind == FTK_MOVIE ? "AVI" : kind == FTK_SOUND ? "WAV" : "MID";
  char desc[128];
  if (LoadStringA(hInst, descId, desc, sizeof(desc)) <= 0)
    lstrcpynA(desc, ext, sizeof(desc));
  char filter[200];
  // A filter is a list of NUL-terminated pairs closed by an empty string, and each + 1 steps past
  // a NUL. With "AVI" as the description, len becomes 4, then 4 + 6 = 10, and filter[10] closes
  // the list.
  int len = snprintf(filter, sizeof(filter) - 8, "%s", desc) + 1;
  len += snprintf(filter + len, sizeof(filter) - len - 1, "*.%s", ext) + 1;
  filter[len] = 0;

  char fileTitle[256] = "";
  OPENFILENAMEA ofn;
  memset(&ofn, 0, sizeof(ofn));
  ofn.lStructSize = sizeof(ofn);
  ofn.hwndOwner = hwndFrame;
  ofn.lpstrFilter = filter;
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = name;
  ofn.nMaxFile = sizeof(name);
  ofn.lpstrFileTitle = fileTitle;
  ofn.nMaxFileTitle = sizeof(fileTitle);
  ofn.lpstrInitialDir = folder;
  ofn.lpstrDefExt = ext;
  ofn.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY;
  if (!FIL_RunDialog(&ofn, 1))
    return FALSE;
  name[sizeof(name) - 1] = 0;

  /* creating the copy over its own source would empty it */
  if (SameFile(source, name)) {
    MSG_Report(MSG_KIND_ERROR, IDS_FIL_MEDIA_SAME);
    return FALSE;
  }
  // Sharing for reading only keeps other programs from opening the source for writing during the
  // copy.
  HANDLE in = CreateFileA(source, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, NULL);
  if (in == INVALID_HANDLE_VALUE) {
    MSG_Report(MSG_KIND_ERROR, IDS_FIL_MEDIA_OPENIN);
    return FALSE;
  }
  /* the copy replaces a file of that name only once it is whole */
  MSG_NoteReplacing(name);
  RPLFILE copy;
  HANDLE out = RPL_Create(&copy, name, GENERIC_WRITE);
  if (out == INVALID_HANDLE_VALUE) {
    MSG_Report(MSG_KIND_ERROR, IDS_FIL_MEDIA_OPENOUT);
    MSG_NoteReplacing(NULL);
    CloseHandle(in);
    return FALSE;
  }
  ZRKC_UTI_StartWait();
  BYTE block[2048];
  WORD failure = 0;
  for (;;) {
    DWORD got = 0, put = 0;
    if (!ReadFile(in, block, sizeof(block), &got, NULL)) {
      failure = IDS_FIL_MEDIA_READ;
      break;
    }
    // A write that takes fewer bytes than asked counts as a failure, as on a full disk.
    if (got && (!WriteFile(out, block, got, &put, NULL) || put < got)) {
      failure = IDS_FIL_MEDIA_WRITE;
      break;
    }
    // A short block marks the end of the file: 5000 bytes are read as 2048, 2048 and 904. For 4096
    // bytes a third read returns 0 and writes nothing.
    if (got < sizeof(block))
      break;
  }
  CloseHandle(in);
  // The unfinished copy goes either to RPL_Discard or to RPL_Commit, and out is not closed here. A
  // failed commit is reported like a failed write.
  if (failure)
    RPL_Discard(&copy);
  else if (!RPL_Commit(&copy))
    failure = IDS_FIL_MEDIA_WRITE;
  ZRKC_UTI_EndWait();
  if (failure)
    MSG_Report(MSG_KIND_ERROR, failure);
  MSG_NoteReplacing(NULL);
  if (failure)
    return FALSE;
  SetWindowTextA(window, name);
  HST_NotifyRename(window, name);
  return TRUE;
}
