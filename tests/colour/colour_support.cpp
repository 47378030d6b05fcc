/*
 * Puts the colour engines into a known state before tests run and supplies tools to observe them.
 * The start-up block fills the luminance tables, resets the settings and turns the progress
 * display off. A progress recorder installs plain callbacks that reach it through one static
 * pointer, so one recorder may live at a time.
 */
#include "colour_support.h"
#include "settings.h"
#include <stdio.h>
#include "clrcore.h"
#include "qvt_startup.h"

/* the luminance tables and default settings, and engines without a progress display unless
   a test records one */
static qvt::StartUp s_colour("the colour tables and settings", [] {
  clrt::FillLuminanceTables();
  SET_ResetDefaults();
  CLR_SetProgress(NULL);
  return true;
});

namespace clrt {

void FillLuminanceTables()
{
  static const double weights[3] = {0.30, 0.59, 0.11};
  int *tables[3] = {LumRed, LumGreen, LumBlue};
  for (int t = 0; t < 3; t++) {
    // Index i stands for the value i - 256, so each table covers -256 to 255. Adding 0.51 with the
    // sign of v before the cut to int rounds halves away from zero: 50 in the green table gives
    // 29.5 + 0.51 = 30.01, stored as 30. The volatile steps keep extra register precision from
    // shifting a result.
    for (int i = 0; i < 512; i++) {
      volatile double v = i - 256;
      volatile double product = v * weights[t];
      volatile double sum = product + (v < 0 ? -0.51 : 0.51);
      tables[t][i] = (int)sum;
    }
  }
}

static ProgressRecorder *s_current;

static void Open(HWND, const char *text) { s_current->calls.push_back({'o', 0, 0, text ? text : ""}); }
static void Range(WORD lo, WORD hi) { s_current->calls.push_back({'r', lo, hi, ""}); }
static void Pos(WORD p) { s_current->calls.push_back({'p', p, 0, ""}); }
static void Text(const char *text) { s_current->calls.push_back({'t', 0, 0, text ? text : ""}); }
static void Close(void) { s_current->calls.push_back({'c', 0, 0, ""}); }
static const CLRPROGRESS s_recording = {Open, Range, Pos, Text, Close};

ProgressRecorder::ProgressRecorder()
{
  s_current = this;
  CLR_SetProgress(&s_recording);
}

ProgressRecorder::~ProgressRecorder()
{
  // The display goes off before the pointer is cleared, because the callbacks use s_current
  // without a check.
  CLR_SetProgress(NULL);
  s_current = NULL;
}

std::vector<int> ProgressRecorder::positions() const
{
  std::vector<int> out;
  for (const auto &c : calls)
    if (c.what == 'p')
      out.push_back(c.a);
  return out;
}

std::string ProgressRecorder::trace() const
{
  std::string s;
  char buf[64];
  for (const auto &c : calls) {
    if (!s.empty())
      s += ' ';
    switch (c.what) {
    case 'o': s += "o(" + c.text + ")"; break;
    case 'r': snprintf(buf, sizeof(buf), "r%d-%d", c.a, c.b); s += buf; break;
    case 'p': snprintf(buf, sizeof(buf), "p%d", c.a); s += buf; break;
    case 't': s += "t(" + c.text + ")"; break;
    default: s += "c"; break;
    }
  }
  return s;
}

DitherSettings::DitherSettings(int ditherType, int fastDither)
{
  SET_SetValue(SET_dither_type, ditherType);
  SET_SetValue(SET_fast_dither, fastDither);
}

// Returns to the defaults, not to the values found on entry, so nested objects do not restore each
// other.
DitherSettings::~DitherSettings() { SET_ResetDefaults(); }

int LockCount(HGLOBAL h) { return (int)(GlobalFlags(h) & GMEM_LOCKCOUNT); }

RGBQUAD Rgb(unsigned rgb)
{
  RGBQUAD q;
  q.rgbRed = (BYTE)(rgb >> 16);
  q.rgbGreen = (BYTE)(rgb >> 8);
  q.rgbBlue = (BYTE)rgb;
  q.rgbReserved = 0;
  return q;
}

unsigned RgbOf(const RGBQUAD &q) { return ((unsigned)q.rgbRed << 16) | ((unsigned)q.rgbGreen << 8) | q.rgbBlue; }

std::vector<RGBQUAD> DibColors(HGLOBAL hdib)
{
  BITMAPINFOHEADER *bi = (BITMAPINFOHEADER *)GlobalLock(hdib);
  int n = ZRK_DIB_NumColors(bi);
  // The entries are copied while the block is locked, so the result stays valid after the unlock.
  std::vector<RGBQUAD> out((RGBQUAD *)(bi + 1), (RGBQUAD *)(bi + 1) + n);
  GlobalUnlock(hdib);
  return out;
}

}  // namespace clrt
