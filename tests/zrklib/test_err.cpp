/*
 * Checks how the library reports errors, pumps messages in the background, shows its direct
 * message box and sets its start-up values. The error tests install a replacement error method,
 * call the library and then look at what the replacement saw, so no real box has to be answered.
 * The method, the direct box and the background mode are settings of the library that outlast a
 * call, so a test that changes one by hand switches it back at its end. The pump test also depends
 * on the order of its steps, since messages stay in the thread's queue from one step to the next.
 */
#include <gtest/gtest.h>
#include "qvt_support.h"
#include "zrkint.h"
#include "qvt_startup.h"

/* the workers run with this program as the library's module, so the library's strings (linked
   into the test program) are found as in the DLL */
static qvt::StartUp s_library("the library's module", [] {
  ZRKI_Startup(GetModuleHandleA(NULL));
  return true;
}, ZRKI_Shutdown);

namespace {

TEST(ErrorMethod, ErrorIdByKind)
{
  // The recorder is given the setter and not the library, so the same class also serves the DLL
  // test, which passes a setter found by ordinal.
  qvt::Recorder rec(ZRKI_ERR_SetErrorMethod);
  HINSTANCE self = GetModuleHandleA(NULL);
  static const struct {
    // nullCaption keeps a NULL caption apart from an empty one; the caption text is compared only
    // when a caption was passed.
    int kind; UINT id; bool shown; const char *text; bool nullCaption; const char *caption;
  } cases[] = {
    {ZRK_ERRKIND_MESSAGE, 8246, true, "Error decompressing RLE image", false, ""},
    {ZRK_ERRKIND_ERROR, 8204, true, "Not enough memory to perform operation", true, ""},
    /* the test program's 19715 is longer than 31 characters: cut */
    {ZRK_ERRKIND_WARNING, 8227, true, "Correcting bad DIB alignment", false,
     "A warning caption that is longe"},
    {ZRK_ERRKIND_ERROR, 9999, true, "Internal error (id = 9999)", true, ""},
    {4, 8246, false, "", false, ""},
    {0, 8246, false, "", false, ""},
  };
  for (const auto &c : cases) {
    rec.clear();
    // IDCANCEL is 2, so it cannot be mistaken for the 1 that comes back for a kind that shows
    // nothing.
    rec.answer = IDCANCEL;
    int r = ZRKI_ERR_ErrorID(self, c.kind, c.id);
    // Kinds 0 and 4 give 1 without calling the method. The loop must go on here, because there is
    // no boxes[0] to look at.
    if (!c.shown) {
      EXPECT_EQ(1, r) << "kind " << c.kind;
      EXPECT_TRUE(rec.boxes.empty()) << "kind " << c.kind;
      continue;
    }
    // Fatal on purpose: the lines below index boxes[0].
    ASSERT_EQ(1u, rec.boxes.size()) << "kind " << c.kind;
    EXPECT_EQ(IDCANCEL, r) << "the method's answer is returned";
    EXPECT_EQ(c.text, rec.boxes[0].text) << "kind " << c.kind;
    EXPECT_EQ(c.nullCaption, rec.boxes[0].nullCaption) << "kind " << c.kind;
    if (!c.nullCaption) {
      EXPECT_EQ(c.caption, rec.boxes[0].caption) << "kind " << c.kind;
    }
    EXPECT_EQ(0u, rec.boxes[0].style);
  }
}

TEST(ErrorMethod, ErrorPassesArgumentsUnchanged)
{
  qvt::Recorder rec(ZRKI_ERR_SetErrorMethod);
  rec.answer = IDNO;
  EXPECT_EQ(IDNO, ZRKI_ERR_Error(NULL, "text", "cap", MB_YESNO));
  ASSERT_EQ(1u, rec.boxes.size());
  EXPECT_EQ("cap", rec.boxes[0].caption);
  EXPECT_EQ((UINT)MB_YESNO, rec.boxes[0].style);
}

static HWND CaptureDuringBox;
static int WINAPI SeeCapture(HWND, LPCSTR, LPCSTR, UINT)
{
  // Sampled inside the method, the only moment at which the capture is expected to be gone.
  CaptureDuringBox = GetCapture();
  return IDOK;
}

TEST(ErrorMethod, CaptureReleasedAndRestored)
{
  HWND w = CreateWindowA("STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, NULL, NULL, NULL, NULL);
  ASSERT_TRUE(w != NULL);
  SetCapture(w);
  ASSERT_EQ(w, GetCapture());
  ZRKI_ERR_SetErrorMethod(SeeCapture);
  // The preset is neither NULL nor the window, so the NULL check below fails if SeeCapture was
  // never called.
  CaptureDuringBox = (HWND)1;
  ZRKI_ERR_ErrorID(GetModuleHandleA(NULL), ZRK_ERRKIND_ERROR, 8246);
  ZRKI_ERR_SetErrorMethod(NULL);
  EXPECT_TRUE(CaptureDuringBox == NULL) << "no capture while the box is up";
  EXPECT_EQ(w, GetCapture()) << "capture given back";
  ReleaseCapture();
  DestroyWindow(w);
}

static int s_procCalls;
static BOOL StopProc(void) { s_procCalls++; return FALSE; }

static bool QueueHas(UINT msg)
{
  // PM_NOREMOVE only looks, so a message found here is still queued for the next step. The range
  // msg to msg ignores other messages.
  MSG m;
  return PeekMessageA(&m, NULL, msg, msg, PM_NOREMOVE) != 0;
}

TEST(BackgroundPump, ModesAndQueue)
{
  /* off: nothing is taken from the queue */
  PostThreadMessageA(GetCurrentThreadId(), WM_USER + 1, 0, 0);
  // The WM_USER + 1 posted above serves two steps: it must survive this call and be gone after the
  // call with the pump switched on.
  EXPECT_TRUE(ZRKI_EVT_Background());
  EXPECT_TRUE(QueueHas(WM_USER + 1));

  /* on, no procedure: the queue is emptied, the answer is 1 */
  ZRKI_EVT_StartBackground(NULL);
  EXPECT_TRUE(ZRKI_EVT_Background());
  EXPECT_FALSE(QueueHas(WM_USER + 1));

  /* on with a procedure that says stop */
  s_procCalls = 0;
  ZRKI_EVT_StartBackground(StopProc);
  PostThreadMessageA(GetCurrentThreadId(), WM_USER + 2, 0, 0);
  // The stop answer does not prevent the pumping: WM_USER + 2 is taken in the same call that
  // returns FALSE, and the procedure is asked once.
  EXPECT_FALSE(ZRKI_EVT_Background());
  EXPECT_FALSE(QueueHas(WM_USER + 2));
  EXPECT_EQ(1, s_procCalls);

  /* a quit taken from the queue is kept for the main loop, and the caller stops */
  ZRKI_EVT_StartBackground(NULL);
  PostQuitMessage(7);
  EXPECT_FALSE(ZRKI_EVT_Background());
  MSG m;
  // PM_REMOVE also takes the quit away from this thread, so it cannot end a message loop in a
  // later test. The exit code 7 travels in wParam.
  ASSERT_TRUE(PeekMessageA(&m, NULL, 0, 0, PM_REMOVE));
  EXPECT_EQ((UINT)WM_QUIT, m.message);
  EXPECT_EQ(7, (int)m.wParam);

  ZRKI_EVT_StopBackground();
  EXPECT_TRUE(ZRKI_EVT_Background());
}

static std::string s_direct;
static UINT s_directStyle;
static int WINAPI DirectBox(HWND, LPCSTR text, LPCSTR, UINT style)
{
  s_direct = text;
  s_directStyle = style;
  return IDOK;
}

TEST(DirectMessage, FormatsAndFallsBack)
{
  ZRKI_SetDirectMessageBox(DirectBox);
  qvt::Recorder rec(ZRKI_ERR_SetErrorMethod);
  ZRKI_UTI_Message(IDS_ZRK_NONEWPOINT);
  EXPECT_EQ("Cannot add new point", s_direct);
  EXPECT_EQ((UINT)(MB_OK | MB_TASKMODAL), s_directStyle);
  // 0x10000 + 9999 is 75535; its low 16 bits are 9999, an id without a string, so the fallback
  // text names 9999.
  ZRKI_UTI_Message(0x10000 + 9999);  /* the id is cut to 16 bits */
  EXPECT_EQ("Internal error (id = 9999)", s_direct);
  EXPECT_TRUE(rec.boxes.empty()) << "the direct box does not go through the error method";
  ZRKI_SetDirectMessageBox(NULL);
}

TEST(StartUp, CharacterSetNames)
{
  // The match is exact in case: "shiftjis" gives 0, the same answer as "ANSI", an unknown name or
  // an empty one.
  static const struct { const char *name; BYTE cs; } cases[] = {
    {"ANSI", 0}, {"SYMBOL", 2}, {"SHIFTJIS", 128}, {"OEM", 255}, {"shiftjis", 0}, {"", 0},
  };
  for (const auto &c : cases)
    EXPECT_EQ(c.cs, ZRKI_CharSetFromName(c.name)) << c.name;
  EXPECT_STREQ("Arial", g_zrk.szFontFace);
  EXPECT_EQ(1, g_zrk.rememberedDither);
  EXPECT_EQ(3, g_zrk.rememberedAlpha);
  EXPECT_STREQ("MorvaneImaging", g_zrk.szCompany);
}

}  // namespace
