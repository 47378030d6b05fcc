/* The image plug-in as a user meets it: the program started in-process in bin/, where IMGHOST
   loads the real IMAGE.DLL. Each command of the Image menu runs on an open picture of each
   depth and is compared with ImageMagick's matching operation; Undo brings the picture back;
   the thumbnail setting scales a file as it opens. */
#include <gtest/gtest.h>
#include "qvt_program.h"
#include "imghost.h"
#include "dlgdrive.h"
#include "../../plugins/image/imgdlg.h"   /* dialog and control ids */
#include "qvglobals.h"
#include "qvsettings.h"
#include "frame.h"
#include "imagerec.h"
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace {

using imgp::Click;
using imgp::ChooseCombo;
using imgp::ChooseList;
using imgp::SetText;
using imgp::Text;

/* A picture as ImageMagick wrote it: raw RGB, top row first */
struct Rgb {
  int width = 0, height = 0;
  std::string bytes;
  uint32_t at(int x, int y) const
  {
    const unsigned char *p = (const unsigned char *)bytes.data() + ((size_t)y * width + x) * 3;
    return (uint32_t)p[0] << 16 | p[1] << 8 | p[2];
  }
};

Rgb Expected(const std::string &name, int w, int h)
{
  Rgb r;
  r.width = w;
  r.height = h;
  r.bytes = qvt::ReadFileBytes(qvt::FixturePath(name));
  EXPECT_EQ((size_t)w * h * 3, r.bytes.size()) << name;
  return r;
}

/* The pixels of a window's picture against ImageMagick's: exact, or within a mean and largest
   difference per channel (area averages: ours truncate where ImageMagick rounds) */
void Compare(HGLOBAL dib, const Rgb &want, const std::string &what, double mean = 0, int most = 0)
{
  BITMAPINFOHEADER bi = qvt::DibHeader(dib);
  ASSERT_EQ(want.width, bi.biWidth) << what;
  ASSERT_EQ(want.height, bi.biHeight) << what;
  if (want.bytes.size() != (size_t)want.width * want.height * 3)
    return;
  double sum = 0;
  int worst = 0, wx = 0, wy = 0;
  for (int y = 0; y < want.height; y++)
    for (int x = 0; x < want.width; x++) {
      uint32_t a = qvt::DibColour(dib, x, y), b = want.at(x, y);
      for (int s = 0; s < 24; s += 8) {
        int d = abs((int)((a >> s) & 255) - (int)((b >> s) & 255));
        sum += d;
        if (d > worst) {
          worst = d;
          wx = x;
          wy = y;
        }
      }
    }
  double m = sum / (3.0 * want.width * want.height);
  EXPECT_LE(m, mean) << what << ": mean difference";
  EXPECT_LE(worst, most) << what << ": largest difference at (" << wx << "," << wy << ")";
}

class ImageMenu : public testing::Test {
protected:
  void SetUp() override
  {
    ASSERT_TRUE(prog.Start("/NOLOGO"));
    HMENU bar = GetMenu(hwndFrame);
    for (int i = 0; i < GetMenuItemCount(bar); i++) {
      char t[32] = "";
      GetMenuStringA(bar, (UINT)i, t, sizeof(t), MF_BYPOSITION);
      if (strcmp(t, "&Image") == 0)
        popup = GetSubMenu(bar, i);
    }
    ASSERT_TRUE(popup != NULL) << "IMGHOST loaded IMAGE.DLL";
  }

  HWND Open(const std::string &name)
  {
    std::string path = qvt::FixturePath(name);
    QVMPARAMS p;
    memset(&p, 0, sizeof(p));
    p.lpszFile = &path[0];
    p.nTypeId = -1;
    HWND w = (HWND)prog.Service(QVM_OpenFile, &p);
    EXPECT_TRUE(w != NULL) << name;
    qvt::Pump();
    return w;
  }

  /* The command of a row of the Image menu, sent as the menu sends it */
  void Run(int row)
  {
    SendMessageA(hwndFrame, WM_COMMAND, GetMenuItemID(popup, row), 0);
    qvt::Pump();
  }

  void Undo()
  {
    SendMessageA(hwndFrame, WM_COMMAND, QV_CMD_UNDO, 0);
    qvt::Pump();
  }

  void Close(HWND w)
  {
    SendMessageA(hwndMDIClient, WM_MDIDESTROY, (WPARAM)w, 0);
    qvt::Pump();
  }

  qvt::InProcessProgram prog{qvt::InProcessProgram::kBoxesRecorded};
  HMENU popup = NULL;
};

enum { ROW_INVERT = 0, ROW_FLIP = 1, ROW_MIRROR = 2, ROW_CROP = 4, ROW_SCALE = 5,
       ROW_ROTATE = 6, ROW_FRAME = 7, ROW_TILE = 8, ROW_MASK = 9 };

TEST_F(ImageMenu, HasTenRowsBeforeTheWindowMenu)
{
  HMENU bar = GetMenu(hwndFrame);
  char next[32] = "";
  for (int i = 0; i + 1 < GetMenuItemCount(bar); i++)
    if (GetSubMenu(bar, i) == popup)
      GetMenuStringA(bar, (UINT)i + 1, next, sizeof(next), MF_BYPOSITION);
  EXPECT_STREQ("&Window", next);
  static const char *const rows[] = {"Invert Image", "Flip Image", "Mirror Image", "",
                                     "Crop...", "Scale...", "Rotate...", "Frame/Caption...",
                                     "Tile...", "Mask..."};
  ASSERT_EQ(10, GetMenuItemCount(popup));
  for (int i = 0; i < 10; i++) {
    char t[64] = "";
    GetMenuStringA(popup, (UINT)i, t, sizeof(t), MF_BYPOSITION);
    EXPECT_STREQ(rows[i], t) << "row " << i;
  }
  /* greyed without a picture, enabled with one */
  SendMessageA(hwndFrame, WM_INITMENUPOPUP, (WPARAM)popup, 4);
  EXPECT_TRUE(GetMenuState(popup, 0, MF_BYPOSITION) & MF_GRAYED);
  HWND w = Open("src24.bmp");
  SendMessageA(hwndFrame, WM_INITMENUPOPUP, (WPARAM)popup, 4);
  for (int i = 0; i < 10; i++) {
    bool grey = (GetMenuState(popup, (UINT)i, MF_BYPOSITION) & MF_GRAYED) != 0;
    EXPECT_TRUE(i == 3 || !grey) << "row " << i;
  }
  /* the help text of a row goes to the status bar */
  SendMessageA(hwndFrame, WM_MENUSELECT, MAKEWPARAM(GetMenuItemID(popup, ROW_TILE), 0),
               (LPARAM)popup);
  Close(w);
}

TEST_F(ImageMenu, CommandsMatchImageMagickAndUndo)
{
  static const struct { int row; const char *name; bool turns; } ops[] = {
    {ROW_INVERT, "invert", false}, {ROW_FLIP, "flip", false}, {ROW_MIRROR, "mirror", false},
    {ROW_ROTATE, "rotate", true},
  };
  for (int bits : {1, 4, 8, 24, 32}) {
    std::string src = "src" + std::to_string(bits);
    HWND w = Open(src + ".bmp");
    ASSERT_TRUE(w != NULL);
    Rgb original = Expected(src + ".rgb", 45, 31);
    Compare(IMW_GetHDib(w), original, src + " as opened");
    for (const auto &op : ops) {
      std::string what = std::string(op.name) + " of " + src;
      imgp::DialogDriver driver;
      driver.on = [](HWND d, int id) {
        EXPECT_EQ(DLG_ROTATE, id);
        Click(d, IDC_ROT_90);
        Click(d, IDOK);
      };
      Run(op.row);
      EXPECT_TRUE(driver.boxes.empty()) << what << ": " << (driver.boxes.empty() ? "" : driver.boxes[0]);
      HGLOBAL now = IMW_GetHDib(w);
      Compare(now, Expected(std::string(op.name) + std::to_string(bits) + ".rgb",
                            op.turns ? 31 : 45, op.turns ? 45 : 31), what);
      EXPECT_EQ(bits, qvt::DibHeader(now).biBitCount) << what << ": the depth stays";
      EXPECT_EQ(1, IMW_TestFlag(w, IMF_MODIFIED)) << what;
      Undo();
      Compare(IMW_GetHDib(w), original, what + ", undone");
    }
    Close(w);
  }
}

TEST_F(ImageMenu, TheWindowShowsTheChangedPicture)
{
  HWND w = Open("src24.bmp");
  Run(ROW_INVERT);
  UpdateWindow(w);
  Rgb want = Expected("invert24.rgb", 45, 31);
  HDC dc = GetDC(w);
  for (int y : {0, 15, 30})
    for (int x : {0, 22, 44}) {
      COLORREF c = GetPixel(dc, x, y);
      uint32_t shown = (uint32_t)GetRValue(c) << 16 | GetGValue(c) << 8 | GetBValue(c);
      EXPECT_EQ(want.at(x, y), shown) << "(" << x << "," << y << ")";
    }
  ReleaseDC(w, dc);
  Close(w);
}

TEST_F(ImageMenu, ScaleMatchesImageMagicksAreaAverage)
{
  HWND w = Open("src24.bmp");
  imgp::DialogDriver driver;
  driver.on = [](HWND d, int id) {
    ASSERT_EQ(DLG_SCALE, id);
    ChooseCombo(d, IDC_SCL_UNITS, 0);
    if (imgp::Checked(d, IDC_SCL_ASPECT))
      Click(d, IDC_SCL_ASPECT);
    SetText(d, IDC_WIDTH, "30");
    SetText(d, IDC_HEIGHT, "20");
    ChooseCombo(d, IDC_QUALITY, 1);
    Click(d, IDOK);
  };
  Run(ROW_SCALE);
  Compare(IMW_GetHDib(w), Expected("scale24.rgb", 30, 20), "scale to 30 x 20", 0.6, 1);
  Undo();
  EXPECT_EQ(45, qvt::DibHeader(IMW_GetHDib(w)).biWidth);
  Close(w);
}

/* The Scale group of the program's section "Image", as the defaults dialog stores it */
void StoreScale(const char *name, const char *text)
{
  HKEY k = ZRK_REG_OpenSettings(QV_HOST_PRODUCT, QV_HOST_VERSION_TEXT, "Image");
  char n[32];
  lstrcpynA(n, name, sizeof(n));
  ZRK_REG_SetValueString(k, n, text, (DWORD)strlen(text));
  ZRK_REG_CloseSettings(k);
}

TEST_F(ImageMenu, TheThumbnailSettingScalesFilesAsTheyOpen)
{
  static const struct { const char *name, *text; } scale[] = {
    {"ScaleUnits", "0"}, {"CustomWidth", "20"}, {"CustomHeight", "20"}, {"KeepAspect", "1"},
    {"ScaleQuality", "1"},
  };
  for (const auto &s : scale)
    StoreScale(s.name, s.text);
  int w20 = 0, h20 = 0;
  ASSERT_EQ(2, sscanf(qvt::ReadFileBytes(qvt::FixturePath("thumb24.size")).c_str(), "%d %d", &w20, &h20));
  SET_SetValue(SET_want_thumbnail, 1);
  HWND w = Open("src24.bmp");
  SET_SetValue(SET_want_thumbnail, 0);
  ZRK_REG_DeleteSection(QV_HOST_PRODUCT, QV_HOST_VERSION_TEXT, "Image");
  Compare(IMW_GetHDib(w), Expected("thumb24.rgb", w20, h20), "thumbnail", 0.6, 1);
  EXPECT_EQ(0, IMW_TestFlag(w, IMF_MODIFIED)) << "a thumbnail is not a change";
  /* the full picture is one Undo away */
  Undo();
  EXPECT_EQ(45, qvt::DibHeader(IMW_GetHDib(w)).biWidth);
  EXPECT_EQ(31, qvt::DibHeader(IMW_GetHDib(w)).biHeight);
  Close(w);
  /* with the setting off, files open at their size */
  w = Open("src24.bmp");
  EXPECT_EQ(45, qvt::DibHeader(IMW_GetHDib(w)).biWidth);
  Close(w);
}

TEST_F(ImageMenu, DialogCommandsThroughTheMenu)
{
  HWND w = Open("src8.bmp");
  Rgb original = Expected("src8.rgb", 45, 31);
  static const struct {
    int row;
    const char *what;
    std::function<void(HWND)> drive;
    int width, height;
  } cases[] = {
    {ROW_CROP, "crop to 20 wide", [](HWND d) { SetText(d, IDC_WIDTH, "20"); Click(d, IDOK); }, 20, 31},
    {ROW_FRAME, "frame 10 wider",
     [](HWND d) { SetText(d, IDC_WIDTH, "55"); SetText(d, IDC_HEIGHT, "31"); Click(d, IDOK); }, 55, 31},
    {ROW_TILE, "tile 2 by 2",
     [](HWND d) { SetText(d, IDC_WIDTH, "2"); SetText(d, IDC_HEIGHT, "2"); Click(d, IDOK); }, 90, 62},
    {ROW_MASK, "mask with a circle", [](HWND d) { ChooseList(d, IDC_MAS_LIST, 1); Click(d, IDOK); }, 45, 31},
  };
  for (const auto &c : cases) {
    imgp::DialogDriver driver;
    driver.on = [&](HWND d, int) { c.drive(d); };
    Run(c.row);
    EXPECT_TRUE(driver.boxes.empty()) << c.what;
    EXPECT_EQ(0, driver.leftOpen) << c.what;
    BITMAPINFOHEADER bi = qvt::DibHeader(IMW_GetHDib(w));
    EXPECT_EQ(c.width, bi.biWidth) << c.what;
    EXPECT_EQ(c.height, bi.biHeight) << c.what;
    EXPECT_EQ(8, bi.biBitCount) << c.what;
    Undo();
    Compare(IMW_GetHDib(w), original, std::string(c.what) + ", undone");
  }
  Close(w);
}

/* The Tile dialog answered with 2 across, 2 down and "Mirror Tiles" as asked */
void TwoByTwo(HWND d, bool mirror)
{
  if (imgp::Checked(d, IDC_TIL_MIRROR) != mirror)
    Click(d, IDC_TIL_MIRROR);
  SetText(d, IDC_WIDTH, "2");
  SetText(d, IDC_HEIGHT, "2");
  Click(d, IDOK);
}

/* The dialog commands' pixels against ImageMagick's crop, tile, border and rotation; the
   mask by region (its shapes are our own drawings) */
TEST_F(ImageMenu, DialogCommandsMatchImageMagick)
{
  HWND w = Open("src24.bmp");
  Rgb original = Expected("src24.rgb", 45, 31);
  int rw = 0, rh = 0;
  ASSERT_EQ(2, sscanf(qvt::ReadFileBytes(qvt::FixturePath("rot30_24.size")).c_str(), "%d %d", &rw, &rh));
  static const struct {
    int row;
    const char *what, *want;
    std::function<void(HWND)> drive;
    int width, height;
  } cases[] = {
    {ROW_CROP, "crop 13 left, 12 right", "crop24.rgb",
     [](HWND d) { SetText(d, IDC_WIDTH, "20"); Click(d, IDOK); }, 20, 31},
    {ROW_TILE, "tile 2 by 2", "tile24.rgb", [](HWND d) { TwoByTwo(d, false); }, 90, 62},
    {ROW_TILE, "mirrored tiles 2 by 2", "tilem24.rgb", [](HWND d) { TwoByTwo(d, true); }, 90, 62},
    {ROW_FRAME, "frame 5 left and right", "frame24.rgb",
     [](HWND d) {
       ChooseCombo(d, IDC_FRM_STYLE, 0);
       SetText(d, IDC_HEIGHT, "31");
       SetText(d, IDC_WIDTH, "55");
       Click(d, IDOK);
     }, 55, 31},
  };
  for (const auto &c : cases) {
    imgp::DialogDriver driver;
    driver.on = [&](HWND d, int) { c.drive(d); };
    Run(c.row);
    EXPECT_TRUE(driver.boxes.empty()) << c.what;
    Compare(IMW_GetHDib(w), Expected(c.want, c.width, c.height), c.what);
    Undo();
    Compare(IMW_GetHDib(w), original, std::string(c.what) + ", undone");
  }

  /* a circle: the middle keeps the picture, the corners take the mask colour */
  {
    imgp::DialogDriver driver;
    driver.on = [](HWND d, int) {
      if (imgp::Checked(d, IDC_MAS_INVERT))
        Click(d, IDC_MAS_INVERT);
      ChooseList(d, IDC_MAS_LIST, 1);
      Click(d, IDOK);
    };
    Run(ROW_MASK);
    HGLOBAL now = IMW_GetHDib(w);
    uint32_t ground = qvt::DibColour(now, 0, 0);
    for (int y : {0, 30})
      for (int x : {0, 44})
        EXPECT_EQ(ground, qvt::DibColour(now, x, y)) << "mask corner " << x << "," << y;
    for (int y = 12; y <= 18; y++)
      for (int x = 18; x <= 26; x++)
        EXPECT_EQ(original.at(x, y), qvt::DibColour(now, x, y) & 0xFFFFFFu) << "mask middle " << x << "," << y;
    Undo();
    Compare(IMW_GetHDib(w), original, "mask, undone");
  }

  /* 30 degrees in high quality: our box is the turned half sides, truncated, so ImageMagick's
     is up to 4 pixels larger; about the centre the two pictures agree closely */
  {
    imgp::DialogDriver driver;
    driver.on = [](HWND d, int) {
      Click(d, IDC_ROT_CUSTOM);
      SetText(d, IDC_ROT_AMOUNT, "30");
      ChooseCombo(d, IDC_QUALITY, 1);
      Click(d, IDOK);
    };
    Run(ROW_ROTATE);
    HGLOBAL now = IMW_GetHDib(w);
    BITMAPINFOHEADER bi = qvt::DibHeader(now);
    EXPECT_EQ(53, bi.biWidth);
    EXPECT_EQ(47, bi.biHeight);
    Rgb want = Expected("rot30_24.rgb", rw, rh);
    double sum = 0;
    int n = 0;
    for (int y = -8; y <= 8; y++)
      for (int x = -12; x <= 12; x++) {
        uint32_t a = qvt::DibColour(now, bi.biWidth / 2 + x, bi.biHeight / 2 + y);
        uint32_t b = want.at(rw / 2 + x, rh / 2 + y);
        for (int s = 0; s < 24; s += 8, n++)
          sum += abs((int)((a >> s) & 255) - (int)((b >> s) & 255));
      }
    EXPECT_LE(sum / n, 10.0) << "rotate 30: mean difference in the middle";
    /* the uncovered corners take the background */
    EXPECT_EQ(0xC0C0C0u, qvt::DibColour(now, 0, 0) & 0xFFFFFFu);
    Undo();
    Compare(IMW_GetHDib(w), original, "rotate 30, undone");
  }
  Close(w);
}

/* A window holding a 16-bit picture: the command works on it widened to 24 bits, and the
   window's depth follows */
TEST_F(ImageMenu, SixteenBitPicturesAreWidenedFirst)
{
  HWND w = Open("src24.bmp");
  const int width = 5, height = 3, stride = 12;
  HGLOBAL dib16 = GlobalAlloc(GHND, 40 + stride * height);
  BITMAPINFOHEADER *bi = (BITMAPINFOHEADER *)GlobalLock(dib16);
  bi->biSize = 40;
  bi->biWidth = width;
  bi->biHeight = height;
  bi->biPlanes = 1;
  bi->biBitCount = 16;
  bi->biSizeImage = stride * height;
  WORD *px = (WORD *)(bi + 1);
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width; x++)
      px[y * stride / 2 + x] = (WORD)((x * 6) << 10 | (y * 9) << 5 | (x + y) * 3);
  GlobalUnlock(dib16);
  HGLOBAL wide = ZRK_DIBConvert16To24(dib16, FALSE);
  ASSERT_TRUE(wide != NULL);
  IMW_SetHDib(w, dib16);
  Run(ROW_INVERT);
  HGLOBAL now = IMW_GetHDib(w);
  EXPECT_EQ(24, qvt::DibHeader(now).biBitCount);
  EXPECT_EQ(24, (int)IMW_GetField(w, IMW_BITCOUNT));
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width; x++)
      EXPECT_EQ(~qvt::DibColour(wide, x, y) & 0xFFFFFFu, qvt::DibColour(now, x, y) & 0xFFFFFFu)
          << "(" << x << "," << y << ")";
  GlobalFree(wide);
  Undo();
  EXPECT_EQ(16, qvt::DibHeader(IMW_GetHDib(w)).biBitCount);
  Close(w);
}

