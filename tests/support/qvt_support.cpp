/*
 * Gives the tests bitmaps built and read back pixel by pixel, scratch folders and whole-file
 * access, paths from the build's environment, and ways to watch or divert what the code under test
 * calls. Recorder and FullDisk work alike: the callback is a plain function without a pointer to
 * its object, so a static current_ names the object it reports to, and the destructor undoes the
 * redirection. Recorders may nest, while only one FullDisk is active at a time. FullDisk relies on
 * PatchModuleImport, which swaps one address in a module's import table.
 */
#include "qvt_support.h"
#include "dibgeom.h"
#include <aclapi.h>
#include <sddl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

namespace qvt {

Recorder *Recorder::current_ = nullptr;

// prev_ remembers the recorder active until now, which takes over again in the destructor. Nested
// recorders must therefore be destroyed in the reverse order of their creation.
Recorder::Recorder(SetErrorMethodFn setter) : answer(IDOK), setter_(setter), prev_(current_)
{
  current_ = this;
  setter_(Method);
}

Recorder::~Recorder()
{
  current_ = prev_;
  setter_(prev_ ? Method : nullptr);
}

int WINAPI Recorder::Method(HWND owner, LPCSTR text, LPCSTR caption, UINT style)
{
  if (!current_)
    return IDOK;
  Box b;
  b.text = text ? text : "";
  // Kept as a flag, so that a null caption can be told from one that really reads "(null)".
  b.nullCaption = caption == nullptr;
  b.caption = caption ? caption : "(null)";
  b.style = style;
  b.owner = owner;
  // Stored before onBox runs, so the handler finds this box last in `boxes`. The answer is read
  // afterwards, so the handler can still choose it for this box.
  current_->boxes.push_back(b);
  if (current_->onBox)
    current_->onBox(b);
  return current_->answer;
}

// Builds one movable block of header, colour table and rows, and returns it unlocked for the
// caller to free. `pixel` counts y from the top; without it every pixel is 0.
HGLOBAL MakeDib(int width, int height, int bits, const std::vector<RGBQUAD> &colors,
                const std::function<uint32_t(int, int)> &pixel)
{
  size_t stride = (size_t)ZRK_DibRowBytes(width, bits);
  size_t size = sizeof(BITMAPINFOHEADER) + colors.size() * 4 + stride * height;
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
  BITMAPINFOHEADER *bi = (BITMAPINFOHEADER *)GlobalLock(h);
  ZRK_DibInitHeader(bi, width, height, bits, (DWORD)stride, (int)colors.size());
  /* the test images have always left the important-colour count 0: cases see whether an
     operation keeps or sets it */
  bi->biClrImportant = 0;
  if (!colors.empty())
    memcpy(bi + 1, colors.data(), colors.size() * 4);
  BYTE *bitsp = (BYTE *)(bi + 1) + colors.size() * 4;
  for (int y = 0; y < height; y++) {
    // The rows are stored bottom up: with a height of 3, y = 0 goes to the row at index 2.
    BYTE *row = bitsp + (size_t)(height - 1 - y) * stride;
    for (int x = 0; x < width; x++) {
      uint32_t v = pixel ? pixel(x, y) : 0;
      switch (bits) {
      // The leftmost pixel has the highest bit: x = 10 sets 0x80 >> 2 = 0x20 in byte 1. Setting
      // bits with OR is enough because the block starts zeroed.
      case 1: if (v & 1) row[x >> 3] |= (BYTE)(0x80 >> (x & 7)); break;
      case 4: row[x >> 1] |= (BYTE)((v & 15) << ((x & 1) ? 0 : 4)); break;
      case 8: row[x] = (BYTE)v; break;
      // Only 15 bits carry colour, so the top one is dropped here and in DibPixel: 0xFFFF comes
      // back as 0x7FFF.
      case 16: row[x * 2] = (BYTE)v; row[x * 2 + 1] = (BYTE)((v >> 8) & 0x7F); break;
      case 24: row[x * 3] = (BYTE)v; row[x * 3 + 1] = (BYTE)(v >> 8); row[x * 3 + 2] = (BYTE)(v >> 16); break;
      case 32: memcpy(row + x * 4, &v, 4); break;
      }
    }
  }
  GlobalUnlock(h);
  return h;
}

// Gives the pixel as stored, which up to 8 bits is an index into the colour table; DibColour gives
// the colour itself. The position must lie inside the image, as nothing checks it.
uint32_t DibPixel(HGLOBAL hdib, int x, int y)
{
  BITMAPINFOHEADER *bi = (BITMAPINFOHEADER *)GlobalLock(hdib);
  int bits = bi->biBitCount;
  // A biClrUsed of 0 stands for the full table of the depth, 16 entries at 4 bits, and for no
  // table from 16 bits up.
  size_t ncol = bi->biClrUsed ? bi->biClrUsed : (bits < 16 ? (1u << bits) : 0);
  size_t stride = (size_t)ZRK_DibRowBytes(bi->biWidth, bits);
  BYTE *row = (BYTE *)bi + bi->biSize + ncol * 4 + (size_t)(bi->biHeight - 1 - y) * stride;
  uint32_t v = 0;
  switch (bits) {
  case 1: v = (row[x >> 3] >> (7 - (x & 7))) & 1; break;
  case 4: v = (x & 1) ? (row[x >> 1] & 15) : (row[x >> 1] >> 4); break;
  case 8: v = row[x]; break;
  case 16: v = row[x * 2] | ((row[x * 2 + 1] & 0x7F) << 8); break;
  case 24: v = row[x * 3] | (row[x * 3 + 1] << 8) | (row[x * 3 + 2] << 16); break;
  case 32: memcpy(&v, row + x * 4, 4); break;
  }
  GlobalUnlock(hdib);
  return v;
}

// Returns a copy, so no lock is left behind. A null handle gives a header of zeros.
BITMAPINFOHEADER DibHeader(HGLOBAL hdib)
{
  BITMAPINFOHEADER h = {};
  if (!hdib)
    return h;
  memcpy(&h, GlobalLock(hdib), sizeof(h));
  GlobalUnlock(hdib);
  return h;
}

// Gives the colour as 0xAARRGGBB. Depths up to 24 count as opaque, 32 bits pass their fourth byte
// on as alpha, and a 16-bit image gives 0.
uint32_t DibColour(HGLOBAL hdib, int x, int y)
{
  const BYTE *block = (const BYTE *)GlobalLock(hdib);
  const BITMAPINFOHEADER *bi = (const BITMAPINFOHEADER *)block;
  int bits = bi->biBitCount;
  int colours = bi->biClrUsed ? (int)bi->biClrUsed : (bits <= 8 ? 1 << bits : 0);
  const RGBQUAD *table = (const RGBQUAD *)(block + bi->biSize);
  size_t stride = (size_t)ZRK_DibRowBytes(bi->biWidth, bits);
  const BYTE *row = block + bi->biSize + colours * 4 + stride * (size_t)(bi->biHeight - 1 - y);
  uint32_t c = 0;
  if (bits <= 8) {
    int per = 8 / bits;
    // At 4 bits, x = 3 lies in byte 1 with a shift of 8 - 4 - 4 = 0, the lower half.
    int v = (row[x / per] >> (8 - bits - (x % per) * bits)) & ((1 << bits) - 1);
    // An index past a short table gives black instead of reading on into the pixel rows.
    RGBQUAD q = v < colours ? table[v] : RGBQUAD{0, 0, 0, 0};
    c = 0xFF000000u | ((uint32_t)q.rgbRed << 16) | ((uint32_t)q.rgbGreen << 8) | q.rgbBlue;
  } else if (bits == 24) {
    const BYTE *p = row + x * 3;
    c = 0xFF000000u | ((uint32_t)p[2] << 16) | ((uint32_t)p[1] << 8) | p[0];
  } else if (bits == 32) {
    const BYTE *p = row + x * 4;
    c = ((uint32_t)p[3] << 24) | ((uint32_t)p[2] << 16) | ((uint32_t)p[1] << 8) | p[0];
  }
  GlobalUnlock(hdib);
  return c;
}

BITMAPINFO TopDownInfo(int w, int h, int bits)
{
  BITMAPINFO bi;
  memset(&bi, 0, sizeof(bi));
  bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
  bi.bmiHeader.biWidth = w;
  // A negative height marks rows stored from the top down.
  bi.bmiHeader.biHeight = -h;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = (WORD)bits;
  return bi;
}

Guarded::Guarded(const std::string &bytes)
{
  SYSTEM_INFO si;
  GetSystemInfo(&si);
  size_t page = si.dwPageSize;
  // The bytes rounded up to whole pages, and one page more as the guard: with pages of 4096, 5000
  // bytes take 2 + 1.
  size_t pages = (bytes.size() + page - 1) / page + 1;
  base_ = (BYTE *)VirtualAlloc(NULL, pages * page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  DWORD old;
  VirtualProtect(base_ + (pages - 1) * page, page, PAGE_NOACCESS, &old);
  // The data ends exactly where the guard page begins, so touching even one byte past it faults at
  // once. With 5000 bytes it starts 8192 - 5000 = 3192 into the block, so data_ need not be
  // aligned.
  data_ = base_ + (pages - 1) * page - bytes.size();
  memcpy(data_, bytes.data(), bytes.size());
  size_ = bytes.size();
}

Guarded::~Guarded()
{
  VirtualFree(base_, 0, MEM_RELEASE);
}

std::vector<RGBQUAD> GreyPalette(int n)
{
  std::vector<RGBQUAD> p(n);
  for (int i = 0; i < n; i++) {
    // Spreads the greys evenly from 0 to 255: four entries give 0, 85, 170 and 255. A single entry
    // is black, which avoids dividing by zero.
    BYTE v = (BYTE)(n > 1 ? i * 255 / (n - 1) : 0);
    p[i].rgbBlue = p[i].rgbGreen = p[i].rgbRed = v;
    p[i].rgbReserved = 0;
  }
  return p;
}

TempDir::TempDir()
{
  char base[MAX_PATH];
  GetTempPathA(sizeof(base), base);
  static unsigned counter;
  for (;;) {
    char name[MAX_PATH];
    // The process id keeps test programs running side by side apart, the counter the folders
    // within one. If the name is already taken, the next number is tried.
    snprintf(name, sizeof(name), "%sqvt_%lu_%u", base, (unsigned long)GetCurrentProcessId(), counter++);
    if (CreateDirectoryA(name, NULL)) {
      path_ = name;
      break;
    }
  }
}

// Deletes the files directly in the folder. RemoveDirectoryA removes only an empty folder, so a
// subfolder made by a test keeps it on the disk.
TempDir::~TempDir()
{
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((path_ + "\\*").c_str(), &fd);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        std::string f = path_ + "\\" + fd.cFileName;
        // DeleteFileA refuses read-only files, so the attribute is cleared first.
        SetFileAttributesA(f.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(f.c_str());
      }
    } while (FindNextFileA(h, &fd));
    FindClose(h);
  }
  RemoveDirectoryA(path_.c_str());
}

