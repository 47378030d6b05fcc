/* KVX files: round trips at every stored depth, passwords, comments and orientation. */
#include <gtest/gtest.h>
#include <string.h>
#include "kvx_test.h"
#include "kvx_int.h"
#include "guardheap.h"
#include "qvt_bytes.h"
#include <bcrypt.h>
#include "qvt_support.h"

using namespace kvt;

TEST(Kvx, RoundTrips)
{
  Image four = Pattern(37, 21, 4, 16);
  Image two = Pattern(19, 9, 1, 2);
  Image eight = Pattern(40, 24, 8, 216, 2);
  Image sixteen = Pattern(48, 32, 16);
  Image colour = Pattern(64, 48, 24);
  struct Case {
    const char *name;
    const Image *img;
    int kind;
    BOOL progressive;
    const char *password, *comment;
    int orientation;
    int storedBits;
    DWORD tag;
    int tolerance;   /* at the stored depth: 0 = every pixel exact */
  } cases[] = {
      {"4-bit", &four, KVXN13_KIND_KX2E, FALSE, NULL, NULL, 0, 4, KVXN13_TAG_KX2E, 0},
      {"4-bit protected", &four, KVXN13_KIND_KX2E, FALSE, "secret", "a note", 3, 4, KVXN13_TAG_KX2E, 0},
      {"1-bit kept as 4", &two, KVXN13_KIND_KX2J, FALSE, NULL, NULL, 1, 4, KVXN13_TAG_KX2J, 0},
      {"8-bit", &eight, KVXN13_KIND_KX2E, FALSE, NULL, "eight", 0, 8, KVXN13_TAG_KX2E, 0},
      {"8-bit protected progressive", &eight, KVXN13_KIND_KX2J, TRUE, "8chars!!", NULL, 7, 8, KVXN13_TAG_KVXP, 0},
      {"16-bit", &sixteen, KVXN13_KIND_KX2E, FALSE, NULL, NULL, 2, 16, KVXN13_TAG_KX2E, 0},
      {"16-bit protected", &sixteen, KVXN13_KIND_KVXJ, FALSE, "xyzzy", NULL, 0, 16, KVXN13_TAG_KVXJ, 0},
      {"24-bit", &colour, KVXN13_KIND_KX2E, FALSE, NULL, "colour", 6, 24, KVXN13_TAG_KX2E, 6},
      {"24-bit protected", &colour, KVXN13_KIND_KX2J, FALSE, "pw", NULL, 0, 24, KVXN13_TAG_KX2J, 6},
  };
  for (const Case &c : cases) {
    LONG status = 0;
    std::string file = Encode(*c.img, c.kind, 1, 1, 0, c.progressive, c.password, c.comment, c.orientation, &status);
    ASSERT_EQ(0, status) << c.name;
    /* (a two-letter password turns up in random bytes now and then: only longer ones are looked for) */
    if (c.password && strlen(c.password) >= 5) {
      EXPECT_EQ(std::string::npos, file.find(c.password)) << c.name << ": the password is in the file";
    }
    KVXN13_BLOCK q;
    char comment[100] = "";
    ASSERT_TRUE(QueryFile(file, q, comment, sizeof(comment))) << c.name;
    EXPECT_EQ(c.tag, q.header.biCompression) << c.name;
    EXPECT_EQ(c.storedBits, q.header.biBitCount) << c.name;
    EXPECT_EQ(c.orientation, q.orientation) << c.name;
    EXPECT_STREQ(c.comment ? c.comment : "", comment) << c.name;
    EXPECT_EQ(c.tag == KVXN13_TAG_KVXJ ? 1u : 2u, q.p.query.version) << c.name;
    /* back at the stored depth (0 = as stored) */
    status = 0;
    Image back = Decode(file, 0, 0, 0, &status, c.password);
    ASSERT_EQ(0, status) << c.name;
    EXPECT_EQ(c.storedBits, back.bits) << c.name;
    if (c.storedBits <= 8) {
      ASSERT_EQ(c.img->palette.size() < 2 ? 2u : c.img->palette.size(), back.palette.size()) << c.name;
      for (int y = 0; y < back.height; y++)
        for (int x = 0; x < back.width; x++)
          ASSERT_EQ(c.img->Rgb(x, y), back.Rgb(x, y)) << c.name << " at " << x << "," << y;
    } else if (c.storedBits == 16) {
      EXPECT_TRUE(back.rows == c.img->rows) << c.name << ": 5-5-5 values changed";
    } else {
      EXPECT_LE(MaxDiff(*c.img, back), c.tolerance) << c.name;
    }
    /* and at 24 bits: palette colours exactly, 16-bit ones within their rounding */
    Image wide = Decode(file, 24, 0, 0, &status, c.password);
    EXPECT_LE(MaxDiff(*c.img, wide), c.storedBits <= 8 ? 0 : c.storedBits == 16 ? 2 : c.tolerance) << c.name;
  }
}

