/* The built-in file types, registered at start-up in this fixed order. The settings keep the
   current load and save types by index, so the order is part of the stored data. A type
   whose codec is not in this build is listed with the "unavailable" marker. */
#include "qvglobals.h"
#include "fmt.h"
#include "bmp.h"
#include "gif.h"
#include "ppm.h"
#include "ras.h"
#include "sgi.h"
#include "tga.h"
#include "pcx.h"
#include "ico.h"
#include "tif.h"
#include "pct.h"
#include "wpg.h"
#include "genhex.h"
#include "eps.h"
#include "iff.h"
#include "avi.h"
#include "sndload.h"
#include "jpgplug.h"

// Fills the file-type registry from one constant table and publishes the index at which each row
// landed. FMT_RegisterBuiltinTypes passes the rows to FMT_AddType in table order and stores each
// result in the variable its row points to; until then the variables hold -1, which the registry's
// lookups reject. FMT_BindPluginRows has to run after that, because it reaches its three rows
// through those variables. It then gives them the JPP codecs or the "unavailable" markers, as
// JPP_IsBound says.
int FMT_TypeIndexAuto = -1, FMT_TypeIndexAVI = -1, FMT_TypeIndexBIT = -1, FMT_TypeIndexBMP = -1,
    FMT_TypeIndexCLP = -1, FMT_TypeIndexCUT = -1, FMT_TypeIndexCVP = -1, FMT_TypeIndexDIB = -1,
    FMT_TypeIndexEPS = -1, FMT_TypeIndexGEN = -1, FMT_TypeIndexGIF = -1, FMT_TypeIndexHEX = -1,
    FMT_TypeIndexICO = -1, FMT_TypeIndexIFF = -1, FMT_TypeIndexIMGAurora = -1,
    FMT_TypeIndexIMGIris = -1, FMT_TypeIndexIMGGem = -1, FMT_TypeIndexJPG = -1,
    FMT_TypeIndexKVX = -1, FMT_TypeIndexKQP = -1, FMT_TypeIndexLBM = -1, FMT_TypeIndexMCP = -1,
    FMT_TypeIndexMID = -1, FMT_TypeIndexMSP = -1, FMT_TypeIndexPCC = -1, FMT_TypeIndexPCX = -1,
    FMT_TypeIndexPCT = -1, FMT_TypeIndexPPM = -1, FMT_TypeIndexRAS = -1, FMT_TypeIndexRGB = -1,
    FMT_TypeIndexRLE = -1, FMT_TypeIndexSVW = -1, FMT_TypeIndexTGA = -1, FMT_TypeIndexTIF = -1,
    FMT_TypeIndexWAV = -1, FMT_TypeIndexWPG = -1;

// Short names that keep a table row on one line. They are plain macros in force to the end of the
// file, so a header included below them would have its own I, M, S or U replaced.
#define I FTK_IMAGE
#define M FTK_MOVIE
#define S FTK_SOUND
#define U FTK_MUSIC
// The NO markers mean the type has no such codec, and FMT_HasLoader or FMT_HasSaver then answers
// FALSE. With the UN markers those two answer TRUE, and the file dialogs' filters drop the type by
// a separate test.
#define NOLOAD FMT_NoLoader
#define NOSAVE FMT_NoSaver
#define UNLOAD FMT_LoaderUnavailable
#define UNSAVE FMT_SaverUnavailable

namespace {
// One row of the table: the arguments of one FMT_AddType call and the place for its result.
struct BUILTINTYPE {
  int *indexVar;
  const char *ext;
  DWORD kind;
  WORD descId;
  FMTLOADPROC load;
  FMTSAVEPROC save;
  bool nullCaps;          /* registered with no capability array at all */
  // Slots stand in the order of FMT_SetCaps: c1, c4, c8, c16, c24, c32. Each byte is a mask for
  // FMT_TestSaveCaps: the 7 in TGA's third slot passes masks 1, 2 and 4 but not 8.
  BYTE caps[FMT_CAPS_SLOTS];
  // Has nothing to do with the row's position. FMT_IndexFromTypeId returns the first record with
  // the id, so a new row needs one that no other row has.
  DWORD id;
};
}

