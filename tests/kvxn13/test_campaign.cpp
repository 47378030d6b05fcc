/* The mutation campaign over the codec's protocol, run by hand (it is disabled in the suite):
   mutated JPEG and KVX files go through the query and through decodes and transcodes, each
   fed three ways - whole, in pieces of random sizes, and through an input ring of a random
   size kept as full as it allows - with the input, and every block the library allocates,
   against an inaccessible page. The three
   must give the same answer: the same status, and where it is DONE the same pixels (or the
   same file). Run:
     QVT_CAMPAIGN_DIR=<folder> QVT_CAMPAIGN_COUNT=20000 QVT_CAMPAIGN_SEED=1 \
       kvxn13_tests.exe --gtest_also_run_disabled_tests --gtest_filter=DISABLED_Campaign.*
   Before each file its bytes are written to <folder>\current.bin (and the operation to
   current.txt), so a file that crashes or hangs the process is the one left there; one that
   takes over two seconds is kept as slow_<n>.bin, one whose answer depends on how it arrives
   as mismatch_<n>.bin. A file a transcode wrote must decode again: the source of one that does
   not is kept as unreadable_<n>.bin. Such a file becomes a fixture (fixtures/README.md). */
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>
#include "kvx_test.h"
#include "guardheap.h"
#include "qvt_mutate.h"
#include "qvt_support.h"
#include "qvt_bytes.h"

using namespace kvt;

