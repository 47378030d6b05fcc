/* The second start's handoff: a program started while a copy runs writes its file's path
   into the named block "CoreMemObject" and sends QVM_OpenFile to the running frame, which
   opens the file. Both sides of it are here, and the block's layout is defined only here.

   Several starts at once (a file manager's Enter on many chosen files) are kept apart by the
   named mutex QV_HANDOFF_LOCK: a start holds it while it decides whether it is the first copy
   (and a first copy until its frame can be found), a second start from writing the block until
   its send has come back. The running copy takes the path out of the block (leaving the path
   empty) before anything that can run messages, and lets the sender go at once; a sender whose
   send did not come back in time takes its path back, so that a late answer opens nothing. */
#ifndef HANDOFF_H
#define HANDOFF_H

/* The block: 1,024 bytes; the sender's pointer to the path at 0x08 (pointer-wide, recomputed
   by the receiver), the type id at 0x34 (-1 = by extension) and the path text at 0x38 are the
   same on every target. */
#define QV_HANDOFF_NAME        "CoreMemObject"
#define QV_HANDOFF_SIZE        0x400
#define QV_HANDOFF_PTR         0x08
#define QV_HANDOFF_TYPEID      0x34
#define QV_HANDOFF_PATH        0x38

/* The mutex of the starts, how long a start waits for it, and how long a second start waits
   for the running copy to take its file (the running copy takes it when it next looks at its
   messages: one that has not done so by then is taken for hung) */
#define QV_HANDOFF_LOCK        "QuorValeStartLock"
#define QV_HANDOFF_WAIT        60000
#define QV_HANDOFF_SEND        15000

/* What a handoff came to: the file handed over (or the user told why not), or the running copy
   found gone (its frame destroyed): this start is to be the first copy after all */
#define MAI_HANDOFF_DONE       0
#define MAI_HANDOFF_NO_COPY    1

#ifndef RC_INVOKED
#include <windows.h>
#include <stddef.h>
#include "qvhost.h"

/* The mutex of the starts, owned: FALSE when it was not had within QV_HANDOFF_WAIT (a start
   holding it does not let go). *lock is NULL when there is no mutex to be had at all (the
   start goes on unguarded, as before there was one); give it back with MAI_UnlockHandoff. */
BOOL MAI_LockHandoff(HANDLE *lock);
void MAI_UnlockHandoff(HANDLE lock);
/* The sender: hands the file of the command line (not changed) to the running copy `running`,
   under the mutex of the starts, which the caller does not hold; MAI_HANDOFF_... */
int  MAI_HandOver(HWND running, LPCSTR cmdLine);
/* Fills a block (QV_HANDOFF_SIZE bytes) with the type id and the path, cut to the room
   there is; the pointer field points at the path inside `block`. */
void MAI_WriteHandoffBlock(BYTE *block, LONG typeId, const char *path);

/* The receiver: the running copy's side, QVM_OpenFile with no block. The new window or NULL. */
HWND FIL_OpenHandoff(void);
/* Its two steps: the path taken out of the named block (1), which is left without it; and the
   file opened (the block's type stays, -1: by the name) */
int  FIL_TakeHandoff(int *typeId, char *path, size_t size);
HWND FIL_OpenHandedFile(int typeId, const char *path);
/* The same taking from a block in hand: the path (and type) read as FIL_ReadHandoffBlock reads
   them, and the path left empty unless its sender took it back meanwhile. 1 when a path was
   taken; 0 when there was none, it does not fit, or its sender had taken it back. */
int  FIL_TakeHandoffBlock(BYTE *block, int *typeId, char *path, size_t size);
/* The type id and the path (copied into `path`, `size` bytes, at most MAX_PATH) of a block;
   0 when the path is empty or does not fit. Any process may have written the block. */
int  FIL_ReadHandoffBlock(const BYTE *block, int *typeId, char *path, size_t size);

#endif /* RC_INVOKED */
#endif
