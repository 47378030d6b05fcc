/* The display bridge: painting HDIBs on displays of any depth, device bitmaps from HDIBs
   and back, the display's palette, stretched DIB drawing, small bitmap blits and the
   16-colour bitmap resources in the system's button colours. */
#include "bridge_int.h"
#include "zrkos.h"
#include "palmatch.h"
#include "dibgeom.h"
#include "dibops_int.h"
#include <stdlib.h>
#include <string.h>

/* ---- display-depth seam ---- */

static int s_depthBits, s_depthPlanes;

// Replaces the depth that the three functions below report. A planes value of zero or less counts
// as one, so (8, 0) gives depth 8, while bits of 0 switches the override off whatever planes
// holds.
void ZRKI_DIB_SetDepthOverride(int bits, int planes)
{
  s_depthBits = bits;
  s_depthPlanes = planes > 0 ? planes : 1;
}

// On planar displays only the product tells the depth: 1 bit per pixel on 4 planes is depth 4, the
// 16-colour case the painting code tests for.
int ZRKI_DIB_DCDepth(HDC hdc)
{
  if (s_depthBits)
    return s_depthBits * s_depthPlanes;
  return GetDeviceCaps(hdc, BITSPIXEL) * GetDeviceCaps(hdc, PLANES);
}

int ZRKI_DIB_ScreenDepthNow(void)
{
  if (s_depthBits)
    return s_depthBits * s_depthPlanes;
  HDC screen = GetDC(NULL);
  // Without a screen DC the result is 0, which matches no real display depth.
  if (!screen)
    return 0;
  int n = GetDeviceCaps(screen, BITSPIXEL) * GetDeviceCaps(screen, PLANES);
  ReleaseDC(NULL, screen);
  return n;
}

int ZRKI_DIB_SnapshotDepth(void)
{
  if (s_depthBits)
    return s_depthBits * s_depthPlanes;
  // Uses the stored figures without asking GDI, so a display mode changed since then shows in
  // ZRKI_DIB_ScreenDepthNow but not here.
  return g_zrk.nScreenBits * g_zrk.nScreenPlanes;
}

/* Images are stepped through the geometry's checked view (dibgeom.h): a block that does not
   hold every row it declares, or that the bridge cannot step through (no rows, unknown depth,
   compressed), is refused. */

/* BITMAPINFO with room for a full colour table */
struct InfoBuf {
  // GDI reads this struct as a BITMAPINFO, so the colour table must follow the 40-byte header
  // directly.
  BITMAPINFOHEADER h;
  RGBQUAD colors[256];
};

/* The image's header with its colour table, for row transfers */
static void InfoOf(const ZRKDIBVIEW *v, InfoBuf *info)
{
  memset(info, 0, sizeof(*info));
  info->h = *v->bi;
  // The source header may be a longer variant. Its size is reset because GDI looks for the colour
  // table biSize bytes into the block, and here that is right after the 40-byte header.
  info->h.biSize = sizeof(BITMAPINFOHEADER);
  // The table in InfoBuf holds 256 entries, so a larger colour count is cut to what fits.
  int n = v->ncolors < 256 ? v->ncolors : 256;
  memcpy(info->colors, v->colors, n * sizeof(RGBQUAD));
  info->h.biClrUsed = (DWORD)n;
}

/* ---- painting ---- */

struct Clip {
  // In the DC's logical coordinates. The image is drawn at (0, 0), so the box's top and bottom can
  // be compared with image row numbers directly.
  RECT box;
  BOOL clipped;   /* FALSE: a box of zero height counts as no clipping */
};

/* 3-3-2 painting in bands that fit the band buffer */
static void PaintBanded(HDC hdc, const ZRKDIBVIEW *v, int dither, int alphaMode, const Clip *clip,
                        BOOL sixteen)
{
  DWORD rowBytes = (DWORD)ZRK_DibRowBytes(v->width, 8);
  DWORD size = ZRKI_BandBufferSize(v->width);
  BYTE *buf = NULL;
  int rows = 0;
  // Halves the buffer until malloc succeeds or not even one row would fit. For a width of 100 the
  // sizes 8192, 4096, 2048 and 1024 hold 76, 35, 14 and 4 rows; 512 is smaller than the header, so
  // the loop ends with buf still NULL.
  for (;;) {
    rows = ZRKI_BandRows(v->width, size);
    if (rows < 1)
      break;
    buf = (BYTE *)malloc(size);
    if (buf)
      break;
    size /= 2;
  }
  if (!buf) {
    ZRKI_Fail(IDS_ZRK_NOMEM_DRAW);
    return;
  }
  BITMAPINFOHEADER *bh = (BITMAPINFOHEADER *)buf;
  memset(bh, 0, sizeof(*bh));
  bh->biSize = sizeof(BITMAPINFOHEADER);
  bh->biWidth = v->width;
  bh->biPlanes = 1;
  bh->biBitCount = 8;
  bh->biCompression = BI_RGB;
  bh->biClrUsed = 256;
  bh->biClrImportant = 256;
  // With DIB_PAL_COLORS the colour table is a list of 16-bit indices into the palette selected in
  // the DC. The identity list makes each 3-3-2 pixel value name the palette entry of the same
  // number, so the caller's palette must be laid out in 3-3-2 order.
  WORD *indices = (WORD *)(buf + sizeof(BITMAPINFOHEADER));
  for (int i = 0; i < 256; i++)
    indices[i] = (WORD)i;
  BYTE *pixels = buf + ZRK_BAND_HEADER;
  BYTE clamp[768];
  ZRKI_BuildClampTable(clamp);

  for (int top = 0; top < v->height; top += rows) {
    // The last band may be short: 200 rows in bands of 76 give 76, 76 and 48.
    int n = v->height - top < rows ? v->height - top : rows;
    // A band that merely touches the box is still painted; GDI does the exact clipping. Skipping
    // the others saves mapping rows that would not show.
    if (clip->clipped && (top + n < clip->box.top || top > clip->box.bottom))
      continue;
    /* the band is bottom-up: image row top + k goes to band row n - 1 - k */
    for (int k = 0; k < n; k++)
      ZRKI_MapRow332(ZRK_DibRowFromTop(v, top + k), v->bpp, pixels + (SIZE_T)(n - 1 - k) * rowBytes,
                     v->width, top + k, dither == 1, sixteen, alphaMode, clamp);
    // The header must state this band's own height. With the full band height, a short last band
    // would be read as the bottom part of a taller image.
    bh->biHeight = n;
    bh->biSizeImage = rowBytes * (DWORD)n;
    SetDIBitsToDevice(hdc, 0, top, (DWORD)v->width, (DWORD)n, 0, 0, 0, (UINT)n, pixels,
                      (BITMAPINFO *)bh, DIB_PAL_COLORS);
  }
  free(buf);
}

