/* Batch conversion: File > Batch... converts the chosen files of one input type into another
   type and depth in an output directory. The run state itself is in batchrun.h. */
#ifndef BATCH_H
#define BATCH_H

/* Resources */
#define IDD_BAT_PROGRESS     300
#define IDD_BAT_DIALOG       301
#define IDB_BAT_SELECTED     600
#define IDB_BAT_UNSELECTED   601
#define IDC_BAT_NAME         258
#define IDC_BAT_PROGRESSTEXT 257
#define IDC_BAT_DIRTEXT      269
#define IDC_BAT_OUTLABEL     270
#define IDC_BAT_INTYPE       294
#define IDC_BAT_OUTTYPE      295
#define IDC_BAT_DEPTH        296
#define IDC_BAT_DIRS         298
#define IDC_BAT_FILES        299
#define IDC_BAT_FLATCUT      309
#define IDC_BAT_OPTCUT       310
#define IDC_BAT_DITHER       311
#define IDC_BAT_COLOR        313
#define IDC_BAT_GRAY         314
#define IDC_BAT_COMPRESS     315
#define IDC_BAT_START        320
#define IDC_BAT_CANCEL       321
#define IDC_BAT_TOGGLE       329
#define IDC_BAT_OUTDIR       347
#define IDC_BAT_THUMBS       1018
#define IDC_BAT_THUMBSET     4121

#define IDS_BAT_NOMEMORY     8221
#define IDS_BAT_BADDIR       21253
#define IDS_BAT_CAPTION      16640
#define IDS_BAT_DEPTH_MONO   16645   /* 16645..16650: slots 0..5 */
#define IDS_BAT_COMPLETE     16651
#define IDS_BAT_ABORTED      16652
#define IDS_BAT_NOFILES      16653
#define IDS_BAT_INDIR        16654
#define IDS_BAT_TAKEN        16655   /* an output that another job reads or wrote */
#define IDS_BAT_NOREPLACE    16656   /* a source that its converted form could not replace */

#ifndef RC_INVOKED
#include <windows.h>
#include <stddef.h>
#include "files.h"
#include "batchrun.h"

/* File > Batch...: the dialog and, when it ends with Batch!, the run */
void BAT_BatchCommand(HWND frame);
INT_PTR CALLBACK BAT_BatchDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK BAT_ProgressDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK BAT_ListSubclassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

/* Test seam: called with the Batch dialog once it is set up; the function answers by sending
   the dialog its commands and must end it (Batch! 320 or Cancel 321). NULL: the user answers. */
typedef void (*BATDIALOGSEAM)(HWND dialog);
void BAT_SetDialogSeam(BATDIALOGSEAM seam);
/* Test seam: the pause after a file that does not open, in milliseconds (2000 unless a test
   sets another); gives back the pause it replaces */
DWORD BAT_SetFailurePause(DWORD ms);

/* ---- pure cores ---- */

/* The output name of an input name: the output type's extension (upper case) written after
   the first '.'; a name without a dot is kept. 0 when the result does not fit `size`. */
int  BAT_OutputName(const char *input, const char *ext, char *out, size_t size);
/* The output path: directory + name, with a backslash between unless the directory ends with
   one. 0 when the result does not fit `size` (the run then refuses the file). */
int  BAT_OutputPath(const char *dir, const char *name, char *out, size_t size);
/* The other spelling of a directory to test: without its trailing backslash, or with one
   appended. 0 when there is none (empty, a lone backslash, no room). */
int  BAT_OtherDirSpelling(const char *dir, char *out, size_t size);
/* The depth list: the slots 5 down to 0 whose save capabilities are non-zero; the count */
int  BAT_DepthSlots(const BYTE caps[6], int slots[6]);
/* Index in the depth list to show first: `wanted` when offered, else 0; -1 for an empty list */
int  BAT_PickDepth(const int *slots, int count, int wanted);
/* The depth change of one file, after the grey step: `depth` is the image's depth then,
   `slot` the depth slot chosen (0-5). The cut is a FIL_CUT_* with its argument. */
void BAT_PlanCut(int depth, int slot, int flatCut, int dither, FIL_CONVERSION *plan);
/* 1 when the keyboard message stops a run (Escape down, up or typed) */
int  BAT_IsStopKey(UINT msg, WPARAM wParam);
/* What the run does with one job before it opens the input: write the output, refuse a path
   that does not fit, rewrite the job's own source through a work file, or skip an output that
   is another job's source or an earlier job's output */
enum { BAT_JOB_GO, BAT_JOB_TOOLONG, BAT_JOB_INPLACE, BAT_JOB_TAKEN };
/* A file as the system knows it, whatever spelling names it (a short alias, another case, a
   drive mapped onto its folder): its volume's serial number and its index on that volume */
struct BAT_FILEID {
  DWORD volume, indexHigh, indexLow;
  int known;      /* 0: no such file (or it could not be asked) */
};
/* The identity of the file that `path` names; 0 (and `id` unknown) when there is none */
int  BAT_FileIdOf(const char *path, BAT_FILEID *id);
/* One job's files: the output path as the run writes it (directory + name), both files as the
   system resolves their names, and the identities of those that exist */
struct BAT_JOBPATHS {
  char outPath[MAX_PATH];
  char inFull[MAX_PATH];
  char outFull[MAX_PATH];
  BAT_FILEID inId, outId;
  int  inNo, outNo;   /* the files' numbers in the run (BAT_NumberRunFiles); 0 for none */
  int  opened;    /* the job went ahead: its output belongs to the run */
};
/* Fills `paths` for one job: BAT_JOB_TOOLONG when a path does not fit MAX_PATH, BAT_JOB_INPLACE
   when the output is the input itself (one file, however each is spelt), else BAT_JOB_GO. The
   source's identity is asked only when the output exists. */
int  BAT_JobPaths(const char *dir, const char *input, const char *output, BAT_JOBPATHS *paths);
/* Asks every source of the run (`count` jobs, each filled by BAT_JobPaths) for its identity,
   when any output of the run exists already: such an output may be another job's source */
void BAT_KnowRunSources(BAT_JOBPATHS *jobs, int count);
/* Numbers every file of the run's `count` jobs (each filled by BAT_JobPaths) once: two files
   get the same number when they are one file - by identity where both exist, else by name
   (equal without regard to case) - and a path that did not fit gets 0. 0 when there is no
   memory for the sort. */
int  BAT_NumberRunFiles(BAT_JOBPATHS *jobs, int count);
/* Job `index` of the run's `count` jobs (numbered by BAT_NumberRunFiles): BAT_JOB_TAKEN when
   its output is the source of any other job or the output of an earlier job that went ahead;
   otherwise BAT_JOB_INPLACE when the output is its own source, BAT_JOB_GO when not */
int  BAT_CheckAgainstRun(const BAT_JOBPATHS *jobs, int count, int index);

#endif /* RC_INVOKED */
#endif
