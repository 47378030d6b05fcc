/* Print Image: the setup dialog, its page preview and placement tracker, and the job. */
#include <stdio.h>
#include <string.h>
#include <new>
#include "print.h"
#include "view.h"
#include "streamimg.h"
#include "packdib.h"
#include "notice.h"
#include "npkres.h"
#include "commands.h"

/* ---- the rules ---- */

int PrintPreviewScale(int hres, int vres, BOOL landscape)
{
  // The divisor takes the side that runs across a portrait sheet, so that side gets at least 256
  // preview pixels once it has 256 printer units: 4800 units give 4800 / 256 = 18, and 4800 / 18
  // is 266 pixels.
  int scale = (landscape ? vres : hres) / 256;
  // Callers divide by the scale, so it must not be 0, which is what a missing printer (resolution
  // 0) or a very small page would give.
  return scale > 0 ? scale : 1;
}

// The product is formed in 64 bits, so large images at high printer resolutions do not overflow.
// The result is cut toward zero, not rounded as MulDiv does, and a zero divisor gives 0.
static LONG MulDivDown(LONG a, LONG b, LONG c)
{
  return c ? (LONG)((long long)a * b / c) : 0;
}

// Gives the picture the physical size it has on screen, in preview pixels. With 960 pixels at 96
// dpi, a 600 dpi printer and scale 18, the width is 960 * 600 / (96 * 18) = 333. The corner goes a
// tenth of the whole page in from the printable area's corner. Nothing is limited to the page
// here; SetImageRect does that.
void PlaceImageRect(RECT *out, LONG width, LONG height, int printerDpi, int screenDpi, int scale,
                    const RECT &pageInPreview, SIZE pagePreview)
{
  LONG per = (LONG)screenDpi * (scale > 0 ? scale : 1);
  SetRect(out, 0, 0, MulDivDown(width, printerDpi, per), MulDivDown(height, printerDpi, per));
  OffsetRect(out, pageInPreview.left + pagePreview.cx / 10, pageInPreview.top + pagePreview.cy / 10);
}

