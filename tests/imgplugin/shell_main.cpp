#include <gtest/gtest.h>
#include "imgutil.h"
#include "fakehost.h"
#include "shell_test.h"
#include "scale.h"

namespace imgp {

Settings CurrentSettings(void)
{
  Settings s = {bSclKeepAspect, wSclMeasure, wSclUnits, wSclQuality, nSclCustomResX,
                nSclCustomResY, dwSclCustomWidth, dwSclCustomHeight, wSclPercentWidth,
                wSclPercentHeight, frmInfo.style, frmInfo.chosen, frmInfo.alignment,
                wMasSelected, bMasInvert, bMasAlphaMask, bMasAlphaColor, bTileMirror};
  return s;
}

void RestoreSettings(const Settings &s)
{
  bSclKeepAspect = s.keepAspect;
  wSclMeasure = s.measure;
  wSclUnits = s.units;
  wSclQuality = s.quality;
  nSclCustomResX = s.resX;
  nSclCustomResY = s.resY;
  dwSclCustomWidth = s.width;
  dwSclCustomHeight = s.height;
  wSclPercentWidth = s.percentW;
  wSclPercentHeight = s.percentH;
  frmInfo.style = s.style;
  frmInfo.chosen = s.chosen;
  frmInfo.alignment = s.alignment;
  wMasSelected = s.selected;
  bMasInvert = s.invert;
  bMasAlphaMask = s.alphaMask;
  bMasAlphaColor = s.alphaColor;
  bTileMirror = s.mirror;
}

static const Settings g_startup = CurrentSettings();
const Settings &StartupSettings(void) { return g_startup; }

}  // namespace imgp

int main(int argc, char **argv)
{
  /* the shell and its resources are linked into this program, which stands for the plug-in */
  hInstImage = GetModuleHandleA(NULL);
  /* no message box may wait for a click: whatever no test records is dropped */
  IMG_SetMessageProc([](LPCSTR, LPCSTR, UINT) { return IDOK; });
  testing::InitGoogleTest(&argc, argv);
  int rc = RUN_ALL_TESTS();
  fh::host.Reset();
  return rc;
}
