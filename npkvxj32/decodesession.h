/* CDecodeSession: one image's traffic with the codec library: the library's binding, the
   parameter block of the decode or transcode, the comments the codec hands over and the scan
   script of a transcode to progressive. The state machine of CStreamImage drives it and reads
   the codec's answers from the block. */
#ifndef NPK_DECODESESSION_H
#define NPK_DECODESESSION_H
#include <windows.h>
#include "kvxn13.h"
#include "codec.h"
#include "commenttext.h"
#include "saverequest.h"
#include "scanscr.h"

class CDecodeSession {
public:
  CDecodeSession();
  /* Closes the session, frees the scan script and wipes the block's password. */
  ~CDecodeSession();
  /* Ends the codec's work on the block (when the library was ever bound) and lets the
     library go: the buffers the block points into may go after this. */
  void Close();

  /* Binds the library: FALSE, after its message, when it cannot be had. */
  BOOL Load();
  /* What the bytes of the input queue hold, asked in `local`, a block of its own (asking for
     the palette too): the query's verdict. */
  BOOL Query(KVXN13_BLOCK &local);
  /* One request on the block: the codec's response. */
  LONG Request(DWORD request);

  KVXN13_BLOCK &Block() { return m_block; }
  const KVXN13_BLOCK &Block() const { return m_block; }

  /* A new operation on the block: its size and version. */
  void Begin();
  /* The transcode of a `source` file into a `target` one with the Save As choices: FALSE
     when the codec cannot make that target from that source. */
  BOOL SetupTranscode(DWORD target, DWORD source, const SaveRequest &options);
  /* The codec refused the scan script of a transcode to progressive (none of the stored
     scripts can send all of a CMYK file): TRUE, the block then set for the codec's own
     progression, which sends every coefficient; FALSE for any other error. */
  BOOL OwnProgressionAfterRefusal() { return SCR_OwnProgressionAfterRefusal(&m_block); }
  /* A decode at the depth a BMP file is saved at (4, 8 or 24 bits; others leave the block). */
  void SetupFileDepth(int bmpBits);
  /* The decode operation for the source's kind. */
  void SetupDecode(DWORD source);

  /* The codec asks for room for a comment (COMMENT_ROOM) / hands it over (COMMENT); at DONE a
     comment still lent is taken without CR LF. */
  void LendComment();
  void TakeComment(BOOL newline);
  /* The answer to either response: the buffer lent, or the comment taken with CR LF. */
  void AnswerComment(LONG response);
  const CCommentText &Comments() const { return m_comments; }

private:
  CDecodeSession(const CDecodeSession &);
  CDecodeSession &operator=(const CDecodeSession &);

  CodecBinding m_codec;
  KVXN13_BLOCK m_block;
  CCommentText m_comments;
  SCANREC *m_scans;   /* the scan script of a transcode to progressive */
};

#endif
