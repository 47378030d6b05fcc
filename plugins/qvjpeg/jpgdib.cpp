/* DIB and palette helpers. */
#include "jpgdib.h"
#include "jpgdrv.h"
#include "qvjres.h"
#include "quarter.h"
#include "dibsize.h"
#include "dibgeom.h"
#include "zrklib.h"
#include <stdlib.h>
#include <string.h>

// Measures, allocates, copies and turns packed DIBs in global memory, and builds GDI palettes from
// colour tables. Sizes start from PaletteSize and the row stride; CheckedRows checks that header,
// table and rows fit the block before a flip, widening or turn touches a pixel. An orientation
// code runs from JPG_ApplyOrientation through JPG_RotateDib to JPG_RotateQuarter, which widens
// 16-bit pixels first, and ends with JPG_FlipDib working in place. Widening and turning may return
// a different block, so a caller must go on with the returned handle.
WORD PaletteSize(const void *header)
{
  if (!header)
    return 0;
  const BITMAPINFOHEADER *bi = (const BITMAPINFOHEADER *)header;
  if (bi->biSize == sizeof(BITMAPCOREHEADER)) {
    WORD bits = ((const BITMAPCOREHEADER *)header)->bcBitCount;
    return bits <= 8 ? (WORD)((1u << bits) * sizeof(RGBTRIPLE)) : 0;
  }
  if (bi->biSize != sizeof(BITMAPINFOHEADER))
    return 0;
  DWORD count = bi->biClrUsed;
  if (count == 0) {
    WORD bits = bi->biBitCount;
    count = bits == 1 ? 2 : bits <= 4 ? 16 : bits <= 8 ? 256 : 0;
  }
  // The result must fit a WORD. 16384 entries would need 65536 bytes and wrap to 0, so the size
  // stops at 0xFFFC, which is 16383 entries.
  return (WORD)(count * sizeof(RGBQUAD) > 0xFFFF ? 0xFFFC : count * sizeof(RGBQUAD));
}

BYTE *JPG_DibBits(BITMAPINFOHEADER *header)
{
  return header ? (BYTE *)header + header->biSize + PaletteSize(header) : NULL;
}

// One-shot switch: JPG_AllocDib clears it as it fails. JPG_RotateQuarter takes its own block
// straight from GlobalAlloc, so there the switch reaches only the widening step.
static BOOL s_failNextAlloc;

void JPG_FailNextAlloc(void)
{
  s_failNextAlloc = TRUE;
}

HGLOBAL JPG_AllocDib(const BITMAPINFOHEADER *header)
{
  if (s_failNextAlloc) {
    s_failNextAlloc = FALSE;
    return NULL;
  }
  DWORD size = PackedDIBSize(header);
  return size ? GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size) : NULL;
}

/* A locked DIB whose header, table and rows lie inside its block: its rows, their stride and
   count; NULL otherwise. */
static BYTE *CheckedRows(HGLOBAL dib, BITMAPINFOHEADER **header, DWORD *rowBytes, DWORD *rows)
{
  SIZE_T size = GlobalSize(dib);
  BITMAPINFOHEADER *h = (BITMAPINFOHEADER *)GlobalLock(dib);
  if (!h)
    return NULL;
  if (size >= sizeof(*h) && h->biSize == sizeof(*h) && h->biWidth > 0 && h->biHeight > 0) {
    ULONGLONG stride = ZRK_DibRowBytes(h->biWidth, h->biBitCount);
    /* the stored image size is the stride when it is given */
    if (h->biSizeImage && h->biSizeImage / (DWORD)h->biHeight >= stride)
      stride = h->biSizeImage / (DWORD)h->biHeight;
    // Summed in 64 bits, so that a huge width or height in a damaged header can't wrap to a small
    // need and pass the test against the block size.
    ULONGLONG need = sizeof(*h) + PaletteSize(h) + stride * (ULONGLONG)h->biHeight;
    if (stride && need <= size) {
      *header = h;
      *rowBytes = (DWORD)stride;
      *rows = (DWORD)h->biHeight;
      return (BYTE *)h + sizeof(*h) + PaletteSize(h);
    }
  }
  // A refused DIB is unlocked here; an accepted one stays locked, and the caller must unlock it
  // once done with the rows.
  GlobalUnlock(dib);
  return NULL;
}

