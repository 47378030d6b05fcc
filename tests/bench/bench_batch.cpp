/* A batch run's output check: 2,000 jobs, each output checked against every source and every
   earlier output of the run before its file is opened; the run's files are numbered once
   first. */
#include <stdio.h>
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
