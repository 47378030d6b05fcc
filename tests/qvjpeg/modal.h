/* Driving modal windows from a test, on the shared modal driver: its thread timer runs the
   steps in order while the modal loop runs (each step is retried on the next tick until it
   returns true); at its limit it fails and closes the dialogs still open by their handles, so
   a test cannot hang. */
#ifndef QVJT_MODAL_H
#define QVJT_MODAL_H
#include <windows.h>
#include <functional>
#include <string>
#include <vector>

namespace qvjt {

typedef std::function<bool()> Step;

/* Runs `modal` with the steps; *done tells whether every step ran. */
INT_PTR RunModal(const std::function<INT_PTR()> &modal, const std::vector<Step> &steps,
                 bool *done);
/* The visible top-level window of this thread with that caption, or NULL */
HWND FindCaption(const char *caption);
/* Text of a child control */
std::string ItemText(HWND dialog, int id);
/* Clicks a button: posted, takes effect before the next step */
void Click(HWND dialog, int id);
/* Sets a control's text and tells the parent (posted) that the focus left it */
void TypeAndLeave(HWND dialog, int id, const char *text);
/* A step that waits for the message box of that caption, keeps its text and answers OK */
Step AnswerBox(const char *caption, std::string *text);
/* The titles of a property sheet's tabs, in order */
std::vector<std::string> SheetTabs(HWND sheet);
/* Turns the sheet to the page whose tab reads `title` (posted); a failure of the test when
   the sheet has no such page */
void SelectSheetPage(HWND sheet, const char *title);

}  // namespace qvjt

#endif