BOOL JPG_FlipDib(HGLOBAL dib)
{
  BITMAPINFOHEADER *h;
  DWORD rowBytes, rows;
  BYTE *bits = dib ? CheckedRows(dib, &h, &rowBytes, &rows) : NULL;
  if (!bits)
    return FALSE;
  BYTE *row = (BYTE *)malloc(rowBytes);
  if (!row) {
    GlobalUnlock(dib);
    return FALSE;
  }
  // Rows are swapped in pairs from the outside in, so an odd middle row stays put: with 5 rows, 0
  // and 4, then 1 and 3 change places and row 2 is left.
  for (DWORD i = 0; i < rows / 2; i++) {
    BYTE *a = bits + (size_t)i * rowBytes, *b = bits + (size_t)(rows - 1 - i) * rowBytes;
    memcpy(row, a, rowBytes);
    memcpy(a, b, rowBytes);
    memcpy(b, row, rowBytes);
  }
  free(row);
  GlobalUnlock(dib);
  return TRUE;
}

static void NoMemory(void)
{
  char text[128];
  JPG_LoadText(IDS_QVJ_NOMEMORY, text, sizeof(text));
  ZRK_ERR_Error(NULL, text, NULL, 0);
}

HGLOBAL dibConvert16To24(HGLOBAL dib, BOOL freeSource)
{
  if (!dib)
    return NULL;
  BITMAPINFOHEADER *h;
  DWORD rowBytes, rows;
  BYTE *src = CheckedRows(dib, &h, &rowBytes, &rows);
  if (!src)
    return dib;
  // A DIB of another depth comes back as the same handle even with freeSource set, so the result
  // may be the source itself: a caller must compare the two before freeing both.
  if (h->biBitCount != 16) {
    GlobalUnlock(dib);
    return dib;
  }
  BITMAPINFOHEADER nh = *h;
  nh.biBitCount = 24;
  // With the colour counts at 0 the new block is sized without a table, and the pixels start right
  // behind the header.
  nh.biClrUsed = nh.biClrImportant = 0;
  nh.biSizeImage = DIBImageSize(&nh);
  HGLOBAL out = nh.biSizeImage ? JPG_AllocDib(&nh) : NULL;
  BYTE *p = out ? (BYTE *)GlobalLock(out) : NULL;
  if (!p) {
    if (out)
      GlobalFree(out);
    GlobalUnlock(dib);
    if (freeSource)
      GlobalFree(dib);
    NoMemory();
    return NULL;
  }
  memcpy(p, &nh, sizeof(nh));
  BYTE *dst = p + sizeof(nh);
  DWORD width = (DWORD)nh.biWidth, dstStride = nh.biSizeImage / rows;
  for (DWORD y = 0; y < rows; y++) {
    const BYTE *s = src + (size_t)y * rowBytes;
    BYTE *d = dst + (size_t)y * dstStride;
    for (DWORD x = 0; x < width; x++) {
      // The pixel is read low byte first, and its 5-bit fields move to the top of three output
      // bytes, blue first. 0x7C00, full red, gives 0, 0, 248; the low three bits stay 0, so white
      // becomes 248 and not 255.
      WORD v = (WORD)(s[2 * x] | s[2 * x + 1] << 8);
      d[3 * x] = (BYTE)((v & 0x1F) << 3);
      d[3 * x + 1] = (BYTE)((v & 0x3E0) >> 2);
      d[3 * x + 2] = (BYTE)((v & 0x7C00) >> 7);
    }
  }
  GlobalUnlock(out);
  GlobalUnlock(dib);
  if (freeSource)
    GlobalFree(dib);
  return out;
}