// Rows may share an extension, as the three IMG rows do. FMT_ValidateBuiltin accepts every name,
// so FMT_TypeFromFileName settles on the first of them.
static const BUILTINTYPE s_builtin[] = {
  {&FMT_TypeIndexAuto,       "*",   I, IDS_FMT_ALL,      FMT_AutoLoad, NOSAVE, true,  {0, 0, 0, 0, 0, 0},    3},
  {&FMT_TypeIndexAVI,       "AVI", M, IDS_FMT_AVI,      AVI_Load,     NOSAVE, true,  {0, 0, 0, 0, 0, 0},    123},
  {&FMT_TypeIndexBIT,       "BIT", I, IDS_FMT_BIT,      UNLOAD,       NOSAVE, true,  {0, 0, 0, 0, 0, 0},    10},
  {&FMT_TypeIndexBMP,       "BMP", I, IDS_FMT_BMP,      DIB_Load,     DIB_Save, false, {3, 1, 1, 0, 1, 1},  9},
  {&FMT_TypeIndexCLP,       "CLP", I, IDS_FMT_CLP,      CLP_Load,     NOSAVE, false, {0, 0, 0, 0, 0, 0},    22},
  {&FMT_TypeIndexCUT,       "CUT", I, IDS_FMT_CUT,      UNLOAD,       NOSAVE, false, {0, 0, 0, 0, 0, 0},    26},
  {&FMT_TypeIndexCVP,       "CVP", I, IDS_FMT_CVP,      UNLOAD,       UNSAVE, false, {0, 0, 0, 0, 1, 0},    27},
  {&FMT_TypeIndexDIB,       "DIB", I, IDS_FMT_DIB,      DIB_Load,     DIB_Save, false, {7, 5, 5, 0, 1, 1},  31},
  {&FMT_TypeIndexEPS,       "EPS", I, IDS_FMT_EPS,      NOLOAD,       EPS_Save, false, {3, 3, 3, 0, 3, 0},    38},
  {&FMT_TypeIndexGEN,       "GEN", I, IDS_FMT_GEN,      GEN_Load,     GEN_Save, false, {0, 0, 0, 0, 3, 0},    46},
  {&FMT_TypeIndexGIF,       "GIF", I, IDS_FMT_GIF,      GIF_Load,     GIF_Save, false, {9, 9, 9, 0, 0, 0},  47},
  {&FMT_TypeIndexHEX,       "HEX", I, IDS_FMT_HEX,      HEX_Load,     HEX_Save, false, {2, 3, 3, 0, 3, 0},    52},
  {&FMT_TypeIndexICO,       "ICO", I, IDS_FMT_ICO,      ICO_Load,     ICO_Save, false, {1, 1, 1, 0, 0, 0},  54},
  {&FMT_TypeIndexIFF,       "IFF", I, IDS_FMT_IFF,      IFF_Load,     IFF_Save, false, {0, 0, 0, 0, 1, 0},    55},
  {&FMT_TypeIndexIMGAurora, "IMG", I, IDS_FMT_IMG_AUR,  UNLOAD,       UNSAVE, false, {0, 0, 0, 0, 1, 0},    7},
  {&FMT_TypeIndexIMGIris,   "IMG", I, IDS_FMT_IMG_IRIS, UNLOAD,       UNSAVE, false, {0, 0, 2, 0, 0, 0},    34},
  {&FMT_TypeIndexIMGGem,    "IMG", I, IDS_FMT_IMG_GEM,  UNLOAD,       NOSAVE, false, {0, 0, 0, 0, 0, 0},    58},
  {&FMT_TypeIndexJPG,       "JPG", I, IDS_FMT_JPG,      UNLOAD,       UNSAVE, false, {0, 0, 11, 0, 9, 0},   59},
  {&FMT_TypeIndexKVX,       "KVX", I, IDS_FMT_KVX,      UNLOAD,       UNSAVE, false, {0, 0, 11, 0, 9, 0},   32},
  {&FMT_TypeIndexKQP,       "KQP", I, IDS_FMT_KQP,      UNLOAD,       UNSAVE, false, {0, 0, 11, 0, 9, 0},   69},
  {&FMT_TypeIndexLBM,       "LBM", I, IDS_FMT_LBM,      IFF_Load,     NOSAVE, false, {0, 0, 0, 0, 0, 0},    61},
  {&FMT_TypeIndexMCP,       "MCP", I, IDS_FMT_MCP,      UNLOAD,       NOSAVE, false, {0, 0, 0, 0, 0, 0},    65},
  {&FMT_TypeIndexMID,       "MID", U, IDS_FMT_MID,      SND_Load,     NOSAVE, true,  {0, 0, 0, 0, 0, 0},    127},
  {&FMT_TypeIndexMSP,       "MSP", I, IDS_FMT_MSP,      UNLOAD,       NOSAVE, false, {0, 0, 0, 0, 0, 0},    70},
  {&FMT_TypeIndexPCC,       "PCC", I, IDS_FMT_PCC,      PCX_Load,     NOSAVE, false, {0, 0, 0, 0, 0, 0},    78},
  {&FMT_TypeIndexPCX,       "PCX", I, IDS_FMT_PCX,      PCX_Load,     PCX_Save, false, {10, 11, 11, 0, 11, 0}, 81},
  {&FMT_TypeIndexPCT,       "PCT", I, IDS_FMT_PCT,      PCT_Load,     UNSAVE, false, {0, 0, 0, 0, 0, 0},    75},
  {&FMT_TypeIndexPPM,       "PPM", I, IDS_FMT_PPM,      PPM_Load,     PPM_Save, false, {0, 0, 1, 0, 1, 0},    88},
  {&FMT_TypeIndexRAS,       "RAS", I, IDS_FMT_RAS,      RAS_Load,     RAS_Save, false, {2, 0, 3, 0, 3, 0},    94},
  {&FMT_TypeIndexRGB,       "RGB", I, IDS_FMT_RGB,      SGI_Load,     SGI_Save, false, {0, 0, 2, 0, 1, 0},    98},
  {&FMT_TypeIndexRLE,       "RLE", I, IDS_FMT_RLE,      DIB_Load,     DIB_Save, false, {11, 11, 11, 0, 0, 0}, 101},
  {&FMT_TypeIndexSVW,       "SVW", I, IDS_FMT_SVW,      UNLOAD,       NOSAVE, false, {0, 0, 0, 0, 0, 0},    111},
  {&FMT_TypeIndexTGA,       "TGA", I, IDS_FMT_TGA,      TGA_Load,     TGA_Save, false, {0, 0, 7, 5, 5, 5},    112},
  {&FMT_TypeIndexTIF,       "TIF", I, IDS_FMT_TIF,      TIF_Load,     TIF_Save, false, {5, 7, 7, 7, 7, 7},    113},
  {&FMT_TypeIndexWAV,       "WAV", S, IDS_FMT_WAV,      SND_Load,     NOSAVE, true,  {0, 0, 0, 0, 0, 0},    126},
  {&FMT_TypeIndexWPG,       "WPG", I, IDS_FMT_WPG,      WPG_Load,     WPG_Save, false, {11, 11, 11, 0, 0, 0}, 119},
};

