/* Image records: accessors, installing an image with one level of undo, the undo swap,
   release and destruction, and the copy operations for blocks, palettes and bitmaps. */
#include "qvglobals.h"
#include "imagerec.h"
#include "imagewnd.h"
#include "settings.h"
#include "batch.h"
#include "jpgplug.h"
#include "status.h"
#include "frame.h"
#include "host.h"
#include "loadinfo.h"
#include "fmt.h"
#include <stdlib.h>
#include <string.h>

/* ---- field table ------------------------------------------------------------------------ */

/* Field id -> place of the field in the record of this target. */
static const struct {
  int id;
  size_t offset;
  // 1 for a field as wide as a pointer, 0 for one of 32 bits. It must match the record: a wrong 0
  // would cut a handle in a 64-bit program, a wrong 1 would write over the neighbouring field.
  int pointerWide;
} s_fields[] = {
  {IMW_FLAGS, offsetof(IMAGEREC, flags), 0},
  {IMW_HDIB, offsetof(IMAGEREC, hDib), 1},
  {IMW_HEXTRA, offsetof(IMAGEREC, hExtra), 1},
  {IMW_HBITMAP, offsetof(IMAGEREC, hBitmap), 1},
  {IMW_HPALETTE, offsetof(IMAGEREC, hPalette), 1},
  {IMW_PALCHANGES, offsetof(IMAGEREC, palChanges), 0},
  {IMW_BITCOUNT, offsetof(IMAGEREC, bitCount), 0},
  {IMW_COMPRESSED, offsetof(IMAGEREC, compressed), 0},
  {IMW_TYPE, offsetof(IMAGEREC, type), 0},
  {IMW_NOSAVEOPTS, offsetof(IMAGEREC, noSaveOpts), 0},
  {IMW_MCIALIAS, offsetof(IMAGEREC, mciAlias), 0},
  {IMW_XSCROLL, offsetof(IMAGEREC, xScroll), 0},
  {IMW_YSCROLL, offsetof(IMAGEREC, yScroll), 0},
  {IMW_FILESIZE, offsetof(IMAGEREC, fileSize), 0},
  {IMW_PATH, offsetof(IMAGEREC, hPath), 1},
  {IMW_RESERVED, offsetof(IMAGEREC, reserved), 0},
  {IMW_COMMENTS, offsetof(IMAGEREC, hComments), 1},
};

// Searches the table for the id. With no record or an unknown id the answer is NULL and
// *pointerWide is left as it was, so callers must test the pointer first.
void *IMW_FieldPtr(IMAGEREC *rec, int id, int *pointerWide)
{
  if (!rec)
    return NULL;
  for (size_t i = 0; i < sizeof(s_fields) / sizeof(s_fields[0]); i++) {
    if (s_fields[i].id == id) {
      if (pointerWide)
        *pointerWide = s_fields[i].pointerWide;
      return (BYTE *)rec + s_fields[i].offset;
    }
  }
  return NULL;
}

/* ---- slots ------------------------------------------------------------------------------ */

IMAGEREC *IMW_GetRecord(HWND hwnd)
{
  // The slot holds a bare pointer owned by the window; it is 0 before IMW_CreateRecord and after
  // IMW_DestroyRecords, so callers must expect NULL.
  return hwnd ? (IMAGEREC *)GetWindowLongPtrA(hwnd, IMW_SLOT_CURRENT) : NULL;
}

IMAGEREC *IMW_GetUndoRecord(HWND hwnd)
{
  return hwnd ? (IMAGEREC *)GetWindowLongPtrA(hwnd, IMW_SLOT_UNDO) : NULL;
}

static void SetSlot(HWND hwnd, int slot, IMAGEREC *rec)
{
  SetWindowLongPtrA(hwnd, slot, (LONG_PTR)rec);
}

static IMAGEREC *NewRecord(void)
{
  // Zero-filled, so the handles start as NULL and releasing a fresh record frees nothing.
  return (IMAGEREC *)calloc(1, sizeof(IMAGEREC));
}

