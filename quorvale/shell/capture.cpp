/* Screen capture: the settings of section "Capture", the hook library, the capture on the
   hot key with its three destinations, the rectangle drag and the Capture Options dialog. */
#include "capture.h"
#include "qvglobals.h"
#include "qvsettings.h"
#include "qvcapture.h"
#include "frame.h"
#include "settings.h"
#include "msg.h"
#include "fmt.h"
#include "files.h"
#include "imagerec.h"
#include "zrkcommon.h"
#include <stdio.h>
#include <string.h>

static CAPSTATE s_cap = {CAP_MODE_DEFAULT, VK_F11, 0, 0, "", "", 0, 4, 0, 0, 0};
static HMODULE s_library;
static int s_typeAtOpen;  /* the capture type when the options dialog opened */

/* the rectangle drag: its window, the picture of the screen taken at the hot key (which the
   window shows and the rectangle is cut from) and the rectangle */
static HWND s_trans;
static HDC s_still;
static HBITMAP s_stillBitmap;
static HGDIOBJ s_stillOld;
static RECT s_rect;

#define CAP_TRANS_CLASS "TransClass"

CAPSTATE *CAP_State(void) { return &s_cap; }
BOOL CAP_HaveLibrary(void) { return s_library != NULL; }

/* ---- settings ---- */

static HKEY OpenSection(void)
{
  return ZRK_REG_OpenSettings(QV_PRODUCT_NAME, QV_VERSION_TEXT, "Capture");
}

/* cap_save_all is written as 1 and read back; the counters are read or written only when it
   then reads non-zero */
static BOOL SaveAllOn(HKEY section)
{
  char name[] = "cap_save_all";
  short on = 0;
  ZRK_REG_SetValueSInt(section, name, 1);
  return ZRK_REG_GetValueSInt(section, name, &on) && on != 0;
}

static BOOL TypeUsable(int type)
{
  return type >= 0 && type <= FMT_GetLastIndex() && FMT_HasSaver(type);
}

static void ReadCounters(HKEY section)
{
  char n1[] = "cap_file_num", n2[] = "cap_file_num_len", n3[] = "cap_use_count",
       n4[] = "cap_client", n5[] = "cap_save_id";
  LONG index;
  int digits, use, client;
  DWORD type;
  if (ZRK_REG_GetValueLong(section, n1, &index) && index >= 0)
    s_cap.index = index;
  if (ZRK_REG_GetValueInt(section, n2, &digits) && digits >= 1 && digits <= 8)
    s_cap.digits = digits;
  /* a stored index past its digits (50000 with 4) would not be counted on */
  CAP_FitCounter(&s_cap.index, &s_cap.digits);
  if (ZRK_REG_GetValueInt(section, n3, &use))
    s_cap.useIndex = use != 0;
  if (ZRK_REG_GetValueInt(section, n4, &client))
    s_cap.contentsOnly = client != 0;
  /* a stored type that this run does not have (a plug-in gone) leaves the default */
  if (ZRK_REG_GetValueDWord(section, n5, &type) && TypeUsable((int)type))
    s_cap.type = (int)type;
}

static void WriteCounters(HKEY section)
{
  char n1[] = "cap_file_num", n2[] = "cap_file_num_len", n3[] = "cap_use_count",
       n4[] = "cap_client", n5[] = "cap_save_id";
  ZRK_REG_SetValueLong(section, n1, s_cap.index);
  ZRK_REG_SetValueInt(section, n2, s_cap.digits);
  ZRK_REG_SetValueInt(section, n3, s_cap.useIndex);
  ZRK_REG_SetValueInt(section, n4, s_cap.contentsOnly);
  ZRK_REG_SetValueDWord(section, n5, (DWORD)s_cap.type);
}

static void SaveCounters(void)
{
  HKEY section = OpenSection();
  if (!section)
    return;
  if (SaveAllOn(section))
    WriteCounters(section);
  ZRK_REG_CloseSettings(section);
}

static void CheckSource(HWND frame, UINT id)
{
  HMENU menu = GetMenu(frame);
  if (!menu)
    return;
  for (UINT i = QV_CMD_CAP_WINDOW; i <= QV_CMD_CAP_OPTIONS; i++)
    CheckMenuItem(menu, i, MF_BYCOMMAND | MF_UNCHECKED);
  CheckMenuItem(menu, id, MF_BYCOMMAND | MF_CHECKED);
}

template <typename T> static T Entry(const char *name)
{
  return s_library ? (T)(void *)GetProcAddress(s_library, name) : NULL;
}

static void ApplyHotKey(void)
{
  CAPRESETHOOKKEY reset = Entry<CAPRESETHOOKKEY>("CAP_ResetHookKey");
  CAPSETHOOKKEYMOD mods = Entry<CAPSETHOOKKEYMOD>("CAP_SetHookKeyMod");
  if (reset)
    reset(s_cap.key);
  if (mods)
    mods(s_cap.keyAlt, s_cap.keyCtrl);
}

