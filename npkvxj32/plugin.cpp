/* The plug-in interface layer: the three exports, the plug-in's functions, the instance list
   and the wrappers over the browser's table. */
#include <stdlib.h>
#include <string.h>
#include <new>
#include "plugin.h"
#include "streamimg.h"
#include "view.h"
#include "packdib.h"
#include "commands.h"
#include "notice.h"

static NPNetscapeFuncs *g_browser;
static NPPluginFuncs *g_pluginFuncs;
static PluginInstance *g_instances;

/* the most the browser is asked for in one write */
static const long kMaxWrite = 65000;
/* the most reserved ahead of the data on the strength of a stream's stated length */
static const DWORD kReserveAhead = 0x100000;

PluginInstance *NPK_FirstInstance(void)
{
  return g_instances;
}

static int BrowserMinor(void)
{
  return g_browser ? (g_browser->version & 0xFF) : 0;
}

/* ---- the exports ---- */

extern "C" NPError WINAPI NP_GetEntryPoints(NPPluginFuncs *pFuncs)
{
  if (!pFuncs)
    return NPERR_INVALID_FUNCTABLE_ERROR;
  pFuncs->version = NP_VERSION_WORD;
  pFuncs->newp = NPP_New;
  pFuncs->destroy = NPP_Destroy;
  pFuncs->setwindow = NPP_SetWindow;
  pFuncs->newstream = NPP_NewStream;
  pFuncs->destroystream = NPP_DestroyStream;
  pFuncs->asfile = NPP_StreamAsFile;
  pFuncs->writeready = NPP_WriteReady;
  pFuncs->write = NPP_Write;
  pFuncs->print = NPP_Print;
  pFuncs->event = NULL;
  g_pluginFuncs = pFuncs;
  return NPERR_NO_ERROR;
}

extern "C" NPError WINAPI NP_Initialize(NPNetscapeFuncs *pFuncs)
{
  if (!pFuncs)
    return NPERR_INVALID_FUNCTABLE_ERROR;
  if ((pFuncs->version >> 8) > NP_VERSION_MAJOR) {
    g_browser = NULL;
    return NPERR_INCOMPATIBLE_VERSION_ERROR;
  }
  g_browser = pFuncs;
  if ((pFuncs->version & 0xFF) >= NP_VERSION_HAS_NOTIFICATION && g_pluginFuncs) {
    g_pluginFuncs->urlnotify = NPP_URLNotify;
    g_pluginFuncs->javaClass = NPP_GetJavaClass();
  }
  return NPERR_NO_ERROR;
}

extern "C" NPError WINAPI NP_Shutdown(void)
{
  g_browser = NULL;
  return NPERR_NO_ERROR;
}

/* ---- the instance list ---- */

static BOOL InList(PluginInstance *record)
{
  for (PluginInstance *p = g_instances; p; p = p->next)
    if (p == record)
      return TRUE;
  return FALSE;
}

static void Append(PluginInstance *record)
{
  if (InList(record))
    return;
  record->next = NULL;
  PluginInstance **link = &g_instances;
  while (*link)
    link = &(*link)->next;
  *link = record;
}

static void Unlink(PluginInstance *record)
{
  for (PluginInstance **link = &g_instances; *link; link = &(*link)->next)
    if (*link == record) {
      *link = record->next;
      record->next = NULL;
      return;
    }
}

/* ---- the end of an instance ---- */

/* What the browser's windows and the browser must see go at once: the frame hook and the
   view let go of the browser's windows (the browser destroys them next), the browser's window
   has its own palette back, the image paints nothing and asks nothing more, and the record
   leaves the list. */
