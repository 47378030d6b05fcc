/* Temporary definitions of functions whose owning modules have not landed yet. Each owner
   deletes its block here when the real one lands. */
#include "pending.h"

/* ---- operations of modules still to come; each does what the program does when that
   module has nothing to contribute ---- */


/* screen capture: without it there is no hot key */
void CAP_Init(void) {}
void CAP_SetSource(HWND, UINT) {}
void CAP_SetOptions(HWND) {}
void CAP_Capture(void) {}
void CAP_Exit(void) {}