HGLOBAL JPG_RotateQuarter(HGLOBAL dib, int quarters)
{
  if (!dib)
    return NULL;
  dib = dibConvert16To24(dib, TRUE);
  if (!dib)
    return NULL;
  // Keeps the low two bits, so whole turns drop out and negative counts work: 5 becomes 1 and -1
  // becomes 3.
  quarters &= 3;
  if (quarters == 0)
    return dib;
  BITMAPINFOHEADER *h;
  DWORD rowBytes, rows;
  BYTE *src = CheckedRows(dib, &h, &rowBytes, &rows);
  if (!src)
    return dib;
  BITMAPINFOHEADER nh = *h;
  if (quarters != 2) {
    nh.biWidth = h->biHeight;
    nh.biHeight = h->biWidth;
  }
  // Row padding makes the size depend on the orientation, so it is worked out anew: 10 x 3 pixels
  // at 24 bits take 3 rows of 32 bytes, 96 in all, but turned they take 10 rows of 12, 120 in all.
  ULONGLONG newRowBytes = ZRK_DibRowBytes(nh.biWidth, nh.biBitCount);
  ULONGLONG image = newRowBytes * (DWORD)nh.biHeight;
  WORD table = nh.biBitCount < 24 ? PaletteSize(h) : 0;
  HGLOBAL out = image <= ZRK_DIB_MAXBYTES
                    ? GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(nh) + table + (SIZE_T)image)
                    : NULL;
  BYTE *p = out ? (BYTE *)GlobalLock(out) : NULL;
  if (!p) {
    if (out)
      GlobalFree(out);
    GlobalUnlock(dib);
    return dib;
  }
  nh.biSizeImage = (DWORD)image;
  memcpy(p, &nh, sizeof(nh));
  memcpy(p + sizeof(nh), (BYTE *)h + sizeof(*h), table);
  BYTE *dst = p + sizeof(nh) + table;
  DWORD w = (DWORD)h->biWidth;
  if (quarters == 1)
    ROT_Rotate90(src, dst, rowBytes, (DWORD)newRowBytes, w, rows, h->biBitCount);
  else if (quarters == 2)
    ROT_Rotate180(src, dst, rowBytes, (DWORD)newRowBytes, w, rows, h->biBitCount);
  else
    ROT_Rotate270(src, dst, rowBytes, (DWORD)newRowBytes, w, rows, h->biBitCount);
  GlobalUnlock(out);
  GlobalUnlock(dib);
  GlobalFree(dib);
  return out;
}

HGLOBAL JPG_RotateDib(HGLOBAL dib, int angle)
{
  if (angle < 0)
    angle += 360;
  return JPG_RotateQuarter(dib, angle / 90);
}

HGLOBAL JPG_ApplyOrientation(HGLOBAL dib, DWORD orientation)
{
  // Code 5 is binary 101: two quarter turns, then the flip. A failed widening leaves dib NULL, and
  // the flip is then skipped.
  orientation &= 7;
  if (orientation >> 1)
    dib = JPG_RotateDib(dib, (int)(orientation >> 1) * 90);
  if (dib && (orientation & 1))
    JPG_FlipDib(dib);
  return dib;
}

/* Copies a header (its colour table behind it) and rows into a new packed DIB, the rows in
   the same or the other order */
