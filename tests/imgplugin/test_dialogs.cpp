/* The commands' dialogs driven in code over the fake host: what each refuses, the colour grid
   of small tables, the crop drag that ends when the capture is lost, the frame caption taken
   only after the checks, and the mask's temporary files. */
#include "shell_test.h"
#include "scale.h"
#include "rotate.h"
#include "mask.h"
#include <string.h>
#include <set>

namespace imgp {

// Drives each command's dialog from a callback and then checks three results: the messages shown,
// the calls the fake host recorded and the image left in the window. The usual path is that Target
// puts a picture into an active window, a DialogDriver gets a callback that fills fields and
// clicks, and the command runs until its dialog has ended. The commands keep their choices in
// globals, so tests set the ones they rely on and put many of them back at the end. Picture
// supplies the images: a colour count below the full table reduces each pixel modulo that count,
// so no index points past the table.
static HGLOBAL Picture(int w, int h, int bits = 24, int colours = -1)
{
  imgt::Raw r = imgt::BusyRaw(w, h, bits);
  if (bits > 8)
    return imgt::ToDib(r);
  int n = colours < 0 ? 1 << bits : colours;
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++)
      r.set(x, y, n ? r.at(x, y) % n : 0);
  return imgt::ToDib(r, imgt::Colours(n));
}

static int Width(HGLOBAL dib) { return qvt::DibHeader(dib).biWidth; }
static int Height(HGLOBAL dib) { return qvt::DibHeader(dib).biHeight; }

/* ---- Tile ---- */

TEST_F(Shell, TileRefusesCountsThatAreNotPlainNumbers)
{
  HWND w = Target(Picture(7, 3, 1));
  static const struct { const char *across, *down; UINT message; } cases[] = {
    {"+3", "1", IDS_TIL_BADACROSS}, {"1.5", "1", IDS_TIL_BADACROSS}, {" 3", "1", IDS_TIL_BADACROSS},
    {"", "2", IDS_TIL_BADACROSS}, {"0", "2", IDS_TIL_BADACROSS}, {"2", "-1", IDS_TIL_BADDOWN},
    {"2", "3 ", IDS_TIL_BADDOWN}, {"2", "0", IDS_TIL_BADDOWN},
  };
  for (const auto &c : cases) {
    messages.clear();
    // A new driver for each case starts leftOpen and the list of opened dialogs afresh.
    DialogDriver driver;
    driver.on = [&](HWND d, int id) {
      ASSERT_EQ(DLG_TILE, id);
      EXPECT_EQ("1", Text(d, IDC_WIDTH)) << "each opening starts at 1 by 1";
      SetText(d, IDC_WIDTH, c.across);
      SetText(d, IDC_HEIGHT, c.down);
      Click(d, IDOK);
      // A refused OK leaves the dialog open, so Cancel has to end it. Without this the driver's
      // timer would, and leftOpen would be 1.
      Click(d, IDCANCEL);
    };
    TIL_TileImage(w);
    ASSERT_EQ(1u, messages.texts.size()) << c.across << "/" << c.down;
    EXPECT_EQ(imgt::Messages::Text(c.message), messages.texts[0]) << c.across << "/" << c.down;
    EXPECT_EQ(0, driver.leftOpen);
    EXPECT_TRUE(fh::host.calls.empty()) << c.across << "/" << c.down;
  }

  /* 65537 across is checked whole against the largest side, not cut to 16 bits */
  messages.clear();
  {
    DialogDriver driver;
    driver.on = [](HWND d, int) {
      SetText(d, IDC_WIDTH, "65537");
      Click(d, IDOK);
    };
    TIL_TileImage(w);
  }
  EXPECT_EQ(std::vector<std::string>{imgt::Messages::Text(IDS_TIL_TOOLARGE)}, messages.texts);
  EXPECT_TRUE(fh::host.calls.empty());

  /* 3 across, mirrored: the toggle holds even when the dialog is cancelled */
  bTileMirror = 0;
  {
    DialogDriver driver;
    driver.on = [](HWND d, int) {
      Click(d, IDC_TIL_MIRROR);
      EXPECT_TRUE(Checked(d, IDC_TIL_MIRROR));
      Click(d, IDCANCEL);
    };
    TIL_TileImage(w);
  }
  EXPECT_EQ(1, bTileMirror);
  {
    DialogDriver driver;
    driver.on = [](HWND d, int) {
      EXPECT_TRUE(Checked(d, IDC_TIL_MIRROR));
      SetText(d, IDC_WIDTH, "3");
      Click(d, IDOK);
    };
    TIL_TileImage(w);
  }
  // The 7 pixel wide picture three times across gives 21, and the untouched count of 1 down keeps
  // the height at 3.
  EXPECT_EQ(21, Width(fh::host.windows[w].dib));
  EXPECT_EQ(3, Height(fh::host.windows[w].dib));
  bTileMirror = 0;
}

/* ---- Rotate ---- */

