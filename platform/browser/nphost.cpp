/* nphost: the browser's function table, instances in page windows, and streams. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <algorithm>
#include <deque>
#include <set>
#include "nphost.h"
#include <commctrl.h>

// Plays the browser for a plug-in: hands it a function table, gives it instances in child windows
// of a page and feeds them streams held in memory. Load or Bind comes first, then NewInstance,
// StartStream and repeated StreamStep calls, driven by StreamAll's loop or by a page timer; Unload
// takes it all down. Browser functions that take an NPP check it against the shared set g_live
// before using it. The plug-in may destroy an instance from inside a call, so NPHCall keeps the
// memory and callers look at destroyed afterwards. The live set and the kept queues have no lock,
// so all this belongs on one thread.
#define WM_NPH_NAVIGATE (WM_APP + 1)
static const char kPageClass[] = "NPHostPage";
static const char kPluginClass[] = "NPHostPluginWindow";
static const int kStatusId = 100;
/* the most a stream is read into memory */
static const DWORD kMaxFile = 0x10000000;
/* writes the plug-in may decline in a row before the stream is given up */
static const int kMaxRefusals = 500;

LONG NPHost::liveBlocks;
LONG NPHost::totalBlocks;
LONG NPHost::deadCalls;
std::string NPHost::lastDeadCall;

// Hangs on the page window's GWLP_USERDATA. NPH_CreatePage attaches it after the window exists and
// WM_NCDESTROY deletes it, so messages outside that span find NULL.
struct PageData {
  NPHost *host = NULL;
  // When set, the end of this page ends the message loop: WM_DESTROY posts the quit message.
  BOOL quit = FALSE;
  HWND status = NULL;
  NPHChunking chunking;   /* for pages shown by navigation */
  UINT delayMs = 0;
};

// NULL for a NULL window, and for a page whose data is not yet attached or already deleted;
// callers must test for it.
static PageData *Page(HWND page)
{
  return page ? (PageData *)GetWindowLongPtrA(page, GWLP_USERDATA) : NULL;
}

NPHost *NPHost::OfPage(HWND page)
{
  PageData *d = Page(page);
  return d ? d->host : NULL;
}

/* ---- instances that are gone, and freed blocks ----

   An instance is the plug-in's to name from NewInstance until its NPP_Destroy returns. After
   that (and after a refused NPP_New) its NPP, window record and stream record are filled with
   0xFE and kept, as are blocks the plug-in frees, so that a plug-in that still writes there
   is seen; the oldest are let go once enough are kept. */
static const BYTE kFreedFill = 0xFE;
// Upper limits of the two queues: the 257th block or the 33rd instance pushes out the oldest,
// which is checked once more and then released.
static const size_t kKeptBlocks = 256, kKeptInstances = 32;

struct KeptBlock {
  BYTE *p;
  SIZE_T size;
};
// Addresses of the npp members of instances the plug-in may name. NewInstance adds to it, Bury
// removes.
static std::set<NPP> g_live;
static std::deque<KeptBlock> g_keptBlocks;
static std::deque<NPHInstance *> g_keptInstances;
static int g_damaged;   /* changed blocks and instances found when they were let go */

static bool Untouched(const void *p, size_t n)
{
  const BYTE *b = (const BYTE *)p;
  for (size_t i = 0; i < n; i++)
    if (b[i] != kFreedFill)
      return false;
  return true;
}

// Looks at just the three records Bury fills; the other members of a buried instance are the
// host's own and still change.
static bool InstanceUntouched(const NPHInstance *inst)
{
  return Untouched(&inst->npp, sizeof(inst->npp)) && Untouched(&inst->npwin, sizeof(inst->npwin)) &&
         Untouched(&inst->stream, sizeof(inst->stream));
}

// Adds what was found at release time to a fresh scan of what is still kept. The scan does not
// touch g_damaged, so asking twice does not count the same block twice.
int NPHost::DamagedAfterFree()
{
  int n = g_damaged;
  for (size_t i = 0; i < g_keptBlocks.size(); i++)
    if (!Untouched(g_keptBlocks[i].p, g_keptBlocks[i].size))
      n++;
  for (size_t i = 0; i < g_keptInstances.size(); i++)
    if (!InstanceUntouched(g_keptInstances[i]))
      n++;
  return n;
}

/* The instance is gone for the plug-in: its NPP names nothing from now on. */
static void Bury(NPHInstance *inst)
{
  // The address leaves the live set before ndata is overwritten, since InstanceOf reads ndata of
  // whatever the set contains.
  g_live.erase(&inst->npp);
  memset(&inst->npp, kFreedFill, sizeof(inst->npp));
  memset(&inst->npwin, kFreedFill, sizeof(inst->npwin));
  memset(&inst->stream, kFreedFill, sizeof(inst->stream));
  inst->destroyed = true;
  inst->streaming = false;
}

