/* Movie and sound windows. Both kinds run one transport: a length probe when the window is
   made, Play opening the file under a fresh alias and playing it with a notice, Stop
   aborting the play, and the notice (MM_MCINOTIFY) reading where the play ended, closing the
   device and showing that place. They differ in the alias stem, the path form (a movie gives
   MCI the short form and plays inside its window) and in what a place shows: a movie's frame,
   a sound's unchanging picture. */
#include "qvglobals.h"
#include "media.h"
#include "avi.h"
#include "imagerec.h"
#include "controls.h"
#include "msg.h"
#include <stdio.h>
#include <string.h>
#include <limits.h>

/* ---- MCI ---- */

static MEDSENDPROC s_sender = mciSendStringA;

MEDSENDPROC MED_SetSender(MEDSENDPROC proc)
{
  MEDSENDPROC old = s_sender;
  s_sender = proc ? proc : mciSendStringA;
  return old;
}

static void ReportPlayFailure(const char *why)
{
  char lead[64], text[64 + MAXERRORLENGTH];
  if (LoadStringA(hInst, IDS_MED_PLAYFAILED, lead, sizeof(lead)) <= 0)
    lead[0] = 0;
  snprintf(text, sizeof(text), "%s%s", lead, why);
  MSG_ReportText(MSG_KIND_ERROR, text);
}

static void ReportFailure(MCIERROR code)
{
  char error[MAXERRORLENGTH];
  if (!mciGetErrorStringA(code, error, sizeof(error)))
    error[0] = 0;
  ReportPlayFailure(error);
}

/* A command with a reply buffer, the window receiving notices; MCI's error code */
static MCIERROR SendCommand(HWND window, LPCSTR command)
{
  char reply[128] = "";
  return s_sender(command, reply, sizeof(reply), window);
}

/* A query whose reply is read as a signed number, 0 when it fails */
static MCIERROR SendQuery(HWND window, LPCSTR command, LONG *out)
{
  char reply[128] = "";
  MCIERROR code = s_sender(command, reply, sizeof(reply), window);
  reply[sizeof(reply) - 1] = 0;
  *out = code ? 0 : MED_ParseNumber(reply);
  return code;
}

/* ---- pure helpers ---- */

LONG MED_ParseNumber(const char *text)
{
  const char *p = text;
  while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n')
    p++;
  int negative = 0;
  if (*p == '-' || *p == '+')
    negative = *p++ == '-';
  long long v = 0;
  for (; *p >= '0' && *p <= '9'; p++) {
    v = v * 10 + (*p - '0');
    if (v > (long long)LONG_MAX + 1)
      v = (long long)LONG_MAX + 1;
  }
  if (negative)
    return (LONG)-v;
  return v > LONG_MAX ? LONG_MAX : (LONG)v;
}

BOOL MED_OpenCommand(char *out, size_t size, const char *path, const char *alias)
{
  /* quoted, so blanks stay in the name and no word of it is read as a keyword */
  if (strchr(path, '"'))
    return FALSE;
  int n = snprintf(out, size, "open \"%s\" alias %s wait", path, alias);
  return n > 0 && (size_t)n < size;
}

WORD MED_NextAlias(WORD n)
{
  return n >= MED_IDLE - 1 ? 0 : (WORD)(n + 1);
}

WORD MED_Clamp16(LONG value)
{
  return value <= 0 ? 0 : value >= 0xFFFF ? 0xFFFF : (WORD)value;
}

WORD MED_EndPosition(WORD p, WORD L, int range)
{
  int at = (L > 0 && p >= L) ? L - 1 : p;
  if (at > range - 1)
    at = range - 1;
  return (WORD)(at < 0 ? 0 : at);
}

/* ---- the transport of both kinds ---- */

namespace {
struct MEDKIND {
  const char *stem;          /* play aliases are the stem and a number */
  const char *probe;         /* the creation probe's alias: no play ever takes it */
  WORD *counter;             /* the next play's alias number */
  BOOL shortPath;            /* MCI is given the short form of the path */
  BOOL inWindow;             /* the device plays inside the window */
  void (*show)(HWND window, WORD position);
};
}

static WORD s_movieAlias, s_soundAlias;

