/* CStreamImage: one image as it streams in from the browser, turned into a displayable DIB
   through the codec library step by step. It owns the growing buffer of received bytes, one
   codec block, the decode state machine, the display DIB and its palette, the comments and
   the password state. The instance's display object paints each band of new rows into the
   view at once; off-screen objects (Save As, printing) run over a copy of the received bytes
   to a DIB of a chosen depth or, with a target tag, to a transcoded file. */
#ifndef NPK_STREAMIMG_H
#define NPK_STREAMIMG_H
#include <windows.h>
#include "qvmfc.h"
#include "kvxn13.h"
#include "npiface.h"
#include "codec.h"
#include "saverequest.h"
#include "sourcename.h"
#include "passwordstate.h"
#include "growbuffer.h"
#include "streamerr.h"
#include "decodesession.h"
#include "outputdib.h"
#include "streamdisplay.h"

enum StreamState {
  SS_QUERY = 1,       /* query the data received so far */
  SS_INIT = 2,        /* INIT */
  SS_RESUME = 3,      /* INIT went on with CONTINUE after more data */
  SS_EXECUTE = 4,
  SS_CONTINUE = 5,
  SS_PASS_DONE = 6,
  SS_WAIT_INPUT = 7,  /* becomes SS_CONTINUE at the next Run */
  SS_END = 8,
  SS_ERROR = 9
};

class CStreamImage : public CWnd {
public:
  CStreamImage();
  virtual ~CStreamImage();

  /* The window side (CStreamDisplay): the browser instance, its mode, whether this is the
     instance's display object, and the view window rows are painted into */
  void SetInstance(NPP npp) { m_display.SetInstance(npp); }
  NPP Instance() const { return m_display.Instance(); }
  void SetMode(WORD m) { m_display.SetMode(m); }
  WORD Mode() const { return m_display.Mode(); }
  BOOL Embedded() const { return m_display.Embedded(); }
  void SetDisplay(BOOL display) { m_display.SetDisplay(display); }
  BOOL IsDisplay() const { return m_display.IsDisplay(); }
  void SetPaintTarget(HWND view) { m_display.SetPaintTarget(view); }
  HWND PaintTarget() const { return m_display.PaintTarget(); }
  HPALETTE BrowserPalette() const { return m_display.BrowserPalette(); }
  LONG RowsShown() const { return m_display.RowsShown(); }
  CPasswordDlg *PasswordDialog() const { return m_display.PasswordDialog(); }
  /* The image's source, its file name and the stream's URL (CSourceName) */
  void SetSourceName(LPCSTR text) { m_name.Set(text); }
  BOOL GetSourceName(LPSTR out, int size, BOOL withExtension) const { return m_name.Get(out, size, withExtension); }
  LPCSTR SourceName() const { return m_name.Source(); }
  void SetStreamUrl(LPCSTR url) { m_name.SetStreamUrl(url); }
  LPCSTR StreamUrl() const { return m_name.StreamUrl(); }