HGLOBAL CopyOf(HGLOBAL h)
{
  SIZE_T n = GlobalSize(h);
  HGLOBAL c = GlobalAlloc(GMEM_MOVEABLE, n);
  memcpy(GlobalLock(c), GlobalLock(h), n);
  GlobalUnlock(c);
  GlobalUnlock(h);
  return c;
}

/* A picture put into a window as the program holds it: the window takes it over */
void Put(HWND w, HGLOBAL dib)
{
  ASSERT_TRUE(dib != NULL);
  IMW_SetHDib(w, dib);
  qvt::Pump();
}

/* Scale and Frame take what their kernels can make, and no more */
TEST_F(ImageMenu, ScaleAndFrameTakeWhatTheyCanMake)
{
  /* a 1-bit picture scaled in low quality stays 1-bit: 30000 x 30000 is 112 MB */
  HWND w = Open("src1.bmp");
  {
    imgp::DialogDriver driver;
    driver.on = [](HWND d, int) {
      ChooseCombo(d, IDC_SCL_UNITS, 0);
      if (imgp::Checked(d, IDC_SCL_ASPECT))
        Click(d, IDC_SCL_ASPECT);
      ChooseCombo(d, IDC_QUALITY, 0);
      SetText(d, IDC_WIDTH, "30000");
      SetText(d, IDC_HEIGHT, "30000");
      Click(d, IDOK);
    };
    Run(ROW_SCALE);
    EXPECT_TRUE(driver.boxes.empty()) << driver.boxes[0];
    BITMAPINFOHEADER bi = qvt::DibHeader(IMW_GetHDib(w));
    EXPECT_EQ(30000, bi.biWidth);
    EXPECT_EQ(30000, bi.biHeight);
    EXPECT_EQ(1, bi.biBitCount);
    Undo();
  }
  Close(w);

  /* the thumbnail defaults in percent: 232 % is a ratio, not a picture of 23200 pixels */
  {
    StoreScale("ScaleUnits", "1");
    StoreScale("KeepAspect", "1");
    imgp::DialogDriver driver;
    driver.on = [](HWND d, int) {
      SetText(d, IDC_WIDTH, "232");
      Click(d, IDOK);
    };
    SendMessageA(hwndFrame, WM_COMMAND, QV_CMD_SCALE_DEFAULTS, 0);
    EXPECT_TRUE(driver.boxes.empty()) << driver.boxes[0];
    EXPECT_EQ(0, driver.leftOpen);
    ZRK_REG_DeleteSection(QV_HOST_PRODUCT, QV_HOST_VERSION_TEXT, "Image");
  }

  /* margins of 40000 above and below: the second is held to 25535, the picture stays 40000
     rows below the top */
  w = Open("src24.bmp");
  Rgb original = Expected("src24.rgb", 45, 31);
  {
    imgp::DialogDriver driver;
    driver.on = [](HWND d, int) {
      ChooseCombo(d, IDC_FRM_STYLE, 0);
      SetText(d, IDC_WIDTH, "45");
      SetText(d, IDC_TOP, "40000");
      SetText(d, IDC_BOTTOM, "40000");
      EXPECT_EQ("25535", Text(d, IDC_BOTTOM));
      EXPECT_EQ("65566", Text(d, IDC_HEIGHT));
      Click(d, IDOK);
    };
    Run(ROW_FRAME);
    EXPECT_TRUE(driver.boxes.empty()) << driver.boxes[0];
    HGLOBAL now = IMW_GetHDib(w);
    EXPECT_EQ(65566, qvt::DibHeader(now).biHeight);
    for (int y : {0, 30})
      for (int x : {0, 44})
        EXPECT_EQ(original.at(x, y), qvt::DibColour(now, x, 40000 + y) & 0xFFFFFFu) << x << "," << y;
    EXPECT_EQ(0x808080u, qvt::DibColour(now, 0, 39999) & 0xFFFFFFu);
    Undo();
  }
  Close(w);
}

