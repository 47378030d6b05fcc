/* qvbench: runs every registered benchmark (or those whose name contains the argument) and
   prints its rates. The library's workers run in-process with this program as their module. */
#include <stdio.h>
#include <string.h>
#include "qvbench.h"
#include "zrkint.h"
#include "dibgeom.h"

namespace {
struct Entry {
  const char *name;
  QvbFn fn;
};
// Both are zero before any constructor-time code runs, so the QVB_BENCH statics in other source
// files can register in whatever order they are initialised.
Entry g_table[128];
int g_count;
}  // namespace

int QvbRegister(const char *name, QvbFn fn)
{
  // A full table refuses the entry with -1, and main never runs that benchmark.
  if (g_count >= (int)(sizeof(g_table) / sizeof(g_table[0])))
    return -1;
  // Only the pointer is kept, so the name must outlive the run; QVB_BENCH passes a string literal.
  g_table[g_count].name = name;
  g_table[g_count].fn = fn;
  return g_count++;
}

double QvbNow(void)
{
  static LARGE_INTEGER freq;
  if (!freq.QuadPart)
    QueryPerformanceFrequency(&freq);
  LARGE_INTEGER c;
  QueryPerformanceCounter(&c);
  return (double)c.QuadPart / (double)freq.QuadPart;
}

void QvbReport(const char *label, double seconds, double amount, const char *unit)
{
  // A negative time marks a result without a rate: unit then holds the text to print, such as
  // "failed" from QvbRunImage.
  if (seconds < 0)
    printf("  %-48s %s\n", label, unit);
  else
    printf("  %-48s %9.1f %s/s  (%.4f s)\n", label, seconds > 0 ? amount / seconds : 0.0, unit, seconds);
  fflush(stdout);
}

BITMAPINFOHEADER *QvbNewDib(int width, int height, int bits, int colours, HGLOBAL *h)
{
  SIZE_T stride = (SIZE_T)ZRK_DibRowBytes(width, bits);
  SIZE_T head = sizeof(BITMAPINFOHEADER) + (SIZE_T)colours * sizeof(RGBQUAD);
  *h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, head + stride * height);
  BITMAPINFOHEADER *bi = *h ? (BITMAPINFOHEADER *)GlobalLock(*h) : NULL;
  if (!bi) {
    if (*h)
      GlobalFree(*h);
    *h = NULL;
    return NULL;
  }
  ZRK_DibInitHeader(bi, width, height, bits, (DWORD)stride, colours);
  // The block stays locked on success; the caller unlocks it through *h.
  return bi;
}

HGLOBAL QvbMakeDib(int width, int height, int bits)
{
  int bpp = bits / 8;
  SIZE_T stride = (SIZE_T)ZRK_DibRowBytes(width, bits);
  HGLOBAL h;
  BITMAPINFOHEADER *bi = QvbNewDib(width, height, bits, 0, &h);
  if (!bi)
    return NULL;
  // With no colour table the rows start right after the header.
  BYTE *px = (BYTE *)(bi + 1);
  for (int y = 0; y < height; y++) {
    BYTE *row = px + stride * y;
    for (int x = 0; x < width; x++) {
      BYTE *p = row + (SIZE_T)x * bpp;
      // The casts keep the low 8 bits: x = 100, y = 50 gives 850, stored as 82.
      p[0] = (BYTE)(x * 7 + y * 3);
      p[1] = (BYTE)(x * 3 ^ y * 5);
      p[2] = (BYTE)(x + y * 11);
      if (bpp == 4)
        p[3] = (BYTE)(x * 13 + y);
    }
  }
  GlobalUnlock(h);
  return h;
}

int main(int argc, char **argv)
{
  ZRKI_Startup(GetModuleHandleA(NULL));
  const char *filter = argc > 1 ? argv[1] : NULL;
  printf("qvbench: %d x %d images\n", QVB_WIDTH, QVB_HEIGHT);
  for (int i = 0; i < g_count; i++) {
    // The match is a case-sensitive substring, so "codecs" selects both codecs_ppm and
    // codecs_TgaTifPcx.
    if (filter && !strstr(g_table[i].name, filter))
      continue;
    printf("%s\n", g_table[i].name);
    // Flushed so that the name shows before a long benchmark starts.
    fflush(stdout);
    g_table[i].fn();
  }
  ZRKI_Shutdown();
  return 0;
}
