/* The recording DLLs of the host tests append one line per call to the file named by the
   environment variable QVHOST_LOG (nothing when it is not set): a DLL loaded for a single
   call keeps nothing in memory between calls. */
#ifndef RECLOG_H
#define RECLOG_H
#include <windows.h>
#include <stdarg.h>
#include <stdio.h>

/* A pointer or handle as the lines write it (%llx) */
#define RP(p) ((unsigned long long)(ULONG_PTR)(p))

static void RecLog(const char *format, ...)
{
  char path[MAX_PATH];
  DWORD n = GetEnvironmentVariableA("QVHOST_LOG", path, sizeof(path));
  if (n == 0 || n >= sizeof(path))
    return;
  char line[1024];
  va_list args;
  va_start(args, format);
  vsnprintf(line, sizeof(line), format, args);
  va_end(args);
  FILE *f = fopen(path, "a");
  if (!f)
    return;
  fprintf(f, "%s\n", line);
  fclose(f);
}
#endif
