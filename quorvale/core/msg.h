/* The program's message reporter: every failure, warning and question the program shows goes
   through here, by string id of the program's own table, and on through the library's
   replaceable error method. */
#ifndef MSG_H
#define MSG_H
#include <windows.h>
#include "batchrun.h"

#define MSG_KIND_APP     1
#define MSG_KIND_ERROR   2
#define MSG_KIND_WARNING 3

#define IDS_WARNING           19715
#define IDS_CANCEL_BATCH      21252
#define IDS_KEPT_AS_IT_WAS    8256    /* a failed save left the file it would have replaced */

/* While a save would replace `file` (one with contents), every error box adds that the file
   is kept as it was (the note kept whole, the report's own text cut first): every writer
   replaces a file only with a whole new one, so a failed save leaves it untouched. NULL, or a
   file that is not there, ends it. */
void MSG_NoteReplacing(const char *file);

void MSG_Report(int kind, WORD id, ...);
void MSG_ReportText(int kind, const char *text);
int  MSG_Query(int kind, WORD id, ...);

/* The few boxes the program shows directly with the system message box go through this
   replaceable function, so tests never block. */
typedef int (WINAPI *MSGBOXPROC)(HWND, LPCSTR, LPCSTR, UINT);
int  MSG_DirectBox(HWND owner, LPCSTR text, LPCSTR caption, UINT style);
void MSG_SetDirectBox(MSGBOXPROC proc);

/* What the user has been told or asked so far: a count that every box of this reporter moves
   on, so that a step that fails with the count unchanged is known to have said nothing.
   Boxes and dialogs shown elsewhere are noted with MSG_NoteTold; MSG_ErrorBox is the error
   method that the program gives the library, so that the library's own messages count. */
unsigned MSG_ToldCount(void);
void MSG_NoteTold(void);
int WINAPI MSG_ErrorBox(HWND owner, LPCSTR text, LPCSTR caption, UINT style);

#endif
