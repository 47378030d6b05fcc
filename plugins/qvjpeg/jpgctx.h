/* The JPEG/KVX plug-in's one context: the codec block handed to KVXN13 first, then the
   plug-in's own state. qvjpeg is not reentrant: every entry point works on this context. */
#ifndef QVJ_JPGCTX_H
#define QVJ_JPGCTX_H
#include <windows.h>
#include "kvxn13.h"

/* plug-in status values */
#define JPG_OK               0
#define JPG_CANCELLED        1
#define JPG_ERR_TAG        (-18)    /* format tag not handled */
#define JPG_ERR_READ       (-19)    /* not recognised, more input needed when none can come */
#define JPG_ERR_WRITE      (-20)
#define JPG_ERR_SHORTWRITE (-34)
#define JPG_ERR_SHORTREAD  (-39)
#define JPG_ERR_BADPALETTE (-43)
#define JPG_ERR_MEMORY     (-108)
#define JPG_ERR_NOOUTPUT   (-109)   /* no output file */
#define JPG_ERR_ROOM       (-111)   /* output room needed when none can be given */

/* save types */
#define JPG_TYPE_NONE        (-1)
#define JPG_TYPE_KVX2        0    /* .kvx, .kqp */
#define JPG_TYPE_JPEG        1
#define JPG_TYPE_PJPEG       2    /* progressive JPEG */
#define JPG_TYPE_KVXJ        3

/* texts: the comment fields hold 259 characters and their terminator; passwords 8 */
#define JPG_COMMENT_CHARS    260
#define JPG_PASSWORD_CHARS   8
/* the comment a save writes when the setting is empty */
#define JPG_DEFAULT_COMMENT  "Compression by Morvane Imaging Corp."

typedef struct JPG_CONTEXT {
  KVXN13_BLOCK block;

  /* geometry of the image being coded (32-bit: rows of wide images pass 65,535 bytes) */
  SHORT colourKind;          /* 2 one component (palette or grey), 3 RGB; 0, 1, 10 one too */
  LONG height, width;
  SHORT bitsPerComponent;    /* 8 or 16 */
  SHORT components;          /* 1 or 3 */
  DWORD xResolution, yResolution;   /* dots per inch, 16.16 */
  LONG firstColumn, lastColumn;
  SHORT firstComponent, lastComponent, componentTotal;
  LONG rowBytes;             /* one output row, padded to 4 */
  DWORD jpegKind;            /* 1 for JPEG outputs, 0 for KVX */

  /* settings copies (the Compression Options sheet and the settings loader fill them) */
  DWORD subsample;           /* 0 1/1/1, 1 2/1/1, 2 4/1/1 */
  DWORD colourMode;          /* 0 none, 1 256 colours, 2 the colour count */
  DWORD wantJProg;
  LONG type;                 /* JPG_TYPE_* */
  DWORD colourCount;
  DWORD chrominance, luminance;
  DWORD scriptLevel;         /* 0 the script file, 1-6 the built-in scripts */
  char scriptPath[MAX_PATH];

  SHORT status;              /* JPG_OK, JPG_CANCELLED or a negative JPG_ERR_* */
  LONG headerRoomFlag;       /* the output DIB gets room for its header and colour table */
  HGLOBAL sourceDib;         /* DIB being compressed or colour-mapped */
  LONG headerRoom;           /* 40 + 4 x colours in front of the output rows */
  DWORD imageBytes;          /* all output rows; after compression, bytes written */
  DWORD rowBytesCopy;
  LONG inputRoom;

  /* the request/response loop */
  DWORD nextRequest, phase, lastResponse;

  /* decode options */
  DWORD decodeSwitch1, decodeSwitch2, givenColoursFlag, paletteModeFlag;
  DWORD givenColourCount, givenPaletteModeCount, scaleCode, sourceDepthClass;

  char password[JPG_PASSWORD_CHARS + 1];       /* the save password (PASSWORD copy) */
  char openPassword[JPG_PASSWORD_CHARS + 1];   /* the last password typed to open a file */

  DWORD bytesWritten;
  DWORD wantPassword;
  DWORD sourceImageBytes;
  LONG outputChunk;
  HANDLE outputFile;         /* compressed output goes here; 0 = none */
  DWORD optimumChoice;       /* quality slider position, a row of the preset table */
  char commentField[JPG_COMMENT_CHARS];        /* comment to write (COMMENTFIELD) */
  char lastComment[JPG_COMMENT_CHARS];         /* comments of the last file read */
  DWORD batchSession, orientation, commentFlags, optimizeJpeg;
  DWORD resave;              /* the current save is a lossless re-save of the source file */

  /* buffers the context owns (the queues and the block point into them) */
  HGLOBAL inputBuffer, outputBuffer;
  /* a file being opened, read through a view of it instead of inputBuffer */
  HANDLE sourceFile, sourceMapping;
  const BYTE *sourceView;
  void *extraBuffer;
  SCANREC *scanRecords;
} JPG_CONTEXT;

/* The plug-in's context */
extern JPG_CONTEXT g_jpg;

#endif
