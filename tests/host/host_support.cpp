/*
 * Gives the host tests their common ground: paths of the host variants, a view of the calls the
 * recording DLLs log, scripted file dialogs and images to load or compare. CallLog publishes its
 * path through QVHOST_LOG, the DLLs append to that file, and a query reads it again from disk. A
 * CallLog must therefore exist before the program starts if start-up calls are to be seen. Dialogs
 * works through one static pointer, so only one object may live at a time.
 */
#include "host_support.h"
#include "qvt_bytes.h"
#include "loadinfo.h"
#include "imagewnd.h"
#include "files.h"
#include <stdio.h>
#include <string.h>

namespace qvh {

// Replaces the last component of the program's folder: C:\out\rec and "real" give C:\out\real.
std::string Folder(const char *name)
{
  std::string rec = qvt::ExeDir();
  size_t k = rec.find_last_of("\\/");
  return (k == std::string::npos ? rec : rec.substr(0, k)) + "\\" + name;
}

// Must format exactly as RP with %llx does in reclog.h, because tests compare whole lines as text;
// NULL gives "0".
std::string P(const void *p)
{
  char t[32];
  snprintf(t, sizeof(t), "%llx", (unsigned long long)(ULONG_PTR)p);
  return t;
}

/* ---- the call log ---- */

CallLog::CallLog() : path_(dir_.file("calls.log"))
{
  SetEnvironmentVariableA("QVHOST_LOG", path_.c_str());
}

CallLog::~CallLog()
{
  SetEnvironmentVariableA("QVHOST_LOG", NULL);
}

std::string CallLog::All() const { return qvt::ReadFileBytes(path_); }

std::vector<std::string> CallLog::Lines() const
{
  std::vector<std::string> lines;
  std::string cur;
  for (char c : All()) {
    if (c == '\n') {
      lines.push_back(cur);
      cur.clear();
    } else if (c != '\r') {
      // Text reaches the result only at a '\n', so an unterminated last line is left out.
      cur += c;
    }
  }
  return lines;
}

std::vector<std::string> CallLog::With(const std::string &prefix) const
{
  std::vector<std::string> out;
  for (const std::string &l : Lines())
    if (l.compare(0, prefix.size(), prefix) == 0)
      out.push_back(l);
  return out;
}

bool CallLog::Has(const std::string &line) const
{
  for (const std::string &l : Lines())
    if (l == line)
      return true;
  return false;
}

void CallLog::Clear() { DeleteFileA(path_.c_str()); }

DWORD FilterEntry(const char *filter, const char *pattern)
{
  // With "BMP\0*.BMP\0JPG\0*.JPG\0\0" and "*.JPG", the first pass skips one pair and the second
  // returns 2. The match is case-sensitive.
  DWORD entry = 1;
  for (const char *p = filter; p && *p; entry++) {
    p += strlen(p) + 1;          /* the description */
    if (strcmp(p, pattern) == 0)
      return entry;
    p += strlen(p) + 1;          /* the pattern */
  }
  return 0;
}

Dialogs *Dialogs::current_;

Dialogs::Dialogs()
{
  current_ = this;
  FIL_SetDialogSeam(Answer);
}

Dialogs::~Dialogs()
{
  FIL_SetDialogSeam(NULL);
  current_ = NULL;
}

BOOL Dialogs::Answer(OPENFILENAMEA *ofn, int save)
{
  Dialogs *d = current_;
  if (!d)
    return FALSE;
  d->calls++;
  d->seenEntry = ofn->nFilterIndex;
  DWORD entry = FilterEntry(ofn->lpstrFilter, d->pattern.c_str());
  // The name needs room for its terminating null too, so a length equal to nMaxFile is refused.
  if (!entry || d->name.size() >= ofn->nMaxFile)
    return FALSE;
  ofn->nFilterIndex = entry;
  lstrcpynA(ofn->lpstrFile, d->name.c_str(), (int)ofn->nMaxFile);
  if (save && ofn->lCustData)
    *(WORD *)ofn->lCustData = d->options;
  return TRUE;
}

HWND ImageWindow(const char *title, HGLOBAL dib)
{
  DIS_SetInfoInt(DIS_BITSPERPIXEL, 24);
  DIS_SetInfoInt(DIS_PLANES, 1);
  DIS_SetInfoInt(DIS_GRAY, 0);
  DIS_SetInfoInt(DIS_COMPRESSED, 0);
  DIS_SetInfoInt(DIS_TYPE, DIS_TYPE_RASTER);
  return IMW_CreateWindow(title, dib);
}


/* ---- images and files ---- */

HGLOBAL Picture(int w, int h)
{
  // Each channel wraps at 256: pixel (1,1) is 0x25350B, and x = 7 gives 259, kept as 3.
  return qvt::MakeDib(w, h, 24, {}, [](int x, int y) {
    return (uint32_t)(((x * 37) & 0xFF) << 16 | ((y * 53) & 0xFF) << 8 | ((x * y * 11) & 0xFF));
  });
}

static std::string DibBytes(HGLOBAL dib)
{
  SIZE_T n = GlobalSize(dib);
  const char *p = (const char *)GlobalLock(dib);
  std::string bytes = p ? std::string(p, n) : std::string();
  GlobalUnlock(dib);
  return bytes;
}

bool WriteBmp(const std::string &path, int w, int h)
{
  qvt::DibHolder dib;
  dib.h = Picture(w, h);
  return qvt::WriteFileBytes(path, qvt::BmpFile(dib.h));
}

bool WriteQrc(const std::string &path, HGLOBAL dib)
{
  return qvt::WriteFileBytes(path, "QRC1" + DibBytes(dib));
}

// Compares resolved colours, not palette indexes; `why` is written only on a difference and must
// not be NULL then.
bool SameImage(HGLOBAL a, HGLOBAL b, std::string *why)
{
  BITMAPINFOHEADER ha = qvt::DibHeader(a), hb = qvt::DibHeader(b);
  char t[160];
  if (ha.biWidth != hb.biWidth || ha.biHeight != hb.biHeight || ha.biBitCount != hb.biBitCount) {
    snprintf(t, sizeof(t), "%ldx%ldx%d against %ldx%ldx%d", (long)ha.biWidth, (long)ha.biHeight,
             ha.biBitCount, (long)hb.biWidth, (long)hb.biHeight, hb.biBitCount);
    *why = t;
    return false;
  }
  for (int y = 0; y < ha.biHeight; y++)
    for (int x = 0; x < ha.biWidth; x++)
      if (qvt::DibColour(a, x, y) != qvt::DibColour(b, x, y)) {
        snprintf(t, sizeof(t), "pixel (%d,%d): %08x against %08x", x, y,
                 (unsigned)qvt::DibColour(a, x, y), (unsigned)qvt::DibColour(b, x, y));
        *why = t;
        return false;
      }
  return true;
}

}  // namespace qvh
