/* nphost: a small browser of our own for plug-ins of the published interface. It loads a
   plug-in DLL (or takes its three entries from the caller), hands it the browser's function
   table (memory, status line, URL requests, user agent), makes instances in page windows,
   embedded at a place of the page or as the whole page, and streams bytes to them in chunks
   of a chosen size. The program nphost.exe shows a file through it; the tests drive plug-ins
   with it.

   Everything runs on the thread that made the host. One host serves one plug-in. */
#ifndef NPHOST_H
#define NPHOST_H
#include <windows.h>
#include <string>
#include <vector>
#include "npiface.h"

class NPHost;

/* How a stream is cut: `chunk` bytes a write (0: as much as the plug-in is ready for), or,
   with a seed, random sizes of 1..chunk. */
struct NPHChunking {
  DWORD chunk = 0;
  unsigned seed = 0;
};

/* One plug-in instance in a page */
struct NPHInstance {
  NPP_t npp;
  NPHost *host = NULL;
  HWND page = NULL;          /* the page window */
  HWND window = NULL;        /* the window made for the plug-in */
  NPWindow npwin;
  unsigned short mode = NP_EMBED;
  NPError newResult = NPERR_NO_ERROR;
  std::vector<std::string> names, values;   /* the page's parameters */
  /* the stream */
  NPStream stream;
  std::string url;
  std::string data;
  size_t sent = 0;
  bool streaming = false;
  bool stopAsked = false;    /* the plug-in asked to end the stream */
  NPReason stopReason = NPRES_DONE;
  NPReason endReason = NPRES_DONE;   /* how the last stream ended */
  long lastWrite = 0;        /* the plug-in's answer to the last write */
  bool writing = false;
  int refusals = 0;          /* writes the plug-in was not ready for, in a row */
  NPHChunking chunking;
  unsigned rng = 0;
  UINT delayMs = 0;          /* between writes when streamed by the page's timer */
  /* the host's calls into the plug-in for this instance in progress: an instance destroyed
     from inside one (from a message loop the plug-in runs there) is kept until the last
     one returns, and none of them goes on with it */
  int calls = 0;
  bool destroyed = false;    /* NPP_Destroy was called (or NPP_New failed) */
};

typedef void (*NPHStatusFn)(NPHInstance *instance, const char *text);
typedef void (*NPHGetURLFn)(NPHInstance *instance, const char *url, const char *target);

class NPHost {
public:
  NPHost();
  ~NPHost();

  /* The plug-in DLL at that path, its three entries bound by name. FALSE when it cannot be
     loaded or initialised (lastError then holds the plug-in's answer, or -1). */
  BOOL Load(LPCSTR path);
  /* The same over entries the caller has. */
  BOOL Bind(NP_GetEntryPointsFunc getEntryPoints, NP_InitializeFunc initialize, NP_ShutdownFunc shutdown);
  /* Destroys the instances, shuts the plug-in down and frees the DLL. */
  void Unload();

  /* An instance of the plug-in in the page: embedded at `place` (page coordinates), or as
     the whole page (place is ignored). The page's parameters are name/value pairs; "SRC" is
     added in front when `src` is given. NULL when the plug-in refused (its answer in
     lastError), or when the instance was destroyed while it was being made (from a message
     loop of the plug-in's); the instance's window exists only for an instance the plug-in
     took. */
  NPHInstance *NewInstance(HWND page, unsigned short mode, const RECT &place, const char *src,
                           const std::vector<std::pair<std::string, std::string>> &params);
  /* Moves or resizes the instance's window and tells the plug-in. */
  void SetPlace(NPHInstance *inst, const RECT &place);
  /* NPP_Destroy, then the window goes; the instance is freed (from inside a call of the
     host's for it, once that call has returned). */
  NPError Destroy(NPHInstance *inst);
  void DestroyAll(HWND page = NULL);

  /* Opens a stream of the bytes at `url` (stream->end is their length when `knownLength`). */
  NPError StartStream(NPHInstance *inst, const std::string &url, const std::string &bytes, bool knownLength,
                      const NPHChunking &chunking);
  /* One write: 1 more to come, 0 the stream ended (NPP_DestroyStream was called). */
  int StreamStep(NPHInstance *inst);
  /* Ends the stream with the reason (NPP_DestroyStream). */
  void EndStream(NPHInstance *inst, NPReason reason);
  /* Streams everything, pumping this thread's messages between writes. */
  void StreamAll(NPHInstance *inst);
  /* Streams from the page's timer, `delayMs` apart, so the page stays alive meanwhile. */
  void StreamByTimer(NPHInstance *inst, UINT delayMs);

  /* Shows `url` (a file URL or a path) as the whole page in place of the page's instances. */
  BOOL Navigate(HWND page, const char *url, const NPHChunking &chunking, UINT delayMs);

  std::vector<NPHInstance *> instances;
  NPPluginFuncs plugin;
  NPNetscapeFuncs browser;
  HMODULE module;
  NPError lastError;
  NPHStatusFn onStatus;      /* the status line (the page's status bar by default) */
  NPHGetURLFn onGetURL;      /* URL requests (default: "_top" and "_self" navigate the page) */
  std::string lastStatus, lastURL, lastTarget;
  int streamsStopped;        /* streams the plug-in ended with NPN_DestroyStream */

  /* the browser's allocator: blocks the plug-in holds now, and in all */
  static LONG liveBlocks;
  static LONG totalBlocks;

  /* What plug-ins did with instances after their NPP_Destroy (or a failed NPP_New): the
     browser's functions called naming one (or naming an instance this browser never made),
     the last such function, and writes into a gone instance or into a block freed with
     NPN_MemFree. Gone instances and freed blocks are kept for a while, filled with 0xFE, to
     see such writes; DamagedAfterFree checks them all and counts those changed so far. */
  static LONG deadCalls;
  static std::string lastDeadCall;
  static int DamagedAfterFree();

  /* the host of a page window */
  static NPHost *OfPage(HWND page);
  /* the page's timer for one instance's stream */
  void OnStreamTimer(UINT_PTR id);

private:
  NP_ShutdownFunc shutdown_;
  bool initialized_;
  void InitTable();
};

/* A page window (title, status bar at the bottom) served by the host: a top-level window, or
   a child of `parent` when one is given. */
HWND NPH_CreatePage(NPHost *host, const char *title, int width, int height, BOOL quitOnClose,
                    HWND parent = NULL);
/* The page's area for the plug-in: the client area above the status bar. */
RECT NPH_PageArea(HWND page);
/* How pages the page navigates to are streamed */
void NPH_SetPageStreaming(HWND page, const NPHChunking &chunking, UINT delayMs);
/* The text of the page's status bar */
std::string NPH_StatusText(HWND page);
/* "file:///C:/dir/name.jpg" for a Windows path */
std::string NPH_FileURL(const std::string &path);
/* the path of a file URL (or the text itself when it is a path) */
std::string NPH_PathOfURL(const std::string &url);

#endif
