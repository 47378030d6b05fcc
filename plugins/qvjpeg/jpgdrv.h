/* The codec driver: binds KVXN13 on first use and turns the plug-in's jobs into codec
   operations on the context's block (a DIB into an encode, a file image in memory into a
   decode), runs the request/response loop, answers the codec's callbacks, writes compressed
   output to the open output file and keeps the comments of the last file handled. */
#ifndef QVJ_JPGDRV_H
#define QVJ_JPGDRV_H
#include "jpgctx.h"

#ifdef __cplusplus
extern "C" {
#endif
/* Exports 12 and 13: the codec's request and query through the driver's binding. Without
   the library: status KVXN13_ERR_NO_LIBRARY and an error response, or 0. */
LONG CMorvane(KVXN13_BLOCK *block, DWORD request);
BOOL CMorvaneQuery(KVXN13_BLOCK *block);
#ifdef __cplusplus
}
#endif

#define KVXN13_ERR_NO_LIBRARY (-2005)

/* driver results beside the codec's status codes */
#define JPG_RES_REFUSED      (-7059)   /* a block whose operation is 10 */
#define JPG_RES_NO_ROWS      (-1001)
#define JPG_RES_NO_INPUT     (-1013)   /* input needed after the last byte */
#define JPG_RES_BAD_RESPONSE (-1016)
#define JPG_RES_NO_OUTPUT    (-1021)   /* the output buffer could not be had */
#define JPG_RES_NO_MEMORY    (-2004)

/* Binding: the folder is the unnamed value of HKEY_LOCAL_MACHINE KVXN13_REG_KEY, read through
   the settings store. A failure is shown (once per attempt) and the next call tries again. */
BOOL JPG_LoadCodec(void);
void JPG_UnloadCodec(void);
/* Tests: entry points of a stand-in codec (both NULL: back to the library). */
void JPG_SetCodecEntries(KVXN13_QUERYPROC query, KVXN13_REQUESTPROC request);

/* Frees the context's buffers and zeroes all of it. */
void JPG_ClearContext(JPG_CONTEXT *ctx);
/* Zeroes the block but its queues and comment pointer, size and length; size and version set. */
void JPG_ResetBlock(JPG_CONTEXT *ctx);
/* The DIB as the block's source: header, colour table and the input queue over its rows
   (locked until the buffers are released); 0 for a DIB that is not usable. */
BOOL JPG_SetupSource(JPG_CONTEXT *ctx, HGLOBAL dib);
/* The encode of a DIB (locked until the buffers are released) into an output chunk: 1 ready. */
BOOL JPG_BeginEncode(JPG_CONTEXT *ctx, HGLOBAL dib);
/* Queries the file image in the input queue: the type and decode operation by its tag and
   the geometry by its header; a failure leaves a status. */
void JPG_QueryType(JPG_CONTEXT *ctx);
/* The geometry of the image the block's header describes. */
void JPG_GeometryFromHeader(JPG_CONTEXT *ctx);
/* Decode parameters from the decode options and the source depth class. */
void JPG_SetupDecode(JPG_CONTEXT *ctx);
/* Runs the decode: 0 with the rows in the output buffer (last response DONE), or the result
   that stopped it; asks for a password when the file needs one (status JPG_CANCELLED when
   the user declines). */
LONG JPG_Decode(JPG_CONTEXT *ctx);
/* Runs an encode set up by JPG_BeginEncode, draining the output to the output file (or, with
   none, leaving it in the output queue): 1 written. */
BOOL JPG_Compress(JPG_CONTEXT *ctx);
/* One run of the request/response loop, until the caller must act: 0 to go on, else the
   result that ends it. */
LONG JPG_Drive(JPG_CONTEXT *ctx);
/* The output buffer for the rows of the geometry (with room for a header in front when the
   header-room flag is set): 0, or JPG_RES_NO_ROWS / JPG_RES_NO_MEMORY. */
LONG JPG_AllocOutput(JPG_CONTEXT *ctx);
/* TRUE when what failed, with `result` from the driver, was refused for its size: a cap of
   the codec library or memory that could not be had, never damaged data. Its message says
   so (Insufficient memory available). */
BOOL JPG_RefusedForSize(const JPG_CONTEXT *ctx, LONG result);
/* Writes bytes to the output file, leaving a status on failure. */
void JPG_WriteOutput(JPG_CONTEXT *ctx, const BYTE *data, DWORD count);
/* Frees the comment, extra, scan, input and output buffers (a source DIB is only unlocked). */
void JPG_ReleaseBuffers(JPG_CONTEXT *ctx);
/* The scan script of the SCRIPTLEVEL copy into the block: for an encode (15010) its scans,
   else the scans of a transcode to progressive (14010). The parser's result, 0 for a level
   outside 0 to 6. */
BOOL JPG_LoadScanScript(JPG_CONTEXT *ctx, BOOL encode);
/* Adds comment text to the last comment: one blank between texts, at most 259 characters. */
void JPG_AppendComment(JPG_CONTEXT *ctx, const char *text, DWORD length);
/* Sends END for the block. */
void JPG_EndRequest(JPG_CONTEXT *ctx);
/* A message of the plug-in's string table in a box without owner, with the caption "Morvane
   JPEG File Format" and the error icon. */
void JPG_ErrorBox(UINT id);
/* A text of the string table (a missing string gives "Internal error (id = %d)"). */
void JPG_LoadText(UINT id, char *out, int size);

#endif
