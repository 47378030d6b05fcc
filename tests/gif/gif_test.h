/* Helpers of the GIF tests: GIF files built field by field, a code packer for hand-made LZW
   streams, data placed against an inaccessible page, and pixel reading. */
#ifndef GIF_TEST_H
#define GIF_TEST_H

#include <gtest/gtest.h>
#include "qvt_support.h"
#include "qvt_bytes.h"
#include "gif.h"
#include "fmt.h"
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <vector>

namespace giftest {

/* The code width of the reading side's rule: one entry per code after the first following a
   clear, one bit wider when the next free entry reaches the current limit, never wider than
   12 bits. */
struct CodeWidth {
  explicit CodeWidth(int codeSize) : clear(1 << codeSize), end(clear + 1), codeSize(codeSize)
  {
    Clear();
  }
  void Clear()
  {
    width = codeSize + 1;
    limit = 2 * clear;
    nextFree = clear + 2;
    first = true;
  }
  /* after each code but the end */
  void After(int code)
  {
    if (code == clear) {
      Clear();
    } else if (first) {
      first = false;
    } else if (nextFree < 4096) {
      nextFree++;
      if (nextFree >= limit && limit < 4096) {
        limit *= 2;
        width++;
      }
    }
  }
  int clear, end, codeSize;
  int width, limit, nextFree;
  bool first;
};

/* Packs codes least significant bit first, each as wide as CodeWidth says */
inline std::string PackCodes(int codeSize, const std::vector<int> &codes)
{
  CodeWidth w(codeSize);
  std::string out;
  unsigned long long acc = 0;
  int nbits = 0;
  for (int code : codes) {
    acc |= (unsigned long long)code << nbits;
    nbits += w.width;
    while (nbits >= 8) {
      out += (char)(acc & 255);
      acc >>= 8;
      nbits -= 8;
    }
    if (code == w.end)
      break;
    w.After(code);
  }
  if (nbits > 0)
    out += (char)(acc & 255);
  return out;
}

/* Data sub-blocks of at most `size` bytes and the zero-length end */
inline std::string SubBlocks(const std::string &data, size_t size = 255, bool terminate = true)
{
  std::string out;
  for (size_t i = 0; i < data.size(); i += size) {
    size_t n = data.size() - i < size ? data.size() - i : size;
    out += (char)n;
    out += data.substr(i, n);
  }
  if (terminate)
    out += (char)0;
  return out;
}

/* A colour table of n entries, entry i = (i*5+1, 255-i, i*3) */
inline std::string Table(int n)
{
  std::string t;
  for (int i = 0; i < n; i++) {
    t += (char)(i * 5 + 1);
    t += (char)(255 - i);
    t += (char)(i * 3);
  }
  return t;
}

/* A GIF file built field by field, so that each case can spoil one of them. */
struct GifRecipe {
  std::string signature = "GIF89a";
  int screenBits = 8;           /* global table of 2^screenBits entries; 0 = no table */
  std::string beforeImage;      /* extensions or other blocks */
  int width = 4, height = 1;
  int localBits = 0;            /* local table of 2^localBits entries; 0 = none */
  bool interlaced = false;
  int codeSize = 2;
  std::vector<int> codes;       /* packed with PackCodes */
  std::string data;             /* used as the packed stream instead when not empty */
  size_t blockSize = 255;
  std::string afterImage = ";";
  std::string Build() const
  {
    std::string f = signature + qvt::Le16(width) + qvt::Le16(height);
    f += (char)(screenBits ? 0x80 | (screenBits - 1) : 0);
    f += std::string(2, 0);
    if (screenBits)
      f += Table(1 << screenBits);
    f += beforeImage;
    f += ',';
    f += qvt::Le16(0) + qvt::Le16(0) + qvt::Le16(width) + qvt::Le16(height);
    f += (char)((localBits ? 0x80 | (localBits - 1) : 0) | (interlaced ? 0x40 : 0));
    if (localBits) {
      /* a local table distinct from the global one: entry i = (i, i, 255-i) */
      for (int i = 0; i < (1 << localBits); i++)
        f += std::string{(char)i, (char)i, (char)(255 - i)};
    }
    f += (char)codeSize;
    f += SubBlocks(data.empty() ? PackCodes(codeSize, codes) : data, blockSize);
    return f + afterImage;
  }
};

using qvt::Guarded;
typedef qvt::DibHolder DibGuard;

/* Decodes bytes held against a guard page; "open", or the one message shown, or a
   description of what else happened. */
inline std::string Decode(const std::string &bytes, HDIB *out, qvt::Recorder &rec)
{
  rec.clear();
  *out = NULL;
  Guarded g(bytes);
  FMTCURSOR in;
  FMT_CurInit(&in, g.data(), g.size());
  GIFLZW *lzw = (GIFLZW *)malloc(sizeof(GIFLZW));
  BOOL ok = GIF_LoadFromCursor(&in, lzw, out);
  free(lzw);
  if (ok)
    return rec.boxes.empty() ? "open" : "open with message: " + rec.last();
  if (*out)
    return "failed but gave an image";
  return rec.boxes.size() == 1 ? rec.last() : "failed with " + std::to_string(rec.boxes.size()) + " messages";
}

/* The colour of a pixel as 0xRRGGBB (y = 0 the top row) */
inline uint32_t Rgb(HDIB h, int x, int y)
{
  BITMAPINFOHEADER bi = qvt::DibHeader(h);
  uint32_t v = qvt::DibPixel(h, x, y);
  const RGBQUAD *t = (const RGBQUAD *)((const BYTE *)GlobalLock(h) + bi.biSize);
  RGBQUAD q = t[v];
  GlobalUnlock(h);
  return (uint32_t)q.rgbRed << 16 | q.rgbGreen << 8 | q.rgbBlue;
}

/* The colour indices of a whole image, top row first */
inline std::vector<uint32_t> Indices(HDIB h)
{
  BITMAPINFOHEADER bi = qvt::DibHeader(h);
  std::vector<uint32_t> v;
  for (int y = 0; y < bi.biHeight; y++)
    for (int x = 0; x < bi.biWidth; x++)
      v.push_back(qvt::DibPixel(h, x, y));
  return v;
}

}  // namespace giftest

#endif
