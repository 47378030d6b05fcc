/* The shell's tests: the plug-in initialised over the fake host, with messages recorded. */
#ifndef IMGP_SHELL_TEST_H
#define IMGP_SHELL_TEST_H

#include <gtest/gtest.h>
#include "imgshell.h"
#include "imgutil.h"
#include "imgres.h"
#include "imgdlg.h"
#include "img_test.h"
#include "fakehost.h"
#include "dlgdrive.h"
#include "qvt_support.h"

namespace imgp {

/* A fresh plug-in: no stored settings, initialised with the host's first ids */
class Shell : public testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;
  /* The command id of menu row `row` */
  WORD Id(int row) const { return ImgMenu[row].command; }
  /* An image window made active (the plug-in's target) */
  HWND Target(HGLOBAL dib, DWORD flags = 4);
  imgt::Messages messages;
};

/* The eighteen values of section "Image" as the globals hold them */
struct Settings {
  BOOL keepAspect; WORD measure, units, quality; int resX, resY; DWORD width, height;
  WORD percentW, percentH, style, chosen, alignment, selected;
  BOOL invert, alphaMask, alphaColor, mirror;
};
Settings CurrentSettings(void);
void RestoreSettings(const Settings &s);
/* The values as the module was loaded, taken before any test ran */
const Settings &StartupSettings(void);

/* Removes the tests' settings section */
void ForgetSettings(void);
/* A value of the tests' settings section as text, "<none>" when missing */
std::string Stored(const char *name);
void Store(const char *name, const char *text);

}  // namespace imgp
#endif
