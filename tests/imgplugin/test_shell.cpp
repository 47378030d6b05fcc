/* The plug-in's entry points over the fake host: version, initialisation and its failures, the
   menu table, targeting and greying, dispatch (with 4121 and 4122 and the busy guard), help
   texts and the settings of section "Image". */
#include "shell_test.h"
#include "scale.h"
#include "mask.h"
#include <string.h>

namespace imgp {

// Takes a snapshot of the plug-in's setting globals, not of what is stored in the registry. The
// initialiser fills Settings by position, so this list must follow the order of its fields. A new
// setting has to go in here and in RestoreSettings, or a restore would leave it as a test changed
// it.
Settings CurrentSettings(void)
{
  Settings s = {bSclKeepAspect, wSclMeasure, wSclUnits, wSclQuality, nSclCustomResX,
                nSclCustomResY, dwSclCustomWidth, dwSclCustomHeight, wSclPercentWidth,
                wSclPercentHeight, frmInfo.style, frmInfo.chosen, frmInfo.alignment,
                wMasSelected, bMasInvert, bMasAlphaMask, bMasAlphaColor, bTileMirror};
  return s;
}

// The inverse of CurrentSettings. It writes just the globals; values stored under the section stay
// as they are.
void RestoreSettings(const Settings &s)
{
  bSclKeepAspect = s.keepAspect;
  wSclMeasure = s.measure;
  wSclUnits = s.units;
  wSclQuality = s.quality;
  nSclCustomResX = s.resX;
  nSclCustomResY = s.resY;
  dwSclCustomWidth = s.width;
  dwSclCustomHeight = s.height;
  wSclPercentWidth = s.percentW;
  wSclPercentHeight = s.percentH;
  frmInfo.style = s.style;
  frmInfo.chosen = s.chosen;
  frmInfo.alignment = s.alignment;
  wMasSelected = s.selected;
  bMasInvert = s.invert;
  bMasAlphaMask = s.alphaMask;
  bMasAlphaColor = s.alphaColor;
  bTileMirror = s.mirror;
}

// Taken during static initialisation, before a test can run and change a global, so it holds the
// values the module starts with.
static const Settings g_startup = CurrentSettings();
const Settings &StartupSettings(void) { return g_startup; }

// Drops the whole section, so that a later load finds no values and a later Stored shows just what
// was written since.
void ForgetSettings(void)
{
  ZRK_REG_DeleteSection(FH_PRODUCT, FH_VERSION, IMG_SECTION);
}

std::string Stored(const char *name)
{
  HKEY k = ZRK_REG_OpenSettings(FH_PRODUCT, FH_VERSION, IMG_SECTION);
  // The name is copied into a writable buffer, cut to 63 characters and always terminated.
  char n[64], text[64] = "";
  lstrcpynA(n, name, sizeof(n));
  BOOL ok = ZRK_REG_GetValueString(k, n, text);
  ZRK_REG_CloseSettings(k);
  return ok ? text : "<none>";
}

// Plants a raw text as the stored setting, with no range check, so that tests can feed the loaders
// values the plug-in would not save. The length passed leaves out the terminating null.
void Store(const char *name, const char *text)
{
  HKEY k = ZRK_REG_OpenSettings(FH_PRODUCT, FH_VERSION, IMG_SECTION);
  char n[64];
  lstrcpynA(n, name, sizeof(n));
  ZRK_REG_SetValueString(k, n, text, (DWORD)strlen(text));
  ZRK_REG_CloseSettings(k);
}

void Shell::SetUp()
{
  fh::host.Reset();
  ForgetSettings();
  hImgMenu = NULL;
  hwndTarget = NULL;
  bImgBusy = FALSE;
  // Ids from an earlier test would otherwise remain in the static table and could pass for ids
  // given by this initialisation.
  for (IMGMENUITEM &row : ImgMenu)
    row.command = 0;
  // A failure here is fatal, so the test body does not run on a half-built menu. What
  // initialisation itself reported or called is cleared next, which lets tests expect exact counts
  // and lists.
  ASSERT_NE(0, QV_ImgLib_Init(0, NULL));
  messages.clear();
  fh::host.calls.clear();
}

void Shell::TearDown()
{
  hwndTarget = NULL;
  // A test of failed initialisation leaves this NULL, so there may be no menu to destroy.
  if (hImgMenu)
    DestroyMenu(hImgMenu);
  hImgMenu = NULL;
  fh::host.Reset();
}

// Makes a window the target by the route the host uses, an activation, instead of setting
// hwndTarget. It suits still images: with movie flags such as 0x40 the activation gives no target
// and the check here fails.
HWND Shell::Target(HGLOBAL dib, DWORD flags)
{
  HWND w = fh::NewImageWindow(dib, flags);
  QV_ImgLib_ImageActivate(w, 1, 0);
  EXPECT_EQ(w, hwndTarget);
  return w;
}

// Up to 8 bits the DIB needs a colour table of 2^bits entries, 256 for 8 bits; at the default 24
// bits the table is empty.
static HGLOBAL Picture(int w, int h, int bits = 24)
{
  imgt::Raw r = imgt::BusyRaw(w, h, bits);
  return imgt::ToDib(r, bits <= 8 ? imgt::Colours(1 << bits) : std::vector<RGBQUAD>());
}

/* ---- version ---- */

TEST(ShellVersion, AcceptsOnlyItsOwnVersionWithTheTexts)
{
  // A wrong high byte gives text (1) and a wrong low byte text (2): 0x0201 fails with (1), 0x0102
  // with (2). Older and newer numbers are refused alike. A NULL text means that no message may
  // appear.
  static const struct {
    WORD version;
    int result;
    const char *text;
  } cases[] = {
    {0x0101, 1, NULL},
    {0x0102, 0, "Image: Incorrect version number (2)"},
    {0x0100, 0, "Image: Incorrect version number (2)"},
    {0x0201, 0, "Image: Incorrect version number (1)"},
    {0x0001, 0, "Image: Incorrect version number (1)"},
  };
  for (const auto &c : cases) {
    imgt::Messages m;
    EXPECT_EQ(c.result, QV_ImgLib_Version(c.version, 0, 0)) << std::hex << c.version;
    if (c.text) {
      ASSERT_EQ(1u, m.texts.size()) << std::hex << c.version;
      EXPECT_EQ(c.text, m.texts[0]);
      EXPECT_EQ("(default)", m.captions[0]);
    } else {
      EXPECT_TRUE(m.texts.empty()) << std::hex << c.version;
    }
  }
}

/* ---- initialisation ---- */

TEST_F(Shell, InitBuildsThePopupOfTenRows)
{
  ASSERT_TRUE(hImgMenu != NULL);
  static const char *const texts[] = {"Invert Image", "Flip Image", "Mirror Image", NULL, "Crop...",
                                      "Scale...", "Rotate...", "Frame/Caption...", "Tile...",
                                      "Mask..."};
  ASSERT_EQ(10, GetMenuItemCount(hImgMenu));
  WORD last = 0;
  for (int i = 0; i < 10; i++) {
    char t[64] = "";
    GetMenuStringA(hImgMenu, (UINT)i, t, sizeof(t), MF_BYPOSITION);
    // The separator has no text and takes no id. Skipping it here leaves `last` at row 2's id, so
    // row 4 is compared with that.
    if (!texts[i]) {
      EXPECT_TRUE(GetMenuState(hImgMenu, (UINT)i, MF_BYPOSITION) & MF_SEPARATOR) << "row " << i;
      EXPECT_EQ(0, Id(i));
      continue;
    }
    EXPECT_STREQ(texts[i], t) << "row " << i;
    EXPECT_EQ(Id(i), GetMenuItemID(hImgMenu, i)) << "row " << i;
    EXPECT_GT(Id(i), last) << "ids rise with the rows";
    last = Id(i);
  }
  // Ten rows less the separator use nine ids, 0x7000 to 0x7008.
  EXPECT_EQ(0x7000, Id(0));
  EXPECT_EQ(0x7008, Id(9));
  /* the classes of the dialogs' controls */
  WNDCLASSA wc;
  for (const char *cls : {"CropClass", "ColorCtrl", "StatColorCtrl"})
    EXPECT_TRUE(GetClassInfoA(hInstImage, cls, &wc)) << cls;
  EXPECT_TRUE(QV_ImgLib_Icon() != NULL);
}

// SetUp has already initialised once, so each part starts the host afresh and runs a second
// initialisation that must fail. The NULL menu checked afterwards shows that the earlier handle
// does not survive a failure.
TEST_F(Shell, InitFailuresShowTheirMessage)
{
  /* no popup: 1536 */
  fh::host.Reset();
  fh::host.menuFails = true;
  EXPECT_EQ(0, QV_ImgLib_Init(0, NULL));
  EXPECT_TRUE(hImgMenu == NULL);
  ASSERT_EQ(1u, messages.texts.size());
  EXPECT_EQ("Image: Cannot add popup menu", messages.texts[0]);

  /* the host runs out of ids at the third row: 1537, the rows before keep their ids */
  messages.clear();
  fh::host.Reset();
  // Rows 0 and 1 use up both ids, 0x7100 and 0x7101. Row 2 gets none and must read 0, not the id
  // it had from SetUp.
  fh::host.idsLeft = 2;
  fh::host.nextId = 0x7100;
  EXPECT_EQ(0, QV_ImgLib_Init(0, NULL));
  EXPECT_TRUE(hImgMenu == NULL) << "the menu is forgotten";
  ASSERT_EQ(1u, messages.texts.size());
  EXPECT_EQ("Image: Cannot get menu id from library", messages.texts[0]);
  EXPECT_EQ(0x7100, Id(0));
  EXPECT_EQ(0x7101, Id(1));
  EXPECT_EQ(0, Id(2));
}

/* ---- targeting and greying ---- */

TEST_F(Shell, ActivationChoosesTheTarget)
{
  HWND image = fh::NewImageWindow(Picture(4, 4));
  HWND movie = fh::NewImageWindow(Picture(4, 4), 0x40);
  HWND sound = fh::NewImageWindow(NULL, 0x200);
  HWND music = fh::NewImageWindow(NULL, 0x400);
  HWND other = fh::NewOtherWindow();
  static const struct { const char *what; int which; WORD activating; bool target; } cases[] = {
    {"image window", 0, 1, true}, {"deactivated", 0, 0, false}, {"movie", 1, 1, false},
    {"sound", 2, 1, false}, {"music", 3, 1, false}, {"other class", 4, 1, false},
  };
  HWND windows[] = {image, movie, sound, music, other};
  for (const auto &c : cases) {
    // A marker that is neither NULL nor a real window: a NULL found afterwards proves that the
    // call cleared the target and did not merely leave it alone. The call returns 1 in either
    // case.
    hwndTarget = (HWND)1;
    EXPECT_EQ(1, QV_ImgLib_ImageActivate(windows[c.which], c.activating, 0)) << c.what;
    EXPECT_EQ(c.target ? windows[c.which] : NULL, hwndTarget) << c.what;
  }
  DestroyWindow(other);
}

TEST_F(Shell, MenuInitGreysWithoutAStillImage)
{
  HWND image = fh::NewImageWindow(Picture(4, 4));
  HWND empty = fh::NewImageWindow(NULL);
  HWND movie = fh::NewImageWindow(Picture(4, 4), 0x40);
  static const struct { const char *what; HWND *target; bool grey; } cases[] = {
    {"no target", NULL, true}, {"an image", &image, false}, {"no image", &empty, true},
    {"a movie", &movie, true},
  };
  for (const auto &c : cases) {
    // Set directly, because activation would refuse the movie and this test needs the menu code to
    // judge it by itself. The order matters too: the image comes after a greyed case, so its rows
    // must be enabled again.
    hwndTarget = c.target ? *c.target : NULL;
    EXPECT_EQ(1, QV_ImgLib_MenuInit(0, hImgMenu, 0));
    for (int row = 0; row < IMG_MENU_ROWS; row++) {
      // Rows without a handler, such as the separator, have no command to grey and could not be
      // looked up by id.
      if (!ImgMenu[row].handler)
        continue;
      UINT state = GetMenuState(hImgMenu, Id(row), MF_BYCOMMAND);
      EXPECT_EQ(c.grey, (state & MF_GRAYED) != 0) << c.what << ", row " << row;
    }
  }
}

/* ---- dispatch ---- */

TEST_F(Shell, CommandsOutsideTheTableLeaveTheDataAlone)
{
  HWND w = Target(Picture(5, 3));
  // The first two ids lie just outside the table, 0x6FFF and 0x7009, to catch a range test that is
  // off by one.
  for (WORD id : {(WORD)(Id(0) - 1), (WORD)(Id(9) + 1), (WORD)0, (WORD)1234}) {
    DWORD_PTR data = 0xABCD;
    EXPECT_EQ(0, QV_ImgLib_MenuHandler(w, id, &data)) << id;
    EXPECT_EQ(0xABCDu, data) << id;
    EXPECT_FALSE(bImgBusy);
  }
  /* a table command works on the target and marks the data */
  DWORD_PTR data = 0;
  // The window argument is 0, yet the flip succeeds: table commands use hwndTarget. One "sethdib"
  // shows that the picture was replaced once.
  EXPECT_EQ(2, QV_ImgLib_MenuHandler((HWND)0, Id(1), &data));
  EXPECT_EQ(1u, data);
  EXPECT_EQ(std::vector<std::string>{"sethdib"}, fh::host.calls);
  EXPECT_FALSE(bImgBusy);
}

TEST_F(Shell, ScaleCommandsFromTheProgram)
{
  /* 4121 needs no target: the defaults dialog opens (and is cancelled) */
  {
    DialogDriver driver;
    driver.on = [](HWND d, int) { Click(d, IDCANCEL); };
    DWORD_PTR data = 0x55;
    EXPECT_EQ(2, QV_ImgLib_MenuHandler(NULL, QV_CMD_SCALE_DEFAULTS, &data));
    EXPECT_EQ(std::vector<int>{DLG_SCALE}, driver.opened);
    EXPECT_EQ(0x55u, data) << "not written";
  }
  /* 4122 needs a target, although it scales the window in the data */
  HWND w = fh::NewImageWindow(Picture(40, 20));
  // Stored after SetUp, with the globals left alone, so the result below depends on the command
  // reading the stored settings when it runs.
  Store("KeepAspect", "1");
  Store("ScaleUnits", "0");
  Store("CustomWidth", "10");
  Store("CustomHeight", "10");
  DWORD_PTR data = (DWORD_PTR)w;
  // The data names a valid window, but without a target the command returns 0 and touches nothing.
  EXPECT_EQ(0, QV_ImgLib_MenuHandler(NULL, QV_CMD_SCALE_APPLY, &data));
  EXPECT_TRUE(fh::host.calls.empty());
  HWND other = Target(Picture(3, 3));
  EXPECT_EQ(2, QV_ImgLib_MenuHandler(NULL, QV_CMD_SCALE_APPLY, &data));
  EXPECT_EQ((DWORD_PTR)w, data) << "not written";
  BITMAPINFOHEADER bi = qvt::DibHeader(fh::host.windows[w].dib);
  // The box is 10 x 10 and the picture 40 x 20. The smaller factor, 10/40, applies to both sides
  // and gives 10 x 5.
  EXPECT_EQ(10, bi.biWidth) << "the window in the data is scaled";
  EXPECT_EQ(5, bi.biHeight) << "with its aspect";
  EXPECT_EQ(3, qvt::DibHeader(fh::host.windows[other].dib).biWidth) << "not the target";
}

static int s_dispatched;
static LRESULT CALLBACK CountingProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
  if (m == WM_USER + 7)
    s_dispatched++;
  return DefWindowProcA(h, m, w, l);
}

