/* Lossless transcodes: the coefficients stay, so the pixels stay; what changes is the
   container, the coding, the comments, the orientation and the protection. */
#include <gtest/gtest.h>
#include <string.h>
#include "kvx_test.h"
#include "qvt_support.h"
#include "guardheap.h"
#include "scanscr.h"
#include "qvt_bytes.h"
#include "kvx_int.h"

using namespace kvt;

TEST(Transcode, PixelsStayAndTagsChange)
{
  Image pal = Pattern(40, 24, 8, 100, 4);
  std::string kvx = Encode(pal, KVXN13_KIND_KX2E, 6, 6, 0, FALSE, NULL, "kept");
  std::string kvxp = Encode(Pattern(33, 20, 24), KVXN13_KIND_KX2J, 12, 14, 2, TRUE);
  struct Case {
    const char *name;
    std::string source;
    DWORD op;
    int kind;
    DWORD tag;
    const char *jpegtranReference;   /* the same change made by jpegtran, decoded by djpeg */
    int tolerance;                   /* a palette KVX source decodes snapped to its palette */
  } cases[] = {
      {"to progressive", Fixture("im_q75_422.jpg"), KVXN13_OP_TO_PROGRESSIVE, 0, KVXN13_TAG_PJPG, "jt_progressive.ppm", 0},
      {"to sequential", Fixture("im_progressive.jpg"), KVXN13_OP_TO_SEQUENTIAL, 0, KVXN13_TAG_JPEG, "jt_sequential.ppm", 0},
      {"grey to progressive", Fixture("im_grey.jpg"), KVXN13_OP_TO_PROGRESSIVE, 0, KVXN13_TAG_PJPG, NULL, 0},
      {"restarts to sequential", Fixture("cj_restart_rows.jpg"), KVXN13_OP_TO_SEQUENTIAL, 0, KVXN13_TAG_JPEG, NULL, 0},
      {"arithmetic to jpeg", Fixture("cj_arithmetic.jpg"), KVXN13_OP_TRANSCODE, KVXN13_KIND_JPEG, KVXN13_TAG_JPEG, NULL, 0},
      {"jpeg to kvx", Fixture("im_q50_420.jpg"), KVXN13_OP_TRANSCODE, KVXN13_KIND_KX2E, KVXN13_TAG_KX2E, NULL, 0},
      {"jpeg to kvx huffman", Fixture("im_q50_420.jpg"), KVXN13_OP_TRANSCODE, KVXN13_KIND_KX2J, KVXN13_TAG_KX2J, NULL, 0},
      {"kvx to jpeg", kvx, KVXN13_OP_TRANSCODE, KVXN13_KIND_JPEG, KVXN13_TAG_JPEG, NULL, 2},
      {"kvx progressive to sequential", kvxp, KVXN13_OP_TO_SEQUENTIAL, 0, KVXN13_TAG_KX2J, NULL, 0},
      {"cmyk to jpeg", Fixture("im_cmyk.jpg"), KVXN13_OP_TRANSCODE, KVXN13_KIND_JPEG, KVXN13_TAG_JPEG, NULL, 0},
  };
  for (const Case &c : cases) {
    LONG status = 0;
    std::string out = Transcode(c.source, c.op, c.kind, &status);
    ASSERT_EQ(0, status) << c.name;
    KVXN13_BLOCK q;
    ASSERT_TRUE(QueryFile(out, q)) << c.name;
    EXPECT_EQ(c.tag, q.header.biCompression) << c.name;
    Image before = Decode(c.source, 24), after = Decode(out, 24);
    ASSERT_GT(after.width, 0) << c.name;
    EXPECT_LE(MaxDiff(before, after), c.tolerance) << c.name;
    if (c.jpegtranReference) {
      EXPECT_EQ(0, MaxDiff(ReadPpm(Fixture(c.jpegtranReference)), after)) << c.name;
    }
    if ((c.tag == KVXN13_TAG_JPEG || c.tag == KVXN13_TAG_PJPG) && !strstr(c.name, "cmyk")) {   /* djpeg gives no CMYK PPM */
      std::string base = qvt::WrittenPath("w_t_" + std::to_string(&c - cases));
      qvt::WriteFileBytes(base + ".jpg", out);
      WriteRgb(base, after);
    }
  }
  /* a palette KVX image keeps its palette through a change of container and back */
  std::string viaJpeg = Transcode(Transcode(kvx, KVXN13_OP_TRANSCODE, KVXN13_KIND_KX2E), KVXN13_OP_TO_SEQUENTIAL, 0);
  KVXN13_BLOCK q;
  char comment[32] = "";
  ASSERT_TRUE(QueryFile(viaJpeg, q, comment, sizeof(comment)));
  EXPECT_EQ(8, q.header.biBitCount);
  EXPECT_EQ(100u, q.header.biClrUsed);
  EXPECT_STREQ("kept", comment);
}