/* ---- accessors -------------------------------------------------------------------------- */

DWORD_PTR IMW_GetField(HWND hwnd, int id)
{
  int wide = 0;
  void *p = IMW_FieldPtr(IMW_GetRecord(hwnd), id, &wide);
  if (!p)
    return 0;
  // A 32-bit field is widened without its sign: in a 64-bit program a type of -1 reads as
  // 0xFFFFFFFF, so the caller must cast it back to int before comparing.
  return wide ? (DWORD_PTR)*(void **)p : (DWORD_PTR)*(DWORD *)p;
}

// Stores the raw value and releases nothing: a handle that is replaced this way is still the
// caller's to free.
void IMW_SetField(HWND hwnd, int id, DWORD_PTR value)
{
  int wide = 0;
  void *p = IMW_FieldPtr(IMW_GetRecord(hwnd), id, &wide);
  if (!p)
    return;
  if (wide)
    *(void **)p = (void *)value;
  else
    *(DWORD *)p = (DWORD)value;
  STA_Refresh(0);
}

int IMW_TestFlag(HWND hwnd, DWORD mask)
{
  IMAGEREC *rec = IMW_GetRecord(hwnd);
  // One matching bit is enough: a mask of two flags gives 1 when either is set.
  return rec && (rec->flags & mask) ? 1 : 0;
}

void IMW_SetFlag(HWND hwnd, DWORD mask, int on)
{
  IMAGEREC *rec = IMW_GetRecord(hwnd);
  if (!rec)
    return;
  // Exactly 1 sets the bits; any other value, 2 or -1 included, clears them.
  if (on == 1)
    rec->flags |= mask;
  else
    rec->flags &= ~mask;
  STA_Refresh(0);
}

int IMW_GetType(HWND hwnd)
{
  IMAGEREC *rec = IMW_GetRecord(hwnd);
  // -1 stands both for a window without a record and for an image without a file type.
  return rec ? rec->type : -1;
}

void IMW_SetType(HWND hwnd, int type)
{
  IMAGEREC *rec = IMW_GetRecord(hwnd);
  if (!rec)
    return;
  rec->type = type;
  STA_Refresh(0);
}

HDIB IMW_GetHDib(HWND hwnd)
{
  IMAGEREC *rec = IMW_GetRecord(hwnd);
  return rec ? rec->hDib : NULL;
}

HBITMAP IMW_GetHBitmap(HWND hwnd)
{
  IMAGEREC *rec = IMW_GetRecord(hwnd);
  return rec ? rec->hBitmap : NULL;
}

HPALETTE IMW_GetHPalette(HWND hwnd)
{
  IMAGEREC *rec = IMW_GetRecord(hwnd);
  return rec ? rec->hPalette : NULL;
}

void IMW_GetHandles(HWND hwnd, HDIB *dib, HBITMAP *bitmap, HPALETTE *palette)
{
  if (dib) *dib = IMW_GetHDib(hwnd);
  if (bitmap) *bitmap = IMW_GetHBitmap(hwnd);
  if (palette) *palette = IMW_GetHPalette(hwnd);
}

// The three copies belong to the caller, who must free them; a missing handle gives NULL.
HDIB IMW_CopyHDib(HWND hwnd) { return MAI_CopyGlobal(IMW_GetHDib(hwnd)); }
HBITMAP IMW_CopyHBitmap(HWND hwnd) { return MAI_CopyBitmap(IMW_GetHBitmap(hwnd)); }
HPALETTE IMW_CopyHPalette(HWND hwnd) { return MAI_CopyPalette(IMW_GetHPalette(hwnd)); }

/* ---- pure helpers ----------------------------------------------------------------------- */

