/* The save pipeline. */
#include <stdio.h>
#include <string.h>
#include <new>
#include "savepipe.h"
#include "streamimg.h"
#include "bmpfile.h"
#include "scrsaver.h"
#include "notice.h"
#include "npkres.h"
#include "kvxn13.h"
#include "replace.h"

// Saves a loaded image under a new path, as a bitmap, a JPEG or a KVX file, with the options
// chosen in the request. SaveImage picks a route from the output tag. The JPEG and KVX routes run
// a chain of transcoding steps, each feeding its result to the next, and then write the last
// object's bytes through a replacement file; the bitmap route decodes once and writes the DIB. The
// step that applies the options clears their flags, so a save changes the caller's request.
static NPKSAVESTEPHOOK g_stepHook;
// Zero means no limit.
static DWORD g_writeLimit;

// The hook sees each worker after its run, also when that run failed, and just before the worker
// is deleted, so it must not keep the reference. NULL turns it off.
void NPK_SetSaveStepHook(NPKSAVESTEPHOOK hook)
{
  g_stepHook = hook;
}

void NPK_SetWriteLimitForTest(DWORD bytes)
{
  g_writeLimit = bytes;
}

// TRUE only when every byte was written. With a limit of 100 and a size of 250, 100 bytes go out
// and the result is FALSE, just as on a full disk. A size of zero writes nothing and succeeds.
BOOL NPK_WriteAll(HANDLE file, const void *bytes, DWORD size)
{
  DWORD take = g_writeLimit && size > g_writeLimit ? g_writeLimit : size, written = 0;
  if (take && !WriteFile(file, bytes, take, &written, NULL))
    return FALSE;
  return written == size;
}

void NPK_FileNotice(CStreamImage *owner, UINT id, LPCSTR path)
{
  char format[128], text[MAX_PATH + 160];
  NPK_LoadString(id, format, sizeof(format));
  snprintf(text, sizeof(text), format, path ? path : "");
  if (owner)
    owner->Notify(text);
  else
    NPK_MessageBox(NULL, text, NULL, MB_OK);
}

static void Report(CStreamImage &owner, UINT id)
{
  char text[256];
  NPK_LoadString(id, text, sizeof(text));
  owner.Notify(text);
}

// Bitmap output counts rotation alone; the other outputs also count quality, password and comment.
BOOL NeedsTranscode(const SaveRequest &req)
{
  if (req.outputTag == 0)
    return req.applyRotation == 1;
  return req.applyOptimize == 1 || req.applyPassword == 1 || req.applyRotation == 1 || req.commentChanged == 1;
}

BOOL TranscodeStep(CStreamImage &input, BOOL applyOptions, DWORD target, CStreamImage &result, SaveRequest &req)
{
  CStreamImage *w = input.NewWorker(target, req);
  if (!w)
    return FALSE;
  // A worker without output memory is never run, but still passes through the hook and the delete
  // below.
  BOOL ok = w->AllocateOutput() == 0;
  if (ok) {
    w->Run();
    ok = w->State() == SS_END;
  }
  if (g_stepHook)
    g_stepHook(*w);
  if (ok) {
    /* the result takes the worker's output as its own bytes */
    result.TakeOutputOf(*w);
    /* an empty password protects nothing */
    if (applyOptions && req.applyPassword == 1 && req.password[0])
      result.ProtectedWith(req.password);
  }
  delete w;
  return ok;
}

/* The step forms: each makes its result object, which the caller deletes */
static CStreamImage *Step(CStreamImage &input, BOOL applyOptions, DWORD target, SaveRequest &req)
{
  CStreamImage *result = new (std::nothrow) CStreamImage;
  if (!result)
    return NULL;
  result->SetInstance(input.Instance(), input.Record());
  if (TranscodeStep(input, applyOptions, target, *result, req)) {
    // Cleared only on success, so that a later step given the same request does not find them set:
    // a 90 degree turn applied twice would give 180.
    if (applyOptions)
      req.applyOptimize = req.applyRotation = req.commentChanged = req.applyPassword = 0;
    return result;
  }
  delete result;
  return NULL;
}

