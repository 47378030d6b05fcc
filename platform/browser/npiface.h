/* npiface.h: the published browser plug-in interface as the browser plug-in and the host
   stand-in both speak it. Our own declarations of its records, function tables, version
   numbers and result codes.

   A plug-in is a DLL with three exports, bound by name:
     NP_GetEntryPoints (NPPluginFuncs *)   fills the plug-in's function table
     NP_Initialize     (NPNetscapeFuncs *) receives the browser's function table
     NP_Shutdown       ()                  before the DLL is unloaded
   All calls come on the browser's user-interface thread.

   Version words hold the major version in the high byte and the minor version in the low
   byte. This interface is 0.9: minor 8 added the plug-in's own streams to the browser
   (NewStream, Write, DestroyStream), minor 9 the URL notifications (GetURLNotify,
   PostURLNotify and the plug-in's URLNotify). A side checks the other's minor version before
   it uses an entry added later.

   The function-table entries use the C calling convention; the three exports use WINAPI.
   On i686 the records below are the 32-bit layouts every browser uses (asserted at the end);
   on x86_64 they hold pointers and are laid out naturally. */
#ifndef NPIFACE_H
#define NPIFACE_H

#include <windows.h>
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

#define NP_VERSION_MAJOR 0
#define NP_VERSION_MINOR 9
#define NP_VERSION_WORD  ((NP_VERSION_MAJOR << 8) | NP_VERSION_MINOR)
/* the first minor versions with the plug-in streams and the URL notifications */
#define NP_VERSION_HAS_STREAMOUTPUT 8
#define NP_VERSION_HAS_NOTIFICATION 9

typedef short NPError;
typedef short NPReason;
typedef unsigned char NPBool;
typedef char *NPMIMEType;
/* handles of the browser's Java glue: never used here beyond passing them on */
typedef void *NPJavaRef;
typedef void *NPJavaEnv;

/* results (NPError) */
#define NPERR_NO_ERROR                   0
#define NPERR_GENERIC_ERROR              1
#define NPERR_INVALID_INSTANCE_ERROR     2
#define NPERR_INVALID_FUNCTABLE_ERROR    3
#define NPERR_MODULE_LOAD_FAILED_ERROR   4
#define NPERR_OUT_OF_MEMORY_ERROR        5
#define NPERR_INVALID_PLUGIN_ERROR       6
#define NPERR_INVALID_PLUGIN_DIR_ERROR   7
#define NPERR_INCOMPATIBLE_VERSION_ERROR 8
#define NPERR_INVALID_PARAM              9
#define NPERR_INVALID_URL               10
#define NPERR_FILE_NOT_FOUND            11
#define NPERR_NO_DATA                   12
#define NPERR_STREAM_NOT_SEEKABLE       13

/* why a stream ended (NPReason) */
#define NPRES_DONE        0
#define NPRES_NETWORK_ERR 1
#define NPRES_USER_BREAK  2

/* instance modes */
#define NP_EMBED 1   /* embedded in a page */
#define NP_FULL  2   /* the whole page */

/* stream types a plug-in may ask for in NewStream */
#define NP_NORMAL     1
#define NP_SEEK       2
#define NP_ASFILE     3
#define NP_ASFILEONLY 4

/* One plug-in instance: the plug-in's data and the browser's. */
typedef struct _NPP {
  void *pdata;
  void *ndata;
} NPP_t, *NPP;

typedef struct _NPStream {
  void *pdata;                /* the plug-in's */
  void *ndata;                /* the browser's */
  const char *url;
  unsigned long end;          /* total length, 0 when unknown */
  unsigned long lastmodified;
  void *notifyData;
} NPStream;

typedef struct _NPByteRange {
  long offset;
  unsigned long length;
  struct _NPByteRange *next;
} NPByteRange;

typedef struct _NPSavedData {
  long len;
  void *buf;
} NPSavedData;

