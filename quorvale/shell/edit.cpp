/* The Edit menu and the clipboard. Copy offers the window's own image, device bitmap and
   palette without data (delayed rendering); the clipboard gets a copy when another program
   asks for one, or the objects themselves when the window lets go of them. Whatever comes
   from the clipboard was put there by some other process and is checked before use. */
#include "qvglobals.h"
#include "edit.h"
#include "imagerec.h"
#include "imagewnd.h"
#include "frame.h"
#include "host.h"
#include "msg.h"
#include "settings.h"
#include "thermo.h"
#include "dither.h"
#include "codecdib.h"
#include "fmtio.h"
#include <string.h>

/* What the window that copied last still owes the clipboard: its own objects, never copies */
static HDIB s_owedDib;
// Set only when the copying window had a device bitmap of its own; otherwise EDT_Copy delivers a
// bitmap at once and this stays NULL.
static HBITMAP s_owedBitmap;
static HPALETTE s_owedPalette;

// Hands out the handles themselves, not copies, so the caller must not free them. Each pointer may
// be NULL when that object is of no interest.
void EDT_GetOwed(HDIB *dib, HBITMAP *bitmap, HPALETTE *palette)
{
  if (dib) *dib = s_owedDib;
  if (bitmap) *bitmap = s_owedBitmap;
  if (palette) *palette = s_owedPalette;
}

/* ---- undo, cut, delete ------------------------------------------------------------------ */

void EDT_Undo(HWND window)
{
  /* the accelerator reaches here without the menu's test: without an undo image there is
     nothing to bring back */
  if (!window || !IMW_CanUndo(window))
    return;
  // The swap has to come first: the window is then sized to the image that IMW_GetHDib returns
  // afterwards, which can differ in size from the one just replaced.
  IMW_SwapUndo(window, 1, 1);
  HST_NotifyChange(window);
  MAI_SizeToImage(window, IMW_GetHDib(window));
}

void EDT_Delete(HWND window)
{
  if (!window || !IMW_GetHDib(window))
    return;
  IMW_DeleteHDib(window);
}

// The copy must run before the delete, because EDT_Copy takes the handles from the window and does
// nothing once the image is gone.
void EDT_Cut(HWND window)
{
  if (!window || !IMW_GetHDib(window))
    return;
  EDT_Copy(window);
  EDT_Delete(window);
}

/* ---- copy and delayed rendering --------------------------------------------------------- */

void EDT_Copy(HWND window)
{
  HDIB dib = NULL;
  HBITMAP bitmap = NULL;
  HPALETTE palette = NULL;
  IMW_GetHandles(window, &dib, &bitmap, &palette);
  if (!window || !dib)
    return;
  if (!OpenClipboard(window)) {
    MSG_Report(MSG_KIND_ERROR, IDS_EDT_NOCLIPBOARD);
    return;
  }
  /* emptying tells the previous owner (maybe this window) to forget what it offered */
  EmptyClipboard();
  // NULL data announces the format only; Windows asks the owner for it with WM_RENDERFORMAT when
  // someone wants it. The owed handle is stored after EmptyClipboard, since emptying can end in
  // EDT_ClipboardDestroyed, which clears all three.
  SetClipboardData(CF_DIB, NULL);
  s_owedDib = dib;
  // Without a device bitmap the window has nothing to render later, so a bitmap and palette are
  // made and delivered now, and neither is recorded as owed. Only CF_DIB stays delayed in this
  // case.
  if (!bitmap) {
    HBITMAP made = ZRK_DIB_BitmapFromDIB(dib, palette, 0, SET_Get(SET_color_match),
                                         SET_Get(SET_alpha_display));
    if (!made) {
      MSG_Report(MSG_KIND_ERROR, IDS_EDT_NOMEM_BITMAP);
    } else {
      HBITMAP copy = MAI_CopyBitmap(made);
      if (!copy || !SetClipboardData(CF_BITMAP, copy)) {
        // Once SetClipboardData succeeds the system owns the copy; only a refused copy is still
        // ours to delete. The intermediate bitmap is deleted either way.
        if (copy)
          DeleteObject(copy);
        MSG_Report(MSG_KIND_ERROR, IDS_EDT_NOMEM_BITMAP);
      }
      DeleteObject(made);
    }
    HPALETTE pal = MAI_CopyPalette(palette);
    if (pal && !SetClipboardData(CF_PALETTE, pal))
      DeleteObject(pal);
  } else {
    // The window's own bitmap and palette are promised, not copied, so a copy costs no memory
    // until another program asks for one.
    SetClipboardData(CF_BITMAP, NULL);
    s_owedBitmap = bitmap;
    if (palette) {
      SetClipboardData(CF_PALETTE, NULL);
      s_owedPalette = palette;
    }
  }
  CloseClipboard();
}

