/* The file-type registry: one table of FILETYPE records through which the program lists,
   opens and saves image files, and the current load and save types. */
#ifndef FMT_H
#define FMT_H

/* Descriptions of the built-in types */
#define IDS_FMT_ALL       1024
#define IDS_FMT_BIT       1025
#define IDS_FMT_BMP       1026
#define IDS_FMT_CLP       1031
#define IDS_FMT_CUT       1032
#define IDS_FMT_CVP       1033
#define IDS_FMT_DIB       1034
#define IDS_FMT_EPS       1035
#define IDS_FMT_GEN       1036
#define IDS_FMT_GIF       1037
#define IDS_FMT_HEX       1038
#define IDS_FMT_IFF       1039
#define IDS_FMT_IMG_AUR   1040
#define IDS_FMT_IMG_IRIS  1041
#define IDS_FMT_IMG_GEM   1042
#define IDS_FMT_LBM       1043
#define IDS_FMT_MCP       1044
#define IDS_FMT_MSP       1045
#define IDS_FMT_PCC       1046
#define IDS_FMT_PCX       1047
#define IDS_FMT_RAS       1049
#define IDS_FMT_RGB       1051
#define IDS_FMT_RLE       1052
#define IDS_FMT_SVW       1053
#define IDS_FMT_TGA       1054
#define IDS_FMT_TIF       1055
#define IDS_FMT_WPG       1057
#define IDS_FMT_AVI       1059
#define IDS_FMT_PPM       1060
#define IDS_FMT_WAV       1061
#define IDS_FMT_MID       1062
#define IDS_FMT_JPG       1063
#define IDS_FMT_KVX       1064
#define IDS_FMT_KQP       1065
#define IDS_FMT_ICO       1066
#define IDS_FMT_PCT       1067

/* Messages shared by the codecs. The 9473-9494 texts carry a "%s" for the extension and go
   out through FMT_ReportError. */
#define IDS_FMT_NOTLEGALDIB       4100
#define IDS_FMT_CANTWRITE         8197
#define IDS_FMT_NOMEMLOAD         8202
#define IDS_FMT_CANTOPENOUT       8215
#define IDS_FMT_E_CANTWRITE       9473
#define IDS_FMT_E_DAMAGED         9474
#define IDS_FMT_E_BADCOLORMAP     9475
#define IDS_FMT_E_BADHEADER       9476
#define IDS_FMT_E_INCOMPLETE      9477
#define IDS_FMT_E_NOTLEGAL        9478
#define IDS_FMT_E_NOTLEGALFORMAT  9479
#define IDS_FMT_E_NOMEMIMAGE      9480
#define IDS_FMT_E_OUTOFMEMORY     9481
#define IDS_FMT_E_FILEDAMAGED     9482
#define IDS_FMT_E_UNKNOWNCOMPR    9483
#define IDS_FMT_E_UNKNOWNFORMAT   9484
#define IDS_FMT_E_UNKNOWNSUBFMT   9485
#define IDS_FMT_E_UNRECOGNIZED    9486
#define IDS_FMT_E_UNSUPPORTED     9487
#define IDS_FMT_E_NOMEMSAVE       9488
#define IDS_FMT_E_UNKNOWNERROR    9489
#define IDS_FMT_E_ILLEGALFORMAT   9490
#define IDS_FMT_E_CANTWRITEHDR    9491
#define IDS_FMT_E_CANTWRITEPAL    9492
#define IDS_FMT_E_DECOMPRESS      9493
#define IDS_FMT_E_NOTRASTER       9494
#define IDS_FMT_CONTINUE_LOAD     1296
#define IDS_FMT_UNSUPPORTED_TYPE  17664
#define IDS_FMT_CANNOT_LOAD       17665
#define IDS_FMT_CREATOR_IBMPC     19200

#ifndef RC_INVOKED
#include <windows.h>
#include <stddef.h>
#include "zrklib.h"

/* Kinds */
#define FTK_IMAGE    0x01
#define FTK_METAFILE 0x02
#define FTK_MOVIE    0x04
#define FTK_SOUND    0x08
#define FTK_MUSIC    0x10

