/* The AVI reader. It keeps editable copies of a file's streams (so the file itself can be let
   go at once), opens a frame reader on the last video stream with no wanted format, so the
   system's own decoder picks the depth, and copies each decoded frame into an image of the
   program's own before the reader is closed. */
#include "qvglobals.h"
#include "avi.h"
#include "fmt.h"
#include "fmtio.h"
#include "loadinfo.h"
#include "msg.h"
#include "dibgeom.h"
#include <vfw.h>
#include <string.h>

/* ---- reader state: one file at a time ---- */

static int s_streamCount;                       /* 0: no file open */
// Filled from index 0 without gaps; each of the first s_streamCount entries holds a reference that
// AVI_Close releases.
static PAVISTREAM s_streams[AVI_MAX_STREAMS];   /* editable copies */
// Borrowed from s_streams without a reference of its own, so it is cleared but never released
// separately.
static PAVISTREAM s_video;                      /* the selected video stream */
static PGETFRAME s_frames;                      /* its frame reader */

void AVI_Close(void)
{
  // A nonzero count also means that AVIFileInit is still to be balanced, so a second call does
  // nothing and AVIFileExit runs once for each successful open.
  if (!s_streamCount)
    return;
  // The frame reader works on one of the streams, so it goes before they are released.
  if (s_frames)
    AVIStreamGetFrameClose(s_frames);
  for (int i = 0; i < s_streamCount; i++)
    AVIStreamRelease(s_streams[i]);
  AVIFileExit();
  memset(s_streams, 0, sizeof(s_streams));
  s_frames = NULL;
  s_video = NULL;
  s_streamCount = 0;
}

BOOL AVI_Open(LPCSTR path)
{
  AVI_Close();
  AVIFileInit();
  PAVIFILE file = NULL;
  if (AVIFileOpenA(&file, path, OF_READ | OF_SHARE_DENY_WRITE, NULL) != 0 || !file) {
    AVIFileExit();
    MSG_Report(MSG_KIND_ERROR, IDS_AVI_CANTOPEN, path);
    return FALSE;
  }
  int count = 0;
  for (int i = 0; i < AVI_MAX_STREAMS; i++) {
    PAVISTREAM stream = NULL;
    if (AVIFileGetStream(file, &stream, 0, i) != 0 || !stream)
      break;
    PAVISTREAM copy = NULL;
    HRESULT hr = CreateEditableStream(&copy, stream);
    // The file's own stream is let go whether or not the copy succeeded. A failed copy ends the
    // loop but keeps the copies made before it.
    AVIStreamRelease(stream);
    if (hr != 0 || !copy)
      break;
    s_streams[count++] = copy;
  }
  AVIFileRelease(file);
  if (!count) {
    AVIFileExit();
    MSG_Report(MSG_KIND_ERROR, IDS_AVI_CANTOPEN, path);
    return FALSE;
  }
  // Only from here can AVI_Close undo the opening; the failure paths above have to call
  // AVIFileExit themselves.
  s_streamCount = count;
  for (int i = 0; i < count; i++) {
    AVISTREAMINFOA info;
    memset(&info, 0, sizeof(info));
    // There is no break, so a later video stream replaces an earlier one.
    if (AVIStreamInfoA(s_streams[i], &info, sizeof(info)) == 0 && info.fccType == streamtypeVIDEO)
      s_video = s_streams[i];
  }
  // A file without a video stream, or one the system cannot decode, still opens: s_frames stays
  // NULL and AVI_GetFrame then returns NULL.
  if (s_video)
    s_frames = AVIStreamGetFrameOpen(s_video, NULL);
  return TRUE;
}

LPBITMAPINFOHEADER AVI_GetFrame(WORD frame)
{
  if (!s_frames)
    return NULL;
  /* a number past the stream (a device that counts otherwise) gives no frame */
  if ((LONG)frame < AVIStreamStart(s_video) || (LONG)frame >= AVIStreamEnd(s_video))
    return NULL;
  return (LPBITMAPINFOHEADER)AVIStreamGetFrame(s_frames, frame);
}

LPBITMAPINFOHEADER AVI_GetFrameAtTime(LONG ms)
{
  if (!s_frames)
    return NULL;
  LONG frame = AVIStreamTimeToSample(s_video, ms);
  // AVI_GetFrame takes a WORD; without this test frame 65536 would wrap to 0 and show the first
  // picture.
  if (frame < 0 || frame > 0xFFFF)
    return NULL;
  return AVI_GetFrame((WORD)frame);
}