/* 8-bit image on a 16-colour display with the dither on; FALSE when the row cannot be had */
static BOOL Paint16(HDC hdc, const ZRKDIBVIEW *v)
{
  DWORD rowBytes = (DWORD)ZRK_DibRowBytes(v->width, 4);
  struct Info16 {
    BITMAPINFOHEADER h;
    RGBQUAD colors[16];
  };
  BYTE *buf = (BYTE *)malloc(sizeof(Info16) + rowBytes);
  if (!buf)
    return FALSE;
  // Header, 16 colours and one row of pixels share a single allocation, so one free releases them.
  Info16 *info = (Info16 *)buf;
  memset(info, 0, sizeof(*info));
  info->h.biSize = sizeof(BITMAPINFOHEADER);
  info->h.biWidth = v->width;
  info->h.biHeight = 1;
  info->h.biPlanes = 1;
  info->h.biBitCount = 4;
  info->h.biCompression = BI_RGB;
  info->h.biSizeImage = rowBytes;
  info->h.biClrUsed = 16;
  info->h.biClrImportant = 16;
  memcpy(info->colors, g_zrkTable16, sizeof(info->colors));
  BYTE *row = buf + sizeof(Info16);
  memset(row, 0, rowBytes);

  RGBQUAD table[256];
  // A pixel byte can hold 0 to 255 even when the image declares fewer colours, so the row mapping
  // needs a table of 256 entries.
  ZRKI_DibFullTable(v, table);
  // Tested on the declared colours alone. A wholly grey table sends pixels through the brightness
  // thresholds of ZRKI_Grey16 instead of the colour map.
  BOOL grey = ZRKI_TableIsGrey(v->colors, v->ncolors);
  BYTE clamp[768];
  ZRKI_BuildClampTable(clamp);
  for (int y = 0; y < v->height; y++) {
    ZRKI_MapRow16(ZRK_DibRowFromTop(v, y), table, v->width, y, grey, clamp, row);
    // The header describes an image one row high, so the same buffer is sent again for each y,
    // with y as the destination row.
    SetDIBitsToDevice(hdc, 0, y, (DWORD)v->width, 1, 0, 0, 0, 1, row, (BITMAPINFO *)info,
                      DIB_RGB_COLORS);
  }
  free(buf);
  return TRUE;
}

/* The rows the clip box covers: [*first, *last) */
static void ClipRows(const ZRKDIBVIEW *v, const Clip *clip, int *first, int *last)
{
  *first = 0;
  *last = v->height;
  // An unclipped DC keeps the whole image. A box beyond the image leaves first at or past last:
  // height 100 with a box from 120 to 150 gives 120 and 100, which the callers take as nothing to
  // draw.
  if (clip->clipped) {
    if (clip->box.top > 0)
      *first = clip->box.top;
    if (clip->box.bottom < *last)
      *last = clip->box.bottom;
  }
}

/* 8-bit image on an 8-bit display when the one transfer drew nothing: chunks of rows through
   a screen-compatible bitmap, the pixels taken as indices of the DC's palette */
static void PaintChunks(HDC hdc, const ZRKDIBVIEW *v, const Clip *clip)
{
  int first, last;
  ClipRows(v, clip, &first, &last);
  if (first >= last)
    return;
  HDC screen = GetDC(NULL);
  HBITMAP hbm = NULL;
  int chunk = 32;
  // Tries 32 rows, then 16, 8, 4, 2 and 1, and gives up when a one-row bitmap cannot be made
  // either.
  for (;;) {
    hbm = CreateCompatibleBitmap(screen, v->width, chunk);
    if (hbm || chunk == 1)
      break;
    chunk /= 2;
  }
  ReleaseDC(NULL, screen);
  if (!hbm)
    return;
  HDC mem = CreateCompatibleDC(hdc);
  if (!mem) {
    DeleteObject(hbm);
    return;
  }
  // The same header and index-list layout as in PaintBanded: the pixels go through as palette
  // indices, with no colour matching against the image's own table.
  struct {
    BITMAPINFOHEADER h;
    WORD indices[256];
  } info;
  memset(&info, 0, sizeof(info));
  info.h = *v->bi;
  info.h.biSize = sizeof(BITMAPINFOHEADER);
  // The height is that of the whole bitmap, since SetDIBits counts scans from its bottom edge. It
  // stays the same for a short last chunk.
  info.h.biHeight = chunk;
  info.h.biSizeImage = 0;
  info.h.biClrUsed = 256;
  for (int i = 0; i < 256; i++)
    info.indices[i] = (WORD)i;
  for (int top = first; top < last; top += chunk) {
    // With 10 rows left and a chunk of 32, scans 22 to 31 are filled, which are rows 0 to 9 from
    // the top. The source pointer starts at the chunk's lowest image row because bottom-up scans
    // run upwards.
    int n = last - top < chunk ? last - top : chunk;
    /* scans chunk - n .. chunk - 1 of the bitmap are its top n rows */
    SetDIBits(hdc, hbm, (UINT)(chunk - n), (UINT)n, ZRK_DibRowFromTop(v, top + n - 1),
              (BITMAPINFO *)&info, DIB_PAL_COLORS);
    // SetDIBits needs the bitmap to be out of any DC, so it is selected just for the blit and
    // taken out again before the next chunk.
    HGDIOBJ old = SelectObject(mem, hbm);
    BitBlt(hdc, 0, top, v->width, n, mem, 0, 0, SRCCOPY);
    SelectObject(mem, old);
  }
  DeleteDC(mem);
  DeleteObject(hbm);
}

