/* IMGHOST's services as the shell's tests serve them: image windows of class "GenericWClass"
   made by the test, each with an image, a palette and flags; menus and command ids that can
   be made to fail; and a record of the calls that change something. The product name keeps
   the tests' settings apart from the program's. */
#ifndef IMGP_FAKEHOST_H
#define IMGP_FAKEHOST_H

#include <windows.h>
#include <map>
#include <string>
#include <vector>

namespace fh {

#define FH_PRODUCT "QuorvaleImageTests"
#define FH_VERSION "3.50"

struct Window {
  HGLOBAL dib = NULL;        /* owned by the fake host */
  HGLOBAL undo = NULL;       /* the image before the last QV_SetHDib */
  HPALETTE palette = NULL;
  DWORD flags = 0;           /* 4 colour, 0x40 movie, 0x200 sound, 0x400 music */
  DWORD depth = 0;           /* the depth field (QV_SetInfo 24) */
};

struct Host {
  bool menuFails = false;    /* QV_ReserveMenu gives 0 */
  int idsLeft = -1;          /* command ids still to hand out; -1 = no end */
  WORD nextId = 0x7000;
  std::map<HWND, Window> windows;
  std::vector<std::string> calls;   /* "sethdib", "setinfo 24 8", "status <text>", "thermo ..." */
  void Reset();
};
extern Host host;

/* A visible window of class "GenericWClass" holding `dib` (taken over), or of another class */
HWND NewImageWindow(HGLOBAL dib, DWORD flags = 4);
HWND NewOtherWindow(void);
void CloseWindow(HWND w);

}  // namespace fh
#endif
