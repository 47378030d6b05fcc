/* zrklib: general helpers (wait cursor, dialog units and drawing, scroll bars, memory, paths,
   sorting, dates, dialogs, system brushes) and the OS type. */
#ifndef ZRK_UTI_H
#define ZRK_UTI_H

/* compare(a, b): negative, 0 or positive, as for the C library's qsort */
typedef int (*ZRKCOMPAREPROC)(const void *a, const void *b);

/* OS types of ZRK_MD_GetOS */
#define ZRK_OS_WIN95    2
#define ZRK_OS_WIN32S   3
#define ZRK_OS_WINNT    4
#define ZRK_OS_WINNT4   5

/* Indexes of the three system brushes */
#define ZRK_SYSBRUSH_HIGHLIGHT 0
#define ZRK_SYSBRUSH_FACE      1
#define ZRK_SYSBRUSH_SHADOW    2

/* One level: a second StartWait remembers the wait cursor itself. */
ZRKAPI HCURSOR ZRK_UTI_StartWait(void);                                          /* 100 */
ZRKAPI void ZRK_UTI_EndWait(void);                                               /* 101 */
/* Deletes the file named by the whole path; errors are ignored. */
ZRKAPI void ZRK_UTI_DeleteFile(LPCSTR path);                                     /* 102 */
/* Dialog units to pixels in place (x times base x / 4, y times base y / 8). */
ZRKAPI void ZRK_UTI_MapDlgRect(RECT *rect);                                      /* 103 */
/* Maps the rectangle in place, then DrawText. */
ZRKAPI int  ZRK_UTI_DrawDlgText(HDC hdc, LPCSTR text, RECT *rect, UINT format);  /* 104 */
/* Maps the rectangle in place; a filled box with a black frame and a shadow below and to
   the right of it. */
ZRKAPI void ZRK_UTI_DrawDlgShadowWindow(HDC hdc, RECT *rect, HBRUSH fill);      /* 105 */
/* unit 0: size; 1: vertical dialog units; 2: points (negative height) */
ZRKAPI int  ZRK_UTI_NormalizeFont(WORD size, WORD unit);                         /* 106 */
/* A WM_HSCROLL/WM_VSCROLL wParam applied to a scroll-bar control: the new position, or -1
   when it does not change (the control is then left alone). */
ZRKAPI int  ZRK_UTI_Scroll(HWND unused, WPARAM wParam, HWND scrollBar, BOOL track); /* 107 */
/* A moveable copy of the block, or NULL. */
ZRKAPI HGLOBAL ZRK_UTI_CopyHandle(HGLOBAL mem);                                  /* 108 */
/* The character after the last backslash, or the path itself. */
ZRKAPI LPSTR ZRK_UTI_SkipPath(LPCSTR path);                                      /* 109 */
ZRKAPI int  ZRK_UTI_ScrollEx(HWND unused, WPARAM wParam, HWND scrollBar, BOOL track,
                             int lineStep, int pageStep);                        /* 110 */
/* Sorts without recursion; fails silently when memory runs out. */
ZRKAPI void ZRK_UTI_QSort(void *base, int count, int size, ZRKCOMPAREPROC compare); /* 111 */
/* The date after the user's short-date picture; `out` holds at least 32 bytes. */
ZRKAPI void ZRK_UTI_FormatDate(LPSTR out, WORD year, WORD month, WORD day);      /* 112 */
/* Rescales the dialog and its children so that a horizontal dialog unit is 7/4 pixels. */
ZRKAPI void ZRK_UTI_FixDialogSize(HWND dialog);                                  /* 113 */
/* Replaces the short names of a directory list box by the long names. */
ZRKAPI void ZRK_UTI_TransShortLBFiles(HWND dialog, int listId);                  /* 114 */
ZRKAPI void ZRK_UTI_DrawSunkBorder(HDC hdc, HWND dialog, int controlId);        /* 115 */
ZRKAPI void ZRK_UTI_UpdateSysColors(void);                                       /* 116 */
/* Brush 0, 1 or 2 (ZRK_SYSBRUSH_*); NULL for any other index. */
ZRKAPI HBRUSH ZRK_UTI_GetSysBrush(int index);                                    /* 117 */
/* Colour of brush 0, 1 or 2; CLR_INVALID for any other index. */
ZRKAPI COLORREF ZRK_UTI_GetSysColor(int index);                                  /* 118 */

ZRKAPI int  ZRK_MD_GetOS(void);                                                  /* 1200 */

#endif
