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

void SetLe32(std::string &s, size_t at, uint32_t v) { s.replace(at, 4, Le32(v)); }
void SetBe16(std::string &s, size_t at, uint32_t v) { s.replace(at, 2, Be16(v)); }

uint32_t GetLe16(const std::string &s, size_t at)
{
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
  uint32_t offset = 14 + bi->biSize + ZRK_DibTableBytes(bi);
  return "BM" + Le32((uint32_t)(14 + size)) + Le32(0) + Le32(offset) + std::string((const char *)dib, size);
}

std::string BmpFile(HGLOBAL dib)
{
  SIZE_T n = GlobalSize(dib);
  const void *p = GlobalLock(dib);
  std::string file = p ? BmpFile(p, n) : std::string();
  if (p)
    GlobalUnlock(dib);
  return file;
}

}  // namespace qvt
