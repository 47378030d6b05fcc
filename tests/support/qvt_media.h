/* Test support: small movie and sound files built in code (uncompressed AVI, PCM wave,
   MIDI). */
#ifndef QVT_MEDIA_H
#define QVT_MEDIA_H

#include <windows.h>
#include <mmsystem.h>
#include <string>
#include <vector>
#include <functional>
#include <stdint.h>

namespace qvt {

/* One stream of an uncompressed AVI file */
struct AviStream {
  bool video = true;                 /* else a short 8-bit mono sound stream */
  int width = 0, height = 0, bits = 24;
  bool topDown = false;              /* frames stored top row first (negative height) */
  std::vector<RGBQUAD> table;        /* colour table of 8-bit frames */
  int frames = 1;
  /* value of pixel (x, y) of frame f, y = 0 the top row: an index for 8 bits, 5-5-5 for 16
     bits, 0xRRGGBB for 24 */
  std::function<uint32_t(int f, int x, int y)> pixel;
};
/* An AVI file of the streams, `usPerFrame` microseconds a frame, with an index */
std::string BuildAvi(const std::vector<AviStream> &streams, DWORD usPerFrame = 100000);
/* A PCM wave file: 8-bit mono at 8,000 samples a second, `ms` milliseconds long */
std::string BuildWav(int ms);
/* A MIDI file: format 0, one track, a few short notes */
std::string BuildMidi();

}  // namespace qvt

#endif
