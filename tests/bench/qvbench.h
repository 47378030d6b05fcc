/* qvbench: a tiny registry of benchmarks and the helpers they share. Each bench_<area>.cpp
   defines its benchmarks with QVB_BENCH(name) { ... } and reports rates with QvbReport. */
#ifndef QVBENCH_H
#define QVBENCH_H

#include <windows.h>

#define QVB_WIDTH  4000
#define QVB_HEIGHT 3000

typedef void (*QvbFn)(void);
/* Adds a benchmark to the table; returns its slot (the macro keeps it in a static). */
int QvbRegister(const char *name, QvbFn fn);

#define QVB_BENCH(name) \
  static void name(void); \
  static int name##_slot = QvbRegister(#name, name); \
  static void name(void)

/* Seconds from a fixed start, by QueryPerformanceCounter */
double QvbNow(void);
/* Prints one line: "<label>: <amount / seconds> <unit>/s (<seconds> s)"; a negative time
   prints the label and the unit alone */
void QvbReport(const char *label, double seconds, double amount, const char *unit);

/* Best time of `runs` calls of op() after one warm-up call */
template <class Op> double QvbBest(int runs, Op op)
{
  op();
  double best = 1e30;
  for (int i = 0; i < runs; i++) {
    double t = QvbNow();
    op();
    t = QvbNow() - t;
    if (t < best)
      best = t;
  }
  return best;
}

/* Times op(), which makes one image, frees what it made each time, and reports `amount`
   MP per second, or that it failed */
template <class Op> void QvbRunImage(const char *label, double amount, Op op)
{
  bool ok = true;
  double t = QvbBest(3, [&] {
    HGLOBAL h = op();
    if (!h)
      ok = false;
    else
      GlobalFree(h);
  });
  if (ok)
    QvbReport(label, t, amount, "MP");
  else
    QvbReport(label, -1, 0, "failed");
}

/* A new zeroed packed DIB, locked, with its header filled in for `colours` table entries
   (biClrUsed) and rows padded to 4 bytes: the header, which the table and the rows follow, or
   NULL. *h receives the block; unlock it once the table and rows are filled. */
BITMAPINFOHEADER *QvbNewDib(int width, int height, int bits, int colours, HGLOBAL *h);

/* A packed DIB of 24 or 32 bits filled with a busy pattern (every channel value occurs) */
HGLOBAL QvbMakeDib(int width, int height, int bits);

#endif
