/* The plug-in's messages: every message box goes through one replaceable method, the strings
   of its own table, and the numbered error notice of the interface layer. */
#ifndef NPK_NOTICE_H
#define NPK_NOTICE_H
#include <windows.h>

typedef int(WINAPI *NPKBOXMETHOD)(HWND owner, LPCSTR text, LPCSTR caption, UINT type);

/* Replaces the method (NULL: the system's message box). Tests record the boxes. */
void NPK_SetBoxMethod(NPKBOXMETHOD method);
/* Shows a box through the method, with the mouse released. */
int NPK_MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
/* String `id` of the plug-in's table into buf; "" and 0 when it is missing. */
int NPK_LoadString(UINT id, LPSTR buf, int size);
/* "Error occurred in Velmiora Plugin. Please report error number <number>." with no owner,
   captioned "Velmiora Plugin", with the stop icon. */
void NPK_ErrorNotice(int number);

#endif
