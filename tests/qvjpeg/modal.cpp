#include "modal.h"
#include <string.h>

namespace qvjt {

namespace {

std::vector<Step> g_steps;
size_t g_next;
int g_ticks;
const int kMaxTicks = 300;   /* 15 seconds */

struct Find {
  const char *caption;
  HWND found;
};

BOOL CALLBACK FindProc(HWND w, LPARAM p)
{
  Find *f = (Find *)p;
  char text[128];
  if (IsWindowVisible(w) && GetWindowTextA(w, text, sizeof(text)) && strcmp(text, f->caption) == 0) {
    f->found = w;
    return FALSE;
  }
  return TRUE;
}

void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD)
{
  static bool busy;
  if (busy)
    return;   /* a step's own modal loop (a message box) ticks too */
  busy = true;
  if (g_next < g_steps.size() && g_steps[g_next]())
    g_next++;
  if (++g_ticks > kMaxTicks) {
    if (HWND a = GetActiveWindow())
      PostMessageA(a, WM_COMMAND, IDCANCEL, 0);
  }
  busy = false;
}

}  // namespace

INT_PTR RunModal(const std::function<INT_PTR()> &modal, const std::vector<Step> &steps, bool *done)
{
  g_steps = steps;
  g_next = 0;
  g_ticks = 0;
  UINT_PTR timer = SetTimer(NULL, 0, 50, Tick);
  INT_PTR r = modal();
  KillTimer(NULL, timer);
  MSG m;
  while (PeekMessageA(&m, NULL, WM_TIMER, WM_TIMER, PM_REMOVE)) {
  }
  if (done)
    *done = g_next == g_steps.size();
  g_steps.clear();
  return r;
}

HWND FindCaption(const char *caption)
{
  Find f = {caption, NULL};
  EnumThreadWindows(GetCurrentThreadId(), FindProc, (LPARAM)&f);
  return f.found;
}

std::string ItemText(HWND dialog, int id)
{
  char text[1024] = "";
  GetDlgItemTextA(dialog, id, text, sizeof(text));
  return text;
}

void Click(HWND dialog, int id)
{
  /* posted, so that a box the click opens runs in the dialog's own loop, not in the step */
  HWND c = GetDlgItem(dialog, id);
  LONG style = GetWindowLongA(c, GWL_STYLE) & 0x0F;
  if (style == BS_AUTORADIOBUTTON || style == BS_AUTOCHECKBOX)
    PostMessageA(c, BM_CLICK, 0, 0);
  else
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)c);
}

void TypeAndLeave(HWND dialog, int id, const char *text)
{
  HWND c = GetDlgItem(dialog, id);
  SetWindowTextA(c, text);
  PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, EN_KILLFOCUS), (LPARAM)c);
}

Step AnswerBox(const char *caption, std::string *text)
{
  return [caption, text] {
    HWND box = FindCaption(caption);
    if (!box)
      return false;
    /* the message is the box's static text */
    char seen[512] = "";
    GetDlgItemTextA(box, 0xFFFF, seen, sizeof(seen));
    *text = seen;
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    return true;
  };
}

}  // namespace qvjt
