/* The Edit menu and the clipboard through real image windows and the system clipboard. */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <string.h>
#include "../shell/imw_harness.h"
#include "edit.h"
#include "frame.h"
#include "msg.h"
#include "zrklib.h"

namespace {

using imwt::Frame;
using imwt::Pump;

/* A test image: every pixel different enough to show a misplaced row or column */
uint32_t Pattern(int bits, int x, int y)
{
  switch (bits) {
  case 1: return (uint32_t)((x + y) & 1);
  case 4: return (uint32_t)((x * 3 + y) & 15);
  case 8: return (uint32_t)((x * 7 + y * 13) & 255);
  case 24: return (uint32_t)(((x * 40) & 255) << 16 | ((y * 30) & 255) << 8 | ((x + y) & 255));
  default: return 0x80000000u | (uint32_t)(((x * 40) & 255) << 16 | ((y * 30) & 255) << 8 | (x ^ y));
  }
}

std::vector<RGBQUAD> ColourTable(int n)
{
  std::vector<RGBQUAD> t(n);
  for (int i = 0; i < n; i++) {
    t[i].rgbRed = (BYTE)(i * 37);
    t[i].rgbGreen = (BYTE)(255 - i * 11);
    t[i].rgbBlue = (BYTE)(i * 5 + 1);
    t[i].rgbReserved = 0;
  }
  return t;
}

HGLOBAL MakeImage(int bits, int w = 13, int h = 9)
{
  return qvt::MakeDib(w, h, bits, bits <= 8 ? ColourTable(1 << bits) : std::vector<RGBQUAD>(),
                      [bits](int x, int y) { return Pattern(bits, x, y); });
}

/* The first difference of two images, or ""; `sameDepth` 0 compares the colours alone */
std::string Differs(HGLOBAL a, HGLOBAL b, int sameDepth = 1)
{
  BITMAPINFOHEADER ha = qvt::DibHeader(a), hb = qvt::DibHeader(b);
  char m[160];
  if (ha.biWidth != hb.biWidth || ha.biHeight != hb.biHeight ||
      (sameDepth && ha.biBitCount != hb.biBitCount)) {
    snprintf(m, sizeof(m), "size/depth %ldx%ld@%d vs %ldx%ld@%d", ha.biWidth, ha.biHeight,
             ha.biBitCount, hb.biWidth, hb.biHeight, hb.biBitCount);
    return m;
  }
  for (int y = 0; y < ha.biHeight; y++)
    for (int x = 0; x < ha.biWidth; x++)
      if (qvt::DibColour(a, x, y) != qvt::DibColour(b, x, y)) {
        snprintf(m, sizeof(m), "pixel (%d,%d) %08X vs %08X", x, y, qvt::DibColour(a, x, y),
                 qvt::DibColour(b, x, y));
        return m;
      }
  return "";
}

void EmptyTheClipboard(HWND owner)
{
  ASSERT_TRUE(OpenClipboard(owner));
  EmptyClipboard();
  CloseClipboard();
}

/* Puts a block of raw bytes on the clipboard as one format */
void PutBlock(HWND owner, UINT format, const void *bytes, size_t n)
{
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, n);
  ASSERT_TRUE(h != NULL);
  memcpy(GlobalLock(h), bytes, n);
  GlobalUnlock(h);
  ASSERT_TRUE(OpenClipboard(owner));
  EmptyClipboard();
  if (!SetClipboardData(format, h))
    GlobalFree(h);
  CloseClipboard();
}

/* Puts a palette of n entries (colours of ColourTable) on the clipboard */
void PutPalette(HWND owner, const std::vector<RGBQUAD> &colours)
{
  std::vector<BYTE> buf(sizeof(LOGPALETTE) + colours.size() * sizeof(PALETTEENTRY));
  LOGPALETTE *lp = (LOGPALETTE *)buf.data();
  lp->palVersion = 0x300;
  lp->palNumEntries = (WORD)colours.size();
  for (size_t i = 0; i < colours.size(); i++) {
    lp->palPalEntry[i].peRed = colours[i].rgbRed;
    lp->palPalEntry[i].peGreen = colours[i].rgbGreen;
    lp->palPalEntry[i].peBlue = colours[i].rgbBlue;
    lp->palPalEntry[i].peFlags = 0;
  }
  HPALETTE pal = CreatePalette(lp);
  ASSERT_TRUE(pal != NULL);
  ASSERT_TRUE(OpenClipboard(owner));
  EmptyClipboard();
  if (!SetClipboardData(CF_PALETTE, pal))
    DeleteObject(pal);
  CloseClipboard();
}