/* One row at a time through a one-row screen-compatible bitmap */
static void PaintRows(HDC hdc, const ZRKDIBVIEW *v, int alphaMode, const Clip *clip)
{
  int first, last;
  ClipRows(v, clip, &first, &last);
  if (first >= last)
    return;
  InfoBuf *info = (InfoBuf *)malloc(sizeof(InfoBuf));
  BYTE *row24 = NULL;
  if (!info)
    return;
  InfoOf(v, info);
  info->h.biHeight = 1;
  // 32-bit rows are turned into 24-bit ones on the way, because the alpha mode has to be applied
  // by ZRKI_AlphaRow before GDI sees the pixels. The other depths are sent as they are stored.
  if (v->bpp == 32) {
    info->h.biBitCount = 24;
    info->h.biClrUsed = 0;
    row24 = (BYTE *)malloc(ZRK_DibRowBytes(v->width, 24));
    if (!row24) {
      free(info);
      return;
    }
  }
  // Computed after the bit count is settled, so that it fits the 24-bit rows of a 32-bit image.
  info->h.biSizeImage = (DWORD)ZRK_DibRowBytes(v->width, info->h.biBitCount);
  HDC screen = GetDC(NULL);
  HBITMAP hbm = CreateCompatibleBitmap(screen, v->width, 1);
  ReleaseDC(NULL, screen);
  // Without the row bitmap no memory DC is made, and the code drops to the common clean-up at the
  // end.
  HDC mem = hbm ? CreateCompatibleDC(hdc) : NULL;
  if (mem) {
    /* the row bitmap stays selected (selecting a bitmap costs more than a row), and the
       rows reach it through the memory DC, which matches colours with the palette the
       caller realized in the target */
    HGDIOBJ oldBmp = SelectObject(mem, hbm);
    HPALETTE pal = (HPALETTE)GetCurrentObject(hdc, OBJ_PAL);
    HPALETTE oldPal = pal ? SelectPalette(mem, pal, FALSE) : NULL;
    if (pal)
      RealizePalette(mem);
    for (int y = first; y < last; y++) {
      const BYTE *src = ZRK_DibRowFromTop(v, y);
      if (row24) {
        ZRKI_AlphaRow(src, row24, v->width, alphaMode, y);
        src = row24;
      }
      SetDIBitsToDevice(mem, 0, 0, (DWORD)v->width, 1, 0, 0, 0, 1, src, (BITMAPINFO *)info,
                        DIB_RGB_COLORS);
      BitBlt(hdc, 0, y, v->width, 1, mem, 0, 0, SRCCOPY);
    }
    // The palette belongs to the target DC's owner and the bitmap is deleted below, so both are
    // taken out of the memory DC before it goes.
    if (pal)
      SelectPalette(mem, oldPal, FALSE);
    SelectObject(mem, oldBmp);
    DeleteDC(mem);
  }
  if (hbm)
    DeleteObject(hbm);
  free(row24);
  free(info);
}

// Chooses the painting path from the depths of display and image. Images of 16 bits or more on
// displays of up to 8 bits go through PaintBanded. 8-bit images go through Paint16 on a 16-colour
// display with dither 1, and on an 8-bit display in one transfer with PaintChunks as the fallback.
// The remaining pairs go row by row through PaintRows. The caller keeps ownership of hdib and must
// have realized the palette beforehand.
void ZRKI_DIB_FastPalDibBlt(HDC hdc, HDIB hdib, HPALETTE hpal, int dither, int alphaMode)
{
  (void)hpal;   /* the caller has selected and realized the image's palette */
  if (!hdc || !hdib)
    return;
  Clip clip;
  GetClipBox(hdc, &clip.box);
  clip.clipped = clip.box.bottom != clip.box.top;
  // A box with height but no width leaves nothing visible.
  if (clip.clipped && clip.box.right == clip.box.left)
    return;

  ZRKDIBVIEW v;
  if (!ZRK_DibView(hdib, ZRK_DALL, &v))
    return;
  int depth = ZRKI_DIB_DCDepth(hdc);
  if (depth <= 8 && v.bpp >= 16) {
    HDIB wide = NULL;
    // ZRKI_MapRow332 steps 3 or 4 bytes a pixel, so 16-bit images are widened first. From here v
    // looks at the widened copy, which this function must free after ending the view.
    if (v.bpp == 16) {
      ZRK_DibEndView(&v);
      wide = ZRKI_DIBConvert16To24(hdib, FALSE);
      if (!wide || !ZRK_DibView(wide, ZRK_DALL, &v)) {
        if (wide)
          GlobalFree(wide);
        return;
      }
    }
    PaintBanded(hdc, &v, dither, alphaMode, &clip, depth == 4);
    ZRK_DibEndView(&v);
    if (wide)
      GlobalFree(wide);
    return;
  }
  // Paint16 runs only when the three tests before it hold. If it cannot get its buffer, the image
  // is still drawn, undithered, by PaintRows.
  if (depth == 4 && v.bpp == 8 && dither == 1 && Paint16(hdc, &v)) {
    ZRK_DibEndView(&v);
    return;
  }
  if (v.bpp == 8 && depth == 8) {
    // A result of 0 means that no scan line was set, and the chunked way is then tried.
    if (SetDIBitsToDevice(hdc, 0, 0, (DWORD)v.width, (DWORD)v.height, 0, 0, 0, (UINT)v.height,
                          v.bits, (BITMAPINFO *)v.bi, DIB_RGB_COLORS) == 0)
      PaintChunks(hdc, &v, &clip);
  } else {
    PaintRows(hdc, &v, alphaMode, &clip);
  }
  ZRK_DibEndView(&v);
}