// While WM_RENDERFORMAT is handled the clipboard is already open for the requesting program, so
// this must not open or close it. It gives away a copy because the window goes on using the
// original; a format that is not owed is left alone.
void EDT_RenderFormat(HWND, UINT format)
{
  HANDLE copy = NULL;
  switch (format) {
  case CF_DIB:
    if (!s_owedDib)
      return;
    copy = MAI_CopyGlobal(s_owedDib);
    // The debt ends here, so a later EDT_ReleaseHandles simply frees the image and does not open
    // the clipboard for it.
    s_owedDib = NULL;
    break;
  case CF_BITMAP:
    if (!s_owedBitmap)
      return;
    copy = MAI_CopyBitmap(s_owedBitmap);
    s_owedBitmap = NULL;
    break;
  case CF_PALETTE:
    if (!s_owedPalette)
      return;
    copy = MAI_CopyPalette(s_owedPalette);
    s_owedPalette = NULL;
    break;
  default:
    return;
  }
  if (copy && !SetClipboardData(format, copy)) {
    /* the clipboard did not take it: it stays ours to free */
    if (format == CF_DIB)
      GlobalFree(copy);
    else
      DeleteObject(copy);
  }
}

void EDT_ClipboardDestroyed(void)
{
  /* the objects are the window's; nothing is freed here */
  s_owedDib = NULL;
  s_owedBitmap = NULL;
  s_owedPalette = NULL;
}

// Takes over all three handles: each one either passes to the clipboard or is freed, so the caller
// must not use them afterwards. NULL handles are skipped. The clipboard is opened only when at
// least one of them is owed.
void EDT_ReleaseHandles(HWND window, HDIB dib, HBITMAP bitmap, HPALETTE palette)
{
  // The leading test matters: with nothing owed, a NULL handle would compare equal to the NULL
  // static and count as a debt.
  int owesDib = dib && dib == s_owedDib;
  int owesBitmap = bitmap && bitmap == s_owedBitmap;
  int owesPalette = palette && palette == s_owedPalette;
  BOOL open = FALSE;
  if (owesDib || owesBitmap || owesPalette) {
    open = OpenClipboard(window);
    /* emptying clears the owed handles; what was decided above stands */
    if (open)
      EmptyClipboard();
  }
  // On success the system owns the block, and freeing it would pull the data from under the
  // clipboard. If the clipboard did not open or refuses the block, the branch below frees it.
  if (owesDib && open && SetClipboardData(CF_DIB, dib)) {
    s_owedDib = NULL;
  } else if (dib) {
    // Needed when the clipboard could not be opened: nothing has cleared the static then, and it
    // would go on naming a freed block.
    if (dib == s_owedDib)
      s_owedDib = NULL;
    GlobalFree(dib);
  }
  if (owesBitmap && open && SetClipboardData(CF_BITMAP, bitmap)) {
    s_owedBitmap = NULL;
  } else if (bitmap) {
    if (bitmap == s_owedBitmap)
      s_owedBitmap = NULL;
    DeleteObject(bitmap);
  }
  if (owesPalette && open && SetClipboardData(CF_PALETTE, palette)) {
    s_owedPalette = NULL;
  } else if (palette) {
    if (palette == s_owedPalette)
      s_owedPalette = NULL;
    DeleteObject(palette);
  }
  if (open)
    CloseClipboard();
}

/* ---- paste ------------------------------------------------------------------------------ */