/* Scan records from the caller: the file gets exactly those scans. A repack is lossless, so a
   script that leaves out any bit of any coefficient of any component is refused; a record for
   all components (3) carries each component of the file, four of a CMYK one. The library's
   own memory lies against guard pages: a scan list written past its end stops the test. */
TEST(Transcode, ScanScripts)
{
  const SCANREC three[] = {{3, 0, 0, 0, 0}, {0, 1, 63, 0, 2}, {0, 1, 63, 2, 1}, {0, 1, 63, 1, 0},
                           {1, 1, 63, 0, 0}, {2, 1, 63, 0, 0}};
  const SCANREC split[] = {{3, 0, 0, 0, 0}, {1, 1, 63, 0, 0}, {2, 1, 63, 0, 0}, {0, 1, 63, 0, 2},
                           {0, 1, 63, 2, 1}, {0, 1, 30, 1, 0}, {0, 31, 63, 1, 0}};
  const SCANREC all[] = {{3, 0, 0, 0, 0}, {3, 1, 63, 0, 2}, {3, 1, 63, 2, 1}, {3, 1, 63, 1, 0}};
  const SCANREC dcRefined[] = {{3, 0, 0, 0, 1}, {3, 1, 5, 0, 0}, {3, 6, 63, 0, 0}, {3, 0, 0, 1, 0}};
  const SCANREC dcOnly[] = {{3, 0, 0, 0, 0}};
  const SCANREC dcLastBitMissing[] = {{3, 0, 0, 0, 1}, {3, 1, 63, 0, 0}};
  const SCANREC acLastBitMissing[] = {{3, 0, 0, 0, 0}, {3, 1, 63, 0, 2}, {3, 1, 63, 2, 1}};
  const SCANREC acBitSkipped[] = {{3, 0, 0, 0, 0}, {3, 1, 63, 0, 2}, {3, 1, 63, 2, 0}};
  const SCANREC lastCoefMissing[] = {{3, 0, 0, 0, 0}, {3, 1, 62, 0, 0}};
  const SCANREC chromaMissing[] = {{3, 0, 0, 0, 0}, {0, 1, 63, 0, 0}};
  const SCANREC sentTwice[] = {{3, 0, 0, 0, 0}, {3, 1, 63, 0, 0}, {0, 1, 63, 0, 0}};
  const SCANREC acBeforeDc[] = {{0, 1, 63, 0, 0}, {3, 0, 0, 0, 0}, {1, 1, 63, 0, 0}, {2, 1, 63, 0, 0}};
  const SCANREC dcWithAc[] = {{3, 0, 63, 0, 0}};
  const SCANREC bad[] = {{3, 0, 0, 0, 0}, {0, 5, 2, 0, 0}};
  const SCANREC noDc[] = {{0, 1, 63, 0, 0}};
  struct Case {
    const char *name;
    const char *file;
    const SCANREC *recs;
    DWORD count;
    DWORD scans;   /* scans the decode reads, 0 = not checked */
    LONG status;
  } cases[] = {
      {"six records", "im_q75_422.jpg", three, 6, 6, 0},
      {"seven records", "im_q75_422.jpg", split, 7, 7, 0},
      {"grey keeps its own scans", "im_grey.jpg", three, 6, 4, 0},
      {"standard progression", "im_q75_422.jpg", NULL, 0, 10, 0},
      {"standard progression of cmyk", "im_cmyk.jpg", NULL, 0, 0, 0},
      {"all components", "im_q75_422.jpg", all, 4, 10, 0},
      {"all four components of cmyk", "im_cmyk.jpg", all, 4, 13, 0},
      {"all components of grey", "im_grey.jpg", all, 4, 4, 0},
      {"dc refined last", "im_cmyk.jpg", dcRefined, 4, 10, 0},
      {"cmyk by the three-component script", "im_cmyk.jpg", three, 6, 0, KVXN13_ERR_BAD_SCRIPT},
      {"cmyk by the split script", "im_cmyk.jpg", split, 7, 0, KVXN13_ERR_BAD_SCRIPT},
      {"DC only", "im_q75_422.jpg", dcOnly, 1, 0, KVXN13_ERR_BAD_SCRIPT},
      {"grey DC only", "im_grey.jpg", dcOnly, 1, 0, KVXN13_ERR_BAD_SCRIPT},
      {"DC without its last bit", "im_q75_422.jpg", dcLastBitMissing, 2, 0, KVXN13_ERR_BAD_SCRIPT},
      {"AC without its last bit", "im_cmyk.jpg", acLastBitMissing, 3, 0, KVXN13_ERR_BAD_SCRIPT},
      {"AC skipping a bit", "im_q75_422.jpg", acBitSkipped, 3, 0, KVXN13_ERR_BAD_SCRIPT},
      {"last coefficient missing", "im_q75_422.jpg", lastCoefMissing, 2, 0, KVXN13_ERR_BAD_SCRIPT},
      {"chroma missing", "im_q75_422.jpg", chromaMissing, 2, 0, KVXN13_ERR_BAD_SCRIPT},
      {"a coefficient sent twice", "im_q75_422.jpg", sentTwice, 3, 0, KVXN13_ERR_BAD_SCRIPT},
      {"AC before DC", "im_q75_422.jpg", acBeforeDc, 4, 0, KVXN13_ERR_BAD_SCRIPT},
      {"DC and AC in one scan", "im_q75_422.jpg", dcWithAc, 1, 0, KVXN13_ERR_BAD_SCRIPT},
      {"Ss after Se", "im_q75_422.jpg", bad, 2, 0, KVXN13_ERR_BAD_SCRIPT},
      {"no DC scan", "im_q75_422.jpg", noDc, 1, 0, KVXN13_ERR_BAD_SCRIPT},
  };
  GuardedHeap guard(Library);
  ASSERT_TRUE(guard.active());
  for (const Case &c : cases) {
    KVXN13_BLOCK b;
    NewBlock(b);
    b.operation = KVXN13_OP_TO_PROGRESSIVE;
    b.p.repack.scans = (SCANREC *)c.recs;
    b.p.repack.scanCount = c.count;
    Call r;
    r.input = Fixture(c.file);
    Drive(b, r, false);
    if (c.status) {
      EXPECT_EQ(KVXN13_RES_ERROR, r.response) << c.name;
      EXPECT_EQ(c.status, r.status) << c.name;
      continue;
    }
    ASSERT_EQ(KVXN13_RES_DONE, r.response) << c.name << " status " << r.status;
    KVXN13_BLOCK d;
    NewBlock(d);
    d.operation = KVXN13_OP_DECODE;
    d.p.decode.outBits = 24;
    Call back;
    back.input = r.bytes;
    ASSERT_EQ(KVXN13_RES_DONE, Drive(d, back, true)) << c.name;
    if (c.scans) {
      EXPECT_EQ(c.scans, d.p.decode.scans) << c.name;
    }
    EXPECT_EQ(0, MaxDiff(Decode(r.input, 24), back.image)) << c.name;
  }
  EXPECT_EQ(0u, GuardedHeap::Live()) << "blocks the library kept";
}

