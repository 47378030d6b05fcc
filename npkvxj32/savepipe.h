/* The save pipeline: the file Save As writes, made from the bytes the page's image object
   received. JPEG, progressive JPEG and KVX output are lossless transcodes through the codec
   library, one step at a time, each run by a fresh off-screen image object; BMP output is a
   full decode, turned when asked and written as a BMP file. When the chosen type needs no
   change, the received bytes are written as they are. */
#ifndef NPK_SAVEPIPE_H
#define NPK_SAVEPIPE_H
#include <windows.h>
#include "saverequest.h"

class CStreamImage;

/* 1 when the file was written; then, for a JPEG or KVX file with "Screen Saver" applied,
   the file joins the chosen screen-saver scheme. A type or source that cannot be saved, a
   failed step or a failed write is reported and leaves no new file: a file that was there
   stays as it was. */
BOOL SaveImage(CStreamImage &source, SaveRequest &req);
BOOL SaveAsBmp(CStreamImage &source, SaveRequest &req);
BOOL SaveAsJpeg(CStreamImage &source, SaveRequest &req);
BOOL SaveAsProgressive(CStreamImage &source, SaveRequest &req);
BOOL SaveAsKvx(CStreamImage &source, SaveRequest &req);

/* Whether the chosen options need a transcode (for BMP: whether to turn) */
BOOL NeedsTranscode(const SaveRequest &req);
/* One step: a worker over a copy of the input's bytes makes the target type; the result
   object takes over its output. FALSE when the worker could not be made or did not end. */
BOOL TranscodeStep(CStreamImage &input, BOOL applyOptions, DWORD target, CStreamImage &result, SaveRequest &req);

/* The object's bytes into a new file beside `path`, which takes its name once every byte is
   written: FALSE, with the message, no new file left and any old file as it was, when the
   file cannot be created or not every byte was written. */
BOOL WriteStreamFile(CStreamImage &object, LPCSTR path);

/* The turn code of 90, 180 or 270 degrees clockwise (2, 4, 6: twice the quarter turns), as
   RotatePackedDIB and the codec's orientation take it; 0 for any other angle. */
int NPK_TurnCode(int degrees);

/* Turns a packed DIB (4, 8, 16 or 24 bits, bottom-up) by a quarter turn: code 2 clockwise,
   4 a half turn (in place, the same handle back), 6 counter-clockwise (a new block; the
   caller frees the old one). 0 on failure with *status: -3001 bad code, -3002 a lock
   failed, -1008 an empty, top-down or unsupported DIB, -7003 out of memory. */
HGLOBAL RotatePackedDIB(HGLOBAL dib, int code, short *status);

/* Tests: each worker once it has run (its block says what the codec was asked); a limit on
   the bytes one write stores (0: none), as a full disk would; a limit on the size of a
   block a rotation may allocate (0: none). */
typedef void (*NPKSAVESTEPHOOK)(const CStreamImage &worker);
void NPK_SetSaveStepHook(NPKSAVESTEPHOOK hook);
void NPK_SetWriteLimitForTest(DWORD bytes);
void NPK_SetRotateLimitForTest(DWORD bytes);

/* Writes all the bytes to the file (through the test limit): FALSE when any is missing. */
BOOL NPK_WriteAll(HANDLE file, const void *bytes, DWORD size);
/* The file message (string id with %s = path) through the owner's Notify, else a box */
void NPK_FileNotice(CStreamImage *owner, UINT id, LPCSTR path);

#endif
