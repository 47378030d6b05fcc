/* What every image operation shares: the checked view of a packed DIB, new result blocks,
   the widening of 16-bit images, the message seam and the progress seam.

   16-bit images: every operation first widens a 16-bit image to 24 bits
   (ZRK_DIBConvert16To24) and works on that, so its result is a 24-bit image; the command
   that installs it tells the host the new depth. No operation works on 5-5-5 pixels itself. */
#ifndef IMGUTIL_H
#define IMGUTIL_H

#include <windows.h>
#include "zrklib.h"
#include "dibgeom.h"

/* The plug-in's module instance (strings, resources) and the owner of the host's progress
   window; the plug-in's entry point and initialisation set them. */
extern HINSTANCE hInstImage;
extern HWND hwndThermoOwner;

/* ---- a checked view of a locked packed DIB ---- */
struct IMGVIEW {
  BITMAPINFOHEADER *bi;
  RGBQUAD *colors;   /* the stored colour table */
  DWORD ncolors;     /* its entries: biClrUsed, else 2^bits below 16 bits, else 0 */
  DWORD tableBytes;  /* ncolors x 4 */
  BYTE *bits;        /* stored row 0 (the bottom row) */
  DWORD width, height;
  WORD bpp;
  DWORD stride;      /* the padded row size */
};

/* Locks `h` and checks it through the one checked view of the bitmap geometry (ZRK_DibView):
   a header of 40 bytes or more, BI_RGB, width and height above 0, 1, 4, 8, 24 or 32 bits (16
   as well when `allow16`), at most 256 table entries, and a block that holds header, table
   and every row. FALSE (the block left unlocked) otherwise. */
BOOL IMG_ViewOpen(HDIB h, IMGVIEW *v, BOOL allow16 = FALSE);
inline void IMG_ViewClose(HDIB h) { GlobalUnlock(h); }

/* Row y (0 = bottom) */
inline BYTE *IMG_Row(const IMGVIEW *v, DWORD y) { return v->bits + (SIZE_T)v->stride * y; }

/* A new moveable block for an image of `width` x `height` at `bits`, with `tableEntries`
   colour-table entries after the header: the header is `proto` (40 bytes) with biSize,
   biWidth, biHeight, biBitCount, biSizeImage and biClrUsed (= tableEntries, except when
   keepClrUsed) set; zero-filled when `zero`. Locked into `v`. NULL when the size is past
   ZRK_DIB_MAXBYTES or memory runs out. */
HDIB IMG_NewDIB(const BITMAPINFOHEADER *proto, DWORD width, DWORD height, WORD bits,
                DWORD tableEntries, BOOL keepClrUsed, BOOL zero, IMGVIEW *v);
/* A zero-filled image of the source's depth, header and colour table at another size, locked
   into `d`; NULL as for IMG_NewDIB */
HDIB IMG_NewLike(const IMGVIEW &s, DWORD width, DWORD height, IMGVIEW *d);
/* The byte size IMG_NewDIB would allocate, or 0 when it is past ZRK_DIB_MAXBYTES */
unsigned long long IMG_DIBBytes(DWORD width, DWORD height, WORD bits, DWORD tableEntries);

/* The image an operation works on: `h` itself, or for a 16-bit image a 24-bit copy that the
   caller frees (*owned set). NULL when `h` is NULL or the copy cannot be made. */
HDIB IMG_Widen16(HDIB h, BOOL *owned);
/* Why IMG_Widen16 gave NULL for `h`, as the message to show: 1538 for 16-bit pixels with
   colour masks (any coding but plain 5-5-5, which no operation takes), `noImage` for no
   image or a damaged one, `noMemory` when only memory was missing */
UINT IMG_WidenFailure(HDIB h, UINT noImage, UINT noMemory);

/* Bit runs of 1- and 4-bit rows (most significant bit first), for pixels that do not start
   on a byte. IMG_CopyBits writes `count` bits taken from bit `from` of `src` to the start of
   `dst`, the unused bits of its last byte zero; it reads only the bytes that hold those bits.
   IMG_PutBits writes the first `count` bits of `src` at bit `to` of `dst` and keeps every
   other bit of `dst`. */
void IMG_CopyBits(const BYTE *src, unsigned long long from, BYTE *dst, unsigned long long count);
void IMG_PutBits(BYTE *dst, unsigned long long to, const BYTE *src, unsigned long long count);

/* The colour table widened to 256 entries; entries past the stored table read black */
void IMG_FullTable(const IMGVIEW *v, RGBQUAD out[256]);

/* A locked source for an operation: widened when 16-bit, checked and locked. The
   destructor unlocks and frees what it made. ok() is FALSE when the image is missing, not
   usable or could not be widened. */
class IMGSOURCE {
public:
  explicit IMGSOURCE(HDIB h);
  ~IMGSOURCE();
  BOOL ok() const { return locked_; }
  /* The message id of the failure: that of IMG_WidenFailure when a 16-bit image could not
     be widened, else `noImage` */
  UINT Failure(UINT noImage, UINT noMemory) const
  {
    return widenFailed_ ? IMG_WidenFailure(given_, noImage, noMemory) : noImage;
  }
  IMGVIEW v;
  IMGSOURCE(const IMGSOURCE &) = delete;
  IMGSOURCE &operator=(const IMGSOURCE &) = delete;
private:
  HDIB given_;
  HDIB h_;
  BOOL owned_;
  BOOL locked_;
  BOOL widenFailed_;
};

/* ---- messages ----
   Every message of the plug-in goes through IMG_MessageCaption: by default a message box with
   no owner (and the system's default caption unless one is given). Tests install their own
   method. */
typedef int (*IMGMESSAGEPROC)(LPCSTR text, LPCSTR caption, UINT style);
/* Installs `proc` (NULL = the message box) and returns the one it replaces */
IMGMESSAGEPROC IMG_SetMessageProc(IMGMESSAGEPROC proc);
int IMG_MessageCaption(LPCSTR text, LPCSTR caption, UINT style);
/* With the system's default caption */
int IMG_MessageText(LPCSTR text, UINT style);
/* String `id` of the plug-in (at most 127 characters; "Internal error (id = n)" when it is
   missing), task-modal with an OK button */
void IMG_Message(UINT id);

/* ---- progress ----
   The host's progress window, reached through procedures that the plug-in's initialisation
   installs (none by default, so nothing is shown). Ranges and positions are 16-bit: a longer
   range is scaled down to 65535 steps. */
struct IMGTHERMOPROCS {
  void (*open)(HWND owner, LPCSTR caption);
  void (*range)(WORD first, WORD last);
  void (*pos)(WORD pos);
  void (*close)(void);
};
void IMG_SetThermoProcs(const IMGTHERMOPROCS *procs);

class IMGTHERMO {
public:
  IMGTHERMO() : end_(0), open_(FALSE) {}
  ~IMGTHERMO() { Close(); }
  /* Opens the window over `owner` with string `captionId` and the range 0..end */
  void Open(HWND owner, UINT captionId, DWORD end);
  void Pos(DWORD pos);
  void Close();
private:
  DWORD end_;
  BOOL open_;
};

#endif
