/* The image plug-in's operations on a 4000 x 3000 24-bit image: invert, mirror, flip, a
   quarter turn, the high-quality turn by 30 degrees, and high-quality scaling to 50 % and
   173 % (both ways, and each way alone). Invert, mirror and flip work on a copy, as the commands do, and the copy is timed
   with them. With QVB_IMAGE_BMP set, the source is also written there as a BMP file, so that
   compare_image.sh can time ImageMagick on the same picture. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include "qvbench.h"
#include "qvt_bytes.h"
#include "flip.h"
#include "rotate.h"
#include "scale.h"

namespace {

HGLOBAL CopyOf(HGLOBAL h)
{
  SIZE_T n = GlobalSize(h);
  HGLOBAL c = GlobalAlloc(GMEM_MOVEABLE, n);
  if (c) {
    memcpy(GlobalLock(c), GlobalLock(h), n);
    GlobalUnlock(h);
    GlobalUnlock(c);
  }
  return c;
}

void WriteBmp(HGLOBAL h, const char *path)
{
  FILE *f = fopen(path, "wb");
  if (!f)
    return;
  std::string file = qvt::BmpFile(h);
  fwrite(file.data(), 1, file.size(), f);
  fclose(f);
}


}  // namespace

QVB_BENCH(image_operations)
{
  const int w = QVB_WIDTH, h = QVB_HEIGHT;
  const double mp = (double)w * h / 1e6;
  HGLOBAL src = QvbMakeDib(w, h, 24);
  if (!src)
    return;
  const char *path = getenv("QVB_IMAGE_BMP");
  if (path && *path)
    WriteBmp(src, path);
  QvbRunImage("copy only (the floor of the in-place commands)", mp, [&] { return CopyOf(src); });
  QvbRunImage("invert (copy + invert)", mp, [&] { return IMG_InvertDIB(CopyOf(src), NULL); });
  QvbRunImage("mirror (copy + mirror)", mp, [&] { return IMG_MirrorDIB(CopyOf(src)); });
  QvbRunImage("flip (copy + flip)", mp, [&] { return IMG_FlipDIB(CopyOf(src)); });
  QvbRunImage("rotate 90", mp, [&] { return ROT_RotateDIB(src, 0, 90); });
  QvbRunImage("rotate 30, high quality (source MP)", mp, [&] { return ROT_RotateDIB(src, 1, 30); });
  QvbRunImage("rotate 30, low quality (source MP)", mp, [&] { return ROT_RotateDIB(src, 0, 30); });
  QvbRunImage("scale to 50 %, high quality (source MP)", mp, [&] { return SCL_ScaleDIB(src, w / 2, h / 2, 1, FALSE); });
  QvbRunImage("scale to 173 %, high quality (source MP)", mp,
      [&] { return SCL_ScaleDIB(src, (DWORD)(w * 173 / 100), (DWORD)(h * 173 / 100), 1, FALSE); });
  /* growing one way only: the row rule alone, then the column rule alone */
  QvbRunImage("scale width to 173 %, high quality (source MP)", mp,
      [&] { return SCL_ScaleDIB(src, (DWORD)(w * 173 / 100), (DWORD)h, 1, FALSE); });
  QvbRunImage("scale height to 173 %, high quality (source MP)", mp,
      [&] { return SCL_ScaleDIB(src, (DWORD)w, (DWORD)(h * 173 / 100), 1, FALSE); });
  GlobalFree(src);
}
