/* Damaged and hostile files: every one ends in ERROR with a status, never a crash, a hang or
   a read past the bytes given (the input lies against an inaccessible page). */
#include <gtest/gtest.h>
#include <string.h>
#include "kvx_test.h"
#include "qvt_support.h"
#include "qvt_bytes.h"
#include "qvt_mutate.h"

using namespace kvt;

static LONG RunDecode(const std::string &file, const char *password, Feed feed, LONG *response)
{
  KVXN13_BLOCK b;
  NewBlock(b);
  b.operation = KVXN13_OP_DECODE;
  b.p.decode.outBits = 24;
  if (password)
    SetPassword(b.password, password);
  Call r;
  r.input = file;
  r.feed = feed;
  Drive(b, r, true);
  *response = r.response;
  return r.status;
}

TEST(Damaged, FileTable)
{
  std::string jpeg = Fixture("im_q75_422.jpg");
  size_t sof = FindMarker(jpeg, 0xC0), dqt = FindMarker(jpeg, 0xDB);
  ASSERT_NE(std::string::npos, sof);
  ASSERT_NE(std::string::npos, dqt);
  std::string kvx = Encode(Pattern(30, 20, 8, 40, 1), KVXN13_KIND_KX2E, 8, 8, 0, FALSE, NULL, "note");
  std::string locked = Encode(Pattern(30, 20, 24), KVXN13_KIND_KX2J, 8, 8, 0, FALSE, "key");
  ASSERT_FALSE(kvx.empty());
  auto edit = [](std::string s, size_t at, const std::string &bytes) {
    s.replace(at, bytes.size(), bytes);
    return s;
  };
  std::string zeroWidth = jpeg, huge = jpeg, twelveBit = jpeg, noTables = jpeg;
  qvt::SetBe16(zeroWidth, sof + 7, 0);
  qvt::SetBe16(huge, sof + 5, 65535);
  qvt::SetBe16(huge, sof + 7, 65535);
  twelveBit[sof + 4] = 12;
  noTables.erase(dqt, 2 + (size_t)qvt::GetBe16(jpeg, dqt + 2));   /* the first DQT segment */
  std::string kvxBig = kvx, kvxBigOk = kvx, kvxPayload = kvx, kvxComment = kvx, kvxWidth = kvx;
  qvt::SetLe32(kvxBig, 12, 65535);
  qvt::SetLe32(kvxBigOk, 12, 60000);
  qvt::SetLe32(kvxBigOk, 16, 60000);
  qvt::SetLe32(kvxPayload, 40, 0x7FFFFFFF);
  qvt::SetLe32(kvxWidth, 12, 10);
  size_t commentAt = 128 + 40 * 4;
  kvxComment[commentAt + 4] = 'X';   /* "note" loses its zero */
  /* arithmetic-coded data gives no sign of its own end: input that stops inside it is cut */
  std::string arith = Fixture("cj_arithmetic.jpg"), arithProgressive = Fixture("jt_arithmetic_progressive.jpg");
  ASSERT_FALSE(arithProgressive.empty());
  std::string kvxShort = kvx;
  qvt::SetLe32(kvxShort, 40, (DWORD)(kvx.size() - (128 + 40 * 4 + 5)) - 40);
  std::string lockedData = locked, lockedVerifier = locked, lockedRounds = locked, lockedSlow = locked;
  lockedData[lockedData.size() - 10] ^= 0x40;
  lockedVerifier[100] ^= 1;
  qvt::SetLe32(lockedRounds, 48, 5);
  qvt::SetLe32(lockedSlow, 48, 2000000);   /* a stall of seconds per attempt */
  struct Case {
    const char *name;
    std::string file;
    const char *password;
    LONG status;
  } cases[] = {
      {"nothing", "", NULL, KVXN13_ERR_TRUNCATED},
      {"start marker only", "\xFF\xD8", NULL, KVXN13_ERR_TRUNCATED},
      {"cut in the header", jpeg.substr(0, 100), NULL, KVXN13_ERR_TRUNCATED},
      {"cut in the data", jpeg.substr(0, jpeg.size() / 2), NULL, KVXN13_ERR_TRUNCATED},
      {"no end marker", jpeg.substr(0, jpeg.size() - 2), NULL, 0},
      {"width 0", zeroWidth, NULL, KVXN13_ERR_CORRUPT},
      {"65535 x 65535", huge, NULL, KVXN13_ERR_TOO_LARGE},
      {"12-bit samples", twelveBit, NULL, KVXN13_ERR_UNSUPPORTED},
      {"no quantisation tables", noTables, NULL, KVXN13_ERR_CORRUPT},
      {"text", std::string("hello, this is not a picture at all"), NULL, KVXN13_ERR_NOT_RECOGNISED},
      {"kvx magic only", kvx.substr(0, 4), NULL, KVXN13_ERR_TRUNCATED},
      {"kvx header size", edit(kvx, 4, std::string("\x64\x00", 2)), NULL, KVXN13_ERR_DAMAGED},
      {"kvx version 9", edit(kvx, 6, "\x09"), NULL, KVXN13_ERR_DAMAGED},
      {"kvx depth 12", edit(kvx, 20, std::string("\x0C\x00", 2)), NULL, KVXN13_ERR_DAMAGED},
      {"kvx 300 colours", edit(kvx, 22, std::string("\x2C\x01", 2)), NULL, KVXN13_ERR_DAMAGED},
      {"kvx width 0", edit(kvx, 12, std::string("\0\0\0\0", 4)), NULL, KVXN13_ERR_DAMAGED},
      {"kvx width 65535", kvxBig, NULL, KVXN13_ERR_DAMAGED},
      {"kvx 60000 x 60000", kvxBigOk, NULL, KVXN13_ERR_TOO_LARGE},
      {"kvx orientation 9", edit(kvx, 32, "\x09"), NULL, KVXN13_ERR_DAMAGED},
      {"kvx payload size 2 GB", kvxPayload, NULL, KVXN13_ERR_DAMAGED},
      {"kvx payload cut", kvx.substr(0, kvx.size() - 30), NULL, KVXN13_ERR_TRUNCATED},
      {"kvx payload length shortened", kvxShort, NULL, KVXN13_ERR_TRUNCATED},
      {"arithmetic, cut in the data", arith.substr(0, arith.size() / 2), NULL, KVXN13_ERR_TRUNCATED},
      {"arithmetic, cut near its end", arith.substr(0, arith.size() - 12), NULL, KVXN13_ERR_TRUNCATED},
      {"arithmetic, no end marker", arith.substr(0, arith.size() - 2), NULL, KVXN13_ERR_TRUNCATED},
      {"arithmetic progressive, cut in a scan", arithProgressive.substr(0, arithProgressive.size() * 3 / 5), NULL,
       KVXN13_ERR_TRUNCATED},
      {"kvx comment without its zero", kvxComment, NULL, KVXN13_ERR_DAMAGED},
      {"kvx header and payload disagree", kvxWidth, NULL, KVXN13_ERR_DAMAGED},
      {"kvx tag KVX4", edit(kvx, 8, "KVX4"), NULL, KVXN13_ERR_UNSUPPORTED},
      {"kvx unknown tag", edit(kvx, 8, "ABCD"), NULL, KVXN13_ERR_DAMAGED},
      {"kvx unknown flag", edit(kvx, 44, "\x02"), NULL, KVXN13_ERR_DAMAGED},
      {"protected, data changed", lockedData, "key", KVXN13_ERR_DAMAGED},
      {"protected, verifier changed", lockedVerifier, "key", KVXN13_ERR_PASSWORD_WRONG},
      {"protected, 5 rounds", lockedRounds, "key", KVXN13_ERR_DAMAGED},
      {"protected, 2 million rounds", lockedSlow, "key", KVXN13_ERR_DAMAGED},
  };
  for (const Case &c : cases) {
    LONG response = 0;
    LONG status = RunDecode(c.file, c.password, Feed(), &response);
    EXPECT_EQ(c.status ? KVXN13_RES_ERROR : KVXN13_RES_DONE, response) << c.name;
    EXPECT_EQ(c.status, status) << c.name;
    /* the same bytes a few at a time */
    status = RunDecode(c.file, c.password, Feed{7, 3, true}, &response);
    EXPECT_EQ(c.status, status) << c.name << " in pieces";
    /* a transcode and a query of the same bytes end calmly too */
    LONG tstatus = 0;
    Transcode(c.file, KVXN13_OP_TRANSCODE, KVXN13_KIND_JPEG, &tstatus, c.password);
    if (c.status) {
      EXPECT_NE(0, tstatus) << c.name;
    }
    KVXN13_BLOCK q;
    char comment[16];
    QueryFile(c.file, q, comment, sizeof(comment));
  }
}