/* A buried instance that no call of the host uses any more */
static void Keep(NPHInstance *inst)
{
  // Swapping with an empty string gives the stream's memory back, where clear() could hold on to
  // the capacity; up to 32 instances wait here.
  std::string().swap(inst->data);
  inst->names.clear();
  inst->values.clear();
  g_keptInstances.push_back(inst);
  while (g_keptInstances.size() > kKeptInstances) {
    NPHInstance *oldest = g_keptInstances.front();
    g_keptInstances.pop_front();
    if (!InstanceUntouched(oldest))
      g_damaged++;
    delete oldest;
  }
}

/* One call of the host into the plug-in for an instance: an instance destroyed from inside
   it stays in memory until the outermost such call returns. */
struct NPHCall {
  NPHInstance *inst;
  // Calls nest. If the plug-in's write leads to Destroy, calls goes from 1 to 2 and back to 1 when
  // Destroy returns; the instance is kept on the way to 0, when StreamStep itself leaves.
  explicit NPHCall(NPHInstance *i) : inst(i) { inst->calls++; }
  ~NPHCall()
  {
    if (--inst->calls == 0 && inst->destroyed)
      Keep(inst);
  }
  // A copy would count down a second time without having counted up, and the instance could be
  // released while still in use.
  NPHCall(const NPHCall &) = delete;
  NPHCall &operator=(const NPHCall &) = delete;
};

/* The instance an NPP names when it is one of the browser's live instances; a call naming
   any other is counted, and nothing is read through its NPP. */
static NPHInstance *InstanceOf(NPP npp, const char *function)
{
  // A NULL NPP is refused but not counted as a dead call.
  if (!npp)
    return NULL;
  // The lookup compares addresses and reads nothing behind them, so an NPP whose memory is long
  // released can still be asked about.
  if (!g_live.count(npp)) {
    InterlockedIncrement(&NPHost::deadCalls);
    NPHost::lastDeadCall = function;
    return NULL;
  }
  return (NPHInstance *)npp->ndata;
}

/* ---- the browser's functions ---- */

static NPError NPH_GetURL(NPP npp, const char *url, const char *target)
{
  NPHInstance *inst = InstanceOf(npp, "NPN_GetURL");
  if (!inst)
    return NPERR_INVALID_INSTANCE_ERROR;
  if (!url)
    return NPERR_INVALID_URL;
  NPHost *host = inst->host;
  // Recorded before any decision, so lastURL and lastTarget show the request whether the callback,
  // the page or the status bar handles it.
  host->lastURL = url;
  host->lastTarget = target ? target : "";
  // A callback takes the request over entirely: no navigation is posted and no status text is set.
  if (host->onGetURL) {
    host->onGetURL(inst, url, target);
    return NPERR_NO_ERROR;
  }
  /* the whole page shows the URL; other targets have no window here */
  if (target && (!strcmp(target, "_top") || !strcmp(target, "_self") || !strcmp(target, "_current") ||
                 !strcmp(target, "_parent"))) {
    // Navigation destroys the page's instances, the calling one among them, so it is posted and
    // runs after this call has returned. The copy is needed because the plug-in's string need not
    // last that long; PageProc frees it, or this function when posting fails.
    char *copy = _strdup(url);
    if (copy && !PostMessageA(inst->page, WM_NPH_NAVIGATE, 0, (LPARAM)copy))
      free(copy);
    return NPERR_NO_ERROR;
  }
  std::string text = std::string("No window for ") + url;
  if (HWND status = Page(inst->page) ? Page(inst->page)->status : NULL)
    SendMessageA(status, SB_SETTEXTA, 0, (LPARAM)text.c_str());
  return NPERR_NO_ERROR;
}

static NPError NPH_GetURLNotify(NPP npp, const char *url, const char *target, void *)
{
  return NPH_GetURL(npp, url, target);
}

static NPError NPH_PostURL(NPP npp, const char *, const char *, unsigned long, const char *, NPBool)
{
  // The result is not needed: the call is made so that a dead NPP is counted, although the request
  // is refused either way.
  InstanceOf(npp, "NPN_PostURL");
  return NPERR_GENERIC_ERROR;
}

static NPError NPH_PostURLNotify(NPP npp, const char *, const char *, unsigned long, const char *, NPBool, void *)
{
  InstanceOf(npp, "NPN_PostURLNotify");
  return NPERR_GENERIC_ERROR;
}

static NPError NPH_RequestRead(NPStream *, NPByteRange *)
{
  return NPERR_STREAM_NOT_SEEKABLE;
}

static NPError NPH_NewStream(NPP npp, NPMIMEType, const char *, NPStream **)
{
  InstanceOf(npp, "NPN_NewStream");
  return NPERR_GENERIC_ERROR;
}

