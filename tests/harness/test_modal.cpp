/* The modal driver that every in-process dialog test uses (tests/support/qvt_modal): it answers
   a dialog through its steps, and at its limit it closes the dialogs still open by their
   handles, whichever window is active and whatever the dialog does with its Cancel, and fails
   naming itself, the step it waited on and the dialogs. */
#include <gtest/gtest.h>
#include <gtest/gtest-spi.h>
#include <string>
#include <vector>
#include "qvt_modal.h"
#include "qvt_wait.h"

namespace {

const int kAsk = 100;  /* the dialog's command that asks a question in a message box */

/* A dialog that refuses its Cancel command: only OK ends it */
INT_PTR CALLBACK Stubborn(HWND dialog, UINT msg, WPARAM wp, LPARAM)
{
  switch (msg) {
  case WM_INITDIALOG:
    return TRUE;
  case WM_COMMAND:
    if (LOWORD(wp) == IDOK)
      EndDialog(dialog, IDOK);
    else if (LOWORD(wp) == kAsk)
      MessageBoxA(dialog, "Go on?", "Question", MB_YESNO);
    return TRUE;
  }
  return FALSE;
}

/* The dialog's template in memory: a visible captioned popup without controls */
class Template {
public:
  explicit Template(const char *caption)
  {
    DLGTEMPLATE t = {};
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE | DS_MODALFRAME;
    t.x = 10;
    t.y = 10;
    t.cx = 120;
    t.cy = 60;
    const WORD *w = (const WORD *)&t;
    words_.assign(w, w + sizeof(t) / sizeof(WORD));
    words_.push_back(0);  /* no menu */
    words_.push_back(0);  /* the dialog class */
    for (const char *c = caption; *c; c++)
      words_.push_back((WORD)(unsigned char)*c);
    words_.push_back(0);
    /* DLGTEMPLATE wants DWORD alignment */
    bytes_.resize(words_.size() * sizeof(WORD) + sizeof(DWORD));
    memcpy(bytes_.data(), words_.data(), words_.size() * sizeof(WORD));
  }
  const DLGTEMPLATE *get() const { return (const DLGTEMPLATE *)bytes_.data(); }

private:
  std::vector<WORD> words_;
  std::vector<DWORD> bytes_;
};

INT_PTR DialogBoxOf(const char *caption)
{
  Template t(caption);
  return DialogBoxIndirectParamA(GetModuleHandleA(NULL), t.get(), NULL, Stubborn, 0);
}

/* A dialog with a message loop of its own that runs while the window is there, as a property
   sheet's does: EndDialog does not end it */
INT_PTR OwnLoopOf(const char *caption)
{
  Template t(caption);
  HWND dialog = CreateDialogIndirectParamA(GetModuleHandleA(NULL), t.get(), NULL, Stubborn, 0);
  if (!dialog)
    return -2;
  MSG m;
  while (IsWindow(dialog) && GetMessageA(&m, NULL, 0, 0) > 0)
    if (!IsDialogMessageA(dialog, &m)) {
      TranslateMessage(&m);
      DispatchMessageA(&m);
    }
  return IsWindow(dialog) ? -3 : -1;
}

/* Another top-level window of the thread, made the active one */
HWND ActiveOther()
{
  WNDCLASSA wc = {};
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = GetModuleHandleA(NULL);
  wc.lpszClassName = "QvtHarnessOther";
  RegisterClassA(&wc);
  HWND w = CreateWindowA("QvtHarnessOther", "other", WS_POPUP | WS_VISIBLE, 300, 300, 80, 60,
                         NULL, NULL, wc.hInstance, NULL);
  SetForegroundWindow(w);
  SetActiveWindow(w);
  return w;
}

TEST(ModalDriver, AnswersTheDialogThroughItsSteps)
{
  qvt::ModalDriver driver("the harness's driver");
  HWND seen = NULL;
  driver.Answer("Answered", [&](HWND dialog) {
    seen = dialog;
    PostMessageA(dialog, WM_COMMAND, IDOK, 0);
  });
  DWORD start = GetTickCount();
  INT_PTR r = driver.Run([] { return DialogBoxOf("Answered"); });
  EXPECT_EQ(IDOK, r);
  EXPECT_TRUE(driver.StepsDone());
  EXPECT_FALSE(driver.TimedOut());
  EXPECT_EQ(std::vector<std::string>{"Answered"}, driver.Opened());
  EXPECT_TRUE(seen != NULL && !IsWindow(seen)) << "the step had the dialog";
  EXPECT_LT(GetTickCount() - start, 5000u) << "the answer does not wait for the limit";
}

TEST(ModalDriver, ClosesItsDialogsByHandleAtItsLimit)
{
  const DWORD limit = 600;
  static const struct {
    const char *what;
    bool ask;              /* the dialog asks a question in a message box over itself */
    bool ownLoop;          /* the dialog runs a message loop of its own */
    const char *waitsFor;  /* a second step that waits for a dialog that never comes */
    std::vector<std::string> named;
  } cases[] = {
      {"a dialog box left open while another window is active", false, false, NULL,
       {"after its last step (the \"Left open\" dialog)", "closed by its handle: dialog \"Left open\""}},
      {"a message box over the dialog", true, false, "Never",
       {"waiting for the \"Never\" dialog (step 2 of 2)",
        "closed by its handle: dialog \"Question\", dialog \"Left open\""}},
      {"a dialog with a loop of its own", false, true, NULL,
       {"after its last step", "dialog \"Left open\""}},
  };
  for (const auto &c : cases) {
    HWND other = NULL, dialog = NULL, active = NULL;
    testing::TestPartResultArray failures;
    DWORD took;
    INT_PTR r;
    {
      testing::ScopedFakeTestPartResultReporter reporter(
          testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
      qvt::ModalDriver driver("the harness's driver", limit);
      driver.Answer("Left open", [&](HWND d) {
        dialog = d;
        if (c.ask)
          PostMessageA(d, WM_COMMAND, kAsk, 0);
        other = ActiveOther();
        active = GetActiveWindow();
      });
      if (c.waitsFor)
        driver.Answer(c.waitsFor, [](HWND) {});
      DWORD start = GetTickCount();
      r = driver.Run([&] { return c.ownLoop ? OwnLoopOf("Left open") : DialogBoxOf("Left open"); });
      took = GetTickCount() - start;
      EXPECT_TRUE(driver.TimedOut()) << c.what;
    }
    ASSERT_TRUE(dialog != NULL) << c.what << ": the dialog came";
    EXPECT_EQ(other, active) << c.what << ": another window was the active one";
    EXPECT_FALSE(IsWindow(dialog)) << c.what << ": the dialog is closed";
    EXPECT_TRUE(IsWindow(other)) << c.what << ": the active window is left alone";
    EXPECT_NE(IDOK, r) << c.what;
    EXPECT_GE(took, limit) << c.what;
    EXPECT_LT(took, limit + 1000) << c.what << ": closed within a second of the limit";
    ASSERT_EQ(1, failures.size()) << c.what;
    std::string message = failures.GetTestPartResult(0).message();
    EXPECT_NE(std::string::npos, message.find("the harness's driver: 600 ms passed"))
        << c.what << ": " << message;
    for (const std::string &part : c.named)
      EXPECT_NE(std::string::npos, message.find(part)) << c.what << ": " << message;
    DestroyWindow(other);
  }
}

TEST(ModalDriver, NoLimitPastThirtySeconds)
{
  EXPECT_EQ(qvt::kLongestWait, qvt::ModalDriver("long", 600000).limit());
  EXPECT_EQ(qvt::ModalDriver::kDefaultLimit, qvt::ModalDriver("default").limit());
  EXPECT_EQ(10000u, qvt::ModalDriver::kDefaultLimit);
}

}  // namespace
