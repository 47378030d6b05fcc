/* The OS type: 3 Win32s, 5 Windows NT 4.0, 4 any other Windows NT, 2 Windows 95 and 98. */
#include "zrkint.h"
#include "zrkos.h"

// Tells which Windows the library runs on: a nonzero override wins, otherwise each call asks the
// system for its version and maps it to a type.
static int s_osOverride;

int ZRKI_MD_OSTypeFromVersion(DWORD platformId, DWORD major, DWORD minor)
{
  if (platformId == VER_PLATFORM_WIN32s)
    return ZRK_OS_WIN32S;
  if (platformId == VER_PLATFORM_WIN32_NT)
    return (major == 4 && minor == 0) ? ZRK_OS_WINNT4 : ZRK_OS_WINNT;
  return ZRK_OS_WIN95;
}

int ZRKI_MD_GetOS(void)
{
  if (s_osOverride)
    return s_osOverride;
  OSVERSIONINFOA vi;
  vi.dwOSVersionInfoSize = sizeof(vi);
  if (!GetVersionExA(&vi))
    return ZRK_OS_WIN95;
  return ZRKI_MD_OSTypeFromVersion(vi.dwPlatformId, vi.dwMajorVersion, vi.dwMinorVersion);
}

// Zero ends the override, since ZRKI_MD_GetOS tests it for nonzero.
void ZRKI_MD_SetOSOverride(int osType)
{
  s_osOverride = osType;
}
