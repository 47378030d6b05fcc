/* npkvxj32_tests: the plug-in's workers in-process, driven through the host stand-in with the
   plug-in's own three entries, as a browser would drive the DLL. */
#ifndef NPK_TEST_H
#define NPK_TEST_H
#include <windows.h>
#include <functional>
#include <string>
#include <vector>
#include "nphost.h"
#include "plugin.h"
#include "streamimg.h"
#include "kvx_test.h"
#include "modal.h"
#include "qvt_support.h"

/* The error notice of a picture refused for its size (a cap, or memory that could not be
   had), with the status it names */
#define NPKT_SIZE_NOTICE(status) \
  "The image is too large, or there is not enough memory for it (MorvaneError " #status "/9)"

namespace npkt {

/* the bytes of a fixture (tests/npkvxj32/make_fixtures.sh), "" when missing */
std::string Fixture(const std::string &name);
/* ImageMagick's decoding of a fixture (its .ppm) */
kvt::Image Reference(const std::string &name);
/* A decoded DIB as rows top first (its depth and colour table kept) */
kvt::Image DibImage(HGLOBAL dib);
/* The top-level window the tests' pages and windows live in (made once) */
HWND Screen();

typedef std::vector<std::pair<std::string, std::string>> Params;

/* A browser page with the plug-in bound in-process. */
class Browser {
public:
  explicit Browser(int width = 640, int height = 480);
  ~Browser();
  /* An instance: embedded at `place`, or the whole page */
  NPHInstance *Open(unsigned short mode = NP_EMBED, const char *src = NULL, const Params &params = Params(),
                    RECT place = {10, 10, 410, 310});
  /* An instance that receives `bytes` in the given chunks (the stream ends when all is sent) */
  NPHInstance *Show(const std::string &bytes, unsigned short mode = NP_EMBED, NPHChunking chunking = NPHChunking(),
                    bool knownLength = true, const std::string &url = "http://pictures.example/photo.jpg",
                    const Params &params = Params(), RECT place = {10, 10, 410, 310});
  static PluginInstance *Record(NPHInstance *inst) { return inst ? (PluginInstance *)inst->npp.pdata : NULL; }
  static CStreamImage *Image(NPHInstance *inst)
  {
    PluginInstance *r = Record(inst);
    return r ? r->image : NULL;
  }
  NPHost host;
  HWND page;
};

/* The boxes the plug-in shows, recorded instead of shown */
class Boxes : public qvt::Recorder {
public:
  Boxes();
};

/* Points the codec key somewhere else for one test, and back */
class CodecKey {
public:
  CodecKey();
  ~CodecKey();
  void Remove();
  void Set(const std::string &folder);
};

/* Runs `print`, a command that opens Print Image Setup, and answers the dialog with
   `answer` once it is up: TRUE when it came up */
bool AnswerPrintSetup(const std::function<void()> &print, const std::function<void(HWND)> &answer);

/* The plug-in's settings, empty before and after (Save As writes them) */
struct CleanSettings {
  CleanSettings() { Clear(); }
  ~CleanSettings() { Clear(); }
  static void Clear();
};

/* ---- Save As from the picture's menu: the system's file dialog, the plug-in's option boxes
   below its list and the option sheet ---- */

/* A window under `top` that has a control of that id (NULL while there is none) */
HWND Holding(HWND top, int id);
/* The option sheet of a Save As dialog: the window holding a property sheet's tab control */
HWND SaveSheet(HWND fileDialog);
/* The file name box of the dialog: its text, or typed over */
std::string NameBox(HWND fileDialog);
void SetNameBox(HWND fileDialog, const std::string &name);
/* Chooses the item of the file-type box, as the user does */
void ChooseType(HWND fileDialog, int item);
/* The view's Save As command run with `steps` driving its dialog: true when every step ran */
bool SaveAsFromMenu(HWND view, const std::vector<qvjt::Step> &steps);
/* Save As from the menu once its dialog is up with the option boxes and sheet: the type
   chosen and the name typed, then Save */
bool SaveFromMenu(HWND view, int type, const std::string &path);

/* A KVX file of the fixture's picture: kind KX2E, protected when a password is given */
std::string KvxOf(const std::string &jpeg, const char *password = NULL, int paletteColours = 0);

}  // namespace npkt

#endif
