/* The outlines of the Mask command's 17 shapes, drawn with GDI's metafile calls. mkmask writes
   each as a standard metafile (the "MASK" resources of IMAGE.dll); the tests compare the
   resources with what these drawings make now. */
#ifndef SHAPES_H
#define SHAPES_H

#include <windows.h>

#define MSK_SHAPES 17

/* The file name of shape k (0 = resource 100) without the folder, as image.rc names it */
const char *MSK_FileName(int k);
/* Records shape k into a metafile DC: its own mapping (y up, within its window extent), a
   solid black brush, no pen, ALTERNATE filling and the polygons */
void MSK_DrawShape(HDC dc, int k);
/* Shape k as a memory metafile; NULL on failure */
HMETAFILE MSK_MakeShape(int k);

#endif
