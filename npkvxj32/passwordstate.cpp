/* CPasswordState: asked, given, and the text. */
#include <string.h>
#include "passwordstate.h"

CPasswordState::CPasswordState() : m_asked(FALSE), m_given(FALSE)
{
  memset(m_text, 0, sizeof(m_text));
}

CPasswordState::~CPasswordState()
{
  SecureZeroMemory(m_text, sizeof(m_text));
}

void CPasswordState::Ask()
{
  m_asked = TRUE;
  m_given = FALSE;
}

void CPasswordState::Give(LPCSTR text)
{
  m_given = TRUE;
  /* kept as the field holds it, with a terminating zero behind */
  SetField(m_text, text);
  m_text[8] = 0;
}

void CPasswordState::SetField(char field[8], LPCSTR text)
{
  memset(field, 0, 8);
  if (text)
    memcpy(field, text, strnlen(text, 8));
}