/* A copy of the clipboard's CF_DIB (rendering it when it is owed), or NULL */
HGLOBAL ClipboardDibCopy(HWND opener)
{
  if (!OpenClipboard(opener))
    return NULL;
  HGLOBAL h = (HGLOBAL)GetClipboardData(CF_DIB);
  HGLOBAL copy = h ? MAI_CopyGlobal(h) : NULL;
  CloseClipboard();
  return copy;
}

class Edit : public ::testing::Test {
protected:
  void TearDown() override
  {
    hwndActiveImage = NULL;
    EmptyTheClipboard(hwndFrame);
    MSG_SetDirectBox(NULL);
  }
};

/* Copy from one window and Paste into another gives the same image at every depth, whether
   the copying window has a device bitmap (all formats rendered on request) or not (bitmap and
   palette on the clipboard at once). */
TEST_F(Edit, CopyThenPasteKeepsThePixels)
{
  static const struct {
    int bits;
    int screenBitmaps;   /* 0: every image gets a device bitmap, 2: none */
  } cases[] = {
    {1, 0}, {4, 0}, {8, 0}, {24, 0}, {32, 0},
    {1, 2}, {8, 2}, {24, 2}, {32, 2},
  };
  for (const auto &c : cases) {
    Frame f;
    SET_SetValue(SET_screen_bitmaps, c.screenBitmaps);
    qvt::DibHolder original;
    original.h = MakeImage(c.bits);
    HWND from = f.Open(MAI_CopyGlobal(original.h), c.bits);
    HWND to = f.Open(NULL, 8, "C:\\pics\\grey.bmp", 1);   /* a grey window */
    ASSERT_TRUE(from && to);
    ASSERT_FALSE(IMW_TestFlag(to, IMF_COLOR));
    HBITMAP fromBitmap = IMW_GetHBitmap(from);

    EDT_Copy(from);
    HDIB owedDib; HBITMAP owedBitmap; HPALETTE owedPal;
    EDT_GetOwed(&owedDib, &owedBitmap, &owedPal);
    EXPECT_EQ(owedDib, IMW_GetHDib(from)) << c.bits << " bits, screen_bitmaps " << c.screenBitmaps;
    EXPECT_EQ(owedBitmap, fromBitmap) << c.bits << " bits, screen_bitmaps " << c.screenBitmaps;
    /* a window without a bitmap put one, and its palette, on the clipboard at once */
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_BITMAP)) << c.bits << " bits";
    if (IMW_GetHPalette(from)) {
      EXPECT_TRUE(IsClipboardFormatAvailable(CF_PALETTE)) << c.bits << " bits";
      EXPECT_EQ(owedPal, fromBitmap ? IMW_GetHPalette(from) : NULL)
          << c.bits << " bits, screen_bitmaps " << c.screenBitmaps << ": owed palette";
    }
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_DIB)) << c.bits << " bits";

    EDT_Paste(to);
    HDIB pasted = IMW_GetHDib(to);
    ASSERT_TRUE(pasted != NULL) << c.bits << " bits";
    EXPECT_EQ("", Differs(original.h, pasted)) << c.bits << " bits, screen_bitmaps " << c.screenBitmaps;
    EXPECT_NE(pasted, IMW_GetHDib(from)) << "the paste took the window's own block";
    EXPECT_EQ((DWORD_PTR)c.bits, IMW_GetField(to, IMW_BITCOUNT)) << c.bits << " bits";
    EXPECT_TRUE(IMW_TestFlag(to, IMF_MODIFIED)) << c.bits << " bits";
    if (c.bits == 24) {
      EXPECT_TRUE(IMW_TestFlag(to, IMF_COLOR)) << "a 24-bit paste makes a colour window";
    }
    /* the copied window still has its image, and CF_DIB has been rendered */
    EXPECT_EQ("", Differs(original.h, IMW_GetHDib(from))) << c.bits << " bits";
    EDT_GetOwed(&owedDib, NULL, NULL);
    EXPECT_TRUE(owedDib == NULL) << c.bits << " bits: CF_DIB still owed after rendering";
  }
}

