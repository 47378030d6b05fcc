/* The Colors menu commands. Each works on the active image window's image and installs the
   result with IMW_SetHDib, so the previous image, depth and colour flag become the undo
   state; a failure leaves the window as it was, after the message of the failing step. */
#include "colormenu.h"
#include "colorconv.h"
#include "clrcore.h"
#include "flatcut.h"
#include "medcut.h"
#include "dither.h"
#include "imagerec.h"
#include "msg.h"
#include <string.h>

void CLR_Gray(HWND window)
{
  HDIB hdib = IMW_GetHDib(window);
  if (!hdib)
    return;
  HDIB grey = ZRK_DIB_DIBToGray(hdib);
  if (!grey) {
    MSG_Report(MSG_KIND_ERROR, IDS_CLR_NOMEM_GRAY);
    return;
  }
  IMW_SetHDib(window, grey);
  IMW_SetFlag(window, IMF_COLOR, 0);
  DWORD_PTR depth = IMW_GetField(window, IMW_BITCOUNT);
  if (depth == 16 || depth == 24 || depth == 32)
    IMW_SetField(window, IMW_BITCOUNT, 8);
}

static void OptimizedCut(HWND window, int colours, int dither)
{
  HDIB hdib = IMW_GetHDib(window);
  if (!hdib)
    return;
  MCT_SetDither(dither);
  HDIB out = NULL;
  if (!MCT_MedianCutDIB(hdib, &out, colours))
    return;
  IMW_SetHDib(window, out);
  IMW_SetField(window, IMW_BITCOUNT, colours < 17 ? 4 : 8);
}

void CLR_OptimizedCut(HWND window, int colours) { OptimizedCut(window, colours, 0); }
void CLR_OptimizedCutDither(HWND window, int colours) { OptimizedCut(window, colours, 1); }

static void FlatCut(HWND window, int bits, int dither)
{
  HDIB hdib = IMW_GetHDib(window);
  if (!hdib)
    return;
  int gray = !IMW_TestFlag(window, IMF_COLOR);
  FLT_ShowProgress(1);
  HDIB out = NULL;
  BOOL ok = dither ? FLT_FlatCutDitherDIB(hdib, &out, bits, gray) : FLT_FlatCutDIB(hdib, &out, bits, gray);
  if (!ok)
    return;
  IMW_SetHDib(window, out);
  IMW_SetField(window, IMW_BITCOUNT, bits);
  if (bits == 1)
    IMW_SetFlag(window, IMF_COLOR, 0);
}

void CLR_FlatCut(HWND window, int bits) { FlatCut(window, bits, 0); }
void CLR_FlatCutDither(HWND window, int bits) { FlatCut(window, bits, 1); }

void CLR_IncreaseDepth(HWND window, int bits, BYTE alpha)
{
  /* a depth-16 window already stores 24 bits */
  if (IMW_GetField(window, IMW_BITCOUNT) == 16 && bits == 24) {
    IMW_SetField(window, IMW_BITCOUNT, 24);
    return;
  }
  HDIB hdib = IMW_GetHDib(window);
  if (!hdib)
    return;
  HDIB wide = CLR_WidenImage(hdib, bits, alpha);
  if (!wide)
    return;
  IMW_SetHDib(window, wide);
  IMW_SetField(window, IMW_BITCOUNT, bits);
}

