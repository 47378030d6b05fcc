/* CStreamImage: the stream's road from the first byte to the finished picture. The bytes
   arrive (ReserveInput, AppendInput); each Run takes the state machine as far as they go:
   the query finds the kind of image and the decode is set up (Query, DecodeSetup), INIT
   starts the codec, EXECUTE and CONTINUE deliver rows pass by pass (PassDone), and END
   closes. A refusal for want of a password waits for SupplyPassword and starts again. */
#include <stdio.h>
#include <string.h>
#include <new>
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

CStreamImage::CStreamImage()
  : m_state(SS_QUERY), m_sourceTag(0), m_targetTag(0), m_ownPalette(FALSE), m_sourceBits(0), m_thumbnail(0),
    m_passCount(0), m_streamDone(FALSE), m_inputLost(FALSE), m_running(FALSE), m_restart(FALSE)
{
  if (!m_session.Load())
    m_state = SS_ERROR;
}

CStreamImage::~CStreamImage()
{
  /* the codec lets go of the block before the buffers and the DIB it points into go */
  m_session.Close();
  KVXN13_BLOCK &block = m_session.Block();
  m_input.Release(block.input);
  m_output.Release(block.output);
}

/* ---- the bytes arrive ---- */

BOOL CStreamImage::ReserveInput(DWORD requested)
{
  LONG error = m_input.Grow(requested, m_session.Block().input);
  if (!error)
    return TRUE;
  LoseInput(error);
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
    LoseInput(error);
    return 0;
  }
  m_input.Append(bytes, length, block.input);
  return length;
}

/* The received data is gone: decoding cannot go on from the middle of the stream. */
void CStreamImage::LoseInput(LONG status)
{
  int before = m_state;
  m_inputLost = TRUE;
  m_session.Block().status = status;
  m_state = SS_ERROR;
  if (before != SS_ERROR)
    ErrorNotice();
}

/* ---- the state machine ---- */

void CStreamImage::Run()
{
  if (m_running)
    return;
  m_running = TRUE;
  int before = m_state;
  do {
    m_restart = FALSE;
    if (m_state == SS_WAIT_INPUT)
      m_state = SS_CONTINUE;
    if (m_state == SS_PASS_DONE)
      PassDone();
    if (m_state == SS_QUERY)
      Query();
    if (m_state == SS_INIT || m_state == SS_RESUME)
      InitStep();
    if (m_state == SS_EXECUTE)
      ExecuteStep(KVXN13_REQ_EXECUTE);
    if (m_state == SS_CONTINUE)
      ExecuteStep(KVXN13_REQ_CONTINUE);
    if (m_state == SS_END)
      End();
  } while (m_state == SS_PASS_DONE || m_restart);
  m_running = FALSE;
  if (m_state == SS_ERROR && before != SS_ERROR && !EndedShort())
    ErrorNotice();
}

/* The codec ran out of bytes after it was told that no more would come: the data stops short
   of the picture's end, a stream that ended early or a copy of one. What was painted stays;
   it is no damage to report, as the picture waiting for more bytes was none before. */
BOOL CStreamImage::EndedShort() const
{
  const KVXN13_BLOCK &block = m_session.Block();
  return m_sourceTag != KVXN13_TAG_KVX4 && (block.input.flags & KVXN13_QF_INPUT_COMPLETE) &&
         block.status == KVXN13_ERR_TRUNCATED;
}

void CStreamImage::ErrorNotice()
{
  char text[128];
  LONG status = m_session.Block().status;
  /* a picture refused for its size, by a cap or for want of memory, is no damaged file */
  BOOL size = status == KVXN13_ERR_TOO_LARGE || status == KVXN13_ERR_NO_MEMORY || status == NPK_ERR_ALLOC ||
              status == NPK_ERR_DIB || status == NPK_ERR_OUTPUT;
  snprintf(text, sizeof(text),
           size ? "The image is too large, or there is not enough memory for it (MorvaneError %d/%d)"
                : "MorvaneError %d/%d",
           (int)status, SS_ERROR);
  Notify(text);
}