static const MEDKIND s_movie = {"movie", "movieprobe", &s_movieAlias, TRUE, TRUE, AVI_ShowFrame};
static const MEDKIND s_sound = {"sound", "soundprobe", &s_soundAlias, FALSE, FALSE, SND_ShowPosition};

static HWND Bar(HWND window)
{
  return GetDlgItem(window, VC_TRANSPORT_ID);
}

static WORD AliasOf(HWND window)
{
  return (WORD)IMW_GetField(window, IMW_MCIALIAS);
}

static void SetIdle(HWND window)
{
  IMW_SetField(window, IMW_MCIALIAS, MED_IDLE);
}

static BOOL IsIdle(HWND window)
{
  return AliasOf(window) == MED_IDLE;
}

/* The window's file from its title: the full path, or its short form for a movie. FALSE when
   the title is no path that fits. */
static BOOL FilePath(HWND window, const MEDKIND *k, char *path, DWORD size)
{
  int n = GetWindowTextA(window, path, (int)size);
  if (n <= 0 || (DWORD)n >= size - 1)
    return FALSE;
  if (k->shortPath) {
    char shortPath[MAX_PATH];
    DWORD m = GetShortPathNameA(path, shortPath, sizeof(shortPath));
    if (m > 0 && m < sizeof(shortPath))
      lstrcpynA(path, shortPath, (int)size);
  }
  return TRUE;
}

static void Alias(char *out, size_t size, const MEDKIND *k, WORD n)
{
  snprintf(out, size, "%s%u", k->stem, (unsigned)n);
}

static void Transport(HWND window, BOOL idle)
{
  HWND bar = Bar(window);
  VC_EnablePlay(bar, idle);
  VC_EnableStop(bar, !idle);
}

static void InitWindow(HWND window, HDIB hdib, const MEDKIND *k)
{
  IMW_SetHDib(window, hdib);
  VC_Create(window, VC_TRANSPORT_ID);
  LONG length = 0;
  char path[MAX_PATH + 8], command[MAX_PATH + 64];
  if (FilePath(window, k, path, sizeof(path)) &&
      MED_OpenCommand(command, sizeof(command), path, k->probe) &&
      SendCommand(window, command) == 0) {
    snprintf(command, sizeof(command), "status %s length", k->probe);
    SendQuery(window, command, &length);
    snprintf(command, sizeof(command), "close %s wait", k->probe);
    SendCommand(window, command);
  }
  SetIdle(window);
  HWND bar = Bar(window);
  /* a device that gave no length leaves a slider of one place, not one of 65,536 */
  WORD count = MED_Clamp16(length);
  VC_SetRange(bar, count ? count : 1);
  VC_SetPos(bar, 0);
  Transport(window, TRUE);
}

static void Play(HWND window, const MEDKIND *k)
{
  if (!IsIdle(window))
    return;
  WORD n = *k->counter;
  *k->counter = MED_NextAlias(n);
  char path[MAX_PATH + 8], alias[32], command[MAX_PATH + 64];
  Alias(alias, sizeof(alias), k, n);
  MCIERROR code = MCIERR_FILENAME_REQUIRED;
  if (FilePath(window, k, path, sizeof(path)) &&
      MED_OpenCommand(command, sizeof(command), path, alias))
    code = SendCommand(window, command);
  BOOL opened = code == 0;
  if (!code && k->inWindow) {
    snprintf(command, sizeof(command), "window %s handle %lu wait", alias,
             (unsigned long)(ULONG_PTR)window);
    code = SendCommand(window, command);
  }
  if (!code) {
    HWND bar = Bar(window);
    int p = VC_GetPos(bar), L = VC_GetRange(bar);
    /* at the last place Play starts over */
    snprintf(command, sizeof(command), "play %s from %u notify", alias,
             (unsigned)(p == L - 1 ? 0 : p));
    code = SendCommand(window, command);
  }
  if (code) {
    /* the user hears why, and the window stays idle with the device let go */
    ReportFailure(code);
    if (opened) {
      snprintf(command, sizeof(command), "close %s wait", alias);
      SendCommand(window, command);
    }
    return;
  }
  Transport(window, FALSE);
  IMW_SetField(window, IMW_MCIALIAS, n);
}

