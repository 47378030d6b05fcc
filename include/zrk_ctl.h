/* zrklib: the library's controls. The group box "DLLGroupBox" (family GRP), the multi-state
   bitmap button "DLL2BitmapButton" (BMP_2), the tooltip popup "ZRKTTClass" (TT) and the point
   editor "EditDispClass" (ED). The classes are registered when the library is loaded. */
#ifndef ZRK_CTL_H
#define ZRK_CTL_H

#define ZRK_GROUPBOX_CLASS     "DLLGroupBox"
#define ZRK_BITMAPBUTTON_CLASS "DLL2BitmapButton"
#define ZRK_TOOLTIP_CLASS      "ZRKTTClass"
#define ZRK_EDITOR_CLASS       "EditDispClass"

/* The window procedures of the four classes, exported as they are. */
ZRK_EXTERN_C LRESULT CALLBACK GRP_GroupBoxProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);      /* 2 */
ZRK_EXTERN_C LRESULT CALLBACK ED_ClassProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);          /* 3 */
ZRK_EXTERN_C LRESULT CALLBACK BMP_2BitmapButtonProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp); /* 4 */
ZRK_EXTERN_C LRESULT CALLBACK TT_Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);               /* 1100 */

/* Group box. It tells its parent of WM_MOUSEMOVE and WM_LBUTTONDOWN with WM_COMMAND,
   wParam = its control id, lParam = the mouse message number. */
ZRKAPI WORD ZRK_GRP_GetMsgId(HWND box);                                              /* 200 */
ZRKAPI void ZRK_GRP_SetMsgId(HWND box, HINSTANCE module, WORD msgId);                /* 201 */
ZRKAPI void ZRK_GRP_DrawGroupBox(HWND box, HDC hdc, BOOL withMessage);               /* 202 */
/* labelWidth 0xFFFF = measure the label */
ZRKAPI void ZRK_GRP_StartThermo(HINSTANCE module, HWND box, WORD labelId, WORD steps,
                                WORD labelWidth, WORD gap);                          /* 203 */
ZRKAPI void ZRK_GRP_UpdateThermo(HWND box, WORD step);                               /* 204 */
ZRKAPI void ZRK_GRP_EndThermo(HWND box);                                             /* 205 */

/* Bitmap button. Its bitmaps are resources of the button's module named by the window text,
   then the state digit when the state is not 0, then "D" when disabled. It tells its parent
   of mouse messages with WM_COMMAND, wParam = MAKEWPARAM(control id, mouse message), lParam =
   the button window, or the new state for WM_LBUTTONDOWN. */
ZRKAPI WORD ZRK_BMP_2GetState(HWND button);                                          /* 500 */
ZRKAPI void ZRK_BMP_2SetStates(HWND button, WORD count);                             /* 501 */
ZRKAPI void ZRK_BMP_2SetState(HWND button, WORD state);                              /* 502 */

/* Tooltips. A control's tip is the string `id` of `module`, named by the window properties
   "ZRKTTInst" and "ZRKTTID"; of a text with a line break only the part after it shows. */
ZRKAPI HWND ZRK_TT_New(HWND owner);                                                  /* 1101 */
ZRKAPI void ZRK_TT_Delete(HWND tip);                                                 /* 1102 */
ZRKAPI void ZRK_TT_AddTipID(HINSTANCE module, HWND control, UINT id);                /* 1103 */
ZRKAPI void ZRK_TT_AddTipText(HWND window, LPCSTR text);                             /* 1104 */
ZRKAPI void ZRK_TT_Init(void);                                                       /* 1105 */
ZRKAPI void ZRK_TT_Finish(void);                                                     /* 1106 */
ZRKAPI void ZRK_TT_Enable(HWND tip, BOOL enable);                                    /* 1107 */
ZRKAPI void ZRK_TT_SysColorChange(HWND tip);                                         /* 1108 */
ZRKAPI void ZRK_TT_OnDisplayChange(int screenWidth, int screenHeight);               /* 1109 */

/* ---- point editor ---- */

/* One point: the exchange record of every point operation (16 bytes). */
typedef struct ZRKEDPOINT {
  WORD flags;        /* ZRK_EDPT_* */
  WORD reserved2;    /* carried unchanged; 0 for points the mouse adds */
  BYTE attr4;        /* carried unchanged; 155 for points the mouse adds */
  BYTE attr5;        /* carried unchanged; 155 for points the mouse adds */
  WORD reserved6;    /* carried unchanged; 0 for points the mouse adds */
  LONG x;            /* image pixels from the left */
  LONG y;            /* image pixels from the top */
} ZRKEDPOINT;

#define ZRK_EDPT_GROUP   1   /* colour group: set on points the mouse adds */
#define ZRK_EDPT_MOVED   2   /* moved by the user */
#define ZRK_EDPT_DELETED 4
#define ZRK_EDPT_HIDDEN  8

#define ZRK_ED_MAXPOINTS 512

/* Editing modes */
#define ZRK_EDMODE_NONE   0
#define ZRK_EDMODE_ADD    1
#define ZRK_EDMODE_MOVE   2
#define ZRK_EDMODE_DELETE 3
#define ZRK_EDMODE_IDLE   4
#define ZRK_EDMODE_ZOOM   5
#define ZRK_EDMODE_COLOR  6

