/* The batch run state, one record for the program. */
#include "batchrun.h"

static struct {
  int running;      /* the program's run or a host batch is under way */
  int hostBatch;    /* the batch was declared by the host */
  WORD session;     /* the host's batch session */
  int cancel;       /* the user asked to cancel the run */
} s_batch;

int BAT_IsRunning(void) { return s_batch.running; }
int BAT_IsHostBatch(void) { return s_batch.hostBatch; }
WORD BAT_GetSession(void) { return s_batch.session; }

void BAT_SetHostBatch(int flag)
{
  if (flag)
    s_batch.session++;
  s_batch.running = flag;
  s_batch.hostBatch = flag;
}

void BAT_SetRunning(int flag)
{
  s_batch.running = flag;
  s_batch.hostBatch = 0;
}

void BAT_SetSession(WORD session) { s_batch.session = session; }

int MSG_GetBatchCancel(void) { return s_batch.cancel; }
void MSG_SetBatchCancel(int flag) { s_batch.cancel = flag; }
void MSG_ClearBatchCancel(void) { s_batch.cancel = 0; }
