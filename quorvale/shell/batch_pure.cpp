/* Batch conversion: the naming, depth and stop rules of a run, free of windows. */
#include <stdlib.h>
#include <stdio.h>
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

int BAT_FileIdOf(const char *path, BAT_FILEID *id)
{
  memset(id, 0, sizeof(*id));
  /* a name that names nothing is told at once, without opening it */
  if (!path || !path[0] || GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES)
    return 0;
  /* no access asked: a file that another program holds open is known all the same */
  HANDLE h = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
                         OPEN_EXISTING, 0, NULL);
  if (h == INVALID_HANDLE_VALUE)
    return 0;
  BY_HANDLE_FILE_INFORMATION info;
  BOOL ok = GetFileInformationByHandle(h, &info);
  CloseHandle(h);
  if (!ok)
    return 0;
  id->volume = info.dwVolumeSerialNumber;
  id->indexHigh = info.nFileIndexHigh;
  id->indexLow = info.nFileIndexLow;
  id->known = 1;
  return 1;
}

static int SameId(const BAT_FILEID *a, const BAT_FILEID *b)
{
  return a->known && b->known && a->volume == b->volume && a->indexHigh == b->indexHigh &&
         a->indexLow == b->indexLow;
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
  /* a name says little: a folder's short alias, a drive mapped onto it or a link name another
     spelling of the same file; the file itself is asked. An output that does not exist yet is
     no source, and its source need not be asked (asking costs time in a run of thousands). */
  int same = lstrcmpiA(paths->inFull, paths->outFull) == 0;
  if (BAT_FileIdOf(paths->outFull, &paths->outId)) {
    if (same)
      paths->inId = paths->outId;
    else
      BAT_FileIdOf(paths->inFull, &paths->inId);
  }
  return same || SameId(&paths->inId, &paths->outId) ? BAT_JOB_INPLACE : BAT_JOB_GO;
}

void BAT_KnowRunSources(BAT_JOBPATHS *jobs, int count)
{
  int any = 0;
  for (int i = 0; i < count && !any; i++)
    any = jobs[i].outId.known;
  /* with no output there yet, no output can be any job's source */
  for (int i = 0; any && i < count; i++)
    if (jobs[i].inFull[0] && !jobs[i].inId.known)
      BAT_FileIdOf(jobs[i].inFull, &jobs[i].inId);
}

/* One file of the run and where its number goes */
struct RUNFILE {
  const char *name;
  const BAT_FILEID *id;
  int *no;
};

static int CompareRunFiles(const void *pa, const void *pb)
{
  const RUNFILE *a = (const RUNFILE *)pa, *b = (const RUNFILE *)pb;
  /* the files that exist by identity, first; the others (outputs still to be made) by name */
  if (a->id->known != b->id->known)
    return a->id->known ? -1 : 1;
  if (a->id->known) {
    if (a->id->volume != b->id->volume)
      return a->id->volume < b->id->volume ? -1 : 1;
    if (a->id->indexHigh != b->id->indexHigh)
      return a->id->indexHigh < b->id->indexHigh ? -1 : 1;
    if (a->id->indexLow != b->id->indexLow)
      return a->id->indexLow < b->id->indexLow ? -1 : 1;
    return 0;
  }
  return lstrcmpiA(a->name, b->name);
}

int BAT_NumberRunFiles(BAT_JOBPATHS *jobs, int count)
{
  /* a comparison of names follows the locale and costs far more than one of numbers: the
     files are sorted once, and equal neighbours share a number */
  RUNFILE *files = (RUNFILE *)malloc((count > 0 ? (size_t)count : 1) * 2 * sizeof(RUNFILE));
  if (!files)
    return 0;
  int n = 0;
  for (int i = 0; i < count; i++) {
    jobs[i].inNo = jobs[i].outNo = 0;
    if (jobs[i].inFull[0])
      files[n++] = RUNFILE{jobs[i].inFull, &jobs[i].inId, &jobs[i].inNo};
    if (jobs[i].outFull[0])
      files[n++] = RUNFILE{jobs[i].outFull, &jobs[i].outId, &jobs[i].outNo};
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
