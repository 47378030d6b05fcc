/* The codec driver against a scripted stand-in codec: every response, the requests sent, the
   buffers it hands over, the password retry, and the binding without a library. */
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <vector>
#include "jpgdrv.h"
#include "jpgopts.h"
#include "qvjres.h"
#include "cfg.h"
#include "zrklib.h"
#include "qvt_support.h"
#include "modal.h"
#include "fakecodec.h"

using namespace qvjt;

namespace {

// One-letter names let the expected request lists below read as sequences.
const DWORD I = KVXN13_REQ_INIT, E = KVXN13_REQ_EXECUTE, C = KVXN13_REQ_CONTINUE, X = KVXN13_REQ_END;

/* A decode of a 4 x 2 true-colour image: INIT reports the header */
void Header24(KVXN13_BLOCK *b)
{
  // A row of this image is 4 * 3 = 12 bytes, already a multiple of 4, so both rows take 24 bytes.
  b->header.biSize = sizeof(BITMAPINFOHEADER);
  b->header.biWidth = 4;
  b->header.biHeight = 2;
  b->header.biBitCount = 24;
  b->header.biPlanes = 1;
}

// Set anew by SetUp for each test; the tests write the script through it and read back the
// requests.
FakeCodec *g_fake;

// Gives each test a zeroed context and a newly installed fake codec. A request takes the next
// script entry, and `at` is the position in the script.
class Driver : public testing::Test {
protected:
  JPG_CONTEXT *ctx;
  void SetUp() override
  {
    ctx = (JPG_CONTEXT *)calloc(1, sizeof(JPG_CONTEXT));
    g_fake = &InstallFakeCodec();
  }
  void TearDown() override
  {
    // The context must be cleared while its memory still exists, because its buffers are reached
    // through it.
    JPG_ClearContext(ctx);
    free(ctx);
    RemoveFakeCodec();
  }
  void StartDecode()
  {
    // The block is reset before the operation is set, so that the reset cannot undo it.
    JPG_ResetBlock(ctx);
    ctx->block.operation = KVXN13_OP_DECODE;
    ctx->headerRoomFlag = 1;
  }
};

}  // namespace

TEST_F(Driver, DecodeThroughItsCallbacks)
{
  StartDecode();
  // Seven entries answer INIT, EXECUTE and five CONTINUEs. The closing END needs no entry of its
  // own.
  g_fake->script = {
    {Header24, KVXN13_RES_DONE, 0},
    /* no output yet: the driver makes it from the header and goes on at once */
    {nullptr, KVXN13_RES_NEED_OUTPUT, 0},
    {[](KVXN13_BLOCK *b) {
       // The codec writes at the rear of the output queue and moves the rear on: 24 bytes are the
       // two 12-byte rows.
       memset(b->output.rear, 0xAB, 24);
       b->output.rear += 24;
     },
     KVXN13_RES_ROWS, 0},
    {nullptr, KVXN13_RES_PROGRESS, 0},
    {nullptr, KVXN13_RES_STEP, 0},
    {nullptr, KVXN13_RES_PALETTE, 0},
    {nullptr, KVXN13_RES_DONE, 0},
  };
  EXPECT_EQ(0, JPG_Decode(ctx));
  EXPECT_EQ((std::vector<DWORD>{I, E, C, C, C, C, C, X}), g_fake->requests);
  EXPECT_EQ((DWORD)KVXN13_RES_DONE, ctx->lastResponse);
  ASSERT_TRUE(ctx->outputBuffer != NULL);
  EXPECT_EQ(40, ctx->headerRoom) << "a header in front, no colour table";
  EXPECT_EQ(12, ctx->rowBytes);
  /* 16 rows of room, the two decoded at its start */
  EXPECT_EQ(40u + 16 * 12, GlobalSize(ctx->outputBuffer));
  BYTE *p = (BYTE *)GlobalLock(ctx->outputBuffer);
  // The rows start right behind the header room. Bytes 40 to 63 carry the pattern, and byte 64,
  // the first of the third row, is still zero.
  EXPECT_EQ(0xAB, p[40]);
  EXPECT_EQ(0xAB, p[40 + 23]);
  EXPECT_EQ(0, p[40 + 24]);
  GlobalUnlock(ctx->outputBuffer);
}

