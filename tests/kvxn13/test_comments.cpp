/* Comments of any number and length, up to what a hostile file is allowed: the query tells
   all of them, the decode hands each over, and every operation that keeps them writes each one
   byte for byte and in order, or refuses when its result cannot hold them. None is dropped. */
#include <gtest/gtest.h>
#include <string.h>
#include "kvx_test.h"
#include "qvt_support.h"

using namespace kvt;

namespace {

/* A JPEG file with these comments (COM segments after the header) */
std::string Commented(const std::vector<std::string> &comments, int width = 48, int height = 32)
{
  JpegRecipe s;
  s.width = width;
  s.height = height;
  for (const std::string &c : comments)
    s.markers.push_back({JPEG_COM, c});
  return MakeJpeg(s);
}

/* `n` bytes, none of them zero, starting at `seed`: comments that differ everywhere */
std::string Text(size_t n, unsigned seed)
{
  std::string t(n, '\0');
  for (size_t i = 0; i < n; i++)
    t[i] = (char)(1 + (i * 7 + seed) % 255);
  return t;
}

std::string Joined(const std::vector<std::string> &comments)
{
  std::string all;
  for (size_t i = 0; i < comments.size(); i++)
    all += (i ? "\r\n" : "") + comments[i];
  return all;
}

/* The comments the decode hands over, one by one; the status of the decode */
std::vector<std::string> DecodedComments(const std::string &file, LONG *status, Feed feed = Feed())
{
  KVXN13_BLOCK b;
  NewBlock(b);
  b.operation = KVXN13_OP_DECODE;
  b.p.decode.outBits = 24;
  Call r;
  r.input = file;
  r.feed = feed;
  Drive(b, r, true);
  *status = r.response == KVXN13_RES_DONE ? 0 : r.status;
  return r.comments;
}

}  // namespace

/* Seventy comments, and two of 60,000 bytes: the query counts every byte of them and gives
   them all, joined, to a buffer that holds them; the decode hands over each; every operation
   that keeps comments writes each of them whole and in order (a KVX file holds 65,536 bytes of
   comments, so the two long ones cannot go there: those refuse, as too large). */
TEST(Comments, EveryCommentKeptByteForByte)
{
  std::vector<std::string> seventy, twoLong = {Text(60000, 3), Text(60000, 101)};
  for (int i = 0; i < 70; i++)
    seventy.push_back("comment " + std::to_string(i) + " " + Text((size_t)(i * 37 % 300), (unsigned)i));
  struct Case {
    const char *name;
    std::vector<std::string> comments;
    bool fitsKvx;
  } cases[] = {
      {"seventy comments", seventy, true},
      {"two of 60,000 bytes", twoLong, false},
  };
  for (const Case &c : cases) {
    std::string file = Commented(c.comments);
    ASSERT_FALSE(file.empty()) << c.name;
    std::string all = Joined(c.comments);
    std::vector<char> text(all.size() + 1, 'x');
    KVXN13_BLOCK q;
    ASSERT_TRUE(QueryFile(file, q, text.data(), (DWORD)text.size())) << c.name;
    EXPECT_EQ(all.size(), q.commentLength) << c.name;
    EXPECT_TRUE(all == std::string(text.data())) << c.name << ": the query's text differs";
    LONG status = -1;
    EXPECT_TRUE(c.comments == DecodedComments(file, &status)) << c.name << ": the decode's comments differ";
    EXPECT_EQ(0, status) << c.name;
    /* in pieces, and through a queue much smaller than a comment: the same */
    const Feed feeds[] = {Feed{777, 0, true}, Feed{0, 0, true, 1500, 300}};
    for (const Feed &f : feeds) {
      status = -1;
      EXPECT_TRUE(c.comments == DecodedComments(file, &status, f))
          << c.name << ", pieces of " << f.chunk << ", ring of " << f.ring << ": the decode's comments differ";
      EXPECT_EQ(0, status) << c.name << ", pieces of " << f.chunk << ", ring of " << f.ring;
    }
    for (const Rewrite &k : kRewrites) {
      Call r;
      std::string out = RunRewrite(file, k, &status, &r);
      if (k.kvx && !c.fitsKvx) {
        EXPECT_EQ(KVXN13_RES_ERROR, r.response) << c.name << ", " << k.name;
        EXPECT_EQ(KVXN13_ERR_TOO_LARGE, r.status) << c.name << ", " << k.name;
        continue;
      }
      ASSERT_EQ(KVXN13_RES_DONE, r.response) << c.name << ", " << k.name << ": status " << r.status;
      if (k.op == KVXN13_OP_TRANSCODE) {
        EXPECT_TRUE(c.comments == r.comments) << c.name << ", " << k.name << ": the comments handed over differ";
      }
      EXPECT_TRUE(c.comments == DecodedComments(out, &status)) << c.name << ", " << k.name << ": the result's comments differ";
      EXPECT_EQ(0, status) << c.name << ", " << k.name;
      ASSERT_TRUE(QueryFile(out, q)) << c.name << ", " << k.name;
      EXPECT_EQ(all.size(), q.commentLength) << c.name << ", " << k.name;
    }
  }
}