void CStreamImage::Query()
{
  KVXN13_BLOCK &block = m_session.Block();
  KVXN13_BLOCK local;
  if (!m_session.Query(local)) {
    /* more bytes may still make the header whole; anything else is final */
    if (local.status == KVXN13_ERR_NOT_RECOGNISED) {
      Notify("Unknown file type");
      m_state = SS_ERROR;
    } else if (local.status && local.status != KVXN13_ERR_TRUNCATED) {
      block.status = local.status;
      m_state = SS_ERROR;
    } else if (block.input.flags & KVXN13_QF_INPUT_COMPLETE) {
      /* no byte will come to make it whole: the data stops inside the header */
      block.status = KVXN13_ERR_TRUNCATED;
      m_state = SS_ERROR;
    }
    return;
  }
  int next = SS_INIT;
  m_sourceTag = local.header.biCompression;
  switch (m_sourceTag) {
  case KVXN13_TAG_PJPG:
  case KVXN13_TAG_JPEG:
    break;
  case KVXN13_TAG_KX2E:
  case KVXN13_TAG_KVX4:
  case KVXN13_TAG_KX2J:
  case KVXN13_TAG_KVXJ:
    m_ownPalette = (local.p.query.replyFlags & KVXN13_QUERY_PALETTE) && local.header.biClrImportant >= 2 &&
                   local.header.biClrImportant <= 256;
    break;
  default:
    next = SS_ERROR;
    Notify("Unknown file type");
    break;
  }
  if (next != SS_ERROR && !DecodeSetup())
    next = SS_ERROR;
  if (!m_targetTag) {
    if (next != SS_ERROR && local.header.biHeight < 0)
      block.output.flags |= KVXN13_QF_REVERSE;
    if (next != SS_ERROR)
      m_sourceBits = local.header.biBitCount;
    if (!m_display.Embedded() && (local.p.query.replyFlags & KVXN13_QUERY_PALETTE)) {
      memcpy(block.colours, local.colours, sizeof(block.colours));
      block.header.biClrUsed = local.header.biClrUsed;
      block.header.biClrImportant = local.header.biClrImportant;
      NewDisplayPalette();
      m_ownPalette = TRUE;
    }
  } else if (next != SS_ERROR) {
    block.header.biHeight = local.header.biHeight < 0 ? -local.header.biHeight : local.header.biHeight;
  }
  m_state = next;
}

BOOL CStreamImage::DecodeSetup()
{
  KVXN13_BLOCK &block = m_session.Block();
  m_session.Begin();
  if (m_password.Asked() && m_password.Given())
    m_password.Fill(block.password);
  if (m_targetTag)
    return m_session.SetupTranscode(m_targetTag, m_sourceTag, m_saveOptions);
  KVXN13_DECODE &d = block.p.decode;
  if (m_display.IsDisplay()) {
    block.comment = NULL;
    block.commentSize = 0;
    d.flags |= KVXN13_F_DIB_ROWS | KVXN13_F_CALLER_BUFFERS;
    d.scale = (DWORD)m_thumbnail;
    if (m_thumbnail == 3 && !Progressive())
      d.flags |= KVXN13_F_FAST;
    if (!m_display.ChooseDepth(block, Progressive(), m_ownPalette))
      return FALSE;
  } else {
    m_session.SetupFileDepth(m_saveOptions.bmpBits);
  }
  m_session.SetupDecode(m_sourceTag);
  return TRUE;
}

void CStreamImage::InitStep()
{
  DWORD request = m_state == SS_INIT ? KVXN13_REQ_INIT : KVXN13_REQ_CONTINUE;
  for (;;) {
    LONG r = m_session.Request(request);
    request = KVXN13_REQ_CONTINUE;
    switch (r) {
    case KVXN13_RES_DONE:
      StepDone();
      m_state = SS_EXECUTE;
      return;
    case KVXN13_RES_ERROR:
      OnCodecError();
      return;
    case KVXN13_RES_NEED_INPUT:
      m_state = SS_RESUME;
      return;
    case KVXN13_RES_COMMENT_ROOM:
    case KVXN13_RES_COMMENT:
      m_session.AnswerComment(r);
      break;
    default:
      m_state = SS_ERROR;
      return;
    }
  }
}

void CStreamImage::ExecuteStep(DWORD request)
{
  LONG r = m_session.Request(request);
  if (!OnStepResponse(r))
    return;
  if (request == KVXN13_REQ_EXECUTE) {
    m_state = SS_CONTINUE;
    return;
  }
  do
    r = m_session.Request(KVXN13_REQ_CONTINUE);
  while (OnStepResponse(r));
}

