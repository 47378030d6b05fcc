/* Icon files. The reader maps the whole file and takes the directory and the chosen image
   through a bounded cursor: every count, byte count, offset and header size is checked in
   64-bit arithmetic against the bytes present before anything is allocated. The writer scales
   and frames the image to the chosen square, cuts it to the chosen colours and writes one
   image with its mask; a write that fails removes the file. */
#include "qvglobals.h"
#include "ico.h"
#include "fmt.h"
#include "loadinfo.h"
#include "codecdib.h"
#include "msg.h"
#include "batchrun.h"
#include "flatcut.h"
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// Loading and saving share one chooser and one set of image checks. ICO_LoadFromCursor reads the
// directory, has ICO_ChooseEntry pick an entry, copies it with ICO_ReadImage and, if the flag is
// still set, has ICO_ApplyMask turn its mask into alpha. ICO_Save asks the same chooser for a size
// and depth, then scales, frames and cuts, and gives ICO_WriteFile both the framed image, for its
// alpha, and the cut one, for its pixels. The cores work only on their arguments; the dialog takes
// its data from file statics, so one dialog can run at a time.
const ICOSIZE ICO_SizeTable[ICO_SIZE_COUNT] = {
  {"16 x 16 Monochrome", 0x11},
  {"32 x 32 Monochrome", 0x12},
  {"64 x 64 Monochrome", 0x14},
  {"16 x 16 16-Color", 0x21},
  {"32 x 32 16-Color", 0x22},
  {"64 x 64 16-Color", 0x24},
  {"16 x 16 256-Color", 0x41},
  {"32 x 32 256-Color", 0x42},
  {"64 x 64 256-Color", 0x44},
};

/* The codec's messages: the ones with the type's extension go through the format box */
static void Report(WORD id)
{
  // The choice goes by numeric range, so a message meant for the format box needs an id between
  // these two bounds.
  if (id >= IDS_FMT_E_CANTWRITE && id <= IDS_FMT_E_NOTRASTER)
    FMT_ReportError(id, FMT_TypeIndexICO);
  else
    MSG_Report(MSG_KIND_ERROR, id);
}

/* ---------------------------------------------------------------- pure cores */

WORD ICO_ReadDirectory(FMTCURSOR *in, ICOENTRY **entries, int *count)
{
  *entries = NULL;
  *count = 0;
  BYTE head[ICO_HEADER_BYTES];
  if (FMT_CurRead(in, head, sizeof(head)) < sizeof(head))
    return IDS_ICO_PREMATURE;
  // The count lies behind the reserved word and the type, which are read past.
  int n = FMT_LE16(head + 4);
  /* the whole directory must be present before its array is made */
  if ((unsigned long long)n * ICO_ENTRY_BYTES > FMT_CurLeft(in))
    return IDS_ICO_PREMATURE;
  // An empty directory still gets one byte, so that NULL can only mean no memory. On success the
  // caller owns the array, even with a count of 0.
  ICOENTRY *e = (ICOENTRY *)malloc(n ? (size_t)n * sizeof(ICOENTRY) : 1);
  if (!e)
    return IDS_FMT_E_NOMEMIMAGE;
  // The entries are decoded in place; the cursor moves past them only once all are read.
  const BYTE *p = in->data + in->pos;
  for (int i = 0; i < n; i++, p += ICO_ENTRY_BYTES) {
    e[i].width = p[0];
    e[i].height = p[1];
    e[i].colours = p[2];
    e[i].reserved = p[3];
    e[i].planes = FMT_LE16(p + 4);
    e[i].bitCount = FMT_LE16(p + 6);
    e[i].bytes = FMT_LE32(p + 8);
    e[i].offset = FMT_LE32(p + 12);
  }
  in->pos += (size_t)n * ICO_ENTRY_BYTES;
  *entries = e;
  *count = n;
  return 0;
}

int ICO_EntryWidth(const ICOENTRY *e)
{
  // The size byte cannot hold 256, so the format stores it as 0.
  return e->width ? e->width : 256;
}