static long NPH_Write(NPP npp, NPStream *, long, void *)
{
  InstanceOf(npp, "NPN_Write");
  return -1;
}

/* The plug-in ends a stream it receives: the stream ends after the call in progress. */
static NPError NPH_DestroyStream(NPP npp, NPStream *stream, NPReason reason)
{
  NPHInstance *inst = InstanceOf(npp, "NPN_DestroyStream");
  if (!inst)
    return NPERR_INVALID_INSTANCE_ERROR;
  // An instance has one stream record, so any other pointer, or a stream already ended, is a bad
  // parameter.
  if (stream != &inst->stream || !inst->streaming)
    return NPERR_INVALID_PARAM;
  // Just a note for StreamStep, which ends the stream at its next check. Ending it here would call
  // NPP_DestroyStream while the plug-in may still be inside its own NPP_Write.
  inst->stopAsked = true;
  inst->stopReason = reason;
  return NPERR_NO_ERROR;
}

static void NPH_Status(NPP npp, const char *message)
{
  NPHInstance *inst = InstanceOf(npp, "NPN_Status");
  if (!inst)
    return;
  const char *text = message ? message : "";
  inst->host->lastStatus = text;
  // As with onGetURL, a callback replaces the page's status bar; lastStatus is set in both cases.
  if (inst->host->onStatus) {
    inst->host->onStatus(inst, text);
    return;
  }
  if (PageData *d = Page(inst->page))
    SendMessageA(d->status, SB_SETTEXTA, 0, (LPARAM)text);
}

static const char *NPH_UserAgent(NPP npp)
{
  InstanceOf(npp, "NPN_UserAgent");
  return "nphost/1.0 (a plug-in host of quorvale)";
}

static void *NPH_MemAlloc(unsigned long size)
{
  // A request for 0 bytes gets 1, so that NULL means failure and nothing else.
  void *p = HeapAlloc(GetProcessHeap(), 0, size ? size : 1);
  if (p) {
    InterlockedIncrement(&NPHost::liveBlocks);
    InterlockedIncrement(&NPHost::totalBlocks);
  }
  return p;
}

static void NPH_MemFree(void *p)
{
  if (!p)
    return;
  // This search comes before HeapSize because a kept block is still allocated as far as the heap
  // knows: it would pass as good, lower liveBlocks again and be queued twice.
  for (size_t i = 0; i < g_keptBlocks.size(); i++)
    if (g_keptBlocks[i].p == p) {
      /* freed twice */
      g_damaged++;
      return;
    }
  SIZE_T size = HeapSize(GetProcessHeap(), 0, p);
  if (size == (SIZE_T)-1)
    return;
  // The block counts as freed from here, although its memory goes back to the heap only when 256
  // later blocks have pushed it out.
  InterlockedDecrement(&NPHost::liveBlocks);
  memset(p, kFreedFill, size);
  KeptBlock kept = {(BYTE *)p, size};
  g_keptBlocks.push_back(kept);
  while (g_keptBlocks.size() > kKeptBlocks) {
    KeptBlock oldest = g_keptBlocks.front();
    g_keptBlocks.pop_front();
    if (!Untouched(oldest.p, oldest.size))
      g_damaged++;
    HeapFree(GetProcessHeap(), 0, oldest.p);
  }
}

static unsigned long NPH_MemFlush(unsigned long)
{
  return 0;
}

static void NPH_ReloadPlugins(NPBool) {}

static NPJavaEnv NPH_GetJavaEnv(void)
{
  return NULL;
}

static NPJavaRef NPH_GetJavaPeer(NPP npp)
{
  InstanceOf(npp, "NPN_GetJavaPeer");
  return NULL;
}

/* ---- the host ---- */

NPHost::NPHost()
  : module(NULL), lastError(NPERR_NO_ERROR), onStatus(NULL), onGetURL(NULL), streamsStopped(0), shutdown_(NULL),
    initialized_(false)
{
  memset(&plugin, 0, sizeof(plugin));
  InitTable();
}

NPHost::~NPHost()
{
  Unload();
}

// Runs in the constructor and again in Bind, so each plug-in starts with a full table even if an
// earlier one changed it. Entries not named here stay NULL from the memset.
void NPHost::InitTable()
{
  memset(&browser, 0, sizeof(browser));
  browser.size = sizeof(browser);
  browser.version = NP_VERSION_WORD;
  browser.geturl = NPH_GetURL;
  browser.posturl = NPH_PostURL;
  browser.requestread = NPH_RequestRead;
  browser.newstream = NPH_NewStream;
  browser.write = NPH_Write;
  browser.destroystream = NPH_DestroyStream;
  browser.status = NPH_Status;
  browser.uagent = NPH_UserAgent;
  browser.memalloc = NPH_MemAlloc;
  browser.memfree = NPH_MemFree;
  browser.memflush = NPH_MemFlush;
  browser.reloadplugins = NPH_ReloadPlugins;
  browser.getJavaEnv = NPH_GetJavaEnv;
  browser.getJavaPeer = NPH_GetJavaPeer;
  browser.geturlnotify = NPH_GetURLNotify;
  browser.posturlnotify = NPH_PostURLNotify;
}

