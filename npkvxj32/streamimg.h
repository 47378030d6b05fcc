/* CStreamImage: one image as it streams in from the browser, turned into a displayable DIB
   through the codec library step by step. It keeps the decode state machine and drives the
   pieces that hold the rest, each with its own state:
     CGrowBuffer     the received bytes, and a transcode's output
     CDecodeSession  the codec's binding and block, and the comments (CCommentText)
     COutputDib      the decoded picture, its 24-bit copy and its palette
     CStreamDisplay  the window side: painting, palettes, notices, the password dialog, and
                     the only calls into the view and the interface layer
     CSourceName     the stream's URL and the image's source name
     CPasswordState  the password asked for and given
   The instance's display object paints each band of new rows into the view at once;
   off-screen objects (Save As, printing) run over a copy of the received bytes to a DIB of a
   chosen depth or, with a target tag, to a transcoded file. */
#ifndef NPK_STREAMIMG_H
#define NPK_STREAMIMG_H
#include <windows.h>
#include "qvmfc.h"
#include "kvxn13.h"
#include "npiface.h"
#include "saverequest.h"
#include "streamerr.h"
#include "growbuffer.h"
#include "decodesession.h"
#include "outputdib.h"
#include "streamdisplay.h"
#include "sourcename.h"
#include "passwordstate.h"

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
  /* Binds the codec library: the object starts in SS_QUERY, or in SS_ERROR (after the
     loader's message) when the library cannot be had. */
  CStreamImage();
  virtual ~CStreamImage();

  /* ---- set up by the interface layer ---- */
  /* The browser instance and its record (for an off-screen object those of the image it
     works for) */
  void SetInstance(NPP npp, PluginInstance *record) { m_display.SetInstance(npp, record); }
  NPP Instance() const { return m_display.Instance(); }
  PluginInstance *Record() const { return m_display.Record(); }
  void SetMode(WORD mode) { m_display.SetMode(mode); }
  BOOL Embedded() const { return m_display.Embedded(); }
  /* The instance's display object: it paints rows and asks for passwords in the page. */
  void MakeDisplay() { m_display.MakeDisplay(); }
  BOOL IsDisplay() const { return m_display.IsDisplay(); }
  /* The view window new rows are painted into */
  void SetPaintTarget(HWND view) { m_display.SetPaintTarget(view); }
  HWND PaintTarget() const { return m_display.PaintTarget(); }
  /* The page's "thumbnail" value: the decode is 2^t times smaller on each side */
  void SetThumbnail(int t) { m_thumbnail = t; }
  int Thumbnail() const { return m_thumbnail; }
  /* The image's source, its file name and the stream's URL (CSourceName) */
  void SetSourceName(LPCSTR text) { m_name.Set(text); }
  BOOL GetSourceName(LPSTR out, int size, BOOL withExtension) const { return m_name.Get(out, size, withExtension); }
  LPCSTR SourceName() const { return m_name.Source(); }
  void SetStreamUrl(LPCSTR url) { m_name.SetStreamUrl(url); }
  LPCSTR StreamUrl() const { return m_name.StreamUrl(); }

  /* ---- the stream ---- */
  /* Grows the input buffer for `requested` bytes (CGrowBuffer's growth rule). FALSE when the
     growth failed: the data received so far is gone and the object is in its error state. */
  BOOL ReserveInput(DWORD requested);
  DWORD InputFree() const { return m_input.Room(); }
  /* Copies the bytes to the end of the input, growing it first when needed: the bytes stored,
     which is 0 (and the error state) when the growth failed. */
  DWORD AppendInput(const void *bytes, DWORD length);
  /* The received bytes are gone (a growth failed): the stream cannot complete. */
  BOOL InputLost() const { return m_inputLost; }
  /* The browser stream ended, normally or not: a KVX4 image, which the codec decodes only
     once its input is complete, is decoded now. After a normal end the codec is told that no
     more bytes will come, and a decode waiting for them finishes (a file without its end
     marker) or ends where the data stops (a file cut short: no notice, what was painted
     stays); a password typed after the last write is tried now. */
  void StreamEnded(BOOL normally);
  BOOL StreamDone() const { return m_streamDone; }
  /* Runs the state machine until it waits for input, waits for a password, finishes or
     fails. */
  void Run();
  int State() const { return m_state; }
  /* The password typed for a protected image: decoding starts again from the first byte,
     at once when the stream has ended. */
  void SupplyPassword(LPCSTR text);
  const CPasswordState &Password() const { return m_password; }

  /* ---- what the codec reported ---- */
  DWORD SourceTag() const { return m_sourceTag; }
  WORD SourceBits() const { return m_sourceBits; }
  /* a progressive JPEG: shown pass by pass */
  BOOL Progressive() const { return m_sourceTag == KVXN13_TAG_PJPG; }
  /* the image carries a palette of its own */
  BOOL OwnPalette() const { return m_ownPalette; }
  /* passes finished (a sequential image has one) */
  int PassCount() const { return m_passCount; }
  /* The codec block: what the query and the decode reported, and how the operation was set
     up */
  const KVXN13_BLOCK &Block() const { return m_session.Block(); }
  /* The comments collected so far, each followed by CR LF: NULL when none */
  const char *Comment() const { return m_session.Comments().Text(); }
  DWORD CommentLength() const { return m_session.Comments().Length(); }
  /* The decoded picture's size (the block's header), 0 before the decode reports it */
  LONG ImageWidth() const;
  LONG ImageHeight() const;
  /* The received bytes, and the output of a transcode */
  const CGrowBuffer &Input() const { return m_input; }
  const CGrowBuffer &Output() const { return m_output; }

  /* ---- the picture and the window side ---- */
  HGLOBAL Dib() const { return m_picture.Dib(); }
  HGLOBAL Dib24() const { return m_picture.Dib24(); }
  HPALETTE Palette() const { return m_picture.Palette(); }
  HPALETTE BrowserPalette() const { return m_display.BrowserPalette(); }
  LONG RowsShown() const { return m_display.RowsShown(); }
  CPasswordDlg *PasswordDialog() const { return m_display.PasswordDialog(); }
  /* Paints the DIB into the paint target at the view's scroll positions: the area, or the
     whole client area when NULL (into `dc` when given, as from a paint handler). */
  void Repaint(const RECT *area, HDC dc = NULL);
  /* Realizes the display palette in the paint target (in the background when embedded): 1
     when colours changed. */
  BOOL RealizeDisplayPalette();
  /* The text on the browser's status line, then in a message box; nothing once the
     instance is gone. */
  void Notify(LPCSTR text);

  /* ---- off-screen work: Save As and printing ---- */
  /* What an off-screen object makes: a file of the `target` kind by transcoding, or with
     target 0 a DIB at the depth the options ask; the options are the object's own copy. */
  void SetTarget(DWORD target, const SaveRequest &options);
  DWORD TargetTag() const { return m_targetTag; }
  /* An off-screen object over a copy of this object's bytes, with its instance and its
     password state, set to make `target` with the options: NULL when no bytes were received
     or it cannot be had. Its input is complete: the codec takes the end of the bytes as the
     end of the file. The caller runs it and deletes it. */
  CStreamImage *NewWorker(DWORD target, const SaveRequest &options) const;
  /* The output of the operation: for a transcode the output buffer, else a fresh DIB for the
     block's header. 0, or NPK_ERR_OUTPUT / NPK_ERR_DIB, the DIB and queue then as they were. */
  LONG AllocateOutput();
  /* Takes what the worker made as this object's received bytes (the ones it had are freed),
     of the kind it made and with its password state; the worker is left without output. */
  void TakeOutputOf(CStreamImage &worker);
  /* Bytes protected with this password (a transcode's result) */
  void ProtectedWith(LPCSTR password)
  {
    m_password.Ask();
    m_password.Give(password);
  }
  /* Turns the DIB by 90, 180 or 270 degrees (any other angle leaves it): FALSE when the
     turn failed, the DIB then as it was. */
  BOOL RotateDIB(int degrees) { return m_picture.Rotate(degrees); }
  /* Prints the picture once, stretched into the destination (printer units), as a one-page
     document: a 24-bit picture as it is, any other depth from a fresh 24-bit decode of the
     received bytes. FALSE when any step failed; a job that was started is then ended or
     aborted. */
  BOOL PrintImage(HDC printer, const RECT &dest);

  /* ---- tests ---- */
  /* the paint target's depth is taken from its device; tests set another (0: the device) */
  static void SetDisplayDepthForTest(int bits);
  /* the largest input buffer (256 MB); tests set a smaller one to make growth fail */
  static void SetInputLimitForTest(DWORD bytes);
  /* the nth output DIB made from now on cannot be had (0: every one can) */
  static void FailDibForTest(int nth);
  void SetPlatformForTest(int platform) { m_display.SetPlatformForTest(platform); }
  void SetStateForTest(int state) { m_state = state; }
  void SetSourceTagForTest(DWORD tag) { m_sourceTag = tag; }
  /* the block, for tests that set up a header of their own */
  KVXN13_BLOCK &BlockForTest() { return m_session.Block(); }