static void CutOff(PluginInstance *record)
{
  if (record->frameHook && record->hookAttached) {
    record->frameHook->UnsubclassWindow();
    record->hookAttached = 0;
  }
  CStreamImage *image = record->image;
  HWND viewWnd = record->view ? record->view->GetSafeHwnd() : NULL;
  if (image && image->Palette() && image->BrowserPalette() && viewWnd) {
    HDC dc = GetDC(viewWnd);
    if (dc) {
      HPALETTE old = SelectPalette(dc, image->BrowserPalette(), FALSE);
      RealizePalette(dc);
      if (old)
        SelectPalette(dc, old, TRUE);
      RealizePalette(dc);
      ReleaseDC(viewWnd, dc);
    }
  }
  if (image)
    image->SetPaintTarget(NULL);
  if (record->view)
    record->view->UnsubclassWindow();
  Unlink(record);
  record->destroyed = TRUE;
}

/* The objects and the record: no call of the plug-in for the instance is left. */
static void FreeRecord(PluginInstance *record)
{
  delete record->frameHook;
  record->frameHook = NULL;
  CStreamImage *image = record->image;
  record->image = NULL;
  delete image;
  delete record->view;
  record->view = NULL;
  NPN_MemFree(record);
}

CInstanceCall::CInstanceCall(PluginInstance *record) : m_record(record)
{
  if (m_record)
    m_record->busy++;
}

CInstanceCall::~CInstanceCall()
{
  if (m_record && --m_record->busy == 0 && m_record->destroyed)
    FreeRecord(m_record);
}

/* ---- the plug-in's functions ---- */

NPError NPP_New(NPMIMEType, NPP instance, unsigned short mode, short argc, char *argn[], char *argv[],
                NPSavedData *)
{
  if (!instance)
    return NPERR_INVALID_INSTANCE_ERROR;
  PluginInstance *record = (PluginInstance *)NPN_MemAlloc(sizeof(PluginInstance));
  if (!record)
    return NPERR_OUT_OF_MEMORY_ERROR;
  memset(record, 0, sizeof(*record));
  record->mode = mode;
  /* the instance gets its record only once the image is there: the codec loader's message
     runs a message loop, from which the browser may destroy the instance, and then the
     instance must not be touched again */
  instance->pdata = NULL;
  CStreamImage *image = new (std::nothrow) CStreamImage();
  if (!image || image->State() == SS_ERROR) {
    /* the codec loader has shown its message; the instance keeps no record */
    NPN_MemFree(record);
    delete image;
    return NPERR_GENERIC_ERROR;
  }
  instance->pdata = record;
  record->image = image;
  image->SetInstance(instance, record);
  image->SetMode(mode);
  image->MakeDisplay();
  for (int i = 0; i < argc && argn && argv; i++) {
    if (!argn[i])
      continue;
    if (lstrcmpiA(argn[i], "SRC") == 0)
      image->SetSourceName(argv[i] ? argv[i] : "");
    else if (lstrcmpiA(argn[i], "thumbnail") == 0)
      image->SetThumbnail(argv[i] ? atoi(argv[i]) : 0);
  }
  return NPERR_NO_ERROR;
}

NPError NPP_Destroy(NPP instance, NPSavedData **)
{
  if (!instance)
    return NPERR_INVALID_INSTANCE_ERROR;
  PluginInstance *record = NPK_Record(instance);
  if (!record)
    return NPERR_NO_ERROR;
  instance->pdata = NULL;
  CutOff(record);
  /* from inside a call of the plug-in for the instance, that call frees the rest */
  if (!record->busy)
    FreeRecord(record);
  return NPERR_NO_ERROR;
}