/* Views of ZRK_ED_SetDisplayMode */
#define ZRK_EDVIEW_FITTED 0
#define ZRK_EDVIEW_ACTUAL 1
#define ZRK_EDVIEW_ZOOMED 2

/* Notices: WM_COMMAND to the parent, wParam = control id, lParam = MAKELONG(low, high).
   Add, delete and colour notices carry (point index, editing mode); a selection carries
   (index, ZRK_EDN_SELECT). */
#define ZRK_EDN_SELECT    4
#define ZRK_EDN_RIGHT     0x8000   /* added to the mode of a colour picked with the right button */
#define ZRK_EDN_DBLCLK    0x0203   /* low half; high half = the point */
#define ZRK_EDN_MOVED     0xFFFE   /* low half; high half = low 16 bits of the editor window */
#define ZRK_EDN_MOUSEOVER 0xFFFF   /* low half; high half = low 16 bits of the editor window */
#define ZRK_EDN_DROP      0x0233   /* low half; see ZRK_ED_DROPHANDLE */

/* The drop handle of a dropped-files notice. In the 32-bit layout its low 16 bits are the high
   half of lParam and its high 16 bits the high half of wParam. A 64-bit handle does not fit
   those halves: on 64-bit builds lParam carries the whole handle from bit 16 up (user-mode
   handles fit in 48 bits), so the 32-bit halves stay as they are and nothing is cut off. */
#ifdef _WIN64
#define ZRK_ED_DROPHANDLE(wp, lp) ((HDROP)(((ULONG_PTR)(lp)) >> 16))
#else
#define ZRK_ED_DROPHANDLE(wp, lp) \
  ((HDROP)(ULONG_PTR)((((DWORD)HIWORD(wp)) << 16) | (DWORD)HIWORD(lp)))
#endif

/* Display filter: given the current view's image, makes a picture and palette for the editor
   to draw instead (the editor frees both); returns non-zero when it made one. */
typedef BOOL (*ZRKEDFILTERPROC)(HDIB source, HDIB *picture, HPALETTE *palette);

ZRKAPI void ZRK_ED_GetColor(DWORD *color);                                           /* 300 */
ZRKAPI void ZRK_ED_SetDisplayMode(HWND editor, WORD view);                           /* 301 */
ZRKAPI void ZRK_ED_SetEditMode(HWND editor, WORD mode);                              /* 302 */
ZRKAPI void ZRK_ED_NewPoint(HWND editor, ZRKEDPOINT *point);                         /* 303 */
ZRKAPI void ZRK_ED_GetPoint(HWND editor, int index, ZRKEDPOINT *point);              /* 304 */
ZRKAPI void ZRK_ED_DeletePoint(HWND editor, int index);                              /* 305 */
ZRKAPI void ZRK_ED_SelectPoint(HWND editor, WORD index);                             /* 306 */
ZRKAPI void ZRK_ED_SetScrolls(HWND editor, HWND hbar, HWND vbar);                    /* 307 */
ZRKAPI void ZRK_ED_ResetScrolls(HWND editor);                                        /* 308 */
ZRKAPI void ZRK_ED_SetHDib(HWND editor, HDIB hdib, HPALETTE hpal);                   /* 309 */
ZRKAPI int  ZRK_ED_GetPointCount(HWND editor);                                       /* 310 */
ZRKAPI void ZRK_ED_GetPoints(HWND editor, ZRKEDPOINT *block);                        /* 311 */
ZRKAPI void ZRK_ED_SetPoints(HWND editor, WORD count, const ZRKEDPOINT *block);      /* 312 */
ZRKAPI void ZRK_ED_SetMoveSelect(HWND editor, BOOL flag);                            /* 313 */
ZRKAPI void ZRK_ED_GetDimension(HWND editor, WORD *width, WORD *height);             /* 314 */
ZRKAPI void ZRK_ED_SetNotify(HWND editor, BOOL flag);                                /* 315 */
ZRKAPI void ZRK_ED_SetDisplayFilter(HWND editor, ZRKEDFILTERPROC filter);            /* 316 */
ZRKAPI void ZRK_ED_SetPointColors(HWND editor, const COLORREF *six);                 /* 317 */
ZRKAPI void ZRK_ED_UpdateHandles(HWND editor);                                       /* 319 */
ZRKAPI void ZRK_ED_DeleteAll(HWND editor, BOOL all);                                 /* 320 */
ZRKAPI void ZRK_ED_SetPoint(HWND editor, int index, const ZRKEDPOINT *point);        /* 321 */
ZRKAPI void ZRK_ED_EnableDrawHandles(HWND editor, BOOL flag);                        /* 322 */
ZRKAPI void ZRK_ED_SetNotifyMove(HWND editor, BOOL flag);                            /* 323 */
ZRKAPI void ZRK_ED_SetPalette(HWND editor, BOOL flag);                               /* 324 */
ZRKAPI void ZRK_ED_SetSwapLR(HWND editor, BOOL flag);                                /* 325 */

#endif
