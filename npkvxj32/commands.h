/* The context menu's Save As and Print Image commands (also the browser's full-page print). */
#ifndef NPK_COMMANDS_H
#define NPK_COMMANDS_H
#include <windows.h>

class CPluginView;

void NPK_SaveAsCommand(CPluginView *view);
BOOL NPK_PrintCommand(CPluginView *view);

#endif
