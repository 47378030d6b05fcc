/* Sounds of types WAV and MID: the program never decodes them (MCI plays the file); their
   loader only gives the window its picture, "SOUND" for wave sound and "MUSIC" for MIDI
   music, 48 x 36 pixels in 16 colours. */
#ifndef SNDLOAD_H
#define SNDLOAD_H
#include <windows.h>
#include "zrklib.h"

/* Loader of the "WAV" and "MID" types: 1 with the picture in *out, 0 when the picture is
   missing (no message). The file is not opened. */
BOOL SND_Load(LPCSTR file, HDIB *out);
/* 1 when the name is a wave sound's (its extension is ".WAV" in any case), else MIDI music */
BOOL SND_IsWave(LPCSTR file);

#endif
