/* The program started inside the test process (MAI_InitInstance), and its tear-down. */
#ifndef FRAME_TEST_INPROC_H
#define FRAME_TEST_INPROC_H
#include <windows.h>
#include "qvglobals.h"
#include "frame.h"

namespace qvf {

// Starts the program on the calling thread and takes it down again in the destructor, which
// destroys the frame before it empties the message queue and unregisters the window classes.
class InProcess {
public:
  BOOL Start(const char *args)
  {
    lstrcpynA(line_, args, sizeof(line_));
    return MAI_InitInstance(hInst, NULL, line_, SW_SHOWNOACTIVATE);
  }
  ~InProcess()
  {
    if (hwndFrame && IsWindow(hwndFrame))
      DestroyWindow(hwndFrame);
    MSG m;
    // WM_QUIT is taken out undispatched, so none is left to end a later loop.
    while (PeekMessageA(&m, NULL, 0, 0, PM_REMOVE))
      if (m.message != WM_QUIT)
        DispatchMessageA(&m);
    hwndFrame = hwndMDIClient = NULL;
    static const char *const classes[] = {"FrameClass", "GenericWClass", "AboutClass",
                                          "StatusClass"};
    for (const char *c : classes)
      UnregisterClassA(c, hInst);
  }

private:
  char line_[256];
};

}  // namespace qvf
#endif