static HGLOBAL FromParts(const BITMAPINFOHEADER *header, const BYTE *rows, BOOL flip)
{
  if (!header || !rows || header->biWidth <= 0 || header->biHeight == 0)
    return NULL;
  BITMAPINFOHEADER nh = *header;
  if (nh.biBitCount <= 8 && nh.biClrUsed == 0)
    nh.biClrUsed = 1u << nh.biBitCount;
  if (nh.biClrUsed > 256)
    return NULL;
  // The sign of the height is dropped and does not choose the row order: flip alone does, and the
  // new DIB has a positive height.
  DWORD count = (DWORD)(nh.biHeight < 0 ? -nh.biHeight : nh.biHeight);
  ULONGLONG stride = ZRK_DibRowBytes(nh.biWidth, nh.biBitCount);
  ULONGLONG image = stride * count;
  if (image == 0 || image > ZRK_DIB_MAXBYTES)
    return NULL;
  if (nh.biSizeImage == 0)
    nh.biSizeImage = (DWORD)image;
  nh.biHeight = (LONG)count;
  DWORD table = nh.biClrUsed * sizeof(RGBQUAD);
  HGLOBAL out = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(nh) + table + (SIZE_T)image);
  BYTE *p = out ? (BYTE *)GlobalLock(out) : NULL;
  if (!p) {
    if (out)
      GlobalFree(out);
    return NULL;
  }
  nh.biSizeImage = (DWORD)image;
  memcpy(p, &nh, sizeof(nh));
  // Reads biClrUsed entries from right behind the caller's header, so that memory must be there;
  // for 8 bits with a count of 0 it is the full 256 entries, 1024 bytes.
  memcpy(p + sizeof(nh), (const BYTE *)header + sizeof(*header), table);
  BYTE *dst = p + sizeof(nh) + table;
  if (!flip) {
    memcpy(dst, rows, (size_t)image);
  } else {
    for (DWORD y = 0; y < count; y++)
      memcpy(dst + (size_t)y * stride, rows + (size_t)(count - 1 - y) * stride, (size_t)stride);
  }
  GlobalUnlock(out);
  return out;
}

HGLOBAL JPG_CopyDibFlipped(const BITMAPINFOHEADER *header, const BYTE *rows)
{
  return FromParts(header, rows, TRUE);
}

HGLOBAL JPG_DibFromParts(const BITMAPINFOHEADER *header, const BYTE *rows)
{
  return FromParts(header, rows, FALSE);
}

DWORD JPG_ComposeOrientation(DWORD before, DWORD after)
{
  /* a flip reverses the sense of every turn made after it: rows reversed, then turned
     clockwise, looks like turned counter-clockwise, then reversed */
  DWORD flip = (before ^ after) & 1;
  DWORD turnBefore = (before >> 1) & 3, turnAfter = (after >> 1) & 3;
  // With before 3 (one turn and a flip) and after 2 (one turn) the turns cancel, (1 + 4 - 1) & 3 =
  // 0, and the flip stays, giving 1. Adding 4 keeps the unsigned difference from going below 0.
  DWORD turn = (before & 1) ? (turnBefore + 4 - turnAfter) & 3 : (turnBefore + turnAfter) & 3;
  return turn << 1 | flip;
}

DWORD JPG_CombineOrientation(JPG_CONTEXT *ctx)
{
  // Overwrites its own input, so a second call on the same context would compose the source's
  // orientation in once more.
  ctx->orientation = JPG_ComposeOrientation((DWORD)ctx->block.orientation & 7, ctx->orientation & 7);
  return ctx->orientation;
}

/* ---- palettes ---- */

HPALETTE BuildFixedPalette(int reds, int greens, int blues)
{
  if (reds <= 0 || greens <= 0 || blues <= 0)
    return NULL;
  ULONGLONG n = (ULONGLONG)reds * greens * blues;
  if (n > 0xFFFF)
    return NULL;
  LOGPALETTE *lp = (LOGPALETTE *)malloc(sizeof(LOGPALETTE) + (size_t)n * sizeof(PALETTEENTRY));
  if (!lp)
    return NULL;
  lp->palVersion = 0x300;
  lp->palNumEntries = (WORD)n;
  // Steps are whole numbers: 6 levels step by 51 from 255 down to 0, while 7 levels step by 42 and
  // end at 3. A single level stays at 255.
  int rs = reds > 1 ? 255 / (reds - 1) : 255, gs = greens > 1 ? 255 / (greens - 1) : 255,
      bs = blues > 1 ? 255 / (blues - 1) : 255;
  PALETTEENTRY *e = lp->palPalEntry;
  for (int i = 0; i < reds; i++)
    for (int j = 0; j < greens; j++)
      for (int k = 0; k < blues; k++, e++) {
        e->peRed = (BYTE)(255 - rs * i);
        e->peGreen = (BYTE)(255 - gs * j);
        e->peBlue = (BYTE)(255 - bs * k);
        e->peFlags = 0;
      }
  HPALETTE pal = CreatePalette(lp);
  free(lp);
  return pal;
}

