/* The password of one image: whether the codec asked for one, whether the user gave one
   since, and the text given (at most 8 characters), wiped when the object goes. */
#ifndef NPK_PASSWORDSTATE_H
#define NPK_PASSWORDSTATE_H
#include <windows.h>

class CPasswordState {
public:
  CPasswordState();
  ~CPasswordState();
  /* The codec refused the data for want of a password: asked, and none given since. */
  void Ask();
  /* The user's password: given, its first 8 characters kept. */
  void Give(LPCSTR text);
  BOOL Asked() const { return m_asked; }
  BOOL Given() const { return m_given; }
  /* Asked and not given yet: the stream's bytes are kept, but not decoded. */
  BOOL Awaited() const { return m_asked && !m_given; }
  /* The codec's password field from the password given. */
  void Fill(char field[8]) const { SetField(field, m_text); }
  /* The whole 8-character field: a password of 8 characters reaches the codec whole. */
  static void SetField(char field[8], LPCSTR text);

private:
  BOOL m_asked;
  BOOL m_given;
  char m_text[9];
};

#endif
