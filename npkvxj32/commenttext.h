/* CCommentText: the comments of an image as the codec hands them over, one at a time into a
   buffer lent to it, collected into one text (each comment followed by CR LF). */
#ifndef NPK_COMMENTTEXT_H
#define NPK_COMMENTTEXT_H
#include <windows.h>

class CCommentText {
public:
  CCommentText();
  ~CCommentText();
  /* A buffer for a comment of `length` characters, to lend to the codec, and its size in
     *size; NULL for a comment too long to keep (it is passed over) or without memory. The
     buffer lent before is given back first. */
  char *Lend(DWORD length, DWORD *size);
  BOOL Lent() const { return m_buffer != NULL; }
  /* The lent buffer's comment, of the length the codec reported (at most what the buffer
     holds), joins the text, followed by CR LF when asked; the buffer is given back. */
  void Take(DWORD length, BOOL newline);
  /* The text so far: NULL when there is none */
  const char *Text() const { return m_text; }
  DWORD Length() const { return m_length; }

private:
  void GiveBack();
  CCommentText(const CCommentText &);
  CCommentText &operator=(const CCommentText &);

  char *m_text;
  DWORD m_length;
  char *m_buffer;
  DWORD m_bufferSize;
};

#endif
