/* The request/response protocol as a caller lives it: input in small and random pieces, tiny
   output queues, comments handed over one by one, progressive passes, the query. */
#include <gtest/gtest.h>
#include <string.h>
#include "kvx_test.h"

using namespace kvt;

/* The bytes FF D9 inside a comment and an application segment between the first and the
   second scan, where a look for the end marker must not take them for it */
static std::string EndMarkerInSegments(const std::string &jpeg)
{
  static const char segments[] = "\xFF\xFE\x00\x06" "a\xFF\xD9" "b"
                                 "\xFF\xE5\x00\x05" "\xFF\xD9" "c";
  size_t first = jpeg.find("\xFF\xDA"), second = jpeg.find("\xFF\xDA", first + 2);
  if (second == std::string::npos)
    return std::string();
  return jpeg.substr(0, second) + std::string(segments, sizeof(segments) - 1) + jpeg.substr(second);
}

/* Every way of feeding the same file gives the same pixels; pieces force RES_NEED_INPUT */
TEST(Protocol, InputInPiecesDecodesTheSame)
{
  Image colour = Pattern(50, 37, 24);
  Image pal = Pattern(30, 20, 8, 20, 5);
  std::string kvx = Encode(pal, KVXN13_KIND_KX2E, 4, 4, 0);
  std::string kvxProtected = Encode(colour, KVXN13_KIND_KX2J, 10, 10, 1, FALSE, "pass");
  struct File {
    const char *name;
    std::string bytes;
    DWORD op;
    const char *password;
  } files[] = {
      {"baseline", Fixture("im_q50_420.jpg"), KVXN13_OP_DECODE, NULL},
      {"restarts", Fixture("cj_restart_blocks.jpg"), KVXN13_OP_DECODE, NULL},
      {"progressive", Fixture("im_progressive.jpg"), KVXN13_OP_DECODE, NULL},
      {"progressive by passes", Fixture("im_progressive.jpg"), KVXN13_OP_DECODE_PROGRESSIVE, NULL},
      {"arithmetic", Fixture("cj_arithmetic.jpg"), KVXN13_OP_DECODE, NULL},
      {"arithmetic progressive", Fixture("jt_arithmetic_progressive.jpg"), KVXN13_OP_DECODE_PROGRESSIVE, NULL},
      {"arithmetic progressive, end marker in a comment", EndMarkerInSegments(Fixture("jt_arithmetic_progressive.jpg")),
       KVXN13_OP_DECODE_PROGRESSIVE, NULL},
      {"kvx", kvx, KVXN13_OP_DECODE, NULL},
      {"kvx protected", kvxProtected, KVXN13_OP_DECODE, "pass"},
  };
  struct Feeding {
    const char *name;
    Feed feed;
  } feedings[] = {
      {"all at once", {0, 0, true}},
      {"one byte", {1, 0, true}},
      {"one byte, never complete", {1, 0, false}},
      {"random 1-97", {97, 7, true}},
      {"random 1-13", {13, 99, false}},
      {"random 1-4000", {4000, 3, true}},
      {"3 bytes through a 64-byte ring", {3, 0, true, 64}},
      {"random 1-97 through a 1000-byte ring", {97, 5, false, 1000}},
  };
  for (const File &f : files) {
    Image whole;
    for (const Feeding &fd : feedings) {
      KVXN13_BLOCK b;
      NewBlock(b);
      b.operation = f.op;
      b.p.decode.outBits = 24;
      if (f.password)
        SetPassword(b.password, f.password);
      Call r;
      r.input = f.bytes;
      r.feed = fd.feed;
      r.allPasses = true;
      ASSERT_EQ(KVXN13_RES_DONE, Drive(b, r, true)) << f.name << ", " << fd.name << " status " << r.status;
      if (fd.feed.chunk && fd.feed.chunk < 100) {
        EXPECT_GT(r.counts[KVXN13_RES_NEED_INPUT], 0) << f.name << ", " << fd.name;
      }
      if (!whole.width)
        whole = r.image;
      else {
        EXPECT_EQ(0, MaxDiff(whole, r.image)) << f.name << ", " << fd.name;
      }
    }
  }
}