/* The plug-ins' own scripts on every kind of file: the complete ones repack every coefficient
   (a grey file leaves out the colour records), the ones that send only part are refused, and
   no script of three components carries the fourth component of a CMYK file. */
TEST(Transcode, OwnScriptsRepackEverythingOrNothing)
{
  static const struct {
    const char *script;
    bool complete;   /* of one- and three-component files */
  } scripts[] = {
      {"scan143.txt", true}, {"scan144.txt", true}, {"scan145.txt", true},
      {"scan146.txt", false}, {"scan147.txt", false}, {"scan148.txt", false},
  };
  static const struct {
    const char *file;
    int components;
  } files[] = {{"im_q50_420.jpg", 3}, {"im_grey.jpg", 1}, {"im_cmyk.jpg", 4}};
  GuardedHeap guard(Library);
  ASSERT_TRUE(guard.active());
  for (const auto &sc : scripts) {
    std::string text = qvt::ReadFileBytes(qvt::SourceDir() + "\\common\\scanscript\\" + sc.script);
    ASSERT_FALSE(text.empty()) << sc.script;
    SCANREC *recs = NULL;
    int count = 0;
    ASSERT_TRUE(ParseScanScript(text.data(), (int)text.size(), &recs, &count)) << sc.script;
    for (const auto &f : files) {
      std::string name = std::string(sc.script) + " on " + f.file;
      KVXN13_BLOCK b;
      NewBlock(b);
      b.operation = KVXN13_OP_TO_PROGRESSIVE;
      b.p.repack.scans = recs;
      b.p.repack.scanCount = (DWORD)count;
      Call r;
      r.input = Fixture(f.file);
      Drive(b, r, false);
      if (!sc.complete || f.components == 4) {
        EXPECT_EQ(KVXN13_RES_ERROR, r.response) << name;
        EXPECT_EQ(KVXN13_ERR_BAD_SCRIPT, r.status) << name;
        continue;
      }
      ASSERT_EQ(KVXN13_RES_DONE, r.response) << name << " status " << r.status;
      KVXN13_BLOCK q;
      ASSERT_TRUE(QueryFile(r.bytes, q)) << name;
      EXPECT_EQ((DWORD)KVXN13_TAG_PJPG, q.header.biCompression) << name;
      EXPECT_EQ(0, MaxDiff(Decode(r.input, 24), Decode(r.bytes, 24))) << name;
    }
    SCR_FreeRecords(recs);
  }
  EXPECT_EQ(0u, GuardedHeap::Live()) << "blocks the library kept";
}