TEST_F(Shell, RotateClampsTheAmountAndTurns)
{
  HWND w = Target(Picture(9, 5, 4));
  // The dialog opens with the angle held in this global, so it is set to the value the callback
  // expects first.
  nRotAngle = 180;
  {
    DialogDriver driver;
    driver.on = [](HWND d, int) {
      EXPECT_EQ("180", Text(d, IDC_ROT_AMOUNT));
      EXPECT_TRUE(Checked(d, IDC_ROT_180));
      EXPECT_EQ(1, SendDlgItemMessageA(d, IDC_QUALITY, CB_GETCURSEL, 0, 0)) << "High";
      // Each change of the field is handled before SetText returns, so the clamped value can be
      // read at once. 400 and -500 cause one message each, which makes the two counted after the
      // command.
      SetText(d, IDC_ROT_AMOUNT, "400");
      EXPECT_EQ("360", Text(d, IDC_ROT_AMOUNT));
      SetText(d, IDC_ROT_AMOUNT, "-500");
      EXPECT_EQ("-360", Text(d, IDC_ROT_AMOUNT));
      SetText(d, IDC_ROT_AMOUNT, "-90");
      EXPECT_TRUE(Checked(d, IDC_ROT_CUSTOM));
      Click(d, IDOK);
    };
    ROT_RotateImage(w);
  }
  ASSERT_EQ(2u, messages.texts.size());
  EXPECT_EQ("Enter an amount between -360 and 360 degrees", messages.texts[0]);
  EXPECT_EQ("Rotation Angle", messages.captions[0]);
  EXPECT_EQ(-90, nRotAngle);
  // A quarter turn swaps the sides, so 9 x 5 becomes 5 x 9. The "setinfo 24 4" below shows that
  // the picture keeps its 4 bits.
  EXPECT_EQ(5, Width(fh::host.windows[w].dib)) << "a quarter turn";
  EXPECT_EQ(9, Height(fh::host.windows[w].dib));
  EXPECT_EQ((std::vector<std::string>{"sethdib", "setinfo 24 4"}), fh::host.calls);

  /* the next opening shows -90 as a custom amount; an empty amount turns nothing */
  fh::host.calls.clear();
  {
    DialogDriver driver;
    driver.on = [](HWND d, int) {
      EXPECT_EQ("-90", Text(d, IDC_ROT_AMOUNT));
      EXPECT_TRUE(Checked(d, IDC_ROT_CUSTOM));
      SetText(d, IDC_ROT_AMOUNT, "");
      Click(d, IDOK);
    };
    ROT_RotateImage(w);
  }
  // The empty field is read as angle 0, and the absence of host calls shows that the image was not
  // replaced.
  EXPECT_EQ(0, nRotAngle);
  EXPECT_TRUE(fh::host.calls.empty());

  /* a background index past the table is put back to entry 0 */
  HWND small = Target(Picture(4, 4, 8, 16));
  // The 8-bit picture has only 16 colours, so its valid indexes are 0 to 15 and 16 is the first
  // one past the table, although 8 bits could hold it.
  nRotBackIndex = 16;
  {
    DialogDriver driver;
    driver.on = [](HWND d, int) { Click(d, IDCANCEL); };
    ROT_RotateImage(small);
  }
  // The stored colour has to follow the corrected index, so its red (position 0) and blue
  // (position 2) are compared with the table's entry 0.
  EXPECT_EQ(0, nRotBackIndex);
  RGBQUAD e0 = imgt::Colours(16)[0];
  EXPECT_EQ(e0.rgbRed, rgbRotBack[0]);
  EXPECT_EQ(e0.rgbBlue, rgbRotBack[2]);
  nRotAngle = 180;
}

/* ---- Scale ---- */

TEST_F(Shell, ScaleRefusesZeroAndSizesThatCannotBeMade)
{
  HWND w = Target(Picture(640, 480));
  // Pixels as the unit and a kept aspect make the typed numbers sizes in pixels, with the height
  // following the width.
  wSclUnits = SCL_UNIT_PIXELS;
  wSclMeasure = SCL_MEASURE_SCREEN;
  bSclKeepAspect = 1;
  wSclQuality = 0;
  // The first three all count as zero, including the empty field and the negative number. The last
  // does not fit 32 bits and has to be refused as too large, not wrapped to a smaller number.
  static const struct { const char *width; std::string message; } refused[] = {
    {"0", "Cannot enter 0 for width or height"},
    {"", "Cannot enter 0 for width or height"},
    {"-5", "Cannot enter 0 for width or height"},
    {"70000", imgt::Messages::Text(IDS_SCL_TOOLARGE)},
    {"99999999999", imgt::Messages::Text(IDS_SCL_TOOLARGE)},
  };
  for (const auto &c : refused) {
    messages.clear();
    DialogDriver driver;
    driver.on = [&](HWND d, int id) {
      ASSERT_EQ(DLG_SCALE, id);
      // Opening at 640 x 480 in each round shows that the refused entry of the round before has
      // not been kept as the size.
      EXPECT_EQ("640", Text(d, IDC_WIDTH));
      EXPECT_EQ("480", Text(d, IDC_HEIGHT));
      SetText(d, IDC_WIDTH, c.width);
      Click(d, IDOK);
      Click(d, IDCANCEL);
    };
    SCL_ScaleImage(w);
    EXPECT_EQ(std::vector<std::string>{c.message}, messages.texts) << c.width;
    EXPECT_EQ(0, driver.leftOpen);
    EXPECT_TRUE(fh::host.calls.empty()) << c.width;
  }

  /* 320 keeps the aspect (240); 321 rounds the height up (241) */
  {
    DialogDriver driver;
    driver.on = [](HWND d, int) {
      // The height is width * 480 / 640. For 320 that is exactly 240, and for 321 it is 240.75,
      // which becomes 241.
      SetText(d, IDC_WIDTH, "320");
      EXPECT_EQ("240", Text(d, IDC_HEIGHT));
      SetText(d, IDC_WIDTH, "321");
      EXPECT_EQ("241", Text(d, IDC_HEIGHT));
      ChooseCombo(d, IDC_QUALITY, 1);
      Click(d, IDOK);
    };
    SCL_ScaleImage(w);
  }
  EXPECT_EQ(321, Width(fh::host.windows[w].dib));
  EXPECT_EQ(241, Height(fh::host.windows[w].dib));
  // The progress range ends at 241, the number of target rows, and the first two positions lie 16
  // apart. Only the first four calls are compared here, and the last one is checked separately.
  EXPECT_EQ((std::vector<std::string>{"thermo open High quality scaling", "thermo range 0 241",
                                      "thermo pos 0", "thermo pos 16"}),
            std::vector<std::string>(fh::host.calls.begin(), fh::host.calls.begin() + 4));
  EXPECT_EQ("setinfo 24 24", fh::host.calls.back());
  wSclQuality = 0;
}