/* Frame header fields out of range: table numbers, component counts, sampling factors. The
   query, a decode (whole and in pieces) and a transcode each answer a corrupt-data error. */
TEST(Damaged, HeaderFieldsOutOfRange)
{
  std::string jpeg = Fixture("im_q75_422.jpg");
  size_t sof = FindMarker(jpeg, 0xC0), sos = FindMarker(jpeg, 0xDA);
  ASSERT_NE(std::string::npos, sof);
  ASSERT_NE(std::string::npos, sos);
  ASSERT_EQ(3, (BYTE)jpeg[sof + 9]);
  /* component i's sampling byte and table number */
  auto field = [&](int comp, int which, BYTE v) {
    std::string s = jpeg;
    s[sof + 10 + 3 * comp + which] = (char)v;
    return s;
  };
  /* a frame and scan of two components: the third one's entries taken out, lengths fixed */
  std::string two = jpeg;
  two.erase(sos + 9, 2);
  two[sos + 4] = 2;
  qvt::SetBe16(two, sos + 2, 2 + 1 + 2 * 2 + 3);
  two.erase(sof + 16, 3);
  two[sof + 9] = 2;
  qvt::SetBe16(two, sof + 2, 8 + 2 * 3);
  struct Case {
    const char *name;
    std::string file;
  } cases[] = {
      {"first component, table 4", field(0, 2, 4)},
      {"first component, table 12", field(0, 2, 12)},
      {"second component, table 20", field(1, 2, 20)},
      {"second component, table 64", field(1, 2, 64)},
      {"third component, table 0x80", field(2, 2, 0x80)},
      {"first component, table 0xFF", field(0, 2, 0xFF)},
      {"sampling 0x0", field(0, 1, 0x00)},
      {"sampling 5x1", field(0, 1, 0x51)},
      {"sampling 0xFF", field(1, 1, 0xFF)},
      {"two components", two},
  };
  for (const Case &c : cases) {
    KVXN13_BLOCK q;
    char comment[16];
    EXPECT_FALSE(QueryFile(c.file, q, comment, sizeof(comment))) << c.name;
    EXPECT_EQ(KVXN13_ERR_CORRUPT, q.status) << c.name;
    LONG response = 0;
    EXPECT_EQ(KVXN13_ERR_CORRUPT, RunDecode(c.file, NULL, Feed(), &response)) << c.name;
    EXPECT_EQ(KVXN13_ERR_CORRUPT, RunDecode(c.file, NULL, Feed{5, 0, true}, &response)) << c.name << " in pieces";
    LONG status = 0;
    Transcode(c.file, KVXN13_OP_TO_PROGRESSIVE, 0, &status);
    EXPECT_EQ(KVXN13_ERR_CORRUPT, status) << c.name << " transcode";
  }
}

