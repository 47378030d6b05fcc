/* The format plug-in's loading: its load entry and exports, the file information, and the
   helpers its loading and saving share. Exports use the C calling convention, as IMGHOST and
   the program call them. */
#ifndef QVJ_JPGLOAD_H
#define QVJ_JPGLOAD_H
#include "jpgctx.h"
#include "qvplugin.h"

#ifdef __cplusplus
extern "C" {
#endif
/* the load entry, of the type qvplugin.h gives it */
QVFMTLOADFN QV_Fmt_Load;
BOOL    MEM_LoadJPG(BYTE *data, DWORD length, HGLOBAL *out);
BOOL    FOR_LoadJPG(LPCSTR path, HGLOBAL *out);
/* The header of a JPEG or KVX file without decoding: 1 when recognised. `settings` holds the
   subsampling in bits 16-18, the luminance quality in bits 8-15 and the chrominance quality
   in bits 0-7 (0 = not known). A comment handed back is a GMEM_FIXED block the caller frees
   with GlobalFree (NULL when the file has none). Every out pointer may be NULL. */
BOOL    JPG_returnInfo(LPCSTR path, char **comment, DWORD *settings, int *type, DWORD *imageBytes,
                       WORD *bits, DWORD *width, DWORD *height);
/* The comments of the last file loaded or transcoded: the plug-in's own 260-byte text. */
char   *JPG_returnLastComments(void);
HGLOBAL KVX_ColorMapDib(HGLOBAL dib, int bits, BOOL flipRows, HGLOBAL palette);
#ifdef __cplusplus
}
#endif

/* One message from the string table: owner 0, no caption, style 0; and the same after the
   file's name ("%s - %s"). */
void JPG_Message(UINT id);
void JPG_FileMessage(LPCSTR path, UINT id);

/* Reads a whole file into the context's input buffer and points the input queue at it
   (flagged complete, end one past the data); the file's identity as read into *id when
   asked (JPG_FILEID, jpgtrans.h). */
#define JPG_READ_OK      0
#define JPG_READ_OPEN    1   /* cannot be opened */
#define JPG_READ_EMPTY   2
#define JPG_READ_MEMORY  3   /* no memory, or too large */
#define JPG_READ_ERROR   4   /* a read failed or came up short */
int JPG_ReadSource(JPG_CONTEXT *ctx, LPCSTR path, DWORD *size, struct JPG_FILEID *id);

/* Whether a JPEG file's frame is arithmetic-coded; looks only inside the data */
BOOL JPG_IsArithmeticCoded(const BYTE *data, DWORD size);

#endif