TEST_F(Driver, ErrorEndsWithoutEnd)
{
  StartDecode();
  g_fake->script = {{Header24, KVXN13_RES_DONE, 0}, {nullptr, KVXN13_RES_ERROR, KVXN13_ERR_CORRUPT}};
  // The codec's own status is the return value, and no END follows an error response to EXECUTE.
  EXPECT_EQ(KVXN13_ERR_CORRUPT, JPG_Decode(ctx));
  EXPECT_EQ((std::vector<DWORD>{I, E}), g_fake->requests) << "the codec ended the operation itself";
  /* an error response without a status is still a failure */
  g_fake->requests.clear();
  // Puts the script back to its first entry for the second run.
  g_fake->at = 0;
  g_fake->script = {{nullptr, KVXN13_RES_ERROR, 0}};
  StartDecode();
  // The status here is 0, which would read as success if it were passed on, so the driver has to
  // put its own code in its place.
  EXPECT_EQ(JPG_RES_BAD_RESPONSE, JPG_Decode(ctx));
}

TEST_F(Driver, ResponsesNoCallerAnswers)
{
  // The driver has to treat these as failures: it closes the operation with END and records an
  // error response instead of the number it was given.
  for (LONG response : {9L, 11L, 14L, 16L, 99L, 0L}) {
    g_fake->requests.clear();
    g_fake->at = 0;
    g_fake->script = {{nullptr, response, 0}};
    StartDecode();
    EXPECT_EQ(JPG_RES_BAD_RESPONSE, JPG_Decode(ctx)) << "response " << response;
    EXPECT_EQ((std::vector<DWORD>{I, X}), g_fake->requests) << "response " << response;
    EXPECT_EQ((DWORD)KVXN13_RES_ERROR, ctx->lastResponse);
  }
}

TEST_F(Driver, InputNeededAfterTheLastByte)
{
  BYTE data[9] = {};
  StartDecode();
  // The queue holds 8 unread bytes, and its rear is one byte short of its end.
  ctx->block.input.start = ctx->block.input.front = data;
  ctx->block.input.rear = data + 8;
  ctx->block.input.end = data + 9;
  g_fake->script = {{nullptr, KVXN13_RES_NEED_INPUT, 0}};
  /* more input could still come: the caller is asked */
  EXPECT_EQ(0, JPG_Drive(ctx));
  EXPECT_EQ((DWORD)KVXN13_RES_NEED_INPUT, ctx->lastResponse);
  // The flag alone changes the outcome: the same response now means the data ran out, and the
  // driver returns a failure instead of asking the caller.
  ctx->block.input.flags |= KVXN13_QF_INPUT_COMPLETE;
  // The first entry is used up, so the appended one answers the next request.
  g_fake->script.push_back({nullptr, KVXN13_RES_NEED_INPUT, 0});
  EXPECT_EQ(JPG_RES_NO_INPUT, JPG_Drive(ctx));
  EXPECT_EQ(JPG_RES_NO_INPUT, ctx->block.status);
}

TEST_F(Driver, SeekExtraBufferAndComments)
{
  BYTE data[100] = {};
  StartDecode();
  KVXN13_BLOCK *b = &ctx->block;
  b->input.start = b->input.front = data;
  b->input.rear = b->input.end = data + 100;
  // These are filled in by the fake codec during the drive, as the buffer is replaced when it
  // grows.
  BYTE *extraSeen = NULL;
  LONG givenSeen = 0;
  g_fake->script = {
    /* seek the input to 40 */
    {[](KVXN13_BLOCK *b) { b->seek = 40; }, KVXN13_RES_SEEK, 0},
    /* an extra buffer of 64 bytes, then grown to 128 */
    {[](KVXN13_BLOCK *b) { b->p.decode.extraNeeded = 64; }, KVXN13_RES_NEED_BUFFER, 0},
    {[&](KVXN13_BLOCK *b) {
       // Seen on the second buffer request, so it shows what the driver supplied for the first: 64
       // bytes.
       extraSeen = (BYTE *)b->p.decode.extra;
       givenSeen = b->p.decode.extraGiven;
       // Marks the old part, so that the growth to 128 can be checked for keeping it.
       memset(b->p.decode.extra, 7, 64);
       b->p.decode.extraNeeded = 128;
     },
     KVXN13_RES_NEED_BUFFER, 0},
    /* two comments, each asking for room first */
    {[](KVXN13_BLOCK *b) { b->commentLength = 5; }, KVXN13_RES_COMMENT_ROOM, 0},
    {[](KVXN13_BLOCK *b) {
       // The room given is the length asked for, with no terminator counted.
       EXPECT_EQ(5u, b->commentSize);
       memcpy(b->comment, "first", 5);
     },
     KVXN13_RES_COMMENT, 0},
    {[](KVXN13_BLOCK *b) { b->commentLength = 6; }, KVXN13_RES_COMMENT_ROOM, 0},
    {[](KVXN13_BLOCK *b) { memcpy(b->comment, "second", 6); }, KVXN13_RES_COMMENT, 0},
    {nullptr, KVXN13_RES_STEP, 0},
  };
  // INIT is answered by a seek and not by DONE, so the driver goes on with CONTINUE and EXECUTE
  // does not appear in the list.
  EXPECT_EQ(0, JPG_Drive(ctx));
  EXPECT_EQ(data + 40, b->input.front);
  // Carries on from where the first call returned. The two calls together make eight requests, one
  // for each script entry.
  EXPECT_EQ(0, JPG_Drive(ctx));
  EXPECT_TRUE(extraSeen != NULL);
  EXPECT_EQ(64, givenSeen);
  ASSERT_TRUE(b->p.decode.extra != NULL);
  EXPECT_EQ(128, b->p.decode.extraGiven);
  BYTE *x = (BYTE *)b->p.decode.extra;
  // Byte 63 is the last of the old 64 and byte 64 the first of the new ones.
  EXPECT_EQ(7, x[63]) << "grown keeping its bytes";
  EXPECT_EQ(0, x[64]) << "the new part zeroed";
  // The two comments are joined by a single space.
  EXPECT_STREQ("first second", ctx->lastComment);
  EXPECT_EQ((std::vector<DWORD>{I, C, C, C, C, C, C, C}), g_fake->requests);

  /* the output front moves by a seek with bit 30 */
  BYTE out[50];
  // An empty queue over a local array, all 50 bytes free.
  b->output.start = b->output.front = b->output.rear = out;
  b->output.end = out + 50;
  // The rest of the value is the offset, so 0x4000000A moves the output front to byte 10 and
  // leaves the input alone.
  g_fake->script.push_back({[](KVXN13_BLOCK *b) { b->seek = 0x40000000 | 10; }, KVXN13_RES_SEEK, 0});
  EXPECT_EQ(0, JPG_Drive(ctx));
  EXPECT_EQ(out + 10, b->output.front);
}

