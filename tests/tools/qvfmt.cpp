/* qvfmt: reads an image file through the file-type registry and writes it with another type.
   A test tool; not shipped.

   qvfmt [-t TYPE] IN [-o OUT [-T TYPE] [-b BITS] [-c 0|1] [-g]]

   -t  type to read with (extension, e.g. BMP); default: by the name of IN
   -o  file to write
   -T  type to write with; default: by the name of OUT
   -b  depth word passed to the writer; default: the image's depth
   -c  compressed word; default: the type's preset at that depth
   -g  grey output (colour word 0)

   Prints what was read and every message the program would have shown; the exit code is
   0 when done, 1 when the read failed, 2 when the write failed, 3 for a bad request. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include "fmtdriver.h"

static int Usage(void)
{
  fprintf(stderr, "usage: qvfmt [-t TYPE] IN [-o OUT [-T TYPE] [-b BITS] [-c 0|1] [-g]]\n");
  return 3;
}

int main(int argc, char **argv)
{
  qvt::FmtJob job;
  for (int i = 1; i < argc; i++) {
    const char *a = argv[i];
    bool hasValue = i + 1 < argc;
    if (!strcmp(a, "-t") && hasValue)
      job.inType = argv[++i];
    else if (!strcmp(a, "-o") && hasValue)
      job.out = argv[++i];
    else if (!strcmp(a, "-T") && hasValue)
      job.outType = argv[++i];
    else if (!strcmp(a, "-b") && hasValue)
      job.bits = atoi(argv[++i]);
    else if (!strcmp(a, "-c") && hasValue)
      job.compressed = atoi(argv[++i]);
    else if (!strcmp(a, "-g"))
      job.colour = 0;
    else if (a[0] == '-' || !job.in.empty())
      return Usage();
    else
      job.in = a;
  }
  if (job.in.empty())
    return Usage();
  qvt::FmtDriverInit(GetModuleHandleA(NULL));
  qvt::FmtResult r = qvt::FmtRun(job);
  if (r.status == 0 || r.status == 2)
    printf("read %s: %d x %d, %d bits\n", job.in.c_str(), r.width, r.height, r.bits);
  if (r.status == 0 && !job.out.empty())
    printf("wrote %s\n", job.out.c_str());
  for (const std::string &m : r.messages)
    printf("message: %s\n", m.c_str());
  return r.status;
}
