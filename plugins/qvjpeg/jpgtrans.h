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

#endif
