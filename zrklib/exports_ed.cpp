/* Export frame of the point editor: each export passes its arguments to its worker unchanged.
   Its window procedure is exported as it is. */
#include "ed_int.h"

// Exposes the point editor to callers, who name an editor by its window handle; the worker behind
// each call finds the instance record from that window. An image is handed over, points are then
// added, changed or read back as 16-byte records, and further calls set the view, scroll bars,
// colours and notices. All state lives in the record and none in these functions.
ZRKAPI void ZRK_ED_GetColor(DWORD *color) { ZRKI_ED_GetColor(color); }
ZRKAPI void ZRK_ED_SetDisplayMode(HWND editor, WORD view) { ZRKI_ED_SetDisplayMode(editor, view); }
ZRKAPI void ZRK_ED_SetEditMode(HWND editor, WORD mode) { ZRKI_ED_SetEditMode(editor, mode); }
ZRKAPI void ZRK_ED_NewPoint(HWND editor, ZRKEDPOINT *point) { ZRKI_ED_NewPoint(editor, point); }
ZRKAPI void ZRK_ED_GetPoint(HWND editor, int index, ZRKEDPOINT *point) { ZRKI_ED_GetPoint(editor, index, point); }
ZRKAPI void ZRK_ED_DeletePoint(HWND editor, int index) { ZRKI_ED_DeletePoint(editor, index); }
// The index is a WORD, so -1, the record's mark for no selection, would reach the worker as 65535.
ZRKAPI void ZRK_ED_SelectPoint(HWND editor, WORD index) { ZRKI_ED_SelectPoint(editor, index); }
ZRKAPI void ZRK_ED_SetScrolls(HWND editor, HWND hbar, HWND vbar) { ZRKI_ED_SetScrolls(editor, hbar, vbar); }
ZRKAPI void ZRK_ED_ResetScrolls(HWND editor) { ZRKI_ED_ResetScrolls(editor); }
// The record does not own the image or the palette, so the caller keeps both alive while the
// editor uses them and frees them itself.
ZRKAPI void ZRK_ED_SetHDib(HWND editor, HDIB hdib, HPALETTE hpal) { ZRKI_ED_SetHDib(editor, hdib, hpal); }
ZRKAPI int ZRK_ED_GetPointCount(HWND editor) { return ZRKI_ED_GetPointCount(editor); }
// No capacity is passed, so the block must already be large enough; three records take 48 bytes.
ZRKAPI void ZRK_ED_GetPoints(HWND editor, ZRKEDPOINT *block) { ZRKI_ED_GetPoints(editor, block); }
ZRKAPI void ZRK_ED_SetPoints(HWND editor, WORD count, const ZRKEDPOINT *block) { ZRKI_ED_SetPoints(editor, count, block); }
ZRKAPI void ZRK_ED_SetMoveSelect(HWND editor, BOOL flag) { ZRKI_ED_SetMoveSelect(editor, flag); }
ZRKAPI void ZRK_ED_GetDimension(HWND editor, WORD *width, WORD *height) { ZRKI_ED_GetDimension(editor, width, height); }
ZRKAPI void ZRK_ED_SetNotify(HWND editor, BOOL flag) { ZRKI_ED_SetNotify(editor, flag); }
ZRKAPI void ZRK_ED_SetDisplayFilter(HWND editor, ZRKEDFILTERPROC filter) { ZRKI_ED_SetDisplayFilter(editor, filter); }
ZRKAPI void ZRK_ED_SetPointColors(HWND editor, const COLORREF *six) { ZRKI_ED_SetPointColors(editor, six); }
ZRKAPI void ZRK_ED_UpdateHandles(HWND editor) { ZRKI_ED_UpdateHandles(editor); }
ZRKAPI void ZRK_ED_DeleteAll(HWND editor, BOOL all) { ZRKI_ED_DeleteAll(editor, all); }
ZRKAPI void ZRK_ED_SetPoint(HWND editor, int index, const ZRKEDPOINT *point) { ZRKI_ED_SetPoint(editor, index, point); }
ZRKAPI void ZRK_ED_EnableDrawHandles(HWND editor, BOOL flag) { ZRKI_ED_EnableDrawHandles(editor, flag); }
ZRKAPI void ZRK_ED_SetNotifyMove(HWND editor, BOOL flag) { ZRKI_ED_SetNotifyMove(editor, flag); }
ZRKAPI void ZRK_ED_SetPalette(HWND editor, BOOL flag) { ZRKI_ED_SetPalette(editor, flag); }
ZRKAPI void ZRK_ED_SetSwapLR(HWND editor, BOOL flag) { ZRKI_ED_SetSwapLR(editor, flag); }