BOOL CStreamImage::OnStepResponse(LONG r)
{
  switch (r) {
  case KVXN13_RES_DONE:
    StepDone();
    m_state = SS_PASS_DONE;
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
    else if (m_targetTag)
      RecordOutputSize();
    /* a KVX4 image decodes once its input is complete, in one go; any other goes on until
       the codec says DONE, its input complete or not */
    if (m_sourceTag == KVXN13_TAG_KVX4 && (m_session.Block().input.flags & KVXN13_QF_INPUT_COMPLETE)) {
      m_state = SS_END;
      return FALSE;
    }
    return TRUE;
  case KVXN13_RES_PALETTE:
    NewDisplayPalette();
    return OutputOrStop();
  case KVXN13_RES_NEED_OUTPUT:
    if (m_targetTag)
      RecordOutputSize();
    return OutputOrStop();
  case KVXN13_RES_NEED_INPUT:
    m_state = SS_WAIT_INPUT;
    return FALSE;
  case KVXN13_RES_COMMENT_ROOM:
  case KVXN13_RES_COMMENT:
    m_session.AnswerComment(r);
    return TRUE;
  default:
    m_state = SS_ERROR;
    return FALSE;
  }
}

/* A step ended: a transcode's output so far is held, a comment still lent is taken. */
void CStreamImage::StepDone()
{
  if (m_targetTag)
    RecordOutputSize();
  m_session.TakeComment(FALSE);
}

void CStreamImage::PassDone()
{
  KVXN13_BLOCK &block = m_session.Block();
  m_passCount++;
  DWORD &flags = block.p.decode.flags;
  if (!Progressive()) {
    m_state = SS_END;
  } else if (m_targetTag == KVXN13_TAG_JPEG) {
    if (flags & KVXN13_F_FINAL_PASS) {
      m_state = SS_END;
    } else {
      flags |= KVXN13_F_ALL_INPUT;
      m_display.NewPass();
      m_state = SS_EXECUTE;
    }
  } else if (!(flags & KVXN13_F_FINAL_PASS)) {
    /* the next pass shows everything received so far, from the top */
    flags |= KVXN13_F_ALL_INPUT;
    m_display.NewPass();
    m_state = SS_EXECUTE;
  } else if (!m_display.Embedded() && block.p.decode.outBits && block.p.decode.outBits <= 8 &&
             !(flags & KVXN13_F_OWN_PALETTE)) {
    /* one last pass with colours chosen from the finished picture */
    block.p.decode.scan = block.p.decode.scans;
    flags |= KVXN13_F_OWN_PALETTE | KVXN13_F_TWO_PASS | KVXN13_F_COLOUR_COUNT;
    m_display.NewPass();
    m_state = SS_EXECUTE;
  } else {
    m_state = SS_END;
  }
}

void CStreamImage::End()
{
  m_session.Request(KVXN13_REQ_END);
  m_display.Finished();
}

/* ---- passwords ---- */

/* A refusal for want of a password asks for one and starts again from INIT; a repack's scan
   script refused starts again at once without it; any other error ends the decode. */
void CStreamImage::OnCodecError()
{
  KVXN13_BLOCK &block = m_session.Block();
  LONG status = block.status;
  if (status == KVXN13_ERR_PASSWORD_NEEDED || status == KVXN13_ERR_PASSWORD_WRONG) {
    PasswordStep();
    m_state = SS_INIT;
  } else if (m_session.OwnProgressionAfterRefusal()) {
    /* the stored scripts name three components: a CMYK file's fourth would lose its detail,
       so the codec refuses them for the lossless repack. Its own progression sends every
       coefficient: the repack runs again with it, from the first byte into an empty output. */
    m_input.Rewind(block.input);
    m_output.Empty(block.output);
    m_state = SS_INIT;
    m_restart = TRUE;
  } else {
    m_state = SS_ERROR;
  }
}

void CStreamImage::InputComplete()
{
  m_session.Block().input.flags |= KVXN13_QF_INPUT_COMPLETE;
}

