/* The nearest-colour rule that the library's depth cuts and the program's dithering share. */
#ifndef PALMATCH_H
#define PALMATCH_H
#include <windows.h>

/* Nearest colour-table entry by the sum of absolute differences of red, green and blue.
   Entry 0 is the first candidate; a later entry replaces it only when strictly nearer, so the
   lowest index wins ties. `colors` holds `count` 4-byte entries (blue, green, red, reserved). */
BYTE ZRK_DIB_NearestPaletteIndex(const RGBQUAD *colors, int count, int red, int green, int blue);

#endif