static BOOL SameRect(const RECT &a, const RECT &b)
{
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Moves each edge on its own, so an overhanging rectangle is cut, not slid; keeping its size or
// proportions is up to the caller.
static void ClampInto(RECT &c, const RECT &page)
{
  if (c.top < page.top)
    c.top = page.top;
  if (c.bottom > page.bottom)
    c.bottom = page.bottom;
  if (c.left < page.left)
    c.left = page.left;
  if (c.right > page.right)
    c.right = page.right;
}

// Brings a rectangle onto the page and, if asked, into the image's proportions. With shift it is
// slid back at its old size where it fits; without it the overhang is cut off. Returns TRUE when
// the rectangle changed, which tells the preview that its tracker needs the new one.
BOOL FitImageRect(RECT *r, const RECT &page, int imageWidth, int imageHeight, BOOL keepAspect, BOOL shift)
{
  RECT orig = *r, c = *r;
  ClampInto(c, page);
  // An edge now lying on the page border is taken as the one that was cut, and the opposite edge
  // is set from the old size. On a page ending at 266, a picture from 300 to 400 gets its right
  // edge at 266 and its left at 166.
  if (shift && !SameRect(c, orig)) {
    LONG w = orig.right - orig.left, h = orig.bottom - orig.top;
    if (c.top == page.top)
      c.bottom = c.top + h;
    else if (c.bottom == page.bottom)
      c.top = c.bottom - h;
    if (c.left == page.left)
      c.right = c.left + w;
    else if (c.right == page.right)
      c.left = c.right - w;
    // A picture larger than the page overhangs again once its size is restored, so it is cut a
    // second time.
    ClampInto(c, page);
  }
  // An image without a size has no proportions; computing with it would collapse the rectangle to
  // nothing.
  if (keepAspect && imageWidth > 0 && imageHeight > 0) {
    LONG w = c.right - c.left, h = c.bottom - c.top;
    LONG hfw = MulDivDown(imageHeight, w, imageWidth), wfh = MulDivDown(imageWidth, h, imageHeight);
    // The longer side is kept and the other derived, unless the derived side would leave the page;
    // then the roles swap. The top left corner stays put. A 400 by 300 image in a 200 by 200 box
    // keeps width 200 and gets height 150.
    if (w >= h) {
      if (c.top + hfw <= page.bottom)
        c.bottom = c.top + hfw;
      else
        c.right = c.left + wfh;
    } else if (c.left + wfh > page.right) {
      c.bottom = c.top + hfw;
    } else {
      c.right = c.left + wfh;
    }
  }
  *r = c;
  return !SameRect(c, orig);
}

// Corrects a rectangle during a drag. A move keeps the size; a resize is first cut to the bounds,
// then one side is recomputed from the other to keep the proportions, and last any edge that this
// pushed out is brought back.
void PlacementAdjust(int hit, RECT *r, const RECT &before, const RECT &b, int imageWidth, int imageHeight,
                     BOOL keepAspect)
{
  if (hit == CRectTracker::hitMiddle) {
    // The size comes from the rectangle before the step, so pushing against a border slides the
    // picture along it without shrinking it.
    LONG w = before.right - before.left, h = before.bottom - before.top;
    if (r->top < b.top) {
      r->top = b.top;
      r->bottom = r->top + h;
    } else if (r->bottom > b.bottom) {
      r->bottom = b.bottom;
      r->top = r->bottom - h;
    }
    if (r->left < b.left) {
      r->left = b.left;
      r->right = r->left + w;
    } else if (r->right > b.right) {
      r->right = b.right;
      r->left = r->right - w;
    }
    return;
  }
  ClampInto(*r, b);
  if (!keepAspect || imageWidth <= 0 || imageHeight <= 0)
    return;
  LONG hfw = MulDivDown(imageHeight, r->right - r->left, imageWidth);
  LONG wfh = MulDivDown(imageWidth, r->bottom - r->top, imageHeight);
  LONG dw = (r->right - r->left) - (before.right - before.left);
  LONG dh = (r->bottom - r->top) - (before.bottom - before.top);
  // TRUE when the height changed more than the width; the corner cases then derive the height from
  // the width, so the side that changed less decides. For a 400 by 300 image, dragging 200 by 150
  // to 240 by 200 changes the sides by 40 and 50, and the result is 240 by 180.
  BOOL byHeight = (dw < 0 ? -dw : dw) < (dh < 0 ? -dh : dh);
  switch (hit) {
  // For a corner handle the opposite corner stays fixed, so only edges that meet at the dragged
  // corner are rewritten.
  case CRectTracker::hitTopLeft:
    if (byHeight)
      r->top = r->bottom - hfw;
    else
      r->left = r->right - wfh;
    break;
  case CRectTracker::hitTopRight:
    if (byHeight)
      r->top = r->bottom - hfw;
    else
      r->right = r->left + wfh;
    break;
  case CRectTracker::hitBottomRight:
    if (byHeight)
      r->bottom = r->top + hfw;
    else
      r->right = r->left + wfh;
    break;
  case CRectTracker::hitBottomLeft:
    if (byHeight)
      r->bottom = r->top + hfw;
    else
      r->left = r->right - wfh;
    break;
  // An edge handle sets one dimension and the other follows from it: top and bottom drive the
  // width, left and right drive the height.
  case CRectTracker::hitTop: r->left = r->right - wfh; break;
  case CRectTracker::hitRight: r->bottom = r->top + hfw; break;
  case CRectTracker::hitBottom: r->right = r->left + wfh; break;
  case CRectTracker::hitLeft: r->bottom = r->top + hfw; break;
  default: break;
  }
  /* an edge pushed past the bounds goes back onto them, and the other side follows */
  if (r->top < b.top) {
    r->top = b.top;
    r->left = r->right - MulDivDown(imageWidth, r->bottom - r->top, imageHeight);
  }
  if (r->bottom > b.bottom) {
    // Example: a 400 by 300 image with its top at 50 and bounds ending at 200 is dragged to width
    // 240. The derived height 180 would reach 230, so the bottom returns to 200 and the width
    // becomes 400 * 150 / 300 = 200.
    r->bottom = b.bottom;
    r->right = r->left + MulDivDown(imageWidth, r->bottom - r->top, imageHeight);
  }
  // The horizontal checks come after the vertical ones because those may just have moved the left
  // or right edge.
  if (r->left < b.left) {
    r->left = b.left;
    r->top = r->bottom - MulDivDown(imageHeight, r->right - r->left, imageWidth);
  }
  if (r->right > b.right) {
    r->right = b.right;
    r->bottom = r->top + MulDivDown(imageHeight, r->right - r->left, imageWidth);
  }
}

/* ---- tracker ---- */

CPlacementTracker::CPlacementTracker() : imageWidth(0), imageHeight(0), keepAspect(TRUE)
{
  SetRectEmpty(&bounds);
  SetRectEmpty(&before);
  m_nStyle = solidLine | resizeInside;
}

void CPlacementTracker::Set(const RECT &rect, const RECT &b, int w, int h, BOOL keep)
{
  m_rect = before = rect;
  m_nStyle = solidLine | resizeInside;
  bounds = b;
  imageWidth = w;
  imageHeight = h;
  keepAspect = keep;
}

// The reference size is taken from m_rect at each step, not from the rectangle last given to Set,
// and the limits are applied before the base class gets the rectangle.
void CPlacementTracker::AdjustRect(int hit, RECT *rect)
{
  before = m_rect;
  PlacementAdjust(hit, rect, before, bounds, imageWidth, imageHeight, keepAspect);
  CRectTracker::AdjustRect(hit, rect);
}

/* ---- preview ---- */

CPrintPreview::CPrintPreview()
  : backgroundBrush(GRAY_BRUSH), pageBrush(WHITE_BRUSH), m_dib(NULL), m_palette(NULL), m_hasPalette(FALSE),
    m_width(0), m_height(0), m_keepAspect(TRUE), m_selected(FALSE)
{
  SetRectEmpty(&m_page);
  SetRectEmpty(&m_image);
}

CPrintPreview::~CPrintPreview()
{
  if (m_palette)
    DeleteObject(m_palette);
}

// Keeps the handle without taking ownership: only the palette made from it is deleted here, so the
// DIB must outlive the preview. If it is missing or cannot be locked, the size stays 0 and the
// proportions rule is switched off.
void CPrintPreview::SetDIB(HGLOBAL dib)
{
  m_dib = dib;
  if (m_palette)
    DeleteObject(m_palette);
  m_palette = NULL;
  m_width = m_height = 0;
  const BITMAPINFOHEADER *bi = dib ? (const BITMAPINFOHEADER *)GlobalLock(dib) : NULL;
  if (bi) {
    m_width = bi->biWidth;
    // A negative height marks a top-down DIB; only its magnitude is the picture's size.
    m_height = bi->biHeight < 0 ? -bi->biHeight : bi->biHeight;
    m_palette = PaletteFromDIB(bi);
    GlobalUnlock(dib);
  }
  m_hasPalette = m_palette != NULL;
}

// Used when the printer or orientation changes. The picture is shifted, not cut, so the user's
// placement survives as far as the new page allows. The tracker's rectangle must follow m_image,
// as the next drag starts from it.
void CPrintPreview::SetPageRect(const RECT &page)
{
  m_page = page;
  m_tracker.bounds = page;
  if (FitImageRect(&m_image, m_page, m_width, m_height, m_keepAspect, TRUE))
    m_tracker.m_rect = m_tracker.before = m_image;
  // With a NULL window InvalidateRect would repaint every window on the screen, so the check is
  // needed before the preview has been created.
  if (m_hWnd)
    InvalidateRect(m_hWnd, NULL, TRUE);
}

// Cuts an overhanging picture to the page instead of shifting it, so its top left corner stays
// where PlaceImage put it as long as that lies on the page.
void CPrintPreview::SetImageRect(const RECT &image)
{
  m_image = image;
  FitImageRect(&m_image, m_page, m_width, m_height, m_keepAspect, FALSE);
  m_tracker.Set(m_image, m_page, m_width, m_height, m_keepAspect);
  if (m_hWnd)
    InvalidateRect(m_hWnd, NULL, TRUE);
}

// Switching the rule on reshapes the picture at once; switching it off leaves a picture that is
// within the page as it is.
void CPrintPreview::SetKeepAspect(BOOL keep)
{
  m_keepAspect = keep;
  m_tracker.keepAspect = keep;
  if (FitImageRect(&m_image, m_page, m_width, m_height, m_keepAspect, FALSE))
    m_tracker.m_rect = m_tracker.before = m_image;
  if (m_hWnd)
    InvalidateRect(m_hWnd, NULL, TRUE);
}

void CPrintPreview::OnPaint()
{
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(m_hWnd, &ps);
  if (!dc)
    return;
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(pageBrush));
  HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
  // Widened by one pixel on each side so that the black outline falls just outside the printable
  // area and the picture cannot cover it.
  Rectangle(dc, m_page.left - 1, m_page.top - 1, m_page.right + 1, m_page.bottom + 1);
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  if (m_dib)
    StretchPaintDIB(dc, m_dib, m_palette, NULL, &m_image);
  if (m_selected)
    m_tracker.Draw(dc);
  EndPaint(m_hWnd, &ps);
}

