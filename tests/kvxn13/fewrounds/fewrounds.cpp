/* The codec library's test build: KVXN13.DLL as built for the program, except that the
   protected files it writes take 1,000 key rounds instead of the full count, so that the test
   programs which save protected files but are not about the key derivation run in a moment.
   Files of any count up to the cap still open as with the shipped library. */
#include "kvx_int.h"

static const int s_fewRounds = (KvSetKeyRounds(1000), 0);
