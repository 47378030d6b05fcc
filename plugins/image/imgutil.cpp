/* Checked views, result blocks, 16-bit widening, the message and progress seams. */
#include "imgutil.h"
#include "imgres.h"
#include <string.h>

// Message texts and progress captions are loaded from this module, so it must be set before
// IMG_Message or IMGTHERMO::Open can find their strings.
HINSTANCE hInstImage;
HWND hwndThermoOwner;

// The view is cleared before the check, so a failed open leaves null pointers and zero sizes, not
// values from an earlier image.
BOOL IMG_ViewOpen(HDIB h, IMGVIEW *v, BOOL allow16)
{
  memset(v, 0, sizeof(*v));
  ZRKDIBVIEW g;
  if (!ZRK_DibView(h, ZRK_D1 | ZRK_D4 | ZRK_D8 | ZRK_D24 | ZRK_D32 | (allow16 ? ZRK_D16 : 0), &g))
    return FALSE;
  /* the view stays locked until IMG_ViewClose */
  v->bi = g.bi;
  v->colors = g.colors;
  v->ncolors = (DWORD)g.ncolors;
  v->tableBytes = v->ncolors * 4;
  v->bits = g.bits;
  v->width = (DWORD)g.width;
  v->height = (DWORD)g.height;
  v->bpp = (WORD)g.bpp;
  v->stride = (DWORD)g.stride;
  return TRUE;
}

/* Every block an operation makes is sized here, in 64 bits and against ZRK_DIB_MAXBYTES, before
   it is asked for: a side that is large, or a product that would pass 32 bits, can never wrap
   round into a small block whose rows are then written past its end. */
unsigned long long IMG_DIBBytes(DWORD width, DWORD height, WORD bits, DWORD tableEntries)
{
  // A 10 x 10 image at 24 bits without a table takes 40 + 32 * 10 = 360 bytes, each 30-byte row
  // being padded to 32.
  unsigned long long size = sizeof(BITMAPINFOHEADER) + 4ull * tableEntries +
                            ZRK_DibRowBytes(width, bits) * height;
  // 0 cannot be mistaken for a real size, since the header alone takes 40 bytes.
  return size > ZRK_DIB_MAXBYTES ? 0 : size;
}

HDIB IMG_NewDIB(const BITMAPINFOHEADER *proto, DWORD width, DWORD height, WORD bits,
                DWORD tableEntries, BOOL keepClrUsed, BOOL zero, IMGVIEW *v)
{
  memset(v, 0, sizeof(*v));
  /* sides stay inside a LONG, so the header holds them as they are */
  if (width > 0x7FFFFFFF || height > 0x7FFFFFFF || tableEntries > 256)
    return NULL;
  unsigned long long size = IMG_DIBBytes(width, height, bits, tableEntries);
  if (!size)
    return NULL;
  HDIB h = GlobalAlloc(GMEM_MOVEABLE | (zero ? GMEM_ZEROINIT : 0), (SIZE_T)size);
  if (!h)
    return NULL;
  BITMAPINFOHEADER *bi = (BITMAPINFOHEADER *)GlobalLock(h);
  if (!bi) {
    GlobalFree(h);
    return NULL;
  }
  *bi = *proto;
  // The prototype may come from a longer header, but only 40 bytes of it were copied; biSize must
  // say so, because the colour table starts right after them.
  bi->biSize = sizeof(BITMAPINFOHEADER);
  bi->biWidth = (LONG)width;
  bi->biHeight = (LONG)height;
  bi->biPlanes = 1;
  bi->biBitCount = bits;
  bi->biCompression = BI_RGB;
  bi->biSizeImage = (DWORD)(ZRK_DibRowBytes(width, bits) * height);
  // With keepClrUsed the prototype's count stays, so a stored 0 goes on meaning a full table;
  // tableEntries must then agree with what that count implies.
  if (!keepClrUsed)
    bi->biClrUsed = tableEntries;
  v->bi = bi;
  v->colors = (RGBQUAD *)(bi + 1);
  v->ncolors = tableEntries;
  v->tableBytes = tableEntries * 4;
  v->bits = (BYTE *)v->colors + v->tableBytes;
  v->width = width;
  v->height = height;
  v->bpp = bits;
  v->stride = (DWORD)ZRK_DibRowBytes(width, bits);
  return h;
}

/* Zero-filled, so that no result carries what the memory held before: the row padding and
   the bits after the last pixel of 1- and 4-bit rows are 0 whatever a kernel writes, and a
   kernel that leaves a pixel alone leaves it 0. */