TEST_F(Driver, LastCommentStaysBounded)
{
  std::string longText(300, 'x');
  JPG_AppendComment(ctx, "abc", 3);
  JPG_AppendComment(ctx, longText.data(), (DWORD)longText.size());
  // The text is cut to 259 characters: \"abc\", a space and 255 of the 300 x's.
  EXPECT_EQ(259u, strlen(ctx->lastComment));
  EXPECT_EQ(0, strncmp(ctx->lastComment, "abc xxx", 7));
  // A full text takes nothing more, neither the separating space nor the word.
  JPG_AppendComment(ctx, "more", 4);
  EXPECT_EQ(259u, strlen(ctx->lastComment));
  /* a text ends at its first zero */
  ctx->lastComment[0] = 0;
  // The text was emptied first, so no space goes in front. Of the 5 bytes passed, the two before
  // the zero are kept.
  JPG_AppendComment(ctx, "ab\0cd", 5);
  EXPECT_STREQ("ab", ctx->lastComment);
}

TEST_F(Driver, RefusedOperation)
{
  StartDecode();
  ctx->block.operation = 10;
  // The refusal comes before INIT, so the codec sees no request at all.
  EXPECT_EQ(JPG_RES_REFUSED, JPG_Drive(ctx));
  EXPECT_TRUE(g_fake->requests.empty());
}

