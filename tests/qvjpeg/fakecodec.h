/* A scripted stand-in for the codec library: each request takes the next answer of the
   script (what it does to the block, then its response and status); END is answered DONE
   without taking one. The requests sent are recorded. */
#ifndef QVJT_FAKECODEC_H
#define QVJT_FAKECODEC_H
#include <functional>
#include <vector>
#include "kvxn13.h"

namespace qvjt {

struct Answer {
  std::function<void(KVXN13_BLOCK *)> act;
  LONG response;
  LONG status;
};

struct FakeCodec {
  std::vector<Answer> script;
  size_t at = 0;
  std::vector<DWORD> requests;
  std::vector<DWORD> operations;   /* the block's operation at each INIT */
  std::function<BOOL(KVXN13_BLOCK *)> query;
};

/* Installs the stand-in as the driver's codec (and a fresh script); Remove goes back to the
   library. */
FakeCodec &InstallFakeCodec();
void RemoveFakeCodec();

}  // namespace qvjt

#endif