int ICO_EntryHeight(const ICOENTRY *e)
{
  // ICO_ReadImage takes the image's height from here, not from the image header, whose height also
  // counts the mask.
  return e->height ? e->height : 256;
}

BOOL ICO_EntryText(const ICOENTRY *e, char *out, size_t size)
{
  const char *format;
  // Any other colour count returns FALSE with the text untouched, and ICO_ChooseEntry then leaves
  // the entry out of its list.
  switch (e->colours) {
  case 16: format = "%u x %u 16-Color"; break;
  case 2: format = "%u x %u Monochrome"; break;
  case 0: format = "%u x %u 256-Color"; break;
  default: return FALSE;
  }
  snprintf(out, size, format, (unsigned)ICO_EntryWidth(e), (unsigned)ICO_EntryHeight(e));
  return TRUE;
}

int ICO_PreselectEntry(const ICOENTRY *e, int count)
{
  // Picks the widest entry with 16 or 256 colours. The strict comparison keeps the first of
  // equals: widths 16, 48, 48 give index 1. Without a candidate the answer is 0, which is no valid
  // index when the count is 0.
  int best = -1;
  for (int i = 0; i < count; i++) {
    if (e[i].colours != 16 && e[i].colours != 0)
      continue;
    if (best < 0 || ICO_EntryWidth(&e[i]) > ICO_EntryWidth(&e[best]))
      best = i;
  }
  return best < 0 ? 0 : best;
}

int ICO_CodeForImage(int width, int bits)
{
  // The low four bits carry the size and the high four the depth: 32 wide at 4 bits is 2 | 0x20 =
  // 0x22. An unlisted size or depth leaves its half 0, so 32 wide at 24 bits gives 0x02, which
  // matches no table line.
  int size = width == 16 ? 1 : width == 32 ? 2 : width == 64 ? 4 : 0;
  int colours = bits == 1 ? 0x10 : bits == 4 ? 0x20 : bits == 8 ? 0x40 : 0;
  return size | colours;
}

int ICO_LineForCode(int code)
{
  for (int i = 0; i < ICO_SIZE_COUNT; i++)
    if (ICO_SizeTable[i].code == code)
      return i;
  // A code outside the table selects the first line, so the dialog has a valid preselection.
  return 0;
}

int ICO_CodeSide(int code)
{
  return (code & 0x0F) == 4 ? 64 : (code & 0x0F) == 2 ? 32 : 16;
}

int ICO_CodeBits(int code)
{
  return (code & 0xF0) == 0x40 ? 8 : (code & 0xF0) == 0x20 ? 4 : 1;
}

void ICO_FitSize(int w, int h, int s, int *fw, int *fh)
{
  // The longer side becomes s and the other follows in proportion, rounded down: 100 x 50 into 32
  // gives 32 x 16, while 300 x 2 into 16 gives a height of 0, raised to 1 below. Both sides must
  // be positive, as the longer one is the divisor.
  if (h < w) {
    *fw = s;
    *fh = (int)((long long)h * s / w);
  } else {
    *fw = (int)((long long)w * s / h);
    *fh = s;
  }
  /* a very thin image keeps one row or column */
  if (*fw < 1)
    *fw = 1;
  if (*fh < 1)
    *fh = 1;
}

