/* Helpers of the codec tests: fixture paths, pixels read back as colours, comparison with
   the RGBA bytes ImageMagick decoded from the same file. */
#ifndef CODECS_SUPPORT_H
#define CODECS_SUPPORT_H

#include <windows.h>
#include <string>
#include <functional>
#include <stdint.h>
#include "zrklib.h"
#include "fmtio.h"
#include "qvt_support.h"
#include "qvt_bytes.h"

namespace cta {

/* How pixels are compared with ImageMagick's RGBA bytes */
enum Match {
  EXACT_RGB,      /* red, green and blue equal */
  EXACT_RGBA,     /* and the fourth byte equals ImageMagick's alpha */
  FIVE_BITS,      /* each channel's top 5 bits equal ImageMagick's 5-bit reading */
  INVERTED,       /* red, green and blue are 255 minus ImageMagick's */
  NEAR_RGB        /* red, green and blue within 1 of ImageMagick's */
};

/* "" when the image has the size and pixels of the RGBA bytes, else what differs first */
std::string CompareWithRgba(HDIB dib, const std::string &rgba, int width, int height, Match m);

/* Runs a reader over bytes in memory */
typedef BOOL (*CURSORLOADER)(FMTCURSOR *in, HDIB *out);
BOOL LoadBytes(CURSORLOADER load, const std::string &bytes, HDIB *out);

/* Runs a reader over damaged bytes both ways: from memory through `fromCursor` and from the
   file `name` of `dir` through `fromFile`. Each way must fail with no image and exactly one
   box, which goes to `check` with the way (" (memory)" or " (file)") for the case's own
   checks of it. */
typedef BOOL (*FILELOADER)(LPCSTR file, HDIB *out);
void CheckDamaged(const char *what, const std::string &bytes, CURSORLOADER fromCursor,
                  FILELOADER fromFile, const qvt::TempDir &dir, const char *name,
                  const std::function<void(const qvt::Box &box, const char *how)> &check);

using qvt::DibHolder;

}  // namespace cta

#endif
