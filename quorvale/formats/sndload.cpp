/* The loader of wave sound and MIDI music: publishes what the load-information window shows
   of a sound and decodes the built-in picture of its kind. */
#include "qvglobals.h"
#include "sndload.h"
#include "avi.h"
#include "loadinfo.h"
#include "zrkcommon.h"

BOOL SND_IsWave(LPCSTR file)
{
  return ZRK_UTI_HasExtension(file, ".WAV");
}

BOOL SND_Load(LPCSTR file, HDIB *out)
{
  *out = NULL;
  BOOL wave = SND_IsWave(file);
  DIS_SetProgressRange(0, 3);
  DIS_SetInfoInt(DIS_PALETTE, 0);
  DIS_SetInfoInt(DIS_PLANES, 1);
  DIS_SetInfoInt(DIS_GRAY, 0);
  DIS_SetInfoInt(DIS_COMPRESSED, 0);
  DIS_SetInfoInt(DIS_TYPE, wave ? DIS_TYPE_SOUND : DIS_TYPE_MUSIC);
  DIS_SetInfoInt(DIS_VERSION, 1);
  DIS_SetInfoInt(DIS_BITSPERPIXEL, 4);
  DIS_SetInfoLong(DIS_MEMORY, 0);
  DIS_SetInfoInt(DIS_WIDTH, 0);
  DIS_SetInfoInt(DIS_HEIGHT, 0);
  DIS_SetInfoInt(DIS_COLORS, 16);
  DIS_ShowInfo();
  DIS_SetProgress(1);
  DIS_SetInfoText(DIS_CREATOR, IDS_AVI_CREATOR);

  HRSRC info = FindResourceA(hInst, wave ? "SOUND" : "MUSIC", "HDIB");
  DIS_SetProgress(2);
  HGLOBAL res = info ? LoadResource(hInst, info) : NULL;
  DIS_SetProgress(3);
  if (!res)
    return FALSE;
  HDIB h = ZRK_DIB_Compress(res, TRUE, BI_RGB);
  DIS_SetProgress(4);
  FreeResource(res);
  DIS_SetProgress(5);
  *out = h;
  return h != NULL;
}