/* Scripts made by changing the good ones at random (fields set to edge values, records
   dropped, doubled or swapped), on files of one, three and four components: a repack either
   gives the source's pixels exactly or refuses the script, and a progressive encode either
   writes a file or refuses; nothing reads or writes outside the library's blocks. */
TEST(Transcode, ChangedScriptsRepackExactlyOrNot)
{
  const std::vector<SCANREC> seeds[] = {
      {{3, 0, 0, 0, 0}, {0, 1, 63, 0, 2}, {0, 1, 63, 2, 1}, {0, 1, 63, 1, 0}, {1, 1, 63, 0, 0}, {2, 1, 63, 0, 0}},
      {{3, 0, 0, 0, 0}, {3, 1, 63, 0, 2}, {3, 1, 63, 2, 1}, {3, 1, 63, 1, 0}},
      {{3, 0, 0, 0, 1}, {3, 1, 5, 0, 0}, {3, 6, 63, 0, 0}, {3, 0, 0, 1, 0}},
  };
  const char *files[] = {"im_q75_422.jpg", "im_grey.jpg", "im_cmyk.jpg"};
  std::string sources[3];
  Image decoded[3];
  for (int f = 0; f < 3; f++) {
    sources[f] = Fixture(files[f]);
    decoded[f] = Decode(sources[f], 24);
  }
  Image pattern = Pattern(24, 16, 24);
  static const LONG edge[] = {-1, 0, 1, 2, 3, 4, 10, 11, 13, 14, 62, 63, 64, 0x7FFFFFFF};
  unsigned rng = 12345;
  auto next = [&](unsigned n) {
    rng = rng * 1103515245u + 12345u;
    return (rng >> 8) % n;
  };
  GuardedHeap guard(Library);
  ASSERT_TRUE(guard.active());
  int exact = 0, refused = 0;
  for (int round = 0; round < 150; round++) {
    std::vector<SCANREC> recs = seeds[next(3)];
    for (unsigned k = 1 + next(3); k > 0; k--) {
      size_t i = next((unsigned)recs.size());
      switch (next(5)) {
      case 0: recs.erase(recs.begin() + (long)i); break;
      case 1: recs.insert(recs.begin() + (long)i, recs[i]); break;
      case 2: std::swap(recs[i], recs[next((unsigned)recs.size())]); break;
      default: (&recs[i].component)[next(5)] = edge[next(sizeof(edge) / sizeof(edge[0]))]; break;
      }
      if (recs.empty())
        recs.push_back({3, 0, 0, 0, 0});
    }
    int f = round % 3;
    std::string name = "round " + std::to_string(round) + " on " + files[f];
    KVXN13_BLOCK b;
    NewBlock(b);
    b.operation = KVXN13_OP_TO_PROGRESSIVE;
    b.p.repack.scans = recs.data();
    b.p.repack.scanCount = (DWORD)recs.size();
    Call r;
    r.input = sources[f];
    Drive(b, r, false);
    if (r.response == KVXN13_RES_DONE) {
      exact++;
      EXPECT_EQ(0, MaxDiff(decoded[f], Decode(r.bytes, 24))) << name;
    } else {
      refused++;
      EXPECT_EQ(KVXN13_RES_ERROR, r.response) << name;
      EXPECT_EQ(KVXN13_ERR_BAD_SCRIPT, r.status) << name;
    }
    /* the same records for an encode of three components */
    KVXN13_BLOCK e;
    NewBlock(e);
    e.operation = KVXN13_OP_ENCODE_PROGRESSIVE;
    SetSource(e, pattern);
    e.p.encode.kind = KVXN13_KIND_JPEG;
    e.p.encode.luminance = e.p.encode.chrominance = 20;
    e.p.encode.scans = recs.data();
    e.p.encode.scanCount = (DWORD)recs.size();
    Call w;
    w.input = DibRows(pattern);
    w.inputReverse = true;
    Drive(e, w, false);
    if (w.response != KVXN13_RES_DONE) {
      EXPECT_EQ(KVXN13_ERR_BAD_SCRIPT, w.status) << name << " (encode)";
    }
  }
  EXPECT_GT(exact, 0);
  EXPECT_GT(refused, 0);
  EXPECT_EQ(0u, GuardedHeap::Live()) << "blocks the library kept";
}