/* Each owed format is rendered as a copy of the window's object when asked for, once. */
TEST_F(Edit, DelayedRenderingGivesCopies)
{
  Frame f;
  qvt::DibHolder original;
  original.h = MakeImage(8, 21, 11);
  HWND w = f.Open(MAI_CopyGlobal(original.h), 8);
  ASSERT_TRUE(w && IMW_GetHBitmap(w) && IMW_GetHPalette(w));
  EDT_Copy(w);

  ASSERT_TRUE(OpenClipboard(f.frame));
  HGLOBAL dib = (HGLOBAL)GetClipboardData(CF_DIB);
  HBITMAP bmp = (HBITMAP)GetClipboardData(CF_BITMAP);
  HPALETTE pal = (HPALETTE)GetClipboardData(CF_PALETTE);
  ASSERT_TRUE(dib && bmp && pal);
  EXPECT_NE(dib, IMW_GetHDib(w));
  EXPECT_NE(bmp, IMW_GetHBitmap(w));
  EXPECT_NE(pal, IMW_GetHPalette(w));
  EXPECT_EQ("", Differs(original.h, dib));
  BITMAP bm;
  ASSERT_TRUE(GetObjectA(bmp, sizeof(bm), &bm));
  EXPECT_EQ(21, bm.bmWidth);
  EXPECT_EQ(11, bm.bmHeight);
  PALETTEENTRY mine[256], theirs[256];
  UINT n = GetPaletteEntries(IMW_GetHPalette(w), 0, 256, mine);
  EXPECT_EQ(n, GetPaletteEntries(pal, 0, 256, theirs));
  EXPECT_EQ(0, memcmp(mine, theirs, n * sizeof(PALETTEENTRY)));
  CloseClipboard();

  HDIB d; HBITMAP b; HPALETTE p;
  EDT_GetOwed(&d, &b, &p);
  EXPECT_TRUE(!d && !b && !p) << "owed after rendering: " << d << " " << b << " " << p;
}

/* The window lets go of a copied image (an edit without undo, closing the window): the
   clipboard takes the objects themselves and still gives the copied image. */
TEST_F(Edit, ReleasedImageGoesToTheClipboard)
{
  static const struct {
    const char *name;
    int closeWindow;     /* 0: an edit without undo replaces the image */
  } cases[] = {{"edit without undo", 0}, {"window closed", 1}};
  for (const auto &c : cases) {
    Frame f;
    SET_SetValue(SET_keep_undo, 0);
    qvt::DibHolder original;
    original.h = MakeImage(24);
    HWND w = f.Open(MAI_CopyGlobal(original.h), 24);
    ASSERT_TRUE(w);
    EDT_Copy(w);
    if (c.closeWindow) {
      SendMessageA(f.client, WM_MDIDESTROY, (WPARAM)w, 0);
      Pump();
    } else {
      IMW_SetHDib(w, MakeImage(4));
      EXPECT_FALSE(IMW_CanUndo(w)) << c.name;
    }
    HDIB d; HBITMAP b; HPALETTE p;
    EDT_GetOwed(&d, &b, &p);
    EXPECT_TRUE(!d && !b && !p) << c.name;
    ASSERT_TRUE(OpenClipboard(f.frame));
    HGLOBAL got = (HGLOBAL)GetClipboardData(CF_DIB);
    EXPECT_TRUE(got != NULL) << c.name;
    if (got) {
      EXPECT_EQ("", Differs(original.h, got)) << c.name;
    }
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_BITMAP)) << c.name;
    CloseClipboard();
  }
}

/* Cut empties the window with Undo possible; Undo brings the image back; Delete likewise;
   Copy of another window while one is owed clears the first offer. */
