/* The DIB operations as other deliverables reach them: through the DLL by ordinal. */
#include <gtest/gtest.h>
#include "qvt_support.h"
#include "zrklib.h"

namespace {

// Loads zrklib.dll and drives five of its exports by ordinal through function pointers, so the
// check covers export numbers and signatures together. One image flows through the calls: it is
// stretched, run-length encoded, then damaged to provoke the decoder's error. A separate 16-bit
// image checks widening.
TEST(DibOpsDll, CallsByOrdinal)
{
  HMODULE lib = LoadLibraryA("zrklib.dll");
  ASSERT_TRUE(lib != NULL);
  typedef HDIB (*StretchFn)(HDIB, int, int);
  typedef HDIB (*CompressFn)(HANDLE, BOOL, DWORD);
  typedef DWORD (*ColorsFn)(int);
  typedef HDIB (*WidenFn)(HDIB, BOOL);
  typedef void (*SetMethodFn)(qvt::ErrorMethod);
  StretchFn stretch = (StretchFn)GetProcAddress(lib, MAKEINTRESOURCEA(403));
  CompressFn compress = (CompressFn)GetProcAddress(lib, MAKEINTRESOURCEA(424));
  ColorsFn colors = (ColorsFn)GetProcAddress(lib, MAKEINTRESOURCEA(425));
  WidenFn widen = (WidenFn)GetProcAddress(lib, MAKEINTRESOURCEA(437));
  SetMethodFn setMethod = (SetMethodFn)GetProcAddress(lib, MAKEINTRESOURCEA(800));
  ASSERT_TRUE(stretch && compress && colors && widen && setMethod);

  EXPECT_EQ(256u, colors(8));
  HDIB src = qvt::MakeDib(2, 1, 8, qvt::GreyPalette(256), [](int x, int) { return (uint32_t)(x + 1); });
  HDIB big = stretch(src, 5, 2);
  ASSERT_TRUE(big != NULL);
  // With 2 columns stretched to 5, 2 * 2 / 5 is 0 and 3 * 2 / 5 is 1, so the value steps from 1 to
  // 2 here.
  EXPECT_EQ(1u, qvt::DibPixel(big, 2, 0));
  EXPECT_EQ(2u, qvt::DibPixel(big, 3, 1));
  HDIB rle = compress(big, FALSE, BI_RLE8);
  ASSERT_TRUE(rle != NULL);
  EXPECT_EQ((DWORD)BI_RLE8, qvt::DibHeader(rle).biCompression);

  /* a corrupt block reports through the DLL's own error method and string table */
  {
    qvt::Recorder rec(setMethod);
    BYTE *p = (BYTE *)GlobalLock(rle);
    // Past the 40-byte header and 256 four-byte palette entries lies the first run's count; 200
    // exceeds the 5-pixel row.
    p[40 + 1024] = 200;        /* the first run now passes the row */
    GlobalUnlock(rle);
    EXPECT_TRUE(compress(rle, FALSE, BI_RGB) == NULL);
    EXPECT_EQ("Error decompressing RLE image", rec.last());
  }

  HDIB s16 = qvt::MakeDib(1, 1, 16, {}, [](int, int) { return 0x7FFFu; });
  HDIB w24 = widen(s16, TRUE);
  ASSERT_TRUE(w24 != NULL);
  // Each 5-bit channel holds 31, and 31 << 3 is 0xF8.
  EXPECT_EQ(0xF8F8F8u, qvt::DibPixel(w24, 0, 0));
  for (HDIB h : {src, big, rle, w24})
    GlobalFree(h);
  FreeLibrary(lib);
}

}  // namespace