/* The Scale command checks its target at the depth the scale makes: low quality keeps a
   1-bit picture's depth, so 30000 x 30000 (112 MB) is taken, while the same size at 24 bits
   (2.7 GB) is not */
TEST_F(Shell, ScaleChecksTheTargetAtTheDepthItMakes)
{
  // A 1-bit row of 30000 pixels takes 3750 bytes, padded to 3752, so 30000 rows need about 112.6
  // million bytes. At 24 bits a row takes 90000 bytes and the total of 2.7 billion is past 2 GB.
  // High quality is refused for the 1-bit picture too, because the limit follows the depth of the
  // result.
  static const struct { int bits; WORD quality; bool taken; } cases[] = {
    {1, 0, true}, {1, 1, false}, {24, 0, false},
  };
  for (const auto &c : cases) {
    HWND w = Target(Picture(64, 48, c.bits));
    wSclUnits = SCL_UNIT_PIXELS;
    // With the aspect kept, typing one side would rewrite the other, and 64 x 48 could not become
    // a square.
    bSclKeepAspect = 0;
    messages.clear();
    DialogDriver driver;
    driver.on = [&](HWND d, int) {
      ChooseCombo(d, IDC_QUALITY, c.quality);
      SetText(d, IDC_WIDTH, "30000");
      SetText(d, IDC_HEIGHT, "30000");
      Click(d, IDOK);
      // An accepted OK has already ended the dialog, so Cancel is clicked only after a refusal,
      // which shows as a recorded message.
      if (!messages.texts.empty())
        Click(d, IDCANCEL);
    };
    SCL_ScaleImage(w);
    std::string what = std::to_string(c.bits) + " bits, quality " + std::to_string(c.quality);
    if (c.taken) {
      EXPECT_TRUE(messages.texts.empty()) << what << ": " << messages.last();
      EXPECT_EQ(30000, Width(fh::host.windows[w].dib)) << what;
      EXPECT_EQ(c.bits, qvt::DibHeader(fh::host.windows[w].dib).biBitCount) << what;
    } else {
      EXPECT_EQ(std::vector<std::string>{imgt::Messages::Text(IDS_SCL_TOOLARGE)}, messages.texts) << what;
      EXPECT_EQ(64, Width(fh::host.windows[w].dib)) << what;
    }
    // Closing the window at the end of each round frees the image of more than 100 MB before the
    // next one is made.
    fh::CloseWindow(w);
  }
  bSclKeepAspect = 1;
  wSclUnits = SCL_UNIT_PERCENT;
  wSclQuality = 0;
}

/* The defaults dialog's percentages are ratios applied to each picture later: they are held
   to their own range (1 to 65535), not judged as a size of 10000 pixels a side. Their OK
   leaves the pixel size alone, so the next defaults dialog starts from the same reference. */
TEST_F(Shell, ScaleDefaultsCheckPercentagesByTheirRange)
{
  // The order matters: the refused values come after 65535, so the stored percentage must still be
  // 65535 when they have been turned down.
  static const struct { const char *percent; bool taken; } cases[] = {
    {"232", true}, {"1000", true}, {"65535", true}, {"65536", false}, {"0", false},
  };
  ForgetSettings();
  Store("CustomWidth", "640");
  Store("CustomHeight", "480");
  for (const auto &c : cases) {
    // The units and the aspect are stored again for each round, so that a round does not depend on
    // what the previous OK wrote. CustomWidth is stored only once, because its staying at 640 is
    // part of the test.
    Store("ScaleUnits", "1");
    Store("KeepAspect", "1");
    messages.clear();
    DialogDriver driver;
    driver.on = [&](HWND d, int) {
      // Against this reference 232 percent would be 23200 pixels and 65535 percent 6553500, which
      // is why judging the result as a pixel size would refuse valid ratios.
      EXPECT_EQ(10000u, nRefWidth) << "100 percent stands for 10000 pixels every time";
      SetText(d, IDC_WIDTH, c.percent);
      EXPECT_EQ(c.percent, Text(d, IDC_HEIGHT)) << "the aspect is kept";
      Click(d, IDOK);
      if (!messages.texts.empty())
        Click(d, IDCANCEL);
    };
    // The return value is 1 when OK was accepted and 0 when the dialog was cancelled after a
    // refusal.
    EXPECT_EQ(c.taken ? 1 : 0, SCL_ScaleDefaults(NULL)) << c.percent;
    if (c.taken) {
      EXPECT_TRUE(messages.texts.empty()) << c.percent << ": " << messages.last();
      EXPECT_EQ(c.percent, Stored("PercentWidth"));
      EXPECT_EQ(c.percent, Stored("PercentHeight"));
    } else {
      EXPECT_EQ(1u, messages.texts.size()) << c.percent;
      EXPECT_EQ("65535", Stored("PercentWidth")) << c.percent << ": the last one taken";
    }
    EXPECT_EQ("640", Stored("CustomWidth"));
  }
}

