/* Batch state: while the program's own batch run or a batch declared by the host is under
   way, BAT_IsRunning is non-zero. */
#ifndef BATCH_H
#define BATCH_H
#include <windows.h>

int  BAT_IsRunning(void);
int  BAT_IsHostBatch(void);
void BAT_SetHostBatch(int flag);
WORD BAT_GetSession(void);
/* The program's own run sets and clears the running flag (and clears the host flag). */
void BAT_SetRunning(int flag);

#endif