TEST(Kvx, Passwords)
{
  Image img = Pattern(24, 16, 24);
  std::string eight = Encode(img, KVXN13_KIND_KX2E, 10, 10, 0, FALSE, "abcdefgh");
  std::string seven = Encode(img, KVXN13_KIND_KX2E, 10, 10, 0, FALSE, "abcdefg");
  struct Case {
    const char *name;
    const std::string *file;
    const char *password;
    LONG status;
  } cases[] = {
      {"none given", &eight, NULL, KVXN13_ERR_PASSWORD_NEEDED},
      {"empty", &eight, "", KVXN13_ERR_PASSWORD_NEEDED},
      {"eighth character differs", &eight, "abcdefgX", KVXN13_ERR_PASSWORD_WRONG},
      {"wrong early", &eight, "Abcdefgh", KVXN13_ERR_PASSWORD_WRONG},
      {"too short", &eight, "abcdef", KVXN13_ERR_PASSWORD_WRONG},
      {"right", &eight, "abcdefgh", 0},
      {"seven does not open eight", &eight, "abcdefg", KVXN13_ERR_PASSWORD_WRONG},
      {"eight does not open seven", &seven, "abcdefgh", KVXN13_ERR_PASSWORD_WRONG},
      {"seven opens seven", &seven, "abcdefg", 0},
      {"case matters", &seven, "ABCDEFG", KVXN13_ERR_PASSWORD_WRONG},
  };
  for (const Case &c : cases) {
    LONG status = 99;
    Image back = Decode(*c.file, 24, 0, 0, &status, c.password);
    EXPECT_EQ(c.status, status) << c.name;
    if (!c.status) {
      EXPECT_EQ(img.width, back.width) << c.name;
    }
  }
  /* needed -> asked -> right, on one block, as a caller retries */
  KVXN13_BLOCK b;
  NewBlock(b);
  b.operation = KVXN13_OP_DECODE;
  b.p.decode.outBits = 24;
  SetInput(b, eight);
  EXPECT_EQ(KVXN13_RES_ERROR, Request(&b, KVXN13_REQ_INIT));
  EXPECT_EQ(KVXN13_ERR_PASSWORD_NEEDED, b.status);
  SetPassword(b.password, "nope");
  b.input.front = b.input.start;
  EXPECT_EQ(KVXN13_RES_ERROR, Request(&b, KVXN13_REQ_INIT));
  EXPECT_EQ(KVXN13_ERR_PASSWORD_WRONG, b.status);
  SetPassword(b.password, "abcdefgh");
  Call r;
  r.input = eight;
  EXPECT_EQ(KVXN13_RES_DONE, Drive(b, r, true));
  EXPECT_LE(MaxDiff(img, r.image), 12);
}

/* Two files of the same picture and password differ everywhere past the header */
TEST(Kvx, SaltAndNonceAreFresh)
{
  Image img = Pattern(16, 16, 24);
  std::string a = Encode(img, KVXN13_KIND_KX2E, 10, 10, 0, FALSE, "same");
  std::string b = Encode(img, KVXN13_KIND_KX2E, 10, 10, 0, FALSE, "same");
  ASSERT_EQ(a.size(), b.size());
  EXPECT_NE(a.substr(52, 16), b.substr(52, 16));
  EXPECT_NE(a.substr(128), b.substr(128));
}

/* The password guards the whole file: the header, the palette and the comments are
   authenticated with the payload, so none of them changes without the password */
