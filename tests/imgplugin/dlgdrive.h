/* Modal dialogs answered in code: while a DialogDriver lives, every dialog that this thread
   opens is handed to its `on` as soon as the dialog's WM_INITDIALOG has run, with the
   template id the plug-in's dialogs keep in their user data. Message boxes are recorded and
   answered with OK. The driver works the dialog with the helpers below and ends it; a dialog
   it leaves open is cancelled as soon as its loop runs (and counted), so no test waits for a
   click. */
#ifndef IMGP_DLGDRIVE_H
#define IMGP_DLGDRIVE_H

#include <windows.h>
#include <functional>
#include <string>
#include <vector>

namespace imgp {

class DialogDriver {
public:
  DialogDriver();
  ~DialogDriver();
  std::function<void(HWND dialog, int templateId)> on;
  std::vector<int> opened;            /* template ids in the order they opened */
  std::vector<std::string> boxes;     /* texts of the message boxes */
  std::vector<std::string> boxCaptions;
  int leftOpen = 0;                   /* dialogs the driver did not end */
  DialogDriver(const DialogDriver &) = delete;
  DialogDriver &operator=(const DialogDriver &) = delete;
private:
  HHOOK hook_;
  DialogDriver *prev_;
  static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam);
  static void CALLBACK CancelLeftOpen(HWND w, UINT, UINT_PTR id, DWORD);
  static DialogDriver *current_;
};

void SetText(HWND dialog, int id, const std::string &text);
std::string Text(HWND dialog, int id);
/* A button pressed: its BN_CLICKED, handled before this returns */
void Click(HWND dialog, int id);
/* A list's entry chosen, as the user chooses it (CBN_SELCHANGE / LBN_SELCHANGE) */
void ChooseCombo(HWND dialog, int id, int entry);
void ChooseList(HWND dialog, int id, int entry);
bool Checked(HWND dialog, int id);
/* Shows the dialog and paints it, for tests that read its pixels */
void ShowNow(HWND dialog);

}  // namespace imgp
#endif
