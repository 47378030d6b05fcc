/* The frame's host-service messages through which IMGHOST and the plug-ins reach the
   program (numbers and block in qvhost.h). */
#ifndef HOSTSVC_H
#define HOSTSVC_H
#include <windows.h>
#include "qvhost.h"
#include "qvplugin.h"

/* A host-service message (QVM_BASE to QVM_LAST) reaching the frame: TRUE with *result set
   when the number has a handler, FALSE for the numbers that go to the default frame
   processing. A block (lParam) is read only when the program's own thread sent this very
   message to the frame (HSV_WatchSenders); any other is refused: 0, nothing read or
   written. */
BOOL MAI_ServiceMessage(HWND frame, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT *result);
/* From the frame's creation to its end: notes, on the calling thread (the program's), which
   host-service messages to `frame` that thread sent itself. FALSE when it cannot: every block
   is then refused. */
BOOL HSV_WatchSenders(HWND frame);
void HSV_StopWatching(void);

/* 1 when `hwnd` is an image window of this program ("GenericWClass" of this thread) */
BOOL HSV_IsImageWindow(HWND hwnd);
/* The compressed flag a save keeps: 0 when compression is asked at a depth of 1, 4, 8, 16,
   24 or 32 bits whose capability byte of the type has neither CAPS_COMPRESS nor
   CAPS_COMPRESSED; otherwise the flag as asked. */
DWORD HSV_SaveCompressedFlag(int typeIndex, DWORD compressed, DWORD bits);
/* A plug-in's type record read for registration: each text ends inside its field (the
   extension keeps at most 3 characters, the description 79); FALSE when the module path has
   no end inside its 128 bytes, for a cut path would name another file, or is not absolute
   (a drive and its root, or a share), for a relative one would be looked for wherever the
   program happens to stand when the type is used. */
struct HSV_FORMAT {
  char ext[4];
  char desc[80];
  char path[128];
  BYTE caps[6];
  BOOL canLoad, canSave;
  DWORD typeId;
};
BOOL HSV_ReadFormatInfo(const QV_FMTINFO *info, HSV_FORMAT *out);

#endif
