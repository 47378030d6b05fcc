/* CStreamDisplay: painting, palettes, notices and the password dialog of an image. */
#include <stdio.h>
#include <string.h>
#include <new>
#include "streamdisplay.h"
#include "packdib.h"
#include "plugin.h"
#include "view.h"
#include "dialogs.h"
#include "notice.h"
#include "streamerr.h"

// Brings decoded rows to the screen and speaks to the user for an image. Before decoding, the
// device's depth decides the output bits, dithering and palette in the codec block. As rows
// arrive, those new since the last call are converted where needed and painted, and m_rowsShown
// keeps the place where the next band starts. Notices and the password dialog first check that the
// instance is not marked destroyed.
static int g_testDepth;

void CStreamDisplay::SetDepthForTest(int bits)
{
  g_testDepth = bits;
}

int GetPlatform()
{
  OSVERSIONINFOA v;
  memset(&v, 0, sizeof(v));
  v.dwOSVersionInfoSize = sizeof(v);
  // Platform ids 0, 1 and 2 become 1, 2 and 3; a failed call also gives 1.
  if (!GetVersionExA(&v) || v.dwPlatformId == 0)
    return 1;
  if (v.dwPlatformId == 1)
    return 2;
  return 3;
}

CStreamDisplay::CStreamDisplay()
  : m_paintTarget(NULL), m_instance(NULL), m_record(NULL), m_mode(0), m_isDisplay(FALSE),
    m_browserPalette(NULL), m_platform(GetPlatform()), m_rowsShown(0), m_passwordDialog(NULL)
{
}

CStreamDisplay::~CStreamDisplay()
{
  if (m_passwordDialog) {
    m_passwordDialog->DestroyWindow();
    delete m_passwordDialog;
    m_passwordDialog = NULL;
  }
}

/* ---- the depth and the palettes ---- */

int CStreamDisplay::Depth() const
{
  if (g_testDepth)
    return g_testDepth;
  HDC dc = GetDC(m_paintTarget);
  if (!dc)
    return 0;
  // A planar device splits each pixel: 4 planes of 1 bit make a depth of 4.
  int bits = GetDeviceCaps(dc, BITSPIXEL) * GetDeviceCaps(dc, PLANES);
  ReleaseDC(m_paintTarget, dc);
  return bits;
}

BOOL CStreamDisplay::TakeBrowserPalette(KVXN13_BLOCK &block)
{
  HWND top = m_paintTarget ? GetAncestor(m_paintTarget, GA_ROOT) : NULL;
  if (!top)
    return TRUE;
  HDC dc = GetDC(top);
  if (!dc)
    return TRUE;
  // The stock palette is selected just to learn the current one, which the call returns; it is put
  // back at once.
  HPALETTE previous = SelectPalette(dc, (HPALETTE)GetStockObject(DEFAULT_PALETTE), TRUE);
  if (previous)
    SelectPalette(dc, previous, TRUE);
  ReleaseDC(top, dc);
  if (!previous)
    return FALSE;
  m_browserPalette = previous;
  DWORD count = 0;
  RGBQuadsFromPalette(previous, block.colours, &count);
  block.header.biClrUsed = count;
  return TRUE;
}

BOOL CStreamDisplay::ChooseDepth(KVXN13_BLOCK &block, BOOL progressive, BOOL ownPalette)
{
  KVXN13_DECODE &d = block.p.decode;
  DWORD &flags = d.flags;
  int bits = Depth();
  if (!bits)
    return TRUE;
  switch (bits) {
  case 1:
  case 4:
    d.outBits = 4;
    flags |= KVXN13_F_DITHER;
    break;
  case 8:
    d.outBits = 8;
    flags |= KVXN13_F_DITHER;
    break;
  case 16:
    // On platform 1 a 16-bit device gets 8-bit rows and so passes through the palette step below
    // too.
    d.outBits = m_platform == 2 || m_platform == 3 ? 16 : 8;
    flags |= KVXN13_F_DITHER;
    break;
  default:
    d.outBits = 24;
    break;
  }
  if (d.outBits <= 8) {
    // A progressive picture is left out here: CStreamImage::PassDone gives it a last pass with its
    // own colours once the final pass is done.
    if (!progressive && m_mode == NP_FULL && !ownPalette)
      flags |= KVXN13_F_OWN_PALETTE | KVXN13_F_TWO_PASS;
    if ((Embedded() || !ownPalette) && !TakeBrowserPalette(block)) {
      block.status = NPK_ERR_PALETTE;
      return FALSE;
    }
  }
  return TRUE;
}

BOOL CStreamDisplay::Realize(HPALETTE palette) const
{
  return RealizeWindowPalette(m_paintTarget, palette, Embedded());
}

void CStreamDisplay::NewPalette(const KVXN13_BLOCK &block, COutputDib &picture) const
{
  picture.NewPalette(block.colours, block.header.biClrUsed);
  Realize(picture.Palette());
}