/* Tiny output queues force RES_NEED_OUTPUT again and again; the file comes out the same */
TEST(Protocol, SmallOutputQueuesWriteTheSameFile)
{
  Image img = Pattern(64, 40, 24);
  struct Case {
    const char *name;
    DWORD op;
    int kind;
  } cases[] = {{"jpeg", KVXN13_OP_ENCODE, KVXN13_KIND_JPEG},
               {"progressive", KVXN13_OP_ENCODE_PROGRESSIVE, KVXN13_KIND_JPEG},
               {"kvx", KVXN13_OP_ENCODE, KVXN13_KIND_KX2E}};
  const size_t rooms[] = {0, 4096, 64, 2};
  for (const Case &c : cases) {
    std::string first;
    for (size_t room : rooms) {
      KVXN13_BLOCK b;
      NewBlock(b);
      b.operation = c.op;
      SetSource(b, img);
      b.p.encode.kind = (DWORD)c.kind;
      b.p.encode.luminance = b.p.encode.chrominance = 20;
      Call r;
      r.input = DibRows(img);
      r.inputReverse = true;
      r.outRoom = room;
      r.feed = {room == 2 ? (size_t)1 : (size_t)0, 0, true};   /* rows a byte at a time, too */
      ASSERT_EQ(KVXN13_RES_DONE, Drive(b, r, false)) << c.name << " room " << room << " status " << r.status;
      if (room && room < 100) {
        EXPECT_GT(r.counts[KVXN13_RES_NEED_OUTPUT], 3) << c.name << " room " << room;
      }
      if (first.empty())
        first = r.bytes;
      else if (c.kind == KVXN13_KIND_JPEG) {
        EXPECT_TRUE(first == r.bytes) << c.name << " room " << room;
      }
    }
    Image back = Decode(first, 24);
    EXPECT_EQ(img.width, back.width) << c.name;
  }
}

/* A file with two comments: each is handed over in its own pair of responses, in order, also
   to a caller that resends its request; commentLength is 0 again at the end */
TEST(Protocol, CommentsOneByOne)
{
  std::string plain = Fixture("im_q75_422.jpg");
  std::string two = plain.substr(0, 2);
  const char *texts[] = {"alpha comment", "beta"};
  for (const char *t : texts) {
    size_t n = strlen(t) + 2;
    two += "\xFF\xFE";
    two += (char)(n >> 8);
    two += (char)n;
    two += t;
  }
  two += plain.substr(2);
  for (int resend = 0; resend < 2; resend++) {
    KVXN13_BLOCK b;
    NewBlock(b);
    b.operation = KVXN13_OP_DECODE;
    b.p.decode.outBits = 24;
    Call r;
    r.input = two;
    r.resendOnComment = resend != 0;
    ASSERT_EQ(KVXN13_RES_DONE, Drive(b, r, true)) << resend;
    ASSERT_EQ(2u, r.comments.size()) << resend;
    EXPECT_EQ("alpha comment", r.comments[0]);
    EXPECT_EQ("beta", r.comments[1]);
    EXPECT_EQ(2, r.counts[KVXN13_RES_COMMENT_ROOM]);
    EXPECT_EQ(2, r.counts[KVXN13_RES_COMMENT]);
    EXPECT_EQ(0u, b.commentLength);
  }
  /* the query joins them with CR LF and cuts to the buffer */
  KVXN13_BLOCK q;
  char buf[64];
  ASSERT_TRUE(QueryFile(two, q, buf, sizeof(buf)));
  EXPECT_STREQ("alpha comment\r\nbeta", buf);
  EXPECT_EQ(19u, q.commentLength);
  char small[6];
  ASSERT_TRUE(QueryFile(two, q, small, sizeof(small)));
  EXPECT_STREQ("alpha", small);
  EXPECT_EQ(19u, q.commentLength);
}

/* Pass by pass: the first pass shows the first scan, later ones all that came; the last has
   the final-pass bit and the finished picture */
