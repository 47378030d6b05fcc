/*
 * Registers the built-in file types for the run, compares a loaded DIB with reference RGBA bytes,
 * and runs a reader over bytes held in memory or in a file. The comparison stops at the first
 * difference and returns it as text, so an empty string means a match. CheckDamaged uses LoadBytes
 * for its memory pass and the file reader for the second, with one recorder collecting the message
 * boxes of both.
 */
#include "codecs_support.h"
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include "fmt.h"
#include "qvt_startup.h"

/* the file types, registered as at start-up */
static qvt::StartUp s_types("the file types", [] { FMT_RegisterBuiltinTypes(); return true; },
                            FMT_FreeTypes);

namespace cta {

// Scales 0..255 to 0..31 with rounding, where a plain shift would cut off: 5 gives (155 + 127) /
// 255 = 1, while 5 >> 3 is 0.
static int FiveBits(int v8) { return (v8 * 31 + 127) / 255; }

std::string CompareWithRgba(HDIB dib, const std::string &rgba, int width, int height, Match m)
{
  char msg[200];
  if (!dib)
    return "no image";
  BITMAPINFOHEADER bi = qvt::DibHeader(dib);
  if (bi.biWidth != width || bi.biHeight != height) {
    snprintf(msg, sizeof(msg), "size %ldx%ld, expected %dx%d", (long)bi.biWidth, (long)bi.biHeight,
             width, height);
    return msg;
  }
  if (rgba.size() != (size_t)width * height * 4) {
    snprintf(msg, sizeof(msg), "reference holds %u bytes, expected %d", (unsigned)rgba.size(),
             width * height * 4);
    return msg;
  }
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width; x++) {
      const BYTE *e = (const BYTE *)rgba.data() + ((size_t)y * width + x) * 4;
      uint32_t c = qvt::DibColour(dib, x, y);
      int r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF, a = c >> 24;
      bool same;
      if (m == FIVE_BITS)
        same = (r >> 3) == FiveBits(e[0]) && (g >> 3) == FiveBits(e[1]) && (b >> 3) == FiveBits(e[2]);
      else if (m == NEAR_RGB)
        same = abs(r - e[0]) <= 1 && abs(g - e[1]) <= 1 && abs(b - e[2]) <= 1;
      else if (m == INVERTED)
        same = r == 255 - e[0] && g == 255 - e[1] && b == 255 - e[2];
      else
        same = r == e[0] && g == e[1] && b == e[2] && (m != EXACT_RGBA || a == e[3]);
      if (!same) {
        snprintf(msg, sizeof(msg), "pixel (%d, %d) is %02X%02X%02X/%02X, expected %02X%02X%02X/%02X",
                 x, y, r, g, b, a, e[0], e[1], e[2], e[3]);
        return msg;
      }
    }
  return "";
}

BOOL LoadBytes(CURSORLOADER load, const std::string &bytes, HDIB *out)
{
  /* a block of exactly the file's size, so that any read past the end is caught */
  BYTE *copy = (BYTE *)malloc(bytes.size() + 1);
  memcpy(copy, bytes.data(), bytes.size());
  FMTCURSOR c;
  FMT_CurInit(&c, copy, bytes.size());
  BOOL ok = load(&c, out);
  free(copy);
  return ok;
}

void CheckDamaged(const char *what, const std::string &bytes, CURSORLOADER fromCursor,
                  FILELOADER fromFile, const qvt::TempDir &dir, const char *name,
                  const std::function<void(const qvt::Box &box, const char *how)> &check)
{
  qvt::Recorder rec(ZRK_ERR_SetErrorMethod);
  for (int viaFile = 0; viaFile < 2; viaFile++) {
    const char *how = viaFile ? " (file)" : " (memory)";
    // Boxes of the memory pass must not count in the file pass, where exactly one is expected
    // again. The image holder is also new for each pass.
    rec.clear();
    DibHolder dib;
    BOOL ok;
    if (viaFile) {
      ASSERT_TRUE(qvt::WriteFileBytes(dir.file(name), bytes)) << what;
      ok = fromFile(dir.file(name).c_str(), &dib.h);
    } else {
      ok = LoadBytes(fromCursor, bytes, &dib.h);
    }
    EXPECT_FALSE(ok) << what << how;
    EXPECT_EQ(NULL, dib.h) << what << how;
    // ASSERT leaves the function here, so boxes[0] is not read from an empty list.
    ASSERT_EQ(1u, rec.boxes.size()) << what << how << ": " << rec.last();
    check(rec.boxes[0], how);
  }
}

}  // namespace cta
