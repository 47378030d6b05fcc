/* zrklib internals of the point editor "EditDispClass": its instance record, the workers
   behind the ZRK_ED_* exports, and its geometry as pure functions. */
#ifndef ED_INT_H
#define ED_INT_H

#include "zrkint.h"
#include <stddef.h>

static_assert(sizeof(ZRKEDPOINT) == 16, "point record is 16 bytes");
static_assert(offsetof(ZRKEDPOINT, attr4) == 4 && offsetof(ZRKEDPOINT, reserved6) == 6 &&
              offsetof(ZRKEDPOINT, x) == 8 && offsetof(ZRKEDPOINT, y) == 12,
              "point record offsets");

/* One view: its image, size, scroll ranges and positions (view pixels). */
struct ZRKEDVIEW {
  HDIB hdib;
  LONG w, h;
  LONG rangeX, rangeY;
  LONG posX, posY;
};

/* The instance record, kept in window long 0. View 0 is the fitted copy (owned), view 1 the
   caller's image (not owned; its size is the image size W x H), view 2 the zoomed copy
   (owned; its size is W x H shifted by the zoom). */
struct ZRKEDREC {
  ZRKEDVIEW view[3];
  HPALETTE hpal;               /* the caller's; never deleted */
  HGLOBAL hPoints;             /* 512 point records, locked until WM_DESTROY */
  ZRKEDPOINT *points;
  LONG count;
  WORD mode;
  HCURSOR cursor;
  LONG sel;                    /* -1 = none */
  WORD curView;
  HWND hbar, vbar;
  LONG zoom;                   /* image -> view: left shift when positive, right otherwise */
  BOOL moveSelect;
  WORD notice;                 /* bit 2: mouse-over notice */
  ZRKEDFILTERPROC filter;
  COLORREF colors[6];
  BOOL drawHandles;
  LONG drawnW, drawnH;         /* the picture drawn last */
  BOOL dragNotice;
  BOOL palFlag;
  BOOL swapLR;
};

#define ZRK_ED_NOTICE_MOUSEOVER 2

/* The record of an editor window, for tests; NULL when none. */
const ZRKEDREC *ZRKI_ED_Rec(HWND editor);
/* Registers "EditDispClass" (with the retry rule); message 8353 when that fails. */
void ZRKI_ED_RegisterClass(void);

/* ---- workers ---- */
void ZRKI_ED_GetColor(DWORD *color);
void ZRKI_ED_SetDisplayMode(HWND editor, WORD view);
void ZRKI_ED_SetEditMode(HWND editor, WORD mode);
void ZRKI_ED_NewPoint(HWND editor, ZRKEDPOINT *point);
void ZRKI_ED_GetPoint(HWND editor, int index, ZRKEDPOINT *point);
void ZRKI_ED_DeletePoint(HWND editor, int index);
void ZRKI_ED_SelectPoint(HWND editor, WORD index);
void ZRKI_ED_SetScrolls(HWND editor, HWND hbar, HWND vbar);
void ZRKI_ED_ResetScrolls(HWND editor);
void ZRKI_ED_SetHDib(HWND editor, HDIB hdib, HPALETTE hpal);
int  ZRKI_ED_GetPointCount(HWND editor);
void ZRKI_ED_GetPoints(HWND editor, ZRKEDPOINT *block);
void ZRKI_ED_SetPoints(HWND editor, WORD count, const ZRKEDPOINT *block);
void ZRKI_ED_SetMoveSelect(HWND editor, BOOL flag);
void ZRKI_ED_GetDimension(HWND editor, WORD *width, WORD *height);
void ZRKI_ED_SetNotify(HWND editor, BOOL flag);
void ZRKI_ED_SetDisplayFilter(HWND editor, ZRKEDFILTERPROC filter);
void ZRKI_ED_SetPointColors(HWND editor, const COLORREF *six);
void ZRKI_ED_UpdateHandles(HWND editor);
void ZRKI_ED_DeleteAll(HWND editor, BOOL all);
void ZRKI_ED_SetPoint(HWND editor, int index, const ZRKEDPOINT *point);
void ZRKI_ED_EnableDrawHandles(HWND editor, BOOL flag);
void ZRKI_ED_SetNotifyMove(HWND editor, BOOL flag);
void ZRKI_ED_SetPalette(HWND editor, BOOL flag);
void ZRKI_ED_SetSwapLR(HWND editor, BOOL flag);

/* ---- geometry ---- */