// A press on the picture selects it and goes straight on into a drag; a press elsewhere drops the
// selection. The tracker works on its own rectangle, so m_image is copied back from it afterwards,
// and Print later reads the result.
void CPrintPreview::OnLButtonDown(POINT p)
{
  RECT whole;
  m_tracker.GetTrueRect(&whole);
  if (PtInRect(&whole, p)) {
    m_selected = TRUE;
    InvalidateRect(m_hWnd, NULL, TRUE);
    m_tracker.Track(m_hWnd, p, FALSE, m_hWnd);
    m_image = m_tracker.m_rect;
    InvalidateRect(m_hWnd, NULL, TRUE);
  } else if (m_selected) {
    m_selected = FALSE;
    InvalidateRect(m_hWnd, NULL, TRUE);
  }
}

void CPrintPreview::PaletteStep()
{
  if (m_hasPalette && RealizeWindowPalette(m_hWnd, m_palette, FALSE)) {
    InvalidateRect(m_hWnd, NULL, FALSE);
    ::ShowWindow(m_hWnd, SW_SHOW);
  }
}

LRESULT CPrintPreview::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
  switch (msg) {
  case WM_ERASEBKGND: {
    RECT r;
    GetClientRect(m_hWnd, &r);
    FillRect((HDC)wParam, &r, (HBRUSH)GetStockObject(backgroundBrush));
    return TRUE;
  }
  case WM_PAINT:
    OnPaint();
    return 0;
  case WM_LBUTTONDOWN: {
    // The coordinates are signed words; without the casts, -1 would arrive as 65535.
    POINT p = {(SHORT)LOWORD(lParam), (SHORT)HIWORD(lParam)};
    OnLButtonDown(p);
    return DefWindowProc(msg, wParam, lParam);
  }
  case WM_SETCURSOR:
    if ((HWND)wParam == m_hWnd && m_selected && m_tracker.SetCursor(m_hWnd, LOWORD(lParam)))
      return TRUE;
    break;
  case WM_QUERYNEWPALETTE:
    PaletteStep();
    return TRUE;
  case WM_PALETTECHANGED:
    // The message also comes to the window that caused the change; answering its own would realize
    // the palette again and could go on without end.
    if ((HWND)wParam != m_hWnd)
      PaletteStep();
    return 0;
  default:
    break;
  }
  return DefWindowProc(msg, wParam, lParam);
}