void CAP_Init(void)
{
  s_cap.type = FMT_TypeIndexDIB;
  DWORD v;
  SET_GetValue(SET_capture_key, &v);
  s_cap.key = (int)v;
  SET_GetValue(SET_capture_key_alt, &v);
  s_cap.keyAlt = v != 0;
  SET_GetValue(SET_capture_key_ctrl, &v);
  s_cap.keyCtrl = v != 0;
  SET_GetValue(SET_capture_mode, &v);
  s_cap.mode = v;

  HKEY section = OpenSection();
  if (section) {
    char n1[] = "cap_file", n2[] = "cap_dir";
    char text[CAP_STORED_CHARS + 1];
    if (ZRK_REG_GetValueString(section, n1, text))
      lstrcpynA(s_cap.file, text, sizeof(s_cap.file));
    if (ZRK_REG_GetValueString(section, n2, text))
      lstrcpynA(s_cap.dir, text, sizeof(s_cap.dir));
    if (SaveAllOn(section))
      ReadCounters(section);
    ZRK_REG_CloseSettings(section);
  }

  UINT id = CAP_CommandOfSource(s_cap.mode);
  if (!id) {
    s_cap.mode = CAP_MODE_DEFAULT;
    id = QV_CMD_CAP_APP;
  }
  CheckSource(hwndFrame, id);

  s_library = LoadLibraryA(CAP_LIBRARY_NAME);
  if (s_library) {
    CAPSETHOOKPROC set = Entry<CAPSETHOOKPROC>("CAP_SetHookProc");
    CAPSETHOOKKEYMOD mods = Entry<CAPSETHOOKKEYMOD>("CAP_SetHookKeyMod");
    if (set)
      set(hwndFrame, s_cap.key);
    if (mods)
      mods(s_cap.keyAlt, s_cap.keyCtrl);
  }
}

void CAP_SetSource(HWND frame, UINT id)
{
  DWORD source = CAP_SourceOfCommand(id);
  if (!source)
    return;
  s_cap.mode = (s_cap.mode & ~0xFFu) | source;
  SET_MarkChanged(SET_capture_mode, 1);
  HKEY section = OpenSection();
  if (section) {
    char name[] = "cap_save_all";
    ZRK_REG_SetValueSInt(section, name, 1);
    ZRK_REG_CloseSettings(section);
  }
  SET_SetValue(SET_capture_mode, (int)s_cap.mode);
  CheckSource(frame, id);
}

void CAP_Exit(void)
{
  SaveCounters();
  if (s_library) {
    CAPUNSETHOOKPROC unset = Entry<CAPUNSETHOOKPROC>("CAP_UnsetHookProc");
    if (unset)
      unset();
    FreeLibrary(s_library);
    s_library = NULL;
  }
}

/* ---- taking the pixels ---- */

void CAP_CopyScreenRect(HDC screen, int x, int y, int width, int height, HPALETTE palette,
                        CAPSHOT *out)
{
  out->hdib = NULL;
  out->bitmap = NULL;
  CAP_ClipRect(&x, &y, &width, &height, GetDeviceCaps(screen, HORZRES),
               GetDeviceCaps(screen, VERTRES));
  if (width <= 0 || height <= 0)
    return;  /* nothing of it lies on the screen */
  HDC mem = CreateCompatibleDC(screen);
  if (!mem) {
    MSG_Report(MSG_KIND_ERROR, IDS_CAP_NOMEMORY);
    return;
  }
  HPALETTE oldPal = NULL;
  if (palette && palette != (HPALETTE)-1) {
    oldPal = SelectPalette(mem, palette, TRUE);
    RealizePalette(mem);
  }
  HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
  if (!bitmap) {
    MSG_Report(MSG_KIND_ERROR, IDS_CAP_NOMEMORY);
    if (oldPal)
      SelectPalette(mem, oldPal, TRUE);
    DeleteDC(mem);
    return;
  }
  HGDIOBJ old = SelectObject(mem, bitmap);
  BitBlt(mem, 0, 0, width, height, screen, x, y, SRCCOPY);
  SelectObject(mem, old);
  int depth = GetDeviceCaps(screen, BITSPIXEL) * GetDeviceCaps(screen, PLANES);
  HDIB hdib = ZRK_DIB_DIBFromBitmap(mem, bitmap, BI_RGB, (WORD)(depth > 8 ? 24 : 0), palette,
                                    DIB_RGB_COLORS);
  if (oldPal)
    SelectPalette(mem, oldPal, TRUE);
  DeleteDC(mem);
  if (!hdib) {
    MSG_Report(MSG_KIND_ERROR, IDS_CAP_NOMEMORY);
    DeleteObject(bitmap);
    return;
  }
  out->hdib = hdib;
  out->bitmap = bitmap;
}

static void GetWindowArea(HWND window, RECT *out)
{
  if (!s_cap.contentsOnly) {
    GetWindowRect(window, out);
    return;
  }
  GetClientRect(window, out);
  POINT corner = {0, 0};
  ClientToScreen(window, &corner);
  OffsetRect(out, corner.x, corner.y);
}

static void CopyWindow(HDC screen, HWND window, HPALETTE palette, CAPSHOT *shot)
{
  RECT r;
  GetWindowArea(window, &r);
  CAP_CopyScreenRect(screen, r.left, r.top, r.right - r.left, r.bottom - r.top, palette, shot);
}

/* ---- the rectangle drag ---- */

