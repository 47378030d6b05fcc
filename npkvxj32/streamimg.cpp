/* CStreamImage: the received bytes, the decode state machine and the display DIB. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <new>
#include "streamimg.h"
#include "packdib.h"
#include "plugin.h"
#include "view.h"
#include "dialogs.h"
#include "notice.h"
#include "npkres.h"
#include "dibgeom.h"
#include "savepipe.h"

/* the transcode output's room beyond the size of its input */
static const DWORD kOutputSlack = 10000;

static int g_testDepth;

void CStreamImage::SetDisplayDepthForTest(int bits)
{
  g_testDepth = bits;
}

void CStreamImage::SetInputLimitForTest(DWORD bytes)
{
  CGrowBuffer::SetLimitForTest(bytes);
}

void CStreamImage::FailDibForTest(int nth)
{
  COutputDib::FailForTest(nth);
}

int GetPlatform()
{
  OSVERSIONINFOA v;
  memset(&v, 0, sizeof(v));
  v.dwOSVersionInfoSize = sizeof(v);
  if (!GetVersionExA(&v) || v.dwPlatformId == 0)
    return 1;
  if (v.dwPlatformId == 1)
    return 2;
  return 3;
}

static BOOL IsPasswordStatus(LONG status)
{
  return status == KVXN13_ERR_PASSWORD_NEEDED || status == KVXN13_ERR_PASSWORD_WRONG;
}

CStreamImage::CStreamImage()
  : paintTarget(NULL), progressive(FALSE), state(SS_QUERY), platform(0), rowsShown(0), instance(NULL),
    embedded(FALSE), ownPalette(FALSE), mode(0), browserPalette(NULL), sourceTag(0), targetTag(0), thumbnail(0),
    isDisplay(FALSE), sourceBits(0), passwordDialog(NULL),
    streamLength(0), streamDone(FALSE), passCount(0), inputLost(FALSE), m_running(FALSE)
{
  if (!m_session.Load())
    state = SS_ERROR;
  platform = GetPlatform();
}

CStreamImage::~CStreamImage()
{
  /* the codec lets go of the block before the buffers and the DIB it points into go */
  m_session.Close();
  KVXN13_BLOCK &block = m_session.Block();
  if (passwordDialog) {
    passwordDialog->DestroyWindow();
    delete passwordDialog;
    passwordDialog = NULL;
  }
  m_input.Release(block.input);
  m_output.Release(block.output);
}

/* ---- the received bytes ---- */

/* The received data is gone: decoding cannot go on from the middle of the stream. */
void CStreamImage::InputLost(LONG status)
{
  KVXN13_BLOCK &block = m_session.Block();
  int before = state;
  inputLost = TRUE;
  block.status = status;
  state = SS_ERROR;
  if (before != SS_ERROR) {
    char text[64];
    snprintf(text, sizeof(text), "MorvaneError %d/%d", (int)block.status, SS_ERROR);
    Notify(text);
  }
}

BOOL CStreamImage::ReserveInput(DWORD requested)
{
  KVXN13_BLOCK &block = m_session.Block();
  LONG error = m_input.Grow(requested, block.input);
  if (!error)
    return TRUE;
  InputLost(error);
  return FALSE;
}

DWORD CStreamImage::AppendInput(const void *bytes, DWORD length)
{
  KVXN13_BLOCK &block = m_session.Block();
  if (!bytes || !length)
    return 0;
  /* the status is the buffer's own: the codec's last one (a password asked for, say) is no
     cause of this */
  LONG error = m_input.MakeRoom(length, block.input);
  if (error) {
    InputLost(error);
    return 0;
  }
  m_input.Append(bytes, length, block.input);
  return length;
}

LONG CStreamImage::AllocateOutput()
{
  KVXN13_BLOCK &block = m_session.Block();
  if (targetTag == KVXN13_TAG_KX2E || targetTag == KVXN13_TAG_JPEG || targetTag == KVXN13_TAG_PJPG ||
      targetTag == KVXN13_TAG_KX2J) {
    rowsShown = 0;
    DWORD held = m_input.Held();
    DWORD requested = held + kOutputSlack < held ? 0xFFFFFFFFu : held + kOutputSlack;
    LONG error = m_output.Grow(requested, block.output);
    if (!error)
      return 0;
    block.status = error;
    return NPK_ERR_OUTPUT;
  }
  /* a standard bottom-up DIB for what the codec reported, its colour count held to the depth;
     made before the old one goes, whose rows the codec's queue still points into */
  BITMAPINFOHEADER h = block.header;
  h.biSize = sizeof(BITMAPINFOHEADER);
  if (h.biHeight < 0)
    h.biHeight = -h.biHeight;
  h.biSizeImage = DIBImageSize(&h);
  if (!m_picture.Make(h, block.colours, block.output))
    return NPK_ERR_DIB;
  rowsShown = 0;
  return 0;
}