/* Files of the mutation campaign that once crashed or stalled the library */
TEST(Damaged, KeptMutatedFiles)
{
  struct Case {
    const char *file;
    const char *password;
    LONG status;
  } cases[] = {
      {"mutated_table_64.jpg", NULL, KVXN13_ERR_CORRUPT},
      {"mutated_rounds_8m.kvx", "pw", KVXN13_ERR_DAMAGED},
  };
  for (const Case &c : cases) {
    std::string file = qvt::ReadFileBytes(qvt::SourceDir() + "\\tests\\kvxn13\\fixtures\\" + c.file);
    ASSERT_FALSE(file.empty()) << c.file;
    KVXN13_BLOCK q;
    EXPECT_FALSE(QueryFile(file, q)) << c.file;
    EXPECT_EQ(c.status, q.status) << c.file;
    LONG response = 0;
    EXPECT_EQ(c.status, RunDecode(file, c.password, Feed(), &response)) << c.file;
    EXPECT_EQ(c.status, RunDecode(file, c.password, Feed{3, 0, true, 100}, &response)) << c.file << " through a ring";
  }
}

/* Random bytes changed and random cuts, fed in random pieces: DONE or ERROR, nothing else.
   Arithmetic-coded files, which the library holds until all of their data has come, are fed
   through a queue that wraps as well. */
