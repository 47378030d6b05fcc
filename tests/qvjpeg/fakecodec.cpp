/*
 * Plays the codec through two entry functions that share one static object, so a single script is
 * in use at a time. A request past the script's end fails with -9999.
 */
#include "fakecodec.h"
#include "jpgdrv.h"

namespace qvjt {

static FakeCodec g_fake;

static LONG WINAPI FakeRequest(KVXN13_BLOCK *b, DWORD request)
{
  g_fake.requests.push_back(request);
  if (request == KVXN13_REQ_END)
    return KVXN13_RES_DONE;
  if (request == KVXN13_REQ_INIT)
    g_fake.operations.push_back(b->operation);
  if (g_fake.at >= g_fake.script.size()) {
    b->status = -9999;
    return KVXN13_RES_ERROR;
  }
  Answer &a = g_fake.script[g_fake.at++];
  if (a.act)
    a.act(b);
  // Set after the action has run, so the answer's status replaces one the action wrote.
  b->status = a.status;
  return a.response;
}

static BOOL WINAPI FakeQuery(KVXN13_BLOCK *b)
{
  return g_fake.query ? g_fake.query(b) : FALSE;
}

FakeCodec &InstallFakeCodec()
{
  g_fake = FakeCodec();
  JPG_SetCodecEntries(FakeQuery, FakeRequest);
  return g_fake;
}

void RemoveFakeCodec()
{
  JPG_SetCodecEntries(NULL, NULL);
  g_fake = FakeCodec();
}

}  // namespace qvjt
