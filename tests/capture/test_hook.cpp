/* CAPTURE.DLL on its own: its four entries by their undecorated names, and the low-level hook
   turning injected key presses into WM_CAPTUREKEY, once per press, with the modifiers
   respected. */
#include <gtest/gtest.h>
#include "qvt_support.h"
#include "qvcapture.h"
#include <string>
#include <vector>
#include <map>
#include <algorithm>

namespace {

int s_count;

LRESULT CALLBACK Counter(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
  if (msg == WM_CAPTUREKEY) {
    s_count++;
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

/* Key events that went through every low-level keyboard hook of the process: this hook passes
   each event on first (to the library's hook too, when that one came first) and counts it
   after */
volatile LONG s_keysThrough;

LRESULT CALLBACK CountThrough(int code, WPARAM wp, LPARAM lp)
{
  LRESULT r = CallNextHookEx(NULL, code, wp, lp);
  if (code == HC_ACTION)
    InterlockedIncrement(&s_keysThrough);
  return r;
}

/* One key event, and what the hooks posted for it handled */
void Key(WORD vk, bool up)
{
  INPUT in;
  memset(&in, 0, sizeof(in));
  in.type = INPUT_KEYBOARD;
  in.ki.wVk = vk;
  in.ki.wScan = (WORD)MapVirtualKeyA(vk, 0);
  in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  LONG before = s_keysThrough;
  SendInput(1, &in, sizeof(in));
  qvt::WaitUntil("a key event to pass the hooks", 5000, [before] { return s_keysThrough > before; });
  qvt::Pump();
}

/* One press: the modifiers down, the key down (and `repeats` more times, as a held key
   repeats), then everything up in reverse */
int Press(WORD vk, std::vector<WORD> mods = {}, int repeats = 0)
{
  s_count = 0;
  for (WORD m : mods)
    Key(m, false);
  for (int i = 0; i <= repeats; i++)
    Key(vk, false);
  Key(vk, true);
  for (auto it = mods.rbegin(); it != mods.rend(); ++it)
    Key(*it, true);
  qvt::Pump(20);
  return s_count;
}

TEST(CaptureHook, ExportsByName)
{
  std::string path = qvt::ExeDir() + "\\CAPTURE.DLL";
  HMODULE lib = LoadLibraryA(path.c_str());
  ASSERT_TRUE(lib != NULL) << path;
  std::map<int, std::string> exports = qvt::ReadExports(lib);
  std::vector<std::string> names;
  for (const auto &e : exports)
    names.push_back(e.second);
  for (const char *want :
       {"CAP_SetHookProc", "CAP_SetHookKeyMod", "CAP_ResetHookKey", "CAP_UnsetHookProc"}) {
    EXPECT_NE(names.end(), std::find(names.begin(), names.end(), want)) << want;
    EXPECT_TRUE(GetProcAddress(lib, want) != NULL) << want;
  }
  FreeLibrary(lib);
}

TEST(CaptureHook, OneMessagePerPress)
{
  HMODULE lib = LoadLibraryA((qvt::ExeDir() + "\\CAPTURE.DLL").c_str());
  ASSERT_TRUE(lib != NULL);
  auto set = (CAPSETHOOKPROC)(void *)GetProcAddress(lib, "CAP_SetHookProc");
  auto mods = (CAPSETHOOKKEYMOD)(void *)GetProcAddress(lib, "CAP_SetHookKeyMod");
  auto reset = (CAPRESETHOOKKEY)(void *)GetProcAddress(lib, "CAP_ResetHookKey");
  auto unset = (CAPUNSETHOOKPROC)(void *)GetProcAddress(lib, "CAP_UnsetHookProc");
  ASSERT_TRUE(set && mods && reset && unset);
  HHOOK through = SetWindowsHookExA(WH_KEYBOARD_LL, CountThrough, GetModuleHandleA(NULL), 0);
  ASSERT_TRUE(through != NULL);

  WNDCLASSA wc;
  memset(&wc, 0, sizeof(wc));
  wc.lpfnWndProc = Counter;
  wc.hInstance = GetModuleHandleA(NULL);
  wc.lpszClassName = "QvHookCounter";
  RegisterClassA(&wc);
  HWND target = CreateWindowA("QvHookCounter", "", 0, 0, 0, 0, 0, HWND_MESSAGE, NULL,
                              wc.hInstance, NULL);
  ASSERT_TRUE(target != NULL);

  ASSERT_TRUE(set(target, VK_F11));
  mods(0, 0);
  static const struct {
    const char *what;
    int alt, ctrl;
    WORD key;
    std::vector<WORD> held;
    int repeats;
    int want;
  } cases[] = {
      {"F11", 0, 0, VK_F11, {}, 0, 1},
      {"a held F11 is one press", 0, 0, VK_F11, {}, 3, 1},
      {"another key", 0, 0, VK_F10, {}, 0, 0},
      {"F11 with Ctrl when none is asked", 0, 0, VK_F11, {VK_CONTROL}, 0, 0},
      {"Ctrl+F11 asked", 0, 1, VK_F11, {VK_CONTROL}, 0, 1},
      {"plain F11 when Ctrl is asked", 0, 1, VK_F11, {}, 0, 0},
      {"Alt+F11 asked", 1, 0, VK_F11, {VK_MENU}, 0, 1},
      {"Ctrl+Alt+F11 asked", 1, 1, VK_F11, {VK_CONTROL, VK_MENU}, 0, 1},
      {"Alt+F11 when Ctrl+Alt is asked", 1, 1, VK_F11, {VK_MENU}, 0, 0},
  };
  for (const auto &c : cases) {
    mods(c.alt, c.ctrl);
    EXPECT_EQ(c.want, Press(c.key, c.held, c.repeats)) << c.what;
  }
  mods(0, 0);
  EXPECT_EQ(2, Press(VK_F11) + Press(VK_F11)) << "two presses, two messages";

  ASSERT_TRUE(reset(VK_F5));
  EXPECT_EQ(1, Press(VK_F5)) << "the new key";
  EXPECT_EQ(0, Press(VK_F11)) << "the old key no more";

  ASSERT_TRUE(unset());
  EXPECT_EQ(0, Press(VK_F5)) << "no hook, no message";
  UnhookWindowsHookEx(through);
  DestroyWindow(target);
  UnregisterClassA("QvHookCounter", wc.hInstance);
  FreeLibrary(lib);
}

}  // namespace