WORD ICO_CheckImage(const BYTE *block, size_t bytes, int height, ICOIMAGE *info)
{
  // On failure the result is a message id and the info stays zeroed; on success it is 0 and the
  // info holds offsets counted from the start of the block.
  memset(info, 0, sizeof(*info));
  if (bytes < 4)
    return IDS_ICO_PREMATURE;
  /* anything but a BITMAPINFOHEADER (a compressed image, an old core header) is refused */
  if (FMT_LE32(block) != sizeof(BITMAPINFOHEADER))
    return IDS_FMT_E_UNSUPPORTED;
  if (bytes < sizeof(BITMAPINFOHEADER))
    return IDS_ICO_PREMATURE;
  // A width with its top bit set turns negative in the 32-bit long and is refused below.
  long width = (long)FMT_LE32(block + 4);
  int bits = FMT_LE16(block + 14);
  DWORD compression = FMT_LE32(block + 16), used = FMT_LE32(block + 32);
  if (width <= 0 || height <= 0 || compression != BI_RGB ||
      (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32))
    return IDS_FMT_E_UNSUPPORTED;
  unsigned long long most = bits <= 8 ? 1ull << bits : 256;
  // A colour count of 0 means the full palette up to 8 bits and no palette above; a deeper image
  // may still carry up to 256 entries, which have to be stepped over.
  unsigned long long colours = used ? used : (bits <= 8 ? 1ull << bits : 0);
  if (colours > most)
    return IDS_FMT_E_UNSUPPORTED;
  unsigned long long stride = ZRK_DibRowBytes(width, bits);
  unsigned long long pixels = sizeof(BITMAPINFOHEADER) + colours * sizeof(RGBQUAD);
  // For 32 x 32 at 4 bits with 16 colours, the pixels start at 40 + 64 = 104 and the mask at 104 +
  // 16 * 32 = 616. Only the bytes up to the mask must be present; ICO_MaskToAlpha deals with a
  // short mask.
  unsigned long long mask = pixels + stride * (unsigned long long)height;
  if (mask > bytes)
    return IDS_ICO_PREMATURE;
  info->width = (int)width;
  info->height = height;
  info->bitCount = bits;
  info->colours = (int)colours;
  info->stride = (size_t)stride;
  info->pixels = (size_t)pixels;
  info->mask = (size_t)mask;
  info->maskStride = (size_t)ZRK_DibRowBytes(width, 1);
  return 0;
}

void ICO_MaskToAlpha(const BYTE *mask, size_t maskBytes, int width, int height, BYTE *bits32,
                     size_t stride32)
{
  size_t maskStride = (size_t)ZRK_DibRowBytes(width, 1);
  // A mask that is absent or lacks part of its rows is not used at all: every alpha byte becomes
  // 0.
  BOOL whole = mask && (unsigned long long)maskStride * height <= maskBytes;
  for (int y = 0; y < height; y++) {
    BYTE *px = bits32 + (size_t)y * stride32;
    if (!whole) {
      for (int x = 0; x < width; x++)
        px[4 * x + 3] = 0;
      continue;
    }
    const BYTE *m = mask + (size_t)y * maskStride;
    // A set mask bit means transparent. The leftmost pixel is the highest bit: x = 10 reads byte
    // 1, shifted right by 5. Mask and pixels are stored in the same row order, so no row is
    // flipped.
    for (int x = 0; x < width; x++)
      px[4 * x + 3] = ((m[x >> 3] >> (7 - (x & 7))) & 1) ? 0 : 0xFF;
  }
}

void ICO_AlphaToMask(const BYTE *bits32, size_t stride32, int s, BYTE *mask)
{
  size_t maskStride = (size_t)ZRK_DibRowBytes(s, 1);
  // Starting from zeros makes the whole icon opaque when there is no alpha source.
  memset(mask, 0, maskStride * s);
  if (!bits32)
    return;
  for (int y = 0; y < s; y++) {
    const BYTE *px = bits32 + (size_t)y * stride32;
    BYTE *m = mask + (size_t)y * maskStride;
    // Alpha has to become one bit: 0x7F sets the mask bit, 0x80 leaves the pixel visible.
    for (int x = 0; x < s; x++)
      if (px[4 * x + 3] < 0x80)
        m[x >> 3] |= (BYTE)(0x80 >> (x & 7));
  }
}

void ICO_BlackenTransparent(BYTE *bits32, size_t stride32, int width, int height)
{
  // Uses the same threshold as ICO_AlphaToMask. Windows combines an icon's colours with the screen
  // by XOR where the mask bit is set, so anything but black would show there. The alpha byte is
  // kept, because the mask is made from it later.
  for (int y = 0; y < height; y++) {
    BYTE *px = bits32 + (size_t)y * stride32;
    for (int x = 0; x < width; x++, px += 4)
      if (px[3] < 0x80)
        px[0] = px[1] = px[2] = 0;
  }
}