TEST_F(Edit, CutDeleteAndUndo)
{
  static const struct {
    const char *name;
    void (*command)(HWND);
    int onClipboard;
  } cases[] = {{"cut", EDT_Cut, 1}, {"delete", EDT_Delete, 0}};
  for (const auto &c : cases) {
    Frame f;
    EmptyTheClipboard(f.frame);
    qvt::DibHolder original;
    original.h = MakeImage(8);
    HWND w = f.Open(MAI_CopyGlobal(original.h), 8);
    ASSERT_TRUE(w);
    c.command(w);
    EXPECT_TRUE(IMW_GetHDib(w) == NULL) << c.name << ": window not empty";
    EXPECT_EQ(1, IMW_CanUndo(w)) << c.name;
    EXPECT_EQ(c.onClipboard, IsClipboardFormatAvailable(CF_DIB) ? 1 : 0) << c.name;
    if (c.onClipboard) {
      qvt::DibHolder clip;
      clip.h = ClipboardDibCopy(f.frame);
      EXPECT_EQ("", Differs(original.h, clip.h)) << c.name << ": clipboard image";
    }
    EDT_Undo(w);
    ASSERT_TRUE(IMW_GetHDib(w) != NULL) << c.name << ": undo gave no image";
    EXPECT_EQ("", Differs(original.h, IMW_GetHDib(w))) << c.name << " then undo";
    /* the undo state is now the empty window, which Undo does not bring back */
    EXPECT_EQ(0, IMW_CanUndo(w)) << c.name << " then undo";
    EDT_Undo(w);
    EXPECT_EQ("", Differs(original.h, IMW_GetHDib(w))) << c.name << " then undo twice";
  }
}

/* Paste replaces the window's image as an edit that Undo reverses. */
TEST_F(Edit, PasteIsAnEditWithUndo)
{
  Frame f;
  qvt::DibHolder first, second;
  first.h = MakeImage(8);
  second.h = MakeImage(24, 7, 5);
  HWND w = f.Open(MAI_CopyGlobal(first.h), 8);
  ASSERT_TRUE(w);
  PutBlock(f.frame, CF_DIB, GlobalLock(second.h), GlobalSize(second.h));
  GlobalUnlock(second.h);
  EDT_Paste(w);
  EXPECT_EQ("", Differs(second.h, IMW_GetHDib(w)));
  EXPECT_EQ(1, IMW_CanUndo(w));
  EDT_Undo(w);
  EXPECT_EQ("", Differs(first.h, IMW_GetHDib(w)));
}

/* Raw CF_DIB blocks as another program might leave them: good ones are pasted (rows without
   padding are repaired, RLE is decoded), damaged ones are refused with the paste message and
   the window keeps its image. */
struct RawDib {
  BITMAPINFOHEADER bi;
  std::vector<BYTE> rest;   /* colour table and pixel bytes as they follow the header */
};

std::string Bytes(const RawDib &d)
{
  std::string s((const char *)&d.bi, sizeof(d.bi));
  s.append((const char *)d.rest.data(), d.rest.size());
  return s;
}

RawDib Header(int w, int h, int bits, DWORD comp, DWORD colours, size_t restBytes)
{
  RawDib d;
  memset(&d.bi, 0, sizeof(d.bi));
  d.bi.biSize = sizeof(BITMAPINFOHEADER);
  d.bi.biWidth = w;
  d.bi.biHeight = h;
  d.bi.biPlanes = 1;
  d.bi.biBitCount = (WORD)bits;
  d.bi.biCompression = comp;
  d.bi.biClrUsed = colours;
  d.rest.assign(restBytes, 0x5A);
  return d;
}

