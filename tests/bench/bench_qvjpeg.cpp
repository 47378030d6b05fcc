/* The JPEG/KVX plug-in on a 4000 x 3000 colour JPEG: QV_Fmt_Load and QV_Fmt_Save against the
   codec library doing the same work through its protocol (the file read into memory, query
   and decode into rows; rows encoded and the file written), in this process with the same
   parameters. The plug-in's overhead is the difference of the best times.
   With QVB_JPEG_FILE set, the JPEG is also left at that path for compare_jpeg.sh, which times
   ImageMagick on it. */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <vector>
#include "qvbench.h"
#include "kvxn13.h"
#include "jpgload.h"
#include "jpgsave.h"
#include "jpgdrv.h"
#include "jpgopts.h"

extern "C" LONG WINAPI KVXN13_Request(KVXN13_BLOCK *block, DWORD request);
extern "C" BOOL WINAPI KVXN13_Query(KVXN13_BLOCK *block);

namespace {

const int W = QVB_WIDTH, H = QVB_HEIGHT;
const DWORD STRIDE = ((DWORD)W * 3 + 3) & ~3u;
/* the plug-in's preset row 4: luminance 20, chrominance 22, 2/1/1 */
const int ROW = 4;

void NewBlock(KVXN13_BLOCK &b, DWORD op)
{
  memset(&b, 0, sizeof(b));
  b.size = sizeof(b);
  b.versionMajor = KVXN13_VERSION_MAJOR;
  b.versionMinor = KVXN13_VERSION_MINOR;
  b.operation = op;
}

/* INIT, EXECUTE, CONTINUE until DONE; a full output queue goes to the file */
bool Drive(KVXN13_BLOCK &b, HANDLE file)
{
  DWORD req = KVXN13_REQ_INIT;
  bool init = true;
  for (;;) {
    LONG r = KVXN13_Request(&b, req);
    DWORD n = 0;
    if (r == KVXN13_RES_DONE && init) {
      init = false;
      req = KVXN13_REQ_EXECUTE;
      continue;
    }
    if ((r == KVXN13_RES_NEED_OUTPUT || r == KVXN13_RES_DONE) && file) {
      WriteFile(file, b.output.front, (DWORD)(b.output.rear - b.output.front), &n, NULL);
      b.output.front = b.output.rear = b.output.start;
    }
    if (r == KVXN13_RES_DONE) {
      KVXN13_Request(&b, KVXN13_REQ_END);
      return true;
    }
    if (r == KVXN13_RES_ERROR)
      return false;
    req = KVXN13_REQ_CONTINUE;
  }
}

/* open: the file into memory, its header, its rows into a DIB-sized block */
HGLOBAL CodecOpen(const char *path)
{
  HANDLE f = CreateFileA(path, GENERIC_READ, 0, NULL, OPEN_EXISTING, 0, NULL);
  DWORD size = GetFileSize(f, NULL), got = 0;
  std::vector<BYTE> data(size + 1);
  ReadFile(f, data.data(), size, &got, NULL);
  CloseHandle(f);
  KVXN13_BLOCK b;
  NewBlock(b, 0);
  b.input.start = b.input.front = data.data();
  b.input.rear = data.data() + size;
  b.input.end = data.data() + size + 1;
  b.input.flags = KVXN13_QF_INPUT_COMPLETE;
  KVXN13_Query(&b);
  KVXN13_QUEUE in = b.input;
  NewBlock(b, KVXN13_OP_DECODE);
  b.input = in;
  b.p.decode.outBits = 24;
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, sizeof(BITMAPINFOHEADER) + (SIZE_T)STRIDE * H);
  BYTE *p = (BYTE *)GlobalLock(h);
  b.output.start = p + sizeof(BITMAPINFOHEADER);
  b.output.end = b.output.front = b.output.rear = b.output.start + (size_t)STRIDE * H;
  b.output.flags = KVXN13_QF_REVERSE;
  bool ok = Drive(b, NULL);
  memcpy(p, &b.header, sizeof(BITMAPINFOHEADER));
  GlobalUnlock(h);
  if (!ok) {
    GlobalFree(h);
    return NULL;
  }
  return h;
}

