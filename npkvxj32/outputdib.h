/* COutputDib: the picture an image decodes to: the packed DIB the codec writes its rows into
   (bottom-up, locked while it is held), a 24-bit copy for displays that are not shown 16-bit
   rows, and the display palette. */
#ifndef NPK_OUTPUTDIB_H
#define NPK_OUTPUTDIB_H
#include <windows.h>
#include "kvxn13.h"

class COutputDib {
public:
  COutputDib();
  ~COutputDib();

  HGLOBAL Dib() const { return m_dib; }
  HGLOBAL Dib24() const { return m_dib24; }
  /* What is painted: the 24-bit copy when there is one, else the DIB */
  HGLOBAL Shown() const { return m_dib24 ? m_dib24 : m_dib; }
  HPALETTE Palette() const { return m_palette; }

  /* A new DIB for the header, its colour table from `colours`, and the codec's output queue
     aimed at its rows (from their end when the queue asks for reverse order). The old DIB goes
     only once the new one is had, as the queue still points into it: FALSE, the DIB and the
     queue as they were, when it cannot be had. */
  BOOL Make(const BITMAPINFOHEADER &header, const RGBQUAD *colours, KVXN13_QUEUE &queue);
  /* Rows first..last of the pass, 16-bit in the DIB, into the 24-bit copy (made on first use);
     `reverse` when the rows arrive top first. */
  void ConvertRows16To24(LONG first, LONG last, BOOL reverse);
  /* No 24-bit copy is kept. */
  void Drop24();
  /* A new display palette from `count` colours (at most 256 are taken); the old one is
     deleted. */
  void NewPalette(const RGBQUAD *colours, DWORD count);
  /* Turns the DIB by 90, 180 or 270 degrees (any other angle leaves it): FALSE when the turn
     failed, the DIB then as it was. */
  BOOL Rotate(int degrees);

  /* the nth DIB made from now on cannot be had (0: every one can) */
  static void FailForTest(int nth);

private:
  COutputDib(const COutputDib &);
  COutputDib &operator=(const COutputDib &);

  /* The 24-bit copy of the DIB's header (its size at the DIB's width and height): NULL when it
     cannot be had. */
  static HGLOBAL Make24(const BITMAPINFOHEADER &source);

  HGLOBAL m_dib;
  HGLOBAL m_dib24;
  HPALETTE m_palette;
};

#endif