TEST_F(Edit, ClipboardDibIsCheckedBeforeUse)
{
  /* 8-bit, 2 colours, 3x2: padded rows are 4 bytes, so 8 table bytes + 8 pixel bytes */
  RawDib good = Header(3, 2, 8, BI_RGB, 2, 8 + 8);
  good.bi.biSizeImage = 8;
  RawDib unpadded = Header(3, 2, 8, BI_RGB, 2, 8 + 6);
  unpadded.bi.biSizeImage = 6;
  RawDib shortRows = Header(3, 2000, 8, BI_RGB, 2, 8 + 8);
  shortRows.bi.biSizeImage = 8;
  RawDib hugeWidth = Header(0x7FFFFFFF, 2, 24, BI_RGB, 0, 64);
  RawDib hugeHeight = Header(4, 0x7FFFFFFF, 32, BI_RGB, 0, 64);
  RawDib badBits = Header(3, 2, 7, BI_RGB, 0, 64);
  RawDib zeroBits = Header(3, 2, 0, BI_RGB, 0, 64);
  RawDib bigTable = Header(3, 2, 8, BI_RGB, 0x10002, 64);
  RawDib tableTooLong = Header(3, 2, 4, BI_RGB, 17, 200);
  RawDib tableMissing = Header(3, 2, 8, BI_RGB, 0, 16);   /* 256 entries announced */
  RawDib badHeaderSize = Header(3, 2, 8, BI_RGB, 2, 16);
  badHeaderSize.bi.biSize = 4000;
  RawDib topDown = Header(3, -2, 8, BI_RGB, 2, 16);
  RawDib bitfields = Header(3, 2, 32, BI_BITFIELDS, 0, 12 + 24);
  RawDib rle8 = Header(4, 2, 8, BI_RLE8, 2, 8);
  static const BYTE rleCodes[] = {4, 1, 0, 0, 2, 0, 2, 1, 0, 1};   /* 1111 / 0011, end */
  rle8.rest.insert(rle8.rest.end(), rleCodes, rleCodes + sizeof(rleCodes));
  rle8.bi.biSizeImage = sizeof(rleCodes);
  RawDib rle8Bad = Header(4, 2, 8, BI_RLE8, 2, 8);
  static const BYTE badCodes[] = {200, 1, 0, 0};                 /* a run past the row */
  rle8Bad.rest.insert(rle8Bad.rest.end(), badCodes, badCodes + sizeof(badCodes));
  rle8Bad.bi.biSizeImage = 4000;                                  /* more than the block */
  std::string tiny = Bytes(good).substr(0, 20);

  static const struct {
    const char *name;
    const RawDib *dib;
    const std::string *raw;
    int accepted;
    int bits;
  } cases[] = {
      {"good", &good, NULL, 1, 8},
      {"unpadded rows", &unpadded, NULL, 1, 8},
      {"RLE8", &rle8, NULL, 1, 8},
      {"header claims more rows than held", &shortRows, NULL, 0, 0},
      {"huge width", &hugeWidth, NULL, 0, 0},
      {"huge height", &hugeHeight, NULL, 0, 0},
      {"bit count 7", &badBits, NULL, 0, 0},
      {"bit count 0", &zeroBits, NULL, 0, 0},
      {"colour count past 16 bits", &bigTable, NULL, 0, 0},
      {"17 colours at 4 bits", &tableTooLong, NULL, 0, 0},
      {"colour table not held", &tableMissing, NULL, 0, 0},
      {"header size 4000", &badHeaderSize, NULL, 0, 0},
      {"top-down", &topDown, NULL, 0, 0},
      {"bit fields", &bitfields, NULL, 0, 0},
      {"RLE8 run past the row", &rle8Bad, NULL, 0, 0},
      {"block shorter than a header", NULL, &tiny, 0, 0},
  };
  for (const auto &c : cases) {
    Frame f;
    qvt::Recorder rec(ZRK_ERR_SetErrorMethod);
    qvt::DibHolder original;
    original.h = MakeImage(4);
    HWND w = f.Open(MAI_CopyGlobal(original.h), 4);
    ASSERT_TRUE(w);
    HDIB before = IMW_GetHDib(w);
    std::string bytes = c.dib ? Bytes(*c.dib) : *c.raw;
    PutBlock(f.frame, CF_DIB, bytes.data(), bytes.size());
    ASSERT_TRUE(IsClipboardFormatAvailable(CF_DIB)) << c.name;
    rec.clear();
    EDT_Paste(w);
    if (c.accepted) {
      HDIB now = IMW_GetHDib(w);
      EXPECT_NE(before, now) << c.name << ": not pasted";
      BITMAPINFOHEADER bi = qvt::DibHeader(now);
      EXPECT_EQ(c.bits, bi.biBitCount) << c.name;
      EXPECT_EQ((DWORD)BI_RGB, bi.biCompression) << c.name;
      for (const auto &b : rec.boxes)
        EXPECT_NE("Not enough memory to PASTE", b.text) << c.name;
    } else {
      EXPECT_EQ(before, IMW_GetHDib(w)) << c.name << ": the window changed";
      EXPECT_EQ("Not enough memory to PASTE", rec.last()) << c.name;
    }
  }
  /* the pasted RLE image holds the decoded pixels */
  {
    Frame f;
    HWND w = f.Open(MakeImage(8), 8);
    std::string bytes = Bytes(rle8);
    PutBlock(f.frame, CF_DIB, bytes.data(), bytes.size());
    EDT_Paste(w);
    HDIB now = IMW_GetHDib(w);
    static const uint32_t want[2][4] = {{0, 0, 1, 1}, {1, 1, 1, 1}};   /* top row first */
    for (int y = 0; y < 2; y++)
      for (int x = 0; x < 4; x++)
        EXPECT_EQ(want[y][x], qvt::DibPixel(now, x, y)) << "RLE pixel " << x << "," << y;
  }
}