TEST_F(Shell, ScaleUnitsShowAndReadBack)
{
  HWND w = Target(Picture(640, 480));
  wSclUnits = SCL_UNIT_PIXELS;
  wSclMeasure = SCL_MEASURE_PRINTER;
  bSclKeepAspect = 1;
  DialogDriver driver;
  driver.on = [](HWND d, int) {
    /* centimetres at the printer's 300 dpi: 1 cm is 118 pixels, shown as 0.999 */
    ChooseCombo(d, IDC_SCL_UNITS, SCL_UNIT_CM);
    EXPECT_EQ("Cent.", Text(d, IDC_SCL_WLABEL));
    // One centimetre at 300 dpi is 300 / 2.54 = 118.11 pixels, held as 118. The field is then
    // rewritten from the whole pixels: 118 * 2.54 / 300 = 0.99907, shown as 0.999.
    SetText(d, IDC_WIDTH, "1");
    EXPECT_EQ("0.999", Text(d, IDC_WIDTH));
    EXPECT_EQ(118u, nTgtWidth);
    // 2.54 centimetres are one inch, which gives exactly 300 pixels.
    SetText(d, IDC_WIDTH, "2.54");
    EXPECT_EQ(300u, nTgtWidth);
    /* custom 96 dpi in inches: 1.5 in is 144 pixels */
    ChooseCombo(d, IDC_SCL_WIDE, SCL_MEASURE_CUSTOM);
    // The resolution fields replace the wide list under the custom measure. The style bit is read
    // because IsWindowVisible also depends on the parent, and the dialog is not yet shown while
    // its WM_INITDIALOG is being handled.
    EXPECT_TRUE(GetWindowLongA(GetDlgItem(d, IDC_SCL_RESX), GWL_STYLE) & WS_VISIBLE);
    EXPECT_FALSE(GetWindowLongA(GetDlgItem(d, IDC_SCL_WIDE), GWL_STYLE) & WS_VISIBLE);
    SetText(d, IDC_SCL_RESX, "96");
    SetText(d, IDC_SCL_RESY, "96");
    ChooseCombo(d, IDC_SCL_UNITS, SCL_UNIT_INCHES);
    // 1.5 inches at 96 dpi are 144 pixels, and the kept aspect gives 144 * 480 / 640 = 108 for the
    // height.
    SetText(d, IDC_WIDTH, "1.5");
    EXPECT_EQ(144u, nTgtWidth);
    EXPECT_EQ("1.500", Text(d, IDC_WIDTH));
    EXPECT_EQ(108u, nTgtHeight);
    /* leaving the custom measure brings the wide list's entry up to date */
    SetText(d, IDC_SCL_RESX, "150");
    ChooseCombo(d, IDC_SCL_NARROW, SCL_MEASURE_SCREEN);
    char entry[64] = "";
    // Entry 2 is the custom measure, whose text carries both resolutions. Only the horizontal one
    // was changed to 150, so the vertical one still reads 96.
    SendDlgItemMessageA(d, IDC_SCL_WIDE, CB_GETLBTEXT, 2, (LPARAM)entry);
    EXPECT_STREQ("Custom (150, 96)", entry);
    /* Reset: pixels, screen, high, the image's size */
    Click(d, IDC_RESET);
    EXPECT_EQ("640", Text(d, IDC_WIDTH));
    EXPECT_EQ("Pixels", Text(d, IDC_SCL_WLABEL));
    EXPECT_EQ(1, SendDlgItemMessageA(d, IDC_QUALITY, CB_GETCURSEL, 0, 0));
    /* toggling the aspect puts the fields back to the image's size */
    SetText(d, IDC_WIDTH, "100");
    // The click switches the kept aspect off, and the check after the command relies on that being
    // the only toggle.
    Click(d, IDC_SCL_ASPECT);
    EXPECT_EQ("640", Text(d, IDC_WIDTH));
    Click(d, IDCANCEL);
  };
  SCL_ScaleImage(w);
  EXPECT_TRUE(fh::host.calls.empty());
  EXPECT_EQ(0, bSclKeepAspect) << "what the dialog changed stays in memory";
  // Cancel does not undo the globals, so they are put back by hand here, the custom resolution of
  // 150 among them.
  bSclKeepAspect = 1;
  wSclUnits = SCL_UNIT_PERCENT;
  wSclMeasure = SCL_MEASURE_SCREEN;
  wSclQuality = 0;
  nSclCustomResX = 96;
}