void CStreamImage::RecordOutputSize()
{
  KVXN13_BLOCK &block = m_session.Block();
  m_output.HoldUpTo(block.output);
}

/* ---- query and decode setup ---- */

void CStreamImage::Query()
{
  KVXN13_BLOCK &block = m_session.Block();
  KVXN13_BLOCK local;
  if (!m_session.Query(local)) {
    /* more bytes may still make the header whole; anything else is final */
    if (local.status == KVXN13_ERR_NOT_RECOGNISED) {
      Notify("Unknown file type");
      state = SS_ERROR;
    } else if (local.status && local.status != KVXN13_ERR_TRUNCATED) {
      block.status = local.status;
      state = SS_ERROR;
    } else if (block.input.flags) {
      state = SS_ERROR;
    }
    return;
  }
  int next = SS_INIT;
  sourceTag = local.header.biCompression;
  switch (sourceTag) {
  case KVXN13_TAG_PJPG:
    progressive = TRUE;
    break;
  case KVXN13_TAG_JPEG:
    progressive = FALSE;
    break;
  case KVXN13_TAG_KX2E:
  case KVXN13_TAG_KVX4:
  case KVXN13_TAG_KX2J:
  case KVXN13_TAG_KVXJ:
    progressive = FALSE;
    ownPalette = (local.p.query.replyFlags & KVXN13_QUERY_PALETTE) && local.header.biClrImportant >= 2 &&
                 local.header.biClrImportant <= 256;
    break;
  default:
    next = SS_ERROR;
    Notify("Unknown file type");
    break;
  }
  if (next != SS_ERROR && !DecodeSetup())
    next = SS_ERROR;
  if (!targetTag) {
    if (next != SS_ERROR && local.header.biHeight < 0)
      block.output.flags |= KVXN13_QF_REVERSE;
    if (next != SS_ERROR)
      sourceBits = local.header.biBitCount;
    if (!embedded && (local.p.query.replyFlags & KVXN13_QUERY_PALETTE)) {
      memcpy(block.colours, local.colours, sizeof(block.colours));
      block.header.biClrUsed = local.header.biClrUsed;
      block.header.biClrImportant = local.header.biClrImportant;
      NewDisplayPalette();
      ownPalette = TRUE;
    }
  } else if (next != SS_ERROR) {
    block.header.biHeight = local.header.biHeight < 0 ? -local.header.biHeight : local.header.biHeight;
  }
  state = next;
}

int CStreamImage::OutputDepth()
{
  if (g_testDepth)
    return g_testDepth;
  HDC dc = GetDC(paintTarget);
  if (!dc)
    return 0;
  int bits = GetDeviceCaps(dc, BITSPIXEL) * GetDeviceCaps(dc, PLANES);
  ReleaseDC(paintTarget, dc);
  return bits;
}

BOOL CStreamImage::TakeBrowserPalette()
{
  KVXN13_BLOCK &block = m_session.Block();
  HWND top = paintTarget ? GetAncestor(paintTarget, GA_ROOT) : NULL;
  if (!top)
    return TRUE;
  HDC dc = GetDC(top);
  if (!dc)
    return TRUE;
  HPALETTE previous = SelectPalette(dc, (HPALETTE)GetStockObject(DEFAULT_PALETTE), TRUE);
  if (previous)
    SelectPalette(dc, previous, TRUE);
  ReleaseDC(top, dc);
  if (!previous)
    return FALSE;
  browserPalette = previous;
  DWORD count = 0;
  RGBQuadsFromPalette(previous, block.colours, &count);
  block.header.biClrUsed = count;
  return TRUE;
}

