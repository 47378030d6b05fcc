/* KVXN13: the library's own declarations (the protocol is in include/kvxn13.h).

   Every libjpeg call runs under the setjmp of its request; a library error, a damaged file or
   a cap comes back there with a status. The functions below that can long-jump therefore keep
   nothing that needs a destructor: plain structs, malloc and free. */
#ifndef KVX_INT_H
#define KVX_INT_H

#include <windows.h>
#include <setjmp.h>
#include <stdio.h>
#include <stdint.h>
#include "kvxn13.h"
#include "jpeglib.h"
#include "dibgeom.h"

#if defined(_WIN64)
static_assert(KVXN13_MAX_OUTPUT == ZRK_DIB_MAXBYTES && KVXN13_MAX_PIXELS == ZRK_DIB_MAXBYTES,
              "the 64-bit caps are the program's image cap");
#endif

/* ---- queues (kvx_queue.cpp) ---- */
BOOL KvqValid(const KVXN13_QUEUE *q);
/* bytes of data between front and rear, either direction, wrapped or not */
size_t KvqAvail(const KVXN13_QUEUE *q);
/* forward byte streams: free room (one byte always stays free) and a bounded put */
size_t KvqFree(const KVXN13_QUEUE *q);
size_t KvqPut(KVXN13_QUEUE *q, const BYTE *data, size_t n);
/* copies n bytes from the front of a forward input queue without consuming them; FALSE when
   fewer are there */
BOOL KvqPeek(const KVXN13_QUEUE *q, size_t at, BYTE *out, size_t n);
/* consumes n bytes of a forward input queue (n <= KvqAvail) */
void KvqSkip(KVXN13_QUEUE *q, size_t n);
/* the next row of an input queue in either direction: a pointer into the queue, or into
   `scratch` when the row is split by the wrap; NULL when a whole row is not there */
const BYTE *KvqTakeRow(KVXN13_QUEUE *q, size_t rowBytes, BYTE *scratch);
/* room for the next output row in either direction, NULL when there is none; the row is not
   taken until KvqCommitRow */
BYTE *KvqRowPlace(const KVXN13_QUEUE *q, size_t rowBytes);
void KvqCommitRow(KVXN13_QUEUE *q, size_t rowBytes);
/* whole rows of room in an output queue, and the place of the k-th next row (k below that) */
size_t KvqRowRoom(const KVXN13_QUEUE *q, size_t rowBytes);
BYTE *KvqRowAt(const KVXN13_QUEUE *q, size_t rowBytes, size_t k);

/* ---- growing byte buffer ---- */
typedef struct KvBuf {
  BYTE *data;
  size_t len;
  size_t cap;
  BOOL secret;   /* holds a protected picture in the clear: every block it lets go, as it
                    grows or at the end, is wiped first */
} KvBuf;
BOOL KvBufReserve(KvBuf *b, size_t more);
BOOL KvBufAppend(KvBuf *b, const void *p, size_t n);
/* moves all the data of a forward queue to the end of b (the queue is then empty) */
BOOL KvBufTakeQueue(KvBuf *b, KVXN13_QUEUE *q);
void KvBufFree(KvBuf *b);

/* ---- comments ---- */
/* A file may hold any number of comments; these bounds only stop a hostile one from making
   the library hold more than a picture's worth. KV_MAX_COMMENTS is as many as a KVX file's
   65,536 bytes of comments can name (all of them empty). */
#define KV_MAX_COMMENTS       65536
#define KV_MAX_COMMENT_BYTES  (64u << 20)   /* of all comments of one file together */
#define KV_MAX_JPEG_COMMENT   65533          /* the body of one JPEG comment segment */
typedef struct KvComments {
  int count;
  int room;         /* entries text and len have room for */
  char **text;      /* each zero-terminated */
  DWORD *len;
  DWORD total;      /* bytes of all texts */
} KvComments;
/* 0, or the status of a comment the list cannot take: KVXN13_ERR_NO_MEMORY, or
   KVXN13_ERR_TOO_LARGE past the bounds above */
