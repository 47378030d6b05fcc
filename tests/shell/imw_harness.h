/* A small MDI frame for the image-window tests: a top-level frame with an MDI client, the
   image-window class registered, the screen values set as start-up sets them. */
#ifndef IMW_HARNESS_H
#define IMW_HARNESS_H

#include <gtest/gtest.h>
#include <string>
#include "qvt_support.h"
#include "qvglobals.h"
#include "imagewnd.h"
#include "settings.h"
#include "batch.h"
#include "loadinfo.h"
#include "fmt.h"

namespace imwt {

/* Removes and dispatches what is waiting, a bounded number of rounds. */
inline void Pump(int rounds = 20) { qvt::Pump(rounds); }

/* The last popup the frame was asked to prepare (WM_INITMENUPOPUP) */
inline HMENU &LastPopup()
{
  static HMENU s_popup;
  return s_popup;
}

inline LRESULT CALLBACK FrameProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
  if (msg == WM_INITMENUPOPUP)
    LastPopup() = (HMENU)wp;
  return DefFrameProcA(hwnd, hwndMDIClient, msg, wp, lp);
}

/* Loads the load-information fields that a new window copies. */
inline void SetLoadInfo(int bits, int gray = 0, int kind = 0)
{
  DIS_SetInfoInt(DIS_BITSPERPIXEL, bits);
  DIS_SetInfoInt(DIS_PLANES, 1);
  DIS_SetInfoInt(DIS_GRAY, gray);
  DIS_SetInfoInt(DIS_COMPRESSED, 0);
  DIS_SetInfoInt(DIS_TYPE, kind);
}

/* The test frame: one for the whole run (destroying a top-level window costs seconds under
   Wine without a window manager). Each Frame object resizes it, resets the settings and the
   batch state, and closes every image window it leaves behind. */
class Frame {
public:
  explicit Frame(int width = 800, int height = 600)
  {
    static HWND s_frame, s_client;
    if (!s_frame) {
      WNDCLASSA wc;
      memset(&wc, 0, sizeof(wc));
      wc.lpfnWndProc = FrameProc;
      wc.hInstance = hInst;
      wc.hCursor = LoadCursorA(NULL, (LPCSTR)IDC_ARROW);
      wc.hbrBackground = (HBRUSH)(COLOR_APPWORKSPACE + 1);
      wc.lpszClassName = "ImwTestFrame";
      RegisterClassA(&wc);
      IMW_RegisterClass();
      s_frame = CreateWindowA("ImwTestFrame", "Test frame", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                              0, 0, width, height, NULL, NULL, hInst, NULL);
      CLIENTCREATESTRUCT ccs = {NULL, 2320};
      s_client = CreateWindowA("mdiclient", NULL, WS_CHILD | WS_CLIPCHILDREN | WS_VISIBLE, 0, 0,
                               10, 10, s_frame, (HMENU)0xCAC, hInst, &ccs);
      ShowWindow(s_frame, SW_SHOW);
    }
    frame = s_frame;
    client = s_client;
    HDC screen = GetDC(NULL);
    nScreenBits = (WORD)GetDeviceCaps(screen, BITSPIXEL);
    nScreenPlanes = (WORD)GetDeviceCaps(screen, PLANES);
    ReleaseDC(NULL, screen);
    SET_ResetDefaults();
    hwndFrame = frame;
    hwndMDIClient = client;
    SetWindowPos(frame, HWND_TOP, 0, 0, width, height, SWP_NOMOVE);
    RECT rc;
    GetClientRect(frame, &rc);
    MoveWindow(client, 0, 0, rc.right, rc.bottom, TRUE);
    UpdateWindow(frame);
    SetForegroundWindow(frame);
    SetFocus(frame);
    Pump();
  }
  ~Frame()
  {
    HWND child;
    while ((child = GetWindow(client, GW_CHILD)) != NULL)
      SendMessageA(client, WM_MDIDESTROY, (WPARAM)child, 0);
    Pump();
    hwndActiveImage = NULL;
    SET_ResetDefaults();
    BAT_SetRunning(0);
  }
  /* An image window of the image, created as the program creates it. */
  HWND Open(HGLOBAL hdib, int bits, const char *title = "C:\\pics\\test.bmp", int gray = 0)
  {
    SetLoadInfo(bits, gray);
    HWND w = IMW_CreateWindow(title, hdib);
    Pump();
    return w;
  }
  HWND frame;
  HWND client;
};

/* The colour at a client point of a window, as the screen shows it (0xBBGGRR). */
inline COLORREF ScreenPixel(HWND hwnd, int x, int y)
{
  HDC hdc = GetDC(hwnd);
  COLORREF c = GetPixel(hdc, x, y);
  ReleaseDC(hwnd, hdc);
  return c;
}

inline bool Near(COLORREF a, COLORREF b, int tol)
{
  return abs((int)GetRValue(a) - (int)GetRValue(b)) <= tol &&
         abs((int)GetGValue(a) - (int)GetGValue(b)) <= tol &&
         abs((int)GetBValue(a) - (int)GetBValue(b)) <= tol;
}

inline std::string Hex(COLORREF c)
{
  char b[16];
  snprintf(b, sizeof(b), "%06lX", (unsigned long)c);
  return b;
}

}  // namespace imwt

#endif
