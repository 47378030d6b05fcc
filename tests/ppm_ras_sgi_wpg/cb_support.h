/* Helpers of the PPM, RGB, RAS and WPG codec tests: fixture files, file bytes built in code,
   loads and saves through the type's record with every message recorded, and pixel
   comparisons. */
#ifndef CB_SUPPORT_H
#define CB_SUPPORT_H

#include <windows.h>
#include <string>
#include <vector>
#include <stdint.h>
#include "qvt_support.h"
#include "qvt_bytes.h"
#include "zrklib.h"

namespace cb {

/* One load or save through the type's record, with the boxes it showed */
struct Outcome {
  BOOL ok = FALSE;
  HDIB dib = NULL;
  std::vector<std::string> boxes;
  std::string boxText() const;   /* the boxes joined with " | " */
};
Outcome Load(int typeIndex, const std::string &path, int answer = IDOK);
/* Writes the bytes to a fresh file of the folder and loads it */
Outcome LoadBytes(int typeIndex, const qvt::TempDir &dir, const std::string &bytes,
                  int answer = IDOK);
Outcome Save(int typeIndex, const std::string &path, HDIB dib, WORD colour, WORD compressed);
void Free(Outcome &o);

/* One case of a reader's table: the file's bytes and the message it fails with ("" for a
   failure without one), or, when message is NULL, the image it gives: size, depth and the
   colours of its top-left and bottom-right pixels. */
struct LoadCase {
  const char *what;
  std::string bytes;
  const char *message;
  int width, height, bits;
  uint32_t topLeft, bottomRight;
};
/* Loads the case's bytes and checks the outcome; the image when one was read (the caller
   frees it), else NULL. */
HDIB CheckLoadCase(int typeIndex, const qvt::TempDir &dir, const LoadCase &c);

/* One failed save of a writer's table: the image (its index in the test's images), the
   compressed word, how many bytes the disk takes, and the one message expected. The partly
   written file must be gone. */
struct FailedSaveCase {
  const char *what;
  int image;
  WORD compressed;
  unsigned long long limit;     /* bytes the disk takes */
  const char *message;
};
/* Every case of the table */
void CheckFailedSaves(int typeIndex, const qvt::TempDir &dir, const FailedSaveCase *cases, size_t count,
                      const HDIB *images);
template <size_t N>
inline void CheckFailedSaves(int typeIndex, const qvt::TempDir &dir, const FailedSaveCase (&cases)[N],
                             const HDIB *images)
{
  CheckFailedSaves(typeIndex, dir, cases, N, images);
}

/* Loads a written file back: it must give an image of `bits` bits with the pixels of `want` */
void CheckReadBack(int typeIndex, const std::string &path, HDIB want, int bits, const char *what);

/* The colour of pixel (x, y), y = 0 the top row, as 0xRRGGBB for any depth */
uint32_t Rgb(HDIB dib, int x, int y);
/* Compares the image with raw 8-bit RGB bytes, top row first: "" or the first difference */
std::string CompareRgb(HDIB dib, const std::string &rgb, int width, int height);
/* Compares two images pixel by pixel as colours: "" or the first difference */
std::string CompareImages(HDIB got, HDIB want);
/* The image's colour table */
std::vector<RGBQUAD> Table(HDIB dib);

}  // namespace cb

#endif