LONG KvCommentsAdd(KvComments *c, const char *text, size_t n);
/* The same in two steps, for a comment read in pieces: room for the next comment of n bytes
   (*text), held by the list but not in it until KvCommentsKeep; a second KvCommentsRoom
   before that replaces it */
LONG KvCommentsRoom(KvComments *c, size_t n, char **text);
void KvCommentsKeep(KvComments *c);
/* TRUE when a file of that kind can keep every comment whole: a JPEG file each in a comment
   segment of its own, a KVX file all of them, each with its zero, in its comment bytes */
BOOL KvCommentsFit(const KvComments *c, BOOL kvx);
void KvCommentsFree(KvComments *c);

/* ---- what a file holds (JPEG or KVX) ---- */
typedef struct KvInfo {
  DWORD tag;
  BOOL isKvx;
  DWORD width, height;
  int components;          /* of the JPEG data */
  int storedDepth;         /* 4, 8, 16, 24 */
  int paletteEntries;      /* KVX palette, 0 when none */
  RGBQUAD palette[256];
  LONG xPelsPerMeter, yPelsPerMeter;
  int orientation;
  int subsample, luminance, chrominance;
  int versionMajor, versionMinor;
  BOOL isProtected;
  KvComments comments;
  /* KVX only */
  KVX_FILEHEADER head;
  size_t payloadOffset;    /* from the start of the file */
  size_t fileBytes;        /* header, palette, comments and payload */
} KvInfo;

/* ---- libjpeg glue (kvx_jpeg.cpp) ---- */
typedef struct KvErr {
  struct jpeg_error_mgr pub;
  jmp_buf *jump;
  LONG status;
} KvErr;

/* A walk over the segments of a JPEG stream, fed its bytes in order in pieces of any size:
   it knows whether the stream has reached its end marker and whether the bytes so far end
   inside entropy-coded data, without looking at any byte twice. */
enum KvWalkState {
  KW_MARKER = 0,   /* between segments: a marker comes next */
  KW_CODE,         /* 0xFF seen: the marker code comes next */
  KW_LENGTH,       /* the segment's length, 2 bytes */
  KW_SEGMENT,      /* passing the segment's body */
  KW_DATA,         /* entropy-coded data of a scan */
  KW_DATA_FF,      /* 0xFF inside entropy-coded data: stuffing, a restart or a marker follows */
  KW_DONE          /* the end marker */
};
typedef struct KvWalk {
  int state;
  BOOL scanHeader;         /* the segment being passed is a scan header: data follows it */
  unsigned length;         /* length bytes read so far (KW_LENGTH) */
  int lengthBytes;
  size_t left;             /* body bytes still to pass (KW_SEGMENT) */
} KvWalk;
void KvWalkBytes(KvWalk *w, const BYTE *p, size_t n);

/* libjpeg's source over the caller's input queue (or over a buffer the library owns). It reads
   straight from the queue while the unread bytes lie in one piece; when they wrap, when they
   fill the queue and libjpeg needs more than that at once (a whole marker segment, a whole
   MCU: the caller could add nothing), or when the data must be held whole (arithmetic-coded
   scans, whose decoder cannot wait for input) and has not all come, the queue's bytes move
   into `stage` and are read from there, and the queue is free again.
   libjpeg is handed the bytes a window of at most KV_WINDOW_BYTES at a time, however many
   there are: it decodes Huffman data along one of two paths by how many bytes it holds, and
   only one of them reports a code no table has, so a file's answer would otherwise depend on
   how its bytes arrived. */