typedef struct _NPRect {
  unsigned short top;
  unsigned short left;
  unsigned short bottom;
  unsigned short right;
} NPRect;

/* The plug-in's window: on Windows `window` is its HWND, x and y its place in the page. */
typedef struct _NPWindow {
  void *window;
  unsigned long x;
  unsigned long y;
  unsigned long width;
  unsigned long height;
  NPRect clipRect;
} NPWindow;

typedef struct _NPFullPrint {
  NPBool pluginPrinted;   /* out: the plug-in printed the page itself */
  NPBool printOne;        /* print once, without a print dialog */
  void *platformPrint;
} NPFullPrint;

typedef struct _NPEmbedPrint {
  NPWindow window;        /* the place on the printed page */
  void *platformPrint;    /* on Windows the printer's device context */
} NPEmbedPrint;

typedef struct _NPPrint {
  unsigned short mode;    /* NP_FULL or NP_EMBED: which member is meant */
  union {
    NPFullPrint fullPrint;
    NPEmbedPrint embedPrint;
  } print;
} NPPrint;

/* the plug-in's functions */
typedef NPError (*NPP_NewProc)(NPMIMEType pluginType, NPP instance, unsigned short mode, short argc,
                               char *argn[], char *argv[], NPSavedData *saved);
typedef NPError (*NPP_DestroyProc)(NPP instance, NPSavedData **save);
typedef NPError (*NPP_SetWindowProc)(NPP instance, NPWindow *window);
typedef NPError (*NPP_NewStreamProc)(NPP instance, NPMIMEType type, NPStream *stream, NPBool seekable,
                                     unsigned short *stype);
typedef NPError (*NPP_DestroyStreamProc)(NPP instance, NPStream *stream, NPReason reason);
typedef void (*NPP_StreamAsFileProc)(NPP instance, NPStream *stream, const char *fname);
typedef long (*NPP_WriteReadyProc)(NPP instance, NPStream *stream);
typedef long (*NPP_WriteProc)(NPP instance, NPStream *stream, long offset, long len, void *buffer);
typedef void (*NPP_PrintProc)(NPP instance, NPPrint *platformPrint);
typedef short (*NPP_HandleEventProc)(NPP instance, void *event);
typedef void (*NPP_URLNotifyProc)(NPP instance, const char *url, NPReason reason, void *notifyData);

typedef struct _NPPluginFuncs {
  unsigned short size;
  unsigned short version;
  NPP_NewProc newp;
  NPP_DestroyProc destroy;
  NPP_SetWindowProc setwindow;
  NPP_NewStreamProc newstream;
  NPP_DestroyStreamProc destroystream;
  NPP_StreamAsFileProc asfile;
  NPP_WriteReadyProc writeready;
  NPP_WriteProc write;
  NPP_PrintProc print;
  NPP_HandleEventProc event;
  NPP_URLNotifyProc urlnotify;   /* 0.9 */
  NPJavaRef javaClass;           /* 0.9 */
} NPPluginFuncs;

/* the browser's functions */
typedef NPError (*NPN_GetURLProc)(NPP instance, const char *url, const char *window);
typedef NPError (*NPN_PostURLProc)(NPP instance, const char *url, const char *window, unsigned long len,
                                   const char *buf, NPBool file);
