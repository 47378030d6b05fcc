/* The About box and the start-up logo: one captionless popup of class "AboutClass" that
   paints the product's picture and texts, holds the mouse capture and closes at the first
   click or typed character. */
#include "qvglobals.h"
#include "about.h"
#include <stdio.h>
#include <string.h>

// ABT_Show sets it. Both ways of closing, ABT_Close and the window's own click or key, set it back
// to NULL, so a later ABT_Close does not destroy a dead handle.
static HWND s_about;

static const char s_title[] = "Q U O R V A L E";
static const char s_version[] = "Version 3.82";
static const char s_publisher[] = "Morvane Imaging";
static const char s_address[] = "27 Weir Street\nAldmoor Industrial Park\nCastlebridge CB4 9RQ";
static const char s_notice[] = "Copyright (c) Morvane Imaging. All rights reserved.";
static const char s_credit1[] = "Design and programming: the Quorvale team";
static const char s_credit2[] = "Pictures and icons drawn with our own tools";

HWND ABT_GetWindow(void) { return s_about; }

static bool LowColour(void)
{
  // Planes times bits per plane gives the depth: 4 planes of 1 bit make 4, which is low, while 1
  // plane of 8 bits is not.
  return (int)nScreenPlanes * (int)nScreenBits < 8;
}

void ABT_Show(void)
{
  int w = nScreenWidth, h = nScreenHeight;
  int x, y, cx, cy;
  if (LowColour()) {
    x = w / 4;
    y = h / 3;
    cx = w / 2;
    cy = h / 3 + 40;
  } else {
    // The box has the picture's 320 by 200 size and sits 50 pixels above centre: a 640 by 480
    // screen gives x 160 and y 90.
    x = w / 2 - 160;
    y = h / 2 - 150;
    cx = 320;
    cy = 200;
  }
  s_about = CreateWindowA("AboutClass", "", WS_POPUP | WS_VISIBLE | WS_DLGFRAME, x, y, cx, cy,
                          hwndFrame, NULL, hInst, NULL);
  // Sends the first WM_PAINT at once, so the box is drawn without waiting for the message loop.
  if (s_about)
    UpdateWindow(s_about);
}

void ABT_Close(void)
{
  if (!s_about)
    return;
  ReleaseCapture();
  DestroyWindow(s_about);
  s_about = NULL;
}

// Changes only height and weight in the caller's LOGFONTA, so InitLogFont must have filled the
// rest. The caller deletes the font after selecting it out of the DC.
static HFONT MakeFont(LOGFONTA *lf, int height, int weight)
{
  lf->lfHeight = height;
  lf->lfWeight = weight;
  return CreateFontIndirectA(lf);
}

static void InitLogFont(LOGFONTA *lf, BYTE quality)
{
  memset(lf, 0, sizeof(*lf));
  lf->lfCharSet = bFontCharSet;
  lf->lfQuality = quality;
  lstrcpynA(lf->lfFaceName, "MS Sans Serif", sizeof(lf->lfFaceName));
}

/* The spaced title with a dotted rule above and below it */
static void DrawTitle(HDC dc, const RECT *client, LOGFONTA *lf)
{
  HFONT font = MakeFont(lf, -18, 700);
  HGDIOBJ oldFont = SelectObject(dc, font);
  RECT r = *client;
  r.top = 5;
  DrawTextA(dc, s_title, -1, &r, DT_CENTER | DT_SINGLELINE);
  SIZE sz;
  GetTextExtentPoint32A(dc, s_title, lstrlenA(s_title), &sz);
  HPEN pen = CreatePen(PS_DOT, 2, RGB(0, 0, 0));
  HGDIOBJ oldPen = SelectObject(dc, pen);
  int cw = client->right - client->left;
  // The rules span just the text: a client width of 300 and a text width of 200 run from 50 to
  // 250.
  int x0 = cw / 2 - sz.cx / 2, x1 = cw / 2 + sz.cx / 2;
  MoveToEx(dc, x0, 4, NULL);
  LineTo(dc, x1, 4);
  MoveToEx(dc, x0, sz.cy + 8, NULL);
  LineTo(dc, x1, sz.cy + 8);
  // The old objects go back first, because a pen or font should not be deleted while a DC still
  // holds it.
  SelectObject(dc, oldPen);
  DeleteObject(pen);
  SelectObject(dc, oldFont);
  DeleteObject(font);
}