static CStreamImage *ToSequential(CStreamImage &input, SaveRequest &req)
{
  return Step(input, FALSE, KVXN13_TAG_JPEG, req);
}

static CStreamImage *ApplyOptions(CStreamImage &input, DWORD target, SaveRequest &req)
{
  return Step(input, TRUE, target, req);
}

static CStreamImage *ToProgressive(CStreamImage &input, SaveRequest &req)
{
  return Step(input, FALSE, KVXN13_TAG_PJPG, req);
}

/* A chain of steps over the source: each step's result is the next one's input */
struct Chain {
  // The source is only borrowed: it never enters made, so the destructor leaves it alone. If no
  // step runs, last is still the source and Write copies its bytes unchanged.
  explicit Chain(CStreamImage &source) : last(&source), ok(TRUE)
  {
    memset(made, 0, sizeof(made));
    count = 0;
  }
  ~Chain()
  {
    for (int i = 0; i < count; i++)
      delete made[i];
  }
  enum { kSequential, kOptions, kProgressive };
  void Run(int kind, SaveRequest &req, DWORD target = 0)
  {
    // After a failed step the remaining ones are skipped and Write returns FALSE without touching
    // the target file.
    if (!ok)
      return;
    CStreamImage *next = kind == kSequential ? ToSequential(*last, req)
                         : kind == kOptions  ? ApplyOptions(*last, target, req)
                                             : ToProgressive(*last, req);
    if (!next) {
      ok = FALSE;
      return;
    }
    made[count++] = next;
    last = next;
  }
  BOOL Write(const SaveRequest &req) { return ok && WriteStreamFile(*last, req.path); }
  CStreamImage *last;
  // Three slots fit the longest route, sequential, options, progressive; Run does not check the
  // bound, so a longer route needs a larger array.
  CStreamImage *made[3];
  int count;
  BOOL ok;
};

BOOL SaveAsJpeg(CStreamImage &source, SaveRequest &req)
{
  Chain c(source);
  DWORD tag = source.SourceTag();
  if (tag == KVXN13_TAG_PJPG) {
    c.Run(Chain::kSequential, req);
    if (NeedsTranscode(req))
      c.Run(Chain::kOptions, req, KVXN13_TAG_JPEG);
  } else if (tag == KVXN13_TAG_JPEG) {
    if (NeedsTranscode(req))
      c.Run(Chain::kOptions, req, KVXN13_TAG_JPEG);
  } else if (IsKvxTag(tag)) {
    // Runs even with no option set, because this step is also what turns KVX into JPEG.
    c.Run(Chain::kOptions, req, KVXN13_TAG_JPEG);
  } else {
    Report(source, IDS_CANNOT_SAVE_TYPE);
    return FALSE;
  }
  return c.Write(req);
}

BOOL SaveAsProgressive(CStreamImage &source, SaveRequest &req)
{
  Chain c(source);
  DWORD tag = source.SourceTag();
  if (tag == KVXN13_TAG_PJPG) {
    // With no options a progressive source is written as it is. Otherwise it goes to sequential,
    // takes the options there, and is made progressive again.
    if (NeedsTranscode(req)) {
      c.Run(Chain::kSequential, req);
      c.Run(Chain::kOptions, req, KVXN13_TAG_JPEG);
      c.Run(Chain::kProgressive, req);
    }
  } else if (IsSequentialSource(tag)) {
    if (NeedsTranscode(req))
      c.Run(Chain::kOptions, req, KVXN13_TAG_JPEG);
    c.Run(Chain::kProgressive, req);
  } else {
    Report(source, IDS_CANNOT_SAVE_TYPE);
    return FALSE;
  }
  return c.Write(req);
}

