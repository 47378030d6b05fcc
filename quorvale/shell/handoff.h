/* The second start's handoff: a program started while a copy runs writes its file's path
   into the named block "CoreMemObject" and sends QVM_OpenFile to the running frame, which
   opens the file. Both sides of it are here, and the block's layout is defined only here. */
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

#ifndef RC_INVOKED
#include <windows.h>
#include <stddef.h>
#include "qvhost.h"

/* The sender: hands the file of the command line to the running copy `running` */
void MAI_HandOver(HWND running, LPSTR cmdLine);
/* Fills a block (QV_HANDOFF_SIZE bytes) with the type id and the path, cut to the room
   there is; the pointer field points at the path inside `block`. */
void MAI_WriteHandoffBlock(BYTE *block, LONG typeId, const char *path);

/* The receiver: the running copy's side, QVM_OpenFile with no block. The new window or NULL. */
HWND FIL_OpenHandoff(void);
/* The type id and the path (copied into `path`, `size` bytes, at most MAX_PATH) of a block;
   0 when the path is empty or does not fit. Any process may have written the block. */
int  FIL_ReadHandoffBlock(const BYTE *block, int *typeId, char *path, size_t size);

#endif /* RC_INVOKED */
#endif
