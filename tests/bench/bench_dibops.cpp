/* The library's DIB operations on 4000 x 3000 images: stretch, halving, grey, raising the
   depth and the RLE8 round trip. */
#include <stdio.h>
#include <string.h>
#include "qvbench.h"
#include "dibops_int.h"

/* An 8-bit image with a grey table: short runs along the rows, as in drawn pictures */
static HGLOBAL MakePal8(int w, int h)
{
  BITMAPINFOHEADER hdr = {};
  hdr.biSize = sizeof(hdr);
  hdr.biWidth = w;
  hdr.biHeight = h;
  hdr.biPlanes = 1;
  hdr.biBitCount = 8;
  hdr.biClrUsed = 256;
  ZRKDIBVIEW v;
  // The block comes back locked, with v giving access to its colour table and rows. The
  // GlobalUnlock at the end matches that lock, so v must not be used after it.
  HGLOBAL out = ZRKI_DibCreate(&hdr, &v);
  if (!out)
    return NULL;
  for (int i = 0; i < 256; i++)
    v.colors[i].rgbRed = v.colors[i].rgbGreen = v.colors[i].rgbBlue = (BYTE)i;
  for (int y = 0; y < h; y++) {
    BYTE *r = ZRK_DibRow(&v, y);
    // Values wrap modulo 256 and repeat for up to six pixels; the last term breaks a run wherever
    // x * y divides by 13. At x = 13, y = 5 the value is 2 * 7 + 1 * 3 + 1 = 18.
    for (int x = 0; x < w; x++)
      r[x] = (BYTE)((x / 6) * 7 + (y / 5) * 3 + ((x * y) % 13 == 0));
  }
  GlobalUnlock(out);
  return out;
}


/* The floor under every figure here: each operation returns a new block, and fresh memory
   costs its page faults. A 4000 x 3000 24-bit result is 36 MB. */
QVB_BENCH(dibops_fresh_block)
{
  // A row of 4000 pixels takes 12000 bytes, already a multiple of 4, so the count needs no row
  // padding: 12000 * 3000 = 36,000,000.
  const SIZE_T n = (SIZE_T)QVB_WIDTH * 3 * QVB_HEIGHT;
  QvbReport("36 MB block: allocate, fill, free", QvbBest(3, [&] {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, n);
    if (h) {
      // Writing to the block brings its pages in; allocation alone could leave that cost out of
      // the time.
      memset(GlobalLock(h), 1, n);
      GlobalUnlock(h);
      GlobalFree(h);
    }
  }), (double)QVB_WIDTH * QVB_HEIGHT / 1e6, "MP");
}

QVB_BENCH(dibops_stretch)
{
  const int w = QVB_WIDTH, h = QVB_HEIGHT;
  HGLOBAL d24 = QvbMakeDib(w, h, 24), d32 = QvbMakeDib(w, h, 32), d8 = MakePal8(w, h);
  if (d24 && d8 && d32) {
    // The rate counts result pixels, 6.75 MP here and about 21.3 MP for the enlargement below, so
    // the figures compare by output produced and not by the 12 MP source.
    QvbRunImage("24-bit to 3000 x 2250 (result MP)", 3000.0 * 2250 / 1e6, [&] { return ZRKI_DIB_StretchDIB(d24, 3000, 2250); });
    QvbRunImage("24-bit to 5333 x 4000 (result MP)", 5333.0 * 4000 / 1e6, [&] { return ZRKI_DIB_StretchDIB(d24, 5333, 4000); });
    QvbRunImage("32-bit to 3000 x 2250 (result MP)", 3000.0 * 2250 / 1e6, [&] { return ZRKI_DIB_StretchDIB(d32, 3000, 2250); });
    QvbRunImage("8-bit to 3000 x 2250 (result MP)", 3000.0 * 2250 / 1e6, [&] { return ZRKI_DIB_StretchDIB(d8, 3000, 2250); });
  }
  GlobalFree(d24);
  GlobalFree(d32);
  GlobalFree(d8);
}