/* ---- the dialog ---- */

CPrintSetupDlg::CPrintSetupDlg(HGLOBAL dib, HWND parent)
  : CDialog(IDD_PRINT_SETUP, parent), m_dib(dib), m_printerDC(NULL), m_printDialog(NULL), m_devmode(NULL),
    m_scale(1), m_screenDpi(96), m_printerDpi(96)
{
  SetRectEmpty(&m_pane);
  SetRectEmpty(&m_imageRect);
  SetRectEmpty(&m_swatches[0]);
  SetRectEmpty(&m_swatches[1]);
  SetRectEmpty(&m_printable);
  SetRectEmpty(&m_pageInPreview);
  m_pageSize.cx = m_pageSize.cy = 0;
  m_margins.cx = m_margins.cy = 0;
}

// The printer DC lives as long as the object, not the window, because the job draws on it after
// DoModal has returned. The print dialog is normally gone already through Destroyed, which leaves
// NULL here.
CPrintSetupDlg::~CPrintSetupDlg()
{
  if (m_printerDC)
    DeleteDC(m_printerDC);
  delete m_printDialog;
}

// The control in the template only marks a place: its rectangle is read in the dialog's client
// coordinates and the control is destroyed, which frees its id for the preview window. A missing
// control gives an empty rectangle.
static RECT ChildRect(HWND dialog, int id)
{
  RECT r = {0, 0, 0, 0};
  HWND h = GetDlgItem(dialog, id);
  if (h) {
    GetWindowRect(h, &r);
    MapWindowPoints(NULL, dialog, (POINT *)&r, 2);
    DestroyWindow(h);
  }
  return r;
}

