/* Screen capture inside the running program: known solid-colour windows on the screen, the
   hot-key message for each source and destination, the rectangle drag with injected mouse
   input, the file naming and counter, the hot key through CAPTURE.DLL, and the Capture
   Options dialog. */
#include <gtest/gtest.h>
#include "qvt_support.h"
#include "qvt_program.h"
#include "qvglobals.h"
#include "frame.h"
#include "qvt_modal.h"
#include "capture.h"
#include "imagerec.h"
#include "fmt.h"
#include "msg.h"
#include "files.h"
#include "qvsettings.h"
#include <direct.h>
#include <stdio.h>
#include <algorithm>
#include <string>
#include <vector>

namespace {

const COLORREF kOuter = RGB(200, 40, 120);  /* the owner window */
const COLORREF kChild = RGB(30, 160, 60);   /* its child */
const COLORREF kPopup = RGB(20, 60, 220);   /* a popup it owns */
const COLORREF kFramed = RGB(240, 200, 20); /* a window with caption and border */

const RECT kOuterRect = {200, 150, 440, 310};   /* 240 x 160 */
const RECT kChildRect = {20, 20, 100, 80};      /* in the owner: 80 x 60 */
const RECT kPopupRect = {600, 150, 700, 250};   /* 100 x 100 */
const RECT kFramedRect = {600, 400, 800, 550};  /* 200 x 150 with its frame */

LRESULT CALLBACK Solid(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
  if (msg == WM_ERASEBKGND) {
    RECT r;
    GetClientRect(hwnd, &r);
    HBRUSH b = CreateSolidBrush((COLORREF)GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    FillRect((HDC)wp, &r, b);
    DeleteObject(b);
    return 1;
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

HWND SolidWindow(DWORD style, const RECT &r, COLORREF c, HWND parent)
{
  HWND w = CreateWindowExA(0, "QvSolid", "solid", style, r.left, r.top, r.right - r.left,
                           r.bottom - r.top, parent, NULL, hInst, NULL);
  SetWindowLongPtrA(w, GWLP_USERDATA, (LONG_PTR)c);
  InvalidateRect(w, NULL, TRUE);
  return w;
}

uint32_t Rgb(COLORREF c) { return 0xFF000000u | (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }

int WINAPI DirectBox(HWND, LPCSTR text, LPCSTR, UINT);

class Capture : public testing::Test {
protected:
  static void SetUpTestSuite()
  {
    s_program = new qvt::InProcessProgram;
    s_started = s_program->Start("/NOLOGO");
    WNDCLASSA wc;
    memset(&wc, 0, sizeof(wc));
    wc.lpfnWndProc = Solid;
    wc.hInstance = hInst;
    wc.hCursor = LoadCursorA(NULL, (LPCSTR)IDC_ARROW);
    wc.lpszClassName = "QvSolid";
    RegisterClassA(&wc);
    s_outer = SolidWindow(WS_POPUP | WS_VISIBLE, kOuterRect, kOuter, NULL);
    s_child = SolidWindow(WS_CHILD | WS_VISIBLE, kChildRect, kChild, s_outer);
    s_popup = SolidWindow(WS_POPUP | WS_VISIBLE, kPopupRect, kPopup, s_outer);
    s_framed = SolidWindow(WS_OVERLAPPED | WS_CAPTION | WS_BORDER | WS_VISIBLE, kFramedRect,
                           kFramed, NULL);
    qvt::Pump(50);
  }
  static void TearDownTestSuite()
  {
    for (HWND w : {s_popup, s_framed, s_outer})
      DestroyWindow(w);
    delete s_program;
    s_program = NULL;
    UnregisterClassA("QvSolid", hInst);
    /* the capture settings these tests stored go, so later starts have the defaults */
    ZRK_REG_DeleteSection("Quorvale", "3.50", "Capture");
    HKEY core = ZRK_REG_OpenSettings("Quorvale", "3.50", "Core");
    for (const char *key : {"Capture Key", "Capture Key Alt", "Capture Key Ctrl", "Capture Mode"})
      ZRK_REG_DeleteKey(core, key);
    ZRK_REG_CloseSettings(core);
  }
  void SetUp() override
  {
    ASSERT_TRUE(s_started) << "the program did not start";
    saved_ = *CAP_State();
  }
  void TearDown() override { *CAP_State() = saved_; }

  /* One hot-key message to the frame with the given mode */
  void Shoot(DWORD mode)
  {
    CAP_State()->mode = mode;
    PostMessageA(hwndFrame, WM_CAPTUREKEY, 0, 0);
    qvt::Pump(50);
  }

  static void Front(HWND w)
  {
    SetForegroundWindow(w);
    SetActiveWindow(w);
    qvt::Pump(30);
  }

  /* Numbered BMP captures of the popup as shot.bmp in `dir`, 4 digits; the boxes shown
     directly are recorded */
  static CAPSTATE *NumberedShots(const std::string &dir)
  {
    MSG_SetDirectBox(DirectBox);
    CAPSTATE *s = CAP_State();
    lstrcpynA(s->dir, dir.c_str(), sizeof(s->dir));
    lstrcpynA(s->file, "shot.bmp", sizeof(s->file));
    s->type = FMT_TypeIndexBMP;
    s->useIndex = 1;
    s->digits = 4;
    Front(s_popup);
    return s;
  }

  static qvt::InProcessProgram *s_program;
  static BOOL s_started;
  static HWND s_outer, s_child, s_popup, s_framed;
  CAPSTATE saved_;
};
qvt::InProcessProgram *Capture::s_program;
BOOL Capture::s_started;
HWND Capture::s_outer, Capture::s_child, Capture::s_popup, Capture::s_framed;

/* A copy of the clipboard's image, or NULL */
HGLOBAL ClipboardDib()
{
  if (!OpenClipboard(NULL))
    return NULL;
  HGLOBAL h = GetClipboardData(CF_DIB), copy = NULL;
  if (h) {
    SIZE_T n = GlobalSize(h);
    copy = GlobalAlloc(GMEM_MOVEABLE, n);
    memcpy(GlobalLock(copy), GlobalLock(h), n);
    GlobalUnlock(copy);
    GlobalUnlock(h);
  }
  CloseClipboard();
  return copy;
}

void EmptyTheClipboard()
{
  if (OpenClipboard(NULL)) {
    EmptyClipboard();
    CloseClipboard();
  }
}

/* The image of the newest image window, and the window */
HWND NewestImageWindow()
{
  return (HWND)SendMessageA(hwndMDIClient, WM_MDIGETACTIVE, 0, 0);
}

TEST_F(Capture, ToTheClipboard)
{
  static const struct {
    const char *what;
    DWORD source;
    int contents;
    HWND *front;
    POINT mouse;
    int w, h;
    COLORREF colour;
  } cases[] = {
      {"active window", CAP_SRC_WINDOW, 0, &s_popup, {0, 0}, 100, 100, kPopup},
      {"active application: the popup's owner", CAP_SRC_APP, 0, &s_popup, {0, 0}, 240, 160,
       kOuter},
      {"window under the mouse: the innermost child", CAP_SRC_MOUSE, 0, NULL, {260, 210}, 80, 60,
       kChild},
      {"contents of a framed window", CAP_SRC_WINDOW, 1, &s_framed, {0, 0}, 0, 0, kFramed},
  };
  for (const auto &c : cases) {
    EmptyTheClipboard();
    CAP_State()->contentsOnly = c.contents;
    if (c.front)
      Front(*c.front);
    if (c.mouse.x)
      SetCursorPos(c.mouse.x, c.mouse.y);
    qvt::Pump(10);
    Shoot(c.source | CAP_DST_CLIP);
    ASSERT_TRUE(IsClipboardFormatAvailable(CF_DIB)) << c.what;
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_BITMAP)) << c.what;
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_PALETTE)) << c.what << ": a true-colour screen";
    qvt::DibHolder dib;
    dib.h = ClipboardDib();
    BITMAPINFOHEADER bi = qvt::DibHeader(dib.h);
    int w = c.w, h = c.h;
    if (!w) {
      RECT r;
      GetClientRect(s_framed, &r);
      w = r.right;
      h = r.bottom;
      EXPECT_LT(w, kFramedRect.right - kFramedRect.left) << "the frame is left out";
    }
    EXPECT_EQ(w, bi.biWidth) << c.what;
    EXPECT_EQ(h, bi.biHeight) << c.what;
    EXPECT_EQ(24, bi.biBitCount) << c.what;
    for (POINT p : {POINT{1, 1}, POINT{w / 2, h / 2}, POINT{w - 2, h - 2}})
      EXPECT_EQ(Rgb(c.colour), qvt::DibColour(dib.h, p.x, p.y))
          << c.what << " at " << p.x << "," << p.y;
  }
}

TEST_F(Capture, EntireScreenToANewWindow)
{
  Shoot(CAP_SRC_SCREEN | CAP_DST_WINDOW);
  HWND w = NewestImageWindow();
  ASSERT_TRUE(w != NULL);
  HDIB dib = IMW_GetHDib(w);
  BITMAPINFOHEADER bi = qvt::DibHeader(dib);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), bi.biWidth);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), bi.biHeight);
  EXPECT_EQ(24, (int)IMW_GetField(w, IMW_BITCOUNT)) << "the window's depth";
  EXPECT_TRUE(IMW_TestFlag(w, IMF_MODIFIED)) << "a new capture is unsaved";
  EXPECT_EQ(Rgb(kOuter), qvt::DibColour(dib, kOuterRect.left + 200, kOuterRect.top + 100));
  EXPECT_EQ(Rgb(kChild), qvt::DibColour(dib, kOuterRect.left + 30, kOuterRect.top + 30));
  SendMessageA(hwndMDIClient, WM_MDIDESTROY, (WPARAM)w, 0);
  qvt::Pump();
}