// The access list as SDDL text, for comparing before and after an operation; empty when it cannot
// be read.
std::string DaclText(const std::string &path)
{
  PSECURITY_DESCRIPTOR sd = NULL;
  char *text = NULL;
  std::string s;
  if (GetNamedSecurityInfoA(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, NULL, NULL,
                            NULL, NULL, &sd) == ERROR_SUCCESS &&
      ConvertSecurityDescriptorToStringSecurityDescriptorA(sd, SDDL_REVISION_1,
                                                           DACL_SECURITY_INFORMATION, &text, NULL))
    s = text;
  if (text)
    LocalFree(text);
  if (sd)
    LocalFree(sd);
  return s;
}

bool GiveOwnSecurity(const std::string &path)
{
  PSECURITY_DESCRIPTOR sd = NULL;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorA("D:P(A;;FA;;;WD)", SDDL_REVISION_1, &sd,
                                                            NULL))
    return false;
  BOOL present = FALSE, defaulted = FALSE;
  PACL dacl = NULL;
  // `dacl` points into `sd`, which is therefore freed only after the call. The list alone does not
  // carry the descriptor's protected flag, so the call asks for protection against inherited
  // entries itself.
  bool ok = GetSecurityDescriptorDacl(sd, &present, &dacl, &defaulted) &&
            SetNamedSecurityInfoA((char *)path.c_str(), SE_FILE_OBJECT,
                                  DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                                  NULL, NULL, dacl, NULL) == ERROR_SUCCESS;
  LocalFree(sd);
  return ok;
}

