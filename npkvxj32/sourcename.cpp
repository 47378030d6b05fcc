/* CSourceName: the stream's URL and the image's source, name and extension. */
#include <stdio.h>
#include <string.h>
#include "sourcename.h"

// Splits the text that names an image into source, file name and extension, held in fixed buffers
// that start empty. A stream URL fills in the source only while none is set, whereas setting the
// source directly replaces it at any time.
CSourceName::CSourceName()
{
  m_url[0] = m_source[0] = m_name[0] = m_ext[0] = 0;
}

void CSourceName::Set(LPCSTR text)
{
  if (!text)
    text = "";
  const char *start = text;
  const char *colon = strchr(text, ':');
  /* a URL loses its scheme; a drive letter's colon stays */
  if (colon && colon - text != 1)
    start = colon + 1;
  lstrcpynA(m_source, start, sizeof(m_source));
  const char *name = m_source;
  for (const char *p = m_source; *p; p++)
    if (*p == '/' || *p == '\\' || (p - m_source == 1 && *p == ':'))
      name = p + 1;
  // The search starts at the name, so a dot in a folder does not count; "A.B.JPG" gives "A.B" and
  // ".JPG", the dot staying with the extension.
  const char *dot = strrchr(name, '.');
  size_t nameLen = dot ? (size_t)(dot - name) : strlen(name);
  if (nameLen > sizeof(m_name) - 1)
    nameLen = sizeof(m_name) - 1;
  memcpy(m_name, name, nameLen);
  m_name[nameLen] = 0;
  lstrcpynA(m_ext, dot ? dot : "", sizeof(m_ext));
}

void CSourceName::SetStreamUrl(LPCSTR url)
{
  lstrcpynA(m_url, url ? url : "", sizeof(m_url));
  if (!m_source[0])
    Set(m_url);
}

BOOL CSourceName::Get(LPSTR out, int size, BOOL withExtension) const
{
  if (!out || size <= 0)
    return FALSE;
  out[0] = 0;
  if (!m_name[0])
    return FALSE;
  snprintf(out, (size_t)size, "%s%s", m_name, withExtension ? m_ext : "");
  return out[0] != 0;
}
