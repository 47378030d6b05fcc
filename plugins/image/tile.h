/* Tile: the picture repeated across and down into a larger image of the same depth and
   colour table, with every second tile mirrored when asked. */
#ifndef TILE_H
#define TILE_H

#include <windows.h>
#include "zrklib.h"

/* Each side of a tiled image stays at or below this many pixels */
#define TIL_MAXSIDE 32766

/* The two count boxes of the Tile dialog: each must hold the digits 0 to 9 only and a value
   above 0. 0 when both are good (the counts in *across and *down, past 32-bit values held at
   0xFFFFFFFF), else the message to show: 3075 for the width box, 3076 for the height box. */
UINT TIL_CheckCounts(LPCSTR acrossText, LPCSTR downText, DWORD *across, DWORD *down);

/* The tiled image, or 0 after a message: 3072 when a side would pass TIL_MAXSIDE (counts
   checked in full, not cut to 16 bits) or the image could not be sized, 3073 without
   memory. The source is only read. */
HDIB TIL_TileDIB(HDIB dib, DWORD across, DWORD down, BOOL mirror);

#endif