/* ---------------------------------------------------------------- the dialog */

static ICOCHOOSESEAM s_seam;

/* What the dialog shows, for the time of one dialog */
static int s_mode;
// s_flag goes both ways: it sets the check box at the start and holds the user's answer after OK.
static BOOL s_flag, s_flagEnabled;
// Borrowed from ICO_ChooseEntry and valid only while its dialog is open.
static const ICOLINE *s_lines;
static int s_lineCount, s_preselect;

void ICO_SetChooseSeam(ICOCHOOSESEAM seam)
{
  // A function set here answers in place of the dialog; NULL brings the dialog back.
  s_seam = seam;
}

int ICO_ChooseEntry(HWND owner, int mode, BOOL *flag, int countOrCode, const ICOENTRY *entries)
{
  // In mode 0 countOrCode is the number of entries and the result an entry index; in mode 1 it is
  // a size code, entries is not read and the result is a line of ICO_SizeTable. Cancelling gives
  // -1 in both.
  ICOLINE table[ICO_SIZE_COUNT];
  ICOLINE *lines = table;
  int count = 0, preselect = 0;
  if (mode == 0) {
    int entryCount = countOrCode > 0 ? countOrCode : 0;
    lines = (ICOLINE *)malloc(entryCount ? (size_t)entryCount * sizeof(ICOLINE) : sizeof(ICOLINE));
    if (!lines) {
      Report(IDS_FMT_E_NOMEMIMAGE);
      return -1;
    }
    int pick = ICO_PreselectEntry(entries, entryCount);
    BOOL reported = FALSE;
    for (int i = 0; i < entryCount; i++) {
      if (!ICO_EntryText(&entries[i], lines[count].text, sizeof(lines[count].text))) {
        /* one box for the file, however many of its entries have an unknown colour count */
        if (!reported)
          Report(IDS_FMT_E_UNSUPPORTED);
        reported = TRUE;
        continue;
      }
      if (i == pick)
        preselect = count;
      lines[count++].value = i;
    }
    // A batch run takes the preselected entry without asking and leaves the caller's flag as it
    // was.
    if (count == 0 || BAT_IsRunning()) {
      int r = count ? lines[preselect].value : -1;
      free(lines);
      return r;
    }
  } else {
    for (int i = 0; i < ICO_SIZE_COUNT; i++) {
      lstrcpynA(table[i].text, ICO_SizeTable[i].text, sizeof(table[i].text));
      table[i].value = i;
    }
    count = ICO_SIZE_COUNT;
    preselect = ICO_LineForCode(countOrCode);
  }

  // When loading, the check box can always be used; when saving, only if the caller passed the
  // flag set, which ICO_Save does for 32-bit images.
  BOOL enabled = mode == 0 || *flag;
  int line;
  if (s_seam) {
    line = s_seam(mode, flag, enabled, lines, count, preselect);
  } else {
    s_mode = mode;
    s_flag = *flag;
    s_flagEnabled = enabled;
    s_lines = lines;
    s_lineCount = count;
    s_preselect = preselect;
    // The result is the selected line, or -1 for cancel, for a list without a selection and for a
    // dialog that could not be created. The flag is taken over only for a real line.
    line = (int)DialogBoxParamA(hInst, MAKEINTRESOURCEA(IDD_ICO_TYPES), owner, ICO_DialogProc, 0);
    if (line >= 0)
      *flag = s_flag;
    s_lines = NULL;
    s_lineCount = 0;
  }
  /* the user chose, or cancelled: a load that ends here has said what it had to */
  MSG_NoteTold();
  // The range check also covers what a seam returns. The value must be read before the lines are
  // freed.
  int result = line >= 0 && line < count ? lines[line].value : -1;
  if (lines != table)
    free(lines);
  return result;
}

