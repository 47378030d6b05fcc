/* Invert, Flip and Mirror: each changes the host's copy of the window's image and hands it
   back; the window keeps its image when anything fails. */
#include "imgshell.h"
#include "imgutil.h"
#include "imgres.h"
#include "flip.h"

/* The frame of the three commands: the image, the host's copy, the work, the result */
static void OnCopy(HWND window, UINT noImage, UINT noMemory, HDIB (*work)(HDIB, HWND))
{
  HDIB dib = QV_GetHDib(window);
  if (!dib) {
    IMG_Message(noImage);
    return;
  }
  WORD bits = IMG_DibBits(dib);
  HDIB copy = QV_CopyHDib(window);
  if (!copy) {
    IMG_Message(noMemory);
    return;
  }
  IMG_BeginWait();
  IMG_Install(window, work(copy, window), bits);
  IMG_EndWait();
}

static HDIB Invert(HDIB copy, HWND window) { return IMG_InvertDIB(copy, QV_GetOwnerWindow(window)); }
static HDIB Flip(HDIB copy, HWND) { return IMG_FlipDIB(copy); }
static HDIB Mirror(HDIB copy, HWND) { return IMG_MirrorDIB(copy); }

void IMG_InvertImage(HWND window) { OnCopy(window, IDS_INV_NOIMAGE, IDS_INV_NOMEM, Invert); }
void IMG_FlipImage(HWND window) { OnCopy(window, IDS_FLIP_NOIMAGE, IDS_FLIP_NOMEM, Flip); }
void IMG_MirrorImage(HWND window) { OnCopy(window, IDS_MIRROR_NOIMAGE, IDS_MIRROR_NOMEM, Mirror); }