TEST(Damaged, RandomDamageInRandomPieces)
{
  std::vector<std::string> sources = {Fixture("im_q50_420.jpg"), Fixture("im_progressive.jpg"),
                                      Fixture("cj_restart_rows.jpg"),
                                      Encode(Pattern(24, 16, 4, 16), KVXN13_KIND_KX2E, 8, 8, 0),
                                      Encode(Pattern(24, 16, 24), KVXN13_KIND_KX2J, 20, 20, 2, TRUE)};
  std::vector<std::string> arithmetic = {Fixture("cj_arithmetic.jpg"), Fixture("jt_arithmetic_progressive.jpg"),
                                         Fixture("jt_arithmetic_grey_progressive.jpg")};
  unsigned rng = 12345;
  auto next = [&]() {
    rng = rng * 1103515245u + 12345u;
    return rng >> 8;
  };
  int errors = 0, done = 0;
  for (int round = 0; round < 700; round++) {
    bool arith = round >= 400;
    std::string file = arith ? arithmetic[round % arithmetic.size()] : sources[round % sources.size()];
    int changes = 1 + (int)(next() % 6);
    for (int k = 0; k < changes; k++)
      file[next() % file.size()] = (char)next();
    if (round % 3 == 0)
      file.resize(next() % file.size());
    DWORD ops[] = {KVXN13_OP_DECODE, KVXN13_OP_DECODE_PROGRESSIVE, KVXN13_OP_TO_PROGRESSIVE};
    KVXN13_BLOCK b;
    NewBlock(b);
    b.operation = ops[round % 3];
    b.p.decode.outBits = round % 2 ? 24 : 8;
    b.p.decode.flags = KVXN13_F_ALL_INPUT | (round % 4 == 1 ? KVXN13_F_TWO_PASS : 0);
    Call r;
    r.input = file;
    r.feed = Feed{1 + next() % 200, 1 + next() % 1000, true};
    if (arith && round % 2)
      r.feed.ring = 64 + next() % 2000;
    r.allPasses = true;
    LONG resp = Drive(b, r, b.operation != KVXN13_OP_TO_PROGRESSIVE);
    ASSERT_TRUE(resp == KVXN13_RES_DONE || resp == KVXN13_RES_ERROR) << "round " << round << " response " << resp;
    if (resp == KVXN13_RES_ERROR) {
      errors++;
      EXPECT_LT(r.status, 0) << "round " << round;
    } else {
      done++;
    }
  }
  EXPECT_GT(errors, 50);
  EXPECT_GT(done, 10);
}

/* What the operations on a JPEG file say of it, each fed whole and in 7-byte pieces: the
   status of each (0 when DONE) */