INT_PTR CALLBACK ICO_DialogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM)
{
  switch (msg) {
  case WM_INITDIALOG: {
    HWND list = GetDlgItem(dialog, IDC_ICO_LIST);
    // The list box must not sort its strings, since the selected position is used as an index into
    // these lines.
    for (int i = 0; i < s_lineCount; i++)
      SendMessageA(list, LB_ADDSTRING, 0, (LPARAM)s_lines[i].text);
    SendMessageA(list, LB_SETCURSEL, (WPARAM)s_preselect, 0);
    CheckDlgButton(dialog, IDC_ICO_MASK, s_flag ? BST_CHECKED : BST_UNCHECKED);
    // Loading keeps the check box text of the dialog resource; saving replaces it.
    if (s_mode == 1) {
      SetDlgItemTextA(dialog, IDC_ICO_MASK, "Use alpha channel to create icon mask");
      EnableWindow(GetDlgItem(dialog, IDC_ICO_MASK), s_flagEnabled);
    }
    return TRUE;
  }
  case WM_COMMAND:
    ICO_DialogCommand(dialog, LOWORD(wParam), HIWORD(wParam));
    return TRUE;
  }
  return FALSE;
}

void ICO_DialogCommand(HWND dialog, int id, int)
{
  switch (id) {
  case IDOK:
    // Stored only on OK, so cancelling cannot change the flag.
    s_flag = IsDlgButtonChecked(dialog, IDC_ICO_MASK) == BST_CHECKED;
    EndDialog(dialog, SendDlgItemMessageA(dialog, IDC_ICO_LIST, LB_GETCURSEL, 0, 0));
    break;
  case IDCANCEL:
    EndDialog(dialog, -1);
    break;
  }
}

/* ---------------------------------------------------------------- reader */

HDIB ICO_ReadImage(FMTCURSOR *in, const ICOENTRY *entry)
{
  /* the entry's bytes must lie in the file, and the image must lie in the entry's bytes */
  if ((unsigned long long)entry->offset + entry->bytes > in->size) {
    Report(IDS_ICO_PREMATURE);
    return NULL;
  }
  const BYTE *src = in->data + entry->offset;
  ICOIMAGE info;
  WORD failure = ICO_CheckImage(src, entry->bytes, ICO_EntryHeight(entry), &info);
  if (failure) {
    Report(failure);
    return NULL;
  }
  // The block takes all the entry's bytes, mask included, because ICO_ApplyMask looks for the mask
  // behind the pixels.
  HDIB h = GlobalAlloc(GMEM_MOVEABLE, entry->bytes);
  BYTE *block = h ? (BYTE *)GlobalLock(h) : NULL;
  if (!block) {
    if (h)
      GlobalFree(h);
    Report(IDS_FMT_E_NOMEMIMAGE);
    return NULL;
  }
  memcpy(block, src, entry->bytes);
  /* the header counts the pixels and the mask; the image is the pixels. Icons come with any
     plane count (0 among them); the image made has one plane, without which it draws
     nothing */
  BITMAPINFOHEADER *bi = (BITMAPINFOHEADER *)block;
  bi->biPlanes = 1;
  bi->biHeight = info.height;
  bi->biSizeImage = (DWORD)(info.stride * info.height);
  GlobalUnlock(h);
  // Set only when nothing here can fail any more; ICO_LoadFromCursor later raises the bit count to
  // 32 if the mask is applied.
  DIS_SetInfoInt(DIS_PLANES, 1);
  DIS_SetInfoInt(DIS_GRAY, 0);
  DIS_SetInfoInt(DIS_COMPRESSED, 0);
  DIS_SetInfoInt(DIS_BITSPERPIXEL, info.bitCount);
  DIS_SetInfoInt(DIS_TYPE, DIS_TYPE_RASTER);
  DIS_SetInfoInt(DIS_VERSION, 0);
  DIS_SetInfoString(DIS_CREATOR, "Windows");
  return h;
}

