/* The BMP writer. */
#include <stdio.h>
#include "bmpfile.h"
#include "streamimg.h"
#include "packdib.h"
#include "notice.h"
#include "npkres.h"
#include "dibgeom.h"
#include "savepipe.h"
#include "replace.h"

BOOL WriteBmpFile(CStreamImage *owner, LPCSTR path, HGLOBAL dib)
{
  ZRKDIBVIEW v;
  if (!path || !ZRK_DibView(dib, ZRK_D4 | ZRK_D8 | ZRK_D16 | ZRK_D24 | ZRK_D32, &v))
    return FALSE;
  /* the picture is written beside the file it replaces and takes its name only once whole */
  RPLFILE out;
  HANDLE file = RPL_Create(&out, path, GENERIC_WRITE);
  if (file == INVALID_HANDLE_VALUE) {
    ZRK_DibEndView(&v);
    NPK_FileNotice(owner, IDS_CANNOT_CREATE, path);
    return FALSE;
  }
  BOOL ok = WriteBMPHeaders(file, v.bi, NULL, v.colors) && NPK_WriteAll(file, v.bits, DIBImageSize(v.bi));
  ZRK_DibEndView(&v);
  if (ok)
    ok = RPL_Commit(&out);
  else
    RPL_Discard(&out);
  if (!ok) {
    /* a partial file is no picture: the old file stays as it was, and the user is told */
    NPK_FileNotice(owner, IDS_SHORT_WRITE, path);
  }
  return ok;
}
