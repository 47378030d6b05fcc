/* Test support: file bytes built in code. A number as bytes, least significant first (Le) or
   most significant first (Be); the Set forms write a number over bytes already there, the
   Get forms read one. BmpFile gives a packed DIB the file header of a BMP file. */
#ifndef QVT_BYTES_H
#define QVT_BYTES_H

#include <windows.h>
#include <initializer_list>
#include <string>
#include <stddef.h>
#include <stdint.h>

namespace qvt {

std::string Le16(uint32_t v);
std::string Le32(uint32_t v);
std::string Be16(uint32_t v);
std::string Be32(uint32_t v);
/* The bytes given, each as its low eight bits */
std::string Bytes(std::initializer_list<int> bytes);

void SetLe32(std::string &s, size_t at, uint32_t v);
void SetBe16(std::string &s, size_t at, uint32_t v);

uint32_t GetLe16(const std::string &s, size_t at);
uint32_t GetLe32(const std::string &s, size_t at);
uint32_t GetBe16(const std::string &s, size_t at);

/* A packed DIB (header, colour table, rows: `size` bytes) as the bytes of a BMP file: the
   14-byte file header, its size the whole file's and its offset past the header and the
   colour table, then the DIB as it is */
std::string BmpFile(const void *dib, size_t size);
/* The same of an image block, all of its GlobalSize */
std::string BmpFile(HGLOBAL dib);

/* A baseline JPEG file of one flat grey level, of 1 or 3 components (each sampled 1x1), of
   any size in a few bytes: its tables give every block the same two bits (no change of the
   DC value, then the end of the block), so the data is a run of zero bytes. Without `data`,
   the header up to and with the scan header only, and the end marker. */
std::string FlatJpeg(uint32_t width, uint32_t height, int components, bool data = true);

}  // namespace qvt

#endif