BOOL SaveAsKvx(CStreamImage &source, SaveRequest &req)
{
  Chain c(source);
  DWORD tag = source.SourceTag();
  /* a transcoded KVX file is always of the KX2E kind */
  if (tag == KVXN13_TAG_PJPG) {
    c.Run(Chain::kSequential, req);
    c.Run(Chain::kOptions, req, KVXN13_TAG_KX2E);
  } else if (tag == KVXN13_TAG_JPEG) {
    c.Run(Chain::kOptions, req, KVXN13_TAG_KX2E);
  } else if (IsKvxTag(tag)) {
    // Without options the source's bytes are copied, so the file keeps its own KVX kind whatever
    // kind was requested.
    if (NeedsTranscode(req))
      c.Run(Chain::kOptions, req, KVXN13_TAG_KX2E);
  } else {
    Report(source, IDS_CANNOT_SAVE_TYPE);
    return FALSE;
  }
  return c.Write(req);
}

BOOL SaveAsBmp(CStreamImage &source, SaveRequest &req)
{
  CStreamImage *w = source.NewWorker(0, req);
  if (!w)
    return FALSE;
  w->Run();
  if (g_stepHook)
    g_stepHook(*w);
  BOOL ok = w->State() == SS_END && w->Dib();
  // The turn is made on the decoded picture, not by a transcoding step.
  if (ok && req.applyRotation == 1 && !w->RotateDIB(req.degrees)) {
    /* an unturned picture is not what was asked for */
    Report(source, IDS_ROTATE_FAILED);
    ok = FALSE;
  }
  if (ok)
    ok = WriteBmpFile(&source, req.path, w->Dib());
  // The DIB is reached through the worker, so the worker must outlive the write.
  delete w;
  return ok;
}

BOOL WriteStreamFile(CStreamImage &object, LPCSTR path)
{
  /* the bytes are written beside the file they replace and take its name only once whole */
  RPLFILE out;
  HANDLE file = RPL_Create(&out, path, GENERIC_WRITE);
  if (file == INVALID_HANDLE_VALUE) {
    NPK_FileNotice(&object, IDS_CANNOT_CREATE, path);
    return FALSE;
  }
  BOOL ok = NPK_WriteAll(file, object.Input().Base(), object.Input().Held());
  // A failed commit is reported like a short write.
  if (ok)
    ok = RPL_Commit(&out);
  else
    RPL_Discard(&out);
  if (!ok) {
    /* a partial file is no picture: the old file stays as it was, and the user is told */
    NPK_FileNotice(&object, IDS_SHORT_WRITE, path);
  }
  return ok;
}

BOOL SaveImage(CStreamImage &source, SaveRequest &req)
{
  /* the codec reads an empty new password as "keep the source's protection": a file asked
     to be protected would come out unprotected */
  if (IsKvxTag(req.outputTag) && req.applyPassword == 1 && !req.password[0]) {
    Report(source, IDS_NO_PASSWORD);
    return FALSE;
  }
  BOOL ok;
  switch (req.outputTag) {
  case 0: ok = SaveAsBmp(source, req); break;
  case KVXN13_TAG_JPEG: ok = SaveAsJpeg(source, req); break;
  case KVXN13_TAG_PJPG: ok = SaveAsProgressive(source, req); break;
  case KVXN13_TAG_KX2E:
  case KVXN13_TAG_KX2J:
  case KVXN13_TAG_KVXJ: ok = SaveAsKvx(source, req); break;
  default:
    Report(source, IDS_CANNOT_SAVE_TYPE);
    return FALSE;
  }
  /* BMP and progressive JPEG files never join the screen-saver list */
  if (ok && req.outputTag != 0 && req.outputTag != KVXN13_TAG_PJPG && req.applyScreenSaver == 1) {
    ScrSaverList list;
    list.Load();
    list.AddImage(req.scheme, req.path);
  }
  return ok;
}