// Replaces whatever was loaded. On failure lastError is -1 when the library or one of its three
// exports could not be had; otherwise it is the plug-in's own error from Bind.
BOOL NPHost::Load(LPCSTR path)
{
  Unload();
  module = LoadLibraryA(path);
  if (!module) {
    lastError = -1;
    return FALSE;
  }
  NP_GetEntryPointsFunc get = (NP_GetEntryPointsFunc)GetProcAddress(module, "NP_GetEntryPoints");
  NP_InitializeFunc init = (NP_InitializeFunc)GetProcAddress(module, "NP_Initialize");
  NP_ShutdownFunc shut = (NP_ShutdownFunc)GetProcAddress(module, "NP_Shutdown");
  if (!get || !init || !shut || !Bind(get, init, shut)) {
    if (!get || !init || !shut)
      lastError = -1;
    FreeLibrary(module);
    module = NULL;
    return FALSE;
  }
  return TRUE;
}

// Can be used without Load for entry points that are not in a library of their own; module then
// stays NULL. The plug-in fills its table first and gets the browser's second.
BOOL NPHost::Bind(NP_GetEntryPointsFunc getEntryPoints, NP_InitializeFunc initialize, NP_ShutdownFunc shutdown)
{
  memset(&plugin, 0, sizeof(plugin));
  plugin.size = sizeof(plugin);
  lastError = getEntryPoints(&plugin);
  if (lastError != NPERR_NO_ERROR)
    return FALSE;
  InitTable();
  lastError = initialize(&browser);
  if (lastError != NPERR_NO_ERROR)
    return FALSE;
  // Set only after a successful initialize, so that Unload never shuts down a plug-in that refused
  // to start.
  shutdown_ = shutdown;
  initialized_ = true;
  return TRUE;
}

void NPHost::Unload()
{
  // The order matters: instances need the plug-in's functions to be destroyed, shutdown_ points
  // into the library, and the library goes last.
  DestroyAll();
  if (initialized_ && shutdown_)
    shutdown_();
  initialized_ = false;
  shutdown_ = NULL;
  if (module)
    FreeLibrary(module);
  module = NULL;
}

// Goes by the text from the last dot, in any case: "a.b.KVX" gives ".kvx" and image/x-kvx.
// Anything else, an empty URL included, is taken for image/jpeg.
static const char *MimeOf(const std::string &url)
{
  size_t dot = url.rfind('.');
  std::string ext = dot == std::string::npos ? "" : url.substr(dot);
  std::transform(ext.begin(), ext.end(), ext.begin(), ::tolower);
  return ext == ".kvx" ? "image/x-kvx" : "image/jpeg";
}

static void RegisterClasses()
{
  static bool done;
  if (done)
    return;
  done = true;
  // The status bar class of the pages comes from the common controls and must be registered before
  // NPH_CreatePage uses it.
  INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_BAR_CLASSES};
  InitCommonControlsEx(&icc);
  WNDCLASSA wc;
  memset(&wc, 0, sizeof(wc));
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = GetModuleHandleA(NULL);
  wc.hCursor = LoadCursor(NULL, IDC_ARROW);
  wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
  wc.lpszClassName = kPluginClass;
  RegisterClassA(&wc);
}

