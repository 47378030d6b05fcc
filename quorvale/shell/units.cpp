/* The program's unit converter, used by several drawing modules. It stands apart from the
   frame so that a module can use it without bringing in the whole frame. */
#include "qvglobals.h"
#include "frame.h"

int MAI_ConvertUnits(int value, WORD unit)
{
  switch (unit) {
  case 1:
    return value * (int)HIWORD(GetDialogBaseUnits()) / 8;
  case 2: {
    HDC dc = GetDC(NULL);
    int dpi = GetDeviceCaps(dc, LOGPIXELSX);
    ReleaseDC(NULL, dc);
    return -(dpi * value / 72);
  }
  default:
    return value;
  }
}
