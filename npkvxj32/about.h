/* The About box: the plug-in's name, a picture, and the versions of the plug-in and of the
   codec library as their version resources give them. */
#ifndef NPK_ABOUT_H
#define NPK_ABOUT_H
#include <windows.h>
#include "qvmfc.h"

class CAboutDlg : public CDialog {
public:
  explicit CAboutDlg(HWND parent);

protected:
  virtual BOOL OnInitDialog();
};

/* One value of the first language of a file's version resource into buffer: at most size - 3
   characters and a zero, the last byte zero as well. FALSE when the file has no version
   resource, no translation or no such value. */
BOOL GetVersionString(LPCSTR path, LPCSTR valueName, LPSTR buffer, int size);

#endif
