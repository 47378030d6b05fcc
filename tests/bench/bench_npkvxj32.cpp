/* The browser plug-in's streaming image on a 4000 x 3000 colour JPEG: the bytes arrive in
   the browser's largest writes (65000 bytes, length not told, so the buffer grows as they
   come) and are decoded after each write, against the same file given in one write. The
   difference is the cost of streaming: buffer growth and the decoder resuming. */
#include <stdio.h>
#include <string.h>
#include <vector>
#include "qvbench.h"
#include "kvx_int.h"
#include "streamimg.h"

namespace {

const int W = QVB_WIDTH, H = QVB_HEIGHT;

std::vector<BYTE> MakeJpeg()
{
  std::vector<BYTE> row((size_t)W * 3);
  struct jpeg_compress_struct c;
  struct jpeg_error_mgr e;
  c.err = jpeg_std_error(&e);
  jpeg_create_compress(&c);
  unsigned char *mem = NULL;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &mem, &size);
  c.image_width = W;
  c.image_height = H;
  c.in_color_space = JCS_RGB;
  c.input_components = 3;
  jpeg_set_defaults(&c);
  KvSetQuality(&c, 19, 19);
  jpeg_start_compress(&c, TRUE);
  unsigned seed = 7;
  while (c.next_scanline < c.image_height) {
    for (int x = 0; x < W; x++) {
      seed = seed * 1103515245u + 12345u;
      int n = (int)((seed >> 16) & 15);
      row[x * 3] = (BYTE)((x + c.next_scanline) / 20 + n);
      row[x * 3 + 1] = (BYTE)(x / 16 + n);
      row[x * 3 + 2] = (BYTE)(c.next_scanline / 12 + n);
    }
    JSAMPROW p = row.data();
    jpeg_write_scanlines(&c, &p, 1);
  }
  jpeg_finish_compress(&c);
  std::vector<BYTE> out(mem, mem + size);
  jpeg_destroy_compress(&c);
  free(mem);
  return out;
}

/* the image object finds KVXN13.DLL beside this program */
void RegisterCodec()
{
  char folder[MAX_PATH];
  DWORD n = GetModuleFileNameA(NULL, folder, sizeof(folder));
  char *slash = n && n < sizeof(folder) ? strrchr(folder, '\\') : NULL;
  if (!slash)
    return;
  *slash = 0;
  HKEY key;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, KVXN13_REG_KEY, 0, NULL, 0, KEY_SET_VALUE, NULL, &key, NULL) ==
      ERROR_SUCCESS) {
    RegSetValueExA(key, NULL, 0, REG_SZ, (const BYTE *)folder, (DWORD)strlen(folder) + 1);
    RegCloseKey(key);
  }
}

/* one picture through an off-screen image object, `chunk` bytes a write (0: all at once) */
bool Stream(const std::vector<BYTE> &file, DWORD chunk)
{
  CStreamImage image;
  SaveRequest options;
  options.bmpBits = 24;
  image.SetTarget(0, options);
  for (size_t at = 0; at < file.size();) {
    DWORD n = chunk && file.size() - at > chunk ? chunk : (DWORD)(file.size() - at);
    if (image.AppendInput(file.data() + at, n) != n)
      return false;
    image.Run();
    at += n;
  }
  return image.State() == SS_END && image.Dib() != NULL;
}

}  // namespace

QVB_BENCH(npkvxj32_stream)
{
  RegisterCodec();
  std::vector<BYTE> file = MakeJpeg();
  printf("npkvxj32: %dx%d JPEG of %u bytes\n", W, H, (unsigned)file.size());
  double mp = W * (double)H / 1e6;
  bool ok = true;
  double whole = QvbBest(3, [&] { ok = Stream(file, 0) && ok; });
  QvbReport(ok ? "npkvxj32 one write" : "npkvxj32 one write failed", whole, mp, "MP");
  double streamed = QvbBest(3, [&] { ok = Stream(file, 65000) && ok; });
  QvbReport(ok ? "npkvxj32 65000-byte writes" : "npkvxj32 65000-byte writes failed", streamed, mp, "MP");
  streamed = QvbBest(1, [&] { ok = Stream(file, 4096) && ok; });
  QvbReport(ok ? "npkvxj32 4096-byte writes" : "npkvxj32 4096-byte writes failed", streamed, mp, "MP");
}
