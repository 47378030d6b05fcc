/* A quarter turn of a tall image whose turned row holds 2^32 bits: one pixel wide, 2^27 rows
   of 32 bits, so the turned row is 512 MB. Sized in 32 bits, that row wrapped to an empty one
   and the kernel wrote the whole picture past the end of a header-sized block. */
#include <gtest/gtest.h>
#include "jpgdib.h"
#include "qvt_support.h"

TEST(Dib, QuarterTurnOfATallImageSizesTheRowIn64Bits)
{
  const LONG tall = 1L << 27;
  const SIZE_T image = (SIZE_T)tall * 4;
  /* the rows between the two marked ones are left as they come: only the ends are compared */
  HGLOBAL src = GlobalAlloc(GMEM_MOVEABLE, sizeof(BITMAPINFOHEADER) + image);
  ASSERT_TRUE(src != NULL) << "the 512 MB source";
  BITMAPINFOHEADER *h = (BITMAPINFOHEADER *)GlobalLock(src);
  *h = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 1, tall, 1, 32, BI_RGB, (DWORD)image, 0, 0, 0, 0};
  DWORD *rows = (DWORD *)(h + 1);
  rows[0] = 0x00112233;          /* the bottom row */
  rows[tall - 1] = 0x00445566;   /* the top row */
  GlobalUnlock(src);

  HGLOBAL out = JPG_RotateQuarter(src, 1);
  ASSERT_TRUE(out != NULL);
  ASSERT_NE(src, out) << "the source came back unturned";
  ASSERT_GE(GlobalSize(out), sizeof(BITMAPINFOHEADER) + image);
  BITMAPINFOHEADER *t = (BITMAPINFOHEADER *)GlobalLock(out);
  EXPECT_EQ(tall, t->biWidth);
  EXPECT_EQ(1, t->biHeight);
  EXPECT_EQ((DWORD)image, t->biSizeImage);
  /* turned clockwise, the bottom pixel starts the row and the top one ends it */
  const DWORD *row = (const DWORD *)(t + 1);
  EXPECT_EQ(0x00112233u, row[0]);
  EXPECT_EQ(0x00445566u, row[tall - 1]);
  GlobalUnlock(out);
  GlobalFree(out);
}