// The two settings are settled independently: a dither of -1 with an alpha mode of 2 uses the
// stored dither and stores 2 as the alpha mode.
void ZRKI_DIB_FastPalDibBltEntry(HDC hdc, HDIB hdib, HPALETTE hpal, int dither, int alphaMode)
{
  if (dither == -1)
    dither = g_zrk.rememberedDither;
  else
    g_zrk.rememberedDither = dither;
  if (alphaMode == -1)
    alphaMode = g_zrk.rememberedAlpha;
  else
    g_zrk.rememberedAlpha = alphaMode;
  // This test has to stay below the remembering, or a call without a DC could no longer set the
  // values for later calls.
  if (!hdc)
    return;
  ZRKI_DIB_FastPalDibBlt(hdc, hdib, hpal, dither, alphaMode);
}

/* ---- device bitmaps from HDIBs ---- */

/* A temporary 8-bit image of 3-3-2 indices whose colour table is the palette's first 256
   entries (missing ones black); rows, for the dither and the alpha mode, counted from the
   bottom. */
static HDIB Make332Image(const ZRKDIBVIEW *v, HPALETTE hpal, BOOL dither, BOOL sixteen, int alphaMode)
{
  DWORD rowBytes = (DWORD)ZRK_DibRowBytes(v->width, 8);
  // Summed in 64 bits so that a large width times height cannot wrap round and pass the limit
  // below.
  unsigned long long size = sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD) +
                            (unsigned long long)rowBytes * (DWORD)v->height;
  if (size > 0x7FFFFFFFull)
    return NULL;
  // The zero fill is what makes colour table entries beyond the palette's own black.
  HDIB h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, (SIZE_T)size);
  if (!h)
    return NULL;
  BITMAPINFOHEADER *bi = (BITMAPINFOHEADER *)GlobalLock(h);
  if (!bi) {
    GlobalFree(h);
    return NULL;
  }
  bi->biSize = sizeof(BITMAPINFOHEADER);
  bi->biWidth = v->width;
  bi->biHeight = v->height;
  bi->biPlanes = 1;
  bi->biBitCount = 8;
  bi->biCompression = BI_RGB;
  bi->biSizeImage = rowBytes * (DWORD)v->height;
  bi->biClrUsed = 256;
  RGBQUAD *table = (RGBQUAD *)(bi + 1);
  PALETTEENTRY pe[256];
  UINT n = hpal ? GetPaletteEntries(hpal, 0, 256, pe) : 0;
  // Copied field by field because PALETTEENTRY starts with red and RGBQUAD with blue.
  for (UINT i = 0; i < n && i < 256; i++) {
    table[i].rgbRed = pe[i].peRed;
    table[i].rgbGreen = pe[i].peGreen;
    table[i].rgbBlue = pe[i].peBlue;
    table[i].rgbReserved = 0;
  }
  // The pixels follow a full table of 256 entries, however few the palette supplied.
  BYTE *dst = (BYTE *)(table + 256);
  BYTE clamp[768];
  ZRKI_BuildClampTable(clamp);
  // Rows are read and written in stored order, so source row r lands in row r of the new image
  // without flipping.
  for (int r = 0; r < v->height; r++)
    ZRKI_MapRow332(ZRK_DibRow(v, r), v->bpp, dst + (SIZE_T)r * rowBytes, v->width, r,
                   dither, sixteen, alphaMode, clamp);
  GlobalUnlock(h);
  return h;
}

/* 16-colour making: the 16-colour table as the DC's palette, rows as its indices */
static HBITMAP Make16Bitmap(HDC screen, const ZRKDIBVIEW *v)
{
  HBITMAP hbm = CreateCompatibleBitmap(screen, v->width, v->height);
  if (!hbm)
    return NULL;
  // Laid out as a LOGPALETTE with 16 entries; the Windows type itself declares room for one.
  struct {
    WORD version, count;
    PALETTEENTRY e[16];
  } lp;
  lp.version = 0x300;
  lp.count = 16;
  for (int i = 0; i < 16; i++) {
    lp.e[i].peRed = g_zrkTable16[i].rgbRed;
    lp.e[i].peGreen = g_zrkTable16[i].rgbGreen;
    lp.e[i].peBlue = g_zrkTable16[i].rgbBlue;
    lp.e[i].peFlags = 0;
  }
  HPALETTE pal16 = CreatePalette((LOGPALETTE *)&lp);
  HPALETTE old = pal16 ? SelectPalette(screen, pal16, FALSE) : NULL;
  if (pal16)
    RealizePalette(screen);
  DWORD rowBytes = (DWORD)ZRK_DibRowBytes(v->width, 4);
  BYTE *row = (BYTE *)calloc(1, rowBytes);
  if (row) {
    struct {
      BITMAPINFOHEADER h;
      WORD indices[16];
    } info;
    memset(&info, 0, sizeof(info));
    info.h.biSize = sizeof(BITMAPINFOHEADER);
    info.h.biWidth = v->width;
    info.h.biHeight = v->height;
    info.h.biPlanes = 1;
    info.h.biBitCount = 4;
    info.h.biCompression = BI_RGB;
    info.h.biClrUsed = 16;
    // Pixel value i means entry i of the palette just selected, which holds g_zrkTable16 in the
    // same order.
    for (int i = 0; i < 16; i++)
      info.indices[i] = (WORD)i;
    RGBQUAD table[256];
    ZRKI_DibFullTable(v, table);
    BYTE clamp[768];
    ZRKI_BuildClampTable(clamp);
    for (int r = 0; r < v->height; r++) {
      // Grey is passed as FALSE, so grey images also go through the colour map here, unlike in
      // Paint16.
      ZRKI_MapRow16(ZRK_DibRow(v, r), table, v->width, r, FALSE, clamp, row);
      // The header gives the full height, so r names the scan counted from the bottom, matching
      // the bottom-up order in which ZRK_DibRow is stepped.
      SetDIBits(screen, hbm, (UINT)r, 1, row, (BITMAPINFO *)&info, DIB_PAL_COLORS);
    }
    free(row);
  }
  if (pal16) {
    // Puts back the palette the caller had selected. It must come before the deletion, since a
    // palette still selected in a DC must not be deleted.
    SelectPalette(screen, old, FALSE);
    DeleteObject(pal16);
  }
  // Checked after the palette is restored, so that a failed row buffer leaves the screen DC as it
  // was found. The bitmap is dropped, as nothing was put in it.
  if (!row) {
    DeleteObject(hbm);
    return NULL;
  }
  return hbm;
}

