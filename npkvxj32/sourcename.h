/* The names of one image: the URL of the browser stream, and the source the image came from
   (the page's "SRC" parameter, else the stream's URL) with its file name and extension. */
#ifndef NPK_SOURCENAME_H
#define NPK_SOURCENAME_H
#include <windows.h>

class CSourceName {
public:
  CSourceName();
  /* Takes the source from an "SRC" parameter or a URL: the scheme and its colon are dropped
     (a drive letter's colon is kept), then the name and extension are split off. */
  void Set(LPCSTR text);
  /* The stream's URL (cut to 1023 characters); it names the source as well when the page
     did not. */
  void SetStreamUrl(LPCSTR url);
  /* The file name, with its extension when asked, into out (size bytes); TRUE when not empty. */
  BOOL Get(LPSTR out, int size, BOOL withExtension) const;
  LPCSTR Source() const { return m_source; }
  LPCSTR StreamUrl() const { return m_url; }

private:
  char m_url[1024];
  char m_source[260];
  char m_name[256];
  char m_ext[256];
};

#endif