QVB_BENCH(dibops_halving)
{
  const int w = QVB_WIDTH, h = QVB_HEIGHT;
  const double mp = (double)w * h / 1e6;
  HGLOBAL d24 = QvbMakeDib(w, h, 24), d8 = MakePal8(w, h);
  if (d24 && d8) {
    QvbRunImage("24-bit subsampled half (source MP)", mp, [&] { return ZRKI_DIB_HalfDIB(d24); });
    QvbRunImage("24-bit 2 x 2 average half (source MP)", mp, [&] { return ZRKI_DIB_HQHalfDIB(d24); });
    QvbRunImage("8-bit 2 x 2 average half to 24 (source MP)", mp, [&] { return ZRKI_DIB_HQHalfDIB(d8); });
    // The pair-table halving runs between a successful InitHSMatch and ExitHSMatch. Setting up
    // stays outside the timed call, so the figure covers the halving alone.
    if (ZRKI_DIB_InitHSMatch(d8, NULL)) {
      QvbRunImage("8-bit pair-table half (source MP)", mp, [&] { return ZRKI_DIB_HSHQHalfDIB8(d8); });
      ZRKI_DIB_ExitHSMatch();
    }
  }
  GlobalFree(d24);
  GlobalFree(d8);
}

QVB_BENCH(dibops_grey)
{
  const int w = QVB_WIDTH, h = QVB_HEIGHT;
  const double mp = (double)w * h / 1e6;
  HGLOBAL d24 = QvbMakeDib(w, h, 24), d32 = QvbMakeDib(w, h, 32);
  if (d24 && d32) {
    QvbRunImage("24-bit to 8-bit grey", mp, [&] { return ZRKI_DIB_DIBToGray(d24); });
    QvbRunImage("32-bit to 8-bit grey", mp, [&] { return ZRKI_DIB_DIBToGray(d32); });
  }
  GlobalFree(d24);
  GlobalFree(d32);
}

QVB_BENCH(dibops_increase_depth)
{
  const int w = QVB_WIDTH, h = QVB_HEIGHT;
  const double mp = (double)w * h / 1e6;
  HGLOBAL d8 = MakePal8(w, h), d24 = QvbMakeDib(w, h, 24);
  if (d8 && d24) {
    QvbRunImage("8-bit to 24", mp, [&] { return ZRKI_DIB_IncreaseBpp(d8, 24); });
    QvbRunImage("8-bit to 32", mp, [&] { return ZRKI_DIB_IncreaseBpp(d8, 32); });
    QvbRunImage("24-bit to 32", mp, [&] { return ZRKI_DIB_IncreaseBpp(d24, 32); });
  }
  GlobalFree(d8);
  GlobalFree(d24);
}

QVB_BENCH(dibops_rle8)
{
  const int w = QVB_WIDTH, h = QVB_HEIGHT;
  const double mp = (double)w * h / 1e6;
  HGLOBAL d8 = MakePal8(w, h);
  if (!d8)
    return;
  QvbRunImage("8-bit BI_RGB to RLE8", mp, [&] { return ZRKI_DIB_Compress(d8, FALSE, BI_RLE8); });
  // This compressed copy is kept as the input for timing the way back. The one above was made
  // inside the timed call and is not available here.
  HGLOBAL rle = ZRKI_DIB_Compress(d8, FALSE, BI_RLE8);
  if (rle) {
    QvbRunImage("RLE8 to BI_RGB", mp, [&] { return ZRKI_DIB_Compress(rle, FALSE, BI_RGB); });
    GlobalFree(rle);
  }
  // Both directions are timed as one operation. The RLE8 block is an intermediate that must be
  // freed here, while the final one is handed to the runner. If compression fails, the second step
  // is skipped and NULL is returned.
  QvbRunImage("round trip BI_RGB -> RLE8 -> BI_RGB", mp, [&] {
    HGLOBAL a = ZRKI_DIB_Compress(d8, FALSE, BI_RLE8);
    HGLOBAL b = a ? ZRKI_DIB_Compress(a, FALSE, BI_RGB) : NULL;
    if (a)
      GlobalFree(a);
    return b;
  });
  GlobalFree(d8);
}
