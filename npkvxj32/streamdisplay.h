/* CStreamDisplay: the window side of an image: the view window its rows are painted into,
   the browser instance and mode it shows in, the device's depth and palette, the rows of the
   pass painted so far, the error notices and the Supply Password dialog. It is the image's
   only way into the view and the interface layer. An off-screen image (Save As, printing)
   has a display that is not the instance's: it paints nothing and asks for no password. */
#ifndef NPK_STREAMDISPLAY_H
#define NPK_STREAMDISPLAY_H
#include <windows.h>
#include "kvxn13.h"
#include "npiface.h"
#include "outputdib.h"

class CStreamImage;
class CPasswordDlg;
struct PluginInstance;

class CStreamDisplay {
public:
  CStreamDisplay();
  /* destroys the password dialog's window and the dialog */
  ~CStreamDisplay();

  /* The browser instance and its record (NULL, NULL for an image of no instance) */
  void SetInstance(NPP npp, PluginInstance *record)
  {
    m_instance = npp;
    m_record = record;
  }
  NPP Instance() const { return m_instance; }
  PluginInstance *Record() const { return m_record; }
  /* The browser destroyed the instance while a call of the plug-in for it still runs: the
     image shows nothing more and asks nothing of the browser (CInstanceCall). */
  BOOL Gone() const;
  void SetMode(WORD mode) { m_mode = mode; }
  BOOL Embedded() const { return m_mode == NP_EMBED; }
  /* the instance's display object: paints rows, asks for passwords in the page */
  void MakeDisplay() { m_isDisplay = TRUE; }
  BOOL IsDisplay() const { return m_isDisplay; }
  void SetPaintTarget(HWND view) { m_paintTarget = view; }
  HWND PaintTarget() const { return m_paintTarget; }
  /* the platform (1 Win32s, 2 Windows 95, 3 Windows NT) is the system's; tests set another */
  void SetPlatformForTest(int platform) { m_platform = platform; }
  /* the palette the browser's window had before the image's own */
  HPALETTE BrowserPalette() const { return m_browserPalette; }
  /* rows of the current pass painted so far */
  LONG RowsShown() const { return m_rowsShown; }
  /* A new pass (or a new output) is painted from its first row. */
  void NewPass() { m_rowsShown = 0; }

  /* The rows the decode delivers, as this display shows them: the depth of the paint
     target's device (nothing is set when no device context can be had), dithered for 16
     bits and fewer, and for 8 bits and fewer the browser's palette or the picture's own.
     FALSE, with the status NPK_ERR_PALETTE, when the browser's palette cannot be taken. */
  BOOL ChooseDepth(KVXN13_BLOCK &block, BOOL progressive, BOOL ownPalette);
  /* Realizes the palette in the paint target (in the background when embedded): 1 when
     colours changed. */
  BOOL Realize(HPALETTE palette) const;
  /* A new display palette for the picture from the block's colours, realized. */
  void NewPalette(const KVXN13_BLOCK &block, COutputDib &picture) const;
  /* Paints the band of rows the codec delivered since the last band (rowSize bytes each),
     converting them into the 24-bit copy first where the display needs one. */
  void PaintNewRows(const KVXN13_BLOCK &block, LONG rowSize, COutputDib &picture);
  /* Paints the picture into the paint target at the view's scroll positions: the area, or
     the whole client area when NULL (into `dc` when given, as from a paint handler). */
  void Repaint(const RECT *area, HDC dc, const COutputDib &picture) const;
  /* The text on the browser's status line, then in a message box; nothing once the
     instance is gone. */
  void Notify(LPCSTR text) const;
  /* The decode ended: a full page gets its scroll bars and the keyboard focus. */
  void Finished() const;
  /* The codec refused the data for want of a password: the instance's display opens the
     Supply Password dialog beside the page (one per image; a wrong password asks again in
     the same one). */
  void AskPassword(CStreamImage *image);
  /* the Supply Password dialog while it exists */
  CPasswordDlg *PasswordDialog() const { return m_passwordDialog; }

  /* the paint target's depth is taken from its device; tests set another (0: the device) */
  static void SetDepthForTest(int bits);

private:
  int Depth() const;
  BOOL TakeBrowserPalette(KVXN13_BLOCK &block);
  CStreamDisplay(const CStreamDisplay &);
  CStreamDisplay &operator=(const CStreamDisplay &);

  HWND m_paintTarget;
  NPP m_instance;
  PluginInstance *m_record;
  WORD m_mode;
  BOOL m_isDisplay;
  HPALETTE m_browserPalette;
  int m_platform;
  LONG m_rowsShown;
  CPasswordDlg *m_passwordDialog;
};

/* The platform: 1 Win32s (or unknown), 2 Windows 95 family, 3 Windows NT */
int GetPlatform();

#endif
