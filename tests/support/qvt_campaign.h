/* The mutation campaign of an image reader, run by hand (its tests are disabled in the suite):
   mutated copies of sample files go through the reader one by one, and each must be refused
   (no image left) or read as an image that can be read as a DIB of one plane, within two
   seconds. */
#ifndef QVT_CAMPAIGN_H
#define QVT_CAMPAIGN_H
#include <gtest/gtest.h>
#include <stdio.h>
#include <functional>
#include <string>
#include <vector>
#include "qvt_mutate.h"
#include "dibgeom.h"

namespace qvt {

/* How the reader took one file: whether it said it opened it, the image it left (freed by the
   campaign) and, for a file kept as bad, what to print about it */
struct ReaderAnswer {
  bool opened = false;
  HDIB dib = NULL;
  std::string said;
};

/* Runs the campaign's files: each a mutation of one of the sources (its first `head` bytes
   taken as fields), written to current.bin and given to `read`, which takes its own choices
   (how a question is answered) from the generator. A file taken otherwise than above is kept
   as bad_<n>.bin, one that took over two seconds as slow_<n>.bin: such a file becomes a
   fixture of the damaged-file tests. */
typedef std::function<ReaderAnswer(const std::string &bytes, unsigned &rng)> ReadFn;
inline void RunReaderCampaign(Campaign &c, const std::vector<std::string> &sources, size_t head,
                              const ReadFn &read)
{
  int loaded = 0, refused = 0, slow = 0, bad = 0;
  for (int n = 0; n < c.count; n++) {
    std::string bytes = Mutate(sources[MutNext(c.rng) % sources.size()], c.rng, head);
    ASSERT_TRUE(c.Keep("current.bin", bytes));
    DWORD start = GetTickCount();
    ReaderAnswer a = read(bytes, c.rng);
    DWORD took = GetTickCount() - start;
    ZRKDIBVIEW v;
    bool good = false;
    if (a.opened && ZRK_DibView(a.dib, ZRK_DALL, &v)) {
      good = v.bi->biPlanes == 1;
      ZRK_DibEndView(&v);
      loaded++;
    } else if (!a.opened && !a.dib) {
      good = true;
      refused++;
    }
    if (!good) {
      bad++;
      c.Keep("bad", n, bytes);
      if (!a.said.empty())
        printf("file %d: %s\n", n, a.said.c_str());
    }
    if (a.dib)
      GlobalFree(a.dib);
    if (took > 2000) {
      slow++;
      c.Keep("slow", n, bytes);
    }
  }
  printf("%d files: %d loaded, %d refused, %d bad, %d slow\n", c.count, loaded, refused, bad, slow);
  EXPECT_EQ(0, bad);
  EXPECT_EQ(0, slow);
}

}  // namespace qvt

#endif
