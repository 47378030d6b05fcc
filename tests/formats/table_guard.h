/* Puts the file-type table back to the built-in types, and the current load and save types and
   the load information's show flag to their defaults, after a test that changes them. */
#ifndef FORMATS_TABLE_GUARD_H
#define FORMATS_TABLE_GUARD_H
#include "fmt.h"
#include "loadinfo.h"

struct TableGuard {
  ~TableGuard()
  {
    FMT_FreeTypes();
    FMT_RegisterBuiltinTypes();
    FMT_SetLoadType(-1);
    FMT_SetSaveType(NULL, -1);
    DIS_SetShowFlag(1);
  }
};

#endif
