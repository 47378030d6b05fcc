/* Test helpers of the image operations. */
#include "img_test.h"
#include "imgutil.h"
#include "qvt_support.h"
#include <stdio.h>
#include <string.h>
#include "qvt_startup.h"

/* The operations' strings are linked into the test program, which stands for the plug-in; no
   message box may wait for a click: whatever no test records is dropped. */
static qvt::StartUp s_module("the plug-in's module", [] {
  // Messages::Text loads its strings through this handle, so it has to be set before a test asks
  // for one.
  hInstImage = GetModuleHandleA(NULL);
  IMG_SetMessageProc([](LPCSTR, LPCSTR, UINT) { return IDOK; });
  return true;
});

namespace imgt {

// Pixels are packed as in a DIB: at 1 and 4 bits the left pixel is in the high bits, and wider
// ones have the low byte first. At 16 bits the top bit is masked off, as only 15 carry colour. Any
// other depth gives 0.
uint32_t GetPx(const BYTE *row, int x, int bits)
{
  switch (bits) {
  case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1;
  case 4: return (x & 1) ? (row[x >> 1] & 15) : (row[x >> 1] >> 4);
  case 8: return row[x];
  case 16: return (uint32_t)(row[2 * x] | (row[2 * x + 1] << 8)) & 0x7FFF;
  case 24: return (uint32_t)(row[3 * x] | (row[3 * x + 1] << 8) | (row[3 * x + 2] << 16));
  case 32: { uint32_t v; memcpy(&v, row + 4 * x, 4); return v; }
  }
  return 0;
}

void SetPx(BYTE *row, int x, int bits, uint32_t v)
{
  switch (bits) {
  case 1:
    // Clears the pixel's bit before setting it, so the neighbours in the byte stay as they are: x
    // = 10 works on byte 1 with mask 0x20.
    row[x >> 3] = (BYTE)((row[x >> 3] & ~(0x80 >> (x & 7))) | ((v & 1) << (7 - (x & 7))));
    break;
  case 4:
    if (x & 1)
      row[x >> 1] = (BYTE)((row[x >> 1] & 0xF0) | (v & 15));
    else
      row[x >> 1] = (BYTE)((row[x >> 1] & 0x0F) | ((v & 15) << 4));
    break;
  case 8: row[x] = (BYTE)v; break;
  case 16: row[2 * x] = (BYTE)v; row[2 * x + 1] = (BYTE)((v >> 8) & 0x7F); break;
  case 24: row[3 * x] = (BYTE)v; row[3 * x + 1] = (BYTE)(v >> 8); row[3 * x + 2] = (BYTE)(v >> 16); break;
  case 32: memcpy(row + 4 * x, &v, 4); break;
  }
}

uint32_t Busy(int x, int y, int bits, int seed)
{
  uint32_t v = (uint32_t)(x * 7 + y * 13 + seed * 29 + ((x * y + seed) % 5) * 101);
  v = v * 2654435761u;
  // Folds the high bits down, because the narrow depths keep only the lowest ones.
  v ^= v >> 13;
  switch (bits) {
  case 1: return v & 1;
  case 4: return v & 15;
  case 8: return v & 255;
  case 16: return v & 0x7FFF;
  case 24: return v & 0xFFFFFF;
  default: return v;
  }
}

Raw BusyRaw(int w, int h, int bits, int seed, BYTE pad)
{
  Raw r(w, h, bits, pad);
  for (int y = 0; y < h; y++) {
    /* the pixel bytes start clear, the rest of the row keeps `pad` */
    memset(r.row(y), 0, Used(w, bits));
    for (int x = 0; x < w; x++)
      r.set(x, y, Busy(x, y, bits, seed));
  }
  return r;
}

// Tells whether the unused bits after the last pixel are 0. Ten pixels at 1 bit use 2 bits of byte
// 1, so the mask is 0xFF >> 2 = 0x3F. When the pixels end on a byte there are none, and the next
// byte must not be read as it may lie past the row.
bool TailClear(const BYTE *row, int width, int bits)
{
  long long usedBits = (long long)width * bits;
  if (usedBits % 8 == 0)
    return true;
  BYTE last = row[usedBits / 8];
  BYTE mask = (BYTE)(0xFF >> (usedBits % 8));
  return (last & mask) == 0;
}

// Lays out header, colour table and pixels in one movable block, which the caller has to free.
HGLOBAL ToDib(const Raw &r, const std::vector<RGBQUAD> &table)
{
  size_t size = sizeof(BITMAPINFOHEADER) + table.size() * 4 + r.data.size();
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, size);
  BITMAPINFOHEADER *bi = (BITMAPINFOHEADER *)GlobalLock(h);
  memset(bi, 0, sizeof(*bi));
  bi->biSize = sizeof(BITMAPINFOHEADER);
  bi->biWidth = r.width;
  bi->biHeight = r.height;
  bi->biPlanes = 1;
  bi->biBitCount = (WORD)r.bits;
  bi->biCompression = BI_RGB;
  bi->biSizeImage = (DWORD)r.data.size();
  // The two resolutions differ, so an operation that swaps them can be noticed.
  bi->biXPelsPerMeter = 3780;
  bi->biYPelsPerMeter = 2835;
  bi->biClrUsed = (DWORD)table.size();
  if (!table.empty())
    memcpy(bi + 1, table.data(), table.size() * 4);
  if (!r.data.empty())
    memcpy((BYTE *)(bi + 1) + table.size() * 4, r.data.data(), r.data.size());
  GlobalUnlock(h);
  return h;
}