/* The rectangle: dragged with injected input while the capture waits for it. Each input goes
   in only once the capture has taken the one before: the drag loop holds the mouse capture,
   the pointer is where it was put, Shift is down, the click and each move have been taken
   from the program's queue (a hook on its thread sees them go) and handled (a message sent to
   the drag window comes back). A step the capture has not taken within kStepLimit ends the
   drag with button releases and clicks, so that the test fails in seconds naming the step
   instead of waiting for a hand.
   The pointer is moved on the program's thread (a hook there does it for the driver), which
   then drops what the display still reports of its earlier moves; a report from elsewhere
   that puts the pointer back is answered by putting it there again. Shift goes down once the
   pointer is at the start, just before the click. */
struct Drag {
  POINT from, to;
  bool shift, right;
};
struct DragRun {
  Drag drag;
  DWORD thread;        /* the program's thread, where the capture runs */
  const char *failed;  /* the step the capture did not take, or NULL */
  std::string step;    /* its text */
};

const DWORD kStepLimit = 5000;

/* What the program's thread took from its queue (written by the hook on that thread, read by
   the driver's) */
volatile LONG s_clicksTaken;
volatile LONG s_clickKeys;        /* the key flags (MK_*) of the last click taken */
volatile LONG s_clickAt;          /* and MAKELONG(x, y) of where it was */
volatile LONG s_awaitedMove[2];   /* MAKELONG(x, y) of the move the driver waits for, and of
                                     where a square drag puts it */
volatile LONG s_awaitedMoveTaken;
UINT s_pointerMessage;            /* sent to the drag window: put the pointer at lParam */

LRESULT CALLBACK TakenHook(int code, WPARAM removed, LPARAM lp)
{
  const MSG *m = (const MSG *)lp;
  if (code == HC_ACTION && removed == PM_REMOVE) {
    if (m->message == WM_LBUTTONDOWN || m->message == WM_RBUTTONDOWN) {
      InterlockedExchange(&s_clickKeys, (LONG)m->wParam);
      InterlockedExchange(&s_clickAt, MAKELONG(m->pt.x, m->pt.y));
      InterlockedIncrement(&s_clicksTaken);
    }
    LONG at = MAKELONG(m->pt.x, m->pt.y);
    if (m->message == WM_MOUSEMOVE && (at == s_awaitedMove[0] || at == s_awaitedMove[1]))
      InterlockedExchange(&s_awaitedMoveTaken, 1);
  }
  return CallNextHookEx(NULL, code, removed, lp);
}

/* On the program's thread: the driver's requests to move the pointer */
LRESULT CALLBACK PointerHook(int code, WPARAM wp, LPARAM lp)
{
  const CWPSTRUCT *c = (const CWPSTRUCT *)lp;
  if (code == HC_ACTION && c->message == s_pointerMessage)
    SetCursorPos((short)LOWORD(c->lParam), (short)HIWORD(c->lParam));
  return CallNextHookEx(NULL, code, wp, lp);
}