BOOL CPrintSetupDlg::OnInitDialog()
{
  CDialog::OnInitDialog();
  HDC ic = CreateICA("DISPLAY", NULL, NULL, NULL);
  m_screenDpi = ic ? GetDeviceCaps(ic, LOGPIXELSX) : 96;
  if (ic)
    DeleteDC(ic);
  if (m_screenDpi <= 0)
    m_screenDpi = 96;
  m_pane = ChildRect(m_hWnd, IDC_PRINT_PANE);
  m_swatches[0] = ChildRect(m_hWnd, IDC_PRINT_SWATCH_IN);
  m_swatches[1] = ChildRect(m_hWnd, IDC_PRINT_SWATCH_OUT);
  RECT client;
  GetClientRect(m_hWnd, &client);
  // The distances from the pane to the client edges must be measured before the first resize;
  // FitDialog adds them back whenever the pane changes size.
  m_margins.cx = client.right - m_pane.right;
  m_margins.cy = client.bottom - m_pane.bottom;
  FitDialog();
  m_preview.backgroundBrush = GRAY_BRUSH;
  m_preview.pageBrush = WHITE_BRUSH;
  m_preview.SetDIB(m_dib);
  m_preview.CreateEx(0, NULL, WS_CHILD | WS_VISIBLE, m_pane, m_hWnd, IDC_PRINT_PANE);
  /* without the system's print dialog there is no printer: the page is laid out on the
     values it gets, and printing fails with its message */
  m_printDialog = new (std::nothrow) CPrintDialog(
      FALSE, PD_NOPAGENUMS | PD_NOSELECTION | PD_USEDEVMODECOPIES | PD_HIDEPRINTTOFILE, m_hWnd);
  if (m_printDialog) {
    m_printDialog->GetDefaults();
    // GetDefaults leaves the flag set that makes the system return the default printer without
    // showing anything; it must be cleared or SelectPrinter would never show its dialog.
    m_printDialog->m_pd.Flags &= ~PD_RETURNDEFAULT;
  }
  TakePrinter();
  CheckDlgButton(IDC_PRINT_ASPECT, BST_CHECKED);
  m_preview.SetKeepAspect(TRUE);
  // Comes last because it needs the scale, page size and resolution that TakePrinter has just
  // worked out.
  PlaceImage();
  return TRUE;
}

void CPrintSetupDlg::ReplaceDC(HDC dc)
{
  if (m_printerDC)
    DeleteDC(m_printerDC);
  m_printerDC = dc;
}

// Takes over what the print dialog holds after GetDefaults or an OK: names, DC and device mode.
// The radio buttons must be set before Layout, which reads the orientation from them.
void CPrintSetupDlg::TakePrinter()
{
  if (!m_printDialog) {
    Layout();
    return;
  }
  char device[128], port[128], on[16], text[300];
  m_printDialog->GetDeviceName(device, sizeof(device));
  m_printDialog->GetPortName(port, sizeof(port));
  NPK_LoadString(IDS_PRINTER_ON, on, sizeof(on));
  snprintf(text, sizeof(text), "%s%s%s", device, on, port);
  SetDlgItemText(IDC_PRINT_PRINTER, text);
  ReplaceDC(m_printDialog->m_pd.hDC);
  // Ownership of the DC has passed to m_printerDC, so the dialog's field is cleared to leave a
  // single owner.
  m_printDialog->m_pd.hDC = NULL;
  // m_devmode being set means the block is locked, so that lock is released before GetDevMode
  // provides the pointer again.
  if (m_devmode)
    GlobalUnlock(m_printDialog->m_pd.hDevMode);
  m_devmode = m_printDialog->GetDevMode();
  BOOL landscape = m_devmode && m_devmode->dmOrientation == DMORIENT_LANDSCAPE;
  CheckRadioButton(IDC_PRINT_LANDSCAPE, IDC_PRINT_PORTRAIT, landscape ? IDC_PRINT_LANDSCAPE : IDC_PRINT_PORTRAIT);
  m_printerDpi = m_printerDC ? GetDeviceCaps(m_printerDC, LOGPIXELSX) : 0;
  Layout();
}