static std::vector<LONG> StatusOfEveryOp(const std::string &file)
{
  static const struct {
    DWORD op;
    int kind;
  } ops[] = {{KVXN13_OP_DECODE, 0},
             {KVXN13_OP_DECODE_PROGRESSIVE, 0},
             {KVXN13_OP_TO_SEQUENTIAL, 0},
             {KVXN13_OP_TO_PROGRESSIVE, 0},
             {KVXN13_OP_TRANSCODE, KVXN13_KIND_JPEG},
             {KVXN13_OP_TRANSCODE, KVXN13_KIND_KX2J},
             {KVXN13_OP_TRANSCODE, KVXN13_KIND_KX2E}};
  std::vector<LONG> out;
  for (const auto &o : ops) {
    for (size_t chunk : {(size_t)0, (size_t)7}) {
      KVXN13_BLOCK b;
      NewBlock(b);
      b.operation = o.op;
      bool pixels = o.op == KVXN13_OP_DECODE || o.op == KVXN13_OP_DECODE_PROGRESSIVE;
      if (pixels)
        b.p.decode.outBits = 24;
      if (o.op == KVXN13_OP_TRANSCODE) {
        b.p.transcode.kind = (DWORD)o.kind;
        b.p.transcode.commentMode = KVXN13_COMMENTS_KEEP;
      }
      Call r;
      r.input = file;
      r.feed = Feed{chunk, 0, true};
      r.allPasses = true;
      LONG resp = Drive(b, r, pixels);
      out.push_back(resp == KVXN13_RES_DONE ? 0 : resp == KVXN13_RES_ERROR ? r.status : -resp);
    }
  }
  return out;
}

static std::string Names(const std::vector<LONG> &statuses)
{
  std::string s;
  for (LONG v : statuses)
    s += std::to_string(v) + " ";
  return s;
}

/* The decode reads on past the last row to the end marker, as the other operations do: what
   lies between the last row's data and the end marker is damage when it is damaged, and bytes
   after the end marker are nobody's business. Every operation, fed whole or in pieces, gives
   DONE or refuses with the same status. */
TEST(Damaged, DataAfterTheLastRow)
{
  std::string jpeg = Fixture("im_q50_420.jpg"), arith = Fixture("cj_arithmetic.jpg");
  ASSERT_FALSE(arith.empty());
  size_t sos = FindMarker(jpeg, 0xDA);
  ASSERT_NE(std::string::npos, sos);
  size_t sosLength = 2 + (size_t)qvt::GetBe16(jpeg, sos + 2);
  /* bytes put in before the end marker */
  auto beforeEnd = [](const std::string &s, const std::string &bytes) {
    return s.substr(0, s.size() - 2) + bytes + s.substr(s.size() - 2);
  };
  size_t arithSos = FindMarker(arith, 0xDA);
  ASSERT_NE(std::string::npos, arithSos);
  size_t arithData = arithSos + 2 + (size_t)qvt::GetBe16(arith, arithSos + 2);
  /* one byte of the data made 0xFF, which makes a marker of the byte after it */
  std::string arithMarker = arith;
  arithMarker[arithData + 20] = (char)0xFF;
  arithMarker[arithData + 21] = 0x04;
  /* the data cut off by a restart marker, where the file ends */
  std::string arithRestart = arith.substr(0, arithData + (arith.size() - arithData) / 2) + "\xFF\xD3";
  struct Case {
    const char *name;
    std::string file;
    bool damaged;
  } cases[] = {
      {"intact", jpeg, false},
      {"unknown marker", beforeEnd(jpeg, std::string("\xFF\x04", 2)), true},
      {"a second scan", beforeEnd(jpeg, jpeg.substr(sos, sosLength + 40)), true},
      {"bogus restart interval length", beforeEnd(jpeg, std::string("\xFF\xDD\x00\x05\x00\x01\x00", 7)), true},
      {"bogus table length", beforeEnd(jpeg, std::string("\xFF\xDB\x00\x01", 4)), true},
      {"segment past the end", beforeEnd(jpeg, std::string("\xFF\xE3\x00\x40" "abc", 7)), true},
      {"start marker again", beforeEnd(jpeg, std::string("\xFF\xD8", 2)), true},
      {"a comment", beforeEnd(jpeg, std::string("\xFF\xFE\x00\x05" "abc", 7)), false},
      {"appended after the end marker", jpeg + std::string("\x00\x11trailing data\xFF\xD8\xFF\x04", 19), false},
      {"a second picture after the end marker", jpeg + jpeg, false},
      {"arithmetic, intact", arith, false},
      {"arithmetic, a marker made in the data", arithMarker, true},
      {"arithmetic, data cut off by a restart marker", arithRestart, true},
      {"arithmetic, appended after the end marker", arith + std::string("\x01\x02\xFF\xFF\x00\x00zz", 8), false},
  };
  for (const Case &c : cases) {
    std::vector<LONG> st = StatusOfEveryOp(c.file);
    for (size_t i = 0; i < st.size(); i++) {
      if (c.damaged) {
        EXPECT_TRUE(st[i] == KVXN13_ERR_CORRUPT || st[i] == KVXN13_ERR_TRUNCATED)
            << c.name << ": operation " << i / 2 << (i % 2 ? " in pieces" : " whole") << " gave " << st[i];
      } else {
        EXPECT_EQ(0, st[i]) << c.name << ": operation " << i / 2 << (i % 2 ? " in pieces" : " whole");
      }
      EXPECT_EQ(st[0], st[i]) << c.name << ": " << Names(st);
    }
  }
}

