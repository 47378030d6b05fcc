/* The folders of the host variants, the call log that the recording DLLs write, and images
   and files of the host tests. */
#ifndef HOST_SUPPORT_H
#define HOST_SUPPORT_H
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include <vector>
#include "qvt_support.h"
#include "qvt_program.h"
#include "imghost.h"
#include "hostsvc.h"
#include "zrklib.h"

namespace qvh {

/* hosttest/<name>: "rec" (the test program's own), "real", "half", "none", "jpeg" */
std::string Folder(const char *name);
/* A pointer or handle as the recording DLLs write it */
std::string P(const void *p);

/* The log of the recording DLLs: a fresh file named by QVHOST_LOG while the object lives */
class CallLog {
public:
  CallLog();
  ~CallLog();
  std::vector<std::string> Lines() const;
  /* the lines that begin with `prefix` */
  std::vector<std::string> With(const std::string &prefix) const;
  bool Has(const std::string &line) const;
  void Clear();
  std::string All() const;
private:
  qvt::TempDir dir_;
  std::string path_;
};

/* A new image window holding `dib`, made as after the load of a 24-bit raster image */
HWND ImageWindow(const char *title, HGLOBAL dib);
/* The 1-based entry of a dialog filter ("text\0pattern\0...\0") whose pattern is `pattern`;
   0 when none is */
DWORD FilterEntry(const char *filter, const char *pattern);
/* The Open and Save As dialogs answered in code: each picks the entry of `pattern` and
   `name`; Save As also sets the option word to `options`. `seenEntry` receives the entry
   the dialog started on. While the object lives. */
class Dialogs {
public:
  Dialogs();
  ~Dialogs();
  std::string pattern, name;
  WORD options = 0;
  DWORD seenEntry = 0;
  int calls = 0;
private:
  static BOOL Answer(OPENFILENAMEA *ofn, int save);
  static Dialogs *current_;
};

/* A 24-bit image of w x h whose colours vary with x and y */
HGLOBAL Picture(int w, int h);
/* Writes a small 24-bit BMP file */
bool WriteBmp(const std::string &path, int w, int h);
/* Writes a file of the recording plug-in's type "QRC" holding the image */
bool WriteQrc(const std::string &path, HGLOBAL dib);
/* 1 when two packed DIBs hold the same header fields that matter, colours and pixels */
bool SameImage(HGLOBAL a, HGLOBAL b, std::string *why);

}  // namespace qvh
#endif