/* A screen-compatible bitmap receiving the image's pixels with RGB colours */
static HBITMAP MakePlainBitmap(HDC screen, const ZRKDIBVIEW *v, int alphaMode)
{
  HBITMAP hbm = CreateCompatibleBitmap(screen, v->width, v->height);
  if (!hbm)
    return NULL;
  // Two kinds of image go row by row: 32-bit ones, and 24-bit ones of odd width. The rest are sent
  // in a single call below.
  if (v->bpp == 32 || (v->bpp == 24 && (v->width & 1))) {
    /* one row at a time; 32-bit rows through the alpha mode into 24 bits */
    InfoBuf *info = (InfoBuf *)malloc(sizeof(InfoBuf));
    BYTE *row24 = v->bpp == 32 ? (BYTE *)malloc(ZRK_DibRowBytes(v->width, 24)) : NULL;
    // Both buffers are checked together; free accepts the one that is NULL.
    if (!info || (v->bpp == 32 && !row24)) {
      free(info);
      free(row24);
      DeleteObject(hbm);
      return NULL;
    }
    InfoOf(v, info);
    // Describes the rows as sent, not as stored: a 32-bit image arrives here as 24-bit rows
    // without a colour table.
    info->h.biBitCount = 24;
    info->h.biClrUsed = 0;
    info->h.biSizeImage = 0;
    for (int r = 0; r < v->height; r++) {
      const BYTE *src = ZRK_DibRow(v, r);
      if (row24) {
        ZRKI_AlphaRow(src, row24, v->width, alphaMode, r);
        src = row24;
      }
      SetDIBits(screen, hbm, (UINT)r, 1, src, (BITMAPINFO *)info, DIB_RGB_COLORS);
    }
    free(row24);
    free(info);
  } else {
    InfoBuf *info = (InfoBuf *)malloc(sizeof(InfoBuf));
    if (!info) {
      DeleteObject(hbm);
      return NULL;
    }
    InfoOf(v, info);
    SetDIBits(screen, hbm, 0, (UINT)v->height, v->bits, (BITMAPINFO *)info, DIB_RGB_COLORS);
    free(info);
  }
  return hbm;
}

// Makes a bitmap for the screen, owned by the caller. The image may pass through up to two
// temporaries: wide for a 16-bit source, then temp8 when the screen has 8 bits or fewer. v is
// moved on to the newest one, so the code after that handles a single view. The temporaries are
// freed on the failure exits as well as at the end.
HBITMAP ZRKI_DIB_BitmapFromDIB(HDIB hdib, HPALETTE hpal, int unused, int dither, int alphaMode)
{
  (void)unused;
  if (!hdib)
    return NULL;
  ZRKDIBVIEW v;
  if (!ZRK_DibView(hdib, ZRK_DALL, &v))
    return NULL;
  HDIB wide = NULL, temp8 = NULL;
  if (v.bpp == 16) {
    ZRK_DibEndView(&v);
    wide = ZRKI_DIBConvert16To24(hdib, FALSE);
    if (!wide || !ZRK_DibView(wide, ZRK_DALL, &v)) {
      if (wide)
        GlobalFree(wide);
      return NULL;
    }
  }
  int now = ZRKI_DIB_ScreenDepthNow();
  // The 3-3-2 image carries the dither and the alpha mode in its pixels, and its colour table
  // holds the colours of hpal. Later steps then see v.bpp as 8.
  if ((v.bpp == 24 || v.bpp == 32) && now <= 8) {
    temp8 = Make332Image(&v, hpal, dither == 1, now == 4, alphaMode);
    // The old view ends before v is filled again, otherwise the block it looked at would stay
    // held.
    ZRK_DibEndView(&v);
    if (!temp8 || !ZRK_DibView(temp8, ZRK_DALL, &v)) {
      if (temp8)
        GlobalFree(temp8);
      if (wide)
        GlobalFree(wide);
      return NULL;
    }
  }

  HDC screen = GetDC(NULL);
  HPALETTE oldPal = NULL;
  if (hpal) {
    // Selected before the bitmap is made and filled, so that GDI matches colours against the
    // image's palette during the transfer.
    oldPal = SelectPalette(screen, hpal, FALSE);
    RealizePalette(screen);
  }
  HBITMAP hbm;
  /* the 16-colour making suits only 16-colour displays; other low depths take the plain
     transfer */
  if (dither == 1 && ZRKI_DIB_SnapshotDepth() == 4 && v.bpp == 8)
    hbm = Make16Bitmap(screen, &v);
  else
    hbm = MakePlainBitmap(screen, &v, alphaMode);
  if (hpal)
    SelectPalette(screen, oldPal, FALSE);
  ReleaseDC(NULL, screen);

  ZRK_DibEndView(&v);
  if (temp8)
    GlobalFree(temp8);
  if (wide)
    GlobalFree(wide);
  if (!hbm)
    ZRKI_Warn(IDS_ZRK_LOWMEM);
  return hbm;
}