// Runs NPP_New, then makes the window and passes it on with NPP_SetWindow. The result belongs to
// the host and is released through Destroy. NULL means that there is no plug-in, that it refused,
// or that the instance was destroyed during one of these calls.
NPHInstance *NPHost::NewInstance(HWND page, unsigned short mode, const RECT &place, const char *src,
                                 const std::vector<std::pair<std::string, std::string>> &params)
{
  if (!plugin.newp)
    return NULL;
  RegisterClasses();
  NPHInstance *inst = new NPHInstance;
  memset(&inst->npp, 0, sizeof(inst->npp));
  memset(&inst->npwin, 0, sizeof(inst->npwin));
  memset(&inst->stream, 0, sizeof(inst->stream));
  inst->npp.ndata = inst;
  inst->host = this;
  inst->page = page;
  inst->mode = mode;
  if (src) {
    inst->names.push_back("SRC");
    inst->values.push_back(src);
  }
  for (size_t i = 0; i < params.size(); i++) {
    inst->names.push_back(params[i].first);
    inst->values.push_back(params[i].second);
  }
  std::vector<char *> argn, argv;
  for (size_t i = 0; i < inst->names.size(); i++) {
    // The plug-in gets pointers into the instance's own strings, not copies. Both lists must
    // therefore be complete before this loop, as a later push_back could move them.
    argn.push_back(&inst->names[i][0]);
    argv.push_back(&inst->values[i][0]);
  }
  char mime[32];
  lstrcpynA(mime, MimeOf(src ? src : ""), sizeof(mime));
  /* the instance is the page's from here: a page torn down while NPP_New runs (from a
     message box the plug-in shows there) destroys it */
  instances.push_back(inst);
  // Entered before NPP_New, so that the plug-in can already call the browser with this NPP from
  // inside it.
  g_live.insert(&inst->npp);
  NPHCall call(inst);
  lastError = plugin.newp(mime, &inst->npp, mode, (short)argn.size(), argn.empty() ? NULL : &argn[0],
                          argv.empty() ? NULL : &argv[0], NULL);
  // Destroy has then already taken the instance off the list and buried it; the code below would
  // erase an entry that is not there.
  if (inst->destroyed)
    return NULL;
  inst->newResult = lastError;
  if (lastError != NPERR_NO_ERROR) {
    /* a refused instance is not destroyed: it never was */
    instances.erase(std::find(instances.begin(), instances.end(), inst));
    Bury(inst);
    return NULL;
  }
  // A full-page instance ignores place and fills the page above the status bar.
  RECT r = mode == NP_FULL ? NPH_PageArea(page) : place;
  inst->window = CreateWindowExA(0, kPluginClass, "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, r.left, r.top,
                                 r.right - r.left, r.bottom - r.top, page, NULL, GetModuleHandleA(NULL), NULL);
  SetPlace(inst, r);
  return inst->destroyed ? NULL : inst;
}

// Moves the window and reports the new place to the plug-in. The clip rectangle is relative to the
// window, so a place of 10, 20, 110, 70 gives x 10, y 20 and a clip of 0, 0, 100, 50.
void NPHost::SetPlace(NPHInstance *inst, const RECT &place)
{
  if (!inst || !inst->window || inst->destroyed)
    return;
  NPHCall call(inst);
  MoveWindow(inst->window, place.left, place.top, place.right - place.left, place.bottom - place.top, TRUE);
  inst->npwin.window = inst->window;
  inst->npwin.x = (unsigned long)place.left;
  inst->npwin.y = (unsigned long)place.top;
  inst->npwin.width = (unsigned long)(place.right - place.left);
  inst->npwin.height = (unsigned long)(place.bottom - place.top);
  inst->npwin.clipRect.left = 0;
  inst->npwin.clipRect.top = 0;
  inst->npwin.clipRect.right = (unsigned short)inst->npwin.width;
  inst->npwin.clipRect.bottom = (unsigned short)inst->npwin.height;
  if (plugin.setwindow)
    plugin.setwindow(&inst->npp, &inst->npwin);
}

NPError NPHost::Destroy(NPHInstance *inst)
{
  std::vector<NPHInstance *>::iterator it = std::find(instances.begin(), instances.end(), inst);
  if (it == instances.end())
    return NPERR_INVALID_INSTANCE_ERROR;
  // Taken off the list before the plug-in is called: a second Destroy from inside NPP_Destroy
  // finds nothing and returns an error instead of destroying twice.
  instances.erase(it);
  NPHCall call(inst);
  // The plug-in sees its stream end before the instance does, while the NPP is still good.
  if (inst->streaming)
    EndStream(inst, NPRES_USER_BREAK);
  if (inst->page)
    KillTimer(inst->page, (UINT_PTR)inst);
  NPSavedData *saved = NULL;
  NPError e = plugin.destroy ? plugin.destroy(&inst->npp, &saved) : NPERR_GENERIC_ERROR;
  if (saved) {
    // Saved data is not handed to a later instance. The buffer goes first, since freeing the
    // record overwrites the pointer to it.
    NPH_MemFree(saved->buf);
    NPH_MemFree(saved);
  }
  // Comes after NPP_Destroy, during which the plug-in may still call the browser, and before
  // DestroyWindow, whose messages already belong to a dead instance.
  Bury(inst);
  if (inst->window)
    DestroyWindow(inst->window);
  inst->window = NULL;
  return e;
}

void NPHost::DestroyAll(HWND page)
{
  // Works on a copy because Destroy erases from instances. An entry that has gone meanwhile is no
  // longer found there and is skipped.
  std::vector<NPHInstance *> all = instances;
  for (size_t i = 0; i < all.size(); i++)
    if (!page || all[i]->page == page)
      Destroy(all[i]);
}