/* Save capabilities, one byte per depth slot (1, 4, 8, 16, 24, 32 bits) */
#define CAPS_COLOR      0x01
#define CAPS_GRAY       0x02
#define CAPS_COMPRESS   0x04
#define CAPS_COMPRESSED 0x08
#define FMT_CAPS_SLOTS  6

/* Reader, writer and validator of a file type. A reader gives a new image the caller owns; a
   writer never frees the image; both have told the user when they return 0. The three words
   of a writer: colour 1 = colour, 0 = grey; compressed 1 = write compressed; bits = the depth
   of the image. */
typedef BOOL (*FMTLOADPROC)(LPCSTR file, HDIB *out);
typedef BOOL (*FMTSAVEPROC)(LPCSTR file, HDIB hdib, WORD colour, WORD compressed, WORD bits);
typedef BOOL (*FMTVALIDATEPROC)(LPCSTR file);

struct FILETYPE {
  DWORD index;               /* the record's own position */
  DWORD kind;                /* FTK_* */
  char ext[8];               /* without the dot, NUL-terminated */
  char *desc;                /* heap copy owned by the record */
  FMTLOADPROC load;          /* a reader or a load marker */
  FMTSAVEPROC save;          /* a writer or a save marker */
  FMTVALIDATEPROC validate;
  BYTE caps[FMT_CAPS_SLOTS];
  char *dll;                 /* full path of the serving plug-in; NULL for built-in types */
  DWORD id;                  /* stable type id shared with the plug-ins */
};
#ifndef _WIN64
static_assert(sizeof(FILETYPE) == 48, "FILETYPE is 48 bytes");
static_assert(offsetof(FILETYPE, desc) == 16 && offsetof(FILETYPE, load) == 20 &&
              offsetof(FILETYPE, save) == 24 && offsetof(FILETYPE, validate) == 28 &&
              offsetof(FILETYPE, caps) == 32 && offsetof(FILETYPE, dll) == 40 &&
              offsetof(FILETYPE, id) == 44, "FILETYPE layout");
#endif

/* Markers in the load and save slots; the registry tells them apart by identity. */
BOOL FMT_NoLoader(LPCSTR file, HDIB *out);
BOOL FMT_PluginLoader(LPCSTR file, HDIB *out);
BOOL FMT_LoaderUnavailable(LPCSTR file, HDIB *out);
BOOL FMT_NoSaver(LPCSTR file, HDIB hdib, WORD colour, WORD compressed, WORD bits);
BOOL FMT_PluginSaver(LPCSTR file, HDIB hdib, WORD colour, WORD compressed, WORD bits);
BOOL FMT_SaverUnavailable(LPCSTR file, HDIB hdib, WORD colour, WORD compressed, WORD bits);
BOOL FMT_ValidateBuiltin(LPCSTR file);
BOOL FMT_ValidatePlugin(LPCSTR file);

/* Index of each built-in type, set at registration (-1 before) */
extern int FMT_TypeIndexAuto, FMT_TypeIndexAVI, FMT_TypeIndexBIT, FMT_TypeIndexBMP,
    FMT_TypeIndexCLP, FMT_TypeIndexCUT, FMT_TypeIndexCVP, FMT_TypeIndexDIB, FMT_TypeIndexEPS,
    FMT_TypeIndexGEN, FMT_TypeIndexGIF, FMT_TypeIndexHEX, FMT_TypeIndexICO, FMT_TypeIndexIFF,
    FMT_TypeIndexIMGAurora, FMT_TypeIndexIMGIris, FMT_TypeIndexIMGGem, FMT_TypeIndexJPG,
    FMT_TypeIndexKVX, FMT_TypeIndexKQP, FMT_TypeIndexLBM, FMT_TypeIndexMCP, FMT_TypeIndexMID,
    FMT_TypeIndexMSP, FMT_TypeIndexPCC, FMT_TypeIndexPCX, FMT_TypeIndexPCT, FMT_TypeIndexPPM,
    FMT_TypeIndexRAS, FMT_TypeIndexRGB, FMT_TypeIndexRLE, FMT_TypeIndexSVW, FMT_TypeIndexTGA,
    FMT_TypeIndexTIF, FMT_TypeIndexWAV, FMT_TypeIndexWPG;