namespace {

struct Op {
  const char *name;
  DWORD op;
  int kind;     /* transcodes: the kind of the result */
  int outBits;  /* decodes */
  DWORD flags;  /* decodes; repacks: KVXN13_F_KVX for a KVX result */
};

const Op kOps[] = {
    {"decode 24", KVXN13_OP_DECODE, 0, 24, 0},
    {"decode 8, chosen palette", KVXN13_OP_DECODE, 0, 8, KVXN13_F_TWO_PASS | KVXN13_F_DITHER},
    {"decode 16, fast", KVXN13_OP_DECODE, 0, 16, KVXN13_F_FAST},
    {"decode by passes", KVXN13_OP_DECODE_PROGRESSIVE, 0, 24, 0},
    {"transcode to jpeg", KVXN13_OP_TRANSCODE, KVXN13_KIND_JPEG, 0, 0},
    {"transcode to kx2j", KVXN13_OP_TRANSCODE, KVXN13_KIND_KX2J, 0, 0},
    {"transcode to kx2e", KVXN13_OP_TRANSCODE, KVXN13_KIND_KX2E, 0, 0},
    {"transcode to kvxj", KVXN13_OP_TRANSCODE, KVXN13_KIND_KVXJ, 0, 0},
    {"to progressive", KVXN13_OP_TO_PROGRESSIVE, 0, 0, 0},
    {"to progressive kvx", KVXN13_OP_TO_PROGRESSIVE, 0, 0, KVXN13_F_KVX},
    {"to sequential", KVXN13_OP_TO_SEQUENTIAL, 0, 0, 0},
};

struct Result {
  LONG response = 0;
  LONG status = 0;
  Image image;
  std::string bytes;
};

Result RunOne(const std::string &file, const Op &o, const Feed &feed, const char *password)
{
  KVXN13_BLOCK b;
  NewBlock(b);
  b.operation = o.op;
  bool pixels = o.op == KVXN13_OP_DECODE || o.op == KVXN13_OP_DECODE_PROGRESSIVE;
  if (pixels) {
    b.p.decode.outBits = (DWORD)o.outBits;
    b.p.decode.flags = o.flags;
  } else if (o.op == KVXN13_OP_TRANSCODE) {
    b.p.transcode.kind = (DWORD)o.kind;
    b.p.transcode.commentMode = KVXN13_COMMENTS_KEEP;
  } else {
    b.p.repack.flags = o.flags;
  }
  Call r;
  if (password) {
    SetPassword(b.password, password);
    r.request = CoreRequest;   /* the library's workers with few key rounds */
  }
  r.input = file;
  r.feed = feed;
  r.allPasses = true;
  Result out;
  out.response = Drive(b, r, pixels);
  out.status = r.status;
  out.image = r.image;
  out.bytes = r.bytes;
  return out;
}

std::string Describe(const Result &r)
{
  return "response " + std::to_string(r.response) + " status " + std::to_string(r.status);
}

/* "" when the two answers are the same; else how they differ */
std::string Differ(const Result &a, const Result &b, bool compareBytes)
{
  if (a.response != b.response || a.status != b.status)
    return Describe(a) + " against " + Describe(b);
  if (a.response != KVXN13_RES_DONE)
    return "";
  if (a.image.width || b.image.width) {
    int d = MaxDiff(a.image, b.image);
    return d ? "pixels differ by " + std::to_string(d) : "";
  }
  if (compareBytes && a.bytes != b.bytes)
    return "the files written differ";
  return "";
}

TEST(DISABLED_Campaign, Protocol)
{
  qvt::Campaign campaign(2000);
  ASSERT_FALSE(campaign.dir.empty()) << "QVT_CAMPAIGN_DIR names the folder for the current file";
  unsigned &rng = campaign.rng;
  struct Source {
    std::string name;
    std::string bytes;
    const char *password;
  };
  std::vector<Source> sources;
  for (const char *name : {"im_q50_420.jpg", "im_q75_422.jpg", "im_q95_444.jpg", "im_grey.jpg",
                           "im_progressive.jpg", "im_grey_progressive.jpg", "im_cmyk.jpg", "im_1x1.jpg",
                           "im_comment.jpg", "cj_restart_rows.jpg", "cj_restart_blocks.jpg",
                           "cj_arithmetic.jpg", "jt_progressive.jpg", "jt_arithmetic.jpg",
                           "jt_arithmetic_progressive.jpg", "jt_arithmetic_grey_progressive.jpg"}) {
    sources.push_back({name, Fixture(name), NULL});
    ASSERT_FALSE(sources.back().bytes.empty()) << name;
  }
  JpegRecipe grey, cmyk;
  grey.space = JCS_GRAYSCALE;
  cmyk.space = JCS_CMYK;
  cmyk.adobe = 0;
  sources.push_back({"grey baseline", MakeJpeg(grey), NULL});
  sources.push_back({"cmyk without a marker", MakeJpeg(cmyk), NULL});
  sources.push_back({"kvx palette kx2e", Encode(Pattern(40, 24, 8, 100, 4), KVXN13_KIND_KX2E, 6, 6, 0, FALSE, NULL, "kept"), NULL});
  sources.push_back({"kvx 4-bit kx2j", Encode(Pattern(33, 21, 4, 16, 2), KVXN13_KIND_KX2J, 8, 8, 0), NULL});
  sources.push_back({"kvx 16-bit", Encode(Pattern(32, 16, 16), KVXN13_KIND_KX2J, 4, 4, 0), NULL});
  sources.push_back({"kvx progressive", Encode(Pattern(33, 20, 24), KVXN13_KIND_KX2J, 12, 14, 2, TRUE), NULL});
  sources.push_back({"kvx protected", Encode(Pattern(30, 20, 24), KVXN13_KIND_KX2J, 10, 10, 1, FALSE, "pw"), "pw"});
  for (const Source &s : sources)
    ASSERT_FALSE(s.bytes.empty()) << s.name;

  /* the library's own blocks against inaccessible pages too */
  GuardedHeap guard(Library);
  ASSERT_TRUE(guard.active());
  int done = 0, refused = 0, mismatches = 0, slow = 0, hangs = 0, runs = 0, large = 0, skipped = 0, unreadable = 0;
  for (int n = 0; n < campaign.count; n++) {
    const Source &src = sources[qvt::MutNext(rng) % sources.size()];
    std::string file = qvt::Mutate(src.bytes, rng, 1024);
    const Op &o = kOps[qvt::MutNext(rng) % (sizeof(kOps) / sizeof(kOps[0]))];
    ASSERT_TRUE(campaign.Keep("current.bin", file));
    campaign.Keep("current.txt", src.name + ", " + o.name + "\n");
    DWORD start = GetTickCount();
    KVXN13_BLOCK q;
    /* a picture the header makes large takes its time (arithmetic-coded data reads as zeros
       past its end, up to the caps): it is not counted slow, and past 64 megapixels it is
       only queried, so that campaigns side by side stay within the machine's memory */
    ULONGLONG pixels = 0;
    if (QueryFile(file, q))
      pixels = (ULONGLONG)q.header.biWidth * (ULONGLONG)(q.header.biHeight < 0 ? -q.header.biHeight : q.header.biHeight);
    if (pixels > 64000000) {
      skipped++;
      continue;
    }
    Feed whole, pieces, ring;
    pieces.chunk = 1 + qvt::MutNext(rng) % 300;
    pieces.seed = 1 + qvt::MutNext(rng) % 1000;
    ring.ring = 2 + qvt::MutNext(rng) % 1500;
    ring.ringStart = qvt::MutNext(rng) % ring.ring;
    if (qvt::MutNext(rng) % 2) {   /* pieces of random sizes into it; else as full as it goes */
      ring.chunk = 1 + qvt::MutNext(rng) % 400;
      ring.seed = 1 + qvt::MutNext(rng) % 1000;
    }
    DWORD times[3] = {GetTickCount()};
    Result first = RunOne(file, o, whole, src.password);
    times[0] = GetTickCount() - times[0];
    std::string why;
    const Feed *feeds[] = {&pieces, &ring};
    const char *feedNames[] = {"pieces", "ring"};
    for (int k = 0; k < 2 && why.empty(); k++) {
      DWORD t = GetTickCount();
      Result other = RunOne(file, o, *feeds[k], src.password);
      times[k + 1] = GetTickCount() - t;
      if (other.response == -1 || first.response == -1)
        hangs++;
      why = Differ(first, other, !src.password);
      if (!why.empty())
        why = std::string(feedNames[k]) + ": " + why;
    }
    runs += 3;
    /* what a transcode wrote, the library reads again */
    if (first.response == KVXN13_RES_DONE && first.bytes.size()) {
      LONG back = 0;
      Decode(first.bytes, 24, 0, 0, &back, src.password);
      if (back) {
        unreadable++;
        campaign.Keep("unreadable", n, file);
        printf("file %d (%s, %s): written, but its decode gives %ld\n", n, src.name.c_str(), o.name, (long)back);
      }
    }
    DWORD took = GetTickCount() - start;
    if (first.response == KVXN13_RES_DONE)
      done++;
    else
      refused++;
    if (!why.empty()) {
      mismatches++;
      campaign.Keep("mismatch", n, file);
      printf("file %d (%s, %s): %s\n", n, src.name.c_str(), o.name, why.c_str());
    }
    /* a protected file asking for many key rounds takes them, three times over */
    bool rounds = src.password && file.size() >= 52 && qvt::GetLe32(file, 48) > 100000;
    if (pixels > 4000000)
      large++;
    else if (took > 2000 && !rounds) {
      slow++;
      campaign.Keep("slow", n, file);
      printf("file %d (%s, %s): %lu ms (whole %lu, pieces of up to %u: %lu, a ring of %u: %lu)\n", n,
             src.name.c_str(), o.name, (unsigned long)took, (unsigned long)times[0], (unsigned)pieces.chunk,
             (unsigned long)times[1], (unsigned)ring.ring, (unsigned long)times[2]);
    }
  }
  printf("%d files, %d runs: %d done, %d refused, %d mismatches, %d unreadable, %d slow, %d hangs; %d large, "
         "%d only queried\n",
         campaign.count, runs, done, refused, mismatches, unreadable, slow, hangs, large, skipped);
  EXPECT_EQ(0, mismatches);
  EXPECT_EQ(0, unreadable);
  EXPECT_EQ(0, slow);
  EXPECT_EQ(0, hangs);
}

}  // namespace
