/* CDecodeSession: the codec's binding, its block and what the block is set up with. */
#include <string.h>
#include "decodesession.h"
#include "passwordstate.h"
#include "savepipe.h"
#include "scanscr.h"
#include "npkres.h"
#include "qvmfc.h"

// Keeps one parameter block for an image and sends it to the codec, filling it beforehand for
// either a decode or a transcode. The setup methods write the operation and its options into the
// block, Request then passes it on, and the codec's answers are read back from the same block.
// Comments take a detour: a buffer is lent through the block, filled by the codec and then
// collected as text. The block holds bare pointers to the scan script and the comment buffers, so
// the codec has to be finished with them before they are freed.
CDecodeSession::CDecodeSession() : m_scans(NULL)
{
  memset(&m_codec, 0, sizeof(m_codec));
  memset(&m_block, 0, sizeof(m_block));
}

CDecodeSession::~CDecodeSession()
{
  // Closing comes first because the codec may still be using the scan records freed next.
  Close();
  SCR_FreeRecords(m_scans);
  // SecureZeroMemory is not optimised away, as a plain memset before destruction could be.
  SecureZeroMemory(m_block.password, sizeof(m_block.password));
}

void CDecodeSession::Close()
{
  /* a library that never loaded is not asked again (that would repeat its message) */
  if (m_codec.loaded)
    m_codec.Request(&m_block, KVXN13_REQ_END);
  m_codec.Release();
}

BOOL CDecodeSession::Load()
{
  return m_codec.Load();
}

static void NewBlockHeader(KVXN13_BLOCK &b)
{
  b.size = sizeof(KVXN13_BLOCK);
  b.versionMajor = KVXN13_VERSION_MAJOR;
  b.versionMinor = KVXN13_VERSION_MINOR;
}

// Only the input is carried over from the session's block, so asking leaves the operation and
// options set up there undisturbed.
BOOL CDecodeSession::Query(KVXN13_BLOCK &local)
{
  memset(&local, 0, sizeof(local));
  NewBlockHeader(local);
  local.input = m_block.input;
  local.p.query.queryFlags |= KVXN13_QUERY_PALETTE;
  return m_codec.Query(&local);
}

LONG CDecodeSession::Request(DWORD request)
{
  return m_codec.Request(&m_block, request);
}

void CDecodeSession::Begin()
{
  // Nothing else is cleared: whatever earlier setup left in the block carries over into the new
  // operation.
  NewBlockHeader(m_block);
}

// The target is looked at first, then the source: to progressive, from progressive to sequential,
// or sequential to sequential. A target that is neither progressive nor sequential returns TRUE
// with the block untouched.
BOOL CDecodeSession::SetupTranscode(DWORD target, DWORD source, const SaveRequest &o)
{
  KVXN13_BLOCK &block = m_block;
  if (target == KVXN13_TAG_PJPG) {
    if (!IsSequentialSource(source))
      return FALSE;
    // Pass counts other than 3, 4 and 5 give id 0, so no script is loaded.
    int id = o.passes == 3 ? IDR_SCRIPT_3SCAN : o.passes == 4 ? IDR_SCRIPT_4SCAN : o.passes == 5 ? IDR_SCRIPT_5SCAN : 0;
    int size = 0;
    const char *text = id ? LoadScriptFromRes(AfxGetResourceHandle(), id, &size) : NULL;
    SCR_FreeRecords(m_scans);
    m_scans = NULL;
    int count = 0;
    if (text && ParseScanScript(text, size, &m_scans, &count)) {
      block.p.repack.scans = m_scans;
      block.p.repack.scanCount = (DWORD)count;
    }
    block.operation = KVXN13_OP_TO_PROGRESSIVE;
    block.p.repack.flags = KVXN13_F_CALLER_BUFFERS;
    return TRUE;
  }
  if (!IsSequentialTarget(target))
    return TRUE;
  if (source == KVXN13_TAG_PJPG) {
    block.p.repack.scanCount = 0;
    block.operation = KVXN13_OP_TO_SEQUENTIAL;
    block.p.repack.flags = KVXN13_F_CALLER_BUFFERS;
    return TRUE;
  }
  if (!IsSequentialSource(source))
    return FALSE;
  KVXN13_TRANSCODE &t = block.p.transcode;
  block.operation = KVXN13_OP_TRANSCODE;
  t.flags = KVXN13_F_CALLER_BUFFERS;
  if (target == KVXN13_TAG_JPEG) {
    t.kind = KVXN13_KIND_JPEG;
    t.flags |= KVXN13_F_JPEG;
  } else {
    t.kind = KVXN13_KIND_KX2E;
    t.flags |= KVXN13_F_KVX;
  }
  // Each choice counts only when its flag is exactly 1; otherwise its fields in the block are not
  // written.
  if (o.applyOptimize == 1) {
    t.luminance = (DWORD)o.luminance;
    t.chrominance = (DWORD)o.chrominance;
    t.requantise = 1;
  }
  if (o.applyRotation == 1) {
    // Turn and mirror share one number: mirroring adds 1 to the code of the turn.
    block.orientation = NPK_TurnCode(o.degrees) + (o.mirror == 1 ? 1 : 0);
  }
  if (o.commentChanged == 1) {
    t.commentMode = KVXN13_COMMENTS_REPLACE;
    // The pointer is handed over, not the text, so the request's comment must outlive the
    // transcode. A length of 10 gives a size of 11 for the terminator; a null comment gives 0 for
    // both, while the mode still says replace.
    block.comment = o.comment;
    block.commentLength = o.comment ? o.commentLength : 0;
    block.commentSize = o.comment ? o.commentLength + 1 : 0;
  } else {
    t.commentMode = KVXN13_COMMENTS_KEEP;
  }
  if (o.applyPassword == 1) {
    /* an all-zero new password keeps the source's protection: never what protecting asks */
    if (!o.password[0])
      return FALSE;
    CPasswordState::SetField(t.newPassword, o.password);
  }
  return TRUE;
}