#define KV_WINDOW_BYTES 256
typedef struct KvSrc {
  struct jpeg_source_mgr pub;
  j_decompress_ptr d;
  KVXN13_QUEUE *q;          /* queue mode: the caller's input queue */
  const BYTE *mem;          /* memory mode: a whole stream */
  size_t memLen;
  KvBuf stage;              /* queue mode: bytes taken out of the queue */
  size_t stageAt;           /* the first of them libjpeg has not read */
  BOOL staged;              /* this request reads from stage */
  BOOL holdAll;             /* arithmetic-coded data: nothing is read before all of it came */
  const BYTE *bufStart;     /* what libjpeg may read in this request */
  size_t bufLen;
  ULONGLONG bufAt;          /* stream offset of bufStart */
  const BYTE *winStart;     /* the window libjpeg was last handed, within bufStart..+bufLen */
  const BYTE *winEnd;
  const BYTE *restart;      /* where libjpeg last recorded its place: it resumes there after
                               waiting for input */
  BOOL suspended;           /* libjpeg asked for bytes that have not come */
  BOOL endGiven;            /* the data ran out for good: an end marker was handed out */
  size_t skipPending;
  BOOL walking;             /* arithmetic-coded data: the walk follows the bytes */
  KvWalk walk;
  ULONGLONG walked;         /* stream offset the walk has reached */
} KvSrc;

typedef struct KvDst {
  struct jpeg_destination_mgr pub;
  KvBuf buf;                /* the whole file, or what did not fit into the queue */
  KVXN13_QUEUE *q;          /* streaming: the caller's output queue, else NULL */
  BYTE *stage;              /* streaming: libjpeg's buffer, emptied into the queue */
  size_t total;
} KvDst;

void KvErrInit(KvErr *e, jmp_buf *jump);
/* status from a libjpeg message code */
LONG KvStatusOfJpegError(int code);
/* leaves through the request's setjmp with a status */
void KvFail(j_common_ptr cinfo, LONG status);

/* `taken` (or NULL): bytes already taken out of the queue, which come first; the source takes
   over its memory */
void KvSrcQueue(j_decompress_ptr d, KvSrc *s, KVXN13_QUEUE *q, KvBuf *taken);
void KvSrcMemory(j_decompress_ptr d, KvSrc *s, const BYTE *p, size_t n);
/* before each request: takes up the queue as the caller left it (long-jumps when the stage
   cannot grow) */
void KvSrcRefresh(KvSrc *s);
/* after each request: the queue front (or the stage) follows what libjpeg used; a queue that
   libjpeg left full, waiting for more than it holds, is emptied into the stage (long-jumps
   when the stage cannot grow) */
void KvSrcSync(KvSrc *s);
/* From libjpeg's place in the stream on (the first byte of a scan's data, right after the
   header): the bytes are held until the walk reaches the end marker, and KvSrcComplete
   says when that is. */
void KvSrcHoldScans(KvSrc *s);
BOOL KvSrcComplete(KvSrc *s);
void KvSrcFree(KvSrc *s);
/* With q, the stream goes straight into the caller's output queue as it is made, and only
   what does not fit waits in d->buf; without, all of it collects in d->buf. */
void KvDstInit(j_compress_ptr c, KvDst *d, KVXN13_QUEUE *q);
/* bytes in d->buf (after jpeg_finish_compress without a queue: the whole stream) */
size_t KvDstLength(KvDst *d);

/* quality numbers: tables of a quality number (FALSE when the standard tables cannot be
   made), the number nearest to a table (0 for none, -1 when the standard tables cannot be
   made) */
BOOL KvQualityTable(int q, BOOL chroma, unsigned int out[DCTSIZE2]);
int KvQualityOfTable(const JQUANT_TBL *t, BOOL chroma);
void KvSetQuality(j_compress_ptr c, int luminance, int chrominance);
int KvSubsampleOf(j_decompress_ptr d);
void KvSetSubsample(j_compress_ptr c, int subsample);
/* 0 when every frame header field the library uses is in range, else a status */
LONG KvCheckFrame(j_decompress_ptr d);
/* fills info from a header read by libjpeg and checked by KvCheckFrame (marker APP1 saved;
   the comments are already in info, read by KvDecompressCaps's reader) */
void KvInfoFromJpeg(j_decompress_ptr d, KvInfo *info);
int KvOrientationFromExif(const BYTE *p, size_t n);
/* sets the Orientation tag of an Exif APP1 body in place; FALSE when it has none */
BOOL KvPatchExifOrientation(BYTE *p, size_t n, int code);
/* a minimal Exif APP1 body holding only the orientation */
size_t KvMinimalExif(int code, BYTE out[64]);
/* marker sizes and the scan-count guard; the file's comments go into `comments` as the header
   is read (NULL: they are passed over) */
