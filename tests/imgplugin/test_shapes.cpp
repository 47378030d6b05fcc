/* The mask shapes in the plug-in's resources: standard memory metafiles that draw what the
   outlines in shapes.cpp draw now, each a shape of its own within its window. */
#include "shell_test.h"
#include "shapes.h"
#include <string.h>

namespace imgp {

/* The shape played black on white into a 64 x 64 1-bit image: its rows, top row first */
static std::vector<BYTE> Render(HMETAFILE shape)
{
  struct { BITMAPINFOHEADER h; RGBQUAD c[2]; } bi;
  memset(&bi, 0, sizeof(bi));
  bi.h.biSize = sizeof(bi.h);
  bi.h.biWidth = 64;
  bi.h.biHeight = -64;
  bi.h.biPlanes = 1;
  bi.h.biBitCount = 1;
  bi.c[1].rgbRed = bi.c[1].rgbGreen = bi.c[1].rgbBlue = 255;
  void *bits = NULL;
  HDC dc = CreateCompatibleDC(NULL);
  HBITMAP bm = CreateDIBSection(dc, (BITMAPINFO *)&bi, DIB_RGB_COLORS, &bits, NULL, 0);
  HGDIOBJ old = SelectObject(dc, bm);
  PatBlt(dc, 0, 0, 64, 64, WHITENESS);
  int saved = SaveDC(dc);
  SetMapMode(dc, MM_ANISOTROPIC);
  SetViewportOrgEx(dc, 0, 0, NULL);
  SetViewportExtEx(dc, 64, 64, NULL);
  PlayMetaFile(dc, shape);
  RestoreDC(dc, saved);
  GdiFlush();
  std::vector<BYTE> rows((BYTE *)bits, (BYTE *)bits + 8 * 64);
  SelectObject(dc, old);
  DeleteObject(bm);
  DeleteDC(dc);
  return rows;
}

static int Black(const std::vector<BYTE> &rows)
{
  int n = 0;
  for (BYTE b : rows)
    for (int i = 0; i < 8; i++)
      n += !((b >> i) & 1);
  return n;
}

TEST(MaskShapes, ResourcesAreTheOutlinesAsMetafiles)
{
  for (int k = 0; k < MSK_SHAPES; k++) {
    HRSRC res = FindResourceA(hInstImage, MAKEINTRESOURCEA(IDM_SHAPE_FIRST + k), RT_IMGMASK);
    ASSERT_TRUE(res != NULL) << MSK_FileName(k);
    DWORD size = SizeofResource(hInstImage, res);
    const BYTE *bytes = (const BYTE *)LockResource(LoadResource(hInstImage, res));
    ASSERT_GE(size, 18u) << MSK_FileName(k);
    /* memory metafile, header of 9 words, version 0x300 */
    EXPECT_EQ(1, bytes[0] | bytes[1] << 8) << MSK_FileName(k);
    EXPECT_EQ(9, bytes[2] | bytes[3] << 8) << MSK_FileName(k);
    EXPECT_EQ(0x300, bytes[4] | bytes[5] << 8) << MSK_FileName(k);
    HMETAFILE stored = SetMetaFileBitsEx(size, bytes);
    HMETAFILE drawn = MSK_MakeShape(k);
    ASSERT_TRUE(stored && drawn) << MSK_FileName(k);
    std::vector<BYTE> a = Render(stored), b = Render(drawn);
    EXPECT_TRUE(a == b) << MSK_FileName(k) << ": run mkmask again";
    int black = Black(a);
    EXPECT_GT(black, 64 * 64 / 20) << MSK_FileName(k);
    EXPECT_LT(black, 64 * 64 * 19 / 20) << MSK_FileName(k);
    DeleteMetaFile(stored);
    DeleteMetaFile(drawn);
  }
}

}  // namespace imgp
