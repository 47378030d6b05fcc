/* Writing a packed DIB as a BMP file (the wallpaper, and BMP output of Save As). */
#ifndef NPK_BMPFILE_H
#define NPK_BMPFILE_H
#include <windows.h>

class CStreamImage;

/* Creates (or truncates) the file and writes the headers, the colour table and the rows.
   1 only when every write succeeded. No DIB, or one that does not hold its rows: 0 without
   creating the file. A file that cannot be created: "Unable to create file:\n<path>" through
   the owner's Notify (status line and message box), 0. A write that fails or stores fewer
   bytes than asked: the partial file is deleted and "Unable to write file:\n<path>" shown. */
BOOL WriteBmpFile(CStreamImage *owner, LPCSTR path, HGLOBAL dib);

#endif
