/* CCommentText: the lent buffer and the collected text. */
#include <stdlib.h>
#include <string.h>
#include "commenttext.h"

/* the largest comment taken from the codec, and the most comment text kept */
static const DWORD kMaxComment = 0x10000;
static const DWORD kMaxCommentText = 0x100000;

CCommentText::CCommentText() : m_text(NULL), m_length(0), m_buffer(NULL), m_bufferSize(0) {}

CCommentText::~CCommentText()
{
  free(m_text);
  free(m_buffer);
}

void CCommentText::GiveBack()
{
  free(m_buffer);
  m_buffer = NULL;
  m_bufferSize = 0;
}

// The size includes the terminator: a length of 5 lends 6 bytes. The limit check comes first, so
// length + 1 cannot overflow.
char *CCommentText::Lend(DWORD length, DWORD *size)
{
  GiveBack();
  *size = 0;
  if (length > kMaxComment)
    return NULL;
  m_buffer = (char *)malloc((size_t)length + 1);
  if (!m_buffer)
    return NULL;
  m_buffer[0] = 0;
  m_bufferSize = length + 1;
  *size = m_bufferSize;
  return m_buffer;
}

void CCommentText::Take(DWORD length, BOOL newline)
{
  if (!m_buffer)
    return;
  // A reported length beyond the buffer is cut: with 6 bytes lent, a report of 9 takes 5.
  DWORD n = length < m_bufferSize ? length : m_bufferSize - 1;
  DWORD extra = n + (newline ? 2 : 0);
  // A comment that would pass the cap is dropped whole, and the text collected before it stays.
  // "abc" with CR LF needs 5.
  if (m_length + extra <= kMaxCommentText) {
    char *grown = (char *)realloc(m_text, (size_t)m_length + extra + 1);
    // When realloc fails the old text is still valid, so m_text changes only on success.
    if (grown) {
      m_text = grown;
      memcpy(m_text + m_length, m_buffer, n);
      m_length += n;
      if (newline) {
        m_text[m_length++] = '\r';
        m_text[m_length++] = '\n';
      }
      m_text[m_length] = 0;
    }
  }
  GiveBack();
}
