/* Truevision TGA files: colour-mapped, true-colour and grey, raw or run-length encoded. */
#ifndef TGA_H
#define TGA_H

#define IDS_TGA_64BIT          8192
#define IDS_TGA_BIGMAP         8239
#define IDS_TGA_CANTWRITE      8217
#define IDS_TGA_NOMONO         21017
#define IDS_TGA_NO16COLOR      21018

#ifndef RC_INVOKED
#include <windows.h>
#include "zrklib.h"
#include "fmtio.h"

/* Reader and writer of the registry */
BOOL TGA_Load(LPCSTR file, HDIB *out);
BOOL TGA_Save(LPCSTR file, HDIB hdib, WORD colour, WORD compressed, WORD bits);

/* The reader over bytes already in memory (the same checks and messages as TGA_Load) */
BOOL TGA_LoadFromCursor(FMTCURSOR *in, HDIB *out);

/* The 18-byte file header */
struct TGAHEADER {
  BYTE idLength;
  BYTE mapType;
  BYTE imageType;
  WORD mapFirst;
  WORD mapLength;
  BYTE mapEntryBits;
  WORD xOrigin, yOrigin;
  WORD width, height;
  BYTE depth;
  BYTE descriptor;
};
#define TGA_HEADER_BYTES 18
void TGA_ParseHeader(const BYTE raw[TGA_HEADER_BYTES], TGAHEADER *h);

/* Run-length codes one row of DIB pixels (dibBytes each: 1, 3 or 4) into out, each pixel
   written in the file's encoding of outBytes (1, 2, 3 or 4; 2 packs a 3-byte pixel into 5-5-5).
   Runs are found on the DIB pixels; no packet crosses the row. out holds at least
   width x (outBytes + 1) + 2 bytes. The number of bytes written. */
DWORD TGA_EncodeRow(const BYTE *dibRow, int width, int dibBytes, int outBytes, BYTE *out);

#endif /* RC_INVOKED */
#endif
