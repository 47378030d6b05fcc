/* Export frame of the group box, the bitmap button and the tooltips: each export passes its
   arguments to its worker unchanged. The window procedures are exported as they are. */
#include "ctl_int.h"

ZRKAPI WORD ZRK_GRP_GetMsgId(HWND b) { return ZRKI_GRP_GetMsgId(b); }
ZRKAPI void ZRK_GRP_SetMsgId(HWND b, HINSTANCE m, WORD id) { ZRKI_GRP_SetMsgId(b, m, id); }
ZRKAPI void ZRK_GRP_DrawGroupBox(HWND b, HDC dc, BOOL msg) { ZRKI_GRP_DrawGroupBox(b, dc, msg); }
ZRKAPI void ZRK_GRP_StartThermo(HINSTANCE m, HWND b, WORD label, WORD steps, WORD lw, WORD gap)
{
  ZRKI_GRP_StartThermo(m, b, label, steps, lw, gap);
}
ZRKAPI void ZRK_GRP_UpdateThermo(HWND b, WORD step) { ZRKI_GRP_UpdateThermo(b, step); }
ZRKAPI void ZRK_GRP_EndThermo(HWND b) { ZRKI_GRP_EndThermo(b); }

ZRKAPI WORD ZRK_BMP_2GetState(HWND b) { return ZRKI_BMP_2GetState(b); }
ZRKAPI void ZRK_BMP_2SetStates(HWND b, WORD n) { ZRKI_BMP_2SetStates(b, n); }
ZRKAPI void ZRK_BMP_2SetState(HWND b, WORD s) { ZRKI_BMP_2SetState(b, s); }

ZRKAPI HWND ZRK_TT_New(HWND owner) { return ZRKI_TT_New(owner); }
ZRKAPI void ZRK_TT_Delete(HWND tip) { ZRKI_TT_Delete(tip); }
ZRKAPI void ZRK_TT_AddTipID(HINSTANCE m, HWND c, UINT id) { ZRKI_TT_AddTipID(m, c, id); }
ZRKAPI void ZRK_TT_AddTipText(HWND w, LPCSTR t) { ZRKI_TT_AddTipText(w, t); }
ZRKAPI void ZRK_TT_Init(void) { ZRKI_TT_Init(); }
ZRKAPI void ZRK_TT_Finish(void) { ZRKI_TT_Finish(); }
ZRKAPI void ZRK_TT_Enable(HWND tip, BOOL on) { ZRKI_TT_Enable(tip, on); }
ZRKAPI void ZRK_TT_SysColorChange(HWND tip) { ZRKI_TT_SysColorChange(tip); }
ZRKAPI void ZRK_TT_OnDisplayChange(int w, int h) { ZRKI_TT_OnDisplayChange(w, h); }
