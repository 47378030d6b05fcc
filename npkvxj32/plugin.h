/* The seam between the browser and the plug-in: the per-instance record, the plug-in's
   functions that the browser calls through its table, and the wrappers through which the
   plug-in calls the browser's table. */
#ifndef NPK_PLUGIN_H
#define NPK_PLUGIN_H
#include <windows.h>
#include "npiface.h"

class CPluginView;
class CStreamImage;
class CFrameHook;

/* One record per instance, from the browser's allocator, kept as the instance's pdata. */
struct PluginInstance {
  NPWindow *window;          /* the last window structure given to NPP_SetWindow */
  HWND hwnd;                 /* the browser's window the view subclasses; NULL until bound */
  WORD mode;                 /* NP_EMBED or NP_FULL */
  PluginInstance *next;      /* the instance list */
  CPluginView *view;
  CStreamImage *image;
  CFrameHook *frameHook;     /* full page only: the hook on the browser's parent window */
  DWORD hookAttached;        /* 1 while the frame hook subclasses the parent window */
  LONG lastX, lastY, lastWidth, lastHeight;   /* the geometry last applied */
  LONG busy;                 /* calls of the plug-in for the instance in progress (CInstanceCall) */
  BOOL destroyed;            /* NPP_Destroy came while one was in progress: the rest waits for it */
};

/* The instance is still the browser's: not destroyed (while a call holds the record) */
inline BOOL NPK_Alive(const PluginInstance *record)
{
  return record && !record->destroyed;
}

/* One call of the plug-in for an instance: an entry from the browser, a message of the view
   or of the frame hook, the OK of the password dialog. Inside it a notice, a dialog, a menu or
   the browser's own window procedure runs a message loop, and from there the browser may
   destroy the instance. NPP_Destroy then only cuts the instance off (the browser's windows are
   let go, the list left, nothing more is shown or asked of the browser for it); the record and
   its objects stay in memory until the outermost call ends, which frees them. Back from a
   loop, a caller asks Alive() and, when the instance is gone, returns without doing more. */
class CInstanceCall {
public:
  explicit CInstanceCall(PluginInstance *record);
  ~CInstanceCall();
  BOOL Alive() const { return NPK_Alive(m_record); }

private:
  PluginInstance *m_record;
  CInstanceCall(const CInstanceCall &);
  CInstanceCall &operator=(const CInstanceCall &);
};

/* the plug-in's functions (the browser's table points at them) */
NPError NPP_New(NPMIMEType pluginType, NPP instance, unsigned short mode, short argc, char *argn[], char *argv[],
                NPSavedData *saved);
NPError NPP_Destroy(NPP instance, NPSavedData **save);
NPError NPP_SetWindow(NPP instance, NPWindow *window);
NPError NPP_NewStream(NPP instance, NPMIMEType type, NPStream *stream, NPBool seekable, unsigned short *stype);
NPError NPP_DestroyStream(NPP instance, NPStream *stream, NPReason reason);
void NPP_StreamAsFile(NPP instance, NPStream *stream, const char *fname);
long NPP_WriteReady(NPP instance, NPStream *stream);
long NPP_Write(NPP instance, NPStream *stream, long offset, long len, void *buffer);
void NPP_Print(NPP instance, NPPrint *platformPrint);
void NPP_URLNotify(NPP instance, const char *url, NPReason reason, void *notifyData);
NPJavaRef NPP_GetJavaClass(void);

/* the browser's functions, through the table NP_Initialize kept; the newer ones only when
   the browser's minor version has them */
void NPN_Version(int *pluginMajor, int *pluginMinor, int *browserMajor, int *browserMinor);
NPError NPN_GetURL(NPP instance, const char *url, const char *window);
NPError NPN_GetURLNotify(NPP instance, const char *url, const char *window, void *notifyData);
NPError NPN_PostURL(NPP instance, const char *url, const char *window, unsigned long len, const char *buf,
                    NPBool file);
NPError NPN_PostURLNotify(NPP instance, const char *url, const char *window, unsigned long len, const char *buf,
                          NPBool file, void *notifyData);
NPError NPN_RequestRead(NPStream *stream, NPByteRange *rangeList);
NPError NPN_NewStream(NPP instance, NPMIMEType type, const char *window, NPStream **stream);
long NPN_Write(NPP instance, NPStream *stream, long len, void *buffer);
NPError NPN_DestroyStream(NPP instance, NPStream *stream, NPReason reason);
void NPN_Status(NPP instance, const char *message);
const char *NPN_UserAgent(NPP instance);
void *NPN_MemAlloc(unsigned long size);
void NPN_MemFree(void *ptr);
unsigned long NPN_MemFlush(unsigned long size);
void NPN_ReloadPlugins(NPBool reloadPages);
NPJavaEnv NPN_GetJavaEnv(void);
NPJavaRef NPN_GetJavaPeer(NPP instance);

/* The first record of the instance list (NULL when empty) */
PluginInstance *NPK_FirstInstance(void);
/* The instance's record, or NULL */
inline PluginInstance *NPK_Record(NPP instance)
{
  return instance ? (PluginInstance *)instance->pdata : NULL;
}

#ifdef __cplusplus
extern "C" {
#endif
NPError WINAPI NP_GetEntryPoints(NPPluginFuncs *pFuncs);
NPError WINAPI NP_Initialize(NPNetscapeFuncs *pFuncs);
NPError WINAPI NP_Shutdown(void);
#ifdef __cplusplus
}
#endif

#endif