typedef NPError (*NPN_RequestReadProc)(NPStream *stream, NPByteRange *rangeList);
typedef NPError (*NPN_NewStreamProc)(NPP instance, NPMIMEType type, const char *window, NPStream **stream);
typedef long (*NPN_WriteProc)(NPP instance, NPStream *stream, long len, void *buffer);
typedef NPError (*NPN_DestroyStreamProc)(NPP instance, NPStream *stream, NPReason reason);
typedef void (*NPN_StatusProc)(NPP instance, const char *message);
typedef const char *(*NPN_UserAgentProc)(NPP instance);
typedef void *(*NPN_MemAllocProc)(unsigned long size);
typedef void (*NPN_MemFreeProc)(void *ptr);
typedef unsigned long (*NPN_MemFlushProc)(unsigned long size);
typedef void (*NPN_ReloadPluginsProc)(NPBool reloadPages);
typedef NPJavaEnv (*NPN_GetJavaEnvProc)(void);
typedef NPJavaRef (*NPN_GetJavaPeerProc)(NPP instance);
typedef NPError (*NPN_GetURLNotifyProc)(NPP instance, const char *url, const char *window, void *notifyData);
typedef NPError (*NPN_PostURLNotifyProc)(NPP instance, const char *url, const char *window, unsigned long len,
                                         const char *buf, NPBool file, void *notifyData);

typedef struct _NPNetscapeFuncs {
  unsigned short size;
  unsigned short version;
  NPN_GetURLProc geturl;
  NPN_PostURLProc posturl;
  NPN_RequestReadProc requestread;
  NPN_NewStreamProc newstream;           /* 0.8 */
  NPN_WriteProc write;                   /* 0.8 */
  NPN_DestroyStreamProc destroystream;   /* 0.8 */
  NPN_StatusProc status;
  NPN_UserAgentProc uagent;
  NPN_MemAllocProc memalloc;
  NPN_MemFreeProc memfree;
  NPN_MemFlushProc memflush;
  NPN_ReloadPluginsProc reloadplugins;
  NPN_GetJavaEnvProc getJavaEnv;
  NPN_GetJavaPeerProc getJavaPeer;
  NPN_GetURLNotifyProc geturlnotify;     /* 0.9 */
  NPN_PostURLNotifyProc posturlnotify;   /* 0.9 */
} NPNetscapeFuncs;

/* the three exports */
typedef NPError(WINAPI *NP_GetEntryPointsFunc)(NPPluginFuncs *pFuncs);
typedef NPError(WINAPI *NP_InitializeFunc)(NPNetscapeFuncs *pFuncs);
typedef NPError(WINAPI *NP_ShutdownFunc)(void);

#ifdef __cplusplus
}

#if !defined(_WIN64)
static_assert(sizeof(NPP_t) == 8, "instance");
static_assert(sizeof(NPStream) == 24 && offsetof(NPStream, url) == 8 && offsetof(NPStream, end) == 12 &&
                  offsetof(NPStream, notifyData) == 20,
              "stream");
static_assert(sizeof(NPRect) == 8, "rectangle");
static_assert(sizeof(NPWindow) == 28 && offsetof(NPWindow, x) == 4 && offsetof(NPWindow, width) == 12 &&
                  offsetof(NPWindow, clipRect) == 20,
              "window");
static_assert(sizeof(NPFullPrint) == 8 && offsetof(NPFullPrint, platformPrint) == 4, "full print");
static_assert(sizeof(NPEmbedPrint) == 32 && offsetof(NPEmbedPrint, platformPrint) == 28, "embedded print");
static_assert(sizeof(NPPrint) == 36 && offsetof(NPPrint, print) == 4, "print record");
static_assert(sizeof(NPPluginFuncs) == 52 && offsetof(NPPluginFuncs, newp) == 4 &&
                  offsetof(NPPluginFuncs, event) == 40 && offsetof(NPPluginFuncs, urlnotify) == 44 &&
                  offsetof(NPPluginFuncs, javaClass) == 48,
              "plug-in table");
static_assert(sizeof(NPNetscapeFuncs) == 68 && offsetof(NPNetscapeFuncs, geturl) == 4 &&
                  offsetof(NPNetscapeFuncs, status) == 28 && offsetof(NPNetscapeFuncs, memalloc) == 36 &&
                  offsetof(NPNetscapeFuncs, geturlnotify) == 60 && offsetof(NPNetscapeFuncs, posturlnotify) == 64,
              "browser table");
#endif
#endif

#endif