/* Any-angle rotation keeps a picture that is the same upside down the same upside down, in
   both qualities; what cannot be turned says why */
TEST_F(ImageMenu, RotateIsSymmetricAndSaysWhyItRefuses)
{
  HWND w = Open("src24.bmp");
  auto symmetric = [](int x, int y) {
    /* the same value at (x, y) and (8 - x, 5 - y) */
    int a = x * 6 + y, b = (8 - x) * 6 + (5 - y);
    int k = a < b ? a : b;
    return (uint32_t)(k * 0x070503 + 0x102030) & 0xFFFFFF;
  };
  static const struct { const char *amount; int quality; } turns[] = {
    {"1", 0}, {"1", 1}, {"-1", 0}, {"-1", 1},
  };
  for (const auto &t : turns) {
    Put(w, qvt::MakeDib(9, 6, 24, {}, symmetric));
    imgp::DialogDriver driver;
    driver.on = [&](HWND d, int) {
      Click(d, IDC_ROT_CUSTOM);
      SetText(d, IDC_ROT_AMOUNT, t.amount);
      ChooseCombo(d, IDC_QUALITY, t.quality);
      Click(d, IDOK);
    };
    Run(ROW_ROTATE);
    EXPECT_TRUE(driver.boxes.empty()) << t.amount;
    HGLOBAL now = IMW_GetHDib(w);
    BITMAPINFOHEADER bi = qvt::DibHeader(now);
    EXPECT_EQ(9, bi.biWidth) << t.amount;
    EXPECT_EQ(7, bi.biHeight) << t.amount;
    int wrong = 0;
    for (int y = 0; y < bi.biHeight; y++)
      for (int x = 0; x < bi.biWidth; x++)
        if (qvt::DibColour(now, x, y) != qvt::DibColour(now, bi.biWidth - 1 - x, bi.biHeight - 1 - y))
          wrong++;
    EXPECT_EQ(0, wrong) << t.amount << " degrees, quality " << t.quality;
  }

  /* a row of 70000 pixels cannot be turned by 30 degrees; a 16-bit picture with colour masks
     is not taken by any command */
  static const DWORD masks[3] = {0xF800, 0x07E0, 0x001F};
  HGLOBAL masked = GlobalAlloc(GHND, 40 + sizeof(masks) + 8);
  BITMAPINFOHEADER *bi = (BITMAPINFOHEADER *)GlobalLock(masked);
  bi->biSize = 40;
  bi->biWidth = 2;
  bi->biHeight = 2;
  bi->biPlanes = 1;
  bi->biBitCount = 16;
  bi->biCompression = BI_BITFIELDS;
  bi->biSizeImage = 8;
  memcpy(bi + 1, masks, sizeof(masks));
  GlobalUnlock(masked);
  static const struct { const char *what; int row; const char *box; } refusals[] = {
    {"long row", ROW_ROTATE, "Rotate: The rotated image would be too large"},
    {"colour masks", ROW_ROTATE, "Image: 16-bit images with color masks are not supported"},
    {"colour masks", ROW_INVERT, "Image: 16-bit images with color masks are not supported"},
  };
  for (const auto &r : refusals) {
    if (!strcmp(r.what, "long row"))
      Put(w, qvt::MakeDib(70000, 1, 1, qvt::GreyPalette(2), [](int x, int) { return (uint32_t)(x & 1); }));
    else
      Put(w, CopyOf(masked));
    imgp::DialogDriver driver;
    driver.on = [](HWND d, int) {
      Click(d, IDC_ROT_CUSTOM);
      SetText(d, IDC_ROT_AMOUNT, "30");
      Click(d, IDOK);
    };
    Run(r.row);
    EXPECT_EQ(std::vector<std::string>{r.box}, driver.boxes) << r.what;
  }
  GlobalFree(masked);
  Close(w);
}

TEST_F(ImageMenu, TheSettingsButtonOpensTheScaleDefaults)
{
  imgp::DialogDriver driver;
  driver.on = [](HWND d, int) { Click(d, IDCANCEL); };
  SendMessageA(hwndFrame, WM_COMMAND, QV_CMD_SCALE_DEFAULTS, 0);
  EXPECT_EQ(std::vector<int>{DLG_SCALE}, driver.opened);
}

}  // namespace