// The two palette depths ask for the same flags; 24 bits clears them, so none stay from an earlier
// setup.
void CDecodeSession::SetupFileDepth(int bmpBits)
{
  KVXN13_DECODE &d = m_block.p.decode;
  switch (bmpBits) {
  case 4:
    d.outBits = 4;
    d.flags = KVXN13_F_DITHER | KVXN13_F_OWN_PALETTE | KVXN13_F_TWO_PASS | KVXN13_F_COLOUR_COUNT;
    break;
  case 8:
    d.outBits = 8;
    d.flags = KVXN13_F_DITHER | KVXN13_F_OWN_PALETTE | KVXN13_F_TWO_PASS | KVXN13_F_COLOUR_COUNT;
    break;
  case 24:
    d.outBits = 24;
    d.flags = 0;
    break;
  }
}

// A progressive source also starts at scan 1. A tag not listed leaves the operation as it was.
void CDecodeSession::SetupDecode(DWORD source)
{
  switch (source) {
  case KVXN13_TAG_JPEG:
  case KVXN13_TAG_KX2E:
  case KVXN13_TAG_KX2J:
  case KVXN13_TAG_KVXJ:
    m_block.operation = KVXN13_OP_DECODE;
    break;
  case KVXN13_TAG_PJPG:
    m_block.operation = KVXN13_OP_DECODE_PROGRESSIVE;
    m_block.p.decode.scan = 1;
    break;
  case KVXN13_TAG_KVX4:
    m_block.operation = KVXN13_OP_DECODE_KVX4;
    m_block.p.decode.kvx4Mode = 3;
    break;
  }
}

void CDecodeSession::LendComment()
{
  /* the codec holds no buffer of ours any more; a comment too long to keep is passed over:
     the codec is lent no buffer */
  m_block.comment = NULL;
  m_block.commentSize = 0;
  DWORD size = 0;
  // Lend frees the buffer lent before, which is why the block's pointer is cleared ahead of this
  // call.
  char *buffer = m_comments.Lend(m_block.commentLength, &size);
  if (buffer) {
    m_block.comment = buffer;
    m_block.commentSize = size;
  }
}

void CDecodeSession::AnswerComment(LONG response)
{
  if (response == KVXN13_RES_COMMENT_ROOM)
    LendComment();
  else if (response == KVXN13_RES_COMMENT)
    TakeComment(TRUE);
}

void CDecodeSession::TakeComment(BOOL newline)
{
  // Nothing is lent when the comment was passed over, so the reported length is then ignored.
  if (!m_comments.Lent())
    return;
  m_comments.Take(m_block.commentLength, newline);
  // Take has freed the buffer, so the block must not keep pointing at it.
  m_block.comment = NULL;
  m_block.commentSize = 0;
}