// Recomputes the page from the current DC and resizes the pane and the dialog around it. For a
// 5100 by 6600 page whose printable area is 4800 by 6400 at offset 150, 100, the scale is 18, the
// pane becomes 283 by 366 and the printable area runs from 8, 5 to 275, 361.
void CPrintSetupDlg::Layout()
{
  int hres = 0, vres = 0;
  POINT offset = {0, 0};
  m_pageSize.cx = m_pageSize.cy = 0;
  if (m_printerDC) {
    hres = GetDeviceCaps(m_printerDC, HORZRES);
    vres = GetDeviceCaps(m_printerDC, VERTRES);
    /* the printing offset and the physical page, as every printer driver reports them */
    offset.x = GetDeviceCaps(m_printerDC, PHYSICALOFFSETX);
    offset.y = GetDeviceCaps(m_printerDC, PHYSICALOFFSETY);
    m_pageSize.cx = GetDeviceCaps(m_printerDC, PHYSICALWIDTH);
    m_pageSize.cy = GetDeviceCaps(m_printerDC, PHYSICALHEIGHT);
    // If the driver reports no physical page, the printable area stands in for it.
    if (m_pageSize.cx <= 0 || m_pageSize.cy <= 0) {
      m_pageSize.cx = hres;
      m_pageSize.cy = vres;
    }
  }
  // Measured from the corner of the physical sheet, which is also the pane's corner; Print takes
  // the offset off again.
  SetRect(&m_printable, offset.x, offset.y, offset.x + hres, offset.y + vres);
  BOOL landscape = IsDlgButtonChecked(IDC_PRINT_LANDSCAPE) == BST_CHECKED;
  m_scale = PrintPreviewScale(hres, vres, landscape);
  SIZE page = {m_pageSize.cx / m_scale, m_pageSize.cy / m_scale};
  SetRect(&m_pageInPreview, m_printable.left / m_scale, m_printable.top / m_scale, m_printable.right / m_scale,
          m_printable.bottom / m_scale);
  m_preview.SetPageRect(m_pageInPreview);
  /* without a printer there is no page: the pane keeps its place and size */
  if (page.cx > 0 && page.cy > 0) {
    m_pane.right = m_pane.left + page.cx;
    m_pane.bottom = m_pane.top + page.cy;
    FitDialog();
    if (m_preview.GetSafeHwnd())
      ::MoveWindow(m_preview.GetSafeHwnd(), m_pane.left, m_pane.top, m_pane.right - m_pane.left,
                   m_pane.bottom - m_pane.top, TRUE);
  }
}

