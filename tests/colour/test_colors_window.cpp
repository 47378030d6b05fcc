/* The Colors commands on real image windows: each installs its result as an edit, and undo
   brings back the image, the depth field and the colour flag from before it. */
#include "imw_harness.h"
#include "colour_support.h"
#include "colormenu.h"
#include "medcut.h"
#include "flatcut.h"
#include "dither.h"
#include "thermo.h"
#include "frame.h"

namespace {

enum Op { GRAY, FLAT, FLATDITHER, OPT, OPTDITHER, INCREASE };

struct Command {
  UINT id;                  /* menu command */
  const char *name;
  Op op;
  int arg;
  BYTE alpha;
  int minDepth, maxDepth;   /* offered when minDepth <= depth <= maxDepth */
  int storage;              /* bits per pixel of the new image; 0: 8 from 16 bits up, else kept */
  int field;                /* depth field afterwards; 0: 8 from 16 up, else kept */
};

/* The menu's commands with the depths at which the menu offers them: reductions only to a
   lower depth, increases only to a higher one. */
static const Command kCommands[] = {
  {1281, "Gray", GRAY, 0, 0, 1, 32, 0, 0},
  {1809, "Monochrome > Flat Cut", FLAT, 1, 0, 2, 32, 1, 1},
  {1810, "Monochrome > Flat Cut with Dither", FLATDITHER, 1, 0, 2, 32, 1, 1},
  {1825, "16 Colors > Flat Cut", FLAT, 4, 0, 5, 32, 4, 4},
  {1826, "16 Colors > Optimized Cut", OPT, 16, 0, 5, 32, 4, 4},
  {1827, "16 Colors > Flat Cut with Dither", FLATDITHER, 4, 0, 5, 32, 4, 4},
  {1828, "16 Colors > Optimized Cut with Dither", OPTDITHER, 16, 0, 5, 32, 4, 4},
  {1824, "16 Colors > Increase colors to 16", INCREASE, 4, 0, 1, 3, 4, 4},
  {1841, "256 Colors > Flat Cut", FLAT, 8, 0, 9, 32, 8, 8},
  {1842, "256 Colors > Optimized Cut", OPT, 256, 0, 9, 32, 8, 8},
  {1843, "256 Colors > Flat Cut with Dither", FLATDITHER, 8, 0, 9, 32, 8, 8},
  {1844, "256 Colors > Optimized Cut with Dither", OPTDITHER, 256, 0, 9, 32, 8, 8},
  {1840, "256 Colors > Increase colors to 256", INCREASE, 8, 0, 1, 7, 8, 8},
  {1857, "16-Bit Color > Flat Cut", FLAT, 16, 0, 17, 32, 24, 16},
  {1858, "16-Bit Color > Flat Cut with Dither", FLATDITHER, 16, 0, 17, 32, 24, 16},
  {1856, "16-Bit Color > Increase color to 16-bit", INCREASE, 16, 0, 1, 15, 24, 16},
  {1872, "24-Bit Color > Decrease color to 24-bit", FLAT, 24, 0, 25, 32, 24, 24},
  {1873, "24-Bit Color > Increase color to 24-bit", INCREASE, 24, 0, 1, 23, 24, 24},
  {1878, "32-Bit Color > Increase color to 32-bit (Opaque)", INCREASE, 32, 255, 1, 31, 32, 32},
  {1879, "32-Bit Color > Increase color to 32-bit (Transparent)", INCREASE, 32, 0, 1, 31, 32, 32},
};

static void RunCommand(const Command &c, HWND w)
{
  switch (c.op) {
  case GRAY: CLR_Gray(w); break;
  case FLAT: CLR_FlatCut(w, c.arg); break;
  case FLATDITHER: CLR_FlatCutDither(w, c.arg); break;
  case OPT: CLR_OptimizedCut(w, c.arg); break;
  case OPTDITHER: CLR_OptimizedCutDither(w, c.arg); break;
  default: CLR_IncreaseDepth(w, c.arg, c.alpha); break;
  }
}

/* A colourful image of a window depth: palette images with a colour table, depth 16 as
   24-bit storage with 5 significant bits per channel. */
static HGLOBAL ImageOfDepth(int depth)
{
  const int w = 37, h = 21;
  auto rgb = [](int x, int y) { return (uint32_t)((x * 0x070B13 + y * 0x0D0305) & 0xFFFFFF); };
  if (depth <= 8) {
    std::vector<RGBQUAD> table;
    for (int i = 0; i < (1 << depth); i++)
      table.push_back(clrt::Rgb((uint32_t)(i * 0x3F1D0B + 0x402010) & 0xFFFFFF));
    return qvt::MakeDib(w, h, depth, table, [&](int x, int y) { return (uint32_t)((x + y * 3) % (1 << depth)); });
  }
  if (depth == 16)
    return qvt::MakeDib(w, h, 24, {}, [&](int x, int y) { return rgb(x, y) & 0xF8F8F8; });
  return qvt::MakeDib(w, h, depth, {}, [&](int x, int y) { return rgb(x, y) | (depth == 32 ? 0x80000000u : 0); });
}

/* The frame's Colors popup as the program builds it */
struct ColorsMenu {
  HMENU bar, popup;
  ColorsMenu()
  {
    bar = LoadMenuA(hInst, "FrameMenu");
    popup = bar ? GetSubMenu(bar, 3) : NULL;
    hMenuColors = popup;
  }
  ~ColorsMenu()
  {
    hMenuColors = NULL;
    if (bar)
      DestroyMenu(bar);
  }
  /* opens the popup for the active window as the frame does */
  void Open(HWND active)
  {
    hwndActiveImage = active;
    MAI_InitMenuPopup(popup);
  }
  bool Enabled(UINT id) { return !(GetMenuState(popup, id, MF_BYCOMMAND) & (MF_GRAYED | MF_DISABLED)); }
  bool Checked(UINT pos) { return (GetMenuState(popup, pos, MF_BYPOSITION) & MF_CHECKED) != 0; }
};

/* Every command of the popup, on images of every depth: the menu offers exactly the
   commands for that depth, each runs from the frame's command dispatch as an edit, and undo
   brings back the image, its depth and its colour flag. */
TEST(ColorsWindow, EveryOfferedCommandWithUndo)
{
  imwt::Frame frame;
  ColorsMenu menu;
  ASSERT_TRUE(menu.popup != NULL);
  static const struct {
    int depth;
    int checkedPos;   /* the submenu that shows the depth */
  } depths[] = {{1, 3}, {4, 4}, {8, 5}, {16, 6}, {24, 7}, {32, 8}};
  for (const auto &d : depths) {
    const int depth = d.depth;
    /* one window per depth: after each command's undo it holds its first image again */
    HGLOBAL img = ImageOfDepth(depth);
    HWND w = frame.Open(img, depth);
    ASSERT_TRUE(w != NULL) << "depth " << depth;
    DWORD flagsBefore = (DWORD)IMW_GetField(w, IMW_FLAGS);
    ASSERT_TRUE(flagsBefore & IMF_COLOR) << "depth " << depth << ": a colour image to begin with";
    menu.Open(w);
    for (UINT pos = 3; pos <= 8; pos++)
      EXPECT_EQ(pos == (UINT)d.checkedPos, menu.Checked(pos)) << "depth " << depth << ", submenu " << pos;
    EXPECT_TRUE(menu.Enabled(QV_CMD_COLOR)) << "depth " << depth;
    EXPECT_TRUE(menu.Checked(0)) << "depth " << depth << ": Color checked";
    EXPECT_FALSE(menu.Checked(1)) << "depth " << depth << ": Gray not checked";

    for (const auto &c : kCommands) {
      std::string what = std::string(c.name) + " on depth " + std::to_string(depth);
      bool offered = depth >= c.minDepth && depth <= c.maxDepth;
      menu.Open(w);
      ASSERT_EQ(offered, menu.Enabled(c.id)) << what << ": menu state";
      if (!offered)
        continue;
      /* the one increase that only relabels the image is checked on its own below */
      if (depth == 16 && c.op == INCREASE && c.arg == 24)
        continue;
      IMW_SetFlag(w, IMF_MODIFIED, 0);

      MAI_Command(frame.frame, c.id, 0);
      imwt::Pump();
      HDIB now = IMW_GetHDib(w);
      ASSERT_TRUE(now != NULL) << what;
      EXPECT_TRUE(now != img) << what << ": a new image is installed";
      int kept = depth <= 8 ? depth : 8;
      EXPECT_EQ(c.storage ? c.storage : kept, qvt::DibHeader(now).biBitCount) << what;
      EXPECT_EQ((DWORD_PTR)(c.field ? c.field : kept), IMW_GetField(w, IMW_BITCOUNT)) << what;
      EXPECT_EQ(1, IMW_TestFlag(w, IMF_MODIFIED)) << what;
      if ((c.arg == 1 && c.op != INCREASE) || c.op == GRAY) {
        EXPECT_EQ(0, IMW_TestFlag(w, IMF_COLOR)) << what << ": black and white or grey is not colour";
        menu.Open(w);
        EXPECT_TRUE(menu.Checked(1)) << what << ": Gray checked";
      }

      ASSERT_EQ(1, IMW_CanUndo(w)) << what;
      IMW_SwapUndo(w, 1, 1);
      EXPECT_TRUE(IMW_GetHDib(w) == img) << what << ": undo brings the image back";
      EXPECT_EQ((DWORD_PTR)depth, IMW_GetField(w, IMW_BITCOUNT)) << what << ": and the depth";
      EXPECT_EQ(flagsBefore & IMF_COLOR, (DWORD)IMW_GetField(w, IMW_FLAGS) & IMF_COLOR) << what << ": and the colour flag";
    }
    SendMessageA(frame.client, WM_MDIDESTROY, (WPARAM)w, 0);
    imwt::Pump();
  }
  hwndActiveImage = NULL;
}

/* Without an active window holding an image the nine entries are greyed. */
TEST(ColorsWindow, NothingOfferedWithoutAnImage)
{
  imwt::Frame frame;
  ColorsMenu menu;
  HWND empty = frame.Open(NULL, 24);
  for (HWND active : {(HWND)NULL, empty}) {
    menu.Open(active);
    for (UINT pos = 0; pos <= 8; pos++) {
      if (pos == 2)
        continue;   /* the separator */
      EXPECT_TRUE(GetMenuState(menu.popup, pos, MF_BYPOSITION) & MF_GRAYED)
          << (active ? "empty window" : "no window") << ", position " << pos;
    }
  }
  hwndActiveImage = NULL;
}

/* The program gives the engines its thermometer, owned by the frame, and they close it at the
   end. */
static HWND s_seenThermometer, s_seenOwner;
static void OpenAndLook(HWND owner, const char *text)
{
  TRM_Open(owner, text);
  s_seenThermometer = TRM_GetWindow();
  s_seenOwner = owner;
}
static const CLRPROGRESS kWatchedThermometer = {OpenAndLook, TRM_SetRange, TRM_SetPos, TRM_SetText, TRM_Close};

TEST(ColorsWindow, ThermometerDuringACut)
{
  imwt::Frame frame;
  const CLRPROGRESS *program = &TRM_Progress;
  EXPECT_TRUE(program->open == TRM_Open && program->setRange == TRM_SetRange && program->setPos == TRM_SetPos &&
              program->setText == TRM_SetText && program->close == TRM_Close);
  HWND w = frame.Open(ImageOfDepth(24), 24);
  CLR_SetProgress(&kWatchedThermometer);
  s_seenThermometer = s_seenOwner = NULL;
  CLR_FlatCutDither(w, 8);
  CLR_SetProgress(NULL);
  EXPECT_TRUE(s_seenThermometer != NULL);
  EXPECT_TRUE(s_seenOwner == frame.frame);
  EXPECT_TRUE(TRM_GetWindow() == NULL) << "closed at the end";
}

/* A depth-16 window already holds 24-bit storage: increasing it to 24 bits changes only
   the depth field; to 32 bits it converts. */
TEST(ColorsWindow, DepthSixteenHoldsTwentyFourBits)
{
  imwt::Frame frame;
  HGLOBAL img = ImageOfDepth(16);
  HWND w = frame.Open(img, 16);
  ASSERT_TRUE(w != NULL);
  IMW_SetFlag(w, IMF_MODIFIED, 0);
  CLR_IncreaseDepth(w, 24, 0);
  EXPECT_TRUE(IMW_GetHDib(w) == img);
  EXPECT_EQ((DWORD_PTR)24, IMW_GetField(w, IMW_BITCOUNT));
  EXPECT_EQ(0, IMW_TestFlag(w, IMF_MODIFIED));
  CLR_IncreaseDepth(w, 32, 0);
  HDIB wide = IMW_GetHDib(w);
  ASSERT_TRUE(wide != img);
  EXPECT_EQ(32, qvt::DibHeader(wide).biBitCount);
  EXPECT_EQ(qvt::DibPixel(img, 3, 2), qvt::DibPixel(wide, 3, 2)) << "transparent: fourth byte 0";
}

/* A failing command leaves the window as it was. */
TEST(ColorsWindow, FailureChangesNothing)
{
  imwt::Frame frame;
  qvt::Recorder boxes(ZRK_ERR_SetErrorMethod);
  static const struct {
    const char *what;
    int depth;
    Op op;
    int arg;
    const char *message;
  } cases[] = {
    {"flat cut", 24, FLAT, 4, "Not enough memory to perform operation"},
    {"dithered flat cut", 24, FLATDITHER, 8, "Not enough memory to perform operation"},
    {"optimized cut", 24, OPT, 256, "Not enough memory to perform operation"},
    {"dithered optimized cut", 24, OPTDITHER, 16, "Not enough memory to perform operation"},
    {"increase", 8, INCREASE, 24, "Not enough memory to perform operation"},
  };
  for (const auto &c : cases) {
    boxes.clear();
    HGLOBAL img = ImageOfDepth(c.depth);
    HWND w = frame.Open(img, c.depth);
    IMW_SetFlag(w, IMF_MODIFIED, 0);
    Command cmd = {0, c.what, c.op, c.arg, 0, 0, 32, 0, 0};
    CLR_FailAllocation(1);
    RunCommand(cmd, w);
    CLR_FailAllocation(0);
    EXPECT_TRUE(IMW_GetHDib(w) == img) << c.what;
    EXPECT_EQ((DWORD_PTR)c.depth, IMW_GetField(w, IMW_BITCOUNT)) << c.what;
    EXPECT_EQ(0, IMW_TestFlag(w, IMF_MODIFIED)) << c.what;
    EXPECT_EQ(0, IMW_CanUndo(w)) << c.what;
    EXPECT_EQ(c.message, boxes.last()) << c.what;
    SendMessageA(frame.client, WM_MDIDESTROY, (WPARAM)w, 0);
    imwt::Pump();
  }
}

/* The menu's optimized cut shows its progress display again after a host's staged cut. */
TEST(ColorsWindow, OptimizedCutShowsProgressAfterAStagedCut)
{
  imwt::Frame frame;
  EXPECT_EQ(1, MCT_HostStage(QVM_ReduceBegin, NULL));
  EXPECT_EQ(0, MCT_GetProgress());
  MCT_HostStage(QVM_ReduceEnd, NULL);
  HWND w = frame.Open(ImageOfDepth(24), 24);
  clrt::ProgressRecorder rec;
  CLR_OptimizedCut(w, 256);
  ASSERT_FALSE(rec.calls.empty());
  EXPECT_EQ("o(Performing a Median Cut Color Reduction)", rec.trace().substr(0, 42));
}

}  // namespace
