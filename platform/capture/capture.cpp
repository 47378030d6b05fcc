/* CAPTURE.DLL: the hot key of the screen capture. A low-level keyboard hook, set on the
   thread that calls CAP_SetHookProc (the program's user-interface thread, whose message loop
   runs the hook), watches every key of the system; a press of the chosen key with Alt and Ctrl
   held exactly as asked posts WM_CAPTUREKEY to the frame. The key goes on to its window as
   usual. */
#include <windows.h>
#include "qvcapture.h"

static HINSTANCE s_module;
static HHOOK s_hook;
static HWND s_frame;
static DWORD s_key = VK_F11;
static BOOL s_alt, s_ctrl;
static BOOL s_keyDown;  /* the key is held: its repeats are no new press */

static BOOL Held(int vk) { return (GetAsyncKeyState(vk) & 0x8000) != 0; }

static LRESULT CALLBACK KeyboardProc(int code, WPARAM wParam, LPARAM lParam)
{
  if (code == HC_ACTION) {
    const KBDLLHOOKSTRUCT *k = (const KBDLLHOOKSTRUCT *)lParam;
    if (k->vkCode == s_key) {
      BOOL down = wParam == WM_KEYDOWN || wParam == WM_SYSKEYDOWN;
      if (down && !s_keyDown) {
        s_keyDown = TRUE;
        BOOL alt = (k->flags & LLKHF_ALTDOWN) != 0 || Held(VK_MENU);
        BOOL ctrl = Held(VK_CONTROL);
        if (alt == s_alt && ctrl == s_ctrl && s_frame)
          PostMessageA(s_frame, WM_CAPTUREKEY, 0, 0);
      } else if (!down) {
        s_keyDown = FALSE;
      }
    }
  }
  return CallNextHookEx(s_hook, code, wParam, lParam);
}

static BOOL ValidKey(int key) { return key > 0 && key < 256; }

extern "C" BOOL __cdecl CAP_SetHookProc(HWND frame, int virtualKey)
{
  s_frame = frame;
  if (ValidKey(virtualKey))
    s_key = (DWORD)virtualKey;
  s_keyDown = FALSE;
  if (!s_hook)
    s_hook = SetWindowsHookExA(WH_KEYBOARD_LL, KeyboardProc, s_module, 0);
  return s_hook != NULL;
}

extern "C" BOOL __cdecl CAP_SetHookKeyMod(int alt, int ctrl)
{
  s_alt = alt != 0;
  s_ctrl = ctrl != 0;
  return TRUE;
}

extern "C" BOOL __cdecl CAP_ResetHookKey(int virtualKey)
{
  if (!ValidKey(virtualKey))
    return FALSE;
  s_key = (DWORD)virtualKey;
  s_keyDown = FALSE;
  return TRUE;
}

extern "C" BOOL __cdecl CAP_UnsetHookProc(void)
{
  BOOL ok = TRUE;
  if (s_hook)
    ok = UnhookWindowsHookEx(s_hook);
  s_hook = NULL;
  s_frame = NULL;
  return ok;
}

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID)
{
  if (reason == DLL_PROCESS_ATTACH) {
    s_module = module;
    DisableThreadLibraryCalls(module);
  } else if (reason == DLL_PROCESS_DETACH && s_hook) {
    UnhookWindowsHookEx(s_hook);
    s_hook = NULL;
  }
  return TRUE;
}
