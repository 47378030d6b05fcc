/* Mutated files for the readers' campaigns, run by hand (their tests are disabled in the
   suite): a small seeded generator and the mutations every campaign uses (bit flips, header
   bytes set to 0, 0x80 or 0xFF, cuts). */
#ifndef QVT_MUTATE_H
#define QVT_MUTATE_H
#include <stdlib.h>
#include <string>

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

}  // namespace qvt

#endif
