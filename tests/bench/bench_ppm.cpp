/* The pixmap codec on a 4000 x 3000 24-bit image: writing it as a binary colour file and
   reading that file back, each through the type's own reader and writer. */
#include <stdio.h>
#include "qvbench.h"
#include "qvglobals.h"
#include "ppm.h"

QVB_BENCH(codecs_ppm)
{
  HDIB img = QvbMakeDib(QVB_WIDTH, QVB_HEIGHT, 24);
  if (!img)
    return;
  char dir[MAX_PATH], path[MAX_PATH];
  if (!GetTempPathA(sizeof(dir), dir))
    lstrcpynA(dir, ".\\", sizeof(dir));
  snprintf(path, sizeof(path), "%sqvbench_%lu.ppm", dir, GetCurrentProcessId());
  double mp = (double)QVB_WIDTH * QVB_HEIGHT / 1e6;
  BOOL ok = TRUE;
  QvbReport("PPM write, 24-bit colour", QvbBest(3, [&] { ok &= PPM_Save(path, img, 1, 0, 24); }), mp, "MP");
  QvbReport("PPM read, 24-bit colour", QvbBest(3, [&] {
    HDIB out = NULL;
    ok &= PPM_Load(path, &out);
    if (out)
      GlobalFree(out);
  }), mp, "MP");
  if (!ok)
    printf("  (a PPM read or write failed)\n");
  DeleteFileA(path);
  GlobalFree(img);
}
