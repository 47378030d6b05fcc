/* Helpers of the IFF tests: ILBM files built chunk by chunk (plane rows set bit by bit from
   pixel values, a ByteRun1 packer of our own), data placed against an inaccessible page,
   loads with every message recorded, and pixels read back as colours. */
#ifndef IFF_TEST_H
#define IFF_TEST_H

#include <gtest/gtest.h>
#include "qvt_support.h"
#include "qvt_bytes.h"
#include "iff.h"
#include "fmt.h"
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <functional>
#include <string>
#include <vector>

namespace ifftest {

/* One chunk: id, size, data, and the pad byte after odd data when `pad` is set */
inline std::string Chunk(const char *id, const std::string &data, bool pad = true)
{
  std::string c = std::string(id, 4) + qvt::Be32((unsigned long)data.size()) + data;
  if (pad && (data.size() & 1))
    c += '\0';
  return c;
}

/* A chunk whose size field says `size` whatever data follow */
inline std::string ChunkSized(const char *id, unsigned long size, const std::string &data)
{
  return std::string(id, 4) + qvt::Be32(size) + data;
}

/* The whole form around its chunks; the size counts the form type and the chunks */
inline std::string Form(const std::string &chunks, const char *type = "ILBM")
{
  return "FORM" + qvt::Be32((unsigned long)(4 + chunks.size())) + std::string(type, 4) + chunks;
}

/* BMHD data: width, height, planes, masking, compression; the rest as a paint program
   writes it */
inline std::string BmhdData(unsigned width, unsigned height, int planes, int masking = 0,
                            int compression = 0)
{
  return qvt::Be16(width) + qvt::Be16(height) + qvt::Be16(0) + qvt::Be16(0) + (char)planes + (char)masking +
         (char)compression + '\0' + qvt::Be16(0) + (char)10 + (char)11 + qvt::Be16(320) + qvt::Be16(200);
}
inline std::string Bmhd(unsigned width, unsigned height, int planes, int masking = 0,
                        int compression = 0)
{
  return Chunk("BMHD", BmhdData(width, height, planes, masking, compression));
}

/* Map entry i of the tests' colour maps, 0xRRGGBB */
inline uint32_t MapColour(int i)
{
  return ((uint32_t)((i * 5 + 1) & 255) << 16) | ((uint32_t)((255 - i) & 255) << 8) |
         (uint32_t)((i * 3) & 255);
}
inline std::string Cmap(int entries)
{
  std::string d;
  for (int i = 0; i < entries; i++) {
    uint32_t c = MapColour(i);
    d += std::string{(char)(c >> 16), (char)(c >> 8), (char)c};
  }
  return Chunk("CMAP", d);
}
inline std::string Camg(unsigned long mode) { return Chunk("CAMG", qvt::Be32(mode)); }

/* ByteRun1, packed our own way: runs of three or more equal bytes as repeats, the rest as
   literals of at most 128 bytes. */
inline std::string PackRow(const std::string &row)
{
  std::string out;
  size_t i = 0, n = row.size();
  while (i < n) {
    size_t run = 1;
    while (i + run < n && run < 128 && row[i + run] == row[i])
      run++;
    if (run >= 3) {
      out += (char)(257 - run);
      out += row[i];
      i += run;
      continue;
    }
    size_t start = i, len = 0;
    while (i < n && len < 128) {
      if (i + 2 < n && row[i] == row[i + 1] && row[i] == row[i + 2])
        break;
      i++;
      len++;
    }
    out += (char)(len - 1);
    out += row.substr(start, len);
  }
  return out;
}

/* One plane row of R bytes: bit p of each pixel's value, pixel x in bit 7 - x % 8 */
inline std::string PlaneRow(int width, int p, const std::function<uint32_t(int)> &value)
{
  std::string row(IFF_PlaneRowBytes((unsigned)width), '\0');
  for (int x = 0; x < width; x++)
    if ((value(x) >> p) & 1)
      row[x / 8] = (char)(row[x / 8] | (0x80 >> (x % 8)));
  return row;
}

/* BODY data: every row from the top, its planes, then the mask plane when `mask` is set
   (all pixels opaque but the first), each plane row packed when `packed` is set */
inline std::string BodyData(int width, int height, int planes, bool mask, bool packed,
                            const std::function<uint32_t(int, int)> &value)
{
  std::string body;
  for (int y = 0; y < height; y++) {
    for (int p = 0; p < planes + (mask ? 1 : 0); p++) {
      std::string row = p < planes ? PlaneRow(width, p, [&](int x) { return value(x, y); })
                                   : PlaneRow(width, 0, [](int x) { return x ? 1u : 0u; });
      body += packed ? PackRow(row) : row;
    }
  }
  return body;
}

using qvt::Guarded;
typedef qvt::DibHolder DibGuard;

/* "open" (with the image in *out), or the one message shown, or what else happened */
inline std::string Outcome(BOOL ok, HDIB out, const qvt::Recorder &rec)
{
  if (ok)
    return !out ? "open without an image" : rec.boxes.empty() ? "open" : "open with message: " + rec.last();
  if (out)
    return "failed but gave an image";
  return rec.boxes.size() == 1 ? rec.last() : "failed with " + std::to_string(rec.boxes.size()) + " messages";
}

/* Decodes bytes held against a guard page */
inline std::string Decode(const std::string &bytes, HDIB *out, qvt::Recorder &rec)
{
  rec.clear();
  *out = NULL;
  Guarded g(bytes);
  FMTCURSOR in;
  FMT_CurInit(&in, g.data(), g.size());
  BOOL ok = IFF_LoadFromCursor(&in, out);
  return Outcome(ok, *out, rec);
}

/* Writes the bytes to a file and reads it through the registry with the given type */
inline std::string LoadFile(const std::string &path, const std::string &bytes, int type, HDIB *out,
                            qvt::Recorder &rec)
{
  rec.clear();
  *out = NULL;
  qvt::WriteFileBytes(path, bytes);
  BOOL ok = FMT_LoadByType(path.c_str(), out, type);
  return Outcome(ok, *out, rec);
}

/* The colour of a pixel as 0xRRGGBB (y = 0 the top row); 0xFF000000 for an index past the
   colour table */
inline uint32_t Rgb(HDIB h, int x, int y)
{
  BITMAPINFOHEADER bi = qvt::DibHeader(h);
  uint32_t v = qvt::DibPixel(h, x, y);
  if (bi.biBitCount > 8)
    return v & 0xFFFFFF;
  DWORD entries = bi.biClrUsed ? bi.biClrUsed : 1u << bi.biBitCount;
  if (v >= entries)
    return 0xFF000000u;
  const RGBQUAD *t = (const RGBQUAD *)((const BYTE *)GlobalLock(h) + bi.biSize);
  RGBQUAD q = t[v];
  GlobalUnlock(h);
  return (uint32_t)q.rgbRed << 16 | q.rgbGreen << 8 | q.rgbBlue;
}

/* "" when every pixel has the expected colour, else the first difference */
inline std::string ComparePixels(HDIB h, int width, int height,
                                 const std::function<uint32_t(int, int)> &expect)
{
  BITMAPINFOHEADER bi = qvt::DibHeader(h);
  char msg[128];
  if (bi.biWidth != width || bi.biHeight != height) {
    snprintf(msg, sizeof(msg), "size %ldx%ld, expected %dx%d", bi.biWidth, bi.biHeight, width, height);
    return msg;
  }
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width; x++) {
      uint32_t got = Rgb(h, x, y), want = expect(x, y);
      if (got != want) {
        snprintf(msg, sizeof(msg), "pixel (%d,%d) is %06X, expected %06X", x, y, got, want);
        return msg;
      }
    }
  return "";
}

}  // namespace ifftest

#endif
