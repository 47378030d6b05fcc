/* The services of imghost.h for the shell's tests (see fakehost.h). */
#include "fakehost.h"
#include "imghost.h"
#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include "qvt_startup.h"

namespace fh {

// Keeps one global record of image windows and answers the QV_ services from it. A test hands an
// image to NewImageWindow, the services find its record through Of, and Record logs calls as text
// that the tests compare word for word. The record owns its image, its undo image and its palette
// until CloseWindow or Reset releases them. Tests steer failures by setting the fields for menus
// and command ids, and Reset puts those back to their defaults.
Host host;

/* what the tests left in the host is dropped at the end */
static qvt::StartUp s_fakeHost("the fake host", nullptr, [] { host.Reset(); });

void Host::Reset()
{
  for (auto &w : windows) {
    if (w.second.dib) GlobalFree(w.second.dib);
    if (w.second.undo) GlobalFree(w.second.undo);
    if (w.second.palette) DeleteObject(w.second.palette);
    // The code under test may already have destroyed the window, so the handle is checked first.
    if (IsWindow(w.first)) DestroyWindow(w.first);
  }
  windows.clear();
  calls.clear();
  menuFails = false;
  idsLeft = -1;
  nextId = 0x7000;
}

static void RegisterOnce(const char *name)
{
  WNDCLASSA wc;
  // A class name can be registered only once per module, so a second window of the same class
  // reuses the first registration.
  if (GetClassInfoA(GetModuleHandleA(NULL), name, &wc))
    return;
  memset(&wc, 0, sizeof(wc));
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = GetModuleHandleA(NULL);
  wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
  wc.lpszClassName = name;
  RegisterClassA(&wc);
}

// Builds the palette from the colour table behind the header. A biClrUsed of 0 means a full table
// below 16 bits, so 4 bits give 16 entries. Deeper images have no table here and get one black
// entry, since a palette needs at least one.
static HPALETTE PaletteOf(HGLOBAL dib)
{
  struct { WORD version, count; PALETTEENTRY e[256]; } lp = {0x300, 0, {}};
  const BITMAPINFOHEADER *bi = (const BITMAPINFOHEADER *)GlobalLock(dib);
  DWORD n = bi->biClrUsed ? bi->biClrUsed : bi->biBitCount < 16 ? 1u << bi->biBitCount : 0;
  const RGBQUAD *q = (const RGBQUAD *)(bi + 1);
  for (DWORD i = 0; i < n && i < 256; i++) {
    lp.e[i].peRed = q[i].rgbRed;
    lp.e[i].peGreen = q[i].rgbGreen;
    lp.e[i].peBlue = q[i].rgbBlue;
  }
  lp.count = (WORD)(n ? (n < 256 ? n : 256) : 1);
  GlobalUnlock(dib);
  return CreatePalette((LOGPALETTE *)&lp);
}

HWND NewImageWindow(HGLOBAL dib, DWORD flags)
{
  RegisterOnce("GenericWClass");
  HWND w = CreateWindowA("GenericWClass", "image", WS_OVERLAPPEDWINDOW, 0, 0, 200, 150, NULL,
                         NULL, GetModuleHandleA(NULL), NULL);
  Window &rec = host.windows[w];
  rec.dib = dib;
  rec.palette = dib ? PaletteOf(dib) : NULL;
  rec.flags = flags;
  return w;
}

HWND NewOtherWindow(void)
{
  RegisterOnce("OtherWClass");
  return CreateWindowA("OtherWClass", "other", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, NULL, NULL,
                       GetModuleHandleA(NULL), NULL);
}

void CloseWindow(HWND w)
{
  auto it = host.windows.find(w);
  if (it != host.windows.end()) {
    if (it->second.dib) GlobalFree(it->second.dib);
    if (it->second.undo) GlobalFree(it->second.undo);
    if (it->second.palette) DeleteObject(it->second.palette);
    host.windows.erase(it);
  }
  DestroyWindow(w);
}

// The pointer leads into the map and holds until that window's entry is erased.
static Window *Of(HWND w)
{
  auto it = host.windows.find(w);
  return it == host.windows.end() ? NULL : &it->second;
}

static void Record(const char *fmt, ...)
{
  char t[400];
  va_list a;
  va_start(a, fmt);
  vsnprintf(t, sizeof(t), fmt, a);
  va_end(a);
  host.calls.push_back(t);
}

}  // namespace fh

