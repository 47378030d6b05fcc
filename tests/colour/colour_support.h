/* Helpers of the colour tests: the start-up luminance tables, a progress display that
   records what the engines show, and the settings the engines read. */
#ifndef COLOUR_SUPPORT_H
#define COLOUR_SUPPORT_H

#include <windows.h>
#include <string>
#include <vector>
#include "clrcore.h"

namespace clrt {

/* Fills LumRed/LumGreen/LumBlue as the program does at start-up. */
void FillLuminanceTables();

/* One call the engines made on the progress display */
struct ProgressCall {
  char what;          /* 'o' open, 'r' range, 'p' position, 't' text, 'c' close */
  int a, b;
  std::string text;
};

/* Installs a recording progress display for its lifetime; the display is off again after. */
class ProgressRecorder {
public:
  ProgressRecorder();
  ~ProgressRecorder();
  std::vector<ProgressCall> calls;
  std::vector<int> positions() const;
  std::string trace() const;   /* e.g. "o(Performing...) r0-40 p1 p17 t(Finished) c" */
};

/* Sets dither_type and fast_dither for its lifetime, then the defaults again. */
class DitherSettings {
public:
  DitherSettings(int ditherType, int fastDither);
  ~DitherSettings();
};

/* Lock count of a moveable block (0 when every lock was undone) */
int LockCount(HGLOBAL h);

/* The 24-bit colour 0xRRGGBB of a grey value */
inline unsigned Grey(int v) { return (unsigned)(v * 0x010101); }

/* Colour table entry from 0xRRGGBB */
RGBQUAD Rgb(unsigned rgb);
unsigned RgbOf(const RGBQUAD &q);
/* The colour table of a DIB */
std::vector<RGBQUAD> DibColors(HGLOBAL hdib);

}  // namespace clrt

#endif