int IMW_DepthBucket(int n)
{
  // Rounds up to the next usual depth: 2 becomes 4 and 15 becomes 16. Just 1 itself gives 1, so 0
  // or a negative number gives 4.
  if (n == 1) return 1;
  if (n <= 4) return 4;
  if (n <= 8) return 8;
  if (n <= 16) return 16;
  if (n <= 24) return 24;
  return 32;
}

int IMW_IsGreyTable(const BITMAPINFOHEADER *bi, const RGBQUAD *colors, size_t available)
{
  if (!bi || !colors || bi->biBitCount == 0 || bi->biBitCount > 8)
    return 0;
  /* a biClrUsed of 0 means the full table of 2^bits entries */
  size_t n = bi->biClrUsed ? bi->biClrUsed : ((size_t)1 << bi->biBitCount);
  // A header may claim more entries than its block holds: with 256 claimed and room for 16, 16 are
  // tested.
  if (n > available)
    n = available;
  // An empty table proves nothing, so it does not count as grey.
  if (n == 0)
    return 0;
  for (size_t i = 0; i < n; i++) {
    if (colors[i].rgbRed != colors[i].rgbGreen || colors[i].rgbGreen != colors[i].rgbBlue)
      return 0;
  }
  return 1;
}

// Replaces everything after the first dot of the file name, in place: CAT.OLD.BMP with TIF becomes
// CAT.TIF. The search starts behind the last backslash so that a dot in a folder name is not
// taken. Without a dot or an extension the title stays and the result is 0.
int IMW_RenameTitle(char *title, size_t size, const char *extension)
{
  if (!title || !extension || !extension[0] || size == 0)
    return 0;
  char *name = strrchr(title, '\\');
  name = name ? name + 1 : title;
  char *dot = strchr(name, '.');
  if (!dot)
    return 0;
  // Bytes kept, the dot included: for CAT.BMP this is 4, and in a buffer of 256 the extension may
  // take 252 with its closing NUL.
  size_t used = (size_t)(dot + 1 - title);
  if (used >= size)
    return 0;
  lstrcpynA(dot + 1, extension, (int)(size - used));
  return 1;
}

/* ---- copies ----------------------------------------------------------------------------- */

HGLOBAL MAI_CopyGlobal(HGLOBAL h)
{
  if (!h)
    return NULL;
  SIZE_T size = GlobalSize(h);
  // A moveable block of 0 bytes would be made discarded and could not be locked, hence at least 1
  // byte.
  HGLOBAL hnew = GlobalAlloc(GMEM_MOVEABLE, size ? size : 1);
  if (!hnew)
    return NULL;
  void *src = GlobalLock(h);
  void *dst = GlobalLock(hnew);
  if (!src || !dst) {
    if (src) GlobalUnlock(h);
    if (dst) GlobalUnlock(hnew);
    GlobalFree(hnew);
    return NULL;
  }
  memcpy(dst, src, size);
  GlobalUnlock(hnew);
  GlobalUnlock(h);
  return hnew;
}

HPALETTE MAI_CopyPalette(HPALETTE hpal)
{
  if (!hpal)
    return NULL;
  WORD count = 0;
  // For a palette GetObject yields just the number of entries, as a WORD.
  if (!GetObjectA(hpal, sizeof(count), &count) || count == 0)
    return NULL;
  LOGPALETTE *lp = (LOGPALETTE *)calloc(1, sizeof(LOGPALETTE) + count * sizeof(PALETTEENTRY));
  if (!lp)
    return NULL;
  lp->palVersion = 0x300;
  lp->palNumEntries = (WORD)GetPaletteEntries(hpal, 0, count, lp->palPalEntry);
  HPALETTE hnew = lp->palNumEntries ? CreatePalette(lp) : NULL;
  free(lp);
  return hnew;
}

