/* The BMP writer. */
#include <stdio.h>
#include "bmpfile.h"
#include "streamimg.h"
#include "packdib.h"
#include "notice.h"
#include "npkres.h"
#include "dibgeom.h"

BOOL WriteBmpFile(CStreamImage *owner, LPCSTR path, HGLOBAL dib)
{
  ZRKDIBVIEW v;
  if (!path || !ZRK_DibView(dib, ZRK_D4 | ZRK_D8 | ZRK_D16 | ZRK_D24 | ZRK_D32, &v))
    return FALSE;
  HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
  if (file == INVALID_HANDLE_VALUE) {
    ZRK_DibEndView(&v);
    char format[128], text[MAX_PATH + 128];
    NPK_LoadString(IDS_CANNOT_CREATE, format, sizeof(format));
    snprintf(text, sizeof(text), format, path);
    if (owner)
      owner->Notify(text);
    else
      NPK_MessageBox(NULL, text, NULL, MB_OK);
    return FALSE;
  }
  BOOL ok = WriteBMPHeaders(file, v.bi, NULL, v.colors);
  if (ok) {
    DWORD size = DIBImageSize(v.bi), written = 0;
    ok = WriteFile(file, v.bits, size, &written, NULL) && written == size;
  }
  CloseHandle(file);
  ZRK_DibEndView(&v);
  return ok;
}