/* The header rule on its own, over the cases a block can be wrong in */
TEST(EditPure, CheckClipboardDib)
{
  static const struct {
    const char *name;
    int w, h, bits;
    DWORD comp, colours, headerSize;
    size_t blockSize;
    int ok;
  } cases[] = {
      {"8-bit full table", 4, 4, 8, BI_RGB, 0, 40, 40 + 1024 + 16, 1},
      {"8-bit full table not held", 4, 4, 8, BI_RGB, 0, 40, 40 + 1023, 0},
      {"24-bit no table", 4, 4, 24, BI_RGB, 0, 40, 40 + 48, 1},
      {"32-bit", 1, 1, 32, BI_RGB, 0, 40, 44, 1},
      {"16-bit", 1, 1, 16, BI_RGB, 0, 40, 44, 1},
      {"1-bit 2 colours", 8, 1, 1, BI_RGB, 2, 40, 52, 1},
      {"1-bit 3 colours", 8, 1, 1, BI_RGB, 3, 40, 56, 0},
      {"RLE4 at 4 bits", 4, 4, 4, BI_RLE4, 16, 40, 40 + 64 + 2, 1},
      {"RLE4 at 8 bits", 4, 4, 8, BI_RLE4, 16, 40, 40 + 64 + 2, 0},
      {"RLE8 at 4 bits", 4, 4, 4, BI_RLE8, 16, 40, 40 + 64 + 2, 0},
      {"JPEG", 4, 4, 24, 4, 0, 40, 200, 0},
      {"width 0", 0, 4, 24, BI_RGB, 0, 40, 200, 0},
      {"negative width", -4, 4, 24, BI_RGB, 0, 40, 200, 0},
      {"height 0", 4, 0, 24, BI_RGB, 0, 40, 200, 0},
      {"image past the cap", 0x10000, 0x10000, 32, BI_RGB, 0, 40, 200, 0},
      {"24-bit 257 colours", 4, 4, 24, BI_RGB, 257, 40, 40 + 257 * 4 + 48, 0},
      {"24-bit 256 colours", 4, 4, 24, BI_RGB, 256, 40, 40 + 256 * 4 + 48, 1},
      {"header 12 bytes", 4, 4, 24, BI_RGB, 0, 12, 200, 0},
      {"header 124 bytes", 4, 4, 24, BI_RGB, 0, 124, 300, 0},
      {"block of 39 bytes", 1, 1, 24, BI_RGB, 0, 40, 39, 0},
  };
  for (const auto &c : cases) {
    std::vector<BYTE> block(c.blockSize > sizeof(BITMAPINFOHEADER) ? c.blockSize : sizeof(BITMAPINFOHEADER));
    BITMAPINFOHEADER *bi = (BITMAPINFOHEADER *)block.data();
    bi->biSize = c.headerSize;
    bi->biWidth = c.w;
    bi->biHeight = c.h;
    bi->biPlanes = 1;
    bi->biBitCount = (WORD)c.bits;
    bi->biCompression = c.comp;
    bi->biClrUsed = c.colours;
    EXPECT_EQ(c.ok, EDT_CheckClipboardDib(block.data(), c.blockSize))
        << c.name << ": " << c.w << "x" << c.h << "@" << c.bits << " block " << c.blockSize;
  }
  EXPECT_EQ(0, EDT_CheckClipboardDib(NULL, 100));
}

/* Paste Palette maps the image onto the clipboard's palette: the depth follows the number of
   entries, the colour table holds them, and a pixel whose colour is in the palette keeps it. */