HBITMAP MAI_CopyBitmap(HBITMAP hbm)
{
  if (!hbm)
    return NULL;
  BITMAP bm;
  if (!GetObjectA(hbm, sizeof(bm), &bm))
    return NULL;
  HBITMAP hnew = CreateBitmap(bm.bmWidth, bm.bmHeight, bm.bmPlanes, bm.bmBitsPixel, NULL);
  if (!hnew)
    return NULL;
  HDC src = CreateCompatibleDC(NULL);
  HDC dst = CreateCompatibleDC(NULL);
  // SelectObject fails for a bitmap that is selected into another device context; then no bits are
  // copied and the result is NULL.
  HGDIOBJ oldSrc = src ? SelectObject(src, hbm) : NULL;
  HGDIOBJ oldDst = dst ? SelectObject(dst, hnew) : NULL;
  BOOL ok = oldSrc && oldDst && BitBlt(dst, 0, 0, bm.bmWidth, bm.bmHeight, src, 0, 0, SRCCOPY);
  // The old bitmaps go back in before the contexts are deleted: a bitmap that is still selected
  // cannot be deleted, and the caller could not select the copy elsewhere.
  if (oldSrc) SelectObject(src, oldSrc);
  if (oldDst) SelectObject(dst, oldDst);
  if (src) DeleteDC(src);
  if (dst) DeleteDC(dst);
  if (!ok) {
    DeleteObject(hnew);
    return NULL;
  }
  return hnew;
}

/* A moveable zero-filled copy of a NUL-terminated text block, or 0. The text is never read
   past the end of its block. */
static HGLOBAL CopyText(HGLOBAL h)
{
  if (!h)
    return NULL;
  SIZE_T size = GlobalSize(h);
  const char *src = (const char *)GlobalLock(h);
  if (!src)
    return NULL;
  size_t len = 0;
  while (len < size && src[len])
    len++;
  // The extra zero byte ends the text even when the source had no NUL: an 8-byte block full of
  // characters gives a 9-byte copy.
  HGLOBAL hnew = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, len + 1);
  char *dst = hnew ? (char *)GlobalLock(hnew) : NULL;
  if (dst) {
    memcpy(dst, src, len);
    GlobalUnlock(hnew);
  } else if (hnew) {
    GlobalFree(hnew);
    hnew = NULL;
  }
  GlobalUnlock(h);
  return hnew;
}

/* ---- what the windows do for the records ------------------------------------------------ */

static const IMWHOOKS *s_hooks;

// Keeps the pointer, not a copy, so the table must outlive its use. The former table is returned
// so that it can be put back; NULL brings back the default behaviour.
const IMWHOOKS *IMW_SetHooks(const IMWHOOKS *hooks)
{
  const IMWHOOKS *old = s_hooks;
  s_hooks = hooks;
  return old;
}

// A release hook replaces the default freeing altogether, so it must dispose of all three handles,
// any of which may be 0.
static void ReleaseHandles(HWND hwnd, HDIB dib, HBITMAP bitmap, HPALETTE palette)
{
  if (s_hooks && s_hooks->release) {
    s_hooks->release(hwnd, dib, bitmap, palette);
    return;
  }
  if (dib)
    GlobalFree(dib);
  if (bitmap)
    DeleteObject(bitmap);
  if (palette)
    DeleteObject(palette);
}

/* ---- record operations ------------------------------------------------------------------ */

/* Image, display bitmap, display palette (through the windows' release, which lets the
   clipboard take what it owes) and the host's block; the texts stay. Released handles become
   0 so nothing is freed twice. */
static void ReleaseImageObjects(HWND hwnd, IMAGEREC *rec)
{
  ReleaseHandles(hwnd, rec->hDib, rec->hBitmap, rec->hPalette);
  rec->hDib = NULL;
  rec->hBitmap = NULL;
  rec->hPalette = NULL;
  if (rec->hExtra)
    GlobalFree(rec->hExtra);
  rec->hExtra = NULL;
}

