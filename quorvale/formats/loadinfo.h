/* The load-information record and its "Loading..." popup: readers publish what they learn
   about a file field by field, and the image window made from the image copies the record. */
#ifndef LOADINFO_H
#define LOADINFO_H

/* Row labels and texts */
#define IDS_DIS_SCALE100   19969
#define IDS_DIS_SCALE50    19970
#define IDS_DIS_SCALE0     19971
#define IDS_DIS_FILE       19972
#define IDS_DIS_FORMAT     19973
#define IDS_DIS_WIDTH      19974
#define IDS_DIS_HEIGHT     19975
#define IDS_DIS_PALETTE    19976
#define IDS_DIS_PLANES     19977
#define IDS_DIS_COLORS     19978
#define IDS_DIS_GRAY       19979
#define IDS_DIS_MEMORY     19980
#define IDS_DIS_COMPRESSED 19981
#define IDS_DIS_BPP        19982
#define IDS_DIS_TYPE       19983
#define IDS_DIS_VERSION    19984
#define IDS_DIS_CREATOR    19985
#define IDS_DIS_TRUE       19986
#define IDS_DIS_FALSE      19987
#define IDS_DIS_UNKNOWN    19988
#define IDS_DIS_RASTER     19989
#define IDS_DIS_VECTOR     19990
#define IDS_DIS_METAFILE   19992
#define IDS_DIS_LOADING    19993
#define IDS_DIS_ANIMATION  19994
#define IDS_DIS_WAVE       19995
#define IDS_DIS_MIDI       19996

/* Field ids: the byte offsets of the fields in the 32-bit record. Hosts and plug-ins speak
   these numbers on every target. */
#define DIS_FILE          0
#define DIS_UNUSED4       4
#define DIS_WIDTH         8
#define DIS_HEIGHT        12
#define DIS_PALETTE       16
#define DIS_PLANES        20
#define DIS_COLORS        24
#define DIS_GRAY          28
#define DIS_MEMORY        32
#define DIS_COMPRESSED    36
#define DIS_BITSPERPIXEL  40
#define DIS_TYPE          44
#define DIS_VERSION       48
#define DIS_CREATOR       52
#define DIS_EXTRA         56

#define DIS_TYPE_RASTER 0
#define DIS_TYPE_VECTOR 1
#define DIS_TYPE_MOVIE  3
#define DIS_TYPE_SOUND  4
#define DIS_TYPE_MUSIC  5

#define DIS_LAYOUT_ROWS 22

#ifndef RC_INVOKED
#include <windows.h>
#include <stddef.h>

struct DISPLAYINFO {
  char *file;          /* heap copy of the name given to DIS_Open */
  DWORD unused4;
  int width;
  int height;
  int palette;         /* boolean, -1 unknown */
  int planes;
  int colors;
  int gray;            /* boolean */
  int memory;
  int compressed;      /* boolean */
  int bitsPerPixel;
  int type;            /* DIS_TYPE_* */
  int version;
  char *creator;       /* heap copy or NULL */
  WORD extra;          /* 16 bits used */
};
#ifndef _WIN64
static_assert(offsetof(DISPLAYINFO, unused4) == DIS_UNUSED4 &&
              offsetof(DISPLAYINFO, width) == DIS_WIDTH && offsetof(DISPLAYINFO, height) == DIS_HEIGHT &&
              offsetof(DISPLAYINFO, palette) == DIS_PALETTE && offsetof(DISPLAYINFO, planes) == DIS_PLANES &&
              offsetof(DISPLAYINFO, colors) == DIS_COLORS && offsetof(DISPLAYINFO, gray) == DIS_GRAY &&
              offsetof(DISPLAYINFO, memory) == DIS_MEMORY &&
              offsetof(DISPLAYINFO, compressed) == DIS_COMPRESSED &&
              offsetof(DISPLAYINFO, bitsPerPixel) == DIS_BITSPERPIXEL &&
              offsetof(DISPLAYINFO, type) == DIS_TYPE && offsetof(DISPLAYINFO, version) == DIS_VERSION &&
              offsetof(DISPLAYINFO, creator) == DIS_CREATOR && offsetof(DISPLAYINFO, extra) == DIS_EXTRA,
              "DISPLAYINFO field ids are its byte offsets");
#endif

/* The one load-information record (read it; change it through the setters) */
extern DISPLAYINFO DIS_Info;

void DIS_Open(HWND parent, LPCSTR file);
void DIS_Close(void);
/* The setters and DIS_GetInfo ignore ids that name no field, integer setters ignore the two
   text fields and DIS_SetInfoString ignores the numeric ones. */
void DIS_SetInfoInt(int id, int value);
void DIS_SetInfoLong(int id, int value);
void DIS_SetInfoString(int id, LPCSTR text);
/* DIS_SetInfoString with the program's string `textId` (empty when it has none) */
void DIS_SetInfoText(int id, UINT textId);
/* Copies a numeric field's 32-bit value; *out stays untouched for any other id */
void DIS_GetInfo(int id, DWORD *out);
void DIS_ShowInfo(void);
/* Posts a new image's width, height, colour count (as palette and colours) and biSizeImage
   (as memory), then DIS_ShowInfo */
void DIS_PostHeader(const BITMAPINFOHEADER *bi);
void DIS_SetProgressRange(WORD start, WORD end);
void DIS_SetProgress(WORD stage);
void DIS_SetShowFlag(int flag);
LRESULT CALLBACK DIS_DisplayProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

/* The popup while a load runs (NULL otherwise) */
HWND DIS_GetWindow(void);
/* One row of the popup's layout: string id (0 none) and a rectangle in dialog units */
struct DISLAYOUTROW {
  WORD id;
  short x, y, w, h;
};
/* The layout in use (after the first DIS_Open) */
const DISLAYOUTROW *DIS_GetLayout(void);
/* Text id shown by the "Type:" row for a DIS_TYPE value while a type of these kinds loads */
WORD DIS_TypeTextId(int type, DWORD kind);

#endif /* RC_INVOKED */
#endif
