/* Opening and saving image files: the Open and Save As dialogs, the recent-files list, the
   Save As option panel, the running copy's side of the second-start handoff and the Image
   Information dialog. */
#ifndef FILES_H
#define FILES_H

/* Strings */
#define IDS_FIL_NAMETOOLONG     8237
#define IDS_FIL_EXTTOOLONG      8238
#define IDS_FIL_COLORLOSS       19716
#define IDS_FIL_MEDIA_AVI       20999
#define IDS_FIL_MEDIA_WAV       20885
#define IDS_FIL_MEDIA_MID       20886
#define IDS_FIL_MEDIA_OPENIN    21000
#define IDS_FIL_MEDIA_OPENOUT   21001
#define IDS_FIL_MEDIA_WRITE     21002
#define IDS_FIL_OPT_MONO        21003
#define IDS_FIL_OPT_16COLOR     21004
#define IDS_FIL_OPT_256COLOR    21005
#define IDS_FIL_OPT_16BIT       21006
#define IDS_FIL_OPT_24BIT       21007
#define IDS_FIL_OPT_32BIT       21008
#define IDS_FIL_OPT_COLOR       21009
#define IDS_FIL_OPT_GRAY        21010
#define IDS_FIL_OPT_COMPRESSED  21011
#define IDS_FIL_FORMATS         21012
#define IDS_FIL_PANELWIDTH      21251
#define IDS_FIL_DEPTH_TEXT1     18948   /* 18948..18951: the first four depth texts */
#define IDS_FIL_PATHTOOLONG     21020   /* a path that does not fit a MAX_PATH buffer */
#define IDS_FIL_TYPEGONE        21021   /* a recent file whose type is no longer registered */
#define IDS_FIL_MEDIA_SAME      21022   /* a media copy onto its own source */
#define IDS_FIL_MEDIA_READ      21023
#define IDS_IMI_PROGRESSIVE     1068

/* Command ids of the recent-files popup */
#define FIL_CMD_LASTFILES  272
#define FIL_CMD_RECENT1    273

/* Dialogs */
#define IDD_FIL_SAVEPANEL  308
#define IDD_IMAGEINFO      102
#define IDC_IMI_FILETYPE   1003
#define IDC_IMI_DIMENSIONS 1004
#define IDC_IMI_BITS       1005
#define IDC_IMI_IMAGESIZE  1006
#define IDC_IMI_FILESIZE   1007
#define IDC_IMI_RATIO      1008
#define IDC_IMI_LUMINANCE  1009
#define IDC_IMI_CHROMA     1010
#define IDC_IMI_SUBSAMPLE  1011
#define IDC_IMI_PARAMGROUP 1012
#define IDC_IMI_COMMGROUP  1013
#define IDC_IMI_LUMLABEL   1014
#define IDC_IMI_CHRLABEL   1015
#define IDC_IMI_SUBLABEL   1016
#define IDC_IMI_COMMENTS   1000

/* Option word of the Save As dialog; the panel's button ids are 0xF000 + bit */
#define FIL_OPT_1BIT       0x0001
#define FIL_OPT_4BIT       0x0002
#define FIL_OPT_8BIT       0x0004
#define FIL_OPT_16BIT      0x0008
#define FIL_OPT_24BIT      0x0010
#define FIL_OPT_32BIT      0x0020
#define FIL_OPT_DEPTHS     0x003F
#define FIL_OPT_COLOR      0x0040
#define FIL_OPT_GRAY       0x0080
#define FIL_OPT_COMPRESSED 0x0100
#define FIL_OPT_ALL        0x01FF
#define FIL_OPT_BASEID     0xF000
#define FIL_SEPARATOR_ID   0xFFFF

#ifndef RC_INVOKED
#include <windows.h>
#include <stdio.h>
#include <stddef.h>
#include <commdlg.h>
#include "zrklib.h"

/* ---- opening ---- */
HWND  FIL_OpenImage(HWND frame, const char *name, int newWindow);
/* Opens the named file with the given type index, whatever its extension says */
HWND  FIL_OpenImageByType(HWND frame, const char *name, int type);
void  FIL_Close(HWND window);
BOOL  FIL_OpenDialog(char *name, int *type);
FILE *FIL_FOpen(const char *path, const char *mode);
int   FIL_GetFileSize(const char *path);
void  FIL_InitDialogStyle(void);

/* recent files */
int   FIL_CreateRecentMenu(void);
void  FIL_BuildRecentMenu(void);
void  FIL_DestroyRecentMenu(void);
HMENU FIL_GetRecentMenu(void);
int   FIL_RecentCommand(HWND frame, WPARAM wParam, UINT id);
BOOL  FIL_ReadRecent(char *buffer, int slot);       /* buffer: MAX_PATH bytes */
void  FIL_WriteRecent(const char *text, int slot);
int   FIL_FindRecent(const char *path);
void  FIL_AddRecent(const char *path);
BOOL  FIL_ReadDirectory(char *buffer);              /* buffer: MAX_PATH bytes */
void  FIL_WriteDirectory(const char *folder);

