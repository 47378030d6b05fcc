/*
 * Builds icon files in memory, sends them through the icon reader and reduces the outcome to
 * strings a test can compare. A recipe yields the header, colour table, pixel and mask bytes of
 * one image, and BuildIcon sets a directory in front of such images. Decode hands the bytes to
 * ICO_LoadFromCursor, and the DIB that comes back is read by Rgba or CompareRgba. While a Seam
 * lives, it answers the reader's dialog through a static callback that finds it by one shared
 * pointer, so seams must not overlap.
 */
#include "ico_test.h"
#include <stdio.h>
#include <string.h>
#include "frame.h"
#include "qvt_startup.h"

/* the file types registered, and the flat cut's luminance, as at start-up */
static qvt::StartUp s_types("the file types and the luminance",
                            [] {
                              FMT_RegisterBuiltinTypes();
                              MAI_InitLuminance();
                              return true;
                            },
                            FMT_FreeTypes);

namespace icot {

/* ------------------------------------------------------------ the dialog seam */

Seam *Seam::current_;

Seam::Seam(int c, int f) : choose(c), setFlag(f)
{
  current_ = this;
  ICO_SetChooseSeam(Answer);
}

Seam::~Seam()
{
  ICO_SetChooseSeam(NULL);
  current_ = NULL;
}

int Seam::Answer(int mode, BOOL *flag, BOOL enabled, const ICOLINE *lines, int count,
                 int preselect)
{
  Seam *s = current_;
  Shown d;
  d.mode = mode;
  // Copied before the answer is written, so the record keeps the state the dialog was opened with.
  d.flag = *flag;
  d.enabled = enabled;
  for (int i = 0; i < count; i++)
    d.lines.push_back(lines[i].text);
  d.preselect = preselect;
  s->shown.push_back(d);
  // Cancel leaves before the flag is touched, so the caller's value survives even when setFlag is
  // 0 or 1.
  if (s->choose == -1)
    return -1;
  if (s->setFlag == 0 || s->setFlag == 1)
    *flag = s->setFlag;
  return s->choose == ICOT_PRESELECT ? preselect : s->choose;
}

/* ------------------------------------------------------------ building icon files */

uint32_t RecipeColour(int i)
{
  // Each channel wraps at 256: entry 100 gives red 300 & 255 = 44, green 155 and blue 701 & 255 =
  // 189, so 0x2C9BBD.
  return ((uint32_t)(i * 3 & 255) << 16) | ((uint32_t)(255 - i) & 255) << 8 | (uint32_t)((i * 7 + 1) & 255);
}

std::string ImageRecipe::Build() const
{
  std::string s;
  s += qvt::Le32(headerSize);
  s += qvt::Le32((unsigned)width);
  s += qvt::Le32((unsigned)(2 * height));
  s += qvt::Le16(planes);
  s += qvt::Le16((unsigned)bits);
  s += qvt::Le32(compression);
  s += qvt::Le32(0);
  s += qvt::Le32(0);
  s += qvt::Le32(0);
  s += qvt::Le32(clrUsed);
  s += qvt::Le32(0);
  // An explicit 0 writes no table at all; with -1, 4 bits give 16 entries.
  int n = colours >= 0 ? colours : (bits < 16 ? 1 << bits : 0);
  for (int i = 0; i < n; i++) {
    uint32_t c = RecipeColour(i);
    s += (char)(c & 255);
    s += (char)((c >> 8) & 255);
    s += (char)((c >> 16) & 255);
    s += (char)0;
  }
  // Must come before the stride, where a negative width cast to size_t would ask for an enormous
  // row.
  if (width <= 0)
    return s;   /* a header that describes no rows */
  // Rows are padded to whole 32-bit units: 5 pixels of 4 bits are 20 bits, (20 + 31) / 32 * 4 = 4
  // bytes.
  size_t stride = ((size_t)width * bits + 31) / 32 * 4;
  for (int y = height - 1; y >= 0; y--) {
    std::string row(stride, '\0');
    for (int x = 0; x < width; x++) {
      uint32_t v = pixel(x, y);
      switch (bits) {
      // The leftmost pixel takes the highest bit: x = 10 lands in byte 1, shifted by 5.
      case 1: row[x / 8] |= (char)((v & 1) << (7 - x % 8)); break;
      case 4: row[x / 2] |= (char)((v & 15) << (x % 2 ? 0 : 4)); break;
      case 8: row[x] = (char)v; break;
      case 24:
        row[3 * x] = (char)v;
        row[3 * x + 1] = (char)(v >> 8);
        row[3 * x + 2] = (char)(v >> 16);
        break;
      case 32:
        row[4 * x] = (char)v;
        row[4 * x + 1] = (char)(v >> 8);
        row[4 * x + 2] = (char)(v >> 16);
        row[4 * x + 3] = (char)(v >> 24);
        break;
      }
    }
    s += row;
  }
  // The mask has one bit per pixel whatever the image's depth, with the same padding and bottom-up
  // order.
  size_t maskStride = ((size_t)width + 31) / 32 * 4;
  for (int y = height - 1; y >= 0; y--) {
    std::string row(maskStride, '\0');
    for (int x = 0; x < width; x++)
      if (masked(x, y))
        row[x / 8] |= (char)(0x80 >> (x % 8));
    s += row;
  }
  return s;
}

std::string BuildIcon(const std::vector<EntryRecipe> &entries, int count)
{
  std::string s;
  s += qvt::Le16(0);
  s += qvt::Le16(1);
  s += qvt::Le16(count >= 0 ? (unsigned)count : (unsigned)entries.size());
  // Counts the real entries, not `count`, so a false count in the header does not move the images.
  size_t at = 6 + 16 * entries.size();
  std::string images;
  for (const EntryRecipe &e : entries) {
    s += (char)e.width;
    s += (char)e.height;
    s += (char)e.colours;
    s += (char)0;
    s += qvt::Le16(1);
    s += qvt::Le16(0);
    s += qvt::Le32(e.bytes >= 0 ? (unsigned)e.bytes : (unsigned)e.image.size());
    // Read before the image is appended: with two entries the first offset is 38, and after a
    // 100-byte image the second is 138.
    s += qvt::Le32(e.offset >= 0 ? (unsigned)e.offset : (unsigned)(at + images.size()));
    images += e.image;
  }
  return s + images;
}

/* ------------------------------------------------------------ reading */


std::string Decode(const std::string &bytes, HDIB *out, qvt::Recorder &rec)
{
  // Messages of an earlier call would otherwise be counted as this one's.
  rec.clear();
  *out = NULL;
  Guarded g(bytes);
  FMTCURSOR in;
  FMT_CurInit(&in, g.data(), g.size());
  BOOL ok = ICO_LoadFromCursor(&in, out);
  if (ok)
    return rec.boxes.empty() ? "open" : "open with message: " + rec.last();
  if (*out)
    return "failed but gave an image";
  if (rec.boxes.empty())
    return "failed without a message";
  return rec.boxes.size() == 1 ? rec.last() : "failed with " + std::to_string(rec.boxes.size()) + " messages";
}

std::string Rgba(HDIB dib)
{
  BITMAPINFOHEADER bi = qvt::DibHeader(dib);
  std::string s;
  for (int y = 0; y < bi.biHeight; y++)
    for (int x = 0; x < bi.biWidth; x++) {
      uint32_t c = qvt::DibColour(dib, x, y);
      s += std::string{(char)(c >> 16), (char)(c >> 8), (char)c, (char)(c >> 24)};
    }
  return s;
}

std::string CompareRgba(HDIB dib, const std::string &rgba, int width, int height, bool withAlpha)
{
  char msg[200];
  if (!dib)
    return "no image";
  BITMAPINFOHEADER bi = qvt::DibHeader(dib);
  if (bi.biWidth != width || bi.biHeight != height) {
    snprintf(msg, sizeof(msg), "size %ldx%ld, expected %dx%d", (long)bi.biWidth,
             (long)bi.biHeight, width, height);
    return msg;
  }
  // Checked before the loop, which indexes the reference by width and height alone.
  if (rgba.size() != (size_t)width * height * 4)
    return "reference holds " + std::to_string(rgba.size()) + " bytes";
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width; x++) {
      const BYTE *e = (const BYTE *)rgba.data() + ((size_t)y * width + x) * 4;
      uint32_t c = qvt::DibColour(dib, x, y);
      uint32_t want = (uint32_t)e[0] << 16 | (uint32_t)e[1] << 8 | e[2];
      if ((c & 0xFFFFFF) != want || (withAlpha && (c >> 24) != e[3])) {
        snprintf(msg, sizeof(msg), "pixel (%d, %d): %08X, expected %06X alpha %02X", x, y,
                 (unsigned)c, (unsigned)want, e[3]);
        return msg;
      }
    }
  return "";
}

}  // namespace icot
