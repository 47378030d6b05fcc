/* The capture hook library CAPTURE.DLL: the program loads it by name at start-up and looks
   each entry up by name. While the hook is set, a press of the hot key anywhere in the system,
   with Alt and Ctrl held exactly as the last flags ask, posts WM_CAPTUREKEY to the frame window
   the library was given, once per press. */
#ifndef QVCAPTURE_H
#define QVCAPTURE_H
#include <windows.h>

#define CAP_LIBRARY_NAME "CAPTURE.DLL"
#ifndef WM_CAPTUREKEY
#define WM_CAPTUREKEY (WM_USER + 1)
#endif

/* The entries, exported by these undecorated names on both targets */
typedef BOOL (__cdecl *CAPSETHOOKPROC)(HWND frame, int virtualKey);
typedef BOOL (__cdecl *CAPSETHOOKKEYMOD)(int alt, int ctrl);
typedef BOOL (__cdecl *CAPRESETHOOKKEY)(int virtualKey);
typedef BOOL (__cdecl *CAPUNSETHOOKPROC)(void);

#endif