TEST(Transcode, OptionsOfATranscode)
{
  std::string source = Fixture("im_q95_444.jpg");
  std::string commented = Fixture("im_comment.jpg");
  struct Case {
    const char *name;
    const std::string *file;
    int kind;
    DWORD requantise, lum, chrom;
    DWORD commentMode;
    const char *comment;
    int orientation;
    const char *expectComment;
    int minDiff, maxDiff;
  } cases[] = {
      {"keep everything", &commented, KVXN13_KIND_JPEG, 0, 0, 0, KVXN13_COMMENTS_KEEP, NULL, 0, "first comment", 0, 0},
      {"replace the comment", &commented, KVXN13_KIND_JPEG, 0, 0, 0, KVXN13_COMMENTS_REPLACE, "new one", 0, "new one", 0, 0},
      {"delete the comments", &commented, KVXN13_KIND_JPEG, 0, 0, 0, KVXN13_COMMENTS_REPLACE, NULL, 0, "", 0, 0},
      {"turn and flip", &source, KVXN13_KIND_JPEG, 0, 0, 0, KVXN13_COMMENTS_KEEP, NULL, 3, "", 0, 0},
      {"kvx turned", &source, KVXN13_KIND_KX2E, 0, 0, 0, KVXN13_COMMENTS_KEEP, NULL, 6, "", 0, 0},
      {"requantise coarser", &source, KVXN13_KIND_JPEG, 1, 60, 70, KVXN13_COMMENTS_KEEP, NULL, 0, "", 1, 80},
      {"requantise into kvx", &source, KVXN13_KIND_KX2E, 1, 40, 40, KVXN13_COMMENTS_REPLACE, "kvx", 2, "kvx", 1, 60},
  };
  for (const Case &c : cases) {
    KVXN13_BLOCK b;
    NewBlock(b);
    b.operation = KVXN13_OP_TRANSCODE;
    b.p.transcode.kind = (DWORD)c.kind;
    b.p.transcode.requantise = c.requantise;
    b.p.transcode.luminance = c.lum;
    b.p.transcode.chrominance = c.chrom;
    b.p.transcode.commentMode = c.commentMode;
    b.orientation = c.orientation;
    std::string text = c.comment ? c.comment : "";
    b.comment = &text[0];
    b.commentLength = (DWORD)text.size();
    b.commentSize = (DWORD)text.size() + 1;
    Call r;
    r.input = *c.file;
    ASSERT_EQ(KVXN13_RES_DONE, Drive(b, r, false)) << c.name << " status " << r.status;
    if (c.commentMode == KVXN13_COMMENTS_KEEP && c.file == &commented) {
      ASSERT_EQ(1u, r.comments.size()) << c.name;
      EXPECT_EQ("first comment", r.comments[0]) << c.name;
    }
    KVXN13_BLOCK q;
    char comment[64] = "";
    ASSERT_TRUE(QueryFile(r.bytes, q, comment, sizeof(comment))) << c.name;
    EXPECT_STREQ(c.expectComment, comment) << c.name;
    EXPECT_EQ(c.orientation, q.orientation) << c.name;
    if (c.requantise) {
      EXPECT_EQ(c.lum, q.p.query.luminance) << c.name;
      EXPECT_EQ(c.chrom, q.p.query.chrominance) << c.name;
      EXPECT_LT(r.bytes.size(), c.file->size()) << c.name;
    }
    int diff = MaxDiff(Decode(*c.file, 24), Decode(r.bytes, 24));
    EXPECT_GE(diff, c.minDiff) << c.name;
    EXPECT_LE(diff, c.maxDiff) << c.name;
  }
}