TEST_F(Shell, ScaleDefaultsStoreTheirSettings)
{
  // These values have to be stored before the command is called, since the dialog takes its
  // starting state from them.
  Store("ScaleUnits", "1");
  Store("CustomWidth", "640");
  Store("KeepAspect", "1");
  Store("PercentHeight", "100");
  DialogDriver driver;
  driver.on = [](HWND d, int) {
    // The stored setting is on, so this click turns the aspect off. It comes before the typing
    // because toggling puts the fields back to their starting size.
    Click(d, IDC_SCL_ASPECT);
    SetText(d, IDC_WIDTH, "50");
    Click(d, IDOK);
  };
  EXPECT_EQ(1, SCL_ScaleDefaults(NULL));
  EXPECT_EQ("50", Stored("PercentWidth"));
  EXPECT_EQ("640", Stored("CustomWidth")) << "a percent default keeps the stored pixel size";
  EXPECT_EQ("0", Stored("KeepAspect"));
  // The flag that marks the defaults form of the dialog has to be clear once the command has
  // returned, or a later Scale could be taken for it.
  EXPECT_FALSE(bScaleDefaults);
}

/* ---- Frame/Caption ---- */

TEST_F(Shell, FrameTakesItsCaptionOnlyWhenTheDialogEnds)
{
  HWND w = Target(Picture(200, 40));
  // The frame record outlives the dialog, so margins left by another test would change the sizes
  // expected here.
  frmInfo.hTotal = frmInfo.vTotal = frmInfo.left = frmInfo.right = frmInfo.top = frmInfo.bottom = 0;
  std::string longText(256, 'x');
  DialogDriver driver;
  driver.on = [&](HWND d, int) {
    SetText(d, IDC_FRM_CAPTION, longText);
    // A refused OK keeps the dialog open, so one callback can run through three refusals and then
    // the accepted entry. The messages compared after the command follow this order.
    Click(d, IDOK);
    EXPECT_TRUE(frmInfo.caption == NULL) << "refused: too long";
    SetText(d, IDC_FRM_CAPTION, "Hi");
    SetText(d, IDC_WIDTH, "150");
    Click(d, IDOK);
    EXPECT_TRUE(frmInfo.caption == NULL) << "refused: too narrow";
    // The 5 pixels beyond the picture's 200 are split into 2 on the left and 3 on the right: the
    // odd pixel goes right.
    SetText(d, IDC_WIDTH, "205");
    EXPECT_EQ("2", Text(d, IDC_LEFT));
    EXPECT_EQ("3", Text(d, IDC_RIGHT));
    SetText(d, IDC_HEIGHT, "30");
    Click(d, IDOK);
    EXPECT_TRUE(frmInfo.caption == NULL) << "refused: too low";
    SetText(d, IDC_HEIGHT, "40");
    SetText(d, IDC_TOP, "");
    // SetText changes the text without moving the focus, so the loss of focus that turns an empty
    // field into 0 is sent by hand.
    SendMessageA(d, WM_COMMAND, MAKEWPARAM(IDC_TOP, EN_KILLFOCUS), (LPARAM)GetDlgItem(d, IDC_TOP));
    EXPECT_EQ("0", Text(d, IDC_TOP)) << "an emptied margin becomes 0";
    Click(d, IDOK);
    // The caption exists only from the accepted OK until the command has drawn the frame. It is
    // read here because the command frees it before returning.
    ASSERT_TRUE(frmInfo.caption != NULL);
    EXPECT_STREQ("Hi", frmInfo.caption);
  };
  FRM_FrameImage(w);
  EXPECT_EQ((std::vector<std::string>{imgt::Messages::Text(IDS_FRM_LONGTEXT),
                                      imgt::Messages::Text(IDS_FRM_NARROW),
                                      imgt::Messages::Text(IDS_FRM_LOW)}),
            messages.texts);
  EXPECT_TRUE(frmInfo.caption == NULL) << "freed after the command";
  EXPECT_EQ(205, Width(fh::host.windows[w].dib));
  EXPECT_EQ(40, Height(fh::host.windows[w].dib));
  frmInfo.hTotal = frmInfo.left = frmInfo.right = 0;
}

/* The margins are 16-bit numbers in the frame record: each field, and the two margins of a
   side together, are held to 65535, and the fields show the values taken */