// Empties the record but keeps it allocated with its plain numbers, so that IMW_SetHDib and
// IMW_DeleteHDib can fill it again.
void IMW_ReleaseObjects(HWND hwnd, IMAGEREC *rec)
{
  if (!rec)
    return;
  ReleaseImageObjects(hwnd, rec);
  if (rec->hPath)
    GlobalFree(rec->hPath);
  if (rec->hComments)
    GlobalFree(rec->hComments);
  rec->hPath = NULL;
  rec->hComments = NULL;
}

// Copies the texts but shares the image, bitmap, palette and extra handles. The caller must
// release the old contents of `to` beforehand and give it other handles right afterwards, or both
// records would free the same objects.
void IMW_CopyRecord(IMAGEREC *to, const IMAGEREC *from)
{
  if (!to || !from || to == from)
    return;
  *to = *from;
  to->hPath = CopyText(from->hPath);
  to->hComments = CopyText(from->hComments);
}

static void FreeRecord(HWND hwnd, IMAGEREC *rec)
{
  if (!rec)
    return;
  IMW_ReleaseObjects(hwnd, rec);
  free(rec);
}

void IMW_CreateRecord(HWND hwnd)
{
  /* a window that already has records gets rid of them first */
  IMAGEREC *cur = IMW_GetRecord(hwnd);
  IMAGEREC *undo = IMW_GetUndoRecord(hwnd);
  // The slots are emptied before anything is freed, so that code reached through the release hook
  // cannot find a record that is going away.
  SetSlot(hwnd, IMW_SLOT_CURRENT, NULL);
  SetSlot(hwnd, IMW_SLOT_UNDO, NULL);
  FreeRecord(hwnd, cur);
  if (undo != cur)
    FreeRecord(hwnd, undo);
  SetSlot(hwnd, IMW_SLOT_CURRENT, NewRecord());
}

static int DisplayDepth(void)
{
  return (WORD)(nScreenPlanes * nScreenBits);
}

// Makes the display palette and bitmap for the image and stores them with it in the current
// record, which owns all of them from then on.
void IMW_AttachHDib(HWND hwnd, HDIB hdib)
{
  IMAGEREC *rec = IMW_GetRecord(hwnd);
  if (!rec || !hdib)
    return;
  BITMAPINFOHEADER bi;
  memset(&bi, 0, sizeof(bi));
  ZRK_DIB_Info(hdib, &bi);
  int depth = DisplayDepth();

  /* on displays of fewer than 16 bits a copy mapped to the display is shown, when it can be
     made; otherwise the image itself */
  HDIB disp = NULL;
  if (depth < 16 && bi.biBitCount < 32)
    disp = JPP_ColorMapDib(hdib, depth, 0, NULL);
  if (!disp)
    disp = hdib;
  BITMAPINFOHEADER dbi;
  memset(&dbi, 0, sizeof(dbi));
  if (disp == hdib)
    dbi = bi;
  else
    ZRK_DIB_Info(disp, &dbi);

  HPALETTE hpal = ZRK_DIB_CreatePalette(disp);
  int dither = SET_Get(SET_color_match);
  int alpha = SET_Get(SET_alpha_display);
  HBITMAP hbm = NULL;
  switch (SET_Get(SET_screen_bitmaps)) {
  case 0:   /* use on all images */
    hbm = ZRK_DIB_BitmapFromDIB(disp, hpal, 0, dither, alpha);
    break;
  case 1:   /* not on true-colour images */
    // The depth tested is that of the image shown: a 24-bit image mapped to 8 bits for the display
    // does get a bitmap.
    if (dbi.biBitCount < 24)
      hbm = ZRK_DIB_BitmapFromDIB(disp, hpal, 0, dither, alpha);
    break;
  default:  /* none, except for a 16-bit image the display could not get a mapped copy of */
    if (dbi.biBitCount == 16 && depth < 16)
      hbm = ZRK_DIB_BitmapFromDIB(hdib, hpal, 0, dither, alpha);
    break;
  }
  // The mapped copy is freed only after the palette and bitmap have been made from it.
  if (disp != hdib)
    GlobalFree(disp);

  // The old handles are overwritten, not released: after IMW_CopyRecord in IMW_SetHDib they are
  // still the undo record's, and freeing them here would destroy the undo image.
  rec->hDib = hdib;
  rec->hBitmap = hbm;
  rec->hPalette = hpal;
  rec->hExtra = NULL;
  rec->noSaveOpts = 0;
  rec->mciAlias = 0;
  STA_Refresh(0);
  HST_NotifyChange(hwnd);
}

