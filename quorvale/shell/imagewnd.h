/* Image windows: MDI children of class "GenericWClass" that show one image at its natural
   size, scrolled by bars and keys, drawn through the display bridge. */
#ifndef IMAGEWND_H
#define IMAGEWND_H
#include <windows.h>
#include "imagerec.h"
#include "controls.h"

LRESULT CALLBACK MainWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
void MAI_PaintImage(HWND hwnd, HDC hdc);
void MAI_UpdateScrollBars(HWND hwnd);
void MAI_SizeToImage(HWND hwnd, HDIB hdib);
void MAI_OnHScroll(HWND hwnd, WPARAM wParam);
void MAI_OnVScroll(HWND hwnd, WPARAM wParam);

/* Registers "GenericWClass" (class style, extra slots, icon 401, background). */
BOOL IMW_RegisterClass(void);
/* A new image window in the MDI client with the image (0 for an empty window); the window
   owns the image from then on. NULL when no window could be made. */
HWND IMW_CreateWindow(const char *title, HDIB hdib);
/* File > New: an empty window titled "Image" and the next number; reports 8226 when no
   window can be made. */
HWND IMW_NewWindow(HWND frame);

/* ---- pure arithmetic of the window, testable without one ---- */

/* What a scroll code does to a bar position: the new position before clamping, or
   MAI_SCROLL_NONE when the code asks for nothing now (dragging the box). `page` is the client
   size along the bar, `thumb` the thumb position of SB_THUMBPOSITION. */
#define MAI_SCROLL_NONE (-2147483647 - 1)
int MAI_ScrollTarget(int code, int pos, int page, int thumb);
/* The thumb position of a scroll message: the 32-bit tracking position when its low 16 bits
   agree with the message's word, else the word read unsigned. */
int MAI_ThumbPosition(WORD messageWord, int trackPos);

/* Scroll bars for an image in a client area. */
struct MAI_SCROLLIN {
  int imageW, imageH;
  int clientW, clientH;   /* client area as it is now */
  int hasH, hasV;         /* bars shown now */
  int vbarW, hbarH;       /* system sizes of the bars */
  int xScroll, yScroll;   /* positions in the record */
  int oldMaxH, oldMaxV;   /* the bars' present maxima */
};
struct MAI_SCROLLPLAN {
  int showH, showV;
  int rangeH, rangeV;     /* 0..range when shown */
  int xScroll, yScroll;   /* new positions */
  int dx, dy;             /* pixels the client content moves (ScrollWindow) */
};
void MAI_PlanScrollBars(const MAI_SCROLLIN *in, MAI_SCROLLPLAN *out);

/* Fitting a window to its image. */
struct MAI_FITIN {
  int availW, availH;     /* room in the frame's client area */
  int borderW, borderH;   /* window size less client size, scroll bars not counted */
  int imageW, imageH;
  int extraH;             /* transport bars below the image */
  int x, y;               /* window's top-left in the frame's client area */
  int vbarW, hbarH;
};
void MAI_FitWindow(const MAI_FITIN *in, int *width, int *height);

#endif