NPError NPHost::StartStream(NPHInstance *inst, const std::string &url, const std::string &bytes, bool knownLength,
                            const NPHChunking &chunking)
{
  if (!inst || !plugin.newstream || inst->destroyed)
    return NPERR_INVALID_INSTANCE_ERROR;
  NPHCall call(inst);
  if (inst->streaming)
    EndStream(inst, NPRES_USER_BREAK);
  // Ending the previous stream called into the plug-in, which may have destroyed the instance.
  if (inst->destroyed)
    return NPERR_INVALID_INSTANCE_ERROR;
  inst->url = url;
  inst->data = bytes;
  inst->sent = 0;
  memset(&inst->stream, 0, sizeof(inst->stream));
  inst->stream.ndata = inst;
  // Points into inst->url, which must not change while the stream runs; that is why the old stream
  // is ended before url is assigned.
  inst->stream.url = inst->url.c_str();
  // A length of 0 tells the plug-in that the size is not known in advance.
  inst->stream.end = knownLength ? (unsigned long)bytes.size() : 0;
  inst->stopAsked = false;
  inst->refusals = 0;
  inst->chunking = chunking;
  inst->rng = chunking.seed;
  inst->streaming = true;
  unsigned short stype = NP_NORMAL;
  char mime[32];
  lstrcpynA(mime, MimeOf(url), sizeof(mime));
  NPError e = plugin.newstream(&inst->npp, mime, &inst->stream, FALSE, &stype);
  if (inst->destroyed)
    return NPERR_INVALID_INSTANCE_ERROR;
  // A refused stream never began, so it is dropped without NPP_DestroyStream.
  if (e != NPERR_NO_ERROR)
    inst->streaming = false;
  return e;
}

void NPHost::EndStream(NPHInstance *inst, NPReason reason)
{
  if (!inst || !inst->streaming)
    return;
  NPHCall call(inst);
  // Cleared before the plug-in is called, so that a nested EndStream returns at once and
  // NPP_DestroyStream runs once for each stream.
  inst->streaming = false;
  inst->endReason = reason;
  if (inst->stopAsked)
    streamsStopped++;
  if (inst->page)
    KillTimer(inst->page, (UINT_PTR)inst);
  if (plugin.destroystream)
    plugin.destroystream(&inst->npp, &inst->stream, reason);
}

// Offers the plug-in one piece of the data. Returns 1 while there is more to do, also when the
// plug-in took nothing, and 0 once the stream has ended or the instance is gone.
int NPHost::StreamStep(NPHInstance *inst)
{
  if (!inst || !inst->streaming)
    return 0;
  if (inst->writing)
    return 1;   /* a write is in progress further up this thread */
  NPHCall call(inst);
  if (inst->stopAsked) {
    EndStream(inst, inst->stopReason);
    return 0;
  }
  size_t left = inst->data.size() - inst->sent;
  if (!left) {
    EndStream(inst, NPRES_DONE);
    return 0;
  }
  // The plug-in may run a message loop inside the next two calls, and a timer tick there would
  // start a second write at the same offset.
  inst->writing = true;
  long ready = plugin.writeready(&inst->npp, &inst->stream);
  if (inst->destroyed)
    return 0;
  if (inst->stopAsked) {
    inst->writing = false;
    EndStream(inst, inst->stopReason);
    return 0;
  }
  if (ready <= 0) {
    inst->writing = false;
    // A single accepted offer resets the count, so it takes 501 refusals in a row to end the
    // stream.
    if (++inst->refusals > kMaxRefusals) {
      EndStream(inst, NPRES_NETWORK_ERR);
      return 0;
    }
    return 1;
  }
  inst->refusals = 0;
  size_t n = (size_t)ready < left ? (size_t)ready : left;
  if (inst->chunking.chunk) {
    size_t most = inst->chunking.chunk;
    // With a seed the size varies but repeats from run to run, from 1 to chunk. Seed 1 with chunk
    // 100 gives rng 1103527590, shifted 4310654, remainder 54, so at most 55 bytes first. With
    // seed 0 each piece is at most chunk.
    if (inst->chunking.seed) {
      inst->rng = inst->rng * 1103515245u + 12345u;
      most = 1 + (inst->rng >> 8) % inst->chunking.chunk;
    }
    if (n > most)
      n = most;
  }
  long took = plugin.write(&inst->npp, &inst->stream, (long)inst->sent, (long)n, &inst->data[inst->sent]);
  // Tested before anything is written to the instance: its stream and NPP are buried, and Destroy
  // has ended the stream already.
  if (inst->destroyed)
    return 0;
  inst->writing = false;
  inst->lastWrite = took;
  if (took < 0 || inst->stopAsked) {
    EndStream(inst, inst->stopAsked ? inst->stopReason : NPRES_NETWORK_ERR);
    return 0;
  }
  /* what the plug-in did not take is offered again */
  inst->sent += (size_t)took < n ? (size_t)took : n;
  if (inst->sent >= inst->data.size()) {
    EndStream(inst, NPRES_DONE);
    return 0;
  }
  return 1;
}