TEST_F(Shell, FrameMarginsAreHeldToWhatTheFrameTakes)
{
  HWND w = Target(Picture(20, 10));
  frmInfo.hTotal = frmInfo.vTotal = frmInfo.left = frmInfo.right = frmInfo.top = frmInfo.bottom = 0;
  frmInfo.style = FRM_STYLE_FILLED;
  DialogDriver driver;
  driver.on = [&](HWND d, int) {
    SetText(d, IDC_TOP, "70000");
    // The field is rewritten with the clamped margin, and the height follows as 10 + 65535 =
    // 65545.
    EXPECT_EQ("65535", Text(d, IDC_TOP));
    EXPECT_EQ(65535, frmInfo.top);
    EXPECT_EQ("65545", Text(d, IDC_HEIGHT));
    SetText(d, IDC_TOP, "40000");
    SetText(d, IDC_BOTTOM, "40000");
    // The top margin keeps its 40000 and the field typed last gives way: 65535 - 40000 = 25535.
    EXPECT_EQ("25535", Text(d, IDC_BOTTOM)) << "top and bottom together stay within 65535";
    EXPECT_EQ(40000, frmInfo.top);
    EXPECT_EQ(25535, frmInfo.bottom);
    EXPECT_EQ(65535, frmInfo.vTotal);
    EXPECT_EQ("65545", Text(d, IDC_HEIGHT));
    SetText(d, IDC_WIDTH, "100000");
    // The widest result is 20 + 65535 = 65555. Its margin is odd, so it splits into 32767 on the
    // left and 32768 on the right.
    EXPECT_EQ("65555", Text(d, IDC_WIDTH));
    EXPECT_EQ("32767", Text(d, IDC_LEFT));
    EXPECT_EQ("32768", Text(d, IDC_RIGHT));
    SetText(d, IDC_LEFT, "99999999999");
    // The right margin still holds 32768, which leaves 65535 - 32768 = 32767 for the left however
    // large the typed number is.
    EXPECT_EQ("32767", Text(d, IDC_LEFT)) << "past 32 bits is past 65535 too";
    EXPECT_EQ(65535, frmInfo.hTotal);
    // A small width brings the horizontal margin back to 3, split 1 and 2, so the finished image
    // stays narrow while its height remains at the limit.
    SetText(d, IDC_WIDTH, "23");
    EXPECT_EQ("1", Text(d, IDC_LEFT));
    EXPECT_EQ("2", Text(d, IDC_RIGHT));
    Click(d, IDOK);
  };
  FRM_FrameImage(w);
  EXPECT_TRUE(messages.texts.empty()) << messages.last();
  HGLOBAL now = fh::host.windows[w].dib;
  EXPECT_EQ(23, Width(now));
  EXPECT_EQ(65545, Height(now));
  /* the picture sits 40000 rows below the top: its rows start 25535 rows up from the bottom */
  imgt::Raw got = imgt::FromDib(now), src = imgt::BusyRaw(20, 10, 24);
  // Rows are stored bottom up, so the bottom margin of 25535 and the left margin of 1 are the
  // offsets. Source pixel (19, 9) therefore lands at (20, 25544).
  EXPECT_EQ(src.at(0, 0), got.at(1, 25535));
  EXPECT_EQ(src.at(19, 9), got.at(20, 25544));
  frmInfo.hTotal = frmInfo.vTotal = frmInfo.left = frmInfo.right = frmInfo.top = frmInfo.bottom = 0;
}

/* ---- Crop ---- */

static HWND s_preview;
// Releases the capture when the queued move with x = 77 is taken from the queue, before the
// preview handles that move. Messages that are only peeked at are ignored, or the capture could go
// too early.
static LRESULT CALLBACK LoseCapture(int code, WPARAM wParam, LPARAM lParam)
{
  const MSG *m = (const MSG *)lParam;
  if (code == HC_ACTION && wParam == PM_REMOVE && m->hwnd == s_preview &&
      m->message == WM_MOUSEMOVE && (short)LOWORD(m->lParam) == 77)
    ReleaseCapture();
  return CallNextHookEx(NULL, code, wParam, lParam);
}

TEST_F(Shell, CropDragEndsWhenTheCaptureIsLost)
{
  HWND w = Target(Picture(60, 40, 8));
  DialogDriver driver;
  driver.on = [](HWND d, int) {
    ShowNow(d);
    HWND p = GetDlgItem(d, IDC_CRP_PREVIEW);
    s_preview = p;
    EXPECT_TRUE(Checked(d, IDC_CRP_REAL)) << "a small image opens at real size";
    /* over the left side, then pressed: the moves drag the left mark */
    SendMessageA(p, WM_MOUSEMOVE, 0, MAKELPARAM(1, 20));
    // The moves are queued before the button press is sent, because the press does not return
    // until the drag is over and the drag reads its moves from the queue.
    PostMessageA(p, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(11, 20));
    PostMessageA(p, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(77, 20));
    PostMessageA(p, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(5, 20));
    HHOOK hook = SetWindowsHookExA(WH_GETMESSAGE, LoseCapture, NULL, GetCurrentThreadId());
    SendMessageA(p, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(1, 20));
    UnhookWindowsHookEx(hook);
    EXPECT_TRUE(GetCapture() == NULL);
    // The move to 77 is still applied and is held to the picture's width of 60. Had the move to 5
    // been read as well, the left margin would not be 60.
    EXPECT_EQ("60", Text(d, IDC_LEFT)) << "the move at 77 was the last, held to the image";
    EXPECT_EQ("0", Text(d, IDC_WIDTH)) << "a side may close the rectangle";
    /* the move after it stayed queued */
    MSG m;
    // Taking the leftover move out of the queue proves that the first drag did not read it, and
    // keeps it from moving the mark in the second drag.
    EXPECT_TRUE(PeekMessageA(&m, p, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_REMOVE));
    /* a drag that ends at the button's release */
    SendMessageA(p, WM_MOUSEMOVE, 0, MAKELPARAM(60, 20));
    PostMessageA(p, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(20, 20));
    PostMessageA(p, WM_LBUTTONUP, 0, MAKELPARAM(20, 20));
    // The left mark now stands at 60, so this press picks it up there. The queued move takes it to
    // 20, which leaves a width of 60 - 20 = 40.
    SendMessageA(p, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(60, 20));
    EXPECT_EQ("20", Text(d, IDC_LEFT));
    EXPECT_EQ("40", Text(d, IDC_WIDTH));
    /* a margin typed that leaves nothing: 772 on OK */
    SetText(d, IDC_TOP, "50");
    // The bottom margin is 0, so the top is held to the full height of 40 and the rectangle has no
    // rows left, which is what OK then refuses.
    EXPECT_EQ("40", Text(d, IDC_TOP)) << "held to height - bottom";
    EXPECT_EQ("0", Text(d, IDC_HEIGHT));
    Click(d, IDOK);
  };
  CRP_CropImage(w);
  EXPECT_EQ(std::vector<std::string>{imgt::Messages::Text(IDS_CRP_ZEROSIZE)}, messages.texts);
  EXPECT_EQ(60, Width(fh::host.windows[w].dib)) << "unchanged";
  EXPECT_TRUE(fh::host.calls.empty());
}

