/* Painting a 4000 x 3000 24-bit image with FastPalDibBlt: directly on a true-colour screen,
   and in 3-3-2 bands as on a 256-colour display (through the depth seam, into an 8-bit
   section with the 3-3-2 palette realized). */
#include "qvbench.h"
#include "bridge_int.h"

QVB_BENCH(bridge_FastPalDibBlt)
{
  const int w = QVB_WIDTH, h = QVB_HEIGHT;
  const double mp = (double)w * h / 1e6;
  HGLOBAL img = QvbMakeDib(w, h, 24);
  HDC screen = GetDC(NULL);
  if (!img || !screen)
    return;

  /* direct: a screen-compatible bitmap as the target */
  HDC mem = CreateCompatibleDC(screen);
  HBITMAP target = CreateCompatibleBitmap(screen, w, h);
  if (mem && target) {
    HGDIOBJ old = SelectObject(mem, target);
    QvbReport("24-bit, direct", QvbBest(3, [&] { ZRKI_DIB_FastPalDibBlt(mem, img, NULL, 0, 0); }), mp, "MP");
    SelectObject(mem, old);
  }
  if (target)
    DeleteObject(target);

  /* banded: an 8-bit section holding the 3-3-2 palette as the target */
  struct {
    BITMAPINFOHEADER h;
    RGBQUAD colors[256];
  } info = {};
  info.h.biSize = sizeof(BITMAPINFOHEADER);
  info.h.biWidth = w;
  info.h.biHeight = h;
  info.h.biPlanes = 1;
  info.h.biBitCount = 8;
  info.h.biClrUsed = 256;
  for (int i = 0; i < 256; i++) {
    info.colors[i].rgbRed = ZRKI_Cube332Level8(i & 7);
    info.colors[i].rgbGreen = ZRKI_Cube332Level8((i >> 3) & 7);
    info.colors[i].rgbBlue = ZRKI_Cube332Level4(i >> 6);
  }
  void *bits = NULL;
  HBITMAP section = CreateDIBSection(screen, (BITMAPINFO *)&info, DIB_RGB_COLORS, &bits, NULL, 0);
  HPALETTE pal = ZRKI_DIB_CreateBIPalette(&info.h);
  if (mem && section) {
    HGDIOBJ old = SelectObject(mem, section);
    HPALETTE oldPal = pal ? SelectPalette(mem, pal, FALSE) : NULL;
    RealizePalette(mem);
    ZRKI_DIB_SetDepthOverride(8, 1);
    QvbReport("24-bit, banded 8-bit, plain", QvbBest(3, [&] { ZRKI_DIB_FastPalDibBlt(mem, img, NULL, 0, 0); }), mp, "MP");
    QvbReport("24-bit, banded 8-bit, dithered", QvbBest(3, [&] { ZRKI_DIB_FastPalDibBlt(mem, img, NULL, 1, 0); }), mp, "MP");
    ZRKI_DIB_SetDepthOverride(0, 0);
    if (pal)
      SelectPalette(mem, oldPal, FALSE);
    SelectObject(mem, old);
  }
  if (pal)
    DeleteObject(pal);
  if (section)
    DeleteObject(section);
  if (mem)
    DeleteDC(mem);
  ReleaseDC(NULL, screen);
  GlobalFree(img);
}