static void Stop(HWND window, const MEDKIND *k)
{
  if (IsIdle(window))
    return;
  char alias[32], command[64];
  Alias(alias, sizeof(alias), k, AliasOf(window));
  snprintf(command, sizeof(command), "stop %s wait", alias);
  SendCommand(window, command);
}

static void OnNotify(HWND window, WORD flags, const MEDKIND *k)
{
  /* a notice for a window that plays nothing (a device already let go) has no place to show */
  if (IsIdle(window))
    return;
  char alias[32], command[64];
  Alias(alias, sizeof(alias), k, AliasOf(window));
  LONG p = 0, L = 0;
  snprintf(command, sizeof(command), "status %s position", alias);
  SendQuery(window, command, &p);
  snprintf(command, sizeof(command), "status %s length", alias);
  SendQuery(window, command, &L);
  snprintf(command, sizeof(command), "close %s wait", alias);
  SendCommand(window, command);
  Transport(window, TRUE);
  SetIdle(window);
  HWND bar = Bar(window);
  WORD at = MED_EndPosition(MED_Clamp16(p), MED_Clamp16(L), VC_GetRange(bar));
  k->show(window, at);
  VC_SetPos(bar, at);
  /* a device that took the play and then could not go on (no sound device) says so only
     in the notice */
  if (flags & MCI_NOTIFY_FAILURE) {
    char text[128];
    if (LoadStringA(hInst, IDS_MED_DEVICEFAILED, text, sizeof(text)) <= 0)
      text[0] = 0;
    ReportPlayFailure(text);
  }
}

static void OnCommand(HWND window, LPARAM lParam, const MEDKIND *k)
{
  switch (HIWORD(lParam)) {
  case VC_CODE_PLAY:
    Play(window, k);
    break;
  case VC_CODE_STOP:
    Stop(window, k);
    break;
  case VC_CODE_SLIDER:
    if (IsIdle(window))
      k->show(window, LOWORD(lParam));
    break;
  default:
    break;
  }
}

void MED_OnDestroy(HWND window)
{
  const MEDKIND *k = IMW_TestFlag(window, IMF_MOVIE) ? &s_movie
                   : IMW_TestFlag(window, IMF_SOUND | IMF_MUSIC) ? &s_sound : NULL;
  if (!k || IsIdle(window))
    return;
  char alias[32], command[64];
  Alias(alias, sizeof(alias), k, AliasOf(window));
  snprintf(command, sizeof(command), "close %s wait", alias);
  SendCommand(NULL, command);
  SetIdle(window);
}

/* ---- movie windows ---- */

void AVI_InitWindow(HWND window, HDIB hdib)
{
  /* the flag first: the window is sized to the image and the bar */
  IMW_SetFlag(window, IMF_MOVIE, 1);
  InitWindow(window, hdib, &s_movie);
}

void AVI_OnCommand(HWND window, WPARAM, LPARAM lParam) { OnCommand(window, lParam, &s_movie); }
void AVI_OnNotify(HWND window, WORD flags) { OnNotify(window, flags, &s_movie); }

void AVI_ShowFrame(HWND window, WORD frame)
{
  char path[MAX_PATH + 8];
  if (!FilePath(window, &s_movie, path, sizeof(path)) || !AVI_Open(path))
    return;
  int status;
  HDIB h = AVI_CopyFrame(AVI_GetFrame(frame), NULL, &status);
  if (!h && status == AVI_COPY_NOMEM)
    MSG_Report(MSG_KIND_ERROR, IDS_AVI_NOMEMFRAME);
  AVI_Close();
  if (!h)
    return;
  IMW_SetHDib(window, h);
  SetIdle(window);
  UpdateWindow(window);
}

/* ---- sound windows ---- */

void SND_InitWindow(HWND window, HDIB hdib) { InitWindow(window, hdib, &s_sound); }
void SND_OnCommand(HWND window, WPARAM, LPARAM lParam) { OnCommand(window, lParam, &s_sound); }
void SND_OnNotify(HWND window, WORD flags) { OnNotify(window, flags, &s_sound); }

void SND_ShowPosition(HWND window, WORD)
{
  SetIdle(window);
  UpdateWindow(window);
}