BOOL CStreamImage::DecodeSetup()
{
  KVXN13_BLOCK &block = m_session.Block();
  m_session.Begin();
  if (m_password.Asked() && m_password.Given())
    m_password.Fill(block.password);
  if (targetTag)
    return m_session.SetupTranscode(targetTag, sourceTag, saveOptions);
  DWORD &flags = block.p.decode.flags;
  KVXN13_DECODE &d = block.p.decode;
  if (isDisplay) {
    block.comment = NULL;
    block.commentSize = 0;
    flags |= KVXN13_F_DIB_ROWS | KVXN13_F_CALLER_BUFFERS;
    d.scale = (DWORD)thumbnail;
    if (thumbnail == 3 && !progressive)
      flags |= KVXN13_F_FAST;
    int bits = OutputDepth();
    if (bits) {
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
        d.outBits = platform == 2 || platform == 3 ? 16 : 8;
        flags |= KVXN13_F_DITHER;
        break;
      default:
        d.outBits = 24;
        break;
      }
      if (d.outBits <= 8) {
        if (!progressive && mode == NP_FULL && !ownPalette)
          flags |= KVXN13_F_OWN_PALETTE | KVXN13_F_TWO_PASS;
        if ((mode == NP_EMBED || !ownPalette) && !TakeBrowserPalette()) {
          block.status = NPK_ERR_PALETTE;
          return FALSE;
        }
      }
    }
  } else {
    m_session.SetupFileDepth(saveOptions.bmpBits);
  }
  m_session.SetupDecode(sourceTag);
  return TRUE;
}

/* ---- the steps ---- */

/* A refusal for want of a password asks for one and starts again from INIT; any other
   error ends the decode. */
void CStreamImage::OnCodecError()
{
  KVXN13_BLOCK &block = m_session.Block();
  if (IsPasswordStatus(block.status)) {
    PasswordStep();
    state = SS_INIT;
  } else {
    state = SS_ERROR;
  }
}

void CStreamImage::InitStep()
{
  DWORD request = state == SS_INIT ? KVXN13_REQ_INIT : KVXN13_REQ_CONTINUE;
  for (;;) {
    LONG r = m_session.Request(request);
    request = KVXN13_REQ_CONTINUE;
    switch (r) {
    case KVXN13_RES_DONE:
      if (targetTag)
        RecordOutputSize();
      m_session.TakeComment(FALSE);
      state = SS_EXECUTE;
      return;
    case KVXN13_RES_ERROR:
      OnCodecError();
      return;
    case KVXN13_RES_NEED_INPUT:
      state = SS_RESUME;
      return;
    case KVXN13_RES_COMMENT_ROOM:
      m_session.LendComment();
      break;
    case KVXN13_RES_COMMENT:
      m_session.TakeComment(TRUE);
      break;
    default:
      state = SS_ERROR;
      return;
    }
  }
}

/* A new output, or the error state when it cannot be had: the codec is not asked to go on
   with rows that have nowhere to go. */
BOOL CStreamImage::OutputOrStop()
{
  KVXN13_BLOCK &block = m_session.Block();
  LONG e = AllocateOutput();
  if (!e)
    return TRUE;
  block.status = e;
  state = SS_ERROR;
  return FALSE;
}

BOOL CStreamImage::OnStepResponse(LONG r)
{
  KVXN13_BLOCK &block = m_session.Block();
  switch (r) {
  case KVXN13_RES_DONE:
    if (targetTag)
      RecordOutputSize();
    m_session.TakeComment(FALSE);
    state = SS_PASS_DONE;
    return FALSE;
  case KVXN13_RES_ERROR:
    OnCodecError();
    return FALSE;
  case KVXN13_RES_PROGRESS:
  case KVXN13_RES_STEP:
    return TRUE;
  case KVXN13_RES_ROWS:
    if (isDisplay)
      PaintNewRows();
    else if (targetTag)
      RecordOutputSize();
    if (block.input.flags & KVXN13_QF_INPUT_COMPLETE) {
      state = SS_END;
      return FALSE;
    }
    return TRUE;
  case KVXN13_RES_PALETTE:
    NewDisplayPalette();
    return OutputOrStop();
  case KVXN13_RES_NEED_OUTPUT:
    if (targetTag)
      RecordOutputSize();
    return OutputOrStop();
  case KVXN13_RES_NEED_INPUT:
    state = SS_WAIT_INPUT;
    return FALSE;
  case KVXN13_RES_COMMENT_ROOM:
    m_session.LendComment();
    return TRUE;
  case KVXN13_RES_COMMENT:
    m_session.TakeComment(TRUE);
    return TRUE;
  default:
    state = SS_ERROR;
    return FALSE;
  }
}