void NPHost::StreamAll(NPHInstance *inst)
{
  if (!inst)
    return;
  // Holds the instance across the whole loop, since the messages dispatched between steps can
  // destroy it too and the condition reads destroyed.
  NPHCall call(inst);
  while (!inst->destroyed && StreamStep(inst)) {
    MSG m;
    // At most 100 messages between two steps, so that a steady flow of them cannot hold up the
    // stream.
    for (int i = 0; i < 100 && PeekMessageA(&m, NULL, 0, 0, PM_REMOVE); i++) {
      TranslateMessage(&m);
      DispatchMessageA(&m);
    }
  }
}

void NPHost::StreamByTimer(NPHInstance *inst, UINT delayMs)
{
  if (!inst || !inst->page)
    return;
  inst->delayMs = delayMs;
  // The instance's address serves as timer id, so instances on one page have separate timers, and
  // EndStream and Destroy can stop the right one.
  SetTimer(inst->page, (UINT_PTR)inst, delayMs ? delayMs : 1, NULL);
}

void NPHost::OnStreamTimer(UINT_PTR id)
{
  // The id is looked up, not cast and used: a tick left in the queue by a destroyed instance
  // matches nothing and is ignored.
  for (size_t i = 0; i < instances.size(); i++)
    if ((UINT_PTR)instances[i] == id) {
      NPHInstance *inst = instances[i];
      /* without a delay, several writes a tick */
      int writes = inst->delayMs ? 1 : 16;
      // Every step may destroy the instance, so it is searched for again by address before each
      // one.
      while (writes-- > 0 && std::find(instances.begin(), instances.end(), inst) != instances.end())
        if (!StreamStep(inst)) {
          if (std::find(instances.begin(), instances.end(), inst) != instances.end() && inst->page)
            KillTimer(inst->page, id);
          break;
        }
      return;
    }
}

static BOOL ReadWhole(const std::string &path, std::string &out)
{
  HANDLE f = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
  if (f == INVALID_HANDLE_VALUE)
    return FALSE;
  LARGE_INTEGER size;
  // The limit also keeps the size within the DWORD that ReadFile takes.
  BOOL ok = GetFileSizeEx(f, &size) && size.QuadPart <= kMaxFile;
  if (ok) {
    out.resize((size_t)size.QuadPart);
    DWORD got = 0;
    // An empty file is a success with no read; a read shorter than the size is a failure.
    ok = out.empty() || (ReadFile(f, &out[0], (DWORD)out.size(), &got, NULL) && got == out.size());
  }
  CloseHandle(f);
  return ok;
}

BOOL NPHost::Navigate(HWND page, const char *url, const NPHChunking &chunking, UINT delayMs)
{
  std::string bytes;
  // The file is read before anything is torn down, so a bad URL leaves the page and its instances
  // as they were.
  if (!url || !ReadWhole(NPH_PathOfURL(url), bytes)) {
    if (PageData *d = Page(page)) {
      std::string text = std::string("Cannot open ") + (url ? url : "");
      SendMessageA(d->status, SB_SETTEXTA, 0, (LPARAM)text.c_str());
    }
    return FALSE;
  }
  DestroyAll(page);
  SetWindowTextA(page, url);
  RECT none = {0, 0, 0, 0};
  NPHInstance *inst = NewInstance(page, NP_FULL, none, NULL, std::vector<std::pair<std::string, std::string>>());
  if (!inst)
    return FALSE;
  InvalidateRect(page, NULL, TRUE);
  if (StartStream(inst, url, bytes, true, chunking) != NPERR_NO_ERROR)
    return FALSE;
  // TRUE means the stream has started; the data follows on later timer ticks, once the caller is
  // back in its message loop.
  StreamByTimer(inst, delayMs);
  return TRUE;
}

/* ---- the page ---- */

RECT NPH_PageArea(HWND page)
{
  RECT r = {0, 0, 0, 0};
  GetClientRect(page, &r);
  PageData *d = Page(page);
  if (d && d->status && IsWindowVisible(d->status)) {
    RECT s;
    GetWindowRect(d->status, &s);
    r.bottom -= s.bottom - s.top;
    // On a page lower than its status bar the area has height 0, not a negative one.
    if (r.bottom < r.top)
      r.bottom = r.top;
  }
  return r;
}

void NPH_SetPageStreaming(HWND page, const NPHChunking &chunking, UINT delayMs)
{
  if (PageData *d = Page(page)) {
    d->chunking = chunking;
    d->delayMs = delayMs;
  }
}

