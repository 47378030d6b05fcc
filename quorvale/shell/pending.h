/* Declarations of operations whose modules have not landed yet; their temporary definitions
   are in pending.cpp. Each owner moves its declarations into its own header and deletes its
   definitions there when it lands the real ones. */
#ifndef PENDING_H
#define PENDING_H
#include <windows.h>
#include "zrklib.h"

/* Modules still to come whose menu commands would do nothing here: while a flag is 0 the
   module's entries are greyed (File > Print and Printer Setup; the Capture menu). The module
   sets its flag to 1 when it lands. */
#define QV_HAVE_PRINTING 1
#define QV_HAVE_CAPTURE  1

#endif