using namespace fh;

extern "C" HGLOBAL QV_GetHDib(HWND window)
{
  Window *w = Of(window);
  return w ? w->dib : NULL;
}

extern "C" HGLOBAL QV_CopyHDib(HWND window)
{
  Window *w = Of(window);
  if (!w || !w->dib)
    return NULL;
  // The whole block is copied by its allocated size, so header, table and pixels need no separate
  // reckoning.
  SIZE_T n = GlobalSize(w->dib);
  HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE, n);
  memcpy(GlobalLock(copy), GlobalLock(w->dib), n);
  GlobalUnlock(copy);
  GlobalUnlock(w->dib);
  return copy;
}

// Takes over the new image and keeps the replaced one as undo, freeing the undo before it. The
// call is recorded even when the window is unknown or the image is NULL, and then nothing changes
// hands. The palette stays that of the first image.
extern "C" void QV_SetHDib(HWND window, HGLOBAL dib)
{
  Window *w = Of(window);
  Record("sethdib");
  if (!w || !dib)
    return;
  if (w->undo)
    GlobalFree(w->undo);
  w->undo = w->dib;
  w->dib = dib;
}

extern "C" HPALETTE QV_GetHPalette(HWND window)
{
  Window *w = Of(window);
  return w ? w->palette : NULL;
}

extern "C" DWORD QV_GetFlag(HWND window, DWORD mask)
{
  Window *w = Of(window);
  return w && (w->flags & mask) ? 1 : 0;
}

extern "C" DWORD_PTR QV_GetInfo(HWND, DWORD) { return 0; }

extern "C" void QV_SetInfo(HWND window, DWORD field, DWORD_PTR value)
{
  Record("setinfo %u %u", (unsigned)field, (unsigned)value);
  Window *w = Of(window);
  if (w && field == 24)
    w->depth = (DWORD)value;
}

extern "C" HWND QV_GetOwnerWindow(HWND) { return NULL; }

extern "C" HMENU QV_ReserveMenu(int count)
{
  Record("reservemenu %d", count);
  return host.menuFails ? NULL : CreatePopupMenu();
}

extern "C" WORD QV_ReserveMenuId(void)
{
  // With idsLeft at 2 the calls give 0x7000, 0x7001 and then 0. A negative count is not lowered,
  // so ids do not run out.
  if (host.idsLeft == 0)
    return 0;
  if (host.idsLeft > 0)
    host.idsLeft--;
  return host.nextId++;
}

extern "C" void QV_SetStatusText(LPCSTR text) { Record("status %s", text ? text : "(null)"); }

extern "C" void QV_DrawHDib(HDC dc, HGLOBAL dib, HPALETTE)
{
  const BITMAPINFOHEADER *bi = (const BITMAPINFOHEADER *)GlobalLock(dib);
  if (!bi)
    return;
  DWORD n = bi->biClrUsed ? bi->biClrUsed : bi->biBitCount < 16 ? 1u << bi->biBitCount : 0;
  // The pixels begin behind the colour table, at n entries of 4 bytes past the header.
  SetDIBitsToDevice(dc, 0, 0, bi->biWidth, bi->biHeight, 0, 0, 0, bi->biHeight,
                    (const BYTE *)(bi + 1) + n * 4, (const BITMAPINFO *)bi, DIB_RGB_COLORS);
  GlobalUnlock(dib);
}

extern "C" void QV_OpenThermo(HWND, LPCSTR text) { Record("thermo open %s", text); }
extern "C" void QV_SetThermoRange(WORD a, WORD b) { Record("thermo range %u %u", a, b); }
extern "C" void QV_SetThermoPos(WORD p) { Record("thermo pos %u", p); }
extern "C" void QV_CloseThermo(void) { Record("thermo close"); }

extern "C" void QV_GetProductInfo(DWORD, LPSTR product, LPSTR version)
{
  if (product)
    lstrcpynA(product, FH_PRODUCT, 64);
  if (version)
    lstrcpynA(version, FH_VERSION, 64);
}
