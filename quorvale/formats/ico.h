/* ICO: reads one image out of a Windows icon file and writes a single-image icon of 16, 32
   or 64 pixels square in monochrome, 16 or 256 colours. Both directions ask the user through
   the "Icon Types/Sizes" dialog which image to read, or which size and colours to write, and
   whether the icon's mask and the image's alpha channel are used. */
#ifndef ICO_H
#define ICO_H

#define IDD_ICO_TYPES       309
#define IDC_ICO_LIST        339
#define IDC_ICO_MASK        350
#define IDS_ICO_PREMATURE   9217
#define IDS_ICO_NOMEM       8204

#ifndef RC_INVOKED
#include <windows.h>
#include "zrklib.h"
#include "fmtio.h"

/* Reader and writer of the registry; colour, compressed and bits are not used by the writer. */
BOOL ICO_Load(LPCSTR file, HDIB *out);
BOOL ICO_Save(LPCSTR file, HDIB hdib, WORD colour, WORD compressed, WORD bits);

/* One directory entry as the file holds it (16 bytes, little-endian). A width or height
   byte of 0 stands for 256 pixels. Colour count 2 = monochrome, 16 = 16 colours, 0 = 256. */
struct ICOENTRY {
  BYTE width, height, colours, reserved;
  WORD planes, bitCount;
  DWORD bytes, offset;
};
#define ICO_HEADER_BYTES 6
#define ICO_ENTRY_BYTES  16

/* One line of the dialog's list: its text and what choosing it gives (the entry index when
   reading, the size-table index when writing). */
struct ICOLINE {
  char text[32];
  int value;
};

/* The sizes and colour counts an icon is written in, in list order. The code's low nibble is
   the size (1 = 16, 2 = 32, 4 = 64 pixels), its high nibble the colours (0x10 monochrome,
   0x20 16 colours, 0x40 256 colours). */
struct ICOSIZE {
  const char *text;
  int code;
};
#define ICO_SIZE_COUNT 9
extern const ICOSIZE ICO_SizeTable[ICO_SIZE_COUNT];

/* The dialog: mode 0 reads (entries given), 1 writes (the preselected code given). The flag
   is the check box's state in and out. The result is the chosen line's value (the entry
   index when reading, the size-table index when writing), -1 when cancelled or when no line
   could be shown. During a batch run the read mode takes the preselection at once. */
int ICO_ChooseEntry(HWND owner, int mode, BOOL *flag, int countOrCode, const ICOENTRY *entries);
INT_PTR CALLBACK ICO_DialogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
void ICO_DialogCommand(HWND dialog, int id, int notify);

/* Test seam: replaces the modal dialog. It gets what the dialog would show (mode, the check
   box's state, whether the box can be changed, the lines and the preselected line) and gives
   the chosen line or -1; it may change *flag as the check box would. NULL restores the
   dialog. */
typedef int (*ICOCHOOSESEAM)(int mode, BOOL *flag, BOOL flagEnabled, const ICOLINE *lines,
                             int count, int preselect);
void ICO_SetChooseSeam(ICOCHOOSESEAM seam);

/* The chosen entry's image at the cursor: the entry's bytes in a new block whose header
   height is the entry's height and whose mask stays behind the pixels. NULL after the
   message. */
HDIB ICO_ReadImage(FMTCURSOR *in, const ICOENTRY *entry);
/* Turns the mask behind the pixels of a block of `blockBytes` read by ICO_ReadImage into the
   alpha byte of a 32-bit image, which replaces *dib (the old block is freed). FALSE (with
   *dib unchanged) after the widening's message. */
BOOL ICO_ApplyMask(HDIB *dib, DWORD blockBytes);
/* A new image of width x height with the image centred on black (palette index 0 below 16
   bits); NULL when it cannot be made. */
HDIB ICO_FrameToSize(HDIB hdib, int width, int height);
/* Writes the icon: `icon` is the s x s image at 1, 4 or 8 bits; with useAlpha the mask comes
   from the alpha byte of `alphaSource`, a 32-bit s x s image. FALSE after the message, with
   a partly written file removed. */
BOOL ICO_WriteFile(LPCSTR file, HDIB alphaSource, HDIB icon, BOOL useAlpha);

/* The reader over the file's bytes (the same checks, messages and dialog) */
BOOL ICO_LoadFromCursor(FMTCURSOR *in, HDIB *out);

/* --- Pure cores --- */

/* Reads the icon header and the directory at the cursor into a new array (free with free()).
   0, or the failure's message: IDS_ICO_PREMATURE when the file holds fewer entries than it
   counts, IDS_FMT_E_NOMEMIMAGE when the array cannot be had. */
WORD ICO_ReadDirectory(FMTCURSOR *in, ICOENTRY **entries, int *count);
int  ICO_EntryWidth(const ICOENTRY *e);
int  ICO_EntryHeight(const ICOENTRY *e);
/* The entry's line text; FALSE for a colour count the list has no text for */
BOOL ICO_EntryText(const ICOENTRY *e, char *out, size_t size);
/* The widest 16- or 256-colour entry (the first of equals), else 0 */
int  ICO_PreselectEntry(const ICOENTRY *e, int count);
/* Code of an image: 1, 2 or 4 for a width of 16, 32 or 64 (0 otherwise) combined with 0x10,
   0x20 or 0x40 for 1, 4 or 8 bits (0 otherwise) */
int  ICO_CodeForImage(int width, int bits);
/* Size-table index of the code, 0 when no line has it */
int  ICO_LineForCode(int code);
int  ICO_CodeSide(int code);
int  ICO_CodeBits(int code);
/* The size that fits w x h into s x s with the aspect kept (at least 1 x 1) */
void ICO_FitSize(int w, int h, int s, int *fw, int *fh);

/* Where the parts of an icon image lie in its block */
struct ICOIMAGE {
  int width, height, bitCount, colours;
  size_t stride;          /* bytes of a pixel row */
  size_t pixels;          /* offset of the pixels */
  size_t mask;            /* offset of the mask (the end of the pixels) */
  size_t maskStride;      /* bytes of a mask row */
};
/* Checks an image of `bytes` bytes whose rows the entry's height counts. 0, or the message:
   IDS_FMT_E_UNSUPPORTED for a header that is not a BITMAPINFOHEADER, an unknown depth or
   compression, a width of 0 or a colour table larger than the depth's; IDS_ICO_PREMATURE
   when the header, colour table or pixels lie beyond the bytes. */
WORD ICO_CheckImage(const BYTE *block, size_t bytes, int height, ICOIMAGE *info);
/* Sets the fourth byte of each 32-bit pixel from the mask (bit 1 = transparent = 0, bit 0 =
   0xFF); every fourth byte 0 when fewer than the whole mask's bytes are given. Mask and
   pixel rows are both bottom-up. */
void ICO_MaskToAlpha(const BYTE *mask, size_t maskBytes, int width, int height, BYTE *bits32,
                     size_t stride32);
/* The mask of an s x s icon, rows bottom-up, most significant bit first: all 0 without
   pixels, else bit 1 where the 32-bit pixel's fourth byte is below 0x80. */
void ICO_AlphaToMask(const BYTE *bits32, size_t stride32, int s, BYTE *mask);
/* Pixels whose fourth byte is below 0x80 become black (the fourth byte stays) */
void ICO_BlackenTransparent(BYTE *bits32, size_t stride32, int width, int height);

#endif /* RC_INVOKED */
#endif
