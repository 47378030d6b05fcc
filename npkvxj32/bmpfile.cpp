/* The BMP writer. */
#include <stdio.h>
#include "bmpfile.h"
#include "streamimg.h"
#include "packdib.h"
#include "notice.h"
#include "npkres.h"
#include "dibgeom.h"
#include "savepipe.h"

BOOL WriteBmpFile(CStreamImage *owner, LPCSTR path, HGLOBAL dib)
{
  ZRKDIBVIEW v;
  if (!path || !ZRK_DibView(dib, ZRK_D4 | ZRK_D8 | ZRK_D16 | ZRK_D24 | ZRK_D32, &v))
    return FALSE;
  HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
  if (file == INVALID_HANDLE_VALUE) {
    ZRK_DibEndView(&v);
    NPK_FileNotice(owner, IDS_CANNOT_CREATE, path);
    return FALSE;
  }
  BOOL ok = WriteBMPHeaders(file, v.bi, NULL, v.colors) && NPK_WriteAll(file, v.bits, DIBImageSize(v.bi));
  if (!CloseHandle(file))
    ok = FALSE;
  ZRK_DibEndView(&v);
  if (!ok) {
    /* a partial file is no picture: it goes, and the user is told */
    DeleteFileA(path);
    NPK_FileNotice(owner, IDS_SHORT_WRITE, path);
  }
  return ok;
}