int EDT_CheckClipboardDib(const void *header, SIZE_T size)
{
  // The size is tested before any field is read, since a shorter block would be read past its end.
  if (!header || size < sizeof(BITMAPINFOHEADER))
    return 0;
  const BITMAPINFOHEADER *bi = (const BITMAPINFOHEADER *)header;
  int bits = bi->biBitCount;
  // A negative height, which marks a top-down image, is refused here together with zero, as are
  // the longer header versions.
  if (bi->biSize != sizeof(BITMAPINFOHEADER) || bi->biPlanes != 1 || bi->biWidth <= 0 ||
      bi->biHeight <= 0)
    return 0;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
    return 0;
  DWORD comp = bi->biCompression;
  if (!(comp == BI_RGB || (comp == BI_RLE8 && bits == 8) || (comp == BI_RLE4 && bits == 4)))
    return 0;
  /* the table is held to what an image of this depth can use */
  if (!ZRK_DibColorCountFits(bits, bi->biClrUsed))
    return 0;
  // The sums are done in 64 bits, so a huge width and height cannot wrap to a small number. With a
  // full table of 256 four-byte entries the head is 40 + 1024 = 1064 bytes.
  unsigned long long head = sizeof(BITMAPINFOHEADER) + (unsigned long long)ZRK_DibTableBytes(bi);
  unsigned long long stride = ZRK_DibRowBytes(bi->biWidth, bits);
  unsigned long long image = stride * (unsigned long long)bi->biHeight;
  // Only the header and table must fit in the block at this point. The pixel data may rightly be
  // shorter than the padded image, when it is run-length coded or its rows still lack padding.
  if (head > size || image > FMT_MAX_IMAGE_BYTES)
    return 0;
  return 1;
}

/* 1 when the image is a whole bottom-up BI_RGB image that its block holds */
static int WholeImage(HDIB h)
{
  ZRKDIBVIEW v;
  if (!ZRK_DibView(h, ZRK_DALL, &v))
    return 0;
  ZRK_DibEndView(&v);
  return 1;
}

/* A new BI_RGB image from the clipboard's CF_DIB block, or NULL. */
static HDIB ImageFromClipboardDib(HANDLE block)
{
  // The block stays the clipboard's: it is locked only for the header check and never changed or
  // freed. The compression is read before the unlock, as the pointer is not valid after it.
  SIZE_T size = block ? GlobalSize(block) : 0;
  const void *p = block ? GlobalLock(block) : NULL;
  if (!p)
    return NULL;
  int usable = EDT_CheckClipboardDib(p, size);
  DWORD comp = usable ? ((const BITMAPINFOHEADER *)p)->biCompression : BI_RGB;
  GlobalUnlock(block);
  if (!usable)
    return NULL;
  HDIB image;
  if (comp == BI_RGB) {
    // The repairs work on a copy, because data from GetClipboardData must not be altered. If the
    // alignment repair fails, the copy is still ours and is freed here.
    image = MAI_CopyGlobal(block);
    if (image) {
      HDIB fixed = ZRK_DIB_FixDIBAlignment(image);
      if (!fixed) {
        GlobalFree(image);
        return NULL;
      }
      image = fixed;
      ZRK_DIB_FixPalette(image);
    }
  } else {
    // Run-length data is expanded to BI_RGB into an image of its own, so the row repair of the
    // other branch is not applied.
    image = ZRK_DIB_Compress(block, FALSE, BI_RGB);
  }
  /* the repaired image must hold every row it declares before anyone reads it */
  if (image && !WholeImage(image)) {
    GlobalFree(image);
    image = NULL;
  }
  return image;
}

// The header is zeroed first, so a depth of 0 comes back if ZRK_DIB_Info fills in nothing.
static int BitCountOf(HDIB h)
{
  BITMAPINFOHEADER bi;
  memset(&bi, 0, sizeof(bi));
  ZRK_DIB_Info(h, &bi);
  return bi.biBitCount;
}