// The second call is made from inside the Tile dialog, while the first is still running. It must
// refuse the command but still take one message from the queue.
TEST_F(Shell, ABusyReEntryReturns0AndKeepsTheQueueMoving)
{
  HWND w = Target(Picture(4, 4));
  WNDCLASSA wc;
  memset(&wc, 0, sizeof(wc));
  wc.lpfnWndProc = CountingProc;
  wc.hInstance = GetModuleHandleA(NULL);
  wc.lpszClassName = "ImgpCounting";
  RegisterClassA(&wc);
  HWND counter = CreateWindowA("ImgpCounting", "", 0, 0, 0, 1, 1, NULL, NULL, wc.hInstance, NULL);
  // Empties the queue of messages left from creating the windows, so that the one message the
  // refused call handles is the one posted below.
  qvt::Pump();

  /* a command that runs a dialog: the menu handler called again meanwhile refuses */
  int again = -1;
  DWORD_PTR data = 0x77;
  {
    DialogDriver driver;
    driver.on = [&](HWND d, int) {
      s_dispatched = 0;
      PostMessageA(counter, WM_USER + 7, 0, 0);
      again = QV_ImgLib_MenuHandler(w, Id(0), &data);
      Click(d, IDCANCEL);
    };
    // The data pointer may be NULL for a table command, and a cancelled dialog still counts as
    // handled, with 2.
    EXPECT_EQ(2, QV_ImgLib_MenuHandler(w, Id(8), NULL));   /* Tile */
  }
  EXPECT_EQ(0, again);
  EXPECT_EQ(0x77u, data);
  EXPECT_EQ(1, s_dispatched) << "one queued message was processed";
  EXPECT_TRUE(fh::host.calls.empty()) << "the refused command did nothing";

  /* a quit met there goes back to the queue */
  bImgBusy = TRUE;
  // The busy call may pick up this quit as its one message. It has to post it again with the same
  // exit code, or the program's main loop would never see it. Taking it out below also keeps it
  // from later tests.
  PostQuitMessage(3);
  EXPECT_EQ(0, QV_ImgLib_MenuHandler(w, Id(0), NULL));
  bImgBusy = FALSE;
  MSG msg;
  ASSERT_TRUE(PeekMessageA(&msg, NULL, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(3u, msg.wParam);
  DestroyWindow(counter);
}

TEST_F(Shell, HelpTextsGoToTheStatusBar)
{
  DWORD handled = 0;
  EXPECT_EQ(2, QV_ImgLib_HelpHandler(0, Id(5), 0, &handled));
  EXPECT_EQ(1u, handled);
  EXPECT_EQ(std::vector<std::string>{
                "status Enlarge / Shrink / Adjust aspect of the image in the active window"},
            fh::host.calls);
  handled = 0;
  // The id is valid here and only the flags differ, so the refusal comes from the flags. The next
  // call has flags 0 and an id past the table.
  EXPECT_EQ(0, QV_ImgLib_HelpHandler(0, Id(5), MF_SYSMENU, &handled)) << "flags not 0";
  EXPECT_EQ(0, QV_ImgLib_HelpHandler(0, (WORD)(Id(9) + 1), 0, &handled));
  EXPECT_EQ(0u, handled);
  EXPECT_EQ(1u, fh::host.calls.size());
  EXPECT_EQ(1, QV_ImgLib_QueryExit());
}

/* ---- settings ---- */

TEST_F(Shell, SettingsStartAtTheirDefaults)
{
  /* as the module was loaded, and after a load that finds nothing stored */
  const Settings &start = StartupSettings();
  for (int pass = 0; pass < 2; pass++) {
    // Pass 0 checks the snapshot from module start, pass 1 the globals after the loads at the end
    // of pass 0. A loader that wrote 0 for a missing value would fail there, for instance on the
    // resolution of 96.
    const Settings now = pass ? CurrentSettings() : start;
    EXPECT_EQ(1, now.keepAspect) << pass;
    EXPECT_EQ(0, now.measure) << pass;
    EXPECT_EQ(1, now.units) << pass;
    EXPECT_EQ(0, now.quality) << pass;
    EXPECT_EQ(96, now.resX) << pass;
    EXPECT_EQ(96, now.resY) << pass;
    EXPECT_EQ(10000u, now.width) << pass;
    EXPECT_EQ(10000u, now.height) << pass;
    EXPECT_EQ(100, now.percentW) << pass;
    EXPECT_EQ(100, now.percentH) << pass;
    EXPECT_EQ(0, now.style) << pass;
    EXPECT_EQ(0, now.chosen) << pass;
    EXPECT_EQ(9, now.alignment) << pass;
    EXPECT_EQ(0, now.selected) << pass;
    EXPECT_EQ(0, now.invert) << pass;
    EXPECT_EQ(1, now.alphaMask) << pass;
    EXPECT_EQ(1, now.alphaColor) << pass;
    EXPECT_EQ(0, now.mirror) << pass;
    if (!pass) {
      /* the globals back at their defaults, then a load with nothing stored keeps them */
      RestoreSettings(start);
      SCL_LoadSettings(IMG_SECTION);
      FRM_LoadSettings(IMG_SECTION);
      MAS_LoadSettings(IMG_SECTION);
      TIL_LoadSettings(IMG_SECTION);
    }
  }
}

// Most values go to the nearest limit: 9 becomes 2 for ScaleMeasure, and the resolutions 0 and
// 900000 become 1 and 65535.
TEST_F(Shell, SettingsClampedOnLoadAndSavedByGroup)
{
  /* stored values past their range come back inside it */
  static const struct { const char *name, *text; } stored[] = {
    {"KeepAspect", "7"}, {"ScaleMeasure", "9"}, {"ScaleUnits", "12"}, {"ScaleQuality", "4"},
    {"CustomResX", "0"}, {"CustomResY", "900000"}, {"Style", "3"}, {"ChooseColor", "8"},
    {"Alignment", "200"}, {"Selected", "40"}, {"Invert", "5"}, {"Mirror", "2"},
  };
  for (const auto &s : stored)
    Store(s.name, s.text);
  SCL_LoadSettings(IMG_SECTION);
  FRM_LoadSettings(IMG_SECTION);
  MAS_LoadSettings(IMG_SECTION);
  TIL_LoadSettings(IMG_SECTION);
  EXPECT_EQ(1, bSclKeepAspect);
  EXPECT_EQ(2, wSclMeasure);
  EXPECT_EQ(3, wSclUnits);
  EXPECT_EQ(1, wSclQuality);
  EXPECT_EQ(1, nSclCustomResX);
  EXPECT_EQ(65535, nSclCustomResY);
  EXPECT_EQ(1, frmInfo.style);
  EXPECT_EQ(2, frmInfo.chosen);
  // Not the nearest limit: 200 falls back to the default 9, although larger alignments exist, such
  // as the 36 saved below.
  EXPECT_EQ(9, frmInfo.alignment);
  EXPECT_EQ(16, wMasSelected);
  EXPECT_EQ(1, bMasInvert);
  EXPECT_EQ(1, bTileMirror);

  /* exit saves the frame, mask and tile groups, not the scale group */
  ForgetSettings();
  frmInfo.alignment = 36;
  wMasSelected = 5;
  bTileMirror = 0;
  // Changed so that a scale group saved by mistake on exit would show up as a stored ScaleQuality.
  wSclQuality = 1;
  QV_ImgLib_Exit();
  EXPECT_EQ("36", Stored("Alignment"));
  EXPECT_EQ("5", Stored("Selected"));
  EXPECT_EQ("0", Stored("Mirror"));
  EXPECT_EQ("<none>", Stored("ScaleQuality"));

  /* with percent units the stored pixel size is kept */
  Store("CustomWidth", "640");
  // In percent the pixel size is not in use, so saving must not replace the stored 640 with the
  // global's 10000. The other scale values are still written, and once the unit is pixels the
  // width is too.
  wSclUnits = SCL_UNIT_PERCENT;
  dwSclCustomWidth = 10000;
  SCL_SaveSettings(IMG_SECTION);
  EXPECT_EQ("640", Stored("CustomWidth"));
  EXPECT_EQ("1", Stored("ScaleQuality"));
  wSclUnits = SCL_UNIT_PIXELS;
  SCL_SaveSettings(IMG_SECTION);
  EXPECT_EQ("10000", Stored("CustomWidth"));
  // The globals outlive the fixture and SetUp does not reset them, so later tests would otherwise
  // start with these values.
  RestoreSettings(StartupSettings());
}

}  // namespace imgp
