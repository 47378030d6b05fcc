/* Reading and writing a 4000 x 3000 24-bit image as TGA (raw and run-length), TIFF
   (uncompressed and PackBits) and PCX, through the codecs' file entries. With QVB_CODECS_BMP
   set the picture is also written there as a BMP file, so that compare_codecs.sh can time
   ImageMagick on the same pixels. */
#include <stdlib.h>
#include "qvbench.h"
#include "bmp.h"
#include "qvglobals.h"
#include "fmt.h"
#include "settings.h"
#include "tga.h"
#include "tif.h"
#include "pcx.h"
#include <stdio.h>

/* One format: the time of the best write and of the best read of the image */
static void TimeCodec(const char *label, HGLOBAL img, BOOL (*save)(LPCSTR, HDIB, WORD, WORD, WORD),
                      BOOL (*load)(LPCSTR, HDIB *), WORD compressed)
{
  char dir[MAX_PATH], path[MAX_PATH], text[96];
  GetTempPathA(sizeof(dir), dir);
  snprintf(path, sizeof(path), "%sqvbench_codec.tmp", dir);
  const double mp = (double)QVB_WIDTH * QVB_HEIGHT / 1e6;
  BOOL ok = TRUE;
  double w = QvbBest(2, [&] { ok = ok && save(path, img, 1, compressed, 24); });
  if (!ok) {
    printf("%s: the write failed\n", label);
    DeleteFileA(path);
    return;
  }
  snprintf(text, sizeof(text), "%s, write", label);
  QvbReport(text, w, mp, "MP");
  double r = QvbBest(2, [&] {
    HDIB out = NULL;
    ok = ok && load(path, &out);
    if (out)
      GlobalFree(out);
  });
  snprintf(text, sizeof(text), "%s, read", label);
  if (ok)
    QvbReport(text, r, mp, "MP");
  else
    printf("%s: the read failed\n", text);
  DeleteFileA(path);
}

QVB_BENCH(codecs_TgaTifPcx)
{
  hInst = GetModuleHandleA(NULL);
  if (FMT_GetLastIndex() < 0)
    FMT_RegisterBuiltinTypes();
  SET_ResetDefaults();
  SET_SetValue(SET_tif_24_bit_compression, 1);   /* PackBits */
  HGLOBAL img = QvbMakeDib(QVB_WIDTH, QVB_HEIGHT, 24);
  if (!img)
    return;
  const char *source = getenv("QVB_CODECS_BMP");
  if (source && *source)
    DIB_WriteFile(source, img);
  TimeCodec("TGA 24-bit", img, TGA_Save, TGA_Load, 0);
  TimeCodec("TGA 24-bit run-length", img, TGA_Save, TGA_Load, 1);
  TimeCodec("TIFF 24-bit", img, TIF_Save, TIF_Load, 0);
  TimeCodec("TIFF 24-bit PackBits", img, TIF_Save, TIF_Load, 1);
  TimeCodec("PCX 24-bit", img, PCX_Save, PCX_Load, 1);
  GlobalFree(img);
}