  /* Grows the input buffer for `requested` bytes (the growth rule below). FALSE when the
     growth failed: the data received so far is gone and the object is in its error state. */
  BOOL ReserveInput(DWORD requested);
  DWORD InputFree() const { return m_input.Room(); }
  /* Copies the bytes to the end of the input, growing it first when needed: the bytes stored,
     which is 0 (and the error state) when the growth failed. */
  DWORD AppendInput(const void *bytes, DWORD length);
  /* Runs the state machine until it waits for input, waits for a password, finishes or
     fails. */
  void Run();
  /* The password typed for a protected image: decoding starts again from the first byte. */
  void SupplyPassword(LPCSTR text);
  const CPasswordState &Password() const { return m_password; }
  /* The password state of another object over the same bytes (a worker's, or its source's). */
  void CopyPasswordFrom(const CStreamImage &other) { m_password = other.m_password; }
  /* Bytes protected with this password (a transcode's result) */
  void ProtectedWith(LPCSTR password)
  {
    m_password.Ask();
    m_password.Give(password);
  }
  /* The browser stream ended normally: a password typed while it was open is tried now. */
  void StreamEnded();
  /* The output of the operation: for a transcode the output buffer, else a fresh DIB for the
     block's header. 0, or NPK_ERR_OUTPUT / NPK_ERR_DIB, the DIB and queue then as they were. */
  LONG AllocateOutput();
  /* Paints the DIB into the paint target at the view's scroll positions: the area, or the
     whole client area when NULL (into `dc` when given, as from a paint handler). */
  void Repaint(const RECT *area, HDC dc = NULL);
  /* Realizes the display palette in the paint target (in the background when embedded): 1
     when colours changed. */
  BOOL RealizeDisplayPalette();
  /* The text on the browser's status line, then in a message box. */
  void Notify(LPCSTR text);
  /* The received bytes, and the output of a transcode */
  const CGrowBuffer &Input() const { return m_input; }
  const CGrowBuffer &Output() const { return m_output; }
  /* Takes the worker's transcode output as this object's received bytes (the ones it had are
     freed); the worker is left without output. */
  void TakeOutputOf(CStreamImage &worker);
  /* Turns the DIB by 90, 180 or 270 degrees (any other angle leaves it): FALSE when the
     turn failed, the DIB then as it was. */
  BOOL RotateDIB(int degrees) { return m_picture.Rotate(degrees); }
  /* The decoded picture (COutputDib): the DIB, its 24-bit copy for display, the palette */
  HGLOBAL Dib() const { return m_picture.Dib(); }
  HGLOBAL Dib24() const { return m_picture.Dib24(); }
  HPALETTE Palette() const { return m_picture.Palette(); }
  /* Prints the picture once, stretched into the destination (printer units), as a one-page
     document: a 24-bit picture as it is, any other depth from a fresh 24-bit decode of the
     received bytes. FALSE when any step failed; a job that was started is then ended or
     aborted. */
  BOOL PrintImage(HDC printer, const RECT &dest);

  /* The codec block: what the query and the decode reported, and how the operation was set
     up */
  const KVXN13_BLOCK &Block() const { return m_session.Block(); }
  /* The comments collected so far, each followed by CR LF: NULL when none */
  const char *Comment() const { return m_session.Comments().Text(); }
  DWORD CommentLength() const { return m_session.Comments().Length(); }
  /* The browser has sent every byte: the codec may take the end of the input as the end of
     the image. */
  void MarkInputComplete() { m_session.Block().input.flags |= KVXN13_QF_INPUT_COMPLETE; }
  /* The decoded picture's size (the block's header), 0 before the decode reports it */
  LONG ImageWidth() const;
  LONG ImageHeight() const;

  /* the paint target's depth is taken from its device; tests set another (0: the device) */
  static void SetDisplayDepthForTest(int bits);
  /* the largest input buffer (256 MB); tests set a smaller one to make growth fail */
  static void SetInputLimitForTest(DWORD bytes);
  void SetPlatformForTest(int platform) { m_display.SetPlatformForTest(platform); }
  /* the nth output DIB made from now on cannot be had (0: every one can) */
  static void FailDibForTest(int nth);
  /* the block, for tests that set up a header of their own */
  KVXN13_BLOCK &BlockForTest() { return m_session.Block(); }

  BOOL progressive;
  int state;
  BOOL ownPalette;
  DWORD sourceTag;
  DWORD targetTag;
  int thumbnail;
  WORD sourceBits;
  SaveRequest saveOptions;
  DWORD streamLength;
  BOOL streamDone;
  int passCount;          /* passes finished (a sequential image has one) */
  BOOL inputLost;         /* a buffer growth failed: the stream cannot complete */

private:
  CGrowBuffer m_input;
  CGrowBuffer m_output;
  CSourceName m_name;
  CPasswordState m_password;
  CDecodeSession m_session;
  COutputDib m_picture;
  CStreamDisplay m_display;

  void Query();
  BOOL DecodeSetup();
  void InitStep();
  void ExecuteStep(DWORD request);
  /* one response of EXECUTE or CONTINUE: TRUE to send CONTINUE again */
  BOOL OnStepResponse(LONG r);
  BOOL OutputOrStop();
  void PassDone();
  void End();
  void PasswordStep();
  void OnCodecError();
  void RecordOutputSize();
  void PaintNewRows();
  void NewDisplayPalette();
  void InputLost(LONG status);
  BOOL m_running;
};


#endif
