/* Helpers of the icon tests: the dialog seam that records what the dialog would show and
   answers for the user, icon files built field by field, bytes held against an inaccessible
   page, and pixels read back as colours. */
#ifndef ICO_TEST_H
#define ICO_TEST_H

#include <gtest/gtest.h>
#include "qvt_support.h"
#include "qvt_bytes.h"
#include "ico.h"
#include "fmt.h"
#include <stdint.h>
#include <string>
#include <vector>
#include <functional>

namespace icot {

/* ------------------------------------------------------------ the dialog seam */

/* What one dialog was asked to show */
struct Shown {
  int mode;
  BOOL flag;
  BOOL enabled;
  std::vector<std::string> lines;
  int preselect;
};

#define ICOT_PRESELECT (-2)

/* Installed for its lifetime: records every dialog and answers with the line `choose`
   (ICOT_PRESELECT: the preselected line; -1: Cancel) and, when `setFlag` is 0 or 1, sets
   the check box. */
class Seam {
public:
  Seam(int choose = ICOT_PRESELECT, int setFlag = -1);
  ~Seam();
  int choose;
  int setFlag;
  std::vector<Shown> shown;
private:
  static int Answer(int mode, BOOL *flag, BOOL enabled, const ICOLINE *lines, int count,
                    int preselect);
  static Seam *current_;
};

/* ------------------------------------------------------------ building icon files */

/* The image bytes of one entry: BITMAPINFOHEADER (height doubled), colour table, pixels,
   mask. pixel(x, y) and masked(x, y) with y = 0 the top row; the pixel is an index for 1, 4
   and 8 bits and 0xAARRGGBB for 24 and 32. */
struct ImageRecipe {
  int width = 8, height = 8, bits = 8;
  int colours = -1;               /* table entries; -1 = 2^bits below 16 bits, else none */
  DWORD clrUsed = 0;              /* the header's field */
  DWORD headerSize = 40;
  DWORD compression = 0;
  WORD planes = 1;                /* the header's plane count */
  std::function<uint32_t(int, int)> pixel = [](int x, int y) { return (uint32_t)(x + y); };
  std::function<bool(int, int)> masked = [](int, int) { return false; };
  std::string Build() const;
};

/* A colour table entry i of the recipes: (i * 3, 255 - i, i * 7 + 1) as red, green, blue */
uint32_t RecipeColour(int i);

struct EntryRecipe {
  int width = 8, height = 8, colours = 0;   /* the directory's bytes */
  std::string image;
  long long bytes = -1;                      /* -1: the image's size */
  long long offset = -1;                     /* -1: where the image is placed */
};

/* A whole file: header (count = entries unless `count` is set), directory, the images */
std::string BuildIcon(const std::vector<EntryRecipe> &entries, int count = -1);

/* ------------------------------------------------------------ reading */

using qvt::Guarded;
using qvt::DibHolder;

/* Reads icon bytes held against a guard page: "open", the one message shown, or what else
   happened */
std::string Decode(const std::string &bytes, HDIB *out, qvt::Recorder &rec);

/* The whole image as RGBA bytes, top row first, as ImageMagick dumps them */
std::string Rgba(HDIB dib);

/* "" when the image has the size and the RGBA bytes (alpha compared when withAlpha), else
   the first difference */
std::string CompareRgba(HDIB dib, const std::string &rgba, int width, int height, bool withAlpha);

}  // namespace icot

#endif