DWORD Links(const std::string &path)
{
  // An access of 0 is enough to query the file, and full sharing lets it open beside other
  // handles.
  HANDLE h = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         NULL, OPEN_EXISTING, 0, NULL);
  BY_HANDLE_FILE_INFORMATION info;
  DWORD n = h != INVALID_HANDLE_VALUE && GetFileInformationByHandle(h, &info) ? info.nNumberOfLinks : 0;
  if (h != INVALID_HANDLE_VALUE)
    CloseHandle(h);
  return n;
}

size_t FilesIn(const std::string &folder)
{
  WIN32_FIND_DATAA fd;
  size_t files = 0;
  HANDLE h = FindFirstFileA((folder + "\\*").c_str(), &fd);
  if (h != INVALID_HANDLE_VALUE) {
    do
      if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        files++;
    while (FindNextFileA(h, &fd));
    FindClose(h);
  }
  return files;
}

// A file that cannot be opened gives the same empty string as an empty file.
std::string ReadFileBytes(const std::string &path)
{
  std::string out;
  FILE *f = fopen(path.c_str(), "rb");
  if (!f)
    return out;
  char buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof(buf), f)) > 0)
    out.append(buf, n);
  fclose(f);
  return out;
}

bool WriteFileBytes(const std::string &path, const std::string &bytes)
{
  FILE *f = fopen(path.c_str(), "wb");
  if (!f)
    return false;
  bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // Closing writes out what is still buffered, so a failure at that point counts too. fclose
  // stands first so that the file is closed even after a short write.
  return fclose(f) == 0 && ok;
}