void CStreamImage::ExecuteStep(DWORD request)
{
  LONG r = m_session.Request(request);
  if (!OnStepResponse(r))
    return;
  if (request == KVXN13_REQ_EXECUTE) {
    state = SS_CONTINUE;
    return;
  }
  do
    r = m_session.Request(KVXN13_REQ_CONTINUE);
  while (OnStepResponse(r));
}

void CStreamImage::PassDone()
{
  KVXN13_BLOCK &block = m_session.Block();
  passCount++;
  DWORD &flags = block.p.decode.flags;
  if (!progressive) {
    state = SS_END;
  } else if (targetTag == KVXN13_TAG_JPEG) {
    if (flags & KVXN13_F_FINAL_PASS) {
      state = SS_END;
    } else {
      flags |= KVXN13_F_ALL_INPUT;
      rowsShown = 0;
      state = SS_EXECUTE;
    }
  } else if (!(flags & KVXN13_F_FINAL_PASS)) {
    /* the next pass shows everything received so far, from the top */
    flags |= KVXN13_F_ALL_INPUT;
    rowsShown = 0;
    state = SS_EXECUTE;
  } else if (!embedded && block.p.decode.outBits && block.p.decode.outBits <= 8 && !(flags & KVXN13_F_OWN_PALETTE)) {
    /* one last pass with colours chosen from the finished picture */
    block.p.decode.scan = block.p.decode.scans;
    flags |= KVXN13_F_OWN_PALETTE | KVXN13_F_TWO_PASS | KVXN13_F_COLOUR_COUNT;
    rowsShown = 0;
    state = SS_EXECUTE;
  } else {
    state = SS_END;
  }
}

void CStreamImage::End()
{
  m_session.Request(KVXN13_REQ_END);
  PluginInstance *record = isDisplay ? NPK_Record(instance) : NULL;
  if (record && mode == NP_FULL && record->view && record->view->GetSafeHwnd()) {
    record->view->EnableScrollBars();
    ::SetFocus(record->view->GetSafeHwnd());
  }
}

void CStreamImage::PasswordStep()
{
  m_password.Ask();
  PluginInstance *record = NPK_Record(instance);
  if (!record || !isDisplay)
    return;
  /* one dialog per image: a wrong password asks again in the same one */
  if (passwordDialog) {
    passwordDialog->Ask();
    return;
  }
  HWND parent = record->view ? record->view->GetSafeHwnd() : NULL;
  /* without a dialog the picture waits, as when the dialog is cancelled */
  passwordDialog = new (std::nothrow) CPasswordDlg(parent, this);
  if (passwordDialog && !passwordDialog->Create(parent)) {
    delete passwordDialog;
    passwordDialog = NULL;
  }
}

void CStreamImage::SupplyPassword(LPCSTR text)
{
  KVXN13_BLOCK &block = m_session.Block();
  if (!m_password.Asked())
    return;
  m_password.Give(text);
  m_password.Fill(block.password);
  /* decoding starts again on the whole data */
  m_input.Rewind(block.input);
  if (streamDone)
    Run();
}

void CStreamImage::StreamEnded()
{
  streamDone = TRUE;
  /* a password typed while the stream was still open has not been tried: no write will come
     to run the decode now */
  if (m_password.Asked() && m_password.Given() && state == SS_INIT)
    Run();
}

void CStreamImage::Run()
{
  KVXN13_BLOCK &block = m_session.Block();
  if (m_running)
    return;
  m_running = TRUE;
  int before = state;
  do {
    if (state == SS_WAIT_INPUT)
      state = SS_CONTINUE;
    if (state == SS_PASS_DONE)
      PassDone();
    if (state == SS_QUERY)
      Query();
    if (state == SS_INIT || state == SS_RESUME)
      InitStep();
    if (state == SS_EXECUTE)
      ExecuteStep(KVXN13_REQ_EXECUTE);
    if (state == SS_CONTINUE)
      ExecuteStep(KVXN13_REQ_CONTINUE);
    if (state == SS_END)
      End();
  } while (state == SS_PASS_DONE);
  m_running = FALSE;
  if (state == SS_ERROR && before != SS_ERROR) {
    char text[64];
    snprintf(text, sizeof(text), "MorvaneError %d/%d", (int)block.status, SS_ERROR);
    Notify(text);
  }
}

