/* Movies of type AVI: the reader that opens a file through the system's AVI file library,
   picks its video stream and hands out decoded frames, and the loader that makes the first
   frame the picture of a movie window. Only the video is decoded; MCI plays the sound. */
#ifndef AVI_H
#define AVI_H

#define IDS_AVI_CREATOR     20992   /* "Windows" */
#define IDS_AVI_NOMEMFRAME  20993   /* no memory for a later frame */
#define IDS_AVI_CANTOPEN    20994   /* "Unable to open %s" */

#ifndef RC_INVOKED
#include <windows.h>
#include "zrklib.h"

/* The most streams of one file the reader keeps */
#define AVI_MAX_STREAMS 10

/* Loader of the "AVI" type: 1 with the first frame in *out; 0 after a message, or when the
   background pump says stop. */
BOOL AVI_Load(LPCSTR file, HDIB *out);

/* One file at a time. AVI_Open closes any open file first; 1 when the file and at least one
   stream are open, 0 after message 20994. */
BOOL AVI_Open(LPCSTR path);
/* Frame `frame` of the last video stream as the decoder gives it (a packed DIB the reader
   owns, valid until the next call or AVI_Close), or NULL when there is no such frame. */
LPBITMAPINFOHEADER AVI_GetFrame(WORD frame);
void AVI_Close(void);
/* The frame shown at a time in milliseconds, the frame rectangle and the length in frames of
   the video stream; NULL, FALSE and 0 when no file or no video stream is open. */
LPBITMAPINFOHEADER AVI_GetFrameAtTime(LONG ms);
BOOL AVI_GetFrameRect(RECT *out);
LONG AVI_GetLength(void);

/* ---- copying a decoded frame, over plain memory ---- */

/* What a frame copy gave */
#define AVI_COPY_OK       0
#define AVI_COPY_BADFRAME 1   /* no frame, or one whose header does not describe an image */
#define AVI_COPY_NOMEM    2
#define AVI_COPY_STOPPED  3   /* the pump said stop */

/* The facts of a decoded frame, checked: a BI_RGB image of 1, 4, 8, 16, 24 or 32 bits, a
   positive width, a height that is not 0 (negative: rows stored top first), a colour table
   of at most 256 entries, and a biSizeImage of 0 or one that holds every row. Rows are
   `srcStride` bytes apart, computed from the width and depth. */
struct AVIFRAMEINFO {
  int width, height;        /* height positive */
  BOOL topDown;
  int bits;                 /* of the frame */
  int colours;              /* colour-table entries of the frame */
  size_t srcStride;
  const BYTE *table;        /* the frame's colour table */
  const BYTE *pixels;       /* its first stored row */
  int outBits;              /* of the copy: 24 for a 16-bit frame, else the frame's own */
  int outColours;           /* colour-table entries of the copy */
  size_t outStride;
  size_t outBytes;          /* header, table and rows of the copy */
};
BOOL AVI_FrameInfo(const BITMAPINFOHEADER *frame, AVIFRAMEINFO *info);

/* A new packed DIB (40-byte header, rows bottom-up, biSizeImage set) holding the frame:
   16-bit frames widened to 24 bits, any other depth copied with its colour table. `pump`
   (may be NULL) is asked after the allocation, after the lock, and before each row of a
   widening or after a plain copy; FALSE stops the copy. NULL with *status saying why. */
typedef BOOL (*AVIPUMPPROC)(void);
HDIB AVI_CopyFrame(const BITMAPINFOHEADER *frame, AVIPUMPPROC pump, int *status);

#endif
#endif
