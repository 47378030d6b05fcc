/* The plug-in's message boxes and strings. */
#include <stdio.h>
#include <string.h>
#include "notice.h"
#include "npkres.h"
#include "qvmfc.h"

// Routes each message box through one replaceable pointer, with MessageBoxA in use while it is
// null, and builds the numbered error notice from two table strings before showing it the same
// way.
static NPKBOXMETHOD g_boxMethod;

void NPK_SetBoxMethod(NPKBOXMETHOD method)
{
  g_boxMethod = method;
}

int NPK_MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
  // A window still holding the mouse capture would keep receiving the clicks meant for the box.
  ReleaseCapture();
  if (g_boxMethod)
    return g_boxMethod(owner, text, caption, type);
  return MessageBoxA(owner, text, caption, type);
}

int NPK_LoadString(UINT id, LPSTR buf, int size)
{
  if (!buf || size <= 0)
    return 0;
  buf[0] = 0;
  return LoadStringA(AfxGetResourceHandle(), id, buf, size);
}

void NPK_ErrorNotice(int number)
{
  char format[256], caption[64], text[300], digits[16];
  NPK_LoadString(IDS_ERROR_NUMBER, format, sizeof(format));
  NPK_LoadString(IDS_PLUGIN_CAPTION, caption, sizeof(caption));
  snprintf(digits, sizeof(digits), "%d", number);
  /* the number takes the place of "%1" */
  const char *mark = strstr(format, "%1");
  // With "number %1." and 1001 the pieces are "number ", "1001" and ".", the last starting two
  // characters past the mark.
  if (mark)
    snprintf(text, sizeof(text), "%.*s%s%s", (int)(mark - format), format, digits, mark + 2);
  else
    snprintf(text, sizeof(text), "%s", format);
  NPK_MessageBox(NULL, text, caption, MB_OK | MB_ICONSTOP);
}