BOOL AVI_GetFrameRect(RECT *out)
{
  if (!s_video)
    return FALSE;
  AVISTREAMINFOA info;
  memset(&info, 0, sizeof(info));
  if (AVIStreamInfoA(s_video, &info, sizeof(info)) != 0)
    return FALSE;
  *out = info.rcFrame;
  return TRUE;
}

LONG AVI_GetLength(void)
{
  return s_video ? AVIStreamLength(s_video) : 0;
}

/* ---- copying a frame ---- */

BOOL AVI_FrameInfo(const BITMAPINFOHEADER *bi, AVIFRAMEINFO *info)
{
  memset(info, 0, sizeof(*info));
  // The depth is checked before the colour count that depends on it. The height 0x80000000 is
  // refused because it has no positive counterpart in 32 bits.
  if (!bi || bi->biSize < sizeof(BITMAPINFOHEADER) || bi->biSize > sizeof(BITMAPV5HEADER) ||
      bi->biCompression != BI_RGB || bi->biWidth <= 0 || bi->biHeight == 0 ||
      bi->biHeight == (LONG)0x80000000 || !ZRK_DibDepthFlag(bi->biBitCount) ||
      (bi->biClrUsed && !ZRK_DibColorCountFits(bi->biBitCount, bi->biClrUsed)))
    return FALSE;
  int bits = bi->biBitCount;
  unsigned long long height = bi->biHeight < 0 ? -(long long)bi->biHeight : bi->biHeight;
  unsigned long long stride = ZRK_DibRowBytes(bi->biWidth, bits);
  /* the decoder says how many bytes it wrote when it says anything: every row must be there */
  if (bi->biSizeImage && bi->biSizeImage < stride * height)
    return FALSE;
  int outBits = bits == 16 ? 24 : bits;
  int colours = ZRK_DibColorEntries(bi);
  int outColours = bits == 16 ? 0 : colours;
  unsigned long long outStride = ZRK_DibRowBytes(bi->biWidth, outBits);
  unsigned long long outBytes = sizeof(BITMAPINFOHEADER) + (unsigned long long)outColours * sizeof(RGBQUAD) +
                                outStride * height;
  // Both sizes are tested because widening enlarges the image: with rows padded to 4 bytes, a
  // 16-bit row of 3 pixels takes 8 bytes and its 24-bit copy 12. The sums stay in 64 bits until
  // this cap has passed, so the casts below lose nothing.
  if (stride * height > FMT_MAX_IMAGE_BYTES || outStride * height > FMT_MAX_IMAGE_BYTES)
    return FALSE;
  info->width = (int)bi->biWidth;
  info->height = (int)height;
  info->topDown = bi->biHeight < 0;
  info->bits = bits;
  info->colours = colours;
  info->srcStride = (size_t)stride;
  // The table is found from biSize, not from a fixed 40, since headers up to BITMAPV5HEADER are
  // accepted.
  info->table = (const BYTE *)bi + bi->biSize;
  info->pixels = info->table + (size_t)colours * sizeof(RGBQUAD);
  info->outBits = outBits;
  info->outColours = outColours;
  info->outStride = (size_t)outStride;
  info->outBytes = (size_t)outBytes;
  return TRUE;
}

static BOOL Pump(AVIPUMPPROC pump)
{
  return !pump || pump();
}