/* The notice at the bottom, then the credits (Shift held) or the version in the lower third */
static void DrawNoticeAndBand(HDC dc, const RECT *client, LOGFONTA *lf)
{
  HFONT font = MakeFont(lf, -12, 100);
  HGDIOBJ oldFont = SelectObject(dc, font);
  RECT r = *client;
  // Drawn in the colour the caller left set; the band below then changes it.
  DrawTextA(dc, s_notice, -1, &r, DT_CENTER | DT_BOTTOM | DT_SINGLELINE);
  RECT band = *client;
  band.top = (client->bottom / 3) * 2;
  // The high bit means the key is down now. It is read at each paint, so pressing Shift later
  // shows nothing until a repaint.
  if (GetAsyncKeyState(VK_SHIFT) & 0x8000) {
    SetTextColor(dc, RGB(255, 0, 0));
    DrawTextA(dc, s_credit1, -1, &band, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    OffsetRect(&band, 0, 12);
    char line[128];
    lstrcpynA(line, s_credit2, sizeof(line));
    // Converts in place, which the ANSI call allows, hence the writable copy of the constant text.
    OemToCharA(line, line);
    DrawTextA(dc, line, -1, &band, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    OffsetRect(&band, 0, -12);
  } else {
    SetTextColor(dc, RGB(0, 0, 255));
    DrawTextA(dc, s_version, -1, &band, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
  SelectObject(dc, oldFont);
  DeleteObject(font);
}

static void PaintText(HDC dc, const RECT *client)
{
  FillRect(dc, client, (HBRUSH)GetStockObject(WHITE_BRUSH));
  SetTextColor(dc, RGB(0, 0, 0));
  SetBkColor(dc, RGB(255, 255, 255));
  SetBkMode(dc, OPAQUE);
  LOGFONTA lf;
  InitLogFont(&lf, DEFAULT_QUALITY);
  DrawTitle(dc, client, &lf);

  HFONT font = MakeFont(&lf, -16, 500);
  HGDIOBJ oldFont = SelectObject(dc, font);
  SetTextColor(dc, RGB(0, 0, 0));
  char block[256];
  snprintf(block, sizeof(block), "%s\n%s", s_publisher, s_address);
  SIZE sz;
  // This call does not break lines at newlines, so sz.cy is the height of one line.
  GetTextExtentPoint32A(dc, block, lstrlenA(block), &sz);
  RECT r = *client;
  // The block has four lines, so starting two above the middle centres it: bottom 200 and line
  // height 16 give 68 to 132.
  r.top = client->bottom / 2 - 2 * sz.cy;
  DrawTextA(dc, block, -1, &r, DT_CENTER);
  SelectObject(dc, oldFont);
  DeleteObject(font);

  SetTextColor(dc, RGB(0, 0, 0));
  DrawNoticeAndBand(dc, client, &lf);
}

/* The picture: the packed RLE4 DIB "QUORVALE" of type "HDIB", decoded and drawn at the
   origin; true when it was there. */
static bool DrawPicture(HDC dc)
{
  HRSRC info = FindResourceA(hInst, "QUORVALE", "HDIB");
  if (!info)
    return false;
  HGLOBAL res = LoadResource(hInst, info);
  LPBITMAPINFOHEADER header = res ? (LPBITMAPINFOHEADER)LockResource(res) : NULL;
  if (!header)
    return false;
  HPALETTE pal = ZRK_DIB_CreateBIPalette(header);
  HPALETTE oldPal = NULL;
  if (pal) {
    // The palette must be selected and realized before the bits are drawn, for their colours to
    // map on a palette display.
    oldPal = SelectPalette(dc, pal, FALSE);
    RealizePalette(dc);
  }
  HDIB dib = ZRK_DIB_Compress(res, TRUE, BI_RGB);
  FreeResource(res);
  if (dib) {
    LPBITMAPINFOHEADER bi = (LPBITMAPINFOHEADER)GlobalLock(dib);
    if (bi) {
      BYTE *bits = (BYTE *)bi + bi->biSize + ZRK_DIB_PaletteSize(bi);
      // The size is fixed here, so a replacement picture must also be 320 by 200.
      SetDIBitsToDevice(dc, 0, 0, 320, 200, 0, 0, 0, 200, bits, (LPBITMAPINFO)bi,
                        DIB_RGB_COLORS);
      GlobalUnlock(dib);
    }
    GlobalFree(dib);
  }
  if (pal) {
    SelectPalette(dc, oldPal, FALSE);
    DeleteObject(pal);
  }
  return true;
}

static void PaintPicture(HDC dc, const RECT *client)
{
  SetTextColor(dc, RGB(0, 0, 0));
  SetBkColor(dc, RGB(255, 255, 255));
  LOGFONTA lf;
  InitLogFont(&lf, DRAFT_QUALITY);
  if (!DrawPicture(dc))
    DrawTitle(dc, client, &lf);

  // From here the letters go over the picture without background boxes; a fallback title was still
  // drawn opaque.
  SetBkMode(dc, TRANSPARENT);
  HFONT font = MakeFont(&lf, -16, 500);
  HGDIOBJ oldFont = SelectObject(dc, font);
  RECT r = *client;
  DrawTextA(dc, s_publisher, -1, &r, DT_CENTER | DT_TOP | DT_SINGLELINE);
  SIZE sz;
  GetTextExtentPoint32A(dc, s_publisher, lstrlenA(s_publisher), &sz);
  SelectObject(dc, oldFont);
  DeleteObject(font);

  font = MakeFont(&lf, -12, 100);
  oldFont = SelectObject(dc, font);
  r = *client;
  // Uses the publisher line's height, measured in the larger font: bottom 200 and height 16 give
  // 111.
  r.top = client->bottom / 2 + sz.cy - 5;
  DrawTextA(dc, s_address, -1, &r, DT_CENTER);
  SelectObject(dc, oldFont);
  DeleteObject(font);

  DrawNoticeAndBand(dc, client, &lf);
}

void ABT_Paint(HDC dc, const RECT *client)
{
  if (LowColour())
    PaintText(dc, client);
  else
    PaintPicture(dc, client);
}

LRESULT CALLBACK AboutWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
  switch (msg) {
  case WM_CREATE:
    // With the capture held, clicks beside the box can reach it too and close it.
    SetCapture(hwnd);
    return 0;
  case WM_PAINT: {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT client;
    GetClientRect(hwnd, &client);
    ABT_Paint(dc, &client);
    EndPaint(hwnd, &ps);
    return 0;
  }
  case WM_LBUTTONDOWN:
  case WM_LBUTTONDBLCLK:
  case WM_RBUTTONDOWN:
  case WM_RBUTTONDBLCLK:
  case WM_CHAR:
    ReleaseCapture();
    DestroyWindow(hwnd);
    // Clears the handle only if it names this window, so another box's handle is kept.
    if (s_about == hwnd)
      s_about = NULL;
    return 0;
  default:
    return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
}