/* Clears IMF_COLOR when the image's colour table is all grey. */
static void GreyTest(IMAGEREC *rec, HDIB hdib)
{
  if (!(rec->flags & IMF_COLOR) || !hdib)
    return;
  SIZE_T size = GlobalSize(hdib);
  const BITMAPINFOHEADER *bi = (const BITMAPINFOHEADER *)GlobalLock(hdib);
  if (!bi)
    return;
  // biSize must lie within the block, or the unsigned subtraction below would wrap. A block of
  // 1064 bytes with a 40-byte header leaves (1064 - 40) / 4 = 256 entries.
  if (size >= sizeof(BITMAPINFOHEADER) && bi->biSize >= sizeof(BITMAPINFOHEADER) &&
      bi->biSize <= size) {
    size_t available = (size - bi->biSize) / sizeof(RGBQUAD);
    if (IMW_IsGreyTable(bi, (const RGBQUAD *)((const BYTE *)bi + bi->biSize), available))
      rec->flags &= ~IMF_COLOR;
  }
  GlobalUnlock(hdib);
}

static void RealizeForeground(HWND hwnd, HPALETTE hpal)
{
  if (!hpal)
    return;
  HDC hdc = GetDC(hwnd);
  if (!hdc)
    return;
  // FALSE asks for a foreground palette, which may claim entries of the system palette when it is
  // realized.
  HPALETTE old = SelectPalette(hdc, hpal, FALSE);
  RealizePalette(hdc);
  if (old)
    SelectPalette(hdc, old, FALSE);
  ReleaseDC(hwnd, hdc);
}

/* Invalidates what shows the image: a media window keeps its transport bar. */
static void RepaintImage(HWND hwnd, IMAGEREC *rec)
{
  if (rec->flags & IMF_MEDIA) {
    RECT rc;
    GetClientRect(hwnd, &rc);
    rc.bottom -= VC_GetHeight();
    // A window shorter than the bar would give a negative height: 30 - 40 = -10 becomes an empty
    // rectangle.
    if (rc.bottom < rc.top)
      rc.bottom = rc.top;
    InvalidateRect(hwnd, &rc, FALSE);
  } else {
    InvalidateRect(hwnd, NULL, TRUE);
  }
}

void IMW_SetHDib(HWND hwnd, HDIB hdib)
{
  if (!hwnd || !hdib)
    return;
  STA_Suspend();
  int undo = SET_Get(SET_keep_undo) != 0 && !BAT_IsRunning();
  // With A shown and O in the undo slot, the swap makes O current and A the undo state. O's record
  // is then emptied, filled with A's data and given the new image B, which leaves B current and A
  // to go back to.
  if (undo)
    IMW_SwapUndo(hwnd, 0, 0);

  IMAGEREC *cur = IMW_GetRecord(hwnd);
  if (!cur) {
    cur = NewRecord();
    if (!cur) {
      STA_Resume();
      return;
    }
    SetSlot(hwnd, IMW_SLOT_CURRENT, cur);
  } else if (undo) {
    IMW_ReleaseObjects(hwnd, cur);       /* the older undo state is dropped */
  } else {
    ReleaseImageObjects(hwnd, cur);      /* the texts stay with the window */
  }
  // Carries path, comments, type and flags over to the new image. Until IMW_AttachHDib replaces
  // them the two records share A's handles, so nothing may release either record in between.
  if (undo)
    IMW_CopyRecord(cur, IMW_GetUndoRecord(hwnd));

  IMW_AttachHDib(hwnd, hdib);
  RealizeForeground(hwnd, cur->hPalette);
  if (s_hooks && s_hooks->fit)
    s_hooks->fit(hwnd, hdib);
  // Set for every new image, a freshly loaded one too; IMW_InitRecords takes the flag off again
  // afterwards.
  cur->flags |= IMF_MODIFIED;
  GreyTest(cur, hdib);
  RepaintImage(hwnd, cur);
  STA_Resume();
}

