/* The batch run state: whether the program's own batch run or a batch declared by the host is
   under way, the host's batch session, and the user's wish to cancel the run. One record for
   the whole program; the shell changes it, codecs and engines read it. */
#ifndef BATCHRUN_H
#define BATCHRUN_H
#include <windows.h>

int  BAT_IsRunning(void);
int  BAT_IsHostBatch(void);
/* The host declares a batch (a new session) or ends it */
void BAT_SetHostBatch(int flag);
WORD BAT_GetSession(void);
/* The program's own run sets and clears the running flag (and clears the host flag). */
void BAT_SetRunning(int flag);
/* The Batch dialog sets the session number from the stored value and moves it on for a run */
void BAT_SetSession(WORD session);

/* The answer Yes to "Cancel Batch?": set by a message box or a reader's question, read and
   cleared by the run between files */
int  MSG_GetBatchCancel(void);
void MSG_SetBatchCancel(int flag);
void MSG_ClearBatchCancel(void);

#endif