void SendKeyOrButton(DWORD flags, WORD vk)
{
  INPUT in;
  memset(&in, 0, sizeof(in));
  if (vk) {
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = vk;
    in.ki.dwFlags = flags;
  } else {
    in.type = INPUT_MOUSE;
    in.mi.dwFlags = flags;
  }
  SendInput(1, &in, sizeof(in));
}

bool ShiftDown() { return (GetAsyncKeyState(VK_SHIFT) & 0x8000) != 0; }

/* What the drag window's thread was doing before this is done */
bool RoundTrip(HWND w)
{
  DWORD_PTR r;
  return SendMessageTimeoutA(w, WM_NULL, 0, 0, SMTO_NORMAL, kStepLimit, &r) != 0;
}

DWORD WINAPI DragThread(LPVOID p)
{
  DragRun *run = (DragRun *)p;
  const Drag *d = &run->drag;
  HWND trans = NULL;
  auto step = [run](const std::string &what, const std::function<bool()> &taken) {
    if (run->failed)
      return;
    if (!qvt::PumpUntil(kStepLimit, taken)) {
      run->step = what;
      run->failed = run->step.c_str();
    }
  };
  auto at = [](POINT q) { return std::to_string(q.x) + "," + std::to_string(q.y); };
  /* puts the pointer at q (the drag puts it at `square` when it squares the rectangle) and
     waits for the program to have taken and handled the move */
  auto moveTo = [&](POINT q, POINT square, const std::string &what) {
    if (run->failed)
      return;
    InterlockedExchange(&s_awaitedMove[0], MAKELONG(q.x, q.y));
    InterlockedExchange(&s_awaitedMove[1], MAKELONG(square.x, square.y));
    /* an event of the display that was on its way from before can still put the pointer
       back: then it is put there again */
    auto put = [&] {
      InterlockedExchange(&s_awaitedMoveTaken, 0);
      DWORD_PTR r;
      SendMessageTimeoutA(trans, s_pointerMessage, 0, MAKELPARAM(q.x, q.y), SMTO_NORMAL,
                          kStepLimit, &r);
    };
    put();
    step(what, [&] {
      POINT c = {0, 0};
      GetCursorPos(&c);
      if ((c.x != q.x || c.y != q.y) && (c.x != square.x || c.y != square.y)) {
        put();
        return false;
      }
      return s_awaitedMoveTaken && RoundTrip(trans);
    });
  };
  step("the drag to take the mouse capture", [&] {
    GUITHREADINFO gui;
    memset(&gui, 0, sizeof(gui));
    gui.cbSize = sizeof(gui);
    trans = FindWindowA("TransClass", NULL);
    return trans && GetGUIThreadInfo(run->thread, &gui) && gui.hwndCapture == trans;
  });
  /* to the start: from beside it first when the pointer is there already, so that the
     program takes a move there */
  POINT now = {0, 0}, aside = {d->from.x + 1, d->from.y};
  GetCursorPos(&now);
  if (now.x == d->from.x && now.y == d->from.y)
    moveTo(aside, aside, "the pointer beside the start");
  moveTo(d->from, d->from, "the pointer at the start " + at(d->from));
  if (d->shift) {
    /* the key's way through the hooks of the program's thread is over when a message sent
       there after it comes back: a press that did not arrive is made again */
    step("Shift to go down", [&] {
      if (!ShiftDown())
        SendKeyOrButton(0, VK_SHIFT);
      return RoundTrip(trans) && ShiftDown();
    });
  }
  if (!run->failed) {
    LONG clicks = s_clicksTaken;
    SendKeyOrButton(d->right ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_LEFTDOWN, 0);
    step("the click at " + at(d->from), [&] { return s_clicksTaken > clicks && RoundTrip(trans); });
  }
  if (!run->failed && s_clickAt != MAKELONG(d->from.x, d->from.y)) {
    run->step = "the click at " + at(d->from) + " (it was at " +
                at(POINT{(short)LOWORD(s_clickAt), (short)HIWORD(s_clickAt)}) + ")";
    run->failed = run->step.c_str();
  }
  if (d->shift && !run->failed && !(s_clickKeys & MK_SHIFT)) {
    run->step = "Shift with the click";
    run->failed = run->step.c_str();
  }
  for (int i = 1; i <= 4; i++) {
    POINT q = {d->from.x + (d->to.x - d->from.x) * i / 4, d->from.y + (d->to.y - d->from.y) * i / 4};
    POINT square = q;
    if (d->shift)
      CAP_SquareEnd(&d->from, &square);
    moveTo(q, square, "the move to " + at(q));
  }
  if (!run->failed) {
    SendKeyOrButton(d->right ? MOUSEEVENTF_RIGHTUP : MOUSEEVENTF_LEFTUP, 0);
    step("the release to end the drag", [] { return !FindWindowA("TransClass", NULL); });
  }
  if (d->shift)
    SendKeyOrButton(KEYEVENTF_KEYUP, VK_SHIFT);
  /* a drag that a step left going is ended here: a release ends the rectangle, a click the
     wait for its start */
  for (int round = 0; round < 3 && FindWindowA("TransClass", NULL); round++) {
    SendKeyOrButton(d->right ? MOUSEEVENTF_RIGHTUP : MOUSEEVENTF_LEFTUP, 0);
    SendKeyOrButton(MOUSEEVENTF_LEFTDOWN, 0);
    SendKeyOrButton(MOUSEEVENTF_LEFTUP, 0);
    qvt::PumpUntil(2000, [] { return !FindWindowA("TransClass", NULL); });
  }
  return 0;
}

/* Captures a rectangle dragged by injected input; false (with the step in `failed`) when the
   capture did not take a step of it */
bool DragCapture(const Drag &drag, std::string *failed = NULL)
{
  DragRun run = {drag, GetCurrentThreadId(), NULL, ""};
  if (!s_pointerMessage)
    s_pointerMessage = RegisterWindowMessageA("QvtDragPointer");
  HHOOK taken = SetWindowsHookExA(WH_GETMESSAGE, TakenHook, NULL, GetCurrentThreadId());
  HHOOK pointer = SetWindowsHookExA(WH_CALLWNDPROC, PointerHook, NULL, GetCurrentThreadId());
  HANDLE t = CreateThread(NULL, 0, DragThread, &run, 0, NULL);
  CAP_State()->mode = CAP_SRC_RECT | CAP_DST_CLIP;
  PostMessageA(hwndFrame, WM_CAPTUREKEY, 0, 0);
  qvt::Pump(50);
  qvt::WaitObject("the drag's input", t, 25000);
  CloseHandle(t);
  UnhookWindowsHookEx(pointer);
  UnhookWindowsHookEx(taken);
  qvt::Pump(20);
  if (failed)
    *failed = run.failed ? run.step : "";
  return !run.failed;
}