// Exchanges the two slots without copying an image, so a second call undoes the first. With an
// empty undo slot the window is left without a current record, which IMW_SetHDib and
// IMW_DeleteHDib fill at once.
void IMW_SwapUndo(HWND hwnd, int repaint, int rename)
{
  IMAGEREC *cur = IMW_GetRecord(hwnd);
  IMAGEREC *undo = IMW_GetUndoRecord(hwnd);
  SetSlot(hwnd, IMW_SLOT_CURRENT, undo);
  SetSlot(hwnd, IMW_SLOT_UNDO, cur);
  if (undo && cur) {
    // The scroll position stays with the window, so the view does not jump when the image changes.
    undo->xScroll = cur->xScroll;
    undo->yScroll = cur->yScroll;
  }
  // The title follows the type that is current again: going back from TIF to BMP turns CAT.TIF
  // into CAT.BMP. A state without a type has no extension to offer.
  if (rename && undo && cur && undo->type != cur->type && undo->type != -1) {
    char title[256];
    char ext[16];
    memset(ext, 0, sizeof(ext));
    GetWindowTextA(hwnd, title, sizeof(title));
    FMT_GetExtension(undo->type, ext);
    ext[sizeof(ext) - 1] = 0;
    CharUpperA(ext);
    if (IMW_RenameTitle(title, sizeof(title), ext))
      SetWindowTextA(hwnd, title);
  }
  if (repaint)
    InvalidateRect(hwnd, NULL, TRUE);
  STA_Refresh(0);
}

int IMW_CanUndo(HWND hwnd)
{
  IMAGEREC *cur = IMW_GetRecord(hwnd);
  IMAGEREC *undo = IMW_GetUndoRecord(hwnd);
  return cur && undo && undo->hDib ? 1 : 0;
}

void IMW_DropUndo(HWND hwnd)
{
  IMAGEREC *undo = IMW_GetUndoRecord(hwnd);
  if (!undo)
    return;
  SetSlot(hwnd, IMW_SLOT_UNDO, NULL);
  FreeRecord(hwnd, undo);
}

// The image is not freed but moved to the undo slot, whatever SET_keep_undo says, and the current
// record becomes a copy without an image. IMW_CanUndo then allows the deletion to be taken back.
void IMW_DeleteHDib(HWND hwnd)
{
  if (!hwnd)
    return;
  IMW_SwapUndo(hwnd, 0, 0);
  IMAGEREC *cur = IMW_GetRecord(hwnd);
  if (!cur) {
    cur = NewRecord();
    if (!cur)
      return;
    SetSlot(hwnd, IMW_SLOT_CURRENT, cur);
  } else {
    IMW_ReleaseObjects(hwnd, cur);
  }
  IMW_CopyRecord(cur, IMW_GetUndoRecord(hwnd));
  // These handles were copied from the undo record and belong to it; clearing them keeps them from
  // being freed twice.
  cur->hDib = NULL;
  cur->hBitmap = NULL;
  cur->hPalette = NULL;
  cur->hExtra = NULL;
  cur->noSaveOpts = 0;
  InvalidateRect(hwnd, NULL, TRUE);
}