BOOL ICO_ApplyMask(HDIB *dib, DWORD blockBytes)
{
  HDIB h = *dib;
  // GlobalSize may report more than was asked for, so the smaller figure is used; otherwise
  // padding could pass for mask bytes.
  SIZE_T have = GlobalSize(h);
  size_t bytes = blockBytes < have ? blockBytes : (size_t)have;
  BYTE *block = (BYTE *)GlobalLock(h);
  if (!block)
    return FALSE;
  ICOIMAGE info;
  // The header height is the image height alone by now, because ICO_ReadImage has rewritten it;
  // the check needs it that way.
  if (bytes < sizeof(BITMAPINFOHEADER) ||
      ICO_CheckImage(block, bytes, ((BITMAPINFOHEADER *)block)->biHeight, &info) != 0) {
    GlobalUnlock(h);
    return FALSE;
  }
  const BYTE *mask = block + info.mask;
  size_t maskBytes = bytes - info.mask;
  if (info.bitCount == 32) {
    /* already four bytes a pixel: the alpha goes into the block itself */
    ICO_MaskToAlpha(mask, maskBytes, info.width, info.height, block + info.pixels, info.stride);
    GlobalUnlock(h);
    return TRUE;
  }
  HDIB wide = ZRK_DIB_IncreaseBpp(h, 32);
  if (!wide) {
    GlobalUnlock(h);
    return FALSE;
  }
  BYTE *w = (BYTE *)GlobalLock(wide);
  if (!w) {
    GlobalFree(wide);
    GlobalUnlock(h);
    return FALSE;
  }
  const BITMAPINFOHEADER *wbi = (const BITMAPINFOHEADER *)w;
  // Rows of four bytes a pixel need no padding, so the stride is the width times 4.
  ICO_MaskToAlpha(mask, maskBytes, info.width, info.height,
                  w + wbi->biSize + ZRK_DIB_PaletteSize(w), (size_t)info.width * 4);
  // The mask pointer lies inside h, so h stays locked until the alpha is written. Only on success
  // is it freed and replaced; on failure the caller still owns the old block.
  GlobalUnlock(wide);
  GlobalUnlock(h);
  GlobalFree(h);
  *dib = wide;
  return TRUE;
}

BOOL ICO_LoadFromCursor(FMTCURSOR *in, HDIB *out)
{
  *out = NULL;
  // The mask is applied unless the user clears the check box.
  BOOL flag = TRUE;
  ICOENTRY *entries;
  int count;
  WORD failure = ICO_ReadDirectory(in, &entries, &count);
  if (failure) {
    Report(failure);
    return FALSE;
  }
  if (count == 0) {
    /* nothing to choose from: say so rather than fail in silence */
    free(entries);
    Report(IDS_FMT_E_NOTRASTER);
    return FALSE;
  }
  int choice = ICO_ChooseEntry(hwndFrame, 0, &flag, count, entries);
  if (choice < 0) {
    free(entries);
    return FALSE;
  }
  // A copy, so that the whole directory can be freed before the image is read.
  ICOENTRY entry = entries[choice];
  free(entries);
  HDIB h = ICO_ReadImage(in, &entry);
  if (!h)
    return FALSE;
  if (flag) {
    if (!ICO_ApplyMask(&h, entry.bytes)) {
      GlobalFree(h);
      return FALSE;
    }
    DIS_SetInfoInt(DIS_BITSPERPIXEL, 32);
  }
  *out = h;
  return TRUE;
}

BOOL ICO_Load(LPCSTR file, HDIB *out)
{
  return CDB_LoadFile(file, FMT_TypeIndexICO, ICO_LoadFromCursor, out);
}

/* ---------------------------------------------------------------- writer */

static void PutLE32(BYTE *p, DWORD v)
{
  p[0] = (BYTE)v;
  p[1] = (BYTE)(v >> 8);
  p[2] = (BYTE)(v >> 16);
  p[3] = (BYTE)(v >> 24);
}