void KvDecompressCaps(j_decompress_ptr d, struct jpeg_progress_mgr *pm, KvComments *comments);
BOOL KvIsJpeg(const BYTE *p, size_t n);

/* ---- KVX container (kvx_container.cpp) ---- */
/* 0 parsed; KVXN13_RES_NEED_INPUT when more bytes are needed; else a status */
LONG KvxParse(const KVXN13_QUEUE *q, KvInfo *info, BOOL needPayload);
/* the payload, decrypted when protected; status out */
BYTE *KvxOpenPayload(const KVXN13_QUEUE *q, KvInfo *info, const char *password, LONG *status);
/* a whole KVX file around a JPEG payload; protected when password is non-empty */
LONG KvxBuild(const KvInfo *info, const BYTE *payload, size_t n, const char *password, KvBuf *out);
/* the key text of an 8-byte password field: at most 8 characters, up to the first zero */
size_t KvPasswordText(const char field[8], char out[8]);
BOOL KvIsKvx(const BYTE *p, size_t n);
/* PBKDF2 rounds of the protected files this process writes from now on (1000 up to the
   library's own count). Only for test programs that link kvxcore and whose files are not about
   the key derivation: the DLL never calls it and offers no way to. */
void KvSetKeyRounds(DWORD rounds);

/* ---- colours (kvx_colour.cpp) ---- */
typedef struct KvMap {
  RGBQUAD pal[256];
  int n;
  BOOL dither;
  int amplitude;
  uint16_t *cache;    /* 64 x 64 x 64 cells, 0xFFFF = not yet known */
} KvMap;
BOOL KvMapInit(KvMap *m, const RGBQUAD *pal, int n, BOOL dither);
void KvMapFree(KvMap *m);
/* one row of blue-green-red pixels to palette indices; y picks the dither row */
void KvMapRow(KvMap *m, const BYTE *bgr, int width, int y, BYTE *idx);
/* 8-bit indices to 1 or 4 bits per pixel */
void KvPackRow(const BYTE *idx, int width, int bits, BYTE *out);
void KvUnpackRow(const BYTE *src, int width, int bits, BYTE *idx);
/* any DIB row (1, 4, 8 with palette, 16 = 5-5-5, 24, 32) to blue-green-red */
void KvRowToBgr(const BYTE *src, int width, int bits, const RGBQUAD *pal, BYTE *bgr);
void KvBgrTo555(const BYTE *bgr, int width, BYTE *out);
void KvCmykToBgr(const BYTE *cmyk, int width, BOOL inverted, BYTE *bgr);
/* a histogram of 32768 cells (5 bits a channel, with the sums of the true colours) and the
   median cut over it */
typedef struct KvHist {
  uint32_t count[32768];
  ULONGLONG sum[32768][3];   /* red, green, blue */
} KvHist;
void KvHistRow(KvHist *hist, const BYTE *bgr, int width);
int KvMedianCut(const KvHist *hist, int colours, RGBQUAD *pal);
/* the library's fixed palette: 16 colours at 4 bits or fewer, a cube and greys at 8 */
int KvFixedPalette(int bits, RGBQUAD *pal);
BOOL KvPaletteIsGrey(const RGBQUAD *pal, int n);
size_t KvRowBytes(DWORD width, int bits);

/* ---- operations ---- */
typedef struct KvState KvState;

enum KvOutMode {
  OM_DIRECT = 1,   /* libjpeg's rows are the output rows (24-bit colour, 8-bit grey) */
  OM_CONVERT,      /* decoded rows converted: CMYK, 16 bits, palette indices */
  OM_TWO_PASS,     /* the whole pass first, then a palette chosen from it */
  OM_CHOOSE        /* colour map: a palette chosen from the source rows first */
};