/* Image <-> view coordinates under a zoom shift. */
LONG ZRKI_ED_ToView(LONG v, LONG zoom);
LONG ZRKI_ED_ToImage(LONG v, LONG zoom);
/* Handle centre in client coordinates: the point in view coordinates, plus half a magnified
   pixel and the one-pixel frame, less the scroll position. */
POINT ZRKI_ED_HandleCentre(LONG x, LONG y, LONG zoom, LONG scrollX, LONG scrollY);
/* Whether a handle with this centre is drawn over a view of this size. */
BOOL ZRKI_ED_HandleDrawn(POINT centre, LONG viewW, LONG viewH);
/* Index into the six point colours. */
int  ZRKI_ED_HandleColour(WORD flags, BOOL selected);
/* The first point, in slot order, neither deleted nor hidden, whose handle centre in view
   coordinates lies within 4 pixels of (x, y) (view coordinates); -1 when none. */
LONG ZRKI_ED_HitTest(const ZRKEDPOINT *pts, LONG count, LONG x, LONG y, LONG zoom);
/* Where the selection goes when point `gone` is deleted: the first visible point after it,
   else the nearest visible one before it, else -1. */
LONG ZRKI_ED_SelectAfterDelete(const ZRKEDPOINT *pts, LONG count, LONG gone);
/* The next visible point after `sel` (before it when backwards), wrapping; `sel` when no
   other point is visible. */
LONG ZRKI_ED_NextVisible(const ZRKEDPOINT *pts, LONG count, LONG sel, BOOL backwards);
/* Size of the fitted copy inside a client area, keeping the aspect ratio. */
void ZRKI_ED_FitSize(LONG clientW, LONG clientH, LONG W, LONG H, LONG *fw, LONG *fh);

/* One step of the zoom mode at view position (x, y). */
struct ZRKEDZOOM {
  /* in */
  LONG zoom; WORD view; LONG W, H; LONG fitW, fitH; LONG clientW, clientH; LONG x, y; BOOL in;
  /* out */
  LONG newZoom; WORD newView; LONG posX, posY; LONG v2w, v2h;
};
/* FALSE when the request is refused. */
BOOL ZRKI_ED_Zoom(ZRKEDZOOM *z);

/* Scroll-bar set-up of one direction: the view size and the client size less the frame.
   Returns whether the bar shows; sets the range and clamps the position. */
BOOL ZRKI_ED_ScrollAxis(LONG viewSize, LONG clientLessFrame, LONG zoom, LONG *range, LONG *pos);
/* Line and page steps of a direction with this client size. */
void ZRKI_ED_ScrollSteps(LONG clientSize, LONG zoom, LONG *line, LONG *page);
/* The new position for a scroll-bar code (SB_*), clamped into 0..range; `pos` for codes
   that do not move (thumb tracking among them). */
LONG ZRKI_ED_ScrollTo(int code, int thumb, LONG pos, LONG range, LONG clientSize, LONG zoom);
/* Scroll positions that bring point (px, py) into view; FALSE when it is already shown. */
BOOL ZRKI_ED_BringIntoView(LONG px, LONG py, LONG zoom, LONG posX, LONG posY, LONG viewW,
                           LONG viewH, LONG clientW, LONG clientH, LONG *newX, LONG *newY);
/* The part of the image that a magnified view shows: crop origin and size in image pixels
   and the visible size it is stretched to. */
struct ZRKEDCROP { LONG x, y, w, h; LONG visW, visH; };
void ZRKI_ED_ZoomCrop(LONG v2w, LONG v2h, LONG posX, LONG posY, LONG zoom, LONG W, LONG H,
                      LONG clientW, LONG clientH, ZRKEDCROP *out);
/* Colour of image pixel (px, py) (y from the top) as blue | green << 8 | red << 16. Only for
   8, 24 and 32 bits, never outside the pixels or the colour table; FALSE otherwise. */
BOOL ZRKI_ED_PickPixel(const BITMAPINFOHEADER *bi, const RGBQUAD *colors, UINT nColors,
                       const BYTE *bits, SIZE_T bitsBytes, LONG px, LONG py, DWORD *bgr);
/* A drag position from a mouse message: values above 30,000 (off the left or top) count as
   0, then clamped into 0..maxValue. */
LONG ZRKI_ED_DragCoord(WORD v, LONG maxValue);
/* The dropped-files notice: wParam and lParam for a control id and a drop handle. */
void ZRKI_ED_PackDrop(WORD id, HANDLE hdrop, WPARAM *wp, LPARAM *lp);

#endif
