/* The About box and the version-resource reader. */
#include <stdio.h>
#include <string.h>
#include "about.h"
#include "codec.h"
#include "npkres.h"

/* the length of one version line */
static const int kLine = 255;

BOOL GetVersionString(LPCSTR path, LPCSTR valueName, LPSTR buffer, int size)
{
  // The copy below gets size - 2, which must be at least 1 to hold the terminator.
  if (!path || !valueName || !buffer || size < 3)
    return FALSE;
  DWORD handle = 0;
  DWORD bytes = GetFileVersionInfoSizeA(path, &handle);
  if (!bytes)
    return FALSE;
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
  void *info = h ? GlobalLock(h) : NULL;
  if (!info) {
    if (h)
      GlobalFree(h);
    return FALSE;
  }
  BOOL found = FALSE;
  WORD *translation = NULL;
  UINT length = 0;
  // Four bytes are one language and code page pair of two WORDs; only the first pair is used.
  if (GetFileVersionInfoA(path, 0, bytes, info) &&
      VerQueryValueA(info, "\\VarFileInfo\\Translation", (void **)&translation, &length) && translation &&
      length >= 4) {
    char language[16], query[128];
    // The query needs eight hex digits, language first: 0x0409 and 0x04E4 give "040904e4".
    snprintf(language, sizeof(language), "%02x%02x%02x%02x", HIBYTE(translation[0]), LOBYTE(translation[0]),
             HIBYTE(translation[1]), LOBYTE(translation[1]));
    snprintf(query, sizeof(query), "\\StringFileInfo\\%s\\%s", language, valueName);
    char *value = NULL;
    if (VerQueryValueA(info, query, (void **)&value, &length) && value) {
      // The limit counts the terminator, so at most size - 3 characters are kept: a size of 234
      // keeps 231. The copy must come before the block is freed, because value points into it.
      lstrcpynA(buffer, value, size - 2);
      buffer[size - 1] = 0;
      found = TRUE;
    }
  }
  GlobalUnlock(h);
  GlobalFree(h);
  return found;
}

CAboutDlg::CAboutDlg(HWND parent) : CDialog(IDD_ABOUT, parent) {}

/* "<label><version of the file>" into the control, when the version can be read */
static void ShowVersion(HWND dialog, int id, LPCSTR label, LPCSTR path)
{
  char line[kLine + 1];
  size_t n = strlen(label);
  memcpy(line, label, n + 1);
  // The version lands right behind the label, over its terminator. On failure the control keeps
  // its present text.
  if (GetVersionString(path, "ProductVersion", line + n, kLine - (int)n))
    SetDlgItemTextA(dialog, id, line);
}

BOOL CAboutDlg::OnInitDialog()
{
  CDialog::OnInitDialog();
  char path[MAX_PATH];
  if (NPK_FindCodecPath(path, sizeof(path)))
    ShowVersion(m_hWnd, IDC_CODEC_VERSION, "Morvane DLL Version: ", path);
  char self[kLine + 1];
  // A result equal to the buffer size means the path was cut off, so no version is read from it.
  DWORD n = GetModuleFileNameA(AfxGetResourceHandle(), self, sizeof(self));
  if (n && n < sizeof(self))
    ShowVersion(m_hWnd, IDC_PLUGIN_VERSION, "Plugin Version: ", self);
  ::SetFocus(GetDlgItem(IDOK));
  // FALSE keeps the dialog manager from moving the focus just given to the OK button.
  return FALSE;
}