TEST_F(Edit, PastePaletteMapsToTheClipboardPalette)
{
  static const struct {
    int entries;
    int bits;        /* depth of the result */
    int tableSize;   /* biClrUsed of the result */
  } cases[] = {{2, 1, 2}, {3, 4, 3}, {16, 4, 16}, {17, 8, 17}, {256, 8, 256}, {300, 8, 256}};
  for (const auto &c : cases) {
    Frame f;
    /* a 24-bit image whose colours are all entries of the palette */
    std::vector<RGBQUAD> pal = ColourTable(c.entries);
    int used = c.entries < 2 ? c.entries : 2;
    HGLOBAL img = qvt::MakeDib(6, 4, 24, std::vector<RGBQUAD>(), [&](int x, int y) {
      const RGBQUAD &q = pal[(x + y) % used];
      return (uint32_t)(q.rgbRed << 16 | q.rgbGreen << 8 | q.rgbBlue);
    });
    qvt::DibHolder original;
    original.h = MAI_CopyGlobal(img);
    HWND w = f.Open(img, 24);
    ASSERT_TRUE(w);
    PutPalette(f.frame, pal);
    EDT_PastePalette(w);
    HDIB now = IMW_GetHDib(w);
    BITMAPINFOHEADER bi = qvt::DibHeader(now);
    EXPECT_EQ(c.bits, bi.biBitCount) << c.entries << " entries";
    EXPECT_EQ((DWORD)c.tableSize, bi.biClrUsed) << c.entries << " entries";
    EXPECT_EQ((DWORD)c.tableSize, bi.biClrImportant) << c.entries << " entries";
    EXPECT_EQ((DWORD_PTR)c.bits, IMW_GetField(w, IMW_BITCOUNT)) << c.entries << " entries";
    EXPECT_EQ(1, IMW_CanUndo(w)) << c.entries << " entries";
    /* the colour table is the palette */
    const BYTE *p = (const BYTE *)GlobalLock(now);
    const RGBQUAD *table = (const RGBQUAD *)(p + sizeof(BITMAPINFOHEADER));
    for (int i = 0; i < c.tableSize; i++) {
      if (table[i].rgbRed != pal[i].rgbRed || table[i].rgbGreen != pal[i].rgbGreen ||
          table[i].rgbBlue != pal[i].rgbBlue) {
        ADD_FAILURE() << c.entries << " entries: table entry " << i << " differs";
        break;
      }
    }
    GlobalUnlock(now);
    EXPECT_EQ("", Differs(original.h, now, 0)) << c.entries << " entries";
  }
}

/* Paste Palette without a palette, or on an empty window, changes nothing */
TEST_F(Edit, PastePaletteNeedsPaletteAndImage)
{
  Frame f;
  qvt::DibHolder original;
  original.h = MakeImage(24);
  HWND w = f.Open(MAI_CopyGlobal(original.h), 24);
  PutBlock(f.frame, CF_DIB, "x", 1);
  EDT_PastePalette(w);
  EXPECT_EQ("", Differs(original.h, IMW_GetHDib(w)));
  EXPECT_EQ(0, IMW_CanUndo(w));
  HWND empty = f.Open(NULL, 8);
  PutPalette(f.frame, ColourTable(4));
  EDT_PastePalette(empty);
  EXPECT_TRUE(IMW_GetHDib(empty) == NULL);
}

/* Copy that cannot open the clipboard tells the user and leaves the clipboard alone */
TEST_F(Edit, CopyWithClipboardHeldElsewhere)
{
  Frame f;
  HWND w = f.Open(MakeImage(8), 8);
  PutPalette(f.frame, ColourTable(4));
  qvt::Recorder rec(ZRK_ERR_SetErrorMethod);
  /* another thread holds the clipboard open while Copy runs */
  struct Holder {
    HANDLE opened, release;
    static DWORD WINAPI Run(LPVOID p)
    {
      Holder *h = (Holder *)p;
      BOOL ok = OpenClipboard(NULL);
      SetEvent(h->opened);
      WaitForSingleObject(h->release, 10000);
      if (ok)
        CloseClipboard();
      return ok;
    }
  } holder = {CreateEventA(NULL, TRUE, FALSE, NULL), CreateEventA(NULL, TRUE, FALSE, NULL)};
  HANDLE thread = CreateThread(NULL, 0, Holder::Run, &holder, 0, NULL);
  ASSERT_TRUE(thread != NULL);
  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(holder.opened, 10000));
  EDT_Copy(w);
  SetEvent(holder.release);
  WaitForSingleObject(thread, 10000);
  DWORD held = 0;
  GetExitCodeThread(thread, &held);
  CloseHandle(thread);
  CloseHandle(holder.opened);
  CloseHandle(holder.release);
  ASSERT_TRUE(held) << "the helper thread could not open the clipboard";
  EXPECT_EQ("Cannot open clipboard, image not copied", rec.last());
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_PALETTE));
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_DIB));
  HDIB d;
  EDT_GetOwed(&d, NULL, NULL);
  EXPECT_TRUE(d == NULL);
}