TEST(Kvx, ProtectionCoversHeaderPaletteAndComments)
{
  Image pal = Pattern(24, 16, 8, 40, 2);
  std::string file = Encode(pal, KVXN13_KIND_KX2E, 8, 8, 0, FALSE, "key", "note", 2);
  ASSERT_FALSE(file.empty());
  const size_t palette = 128, comment = 128 + 40 * 4;
  auto flip = [&](size_t at, BYTE bits) {
    std::string s = file;
    s[at] = (char)(s[at] ^ bits);
    return s;
  };
  std::string swapped = file;
  swapped.replace(palette, 4, file.substr(palette + 4, 4));
  swapped.replace(palette + 4, 4, file.substr(palette, 4));
  struct Case {
    const char *name;
    std::string file;
  } cases[] = {
      {"two palette entries swapped", swapped},
      {"a palette colour changed", flip(palette + 9, 0x40)},
      {"the comment changed", flip(comment + 1, 0x20)},
      {"the orientation changed", flip(32, 1)},
      {"the resolution changed", flip(24, 1)},
      {"the quality numbers changed", flip(34, 1)},
      {"the nonce changed", flip(68, 1)},
  };
  LONG status = 99;
  Image back = Decode(file, 8, 0, 0, &status, "key");
  ASSERT_EQ(0, status);
  EXPECT_EQ(0, MaxDiff(pal, back));
  for (const Case &c : cases) {
    status = 99;
    Decode(c.file, 8, 0, 0, &status, "key");
    EXPECT_EQ(KVXN13_ERR_DAMAGED, status) << c.name;
  }
}

/* A guessed password costs an attacker what it costs the owner: the check stored in the file
   is no part of the key derivation's own output */
TEST(Kvx, PasswordCheckTakesTheWholeDerivation)
{
  std::string file = Encode(Pattern(16, 8, 24), KVXN13_KIND_KX2J, 10, 10, 0, FALSE, "guessme");
  ASSERT_FALSE(file.empty());
  BYTE derived[64];
  BCRYPT_ALG_HANDLE alg = NULL;
  ASSERT_EQ(0, BCryptOpenAlgorithmProvider(&alg, BCRYPT_SHA256_ALGORITHM, NULL, BCRYPT_ALG_HANDLE_HMAC_FLAG));
  ASSERT_EQ(0, BCryptDeriveKeyPBKDF2(alg, (PUCHAR) "guessme", 7, (PUCHAR)&file[52], 16, qvt::GetLe32(file, 48), derived, 64, 0));
  BCryptCloseAlgorithmProvider(alg, 0);
  std::string check = file.substr(96, 32);
  EXPECT_NE(std::string((char *)derived, 32), check);
  EXPECT_NE(std::string((char *)derived + 32, 32), check);
}

/* The one test that pays the library's own key rounds: files are written at 600,000 rounds, in
   the container's current version, and open with their password */
TEST(Kvx, FullKeyRoundsAndVersion)
{
  Image img = Pattern(16, 12, 24);
  KVXN13_BLOCK b;
  NewBlock(b);
  b.operation = KVXN13_OP_ENCODE;
  SetSource(b, img);
  b.p.encode.kind = KVXN13_KIND_KX2E;
  b.p.encode.luminance = b.p.encode.chrominance = 10;
  SetPassword(b.password, "full");
  Call w;
  w.input = DibRows(img);
  w.inputReverse = true;
  ASSERT_EQ(KVXN13_RES_DONE, Drive(b, w, false)) << w.status;
  ASSERT_GE(w.bytes.size(), 128u);
  EXPECT_EQ(600000u, qvt::GetLe32(w.bytes, 48));
  EXPECT_EQ(2, w.bytes[6]);
  EXPECT_EQ(1, w.bytes[7]);
  KVXN13_BLOCK q;
  ASSERT_TRUE(QueryFile(w.bytes, q));
  EXPECT_EQ(2u, q.p.query.version);
  EXPECT_EQ(1, q.p.query.versionMinor);
  LONG status = 99;
  Image back = Decode(w.bytes, 24, 0, 0, &status, "full");
  EXPECT_EQ(0, status);
  EXPECT_LE(MaxDiff(img, back), 12);
}

/* A protected file of the container's older version (2.0, made by the library before its
   header was authenticated) still opens; re-protected, it takes the current version */
