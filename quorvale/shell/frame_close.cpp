/* The frame's close-time questions: whether the image windows may close, and closing them all. */
#include "qvglobals.h"
#include "frame.h"
#include "status.h"
#include "msg.h"
#include "batch.h"
#include "imagerec.h"
#include "fmt.h"
#include "files.h"
#include <stdio.h>
#include <string.h>

// Decides whether the image windows may close and closes them. The walk over the MDI client's
// children asks each one through WM_QUERYENDSESSION and stops at the first nonzero answer, which
// counts here as a refusal. MAI_QuerySave settles a single window by saving, discarding or
// cancelling. Both questions give 1 for go on, and holding Shift skips them. MAI_CloseAll asks
// nothing itself.
int MAI_QueryCloseAll(void)
{
  if (GetAsyncKeyState(VK_SHIFT) & 0x8000)
    return 1;
  if (!hwndMDIClient)
    return 1;
  for (HWND c = GetWindow(hwndMDIClient, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    if (GetWindow(c, GW_OWNER))
      continue;
    if (SendMessageA(c, WM_QUERYENDSESSION, 0, 0))
      return 0;
  }
  return 1;
}

int MAI_SaveNeedsSaveAs(int type)
{
  /* an untitled window has no type (-1): it is never looked up in the type table */
  return !(type >= 0 && type <= FMT_GetLastIndex() && FMT_HasSaver(type));
}

int MAI_QuerySave(HWND w)
{
  if (GetAsyncKeyState(VK_SHIFT) & 0x8000)
    return 1;
  if (!IMW_TestFlag(w, IMF_MODIFIED))
    return 1;
  if (IMW_TestFlag(w, IMF_MOVIE | IMF_SOUND | IMF_MUSIC))
    return 1;
  if (BAT_IsRunning())
    return 1;
  // The buffer holds both parts at their longest: 63 + 255 characters and the NUL make 319 of 320
  // bytes.
  char title[64], question[256], text[64 + 256];
  GetWindowTextA(w, title, sizeof(title));
  if (LoadStringA(hInst, IDS_SAVE_CHANGES, question, sizeof(question)) <= 0)
    question[0] = 0;
  snprintf(text, sizeof(text), "%s%s", title, question);
  switch (MSG_DirectBox(hwndFrame, text, QV_PRODUCT_NAME, MB_YESNOCANCEL | MB_ICONQUESTION)) {
  case IDYES:
    if (MAI_SaveNeedsSaveAs((int)IMW_GetField(w, IMW_TYPE)))
      return FIL_SaveAs(w);
    return FIL_Save(w);
  case IDNO:
    return 1;
  // Cancel lands here, and so does a box that could not be shown, so a failure keeps the window
  // open.
  default:
    return 0;
  }
}

void MAI_CloseAll(void)
{
  if (!hwndMDIClient)
    return;
  HWND c = GetWindow(hwndMDIClient, GW_CHILD);
  while (c) {
    // The next sibling is fetched first, because destroying c ends its place in the window list.
    HWND next = GetWindow(c, GW_HWNDNEXT);
    char cls[32];
    if (!GetWindow(c, GW_OWNER) && IsWindowVisible(c)) {
      if (!GetClassNameA(c, cls, sizeof(cls)) || strcmp(cls, "BrowseClass") != 0)
        SendMessageA(hwndMDIClient, WM_MDIDESTROY, (WPARAM)c, 0);
    }
    c = next;
  }
}
