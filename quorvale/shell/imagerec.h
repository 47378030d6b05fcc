/* Image records of the image windows: the current record at window slot 0 and the undo record
   at window slot 1, the accessors every module (and the host) reads and changes them through,
   installing an edit with one level of undo, and three small copy operations. */
#ifndef IMAGEREC_H
#define IMAGEREC_H

/* Field ids: byte places of the fields in the 32-bit record. They are the numbers the host
   and the plug-ins speak on both targets; the accessors map them to the fields. */
#define IMW_FLAGS       0
#define IMW_HDIB        4
#define IMW_HEXTRA      8
#define IMW_HBITMAP     12
#define IMW_HPALETTE    16
#define IMW_PALCHANGES  20
#define IMW_BITCOUNT    24
#define IMW_COMPRESSED  28
#define IMW_TYPE        32
#define IMW_NOSAVEOPTS  36
#define IMW_MCIALIAS    40
#define IMW_XSCROLL     44
#define IMW_YSCROLL     48
#define IMW_FILESIZE    52
#define IMW_PATH        56
#define IMW_RESERVED    60
#define IMW_COMMENTS    64

/* Flag bits of IMW_FLAGS */
#define IMF_MODIFIED  0x0001
#define IMF_UNTITLED  0x0002
#define IMF_COLOR     0x0004
#define IMF_SPARE     0x0008
#define IMF_RASTER    0x0010
#define IMF_VECTOR    0x0020
#define IMF_MOVIE     0x0040
#define IMF_SOUND     0x0200
#define IMF_MUSIC     0x0400
#define IMF_MEDIA     (IMF_MOVIE | IMF_SOUND | IMF_MUSIC)

#define IMAGECREATE_IMAGE 1
#define IMAGECREATE_BARE  2

/* Strings of the image windows */
#define IDS_IMAGE_TITLE   1281
#define IDS_NO_NEW_WINDOW 8226

#ifndef RC_INVOKED
#include <windows.h>
#include <stddef.h>
#include "zrklib.h"

/* One record. Handles are pointer-wide on x86_64; on i686 this is the 68-byte record whose
   byte places are the field ids. */
struct IMAGEREC {
  DWORD    flags;       /* IMF_* */
  HDIB     hDib;        /* the image */
  HGLOBAL  hExtra;      /* block that only the host sets */
  HBITMAP  hBitmap;     /* device bitmap for drawing, or 0 */
  HPALETTE hPalette;    /* display palette */
  int      palChanges;
  int      bitCount;    /* depth as shown and saved: 1, 4, 8, 16, 24 or 32 */
  int      compressed;
  int      type;        /* file-type index, -1 none */
  int      noSaveOpts;
  int      mciAlias;
  int      xScroll;
  int      yScroll;
  int      fileSize;
  HGLOBAL  hPath;       /* NUL-terminated full path */
  DWORD    reserved;    /* only the host writes it */
  HGLOBAL  hComments;   /* NUL-terminated comment text */
};
typedef IMAGEREC *LPIMAGEREC;

/* The block passed as the MDI creation parameter of an image window. */
struct IMAGECREATE {
  short kind;           /* IMAGECREATE_IMAGE or IMAGECREATE_BARE; others act as IMAGE */
  short unused;
  HDIB  hDib;           /* the image, or 0 for an empty window */
};

#ifndef _WIN64
static_assert(sizeof(IMAGEREC) == 68, "image record is 68 bytes");
static_assert(offsetof(IMAGEREC, hDib) == IMW_HDIB, "field place");
static_assert(offsetof(IMAGEREC, hExtra) == IMW_HEXTRA, "field place");
static_assert(offsetof(IMAGEREC, hBitmap) == IMW_HBITMAP, "field place");
static_assert(offsetof(IMAGEREC, hPalette) == IMW_HPALETTE, "field place");
static_assert(offsetof(IMAGEREC, palChanges) == IMW_PALCHANGES, "field place");
static_assert(offsetof(IMAGEREC, bitCount) == IMW_BITCOUNT, "field place");
static_assert(offsetof(IMAGEREC, compressed) == IMW_COMPRESSED, "field place");
static_assert(offsetof(IMAGEREC, type) == IMW_TYPE, "field place");
static_assert(offsetof(IMAGEREC, noSaveOpts) == IMW_NOSAVEOPTS, "field place");
static_assert(offsetof(IMAGEREC, mciAlias) == IMW_MCIALIAS, "field place");
static_assert(offsetof(IMAGEREC, xScroll) == IMW_XSCROLL, "field place");
static_assert(offsetof(IMAGEREC, yScroll) == IMW_YSCROLL, "field place");
static_assert(offsetof(IMAGEREC, fileSize) == IMW_FILESIZE, "field place");
static_assert(offsetof(IMAGEREC, hPath) == IMW_PATH, "field place");
static_assert(offsetof(IMAGEREC, reserved) == IMW_RESERVED, "field place");
static_assert(offsetof(IMAGEREC, hComments) == IMW_COMMENTS, "field place");
static_assert(sizeof(IMAGECREATE) == 8 && offsetof(IMAGECREATE, hDib) == 4, "creation block");
#endif

