/* Batch conversion: the naming, depth and stop rules of a run, free of windows. */
#include <stdlib.h>
#include <string.h>
#include "batch.h"
#include "files.h"

int BAT_OutputName(const char *input, const char *ext, char *out, size_t size)
{
  if (!input || !ext || !out || size == 0)
    return 0;
  size_t n = strlen(input);
  const char *dot = strchr(input, '.');
  if (!dot) {
    /* a name without a dot keeps its own name */
    if (n + 1 > size)
      return 0;
    memcpy(out, input, n + 1);
    return 1;
  }
  size_t stem = (size_t)(dot - input) + 1;
  size_t e = strlen(ext);
  if (stem + e + 1 > size)
    return 0;
  memcpy(out, input, stem);
  for (size_t i = 0; i < e; i++) {
    char c = ext[i];
    out[stem + i] = (c >= 'a' && c <= 'z') ? (char)(c - 'a' + 'A') : c;
  }
  out[stem + e] = 0;
  return 1;
}

int BAT_OutputPath(const char *dir, const char *name, char *out, size_t size)
{
  /* the same bounded join as Save As: refused, never cut */
  return FIL_JoinPath(out, size, dir, name);
}

int BAT_OtherDirSpelling(const char *dir, char *out, size_t size)
{
  if (!dir || !out || size == 0)
    return 0;
  size_t d = strlen(dir);
  if (d == 0)
    return 0;
  if (dir[d - 1] == '\\') {
    if (d == 1)
      return 0;
    if (d > size)
      return 0;
    memcpy(out, dir, d - 1);
    out[d - 1] = 0;
    return 1;
  }
  if (d + 2 > size)
    return 0;
  memcpy(out, dir, d);
  out[d] = '\\';
  out[d + 1] = 0;
  return 1;
}

int BAT_DepthSlots(const BYTE caps[6], int slots[6])
{
  int count = 0;
  for (int s = 5; s >= 0; s--)
    if (caps[s])
      slots[count++] = s;
  return count;
}

int BAT_PickDepth(const int *slots, int count, int wanted)
{
  if (count <= 0)
    return -1;
  for (int i = 0; i < count; i++)
    if (slots[i] == wanted)
      return i;
  return 0;
}

void BAT_PlanCut(int depth, int slot, int flatCut, int dither, FIL_CONVERSION *plan)
{
  memset(plan, 0, sizeof(*plan));
  int target = FIL_DepthBitsOfSlot(slot);
  if (target == 0 || target == depth)
    return;
  if (target > depth) {
    plan->cut = FIL_CUT_INCREASE;
    plan->arg = target;
  } else if (!flatCut && (target == 4 || target == 8)) {
    plan->cut = dither ? FIL_CUT_OPTIMIZEDDITHER : FIL_CUT_OPTIMIZED;
    plan->arg = 1 << target;
  } else {
    plan->cut = dither ? FIL_CUT_FLATDITHER : FIL_CUT_FLAT;
    plan->arg = target;
  }
}

int BAT_IsStopKey(UINT msg, WPARAM wParam)
{
  return (msg == WM_KEYDOWN || msg == WM_KEYUP || msg == WM_CHAR) && wParam == VK_ESCAPE;
}

int BAT_JobPaths(const char *dir, const char *input, const char *output, BAT_JOBPATHS *paths)
{
  memset(paths, 0, sizeof(*paths));
  if (!BAT_OutputPath(dir, output, paths->outPath, MAX_PATH))
    return BAT_JOB_TOOLONG;
  DWORD a = GetFullPathNameA(input, MAX_PATH, paths->inFull, NULL);
  DWORD b = GetFullPathNameA(paths->outPath, MAX_PATH, paths->outFull, NULL);
  if (a == 0 || a >= MAX_PATH || b == 0 || b >= MAX_PATH) {
    paths->inFull[0] = paths->outFull[0] = 0;
    return BAT_JOB_TOOLONG;
  }
  return lstrcmpiA(paths->inFull, paths->outFull) == 0 ? BAT_JOB_INPLACE : BAT_JOB_GO;
}

/* One name of the run and where its number goes */
struct RUNFILE {
  const char *name;
  int *no;
};

static int CompareRunFiles(const void *a, const void *b)
{
  return lstrcmpiA(((const RUNFILE *)a)->name, ((const RUNFILE *)b)->name);
}

int BAT_NumberRunFiles(BAT_JOBPATHS *jobs, int count)
{
  /* a comparison of names follows the locale and costs far more than one of numbers: the
     names are sorted once, and equal neighbours share a number */
  RUNFILE *files = (RUNFILE *)malloc((count > 0 ? (size_t)count : 1) * 2 * sizeof(RUNFILE));
  if (!files)
    return 0;
  int n = 0;
  for (int i = 0; i < count; i++) {
    jobs[i].inNo = jobs[i].outNo = 0;
    if (jobs[i].inFull[0])
      files[n++] = RUNFILE{jobs[i].inFull, &jobs[i].inNo};
    if (jobs[i].outFull[0])
      files[n++] = RUNFILE{jobs[i].outFull, &jobs[i].outNo};
  }
  qsort(files, (size_t)n, sizeof(RUNFILE), CompareRunFiles);
  int number = 0;
  for (int i = 0; i < n; i++) {
    if (i == 0 || CompareRunFiles(&files[i - 1], &files[i]) != 0)
      number++;
    *files[i].no = number;
  }
  free(files);
  return 1;
}

int BAT_CheckAgainstRun(const BAT_JOBPATHS *jobs, int count, int index)
{
  const BAT_JOBPATHS *job = &jobs[index];
  if (!job->outFull[0])
    return BAT_JOB_TOOLONG;
  for (int j = 0; j < count; j++) {
    if (j == index)
      continue;
    /* a source is never written over, read yet or not; nor an output the run has made */
    if (job->outNo == jobs[j].inNo || (j < index && jobs[j].opened && job->outNo == jobs[j].outNo))
      return BAT_JOB_TAKEN;
  }
  return job->outNo == job->inNo ? BAT_JOB_INPLACE : BAT_JOB_GO;
}
