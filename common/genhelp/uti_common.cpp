/* Small helpers that the library and the main program both carry: the wait cursor, path
   helpers, dialog units, the mouse-click peek and a few dialog conveniences. */
#include "zrkcommon.h"
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static HCURSOR s_waitCursor;
static HCURSOR s_replacedCursor;
static ZRKCALLBACKPROC s_callback;

void ZRK_UTI_InitWait(void)
{
  s_waitCursor = LoadCursor(NULL, IDC_WAIT);
}

HCURSOR ZRKC_UTI_StartWait(void)
{
  /* a module that never ran InitWait would otherwise hide the cursor */
  if (!s_waitCursor)
    ZRK_UTI_InitWait();
  s_replacedCursor = SetCursor(s_waitCursor);
  return s_replacedCursor;
}

void ZRKC_UTI_EndWait(void)
{
  SetCursor(s_replacedCursor);
}

/* The whole path is used: a shortened name could be some other file. */
void ZRKC_UTI_DeleteFile(LPCSTR path)
{
  if (path && path[0])
    DeleteFileA(path);
}

LPSTR ZRKC_UTI_SkipPath(LPCSTR path)
{
  if (!path)
    return NULL;
  const char *slash = strrchr(path, '\\');
  // The result points into the caller's string; a path that ends in a backslash gives an empty
  // text.
  return (LPSTR)(slash ? slash + 1 : path);
}

BOOL ZRK_UTI_HasExtension(LPCSTR name, LPCSTR ext)
{
  if (!name || !ext)
    return FALSE;
  const char *dot = strrchr(name, '.');
  if (!dot)
    return FALSE;
  // The dot and the terminator are compared too, and only the name is upper-cased, so `ext` must
  // come in capitals with its dot. ".BM" against ".BMP" fails at the terminator.
  for (;; dot++, ext++) {
    char c = *dot;
    if (c >= 'a' && c <= 'z')
      c = (char)(c - 32);
    if (c != *ext)
      return FALSE;
    if (!c)
      return TRUE;
  }
}

void ZRK_UTI_MapDlgUnits(RECT *rect, DWORD baseUnits)
{
  LONG bx = LOWORD(baseUnits), by = HIWORD(baseUnits);
  // Multiplying before dividing keeps the fraction: with a base of 6, 3 units give 18 / 4 = 4,
  // where 6 / 4 first would give 3.
  rect->left = (WORD)(rect->left * bx / 4);
  rect->right = (WORD)(rect->right * bx / 4);
  rect->top = (WORD)(rect->top * by / 8);
  rect->bottom = (WORD)(rect->bottom * by / 8);
}

int ZRKC_UTI_DrawDlgText(HDC hdc, LPCSTR text, RECT *rect, UINT format)
{
  ZRK_UTI_MapDlgUnits(rect, (DWORD)GetDialogBaseUnits());
  // The rectangle now holds pixels, so passing the same one again would scale it twice.
  return DrawTextA(hdc, text, -1, rect, format);
}

BOOL ZRK_UTI_PeekMouseClick(HWND hwnd, WORD keyMask, BOOL dispatch)
{
  MSG msg;
  // PM_REMOVE takes the message off the queue whatever follows, so a press reported as TRUE does
  // not reach its window.
  if (!PeekMessageA(&msg, hwnd, WM_MOUSEFIRST, 0x20A, PM_REMOVE))
    return FALSE;
  if ((msg.message == WM_LBUTTONDOWN || msg.message == WM_RBUTTONDOWN) &&
      (keyMask == 0 || (LOWORD(msg.wParam) & keyMask)))
    return TRUE;
  if (dispatch) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return FALSE;
}

void ZRK_UTI_GetChildRect(HWND hwnd, RECT *rect)
{
  GetWindowRect(hwnd, rect);
  POINT origin = {0, 0};
  HWND parent = GetParent(hwnd);
  // Without a parent the origin stays 0,0 and the result is in screen coordinates. A window at
  // 150,120 in a parent whose client area starts at 100,100 gives 50,20.
  if (parent)
    ClientToScreen(parent, &origin);
  OffsetRect(rect, -origin.x, -origin.y);
}

double ZRK_UTI_GetDlgItemDouble(HWND dialog, int id)
{
  char text[256];
  if (!GetDlgItemTextA(dialog, id, text, sizeof(text)))
    text[0] = 0;
  double v = atof(text);
  // atof also gives 0 for an empty or non-numeric text, so such a field is overwritten as well.
  if (v == 0.0)
    SetDlgItemTextA(dialog, id, "0.00");
  return v;
}

void ZRK_UTI_EnableDlgItem(HWND dialog, int id, BOOL enable)
{
  EnableWindow(GetDlgItem(dialog, id), enable);
}

void ZRK_UTI_SetCallback(ZRKCALLBACKPROC proc)
{
  s_callback = proc;
}

void ZRK_UTI_Callback(WPARAM a, LPARAM b)
{
  if (s_callback)
    s_callback(a, b);
}