TEST(Protocol, ProgressivePasses)
{
  std::string file = Fixture("im_progressive.jpg");
  Image want = ReadPpm(Fixture("im_progressive.ppm"));
  struct Case {
    const char *name;
    DWORD scan, flags;
    Feed feed;
    int minPasses, maxPasses;
  } cases[] = {
      {"whole file, all input", 0, KVXN13_F_ALL_INPUT, {0, 0, false}, 1, 1},
      {"whole file, first scan first", 1, 0, {0, 0, false}, 2, 2},
      {"trickling in", 1, 0, {300, 0, false}, 3, 40},
  };
  for (const Case &c : cases) {
    KVXN13_BLOCK b;
    NewBlock(b);
    b.operation = KVXN13_OP_DECODE_PROGRESSIVE;
    b.p.decode.outBits = 24;
    b.p.decode.scan = c.scan;
    b.p.decode.flags = c.flags;
    Call r;
    r.input = file;
    r.feed = c.feed;
    r.allPasses = true;
    ASSERT_EQ(KVXN13_RES_DONE, Drive(b, r, true)) << c.name;
    EXPECT_GE(r.passes, c.minPasses) << c.name;
    EXPECT_LE(r.passes, c.maxPasses) << c.name;
    EXPECT_TRUE(b.p.decode.flags & KVXN13_F_FINAL_PASS) << c.name;
    EXPECT_EQ(0, MaxDiff(want, r.image)) << c.name;
    EXPECT_GT(b.p.decode.scans, 5u) << c.name;
  }
}

/* What the query says of each kind of file */
TEST(Protocol, QueryTable)
{
  Image pal = Pattern(20, 10, 4, 16);
  Image grey = Pattern(20, 10, 8);
  struct Case {
    const char *name;
    std::string file;
    DWORD tag;
    int bits;
    DWORD colours;
  } cases[] = {
      {"baseline", Fixture("im_q75_422.jpg"), KVXN13_TAG_JPEG, 24, 0},
      {"progressive", Fixture("im_progressive.jpg"), KVXN13_TAG_PJPG, 24, 0},
      {"arithmetic", Fixture("cj_arithmetic.jpg"), KVXN13_TAG_JPEG, 24, 0},
      {"arithmetic progressive", Fixture("jt_arithmetic_progressive.jpg"), KVXN13_TAG_PJPG, 24, 0},
      {"arithmetic progressive grey", Fixture("jt_arithmetic_grey_progressive.jpg"), KVXN13_TAG_PJPG, 8, 256},
      {"grey", Fixture("im_grey.jpg"), KVXN13_TAG_JPEG, 8, 256},
      {"cmyk", Fixture("im_cmyk.jpg"), KVXN13_TAG_JPEG, 24, 0},
      {"kvx 4-bit", Encode(pal, KVXN13_KIND_KX2E, 8, 8, 0), KVXN13_TAG_KX2E, 4, 16},
      {"kvx huffman", Encode(grey, KVXN13_KIND_KX2J, 8, 8, 0), KVXN13_TAG_KX2J, 8, 256},
      {"kvx older", Encode(pal, KVXN13_KIND_KVXJ, 8, 8, 0), KVXN13_TAG_KVXJ, 4, 16},
      {"kvx progressive", Encode(grey, KVXN13_KIND_KX2E, 8, 8, 0, TRUE), KVXN13_TAG_KVXP, 8, 256},
  };
  for (const Case &c : cases) {
    KVXN13_BLOCK q;
    ASSERT_TRUE(QueryFile(c.file, q)) << c.name;
    EXPECT_EQ(0, q.status) << c.name;
    EXPECT_EQ(c.tag, q.header.biCompression) << c.name;
    EXPECT_EQ(c.bits, q.header.biBitCount) << c.name;
    EXPECT_LT(q.header.biHeight, 0) << c.name;
    EXPECT_EQ(c.colours, q.header.biClrUsed) << c.name;
    BOOL own = c.tag != KVXN13_TAG_JPEG && c.tag != KVXN13_TAG_PJPG;
    EXPECT_EQ(own ? (DWORD)KVXN13_QUERY_PALETTE : 0u, q.p.query.replyFlags) << c.name;
    if (own) {
      EXPECT_EQ(c.colours, q.header.biClrImportant) << c.name;
    }
  }
  /* a header cut short might still become a file; garbage never */
  KVXN13_BLOCK q;
  EXPECT_FALSE(QueryFile(Fixture("im_q75_422.jpg").substr(0, 40), q));
  EXPECT_EQ(KVXN13_ERR_TRUNCATED, q.status);
  EXPECT_FALSE(QueryFile(std::string(100, 'G'), q));
  EXPECT_EQ(KVXN13_ERR_NOT_RECOGNISED, q.status);
  EXPECT_FALSE(QueryFile(std::string(), q));
  EXPECT_EQ(KVXN13_ERR_TRUNCATED, q.status);
}
