/* Stubs of the Save As and Print commands: grey in the menu, nothing done. */
#include "pending.h"

BOOL NPK_HaveSaveAs(void)
{
  return FALSE;
}

BOOL NPK_HavePrint(void)
{
  return FALSE;
}

void NPK_SaveAsCommand(CPluginView *) {}

void NPK_PrintCommand(CPluginView *) {}