HDIB IMG_NewLike(const IMGVIEW &s, DWORD width, DWORD height, IMGVIEW *d)
{
  HDIB h = IMG_NewDIB(s.bi, width, height, s.bpp, s.ncolors, TRUE, TRUE, d);
  // The new block's table is still all zero here; only the header came from the source.
  if (h)
    memcpy(d->colors, s.colors, s.tableBytes);
  return h;
}

HDIB IMG_Widen16(HDIB h, BOOL *owned)
{
  *owned = FALSE;
  if (!h)
    return NULL;
  const BITMAPINFOHEADER *bi = (const BITMAPINFOHEADER *)GlobalLock(h);
  if (!bi)
    return NULL;
  // The size is tested first, so biBitCount is never read from a block too short for a header.
  // Such a block is returned as it is and left for IMG_ViewOpen to refuse.
  BOOL is16 = GlobalSize(h) >= sizeof(BITMAPINFOHEADER) && bi->biBitCount == 16;
  GlobalUnlock(h);
  if (!is16)
    return h;
  HDIB wide = ZRK_DIBConvert16To24(h, FALSE);
  // Ownership is claimed only for a different handle, so the caller's own image is never freed as
  // if it were the copy.
  if (wide && wide != h)
    *owned = TRUE;
  return wide;
}

UINT IMG_WidenFailure(HDIB h, UINT noImage, UINT noMemory)
{
  const BITMAPINFOHEADER *bi = h ? (const BITMAPINFOHEADER *)GlobalLock(h) : NULL;
  if (!bi)
    return noImage;
  SIZE_T size = GlobalSize(h);
  UINT id = noMemory;
  if (size >= sizeof(BITMAPINFOHEADER) && bi->biBitCount == 16) {
    ZRKDIBVIEW g;
    // Tested ahead of the view, which accepts only BI_RGB and would make a colour-mask image look
    // damaged.
    if (bi->biCompression != BI_RGB)
      id = IDS_IMG_UNSUPPORTED16;
    else if (!ZRK_DibViewMemory(bi, size, ZRK_D16, &g))
      id = noImage;
  }
  GlobalUnlock(h);
  return id;
}

// For from = 11 and count = 10, reading starts at byte 1 with shift 3, full = 1 and rest = 2. The
// first output byte joins 5 bits of byte 1 to 3 bits of byte 2; the last two bits come from byte 2
// alone.
void IMG_CopyBits(const BYTE *src, unsigned long long from, BYTE *dst, unsigned long long count)
{
  if (!count)
    return;
  const BYTE *s = src + from / 8;
  unsigned shift = (unsigned)(from % 8), rest = (unsigned)(count % 8);
  SIZE_T full = (SIZE_T)(count / 8);
  if (!shift) {
    memcpy(dst, s, full);
    if (rest)
      dst[full] = (BYTE)(s[full] & (0xFF << (8 - rest)));
    return;
  }
  for (SIZE_T i = 0; i < full; i++)
    dst[i] = (BYTE)((s[i] << shift) | (s[i + 1] >> (8 - shift)));
  if (rest) {
    BYTE b = (BYTE)(s[full] << shift);
    // The next byte is read only when the remaining bits reach into it, as it may lie past the end
    // of the source.
    if (shift + rest > 8)
      b |= (BYTE)(s[full + 1] >> (8 - shift));
    dst[full] = (BYTE)(b & (0xFF << (8 - rest)));
  }
}

// For to = 6 and count = 4, the mask is 0xF0: its first two bits land in the low end of d[0], the
// other two in the top of d[1].
void IMG_PutBits(BYTE *dst, unsigned long long to, const BYTE *src, unsigned long long count)
{
  if (!count)
    return;
  BYTE *d = dst + to / 8;
  unsigned shift = (unsigned)(to % 8);
  SIZE_T bytes = (SIZE_T)((count + 7) / 8);
  if (!shift) {
    SIZE_T full = (SIZE_T)(count / 8);
    memcpy(d, src, full);
    if (full < bytes) {
      BYTE m = (BYTE)(0xFF << (8 - count % 8));
      d[full] = (BYTE)((d[full] & ~m) | (src[full] & m));
    }
    return;
  }
  for (SIZE_T i = 0; i < bytes; i++) {
    unsigned n = i + 1 < bytes || count % 8 == 0 ? 8 : (unsigned)(count % 8);
    BYTE m = (BYTE)(0xFF << (8 - n));
    BYTE v = (BYTE)(src[i] & m);
    d[i] = (BYTE)((d[i] & ~(m >> shift)) | (v >> shift));
    // The following byte is touched only when the run crosses into it, so a run ending at the
    // row's last byte writes nothing beyond it.
    if (n > 8 - shift)
      d[i + 1] = (BYTE)((d[i + 1] & ~(BYTE)(m << (8 - shift))) | (BYTE)(v << (8 - shift)));
  }
}

