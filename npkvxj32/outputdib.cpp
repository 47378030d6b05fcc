/* COutputDib: the DIB, its 24-bit copy and the palette. */
#include <string.h>
#include "outputdib.h"
#include "packdib.h"
#include "dibgeom.h"
#include "savepipe.h"

// Holds a decoded picture as a moveable block that stays locked, because the codec's queue keeps
// raw pointers into its rows. Make allocates the block and aims the queue, ConvertRows16To24 then
// copies finished rows into a second block locked only during the copy, and Rotate swaps the main
// block for a turned one. A replacement is obtained and locked before the old block is released,
// so a failure leaves the object usable.
static int g_failDib;

void COutputDib::FailForTest(int nth)
{
  g_failDib = nth;
}

COutputDib::COutputDib() : m_dib(NULL), m_dib24(NULL), m_palette(NULL) {}

COutputDib::~COutputDib()
{
  if (m_dib) {
    GlobalUnlock(m_dib);
    GlobalFree(m_dib);
  }
  if (m_dib24)
    GlobalFree(m_dib24);
  if (m_palette)
    DeleteObject(m_palette);
}

BOOL COutputDib::Make(const BITMAPINFOHEADER &h, const RGBQUAD *colours, KVXN13_QUEUE &queue)
{
  // Counts down one per call: after FailForTest(2) the first call leaves 1, the second reaches 0
  // and is refused, and later calls pass.
  BOOL refused = g_failDib > 0 && --g_failDib == 0;
  HGLOBAL d = refused ? NULL : AllocPackedDIB(&h);
  void *p = d ? GlobalLock(d) : NULL;
  if (!p) {
    if (d)
      GlobalFree(d);
    return FALSE;
  }
  InitPackedDIB(p, &h, NULL, colours);
  if (m_dib) {
    GlobalUnlock(m_dib);
    GlobalFree(m_dib);
  }
  m_dib = d;
  BYTE *bits = DIBBits(p);
  DWORD flags = queue.flags;
  memset(&queue, 0, sizeof(queue));
  // The flags alone survive the clearing, since they choose the end from which filling starts.
  queue.flags = flags;
  queue.start = bits;
  // The end comes from the header's biSizeImage, so the caller must have set it; 0 would give an
  // empty range.
  queue.end = bits + h.biSizeImage;
  queue.front = queue.rear = (flags & KVXN13_QF_REVERSE) ? queue.end : queue.start;
  return TRUE;
}

HGLOBAL COutputDib::Make24(const BITMAPINFOHEADER &source)
{
  BITMAPINFOHEADER h = source;
  h.biBitCount = 24;
  h.biClrUsed = 0;
  h.biClrImportant = 0;
  // Recomputed because the size copied from the source belongs to its own depth.
  h.biSizeImage = DIBImageSize(&h);
  HGLOBAL d = AllocPackedDIB(&h);
  void *p = d ? GlobalLock(d) : NULL;
  if (p) {
    InitPackedDIB(p, &h, NULL, NULL);
    GlobalUnlock(d);
  }
  return d;
}

void COutputDib::ConvertRows16To24(LONG first, LONG last, BOOL reverse)
{
  if (last <= first || !m_dib)
    return;
  BITMAPINFOHEADER *src = (BITMAPINFOHEADER *)GlobalLock(m_dib);
  if (!src)
    return;
  LONG width = src->biWidth, height = src->biHeight;
  if (!m_dib24)
    m_dib24 = Make24(*src);
  DWORD srcRow = (DWORD)ZRK_DibRowBytes(width, 16), dstRow = (DWORD)ZRK_DibRowBytes(width, 24);
  BYTE *dst = m_dib24 ? (BYTE *)GlobalLock(m_dib24) : NULL;
  if (!dst) {
    GlobalUnlock(m_dib);
    return;
  }
  if (last > height)
    last = height;
  if (first < 0)
    first = 0;
  // Rows lie bottom-up, so a top-first pass counts from the far end: at height 100, rows 0 to 10
  // start at stored row 90. The clamping above keeps this from going negative.
  LONG startRow = reverse ? height - last : first;
  const BYTE *s = DIBBits(src) + (size_t)startRow * srcRow;
  BYTE *d = DIBBits(dst) + (size_t)startRow * dstRow;
  for (LONG y = first; y < last; y++, s += srcRow, d += dstRow)
    ZRK_DibRow16To24(s, (int)width, d);
  GlobalUnlock(m_dib24);
  GlobalUnlock(m_dib);
}

void COutputDib::Drop24()
{
  if (m_dib24) {
    GlobalFree(m_dib24);
    m_dib24 = NULL;
  }
}

void COutputDib::NewPalette(const RGBQUAD *colours, DWORD count)
{
  if (m_palette)
    DeleteObject(m_palette);
  DWORD n = count > 256 ? 256 : count;
  m_palette = PaletteFromRGBQuads(colours, (int)n);
}

BOOL COutputDib::Rotate(int degrees)
{
  int code = NPK_TurnCode(degrees);
  if (!code)
    return TRUE;
  short status = 0;
  HGLOBAL turned = RotatePackedDIB(m_dib, code, &status);
  if (!turned)
    return FALSE;
  // The same handle coming back means there is no second block to lock or old one to free.
  if (turned != m_dib) {
    /* the DIB stays locked while the object holds it */
    if (!GlobalLock(turned)) {
      GlobalFree(turned);
      return FALSE;
    }
    GlobalUnlock(m_dib);
    GlobalFree(m_dib);
    m_dib = turned;
  }
  return TRUE;
}
