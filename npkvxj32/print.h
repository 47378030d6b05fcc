/* Print Image: the setup dialog with a small picture of the printer's page in which the
   user places and sizes the image (keeping its proportions or not), the choice of printer
   and orientation, and the one-page print job. The placement rules are plain functions. */
#ifndef NPK_PRINT_H
#define NPK_PRINT_H
#include <windows.h>
#include "qvmfc.h"

class CPluginView;

/* ---- the rules ---- */

/* Printer units per preview unit: the page's width in portrait, its height in landscape,
   over 256; at least 1. */
int PrintPreviewScale(int hres, int vres, BOOL landscape);
/* The image rectangle (preview units) at the size the picture has on the screen, a tenth
   of the page in from the page's corner. */
void PlaceImageRect(RECT *out, LONG width, LONG height, int printerDpi, int screenDpi, int scale,
                    const RECT &pageInPreview, SIZE pagePreview);
/* Brings the image rectangle into the page: each edge clamped (with `shift`, an edge that
   met the page moves the opposite one so the size stays where it can), then, keeping the
   aspect, the smaller side follows the larger. TRUE when the rectangle changed. */
BOOL FitImageRect(RECT *r, const RECT &page, int imageWidth, int imageHeight, BOOL keepAspect, BOOL shift);
/* One step of the mouse on the tracker's part `hit` (the tracker's codes): moving keeps
   the size and stops at the bounds; resizing clamps into the bounds and, keeping the
   aspect, makes the other side follow. `before` is the rectangle before this step. */
void PlacementAdjust(int hit, RECT *r, const RECT &before, const RECT &bounds, int imageWidth, int imageHeight,
                     BOOL keepAspect);

/* ---- the preview ---- */

class CPlacementTracker : public CRectTracker {
public:
  CPlacementTracker();
  void Set(const RECT &rect, const RECT &bounds, int imageWidth, int imageHeight, BOOL keepAspect);
  RECT bounds;
  RECT before;
  int imageWidth, imageHeight;
  BOOL keepAspect;

protected:
  virtual void AdjustRect(int hit, RECT *rect);
};

class CPrintPreview : public CWnd {
public:
  CPrintPreview();
  virtual ~CPrintPreview();
  void SetDIB(HGLOBAL dib);
  void SetPageRect(const RECT &page);
  void SetImageRect(const RECT &image);
  void SetKeepAspect(BOOL keep);
  const RECT &ImageRect() const { return m_image; }
  const RECT &PageRect() const { return m_page; }
  int backgroundBrush, pageBrush;

protected:
  virtual LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam);

private:
  void OnPaint();
  void OnLButtonDown(POINT p);
  void PaletteStep();
  HGLOBAL m_dib;
  HPALETTE m_palette;
  BOOL m_hasPalette;
  LONG m_width, m_height;
  RECT m_page, m_image;
  BOOL m_keepAspect;
  BOOL m_selected;
  CPlacementTracker m_tracker;
};

/* ---- the dialog ---- */

class CPrintSetupDlg : public CDialog {
public:
  CPrintSetupDlg(HGLOBAL dib, HWND parent);
  virtual ~CPrintSetupDlg();
  /* After IDOK: the printer and the image's place on it (printer units of the printable
     area) */
  HDC PrinterDC() const { return m_printerDC; }
  RECT PrintRect() const { return m_imageRect; }
  CPrintPreview &Preview() { return m_preview; }
  int Scale() const { return m_scale; }

protected:
  virtual BOOL OnInitDialog();
  virtual BOOL OnCommand(UINT id, UINT code, HWND control);
  virtual BOOL OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT *result);

private:
  void TakePrinter();
  void ReplaceDC(HDC dc);
  void Layout();
  void FitDialog();
  void PlaceImage();
  void SetOrientation(short orientation);
  void SelectPrinter();
  void Print();
  void Paint();
  void Destroyed();

  HGLOBAL m_dib;
  HDC m_printerDC;
  CPrintDialog *m_printDialog;
  RECT m_pane;
  CPrintPreview m_preview;
  DEVMODEA *m_devmode;
  RECT m_imageRect;
  RECT m_swatches[2];
  RECT m_printable;
  SIZE m_pageSize;
  RECT m_pageInPreview;
  int m_scale;
  int m_screenDpi, m_printerDpi;
  SIZE m_margins;
};

/* The view's Print Image command (and the browser's full-page print): TRUE when a page was
   printed (not when cancelled, without a picture, or when printing failed) */
BOOL NPK_PrintCommand(CPluginView *view);

/* Tests: the job's five calls (NULL puts the system's back) */
struct NPKPRINTJOB {
  int(WINAPI *startDoc)(HDC, const DOCINFOA *);
  int(WINAPI *startPage)(HDC);
  int(WINAPI *endPage)(HDC);
  int(WINAPI *endDoc)(HDC);
  int(WINAPI *abortDoc)(HDC);
};
void NPK_SetPrintJobForTest(const NPKPRINTJOB *job);

#endif
