/* Frame: every row is painted from one prepared row of the fill (or outline) colour, then
   the source rows are placed at their offset; the caption is drawn into a metafile and laid
   in through the mask kernel. */
#include "frame.h"
#include "mask.h"
#include "imgutil.h"
#include "imgres.h"
#include <string.h>

void FRM_SplitTotal(DWORD value, DWORD size, WORD *total, WORD *first, WORD *second)
{
  DWORD t = value >= size ? value - size : 0;
  if (t > 0xFFFF)
    t = 0xFFFF;
  *total = (WORD)t;
  *first = (WORD)(t / 2);
  *second = (WORD)(t - t / 2);
}

WORD FRM_HoldMargin(DWORD value, WORD opposite)
{
  DWORD most = 0xFFFFu - opposite;
  return (WORD)(value < most ? value : most);
}

DWORD FRM_FieldValue(LPCSTR text)
{
  if (!text)
    return 0;
  while (*text == ' ')
    text++;
  unsigned long long v = 0;
  LPCSTR digits = text;
  for (; *text >= '0' && *text <= '9'; text++)
    if ((v = v * 10 + (unsigned)(*text - '0')) > 0xFFFFFFFFull)
      v = 0x100000000ull;
  BOOL number = text != digits;
  while (*text == ' ')
    text++;
  if (!number || *text)
    return 0;
  return v > 0xFFFFFFFFull ? 0xFFFFFFFF : (DWORD)v;
}

void FRM_CaptionOrigin(WORD alignment, long fw, long fh, long cx, long cy, long *x, long *y)
{
  *x = (alignment & FRM_ALIGN_HCENTER) ? (fw - cx) / 2 : (alignment & FRM_ALIGN_RIGHT) ? fw - cx : 0;
  *y = (alignment & FRM_ALIGN_VCENTER) ? (fh - cy) / 2 : (alignment & FRM_ALIGN_BOTTOM) ? fh - cy : 0;
}

/* The encoding of a frame colour: an index repeated over a byte for 1 and 4 bits, the index
   for 8, blue, green, red (and alpha 0) for 24 and 32 */
static void Encode(const FRAMECOLOR &c, WORD bits, BYTE out[4])
{
  memset(out, 0, 4);
  switch (bits) {
  case 1: out[0] = c.index == 1 ? 0xFF : 0; break;
  case 4: out[0] = (BYTE)((c.index & 15) | (c.index & 15) << 4); break;
  case 8: out[0] = (BYTE)c.index; break;
  default:
    out[0] = c.blue;
    out[1] = c.green;
    out[2] = c.red;
    break;
  }
}

/* A row of the colour: every pixel, the unused bits and the padding zero */
static void FillRow(BYTE *row, DWORD width, DWORD stride, WORD bits, const BYTE enc[4])
{
  memset(row, 0, stride);
  if (bits <= 8) {
    unsigned long long used = (unsigned long long)width * bits;
    memset(row, enc[0], (SIZE_T)(used / 8));
    if (used % 8)
      row[used / 8] = (BYTE)(enc[0] & (0xFF << (8 - used % 8)));
    return;
  }
  const DWORD n = bits / 8;
  for (DWORD x = 0; x < width; x++)
    memcpy(row + (SIZE_T)x * n, enc, n);
}

/* Pixel x of a row takes the colour */
static void PutPixel(BYTE *row, DWORD x, WORD bits, const BYTE enc[4])
{
  if (bits <= 8)
    IMG_PutBits(row, (unsigned long long)x * bits, enc, bits);
  else
    memcpy(row + (SIZE_T)x * (bits / 8), enc, bits / 8);
}

/* The caption drawn black on white into a metafile of the framed size; NULL on failure */
static HMETAFILE CaptionShape(const FRAMEINFO *frame, long fw, long fh)
{
  HDC meta = CreateMetaFileA(NULL);
  if (!meta)
    return NULL;
  HFONT font = CreateFontIndirectA(&frame->font);
  HGDIOBJ oldFont = font ? SelectObject(meta, font) : NULL;
  SetWindowOrgEx(meta, 0, 0, NULL);
  SetWindowExtEx(meta, (int)fw, (int)fh, NULL);
  SetTextColor(meta, RGB(0, 0, 0));
  SetBkColor(meta, RGB(255, 255, 255));
  /* the text is measured on the screen in the same font */
  SIZE size = {0, 0};
  int len = lstrlenA(frame->caption);
  HDC screen = GetDC(NULL);
  if (screen) {
    HGDIOBJ old = font ? SelectObject(screen, font) : NULL;
    GetTextExtentPoint32A(screen, frame->caption, len, &size);
    if (old)
      SelectObject(screen, old);
    ReleaseDC(NULL, screen);
  }
  long x, y;
  FRM_CaptionOrigin(frame->alignment, fw, fh, size.cx, size.cy, &x, &y);
  TextOutA(meta, (int)x, (int)y, frame->caption, len);
  if (oldFont)
    SelectObject(meta, GetStockObject(SYSTEM_FONT));
  HMETAFILE mf = CloseMetaFile(meta);
  if (font)
    DeleteObject(font);
  return mf;
}

