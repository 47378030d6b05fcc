/* Rotation by angle: the dispatch and the exact quarter turns. */
#include "rotate.h"
#include "imgutil.h"
#include "imgres.h"
#include "quarter.h"
#include <limits.h>
#include <string.h>

int nRotBackIndex = 0;
BYTE rgbRotBack[3] = {192, 192, 192};

int ROT_NormaliseAngle(int angle)
{
  return angle % 360;
}

int ROT_ReadAmount(LPCSTR text)
{
  if (!text)
    return 0;
  while (*text == ' ' || *text == '\t')
    text++;
  BOOL negative = FALSE;
  if (*text == '-' || *text == '+') {
    negative = *text == '-';
    text++;
  }
  long long v = 0;
  for (; *text >= '0' && *text <= '9'; text++) {
    v = v * 10 + (*text - '0');
    if (v > (long long)INT_MAX + 1)
      v = (long long)INT_MAX + 1;
  }
  if (negative)
    v = -v;
  if (v > INT_MAX)
    v = INT_MAX;
  return (int)v;
}

HDIB ROT_RotateDIB(HDIB dib, WORD quality, int angle)
{
  if (angle % 360 == 0)
    return NULL;
  if (angle % 90 == 0)
    return ROT_QuarterTurnDIB(dib, (WORD)(angle < 0 ? (angle % 360 + 360) / 90 : (angle % 360) / 90));
  int a = angle % 360;
  return ROT_RotateAnyAngle(dib, quality, (WORD)(a < 0 ? -a : 360 - a));
}

HDIB ROT_QuarterTurnDIB(HDIB dib, WORD turns)
{
  IMGSOURCE src(dib);
  if (!src.ok()) {
    IMG_Message(src.Failure(IDS_ROT_NOIMAGE, IDS_ROT_NOMEM));
    return NULL;
  }
  const IMGVIEW &s = src.v;
  BOOL half = turns == 2;
  DWORD nw = half ? s.width : s.height, nh = half ? s.height : s.width;
  /* a narrow 1- or 4-bit picture grows when turned (each row is padded to 4 bytes): a size
     past what one block holds is refused as too large, not as a lack of memory */
  if (!IMG_DIBBytes(nw, nh, s.bpp, s.ncolors)) {
    IMG_Message(IDS_ROT_TOOLARGE);
    return NULL;
  }
  /* zero-filled: the quarter-turn kernels write no row padding */
  IMGVIEW d;
  HDIB out = IMG_NewLike(s, nw, nh, &d);
  if (!out) {
    IMG_Message(IDS_ROT_NOMEM);
    return NULL;
  }
  switch (turns) {
  case 1: ROT_Rotate90(s.bits, d.bits, s.stride, d.stride, s.width, s.height, s.bpp); break;
  case 2: ROT_Rotate180(s.bits, d.bits, s.stride, d.stride, s.width, s.height, s.bpp); break;
  default: ROT_Rotate270(s.bits, d.bits, s.stride, d.stride, s.width, s.height, s.bpp); break;
  }
  IMG_ViewClose(out);
  return out;
}