/* Enabling of the Edit items by the active window and the clipboard's formats */
TEST_F(Edit, MenuEnabling)
{
  enum { NONE, IMAGE, EMPTY, UNDO };
  enum { CLIP_EMPTY, CLIP_DIB, CLIP_PALETTE };
  static const struct {
    const char *name;
    int window;
    int flag;
    int clip;
    /* expected enabled: undo, cut, copy, paste, delete, paste palette */
    int on[6];
  } cases[] = {
      {"no window, image on clipboard", NONE, 0, CLIP_DIB, {0, 0, 0, 0, 0, 0}},
      {"no window, palette on clipboard", NONE, 0, CLIP_PALETTE, {0, 0, 0, 0, 0, 0}},
      {"image, clipboard empty", IMAGE, 1, CLIP_EMPTY, {0, 1, 1, 0, 1, 0}},
      {"image, image on clipboard", IMAGE, 1, CLIP_DIB, {0, 1, 1, 1, 1, 0}},
      {"image, palette on clipboard", IMAGE, 1, CLIP_PALETTE, {0, 1, 1, 0, 1, 1}},
      {"empty window, image on clipboard", EMPTY, 1, CLIP_DIB, {0, 0, 0, 1, 0, 0}},
      {"empty window, palette on clipboard", EMPTY, 1, CLIP_PALETTE, {0, 0, 0, 0, 0, 0}},
      {"edited image, clipboard empty", UNDO, 1, CLIP_EMPTY, {1, 1, 1, 0, 1, 0}},
      /* a media window: the flag is 0; the frame grays Paste afterwards */
      {"flag 0 with a window", IMAGE, 0, CLIP_DIB, {0, 0, 0, 1, 0, 0}},
  };
  for (const auto &c : cases) {
    Frame f;
    HWND w = NULL;
    if (c.window == IMAGE || c.window == UNDO)
      w = f.Open(MakeImage(8), 8);
    else if (c.window == EMPTY)
      w = f.Open(NULL, 8);
    if (c.window == UNDO)
      IMW_SetHDib(w, MakeImage(4));
    hwndActiveImage = w;
    if (c.clip == CLIP_DIB) {
      qvt::DibHolder d;
      d.h = MakeImage(24);   /* no colour table, so no palette is made from it */
      PutBlock(f.frame, CF_DIB, GlobalLock(d.h), GlobalSize(d.h));
      GlobalUnlock(d.h);
    } else if (c.clip == CLIP_PALETTE) {
      PutPalette(f.frame, ColourTable(4));
    } else {
      EmptyTheClipboard(f.frame);
    }
    HMENU popup = CreatePopupMenu();
    for (UINT id = QV_CMD_UNDO; id <= QV_CMD_PASTEPAL; id++)
      AppendMenuA(popup, MF_STRING | (c.flag ? MF_GRAYED : MF_ENABLED), id, "item");
    EDT_InitMenu(popup, c.flag);
    static const char *names[] = {"Undo", "Cut", "Copy", "Paste", "Delete", "Paste Palette"};
    for (int i = 0; i < 6; i++) {
      UINT state = GetMenuState(popup, QV_CMD_UNDO + i, MF_BYCOMMAND);
      int on = (state & (MF_GRAYED | MF_DISABLED)) ? 0 : 1;
      EXPECT_EQ(c.on[i], on) << c.name << ": " << names[i];
    }
    DestroyMenu(popup);
    hwndActiveImage = NULL;
  }
}

/* Commands with no active window do nothing */
TEST_F(Edit, NoWindow)
{
  Frame f;
  PutPalette(f.frame, ColourTable(4));
  static void (*const commands[])(HWND) = {EDT_Undo, EDT_Cut, EDT_Copy, EDT_Paste, EDT_Delete,
                                           EDT_PastePalette};
  for (auto cmd : commands)
    cmd(NULL);
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_PALETTE));
}

}  // namespace