void IMW_DestroyRecords(HWND hwnd)
{
  IMAGEREC *cur = IMW_GetRecord(hwnd);
  IMAGEREC *undo = IMW_GetUndoRecord(hwnd);
  SetSlot(hwnd, IMW_SLOT_CURRENT, NULL);
  SetSlot(hwnd, IMW_SLOT_UNDO, NULL);
  if (cur) {
    // The notice goes out before the record is freed, while the image handle is still valid.
    HST_NotifyDelete(hwnd, cur->hDib);
    FreeRecord(hwnd, cur);
  }
  if (undo && undo != cur) {
    HST_NotifyDelete(hwnd, undo->hDib);
    FreeRecord(hwnd, undo);
  }
}

// Without a hook for media the block is installed like an ordinary image.
static void StartMedia(HWND hwnd, HDIB hdib, int kind)
{
  if (s_hooks && s_hooks->startMedia)
    s_hooks->startMedia(hwnd, hdib, kind);
  else
    IMW_SetHDib(hwnd, hdib);
}

void IMW_InitRecords(HWND hwnd, const IMAGECREATE *create)
{
  // A bare window gets no record at all; the accessors then answer 0, NULL or -1.
  if (create && create->kind == IMAGECREATE_BARE)
    return;
  // IMW_SetHDib suspends and resumes within this pair, so the calls nest, and each way out below
  // must resume once.
  STA_Suspend();
  IMW_CreateRecord(hwnd);
  IMAGEREC *rec = IMW_GetRecord(hwnd);
  if (!rec) {
    STA_Resume();
    return;
  }
  rec->flags &= ~IMF_MODIFIED;
  rec->flags |= IMF_UNTITLED;
  rec->type = -1;
  rec->xScroll = 0;
  rec->yScroll = 0;
  rec->palChanges = 0;

  /* what the last load left in the load information (a new empty window takes it too) */
  DWORD bpp = 0, planes = 0, gray = 0, compressed = 0, kind = 0;
  DIS_GetInfo(DIS_BITSPERPIXEL, &bpp);
  DIS_GetInfo(DIS_PLANES, &planes);
  DIS_GetInfo(DIS_GRAY, &gray);
  DIS_GetInfo(DIS_COMPRESSED, &compressed);
  DIS_GetInfo(DIS_TYPE, &kind);
  // Total depth is bits times planes: 8 bits in 3 planes give 24, 1 bit in 4 planes gives 4.
  rec->bitCount = IMW_DepthBucket((int)bpp * (int)planes);
  /* grey only when the load said so: an unknown answer (below 0, as before any load) must not
     make a window grey, or its colours would be lost when it is saved */
  if ((int)gray <= 0)
    rec->flags |= IMF_COLOR;
  else
    rec->flags &= ~IMF_COLOR;
  rec->flags &= ~IMF_SPARE;
  rec->compressed = (int)compressed;

  HDIB hdib = create ? create->hDib : NULL;
  if (hdib) {
    switch ((int)kind) {
    case DIS_TYPE_RASTER:
      // Set before the image goes in: with undo on, IMW_SetHDib moves this record to the undo slot
      // and copies its flags into the new current one. The moved record holds no image, so
      // IMW_CanUndo still answers 0.
      rec->flags |= IMF_RASTER;
      IMW_SetHDib(hwnd, hdib);
      break;
    case DIS_TYPE_VECTOR:
      rec->flags |= IMF_VECTOR;
      break;
    case DIS_TYPE_MOVIE:
      StartMedia(hwnd, hdib, (int)kind);
      break;
    case DIS_TYPE_SOUND:
      rec->flags |= IMF_SOUND;
      StartMedia(hwnd, hdib, (int)kind);
      break;
    case DIS_TYPE_MUSIC:
      rec->flags |= IMF_MUSIC;
      StartMedia(hwnd, hdib, (int)kind);
      break;
    default:
      break;
    }
    /* the edit may have swapped records: the flag goes off in the one now current */
    rec = IMW_GetRecord(hwnd);
    if (rec)
      rec->flags &= ~IMF_MODIFIED;
  }
  STA_Resume();
}