/* Comments that no result or no reading can take are refused with a status the plug-ins
   report as a picture too large, never cut or dropped: a KVX comment longer than a JPEG
   comment segment holds, going into a JPEG file; more comments than the library takes from
   one file. */
TEST(Comments, WhatCannotBeKeptIsRefused)
{
  std::string longest(65535, 'k');
  std::string kvx = Encode(Pattern(24, 16, 24), KVXN13_KIND_KX2J, 8, 8, 0, FALSE, NULL, longest.c_str());
  ASSERT_FALSE(kvx.empty());
  LONG status = -1;
  std::vector<std::string> got = DecodedComments(kvx, &status);
  ASSERT_EQ(0, status);
  ASSERT_EQ(1u, got.size());
  EXPECT_EQ(longest.size(), got[0].size());
  for (const Rewrite &k : kRewrites) {
    Call r;
    RunRewrite(kvx, k, &status, &r);
    bool jpeg = !k.kvx && k.op != KVXN13_OP_TO_SEQUENTIAL;   /* a KVX source stays KVX when made sequential */
    if (jpeg) {
      EXPECT_EQ(KVXN13_RES_ERROR, r.response) << k.name;
      EXPECT_EQ(KVXN13_ERR_TOO_LARGE, r.status) << k.name;
    } else {
      ASSERT_EQ(KVXN13_RES_DONE, r.response) << k.name << ": status " << r.status;
      EXPECT_TRUE(got == DecodedComments(r.bytes, &status)) << k.name;
    }
  }
  /* one comment more than the library takes from a file */
  std::string many = Commented(std::vector<std::string>(65537, std::string()), 8, 8);
  ASSERT_FALSE(many.empty());
  KVXN13_BLOCK q;
  EXPECT_FALSE(QueryFile(many, q));
  EXPECT_EQ(KVXN13_ERR_TOO_LARGE, q.status);
  DecodedComments(many, &status);
  EXPECT_EQ(KVXN13_ERR_TOO_LARGE, status);
  /* as many as a KVX file can hold: 65,536 empty ones */
  std::string most = Commented(std::vector<std::string>(65536, std::string()), 8, 8);
  EXPECT_TRUE(QueryFile(most, q));
  EXPECT_EQ(65535u * 2, q.commentLength);
  Call r;
  std::string kept = RunRewrite(most, kRewrites[1], &status, &r);
  ASSERT_EQ(KVXN13_RES_DONE, r.response) << "status " << r.status;
  EXPECT_EQ(65536u, r.comments.size());
  EXPECT_TRUE(QueryFile(kept, q));
  EXPECT_EQ(65535u * 2, q.commentLength);
}