// CF_DIB is preferred, and CF_BITMAP is used only when no DIB is offered. The clipboard stays open
// until the image has been built, because the handles it returns belong to it.
void EDT_Paste(HWND window)
{
  if (!window || !OpenClipboard(window))
    return;
  HDIB image = NULL;
  if (IsClipboardFormatAvailable(CF_DIB)) {
    image = ImageFromClipboardDib(GetClipboardData(CF_DIB));
  } else if (IsClipboardFormatAvailable(CF_BITMAP)) {
    HBITMAP bitmap = (HBITMAP)GetClipboardData(CF_BITMAP);
    HPALETTE pal = IsClipboardFormatAvailable(CF_PALETTE)
                       ? (HPALETTE)GetClipboardData(CF_PALETTE) : NULL;
    if (bitmap)
      image = ZRK_DIB_DIBFromBitmap(NULL, bitmap, BI_RGB, 0, pal ? pal : (HPALETTE)-1,
                                    DIB_RGB_COLORS);
    if (image && !WholeImage(image)) {
      GlobalFree(image);
      image = NULL;
    }
  } else {
    // Neither format is present, so there is nothing to paste and no message is due.
    CloseClipboard();
    return;
  }
  if (!image) {
    MSG_Report(MSG_KIND_ERROR, IDS_EDT_NOMEM_PASTE);
    CloseClipboard();
    return;
  }
  CloseClipboard();
  // The depth is read while the image is still ours; the window takes it over on the next line,
  // and it is not freed here.
  int bits = BitCountOf(image);
  IMW_SetHDib(window, image);
  IMW_SetField(window, IMW_BITCOUNT, (DWORD_PTR)bits);
  IMW_SetFlag(window, IMF_MODIFIED, 1);
  if (bits == 24)
    IMW_SetFlag(window, IMF_COLOR, 1);
}

/* ---- paste palette ---------------------------------------------------------------------- */

HDIB EDT_MapToPalette(HDIB source, HPALETTE palette, int)
{
  if (!source || !palette)
    return NULL;
  WORD count = 0;
  // For a palette, GetObject writes a single WORD, the number of entries, which is why the buffer
  // is a WORD.
  if (!GetObjectA(palette, sizeof(count), &count) || count == 0)
    return NULL;
  /* an 8-bit image has room for 256 colours: a larger palette gives its first 256 */
  int n = count > 256 ? 256 : count;
  PALETTEENTRY entries[256];
  n = (int)GetPaletteEntries(palette, 0, (UINT)n, entries);
  if (n <= 0)
    return NULL;
  // The smallest depth that can index every entry: 2 colours take 1 bit, 3 to 16 take 4 bits, and
  // 17 already needs 8.
  int bits = n >= 17 ? 8 : (n >= 3 ? 4 : 1);

  BITMAPINFOHEADER src;
  memset(&src, 0, sizeof(src));
  if (!ZRK_DIB_Info(source, &src) || src.biWidth <= 0 || src.biHeight <= 0)
    return NULL;
  unsigned long long stride = ZRK_DibRowBytes(src.biWidth, bits);
  unsigned long long image = stride * (unsigned long long)src.biHeight;
  // The table holds exactly n entries, not a full 2^bits: 20 colours give 40 + 80 = 120 bytes
  // before the pixels.
  unsigned long long head = sizeof(BITMAPINFOHEADER) + 4ull * (unsigned)n;
  HDIB h = NULL;
  // An image over the cap leaves the handle NULL and so ends in the same message and NULL result
  // as a failed allocation.
  if (image <= FMT_MAX_IMAGE_BYTES)
    h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, (SIZE_T)(head + image));
  BYTE *block = h ? (BYTE *)GlobalLock(h) : NULL;
  if (!block) {
    if (h)
      GlobalFree(h);
    MSG_DirectBox(NULL, "Not enough memory to complete operation", NULL, MB_OK);
    return NULL;
  }
  BITMAPINFOHEADER *bi = (BITMAPINFOHEADER *)block;
  bi->biSize = sizeof(BITMAPINFOHEADER);
  bi->biWidth = src.biWidth;
  bi->biHeight = src.biHeight;
  bi->biPlanes = 1;
  bi->biBitCount = (WORD)bits;
  bi->biCompression = BI_RGB;
  bi->biSizeImage = (DWORD)image;
  // This must match the table written below. Zero would mean a full table, so for 20 colours at 8
  // bits a reader would look for the pixels after 256 entries.
  bi->biClrUsed = (DWORD)n;
  bi->biClrImportant = (DWORD)n;
  RGBQUAD *table = (RGBQUAD *)(block + sizeof(BITMAPINFOHEADER));
  for (int i = 0; i < n; i++) {
    table[i].rgbBlue = entries[i].peBlue;
    table[i].rgbGreen = entries[i].peGreen;
    table[i].rgbRed = entries[i].peRed;
    table[i].rgbReserved = 0;
  }
  GlobalUnlock(h);

  char text[128];
  if (!LoadStringA(hInst, IDS_EDT_PASTING_PAL, text, sizeof(text)))
    lstrcpynA(text, "Pasting palette", sizeof(text));
  TRM_Open(hwndFrame, text);
  // The range is a WORD, so taller images are held at 65535; a plain cast would turn 70000 rows
  // into 4464.
  TRM_SetRange(0, (WORD)(src.biHeight > 0xFFFF ? 0xFFFF : src.biHeight));
  BOOL ok = DTH_MapDIBToPalette(source, h, 0);
  // Closed before the result is looked at, so the progress display goes away after a failure too.
  TRM_Close();
  if (!ok) {
    GlobalFree(h);
    return NULL;
  }
  return h;
}

