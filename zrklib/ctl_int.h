/* zrklib internals of the library's controls: the workers behind the GRP, BMP_2 and TT
   exports, the class registration, and the geometry as pure functions. */
#ifndef CTL_INT_H
#define CTL_INT_H

#include "zrkint.h"

/* Registers "DLLGroupBox" (and makes the group-box font), "EditDispClass" and
   "DLL2BitmapButton" as classes global to the process, each unregistered and registered
   once more when the first attempt fails. */
void ZRKI_RegisterControlClasses(void);
/* RegisterClass with the retry rule: a class of that name left over from an earlier load is
   unregistered and the registration tried once more. 0 when it still fails. */
ATOM ZRKI_RegisterClassRetry(const WNDCLASSA *wc);

/* ---- group box ---- */
WORD ZRKI_GRP_GetMsgId(HWND box);
void ZRKI_GRP_SetMsgId(HWND box, HINSTANCE module, WORD msgId);
void ZRKI_GRP_DrawGroupBox(HWND box, HDC hdc, BOOL withMessage);
void ZRKI_GRP_StartThermo(HINSTANCE module, HWND box, WORD labelId, WORD steps,
                          WORD labelWidth, WORD gap);
void ZRKI_GRP_UpdateThermo(HWND box, WORD step);
void ZRKI_GRP_EndThermo(HWND box);
/* Left edge of the bar: label column L (the measured label width when labelWidth is 0xFFFF,
   else labelWidth - 20), then 20 pixels and the gap. */
int  ZRKI_GRP_BarLeft(WORD labelWidth, int measuredLabel, WORD gap);
/* Right edge of the filled part for `step` of `steps` on the bar [left, right): step 0 fills
   one step, steps - 1 the whole bar. A step count of 0 counts as 1; the fill never passes the
   bar's right edge. */
int  ZRKI_GRP_FillRight(int left, int right, int step, int steps);

/* ---- bitmap button ---- */
WORD ZRKI_BMP_2GetState(HWND button);
void ZRKI_BMP_2SetStates(HWND button, WORD count);
void ZRKI_BMP_2SetState(HWND button, WORD state);
/* The state after a click: (state + 1) mod count, a count of 0 counting as 1. */
WORD ZRKI_BMP_2NextState(WORD state, WORD count);
/* The bitmap name: the title (at most 24 characters), '0' + state when the state is not 0,
   "D" when disabled. `out` holds at least 32 bytes. */
void ZRKI_BMP_2BitmapName(char *out, size_t cap, const char *title, WORD state, BOOL disabled);

/* ---- tooltips ---- */
HWND ZRKI_TT_New(HWND owner);
void ZRKI_TT_Delete(HWND tip);
void ZRKI_TT_AddTipID(HINSTANCE module, HWND control, UINT id);
void ZRKI_TT_AddTipText(HWND window, LPCSTR text);
void ZRKI_TT_Init(void);
void ZRKI_TT_Finish(void);
void ZRKI_TT_Enable(HWND tip, BOOL enable);
void ZRKI_TT_SysColorChange(HWND tip);
void ZRKI_TT_OnDisplayChange(int screenWidth, int screenHeight);
/* The part of a tip string that shows: after the first line break, else all of it. */
const char *ZRKI_TT_ShownPart(const char *text);
/* Top-left corner of a tip of text size (tw, th) for a control with the given window
   rectangle on a screen of (sw, sh). */
POINT ZRKI_TT_Place(const RECT *control, int tw, int th, int sw, int sh);
/* A control's tip text into buf (the shown part): 0 found, 1 properties missing, 2 string
   missing. */
#define ZRK_TIP_OK        0
#define ZRK_TIP_NOPROPS   1
#define ZRK_TIP_NOSTRING  2
int  ZRKI_TT_GetTipText(HWND control, char *buf, int cap);
/* The tooltip font of the process (for measuring in tests) */
HFONT ZRKI_TT_Font(void);

#endif