HDIB AVI_CopyFrame(const BITMAPINFOHEADER *frame, AVIPUMPPROC pump, int *status)
{
  AVIFRAMEINFO f;
  if (!AVI_FrameInfo(frame, &f)) {
    *status = AVI_COPY_BADFRAME;
    return NULL;
  }
  // GHND zeroes the block, so bytes that no later step writes come out as 0.
  HDIB h = GlobalAlloc(GHND, f.outBytes);
  if (!h) {
    *status = AVI_COPY_NOMEM;
    return NULL;
  }
  *status = AVI_COPY_STOPPED;
  // The status is already AVI_COPY_STOPPED, so each pump exit only has to free the block; a failed
  // lock and the successful end overwrite it.
  if (!Pump(pump)) {
    GlobalFree(h);
    return NULL;
  }
  BYTE *block = (BYTE *)GlobalLock(h);
  if (!block) {
    GlobalFree(h);
    *status = AVI_COPY_NOMEM;
    return NULL;
  }
  if (!Pump(pump)) {
    GlobalUnlock(h);
    GlobalFree(h);
    return NULL;
  }
  BITMAPINFOHEADER *bi = (BITMAPINFOHEADER *)block;
  // Only the first 40 bytes are taken, and biSize is reset to match, because a longer header's
  // extra fields are left out of the copy.
  memcpy(bi, frame, sizeof(BITMAPINFOHEADER));
  bi->biSize = sizeof(BITMAPINFOHEADER);
  bi->biHeight = f.height;
  bi->biBitCount = (WORD)f.outBits;
  bi->biSizeImage = (DWORD)(f.outStride * (size_t)f.height);
  // A widened copy has no colour table; a count left over from the frame would make readers take
  // pixel bytes for colours.
  if (f.bits == 16)
    bi->biClrUsed = bi->biClrImportant = 0;
  BYTE *table = block + sizeof(BITMAPINFOHEADER);
  memcpy(table, f.table, (size_t)f.outColours * sizeof(RGBQUAD));
  BYTE *rows = table + (size_t)f.outColours * sizeof(RGBQUAD);
  /* the copy is stored bottom-up whatever the decoder's order */
  for (int y = 0; y < f.height; y++) {
    // With 3 rows stored top first, y = 0 takes source row 2, y = 1 row 1 and y = 2 row 0;
    // otherwise row y is taken as it stands.
    const BYTE *src = f.pixels + (size_t)(f.topDown ? f.height - 1 - y : y) * f.srcStride;
    BYTE *dst = rows + (size_t)y * f.outStride;
    if (f.bits == 16) {
      if (!Pump(pump)) {
        GlobalUnlock(h);
        GlobalFree(h);
        return NULL;
      }
      ZRK_DibRow16To24(src, f.width, dst);
    } else {
      memcpy(dst, src, f.srcStride);
    }
  }
  // Widening has asked the pump before each row; a plain copy asks once, after its last row.
  if (f.bits != 16 && !Pump(pump)) {
    GlobalUnlock(h);
    GlobalFree(h);
    return NULL;
  }
  GlobalUnlock(h);
  *status = AVI_COPY_OK;
  return h;
}

/* ---- the loader ---- */

static BOOL PumpLoad(void)
{
  return ZRK_EVT_Background();
}

BOOL AVI_Load(LPCSTR file, HDIB *out)
{
  *out = NULL;
  if (!ZRK_EVT_Background())
    return FALSE;
  DIS_SetProgressRange(0, 10);
  DIS_SetInfoInt(DIS_PALETTE, 0);
  DIS_SetInfoInt(DIS_PLANES, 1);
  DIS_SetInfoInt(DIS_GRAY, 0);
  DIS_SetInfoInt(DIS_COMPRESSED, 1);
  DIS_SetInfoInt(DIS_TYPE, DIS_TYPE_MOVIE);
  DIS_SetInfoInt(DIS_VERSION, 1);
  DIS_SetInfoText(DIS_CREATOR, IDS_AVI_CREATOR);
  DIS_ShowInfo();
  DIS_SetProgress(3);
  if (!ZRK_EVT_Background())
    return FALSE;

  if (!AVI_Open(file))
    return FALSE;
  // From here on every exit has to call AVI_Close, or the streams and the frame reader stay open.
  if (!ZRK_EVT_Background()) {
    AVI_Close();
    return FALSE;
  }

  LPBITMAPINFOHEADER frame = AVI_GetFrame(0);
  AVIFRAMEINFO f;
  // AVI_FrameInfo refuses NULL, so a movie with no video stream, no decoder or no frame 0 also
  // ends here with the decompression message.
  if (!AVI_FrameInfo(frame, &f)) {
    FMT_ReportError(IDS_FMT_E_DECOMPRESS, FMT_TypeIndexAVI);
    AVI_Close();
    return FALSE;
  }
  DIS_SetInfoLong(DIS_MEMORY, (int)(f.srcStride * (size_t)f.height + frame->biSize));
  DIS_SetInfoInt(DIS_WIDTH, (WORD)f.width);
  DIS_SetInfoInt(DIS_HEIGHT, (WORD)f.height);
  DIS_SetInfoInt(DIS_COLORS, f.colours);
  DIS_ShowInfo();
  DIS_SetProgress(6);
  if (!ZRK_EVT_Background()) {
    AVI_Close();
    return FALSE;
  }

  int status;
  // The frame's memory belongs to the reader, so the copy must be finished before AVI_Close.
  HDIB h = AVI_CopyFrame(frame, PumpLoad, &status);
  if (!h) {
    // A stop asked for by the pump is not an error and ends the load without a message.
    if (status == AVI_COPY_NOMEM)
      MSG_Report(MSG_KIND_ERROR, IDS_FMT_NOMEMLOAD);
    AVI_Close();
    return FALSE;
  }
  // This is the depth of the copy, so a 16-bit movie is shown as 24.
  DIS_SetInfoInt(DIS_BITSPERPIXEL, f.outBits);
  DIS_SetProgress(7);
  AVI_Close();
  *out = h;
  return TRUE;
}