extern "C" HDIB IMG_FrameDIB(HDIB dib, FRAMEINFO *frame, WORD invert, WORD alphaMask, WORD alphaColour,
                  DWORD unused)
{
  (void)unused;
  IMGSOURCE src(dib);
  if (!src.ok() || !frame) {
    IMG_Message(src.Failure(IDS_FRM_NOIMAGE, IDS_FRM_NOMEM));
    return NULL;
  }
  const IMGVIEW &s = src.v;
  unsigned long long fw = (unsigned long long)s.width + frame->hTotal;
  unsigned long long fh = (unsigned long long)s.height + frame->vTotal;
  /* the record comes through an export: margins that do not add up to the totals are
     replaced by the totals split evenly, so every source row is placed inside the result
     and no row or pixel run is written past a row's end or the last row */
  WORD left = frame->left, bottom = frame->bottom;
  if ((DWORD)frame->left + frame->right != frame->hTotal || (DWORD)frame->top + frame->bottom != frame->vTotal) {
    left = (WORD)(frame->hTotal / 2);
    bottom = (WORD)(frame->vTotal - frame->vTotal / 2);
  }
  /* the framed size is taken in 64 bits and checked before the block is made */
  IMGVIEW d;
  HDIB out = fw <= 0x7FFFFFFF && fh <= 0x7FFFFFFF
                 ? IMG_NewLike(s, (DWORD)fw, (DWORD)fh, &d)
                 : NULL;
  if (!out) {
    IMG_Message(IDS_FRM_NOMEM);
    return NULL;
  }
  if ((frame->hTotal || frame->vTotal) &&
      (frame->style == FRM_STYLE_FILLED || frame->style == FRM_STYLE_OUTLINE)) {
    BYTE fill[4], line[4];
    Encode(frame->colors[FRM_COLOR_FILL], s.bpp, fill);
    Encode(frame->colors[FRM_COLOR_OUTLINE], s.bpp, line);
    FillRow(d.bits, d.width, d.stride, d.bpp, fill);
    for (DWORD y = 1; y < d.height; y++)
      memcpy(IMG_Row(&d, y), d.bits, d.stride);
    if (frame->style == FRM_STYLE_OUTLINE) {
      /* a one-pixel border along the outer edge */
      FillRow(IMG_Row(&d, 0), d.width, d.stride, d.bpp, line);
      FillRow(IMG_Row(&d, d.height - 1), d.width, d.stride, d.bpp, line);
      for (DWORD y = 1; y + 1 < d.height; y++) {
        PutPixel(IMG_Row(&d, y), 0, d.bpp, line);
        PutPixel(IMG_Row(&d, y), d.width - 1, d.bpp, line);
      }
    }
  }
  const unsigned long long rowBits = (unsigned long long)s.width * s.bpp;
  for (DWORD y = 0; y < s.height; y++) {
    BYTE *drow = IMG_Row(&d, bottom + y);
    const BYTE *row = IMG_Row(&s, y);
    if (s.bpp >= 8)
      memcpy(drow + (SIZE_T)left * (s.bpp / 8), row, (SIZE_T)(rowBits / 8));
    else
      IMG_PutBits(drow, (unsigned long long)left * s.bpp, row, rowBits);
  }
  IMG_ViewClose(out);
  if (!frame->caption)
    return out;

  HMETAFILE shape = CaptionShape(frame, (long)fw, (long)fh);
  HDIB captioned = NULL;
  if (shape) {
    const FRAMECOLOR &t = frame->colors[FRM_COLOR_TEXT];
    MAS_SetMaskColor((DWORD)(WORD)t.index, t.red, t.green, t.blue);
    /* the letters are black in the shape: masking the black (invert on) paints them */
    UINT failure;
    captioned = MAS_Mask(out, shape, !invert, alphaMask, alphaColour, &failure);
    DeleteMetaFile(shape);
  }
  if (!captioned) {
    IMG_Message(IDS_FRM_NOTEXT);
    return out;
  }
  GlobalFree(out);
  return captioned;
}
