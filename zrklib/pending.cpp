/* Temporary definitions of workers that other modules of the library own. Each goes when
   its module lands. */
#include "bridge_int.h"
#include <string.h>