TEST(Kvx, OlderVersionStillOpens)
{
  std::string old = qvt::ReadFileBytes(qvt::SourceDir() + "\\tests\\kvxn13\\fixtures\\kvx_2_0_protected.kvx");
  ASSERT_EQ(442u, old.size());
  KVXN13_BLOCK q;
  char comment[32] = "";
  ASSERT_TRUE(QueryFile(old, q, comment, sizeof(comment)));
  EXPECT_EQ(2u, q.p.query.version);
  EXPECT_EQ(0, q.p.query.versionMinor);
  EXPECT_STREQ("old version", comment);
  EXPECT_EQ(3, q.orientation);
  Image want = Pattern(24, 16, 4, 16, 5);
  LONG status = 99;
  Image back = Decode(old, 0, 0, 0, &status, "oldpass");
  ASSERT_EQ(0, status);
  ASSERT_EQ(4, back.bits);
  EXPECT_EQ(0, MaxDiff(want, back));
  Decode(old, 0, 0, 0, &status, "oldpasz");
  EXPECT_EQ(KVXN13_ERR_PASSWORD_WRONG, status);
  std::string again = Transcode(old, KVXN13_OP_TRANSCODE, KVXN13_KIND_KX2E, &status, "oldpass");
  ASSERT_EQ(0, status);
  EXPECT_EQ(1, again[7]);
  back = Decode(again, 0, 0, 0, &status, "oldpass");
  EXPECT_EQ(0, status);
  EXPECT_EQ(0, MaxDiff(want, back));
}

/* The clear JPEG stream of a picture being protected grows as it is written: every block the
   library lets go on the way, and at the end, is wiped first. The stream is known by its
   quantisation table of quality 77, which only the clear stream carries. */
TEST(Kvx, ClearStreamIsWipedWhenLetGo)
{
  Image noise = Pattern(480, 480, 24);
  unsigned rng = 5;
  for (BYTE &v : noise.rows) {
    rng = rng * 1103515245u + 12345u;
    v = (BYTE)(rng >> 16);
  }
  /* the sources, made by the library's workers in the test program (few key rounds) */
  std::string plain = Encode(noise, KVXN13_KIND_KX2J, 77, 93, 0);
  std::string locked = Encode(noise, KVXN13_KIND_KX2J, 77, 93, 0, FALSE, "pw");
  ASSERT_GT(plain.size(), 2u * 65536) << "the stream outgrows the library's first blocks";
  ASSERT_GT(locked.size(), 2u * 65536);
  /* the table as the stream carries it: its segment, then the values in zigzag order */
  static const int zigzag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                 12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};
  struct Watch {
    std::string pattern;
    int blocks = 0, clear = 0;
  } watch;
  watch.pattern = std::string("\xFF\xDB\x00\x43\x00", 5);
  unsigned int table[64];
  ASSERT_TRUE(KvQualityTable(77, FALSE, table));
  for (int k = 0; k < 64; k++)
    watch.pattern += (char)table[zigzag[k]];
  ASSERT_NE(std::string::npos, plain.find(watch.pattern)) << "the clear stream carries the table";
  ASSERT_EQ(std::string::npos, locked.find(watch.pattern)) << "the protected file does not";
  static const struct {
    const char *name;
    const std::string *source;
    bool secret;
  } cases[] = {
      /* a file protected again by the library itself (at its own key rounds) */
      {"protected again", &locked, true},
      /* the watch sees the stream where nothing asks for it to be wiped */
      {"not protected", &plain, false},
  };
  GuardedHeap guard(Library);
  ASSERT_TRUE(guard.active());
  for (const auto &c : cases) {
    watch.blocks = watch.clear = 0;
    GuardedHeap::WatchReleases(
        [](const BYTE *block, size_t size, void *arg) {
          Watch *w = (Watch *)arg;
          w->blocks++;
          if (std::string((const char *)block, size).find(w->pattern) != std::string::npos)
            w->clear++;
        },
        &watch);
    KVXN13_BLOCK b;
    NewBlock(b);
    b.operation = KVXN13_OP_TRANSCODE;
    b.p.transcode.kind = KVXN13_KIND_KX2J;
    b.p.transcode.commentMode = KVXN13_COMMENTS_KEEP;
    if (c.secret)
      SetPassword(b.password, "pw");
    Call r;
    r.input = *c.source;
    Drive(b, r, false);
    GuardedHeap::WatchReleases(NULL, NULL);
    ASSERT_EQ(KVXN13_RES_DONE, r.response) << c.name << " status " << r.status;
    EXPECT_GT(watch.blocks, 0) << c.name;
    if (c.secret) {
      EXPECT_EQ(0, watch.clear) << c.name << ": blocks let go with the clear stream in them";
    } else {
      EXPECT_GT(watch.clear, 0) << c.name;
    }
  }
  EXPECT_EQ(0u, GuardedHeap::Live()) << "blocks the library kept";
}
