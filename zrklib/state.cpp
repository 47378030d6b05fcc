/* The library's process-wide state, its start-up and its stop. */
#include "zrkint.h"
#include "zrkos.h"
#include "zrkcommon.h"
#include "ctl_int.h"
#include "ed_int.h"
#include <string.h>

ZRKSTATE g_zrk;

static const struct { const char *name; BYTE charset; } s_charsets[] = {
  {"ANSI", 0}, {"SYMBOL", 2}, {"SHIFTJIS", 128}, {"OEM", 255},
};

BYTE ZRKI_CharSetFromName(const char *name)
{
  for (size_t i = 0; i < sizeof(s_charsets) / sizeof(s_charsets[0]); i++)
    if (strcmp(name, s_charsets[i].name) == 0)
      return s_charsets[i].charset;
  return 0;
}

ATOM ZRKI_RegisterClassRetry(const WNDCLASSA *wc)
{
  ATOM a = RegisterClassA(wc);
  if (!a) {
    /* a class of that name left by an earlier load of the library */
    UnregisterClassA(wc->lpszClassName, wc->hInstance);
    a = RegisterClassA(wc);
  }
  return a;
}

/* The window classes of the library's controls: group box, point editor, bitmap button, all
   global to the process. */
void ZRKI_RegisterControlClasses(void)
{
  WNDCLASSA wc;

  if (!g_zrk.hGroupFont)
    g_zrk.hGroupFont = CreateFontA(14, 0, 0, 0, FW_NORMAL, 0, 0, 0, g_zrk.bCharSet,
                                   OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                   DEFAULT_PITCH | FF_DONTCARE, g_zrk.szFontFace);
  memset(&wc, 0, sizeof(wc));
  wc.style = CS_HREDRAW | CS_VREDRAW | CS_GLOBALCLASS;
  wc.lpfnWndProc = GRP_GroupBoxProc;
  wc.cbWndExtra = sizeof(LONG_PTR);
  wc.hInstance = g_zrk.hModule;
  wc.hCursor = LoadCursor(NULL, IDC_ARROW);
  wc.lpszClassName = ZRK_GROUPBOX_CLASS;
  ZRKI_RegisterClassRetry(&wc);

  ZRKI_ED_RegisterClass();

  memset(&wc, 0, sizeof(wc));
  wc.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS | CS_GLOBALCLASS;
  wc.lpfnWndProc = BMP_2BitmapButtonProc;
  wc.cbWndExtra = 2 * sizeof(WORD);   /* state, state count */
  wc.hInstance = g_zrk.hModule;
  wc.hCursor = LoadCursor(NULL, IDC_ARROW);
  wc.lpszClassName = ZRK_BITMAPBUTTON_CLASS;
  ZRKI_RegisterClassRetry(&wc);
}

static void MakeSystemBrushes(void)
{
  if (g_zrk.osType == ZRK_OS_WIN95 || g_zrk.osType == ZRK_OS_WINNT4) {
    g_zrk.hbrHighlight = CreateSolidBrush(GetSysColor(COLOR_BTNHIGHLIGHT));
    g_zrk.hbrFace = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
    g_zrk.hbrShadow = CreateSolidBrush(GetSysColor(COLOR_BTNSHADOW));
  } else {
    g_zrk.hbrHighlight = (HBRUSH)GetStockObject(WHITE_BRUSH);
    g_zrk.hbrFace = (HBRUSH)GetStockObject(LTGRAY_BRUSH);
    g_zrk.hbrShadow = (HBRUSH)GetStockObject(GRAY_BRUSH);
  }
}

void ZRKI_DeleteSystemBrushes(void)
{
  /* stock objects need no deleting, but DeleteObject on them is harmless */
  if (g_zrk.hbrHighlight) DeleteObject(g_zrk.hbrHighlight);
  if (g_zrk.hbrFace) DeleteObject(g_zrk.hbrFace);
  if (g_zrk.hbrShadow) DeleteObject(g_zrk.hbrShadow);
  g_zrk.hbrHighlight = g_zrk.hbrFace = g_zrk.hbrShadow = NULL;
}

void ZRKI_MakeSystemBrushes(void)
{
  MakeSystemBrushes();
}

void ZRKI_Startup(HINSTANCE hModule)
{
  memset(&g_zrk, 0, sizeof(g_zrk));
  g_zrk.hModule = hModule;
  lstrcpynA(g_zrk.szFontFace, "Arial", sizeof(g_zrk.szFontFace));
  g_zrk.bCharSet = 0;
  g_zrk.rememberedDither = 1;
  g_zrk.rememberedAlpha = 3;
  lstrcpynA(g_zrk.szCompany, "MorvaneImaging", sizeof(g_zrk.szCompany));
  g_zrk.bNameFormat = TRUE;

  /* 1. OS type */
  g_zrk.osType = ZRKI_MD_GetOS();
  /* 2. wait cursor and the three system brushes */
  ZRK_UTI_InitWait();
  MakeSystemBrushes();
  /* 3. font face and character set from the string table */
  char buf[32];
  if (LoadStringA(hModule, IDS_ZRK_FONTFACE, buf, sizeof(buf)) > 0)
    lstrcpynA(g_zrk.szFontFace, buf, sizeof(g_zrk.szFontFace));
  if (LoadStringA(hModule, IDS_ZRK_CHARSET, buf, sizeof(buf)) > 0)
    g_zrk.bCharSet = ZRKI_CharSetFromName(buf);
  /* 4. window classes */
  ZRKI_RegisterControlClasses();
  /* 5. default error method */
  ZRKI_ERR_SetErrorMethod(NULL);
  /* 6. display snapshot; later display changes are not seen */
  HDC hdc = GetDC(NULL);
  if (hdc) {
    g_zrk.nScreenBits = GetDeviceCaps(hdc, BITSPIXEL);
    g_zrk.nScreenPlanes = GetDeviceCaps(hdc, PLANES);
    g_zrk.nScreenWidth = GetDeviceCaps(hdc, HORZRES);
    g_zrk.nScreenHeight = GetDeviceCaps(hdc, VERTRES);
    ReleaseDC(NULL, hdc);
  }
  /* 7. tooltips: their class, brush and font */
  ZRKI_TT_Init();
}

void ZRKI_Shutdown(void)
{
  ZRKI_DeleteSystemBrushes();
  if (g_zrk.hGroupFont) {
    DeleteObject(g_zrk.hGroupFont);
    g_zrk.hGroupFont = NULL;
  }
  ZRKI_TT_Finish();
  /* the group box, editor and button classes stay registered until the process ends */
}
