/* QVREC.DLL: a format plug-in built for the tests only. It serves two made-up types and logs
   every call (reclog.h):
   - "QRB" (id 241), read only, which it registers itself from QV_Fmt_Init;
   - "QRC" (id 240), read and written, which it leaves in the record for the host.
   Both are the bytes "QRC1" followed by a packed DIB of 1, 4, 8, 24 or 32 bits. */
#include <windows.h>
#include <string.h>
#include "imghost.h"
#include "reclog.h"

#define QRC_MAGIC "QRC1"
// 67,108,864 bytes. The loader applies it to the whole file, DibBytes to the packed DIB without
// the magic.
#define QRC_MAX_FILE (64u << 20)

// Set in DllMain at process attach, before any export can run; Describe needs it to find this
// DLL's own path.
static HINSTANCE s_self;

extern "C" int QV_Fmt_Version(void) { return QV_FMT_VERSION; }

static void Describe(QV_FMTINFO *info, const char *ext, const char *desc, DWORD id, BOOL save)
{
  // Zeroing first leaves every saveCaps entry not set below at 0, so the read-only type offers no
  // depth at all.
  memset(info, 0, sizeof(*info));
  lstrcpynA(info->ext, ext, sizeof(info->ext));
  lstrcpynA(info->desc, desc, sizeof(info->desc));
  GetModuleFileNameA(s_self, info->path, sizeof(info->path));
  info->canLoad = 1;
  info->canSave = save;
  if (save) {
    info->saveCaps[2] = CAPS_COLOR | CAPS_GRAY;     /* 8 bits, never compressed */
    info->saveCaps[4] = CAPS_COLOR | CAPS_COMPRESS; /* 24 bits, compression offered */
  }
  info->typeId = id;
}

extern "C" BOOL QV_Fmt_Init(HINSTANCE host, QV_FMTINFO *info)
{
  RecLog("init host=%llx", RP(host));
  if (!info)
    return FALSE;
  Describe(info, "QRB", "QRB - Recorder read-only type", 241, FALSE);
  // One record serves both types, so QRB has to be registered here, before the next Describe
  // overwrites it with QRC.
  QV_RegisterFormat(info);
  Describe(info, "QRC", "QRC - Recorder test type", 240, TRUE);
  return TRUE;
}

/* The byte size of the packed DIB a header describes (*image: of its rows), 0 when the header
   is not one this plug-in writes or reads */
static DWORD DibBytes(const BITMAPINFOHEADER *bi, DWORD *image)
{
  int bits = bi->biBitCount;
  if (bi->biSize != sizeof(BITMAPINFOHEADER) || bi->biPlanes != 1 || bi->biCompression != BI_RGB ||
      (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) ||
      bi->biWidth < 1 || bi->biWidth > 65535 || bi->biHeight < 1 || bi->biHeight > 65535)
    return 0;
  // A biClrUsed of 0 means the full palette, so 8 bits give 256 entries and 4 bits give 16. Above
  // 8 bits no colour table is accepted, which keeps the pixel rows directly behind the header.
  unsigned long long colours = bits <= 8 ? (bi->biClrUsed ? bi->biClrUsed : 1u << bits) : 0;
  if (bits <= 8 && colours > (1u << bits))
    return 0;
  if (bits > 8 && bi->biClrUsed)
    return 0;
  // Rows are padded to 4 bytes. For 3 x 2 pixels at 24 bits a row has 72 bits, (72 + 31) / 32 = 3
  // and 3 * 4 = 12 bytes; the total is 40 + 24 = 64. The sums are 64-bit because the largest
  // permitted width and height would overflow a DWORD before the limit is tested.
  unsigned long long row = (((unsigned long long)bi->biWidth * bits + 31) / 32) * 4;
  unsigned long long rows = row * (unsigned long long)bi->biHeight;
  unsigned long long total = sizeof(BITMAPINFOHEADER) + colours * 4 + rows;
  if (total > QRC_MAX_FILE)
    return 0;
  *image = (DWORD)rows;
  return (DWORD)total;
}