/* The palette record of a colour table: at most 256 entries, flags from the reserved byte */
static DWORD FillLogPalette(const BITMAPINFO *info, LOGPALETTE *lp)
{
  DWORD n = info->bmiHeader.biClrUsed > 256 ? 256 : info->bmiHeader.biClrUsed;
  lp->palVersion = 0x300;
  lp->palNumEntries = (WORD)n;
  for (DWORD i = 0; i < n; i++) {
    const RGBQUAD *q = &info->bmiColors[i];
    lp->palPalEntry[i].peRed = q->rgbRed;
    lp->palPalEntry[i].peGreen = q->rgbGreen;
    lp->palPalEntry[i].peBlue = q->rgbBlue;
    lp->palPalEntry[i].peFlags = q->rgbReserved;
  }
  return n;
}

HGLOBAL BuildLogPalette(const BITMAPINFO *info)
{
  if (!info || info->bmiHeader.biClrUsed == 0)
    return NULL;
  // GMEM_FIXED makes the handle the pointer itself, so it is used without a lock. There is room
  // for 256 entries whatever the count; the caller frees the block.
  HGLOBAL h = GlobalAlloc(GMEM_FIXED, sizeof(LOGPALETTE) + 256 * sizeof(PALETTEENTRY));
  if (h)
    FillLogPalette(info, (LOGPALETTE *)h);
  return h;
}

HPALETTE BuildPalette(const BITMAPINFO *info)
{
  HGLOBAL h = BuildLogPalette(info);
  if (!h)
    return NULL;
  HPALETTE pal = CreatePalette((LOGPALETTE *)h);
  GlobalFree(h);
  return pal;
}

int ReturnSystemPaletteEntries(RGBQUAD *out)
{
  HDC dc = CreateDCA("DISPLAY", NULL, NULL, NULL);
  if (!dc)
    return -1;
  PALETTEENTRY entries[256];
  UINT n = GetSystemPaletteEntries(dc, 0, 256, entries);
  DeleteDC(dc);
  for (UINT i = 0; i < n && i < 256; i++) {
    out[i].rgbBlue = entries[i].peBlue;
    out[i].rgbGreen = entries[i].peGreen;
    out[i].rgbRed = entries[i].peRed;
    out[i].rgbReserved = 0;
  }
  return (int)n;
}

HGLOBAL LoadDIBFromRes(HINSTANCE module, LPCSTR name)
{
  HRSRC r = FindResourceA(module, name, (LPCSTR)RT_BITMAP);
  HGLOBAL res = r ? LoadResource(module, r) : NULL;
  const BYTE *data = res ? (const BYTE *)LockResource(res) : NULL;
  if (!data)
    return NULL;
  DWORD have = SizeofResource(module, r);
  const BITMAPINFOHEADER *h = (const BITMAPINFOHEADER *)data;
  HGLOBAL out = NULL;
  if (have >= sizeof(*h) && h->biSize == sizeof(*h) && h->biCompression == BI_RGB &&
      h->biWidth > 0 && h->biHeight > 0) {
    DWORD bits = (DWORD)h->biPlanes * h->biBitCount;
    ULONGLONG image = h->biSizeImage ? h->biSizeImage
                                     : ZRK_DibRowBytes(h->biWidth, (int)bits) * (DWORD)h->biHeight;
    ULONGLONG size = sizeof(*h) + PaletteSize(h) + image;
    if (image && size <= ZRK_DIB_MAXBYTES)
      out = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, (SIZE_T)size);
    BYTE *p = out ? (BYTE *)GlobalLock(out) : NULL;
    if (p) {
      // A resource shorter than its header claims is copied as far as it goes, and the rest stays
      // zero from the allocation; a longer one is cut at size.
      memcpy(p, data, (size_t)(have < size ? have : size));
      ((BITMAPINFOHEADER *)p)->biSizeImage = (DWORD)image;
      GlobalUnlock(out);
    }
  }
  FreeResource(res);
  return out;
}