Raw FromDib(HGLOBAL h, BITMAPINFOHEADER *header, std::vector<RGBQUAD> *table)
{
  Raw r;
  if (!h)
    return r;
  const BITMAPINFOHEADER *bi = (const BITMAPINFOHEADER *)GlobalLock(h);
  // A count of 0 means a full table below 16 bits, 256 entries at 8 bits. An image made by ToDib
  // at such a depth therefore needs its table, or the pixels would be looked for too far on.
  size_t n = bi->biClrUsed ? bi->biClrUsed : (bi->biBitCount < 16 ? (1u << bi->biBitCount) : 0);
  if (header)
    *header = *bi;
  // The table starts after biSize bytes, which also holds for headers longer than
  // BITMAPINFOHEADER.
  const RGBQUAD *q = (const RGBQUAD *)((const BYTE *)bi + bi->biSize);
  if (table)
    table->assign(q, q + n);
  r = Raw(bi->biWidth, bi->biHeight, bi->biBitCount);
  memcpy(r.data.data(), (const BYTE *)q + n * 4, r.data.size());
  GlobalUnlock(h);
  return r;
}

std::vector<RGBQUAD> Grey(int n)
{
  return qvt::GreyPalette(n);
}

// The factors are odd, so up to 256 entries no component repeats a value and no two colours are
// equal. Entry 1 is red 232, green 62, blue 48.
std::vector<RGBQUAD> Colours(int n)
{
  std::vector<RGBQUAD> t(n);
  for (int i = 0; i < n; i++) {
    t[i].rgbBlue = (BYTE)(i * 37 + 11);
    t[i].rgbGreen = (BYTE)(i * 59 + 3);
    t[i].rgbRed = (BYTE)(255 - i * 23);
    t[i].rgbReserved = (BYTE)(i * 5 + 1);
  }
  return t;
}

/* ---- seams ---- */

static Messages *g_messages;

static int RecordMessage(LPCSTR text, LPCSTR caption, UINT)
{
  if (g_messages) {
    g_messages->texts.push_back(text);
    g_messages->captions.push_back(caption ? caption : "(default)");
  }
  return IDOK;
}

// Only one Messages should live at a time: the destructor clears g_messages, so an outer one would
// record nothing after an inner one ends.
Messages::Messages()
{
  g_messages = this;
  prev_ = IMG_SetMessageProc(RecordMessage);
}

Messages::~Messages()
{
  IMG_SetMessageProc(prev_);
  g_messages = NULL;
}

std::string Messages::Text(UINT id)
{
  char buf[256];
  if (!LoadStringA(hInstImage, id, buf, sizeof(buf)))
    return "<missing string>";
  return buf;
}

// The callbacks get no pointer to their recorder, so they find it here and do nothing while it is
// NULL.
static Thermo *g_thermo;

static void ThOpen(HWND, LPCSTR caption) { if (g_thermo) g_thermo->calls.push_back(std::string("open ") + caption); }
static void ThRange(WORD a, WORD b)
{
  if (g_thermo)
    g_thermo->calls.push_back("range " + std::to_string(a) + " " + std::to_string(b));
}
static void ThPos(WORD p) { if (g_thermo) g_thermo->calls.push_back("pos " + std::to_string(p)); }
static void ThClose() { if (g_thermo) g_thermo->calls.push_back("close"); }

Thermo::Thermo()
{
  g_thermo = this;
  // Static, so that the table still exists after the constructor returns, while the procedures are
  // in use.
  static const IMGTHERMOPROCS procs = {ThOpen, ThRange, ThPos, ThClose};
  IMG_SetThermoProcs(&procs);
}

Thermo::~Thermo()
{
  IMG_SetThermoProcs(NULL);
  g_thermo = NULL;
}

int Thermo::opens() const
{
  int n = 0;
  for (const auto &c : calls)
    n += c.compare(0, 5, "open ") == 0;
  return n;
}

// Reads the numbers back from the text ThPos wrote: "pos 50" gives 50. The two must keep the same
// prefix.
std::vector<int> Thermo::positions() const
{
  std::vector<int> p;
  for (const auto &c : calls)
    if (c.compare(0, 4, "pos ") == 0)
      p.push_back(atoi(c.c_str() + 4));
  return p;
}

}  // namespace imgt
