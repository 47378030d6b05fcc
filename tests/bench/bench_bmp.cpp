/* Bitmap files through the file-type registry: a 4000 x 3000 24-bit BMP and an 8-bit RLE8
   one, written and read back; rates in megabytes of pixels per second. */
#include <stdio.h>
#include <string>
#include "qvbench.h"
#include "qvglobals.h"
#include "fmt.h"
#include "fmtdriver.h"

namespace {

std::string TempFile(const char *name)
{
  char dir[MAX_PATH];
  GetTempPathA(sizeof(dir), dir);
  return std::string(dir) + name;
}

/* An 8-bit image with runs of equal pixels and short busy stretches, as a drawing with a
   few hundred colours would code */
HGLOBAL Runs8(int width, int height)
{
  int stride = (width + 3) & ~3;
  HGLOBAL h;
  BITMAPINFOHEADER *bi = QvbNewDib(width, height, 8, 256, &h);
  if (!bi)
    return NULL;
  RGBQUAD *pal = (RGBQUAD *)(bi + 1);
  for (int i = 0; i < 256; i++)
    pal[i] = RGBQUAD{(BYTE)i, (BYTE)(255 - i), (BYTE)(i * 7), 0};
  BYTE *px = (BYTE *)(pal + 256);
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width; x++)
      px[(SIZE_T)y * stride + x] = (x % 97 < 80) ? (BYTE)((x / 97 + y / 50) & 255) : (BYTE)(x * 13 + y);
  GlobalUnlock(h);
  return h;
}

void RoundTrip(const char *what, HGLOBAL image, int type, WORD compressed, WORD bits)
{
  qvt::FmtDriverInit(GetModuleHandleA(NULL));
  std::string path = TempFile("qvbench_bmp.bmp");
  double mb = (double)((BITMAPINFOHEADER *)GlobalLock(image))->biSizeImage / (1024.0 * 1024.0);
  GlobalUnlock(image);
  char ext[8];
  FMT_GetExtension(type, ext);

  BOOL ok = TRUE;
  double t = QvbBest(3, [&] { ok = ok && FMT_SaveByType(path.c_str(), image, 1, compressed, bits, type); });
  char label[96];
  snprintf(label, sizeof(label), "%s write", what);
  if (!ok)
    printf("  %s: the write failed\n", label);
  QvbReport(label, t, mb, "MB");

  qvt::FmtJob job;
  job.in = path;
  job.inType = ext;
  int status = 0;
  t = QvbBest(3, [&] { status |= qvt::FmtRun(job).status; });
  snprintf(label, sizeof(label), "%s read", what);
  if (status)
    printf("  %s: the read failed\n", label);
  QvbReport(label, t, mb, "MB");
  DeleteFileA(path.c_str());
}

}  // namespace

QVB_BENCH(bmp_24bit)
{
  HGLOBAL image = QvbMakeDib(QVB_WIDTH, QVB_HEIGHT, 24);
  qvt::FmtDriverInit(GetModuleHandleA(NULL));
  RoundTrip("BMP 24 bits", image, FMT_TypeIndexBMP, 0, 24);
  GlobalFree(image);
}

QVB_BENCH(bmp_rle8)
{
  HGLOBAL image = Runs8(QVB_WIDTH, QVB_HEIGHT);
  qvt::FmtDriverInit(GetModuleHandleA(NULL));
  RoundTrip("RLE 8 bits (RLE8)", image, FMT_TypeIndexRLE, 1, 8);
  GlobalFree(image);
}