/* What the decode refuses, no transcode writes out as a new file */
TEST(Damaged, TranscodesRefuseWhatTheDecodeRefuses)
{
  std::string jpeg = Fixture("im_q50_420.jpg"), q444 = Fixture("im_q95_444.jpg");
  size_t sof = FindMarker(jpeg, 0xC0), sof444 = FindMarker(q444, 0xC0);
  ASSERT_NE(std::string::npos, sof);
  ASSERT_NE(std::string::npos, sof444);
  std::string three = q444, threeV = q444, tall = jpeg, tallest = jpeg;
  three[sof444 + 11] = 0x31;   /* sampling 3x1 against 1x1 */
  threeV[sof444 + 11] = 0x13;
  qvt::SetBe16(tall, sof + 5, 61 * 30);
  qvt::SetBe16(tallest, sof + 5, 60000);
  std::string progressive = Fixture("im_progressive.jpg"), arith = Fixture("cj_arithmetic.jpg");
  size_t sofP = FindMarker(progressive, 0xC2), sofA = FindMarker(arith, 0xC9);
  ASSERT_NE(std::string::npos, sofP);
  ASSERT_NE(std::string::npos, sofA);
  qvt::SetBe16(progressive, sofP + 5, 61 * 30);
  qvt::SetBe16(arith, sofA + 5, 61 * 30);
  /* Sampling 3x1 against 2x1, which no decode here puts together, over data that fits it: a
     flat grey picture whose tables (made by a transcode) give every block the same two bits,
     so that any layout of blocks reads as well as any other */
  Image grey = Pattern(48, 16, 24);
  grey.rows.assign(grey.rows.size(), 128);
  std::string flat = Transcode(Encode(grey, KVXN13_KIND_JPEG, 8, 8, 0), KVXN13_OP_TRANSCODE, KVXN13_KIND_JPEG);
  size_t sofF = FindMarker(flat, 0xC1) != std::string::npos ? FindMarker(flat, 0xC1) : FindMarker(flat, 0xC0);
  ASSERT_NE(std::string::npos, sofF);
  ASSERT_EQ(3, (BYTE)flat[sofF + 9]);
  std::string fractional = flat;
  fractional[sofF + 11] = 0x31;
  fractional[sofF + 14] = 0x21;
  fractional[sofF + 17] = 0x21;
  struct Case {
    const char *name;
    std::string file;
    bool refused;   /* by the decode, and so by every operation */
  } cases[] = {
      {"flat picture", flat, false},
      {"sampling 3x1 against 1x1", three, true},
      {"sampling 1x3 against 1x1", threeV, true},
      {"sampling 3x1 against 2x1", fractional, true},
      {"height 30 times the data", tall, true},
      {"height 60000", tallest, true},
      {"progressive, height 30 times the data", progressive, true},
      /* arithmetic-coded data reads as zeros past its end, which the decode takes (a
         transcode into Huffman coding may still find coefficients it cannot code) */
      {"arithmetic, height 30 times the data", arith, false},
  };
  for (const Case &c : cases) {
    std::vector<LONG> st = StatusOfEveryOp(c.file);
    EXPECT_EQ(c.refused, st[0] != 0) << c.name << ": the decode gives " << st[0];
    for (size_t i = 0; i < st.size(); i++) {
      if (st[0]) {
        EXPECT_NE(0, st[i]) << c.name << ": operation " << i / 2 << (i % 2 ? " in pieces" : " whole") << ": "
                            << Names(st);
      }
    }
  }
  EXPECT_EQ(std::vector<LONG>(14, 0), StatusOfEveryOp(flat)) << Names(StatusOfEveryOp(flat));
}