extern "C" BOOL QV_Fmt_Load(HINSTANCE host, LPCSTR path, HGLOBAL *out)
{
  RecLog("load host=%llx path=%s", RP(host), path ? path : "(null)");
  if (!out || !path)
    return FALSE;
  *out = NULL;
  HANDLE f = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
  if (f == INVALID_HANDLE_VALUE)
    return FALSE;
  BOOL ok = FALSE;
  LARGE_INTEGER size;
  char magic[4];
  DWORD got = 0;
  BITMAPINFOHEADER bi;
  // The order matters: the size is checked before anything is read, and the magic before the
  // header, since each read moves the file position on to the next part.
  if (GetFileSizeEx(f, &size) && size.QuadPart >= 4 + (LONGLONG)sizeof(bi) &&
      size.QuadPart <= QRC_MAX_FILE && ReadFile(f, magic, 4, &got, NULL) && got == 4 &&
      memcmp(magic, QRC_MAGIC, 4) == 0 && ReadFile(f, &bi, sizeof(bi), &got, NULL) &&
      got == sizeof(bi)) {
    DWORD image = 0, bytes = DibBytes(&bi, &image);
    // The file must be exactly as long as its header implies, so a 3 x 2 picture at 24 bits needs
    // 68 bytes. A short file or one with trailing data is refused before memory is allocated.
    HGLOBAL h = bytes && bytes == (DWORD)size.QuadPart - 4 ? GlobalAlloc(GHND, bytes) : NULL;
    BYTE *p = h ? (BYTE *)GlobalLock(h) : NULL;
    if (p) {
      // The header has already been consumed from the file, so it is copied from bi and only the
      // remaining bytes are read behind it.
      memcpy(p, &bi, sizeof(bi));
      DWORD rest = bytes - sizeof(bi);
      ok = ReadFile(f, p + sizeof(bi), rest, &got, NULL) && got == rest;
      ((BITMAPINFOHEADER *)p)->biSizeImage = image;
      GlobalUnlock(h);
    }
    // Display values are sent only for a complete image. On success the block passes to the caller
    // through *out; on failure it is freed here and *out stays NULL.
    if (ok) {
      QV_SetDisplayRange(0, 100);
      QV_SetDisplayInt(8, (DWORD)bi.biWidth);
      QV_SetDisplayInt(12, (DWORD)bi.biHeight);
      QV_SetDisplayInt(20, 1);               /* planes */
      QV_SetDisplayInt(40, bi.biBitCount);
      QV_SetDisplayInt(44, 0);               /* a raster image: the window shows it */
      QV_SetDisplayString(52, "Recorder");
      QV_ShowDisplayInfo();
      QV_SetDisplayProgress(100);
      *out = h;
    } else if (h) {
      GlobalFree(h);
    }
  }
  CloseHandle(f);
  return ok;
}

extern "C" BOOL QV_Fmt_Save(HINSTANCE host, LPCSTR path, HGLOBAL dib, WORD colour, WORD compressed,
                            WORD bits)
{
  // The three option words are only logged. The DIB is written in the depth it has, without
  // conversion or compression.
  RecLog("save host=%llx path=%s colour=%u compressed=%u bits=%u", RP(host),
         path ? path : "(null)", colour, compressed, bits);
  if (!path || !dib)
    return FALSE;
  SIZE_T have = GlobalSize(dib);
  const BYTE *p = have >= sizeof(BITMAPINFOHEADER) ? (const BYTE *)GlobalLock(dib) : NULL;
  if (!p)
    return FALSE;
  DWORD image = 0, bytes = DibBytes((const BITMAPINFOHEADER *)p, &image);
  BOOL ok = FALSE;
  // The block may be larger than the packed DIB. Only the computed bytes are written, which keeps
  // the file at the exact length QV_Fmt_Load demands.
  if (bytes && bytes <= have) {
    HANDLE f = CreateFileA(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    if (f != INVALID_HANDLE_VALUE) {
      DWORD put = 0, put2 = 0;
      ok = WriteFile(f, QRC_MAGIC, 4, &put, NULL) && put == 4 &&
           WriteFile(f, p, bytes, &put2, NULL) && put2 == bytes;
      // The handle was opened without sharing, so it must be closed before a partly written file
      // can be deleted.
      CloseHandle(f);
      if (!ok)
        DeleteFileA(path);
    }
  }
  GlobalUnlock(dib);
  return ok;
}

extern "C" BOOL QV_Fmt_Validate(HINSTANCE host, LPCSTR path)
{
  RecLog("validate host=%llx path=%s", RP(host), path ? path : "(null)");
  return TRUE;
}

BOOL WINAPI DllMain(HINSTANCE inst, DWORD reason, LPVOID)
{
  if (reason == DLL_PROCESS_ATTACH)
    s_self = inst;
  return TRUE;
}