TEST_F(Driver, PasswordRetry)
{
  static const char *kPassword = "letmein";
  BYTE data[16] = {};
  StartDecode();
  ctx->block.input.start = data;
  // Nine bytes look already read, so the second attempt is right only if the driver moves the
  // front back to the start.
  ctx->block.input.front = data + 9;
  ctx->block.input.rear = ctx->block.input.end = data + 16;
  std::string seen;
  g_fake->script = {
    {nullptr, KVXN13_RES_ERROR, KVXN13_ERR_PASSWORD_NEEDED},
    {[&](KVXN13_BLOCK *b) {
       // The block's password field is read as at most 8 bytes, since a full one need not end in a
       // zero.
       seen.assign(b->password, strnlen(b->password, 8));
       EXPECT_EQ(data, b->input.front) << "the input starts again";
       // The first INIT failed without a header, so the repeated one has to supply it.
       Header24(b);
     },
     KVXN13_RES_DONE, 0},
    {nullptr, KVXN13_RES_NEED_OUTPUT, 0},
    {[](KVXN13_BLOCK *b) {
       memset(b->output.rear, 1, 24);
       b->output.rear += 24;
     },
     KVXN13_RES_DONE, 0},
  };
  HWND box = NULL;
  bool done = false;
  // JPG_Decode waits inside the password dialog, so it runs under RunModal with a step made of two
  // parts: a test that finds the box, and an action that fills it in and closes it.
  LONG r = (LONG)RunModal([&] { return (INT_PTR)JPG_Decode(ctx); },
    {[&] { return (box = FindCaption("Password to Open")) != NULL; },
     [&] {
       SetDlgItemTextA(box, IDC_QVJ_OPENPASSWORD, kPassword);
       Click(box, IDOK);
       return true;
     }},
    &done);
  EXPECT_TRUE(done);
  EXPECT_EQ(0, r);
  EXPECT_EQ(kPassword, seen);
  // The accepted password is kept in the context as well as in the block.
  EXPECT_STREQ(kPassword, ctx->openPassword);
  // Unlike the corrupt-data error, a password error is followed by END, and then the operation
  // starts over with INIT.
  EXPECT_EQ((std::vector<DWORD>{I, X, I, E, C, X}), g_fake->requests);

  /* declined: the status says cancelled */
  g_fake->requests.clear();
  g_fake->at = 0;
  g_fake->script = {{nullptr, KVXN13_RES_ERROR, KVXN13_ERR_PASSWORD_WRONG}};
  // The buffers of the finished decode are released before the block is set up again.
  JPG_ReleaseBuffers(ctx);
  StartDecode();
  r = (LONG)RunModal([&] { return (INT_PTR)JPG_Decode(ctx); },
    {[&] { return (box = FindCaption("Password to Open")) != NULL; },
     [&] {
       Click(box, IDCANCEL);
       return true;
     }},
    &done);
  EXPECT_TRUE(done);
  // Cancelling keeps the codec's error as the return value, while the context's status tells the
  // caller that the user declined. No second INIT is sent.
  EXPECT_EQ(KVXN13_ERR_PASSWORD_WRONG, r);
  EXPECT_EQ(JPG_CANCELLED, ctx->status);
  EXPECT_EQ((std::vector<DWORD>{I, X}), g_fake->requests);
}

namespace {

/* A DIB of the given size and depth, rows filled with their row number */
HGLOBAL Dib(int w, int h, int bits, int colours)
{
  // A grey ramp, entry i having i in all three channels. With 0 colours the DIB gets no table.
  std::vector<RGBQUAD> pal((size_t)colours);
  for (int i = 0; i < colours; i++)
    pal[(size_t)i] = {(BYTE)i, (BYTE)i, (BYTE)i, 0};
  return qvt::MakeDib(w, h, bits, pal, [](int, int y) { return (uint32_t)y; });
}

}  // namespace

TEST_F(Driver, EncodeSetUp)
{
  // The password goes to the block just for the KVX2 and KVXJ rows that ask for one; the JPEG rows
  // ask too and must get none. Progressive JPEG differs from plain JPEG in the operation, and a
  // type of none is encoded as plain JPEG.
  static const struct {
    LONG type;
    DWORD wantPassword;
    DWORD op, kind, flags;
    bool password;
  } cases[] = {
    {JPG_TYPE_KVX2, 1, KVXN13_OP_ENCODE, KVXN13_KIND_KX2E, KVXN13_F_KVX, true},
    {JPG_TYPE_KVX2, 0, KVXN13_OP_ENCODE, KVXN13_KIND_KX2E, KVXN13_F_KVX, false},
    {JPG_TYPE_JPEG, 1, KVXN13_OP_ENCODE, KVXN13_KIND_JPEG, KVXN13_F_JPEG, false},
    {JPG_TYPE_PJPEG, 1, KVXN13_OP_ENCODE_PROGRESSIVE, KVXN13_KIND_JPEG, KVXN13_F_JPEG, false},
    {JPG_TYPE_KVXJ, 1, KVXN13_OP_ENCODE, KVXN13_KIND_KVXJ, KVXN13_F_JPEG, true},
    {JPG_TYPE_NONE, 1, KVXN13_OP_ENCODE, KVXN13_KIND_JPEG, KVXN13_F_JPEG, false},
  };
  qvt::DibHolder dib;
  dib.h = Dib(10, 20, 24, 0);
  for (const auto &c : cases) {
    // Wipes what the previous case left, so a password or scan script found below comes from this
    // case.
    JPG_ClearContext(ctx);
    ctx->type = c.type;
    ctx->wantPassword = c.wantPassword;
    lstrcpyA(ctx->password, "pw");
    ctx->luminance = 11;
    ctx->chrominance = 22;
    ctx->subsample = 1;
    ctx->scriptLevel = 2;
    ASSERT_TRUE(JPG_BeginEncode(ctx, dib.h)) << "type " << c.type;
    KVXN13_BLOCK *b = &ctx->block;
    EXPECT_EQ(c.op, b->operation) << "type " << c.type;
    EXPECT_EQ(c.kind, b->p.encode.kind) << "type " << c.type;
    EXPECT_EQ(c.flags, b->p.encode.flags) << "type " << c.type;
    // An unwanted password must leave the field empty, although the context holds one in every
    // case.
    EXPECT_EQ(c.password ? "pw" : "", std::string(b->password, strnlen(b->password, 8))) << "type " << c.type;
    EXPECT_EQ(11u, b->p.encode.luminance);
    EXPECT_EQ(22u, b->p.encode.chrominance);
    EXPECT_EQ(1u, b->p.encode.subsample);
    if (c.op == KVXN13_OP_ENCODE_PROGRESSIVE) {
      // Script level 2 stands for a list of six scans.
      EXPECT_EQ(6u, b->p.encode.scanCount) << "the 4 Scan script";
      ASSERT_TRUE(b->p.encode.scans != NULL);
      EXPECT_EQ(1, b->p.encode.scans[1].component);
    }
    /* the rows of the DIB, taken from the top (the end of the block) down */
    EXPECT_EQ(-20, b->header.biHeight);
    EXPECT_EQ((DWORD)KVXN13_QF_REVERSE, b->input.flags & KVXN13_QF_REVERSE);
    EXPECT_EQ(b->input.end, b->input.front);
    EXPECT_EQ(32u * 20, (DWORD)(b->input.end - b->input.start));
    EXPECT_EQ(16834, ctx->outputChunk) << "a small image gets the smallest chunk";
    JPG_ReleaseBuffers(ctx);
  }
}

