/* The same bytes give the same answer however they arrive: whole, in pieces of any size, or
   through an input ring of any size kept as full as the caller can keep it. */
#include <gtest/gtest.h>
#include <string.h>
#include "kvx_test.h"

using namespace kvt;

namespace {

struct Outcome {
  LONG response = 0;
  LONG status = 0;
  Image image;
};

Outcome RunOp(const std::string &file, DWORD op, const Feed &feed)
{
  KVXN13_BLOCK b;
  NewBlock(b);
  b.operation = op;
  if (op == KVXN13_OP_DECODE || op == KVXN13_OP_DECODE_PROGRESSIVE)
    b.p.decode.outBits = 24;
  else if (op == KVXN13_OP_TRANSCODE) {
    b.p.transcode.kind = KVXN13_KIND_JPEG;
    b.p.transcode.commentMode = KVXN13_COMMENTS_KEEP;
  }
  Call r;
  r.input = file;
  r.feed = feed;
  r.allPasses = true;
  Outcome o;
  o.response = Drive(b, r, op == KVXN13_OP_DECODE || op == KVXN13_OP_DECODE_PROGRESSIVE);
  o.status = r.status;
  o.image = r.image;
  /* a file a transcode wrote is judged by its pixels */
  if (o.response == KVXN13_RES_DONE && !o.image.width)
    o.image = Decode(r.bytes, 24);
  return o;
}

/* offset of the first byte of the first scan's data */
size_t ScanData(const std::string &jpeg)
{
  for (size_t i = 2; i + 3 < jpeg.size(); i++)
    if ((BYTE)jpeg[i] == 0xFF && (BYTE)jpeg[i + 1] == 0xDA)
      return i + 2 + ((BYTE)jpeg[i + 2] << 8 | (BYTE)jpeg[i + 3]);
  return std::string::npos;
}

}  // namespace

/* A ring that the caller keeps full, with the unread bytes in one piece (front at its start,
   rear one short of its end) or wrapped, moves on whatever the file needs at once: a whole
   marker segment, a whole MCU, all of an arithmetic-coded scan. Every ring size from two
   bytes (one byte held) up gives the pixels of the whole file. */
TEST(Feeds, FullRingOfEverySizeMoves)
{
  struct File {
    const char *name;
    std::string bytes;
    DWORD op;
  } files[] = {
      {"baseline 4:2:0", Fixture("im_q50_420.jpg"), KVXN13_OP_DECODE},
      {"progressive", Fixture("im_progressive.jpg"), KVXN13_OP_DECODE},
      {"progressive by passes", Fixture("im_progressive.jpg"), KVXN13_OP_DECODE_PROGRESSIVE},
      {"arithmetic", Fixture("jt_arithmetic.jpg"), KVXN13_OP_DECODE},
      {"kvx", Encode(Pattern(40, 30, 8, 60, 3), KVXN13_KIND_KX2J, 8, 8, 0), KVXN13_OP_DECODE},
  };
  for (const File &f : files) {
    ASSERT_FALSE(f.bytes.empty()) << f.name;
    Outcome whole = RunOp(f.bytes, f.op, Feed());
    ASSERT_EQ(KVXN13_RES_DONE, whole.response) << f.name << " status " << whole.status;
    int stalls = 0;
    for (size_t ring = 2; ring <= 400; ring++) {
      for (int shape = 0; shape < 2; shape++) {
        Feed feed;
        feed.ring = ring;
        feed.ringStart = shape ? ring / 2 : 0;   /* in one piece, or wrapped from the start */
        Outcome o = RunOp(f.bytes, f.op, feed);
        if (o.response != KVXN13_RES_DONE) {
          if (++stalls <= 5)
            ADD_FAILURE() << f.name << ", ring " << ring << (shape ? " wrapped" : " in one piece") << ": response "
                          << o.response << " status " << o.status;
          continue;
        }
        EXPECT_EQ(0, MaxDiff(whole.image, o.image)) << f.name << ", ring " << ring;
      }
    }
    EXPECT_EQ(0, stalls) << f.name << ": ring sizes that did not finish";
  }
}

/* Files with damage in their coded data (a run of ones no Huffman code begins with, at the
   start, the middle and near the end of the scan) and with none, over feeds of every shape:
   one status for all feeds, and the same pixels where it is DONE. */
