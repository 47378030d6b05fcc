/* Writing a packed DIB as a BMP file (the wallpaper, and BMP output of Save As). */
#ifndef NPK_BMPFILE_H
#define NPK_BMPFILE_H
#include <windows.h>

class CStreamImage;

/* Writes the headers, the colour table and the rows to a new file beside `path`, which takes
   its name (replacing any old file) once every byte is written. 1 only when every write
   succeeded. No DIB, or one that does not hold its rows: 0 without creating the file. A file
   that cannot be created (a read-only one among them): "Unable to create file:\n<path>"
   through the owner's Notify (status line and message box), 0. A write that fails or stores
   fewer bytes than asked: the new file goes, any old file stays as it was, and "Unable to
   write file:\n<path>" is shown. */
BOOL WriteBmpFile(CStreamImage *owner, LPCSTR path, HGLOBAL dib);

#endif