/* ---- HDIBs from device bitmaps ---- */

/* Puts index `value` at pixel x of a row of `bits` (1, 2, 4 or 8) per pixel */
static void PutIndex(BYTE *row, int x, int bits, BYTE value)
{
  // The leftmost pixel sits in the highest bits. For 2 bits and x = 5 there are 4 pixels a byte,
  // so the pixel is in byte 1 with shift (3 - 1) x 2 = 4 and mask 0x30. The neighbours in that
  // byte are kept.
  int perByte = 8 / bits;
  int shift = (perByte - 1 - x % perByte) * bits;
  BYTE mask = (BYTE)(((1 << bits) - 1) << shift);
  BYTE *p = row + x / perByte;
  *p = (BYTE)((*p & ~mask) | ((value << shift) & mask));
}

/* The bitmap holds colours, not indices of the palette: map each pixel onto the palette
   entries that head the colour table, so that pixels and table agree. */
static void MapPixelsToTable(HDC dc, HBITMAP hbm, BITMAPINFOHEADER *bi, int count)
{
  int width = bi->biWidth, height = bi->biHeight, bits = bi->biBitCount;
  if (bits != 1 && bits != 2 && bits != 4 && bits != 8)
    return;
  RGBQUAD *table = (RGBQUAD *)(bi + 1);
  // The table's room is 1 << bits entries even when count is smaller, as laid out by
  // ZRKI_DIB_DIBFromBitmap.
  BYTE *pixels = (BYTE *)(table + ((DWORD)1 << bits));
  DWORD rowBytes = (DWORD)ZRK_DibRowBytes(width, bits);
  BYTE *row24 = (BYTE *)malloc(ZRK_DibRowBytes(width, 24));
  if (!row24)
    return;
  BITMAPINFOHEADER h24;
  memset(&h24, 0, sizeof(h24));
  h24.biSize = sizeof(h24);
  h24.biWidth = width;
  h24.biHeight = height;
  h24.biPlanes = 1;
  h24.biBitCount = 24;
  h24.biCompression = BI_RGB;
  // No 24-bit colour has its top byte set, so the first pixel cannot match and is looked up.
  DWORD lastColour = 0xFFFFFFFF;
  BYTE lastIndex = 0;
  for (int r = 0; r < height; r++) {
    if (GetDIBits(dc, hbm, (UINT)r, 1, row24, (BITMAPINFO *)&h24, DIB_RGB_COLORS) != 1)
      continue;
    BYTE *dst = pixels + (SIZE_T)r * rowBytes;
    for (int x = 0; x < width; x++) {
      const BYTE *p = row24 + x * 3;
      DWORD colour = p[0] | (p[1] << 8) | (p[2] << 16);
      // Runs of one colour are common, so the last result is reused instead of searching the
      // palette again. It carries over from row to row.
      if (colour != lastColour) {
        // The stored bytes are blue, green, red, while the search takes red first. count keeps it
        // to entries the palette really supplied.
        lastIndex = ZRK_DIB_NearestPaletteIndex(table, count, p[2], p[1], p[0]);
        lastColour = colour;
      }
      PutIndex(dst, x, bits, lastIndex);
    }
  }
  free(row24);
}