TEST_F(Shell, CropByTheSizeFields)
{
  HWND w = Target(Picture(200, 300, 1));
  DialogDriver driver;
  driver.on = [](HWND d, int) {
    EXPECT_TRUE(Checked(d, IDC_CRP_FIT)) << "a large image opens fitted";
    // Cropping 200 to 101 removes 99 pixels, 50 on the left and 49 on the right. Here the odd
    // pixel goes to the left, unlike the frame's margins.
    SetText(d, IDC_WIDTH, "101");
    EXPECT_EQ("50", Text(d, IDC_LEFT));
    EXPECT_EQ("49", Text(d, IDC_RIGHT));
    // A height of 0 is accepted while typing and splits the 300 rows into 150 and 150. It is
    // replaced before OK.
    SetText(d, IDC_HEIGHT, "0");
    EXPECT_EQ("150", Text(d, IDC_TOP));
    EXPECT_EQ("150", Text(d, IDC_BOTTOM));
    SetText(d, IDC_HEIGHT, "77");
    Click(d, IDOK);
  };
  CRP_CropImage(w);
  EXPECT_EQ(101, Width(fh::host.windows[w].dib));
  EXPECT_EQ(77, Height(fh::host.windows[w].dib));
}

/* ---- Mask ---- */

static std::set<std::string> TempShapes(void)
{
  // Collects the names of matching files as a set, so that tests can compare the folder before and
  // after. Files left there by something else do no harm, since they are in both sets.
  char folder[MAX_PATH];
  GetTempPathA(sizeof(folder), folder);
  std::set<std::string> names;
  WIN32_FIND_DATAA fd;
  HANDLE f = FindFirstFileA((std::string(folder) + "dfh*.tmp").c_str(), &fd);
  // No matching file gives an invalid handle, and the set stays empty.
  if (f != INVALID_HANDLE_VALUE) {
    do
      names.insert(fd.cFileName);
    while (FindNextFileA(f, &fd));
    FindClose(f);
  }
  return names;
}

TEST_F(Shell, MaskLeavesNoTemporaryFile)
{
  HWND w = Target(Picture(30, 20));
  std::set<std::string> before = TempShapes();
  wMasSelected = 5;
  /* five shapes chosen in a row, then Cancel */
  DialogDriver driver;
  driver.on = [&](HWND d, int) {
    char name[64] = "";
    SendDlgItemMessageA(d, IDC_MAS_LIST, LB_GETTEXT, 5, (LPARAM)name);
    EXPECT_STREQ("Diamond", name) << "position 5 of the sorted names";
    // The list is sorted by name, so a position does not give the shape. The item data carries the
    // command id instead: position 5 holds the first id plus 6.
    EXPECT_EQ(IDM_SHAPE_FIRST + 6, (int)SendDlgItemMessageA(d, IDC_MAS_LIST, LB_GETITEMDATA, 5, 0));
    EXPECT_EQ(17, (int)SendDlgItemMessageA(d, IDC_MAS_LIST, LB_GETCOUNT, 0, 0));
    for (int pos : {0, 3, 9, 12, 16}) {
      // The name is copied because choosing a shape overwrites the shared buffer, and the old file
      // has to be looked up afterwards.
      std::string previous = szMasTempFile;
      ChooseList(d, IDC_MAS_LIST, pos);
      EXPECT_TRUE(qvt::FileExists(szMasTempFile)) << pos;
      EXPECT_FALSE(qvt::FileExists(previous)) << "the previous shape's file is removed";
      // The count stays at one more than at the start after each choice, so files do not pile up
      // while the user browses the list.
      EXPECT_EQ(before.size() + 1, TempShapes().size()) << pos;
    }
    Click(d, IDCANCEL);
  };
  MAS_MaskImage(w);
  EXPECT_EQ(before, TempShapes());
  // 16 is the last position the loop chose, and it replaces the 5 set at the start.
  EXPECT_EQ(16, wMasSelected) << "kept although cancelled";
  EXPECT_TRUE(fh::host.calls.empty());

  /* OK masks with the shape, and the file goes too */
  MAS_SetMaskColor(0, 10, 20, 30);
  bMasInvert = 0;
  // The driver is still alive, so a new callback is enough for the second run of the command.
  driver.on = [](HWND d, int) {
    ChooseList(d, IDC_MAS_LIST, 1);   /* Circle */
    Click(d, IDOK);
  };
  MAS_MaskImage(w);
  EXPECT_EQ(before, TempShapes());
  ASSERT_EQ(std::vector<std::string>{"sethdib"}, fh::host.calls);
  HGLOBAL out = fh::host.windows[w].dib;
  // The mask colour 10, 20, 30 is 0x0A, 0x14, 0x1E in hexadecimal. The top byte is cut off so that
  // only the colour is compared.
  EXPECT_EQ(0x0A141Eu, qvt::DibPixel(out, 0, 0) & 0xFFFFFF) << "the corner is outside the circle";
  wMasSelected = 0;
}