TEST_F(Capture, DraggedRectangle)
{
  static const struct {
    const char *what;
    Drag drag;
    int w, h;
  } cases[] = {
      {"left button", {{230, 180}, {300, 230}, false, false}, 70, 50},
      {"right button, dragged up and left", {{300, 230}, {250, 200}, false, true}, 50, 30},
      {"Shift: a square of the larger side", {{230, 180}, {290, 200}, true, false}, 60, 60},
  };
  /* the drags start over the child window: its owner in front (an earlier test may have
     brought the program's frame over it) */
  Front(s_outer);
  for (const auto &c : cases) {
    EmptyTheClipboard();
    std::string failed;
    ASSERT_TRUE(DragCapture(c.drag, &failed))
        << c.what << ": the capture did not take " << failed << " within " << kStepLimit
        << " ms; the driver ended the drag";
    ASSERT_TRUE(IsClipboardFormatAvailable(CF_DIB)) << c.what;
    qvt::DibHolder dib;
    dib.h = ClipboardDib();
    BITMAPINFOHEADER bi = qvt::DibHeader(dib.h);
    EXPECT_EQ(c.w, bi.biWidth) << c.what;
    EXPECT_EQ(c.h, bi.biHeight) << c.what;
    /* the drag starts over the child window */
    EXPECT_EQ(Rgb(kChild), qvt::DibColour(dib.h, 1, 1)) << c.what << ": the screen under the drag";
    EXPECT_EQ(NULL, FindWindowA("TransClass", NULL)) << c.what << ": the drag window is gone";
  }
}

/* A window of the program's thread that has just gone leaves its place to be painted by the
   windows below; the capture runs on that thread before it paints them, and must not take the
   gone window's pixels for the screen */
TEST_F(Capture, WhatAGoneWindowCoveredIsRepaintedFirst)
{
  const COLORREF kCover = RGB(1, 2, 3);
  const POINT owner = {kOuterRect.left + 150, kOuterRect.top + 100};
  const POINT child = {kOuterRect.left + kChildRect.left + 20, kOuterRect.top + kChildRect.top + 20};
  static const struct {
    const char *what;
    DWORD source;
    bool destroyed;
  } cases[] = {
      {"window under the mouse, cover hidden", CAP_SRC_MOUSE, false},
      {"entire screen, cover destroyed", CAP_SRC_SCREEN, true},
      {"dragged rectangle, cover hidden", CAP_SRC_RECT, false},
  };
  CAP_State()->contentsOnly = 0;
  for (const auto &c : cases) {
    Front(s_outer);
    HWND cover = SolidWindow(WS_POPUP | WS_VISIBLE, RECT{150, 100, 500, 400}, kCover, NULL);
    UpdateWindow(cover);
    qvt::Pump(50);
    EmptyTheClipboard();
    SetCursorPos(owner.x, owner.y);
    if (c.destroyed)
      DestroyWindow(cover);
    else
      ShowWindow(cover, SW_HIDE);
    /* where the captured image lies on the screen */
    POINT origin = {0, 0};
    if (c.source == CAP_SRC_MOUSE)
      origin = POINT{kOuterRect.left, kOuterRect.top};
    if (c.source == CAP_SRC_RECT) {
      origin = POINT{child.x - 10, child.y - 10};
      ASSERT_TRUE(DragCapture(Drag{origin, {owner.x + 10, owner.y + 10}, false, false})) << c.what;
    } else {
      Shoot(c.source | CAP_DST_CLIP);
    }
    qvt::DibHolder dib;
    dib.h = ClipboardDib();
    ASSERT_TRUE(dib.h != NULL) << c.what;
    EXPECT_EQ(Rgb(kOuter), qvt::DibColour(dib.h, owner.x - origin.x, owner.y - origin.y))
        << c.what << ": the owner window under the gone one";
    EXPECT_EQ(Rgb(kChild), qvt::DibColour(dib.h, child.x - origin.x, child.y - origin.y))
        << c.what << ": its child";
    if (IsWindow(cover))
      DestroyWindow(cover);
  }
}

/* Boxes shown directly (the counter's warnings): recorded and answered */
std::vector<std::string> s_direct;
int s_directAnswer = IDNO;
int WINAPI DirectBox(HWND, LPCSTR text, LPCSTR, UINT)
{
  s_direct.push_back(text ? text : "");
  return s_directAnswer;
}