// Copies a device bitmap into a new block that the caller must free. A NULL hpal means the
// display's current palette, made here and deleted again, or the stock palette if there is none. A
// handle of -1 means no palette: nothing is selected and the colour table stays as GetDIBits wrote
// it.
HDIB ZRKI_DIB_DIBFromBitmap(HDC hdc, HBITMAP hbm, DWORD compression, WORD bits, HPALETTE hpal,
                            WORD usage)
{
  if (!hbm)
    return NULL;
  BITMAP bm;
  if (!GetObjectA(hbm, sizeof(bm), &bm)) {
    ZRKI_Fail(IDS_ZRK_UNKNOWN);
    return NULL;
  }
  const HPALETTE noPalette = (HPALETTE)(INT_PTR)-1;
  HPALETTE ownPal = NULL;
  if (!hpal) {
    ownPal = ZRKI_DIB_GetCurrentPalette();
    hpal = ownPal ? ownPal : (HPALETTE)GetStockObject(DEFAULT_PALETTE);
  }
  int bitmapDepth = bm.bmPlanes * bm.bmBitsPixel;
  // Zero bits takes the bitmap's own depth. Depths above 8 become 24, so a 16- or 32-bit bitmap
  // gives a block without a colour table.
  int nbits = bits ? bits : bitmapDepth;
  if (nbits > 8)
    nbits = 24;
  DWORD colours = nbits == 24 ? 0 : (DWORD)1 << nbits;
  unsigned long long rowBytes = ZRK_DibRowBytes(bm.bmWidth, nbits);
  unsigned long long pixelBytes = rowBytes * (unsigned long long)bm.bmHeight;
  // For 640 x 480 at 8 bits this is 40 + 1024 + 307200 = 308264 bytes.
  unsigned long long size = sizeof(BITMAPINFOHEADER) + colours * 4ull + pixelBytes;
  HDIB hdib = NULL;
  if (bm.bmWidth > 0 && bm.bmHeight > 0 && size <= 0x7FFFFFFFull)
    hdib = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, (SIZE_T)size);
  if (!hdib) {
    if (ownPal)
      DeleteObject(ownPal);
    ZRKI_Fail(IDS_ZRK_NOMEM_OP);
    return NULL;
  }
  BITMAPINFOHEADER *bi = (BITMAPINFOHEADER *)GlobalLock(hdib);
  if (!bi) {
    GlobalFree(hdib);
    if (ownPal)
      DeleteObject(ownPal);
    ZRKI_Fail(IDS_ZRK_NOMEM_OP);
    return NULL;
  }
  bi->biSize = sizeof(BITMAPINFOHEADER);
  bi->biWidth = bm.bmWidth;
  bi->biHeight = bm.bmHeight;
  bi->biPlanes = 1;
  bi->biBitCount = (WORD)nbits;
  bi->biCompression = compression;
  bi->biSizeImage = (DWORD)pixelBytes;
  bi->biClrUsed = colours;
  bi->biClrImportant = colours;
  BYTE *pixels = (BYTE *)(bi + 1) + colours * 4;

  HDC dc = hdc;
  BOOL ownDC = FALSE;
  if (!dc) {
    dc = GetDC(NULL);
    ownDC = TRUE;
  }
  HPALETTE oldPal = NULL;
  if (hpal != noPalette)
    oldPal = SelectPalette(dc, hpal, FALSE);
  RealizePalette(dc);

  // The rows are asked for in one call, with the header already describing the wanted format; the
  // palette was realized first because the conversion depends on it.
  int lines = GetDIBits(dc, hbm, 0, (UINT)bm.bmHeight, pixels, (BITMAPINFO *)bi, usage);
  /* GetDIBits may rewrite header fields; the block keeps its own */
  bi->biSize = sizeof(BITMAPINFOHEADER);
  bi->biBitCount = (WORD)nbits;
  bi->biCompression = compression;
  bi->biSizeImage = (DWORD)pixelBytes;
  bi->biClrUsed = colours;
  bi->biClrImportant = colours;
  // Replaces the table GetDIBits wrote with the palette's own entries, which for a bitmap of the
  // same depth are what its pixels index.
  if (lines > 0 && colours && hpal != noPalette) {
    PALETTEENTRY pe[256];
    UINT n = GetPaletteEntries(hpal, 0, colours < 256 ? colours : 256, pe);
    RGBQUAD *table = (RGBQUAD *)(bi + 1);
    for (UINT i = 0; i < n; i++) {
      table[i].rgbBlue = pe[i].peBlue;
      table[i].rgbGreen = pe[i].peGreen;
      table[i].rgbRed = pe[i].peRed;
      table[i].rgbReserved = pe[i].peFlags;
    }
    /* a bitmap of another depth was converted by GetDIBits against a table of its own;
       its pixels would not index the palette's entries */
    if (n > 0 && usage == DIB_RGB_COLORS && bitmapDepth != nbits)
      MapPixelsToTable(dc, hbm, bi, (int)n);
  }

  // Deselected before ownPal is deleted below. The pixel mapping above still needed the palette in
  // the DC.
  if (hpal != noPalette)
    SelectPalette(dc, oldPal, FALSE);
  if (ownDC)
    ReleaseDC(NULL, dc);
  if (ownPal)
    DeleteObject(ownPal);
  GlobalUnlock(hdib);
  // Tested last, so that the DC and palette are put back on failure too.
  if (lines <= 0) {
    GlobalFree(hdib);
    ZRKI_Fail(IDS_ZRK_UNKNOWN);
    return NULL;
  }
  return hdib;
}

/* ---- the display's palette ---- */

HPALETTE ZRKI_DIB_GetCurrentPalette(void)
{
  int n = ZRKI_DIB_SnapshotDepth();
  // Displays above 8 bits have no palette to copy; ZRKI_DIB_DIBFromBitmap then falls back to the
  // stock one.
  if (n < 1 || n > 8)
    return NULL;
  int count = 1 << n;
  struct {
    WORD version, count;
    PALETTEENTRY e[256];
  } lp;
  memset(&lp, 0, sizeof(lp));
  lp.version = 0x300;
  lp.count = (WORD)count;
  if (n == 8) {
    HDC screen = GetDC(NULL);
    if (screen) {
      GetSystemPaletteEntries(screen, 0, 256, lp.e);
      ReleaseDC(NULL, screen);
    }
  } else if (n == 4) {
    for (int i = 0; i < 16; i++) {
      // Entries 7 and 8 change places against g_zrkTable16: palette entry 7 becomes the 128 grey
      // and entry 8 the 192 grey.
      int k = i == 7 ? 8 : i == 8 ? 7 : i;
      lp.e[i].peRed = g_zrkTable16[k].rgbRed;
      lp.e[i].peGreen = g_zrkTable16[k].rgbGreen;
      lp.e[i].peBlue = g_zrkTable16[k].rgbBlue;
    }
  } else {
    // Entry 0 is black from the memset and entry 1 is white, which is the whole palette of a 1-bit
    // display.
    lp.e[1].peRed = lp.e[1].peGreen = lp.e[1].peBlue = 255;
  }
  // Flags that came with the system's entries would otherwise be acted on by CreatePalette, for
  // instance by reserving an entry for animation.
  for (int i = 0; i < count; i++)
    lp.e[i].peFlags = 0;
  return CreatePalette((LOGPALETTE *)&lp);
}

/* ---- stretched DIB drawing and bitmap blits ---- */

int ZRKI_DIB_StretchDibBlt(HDC hdc, int x, int y, int w, int h, HDIB hdib, int sx, int sy,
                           int sw, int sh, DWORD rop, UINT usage)
{
  // Without an image the raster operation is applied with the DC's brush alone. The result is then
  // PatBlt's success flag and not a count of scan lines.
  if (!hdib)
    return PatBlt(hdc, x, y, w, h, rop);
  LPBITMAPINFOHEADER bi = (LPBITMAPINFOHEADER)GlobalLock(hdib);
  if (!bi)
    return 0;
  // The pixels are found by the header's own size plus its colour table, so headers longer than 40
  // bytes work too.
  const BYTE *bits = (const BYTE *)bi + bi->biSize + ZRKI_DIB_PaletteSize(bi);
  int r = StretchDIBits(hdc, x, y, w, h, sx, sy, sw, sh, bits, (BITMAPINFO *)bi, usage, rop);
  GlobalUnlock(hdib);
  return r;
}