/* ---- painting ---- */

static void ScrollOffsets(HWND hwnd, int *x, int *y)
{
  *x = GetScrollPos(hwnd, SB_HORZ);
  *y = GetScrollPos(hwnd, SB_VERT);
}

void CStreamDisplay::PaintNewRows(const KVXN13_BLOCK &block, LONG rowSize, COutputDib &picture)
{
  const KVXN13_QUEUE &q = block.output;
  HDC dc = m_paintTarget ? GetDC(m_paintTarget) : NULL;
  RECT client = {0, 0, 0, 0};
  if (dc)
    GetClientRect(m_paintTarget, &client);
  int sx = 0, sy = 0;
  if (dc)
    ScrollOffsets(m_paintTarget, &sx, &sy);
  LONG previous = m_rowsShown, done;
  RECT band = {0, 0, 0, 0};
  BOOL paint = FALSE;
  // Reversed rows fill the queue from its end downwards, the picture's top row first: with 20 rows
  // shown, 30 now done and sy 5, the band runs from 15 to 25.
  if (q.flags & KVXN13_QF_REVERSE) {
    done = (LONG)((q.end - q.rear) / rowSize);
    if (dc && m_rowsShown - sy < client.bottom) {
      SetRect(&band, 0, m_rowsShown - sy, client.right, done - sy);
      paint = TRUE;
    }
  } else {
    // Here the bottom row comes first: of 100 rows with 20 shown and 30 done, unscrolled, the band
    // runs from 70 to 80.
    done = (LONG)((q.rear - q.front) / rowSize);
    LONG total = (LONG)((q.end - q.start) / rowSize);
    SetRect(&band, -sx, total - done - sy, block.header.biWidth - sx, total - previous - sy);
    paint = dc != NULL;
  }
  // Moves on even when nothing is painted, so the next call does not convert the same rows again.
  m_rowsShown = done;
  // Has to come before painting, which draws whatever copy Shown() gives; only the new rows are
  // converted.
  if (block.p.decode.outBits == 16 && m_platform != 2)
    picture.ConvertRows16To24(previous, done, (q.flags & KVXN13_QF_REVERSE) != 0);
  else
    picture.Drop24();
  if (paint && band.bottom > band.top) {
    if (block.header.biBitCount <= 8 && !picture.Palette())
      NewPalette(block, picture);
    PaintDIB(dc, picture.Shown(), picture.Palette(), &band, sx, sy);
  }
  if (dc)
    ReleaseDC(m_paintTarget, dc);
}

void CStreamDisplay::Repaint(const RECT *area, HDC dc, const COutputDib &picture) const
{
  HGLOBAL d = picture.Shown();
  if (!m_paintTarget || !d)
    return;
  RECT r;
  if (area)
    r = *area;
  else
    GetClientRect(m_paintTarget, &r);
  // Only a device context obtained here is released below; one passed in stays the caller's.
  HDC own = dc ? NULL : GetDC(m_paintTarget);
  if (!dc)
    dc = own;
  if (!dc)
    return;
  int sx, sy;
  ScrollOffsets(m_paintTarget, &sx, &sy);
  PaintDIB(dc, d, picture.Palette(), &r, sx, sy);
  if (own)
    ReleaseDC(m_paintTarget, own);
}

/* ---- the view and the interface layer ---- */

BOOL CStreamDisplay::Gone() const
{
  return m_record && m_record->destroyed;
}

void CStreamDisplay::Notify(LPCSTR text) const
{
  /* a page closed during an earlier notice is told nothing more */
  if (Gone())
    return;
  if (m_instance)
    NPN_Status(m_instance, text);
  NPK_MessageBox(NULL, text, NULL, MB_OK);
}

void CStreamDisplay::Finished() const
{
  // A save worker carries the same record but is not the display, so its end leaves the page's
  // focus and scroll bars alone.
  PluginInstance *record = m_isDisplay && !Gone() ? m_record : NULL;
  if (record && m_mode == NP_FULL && record->view && record->view->GetSafeHwnd()) {
    record->view->EnableScrollBars();
    ::SetFocus(record->view->GetSafeHwnd());
  }
}

void CStreamDisplay::AskPassword(CStreamImage *image)
{
  PluginInstance *record = m_record;
  if (!record || !m_isDisplay || Gone())
    return;
  /* one dialog per image: a wrong password asks again in the same one */
  if (m_passwordDialog) {
    m_passwordDialog->Ask();
    return;
  }
  HWND parent = record->view ? record->view->GetSafeHwnd() : NULL;
  /* without a dialog the picture waits, as when the dialog is cancelled */
  m_passwordDialog = new (std::nothrow) CPasswordDlg(parent, image);
  // A dialog that got no window is dropped, so a later refusal makes a new one instead of asking
  // through it.
  if (m_passwordDialog && !m_passwordDialog->Create(parent)) {
    delete m_passwordDialog;
    m_passwordDialog = NULL;
  }
}
