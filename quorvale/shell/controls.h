/* The program's own controls: the bitmap push button "BitmapButton", the etched "GroupBox",
   the media transport bar "VCRCtrl" with its "SliderCtrl", and the combo drop-list filter
   that keeps marked items from being chosen. */
#ifndef CONTROLS_H
#define CONTROLS_H

#define VC_HEIGHT        26
/* the control id of the bar in a movie or sound window */
#define VC_TRANSPORT_ID  341
#define VC_PLAY_ID       200
#define VC_STOP_ID       201
#define VC_SLIDER_ID     202
/* codes of the transport bar's notification (high word of lParam) */
#define VC_CODE_PLAY     1
#define VC_CODE_STOP     2
#define VC_CODE_SLIDER   3
/* the combo box whose list the filter watches */
#define MAI_FILTER_COMBO_ID 256

#ifndef RC_INVOKED
#include <windows.h>

/* Transport bar */
BOOL VC_RegisterClasses(void);
BOOL VC_Create(HWND parent, int id);
int  VC_GetHeight(void);
void VC_SetRange(HWND bar, WORD count);
int  VC_GetRange(HWND bar);
void VC_SetPos(HWND bar, WORD position);
WORD VC_GetPos(HWND bar);
void VC_EnablePlay(HWND bar, BOOL enable);
void VC_EnableStop(HWND bar, BOOL enable);
LRESULT CALLBACK VC_VCRCtrlProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK VC_SliderCtrlProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
void VC_DrawButton(const DRAWITEMSTRUCT *item);
void VC_PaintSlider(HWND slider, HDC hdc, int erase);
void VC_TrackSlider(HWND slider, int x);

/* Bitmap button and group box */
BOOL BMP_RegisterClass(void);
LRESULT CALLBACK BMP_BitmapButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
int  BMP_TrackButton(HWND button, int x, int y);
BOOL GRP_RegisterClass(void);
/* the library exports a procedure of the same name by ordinal; the program's own one is this,
   with the same C name */
extern "C" LRESULT CALLBACK GRP_GroupBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
void GRP_Paint(HWND hwnd, HDC hdc);

/* Combo drop-list filter */
void MAI_HookCombo(HWND combo);
void MAI_UnhookCombo(HWND combo);
LRESULT CALLBACK MAI_NewComboProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK MAI_NewLComboProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK MAI_HookLComboEnumProc(HWND hwnd, LPARAM lParam);
BOOL CALLBACK MAI_UnHookLComboEnumProc(HWND hwnd, LPARAM lParam);

/* ---- pure geometry ---- */

/* Children of a transport bar of client size w x h */
struct VC_LAYOUT {
  RECT play, stop, slider;   /* left, top, right, bottom */
};
void VC_LayoutBar(int w, int h, VC_LAYOUT *out);
/* Track and thumb of a slider of client size w x h */
void VC_SliderTrack(int w, int h, RECT *track);
void VC_SliderThumb(int w, int h, int position, int maximum, RECT *thumb);
/* Slider position for a mouse x over the track from left to right: the nearest step */
int  VC_SliderPosFromX(int x, int left, int right, int maximum);
/* Glyph rectangle of a transport button W x H */
void VC_ButtonGlyph(int W, int H, RECT *glyph);
/* Where a bitmap of bw x bh goes in a button of w x h */
void BMP_BitmapOrigin(int w, int h, int bw, int bh, POINT *origin);

/* The drop list's answer to an arrow key: MAI_COMBO_SWALLOW, MAI_COMBO_PASS, or the index to
   select before passing the key on (the list then steps onto the next enabled item). */
#define MAI_COMBO_SWALLOW (-2)
#define MAI_COMBO_PASS    (-1)
typedef int (*MAI_ITEMDISABLED)(int index, void *context);
int MAI_ComboKeyStep(int current, int step, int count, MAI_ITEMDISABLED disabled, void *context);
#endif

#endif
