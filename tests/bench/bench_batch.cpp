/* A batch run's output check: 2,000 jobs, each output checked against every source and every
   earlier output of the run before its file is opened; the run's files are numbered once
   first. */
#include <stdio.h>
#include <string>
#include <vector>
#include "qvbench.h"
#include "batch.h"

QVB_BENCH(batch_run_check)
{
  const int jobs = 2000;
  std::vector<BAT_JOBPATHS> paths(jobs);
  for (int i = 0; i < jobs; i++) {
    char in[MAX_PATH], out[MAX_PATH];
    snprintf(in, sizeof(in), "C:\\Photos\\Holiday %d\\IMG_%05d.TGA", i % 7, i);
    snprintf(out, sizeof(out), "IMG_%05d.BMP", i);
    BAT_JobPaths("C:\\Converted", in, out, &paths[i]);
  }
  int taken = 0;
  double t = QvbNow();
  if (!BAT_NumberRunFiles(paths.data(), jobs))
    printf("  no memory to number the run's files!\n");
  for (int i = 0; i < jobs; i++) {
    taken += BAT_CheckAgainstRun(paths.data(), jobs, i) == BAT_JOB_TAKEN;
    paths[i].opened = 1;
  }
  t = QvbNow() - t;
  if (taken)
    printf("  %d outputs were refused!\n", taken);
  QvbReport("2,000 outputs checked against the run", t, jobs, "files");
}

/* The same check over 2,000 files that exist, each job's files resolved and, where an output
   is there already, asked for their identity before the run's files are numbered once: a run
   into a new folder, and one where half the outputs are their own sources */
QVB_BENCH(batch_run_identities)
{
  const int jobs = 2000;
  char base[MAX_PATH], folder[MAX_PATH], fresh[MAX_PATH];
  GetTempPathA(sizeof(base), base);
  snprintf(folder, sizeof(folder), "%sqvbench_batch_%lu", base, (unsigned long)GetCurrentProcessId());
  snprintf(fresh, sizeof(fresh), "%s\\new", folder);
  if (!CreateDirectoryA(folder, NULL) || !CreateDirectoryA(fresh, NULL)) {
    QvbReport("2,000 existing files resolved and numbered", -1, 0, "failed");
    RemoveDirectoryA(folder);
    return;
  }
  std::vector<std::string> names;
  for (int i = 0; i < jobs; i++) {
    char name[MAX_PATH];
    snprintf(name, sizeof(name), "%s\\IMG_%05d.TGA", folder, i);
    HANDLE h = CreateFileA(name, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    if (h != INVALID_HANDLE_VALUE)
      CloseHandle(h);
    names.push_back(name);
  }
  static const struct { const char *label; bool beside; int inPlace; } runs[] = {
    {"2,000 files into a new folder", false, 0},
    {"2,000 files beside them, half in place", true, jobs / 2},
  };
  for (const auto &r : runs) {
    std::vector<BAT_JOBPATHS> paths(jobs);
    int inPlace = 0, taken = 0;
    double t = QvbNow();
    for (int i = 0; i < jobs; i++) {
      char out[MAX_PATH];
      snprintf(out, sizeof(out), r.beside && i % 2 ? "IMG_%05d.TGA" : "IMG_%05d.BMP", i);
      BAT_JobPaths(r.beside ? folder : fresh, names[i].c_str(), out, &paths[i]);
    }
    BAT_KnowRunSources(paths.data(), jobs);
    if (!BAT_NumberRunFiles(paths.data(), jobs))
      printf("  no memory to number the run's files!\n");
    for (int i = 0; i < jobs; i++) {
      int check = BAT_CheckAgainstRun(paths.data(), jobs, i);
      inPlace += check == BAT_JOB_INPLACE;
      taken += check == BAT_JOB_TAKEN;
      paths[i].opened = 1;
    }
    t = QvbNow() - t;
    if (inPlace != r.inPlace || taken)
      printf("  %d in place, %d refused!\n", inPlace, taken);
    QvbReport(r.label, t, jobs, "files");
  }
  for (const auto &n : names)
    DeleteFileA(n.c_str());
  RemoveDirectoryA(fresh);
  RemoveDirectoryA(folder);
}