std::string NPH_StatusText(HWND page)
{
  PageData *d = Page(page);
  if (!d || !d->status)
    return "";
  char text[1024] = "";
  LRESULT n = SendMessageA(d->status, SB_GETTEXTLENGTHA, 0, 0);
  // SB_GETTEXT is given no buffer size, so the length is asked first; a text of 1024 characters or
  // more is returned as an empty string.
  if (LOWORD(n) < sizeof(text))
    SendMessageA(d->status, SB_GETTEXTA, 0, (LPARAM)text);
  return text;
}

std::string NPH_FileURL(const std::string &path)
{
  std::string url = "file:///" + path;
  std::replace(url.begin() + 8, url.end(), '\\', '/');
  return url;
}

std::string NPH_PathOfURL(const std::string &url)
{
  std::string p = url;
  if (p.compare(0, 8, "file:///") == 0)
    p = p.substr(8);
  else if (p.compare(0, 7, "file://") == 0)
    p = p.substr(7);
  else if (p.compare(0, 5, "file:") == 0)
    p = p.substr(5);
  std::replace(p.begin(), p.end(), '/', '\\');
  return p;
}

static LRESULT CALLBACK PageProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
  PageData *d = Page(hwnd);
  switch (msg) {
  case WM_SIZE:
    // The first WM_SIZE can arrive while the window is being created, before its data is attached.
    if (d) {
      SendMessageA(d->status, WM_SIZE, 0, 0);
      RECT area = NPH_PageArea(hwnd);
      // A copy, because SetPlace calls the plug-in, which may change the list.
      std::vector<NPHInstance *> all = d->host->instances;
      for (size_t i = 0; i < all.size(); i++)
        if (all[i]->page == hwnd && all[i]->mode == NP_FULL)
          d->host->SetPlace(all[i], area);
    }
    return 0;
  case WM_PAINT: {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    char title[512] = "";
    GetWindowTextA(hwnd, title, sizeof(title));
    SetBkMode(dc, TRANSPARENT);
    HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    TextOutA(dc, 12, 12, title, (int)strlen(title));
    SelectObject(dc, old);
    EndPaint(hwnd, &ps);
    return 0;
  }
  case WM_TIMER:
    if (d)
      d->host->OnStreamTimer(wParam);
    return 0;
  case WM_NPH_NAVIGATE: {
    char *url = (char *)lParam;
    if (d && url)
      d->host->Navigate(hwnd, url, d->chunking, d->delayMs);
    // The message owns the string, so it is freed even when there is no page data to navigate
    // with.
    free(url);
    return 0;
  }
  case WM_CLOSE:
    // Instances go while the page and their windows still exist, so that NPP_Destroy can work with
    // them.
    if (d)
      d->host->DestroyAll(hwnd);
    DestroyWindow(hwnd);
    return 0;
  case WM_DESTROY:
    if (d && d->quit)
      PostQuitMessage(0);
    return 0;
  case WM_NCDESTROY:
    // The pointer is cleared before the data goes, so Page() gives NULL for whatever still asks
    // about this window.
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
    delete d;
    break;
  default:
    break;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// With a parent the page is a visible child at 0, 0; without one it is a top-level window that
// starts hidden. The host is not owned and must outlive the page, which reaches it through
// PageData.
HWND NPH_CreatePage(NPHost *host, const char *title, int width, int height, BOOL quitOnClose, HWND parent)
{
  RegisterClasses();
  static bool registered;
  if (!registered) {
    registered = true;
    WNDCLASSA wc;
    memset(&wc, 0, sizeof(wc));
    wc.lpfnWndProc = PageProc;
    wc.hInstance = GetModuleHandleA(NULL);
    wc.hCursor = LoadCursor(NULL, IDC_ARROW);
    wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
    wc.lpszClassName = kPageClass;
    RegisterClassA(&wc);
  }
  DWORD style = parent ? WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS : WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
  int x = parent ? 0 : CW_USEDEFAULT, y = parent ? 0 : CW_USEDEFAULT;
  HWND page = CreateWindowExA(0, kPageClass, title ? title : "", style, x, y, width, height, parent, NULL,
                              GetModuleHandleA(NULL), NULL);
  if (!page)
    return NULL;
  PageData *d = new PageData();
  d->host = host;
  d->quit = quitOnClose;
  d->status = CreateWindowExA(0, STATUSCLASSNAMEA, "", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, page,
                              (HMENU)(INT_PTR)kStatusId, GetModuleHandleA(NULL), NULL);
  SetWindowLongPtrA(page, GWLP_USERDATA, (LONG_PTR)d);
  // A status bar places itself along the bottom of its parent when it receives WM_SIZE; it was
  // created with no size.
  SendMessageA(d->status, WM_SIZE, 0, 0);
  return page;
}
