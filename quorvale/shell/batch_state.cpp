/*
 * Keeps the batch run flags and a session number, which moves on whenever a host batch starts and
 * wraps to 0 after 65535.
 */
#include "batch.h"

static int s_running;
static int s_hostBatch;
static WORD s_session;

int BAT_IsRunning(void) { return s_running; }
int BAT_IsHostBatch(void) { return s_hostBatch; }
WORD BAT_GetSession(void) { return s_session; }

void BAT_SetHostBatch(int flag)
{
  if (flag)
    s_session++;
  s_running = flag;
  s_hostBatch = flag;
}

void BAT_SetRunning(int flag)
{
  s_running = flag;
  s_hostBatch = 0;
}

void BAT_SetSession(WORD session) { s_session = session; }