TEST_F(Driver, EncodeRefusesBadSources)
{
  qvt::DibHolder ok;
  ok.h = Dib(4, 4, 8, 256);
  // 256 entries is the full table of an 8-bit image and is accepted; the colours are copied into
  // the block.
  EXPECT_TRUE(JPG_BeginEncode(ctx, ok.h));
  EXPECT_EQ(256u, ctx->block.header.biClrUsed);
  EXPECT_EQ(7, ctx->block.colours[7].rgbBlue);
  JPG_ReleaseBuffers(ctx);
  /* a DIB claiming 257 colour-table entries */
  qvt::DibHolder many;
  many.h = Dib(4, 4, 8, 256);
  BITMAPINFOHEADER *h = (BITMAPINFOHEADER *)GlobalLock(many.h);
  // One more than the 256 entries accepted above.
  h->biClrUsed = 257;
  GlobalUnlock(many.h);
  EXPECT_FALSE(JPG_BeginEncode(ctx, many.h));
  JPG_ReleaseBuffers(ctx);
  /* a 4-bit DIB with biClrUsed 0 carries its 16 entries: its rows start after them */
  qvt::DibHolder four;
  four.h = Dib(4, 2, 4, 16);
  h = (BITMAPINFOHEADER *)GlobalLock(four.h);
  h->biClrUsed = 0;
  // 40 bytes of header and 16 entries of 4 bytes put the rows at offset 104. A zero count read as
  // no table would start them at 40, inside the colours.
  BYTE *rows = (BYTE *)h + 40 + 64;
  GlobalUnlock(four.h);
  EXPECT_TRUE(JPG_BeginEncode(ctx, four.h));
  EXPECT_EQ(16u, ctx->block.header.biClrUsed);
  EXPECT_EQ(rows, ctx->block.input.start);
  JPG_ReleaseBuffers(ctx);
  /* rows that would run past the block */
  qvt::DibHolder shortBlock;
  shortBlock.h = Dib(4, 4, 24, 0);
  h = (BITMAPINFOHEADER *)GlobalLock(shortBlock.h);
  // 400 rows of 12 bytes need 4800 bytes, while the DIB was made for 4 rows, 48 bytes. With the
  // image size zeroed, the check has to work from the height and depth.
  h->biHeight = 400;
  h->biSizeImage = 0;
  GlobalUnlock(shortBlock.h);
  EXPECT_FALSE(JPG_BeginEncode(ctx, shortBlock.h));
}

TEST_F(Driver, EncodeComment)
{
  // With the flag set, an empty field means the default comment and a single space means none.
  // With the flag clear even a filled field is ignored.
  static const struct {
    DWORD flags;
    const char *field, *written;
  } cases[] = {
    {1, "", JPG_DEFAULT_COMMENT},
    {1, " ", NULL},
    {1, "mine", "mine"},
    {0, "mine", NULL},
  };
  qvt::DibHolder dib;
  dib.h = Dib(4, 4, 24, 0);
  for (const auto &c : cases) {
    JPG_ClearContext(ctx);
    ctx->type = JPG_TYPE_JPEG;
    ctx->commentFlags = c.flags;
    lstrcpyA(ctx->commentField, c.field);
    ASSERT_TRUE(JPG_BeginEncode(ctx, dib.h));
    KVXN13_BLOCK *b = &ctx->block;
    if (c.written) {
      ASSERT_TRUE(b->comment != NULL) << "field \"" << c.field << "\"";
      // The written comment is compared by its length and not as a terminated string.
      EXPECT_EQ(std::string(c.written), std::string(b->comment, b->commentLength));
    } else {
      EXPECT_EQ(0u, b->commentLength) << "field \"" << c.field << "\"";
    }
    JPG_ReleaseBuffers(ctx);
  }
}