/* A grey baseline file whose DC table was damaged in one byte (the symbol of a three-bit code,
   category 5, made 15) decodes, but its DC coefficients lie far outside what any 8-bit file
   holds. Huffman coding cannot write them; arithmetic coding could, into a file that no decode
   reads. Every rewrite refuses it as damaged, the same way; a requantising transcode, which
   brings every coefficient into range, writes a file that reads. So too the files of the
   mutation campaign that once came out of the arithmetic transcode unreadable (an arithmetic
   file made 32,829 rows high, whose data past its end decodes to coefficients out of range;
   a CMYK file whose DC table gives a three-bit code category 13 instead of 5). */
TEST(Damaged, CoefficientsNoFileHoldsAreRefusedByEveryRewrite)
{
  JpegRecipe recipe;
  recipe.space = JCS_GRAYSCALE;
  std::string grey = MakeJpeg(recipe);
  size_t dht = FindMarker(grey, 0xC4);
  ASSERT_NE(std::string::npos, dht);
  ASSERT_EQ(0x00, (BYTE)grey[dht + 4]) << "the first table is the DC one";
  ASSERT_EQ(5, (BYTE)grey[dht + 26]) << "libjpeg's standard DC table";
  grey[dht + 26] = 15;
  auto kept = [](const char *name) {
    return qvt::ReadFileBytes(qvt::SourceDir() + "\\tests\\kvxn13\\fixtures\\" + name);
  };
  struct Case {
    const char *name;
    std::string file;
  } cases[] = {
      {"grey, DC table damaged", grey},
      {"mutated_unreadable_arithmetic.jpg", kept("mutated_unreadable_arithmetic.jpg")},
      {"mutated_unreadable_cmyk.jpg", kept("mutated_unreadable_cmyk.jpg")},
  };
  for (const Case &c : cases) {
    ASSERT_FALSE(c.file.empty()) << c.name;
    LONG status = -1;
    Decode(c.file, 24, 0, 0, &status);
    ASSERT_EQ(0, status) << c.name << ": the damaged file decodes";
    for (const Rewrite &w : kRewrites) {
      std::string out = RunRewrite(c.file, w, &status);
      EXPECT_EQ(KVXN13_ERR_CORRUPT, status) << c.name << ", " << w.name;
      if (!status) {
        Decode(out, 24, 0, 0, &status);
        EXPECT_EQ(0, status) << c.name << ", " << w.name << ": what it wrote does not read";
      }
    }
    KVXN13_BLOCK b;
    NewBlock(b);
    b.operation = KVXN13_OP_TRANSCODE;
    b.p.transcode.kind = KVXN13_KIND_KX2E;
    b.p.transcode.commentMode = KVXN13_COMMENTS_KEEP;
    b.p.transcode.requantise = 1;
    b.p.transcode.luminance = b.p.transcode.chrominance = 20;
    Call r;
    r.input = c.file;
    ASSERT_EQ(KVXN13_RES_DONE, Drive(b, r, false)) << c.name << ", requantised: status " << r.status;
    Decode(r.bytes, 24, 0, 0, &status);
    EXPECT_EQ(0, status) << c.name << ", requantised";
  }
}

