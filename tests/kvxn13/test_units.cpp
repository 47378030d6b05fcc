/* The library's small workers, linked directly: queues, quality numbers, orientation. */
#include <gtest/gtest.h>
#include <string.h>
#include "kvx_int.h"

/* A ring of 8 bytes: puts and takes across the wrap keep the bytes in order, one byte free */
TEST(Units, QueueRing)
{
  BYTE ring[8];
  KVXN13_QUEUE q = {};
  q.start = q.front = q.rear = ring;
  q.end = ring + 8;
  EXPECT_EQ(7u, KvqFree(&q));
  EXPECT_EQ(5u, KvqPut(&q, (const BYTE *)"abcde", 5));
  KvqSkip(&q, 4);
  EXPECT_EQ(6u, KvqFree(&q));
  EXPECT_EQ(6u, KvqPut(&q, (const BYTE *)"fghijkl", 7));   /* wraps, stops one short of front */
  EXPECT_EQ(7u, KvqAvail(&q));
  BYTE out[7];
  ASSERT_TRUE(KvqPeek(&q, 0, out, 7));
  EXPECT_EQ(0, memcmp(out, "efghijk", 7));
  EXPECT_FALSE(KvqPeek(&q, 1, out, 7));
  BYTE scratch[4];
  const BYTE *row = KvqTakeRow(&q, 4, scratch);   /* e f g h, split by the wrap */
  ASSERT_TRUE(row != NULL);
  EXPECT_EQ(0, memcmp(row, "efgh", 4));
  EXPECT_EQ(3u, KvqAvail(&q));
  EXPECT_TRUE(KvqTakeRow(&q, 4, scratch) == NULL);
  /* data that runs up to the end without wrapping: taking all of it leaves nothing */
  KVXN13_QUEUE full = {};
  full.start = ring;
  full.front = ring + 3;
  full.rear = full.end = ring + 8;
  KvqSkip(&full, 5);
  EXPECT_EQ(0u, KvqAvail(&full));
}

/* Reversed rows: the row below front first, also when its upper part wraps to the top */
TEST(Units, QueueReverseRows)
{
  BYTE mem[10];
  memcpy(mem, "0123456789", 10);
  KVXN13_QUEUE q = {};
  q.start = mem;
  q.end = mem + 10;
  q.flags = KVXN13_QF_REVERSE;
  q.front = mem + 9;   /* data: [rear, front) = "3456789" less the last byte */
  q.rear = mem + 3;
  BYTE scratch[4];
  const BYTE *row = KvqTakeRow(&q, 3, scratch);
  ASSERT_TRUE(row != NULL);
  EXPECT_EQ(0, memcmp(row, "678", 3));
  row = KvqTakeRow(&q, 3, scratch);
  EXPECT_EQ(0, memcmp(row, "345", 3));
  EXPECT_TRUE(KvqTakeRow(&q, 3, scratch) == NULL);
  /* wrapped: data is [start, front) and [rear, end) */
  q.front = mem + 2;
  q.rear = mem + 8;
  row = KvqTakeRow(&q, 4, scratch);
  ASSERT_TRUE(row != NULL);
  EXPECT_EQ(0, memcmp(row, "8901", 4));
  /* output rows go down from rear */
  KVXN13_QUEUE o = {};
  o.start = mem;
  o.end = o.front = o.rear = mem + 10;
  o.flags = KVXN13_QF_REVERSE;
  EXPECT_EQ(mem + 6, KvqRowPlace(&o, 4));
  KvqCommitRow(&o, 4);
  KvqCommitRow(&o, 4);
  EXPECT_TRUE(KvqRowPlace(&o, 4) == NULL);
}

/* The documented rule: (standard x q + 32) / 64, limited to 1..255 */
TEST(Units, QualityRule)
{
  unsigned int std64[DCTSIZE2], t[DCTSIZE2];
  KvQualityTable(64, FALSE, std64);
  EXPECT_EQ(16u, std64[0]);   /* the standard's first luminance entry */
  KvQualityTable(64, TRUE, t);
  EXPECT_EQ(17u, t[0]);
  const int numbers[] = {0, 1, 19, 32, 200, 255, 300};
  for (int q : numbers) {
    KvQualityTable(q, FALSE, t);
    int qq = q < 1 ? 1 : q > 255 ? 255 : q;
    for (int i = 0; i < DCTSIZE2; i++) {
      unsigned v = (std64[i] * (unsigned)qq + 32) / 64;
      v = v < 1 ? 1 : v > 255 ? 255 : v;
      ASSERT_EQ(v, t[i]) << "q " << q << " entry " << i;
    }
    JQUANT_TBL tbl = {};
    for (int i = 0; i < DCTSIZE2; i++)
      tbl.quantval[i] = (UINT16)t[i];
    if (qq >= 4) {
      EXPECT_EQ(qq, KvQualityOfTable(&tbl, FALSE)) << q;
    }
  }
}

/* Exif orientation values and the codes, both ways */
TEST(Units, ExifOrientation)
{
  const int exifOfCode[8] = {1, 4, 6, 7, 3, 2, 8, 5};
  for (int code = 0; code < 8; code++) {
    BYTE body[64];
    size_t n = KvMinimalExif(code, body);
    EXPECT_EQ(code, KvOrientationFromExif(body, n)) << code;
    EXPECT_EQ(exifOfCode[code], body[24]) << code;
    ASSERT_TRUE(KvPatchExifOrientation(body, n, (code + 3) & 7));
    EXPECT_EQ((code + 3) & 7, KvOrientationFromExif(body, n)) << code;
  }
  /* big-endian Exif, and one cut short */
  BYTE mm[] = {'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 42, 0, 0, 0, 8, 0, 1, 0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, 6, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(2, KvOrientationFromExif(mm, sizeof(mm)));
  EXPECT_EQ(0, KvOrientationFromExif(mm, 20));
  char text[8];
  EXPECT_EQ(8u, KvPasswordText("abcdefgh", text));
  EXPECT_EQ(0, memcmp("abcdefgh", text, 8));
  EXPECT_EQ(2u, KvPasswordText("ab\0cdefg", text));
}
