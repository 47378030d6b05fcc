/* Helpers that the library and the main program both carry: one copy, linked into each.
   Each module that links this keeps its own wait-cursor memory, read-error flag, find state
   and callback. */
#ifndef ZRKCOMMON_H
#define ZRKCOMMON_H
#include <windows.h>

/* The helpers below keep C names. No name here is one that the library exports: a module
   that links both this copy and the library's import library would otherwise get the one
   its link order happens to pick. The helpers the library also exports carry the prefix
   ZRKC_; its exports of those jobs (ZRK_UTI_StartWait, ...) are thin entries over them. */
#ifdef __cplusplus
extern "C" {
#endif

/* ---- wait cursor, one level: a second StartWait remembers the wait cursor itself ---- */
void    ZRK_UTI_InitWait(void);
HCURSOR ZRKC_UTI_StartWait(void);
void    ZRKC_UTI_EndWait(void);

/* ---- paths and files ---- */
/* Deletes the file named by the whole path; errors are ignored. */
void  ZRKC_UTI_DeleteFile(LPCSTR path);
/* The character after the last backslash, or the path itself. */
LPSTR ZRKC_UTI_SkipPath(LPCSTR path);
/* 1 when the name's extension (from its last dot, upper-cased) equals `ext` (".BMP"). */
BOOL  ZRK_UTI_HasExtension(LPCSTR name, LPCSTR ext);
BOOL  ZRK_MD_SetCurrentDir(LPCSTR path);
/* One search at a time; `name` receives the file name (MAX_PATH bytes). The search is
   closed when FindNext finds no more, or by the next FindFirst. */
BOOL  ZRK_MD_FindFirst(LPCSTR pattern, LPSTR name);
BOOL  ZRK_MD_FindNext(LPSTR name);
/* First occurrence of pattern in text, without regard to letter case, or NULL. */
LPSTR ZRK_MD_FindString(LPCSTR text, LPCSTR pattern);

/* ---- little-endian binary files on Windows file handles ----
   Reads that come up short give 0 and set the read-error flag, which stays set until
   ZRK_MD_SetReadError(0). Writes return 1 when every byte was written. Strings are a 32-bit
   length followed by the characters, no terminator. */
BOOL  ZRK_MD_GetReadError(void);
void  ZRK_MD_SetReadError(BOOL flag);
BYTE  ZRK_MD_ReadByte(HANDLE file);
WORD  ZRK_MD_ReadWord(HANDLE file);
DWORD ZRK_MD_ReadDWord(HANDLE file);
LONG  ZRK_MD_ReadLong(HANDLE file);
float ZRK_MD_ReadFloat(HANDLE file);
/* 1 when count bytes were read, or the buffer is NULL (nothing is read). */
BOOL  ZRK_MD_ReadBlock(HANDLE file, void *buffer, DWORD count);
BOOL  ZRK_MD_WriteByte(HANDLE file, BYTE value);
BOOL  ZRK_MD_WriteWord(HANDLE file, WORD value);
BOOL  ZRK_MD_WriteDWord(HANDLE file, DWORD value);
BOOL  ZRK_MD_WriteFloat(HANDLE file, float value);
/* NULL writes the length 0. */
BOOL  ZRK_MD_WriteString(HANDLE file, LPCSTR text);
DWORD ZRK_MD_GetFileSize(HANDLE file);

/* ---- windows and dialogs ---- */
/* Dialog units to pixels with the base units (low word x, high word y): x times baseX / 4,
   y times baseY / 8, each cut to 16 bits unsigned. */
void  ZRK_UTI_MapDlgUnits(RECT *rect, DWORD baseUnits);
/* Maps the rectangle in place with the system's dialog base units, then draws the text. */
int   ZRKC_UTI_DrawDlgText(HDC hdc, LPCSTR text, RECT *rect, UINT format);
/* TRUE when a left or right button press whose key state shares a bit with `keyMask` (any
   when 0) is next among the mouse messages of the window (any window when NULL). Other mouse
   messages taken off the queue are dispatched when `dispatch` is set, else dropped. */
BOOL  ZRK_UTI_PeekMouseClick(HWND hwnd, WORD keyMask, BOOL dispatch);
/* The window's rectangle in its parent's client coordinates. */
void  ZRK_UTI_GetChildRect(HWND hwnd, RECT *rect);
/* The control's text as a number; a value of exactly 0 sets its text to "0.00". */
double ZRK_UTI_GetDlgItemDouble(HWND dialog, int id);
void  ZRK_UTI_EnableDlgItem(HWND dialog, int id, BOOL enable);

typedef void (*ZRKCALLBACKPROC)(WPARAM, LPARAM);
void  ZRK_UTI_SetCallback(ZRKCALLBACKPROC proc);
void  ZRK_UTI_Callback(WPARAM a, LPARAM b);

#ifdef __cplusplus
}
#endif

#endif
