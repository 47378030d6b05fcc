/* Mutated files for the readers' campaigns, run by hand (their tests are disabled in the
   suite): a small seeded generator and the mutations every campaign uses (bit flips, header
   bytes set to 0, 0x80 or 0xFF, cuts), and what a campaign is told by its environment. */
#ifndef QVT_MUTATE_H
#define QVT_MUTATE_H
#include <stdlib.h>
#include <string>
#include "qvt_support.h"

namespace qvt {

inline unsigned MutNext(unsigned &state)
{
  state = state * 1103515245u + 12345u;
  return state >> 8;
}

/* A number from the environment, or `fallback` */
inline int EnvNumber(const char *name, int fallback)
{
  const char *v = getenv(name);
  return v && *v ? atoi(v) : fallback;
}

/* One mutation of the source: bit flips anywhere, one to three of the first `head` bytes set
   to 0, 0x80 or 0xFF, a bit flip in the first `head` bytes, or a cut */
inline std::string Mutate(const std::string &source, unsigned &rng, size_t head = 128)
{
  std::string m = source;
  if (m.size() < 2)
    return m;
  if (head > m.size())
    head = m.size();
  switch (MutNext(rng) % 4) {
  case 0: {
    int flips = 1 + (int)(MutNext(rng) % 4);
    for (int i = 0; i < flips; i++)
      m[MutNext(rng) % m.size()] ^= (char)(1 << (MutNext(rng) % 8));
    break;
  }
  case 1: {
    static const char values[] = {0, (char)0x80, (char)0xFF};
    int fields = 1 + (int)(MutNext(rng) % 3);
    for (int i = 0; i < fields; i++)
      m[MutNext(rng) % head] = values[MutNext(rng) % 3];
    break;
  }
  case 2:
    m[MutNext(rng) % head] ^= (char)(1 << (MutNext(rng) % 8));
    break;
  default:
    m.resize(1 + MutNext(rng) % (m.size() - 1));
    break;
  }
  return m;
}

/* What a campaign run by hand is told by its environment: the folder it keeps its files in
   (QVT_CAMPAIGN_DIR, a folder of the build machine; "" when it is not set), how many files it
   makes (QVT_CAMPAIGN_COUNT) and the seed of its generator (QVT_CAMPAIGN_SEED, 1 unless set) */
struct Campaign {
  std::string dir;
  int count;
  unsigned rng;
  explicit Campaign(int defaultCount)
      : count(EnvNumber("QVT_CAMPAIGN_COUNT", defaultCount)),
        rng((unsigned)EnvNumber("QVT_CAMPAIGN_SEED", 1))
  {
    const char *d = getenv("QVT_CAMPAIGN_DIR");
    if (d && *d)
      dir = BuildPath(d);
  }
  /* Writes the bytes as <folder>\<name> (current.bin before each file: a file that crashes or
     hangs the process is the one left there) */
  bool Keep(const std::string &name, const std::string &bytes) const
  {
    return WriteFileBytes(dir + "\\" + name, bytes);
  }
  /* Keeps the campaign's file `n` as <kind>_<n>.bin */
  bool Keep(const char *kind, int n, const std::string &bytes) const
  {
    return Keep(std::string(kind) + "_" + std::to_string(n) + ".bin", bytes);
  }
};

}  // namespace qvt

#endif
