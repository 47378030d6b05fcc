/* Helpers that the library and the main program both carry: one copy, linked into each. */
#ifndef ZRKCOMMON_H
#define ZRKCOMMON_H
#include <windows.h>

/* Nearest colour-table entry by the sum of absolute differences of red, green and blue.
   Entry 0 is the first candidate; a later entry replaces it only when strictly nearer, so the
   lowest index wins ties. `colors` holds `count` 4-byte entries (blue, green, red, reserved). */
BYTE ZRK_DIB_NearestPaletteIndex(const RGBQUAD *colors, int count, int red, int green, int blue);

#endif