/* ---- colour choosers ---- */

TEST_F(Shell, TheGridPaintsOnlyTheEntriesTheImageHas)
{
  /* an 8-bit image with 3 colours: three cells, the rest of the grid stays white */
  HGLOBAL dib = Picture(2, 2, 8, 3);
  HPALETTE pal = NULL;
  DWORD index = 1;
  BYTE r = 0, g = 0, b = 0;
  std::vector<RGBQUAD> t = imgt::Colours(3);
  DialogDriver driver;
  driver.on = [&](HWND d, int id) {
    ASSERT_EQ(DLG_COLOR, id);
    ShowNow(d);
    HWND grid = GetDlgItem(d, IDC_COL_GRID);
    RECT rc;
    GetClientRect(grid, &rc);
    // The grid has 16 x 16 cells, and 17 pixels of each side are set aside before dividing.
    // Entries run down the first column before the next one starts, so entry k below lies in row k
    // of column 0.
    int cw = (rc.right - 17) / 16, ch = (rc.bottom - 17) / 16;
    HDC dc = GetDC(grid);
    for (int k = 0; k < 5; k++) {
      COLORREF c = GetPixel(dc, cw / 2, k * ch + ch / 2);
      COLORREF want = k < 3 ? RGB(t[k].rgbRed, t[k].rgbGreen, t[k].rgbBlue) : RGB(255, 255, 255);
      EXPECT_EQ(want, c) << "cell " << k;
    }
    EXPECT_EQ(RGB(255, 0, 0), GetPixel(dc, 1, ch + 1)) << "the chosen cell is marked red";
    ReleaseDC(grid, dc);
    /* a click on a cell past the table changes nothing; one on entry 2 chooses it */
    SendMessageA(grid, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(cw / 2, 5 * ch + ch / 2));
    // Column 3, row 0 is entry 3 * 16 = 48, and the click before it is on entry 5. Both lie past
    // the 3 colours, so the choice has to stay on entry 1 until entry 2 is clicked.
    SendMessageA(grid, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(cw * 3 + cw / 2, ch / 2));
    UpdateWindow(grid);
    SendMessageA(grid, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(cw / 2, 2 * ch + ch / 2));
    UpdateWindow(grid);
    Click(d, IDOK);
  };
  EXPECT_TRUE(COL_ChooseColor(NULL, dib, pal, &index, &r, &g, &b));
  EXPECT_EQ(2u, index);
  EXPECT_EQ(t[2].rgbRed, r);
  EXPECT_EQ(t[2].rgbGreen, g);
  EXPECT_EQ(t[2].rgbBlue, b);
  // The count comes from the 3 colours the table has, not from the 256 that 8 bits could address.
  EXPECT_EQ(3u, COL_GridEntries(dib));
  // This image was never given to a window of the fake host, so the test frees it itself.
  GlobalFree(dib);

  /* Cancel after choosing another cell keeps the caller's choice */
  dib = Picture(2, 2, 4);
  index = 0;
  r = g = b = 7;
  driver.on = [](HWND d, int) {
    ShowNow(d);
    HWND grid = GetDlgItem(d, IDC_COL_GRID);
    SendMessageA(grid, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(60, 60));
    Click(d, IDCANCEL);
  };
  // The index and the colour are handed over only on OK. The starting values 0 and 7 show that the
  // click on another cell did not reach the caller.
  EXPECT_FALSE(COL_ChooseColor(NULL, dib, NULL, &index, &r, &g, &b));
  EXPECT_EQ(0u, index);
  EXPECT_EQ(7, r);
  EXPECT_EQ(16u, COL_GridEntries(dib));
  GlobalFree(dib);
}

TEST(ColourChooser, OneBitToggles)
{
  HGLOBAL dib = Picture(3, 3, 1);
  DWORD index = 0;
  BYTE r = 5, g = 5, b = 5;
  // No driver is set up, because a 1-bit image has only two entries and the call switches to the
  // other one without a dialog. The index goes from 0 to 1 and back to 0, and the colour follows
  // it.
  EXPECT_TRUE(COL_ChooseColor(NULL, dib, NULL, &index, &r, &g, &b));
  EXPECT_EQ(1u, index);
  EXPECT_EQ(255, r);
  EXPECT_TRUE(COL_ChooseColor(NULL, dib, NULL, &index, &r, &g, &b));
  EXPECT_EQ(0u, index);
  EXPECT_EQ(0, b);
  GlobalFree(dib);
}

}  // namespace imgp