HDIB ICO_FrameToSize(HDIB hdib, int width, int height)
{
  BITMAPINFOHEADER bi;
  if (!ZRK_DIB_Info(hdib, &bi) || bi.biWidth <= 0 || bi.biHeight <= 0 || bi.biWidth > width ||
      bi.biHeight > height)
    return NULL;
  // The image is centred, and an odd remainder goes to the right or bottom: 15 rows in 32 get 8
  // above and 9 below.
  int left = (width - bi.biWidth) / 2, right = width - bi.biWidth - left;
  int top = (height - bi.biHeight) / 2, bottom = height - bi.biHeight - top;
  static const BYTE black[3] = {0, 0, 0};
  return ZRK_DIB_Frame(hdib, left, right, top, bottom, 0, black);
}

BOOL ICO_WriteFile(LPCSTR file, HDIB alphaSource, HDIB icon, BOOL useAlpha)
{
  ZRKDIBVIEW iv, av;
  // Zeroed because the view is ended further down even when no alpha is used and it was never
  // opened.
  memset(&av, 0, sizeof(av));
  BOOL ok = ZRK_DibView(icon, ZRK_DALL, &iv);
  // The width goes into one byte of the directory entry, hence the limit of 255.
  if (ok && (iv.width != iv.height || iv.width > 255 ||
             (iv.bpp != 1 && iv.bpp != 4 && iv.bpp != 8))) {
    ZRK_DibEndView(&iv);
    ok = FALSE;
  }
  if (ok && useAlpha &&
      (!ZRK_DibView(alphaSource, ZRK_DALL, &av) || av.bpp != 32 || av.width != iv.width ||
       av.height != iv.height)) {
    ZRK_DibEndView(&av);
    ZRK_DibEndView(&iv);
    ok = FALSE;
  }
  if (!ok) {
    Report(IDS_FMT_E_UNSUPPORTED);
    return FALSE;
  }
  int s = iv.width;
  size_t table = (size_t)iv.ncolors * sizeof(RGBQUAD);
  size_t pixels = iv.stride * s;
  size_t maskBytes = (size_t)ZRK_DibRowBytes(s, 1) * s;
  // A 32 x 32 icon with 16 colours takes 6 + 16 + 40 + 64 + 512 = 638 bytes here, and its mask
  // another 4 * 32 = 128.
  size_t image = ICO_HEADER_BYTES + ICO_ENTRY_BYTES + sizeof(BITMAPINFOHEADER) + table + pixels;
  // The zeroed buffer supplies each header and entry field that is not written below.
  BYTE *buf = (BYTE *)calloc(1, image + maskBytes);
  if (!buf) {
    ZRK_DibEndView(&av);
    ZRK_DibEndView(&iv);
    Report(IDS_FMT_E_NOMEMSAVE);
    return FALSE;
  }
  BYTE *p = buf;
  /* icon header: reserved 0, type 1, one image */
  p[2] = 1;
  p[4] = 1;
  p += ICO_HEADER_BYTES;
  /* the directory entry; planes and bit count stay 0 */
  DWORD bytes = (DWORD)(sizeof(BITMAPINFOHEADER) + table + pixels + maskBytes);
  p[0] = (BYTE)s;
  p[1] = (BYTE)s;
  // The same values that ICO_EntryText tells the depths by when the file is read.
  p[2] = (BYTE)(iv.bpp == 1 ? 2 : iv.bpp == 4 ? 16 : 0);
  PutLE32(p + 8, bytes);
  PutLE32(p + 12, ICO_HEADER_BYTES + ICO_ENTRY_BYTES);
  p += ICO_ENTRY_BYTES;
  /* the image's header with the height doubled for the mask, its colours and pixels */
  BITMAPINFOHEADER bi = *iv.bi;
  bi.biHeight = 2 * s;
  memcpy(p, &bi, sizeof(bi));
  p += sizeof(bi);
  memcpy(p, iv.colors, table);
  p += table;
  memcpy(p, iv.bits, pixels);
  p += pixels;
  // This reads the alpha view's pixels, so the views can be ended only afterwards.
  ICO_AlphaToMask(useAlpha ? av.bits : NULL, av.stride, s, p);
  ZRK_DibEndView(&av);
  ZRK_DibEndView(&iv);

  // The file is created only when its content is complete in memory, so an image refused above
  // touches no file.
  HANDLE h = CDB_CreateOutput(file);
  if (h == INVALID_HANDLE_VALUE) {
    free(buf);
    return FALSE;
  }
  ok = CDB_Write(h, buf, (DWORD)image) && CDB_Write(h, buf + image, (DWORD)maskBytes);
  free(buf);
  return CDB_EndOutput(h, file, ok, IDS_FMT_CANTWRITE);
}

