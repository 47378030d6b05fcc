/* File helpers of the plug-ins: path parts, opening, whole-file reads into movable memory,
   status-returning read, write and seek, the platform test, and small utilities. File handles
   are 0 (not INVALID_HANDLE_VALUE) when a file cannot be opened. */
#ifndef QVJ_JPGFILE_H
#define QVJ_JPGFILE_H
#include <windows.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Largest file the plug-ins read whole into memory. */
#define JPG_MAX_FILE_BYTES 0x40000000u

/* The part after the last backslash, else after the last colon, else the whole path, cut to
   size - 1 characters. */
void JPG_FileName(LPCSTR path, LPSTR out, int size);
/* The folder of the path with a trailing backslash; a path without a backslash gives the
   current folder. A size below 2 gives an empty text; a NULL path leaves out as it is. */
void JPG_FolderOf(LPCSTR path, LPSTR out, int size);
/* The file at exactly this path, read access, no sharing; 0 when it cannot be opened or the
   path does not fit MAX_PATH. */
HANDLE JPG_OpenRead(LPCSTR path);
/* A new file (failing when one exists) with read and write access, no sharing; 0 on
   failure. */
HANDLE JPG_CreateNew(LPCSTR path);
/* A zeroed, locked movable block of the file's size (and one spare byte) for the caller to
   read into: 0; -1 for
   no handle, no memory or a file too large (JPG_MAX_FILE_BYTES); -2 for an empty file. The
   caller unlocks and frees *block. */
int JPG_ReadWholeFile(HANDLE file, HGLOBAL *block, BYTE **data, DWORD *size);
/* Reads *count bytes (bytes read out): 0 when bytes were read; -1 for no handle; else the
   system's error code (ERROR_HANDLE_EOF when nothing could be read). */
int JPG_ReadFile(HANDLE file, void *buffer, DWORD *count);
BOOL JPG_CloseFile(HANDLE file);
/* Writes *count bytes (bytes written out): 0, or -20 when the write fails. */
int JPG_WriteBytes(HANDLE file, DWORD *count, const void *buffer);
/* Reads *count bytes (bytes read out): 0, or -19 when the read fails. */
int JPG_ReadBytes(HANDLE file, DWORD *count, void *buffer);
/* origin FILE_BEGIN, FILE_CURRENT or FILE_END: 0, or the system's error code. */
int JPG_Seek(HANDLE file, int origin, LONG distance);

/* The platform from the system version: 2 when the major version is 4, else 1 when the
   top bit of the version is clear (Windows NT), else 0 (Win32s). Always 0. */
typedef struct {
  WORD version;   /* the low word of the system version */
} JPG_VERSIONINFO;
int JPG_Platform(int *platform, JPG_VERSIONINFO *info);

/* A folder for work files: the folder part of the path (up to its last backslash or colon),
   or the Windows folder's "morvane" subfolder, created when missing; "" on failure. */
void JPG_WorkFolder(LPCSTR path, LPSTR out, int size);
/* A palette from a BMP file's colour table: a block {u32 count; RGBQUAD[count]}, or 0 with
   *status -19 (read failure), -39 (short), -43 (not a BMP or a bad count), -108 (memory).
   The handle is closed after a successful read. */
HGLOBAL JPG_ReadPaletteFile(HANDLE file, int *status);
/* Reverses the byte order of count 16-bit or 32-bit words in place. */
void JPG_Swap16(void *data, int count);
void JPG_Swap32(void *data, int count);
/* Bits per pixel of the display, or -1 when no display DC can be made. */
int JPG_DisplayDepth(void);

#ifdef __cplusplus
}
#endif

#endif