// Any 8-bit pixel value can index the result without a range check.
void IMG_FullTable(const IMGVIEW *v, RGBQUAD out[256])
{
  memset(out, 0, 256 * sizeof(RGBQUAD));
  memcpy(out, v->colors, (v->ncolors < 256 ? v->ncolors : 256) * sizeof(RGBQUAD));
}

IMGSOURCE::IMGSOURCE(HDIB h)
    : given_(h), h_(NULL), owned_(FALSE), locked_(FALSE), widenFailed_(FALSE)
{
  memset(&v, 0, sizeof(v));
  // A failed widening is remembered apart from a failed view, because Failure picks its message by
  // that difference.
  h_ = IMG_Widen16(h, &owned_);
  if (h_)
    locked_ = IMG_ViewOpen(h_, &v);
  else
    widenFailed_ = h != NULL;
}

IMGSOURCE::~IMGSOURCE()
{
  // The unlock comes before the free, and an image that was not widened stays with the caller.
  if (locked_)
    GlobalUnlock(h_);
  if (owned_)
    GlobalFree(h_);
}

/* ---- messages ---- */

static int DefaultMessage(LPCSTR text, LPCSTR caption, UINT style)
{
  return MessageBoxA(NULL, text, caption, style);
}

static IMGMESSAGEPROC g_messageProc = DefaultMessage;

IMGMESSAGEPROC IMG_SetMessageProc(IMGMESSAGEPROC proc)
{
  // The old procedure is returned so that a caller can put it back later.
  IMGMESSAGEPROC old = g_messageProc;
  g_messageProc = proc ? proc : DefaultMessage;
  return old;
}

int IMG_MessageCaption(LPCSTR text, LPCSTR caption, UINT style)
{
  return g_messageProc(text, caption, style);
}

// An installed procedure must accept a NULL caption, which MessageBoxA takes as its default title.
int IMG_MessageText(LPCSTR text, UINT style)
{
  return g_messageProc(text, NULL, style);
}

void IMG_Message(UINT id)
{
  char text[128];
  if (!LoadStringA(hInstImage, id, text, sizeof(text)))
    wsprintfA(text, "Internal error (id = %u)", id);
  IMG_MessageText(text, MB_OK | MB_TASKMODAL);
}

/* ---- progress ---- */

static IMGTHERMOPROCS g_thermo;

void IMG_SetThermoProcs(const IMGTHERMOPROCS *procs)
{
  // The procedures are copied, so the caller's structure need not outlive the call.
  if (procs)
    g_thermo = *procs;
  else
    memset(&g_thermo, 0, sizeof(g_thermo));
}

void IMGTHERMO::Open(HWND owner, UINT captionId, DWORD end)
{
  // A window still open from an earlier use is closed first, keeping open and close calls paired.
  Close();
  char caption[128];
  if (!LoadStringA(hInstImage, captionId, caption, sizeof(caption)))
    caption[0] = '\0';
  end_ = end;
  open_ = TRUE;
  if (g_thermo.open)
    g_thermo.open(owner, caption);
  if (g_thermo.range)
    g_thermo.range(0, (WORD)(end > 0xFFFF ? 0xFFFF : end));
}

void IMGTHERMO::Pos(DWORD pos)
{
  if (!open_ || !g_thermo.pos)
    return;
  // The product is formed in 64 bits: with end_ = 131070, position 65536 becomes 65536 * 65535 /
  // 131070 = 32768. Shorter ranges pass unscaled, which also keeps a zero end_ out of the
  // division.
  if (end_ > 0xFFFF)
    pos = (DWORD)((unsigned long long)pos * 0xFFFF / end_);
  g_thermo.pos((WORD)pos);
}

void IMGTHERMO::Close()
{
  if (!open_)
    return;
  // Clearing the flag makes a second Close, such as the destructor's, do nothing.
  open_ = FALSE;
  if (g_thermo.close)
    g_thermo.close();
}