/* Mutated files (a seeded generator, a few thousand, here in the suite) through every lossless
   rewrite: what a rewrite writes, the library reads again; a file it cannot write so that it
   reads, it refuses. Pictures the header makes large are only counted (their data reads as
   zeros up to the caps, which takes its time and proves nothing here). */
TEST(Damaged, RewrittenMutatedFilesReadAgain)
{
  JpegRecipe grey, greyProgressive, cmyk;
  grey.space = greyProgressive.space = JCS_GRAYSCALE;
  greyProgressive.progressive = true;
  cmyk.space = JCS_CMYK;
  cmyk.adobe = 0;
  struct Source {
    const char *name;
    std::string bytes;
  } sources[] = {
      {"grey", MakeJpeg(grey)},
      {"grey progressive", MakeJpeg(greyProgressive)},
      {"cmyk without a marker", MakeJpeg(cmyk)},
      {"420", Fixture("im_q50_420.jpg")},
      {"444", Fixture("im_q95_444.jpg")},
      {"progressive", Fixture("im_progressive.jpg")},
      {"restarts", Fixture("cj_restart_rows.jpg")},
      {"arithmetic", Fixture("cj_arithmetic.jpg")},
      {"arithmetic progressive", Fixture("jt_arithmetic_progressive.jpg")},
      {"kvx palette kx2e", Encode(Pattern(40, 24, 8, 100, 4), KVXN13_KIND_KX2E, 6, 6, 0, FALSE, NULL, "kept")},
      {"kvx progressive", Encode(Pattern(33, 20, 24), KVXN13_KIND_KX2J, 12, 14, 2, TRUE)},
  };
  for (const Source &s : sources)
    ASSERT_FALSE(s.bytes.empty()) << s.name;
  unsigned rng = 20240607;
  const int count = 3000;
  int written = 0, refused = 0, unreadable = 0, large = 0;
  for (int n = 0; n < count; n++) {
    const Source &src = sources[qvt::MutNext(rng) % (sizeof(sources) / sizeof(sources[0]))];
    /* the fields changed lie in the header: its tables, up to the first scan's data */
    size_t sos = FindMarker(src.bytes, 0xDA);
    std::string file = qvt::Mutate(src.bytes, rng, sos == std::string::npos ? 1024 : sos + 14);
    const Rewrite &w = kRewrites[qvt::MutNext(rng) % (sizeof(kRewrites) / sizeof(kRewrites[0]))];
    KVXN13_BLOCK q;
    if (QueryFile(file, q) && (ULONGLONG)q.header.biWidth * (ULONGLONG)abs(q.header.biHeight) > 4000000) {
      large++;
      continue;
    }
    LONG status = 0, back = 0;
    std::string out = RunRewrite(file, w, &status);
    if (status) {
      refused++;
      continue;
    }
    written++;
    Decode(out, 24, 0, 0, &back);
    if (back && ++unreadable <= 5)
      ADD_FAILURE() << "file " << n << " (" << src.name << ", " << w.name << "): written, but its decode gives " << back;
  }
  printf("%d files: %d written, %d refused, %d unreadable, %d large\n", count, written, refused, unreadable, large);
  EXPECT_EQ(0, unreadable);
  EXPECT_GT(written, count / 4);
  EXPECT_GT(refused, count / 10);
}