/* save: the DIB's rows encoded, the file written as the output fills */
bool CodecSave(const char *path, HGLOBAL dib)
{
  BYTE *p = (BYTE *)GlobalLock(dib);
  KVXN13_BLOCK b;
  NewBlock(b, KVXN13_OP_ENCODE);
  b.header = *(BITMAPINFOHEADER *)p;
  b.header.biHeight = -H;
  const JPG_PRESET *row = JPG_PresetRow(ROW);
  b.p.encode.kind = KVXN13_KIND_JPEG;
  b.p.encode.luminance = (DWORD)row->luminance;
  b.p.encode.chrominance = (DWORD)row->chrominance;
  b.p.encode.subsample = (DWORD)row->subsample;
  b.input.start = b.input.rear = p + sizeof(BITMAPINFOHEADER);
  b.input.end = b.input.front = b.input.start + (size_t)STRIDE * H;
  b.input.flags = KVXN13_QF_REVERSE | KVXN13_QF_INPUT_COMPLETE;
  std::vector<BYTE> chunk(STRIDE * H / 4);
  b.output.start = b.output.front = b.output.rear = chunk.data();
  b.output.end = chunk.data() + chunk.size();
  HANDLE f = CreateFileA(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
  bool ok = Drive(b, f);
  CloseHandle(f);
  GlobalUnlock(dib);
  return ok;
}

void Compare(const char *what, double codec, double plugin)
{
  char label[96];
  snprintf(label, sizeof(label), "%s, the codec through its protocol", what);
  QvbReport(label, codec, (double)W * H / 1e6, "Mpixel");
  snprintf(label, sizeof(label), "%s, through the plug-in", what);
  QvbReport(label, plugin, (double)W * H / 1e6, "Mpixel");
  double overhead = (plugin / codec - 1.0) * 100.0;
  printf("  %-48s %+8.1f %%%s\n", "  plug-in overhead", overhead, overhead < 15.0 ? "" : "  (over 15 %)");
}

}  // namespace

QVB_BENCH(qvjpeg_open_save)
{
  JPG_SetCodecEntries(KVXN13_Query, KVXN13_Request);
  char folder[MAX_PATH], src[MAX_PATH], out[MAX_PATH];
  GetTempPathA(sizeof(folder), folder);
  snprintf(src, sizeof(src), "%sqvb_src.jpg", folder);
  snprintf(out, sizeof(out), "%sqvb_out.jpg", folder);
  const char *keep = getenv("QVB_JPEG_FILE");
  if (keep && keep[0])
    lstrcpynA(src, keep, sizeof(src));

  HGLOBAL picture = QvbMakeDib(W, H, 24);
  if (!CodecSave(src, picture)) {
    printf("  the codec could not write the picture\n");
    GlobalFree(picture);
    return;
  }
  WIN32_FILE_ATTRIBUTE_DATA fa;
  GetFileAttributesExA(src, GetFileExInfoStandard, &fa);
  printf("  4000 x 3000 JPEG, preset row %d: %lu bytes\n", ROW, (unsigned long)fa.nFileSizeLow);

  double codec = QvbBest(5, [&] { GlobalFree(CodecOpen(src)); });
  double plugin = QvbBest(5, [&] {
    HGLOBAL h = NULL;
    if (QV_Fmt_Load(NULL, src, &h))
      GlobalFree(h);
  });
  Compare("open", codec, plugin);
  /* What any open pays before decoding a row: a fresh picture-sized block written once. On a
     machine whose page faults are dear this is a large part of the open. */
  double touch = QvbBest(5, [&] {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, sizeof(BITMAPINFOHEADER) + (SIZE_T)STRIDE * H);
    BYTE *p = h ? (BYTE *)GlobalLock(h) : NULL;
    if (p) {
      memset(p, 0x5A, sizeof(BITMAPINFOHEADER) + (SIZE_T)STRIDE * H);
      GlobalUnlock(h);
    }
    GlobalFree(h);
  });
  QvbReport("a fresh picture-sized block, written once", touch, (double)W * H / 1e6, "Mpixel");

  codec = QvbBest(5, [&] { CodecSave(out, picture); });
  plugin = QvbBest(5, [&] { QV_Fmt_Save(NULL, out, picture, 0, ROW, 0xFFFF); });
  Compare("save", codec, plugin);

  GlobalFree(picture);
  DeleteFileA(out);
  if (!keep || !keep[0])
    DeleteFileA(src);
  JPG_SetCodecEntries(NULL, NULL);
}
