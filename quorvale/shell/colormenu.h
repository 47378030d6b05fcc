/* The Colors menu commands: each changes the depth of an image window's image as an edit
   (the previous image becomes the undo image). */
#ifndef COLORMENU_H
#define COLORMENU_H

#include <windows.h>

void CLR_Gray(HWND window);
void CLR_FlatCut(HWND window, int bits);
void CLR_FlatCutDither(HWND window, int bits);
void CLR_OptimizedCut(HWND window, int colours);
void CLR_OptimizedCutDither(HWND window, int colours);
void CLR_IncreaseDepth(HWND window, int bits, BYTE alpha);

#endif
