/* Lossless re-saves: a JPEG or KVX image the user has not changed is written by transcoding
   its source file (type, orientation, comment, password and, when asked, the quantisation)
   instead of decoding and encoding the pixels. */
#ifndef QVJ_JPGTRANS_H
#define QVJ_JPGTRANS_H
#include "jpgctx.h"

/* The save type by the extension of the file's name: JPG_TYPE_KVX2 for .kvx and .kqp,
   JPEG for .jpg (progressive with WANTJPROG), else JPG_TYPE_NONE. */
LONG JPG_SaveTypeFromPath(JPG_CONTEXT *ctx, LPCSTR path);
/* The source file is in the input queue and has been queried, the output buffer is empty and
   the output file open: 1 written; 0 with a status (JPG_ERR_ROOM when the result outgrew its
   buffer). */
BOOL JPG_LosslessResave(JPG_CONTEXT *ctx);

/* A file as it was read: its volume and index, its size and its last write. Another file in
   its place, or the same file written since, differs in one of them. */
typedef struct JPG_FILEID {
  DWORD volume, indexHigh, indexLow;
  DWORD sizeHigh, sizeLow;
  FILETIME written;
} JPG_FILEID;
/* The identity of an open file; 0 when it cannot be had. */
BOOL JPG_FileIdOf(HANDLE file, JPG_FILEID *id);
/* The loads remembered for re-saves: the image a load handed back (its handle and a digest of
   its bytes), the path it read and the file as it was then. The most recent loads are kept. */
void JPG_RememberLoad(HGLOBAL dib, LPCSTR path, const JPG_FILEID *file);
/* Whether `dib` is the image a load read from `path` when the file was `file`, still holding
   the bytes the load gave it (a re-save then transcodes that file instead of encoding the
   image); another picture under a handle value given out again is not. */
BOOL JPG_LoadedFrom(HGLOBAL dib, LPCSTR path, const JPG_FILEID *file);

#endif