void EDT_PastePalette(HWND window)
{
  // Opening the clipboard is the last condition, so it is never left open when there is no window
  // or image.
  HDIB image = IMW_GetHDib(window);
  if (!window || !image || !OpenClipboard(window))
    return;
  HPALETTE pal = IsClipboardFormatAvailable(CF_PALETTE)
                     ? (HPALETTE)GetClipboardData(CF_PALETTE) : NULL;
  if (!pal) {
    CloseClipboard();
    return;
  }
  // The palette belongs to the clipboard, which therefore stays open until the mapping is done.
  HDIB mapped = EDT_MapToPalette(image, pal, 1);
  CloseClipboard();
  if (mapped) {
    int bits = BitCountOf(mapped);
    IMW_SetHDib(window, mapped);
    IMW_SetField(window, IMW_BITCOUNT, (DWORD_PTR)bits);
  }
}

/* ---- menu enabling ---------------------------------------------------------------------- */

static void Enable(HMENU popup, UINT id, int on)
{
  EnableMenuItem(popup, id, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED));
}

void EDT_InitMenu(HMENU popup, int imageWindow)
{
  // Relies on the Edit commands having consecutive ids from Undo to Paste Palette. The tests below
  // then overrule this first setting item by item.
  for (UINT id = QV_CMD_UNDO; id <= QV_CMD_PASTEPAL; id++)
    Enable(popup, id, imageWindow == 1);
  HWND active = hwndActiveImage;
  int hasImage = active && IMW_GetHDib(active);
  if (imageWindow == 1 && !hasImage) {
    Enable(popup, QV_CMD_CUT, 0);
    Enable(popup, QV_CMD_COPY, 0);
    Enable(popup, QV_CMD_DELETE, 0);
    Enable(popup, QV_CMD_PASTEPAL, 0);
  }
  if (!active || !IMW_CanUndo(active))
    Enable(popup, QV_CMD_UNDO, 0);

  int dib = 0, bitmap = 0, palette = 0;
  // Formats can be listed only while the clipboard is open; if it cannot be opened, all three stay
  // 0 and both paste items are greyed. Listing them asks for no data, so no delayed rendering is
  // set off.
  if (OpenClipboard(hwndFrame)) {
    for (UINT f = EnumClipboardFormats(0); f; f = EnumClipboardFormats(f)) {
      if (f == CF_DIB) dib = 1;
      if (f == CF_BITMAP) bitmap = 1;
      if (f == CF_PALETTE) palette = 1;
    }
    CloseClipboard();
  }
  if (!active) {
    Enable(popup, QV_CMD_PASTE, 0);
    Enable(popup, QV_CMD_PASTEPAL, 0);
  } else {
    Enable(popup, QV_CMD_PASTE, dib || bitmap);
    Enable(popup, QV_CMD_PASTEPAL, palette && hasImage);
  }
}
