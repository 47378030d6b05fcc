/* Message reporter: caption and style by kind, batch-aware errors, capture released while a
   box is up. */
#include "qvglobals.h"
#include "msg.h"
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#define MSG_STYLE_REPORT 0x1030   /* system-modal, exclamation, OK */
#define MSG_STYLE_QUERY  0x1024   /* system-modal, question, Yes/No */

/* a report's text: a message with a path in it, the note and the batch question all fit */
#define MSG_TEXT_SIZE 1024

static MSGBOXPROC s_directBox = MessageBoxA;
static unsigned s_told;
static char s_note[MAX_PATH + 128];

void MSG_NoteReplacing(const char *file)
{
  s_note[0] = 0;
  WIN32_FILE_ATTRIBUTE_DATA old;
  char text[128];
  if (file && GetFileAttributesExA(file, GetFileExInfoStandard, &old) &&
      !(old.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && (old.nFileSizeLow || old.nFileSizeHigh) &&
      LoadStringA(hInst, IDS_KEPT_AS_IT_WAS, text, sizeof(text)) > 0)
    snprintf(s_note, sizeof(s_note), text, file);
}

unsigned MSG_ToldCount(void) { return s_told; }
void MSG_NoteTold(void) { s_told++; }

int WINAPI MSG_ErrorBox(HWND owner, LPCSTR text, LPCSTR caption, UINT style)
{
  s_told++;
  return MessageBoxA(owner, text, caption, style);
}

int MSG_DirectBox(HWND owner, LPCSTR text, LPCSTR caption, UINT style)
{
  s_told++;
  return s_directBox(owner, text, caption, style);
}

void MSG_SetDirectBox(MSGBOXPROC proc) { s_directBox = proc ? proc : MessageBoxA; }

static void LoadText(WORD id, char *buf, int size)
{
  if (LoadStringA(hInst, id, buf, size) <= 0)
    buf[0] = 0;
}

/* Formats string `id` with the arguments into text; false when the string is missing. */
static bool FormatById(char *text, size_t size, WORD id, va_list ap)
{
  char fmt[256];
  if (LoadStringA(hInst, id, fmt, sizeof(fmt)) <= 0)
    return false;
  vsnprintf(text, size, fmt, ap);
  return true;
}

/* The owner of a box: the frame while the program's own batch runs, so that no command of the
   frame (a second Batch) reaches the program while a question of the run is up; otherwise
   none. */
static HWND BoxOwner(void)
{
  return BAT_IsRunning() && !BAT_IsHostBatch() ? hwndFrame : NULL;
}

/* Shows the report box for `kind`; the text buffer is the reporter's own. */
static void ShowReport(int kind, const char *text)
{
  s_told++;
  HWND owner = BoxOwner();
  char buf[MSG_TEXT_SIZE];
  char caption[256];
  switch (kind) {
  case MSG_KIND_APP:
    ZRK_ERR_Error(owner, text, QV_PRODUCT_NAME, MSG_STYLE_REPORT);
    break;
  case MSG_KIND_ERROR: {
    /* what is added to the text is kept whole and a long text is cut instead: the note of a
       failed save on the file it leaves as it was, and the batch question during the
       program's own batch */
    bool ask = BAT_IsRunning() && !BAT_IsHostBatch();
    char question[256] = "";
    if (ask)
      LoadText(IDS_CANCEL_BATCH, question, sizeof(question));
    char tail[sizeof(s_note) + sizeof(question) + 2];
    snprintf(tail, sizeof(tail), "%s%s%s", s_note[0] ? "\n" : "", s_note, question);
    int room = (int)sizeof(buf) - 1 - (int)strlen(tail);
    snprintf(buf, sizeof(buf), "%.*s%s", room > 0 ? room : 0, text, tail);
    if (!ask)
      ZRK_ERR_Error(owner, buf, NULL, MSG_STYLE_REPORT);
    else if (ZRK_ERR_Error(owner, buf, NULL, MSG_STYLE_QUERY) == IDYES)
      MSG_SetBatchCancel(1);
    break;
  }
  case MSG_KIND_WARNING:
    LoadText(IDS_WARNING, caption, sizeof(caption));
    ZRK_ERR_Error(owner, text, caption, MSG_STYLE_REPORT);
    break;
  default:
    break;
  }
}

void MSG_Report(int kind, WORD id, ...)
{
  HWND cap = GetCapture();
  if (cap)
    ReleaseCapture();
  char text[MSG_TEXT_SIZE];
  va_list ap;
  va_start(ap, id);
  if (!FormatById(text, sizeof(text), id, ap))
    snprintf(text, sizeof(text), "Internal error (id = %d)", (int)id);
  va_end(ap);
  ShowReport(kind, text);
  if (cap)
    SetCapture(cap);
}

void MSG_ReportText(int kind, const char *text)
{
  HWND cap = GetCapture();
  if (cap)
    ReleaseCapture();
  char own[MSG_TEXT_SIZE];
  lstrcpynA(own, text ? text : "", sizeof(own));
  ShowReport(kind, own);
  if (cap)
    SetCapture(cap);
}

int MSG_Query(int kind, WORD id, ...)
{
  HWND cap = GetCapture();
  if (cap)
    ReleaseCapture();
  char text[MSG_TEXT_SIZE];
  va_list ap;
  va_start(ap, id);
  if (!FormatById(text, sizeof(text), id, ap))
    snprintf(text, sizeof(text), "Internal query error (id = %d)", (int)id);
  va_end(ap);
  char caption[256];
  const char *cp = NULL;
  if (kind == MSG_KIND_APP) {
    cp = QV_PRODUCT_NAME;
  } else if (kind == MSG_KIND_WARNING) {
    LoadText(IDS_WARNING, caption, sizeof(caption));
    cp = caption;
  }
  s_told++;
  int answer = ZRK_ERR_Error(BoxOwner(), text, cp, MSG_STYLE_QUERY);
  if (cap)
    SetCapture(cap);
  return answer;
}
