/* Movie and sound windows: image windows with a transport bar along the bottom that play
   their file through MCI command strings. A movie window (IMF_MOVIE) shows one frame of its
   AVI file and plays inside the window; a sound window (IMF_SOUND, IMF_MUSIC) shows its
   picture. Both are idle (IMW_MCIALIAS = MED_IDLE; Play and slider enabled, Stop disabled)
   or playing (the alias number kept; Play and slider disabled, Stop enabled). */
#ifndef MEDIA_H
#define MEDIA_H

#define IDS_MED_PLAYFAILED   20995   /* "Play failed with the following error:\n" */
#define IDS_MED_DEVICEFAILED 20996   /* a failure that only the end notice tells */

#ifndef RC_INVOKED
#include <windows.h>
#include <mmsystem.h>
#include "zrklib.h"

/* IMW_MCIALIAS of a window that plays nothing */
#define MED_IDLE 65535

/* Movie windows: made from the first frame, told of the bar's commands (Play, Stop, the
   slider) and of MCI's notices; AVI_ShowFrame installs a frame as an edit. */
void AVI_InitWindow(HWND window, HDIB hdib);
void AVI_OnCommand(HWND window, WPARAM wParam, LPARAM lParam);
void AVI_OnNotify(HWND window, WORD flags);
void AVI_ShowFrame(HWND window, WORD frame);

/* Sound windows: the same for a picture that never changes */
void SND_InitWindow(HWND window, HDIB hdib);
void SND_OnCommand(HWND window, WPARAM wParam, LPARAM lParam);
void SND_OnNotify(HWND window, WORD flags);
void SND_ShowPosition(HWND window, WORD position);

/* A media window being destroyed while it plays closes its device (no notice follows). */
void MED_OnDestroy(HWND window);

/* ---- MCI ---- */

/* Every command string of the media windows goes through one sender; the system's
   mciSendStringA unless a test puts its own in place. MED_SetSender(NULL) puts the system's
   back; the previous sender is returned. */
typedef MCIERROR (WINAPI *MEDSENDPROC)(LPCSTR command, LPSTR reply, UINT replySize, HWND notify);
MEDSENDPROC MED_SetSender(MEDSENDPROC proc);

/* ---- pure helpers ---- */

/* A reply as a signed decimal number: leading blanks skipped, one sign allowed, digits up to
   the first other character; 0 when there are none. Values past 32 bits are held at the
   nearest end. */
LONG MED_ParseNumber(const char *text);
/* `open "<path>" alias <alias> wait`: FALSE when the path holds a quote (it could not be
   given as one word) or the command does not fit `size`. */
BOOL MED_OpenCommand(char *out, size_t size, const char *path, const char *alias);
/* The alias number after n: counts up and wraps, never giving MED_IDLE */
WORD MED_NextAlias(WORD n);
/* A length or position of the device as a 16-bit slider value, held at 65535 */
WORD MED_Clamp16(LONG value);
/* Where the slider goes when a play ends at position p of a device of length L: the last
   frame when it ran to the end (p at or past L), else p; never past the slider's last place
   (range - 1). */
WORD MED_EndPosition(WORD p, WORD L, int range);

#endif
#endif