/* Window slots of an image window: pointer-wide words. The class reserves IMW_WNDEXTRA. */
#define IMW_SLOT_CURRENT 0
#define IMW_SLOT_UNDO    ((int)sizeof(LONG_PTR))
#define IMW_WNDEXTRA     ((int)(2 * sizeof(LONG_PTR)))

#define IMW_CLASSNAME "GenericWClass"

/* Accessors. A field id that is not one of the ids above reads 0 and is not written. */
DWORD_PTR IMW_GetField(HWND hwnd, int id);
void      IMW_SetField(HWND hwnd, int id, DWORD_PTR value);
/* Pure: the field an id names in a record, and whether it is pointer-wide; NULL for an id
   that names no field. */
void     *IMW_FieldPtr(IMAGEREC *rec, int id, int *pointerWide);
int       IMW_TestFlag(HWND hwnd, DWORD mask);
void      IMW_SetFlag(HWND hwnd, DWORD mask, int on);
int       IMW_GetType(HWND hwnd);
void      IMW_SetType(HWND hwnd, int type);
HDIB      IMW_GetHDib(HWND hwnd);
HBITMAP   IMW_GetHBitmap(HWND hwnd);
HPALETTE  IMW_GetHPalette(HWND hwnd);
void      IMW_GetHandles(HWND hwnd, HDIB *dib, HBITMAP *bitmap, HPALETTE *palette);
HDIB      IMW_CopyHDib(HWND hwnd);
HBITMAP   IMW_CopyHBitmap(HWND hwnd);
HPALETTE  IMW_CopyHPalette(HWND hwnd);

/* The two record slots of a window */
IMAGEREC *IMW_GetRecord(HWND hwnd);
IMAGEREC *IMW_GetUndoRecord(HWND hwnd);

/* What the records need from the windows: the records are data, and the image windows
   hand these over when their class is registered (IMW_RegisterClass). Without them a
   record's handles are freed, nothing is fitted, and a movie or sound window's picture is
   installed as an image. */
struct IMWHOOKS {
  /* frees a record's image, display bitmap and palette, or hands to the clipboard those it
     still owes (delayed rendering) */
  void (*release)(HWND hwnd, HDIB dib, HBITMAP bitmap, HPALETTE palette);
  /* a new image was installed: the window fits itself to it */
  void (*fit)(HWND hwnd, HDIB dib);
  /* a new window of a movie or sound (kind DIS_TYPE_MOVIE, _SOUND or _MUSIC) takes its
     picture and starts its player */
  void (*startMedia)(HWND hwnd, HDIB dib, int kind);
};
/* The table must outlive its use; NULL for none. Gives the table it replaces. */
const IMWHOOKS *IMW_SetHooks(const IMWHOOKS *hooks);

/* Record operations */
void IMW_CreateRecord(HWND hwnd);
void IMW_AttachHDib(HWND hwnd, HDIB hdib);
void IMW_SetHDib(HWND hwnd, HDIB hdib);
void IMW_SwapUndo(HWND hwnd, int repaint, int rename);
int  IMW_CanUndo(HWND hwnd);
void IMW_DropUndo(HWND hwnd);
void IMW_DeleteHDib(HWND hwnd);
void IMW_ReleaseObjects(HWND hwnd, IMAGEREC *rec);
void IMW_CopyRecord(IMAGEREC *to, const IMAGEREC *from);
void IMW_DestroyRecords(HWND hwnd);
/* Record set-up of a new window from its creation block and the load information */
void IMW_InitRecords(HWND hwnd, const IMAGECREATE *create);

/* Pure helpers */
/* Depth shown for n = bits per pixel x planes of the load information */
int  IMW_DepthBucket(int n);
/* 1 when every colour-table entry that the image holds has red = green = blue: biClrUsed
   entries, or 2^bits when biClrUsed is 0, never more than `available` entries (what the block
   really holds). Images of more than 8 bits, and tables with no entry, are not grey. */
int  IMW_IsGreyTable(const BITMAPINFOHEADER *bi, const RGBQUAD *colors, size_t available);
/* Replaces everything after the first '.' of the file-name part of the title (after the last
   backslash) by the extension; 0 and the title unchanged when that name has no '.'. */
int  IMW_RenameTitle(char *title, size_t size, const char *extension);

/* Copies owned by the caller */
HGLOBAL  MAI_CopyGlobal(HGLOBAL h);
HPALETTE MAI_CopyPalette(HPALETTE hpal);
HBITMAP  MAI_CopyBitmap(HBITMAP hbm);

#endif
#endif