void CPrintSetupDlg::FitDialog()
{
  RECT window, client;
  ::GetWindowRect(m_hWnd, &window);
  GetClientRect(m_hWnd, &client);
  LONG cw = m_pane.right + m_margins.cx, ch = m_pane.bottom + m_margins.cy;
  // The window's size less the client's is the frame and caption. A client 400 wide in a window
  // 416 wide that must become 450 needs a window of 466.
  LONG w = cw + (window.right - window.left) - client.right, h = ch + (window.bottom - window.top) - client.bottom;
  ::SetWindowPos(m_hWnd, NULL, 0, 0, w, h, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Sets the starting placement at natural size. Choosing another printer or turning the page goes
// through Layout instead, which keeps the user's placement.
void CPrintSetupDlg::PlaceImage()
{
  SIZE page = {m_pageSize.cx / m_scale, m_pageSize.cy / m_scale};
  LONG width = 0, height = 0;
  const BITMAPINFOHEADER *bi = m_dib ? (const BITMAPINFOHEADER *)GlobalLock(m_dib) : NULL;
  if (bi) {
    width = bi->biWidth;
    height = bi->biHeight < 0 ? -bi->biHeight : bi->biHeight;
    GlobalUnlock(m_dib);
  }
  RECT r;
  PlaceImageRect(&r, width, height, m_printerDpi, m_screenDpi, m_scale, m_pageInPreview, page);
  m_preview.SetImageRect(r);
}

void CPrintSetupDlg::SetOrientation(short orientation)
{
  if (!m_printDialog)
    return;
  if (m_devmode) {
    m_devmode->dmOrientation = orientation;
    // The driver takes the orientation into account only if its bit is set in dmFields.
    m_devmode->dmFields |= DM_ORIENTATION;
  }
  // The page's measures come from the DC, so a new one must be made from the changed device mode
  // before Layout reads them.
  ReplaceDC(m_printDialog->CreatePrinterDC());
  Layout();
}

void CPrintSetupDlg::SelectPrinter()
{
  if (!m_printDialog)
    return;
  if (m_devmode) {
    // The system's dialog may replace or resize the device mode block, so it must not stay locked
    // meanwhile. Clearing the pointer also keeps TakePrinter from unlocking it a second time.
    GlobalUnlock(m_printDialog->m_pd.hDevMode);
    m_devmode = NULL;
  }
  if (m_printDialog->DoModal() == IDOK) {
    TakePrinter();
  } else {
    // After a cancel the old printer stays, and only the pointer to its device mode has to be
    // fetched again.
    m_devmode = m_printDialog->GetDevMode();
  }
}

void CPrintSetupDlg::Print()
{
  /* the page's picture in printer units, from the printable area's corner, where the
     printer's own coordinates start */
  RECT r = m_preview.ImageRect();
  // Example: a left edge at 20 with scale 18 and a printing offset of 150 becomes 20 * 18 - 150 =
  // 210 printer units.
  SetRect(&m_imageRect, r.left * m_scale - m_printable.left, r.top * m_scale - m_printable.top,
          r.right * m_scale - m_printable.left, r.bottom * m_scale - m_printable.top);
  EndDialog(IDOK);
}

void CPrintSetupDlg::Paint()
{
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(m_hWnd, &ps);
  if (!dc)
    return;
  static const int brushes[2] = {WHITE_BRUSH, GRAY_BRUSH};
  for (int i = 0; i < 2; i++) {
    HGDIOBJ old = SelectObject(dc, GetStockObject(brushes[i]));
    Rectangle(dc, m_swatches[i].left, m_swatches[i].top, m_swatches[i].right, m_swatches[i].bottom);
    SelectObject(dc, old);
  }
  EndPaint(m_hWnd, &ps);
}

// The device mode block is unlocked before the dialog object that holds its handle goes. The
// printer DC is left alone, since the job still needs it.
void CPrintSetupDlg::Destroyed()
{
  if (m_devmode && m_printDialog)
    GlobalUnlock(m_printDialog->m_pd.hDevMode);
  m_devmode = NULL;
  delete m_printDialog;
  m_printDialog = NULL;
  if (m_preview.GetSafeHwnd())
    ::DestroyWindow(m_preview.GetSafeHwnd());
}

BOOL CPrintSetupDlg::OnCommand(UINT id, UINT code, HWND)
{
  if (code != BN_CLICKED)
    return FALSE;
  switch (id) {
  case IDC_PRINT_PRINT: Print(); return TRUE;
  case IDC_PRINT_SELECT: SelectPrinter(); return TRUE;
  case IDC_PRINT_LANDSCAPE: SetOrientation(DMORIENT_LANDSCAPE); return TRUE;
  case IDC_PRINT_PORTRAIT: SetOrientation(DMORIENT_PORTRAIT); return TRUE;
  case IDC_PRINT_ASPECT: m_preview.SetKeepAspect(IsDlgButtonChecked(IDC_PRINT_ASPECT) == BST_CHECKED); return TRUE;
  default: return FALSE;
  }
}

BOOL CPrintSetupDlg::OnMessage(UINT msg, WPARAM, LPARAM, LRESULT *)
{
  switch (msg) {
  case WM_PAINT:
    Paint();
    return TRUE;
  case WM_DESTROY:
    Destroyed();
    return FALSE;
  default:
    return FALSE;
  }
}

/* ---- the job ---- */

static const NPKPRINTJOB kSystemJob = {StartDocA, StartPage, EndPage, EndDoc, AbortDoc};
static NPKPRINTJOB g_job = kSystemJob;

void NPK_SetPrintJobForTest(const NPKPRINTJOB *job)
{
  // The table is copied, so the caller's need not outlive the call; NULL brings the system
  // functions back.
  g_job = job ? *job : kSystemJob;
}

// Picks a 24-bit picture, draws it into dest as a one-page job and returns TRUE only if EndDoc
// succeeded. Without a printer DC or a usable picture no job is started and the result is FALSE.
BOOL CStreamImage::PrintImage(HDC printer, const RECT &dest)
{
  char name[300];
  GetSourceName(name, sizeof(name), TRUE);
  HCURSOR old = SetCursor(LoadCursor(NULL, IDC_WAIT));
  HGLOBAL chosen = NULL;
  CStreamImage *fresh = NULL;
  WORD bits = 0;
  HGLOBAL dib = Dib();
  if (const BITMAPINFOHEADER *bi = dib ? (const BITMAPINFOHEADER *)GlobalLock(dib) : NULL) {
    bits = bi->biBitCount;
    GlobalUnlock(dib);
  }
  // A 16-bit picture uses its 24-bit companion if there is one and a 24-bit one is used directly;
  // everything else, a 16-bit picture without a companion included, is decoded again.
  if (bits == 16 && Dib24())
    chosen = Dib24();
  else if (bits == 24)
    chosen = dib;
  else {
    /* fewer colours than the printer can show: decode again at full depth */
    SaveRequest full;
    full.bmpBits = 24;
    fresh = NewWorker(0, full);
    if (fresh) {
      fresh->Run();
      // A decode that did not reach its end leaves chosen NULL, so a partial picture is not
      // printed.
      if (fresh->State() == SS_END)
        chosen = fresh->Dib();
    }
  }
  BOOL ok = FALSE;
  const BITMAPINFOHEADER *bi = chosen ? (const BITMAPINFOHEADER *)GlobalLock(chosen) : NULL;
  if (printer && bi) {
    RECT source = {0, 0, bi->biWidth, bi->biHeight < 0 ? -bi->biHeight : bi->biHeight};
    DOCINFOA doc;
    memset(&doc, 0, sizeof(doc));
    doc.cbSize = sizeof(doc);
    doc.lpszDocName = name;
    if (g_job.startDoc(printer, &doc) > 0) {
      if (g_job.startPage(printer) > 0) {
        StretchPaintDIB(printer, chosen, NULL, &source, &dest);
        // Once StartDoc has succeeded the job must be closed on every path: EndDoc after a
        // finished page, AbortDoc after a failed one.
        if (g_job.endPage(printer) > 0)
          ok = g_job.endDoc(printer) > 0;
        else
          g_job.abortDoc(printer);
      } else {
        /* a job whose page never started must not stay open */
        g_job.abortDoc(printer);
      }
    }
  }
  if (bi)
    GlobalUnlock(chosen);
  // chosen may belong to this worker, so it goes only after the drawing is done and the block
  // unlocked.
  delete fresh;
  SetCursor(old);
  return ok;
}

/* ---- the command ---- */

BOOL NPK_PrintCommand(CPluginView *view)
{
  // The record is read again after the dialog and after the job, so the caller must be inside a
  // CInstanceCall, which keeps it in memory if the browser destroys the instance meanwhile.
  PluginInstance *record = view ? view->Record() : NULL;
  CStreamImage *image = record ? record->image : NULL;
  if (!image || !image->Dib())
    return FALSE;
  // The dialog object stays in scope through the job because it owns the printer DC and holds the
  // rectangle that PrintImage is given.
  CPrintSetupDlg dlg(image->Dib(), view->GetSafeHwnd());
  /* a page closed while the dialog was up prints nothing; one closed during a notice of
     the job is told nothing more */
  if (dlg.DoModal() != IDOK || !NPK_Alive(record))
    return FALSE;
  if (image->PrintImage(dlg.PrinterDC(), dlg.PrintRect()))
    return TRUE;
  if (!NPK_Alive(record))
    return FALSE;
  char text[200], caption[64];
  NPK_LoadString(IDS_PRINT_ERROR, text, sizeof(text));
  NPK_LoadString(IDS_PLUGIN_CAPTION, caption, sizeof(caption));
  NPK_MessageBox(view->GetSafeHwnd(), text, caption, MB_OK | MB_ICONSTOP);
  return FALSE;
}
