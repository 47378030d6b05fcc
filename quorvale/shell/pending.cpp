/* Temporary definitions of functions whose owning modules have not landed yet. Each owner
   deletes its block here when the real one lands. */
#include "pending.h"

/* ---- operations of modules still to come; each does what the program does when that
   module has nothing to contribute ---- */


