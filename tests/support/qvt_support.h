/* Test support: a recording error method, packed DIBs in a few lines, temporary folders. */
#ifndef QVT_SUPPORT_H
#define QVT_SUPPORT_H

#include <windows.h>
#include <string>
#include <vector>
#include <map>
#include <functional>
#include <stdint.h>
#include "qvt_wait.h"

namespace qvt {

/* One box that the error method was asked to show. */
struct Box {
  std::string text;
  std::string caption;  /* "(null)" when the caption pointer was NULL */
  bool nullCaption;
  UINT style;
  HWND owner;
};

typedef int (WINAPI *ErrorMethod)(HWND, LPCSTR, LPCSTR, UINT);
typedef void (*SetErrorMethodFn)(ErrorMethod);

/* Records every box instead of showing it; answers with `answer` (IDOK by default). */
class Recorder {
public:
  /* Installs itself through the given setter (the DLL export or the static worker). */
  explicit Recorder(SetErrorMethodFn setter);
  ~Recorder();
  std::vector<Box> boxes;
  int answer;
  /* Called with each box as it is shown (before it is answered), when set */
  std::function<void(const Box &)> onBox;
  void clear() { boxes.clear(); }
  /* The text of the last box, or "" */
  std::string last() const { return boxes.empty() ? std::string() : boxes.back().text; }
  /* The texts of the boxes, in order */
  std::vector<std::string> texts() const
  {
    std::vector<std::string> v;
    for (const Box &b : boxes)
      v.push_back(b.text);
    return v;
  }
private:
  SetErrorMethodFn setter_;
  Recorder *prev_;
  static int WINAPI Method(HWND, LPCSTR, LPCSTR, UINT);
  static Recorder *current_;
};

/* A packed DIB (HDIB) of the given depth. `colors` fills the colour table (size = entries,
   0 = none), `pixel(x, y)` gives the value at (x, y) with y = 0 the TOP row: an index for
   1/4/8 bits, 0x7FFF-masked for 16 bits, 0xRRGGBB for 24 and 0xAARRGGBB for 32.
   biSizeImage and biClrUsed are filled in. */
HGLOBAL MakeDib(int width, int height, int bits, const std::vector<RGBQUAD> &colors,
                const std::function<uint32_t(int, int)> &pixel);
/* Reads a pixel back in the same convention as MakeDib. */
uint32_t DibPixel(HGLOBAL hdib, int x, int y);
/* Header of a locked copy of the block (biSize 0 when hdib is NULL) */
BITMAPINFOHEADER DibHeader(HGLOBAL hdib);
/* The colour of pixel (x, y), y = 0 the top row, as 0xAARRGGBB: palette, 24-bit (alpha 0xFF)
   and 32-bit images */
uint32_t DibColour(HGLOBAL hdib, int x, int y);

/* The header of a DIB of w x h pixels whose top row comes first in memory, for a DIB section
   or GetDIBits (no colour table: 24 or 32 bits) */
BITMAPINFO TopDownInfo(int w, int h, int bits);

/* Frees an image when it goes out of scope */
struct DibHolder {
  HGLOBAL h = NULL;
  ~DibHolder() { reset(); }
  void reset() { if (h) GlobalFree(h); h = NULL; }
};

/* Bytes placed so that the first byte past their end lies on an inaccessible page: a read
   beyond the data stops the test program at once. */
class Guarded {
public:
  explicit Guarded(const std::string &bytes);
  ~Guarded();
  const BYTE *data() const { return data_; }
  size_t size() const { return size_; }
  Guarded(const Guarded &) = delete;
  Guarded &operator=(const Guarded &) = delete;
private:
  BYTE *base_;
  BYTE *data_;
  size_t size_;
};
/* Grey ramp palette of n entries */
std::vector<RGBQUAD> GreyPalette(int n);

/* A fresh folder under the system temporary folder, removed with its files at the end. */
class TempDir {
public:
  TempDir();
  ~TempDir();
  const std::string &path() const { return path_; }
  std::string file(const std::string &name) const { return path_ + "\\" + name; }
private:
  std::string path_;
};

/* Bytes of a file ("" when missing) and writing bytes to a file */
std::string ReadFileBytes(const std::string &path);
bool WriteFileBytes(const std::string &path, const std::string &bytes);
bool FileExists(const std::string &path);
/* A file's access list as text ("" when it cannot be read); giving a file an access list of
   its own (everyone may do everything, inheriting nothing); the number of names a file has */
std::string DaclText(const std::string &path);
bool GiveOwnSecurity(const std::string &path);
DWORD Links(const std::string &path);
/* The number of plain files in a folder */
size_t FilesIn(const std::string &folder);
/* Makes `folder` when missing and removes the files in it whose names begin with `prefix`
   (the files a check after the test program reads: none may be left from an earlier run) */
void EmptyFolder(const std::string &folder, const std::string &prefix);

/* The source tree, and the real files of other programs that the tests read (tests/data), as
   Windows paths ("" when unknown). */
std::string SourceDir();
std::string DataDir();
/* A path of the build machine as the test program sees it (through drive Z:) */
std::string BuildPath(const std::string &path);
/* A file of the test's fixtures, made at build time (qv_add_test's FIXTURES), and a file of
   the folder whose files a check reads back after the test (READ_BACK), as Windows paths; the
   folder itself for "" */
std::string FixturePath(const std::string &name);
std::string WrittenPath(const std::string &name);
/* The folder of the running test executable (where the DLLs are) */
std::string ExeDir();
/* The folder of the codec library's test build (KVXN13.DLL as built for the program, except
   that the protected files it writes take 1,000 key rounds): for tests that save protected
   files but are not about the key derivation */
std::string TestCodecFolder();
/* Writes the codec library's folder (by default the test executable's own, where KVXN13.DLL
   is built) under HKEY_LOCAL_MACHINE, where its callers look for it */
bool RegisterCodecFolder(const std::string &folder = ExeDir());

/* Points the test program's own import of `dll`!`name` at `to` (the program's code is linked
   into it, so its calls go through there); the import it had, or NULL when there is none */
void *PatchImport(const char *dll, const char *name, void *to);
/* The same for the import of a loaded module (a DLL the test loaded) */
void *PatchModuleImport(HMODULE module, const char *dll, const char *name, void *to);

/* A disk that fills up: while one lives, `module`'s import of kernel32!WriteFile (by default
   the test program's own, where the workers are linked) stores at most `room` bytes in all
   into files on a disk, and a write that would go past them stores what still fits and fails
   with ERROR_DISK_FULL, as a full disk does. Writes to anything else (a pipe, the console)
   pass unchanged. One at a time. */
class FullDisk {
public:
  explicit FullDisk(unsigned long long room, HMODULE module = NULL);
  ~FullDisk();
  /* whether the import was found and replaced */
  bool patched() const { return was_ != NULL; }
  /* the bytes stored so far, and the writes refused */
  unsigned long long stored() const { return stored_; }
  int refused() const { return refused_; }
  FullDisk(const FullDisk &) = delete;
  FullDisk &operator=(const FullDisk &) = delete;
private:
  static BOOL WINAPI Write(HANDLE, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED);
  static FullDisk *current_;
  HMODULE module_;
  void *was_;
  unsigned long long room_, stored_;
  int refused_;
};

/* The export directory of a loaded module: ordinal -> name ("" for an export by ordinal only) */
std::map<int, std::string> ReadExports(HMODULE module);

}  // namespace qvt

#endif