TEST_F(Capture, NumberedFiles)
{
  qvt::TempDir dir;
  char before[MAX_PATH], after[MAX_PATH];
  _getcwd(before, sizeof(before));
  CAPSTATE *s = NumberedShots(dir.path());

  static const struct {
    const char *what;
    long index;
    int digits;
    int answer;
    const char *file;
    long nextIndex;
    int nextDigits;
    const char *question;
  } cases[] = {
      {"index 7", 7, 4, IDNO, "SHOT0007.BMP", 8, 4, NULL},
      {"9999, No: one digit more", 9999, 4, IDNO, "SHOT9999.BMP", 10000, 5,
       "Capture file index has reached 10000, reset to zero?"},
      {"then 10000 with 5 digits", 10000, 5, IDNO, "SHOT10000.BMP", 10001, 5, NULL},
      {"9999, Yes: 0000 next", 9999, 4, IDYES, "SHOT9999.BMP", 0, 4,
       "Capture file index has reached 10000, reset to zero?"},
      {"8 digits run out", 99999999, 8, IDNO, "SHOT99999999.BMP", 0, 8,
       "Capture file index has reached 100000000, resetting to zero."},
      {"an index past its digits, No: still counted on", 50000, 4, IDNO, "SHOT50000.BMP", 50001,
       5, "Capture file index has reached 50001, reset to zero?"},
  };
  for (const auto &c : cases) {
    s->index = c.index;
    s->digits = c.digits;
    s_direct.clear();
    DeleteFileA(dir.file(c.file).c_str());
    s_directAnswer = c.answer;
    Shoot(CAP_SRC_WINDOW | CAP_DST_FILE);
    std::string bytes = qvt::ReadFileBytes(dir.file(c.file));
    ASSERT_GT(bytes.size(), 54u) << c.what << ": " << c.file << " was not written";
    EXPECT_EQ("BM", bytes.substr(0, 2)) << c.what;
    EXPECT_EQ(100, *(const int32_t *)&bytes[18]) << c.what << ": the popup's width";
    EXPECT_EQ(c.nextIndex, s->index) << c.what;
    EXPECT_EQ(c.nextDigits, s->digits) << c.what;
    if (c.question) {
      ASSERT_EQ(1u, s_direct.size()) << c.what;
      EXPECT_EQ(c.question, s_direct[0]) << c.what;
    } else {
      EXPECT_TRUE(s_direct.empty()) << c.what;
    }
    _getcwd(after, sizeof(after));
    EXPECT_STREQ(before, after) << c.what << ": the current folder is left as it was";
  }

  /* without the index the same file is written again, in the type's format */
  s->useIndex = 0;
  lstrcpynA(s->file, "plain.gif", sizeof(s->file));
  for (int i = 0; i < 2; i++) {
    DeleteFileA(dir.file("plain.gif").c_str());
    Shoot(CAP_SRC_WINDOW | CAP_DST_FILE);
    EXPECT_EQ("BM", qvt::ReadFileBytes(dir.file("plain.gif")).substr(0, 2))
        << "a BMP whatever the extension says";
  }
  EXPECT_EQ(FMT_TypeIndexBMP, FMT_GetSaveType()) << "the capture type became the save type";
  MSG_SetDirectBox(NULL);
}

TEST_F(Capture, GreyCopyThatCannotBeMade)
{
  qvt::TempDir dir;
  qvt::Recorder boxes(ZRK_ERR_SetErrorMethod);
  CAPSTATE *s = CAP_State();
  lstrcpynA(s->dir, dir.path().c_str(), sizeof(s->dir));
  lstrcpynA(s->file, "grey.hex", sizeof(s->file));
  s->useIndex = 0;
  s->type = FMT_TypeIndexHEX;  /* 1-bit images only in grey */
  ASSERT_FALSE(FMT_TestSaveCaps(s->type, 0, CAPS_COLOR));

  /* a sound 1-bit image is written as its grey copy */
  qvt::DibHolder good;
  good.h = qvt::MakeDib(16, 8, 1, qvt::GreyPalette(2), [](int x, int) { return (uint32_t)(x & 1); });
  CAP_SaveToFile(good.h);
  EXPECT_TRUE(qvt::FileExists(dir.file("grey.hex")));
  EXPECT_TRUE(boxes.boxes.empty());

  /* one whose rows run past its block cannot be greyed: the user is told, nothing written */
  DeleteFileA(dir.file("grey.hex").c_str());
  qvt::DibHolder bad;
  bad.h = qvt::MakeDib(16, 8, 1, qvt::GreyPalette(2), [](int, int) { return 0u; });
  BITMAPINFOHEADER *bi = (BITMAPINFOHEADER *)GlobalLock(bad.h);
  bi->biHeight = 4000;
  GlobalUnlock(bad.h);
  CAP_SaveToFile(bad.h);
  EXPECT_FALSE(qvt::FileExists(dir.file("grey.hex")));
  EXPECT_EQ("Not enough memory to capture", boxes.last());
}

TEST_F(Capture, ByTheHotKey)
{
  ASSERT_TRUE(CAP_HaveLibrary()) << "CAPTURE.DLL is built beside the program";
  CAPSTATE *s = CAP_State();
  s->mode = CAP_SRC_SCREEN | CAP_DST_CLIP;
  EmptyTheClipboard();
  INPUT in[2];
  memset(in, 0, sizeof(in));
  in[0].type = in[1].type = INPUT_KEYBOARD;
  in[0].ki.wVk = in[1].ki.wVk = (WORD)s->key;
  in[1].ki.dwFlags = KEYEVENTF_KEYUP;
  ASSERT_FALSE(s->keyAlt || s->keyCtrl);
  SendInput(2, in, sizeof(INPUT));
  qvt::PumpUntil(5000, [] { return IsClipboardFormatAvailable(CF_DIB) != 0; });
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_DIB)) << "F" << s->key - VK_F1 + 1 << " captured";
}

TEST_F(Capture, MenuMovesTheCheckOnly)
{
  HMENU menu = GetMenu(hwndFrame);
  for (UINT id = QV_CMD_CAP_WINDOW; id <= QV_CMD_CAP_MOUSE; id++) {
    EmptyTheClipboard();
    CAP_State()->mode = CAP_SRC_SCREEN | CAP_DST_CLIP;
    SendMessageA(hwndFrame, WM_COMMAND, id, 0);
    qvt::Pump();
    for (UINT other = QV_CMD_CAP_WINDOW; other <= QV_CMD_CAP_OPTIONS; other++)
      EXPECT_EQ(other == id ? (UINT)MF_CHECKED : 0u,
                GetMenuState(menu, other, MF_BYCOMMAND) & MF_CHECKED)
          << id << " / " << other;
    EXPECT_EQ(CAP_SourceOfCommand(id) | CAP_DST_CLIP, CAP_State()->mode);
    EXPECT_EQ((int)CAP_State()->mode, SET_Get(SET_capture_mode));
    EXPECT_TRUE(SET_IsChanged(SET_capture_mode));
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_DIB)) << "nothing is captured";
  }
}

/* The names in a folder, "." and ".." left out */
std::vector<std::string> FolderNames(const std::string &folder)
{
  std::vector<std::string> names;
  WIN32_FIND_DATAA fd;
  HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &fd);
  if (find == INVALID_HANDLE_VALUE)
    return names;
  do
    if (strcmp(fd.cFileName, ".") && strcmp(fd.cFileName, ".."))
      names.push_back(fd.cFileName);
  while (FindNextFileA(find, &fd));
  FindClose(find);
  std::sort(names.begin(), names.end());
  return names;
}

/* A numbered capture goes to the next free number: files (and a folder) that hold the
   numbers from the index on stay as they are, the shot is written under the first number
   that is free and the counter moves past it; where the counter reaches the end of its digits
   on the way, the rollover rules hold as for any capture. Nothing is asked about the files
   that are there. */