// Returns the index of the last row, or -1 if adding that row failed. A second call would append
// every type again and point the variables at the new copies.
int FMT_RegisterBuiltinTypes(void)
{
  int last = -1;
  for (const BUILTINTYPE &b : s_builtin) {
    char desc[256];
    // A missing string gives an empty description, but the row is still added, so the indexes
    // after it do not shift. FMT_AddType copies the text, which lets the buffer be reused.
    if (LoadStringA(hInst, b.descId, desc, sizeof(desc)) <= 0)
      desc[0] = 0;
    // When memory runs out this is -1, which goes into the row's variable, and the loop carries on
    // with the next row.
    last = FMT_AddType(b.kind, b.ext, desc, b.load, b.save, FMT_ValidateBuiltin,
                       b.nullCaps ? NULL : b.caps, NULL, b.id);
    *b.indexVar = last;
  }
  return last;
}

void FMT_BindPluginRows(void)
{
  BOOL bound = JPP_IsBound();
  // Read afresh on each call; a static array would keep the indexes of the first call.
  const int rows[] = {FMT_TypeIndexJPG, FMT_TypeIndexKVX, FMT_TypeIndexKQP};
  // Works in both directions, so it can be called again when the binding changes. Loader and saver
  // change together, while the row's capabilities and id stay as registered.
  for (int index : rows)
    FMT_SetCodec(index, bound ? JPP_LoadJPG : UNLOAD, bound ? JPP_SaveJPG : UNSAVE);
}
