/* The host services table and its do-nothing entries. */
#include "jpghost.h"

// Lets the plug-in call through g_jpgHost without testing entries for NULL, since each starts as a
// stub that ignores its arguments or answers 0.
static void NoRange(WORD, WORD) {}
static void NoInt(DWORD, DWORD) {}
static void NoString(DWORD, LPCSTR) {}
static void NoStage(WORD) {}
static void NoCall(void) {}
static void NoShow(int) {}
static HWND NoWindow(void) { return NULL; }
static DWORD NoFlag(HWND, DWORD) { return 0; }
static DWORD_PTR NoInfo(HWND, DWORD) { return 0; }
static void NoSetInfo(HWND, DWORD, DWORD_PTR) {}
static HGLOBAL NoDib(HWND) { return NULL; }
static void NoSetDib(HWND, HGLOBAL) {}
static int NoBatch(void) { return 0; }
static WORD NoSession(void) { return 0; }
static HGLOBAL NoLoad(int *, LPSTR) { return NULL; }
// Empties the strings it is given, so a caller never reads uninitialised buffers; either pointer
// may be NULL.
static void NoProduct(DWORD, LPSTR product, LPSTR version)
{
  if (product)
    product[0] = 0;
  if (version)
    version[0] = 0;
}

// Filled by position, so the order must follow JPG_HOST; NoInt serves both SetDisplayInt and
// SetDisplayLong.
static const JPG_HOST s_none = {NoRange, NoInt, NoString, NoStage, NoInt, NoCall, NoShow,
                                NoWindow, NoFlag, NoInfo, NoSetInfo, NoDib, NoSetDib,
                                NoBatch, NoSession, NoLoad, NoProduct};

JPG_HOST g_jpgHost = s_none;

void JPG_ResetHost(void)
{
  g_jpgHost = s_none;
}
