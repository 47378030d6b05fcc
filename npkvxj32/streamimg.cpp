/* CStreamImage: the received bytes, the decode state machine and the display DIB. */
#include <stdio.h>
#include <string.h>
#include "streamimg.h"
#include "packdib.h"

/* the transcode output's room beyond the size of its input */
static const DWORD kOutputSlack = 10000;

void CStreamImage::SetDisplayDepthForTest(int bits)
{
  CStreamDisplay::SetDepthForTest(bits);
}

void CStreamImage::SetInputLimitForTest(DWORD bytes)
{
  CGrowBuffer::SetLimitForTest(bytes);
}

void CStreamImage::FailDibForTest(int nth)
{
  COutputDib::FailForTest(nth);
}

static BOOL IsPasswordStatus(LONG status)
{
  return status == KVXN13_ERR_PASSWORD_NEEDED || status == KVXN13_ERR_PASSWORD_WRONG;
}

CStreamImage::CStreamImage()
  : progressive(FALSE), state(SS_QUERY), ownPalette(FALSE), sourceTag(0), targetTag(0), thumbnail(0), sourceBits(0),
    streamLength(0), streamDone(FALSE), passCount(0), inputLost(FALSE), m_running(FALSE)
{
  if (!m_session.Load())
    state = SS_ERROR;
}

CStreamImage::~CStreamImage()
{
  /* the codec lets go of the block before the buffers and the DIB it points into go */
  m_session.Close();
  KVXN13_BLOCK &block = m_session.Block();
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
    m_display.NewPass();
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
  m_display.NewPass();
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
    if (!m_display.Embedded() && (local.p.query.replyFlags & KVXN13_QUERY_PALETTE)) {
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
  if (m_display.IsDisplay()) {
    block.comment = NULL;
    block.commentSize = 0;
    flags |= KVXN13_F_DIB_ROWS | KVXN13_F_CALLER_BUFFERS;
    d.scale = (DWORD)thumbnail;
    if (thumbnail == 3 && !progressive)
      flags |= KVXN13_F_FAST;
    if (!m_display.ChooseDepth(block, progressive, ownPalette))
      return FALSE;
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
    if (m_display.IsDisplay())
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
      m_display.NewPass();
      state = SS_EXECUTE;
    }
  } else if (!(flags & KVXN13_F_FINAL_PASS)) {
    /* the next pass shows everything received so far, from the top */
    flags |= KVXN13_F_ALL_INPUT;
    m_display.NewPass();
    state = SS_EXECUTE;
  } else if (!m_display.Embedded() && block.p.decode.outBits && block.p.decode.outBits <= 8 && !(flags & KVXN13_F_OWN_PALETTE)) {
    /* one last pass with colours chosen from the finished picture */
    block.p.decode.scan = block.p.decode.scans;
    flags |= KVXN13_F_OWN_PALETTE | KVXN13_F_TWO_PASS | KVXN13_F_COLOUR_COUNT;
    m_display.NewPass();
    state = SS_EXECUTE;
  } else {
    state = SS_END;
  }
}

void CStreamImage::End()
{
  m_session.Request(KVXN13_REQ_END);
  m_display.Finished();
}

void CStreamImage::PasswordStep()
{
  m_password.Ask();
  m_display.AskPassword(this);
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
  m_display.NewPalette(m_session.Block(), m_picture);
}

BOOL CStreamImage::RealizeDisplayPalette()
{
  return m_display.Realize(m_picture.Palette());
}

void CStreamImage::PaintNewRows()
{
  const KVXN13_BLOCK &block = m_session.Block();
  const KVXN13_QUEUE &q = block.output;
  LONG rowSize = (LONG)block.p.decode.rowBytes;
  if (rowSize <= 0) {
    BITMAPINFOHEADER h = block.header;
    h.biHeight = 1;
    rowSize = (LONG)DIBImageSize(&h);
  }
  if (rowSize <= 0 || !q.start)
    return;
  m_display.PaintNewRows(block, rowSize, m_picture);
}

void CStreamImage::Repaint(const RECT *area, HDC dc)
{
  m_display.Repaint(area, dc, m_picture);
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
  m_display.Notify(text);
}
