/*
 * Scans the table for the smallest sum of colour differences, stopping early at an exact match; an
 * empty table gives index 0.
 */
#include "palmatch.h"
#include <stdlib.h>

BYTE ZRK_DIB_NearestPaletteIndex(const RGBQUAD *colors, int count, int red, int green, int blue)
{
  int best = 0;
  int bestDist = 0x7FFFFFFF;
  for (int i = 0; i < count; i++) {
    int d = abs(red - colors[i].rgbRed) + abs(green - colors[i].rgbGreen) + abs(blue - colors[i].rgbBlue);
    if (d < bestDist) {
      bestDist = d;
      best = i;
      if (d == 0)
        break;
    }
  }
  return (BYTE)best;
}
