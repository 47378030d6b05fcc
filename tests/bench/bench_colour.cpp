/* Colour reduction on a 4000 x 3000 photo-like 24-bit image: median cut to 256 colours
   without dither and with Floyd-Steinberg, and the dithered flat cut to 16 colours. */
#include <math.h>
#include <stdio.h>
#include "qvbench.h"
#include "qvt_bytes.h"
#include "qvglobals.h"
#include "settings.h"
#include "clrcore.h"
#include "medcut.h"
#include "flatcut.h"
#include "dither.h"

namespace {

/* Smooth shading with edges and a little sensor noise, in the way a photograph is: many
   distinct colours, most of them near their neighbours. */
HDIB PhotoLike(int width, int height)
{
  int stride = ((width * 24 + 31) / 32) * 4;
  HDIB h;
  BITMAPINFOHEADER *bi = QvbNewDib(width, height, 24, 0, &h);
  if (!bi)
    return NULL;
  BYTE *bits = (BYTE *)(bi + 1);
  unsigned seed = 12345;
  for (int y = 0; y < height; y++) {
    BYTE *p = bits + (SIZE_T)y * stride;
    for (int x = 0; x < width; x++) {
      seed = seed * 1103515245u + 12345u;
      int noise = (int)((seed >> 16) & 15) - 8;
      double fx = x / (double)width, fy = (height - 1 - y) / (double)height;   /* rows are stored bottom-up */
      double sky = fy < 0.4 + 0.05 * sin(fx * 9.0) ? 1.0 : 0.0;
      double r = sky ? 90 + 120 * fy : 60 + 90 * fx + 40 * sin(fx * 31 + fy * 7);
      double g = sky ? 140 + 80 * fy : 90 + 60 * cos(fx * 17 - fy * 11) + 30 * fy;
      double b = sky ? 220 - 40 * fx : 40 + 50 * sin((fx + fy) * 23);
      double dx = fx - 0.7, dy = fy - 0.3;
      if (dx * dx + dy * dy < 0.01) {   /* a bright round object */
        r = 250 - 400 * (dx * dx + dy * dy) * 10;
        g = 200;
        b = 80;
      }
      int c[3] = {(int)b + noise, (int)g + noise, (int)r + noise};
      for (int k = 0; k < 3; k++)
        p[3 * x + k] = (BYTE)(c[k] < 0 ? 0 : c[k] > 255 ? 255 : c[k]);
    }
  }
  GlobalUnlock(h);
  return h;
}

/* the start-up luminance tables, which the ordered dither and the 1-bit cuts read */
void FillLuminance()
{
  static const double weights[3] = {0.30, 0.59, 0.11};
  int *tables[3] = {LumRed, LumGreen, LumBlue};
  for (int t = 0; t < 3; t++)
    for (int i = 0; i < 512; i++) {
      volatile double v = i - 256;
      volatile double product = v * weights[t];
      volatile double sum = product + (v < 0 ? -0.51 : 0.51);
      tables[t][i] = (int)sum;
    }
}

}  // namespace

QVB_BENCH(colour_reduction)
{
  const double mp = (double)QVB_WIDTH * QVB_HEIGHT / 1e6;
  hInst = GetModuleHandleA(NULL);
  FillLuminance();
  SET_ResetDefaults();
  SET_SetValue(SET_dither_type, 2);   /* Floyd-Steinberg */
  SET_SetValue(SET_fast_dither, 1);
  CLR_SetProgress(NULL);
  MCT_ShowProgress(0);
  FLT_ShowProgress(0);
  HDIB src = PhotoLike(QVB_WIDTH, QVB_HEIGHT);
  if (!src)
    return;
  HDIB out = NULL;

  MCT_SetDither(0);
  QvbReport("median cut to 256 colours", QvbBest(3, [&] {
              if (MCT_MedianCutDIB(src, &out, 256))
                GlobalFree(out);
            }), mp, "MP");
  MCT_SetDither(1);
  QvbReport("median cut to 256 colours, Floyd-Steinberg", QvbBest(3, [&] {
              if (MCT_MedianCutDIB(src, &out, 256))
                GlobalFree(out);
            }), mp, "MP");
  MCT_SetDither(0);
  QvbReport("flat cut to 16 colours, Floyd-Steinberg", QvbBest(3, [&] {
              if (FLT_FlatCutDitherDIB(src, &out, 4, 0))
                GlobalFree(out);
            }), mp, "MP");

  /* QVBENCH_WRITE names a file for the source image, so other programs can be timed on the
     same pixels */
  char path[MAX_PATH];
  DWORD n = GetEnvironmentVariableA("QVBENCH_WRITE", path, sizeof(path));
  if (n > 0 && n < sizeof(path)) {
    std::string file = qvt::BmpFile(src);
    FILE *f = fopen(path, "wb");
    if (f) {
      fwrite(file.data(), 1, file.size(), f);
      fclose(f);
    }
  }
  SET_ResetDefaults();
  GlobalFree(src);
}