static BOOL CALLBACK ValidateWindowProc(HWND window, LPARAM)
{
  ValidateRect(window, NULL);
  UpdateWindow(window);
  return TRUE;
}

static void ValidateAllWindows(void) { EnumWindows(ValidateWindowProc, 0); }

/* The drag window shows the screen as it was at the hot key: a window that paints nothing is
   left black by some window systems, which would hide the screen the user drags over. */
static LRESULT CALLBACK TransWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
  switch (msg) {
  case WM_ERASEBKGND:
    return 1;
  case WM_PAINT: {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    if (s_still)
      BitBlt(dc, ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right - ps.rcPaint.left,
             ps.rcPaint.bottom - ps.rcPaint.top, s_still, ps.rcPaint.left, ps.rcPaint.top,
             SRCCOPY);
    EndPaint(hwnd, &ps);
    return 0;
  }
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

static void DropStill(void)
{
  if (s_still) {
    SelectObject(s_still, s_stillOld);
    DeleteDC(s_still);
  }
  if (s_stillBitmap)
    DeleteObject(s_stillBitmap);
  s_still = NULL;
  s_stillBitmap = NULL;
}

/* The picture of the whole screen in a memory context compatible with it */
static BOOL TakeStill(HDC screen, int w, int h)
{
  s_still = CreateCompatibleDC(screen);
  s_stillBitmap = s_still ? CreateCompatibleBitmap(screen, w, h) : NULL;
  if (!s_stillBitmap) {
    DropStill();
    return FALSE;
  }
  s_stillOld = SelectObject(s_still, s_stillBitmap);
  BitBlt(s_still, 0, 0, w, h, screen, 0, 0, SRCCOPY);
  return TRUE;
}

static BOOL CreateTransWindow(void)
{
  WNDCLASSA wc;
  memset(&wc, 0, sizeof(wc));
  wc.lpfnWndProc = TransWndProc;
  wc.hInstance = hInst;
  wc.hIcon = LoadIconA(hInst, MAKEINTRESOURCEA(IDI_CAP_TRANS));
  wc.hCursor = LoadCursorA(NULL, IDC_ARROW);
  wc.hbrBackground = (HBRUSH)GetStockObject(NULL_BRUSH);
  wc.lpszClassName = CAP_TRANS_CLASS;
  if (!RegisterClassA(&wc))
    return FALSE;
  HDC screen = GetDC(NULL);
  int w = GetDeviceCaps(screen, HORZRES), h = GetDeviceCaps(screen, VERTRES);
  BOOL still = TakeStill(screen, w, h);
  ReleaseDC(NULL, screen);
  if (still)
    s_trans = CreateWindowExA(WS_EX_TRANSPARENT, CAP_TRANS_CLASS, "", WS_POPUP | WS_VISIBLE, 0,
                              0, w, h, NULL, NULL, hInst, NULL);
  if (!s_trans || !IsWindow(s_trans)) {
    s_trans = NULL;
    DropStill();
    UnregisterClassA(CAP_TRANS_CLASS, hInst);
    return FALSE;
  }
  /* the window shows the picture at once; nothing else may repaint while the screen is
     taken */
  UpdateWindow(s_trans);
  ValidateRect(s_trans, NULL);
  ValidateRect(NULL, NULL);
  ValidateRect(GetDesktopWindow(), NULL);
  return TRUE;
}

static void DestroyTransWindow(void)
{
  if (!s_trans)
    return;
  ShowWindow(s_trans, SW_HIDE);
  MSG m;
  while (PeekMessageA(&m, NULL, WM_ERASEBKGND, WM_ERASEBKGND, PM_REMOVE)) {
  }
  ValidateAllWindows();
  DestroyWindow(s_trans);
  s_trans = NULL;
  DropStill();
  UnregisterClassA(CAP_TRANS_CLASS, hInst);
}

/* The size of the rectangle, inverted into the screen at its centre: drawn twice it is gone */
static void DrawSizeLabel(HDC dc, int x1, int y1, int x2, int y2)
{
  if (x1 == x2 && y1 == y2)
    return;
  char text[32];
  int len = snprintf(text, sizeof(text), "%dx%d", abs(x2 - x1), abs(y2 - y1));
  SIZE size;
  if (!GetTextExtentPoint32A(dc, text, len, &size) || size.cx <= 0 || size.cy <= 0)
    return;
  HDC mem = CreateCompatibleDC(dc);
  HBITMAP mono = CreateBitmap(size.cx, size.cy, 1, 1, NULL);
  if (mem && mono) {
    HGDIOBJ oldBm = SelectObject(mem, mono);
    HGDIOBJ oldFont = SelectObject(mem, GetCurrentObject(dc, OBJ_FONT));
    SetTextColor(mem, RGB(255, 255, 255));
    SetBkColor(mem, RGB(0, 0, 0));
    SetBkMode(mem, OPAQUE);
    TextOutA(mem, 0, 0, text, len);
    /* set bits (the text) become white in the screen's colours, the rest black */
    COLORREF oldText = SetTextColor(dc, RGB(0, 0, 0));
    COLORREF oldBk = SetBkColor(dc, RGB(255, 255, 255));
    BitBlt(dc, (x1 + x2 - size.cx) / 2, (y1 + y2 - size.cy) / 2, size.cx, size.cy, mem, 0, 0,
           SRCINVERT);
    SetTextColor(dc, oldText);
    SetBkColor(dc, oldBk);
    SelectObject(mem, oldFont);
    SelectObject(mem, oldBm);
  }
  if (mono)
    DeleteObject(mono);
  if (mem)
    DeleteDC(mem);
}

static void DrawBand(HDC dc, const POINT *start, const POINT *end)
{
  Rectangle(dc, start->x, start->y, end->x, end->y);
  DrawSizeLabel(dc, start->x, start->y, end->x, end->y);
}

/* Waits for input without spinning; the drag polls the queue itself. Sent messages wake it
   too: the hot-key library's keyboard hook runs on this thread, and every key of the system
   (Shift for the square among them) waits for it. */
static void WaitForMouse(void)
{
  MsgWaitForMultipleObjectsEx(0, NULL, 50, QS_MOUSEBUTTON | QS_MOUSEMOVE | QS_SENDMESSAGE,
                              MWMO_INPUTAVAILABLE);
}

static BOOL DragRectangle(HWND window)
{
  SetCapture(window);
  HCURSOR target = LoadCursorA(hInst, MAKEINTRESOURCEA(IDC_CAP_TARGET));
  HCURSOR old = SetCursor(target ? target : LoadCursorA(NULL, IDC_CROSS));
  /* square mode: Shift held at the click, as the click's own key state tells */
  BOOL square = FALSE;
  for (;;) {
    MSG next;
    if (PeekMessageA(&next, NULL, WM_MOUSEFIRST, 0x20A, PM_NOREMOVE))
      square = (next.message == WM_LBUTTONDOWN || next.message == WM_RBUTTONDOWN) &&
               (next.wParam & MK_SHIFT);
    if (ZRK_UTI_PeekMouseClick(NULL, 0, FALSE))
      break;
    WaitForMouse();
  }
  if (GetAsyncKeyState(VK_SHIFT) & 0x8000)
    square = TRUE;
  POINT start, end;
  GetCursorPos(&start);
  end = start;

  /* the band is drawn on the drag window, which covers the screen at its origin */
  HDC dc = GetDC(window);
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  int oldRop = SetROP2(dc, R2_NOTXORPEN);
  BOOL done = FALSE;
  while (!done) {
    MSG m;
    if (!PeekMessageA(&m, window, WM_MOUSEMOVE, 0x209, PM_REMOVE)) {
      WaitForMouse();
      continue;
    }
    switch (m.message) {
    case WM_MOUSEMOVE: {
      POINT now;
      GetCursorPos(&now);
      if (now.x == end.x && now.y == end.y)
        break;
      DrawBand(dc, &start, &end);
      end = now;
      if (square) {
        CAP_SquareEnd(&start, &end);
        SetCursorPos(end.x, end.y);
      }
      DrawBand(dc, &start, &end);
      break;
    }
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
      done = TRUE;
      break;
    }
  }
  DrawBand(dc, &start, &end);
  SetROP2(dc, oldRop);
  SelectObject(dc, oldBrush);
  ReleaseDC(window, dc);
  SetCursor(old ? old : LoadCursorA(NULL, IDC_ARROW));
  ReleaseCapture();
  return CAP_OrderRect(&start, &end, &s_rect);
}

/* ---- destinations ---- */

static void TopBox(const char *text, const char *caption, UINT style, int *answer)
{
  int r = MSG_DirectBox(NULL, text, caption, style);
  if (answer)
    *answer = r;
}

/* The path of a capture file with this index, relative to the current folder when there is
   no capture folder; FALSE when it does not fit a path */
static BOOL CapturePath(char *path, size_t size, const char *ext, long index, int digits)
{
  char name[MAX_PATH];
  if (!CAP_BuildFileName(name, sizeof(name), s_cap.file, ext, s_cap.useIndex, index, digits))
    return FALSE;
  if (s_cap.dir[0])
    snprintf(path, size, "%s\\%s", s_cap.dir, name);
  else
    lstrcpynA(path, name, (int)size);
  return strlen(path) < MAX_PATH;
}

/* Moves a numbered capture's counter on by one; where it reaches the end of its digits the
   user is told (eight digits: it starts again at 0) or asked (start again at 0, else one digit
   more) */
static void CountOn(long *index, int *digits)
{
  char text[96];
  long reached = *index + 1;
  int roll = CAP_CountUp(index, *digits);
  if (roll == CAP_ROLL_RESET) {
    snprintf(text, sizeof(text), "Capture file index has reached %ld, resetting to zero.",
             reached);
    TopBox(text, "Warning", MB_OK | MB_ICONSTOP, NULL);
  } else if (roll == CAP_ROLL_ASK) {
    int answer = IDNO;
    snprintf(text, sizeof(text), "Capture file index has reached %ld, reset to zero?", *index);
    TopBox(text, "Warning", MB_YESNO | MB_ICONQUESTION, &answer);
    if (answer == IDYES)
      *index = 0;
    else
      (*digits)++;
  }
}

enum { CAP_NAME_TAKEN, CAP_NAME_HELD, CAP_NAME_UNKNOWN };

/* Takes a numbered capture's name for this capture: CAP_NAME_HELD when it was free and is now
   an empty file that the save writes over (so that nothing else takes it meanwhile),
   CAP_NAME_TAKEN when a file or folder of that name is there, CAP_NAME_UNKNOWN when the name
   cannot be had for another reason (a missing folder), which the save then reports */
static int HoldName(const char *path)
{
  if (GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES)
    return CAP_NAME_TAKEN;
  HANDLE h = CreateFileA(path, GENERIC_WRITE, 0, NULL, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, NULL);
  if (h != INVALID_HANDLE_VALUE) {
    CloseHandle(h);
    return CAP_NAME_HELD;
  }
  DWORD e = GetLastError();
  return e == ERROR_FILE_EXISTS || e == ERROR_ALREADY_EXISTS ? CAP_NAME_TAKEN : CAP_NAME_UNKNOWN;
}

/* A numbered capture goes to the first free number from the index on: a number whose file (or
   a folder of its name) is there is passed over as the counter passes it, so nothing is
   replaced, no shot is lost and nothing needs asking. The counter is taken on only when the
   capture has its name: a path that grows too long on the way spends nothing. FALSE when no
   name was found (the user has been told). */
static BOOL FindFreeNumber(const char *ext, char *path, size_t size, BOOL *held)
{
  long index = s_cap.index;
  int digits = s_cap.digits;
  const long firstIndex = index;
  const int firstDigits = digits;
  for (;;) {
    if (!CapturePath(path, size, ext, index, digits)) {
      MSG_Report(MSG_KIND_ERROR, IDS_CAP_BADNAME);
      return FALSE;
    }
    int state = HoldName(path);
    if (state != CAP_NAME_TAKEN) {
      *held = state == CAP_NAME_HELD;
      break;
    }
    CountOn(&index, &digits);
    /* every number the counter comes to is taken: it came round to where it began */
    if (index == firstIndex && digits == firstDigits) {
      TopBox("Every capture file number is in use, the capture is not saved", "Warning",
             MB_OK | MB_ICONSTOP, NULL);
      return FALSE;
    }
  }
  s_cap.index = index;
  s_cap.digits = digits;
  CountOn(&s_cap.index, &s_cap.digits);
  return TRUE;
}

void CAP_SaveToFile(HDIB hdib)
{
  char ext[8] = "";
  FMT_GetExtension(s_cap.type, ext);
  /* the file is named relative to the capture folder; the whole path is checked before the
     index is spent or a question asked */
  char path[MAX_PATH * 2];
  if (!CapturePath(path, sizeof(path), ext, s_cap.index, s_cap.digits)) {
    MSG_Report(MSG_KIND_ERROR, IDS_CAP_BADNAME);
    return;
  }
  BITMAPINFOHEADER bi;
  memset(&bi, 0, sizeof(bi));
  ZRK_DIB_Info(hdib, &bi);
  int slot = CAP_DepthSlot(bi.biBitCount);
  if (slot < 0)
    return;
  WORD compressed = FMT_TestSaveCaps(s_cap.type, slot, CAPS_COMPRESSED) ? 1 : 0;
  HDIB image = hdib, grey = NULL;
  WORD colour = 1;
  if (!FMT_TestSaveCaps(s_cap.type, slot, CAPS_COLOR)) {
    grey = ZRK_DIB_DIBToGray(hdib);
    if (!grey) {
      MSG_Report(MSG_KIND_ERROR, IDS_CAP_NOMEMORY);
      return;
    }
    image = grey;
    colour = 0;
    ZRK_DIB_Info(grey, &bi);
  }
  BOOL held = FALSE;
  if (s_cap.useIndex && !FindFreeNumber(ext, path, sizeof(path), &held)) {
    if (grey)
      GlobalFree(grey);
    return;
  }
  FMT_SetSaveType(hwndFrame, s_cap.type);
  char file[MAX_PATH];
  lstrcpynA(file, path, sizeof(file));
  if (!FMT_SaveFile(file, image, colour, compressed, bi.biBitCount) && held) {
    /* the empty file that held the name goes; one the save began is its own to remove */
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (GetFileAttributesExA(file, GetFileExInfoStandard, &data) && !data.nFileSizeLow &&
        !data.nFileSizeHigh)
      DeleteFileA(file);
  }
  if (grey)
    GlobalFree(grey);
}

/* The capture runs on the thread that paints the program's windows: one of them that was just
   uncovered or brought to the front (a window of the program hidden or closed a moment before
   the hot key) has not been painted yet, and the screen still shows what was there. */
static BOOL CALLBACK RepaintProc(HWND window, LPARAM)
{
  if (IsWindowVisible(window))
    RedrawWindow(window, NULL, NULL,
                 RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
  return TRUE;
}

/* Paints the program's windows before the screen is read. Some window systems put what was
   painted on the screen only when the painting thread next waits: it waits once, not at all
   long. */
static void RepaintOwnWindows(void)
{
  EnumThreadWindows(GetCurrentThreadId(), RepaintProc, 0);
  MsgWaitForMultipleObjectsEx(0, NULL, 0, QS_ALLINPUT, 0);
}

void CAP_Capture(void)
{
  RepaintOwnWindows();
  HPALETTE palette = ZRK_DIB_GetCurrentPalette();
  CAPSHOT shot = {NULL, NULL};
  HDC screen = GetDC(NULL);
  switch (s_cap.mode & 0xFF) {
  case CAP_SRC_WINDOW: {
    HWND window = GetForegroundWindow();
    if (!window)
      TopBox("Unable to access active window, cannot capture", NULL, MB_OK, NULL);
    else
      CopyWindow(screen, window, palette, &shot);
    break;
  }
  case CAP_SRC_APP: {
    HWND window = GetForegroundWindow(), up;
    while (window && (up = GetParent(window)) != NULL)
      window = up;
    if (!window)
      TopBox("Unable to access active application, cannot capture", NULL, MB_OK, NULL);
    else
      CopyWindow(screen, window, palette, &shot);
    break;
  }
  case CAP_SRC_SCREEN:
    CAP_CopyScreenRect(screen, 0, 0, GetDeviceCaps(screen, HORZRES),
                       GetDeviceCaps(screen, VERTRES), palette, &shot);
    break;
  case CAP_SRC_RECT:
    if (!CreateTransWindow()) {
      TopBox("An error occured trying to capture user rectangle, try a different capture mode",
             NULL, MB_OK, NULL);
      break;
    }
    if (DragRectangle(s_trans))
      CAP_CopyScreenRect(s_still, s_rect.left, s_rect.top, s_rect.right - s_rect.left,
                         s_rect.bottom - s_rect.top, palette, &shot);
    DestroyTransWindow();
    break;
  case CAP_SRC_MOUSE: {
    POINT at;
    GetCursorPos(&at);
    HWND window = WindowFromPoint(at);
    if (!window)
      MSG_Report(MSG_KIND_ERROR, IDS_CAP_NOWINDOW);
    else
      CopyWindow(screen, window, palette, &shot);
    break;
  }
  }
  ReleaseDC(NULL, screen);

  BOOL taken = FALSE;  /* the clipboard or a window owns the image */
  if (shot.hdib && shot.bitmap) {
    switch (s_cap.mode & (CAP_DST_FILE | CAP_DST_CLIP | CAP_DST_WINDOW)) {
    case CAP_DST_FILE:
      CAP_SaveToFile(shot.hdib);
      break;
    case CAP_DST_CLIP:
      /* the clipboard owns what it took; the rest is freed below */
      if (OpenClipboard(hwndFrame)) {
        EmptyClipboard();
        taken = SetClipboardData(CF_DIB, shot.hdib) != NULL;
        if (SetClipboardData(CF_BITMAP, shot.bitmap))
          shot.bitmap = NULL;
        if (palette && SetClipboardData(CF_PALETTE, palette))
          palette = NULL;
        CloseClipboard();
      }
      break;
    case CAP_DST_WINDOW: {
      HWND window = FIL_OpenImage(hwndFrame, NULL, 1);
      if (window) {
        BITMAPINFOHEADER bi;
        memset(&bi, 0, sizeof(bi));
        ZRK_DIB_Info(shot.hdib, &bi);
        IMW_SetHDib(window, shot.hdib);
        IMW_SetField(window, IMW_BITCOUNT, bi.biBitCount);
        taken = TRUE;
      }
      break;
    }
    }
  }
  if (!taken && shot.hdib)
    GlobalFree(shot.hdib);
  if (shot.bitmap)
    DeleteObject(shot.bitmap);
  if (palette)
    DeleteObject(palette);
}

/* ---- the Capture Options dialog ---- */

static void EnableFileControls(HWND dlg)
{
  static const int ids[] = {IDC_CAP_OUTGROUP, IDC_CAP_FILELBL, IDC_CAP_FILE,
                            IDC_CAP_TYPE,     IDC_CAP_COUNT,   IDC_CAP_PREVIEW};
  BOOL file = IsDlgButtonChecked(dlg, IDC_CAP_TOFILE) == BST_CHECKED;
  for (int id : ids)
    EnableWindow(GetDlgItem(dlg, id), file);
  EnableWindow(GetDlgItem(dlg, IDC_CAP_INDEX),
               file && IsDlgButtonChecked(dlg, IDC_CAP_COUNT) == BST_CHECKED);
}

static void UpdatePreview(HWND dlg)
{
  char fileText[CAP_NAME_CHARS + 1], indexText[32], ext[8] = "", preview[MAX_PATH];
  GetDlgItemTextA(dlg, IDC_CAP_FILE, fileText, sizeof(fileText));
  GetDlgItemTextA(dlg, IDC_CAP_INDEX, indexText, sizeof(indexText));
  FMT_GetExtension(s_cap.type, ext);
  CAP_PreviewName(preview, sizeof(preview), fileText, indexText, ext,
                  IsDlgButtonChecked(dlg, IDC_CAP_COUNT) == BST_CHECKED);
  SetDlgItemTextA(dlg, IDC_CAP_PREVIEW, preview);
}

static void FillTypes(HWND dlg)
{
  HWND list = GetDlgItem(dlg, IDC_CAP_TYPE);
  int slot = CAP_DepthSlot(nScreenBits * nScreenPlanes);
  if (slot < 0)
    slot = CAP_DepthSlot(24);  /* captures of an odd depth are taken as 24 bits */
  int last = FMT_GetLastIndex(), chosen = -1;
  for (int i = 0; i <= last; i++) {
    if (!FMT_HasSaver(i) || FMT_IsSaverUnavailable(i) || !FMT_GetSaveCaps(i, slot))
      continue;
    char text[256];
    FMT_GetDescription(i, text);
    LRESULT at = SendMessageA(list, CB_ADDSTRING, 0, (LPARAM)text);
    if (at < 0)
      continue;
    SendMessageA(list, CB_SETITEMDATA, at, i);
    if (i == s_cap.type)
      chosen = (int)at;
  }
  /* a capture type that this display's list does not offer (a plug-in type, or one that
     cannot save the display's depth) stays the capture type: the list shows no choice until
     the user makes one */
  SendMessageA(list, CB_SETCURSEL, chosen, 0);
  s_typeAtOpen = s_cap.type;
}

static void InitOptions(HWND dlg)
{
  DWORD dest = s_cap.mode & (CAP_DST_FILE | CAP_DST_CLIP | CAP_DST_WINDOW);
  CheckDlgButton(dlg, IDC_CAP_TOCLIP, dest == CAP_DST_CLIP);
  CheckDlgButton(dlg, IDC_CAP_TOFILE, dest == CAP_DST_FILE);
  CheckDlgButton(dlg, IDC_CAP_TOWINDOW, dest == CAP_DST_WINDOW);
  CheckDlgButton(dlg, s_cap.contentsOnly ? IDC_CAP_CONTENTS : IDC_CAP_ENTIRE, BST_CHECKED);
  CheckDlgButton(dlg, IDC_CAP_COUNT, s_cap.useIndex ? BST_CHECKED : BST_UNCHECKED);

  char text[CAP_NAME_CHARS * 2 + 2] = "";
  CAP_AppendIndex(text, sizeof(text), s_cap.index, s_cap.digits);
  SetDlgItemTextA(dlg, IDC_CAP_INDEX, text);
  if (s_cap.dir[0])
    snprintf(text, sizeof(text), "%s\\%s", s_cap.dir, s_cap.file);
  else
    lstrcpynA(text, s_cap.file, sizeof(text));
  SendDlgItemMessageA(dlg, IDC_CAP_FILE, EM_LIMITTEXT, CAP_NAME_CHARS, 0);
  SetDlgItemTextA(dlg, IDC_CAP_FILE, text);

  FillTypes(dlg);
  EnableFileControls(dlg);

  HWND keys = GetDlgItem(dlg, IDC_CAP_HOTKEY);
  for (int i = 0; i < 12; i++) {
    char name[16];
    if (LoadStringA(hInst, IDS_CAP_KEY_FIRST + i, name, sizeof(name)) <= 0)
      snprintf(name, sizeof(name), "F%d", i + 1);
    SendMessageA(keys, CB_ADDSTRING, 0, (LPARAM)name);
  }
  SendMessageA(keys, CB_SETCURSEL, s_cap.key - VK_F1, 0);
  CheckDlgButton(dlg, IDC_CAP_ALT, s_cap.keyAlt ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dlg, IDC_CAP_CTRL, s_cap.keyCtrl ? BST_CHECKED : BST_UNCHECKED);
  UpdatePreview(dlg);
}

static void RefuseName(HWND dlg, WORD message)
{
  MSG_Report(MSG_KIND_ERROR, message);
  HWND edit = GetDlgItem(dlg, IDC_CAP_FILE);
  SetFocus(edit);
  SendMessageA(edit, EM_SETSEL, 0, -1);
}

static BOOL Checked(HWND dlg, int id) { return IsDlgButtonChecked(dlg, id) == BST_CHECKED; }

static void OptionsOK(HWND dlg)
{
  if (Checked(dlg, IDC_CAP_TOFILE)) {
    char text[CAP_NAME_CHARS + 1], dir[CAP_NAME_CHARS + 1], file[CAP_NAME_CHARS + 1];
    GetDlgItemTextA(dlg, IDC_CAP_FILE, text, sizeof(text));
    /* the settings store gives back 63 characters: a longer folder or name would be lost at
       the next start */
    if (!CAP_SplitFileText(text, dir, file)) {
      RefuseName(dlg, IDS_FIL_NAMETOOLONG);
      return;
    }
    if (!Checked(dlg, IDC_CAP_COUNT) && (!file[0] || file[0] == '.')) {
      RefuseName(dlg, IDS_CAP_BADNAME);
      return;
    }
    lstrcpynA(s_cap.dir, dir, sizeof(s_cap.dir));
    lstrcpynA(s_cap.file, file, sizeof(s_cap.file));
  }
  HWND types = GetDlgItem(dlg, IDC_CAP_TYPE);
  LRESULT sel = SendMessageA(types, CB_GETCURSEL, 0, 0);
  if (sel >= 0)
    s_cap.type = (int)SendMessageA(types, CB_GETITEMDATA, sel, 0);
  DWORD dest = Checked(dlg, IDC_CAP_TOCLIP) ? CAP_DST_CLIP
               : Checked(dlg, IDC_CAP_TOFILE) ? CAP_DST_FILE
                                              : CAP_DST_WINDOW;
  s_cap.mode = (s_cap.mode & 0xFF) | dest;
  s_cap.useIndex = Checked(dlg, IDC_CAP_COUNT);
  char index[32];
  GetDlgItemTextA(dlg, IDC_CAP_INDEX, index, sizeof(index));
  s_cap.digits = CAP_DigitsOfText(index);
  s_cap.index = CAP_NumberOfText(index);
  CAP_FitCounter(&s_cap.index, &s_cap.digits);
  s_cap.contentsOnly = Checked(dlg, IDC_CAP_CONTENTS);
  /* a stored key outside F1-F12 left the list without a choice: the key stays */
  LRESULT key = SendDlgItemMessageA(dlg, IDC_CAP_HOTKEY, CB_GETCURSEL, 0, 0);
  if (key >= 0 && key < 12)
    s_cap.key = VK_F1 + (int)key;
  s_cap.keyAlt = Checked(dlg, IDC_CAP_ALT);
  s_cap.keyCtrl = Checked(dlg, IDC_CAP_CTRL);
  SET_MarkChanged(SET_capture_key, 1);
  SET_MarkChanged(SET_capture_key_alt, 1);
  SET_MarkChanged(SET_capture_key_ctrl, 1);
  SET_SetValue(SET_capture_key, s_cap.key);
  SET_SetValue(SET_capture_key_alt, s_cap.keyAlt);
  SET_SetValue(SET_capture_key_ctrl, s_cap.keyCtrl);
  HKEY section = OpenSection();
  if (section) {
    char n1[] = "cap_file", n2[] = "cap_dir";
    ZRK_REG_SetValueString(section, n1, s_cap.file, (DWORD)strlen(s_cap.file));
    ZRK_REG_SetValueString(section, n2, s_cap.dir, (DWORD)strlen(s_cap.dir));
    ZRK_REG_CloseSettings(section);
  }
  ApplyHotKey();
  SET_Save();
  EndDialog(dlg, 1);
}

static BOOL OptionsCommand(HWND dlg, int id, int code)
{
  switch (id) {
  case IDC_CAP_FILE:
  case IDC_CAP_INDEX:
    if (code == EN_CHANGE)
      UpdatePreview(dlg);
    break;
  case IDC_CAP_TYPE:
    if (code == CBN_SELCHANGE) {
      LRESULT sel = SendDlgItemMessageA(dlg, IDC_CAP_TYPE, CB_GETCURSEL, 0, 0);
      if (sel >= 0)
        s_cap.type = (int)SendDlgItemMessageA(dlg, IDC_CAP_TYPE, CB_GETITEMDATA, sel, 0);
      UpdatePreview(dlg);
    }
    break;
  case IDC_CAP_CONTENTS:
  case IDC_CAP_ENTIRE:
    CheckRadioButton(dlg, IDC_CAP_CONTENTS, IDC_CAP_ENTIRE, id);
    break;
  case IDC_CAP_COUNT:
    CheckDlgButton(dlg, id, Checked(dlg, id) ? BST_UNCHECKED : BST_CHECKED);
    EnableFileControls(dlg);
    UpdatePreview(dlg);
    break;
  case IDC_CAP_TOCLIP:
  case IDC_CAP_TOFILE:
  case IDC_CAP_TOWINDOW:
    CheckDlgButton(dlg, IDC_CAP_TOCLIP, id == IDC_CAP_TOCLIP);
    CheckDlgButton(dlg, IDC_CAP_TOFILE, id == IDC_CAP_TOFILE);
    CheckDlgButton(dlg, IDC_CAP_TOWINDOW, id == IDC_CAP_TOWINDOW);
    EnableFileControls(dlg);
    break;
  case IDC_CAP_ALT:
  case IDC_CAP_CTRL:
    CheckDlgButton(dlg, id, Checked(dlg, id) ? BST_UNCHECKED : BST_CHECKED);
    break;
  case IDOK:
    OptionsOK(dlg);
    break;
  case IDCANCEL:
    s_cap.type = s_typeAtOpen;
    EndDialog(dlg, 0);
    break;
  }
  return FALSE;
}

INT_PTR CALLBACK CAP_OptionsProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM)
{
  switch (msg) {
  case WM_INITDIALOG:
    InitOptions(dlg);
    return TRUE;
  case WM_COMMAND:
    return OptionsCommand(dlg, LOWORD(wParam), HIWORD(wParam));
  }
  return FALSE;
}

void CAP_SetOptions(HWND frame)
{
  if (!s_cap.file[0] &&
      LoadStringA(hInst, IDS_CAP_UNTITLED, s_cap.file, sizeof(s_cap.file)) <= 0)
    s_cap.file[0] = 0;
  if (DialogBoxParamA(hInst, MAKEINTRESOURCEA(IDD_CAP_OPTIONS), frame, CAP_OptionsProc, 0) != 1)
    return;
  ZRKC_UTI_StartWait();
  SET_Save();
  HKEY section = OpenSection();
  if (section) {
    if (SaveAllOn(section)) {
      WriteCounters(section);
      SET_SetValue(SET_capture_mode, (int)s_cap.mode);
      SET_MarkChanged(SET_capture_mode, 1);
    }
    ZRK_REG_CloseSettings(section);
  }
  ZRKC_UTI_EndWait();
}
