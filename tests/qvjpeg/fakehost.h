/* A recording stand-in for the program's services (g_jpgHost): what the plug-in asks of the
   active window and of the batch run is answered from the fields of g_host, and what it hands
   back is kept there. */
#ifndef QVJT_FAKEHOST_H
#define QVJT_FAKEHOST_H
#include <windows.h>
#include <string>
#include <utility>
#include <vector>

namespace qvjt {

struct FakeHost {
  HWND active = NULL;
  DWORD modified = 0;                 /* the window's flags */
  HGLOBAL dib = NULL;                 /* the window's image; the test owns it */
  HGLOBAL path = NULL;                /* the window's file name (Text) */
  HGLOBAL comments = NULL;            /* set by the plug-in */
  int batch = 0;
  WORD session = 0;
  std::vector<HGLOBAL> setDibs;       /* images the plug-in put into the window */
  std::vector<std::pair<DWORD, DWORD>> displayInts;
};
extern FakeHost g_host;

/* A fresh g_host as the plug-in's host; Remove frees what it kept and goes back to no host */
void InstallFakeHost();
void RemoveFakeHost();

/* A global block holding the text and its terminating zero */
HGLOBAL Text(const std::string &s);

}  // namespace qvjt

#endif
