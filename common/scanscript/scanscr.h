/* Progressive scan scripts: a small text with one scan per line,
       components ":" Ss sep Se sep Ah sep Al ";"   "#" comment to the end of the line
   parsed into SCANREC records for the codec library. Both plug-ins link it. */
#ifndef QVJ_SCANSCR_H
#define QVJ_SCANSCR_H
#include <windows.h>
#include "kvxn13.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Resource type and ids of the built-in scripts */
#define SCR_RESOURCE_TYPE "__SCRIPT"
#define SCR_FIRST_SCRIPT  143
#define SCR_LAST_SCRIPT   148

/* The text of the module's __SCRIPT resource `id` and its size in *size; NULL and 0 when the
   module has no such resource. The text belongs to the module. */
const char *LoadScriptFromRes(HINSTANCE module, int id, int *size);

/* Parses `length` bytes of script text (a byte 26 also ends it). 1 with the records and their
   count; 0 for a syntax error or no memory, *count then unset. Either way *records receives
   the block of the records appended so far (NULL when none), which the caller frees with
   SCR_FreeRecords. */
BOOL ParseScanScript(const char *text, int length, SCANREC **records, int *count);
/* The same for a script file; a file that cannot be opened or read gives 0. */
BOOL ParseScanScriptFile(LPCSTR path, SCANREC **records, int *count);
/* Frees records of the parsers (NULL does nothing). */
void SCR_FreeRecords(SCANREC *records);

/* A lossless repack to progressive (KVXN13_OP_TO_PROGRESSIVE) that the codec refused for its
   scan records (KVXN13_ERR_BAD_SCRIPT: they cannot send every coefficient of the file; the
   built-in scripts name three components, so none sends all of a CMYK file) can run again
   from the same input with the codec's own progression, which sends everything. TRUE when the
   block holds such a refusal: its records are then dropped (none, count 0) for that second
   run. FALSE, the block untouched, for any other outcome, the own progression's too. */
BOOL SCR_OwnProgressionAfterRefusal(KVXN13_BLOCK *block);

#ifdef __cplusplus
}
#endif

#endif
