/* GIF writing and reading of an 8-bit 4000 x 3000 image with photo-like content (smooth
   shading, edges and a little noise), through a file in the temporary folder. With
   QVB_GIF_BMP set the picture is also written there as a BMP file, so that compare_codecs.sh
   can time ImageMagick on the same pixels. */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include "qvbench.h"
#include "bmp.h"
#include "gif.h"

namespace {

HDIB PaletteImage(int width, int height)
{
  int stride = (width + 3) & ~3;
  HDIB h;
  BITMAPINFOHEADER *bi = QvbNewDib(width, height, 8, 256, &h);
  if (!bi)
    return NULL;
  RGBQUAD *table = (RGBQUAD *)(bi + 1);
  for (int i = 0; i < 256; i++) {
    table[i].rgbRed = (BYTE)i;
    table[i].rgbGreen = (BYTE)(255 - i);
    table[i].rgbBlue = (BYTE)(i * 3);
  }
  BYTE *bits = (BYTE *)(table + 256);
  unsigned seed = 777;
  for (int y = 0; y < height; y++) {
    BYTE *p = bits + (SIZE_T)y * stride;
    for (int x = 0; x < width; x++) {
      seed = seed * 1103515245u + 12345u;
      double fx = x / (double)width, fy = y / (double)height;
      double v = 100 + 60 * sin(fx * 13 + fy * 5) + 40 * cos(fy * 17 - fx * 3);
      if (fx > 0.6 && fy < 0.3)
        v = 230;   /* a flat area */
      int n = (int)((seed >> 16) & 3) - 1;
      int c = (int)v + n;
      p[x] = (BYTE)(c < 0 ? 0 : c > 255 ? 255 : c);
    }
  }
  GlobalUnlock(h);
  return h;
}

}  // namespace

QVB_BENCH(gif)
{
  HDIB img = PaletteImage(QVB_WIDTH, QVB_HEIGHT);
  if (!img)
    return;
  const char *source = getenv("QVB_GIF_BMP");
  if (source && *source)
    DIB_WriteFile(source, img);
  char dir[MAX_PATH], path[MAX_PATH];
  GetTempPathA(sizeof(dir), dir);
  snprintf(path, sizeof(path), "%sqvbench_gif.gif", dir);
  double mp = QVB_WIDTH * (double)QVB_HEIGHT / 1e6;
  BOOL ok = TRUE;
  double t = QvbBest(3, [&] { ok = ok && GIF_Save(path, img, 1, 1, 8); });
  QvbReport("GIF write, 8-bit", t, mp, "MP");
  WIN32_FILE_ATTRIBUTE_DATA fa;
  if (GetFileAttributesExA(path, GetFileExInfoStandard, &fa))
    printf("  (file of %lu bytes)\n", (unsigned long)fa.nFileSizeLow);
  HDIB back = NULL;
  t = QvbBest(3, [&] {
    if (back)
      GlobalFree(back);
    back = NULL;
    ok = ok && GIF_Load(path, &back);
  });
  QvbReport("GIF read, 8-bit", t, mp, "MP");
  if (!ok)
    printf("  GIF write or read failed\n");
  if (back)
    GlobalFree(back);
  GlobalFree(img);
  DeleteFileA(path);
}
