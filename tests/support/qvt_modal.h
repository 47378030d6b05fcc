/* Driving the dialogs that a call opens on the test's own thread, as a user would answer them,
   so that no dialog outlives the driver's limit.

   While a driver runs, it keeps the handle of every dialog that opens on its thread (dialog
   boxes, message boxes, common dialogs, property sheets: every top-level window that gets
   WM_INITDIALOG). Its steps run in order on a thread timer, which the dialogs' own message
   loops dispatch: each step is tried again on every tick (about 10 ms) until it returns true,
   and one step runs per tick, so what a step posts is handled before the next one.

   At its limit (10 s unless told, never more than 30 s) a driver whose steps are not all done,
   or whose dialogs are not all closed, adds a test failure that names the driver, the step it
   waited on and every dialog still open, and closes those dialogs by their handles (whatever
   window is active). A dialog that opens after the limit is closed as soon as it opens. */
#ifndef QVT_MODAL_H
#define QVT_MODAL_H

#include <windows.h>
#include <functional>
#include <string>
#include <vector>

namespace qvt {

class ModalDriver {
public:
  typedef std::function<bool()> Action;
  static constexpr DWORD kDefaultLimit = 10000;

  /* `name` says whose driver it is in its failures ("the Print dialog's driver") */
  explicit ModalDriver(const std::string &name, DWORD limit = kDefaultLimit);
  ~ModalDriver();
  ModalDriver(const ModalDriver &) = delete;
  ModalDriver &operator=(const ModalDriver &) = delete;

  /* A step; `what` names what it waits for ("the Print dialog") */
  ModalDriver &Step(const std::string &what, const Action &act);
  /* A step that waits for a visible dialog of this driver with the caption ("": any) and
     then answers it once */
  ModalDriver &Answer(const std::string &caption, const std::function<void(HWND dialog)> &act);
  /* Called with each dialog as it opens (its WM_INITDIALOG handled), before any step runs */
  std::function<void(HWND dialog)> onOpen;
  /* The driver's work ends with its last step: from then on it neither fails nor closes
     anything (for a call that goes on with work of its own after its dialog) */
  bool finishWithSteps = false;

  /* Runs `modal` (a call that shows dialogs and returns when they are done) while the driver
     runs; its result */
  INT_PTR Run(const std::function<INT_PTR()> &modal);
  /* The same for a driver whose dialogs open while the test runs messages itself */
  void Start();
  void Stop();

  /* The newest visible dialog of the driver that is still open, with the caption ("": any),
     or NULL */
  HWND Find(const std::string &caption) const;
  /* Closes one of its dialogs by its handle on the next tick (no failure) */
  void Close(HWND dialog);

  bool StepsDone() const { return next_ == steps_.size(); }
  size_t StepsRun() const { return next_; }
  /* The limit passed with work left: the driver failed and closed what was open */
  bool TimedOut() const { return failed_; }
  /* The captions of the dialogs that opened, in order */
  const std::vector<std::string> &Opened() const { return opened_; }
  DWORD limit() const { return limit_; }

private:
  struct Named {
    std::string what;
    Action act;
  };
  struct Open {
    HWND hwnd;
    int closing;  /* 0: not asked; 1: EndDialog sent; 2: destroyed */
  };
  void Tick();
  void Closing();
  std::string OpenList() const;
  void Failure(const std::string &why);
  static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam);
  static void CALLBACK Timer(HWND, UINT, UINT_PTR id, DWORD);

  std::string name_;
  DWORD limit_;
  std::vector<Named> steps_;
  size_t next_ = 0;
  std::vector<Open> open_;
  std::vector<std::string> opened_;
  DWORD thread_ = 0, start_ = 0;
  HHOOK hook_ = NULL;
  UINT_PTR timer_ = 0;
  bool running_ = false, late_ = false, failed_ = false, busy_ = false;
};

}  // namespace qvt

#endif