/* A protected KVX source: opened with its password; KVX results keep or change protection */
TEST(Transcode, Protection)
{
  Image img = Pattern(32, 24, 24);
  std::string locked = Encode(img, KVXN13_KIND_KX2E, 8, 8, 0, FALSE, "old");
  LONG status = 0;
  EXPECT_TRUE(Transcode(locked, KVXN13_OP_TRANSCODE, KVXN13_KIND_JPEG, &status).empty());
  EXPECT_EQ(KVXN13_ERR_PASSWORD_NEEDED, status);
  std::string open = Transcode(locked, KVXN13_OP_TRANSCODE, KVXN13_KIND_JPEG, &status, "old");
  ASSERT_EQ(0, status);
  EXPECT_EQ(img.width, Decode(open, 24).width);
  /* to KVX without a new password: still locked with the old one */
  std::string kept = Transcode(locked, KVXN13_OP_TRANSCODE, KVXN13_KIND_KX2E, &status, "old");
  ASSERT_EQ(0, status);
  Decode(kept, 24, 0, 0, &status);
  EXPECT_EQ(KVXN13_ERR_PASSWORD_NEEDED, status);
  Decode(kept, 24, 0, 0, &status, "old");
  EXPECT_EQ(0, status);
  /* a new password replaces it */
  std::string changed = Transcode(locked, KVXN13_OP_TRANSCODE, KVXN13_KIND_KX2E, &status, "old", "new");
  ASSERT_EQ(0, status);
  Decode(changed, 24, 0, 0, &status, "old");
  EXPECT_EQ(KVXN13_ERR_PASSWORD_WRONG, status);
  Image back = Decode(changed, 24, 0, 0, &status, "new");
  EXPECT_EQ(0, status);
  EXPECT_EQ(0, MaxDiff(Decode(locked, 24, 0, 0, NULL, "old"), back));
  /* a plain JPEG gets a password on its way into KVX */
  std::string fresh = Transcode(Fixture("im_q75_422.jpg"), KVXN13_OP_TRANSCODE, KVXN13_KIND_KX2E, &status, NULL, "pw");
  ASSERT_EQ(0, status);
  Decode(fresh, 24, 0, 0, &status);
  EXPECT_EQ(KVXN13_ERR_PASSWORD_NEEDED, status);
}

/* The JPEG stream of a file: itself, or the payload of an unprotected KVX file */
static std::string JpegStream(const std::string &file)
{
  if (file.size() < 128 || file.compare(0, 4, "KVX\x1A") != 0)
    return file;
  size_t at = 128 + (size_t)qvt::GetLe16(file, 22) * 4 + qvt::GetLe32(file, 36);
  return at < file.size() ? file.substr(at, qvt::GetLe32(file, 40)) : std::string();
}

