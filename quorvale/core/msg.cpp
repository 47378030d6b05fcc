/* Message reporter: caption and style by kind, batch-aware errors, capture released while a
   box is up. */
#include "qvglobals.h"
#include "msg.h"
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#define MSG_STYLE_REPORT 0x1030   /* system-modal, exclamation, OK */
#define MSG_STYLE_QUERY  0x1024   /* system-modal, question, Yes/No */

static MSGBOXPROC s_directBox = MessageBoxA;
static unsigned s_told;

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

/* Formats string `id` with the arguments into text[256]; false when the string is missing. */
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

/* Shows the report box for `kind`; the text buffer is the reporter's own (256 bytes). */
static void ShowReport(int kind, const char *text)
{
  s_told++;
  HWND owner = BoxOwner();
  char buf[256];
  char caption[256];
  switch (kind) {
  case MSG_KIND_APP:
    ZRK_ERR_Error(owner, text, QV_PRODUCT_NAME, MSG_STYLE_REPORT);
    break;
  case MSG_KIND_ERROR:
    if (BAT_IsRunning() && !BAT_IsHostBatch()) {
      /* append the batch question; a long text is cut so that the question always fits */
      char question[256];
      LoadText(IDS_CANCEL_BATCH, question, sizeof(question));
      int room = (int)sizeof(buf) - 1 - (int)strlen(question);
      snprintf(buf, sizeof(buf), "%.*s%s", room > 0 ? room : 0, text, question);
      if (ZRK_ERR_Error(owner, buf, NULL, MSG_STYLE_QUERY) == IDYES)
        MSG_SetBatchCancel(1);
    } else {
      ZRK_ERR_Error(owner, text, NULL, MSG_STYLE_REPORT);
    }
    break;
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
  char text[256];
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
  char own[256];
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
  char text[256];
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