bool FileExists(const std::string &path)
{
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Creates the folder if it is missing, otherwise deletes the files whose names begin with
// `prefix`. Subfolders stay, since DeleteFileA does not remove them.
void EmptyFolder(const std::string &folder, const std::string &prefix)
{
  CreateDirectoryA(folder.c_str(), NULL);
  std::string base = folder;
  if (!base.empty() && base.back() != '/' && base.back() != '\\')
    base += "\\";
  WIN32_FIND_DATAA fd;
  HANDLE f = FindFirstFileA((base + prefix + "*").c_str(), &fd);
  if (f == INVALID_HANDLE_VALUE)
    return;
  do
    DeleteFileA((base + fd.cFileName).c_str());
  while (FindNextFileA(f, &fd));
  FindClose(f);
}

std::string BuildPath(const std::string &path)
{
  /* a Unix path from the build reaches Wine through drive Z: */
  std::string s = path;
  if (!s.empty() && s[0] == '/')
    s = "Z:" + s;
  // "/src/data" thus becomes "Z:\src\data"; an empty path stays empty.
  for (auto &c : s)
    if (c == '/')
      c = '\\';
  return s;
}

static std::string EnvPath(const char *name)
{
  const char *v = getenv(name);
  return BuildPath(v ? v : "");
}

std::string SourceDir() { return EnvPath("QV_SOURCE_DIR"); }
std::string DataDir()
{
  std::string src = SourceDir();
  return src.empty() ? src : src + "\\tests\\data";
}

std::string ExeDir()
{
  char p[MAX_PATH];
  DWORD n = GetModuleFileNameA(NULL, p, sizeof(p));
  std::string s(p, n);
  // The folder comes without a trailing separator, so callers add their own.
  size_t k = s.find_last_of("\\/");
  return k == std::string::npos ? std::string(".") : s.substr(0, k);
}

std::string TestCodecFolder() { return BuildPath(QV_TEST_CODEC_DIR); }

bool RegisterCodecFolder(const std::string &dir)
{
  HKEY key;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\MorvaneImaging\\Dll\\KVXN13", 0, NULL, 0,
                      KEY_SET_VALUE, NULL, &key, NULL) != ERROR_SUCCESS)
    return false;
  LONG rc = RegSetValueExA(key, NULL, 0, REG_SZ, (const BYTE *)dir.c_str(), (DWORD)dir.size() + 1);
  RegCloseKey(key);
  return rc == ERROR_SUCCESS;
}