/* The window's path record (IMW_PATH) becomes a copy of `name`; the old one is freed. FALSE
   when no copy could be made (the window then has none). */
BOOL  FIL_SetPath(HWND window, const char *name);

/* ---- saving ---- */
BOOL  FIL_Save(HWND window);
BOOL  FIL_SaveAs(HWND window);
BOOL  FIL_SaveMediaCopy(HWND window, int kind);
BOOL  FIL_SaveDialog(char *name, int *type, WORD *options);   /* name: MAX_PATH bytes */
UINT_PTR CALLBACK FIL_GetSaveHook(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
void  FIL_UpdateSaveOptions(HWND dialog, int mode);

/* Test seam: replaces the system's Open and Save dialogs. The function gets the filled
   structure (lpstrFile, nFilterIndex, Flags as the program set them) and returns what the
   system function would; for Save As, lCustData points to the dialog's working option word
   (WORD), which the function may change. NULL restores the system dialogs. */
typedef BOOL (*FILDIALOGPROC)(OPENFILENAMEA *ofn, int save);
void  FIL_SetDialogSeam(FILDIALOGPROC proc);
BOOL  FIL_RunDialog(OPENFILENAMEA *ofn, int save);

/* ---- pure cores ---- */

/* Panel state: enabled and checked controls as option-word bits. `mode` 1 = type set or
   changed, 2 = a depth chosen, 3 = Color or Gray chosen, 4 = Compressed toggled. */
struct FIL_PANELSTATE {
  WORD enabled;
  WORD checked;
};
void  FIL_UpdateSaveState(const BYTE caps[6], int mode, FIL_PANELSTATE *state);
/* Depth slot (0..5) of the first depth bit in table order, -1 when there is none */
int   FIL_DepthSlotOf(WORD options);
int   FIL_DepthBitsOfSlot(int slot);                /* 1, 4, 8, 16, 24, 32; 0 otherwise */
WORD  FIL_OptionsFromWindow(int colour, int bits, int compressed);

/* The name Save As proposes: the title with the text after the first '.' of its file name
   replaced by the extension (or "." and the extension appended). 0 when it does not fit. */
int   FIL_ProposeSaveName(const char *title, const char *ext, char *out, size_t size);
/* 0 when the chosen name passes, else the message id: 8238 extension over 3 characters,
   8237 file name over 128 characters without its extension */
int   FIL_CheckSaveName(const char *name);
/* out = folder + backslash + name; 0 when the result does not fit */
int   FIL_JoinPath(char *out, size_t size, const char *folder, const char *name);

/* The depth and colour change before a save */
enum { FIL_CUT_NONE, FIL_CUT_INCREASE, FIL_CUT_FLAT, FIL_CUT_FLATDITHER, FIL_CUT_OPTIMIZED,
       FIL_CUT_OPTIMIZEDDITHER };
struct FIL_CONVERSION {
  int askColorLoss;   /* the colour-loss question is asked */
  int toGray;         /* CLR_Gray first */
  int setColor;       /* a grey window becomes a colour window */
  int cut;            /* FIL_CUT_* */
  int arg;            /* the cut's depth, or its colour count for the optimized cut */
};
void  FIL_PlanConversion(int windowColour, int windowBits, WORD options, int isIcoType,
                         int warnColorLoss, int colorCut, int dither, FIL_CONVERSION *plan);

/* The 1-based filter entry whose type id is `typeId`; the first entry when none has it */
DWORD FIL_FilterEntryOf(const DWORD *ids, WORD entries, DWORD typeId);
/* Multiple selection of the Open dialog: the number of file names after the folder (0 for a
   single full path) in a buffer of `size` bytes; names that run past the buffer are not
   counted. */
int   FIL_SelectionCount(const char *buffer, size_t size);
/* The string after `name` inside the buffer, or NULL at the end of the buffer */
const char *FIL_NextSelectionName(const char *buffer, size_t size, const char *name);


/* Image Information */
void  IMI_ImageInfoCommand(HWND window);
INT_PTR CALLBACK IMI_DialogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
void  IMI_FormatCaption(const char *base, const char *path, char *out, size_t size);
void  IMI_FormatRatio(int compressed, DWORD imageSize, int fileSize, char *out, size_t size);
DWORD IMI_ImageSize(LONG width, LONG height, int bits);
/* Cuts a comment into list lines; `add` returns 0 to stop. Returns the number added. */
typedef int (*IMIADDLINE)(void *ctx, const char *line);
int   IMI_SplitComments(const char *text, IMIADDLINE add, void *ctx);

#endif /* RC_INVOKED */
#endif