TEST_F(Capture, NumberedCaptureTakesTheNextFreeNumber)
{
  qvt::TempDir dir;
  /* a folder of 127 characters and a name that leave room for 4 digits and not for 5 */
  std::string deep = dir.path() + "\\";
  ASSERT_LT(deep.size(), (size_t)CAP_NAME_CHARS) << deep;
  deep += std::string(CAP_NAME_CHARS - deep.size(), 'd');
  const std::string longName(MAX_PATH - 1 - (CAP_NAME_CHARS + 1) - 4 - 4, 'N');
  static const struct {
    const char *what;
    bool deep;                        /* in the deep folder, with the long name */
    long index;
    int digits;
    std::vector<const char *> there;  /* names taken; a trailing '\\' makes a folder */
    int answer;
    const char *written;              /* NULL: nothing is written */
    long nextIndex;
    int nextDigits;
    std::vector<const char *> boxes;
  } cases[] = {
      {"three numbers in a row are taken", false, 3, 4,
       {"SHOT0003.BMP", "SHOT0004.BMP", "SHOT0005.BMP"}, IDNO, "SHOT0006.BMP", 7, 4, {}},
      {"a folder of the number's name", false, 3, 4, {"SHOT0003.BMP\\"}, IDNO, "SHOT0004.BMP", 5,
       4, {}},
      {"the free number ends the digits: asked after it", false, 9997, 4,
       {"SHOT9997.BMP", "SHOT9998.BMP"}, IDNO, "SHOT9999.BMP", 10000, 5,
       {"Capture file index has reached 10000, reset to zero?"}},
      {"the digits end among the taken ones, No: one digit more", false, 9998, 4,
       {"SHOT9998.BMP", "SHOT9999.BMP"}, IDNO, "SHOT10000.BMP", 10001, 5,
       {"Capture file index has reached 10000, reset to zero?"}},
      {"the digits end among the taken ones, Yes: from 0000 on", false, 9999, 4,
       {"SHOT9999.BMP", "SHOT0000.BMP", "SHOT0001.BMP"}, IDYES, "SHOT0002.BMP", 3, 4,
       {"Capture file index has reached 10000, reset to zero?"}},
      {"eight digits run out among the taken ones", false, 99999999, 8, {"SHOT99999999.BMP"},
       IDNO, "SHOT00000000.BMP", 1, 8,
       {"Capture file index has reached 100000000, resetting to zero."}},
      {"every number taken: nothing written, the index kept", false, 7, 1,
       {"SHOT0.BMP", "SHOT1.BMP", "SHOT2.BMP", "SHOT3.BMP", "SHOT4.BMP", "SHOT5.BMP",
        "SHOT6.BMP", "SHOT7.BMP", "SHOT8.BMP", "SHOT9.BMP"},
       IDYES, NULL, 7, 1,
       {"Capture file index has reached 10, reset to zero?",
        "Every capture file number is in use, the capture is not saved"}},
      {"one more digit makes the path too long: refused, the index kept", true, 9999, 4,
       {"9999.BMP"}, IDNO, NULL, 9999, 4,
       {"Capture file index has reached 10000, reset to zero?"}},
  };
  const std::string earlier = "an earlier file";
  int n = 0;
  for (const auto &c : cases) {
    qvt::Recorder reports(ZRK_ERR_SetErrorMethod);
    std::string folder = c.deep ? deep : dir.file("case" + std::to_string(++n));
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), NULL)) << c.what << ": " << folder;
    CAPSTATE *s = NumberedShots(folder);
    std::string prefix;
    if (c.deep) {
      lstrcpynA(s->file, (longName + ".bmp").c_str(), sizeof(s->file));
      prefix = longName;
    }
    std::vector<std::string> want;
    for (const char *t : c.there) {
      std::string name = prefix + t, path = folder + "\\" + name;
      if (name.back() == '\\') {
        name.pop_back();
        path.pop_back();
        ASSERT_TRUE(CreateDirectoryA(path.c_str(), NULL)) << c.what << ": " << path;
      } else {
        ASSERT_TRUE(qvt::WriteFileBytes(path, earlier)) << c.what << ": " << path;
      }
      want.push_back(name);
    }
    if (c.written)
      want.push_back(c.written);
    std::sort(want.begin(), want.end());
    s->index = c.index;
    s->digits = c.digits;
    s_direct.clear();
    s_directAnswer = c.answer;
    Shoot(CAP_SRC_WINDOW | CAP_DST_FILE);

    EXPECT_EQ(want, FolderNames(folder)) << c.what << ": what the folder holds";
    for (const char *t : c.there) {
      std::string path = folder + "\\" + prefix + t;
      if (path.back() != '\\') {
        EXPECT_EQ(earlier, qvt::ReadFileBytes(path)) << c.what << ": " << t << " is kept";
      }
    }
    if (c.written) {
      std::string bytes = qvt::ReadFileBytes(folder + "\\" + c.written);
      ASSERT_GT(bytes.size(), 54u) << c.what << ": " << c.written << " was not written";
      EXPECT_EQ("BM", bytes.substr(0, 2)) << c.what;
      EXPECT_EQ(100, *(const int32_t *)&bytes[18]) << c.what << ": the popup's width";
    }
    EXPECT_EQ(c.nextIndex, s->index) << c.what;
    EXPECT_EQ(c.nextDigits, s->digits) << c.what;
    EXPECT_EQ(std::vector<std::string>(c.boxes.begin(), c.boxes.end()), s_direct) << c.what;
    if (c.deep)
      EXPECT_EQ("Illegal output file name", reports.last()) << c.what;
    else
      EXPECT_TRUE(reports.boxes.empty()) << c.what << ": " << reports.last();
    for (const std::string &name : FolderNames(folder)) {
      std::string path = folder + "\\" + name;
      if (!DeleteFileA(path.c_str()))
        RemoveDirectoryA(path.c_str());
    }
    RemoveDirectoryA(folder.c_str());
  }
  MSG_SetDirectBox(NULL);
}

