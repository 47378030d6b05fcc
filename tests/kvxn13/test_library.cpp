/* The library as a module: exports by ordinal, version, and the block's rules. */
#include <gtest/gtest.h>
#include <string.h>
#include "kvx_test.h"
#include "qvt_startup.h"

/* the library found and bound as its callers do it */
static qvt::StartUp s_library("the codec library", [] { return kvt::BindLibrary(); });

using namespace kvt;

TEST(Library, ExportsByOrdinalAndName)
{
  EXPECT_EQ((FARPROC)Query, GetProcAddress(Library, "KVXN13_Query"));
  EXPECT_EQ((FARPROC)Request, GetProcAddress(Library, "KVXN13_Request"));
}

TEST(Library, ProductVersionIs13_1)
{
  char path[MAX_PATH];
  GetModuleFileNameA(Library, path, sizeof(path));
  DWORD handle = 0, size = GetFileVersionInfoSizeA(path, &handle);
  ASSERT_GT(size, 0u);
  std::vector<BYTE> info(size);
  ASSERT_TRUE(GetFileVersionInfoA(path, 0, size, info.data()));
  char *text = NULL;
  UINT len = 0;
  ASSERT_TRUE(VerQueryValueA(info.data(), "\\StringFileInfo\\040904E4\\ProductVersion", (void **)&text, &len));
  EXPECT_STREQ("13.1", text);
}

/* Requests the library must refuse or take calmly, each on a block of its own */
TEST(Library, BlockRules)
{
  std::string jpeg = Fixture("im_q75_422.jpg");
  ASSERT_FALSE(jpeg.empty());
  struct Case {
    const char *name;
    DWORD size;
    BYTE major;
    DWORD operation;
    DWORD request;
    LONG response, status;
  } cases[] = {
      {"END on a block never started", sizeof(KVXN13_BLOCK), 13, KVXN13_OP_DECODE, KVXN13_REQ_END, KVXN13_RES_DONE, 0},
      {"CONTINUE without INIT", sizeof(KVXN13_BLOCK), 13, KVXN13_OP_DECODE, KVXN13_REQ_CONTINUE, KVXN13_RES_ERROR,
       KVXN13_ERR_BAD_REQUEST},
      {"EXECUTE without INIT", sizeof(KVXN13_BLOCK), 13, KVXN13_OP_DECODE, KVXN13_REQ_EXECUTE, KVXN13_RES_ERROR,
       KVXN13_ERR_BAD_REQUEST},
      {"unknown request", sizeof(KVXN13_BLOCK), 13, KVXN13_OP_DECODE, 9, KVXN13_RES_ERROR, KVXN13_ERR_BAD_REQUEST},
      {"block size of the other target", 1408 + 1, 13, KVXN13_OP_DECODE, KVXN13_REQ_INIT, KVXN13_RES_ERROR,
       KVXN13_ERR_BAD_BLOCK},
      {"version 12", sizeof(KVXN13_BLOCK), 12, KVXN13_OP_DECODE, KVXN13_REQ_INIT, KVXN13_RES_ERROR,
       KVXN13_ERR_BAD_BLOCK},
      {"unknown operation", sizeof(KVXN13_BLOCK), 13, 10, KVXN13_REQ_INIT, KVXN13_RES_ERROR, KVXN13_ERR_BAD_OPERATION},
      {"KVX4 decode", sizeof(KVXN13_BLOCK), 13, KVXN13_OP_DECODE_KVX4, KVXN13_REQ_INIT, KVXN13_RES_ERROR,
       KVXN13_ERR_UNSUPPORTED},
  };
  for (const Case &c : cases) {
    KVXN13_BLOCK b;
    NewBlock(b);
    b.size = c.size;
    b.versionMajor = c.major;
    b.operation = c.operation;
    SetInput(b, jpeg);
    LONG r = Request(&b, c.request);
    EXPECT_EQ(c.response, r) << c.name;
    if (c.response == KVXN13_RES_ERROR) {
      EXPECT_EQ(c.status, b.status) << c.name;
    }
    Request(&b, KVXN13_REQ_END);
  }
  EXPECT_EQ(KVXN13_RES_ERROR, Request(NULL, KVXN13_REQ_INIT));
  EXPECT_FALSE(Query(NULL));
}

/* After an ERROR the same block starts again with INIT and no END in between */
TEST(Library, ErrorThenNewInit)
{
  std::string jpeg = Fixture("im_q75_422.jpg");
  std::string junk(200, 'x');
  KVXN13_BLOCK b;
  NewBlock(b);
  b.operation = KVXN13_OP_DECODE;
  b.p.decode.outBits = 24;
  SetInput(b, junk);
  b.input.flags = KVXN13_QF_INPUT_COMPLETE;
  EXPECT_EQ(KVXN13_RES_ERROR, Request(&b, KVXN13_REQ_INIT));
  EXPECT_EQ(KVXN13_ERR_NOT_RECOGNISED, b.status);
  /* the state is gone: CONTINUE is out of turn */
  EXPECT_EQ(KVXN13_RES_ERROR, Request(&b, KVXN13_REQ_CONTINUE));
  Call r;
  r.input = jpeg;
  EXPECT_EQ(KVXN13_RES_DONE, Drive(b, r, true));
  EXPECT_EQ(97, r.image.width);
  EXPECT_EQ(61, r.image.height);
  /* INIT on a block that has a state discards it and starts over */
  KVXN13_BLOCK c;
  NewBlock(c);
  c.operation = KVXN13_OP_DECODE;
  c.p.decode.outBits = 24;
  SetInput(c, jpeg);
  EXPECT_EQ(KVXN13_RES_DONE, Request(&c, KVXN13_REQ_INIT));
  c.input.front = c.input.start;
  Call again;
  again.input = jpeg;
  EXPECT_EQ(KVXN13_RES_DONE, Drive(c, again, true));
  EXPECT_EQ(0, MaxDiff(r.image, again.image));
}