TEST_F(Driver, CompressDrainsToTheFileThroughAnEightRowBuffer)
{
  qvt::TempDir dir;
  qvt::DibHolder dib;
  dib.h = Dib(4, 2, 24, 0);
  ctx->type = JPG_TYPE_JPEG;
  ASSERT_TRUE(JPG_BeginEncode(ctx, dib.h));
  // Compressing replaces the block's input queue with a buffer of its own, so a copy is kept to
  // check that the original comes back.
  KVXN13_QUEUE callerQueue = ctx->block.input;
  std::string path = dir.file("out.bin");
  ctx->outputFile = CreateFileA(path.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
  // Recorded during INIT, because the working buffer is gone from the block once the call returns.
  ptrdiff_t inputSpan = 0, inputHeld = 0;
  g_fake->script = {
    {[&](KVXN13_BLOCK *b) {
       inputSpan = b->input.end - b->input.start;
       // The queue runs backwards, so the unread rows lie below the front: front minus rear is 2 *
       // 12 = 24.
       inputHeld = b->input.front - b->input.rear;
     },
     KVXN13_RES_DONE, 0},
    /* the output fills: the driver drains it and goes on */
    {[](KVXN13_BLOCK *b) {
       memcpy(b->output.rear, "abc", 3);
       b->output.rear += 3;
     },
     KVXN13_RES_NEED_OUTPUT, 0},
    {[](KVXN13_BLOCK *b) {
       // Draining moves the queue back to its start, so the codec has the whole buffer again.
       EXPECT_EQ(b->output.start, b->output.front);
       memcpy(b->output.rear, "de", 2);
       b->output.rear += 2;
     },
     KVXN13_RES_DONE, 0},
  };
  EXPECT_TRUE(JPG_Compress(ctx));
  // The file was opened without sharing, so it must be closed before it can be read back. The
  // field is then zeroed so that the context holds no closed handle.
  CloseHandle(ctx->outputFile);
  ctx->outputFile = 0;
  EXPECT_EQ(8 * 12, inputSpan) << "an eight-row input buffer";
  EXPECT_EQ(2 * 12, inputHeld) << "holding the two rows";
  EXPECT_EQ(callerQueue.start, ctx->block.input.start) << "the caller's queue put back";
  EXPECT_EQ(callerQueue.front, ctx->block.input.front);
  EXPECT_EQ("abcde", qvt::ReadFileBytes(path));
  // Counts both parts: 3 bytes drained when the output filled and 2 at the end.
  EXPECT_EQ(5u, ctx->bytesWritten);
  EXPECT_EQ((std::vector<DWORD>{I, E, C, X}), g_fake->requests);
}

TEST_F(Driver, CompressIntoTheCallersBuffer)
{
  /* without an output file the bytes stay in the output queue: finishing clears the status */
  qvt::DibHolder dib;
  dib.h = Dib(16, 16, 24, 0);
  ctx->type = JPG_TYPE_JPEG;
  BYTE buffer[64];
  ctx->outputBuffer = NULL;
  ASSERT_TRUE(JPG_BeginEncode(ctx, dib.h));
  KVXN13_QUEUE *o = &ctx->block.output;
  /* put the queue over the caller's buffer as the memory save does */
  HGLOBAL own = ctx->outputBuffer;
  // Takes the buffer away from the context before freeing it, so that clearing the context does
  // not release it again.
  ctx->outputBuffer = NULL;
  GlobalUnlock(own);
  GlobalFree(own);
  // An empty queue over the array. No output file is set, so there is nowhere to drain to.
  o->start = o->front = o->rear = buffer;
  o->end = buffer + sizeof(buffer);
  g_fake->script = {
    {nullptr, KVXN13_RES_DONE, 0},
    {[](KVXN13_BLOCK *b) {
       memcpy(b->output.rear, "jpegdata", 8);
       b->output.rear += 8;
     },
     KVXN13_RES_DONE, 0},
  };
  // Having no file is not an error as long as the data fits: the bytes stay in the array and are
  // counted.
  EXPECT_TRUE(JPG_Compress(ctx));
  EXPECT_EQ(JPG_OK, ctx->status);
  EXPECT_EQ(8u, ctx->bytesWritten);
  EXPECT_EQ(0, memcmp(buffer, "jpegdata", 8));
  /* a full caller's buffer: the codec wants room that cannot be given */
  g_fake->at = 0;
  g_fake->requests.clear();
  // Empties the queue over the same array; the bytes of the first run may be overwritten.
  o->front = o->rear = buffer;
  g_fake->script = {{nullptr, KVXN13_RES_DONE, 0},
              {[](KVXN13_BLOCK *b) {
                 // 63 of the 64 bytes are used when the codec asks for room.
                 memset(b->output.rear, 'x', 63);
                 b->output.rear += 63;
               },
               KVXN13_RES_NEED_OUTPUT, 0}};
  EXPECT_FALSE(JPG_Compress(ctx));
  EXPECT_EQ(JPG_ERR_NOOUTPUT, ctx->status);
  // The driver answers the request for room with END and not with CONTINUE, as it could neither
  // drain nor replace the buffer.
  EXPECT_EQ((std::vector<DWORD>{I, E, X}), g_fake->requests);
  // The queue points into a local array that is gone by the time TearDown clears the context, so
  // its pointers are dropped here.
  memset(o, 0, sizeof(*o));
}

TEST_F(Driver, QueryTypeByTag)
{
  // Several tags share a type, and the two progressive ones also change the operation. The last
  // two are readable but not handled: they give JPG_ERR_TAG and no type.
  static const struct {
    DWORD tag;
    LONG type;
    DWORD op;
    SHORT status;
  } cases[] = {
    {KVXN13_TAG_KX2E, JPG_TYPE_KVX2, KVXN13_OP_DECODE, 0},
    {KVXN13_TAG_KX2J, JPG_TYPE_KVX2, KVXN13_OP_DECODE, 0},
    {KVXN13_TAG_JPEG, JPG_TYPE_JPEG, KVXN13_OP_DECODE, 0},
    {KVXN13_TAG_PJPG, JPG_TYPE_PJPEG, KVXN13_OP_DECODE_PROGRESSIVE, 0},
    {KVXN13_TAG_KVXP, JPG_TYPE_PJPEG, KVXN13_OP_DECODE_PROGRESSIVE, 0},
    {KVXN13_TAG_KVXJ, JPG_TYPE_KVXJ, KVXN13_OP_DECODE, 0},
    {KVXN13_TAG_JPGE, JPG_TYPE_NONE, 0, JPG_ERR_TAG},
    {KVXN13_TAG_KVX4, JPG_TYPE_NONE, 0, JPG_ERR_TAG},
  };
  for (const auto &c : cases) {
    JPG_ClearContext(ctx);
    ctx->type = JPG_TYPE_NONE;
    ctx->headerRoomFlag = 1;
    DWORD tag = c.tag;
    // The tag is captured by value, as the function outlives this pass of the loop.
    g_fake->query = [tag](KVXN13_BLOCK *b) {
      EXPECT_EQ(0x23Eu, b->p.query.queryFlags);
      b->header.biCompression = tag;
      b->header.biWidth = 10;
      // A negative height means rows stored top down. The context must get 3 as its height and the
      // direction as a queue flag.
      b->header.biHeight = -3;
      b->header.biBitCount = 8;
      b->header.biClrUsed = 16;
      return TRUE;
    };
    JPG_QueryType(ctx);
    EXPECT_EQ(c.status, ctx->status) << "tag " << std::string((char *)&c.tag, 4);
    EXPECT_EQ(c.type, ctx->type) << "tag " << std::string((char *)&c.tag, 4);
    if (c.status == 0) {
      EXPECT_EQ(c.op, ctx->block.operation);
      EXPECT_EQ(3, ctx->height);
      // Ten 8-bit pixels are padded to 12 bytes, and 3 rows make 36. The header room is 40 bytes
      // and 16 colours of 4 bytes, 104 in all.
      EXPECT_EQ(12, ctx->rowBytes);
      EXPECT_EQ(36u, ctx->imageBytes);
      EXPECT_EQ(40 + 4 * 16, ctx->headerRoom);
      EXPECT_TRUE(ctx->block.output.flags & KVXN13_QF_REVERSE) << "rows stored top down";
    }
  }
  /* not recognised */
  JPG_ClearContext(ctx);
  // Here the query itself fails, which is reported as a read error and not as the tag error of the
  // table above.
  g_fake->query = [](KVXN13_BLOCK *b) {
    b->status = KVXN13_ERR_NOT_RECOGNISED;
    return FALSE;
  };
  JPG_QueryType(ctx);
  EXPECT_EQ(JPG_ERR_READ, ctx->status);
}

TEST_F(Driver, DecodeParametersByDepthClass)
{
  // The flags are written as separate terms so that a row shows what its case adds: progressive
  // decoding, for one, adds 0x400000 to the plain 24-bit row. The 4-bit source is decoded to 8
  // bits.
  static const struct {
    WORD bits;
    DWORD cls;
    DWORD op;
    DWORD outBits, flags, given, choose, reserved;
  } cases[] = {
    {4, 0, KVXN13_OP_DECODE, 8, 0x400 | 0x3800 | 0x4000000, 0, 16, 16},
    {8, 1, KVXN13_OP_DECODE, 8, 0x400 | 0x100 | 0x4000000, 256, 0, 0},
    {16, 2, KVXN13_OP_DECODE, 16, 0x400 | 0x4000000, 0, 0, 0},
    {24, 4, KVXN13_OP_DECODE, 24, 0x4000000, 0, 0, 0},
    {24, 4, KVXN13_OP_DECODE_PROGRESSIVE, 24, 0x400000 | 0x4000000, 0, 0, 0},
  };
  for (const auto &c : cases) {
    JPG_ClearContext(ctx);
    ctx->headerRoomFlag = 1;
    ctx->decodeSwitch1 = ctx->decodeSwitch2 = 1;
    ctx->paletteModeFlag = 1;
    ctx->sourceDepthClass = c.cls;
    lstrcpyA(ctx->openPassword, "open");
    JPG_ResetBlock(ctx);
    ctx->block.operation = c.op;
    ctx->block.header.biWidth = 5;
    ctx->block.header.biHeight = -2;
    ctx->block.header.biBitCount = c.bits;
    // The geometry is first taken from the source header, then the set-up adjusts it to the output
    // depth.
    JPG_GeometryFromHeader(ctx);
    JPG_SetupDecode(ctx);
    KVXN13_DECODE *d = &ctx->block.p.decode;
    EXPECT_EQ(c.outBits, d->outBits) << "bits " << c.bits;
    EXPECT_EQ(c.flags, d->flags) << "bits " << c.bits;
    EXPECT_EQ(c.given, d->givenColours) << "bits " << c.bits;
    EXPECT_EQ(c.choose, d->chooseColours) << "bits " << c.bits;
    EXPECT_EQ(c.reserved, d->reservedColours) << "bits " << c.bits;
    // The row follows the output depth and not the source. Five pixels of the 4-bit source would
    // fit 4 bytes, but at 8 bits they need 5, padded to 8.
    EXPECT_EQ((LONG)((5 * c.outBits + 31) / 32 * 4), ctx->rowBytes) << "bits " << c.bits;
    // Five characters are compared, so the terminating zero is checked too.
    EXPECT_EQ(0, strncmp(ctx->block.password, "open", 5));
  }
}

TEST(DriverBinding, NoLibrary)
{
  /* the codec's folder names a folder without the library: every attempt says so */
  qvt::TempDir dir;
  // Holds the configured folder, or an empty string if there is none, to be put back at the end.
  char old[MAX_PATH] = "";
  DWORD size = sizeof(old);
  CFG_GetString(HKEY_LOCAL_MACHINE, "Dll", "KVXN13", NULL, "", old, &size);
  // The test stops if the setting cannot be changed, because the calls below would then look in
  // the configured folder.
  ASSERT_EQ(0, CFG_SetString(HKEY_LOCAL_MACHINE, "Dll", "KVXN13", NULL, dir.path().c_str()));
  // Removes the fake entry points, so the calls have to look for the library.
  JPG_SetCodecEntries(NULL, NULL);
  qvt::Recorder rec(ZRK_ERR_SetErrorMethod);
  KVXN13_BLOCK b = {};
  b.size = sizeof(b);
  EXPECT_FALSE(CMorvaneQuery(&b));
  EXPECT_EQ(KVXN13_ERR_NO_LIBRARY, b.status);
  // The query reports failure as FALSE with a status in the block; the request call returns the
  // error response directly.
  EXPECT_EQ(KVXN13_RES_ERROR, CMorvane(&b, KVXN13_REQ_INIT));
  // Two calls, two boxes: the first failure does not silence the second.
  ASSERT_EQ(2u, rec.boxes.size());
  for (const qvt::Box &box : rec.boxes) {
    EXPECT_EQ("Unable to locate the KVXN13.DLL file.", box.text);
    EXPECT_EQ("Morvane JPEG File Format", box.caption);
    EXPECT_EQ((UINT)(MB_OK | MB_ICONERROR), box.style);
  }
  // Puts the setting back for whatever runs after this test.
  CFG_SetString(HKEY_LOCAL_MACHINE, "Dll", "KVXN13", NULL, old);
}
