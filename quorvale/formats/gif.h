/* GIF: the reader of the GIF type (87a and 89a, first image only) and its writer over the
   GIF87a encoder. */
#ifndef GIF_H
#define GIF_H

#define IDS_GIF_NOMEM         8204
#define IDS_GIF_CANTSAVEBITS  21013

#ifndef RC_INVOKED
#include <windows.h>
#include "zrklib.h"
#include "fmtio.h"

/* Reader and writer of the registry; colour and compressed are not used by the writer. */
BOOL GIF_Load(LPCSTR file, HDIB *out);
BOOL GIF_Save(LPCSTR file, HDIB hdib, WORD colour, WORD compressed, WORD bits);

/* The colour index at column x of image row y (0 = top). */
typedef int (*GIFPIXELPROC)(int x, int y);

/* A row source: the colour indexes of image row y (0 = top), one byte a pixel, `width` of
   them, either written into `scratch` (width bytes) or lying in the caller's own memory; the
   pointer to them. The encoder asks for each row once, in the order of the walk. */
typedef const BYTE *(*GIFROWPROC)(void *ctx, int y, BYTE *scratch);

/* Writes one palette image as a GIF87a file: the colour table from the three arrays (2^bits
   entries each, the low byte of each element is used), the pixels from the source in the
   order of the pixel walk, each exactly once. 1 when the file was written; 0 after the
   failure was reported, with a partly written file removed. */
BOOL GIF_Encode(LPCSTR file, int width, int height, int interlace, int background, int bits,
                const int *red, const int *green, const int *blue, GIFPIXELPROC pixel);
/* The same with the pixels a row at a time: what the GIF writer uses */
BOOL GIF_EncodeRows(LPCSTR file, int width, int height, int interlace, int background, int bits,
                    const int *red, const int *green, const int *blue, GIFROWPROC rows,
                    void *ctx);

/* --- The cores under the file glue --- */

/* The LZW decoder's state: the code reader over the data sub-blocks, the string table and the
   stack of values still to be handed out. */
#define GIF_MAX_CODES  4096
#define GIF_STACK_SIZE (GIF_MAX_CODES + 4)
struct GIFLZW {
  FMTCURSOR *in;
  DWORD blockLeft;          /* bytes of the current sub-block not yet taken */
  BOOL ended;               /* the zero-length block has been seen */
  unsigned long long bits;  /* codes not yet taken, least significant bit first */
  int nbits;
  int codeSize, clear, end, width, limit, nextFree, oldCode, first;
  BOOL firstPending;        /* the next code starts the table afresh */
  int sp;                   /* values on the stack */
  WORD error;               /* message of the failure (0 none) */
  BOOL finished;            /* the end code has been read */
  WORD prefix[GIF_MAX_CODES];
  BYTE suffix[GIF_MAX_CODES];
  BYTE stack[GIF_STACK_SIZE];
};

/* Starts decoding with minimum code size c (1 to 8) over the data sub-blocks at the cursor. */
void GIF_LzwInit(GIFLZW *d, FMTCURSOR *in, int c);
/* Hands out up to n values; the number given. Fewer than n: d->finished (the end code; the
   sub-blocks behind it are skipped) or d->error (the message of the damage). */
int  GIF_LzwRead(GIFLZW *d, BYTE *dst, int n);

/* A GIF file's bytes to a 1-, 4- or 8-bit image; reports its own failures (the GIF type's
   messages). `lzw` is the decoder state the caller allocated. */
BOOL GIF_LoadFromCursor(FMTCURSOR *in, GIFLZW *lzw, HDIB *out);

/* Where the encoder's bytes go: a buffer that is handed to `write` whenever it fills and
   when the encoder asks for a flush. */
typedef BOOL (*GIFWRITEPROC)(void *ctx, const BYTE *p, DWORD n);
struct GIFSINK {
  GIFWRITEPROC write;
  void *ctx;
  BYTE *buf;
  DWORD size;
  DWORD fill;
  BOOL failed;   /* a write came up short; later bytes are dropped */
};

/* Results of GIF_EncodeToSink: where the writing failed */
#define GIF_ENC_OK       0
#define GIF_ENC_HEADER   1   /* signature and screen descriptor */
#define GIF_ENC_PALETTE  2   /* global colour table */
#define GIF_ENC_NOMEM    3   /* compressor tables */
#define GIF_ENC_DATA     4   /* image data, terminator or trailer */
#define GIF_ENC_BADARGS  5   /* size or depth a GIF cannot hold */

/* The whole GIF87a file into the sink, the pixels from the row source; reports nothing. */
int GIF_EncodeToSink(GIFSINK *sink, int width, int height, int interlace, int background,
                     int bits, const int *red, const int *green, const int *blue,
                     GIFROWPROC rows, void *ctx);

#endif /* RC_INVOKED */
#endif
