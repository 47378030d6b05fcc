/*
 * Runs one codec load or save by type index while a recorder catches the message boxes, and packs
 * result, image and box texts into an Outcome that the checks compare with what a test expects.
 * Load and Save do the work, and the Check functions build on them and report through gtest. Pixel
 * comparisons bring palette and direct colour images to the same 0xRRGGBB form, so images of
 * different depths can be compared. An image in an Outcome belongs to whoever holds it and is
 * released with Free or GlobalFree.
 */
#include "cb_support.h"
#include "fmt.h"
#include "fmtio.h"
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>
#include "qvt_startup.h"

/* the file types, registered as at start-up */
static qvt::StartUp s_types("the file types", [] { FMT_RegisterBuiltinTypes(); return true; },
                            FMT_FreeTypes);

namespace cb {

std::string Outcome::boxText() const
{
  std::string s;
  // The separator goes in only once some text is there, so "a" and "b" give "a | b" and no boxes
  // give "".
  for (const auto &b : boxes)
    s += (s.empty() ? "" : " | ") + b;
  return s;
}

Outcome Load(int typeIndex, const std::string &path, int answer)
{
  Outcome o;
  // The recorder has to exist, with its answer set, before the load starts, because the boxes are
  // read from it afterwards.
  qvt::Recorder rec(ZRK_ERR_SetErrorMethod);
  rec.answer = answer;
  o.ok = FMT_LoadByType(path.c_str(), &o.dib, typeIndex);
  for (const auto &b : rec.boxes)
    o.boxes.push_back(b.text);
  return o;
}

Outcome LoadBytes(int typeIndex, const qvt::TempDir &dir, const std::string &bytes, int answer)
{
  // The counter runs on across calls and tests, so names go in1.bin, in2.bin and so on, and no
  // case reads bytes left by an earlier one.
  static int serial;
  char name[32];
  snprintf(name, sizeof(name), "in%d.bin", ++serial);
  std::string path = dir.file(name);
  qvt::WriteFileBytes(path, bytes);
  return Load(typeIndex, path, answer);
}

Outcome Save(int typeIndex, const std::string &path, HDIB dib, WORD colour, WORD compressed)
{
  Outcome o;
  qvt::Recorder rec(ZRK_ERR_SetErrorMethod);
  BITMAPINFOHEADER bi = qvt::DibHeader(dib);
  o.ok = FMT_SaveByType(path.c_str(), dib, colour, compressed, bi.biBitCount, typeIndex);
  for (const auto &b : rec.boxes)
    o.boxes.push_back(b.text);
  return o;
}

HDIB CheckLoadCase(int typeIndex, const qvt::TempDir &dir, const LoadCase &c)
{
  Outcome o = LoadBytes(typeIndex, dir, c.bytes);
  // Any non-NULL message, even "", means the load must fail.
  if (c.message) {
    EXPECT_FALSE(o.ok) << c.what;
    EXPECT_EQ(NULL, o.dib) << c.what;
    EXPECT_EQ(c.message, o.boxText()) << c.what;
    // Releases an image that came back against expectation, so a failed check does not leak it.
    Free(o);
    return NULL;
  }
  // EXPECT rather than ASSERT, since gtest's ASSERT macros can only be used in functions returning
  // void.
  EXPECT_TRUE(o.ok && o.dib) << c.what << ": " << o.boxText();
  EXPECT_TRUE(o.boxes.empty()) << c.what << ": " << o.boxText();
  if (!o.dib)
    return NULL;
  BITMAPINFOHEADER bi = qvt::DibHeader(o.dib);
  EXPECT_EQ(c.width, bi.biWidth) << c.what;
  EXPECT_EQ(c.height, bi.biHeight) << c.what;
  EXPECT_EQ(c.bits, bi.biBitCount) << c.what;
  // The corner coordinates come from the expected size, so they are read only when the image
  // really has that size.
  if (bi.biWidth == c.width && bi.biHeight == c.height) {
    EXPECT_EQ(c.topLeft, Rgb(o.dib, 0, 0)) << c.what;
    EXPECT_EQ(c.bottomRight, Rgb(o.dib, c.width - 1, c.height - 1)) << c.what;
  }
  return o.dib;
}

static void CheckFailedSave(int typeIndex, const qvt::TempDir &dir, const char *what, HDIB image,
                     WORD compressed, unsigned long long limit, const char *message)
{
  std::string path = dir.file("fail.out");
  FMT_SetWriteLimit(limit);
  Outcome s = Save(typeIndex, path, image, 1, compressed);
  // The limit outlives the call, so it is lifted straight after the save, before any check.
  FMT_SetWriteLimit(~0ull);
  EXPECT_FALSE(s.ok) << what;
  // Comparing the joined text also catches a further box after the expected one, which would add "
  // | ".
  EXPECT_EQ(message, s.boxText()) << what;
  EXPECT_FALSE(qvt::FileExists(path)) << what << ": the partly written file stays";
}

void CheckFailedSaves(int typeIndex, const qvt::TempDir &dir, const FailedSaveCase *cases, size_t count,
                      const HDIB *images)
{
  for (size_t i = 0; i < count; i++) {
    const FailedSaveCase &c = cases[i];
    CheckFailedSave(typeIndex, dir, c.what, images[c.image], c.compressed, c.limit, c.message);
  }
}

void CheckReadBack(int typeIndex, const std::string &path, HDIB want, int bits, const char *what)
{
  Outcome o = Load(typeIndex, path);
  ASSERT_TRUE(o.ok) << what << ": " << o.boxText();
  EXPECT_EQ(bits, qvt::DibHeader(o.dib).biBitCount) << what;
  EXPECT_EQ("", CompareImages(o.dib, want)) << what;
  Free(o);
}

void Free(Outcome &o)
{
  if (o.dib)
    GlobalFree(o.dib);
  // Clearing the handle makes a second Free of the same Outcome harmless.
  o.dib = NULL;
}

std::vector<RGBQUAD> Table(HDIB dib)
{
  std::vector<RGBQUAD> t;
  BITMAPINFOHEADER *bi = (BITMAPINFOHEADER *)GlobalLock(dib);
  if (!bi)
    return t;
  // A zero biClrUsed means a full table: 16 entries at 4 bits, 256 at 8 bits. From 16 bits up it
  // means none, and the result is empty.
  DWORD n = bi->biClrUsed ? bi->biClrUsed : (bi->biBitCount < 16 ? 1u << bi->biBitCount : 0);
  const RGBQUAD *q = (const RGBQUAD *)((BYTE *)bi + bi->biSize);
  t.assign(q, q + n);
  GlobalUnlock(dib);
  return t;
}

uint32_t Rgb(HDIB dib, int x, int y)
{
  BITMAPINFOHEADER bi = qvt::DibHeader(dib);
  uint32_t v = qvt::DibPixel(dib, x, y);
  if (bi.biBitCount > 8)
    return v & 0xFFFFFF;
  std::vector<RGBQUAD> t = Table(dib);
  // The marker has its top byte set, which no real colour here has, so a bad index cannot pass for
  // black.
  if (v >= t.size())
    return 0xFF000000u;   /* an index past the table */
  return ((uint32_t)t[v].rgbRed << 16) | ((uint32_t)t[v].rgbGreen << 8) | t[v].rgbBlue;
}

std::string CompareRgb(HDIB dib, const std::string &rgb, int width, int height)
{
  BITMAPINFOHEADER bi = qvt::DibHeader(dib);
  char msg[160];
  if (bi.biWidth != width || bi.biHeight != height) {
    snprintf(msg, sizeof(msg), "size %ldx%ld, expected %dx%d", bi.biWidth, bi.biHeight, width, height);
    return msg;
  }
  // Checked before the loop, which indexes the reference without further tests; 37x23 needs 2553
  // bytes.
  if (rgb.size() != (size_t)width * height * 3) {
    snprintf(msg, sizeof(msg), "reference holds %u bytes for %dx%d", (unsigned)rgb.size(), width, height);
    return msg;
  }
  // Fetched once for the whole image, where calling Rgb would copy the table again for each pixel.
  std::vector<RGBQUAD> t = Table(dib);
  for (int y = 0; y < height; y++) {
    for (int x = 0; x < width; x++) {
      uint32_t v = qvt::DibPixel(dib, x, y), got;
      if (bi.biBitCount > 8)
        got = v & 0xFFFFFF;
      else
        got = v < t.size() ? ((uint32_t)t[v].rgbRed << 16) | ((uint32_t)t[v].rgbGreen << 8) | t[v].rgbBlue
                           : 0xFF000000u;
      // Reference rows are packed without padding: pixel (2,1) at width 37 starts at (37 + 2) * 3
      // = 117.
      const unsigned char *p = (const unsigned char *)rgb.data() + ((size_t)y * width + x) * 3;
      uint32_t want = ((uint32_t)p[0] << 16) | ((uint32_t)p[1] << 8) | p[2];
      if (got != want) {
        snprintf(msg, sizeof(msg), "pixel (%d,%d) is %06X, expected %06X", x, y, got, want);
        return msg;
      }
    }
  }
  return "";
}

// Depth is not compared, so an 8-bit image matches a 24-bit one when the colours agree. Two
// indexes past their tables also count as equal.
std::string CompareImages(HDIB got, HDIB want)
{
  BITMAPINFOHEADER a = qvt::DibHeader(got), b = qvt::DibHeader(want);
  char msg[160];
  if (a.biWidth != b.biWidth || a.biHeight != b.biHeight) {
    snprintf(msg, sizeof(msg), "size %ldx%ld, expected %ldx%ld", a.biWidth, a.biHeight, b.biWidth, b.biHeight);
    return msg;
  }
  for (int y = 0; y < b.biHeight; y++) {
    for (int x = 0; x < b.biWidth; x++) {
      uint32_t g = Rgb(got, x, y), w = Rgb(want, x, y);
      if (g != w) {
        snprintf(msg, sizeof(msg), "pixel (%d,%d) is %06X, expected %06X", x, y, g, w);
        return msg;
      }
    }
  }
  return "";
}

}  // namespace cb