enum KvPhase {
  KP_INIT = 0,     /* INIT pending (after RES_NEED_INPUT or a comment) */
  KP_READY,        /* INIT done: waits for EXECUTE */
  KP_EXEC,         /* EXECUTE pending */
  KP_PASS_DONE,    /* a progressive pass is done: EXECUTE again or END */
  KP_FINISHED
};

struct KvState {
  KVXN13_BLOCK *block;
  KvState *next;
  DWORD op;
  int phase;
  int stage;              /* where the operation resumes */
  jmp_buf jump;
  KvErr err;
  LONG status;
  BOOL clearCommentLength;
  BOOL awaitingComment;
  int commentIndex, commentStep;

  /* the source */
  KvInfo info;
  BYTE *payload;          /* KVX payload in the clear */
  size_t payloadLen;
  char openPassword[8];   /* key text that opened the source */
  int sourceKind;         /* 0 not yet known, 1 KVX, 2 JPEG */
  KvBuf gather;           /* a KVX file taken out of the queue as it comes, or the first bytes
                             of a file while a queue too small for them brings them */
  BOOL useQueueSource;

  struct jpeg_decompress_struct d;
  BOOL dLive;
  KvSrc src;
  struct jpeg_progress_mgr progress;
  jvirt_barray_ptr *coefs;

  struct jpeg_compress_struct c;
  BOOL cLive;
  KvDst dst;

  /* decode */
  int outBits;
  size_t outRowBytes;
  DWORD outWidth, outHeight;
  int outMode;            /* KvOutMode */
  KvMap map;
  BOOL mapLive;
  RGBQUAD outPal[256];
  int outPalCount;
  BYTE *rowBuf;           /* one decoded row (BGR, grey or CMYK) */
  BYTE *idxBuf;           /* one row of indices */
  BYTE *image;            /* whole decoded pass for a chosen palette */
  KvHist *hist;
  DWORD rowsDone;
  DWORD lastScanShown;
  BOOL passShown;
  BOOL cmykInverted;

  /* encode and colour map source */
  BITMAPINFOHEADER srcHead;
  RGBQUAD srcPal[256];
  int srcPalCount;
  size_t srcRowBytes;
  BOOL srcGrey;
  BYTE *scratch;          /* a source row split by the wrap, or converted */
  KvComments newComments;
  char newPassword[8];
  jpeg_scan_info *scanInfo;
  int scanCount;
  int kind;

  /* the file being written */
  KvBuf out;
  size_t outSent;
};

LONG KvDecodeInit(KvState *s);
LONG KvDecodeStep(KvState *s);
LONG KvEncodeInit(KvState *s);
LONG KvEncodeStep(KvState *s);
LONG KvTranscodeInit(KvState *s);
LONG KvTranscodeStep(KvState *s);
LONG KvColourMapInit(KvState *s);
/* the block's header, colour table and input queue as a source image (encode, colour map) */
LONG KvTakeSource(KvState *s);
/* the comment given with `comment` and commentLength, for a file being written */
LONG KvTakeNewComment(KvState *s);
LONG KvColourMapStep(KvState *s);
void KvReleaseJpeg(KvState *s);

/* shared by the operations (kvxn13.cpp) */
LONG KvFailStatus(KvState *s, LONG status);   /* sets the status, returns RES_ERROR */
/* RES_COMMENT_ROOM / RES_COMMENT while comments remain to hand over, 0 when all are out */
LONG KvDeliverComments(KvState *s, const KvComments *c);
/* RES_NEED_OUTPUT until s->out has left through the output queue, then 0 */
LONG KvDrainOutput(KvState *s);
/* reads the source file's header from the input queue: 0 ready (JPEG: libjpeg has the
   header; KVX: payload in the clear and libjpeg has its header), or a response */
LONG KvOpenSource(KvState *s);
/* scan records to libjpeg's form; components missing from the image are left out */
LONG KvScanScript(KvState *s, const SCANREC *recs, DWORD count, int components, jpeg_scan_info **out,
                  int *outCount);
/* TRUE when the scans are in an order libjpeg accepts and carry every bit of every coefficient
   of every component: what a lossless repack must send */
BOOL KvScansCarryAll(const jpeg_scan_info *scans, int n, int components);

#endif