void CStreamImage::PasswordStep()
{
  m_password.Ask();
  m_display.AskPassword(this);
}

void CStreamImage::StreamEnded(BOOL normally)
{
  if (m_sourceTag == KVXN13_TAG_KVX4 && m_state != SS_ERROR) {
    /* no byte follows: the codec may take the end of the input as the end of the image */
    InputComplete();
    Run();
  }
  if (!normally)
    return;
  m_streamDone = TRUE;
  if (m_sourceTag != KVXN13_TAG_KVX4) {
    /* every byte has come: a file whose end marker is missing ends here, one cut short ends
       as such (what arrived stays shown). A decode waiting for bytes is told so now; one
       waiting for a password is told when it starts again. Before the picture's kind is
       known there is nothing to finish. */
    InputComplete();
    if (m_state == SS_RESUME || m_state == SS_WAIT_INPUT)
      Run();
  }
  /* a password typed after the last write has not been tried: no write will come to run the
     decode now */
  if (m_password.Asked() && m_password.Given() && m_state == SS_INIT)
    Run();
}

/* a password typed after the stream's end is tried at once */
void CStreamImage::SupplyPassword(LPCSTR text)
{
  KVXN13_BLOCK &block = m_session.Block();
  if (!m_password.Asked())
    return;
  m_password.Give(text);
  m_password.Fill(block.password);
  /* decoding starts again on the whole data */
  m_input.Rewind(block.input);
  if (m_streamDone)
    Run();
}

/* ---- the output ---- */

LONG CStreamImage::AllocateOutput()
{
  KVXN13_BLOCK &block = m_session.Block();
  if (IsSequentialTarget(m_targetTag) || m_targetTag == KVXN13_TAG_PJPG) {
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

/* A new output, or the error state when it cannot be had: the codec is not asked to go on
   with rows that have nowhere to go. */
BOOL CStreamImage::OutputOrStop()
{
  LONG e = AllocateOutput();
  if (!e)
    return TRUE;
  m_session.Block().status = e;
  m_state = SS_ERROR;
  return FALSE;
}

void CStreamImage::RecordOutputSize()
{
  m_output.HoldUpTo(m_session.Block().output);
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

void CStreamImage::NewDisplayPalette()
{
  m_display.NewPalette(m_session.Block(), m_picture);
}

/* ---- off-screen work ---- */

void CStreamImage::SetTarget(DWORD target, const SaveRequest &options)
{
  m_targetTag = target;
  m_saveOptions = options;
}

CStreamImage *CStreamImage::NewWorker(DWORD target, const SaveRequest &options) const
{
  if (!m_input.Base() || !m_input.Held())
    return NULL;
  CStreamImage *w = new (std::nothrow) CStreamImage;
  if (!w)
    return NULL;
  w->SetInstance(Instance(), Record());
  w->SetTarget(target, options);
  w->m_password = m_password;
  DWORD n = m_input.Held();
  if (w->m_state == SS_ERROR || !w->ReserveInput(n) || w->AppendInput(m_input.Base(), n) != n) {
    delete w;
    return NULL;
  }
  /* the copy is all there is: the codec takes its end as the file's end */
  w->InputComplete();
  return w;
}

void CStreamImage::TakeOutputOf(CStreamImage &worker)
{
  KVXN13_BLOCK &block = m_session.Block();
  m_sourceTag = worker.m_targetTag;
  m_password = worker.m_password;
  m_input.Release(block.input);
  m_input.Take(worker.m_output);
  memset(&worker.m_session.Block().output, 0, sizeof(worker.m_session.Block().output));
  m_input.Rewind(block.input);
}

/* ---- the picture and the window side ---- */

LONG CStreamImage::ImageWidth() const
{
  return m_session.Block().header.biWidth;
}

LONG CStreamImage::ImageHeight() const
{
  const BITMAPINFOHEADER &h = m_session.Block().header;
  return h.biHeight < 0 ? -h.biHeight : h.biHeight;
}

void CStreamImage::Repaint(const RECT *area, HDC dc)
{
  m_display.Repaint(area, dc, m_picture);
}

BOOL CStreamImage::RealizeDisplayPalette()
{
  return m_display.Realize(m_picture.Palette());
}

void CStreamImage::Notify(LPCSTR text)
{
  m_display.Notify(text);
}
