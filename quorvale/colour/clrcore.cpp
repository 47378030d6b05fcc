/* Progress display, working-block allocator and clamp table of the colour engines. */
#include "clrcore.h"
#include <string.h>

/* none until the program installs its thermometer at start-up (tests install their own) */
static const CLRPROGRESS *s_progress;

/* none until the program installs the load information's poster at start-up */
static CLRHEADERPOST s_headerPost;

void CLR_SetProgress(const CLRPROGRESS *progress) { s_progress = progress; }

void CLR_ProgressOpen(const char *text)
{
  if (s_progress && s_progress->open)
    s_progress->open(hwndFrame, text);
}

void CLR_ProgressRange(WORD minimum, WORD maximum)
{
  if (s_progress && s_progress->setRange)
    s_progress->setRange(minimum, maximum);
}

void CLR_ProgressPos(WORD position)
{
  if (s_progress && s_progress->setPos)
    s_progress->setPos(position);
}

void CLR_ProgressText(const char *text)
{
  if (s_progress && s_progress->setText)
    s_progress->setText(text);
}

void CLR_ProgressClose(void)
{
  if (s_progress && s_progress->close)
    s_progress->close();
}

static int s_failAt;

void CLR_FailAllocation(int nth) { s_failAt = nth > 0 ? nth : 0; }

HGLOBAL CLR_Alloc(UINT flags, SIZE_T bytes)
{
  if (s_failAt > 0 && --s_failAt == 0)
    return NULL;
  return GlobalAlloc(flags, bytes);
}

void CLR_BuildClampTable(BYTE table[CLR_CLAMP_SIZE])
{
  for (int i = 0; i < CLR_CLAMP_SIZE; i++) {
    int v = i - 256;
    table[i] = (BYTE)(v < 0 ? 0 : v > 255 ? 255 : v);
  }
}

void CLR_LoadText(WORD id, char *buf, int size)
{
  if (LoadStringA(hInst, id, buf, size) <= 0)
    buf[0] = 0;
}

void CLR_CopyColors(RGBQUAD out[256], const RGBQUAD *colors, int count)
{
  if (count > 256)
    count = 256;
  if (count < 0)
    count = 0;
  if (count)
    memcpy(out, colors, (SIZE_T)count * sizeof(RGBQUAD));
  memset(out + count, 0, (SIZE_T)(256 - count) * sizeof(RGBQUAD));
}

void CLR_SetHeaderPost(CLRHEADERPOST post) { s_headerPost = post; }

void CLR_InitDibHeader(BITMAPINFOHEADER *bi, int width, int height, int bits, DWORD rowBytes, int colours)
{
  ZRK_DibInitHeader(bi, width, height, bits, rowBytes, colours);
  if (s_headerPost)
    s_headerPost(bi);
}

SIZE_T CLR_DibBytes(int width, int height, int bits, int colours)
{
  if (width < 1 || height < 1 || colours < 0)
    return 0;
  LONGLONG rows = (LONGLONG)ZRK_DibRowBytes(width, bits) * height;
  LONGLONG total = (LONGLONG)sizeof(BITMAPINFOHEADER) + (LONGLONG)colours * 4 + rows;
  /* biSizeImage is 32 bits, and a 32-bit process cannot hold 2 GB in one block */
  if (rows > 0x7FFFFFFFLL || total > 0x7FFFFFFFLL)
    return 0;
  return (SIZE_T)total;
}