/* A capture path refused as too long spends no index and asks no question */
TEST_F(Capture, PathTooLongSpendsNoIndex)
{
  qvt::Recorder boxes(ZRK_ERR_SetErrorMethod);
  MSG_SetDirectBox(DirectBox);
  CAPSTATE *s = CAP_State();
  lstrcpynA(s->dir, ("C:\\" + std::string(CAP_NAME_CHARS - 3, 'd')).c_str(), sizeof(s->dir));
  lstrcpynA(s->file, std::string(CAP_NAME_CHARS, 'f').c_str(), sizeof(s->file));
  s->type = FMT_TypeIndexBMP;
  s->useIndex = 1;
  s->index = 9999;
  s->digits = 4;
  s_direct.clear();
  Front(s_popup);
  Shoot(CAP_SRC_WINDOW | CAP_DST_FILE);
  EXPECT_TRUE(s_direct.empty()) << "no question: " << (s_direct.empty() ? "" : s_direct[0]);
  EXPECT_EQ(9999, s->index);
  EXPECT_EQ(4, s->digits);
  EXPECT_EQ("Illegal output file name", boxes.last());
  MSG_SetDirectBox(NULL);
}

/* ---- the options dialog, answered by the modal driver while it runs ---- */

struct Script {
  void (*run)(HWND dlg, Script *s);
  std::vector<std::string> seen;  /* texts read from the dialog */
  bool ran = false;
  bool leftOpen = false;          /* the script left the dialog open: the driver closed it */
};

void RunOptions(Script *s)
{
  qvt::ModalDriver driver("the Capture Options dialog's driver");
  driver.Answer("Capture Options", [s](HWND dlg) {
    s->run(dlg, s);
    s->ran = true;
  });
  driver.Run([] {
    CAP_SetOptions(hwndFrame);
    return (INT_PTR)0;
  });
  s->leftOpen = driver.TimedOut();
  qvt::Pump();
  EXPECT_FALSE(s->leftOpen) << "the Capture Options dialog was still open after its script; "
                            << "the driver closed it";
}

std::string Text(HWND dlg, int id)
{
  char t[256] = "";
  SendMessageA(GetDlgItem(dlg, id), WM_GETTEXT, sizeof(t), (LPARAM)t);
  return t;
}

void Click(HWND dlg, int id) { SendMessageA(GetDlgItem(dlg, id), BM_CLICK, 0, 0); }

void SetText(HWND dlg, int id, const std::string &text)
{
  SendMessageA(GetDlgItem(dlg, id), WM_SETTEXT, 0, (LPARAM)text.c_str());
}

/* Selects the type list's entry of a type index */
void ChooseType(HWND dlg, int type)
{
  HWND list = GetDlgItem(dlg, IDC_CAP_TYPE);
  int n = (int)SendMessageA(list, CB_GETCOUNT, 0, 0);
  for (int i = 0; i < n; i++)
    if ((int)SendMessageA(list, CB_GETITEMDATA, i, 0) == type) {
      SendMessageA(list, CB_SETCURSEL, i, 0);
      SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDC_CAP_TYPE, CBN_SELCHANGE), (LPARAM)list);
    }
}

std::string Stored(const char *value)
{
  HKEY section = ZRK_REG_OpenSettings("Quorvale", "3.50", "Capture");
  char name[64], text[64] = "<none>";
  lstrcpynA(name, value, sizeof(name));
  ZRK_REG_GetValueString(section, name, text);
  ZRK_REG_CloseSettings(section);
  return text;
}

TEST_F(Capture, OptionsDialog)
{
  qvt::Recorder boxes(ZRK_ERR_SetErrorMethod);
  CAPSTATE *s = CAP_State();
  s->mode = CAP_SRC_APP | CAP_DST_CLIP;
  s->file[0] = s->dir[0] = 0;
  s->type = FMT_TypeIndexDIB;
  s->useIndex = 0;
  s->index = 7;
  s->digits = 4;

  /* Cancel after choosing another type leaves everything as it was */
  Script cancel;
  cancel.run = [](HWND dlg, Script *sc) {
    sc->seen.push_back(Text(dlg, IDC_CAP_FILE));
    sc->seen.push_back(Text(dlg, IDC_CAP_INDEX));
    sc->seen.push_back(Text(dlg, IDC_CAP_PREVIEW));
    sc->seen.push_back(IsWindowEnabled(GetDlgItem(dlg, IDC_CAP_FILE)) ? "file on" : "file off");
    ChooseType(dlg, FMT_TypeIndexTIF);
    sc->seen.push_back(Text(dlg, IDC_CAP_PREVIEW));
    Click(dlg, IDCANCEL);
  };
  RunOptions(&cancel);
  ASSERT_TRUE(cancel.ran);
  EXPECT_EQ((std::vector<std::string>{"untitled", "0007", "untitled.DIB", "file off",
                                      "untitled.TIF"}),
            cancel.seen);
  EXPECT_EQ(FMT_TypeIndexDIB, s->type) << "Cancel puts the type back";
  EXPECT_EQ((DWORD)(CAP_SRC_APP | CAP_DST_CLIP), s->mode);

  /* refused names keep the dialog open; a good one is taken with everything else */
  Script ok;
  ok.run = [](HWND dlg, Script *sc) {
    Click(dlg, IDC_CAP_TOFILE);
    sc->seen.push_back(IsWindowEnabled(GetDlgItem(dlg, IDC_CAP_FILE)) ? "file on" : "file off");
    sc->seen.push_back(IsWindowEnabled(GetDlgItem(dlg, IDC_CAP_INDEX)) ? "index on" : "index off");
    SetText(dlg, IDC_CAP_FILE, ".bmp");
    Click(dlg, IDOK);  /* an empty name without the index */
    SetText(dlg, IDC_CAP_FILE, "C:\\" + std::string(70, 'f') + "\\shot.bmp");
    Click(dlg, IDOK);  /* a folder the settings cannot give back */
    sc->seen.push_back(IsWindow(dlg) && IsWindowVisible(dlg) ? "still open" : "closed");
    SetText(dlg, IDC_CAP_FILE, "C:\\caps\\shot.bmp");
    Click(dlg, IDC_CAP_COUNT);
    sc->seen.push_back(IsWindowEnabled(GetDlgItem(dlg, IDC_CAP_INDEX)) ? "index on" : "index off");
    SetText(dlg, IDC_CAP_INDEX, "00042");
    sc->seen.push_back(Text(dlg, IDC_CAP_PREVIEW));
    ChooseType(dlg, FMT_TypeIndexTIF);
    Click(dlg, IDC_CAP_CONTENTS);
    SendMessageA(GetDlgItem(dlg, IDC_CAP_HOTKEY), CB_SETCURSEL, 4, 0);  /* F5 */
    Click(dlg, IDC_CAP_CTRL);
    Click(dlg, IDOK);
  };
  RunOptions(&ok);
  ASSERT_TRUE(ok.ran);
  EXPECT_EQ((std::vector<std::string>{"file on", "index off", "still open", "index on",
                                      "shot00042.bmp"}),
            ok.seen);
  ASSERT_EQ(2u, boxes.boxes.size());
  EXPECT_EQ("Illegal output file name", boxes.boxes[0].text);
  EXPECT_EQ("Illegal DOS file name -- name too long", boxes.boxes[1].text);
  EXPECT_EQ((DWORD)(CAP_SRC_APP | CAP_DST_FILE), s->mode);
  EXPECT_STREQ("C:\\caps", s->dir);
  EXPECT_STREQ("shot.bmp", s->file);
  EXPECT_EQ(1, s->useIndex);
  EXPECT_EQ(42, s->index);
  EXPECT_EQ(5, s->digits);
  EXPECT_EQ(FMT_TypeIndexTIF, s->type);
  EXPECT_EQ(1, s->contentsOnly);
  EXPECT_EQ(VK_F5, s->key);
  EXPECT_EQ(0, s->keyAlt);
  EXPECT_EQ(1, s->keyCtrl);
  /* in the registry: the texts, the counters and the hot key */
  EXPECT_EQ("shot.bmp", Stored("cap_file"));
  EXPECT_EQ("C:\\caps", Stored("cap_dir"));
  EXPECT_EQ("42", Stored("cap_file_num"));
  EXPECT_EQ("5", Stored("cap_file_num_len"));
  EXPECT_EQ(VK_F5, SET_Get(SET_capture_key));
  EXPECT_EQ(1, SET_Get(SET_capture_key_ctrl));
  EXPECT_EQ((int)(CAP_SRC_APP | CAP_DST_FILE), SET_Get(SET_capture_mode));

  /* the hot key back to plain F11 for whoever comes next */
  Script back;
  back.run = [](HWND dlg, Script *) {
    Click(dlg, IDC_CAP_TOCLIP);
    SendMessageA(GetDlgItem(dlg, IDC_CAP_HOTKEY), CB_SETCURSEL, 10, 0);
    Click(dlg, IDC_CAP_CTRL);
    Click(dlg, IDOK);
  };
  RunOptions(&back);
  EXPECT_EQ(VK_F11, s->key);
  EXPECT_EQ(0, s->keyCtrl);
}

