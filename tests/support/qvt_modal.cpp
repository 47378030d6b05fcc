/*
 * Watches one thread for dialogs and answers them from inside their own message loops. Start
 * registers the driver, then sets a hook that records dialogs in open_ and a timer that calls
 * Tick. Tick checks the limit, tries the current step and lets Closing work on marked dialogs.
 * Start, the steps and the callbacks run on the watched thread; only the list of running drivers
 * is shared between threads, under Lock.
 */
#include "qvt_modal.h"
#include "qvt_wait.h"
#include <gtest/gtest.h>
#include <algorithm>

namespace qvt {

namespace {

/* The drivers that run, of every thread (each hook and timer serves the drivers of its own) */
std::vector<ModalDriver *> &Running()
{
  static std::vector<ModalDriver *> drivers;
  return drivers;
}

CRITICAL_SECTION *Lock()
{
  static CRITICAL_SECTION cs;
  static LONG made;
  // The first caller moves `made` from 0 to 1, initializes the section and sets 2. Others wait for
  // 2, so none enters a half-made section.
  if (InterlockedCompareExchange(&made, 1, 0) == 0) {
    InitializeCriticalSection(&cs);
    InterlockedExchange(&made, 2);
  }
  while (made != 2)
    SwitchToThread();
  return &cs;
}

std::string Caption(HWND w)
{
  char text[256] = "";
  GetWindowTextA(w, text, sizeof(text));
  return text;
}

}  // namespace

ModalDriver::ModalDriver(const std::string &name, DWORD limit)
    : name_(name), limit_(limit < kLongestWait ? limit : kLongestWait)
{
}

ModalDriver::~ModalDriver() { Stop(); }

ModalDriver &ModalDriver::Step(const std::string &what, const Action &act)
{
  steps_.push_back(Named{what, act});
  return *this;
}

ModalDriver &ModalDriver::Answer(const std::string &caption,
                                 const std::function<void(HWND)> &act)
{
  std::string what = caption.empty() ? std::string("a dialog") : "the \"" + caption + "\" dialog";
  // Caption and action are captured by value because the step runs after Answer has returned.
  // False while the dialog is missing makes Tick try again; true moves on, so the action is not
  // repeated.
  return Step(what, [this, caption, act] {
    HWND dialog = Find(caption);
    if (!dialog)
      return false;
    act(dialog);
    return true;
  });
}

INT_PTR ModalDriver::Run(const std::function<INT_PTR()> &modal)
{
  Start();
  INT_PTR result = modal();
  Stop();
  return result;
}

void ModalDriver::Start()
{
  if (running_)
    return;
  thread_ = GetCurrentThreadId();
  start_ = GetTickCount();
  // next_ and opened_ are kept, so a driver started again goes on from the step it had reached.
  late_ = failed_ = false;
  EnterCriticalSection(Lock());
  Running().push_back(this);
  LeaveCriticalSection(Lock());
  hook_ = SetWindowsHookExA(WH_CALLWNDPROCRET, Hook, NULL, thread_);
  timer_ = SetTimer(NULL, 0, 10, Timer);
  running_ = true;
  if (!hook_ || !timer_)
    Failure("could not watch its thread (hook or timer refused)");
}

void ModalDriver::Stop()
{
  if (!running_)
    return;
  // Cleared first, so a Tick that still arrives does nothing. Stop can be called twice, and the
  // destructor calls it too.
  running_ = false;
  if (timer_)
    KillTimer(NULL, timer_);
  if (hook_)
    UnhookWindowsHookEx(hook_);
  timer_ = 0;
  hook_ = NULL;
  EnterCriticalSection(Lock());
  std::vector<ModalDriver *> &all = Running();
  all.erase(std::remove(all.begin(), all.end(), this), all.end());
  LeaveCriticalSection(Lock());
}

HWND ModalDriver::Find(const std::string &caption) const
{
  // Newest first, so a box opened over another is found before it. Dialogs already marked for
  // closing are passed over.
  for (auto it = open_.rbegin(); it != open_.rend(); ++it)
    if (it->closing == 0 && IsWindow(it->hwnd) && IsWindowVisible(it->hwnd) &&
        (caption.empty() || Caption(it->hwnd) == caption))
      return it->hwnd;
  return NULL;
}

void ModalDriver::Close(HWND dialog)
{
  // Only marks the dialog; Closing acts on a later step of the tick or the next one.
  for (Open &o : open_)
    if (o.hwnd == dialog && o.closing == 0)
      o.closing = 1;
}

std::string ModalDriver::OpenList() const
{
  std::string list;
  for (auto it = open_.rbegin(); it != open_.rend(); ++it) {
    if (!IsWindow(it->hwnd))
      continue;
    if (!list.empty())
      list += ", ";
    list += "dialog \"" + Caption(it->hwnd) + "\"";
  }
  return list;
}

void ModalDriver::Failure(const std::string &why)
{
  failed_ = true;
  ADD_FAILURE() << name_ << ": " << why;
}

/* Closes what is marked, newest first: EndDialog ends a dialog box's own loop; a dialog that is
   still there a tick later (a property sheet, a dialog without such a loop) is destroyed */
void ModalDriver::Closing()
{
  // Goes backwards so that erasing an entry does not shift those still to be visited.
  for (size_t i = open_.size(); i-- > 0;) {
    Open &o = open_[i];
    if (!IsWindow(o.hwnd)) {
      open_.erase(open_.begin() + (ptrdiff_t)i);
      continue;
    }
    // Past the limit every open dialog is marked, and EndDialog follows in the same tick.
    if (o.closing == 0 && late_)
      o.closing = 1;
    if (o.closing == 1) {
      EndDialog(o.hwnd, IDCANCEL);
      o.closing = 2;
    } else if (o.closing == 2) {
      // Set before the call: DestroyWindow sends WM_NCDESTROY, whose hook erases this entry, and
      // `o` must not be used after that.
      o.closing = 3;
      DestroyWindow(o.hwnd);
    }
  }
}

void ModalDriver::Tick()
{
  if (!running_)
    return;
  // The unsigned difference stays right when the tick count wraps to zero.
  if (!late_ && GetTickCount() - start_ >= limit_) {
    late_ = true;
    open_.erase(std::remove_if(open_.begin(), open_.end(),
                               [](const Open &o) { return !IsWindow(o.hwnd); }),
                open_.end());
    // With all steps done and no dialog open, the limit passes without a failure.
    if (!StepsDone() || !open_.empty()) {
      std::string why = std::to_string(limit_) + " ms passed ";
      if (!StepsDone())
        why += "waiting for " + steps_[next_].what + " (step " + std::to_string(next_ + 1) +
               " of " + std::to_string(steps_.size()) + ")";
      else if (steps_.empty())
        why += "(it had no step to run)";
      else
        why += "after its last step (" + steps_.back().what + ")";
      why += open_.empty() ? "; none of its dialogs was open" : "; closed by its handle: " + OpenList();
      Failure(why);
    }
  }
  /* a step's own modal loop (a box it opened) ticks too: the steps wait, the closing not */
  if (!late_ && !busy_ && !StepsDone()) {
    busy_ = true;
    bool done = steps_[next_].act();
    busy_ = false;
    if (done)
      next_++;
    // Returns before Closing, so dialogs still open are left to the call that owns them.
    if (done && finishWithSteps && StepsDone()) {
      Stop();
      return;
    }
  }
  Closing();
}

LRESULT CALLBACK ModalDriver::Hook(int code, WPARAM wParam, LPARAM lParam)
{
  const CWPRETSTRUCT *m = (const CWPRETSTRUCT *)lParam;
  if (code == HC_ACTION && (m->message == WM_INITDIALOG || m->message == WM_NCDESTROY)) {
    HWND w = m->hwnd;
    // Child dialogs, such as the pages of a property sheet, are not recorded. The hook runs after
    // the window procedure, so a caption set in WM_INITDIALOG is already there.
    bool opens = m->message == WM_INITDIALOG && !(GetWindowLongA(w, GWL_STYLE) & WS_CHILD);
    EnterCriticalSection(Lock());
    // Copied under the lock and used outside it, as onOpen may start or stop a driver and change
    // the list.
    std::vector<ModalDriver *> mine;
    for (ModalDriver *d : Running())
      if (d->thread_ == GetCurrentThreadId())
        mine.push_back(d);
    LeaveCriticalSection(Lock());
    /* every driver of the thread has a hook of its own: each dialog is taken once */
    for (ModalDriver *d : mine) {
      auto at = std::find_if(d->open_.begin(), d->open_.end(),
                             [w](const Open &o) { return o.hwnd == w; });
      if (!opens) {
        if (at != d->open_.end())
          d->open_.erase(at);
        continue;
      }
      if (at != d->open_.end())
        continue;
      d->open_.push_back(Open{w, 0});
      d->opened_.push_back(Caption(w));
      if (d->late_)
        d->Failure("dialog \"" + Caption(w) + "\" opened after its limit; closed by its handle");
      else if (d->onOpen)
        d->onOpen(w);
    }
  }
  return CallNextHookEx(NULL, code, wParam, lParam);
}

void CALLBACK ModalDriver::Timer(HWND, UINT, UINT_PTR id, DWORD)
{
  ModalDriver *found = NULL;
  EnterCriticalSection(Lock());
  // The timer has no window to carry a pointer, so the driver is found by timer id and thread.
  // Tick runs after the lock is released, since a step may run a modal loop for long.
  for (ModalDriver *d : Running())
    if (d->timer_ == id && d->thread_ == GetCurrentThreadId())
      found = d;
  LeaveCriticalSection(Lock());
  if (found)
    found->Tick();
}

}  // namespace qvt
