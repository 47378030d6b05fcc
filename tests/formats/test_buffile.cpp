/* The buffered file */
#include <gtest/gtest.h>
#include "qvt_support.h"
#include "buffile.h"
#include "fmtio.h"
#include <string>

namespace {

// Runs the BUF_ calls over real files in a temporary directory and compares positions, return
// values and content with bytes made by Bytes. Byte i is i * 7 + seed + i / 256 cut to 8 bits, so
// each run of 256 is shifted against the one before it and a lost, repeated or swapped piece shows
// in the comparison. The cases vary mainly the buffer size against the file or block size, because
// the refill and flush borders lie there. Each handle goes through open, use and close before its
// file is read back or opened again.
static std::string Bytes(size_t n, int seed)
{
  std::string s(n, 0);
  for (size_t i = 0; i < n; i++)
    s[i] = (char)(i * 7 + seed + (i >> 8));
  return s;
}

// A failed open is expected as INVALID_HANDLE_VALUE below; NULL is refused as well, so neither
// value reaches the other BUF_ calls.
static bool Opened(HANDLE h) { return h != NULL && h != INVALID_HANDLE_VALUE; }

TEST(BufferedFile, ReadingBytesBlocksAndEnd)
{
  qvt::TempDir dir;
  std::string path = dir.file("in.bin");
  std::string data = Bytes(100, 3);
  ASSERT_TRUE(qvt::WriteFileBytes(path, data));
  EXPECT_EQ(100u, BUF_FileSize(path.c_str()));
  EXPECT_EQ(0u, BUF_FileSize(dir.file("missing.bin").c_str()));

  // The file has 100 bytes. With a buffer of 7 or 1 neither the ten single reads nor the 30-byte
  // block can come out of one fill, so both have to cross refills without losing a byte.
  static const struct {
    const char *what;
    DWORD bufSize;
  } cases[] = {
    {"buffer larger than the file", 4096},
    {"whole file as the buffer", 0},
    {"buffer smaller than a block", 7},
    {"one-byte buffer", 1},
  };
  for (const auto &c : cases) {
    HANDLE h = BUF_Open(path.c_str(), BUF_MODE_READ, c.bufSize);
    ASSERT_TRUE(Opened(h)) << c.what;
    std::string got;
    for (int i = 0; i < 10; i++)
      got += (char)BUF_ReadByte(h);
    char block[30];
    ASSERT_EQ(30u, BUF_ReadBlock(h, block, 30)) << c.what;
    got.append(block, 30);
    // 10 single bytes and a block of 30 make 40: the position counts the bytes handed out, not
    // those already fetched into the buffer.
    EXPECT_EQ(40, BUF_Tell(h)) << c.what;
    // Wider than a byte, so that the end mark -1 stays apart from a data byte of 0xFF.
    int b;
    while ((b = BUF_ReadByte(h)) != -1)
      got += (char)b;
    EXPECT_EQ(data, got) << c.what;
    EXPECT_EQ(-1, BUF_ReadByte(h)) << c.what << ": the end stays the end";
    EXPECT_TRUE(BUF_Close(h)) << c.what;
  }
}

TEST(BufferedFile, BlockPastTheEndGivesZero)
{
  qvt::TempDir dir;
  std::string path = dir.file("short.bin");
  ASSERT_TRUE(qvt::WriteFileBytes(path, Bytes(50, 1)));
  // A block is given whole or not at all. In a file of 50 bytes, skip 10 and ask 41 would end at
  // 51 and gives 0 although 40 bytes are left, while ask 40 ends exactly at 50 and is given.
  static const struct {
    DWORD bufSize, skip, ask, expect;
  } cases[] = {
    {16, 0, 50, 50},
    {16, 0, 51, 0},
    {64, 10, 41, 0},
    {64, 10, 40, 40},
    {8, 45, 6, 0},
  };
  for (const auto &c : cases) {
    HANDLE h = BUF_Open(path.c_str(), BUF_MODE_READ, c.bufSize);
    ASSERT_TRUE(Opened(h));
    for (DWORD i = 0; i < c.skip; i++)
      BUF_ReadByte(h);
    char buf[64];
    EXPECT_EQ(c.expect, BUF_ReadBlock(h, buf, c.ask))
        << "buffer " << c.bufSize << " skip " << c.skip << " ask " << c.ask;
    BUF_Close(h);
  }
}

TEST(BufferedFile, SeekAndTell)
{
  qvt::TempDir dir;
  std::string path = dir.file("seek.bin");
  std::string data = Bytes(100, 9);
  ASSERT_TRUE(qvt::WriteFileBytes(path, data));
  // FILE_CURRENT counts from the byte the caller would read next, not from where the buffer ended
  // on disk: after 20 reads with a buffer of 16, offset -3 gives 17. FILE_END with -1 gives 100 -
  // 1 = 99, the last byte.
  static const struct {
    DWORD bufSize;
    int readFirst;
    LONG offset;
    int origin;
    LONG pos;
  } cases[] = {
    {0, 0, 10, FILE_CURRENT, 10},     /* right after opening: from position 0 */
    {16, 5, 10, FILE_CURRENT, 15},    /* counts from the next unread byte */
    {16, 20, -3, FILE_CURRENT, 17},
    {16, 20, 4, FILE_BEGIN, 4},
    {16, 0, -1, FILE_END, 99},
  };
  for (const auto &c : cases) {
    HANDLE h = BUF_Open(path.c_str(), BUF_MODE_READ, c.bufSize);
    ASSERT_TRUE(Opened(h));
    for (int i = 0; i < c.readFirst; i++)
      BUF_ReadByte(h);
    EXPECT_EQ(c.pos, BUF_Seek(h, c.offset, c.origin)) << "case at " << c.pos;
    EXPECT_EQ(c.pos, BUF_Tell(h)) << "case at " << c.pos;
    // Reading a byte proves that the data follows the reported position. The cast is needed where
    // char is signed: byte 17 is 17 * 7 + 9 = 128, which would compare as -128.
    EXPECT_EQ((BYTE)data[c.pos], BUF_ReadByte(h)) << "case at " << c.pos;
    BUF_Close(h);
  }
}

TEST(BufferedFile, WritingKeepsOrder)
{
  qvt::TempDir dir;
  std::string path = dir.file("out.bin");
  // The sums place the border: 16380 + 4 fills 16384 exactly, 16380 + 8 runs 4 bytes over with the
  // first block still pending, and 20000 fits in no single buffer.
  static const struct {
    const char *what;
    DWORD bufSize;
    DWORD first, second;
  } cases[] = {
    {"block fills the buffer on the last byte", 16384, 16380, 4},
    {"pending bytes go first, the block becomes the buffer", 16384, 16380, 8},
    {"block larger than the whole buffer", 16384, 100, 20000},
    {"default buffer", 0, 40000, 3},
  };
  for (const auto &c : cases) {
    // 70000 is more than the longest result, 40003, so a file that was not truncated would keep a
    // tail of z.
    ASSERT_TRUE(qvt::WriteFileBytes(path, std::string(70000, 'z'))) << "an old, longer file";
    HANDLE h = BUF_Open(path.c_str(), BUF_MODE_CREATE, c.bufSize);
    ASSERT_TRUE(Opened(h)) << c.what;
    std::string a = Bytes(c.first, 1), b = Bytes(c.second, 2);
    EXPECT_EQ(c.first, BUF_WriteBlock(h, a.data(), c.first)) << c.what;
    EXPECT_EQ(c.second, BUF_WriteBlock(h, b.data(), c.second)) << c.what;
    EXPECT_EQ((LONG)(c.first + c.second), BUF_Tell(h)) << c.what;
    EXPECT_TRUE(BUF_Close(h)) << c.what;
    EXPECT_EQ(a + b, qvt::ReadFileBytes(path)) << c.what << ": created file truncated and in order";
  }
}

TEST(BufferedFile, ShortWritesAreReported)
{
  qvt::TempDir dir;
  std::string path = dir.file("full.bin");
  std::string a = Bytes(1000, 5);
  // With a buffer of 4096 both blocks are only stored, so each call returns 1000 and the lack of
  // 500 bytes shows at the close. With 1200 the second block does not fit beside the first, so the
  // flush of 1000 bytes meets the limit of 500 and that call returns 0.
  static const struct {
    const char *what;
    unsigned long long limit;
    DWORD bufSize;
    DWORD writeResult;  /* of the second block */
    BOOL closeResult;
  } cases[] = {
    {"final flush comes up short", 1500, 4096, 1000, FALSE},
    {"flush before a block comes up short, the bytes stay pending", 500, 1200, 0, FALSE},
    {"everything fits", 5000, 4096, 1000, TRUE},
  };
  for (const auto &c : cases) {
    HANDLE h = BUF_Open(path.c_str(), BUF_MODE_CREATE, c.bufSize);
    ASSERT_TRUE(Opened(h)) << c.what;
    FMT_SetWriteLimit(c.limit);
    EXPECT_EQ(1000u, BUF_WriteBlock(h, a.data(), 1000)) << c.what;
    EXPECT_EQ(c.writeResult, BUF_WriteBlock(h, a.data(), 1000)) << c.what;
    EXPECT_EQ(c.closeResult, BUF_Close(h)) << c.what;
    // The limit is set without a handle and so is not tied to this file; left in place it would
    // cut the writes of later tests.
    FMT_SetWriteLimit(~0ull);
  }
}

TEST(BufferedFile, OpenFailures)
{
  qvt::TempDir dir;
  EXPECT_EQ(INVALID_HANDLE_VALUE, BUF_Open(dir.file("missing.bin").c_str(), BUF_MODE_READ, 16));
  EXPECT_EQ(nullptr, BUF_State.buffer) << "the buffer is freed again";
  EXPECT_EQ(INVALID_HANDLE_VALUE, BUF_Open(dir.file("no\\such\\dir.bin").c_str(), BUF_MODE_CREATE, 16));
  /* an empty file: the first fill brings nothing */
  std::string path = dir.file("empty.bin");
  ASSERT_TRUE(qvt::WriteFileBytes(path, ""));
  // Size 0 asks for a buffer as large as the file, which is 0 bytes here; the open must still
  // succeed and the first read give the end.
  HANDLE h = BUF_Open(path.c_str(), BUF_MODE_READ, 0);
  ASSERT_TRUE(Opened(h));
  EXPECT_EQ(-1, BUF_ReadByte(h));
  char c;
  EXPECT_EQ(0u, BUF_ReadBlock(h, &c, 1));
  EXPECT_TRUE(BUF_Close(h));
}

}  // namespace