/* The index FMT_AutoLoad used for its last load (-1 when the name matched nothing) */
extern int FMT_DetectedType;

/* The table */
int   FMT_RegisterBuiltinTypes(void);
int   FMT_AddType(DWORD kind, LPCSTR ext, LPCSTR desc, FMTLOADPROC load, FMTSAVEPROC save,
                  FMTVALIDATEPROC validate, const BYTE *caps, LPCSTR dll, DWORD id);
int   FMT_AppendRecord(void);
void  FMT_ClearCaps(BYTE caps[FMT_CAPS_SLOTS]);
void  FMT_SetCaps(BYTE caps[FMT_CAPS_SLOTS], BYTE c1, BYTE c4, BYTE c8, BYTE c16, BYTE c24, BYTE c32);
void  FMT_FreeTypes(void);
/* Replaces the reader and writer of a record */
void  FMT_SetCodec(int index, FMTLOADPROC load, FMTSAVEPROC save);
/* The JPG, KVX and KQP rows read and write through the format plug-in while it is bound,
   and are unavailable otherwise; called whenever IMGHOST was loaded or freed */
void  FMT_BindPluginRows(void);
int   FMT_GetLastIndex(void);

/* Dispatch */
BOOL  FMT_LoadByType(LPCSTR file, HDIB *out, int index);
BOOL  FMT_SaveByType(LPCSTR file, HDIB hdib, WORD colour, WORD compressed, WORD bits, int index);
BOOL  FMT_ValidateByType(LPCSTR file, int index);
int   FMT_TypeFromFileName(LPCSTR file);
BOOL  FMT_AutoLoad(LPCSTR file, HDIB *out);
void  FMT_ReportError(WORD stringId, int index);

/* Accessors */
BOOL  FMT_GetExtension(int index, char *out);      /* out: at least 8 bytes */
void  FMT_GetDescription(int index, char *out);    /* out: at least 256 bytes */
DWORD FMT_GetKind(int index);
BOOL  FMT_HasLoader(int index);
BOOL  FMT_HasSaver(int index);
BOOL  FMT_IsLoaderUnavailable(int index);
BOOL  FMT_IsSaverUnavailable(int index);
int   FMT_GetSaveCaps(int index, int slot);
BOOL  FMT_TestSaveCaps(int index, int slot, int mask);
DWORD FMT_GetTypeId(int index);
int   FMT_IndexFromTypeId(DWORD id);
char *FMT_GetPluginPath(int index);

/* Filters of the Open and Save As dialogs: "description\0*.ext\0" per type, then a closing
   NUL. FMT_FilterBufferSize is the bytes either filter takes at most; a build writes within
   `size` bytes (an entry that does not fit is left out with all after it) and gives the count
   of entries, with their type ids in `ids` (room for one per type). A NULL buffer only
   counts. */
DWORD FMT_FilterBufferSize(void);
WORD  FMT_BuildOpenFilter(char *buffer, DWORD size, DWORD *ids);
WORD  FMT_BuildSaveFilter(char *buffer, DWORD size, DWORD *ids);

/* A reader's question whether to go on loading a damaged file (string 1296 or the codec's
   own): TRUE to go on. A No during the program's batch run also asks whether to cancel the
   batch. */
BOOL  FMT_AskContinue(WORD questionId);

/* Fills a 40-byte BI_RGB header for a reader (ZRK_DibInitHeader) and posts it to the load
   information (DIS_PostHeader). */
void  FMT_InitDibHeader(BITMAPINFOHEADER *bi, int width, int height, int bits, int rowBytes,
                        int colours);

/* Current load and save types */
void  FMT_SetLoadType(int index);
int   FMT_GetLoadType(void);
void  FMT_SetSaveType(HWND window, int index);
int   FMT_GetSaveType(void);
BOOL  FMT_LoadCurrentType(LPCSTR file, HDIB *out);
BOOL  FMT_LoadFile(char *file, HDIB *out);
BOOL  FMT_SaveFile(char *file, HDIB hdib, WORD colour, WORD compressed, WORD bits);
void  FMT_GetLoadPattern(char *out);                /* out: at least 11 bytes */

#endif /* RC_INVOKED */
#endif
