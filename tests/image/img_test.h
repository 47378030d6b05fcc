/* Test helpers of the image operations: raw images with pixel access, packed DIBs made
   from them and read back, and recorders for the message and progress seams. */
#ifndef IMG_TEST_H
#define IMG_TEST_H

#include <windows.h>
#include <stdint.h>
#include <string>
#include <vector>
#include <functional>
#include <string.h>

namespace imgt {

/* Pixel x of a bottom-up row: an index for 1/4/8 bits, 0x7FFF-masked for 16, 0xRRGGBB
   (blue first in memory) for 24 and the four bytes little-endian for 32 */
uint32_t GetPx(const BYTE *row, int x, int bits);
void SetPx(BYTE *row, int x, int bits, uint32_t v);

inline DWORD Stride(int width, int bits) { return (DWORD)(((long long)width * bits + 31) / 32 * 4); }

/* Rows of an image in memory, bottom-up as in a DIB */
struct Raw {
  int width = 0, height = 0, bits = 0;
  DWORD stride = 0;
  std::vector<BYTE> data;
  Raw() {}
  Raw(int w, int h, int b, BYTE fill = 0) : width(w), height(h), bits(b), stride(Stride(w, b)),
      data((size_t)Stride(w, b) * h, fill) {}
  BYTE *row(int y) { return data.data() + (size_t)stride * y; }
  const BYTE *row(int y) const { return data.data() + (size_t)stride * y; }
  uint32_t at(int x, int y) const { return GetPx(row(y), x, bits); }
  void set(int x, int y, uint32_t v) { SetPx(row(y), x, bits, v); }
};

/* A value of `bits` bits that varies with the position and the seed */
uint32_t Busy(int x, int y, int bits, int seed = 0);
/* An image filled with Busy values; its padding filled with `pad` */
Raw BusyRaw(int w, int h, int bits, int seed = 0, BYTE pad = 0);

/* The number of bytes of a row that hold pixels */
inline DWORD Used(int width, int bits) { return (DWORD)(((long long)width * bits + 7) / 8); }
/* TRUE when the bits of the last pixel byte past the last pixel are all zero */
bool TailClear(const BYTE *row, int width, int bits);

/* A packed DIB from rows and a colour table (biClrUsed = table size) */
HGLOBAL ToDib(const Raw &r, const std::vector<RGBQUAD> &table = {});
/* Rows, header and table of a packed DIB */
Raw FromDib(HGLOBAL h, BITMAPINFOHEADER *header = NULL, std::vector<RGBQUAD> *table = NULL);

/* A grey ramp of n entries (the shared test support's) */
std::vector<RGBQUAD> Grey(int n);
inline bool SameTable(const std::vector<RGBQUAD> &a, const std::vector<RGBQUAD> &b)
{
  return a.size() == b.size() && (a.empty() || !memcmp(a.data(), b.data(), 4 * a.size()));
}
/* A table of n entries whose colours differ (not grey) */
std::vector<RGBQUAD> Colours(int n);

/* Records every message shown through the plug-in's seam while it lives */
class Messages {
public:
  Messages();
  ~Messages();
  std::vector<std::string> texts;
  std::vector<std::string> captions;   /* "(default)" for the system's caption */
  std::string last() const { return texts.empty() ? std::string() : texts.back(); }
  void clear() { texts.clear(); captions.clear(); }
  static std::string Text(UINT id);
private:
  int (*prev_)(LPCSTR, LPCSTR, UINT);
};

/* Records the calls of the progress seam while it lives */
class Thermo {
public:
  Thermo();
  ~Thermo();
  std::vector<std::string> calls;   /* "open <caption>", "range 0 <end>", "pos <n>", "close" */
  int opens() const;
  std::vector<int> positions() const;
};

/* Frees an image when it goes out of scope */
struct Dib {
  HGLOBAL h = NULL;
  Dib() {}
  explicit Dib(HGLOBAL x) : h(x) {}
  ~Dib() { if (h) GlobalFree(h); }
  Dib(const Dib &) = delete;
  Dib &operator=(const Dib &) = delete;
  void reset(HGLOBAL x = NULL) { if (h && h != x) GlobalFree(h); h = x; }
  HGLOBAL release() { HGLOBAL x = h; h = NULL; return x; }
};

}  // namespace imgt

#endif