/* The whole bitmap at (x, y) from a memory DC made compatible with `like` */
static BOOL BlitBitmap(HDC hdc, HDC like, HBITMAP hbm, int x, int y, DWORD rop, BOOL stretch)
{
  BITMAP bm;
  if (!hbm || !GetObjectA(hbm, sizeof(bm), &bm))
    return FALSE;
  // A NULL like gives a memory DC that matches the screen instead of the target.
  HDC mem = CreateCompatibleDC(like);
  if (!mem)
    return FALSE;
  HGDIOBJ old = SelectObject(mem, hbm);
  BOOL r;
  if (stretch)
    r = StretchBlt(hdc, x, y, bm.bmWidth, bm.bmHeight, mem, 0, 0, bm.bmWidth, bm.bmHeight, rop);
  else
    r = BitBlt(hdc, x, y, bm.bmWidth, bm.bmHeight, mem, 0, 0, rop);
  // The bitmap is the caller's and must leave the DC before that is deleted, or it could not be
  // selected elsewhere.
  SelectObject(mem, old);
  DeleteDC(mem);
  return r;
}

BOOL ZRKI_DIB_DrawBitmapEx(HDC hdc, int x, int y, HBITMAP hbm, DWORD rop)
{
  return BlitBitmap(hdc, hdc, hbm, x, y, rop, FALSE);
}

void ZRKI_DIB_DrawBitmap(HDC hdc, HBITMAP hbm, int x, int y, BOOL invert)
{
  BlitBitmap(hdc, hdc, hbm, x, y, invert ? NOTSRCCOPY : SRCCOPY, FALSE);
}

// Differs from ZRKI_DIB_DrawBitmap in using a screen-compatible memory DC and StretchBlt, though
// source and destination get the same width and height.
void ZRKI_DIB_StretchBitmap(HDC hdc, HBITMAP hbm, int x, int y, BOOL invert)
{
  BlitBitmap(hdc, NULL, hbm, x, y, invert ? NOTSRCCOPY : SRCCOPY, TRUE);
}

/* ---- 16-colour bitmap resources in the button colours ---- */

static RGBQUAD QuadOf(COLORREF c)
{
  RGBQUAD q;
  q.rgbRed = GetRValue(c);
  q.rgbGreen = GetGValue(c);
  q.rgbBlue = GetBValue(c);
  q.rgbReserved = 0;
  return q;
}

// On the two systems tested for, reads the resource itself and swaps its greys and white for the
// system's button colours. Elsewhere LoadBitmapA does the loading, with the colours left as they
// are. The caller owns the bitmap.
HBITMAP ZRKI_DIB_LoadImage(HINSTANCE module, LPCSTR name)
{
  int os = ZRKI_MD_GetOS();
  if (os != ZRK_OS_WIN95 && os != ZRK_OS_WINNT4)
    return LoadBitmapA(module, name);

  HRSRC res = FindResourceA(module, name, (LPCSTR)RT_BITMAP);
  if (!res)
    return NULL;
  HGLOBAL hres = LoadResource(module, res);
  const BYTE *data = hres ? (const BYTE *)LockResource(hres) : NULL;
  DWORD size = SizeofResource(module, res);
  if (!data || size < sizeof(BITMAPINFOHEADER))
    return NULL;
  const BITMAPINFOHEADER *bi = (const BITMAPINFOHEADER *)data;
  if (bi->biSize != sizeof(BITMAPINFOHEADER) || bi->biBitCount != 4 ||
      bi->biCompression != BI_RGB || bi->biWidth <= 0 || bi->biHeight <= 0)
    return NULL;
  WORD tableBytes = ZRKI_DIB_PaletteSize((LPVOID)bi);
  unsigned long long rows = ZRK_DibRowBytes(bi->biWidth, 4) * (DWORD)bi->biHeight;
  // The resource must hold the header, the table and the declared rows. A 16 x 16 image with 16
  // colours needs 40 + 64 + 128 = 232 bytes.
  if (tableBytes > 16 * sizeof(RGBQUAD) || sizeof(BITMAPINFOHEADER) + tableBytes + rows > size)
    return NULL;

  struct {
    BITMAPINFOHEADER h;
    RGBQUAD colors[16];
  } info;
  memset(&info, 0, sizeof(info));
  info.h = *bi;
  // The local table has 16 entries even when the resource brings fewer; the missing ones stay
  // black from the memset.
  info.h.biClrUsed = 16;
  memcpy(info.colors, data + sizeof(BITMAPINFOHEADER), tableBytes);
  info.colors[15] = QuadOf(GetSysColor(COLOR_BTNHIGHLIGHT));
  // Resources differ in which of entries 7 and 8 is the light grey. A red of 192 in entry 7 marks
  // it as the light one; the light grey becomes the button face and the other the shadow.
  if (info.colors[7].rgbRed == 192) {
    info.colors[7] = QuadOf(GetSysColor(COLOR_BTNFACE));
    info.colors[8] = QuadOf(GetSysColor(COLOR_BTNSHADOW));
  } else {
    info.colors[8] = QuadOf(GetSysColor(COLOR_BTNFACE));
    info.colors[7] = QuadOf(GetSysColor(COLOR_BTNSHADOW));
  }
  HDC screen = GetDC(NULL);
  HBITMAP hbm = CreateCompatibleBitmap(screen, bi->biWidth, bi->biHeight);
  // The pixel start uses the resource's own table size, not that of the 16-entry copy.
  if (hbm)
    SetDIBits(screen, hbm, 0, (UINT)bi->biHeight, data + sizeof(BITMAPINFOHEADER) + tableBytes,
              (BITMAPINFO *)&info, DIB_RGB_COLORS);
  ReleaseDC(NULL, screen);
  return hbm;
}
