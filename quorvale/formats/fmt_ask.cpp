/* The readers' question whether to go on loading a damaged file. */
#include "fmt.h"
#include "msg.h"
#include "batchrun.h"

BOOL FMT_AskContinue(WORD questionId)
{
  if (MSG_Query(MSG_KIND_WARNING, questionId) == IDYES)
    return TRUE;
  if (BAT_IsRunning() && MSG_Query(MSG_KIND_APP, IDS_CANCEL_BATCH) == IDYES)
    MSG_SetBatchCancel(1);
  return FALSE;
}