/* What libjpeg makes of a JPEG stream's Adobe marker: -1 none (or none it can read), else the
   colour transform it names */
static int AdobeTransform(const std::string &jpeg)
{
  struct jpeg_decompress_struct d;
  jmp_buf jump;
  KvErr err;
  KvErrInit(&err, &jump);
  d.err = &err.pub;
  if (setjmp(jump)) {
    jpeg_destroy_decompress(&d);
    return -2;
  }
  jpeg_create_decompress(&d);
  jpeg_mem_src(&d, (const unsigned char *)jpeg.data(), (unsigned long)jpeg.size());
  jpeg_read_header(&d, TRUE);
  int t = d.saw_Adobe_marker ? d.Adobe_transform : -1;
  jpeg_destroy_decompress(&d);
  return t;
}

/* A file's colours as the decode reads them rest on what its Adobe marker says (CMYK inks
   stored inverted or not, YCCK or CMYK, RGB or YCbCr), and a damaged marker says nothing. A
   lossless rewrite carries that over: its result has the marker exactly when the source has
   one that reads, with the same transform, and reads as the same pixels, whatever container
   or coding it has. */
TEST(Transcode, LosslessRewritesKeepTheColourMarker)
{
  auto recipe = [](J_COLOR_SPACE space, int adobe, bool progressive = false, const char *app14 = NULL,
                 size_t app14Bytes = 0) {
    JpegRecipe s;
    s.space = space;
    s.adobe = adobe;
    s.progressive = progressive;
    if (app14)
      s.markers.push_back({JPEG_APP0 + 14, std::string(app14, app14Bytes)});
    return s;
  };
  static const char shortAdobe[] = "Adobe\0d";                          /* cut before its transform */
  static const char misnamed[] = "Adobf\0d\0\0\0\0\0";                  /* not the marker's name */
  struct Source {
    const char *name;
    std::string file;
    int transform;   /* what the decode takes from its Adobe marker: -1 none */
  } sources[] = {
      {"cmyk without a marker", MakeJpeg(recipe(JCS_CMYK, 0)), -1},
      {"progressive cmyk without a marker", MakeJpeg(recipe(JCS_CMYK, 0, true)), -1},
      {"cmyk with a marker cut short", MakeJpeg(recipe(JCS_CMYK, 0, false, shortAdobe, sizeof(shortAdobe) - 1)), -1},
      {"cmyk with a misnamed marker", MakeJpeg(recipe(JCS_CMYK, 0, false, misnamed, sizeof(misnamed) - 1)), -1},
      {"cmyk with a marker", MakeJpeg(recipe(JCS_CMYK, 1)), 0},
      {"ycck", MakeJpeg(recipe(JCS_YCCK, 1)), 2},
      {"ycck of ImageMagick", Fixture("im_cmyk.jpg"), 2},
      {"rgb with a marker", MakeJpeg(recipe(JCS_RGB, 1)), 0},
      {"rgb by its component names", MakeJpeg(recipe(JCS_RGB, 0)), -1},
      {"ycbcr", MakeJpeg(recipe(JCS_YCbCr, -1)), -1},
  };
  for (const Source &src : sources) {
    ASSERT_FALSE(src.file.empty()) << src.name;
    ASSERT_EQ(src.transform, AdobeTransform(src.file)) << src.name;
    Image before = Decode(src.file, 24);
    ASSERT_GT(before.width, 0) << src.name;
    for (const Rewrite &w : kRewrites) {
      LONG status = 0;
      std::string out = RunRewrite(src.file, w, &status);
      ASSERT_EQ(0, status) << src.name << ", " << w.name;
      EXPECT_EQ(src.transform, AdobeTransform(JpegStream(out))) << src.name << ", " << w.name;
      EXPECT_EQ(0, MaxDiff(before, Decode(out, 24))) << src.name << ", " << w.name;
      /* and once more from the result, as a second rewrite takes it */
      std::string again = RunRewrite(out, kRewrites[0], &status);
      ASSERT_EQ(0, status) << src.name << ", " << w.name << ", then to jpeg";
      EXPECT_EQ(0, MaxDiff(before, Decode(again, 24))) << src.name << ", " << w.name << ", then to jpeg";
    }
  }
}
