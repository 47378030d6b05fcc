/*
 * Builds binary file images as std::string values, so zero bytes count like others. The 32-bit
 * writers are made from the 16-bit ones, and the Set forms overwrite in place with the same
 * writers. BmpFile and FlatJpeg put whole files together from these pieces.
 */
#include "qvt_bytes.h"
#include "dibgeom.h"

namespace qvt {

std::string Le16(uint32_t v) { return std::string{(char)v, (char)(v >> 8)}; }
std::string Le32(uint32_t v) { return Le16(v & 0xFFFF) + Le16(v >> 16); }
std::string Be16(uint32_t v) { return std::string{(char)(v >> 8), (char)v}; }
std::string Be32(uint32_t v) { return Be16(v >> 16) + Be16(v & 0xFFFF); }

std::string Bytes(std::initializer_list<int> bytes)
{
  std::string s;
  for (int b : bytes)
    s += (char)b;
  return s;
}

// Needs four bytes at `at`: nearer the end, replace would lengthen the string.
void SetLe32(std::string &s, size_t at, uint32_t v) { s.replace(at, 4, Le32(v)); }
void SetBe16(std::string &s, size_t at, uint32_t v) { s.replace(at, 2, Be16(v)); }

uint32_t GetLe16(const std::string &s, size_t at)
{
  // The unsigned char cast stops a byte such as 0xFF from spreading its sign over the upper bits.
  return (uint32_t)(unsigned char)s[at] | (uint32_t)(unsigned char)s[at + 1] << 8;
}
uint32_t GetLe32(const std::string &s, size_t at) { return GetLe16(s, at) | GetLe16(s, at + 2) << 16; }
uint32_t GetBe16(const std::string &s, size_t at)
{
  return (uint32_t)(unsigned char)s[at] << 8 | (uint32_t)(unsigned char)s[at + 1];
}

std::string BmpFile(const void *dib, size_t size)
{
  const BITMAPINFOHEADER *bi = (const BITMAPINFOHEADER *)dib;
  // A 40-byte header and a 1024-byte table put the rows at 14 + 40 + 1024 = 1078.
  uint32_t offset = 14 + bi->biSize + ZRK_DibTableBytes(bi);
  return "BM" + Le32((uint32_t)(14 + size)) + Le32(0) + Le32(offset) + std::string((const char *)dib, size);
}

std::string BmpFile(HGLOBAL dib)
{
  SIZE_T n = GlobalSize(dib);
  const void *p = GlobalLock(dib);
  // A block that cannot be locked gives an empty string.
  std::string file = p ? BmpFile(p, n) : std::string();
  if (p)
    GlobalUnlock(dib);
  return file;
}

std::string FlatJpeg(uint32_t width, uint32_t height, int components, bool data)
{
  std::string f = Bytes({0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x43, 0x00}) + std::string(64, '\x01');
  f += Bytes({0xFF, 0xC0}) + Be16(8 + 3 * components) + Bytes({8}) + Be16(height) + Be16(width) +
       Bytes({components});
  for (int c = 1; c <= components; c++)
    f += Bytes({c, 0x11, 0});
  /* one code of one bit in each table: category 0 for the DC difference, the end of block */
  for (int cls : {0x00, 0x10})
    f += Bytes({0xFF, 0xC4, 0x00, 0x14, cls, 1}) + std::string(15, '\0') + Bytes({0});
  f += Bytes({0xFF, 0xDA}) + Be16(6 + 2 * components) + Bytes({components});
  for (int c = 1; c <= components; c++)
    f += Bytes({c, 0x00});
  f += Bytes({0, 63, 0});
  if (data) {
    // Two bits a block, rounded up to bytes: 16x16 with 3 components is 12 blocks, so 3 bytes.
    unsigned long long blocks = (unsigned long long)((width + 7) / 8) * ((height + 7) / 8) * components;
    f += std::string((size_t)((blocks * 2 + 7) / 8), '\0');
  }
  return f + Bytes({0xFF, 0xD9});
}

}  // namespace qvt