TEST(Feeds, AnswerDoesNotDependOnChunking)
{
  std::string baseline = Fixture("im_q50_420.jpg"), big = Fixture("im_640x480.jpg");
  std::string restarts = Fixture("cj_restart_blocks.jpg");
  auto badCode = [](std::string s, double where) {
    size_t data = ScanData(s), end = s.size() - 2;
    size_t at = data + (size_t)((double)(end - 8 - data) * where);
    static const char ones[] = "\xFF\x00\xFF\x00\xFF\x00\xFF\x00";
    s.replace(at, 8, std::string(ones, 8));
    return s;
  };
  struct File {
    const char *name;
    std::string bytes;
  } files[] = {
      {"baseline, intact", baseline},
      {"baseline, bad code at the start", badCode(baseline, 0.02)},
      {"baseline, bad code in the middle", badCode(baseline, 0.5)},
      {"baseline, bad code near the end", badCode(baseline, 0.97)},
      {"640x480, bad code at the start", badCode(big, 0.01)},
      {"640x480, bad code in the middle", badCode(big, 0.5)},
      {"640x480, bad code near the end", badCode(big, 0.99)},
      {"restarts, bad code in the middle", badCode(restarts, 0.5)},
  };
  struct Feeding {
    const char *name;
    Feed feed;
  } feedings[] = {
      {"whole", Feed()},
      {"1 byte", {1, 0, true}},
      {"7 bytes", {7, 0, true}},
      {"50 bytes", {50, 0, true}},
      {"4096 bytes", {4096, 0, true}},
      {"random 1-3000, a 3000-byte ring", {3000, 11, true, 3000}},
      {"a full 700-byte ring", {0, 0, true, 700, 350}},
  };
  const DWORD ops[] = {KVXN13_OP_DECODE, KVXN13_OP_DECODE_PROGRESSIVE, KVXN13_OP_TRANSCODE,
                       KVXN13_OP_TO_PROGRESSIVE};
  for (const File &f : files) {
    ASSERT_NE(std::string::npos, ScanData(f.bytes)) << f.name;
    for (DWORD op : ops) {
      Outcome first;
      for (const Feeding &fd : feedings) {
        Outcome o = RunOp(f.bytes, op, fd.feed);
        EXPECT_TRUE(o.response == KVXN13_RES_DONE || o.response == KVXN13_RES_ERROR)
            << f.name << ", op " << op << ", " << fd.name << ": response " << o.response;
        if (&fd == feedings) {
          first = o;
          continue;
        }
        EXPECT_EQ(first.response, o.response) << f.name << ", op " << op << ", " << fd.name;
        EXPECT_EQ(first.status, o.status) << f.name << ", op " << op << ", " << fd.name;
        if (first.response == KVXN13_RES_DONE && o.response == KVXN13_RES_DONE && first.image.width) {
          EXPECT_EQ(0, MaxDiff(first.image, o.image)) << f.name << ", op " << op << ", " << fd.name;
        }
      }
      if (strstr(f.name, "bad code")) {
        EXPECT_EQ(KVXN13_ERR_CORRUPT, first.status) << f.name << ", op " << op;
      } else {
        EXPECT_EQ(KVXN13_RES_DONE, first.response) << f.name << ", op " << op;
      }
    }
  }
}

/* Files of the mutation campaign whose answer once depended on how they arrived (DONE whole
   and CORRUPT in pieces; or stalled in a full ring), each through the operation that showed
   it: whole, in pieces of 1, 7, 50 and 4096 bytes, and through full rings of 2 to 400 bytes,
   one answer */
TEST(Feeds, KeptMutatedFilesAnswerAlike)
{
  static const struct {
    const char *file;
    DWORD op;
  } cases[] = {
      {"mutated_chunks_cmyk.jpg", KVXN13_OP_DECODE},
      {"mutated_chunks_444.jpg", KVXN13_OP_TRANSCODE},
      {"mutated_ring_progressive.jpg", KVXN13_OP_DECODE},
      {"mutated_ring_arithmetic.jpg", KVXN13_OP_TRANSCODE},
      {"mutated_ring_kvx.kvx", KVXN13_OP_DECODE},
  };
  for (const auto &c : cases) {
    std::string file = qvt::ReadFileBytes(qvt::SourceDir() + "\\tests\\kvxn13\\fixtures\\" + c.file);
    ASSERT_FALSE(file.empty()) << c.file;
    Outcome whole = RunOp(file, c.op, Feed());
    std::vector<Feed> feeds;
    for (size_t chunk : {1, 7, 50, 4096})
      feeds.push_back(Feed{chunk, 0, true});
    for (size_t ring = 2; ring <= 400; ring++)
      feeds.push_back(Feed{0, 0, true, ring});
    int differ = 0;
    for (const Feed &f : feeds) {
      Outcome o = RunOp(file, c.op, f);
      bool same = o.response == whole.response && o.status == whole.status &&
                  (o.response != KVXN13_RES_DONE || MaxDiff(whole.image, o.image) == 0);
      if (!same && ++differ <= 3)
        ADD_FAILURE() << c.file << ", pieces of " << f.chunk << ", ring " << f.ring << ": response " << o.response
                      << " status " << o.status << " where whole " << whole.response << " status " << whole.status;
    }
    EXPECT_EQ(0, differ) << c.file << ": feeds with another answer";
  }
}