BOOL ICO_Save(LPCSTR file, HDIB hdib, WORD, WORD, WORD)
{
  /* the depths the scaling and the flat cut serve */
  ZRKDIBVIEW v;
  if (!ZRK_DibView(hdib, ZRK_DALL, &v)) {
    Report(IDS_FMT_E_UNSUPPORTED);
    return FALSE;
  }
  int width = v.width, height = v.height, bits = v.bpp;
  ZRK_DibEndView(&v);
  if (bits == 16) {
    Report(IDS_FMT_E_UNSUPPORTED);
    return FALSE;
  }

  // Serves as the check box's first state and also decides whether it can be used.
  BOOL flag = bits == 32;
  int line = ICO_ChooseEntry(hwndFrame, 1, &flag, ICO_CodeForImage(width, bits), NULL);
  if (line < 0)
    return FALSE;
  int code = ICO_SizeTable[line].code;
  int s = ICO_CodeSide(code), depth = ICO_CodeBits(code);
  /* only an image with an alpha byte can give the mask */
  if (bits != 32)
    flag = FALSE;

  // All start as NULL, so the clean-up at the end frees exactly what was made, whichever step
  // failed.
  HDIB masked = NULL, scaled = NULL, framed = NULL, widened = NULL, icon = NULL;
  BOOL ok = FALSE;
  WORD failure = 0;
  HDIB source = hdib;
  if (flag) {
    // Blackening works in place, so it is done on a copy and the caller's image stays unchanged.
    masked = ZRK_DIB_Copy(hdib);
    if (masked) {
      ZRKDIBVIEW m;
      if (ZRK_DibView(masked, ZRK_DALL, &m)) {
        // This comes before the scaling, so that colours hidden under transparent pixels are not
        // carried into it.
        ICO_BlackenTransparent((BYTE *)m.bits, m.stride, m.width, m.height);
        ZRK_DibEndView(&m);
      }
      source = masked;
    } else {
      failure = IDS_ICO_NOMEM;
    }
  }
  if (!failure) {
    int fw, fh;
    ICO_FitSize(width, height, s, &fw, &fh);
    // With s = 32, a 100 x 50 image is scaled to 32 x 16 and then framed with 8 black rows above
    // and below.
    scaled = ZRK_DIB_StretchDIB(source, fw, fh);
    framed = scaled ? ICO_FrameToSize(scaled, s, s) : NULL;
    if (!framed)
      failure = IDS_ICO_NOMEM;
  }
  HDIB cut = framed;
  if (!failure && bits == 1) {
    /* the flat cut reads 4, 8, 24 and 32 bits: a 1-bit image is widened first */
    widened = ZRK_DIB_IncreaseBpp(framed, 4);
    cut = widened;   /* NULL after the widening's own message */
  }
  // The framed image still has its alpha and already has the icon's size, so it serves as the mask
  // source for the cut image.
  if (!failure && cut && FLT_FlatCutDIB(cut, &icon, depth, 0))
    ok = ICO_WriteFile(file, framed, icon, flag);
  if (failure)
    Report(failure);
  // cut is not freed, as it only points at framed or widened; hdib stays with the caller.
  if (icon)
    GlobalFree(icon);
  if (widened)
    GlobalFree(widened);
  if (framed)
    GlobalFree(framed);
  if (scaled)
    GlobalFree(scaled);
  if (masked)
    GlobalFree(masked);
  return ok;
}
