/* 16-bit images that the widening to 24 bits cannot take: every operation says why. Pixels
   with colour masks (bit fields) are not supported; a damaged 16-bit image is no usable image;
   neither is short of memory. */
#include <gtest/gtest.h>
#include <string.h>
#include "img_test.h"
#include "imgres.h"
#include "flip.h"
#include "rotate.h"
#include "crop.h"
#include "tile.h"
#include "scale.h"
#include "frame.h"
#include "mask.h"

using namespace imgt;

namespace {

/* A 3 x 2 image of 16 bits with the 5-6-5 masks after its header */
HGLOBAL MaskedSixteen()
{
  Raw r = BusyRaw(3, 2, 16);
  static const DWORD masks[3] = {0xF800, 0x07E0, 0x001F};
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, sizeof(BITMAPINFOHEADER) + sizeof(masks) + r.data.size());
  BITMAPINFOHEADER *bi = (BITMAPINFOHEADER *)GlobalLock(h);
  memset(bi, 0, sizeof(*bi));
  bi->biSize = sizeof(*bi);
  bi->biWidth = 3;
  bi->biHeight = 2;
  bi->biPlanes = 1;
  bi->biBitCount = 16;
  bi->biCompression = BI_BITFIELDS;
  bi->biSizeImage = (DWORD)r.data.size();
  memcpy(bi + 1, masks, sizeof(masks));
  memcpy((BYTE *)(bi + 1) + sizeof(masks), r.data.data(), r.data.size());
  GlobalUnlock(h);
  return h;
}

/* A 16-bit image whose rows run past its block */
HGLOBAL DamagedSixteen()
{
  HGLOBAL h = ToDib(BusyRaw(3, 2, 16));
  BITMAPINFOHEADER *bi = (BITMAPINFOHEADER *)GlobalLock(h);
  bi->biHeight = 400;
  bi->biSizeImage = 0;
  GlobalUnlock(h);
  return h;
}

struct Op {
  const char *name;
  UINT noImage, noMemory;
  bool takesCopy;   /* flip, mirror and invert work on (and free) the copy they are given */
  std::function<HDIB(HDIB)> run;
};

}  // namespace

TEST(SixteenBits, MasksAreUnsupportedAndDamageIsNoImage)
{
  static FRAMEINFO frame;
  frame.hTotal = frame.left = 2;
  const Op ops[] = {
    {"flip", IDS_FLIP_NOIMAGE, IDS_FLIP_NOMEM, true, IMG_FlipDIB},
    {"mirror", IDS_MIRROR_NOIMAGE, IDS_MIRROR_NOMEM, true, IMG_MirrorDIB},
    {"invert", IDS_INV_NOIMAGE, IDS_INV_NOMEM, true, [](HDIB h) { return IMG_InvertDIB(h, NULL); }},
    {"rotate 90", IDS_ROT_NOIMAGE, IDS_ROT_NOMEM, false, [](HDIB h) { return ROT_RotateDIB(h, 0, 90); }},
    {"rotate 30", IDS_ROT_NOIMAGE, IDS_ROT_NOMEM, false, [](HDIB h) { return ROT_RotateDIB(h, 1, 30); }},
    {"crop", IDS_CRP_NOIMAGE, IDS_CRP_NOMEM, false, [](HDIB h) { return CRP_CropDIB(h, 1, 0, 0, 0); }},
    {"tile", IDS_TIL_NOIMAGE, IDS_TIL_NOMEM, false, [](HDIB h) { return TIL_TileDIB(h, 2, 2, FALSE); }},
    {"scale low", IDS_SCL_NOIMAGE, IDS_SCL_NOMEM_LOW, false, [](HDIB h) { return SCL_ScaleDIB(h, 5, 5, 0, FALSE); }},
    {"scale high", IDS_SCL_NOIMAGE, IDS_SCL_NOMEM, false, [](HDIB h) { return SCL_ScaleDIB(h, 5, 5, 1, FALSE); }},
    {"frame", IDS_FRM_NOIMAGE, IDS_FRM_NOMEM, false, [](HDIB h) { return IMG_FrameDIB(h, &frame, 0, 0, 0, 1); }},
    {"mask", IDS_MAS_NOMEM, IDS_MAS_NOMEM, false, [](HDIB h) { return MAS_MaskDIB(h, NULL, FALSE, FALSE, FALSE); }},
  };
  for (const Op &op : ops) {
    static const struct { const char *what; HGLOBAL (*make)(); bool masks; } inputs[] = {
      {"colour masks", MaskedSixteen, true},
      {"rows past the block", DamagedSixteen, false},
    };
    for (const auto &in : inputs) {
      Messages m;
      HGLOBAL h = in.make();
      EXPECT_TRUE(op.run(h) == NULL) << op.name << ", " << in.what;
      if (!op.takesCopy)
        GlobalFree(h);
      std::string want = Messages::Text(in.masks ? IDS_IMG_UNSUPPORTED16 : op.noImage);
      EXPECT_EQ(std::vector<std::string>{want}, m.texts) << op.name << ", " << in.what;
    }
  }
}
