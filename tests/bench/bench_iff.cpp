/* IFF writing and reading of a 24-bit 4000 x 3000 image (uncompressed 24-plane ILBM), through
   a file in the temporary folder. */
#include <stdio.h>
#include <string.h>
#include "qvbench.h"
#include "iff.h"

QVB_BENCH(iff)
{
  HDIB img = QvbMakeDib(QVB_WIDTH, QVB_HEIGHT, 24);
  char dir[MAX_PATH], path[MAX_PATH];
  GetTempPathA(sizeof(dir), dir);
  snprintf(path, sizeof(path), "%sqvbench_iff.iff", dir);
  double mp = QVB_WIDTH * (double)QVB_HEIGHT / 1e6;
  BOOL ok = TRUE;
  double t = QvbBest(3, [&] { ok = ok && IFF_Save(path, img, 1, 0, 24); });
  QvbReport("IFF write, 24-bit", t, mp, "MP");
  HDIB back = NULL;
  t = QvbBest(3, [&] {
    if (back)
      GlobalFree(back);
    back = NULL;
    ok = ok && IFF_Load(path, &back);
  });
  QvbReport("IFF read, 24-bit", t, mp, "MP");
  if (back) {
    /* the image must come back as it was written */
    BYTE *a = (BYTE *)GlobalLock(img), *b = (BYTE *)GlobalLock(back);
    DWORD n = ((BITMAPINFOHEADER *)a)->biSizeImage;
    if (((BITMAPINFOHEADER *)b)->biSizeImage != n || memcmp(a + 40, b + 40, n) != 0)
      printf("  IFF read gave other pixels than were written\n");
    GlobalUnlock(img);
    GlobalUnlock(back);
    GlobalFree(back);
  }
  if (!ok)
    printf("  IFF write or read failed\n");
  GlobalFree(img);
  DeleteFileA(path);
}
