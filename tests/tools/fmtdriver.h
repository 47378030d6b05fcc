/* The format driver: reads a file through the file-type registry with a named or detected
   type, and writes the image with a named type, depth and options, collecting every message
   that the error method was asked to show. Test support; not part of the program. */
#ifndef FMTDRIVER_H
#define FMTDRIVER_H

#include <windows.h>
#include <string>
#include <vector>
#include "zrklib.h"

namespace qvt {

struct FmtJob {
  std::string in;              /* file to read */
  std::string inType;          /* extension of the type to read with; "" = by the file name */
  std::string out;             /* file to write; "" = read only */
  std::string outType;         /* extension of the type to write with; "" = by the file name */
  int bits = 0;                /* depth word of the writer; 0 = the image's depth */
  int colour = 1;              /* colour word of the writer */
  int compressed = -1;         /* compressed word; -1 = the type's preset at that depth */
};

struct FmtResult {
  int status = 0;              /* 0 done, 1 read failed, 2 write failed, 3 bad request */
  std::vector<std::string> messages;
  int width = 0, height = 0, bits = 0;
  HDIB image = NULL;           /* the image read, when the caller asks to keep it */
};

/* Registers the built-in types (once) with the calling program's strings. */
void FmtDriverInit(HINSTANCE strings);
/* Index of the first type with this extension (any case); -1 when there is none */
int FmtTypeIndex(const std::string &ext);
/* Runs the job. With keepImage the image read is handed to the caller in result.image. */
FmtResult FmtRun(const FmtJob &job, bool keepImage = false);

}  // namespace qvt

#endif