NPError NPP_SetWindow(NPP instance, NPWindow *window)
{
  if (!instance)
    return NPERR_INVALID_INSTANCE_ERROR;
  PluginInstance *record = NPK_Record(instance);
  if (!record)
    return NPERR_INVALID_INSTANCE_ERROR;
  CInstanceCall call(record);
  HWND hwnd = window ? (HWND)window->window : NULL;
  if (!hwnd && record->view)
    return NPERR_NO_ERROR;
  if (hwnd && !record->hwnd) {
    /* the first binding */
    record->view = new (std::nothrow) CPluginView();
    if (!record->view)
      return NPERR_OUT_OF_MEMORY_ERROR;
    record->window = window;
    record->hwnd = hwnd;
    if (!record->view->SubclassWindow(hwnd)) {
      NPK_ErrorNotice(1001);
      return NPERR_GENERIC_ERROR;
    }
    record->view->SetInstance(record);
    if (record->image)
      record->image->SetPaintTarget(record->view->GetSafeHwnd());
    Append(record);
    HDC dc = GetDC(hwnd);
    if (dc) {
      if (record->mode == NP_FULL) {
        record->frameHook = new (std::nothrow) CFrameHook();
        if (!record->frameHook || !record->frameHook->SubclassWindow(record->view->ParentWindow())) {
          ReleaseDC(hwnd, dc);
          NPK_ErrorNotice(1002);
          return NPERR_GENERIC_ERROR;
        }
        record->hookAttached = 1;
        record->frameHook->SetInstance(record);
      }
      ReleaseDC(hwnd, dc);
    }
  } else if (hwnd != record->hwnd) {
    /* the browser gives the instance another window */
    record->window = window;
    if (record->view && record->view->GetSafeHwnd())
      record->view->UnsubclassWindow();
    record->hwnd = hwnd;
    if (hwnd && record->view) {
      record->view->SubclassWindow(hwnd);
      record->view->SetInstance(record);
      if (record->image)
        record->image->SetPaintTarget(record->view->GetSafeHwnd());
      Append(record);
    }
  }
  if (record->hwnd && window) {
    LONG x = (LONG)window->x, y = (LONG)window->y, w = (LONG)window->width, h = (LONG)window->height;
    if (x != record->lastX || y != record->lastY || w != record->lastWidth || h != record->lastHeight) {
      SetWindowPos(record->hwnd, NULL, x, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
      InvalidateRect(record->hwnd, NULL, TRUE);
      UpdateWindow(record->hwnd);
      record->lastX = x;
      record->lastY = y;
      record->lastWidth = w;
      record->lastHeight = h;
    }
  }
  return NPERR_NO_ERROR;
}

/* The size to grow the stream buffer to for `want` bytes of a stated length: the server's
   length is its word, not a promise, so the buffer grows toward it with the data, by the
   buffer's size (at least 1 MB) at a time. */
static DWORD StreamReserve(unsigned long long want, DWORD capacity)
{
  unsigned long long most = (unsigned long long)capacity + (capacity > kReserveAhead ? capacity : kReserveAhead);
  if (want > most)
    want = most;
  return want > 0xFFFFFFFFull ? 0xFFFFFFFFu : (DWORD)want;
}

NPError NPP_NewStream(NPP instance, NPMIMEType, NPStream *stream, NPBool, unsigned short *)
{
  if (!instance)
    return NPERR_INVALID_INSTANCE_ERROR;
  PluginInstance *record = NPK_Record(instance);
  CStreamImage *image = record ? record->image : NULL;
  if (!image || !stream)
    return NPERR_NO_ERROR;
  CInstanceCall call(record);
  image->ReserveInput(StreamReserve(stream->end, 0));
  image->SetStreamUrl(stream->url);
  return NPERR_NO_ERROR;
}

/* The data received so far is lost: the browser is told to stop sending. */
static void StopStream(NPP instance, NPStream *stream)
{
  if (stream)
    NPN_DestroyStream(instance, stream, NPRES_NETWORK_ERR);
}

long NPP_WriteReady(NPP instance, NPStream *stream)
{
  if (!instance)
    return 0;
  PluginInstance *record = NPK_Record(instance);
  CStreamImage *image = record ? record->image : NULL;
  if (!image)
    return 0;
  CInstanceCall call(record);
  if (image->InputLost()) {
    StopStream(instance, stream);
    return 0;
  }
  if (image->InputFree() == 0) {
    unsigned long long want = (stream ? (unsigned long long)stream->end : 0) + 10;
    /* the lost data's notice may have outlived the instance */
    if (!image->ReserveInput(StreamReserve(want, image->Input().Capacity()))) {
      if (call.Alive())
        StopStream(instance, stream);
      return 0;
    }
  }
  DWORD room = image->InputFree();
  return room < (DWORD)kMaxWrite ? (long)room : kMaxWrite;
}

long NPP_Write(NPP instance, NPStream *stream, long, long len, void *buffer)
{
  if (!instance)
    return len;
  PluginInstance *record = NPK_Record(instance);
  CStreamImage *image = record ? record->image : NULL;
  if (!image || len <= 0 || !buffer)
    return len;
  CInstanceCall call(record);
  /* bytes that could not be kept are reported, and the stream stopped (unless the instance
     went during the report) */
  if (image->InputLost() || image->AppendInput(buffer, (DWORD)len) != (DWORD)len) {
    if (call.Alive())
      StopStream(instance, stream);
    return -1;
  }
  if (image->State() == SS_ERROR)
    return len;
  if (image->Password().Awaited())
    return len;
  image->Run();
  return len;
}

NPError NPP_DestroyStream(NPP instance, NPStream *, NPReason reason)
{
  if (!instance)
    return NPERR_INVALID_INSTANCE_ERROR;
  PluginInstance *record = NPK_Record(instance);
  CStreamImage *image = record ? record->image : NULL;
  if (!image)
    return NPERR_NO_ERROR;
  CInstanceCall call(record);
  image->StreamEnded(reason == NPRES_DONE);
  return NPERR_NO_ERROR;
}

void NPP_StreamAsFile(NPP, NPStream *, const char *) {}

/* An embedded print: a grey outline and the picture stretched into the place on the page. */
static void PrintEmbedded(PluginInstance *record, const NPEmbedPrint *print)
{
  CStreamImage *image = record->image;
  HDC dc = (HDC)print->platformPrint;
  if (!image || !dc)
    return;
  RECT r = {(LONG)print->window.x, (LONG)print->window.y, (LONG)(print->window.x + print->window.width),
            (LONG)(print->window.y + print->window.height)};
  LOGBRUSH brush = {BS_SOLID, RGB(128, 128, 128), 0};
  HPEN pen = ExtCreatePen(PS_GEOMETRIC | PS_SOLID, 1, &brush, 0, NULL);
  HGDIOBJ oldPen = pen ? SelectObject(dc, pen) : NULL;
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  Rectangle(dc, r.left, r.top, r.right, r.bottom);
  SelectObject(dc, oldBrush);
  if (oldPen)
    SelectObject(dc, oldPen);
  if (pen)
    DeleteObject(pen);
  StretchPaintDIB(dc, image->Dib(), image->Palette(), NULL, &r);
}

void NPP_Print(NPP instance, NPPrint *platformPrint)
{
  PluginInstance *record = NPK_Record(instance);
  if (!record)
    return;
  CInstanceCall call(record);
  if (!platformPrint) {
    NPK_PrintCommand(record->view);
    return;
  }
  /* the record means what its mode says */
  switch (platformPrint->mode) {
  case NP_FULL:
    /* printed only when a page came out: not when cancelled, failed or without a picture */
    platformPrint->print.fullPrint.pluginPrinted = NPK_PrintCommand(record->view) ? TRUE : FALSE;
    break;
  case NP_EMBED:
    PrintEmbedded(record, &platformPrint->print.embedPrint);
    break;
  default:
    break;
  }
}

void NPP_URLNotify(NPP, const char *, NPReason, void *) {}

NPJavaRef NPP_GetJavaClass(void)
{
  return NULL;
}

/* ---- the browser's functions ---- */

void NPN_Version(int *pluginMajor, int *pluginMinor, int *browserMajor, int *browserMinor)
{
  if (pluginMajor)
    *pluginMajor = NP_VERSION_MAJOR;
  if (pluginMinor)
    *pluginMinor = NP_VERSION_MINOR;
  if (browserMajor)
    *browserMajor = g_browser ? g_browser->version >> 8 : 0;
  if (browserMinor)
    *browserMinor = BrowserMinor();
}

NPError NPN_GetURLNotify(NPP instance, const char *url, const char *window, void *notifyData)
{
  if (BrowserMinor() < NP_VERSION_HAS_NOTIFICATION || !g_browser->geturlnotify)
    return NPERR_INCOMPATIBLE_VERSION_ERROR;
  return g_browser->geturlnotify(instance, url, window, notifyData);
}

NPError NPN_GetURL(NPP instance, const char *url, const char *window)
{
  if (!g_browser || !g_browser->geturl)
    return NPERR_GENERIC_ERROR;
  return g_browser->geturl(instance, url, window);
}

NPError NPN_PostURLNotify(NPP instance, const char *url, const char *window, unsigned long len, const char *buf,
                          NPBool file, void *notifyData)
{
  if (BrowserMinor() < NP_VERSION_HAS_NOTIFICATION || !g_browser->posturlnotify)
    return NPERR_INCOMPATIBLE_VERSION_ERROR;
  return g_browser->posturlnotify(instance, url, window, len, buf, file, notifyData);
}

NPError NPN_PostURL(NPP instance, const char *url, const char *window, unsigned long len, const char *buf,
                    NPBool file)
{
  if (!g_browser || !g_browser->posturl)
    return NPERR_GENERIC_ERROR;
  return g_browser->posturl(instance, url, window, len, buf, file);
}

NPError NPN_RequestRead(NPStream *stream, NPByteRange *rangeList)
{
  if (!g_browser || !g_browser->requestread)
    return NPERR_GENERIC_ERROR;
  return g_browser->requestread(stream, rangeList);
}

NPError NPN_NewStream(NPP instance, NPMIMEType type, const char *window, NPStream **stream)
{
  if (BrowserMinor() < NP_VERSION_HAS_STREAMOUTPUT || !g_browser->newstream)
    return NPERR_INCOMPATIBLE_VERSION_ERROR;
  return g_browser->newstream(instance, type, window, stream);
}

long NPN_Write(NPP instance, NPStream *stream, long len, void *buffer)
{
  if (BrowserMinor() < NP_VERSION_HAS_STREAMOUTPUT || !g_browser->write)
    return -1;
  return g_browser->write(instance, stream, len, buffer);
}

NPError NPN_DestroyStream(NPP instance, NPStream *stream, NPReason reason)
{
  if (BrowserMinor() < NP_VERSION_HAS_STREAMOUTPUT || !g_browser->destroystream)
    return NPERR_INCOMPATIBLE_VERSION_ERROR;
  return g_browser->destroystream(instance, stream, reason);
}

void NPN_Status(NPP instance, const char *message)
{
  if (g_browser && g_browser->status)
    g_browser->status(instance, message);
}

const char *NPN_UserAgent(NPP instance)
{
  if (!g_browser || !g_browser->uagent)
    return "";
  return g_browser->uagent(instance);
}

void *NPN_MemAlloc(unsigned long size)
{
  if (!g_browser || !g_browser->memalloc)
    return NULL;
  return g_browser->memalloc(size);
}

void NPN_MemFree(void *ptr)
{
  if (ptr && g_browser && g_browser->memfree)
    g_browser->memfree(ptr);
}

unsigned long NPN_MemFlush(unsigned long size)
{
  if (!g_browser || !g_browser->memflush)
    return 0;
  return g_browser->memflush(size);
}

void NPN_ReloadPlugins(NPBool reloadPages)
{
  if (g_browser && g_browser->reloadplugins)
    g_browser->reloadplugins(reloadPages);
}

NPJavaEnv NPN_GetJavaEnv(void)
{
  if (!g_browser || !g_browser->getJavaEnv)
    return NULL;
  return g_browser->getJavaEnv();
}

NPJavaRef NPN_GetJavaPeer(NPP instance)
{
  if (!g_browser || !g_browser->getJavaPeer)
    return NULL;
  return g_browser->getJavaPeer(instance);
}