private:
  /* the road of the state machine */
  void Query();
  BOOL DecodeSetup();
  void InitStep();
  void ExecuteStep(DWORD request);
  /* one response of EXECUTE or CONTINUE: TRUE to send CONTINUE again */
  BOOL OnStepResponse(LONG r);
  void StepDone();
  void PassDone();
  void End();
  /* what the steps meet on the way */
  void OnCodecError();
  BOOL EndedShort() const;
  /* no byte will follow those held */
  void InputComplete();
  void PasswordStep();
  BOOL OutputOrStop();
  void RecordOutputSize();
  void PaintNewRows();
  void NewDisplayPalette();
  void LoseInput(LONG status);
  void ErrorNotice();

  CGrowBuffer m_input;
  CGrowBuffer m_output;
  CDecodeSession m_session;
  COutputDib m_picture;
  CStreamDisplay m_display;
  CSourceName m_name;
  CPasswordState m_password;
  SaveRequest m_saveOptions;

  int m_state;              /* StreamState */
  DWORD m_sourceTag;        /* the kind of the received bytes, as the query found it */
  DWORD m_targetTag;        /* 0 for a decode to a DIB, else the kind a transcode makes */
  BOOL m_ownPalette;        /* the image carries a palette of 2..256 colours */
  WORD m_sourceBits;        /* bits per pixel of the source image */
  int m_thumbnail;
  int m_passCount;
  BOOL m_streamDone;        /* the browser stream ended normally */
  BOOL m_inputLost;
  BOOL m_running;           /* inside Run: a nested call (a notice's message loop) does nothing */
  BOOL m_restart;           /* the operation starts again from INIT within this Run */
};

#endif