/* ---- display ---- */

LONG CStreamImage::ImageWidth() const
{
  const KVXN13_BLOCK &block = m_session.Block();
  return block.header.biWidth;
}

LONG CStreamImage::ImageHeight() const
{
  const KVXN13_BLOCK &block = m_session.Block();
  return block.header.biHeight < 0 ? -block.header.biHeight : block.header.biHeight;
}

void CStreamImage::NewDisplayPalette()
{
  KVXN13_BLOCK &block = m_session.Block();
  m_picture.NewPalette(block.colours, block.header.biClrUsed);
  RealizeDisplayPalette();
}

BOOL CStreamImage::RealizeDisplayPalette()
{
  return RealizeWindowPalette(paintTarget, m_picture.Palette(), embedded);
}

static void ScrollOffsets(HWND hwnd, int *x, int *y)
{
  *x = GetScrollPos(hwnd, SB_HORZ);
  *y = GetScrollPos(hwnd, SB_VERT);
}

void CStreamImage::PaintNewRows()
{
  KVXN13_BLOCK &block = m_session.Block();
  const KVXN13_QUEUE &q = block.output;
  LONG rowSize = (LONG)block.p.decode.rowBytes;
  if (rowSize <= 0) {
    BITMAPINFOHEADER h = block.header;
    h.biHeight = 1;
    rowSize = (LONG)DIBImageSize(&h);
  }
  if (rowSize <= 0 || !q.start)
    return;
  HDC dc = paintTarget ? GetDC(paintTarget) : NULL;
  RECT client = {0, 0, 0, 0};
  if (dc)
    GetClientRect(paintTarget, &client);
  int sx = 0, sy = 0;
  if (dc)
    ScrollOffsets(paintTarget, &sx, &sy);
  LONG previous = rowsShown, done;
  RECT band = {0, 0, 0, 0};
  BOOL paint = FALSE;
  if (q.flags & KVXN13_QF_REVERSE) {
    done = (LONG)((q.end - q.rear) / rowSize);
    if (dc && rowsShown - sy < client.bottom) {
      SetRect(&band, 0, rowsShown - sy, client.right, done - sy);
      paint = TRUE;
    }
  } else {
    done = (LONG)((q.rear - q.front) / rowSize);
    LONG total = (LONG)((q.end - q.start) / rowSize);
    SetRect(&band, -sx, total - done - sy, ImageWidth() - sx, total - previous - sy);
    paint = dc != NULL;
  }
  rowsShown = done;
  if (block.p.decode.outBits == 16 && platform != 2)
    m_picture.ConvertRows16To24(previous, done, (q.flags & KVXN13_QF_REVERSE) != 0);
  else
    m_picture.Drop24();
  if (paint && band.bottom > band.top) {
    if (block.header.biBitCount <= 8 && !m_picture.Palette())
      NewDisplayPalette();
    PaintDIB(dc, m_picture.Shown(), m_picture.Palette(), &band, sx, sy);
  }
  if (dc)
    ReleaseDC(paintTarget, dc);
}

void CStreamImage::Repaint(const RECT *area, HDC dc)
{
  HGLOBAL d = m_picture.Shown();
  if (!paintTarget || !d)
    return;
  RECT r;
  if (area)
    r = *area;
  else
    GetClientRect(paintTarget, &r);
  HDC own = dc ? NULL : GetDC(paintTarget);
  if (!dc)
    dc = own;
  if (!dc)
    return;
  int sx, sy;
  ScrollOffsets(paintTarget, &sx, &sy);
  PaintDIB(dc, d, m_picture.Palette(), &r, sx, sy);
  if (own)
    ReleaseDC(paintTarget, own);
}

void CStreamImage::TakeOutputOf(CStreamImage &worker)
{
  KVXN13_BLOCK &block = m_session.Block();
  m_input.Release(block.input);
  m_input.Take(worker.m_output);
  memset(&worker.m_session.Block().output, 0, sizeof(worker.m_session.Block().output));
  m_input.Rewind(block.input);
}

void CStreamImage::Notify(LPCSTR text)
{
  if (instance)
    NPN_Status(instance, text);
  NPK_MessageBox(NULL, text, NULL, MB_OK);
}
