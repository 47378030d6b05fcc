/* qvjpeg.dll: the module object, the host services bound to IMGHOST, the registration of the
   plug-in's three file types and the small entries of the format plug-in interface.
   Everything else lives in qvjcore. */
#include <string.h>
#include "imghost.h"
#include "qvmfc.h"
#include "cfg.h"
#include "jpgctx.h"
#include "jpgdrv.h"
#include "jpghost.h"
#include "qvjres.h"

/* the entries defined here, of the types qvplugin.h gives them (loading and saving declare
   theirs in jpgload.h and jpgsave.h) */
extern "C" {
QVFMTVERSIONFN QV_Fmt_Version;
QVFMTINITFN QV_Fmt_Init;
QVFMTVALIDATEFN QV_Fmt_Validate;
QVFMTICONFN QV_Fmt_Icon;
}

/* The application object: records the module at start-up (the resources come from it) and
   unloads the codec library when the module goes. */
class CQvjpegApp : public CWinApp {
public:
  BOOL InitInstance() override
  {
    CFG_SetBeep(TRUE);
    g_jpgHost.SetDisplayRange = QV_SetDisplayRange;
    g_jpgHost.SetDisplayInt = QV_SetDisplayInt;
    g_jpgHost.SetDisplayString = QV_SetDisplayString;
    g_jpgHost.SetDisplayProgress = QV_SetDisplayProgress;
    g_jpgHost.SetDisplayLong = QV_SetDisplayLong;
    g_jpgHost.ShowDisplayInfo = QV_ShowDisplayInfo;
    g_jpgHost.SetDisplayShow = QV_SetDisplayShow;
    g_jpgHost.GetActiveImage = QV_GetActiveImage;
    g_jpgHost.GetFlag = QV_GetFlag;
    g_jpgHost.GetInfo = QV_GetInfo;
    g_jpgHost.SetInfo = QV_SetInfo;
    g_jpgHost.GetHDib = QV_GetHDib;
    g_jpgHost.SetHDib = QV_SetHDib;
    g_jpgHost.GetBatchMode = QV_GetBatchMode;
    g_jpgHost.GetBatchSession = QV_GetBatchSession;
    g_jpgHost.LoadImageFile = QV_LoadImageFile;
    g_jpgHost.GetProductInfo = QV_GetProductInfo;
    return TRUE;
  }
  int ExitInstance() override
  {
    JPG_ClearContext(&g_jpg);
    JPG_UnloadCodec();
    return 0;
  }
};

static CQvjpegApp s_app;

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved)
{
  /* at the end of the process nothing is freed: the libraries may be gone already */
  if (reason == DLL_PROCESS_DETACH && reserved)
    return TRUE;
  return AfxDllMain(module, reason);
}

/* One of the plug-in's types, described for the host */
static void Describe(QV_FMTINFO *info, const char *ext, const char *desc, DWORD typeId)
{
  memset(info, 0, sizeof(*info));
  lstrcpynA(info->ext, ext, sizeof(info->ext));
  lstrcpynA(info->desc, desc, sizeof(info->desc));
  /* a path cut to the field would name another file: none is given then */
  char path[MAX_PATH];
  DWORD n = GetModuleFileNameA(AfxGetResourceHandle(), path, sizeof(path));
  if (n > 0 && n < sizeof(info->path))
    memcpy(info->path, path, n + 1);
  info->canLoad = 1;
  info->canSave = 1;
  static const BYTE caps[6] = {0, 0, CAPS_COLOR | CAPS_GRAY | CAPS_COMPRESSED, 0,
                               CAPS_COLOR | CAPS_COMPRESSED, 0};
  memcpy(info->saveCaps, caps, sizeof(caps));
  info->typeId = typeId;
}

extern "C" BOOL QV_Fmt_Init(HINSTANCE, QV_FMTINFO *info)
{
  JPG_ClearContext(&g_jpg);
  if (!info)
    return TRUE;
  Describe(info, "KQP", "KQP - Konica", 150);
  QV_RegisterFormat(info);
  Describe(info, "JPG", "JPG - Morvane", 151);
  QV_RegisterFormat(info);
  /* the last type stays in the record for the host to register */
  Describe(info, "KVX", "KVX - Morvane", 152);
  return TRUE;
}

extern "C" int QV_Fmt_Version(void)
{
  return 1;
}

extern "C" BOOL QV_Fmt_Validate(HINSTANCE, LPCSTR)
{
  return TRUE;
}

extern "C" HICON QV_Fmt_Icon(void)
{
  return LoadIconA(AfxGetResourceHandle(), IDI_QVJ_ICON);
}