std::map<int, std::string> ReadExports(HMODULE module)
{
  std::map<int, std::string> out;
  const BYTE *base = (const BYTE *)module;
  const IMAGE_DOS_HEADER *dos = (const IMAGE_DOS_HEADER *)base;
  const IMAGE_NT_HEADERS *nt = (const IMAGE_NT_HEADERS *)(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY &dd = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
  if (!dd.VirtualAddress)
    return out;
  const IMAGE_EXPORT_DIRECTORY *ed = (const IMAGE_EXPORT_DIRECTORY *)(base + dd.VirtualAddress);
  const DWORD *names = (const DWORD *)(base + ed->AddressOfNames);
  const WORD *ords = (const WORD *)(base + ed->AddressOfNameOrdinals);
  const DWORD *funcs = (const DWORD *)(base + ed->AddressOfFunctions);
  // Enters each ordinal in use with an empty name first, so that functions exported by ordinal
  // alone are listed too. A zero address is a gap in the numbering.
  for (DWORD i = 0; i < ed->NumberOfFunctions; i++)
    if (funcs[i])
      out[(int)(ed->Base + i)] = "";
  for (DWORD i = 0; i < ed->NumberOfNames; i++)
    out[(int)(ed->Base + ords[i])] = (const char *)(base + names[i]);
  return out;
}

void *PatchImport(const char *dll, const char *name, void *to)
{
  return PatchModuleImport(GetModuleHandleA(NULL), dll, name, to);
}

// Diverts only calls made through this module's import table; other modules and addresses from
// GetProcAddress are not affected. Returns the former address, needed to undo the change, or NULL
// when nothing was patched.
void *PatchModuleImport(HMODULE module, const char *dll, const char *name, void *to)
{
  BYTE *base = (BYTE *)module;
  IMAGE_NT_HEADERS *nt = (IMAGE_NT_HEADERS *)(base + ((IMAGE_DOS_HEADER *)base)->e_lfanew);
  IMAGE_DATA_DIRECTORY dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  for (IMAGE_IMPORT_DESCRIPTOR *d = (IMAGE_IMPORT_DESCRIPTOR *)(base + dir.VirtualAddress);
       dir.VirtualAddress && d->Name; d++) {
    // The names are read from OriginalFirstThunk, because the loader has overwritten the
    // FirstThunk entries with addresses.
    if (lstrcmpiA((const char *)base + d->Name, dll) != 0 || !d->OriginalFirstThunk)
      continue;
    IMAGE_THUNK_DATA *names = (IMAGE_THUNK_DATA *)(base + d->OriginalFirstThunk);
    IMAGE_THUNK_DATA *slots = (IMAGE_THUNK_DATA *)(base + d->FirstThunk);
    for (; names->u1.AddressOfData; names++, slots++) {
      // An import by ordinal has no name to compare, so it must be ruled out before the name is
      // read.
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal) ||
          strcmp((const char *)((IMAGE_IMPORT_BY_NAME *)(base + names->u1.AddressOfData))->Name, name) != 0)
        continue;
      void *was = (void *)slots->u1.Function;
      DWORD old;
      // The slot may lie in read-only memory; its old protection is put back after the change.
      if (!VirtualProtect(&slots->u1.Function, sizeof(slots->u1.Function), PAGE_READWRITE, &old))
        return NULL;
      slots->u1.Function = (ULONG_PTR)to;
      VirtualProtect(&slots->u1.Function, sizeof(slots->u1.Function), old, &old);
      return was;
    }
  }
  return NULL;
}

FullDisk *FullDisk::current_;

FullDisk::FullDisk(unsigned long long room, HMODULE module)
    : module_(module ? module : GetModuleHandleA(NULL)), was_(NULL), room_(room), stored_(0), refused_(0)
{
  // A second object leaves was_ NULL, so it limits nothing and its destructor leaves the first
  // one's patch alone.
  if (current_)
    return;
  was_ = PatchModuleImport(module_, "kernel32.dll", "WriteFile", (void *)Write);
  if (was_)
    current_ = this;
}

FullDisk::~FullDisk()
{
  if (was_ && current_ == this) {
    PatchModuleImport(module_, "kernel32.dll", "WriteFile", was_);
    current_ = NULL;
  }
}

BOOL WINAPI FullDisk::Write(HANDLE file, LPCVOID bytes, DWORD count, LPDWORD written, LPOVERLAPPED overlapped)
{
  typedef BOOL(WINAPI * WRITEFILEPROC)(HANDLE, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED);
  FullDisk *d = current_;
  // Calls through the saved address, since a plain WriteFile from a patched module would come back
  // here.
  WRITEFILEPROC real = d ? (WRITEFILEPROC)d->was_
                         : (WRITEFILEPROC)(void *)GetProcAddress(GetModuleHandleA("kernel32.dll"), "WriteFile");
  // Pipes and consoles pass uncounted, so the test's own output does not use up the room.
  if (!d || GetFileType(file) != FILE_TYPE_DISK)
    return real(file, bytes, count, written, overlapped);
  // Counts bytes written, not file sizes, so overwriting uses up room too. With a room of 100 and
  // 90 stored, a write of 25 puts 10 on the disk, reports 10 and fails.
  unsigned long long left = d->room_ - d->stored_;
  if (count <= left) {
    BOOL ok = real(file, bytes, count, written, overlapped);
    if (ok && written)
      d->stored_ += *written;
    return ok;
  }
  /* what still fits goes on the disk; the rest does not */
  DWORD put = 0;
  if (left)
    real(file, bytes, (DWORD)left, &put, overlapped);
  d->stored_ += put;
  d->refused_++;
  if (written)
    *written = put;
  // Set last, so that the partial write above cannot replace the error the caller reads.
  SetLastError(ERROR_DISK_FULL);
  return FALSE;
}

}  // namespace qvt