/* A capture type the list does not offer at this display's depth (here: one that cannot save
   it) stays the capture type, whether the dialog is cancelled or left with OK untouched */
TEST_F(Capture, OptionsKeepATypeTheListDoesNotOffer)
{
  int slot = CAP_DepthSlot(nScreenBits * nScreenPlanes);
  if (slot < 0)
    slot = CAP_DepthSlot(24);
  int hidden = -1;
  for (int i = 0; i <= FMT_GetLastIndex() && hidden < 0; i++)
    if (FMT_HasSaver(i) && !FMT_IsSaverUnavailable(i) && !FMT_GetSaveCaps(i, slot))
      hidden = i;
  ASSERT_GE(hidden, 0) << "a type that cannot save " << nScreenBits << " bits";
  char ext[8] = "";
  FMT_GetExtension(hidden, ext);
  CAPSTATE *s = CAP_State();
  s->mode = CAP_SRC_APP | CAP_DST_CLIP;
  s->file[0] = s->dir[0] = 0;
  s->useIndex = 0;
  s->key = VK_F11;
  s->keyAlt = s->keyCtrl = 0;
  static const struct {
    const char *what;
    int button;
  } cases[] = {{"Cancel", IDCANCEL}, {"OK", IDOK}};
  for (const auto &c : cases) {
    s->type = hidden;
    static int s_button;
    s_button = c.button;
    Script script;
    script.run = [](HWND dlg, Script *sc) {
      HWND list = GetDlgItem(dlg, IDC_CAP_TYPE);
      sc->seen.push_back(std::to_string((int)SendMessageA(list, CB_GETCURSEL, 0, 0)));
      sc->seen.push_back(Text(dlg, IDC_CAP_PREVIEW));
      Click(dlg, s_button);
    };
    RunOptions(&script);
    ASSERT_TRUE(script.ran) << c.what;
    EXPECT_EQ((std::vector<std::string>{"-1", std::string("untitled.") + ext}), script.seen)
        << c.what << ": no entry chosen for the user, the preview in the stored type";
    EXPECT_EQ(hidden, s->type) << c.what << ": the stored type stays";
  }
  EXPECT_EQ(std::to_string(hidden), Stored("cap_save_id")) << "and is what OK stores";
}

/* The capture settings across a start and a stop of the program: a capture type of the JPEG
   plug-in (bound with IMGHOST) and a counter stored past its digits */
TEST(CaptureSettings, KeptAcrossARestart)
{
  if (FMT_GetLastIndex() < 0)
    FMT_RegisterBuiltinTypes();
  const int jpeg = FMT_TypeIndexJPG;
  HKEY section = ZRK_REG_OpenSettings("Quorvale", "3.50", "Capture");
  ASSERT_TRUE(section != NULL);
  char all[] = "cap_save_all", id[] = "cap_save_id", num[] = "cap_file_num",
       len[] = "cap_file_num_len";
  ZRK_REG_SetValueSInt(section, all, 1);
  ZRK_REG_SetValueDWord(section, id, (DWORD)jpeg);
  ZRK_REG_SetValueLong(section, num, 50000);
  ZRK_REG_SetValueInt(section, len, 4);
  ZRK_REG_CloseSettings(section);
  for (int round = 0; round < 2; round++) {
    {
      qvt::InProcessProgram p;
      ASSERT_TRUE(p.Start("/NOLOGO")) << "round " << round;
      ASSERT_TRUE(FMT_HasSaver(jpeg)) << "the JPEG plug-in is bound at start-up";
      EXPECT_EQ(jpeg, CAP_State()->type) << "round " << round << ": the stored JPEG type";
      EXPECT_EQ(50000, CAP_State()->index) << "round " << round;
      EXPECT_EQ(5, CAP_State()->digits) << "round " << round << ": enough digits for the index";
    }
    EXPECT_EQ(std::to_string(jpeg), Stored("cap_save_id")) << "round " << round
                                                          << ": written back at the stop";
  }
  ZRK_REG_DeleteSection("Quorvale", "3.50", "Capture");
}

}  // namespace
