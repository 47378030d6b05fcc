/* The context menu's Save As and Print commands, and the browser's full-page print. Until
   their modules are built the menu shows them grey. */
#ifndef NPK_PENDING_H
#define NPK_PENDING_H
#include <windows.h>

class CPluginView;

BOOL NPK_HaveSaveAs(void);
BOOL NPK_HavePrint(void);
void NPK_SaveAsCommand(CPluginView *view);
void NPK_PrintCommand(CPluginView *view);

#endif
