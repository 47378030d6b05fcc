/* The frame's rules that need no running program: the command line, the luminance tables,
   the start-up command, the menu enabling and the local status bar's runs. */
#include <gtest/gtest.h>
#include "qvt_support.h"
#include "qvglobals.h"
#include "frame.h"
#include "status.h"
#include "imagerec.h"
#include "fmt.h"
#include <string>
#include <vector>

namespace {

TEST(CommandLine, SwitchesAndFileName)
{
  // result is 1 when a file name is left after the switches, whatever the flags. /LOAD wins over
  // /BATCH in either order, and /LOADER counts as /LOAD. Names come back in upper case with
  // trailing blanks and a surrounding pair of quotes removed, while a lone opening quote stays. A
  // switch behind the name sets its flag but also remains part of the name.
  static const struct {
    const char *line;
    int result;
    WORD flags;
    const char *file;
  } cases[] = {
    {"/NOLOGO /LOAD C:\\My Pictures\\a.bmp", 1, MAI_FLAG_OPEN | MAI_FLAG_NOLOGO, "C:\\MY PICTURES\\A.BMP"},
    {"/load /batch x.gif", 1, MAI_FLAG_OPEN, "X.GIF"},
    {"/batch /load x.gif", 1, MAI_FLAG_OPEN, "X.GIF"},
    {"/BATCH x.gif", 1, MAI_FLAG_BATCH, "X.GIF"},
    {"/BATCH /NOLOGO", 0, MAI_FLAG_BATCH | MAI_FLAG_NOLOGO, ""},
    {"/NOLOGO", 0, MAI_FLAG_NOLOGO, ""},
    {"/NOLOGO   ", 0, MAI_FLAG_NOLOGO, ""},
    {"", 0, 0, ""},
    {"a.bmp", 1, 0, "A.BMP"},
    {"\"C:\\My Pictures\\a.bmp\"", 1, 0, "C:\\MY PICTURES\\A.BMP"},
    {"/NOLOGO \"C:\\My Pictures\\a.bmp\"  ", 1, MAI_FLAG_NOLOGO, "C:\\MY PICTURES\\A.BMP"},
    {"c:\\pics\\b.tif   ", 1, 0, "C:\\PICS\\B.TIF"},
    {"\"\"", 0, 0, ""},
    {"\"half.bmp", 1, 0, "\"HALF.BMP"},
    {"a.bmp /NOLOGO", 1, MAI_FLAG_NOLOGO, "A.BMP /NOLOGO"},
    {"/LOADER y.pcx", 1, MAI_FLAG_OPEN, "Y.PCX"},
  };
  for (const auto &c : cases) {
    std::string buf(c.line);
    // The parser takes writable text, so each literal is copied into a buffer with its own
    // terminator. The buffer lives until the end of the round, which keeps file valid if it points
    // into it.
    std::vector<char> line(buf.begin(), buf.end());
    line.push_back(0);
    LPSTR file = nullptr;
    // All bits set beforehand, so a parser that only added its flags to the old value would fail
    // the comparison.
    WORD flags = 0xFFFF;
    int r = MAI_ParseCommandLine(line.data(), &file, &flags);
    EXPECT_EQ(c.result, r) << "line [" << c.line << "]";
    EXPECT_EQ(c.flags, flags) << "line [" << c.line << "]";
    // A line without a name gives an empty string, not NULL; only a NULL line gives NULL, as
    // checked after the loop.
    ASSERT_NE(nullptr, file) << "line [" << c.line << "]";
    EXPECT_STREQ(c.file, file) << "line [" << c.line << "]";
  }
  // Both results start with values that differ from the expected ones, so the checks show that
  // they are written even when there is no line.
  LPSTR file = (LPSTR)"x";
  WORD flags = 7;
  EXPECT_EQ(0, MAI_ParseCommandLine(nullptr, &file, &flags));
  EXPECT_EQ(0, flags);
  EXPECT_EQ(nullptr, file) << "a NULL line names no file";
}

TEST(Luminance, SpotValues)
{
  MAI_InitLuminance();
  static const struct {
    const char *table;
    const int *t;
    int v;
    int expected;
  } cases[] = {
    {"red", LumRed, 1, 0},        {"red", LumRed, 2, 1},       {"red", LumRed, -2, -1},
    {"red", LumRed, 255, 77},     {"red", LumRed, -256, -77},  {"green", LumGreen, 1, 1},
    {"green", LumGreen, 11, 6},   {"green", LumGreen, 111, 66}, {"green", LumGreen, 255, 150},
    {"green", LumGreen, -256, -151}, {"blue", LumBlue, 2, 0},  {"blue", LumBlue, 255, 28},
    {"red", LumRed, 0, 0},        {"blue", LumBlue, -1, 0},
  };
  // v runs from -256 to 255 and each table has 512 entries, so v is found at index v + 256: -256
  // at 0, 0 at 256 and 255 at 511. Negative values keep their sign, as red gives 1 for 2 and -1
  // for -2.
  for (const auto &c : cases)
    EXPECT_EQ(c.expected, c.t[c.v + 256]) << c.table << " v=" << c.v;
  // 77 + 150 + 28 = 255, so the rounding of the three shares loses nothing at full brightness.
  EXPECT_EQ(255, LumRed[511] + LumGreen[511] + LumBlue[511]) << "v = 255 sums to 255";
}

TEST(StartupCommand, SwitchesThenSetting)
{
  // A batch or open flag decides before the setting is looked at: MAI_FLAG_OPEN with setting 2
  // still opens. MAI_FLAG_NOLOGO names no command, so the setting applies. Settings other than 1
  // and 2, negative ones included, start nothing.
  static const struct {
    WORD flags;
    int setting;
    UINT command;
  } cases[] = {
    {0, 0, 0},
    {0, 1, QV_CMD_OPEN},
    {0, 2, QV_CMD_BATCH},
    {0, 3, 0},
    {0, -1, 0},
    {MAI_FLAG_OPEN, 2, QV_CMD_OPEN},
    {MAI_FLAG_BATCH, 1, QV_CMD_BATCH},
    {MAI_FLAG_NOLOGO, 2, QV_CMD_BATCH},
    {MAI_FLAG_BATCH | MAI_FLAG_NOLOGO, 0, QV_CMD_BATCH},
  };
  for (const auto &c : cases)
    EXPECT_EQ(c.command, MAI_StartupCommand(c.flags, c.setting))
        << "flags " << c.flags << " startup " << c.setting;
}

TEST(CloseQuestion, UntitledWindowGoesToSaveAs)
{
  /* no type, and indexes outside the table, never reach the type table */
  static const int types[] = {-1, -2, FMT_GetLastIndex() + 1, 0x7FFFFFFF};
  // FMT_GetLastIndex() + 1 is the first index past the table and 0x7FFFFFFF the largest int, so
  // the upper limit is tried both at its edge and far beyond.
  for (int t : types)
    EXPECT_EQ(1, MAI_SaveNeedsSaveAs(t)) << "type " << t;
}

/* ---- menu enabling, applied to the program's own "FrameMenu" ---- */

struct MenuState {
  UINT id;
  int enabled;  /* 1, 0, or -1 = not looked at */
  int checked;
};

// Counts an item as enabled only if neither grey nor disabled is set. For an item that does not
// exist GetMenuState returns all bits set, which reads as 0 here, so a wrong id cannot pass for an
// enabled item.
static int Enabled(HMENU m, UINT item, UINT by)
{
  UINT s = GetMenuState(m, item, by);
  return (s & (MF_GRAYED | MF_DISABLED)) ? 0 : 1;
}

// Here a missing item reads as checked, because the all-bits result includes MF_CHECKED; a check
// for 0 therefore also proves that the item exists.
static int Checked(HMENU m, UINT item, UINT by)
{
  return (GetMenuState(m, item, by) & MF_CHECKED) ? 1 : 0;
}

// Each test loads its own copy of the menu, so changes do not reach other tests. Within one test
// the menu is kept from case to case, and a rule has to undo what the case before it set.
class MenuRule : public testing::Test {
protected:
  void SetUp() override
  {
    menu = LoadMenuA(hInst, "FrameMenu");
    ASSERT_NE(nullptr, menu);
  }
  // The menu belongs to no window that would free it, so it is destroyed here, together with its
  // popups.
  void TearDown() override { DestroyMenu(menu); }
  HMENU menu = nullptr;
};

/* Facts of the active window: none, a movie, an empty window, and images of each depth */
static const MENUFACTS kNone = {0, 0, 0, 0, 0};
// The values are, in order: a window, a movie, an image, colour, the bit depth, a running batch
// and a running print job. The last two are zero when left out.
static const MENUFACTS kMovie = {1, 1, 0, 1, 24};
static const MENUFACTS kEmpty = {1, 0, 0, 1, 0};

TEST_F(MenuRule, FilePopup)
{
  HMENU file = GetSubMenu(menu, 0);
  // A batch run greys only Batch, and a print job greys Print and Printer Setup; the other items
  // depend on the window alone. A movie can be closed and offers Save As, but not Save, Print or
  // Info.
  static const struct {
    const char *what;
    MENUFACTS f;
    int close, save, print, info, saveas, batch, setup;
  } cases[] = {
    {"no window", kNone, 0, 0, 0, 0, 0, 1, 1},
    {"movie", kMovie, 1, 0, 0, 0, 1, 1, 1},
    {"empty window", kEmpty, 1, 0, 0, 0, 0, 1, 1},
    {"8-bit image", {1, 0, 1, 1, 8}, 1, 1, 1, 1, 1, 1, 1},
    /* one batch run and one print job at a time */
    {"8-bit image during a batch", {1, 0, 1, 1, 8, 1, 0}, 1, 1, 1, 1, 1, 0, 1},
    {"8-bit image during a print job", {1, 0, 1, 1, 8, 0, 1}, 1, 1, 0, 1, 1, 1, 0},
    {"no window during a batch", {0, 0, 0, 0, 0, 1, 0}, 0, 0, 0, 0, 0, 0, 1},
  };
  // The order helps: the first case greys what the 8-bit image needs, so the rule must switch
  // items on as well as off.
  for (const auto &c : cases) {
    MAI_ApplyMenuRule(file, MAI_POPUP_FILE, &c.f);
    EXPECT_EQ(c.close, Enabled(file, QV_CMD_CLOSE, MF_BYCOMMAND)) << c.what << ": Close";
    EXPECT_EQ(c.save, Enabled(file, QV_CMD_SAVE, MF_BYCOMMAND)) << c.what << ": Save";
    EXPECT_EQ(c.print, Enabled(file, QV_CMD_PRINT, MF_BYCOMMAND)) << c.what << ": Print";
    EXPECT_EQ(c.info, Enabled(file, QV_CMD_IMAGEINFO, MF_BYCOMMAND)) << c.what << ": Info";
    EXPECT_EQ(c.saveas, Enabled(file, QV_CMD_SAVEAS, MF_BYCOMMAND)) << c.what << ": Save As";
    EXPECT_EQ(c.batch, Enabled(file, QV_CMD_BATCH, MF_BYCOMMAND)) << c.what << ": Batch";
    EXPECT_EQ(c.setup, Enabled(file, QV_CMD_PRINTSETUP, MF_BYCOMMAND)) << c.what << ": Printer Setup";
    EXPECT_EQ(1, Enabled(file, QV_CMD_OPEN, MF_BYCOMMAND)) << c.what << ": Open is left alone";
  }
}

TEST_F(MenuRule, ColorsPopupByDepth)
{
  HMENU colors = GetSubMenu(menu, 3);
  /* enabled state of the items, in the order of `ids`, and the checked position 3-8 */
  static const UINT ids[] = {1809, 1810, 1824, 1825, 1826, 1827, 1828, 1840, 1841, 1842, 1843,
                             1844, 1856, 1857, 1858, 1872, 1873, 1878, 1879};
  // Character i of enabled belongs to ids[i], so each string is 19 characters long. For a 1-bit
  // image the third character is 1, so item 1824 is enabled, while 1809 and 1810 are grey.
  // checkedPos rises from 3 to 8 with the depth.
  static const struct {
    int bits;
    const char *enabled;  /* one character per id above */
    int checkedPos;
  } cases[] = {
    {1, "0010000100001000111", 3},
    {4, "1100000100001000111", 4},
    {8, "1101111000001000111", 5},
    {16, "1101111011110000111", 6},
    {24, "1101111011110110011", 7},
    {32, "1101111011110111000", 8},
  };
  for (const auto &c : cases) {
    MENUFACTS f = {1, 0, 1, 1, c.bits};
    MAI_ApplyMenuRule(colors, MAI_POPUP_COLORS, &f);
    for (size_t i = 0; i < sizeof(ids) / sizeof(ids[0]); i++)
      EXPECT_EQ(c.enabled[i] - '0', Enabled(colors, ids[i], MF_BYCOMMAND))
          << c.bits << "-bit image, item " << ids[i];
    // Any image enables the first nine positions, popups included; the differences between depths
    // lie in the single items checked above.
    for (int pos = 0; pos <= 8; pos++)
      EXPECT_EQ(1, Enabled(colors, pos, MF_BYPOSITION)) << c.bits << "-bit, position " << pos;
    // Exactly one of the six depths may be ticked. As the menu is reused, this also shows that the
    // tick of the previous depth was removed.
    for (int pos = 3; pos <= 8; pos++)
      EXPECT_EQ(pos == c.checkedPos ? 1 : 0, Checked(colors, pos, MF_BYPOSITION))
          << c.bits << "-bit, position " << pos;
    EXPECT_EQ(1, Checked(colors, QV_CMD_COLOR, MF_BYCOMMAND)) << c.bits << "-bit colour image";
    EXPECT_EQ(0, Checked(colors, QV_CMD_GRAY, MF_BYCOMMAND)) << c.bits << "-bit colour image";
  }
  // The fourth value is 0 here, which moves the tick from colour to grey; the depth alone does not
  // decide it, since 8 bits was a colour image above.
  MENUFACTS grey = {1, 0, 1, 0, 8};
  MAI_ApplyMenuRule(colors, MAI_POPUP_COLORS, &grey);
  EXPECT_EQ(0, Checked(colors, QV_CMD_COLOR, MF_BYCOMMAND)) << "grey image";
  EXPECT_EQ(1, Checked(colors, QV_CMD_GRAY, MF_BYCOMMAND)) << "grey image";
}

TEST_F(MenuRule, ColorsPopupWithoutImageGreysNinePositionsOnly)
{
  HMENU colors = GetSubMenu(menu, 3);
  MENUFACTS image = {1, 0, 1, 1, 8};
  // Puts the menu into a known state first: the 8-bit image greys the 256-colour item, enables the
  // 16-colour one and ticks position 5. The loop then checks that these three survive while the
  // nine positions go grey.
  MAI_ApplyMenuRule(colors, MAI_POPUP_COLORS, &image);
  static const struct {
    const char *what;
    MENUFACTS f;
  } cases[] = {{"no window", kNone}, {"movie", kMovie}, {"empty window", kEmpty}};
  for (const auto &c : cases) {
    MAI_ApplyMenuRule(colors, MAI_POPUP_COLORS, &c.f);
    for (int pos = 0; pos <= 8; pos++)
      EXPECT_EQ(0, Enabled(colors, pos, MF_BYPOSITION)) << c.what << ", position " << pos;
    /* the items inside the popups keep what the last image gave them */
    EXPECT_EQ(0, Enabled(colors, QV_CMD_256_FLAT, MF_BYCOMMAND)) << c.what;
    EXPECT_EQ(1, Enabled(colors, QV_CMD_16_FLAT, MF_BYCOMMAND)) << c.what;
    EXPECT_EQ(1, Checked(colors, 5, MF_BYPOSITION)) << c.what << ": 256 Colors stays checked";
  }
}

TEST_F(MenuRule, EditAndWindowPopups)
{
  HMENU edit = GetSubMenu(menu, 1);
  HMENU window = GetSubMenu(menu, 4);
  // Both items are enabled first, so that the grey state checked below can come only from the
  // rule.
  EnableMenuItem(edit, QV_CMD_PASTE, MF_BYCOMMAND | MF_ENABLED);
  EnableMenuItem(edit, QV_CMD_PASTEPAL, MF_BYCOMMAND | MF_ENABLED);
  MAI_ApplyMenuRule(edit, MAI_POPUP_EDIT, &kMovie);
  EXPECT_EQ(0, Enabled(edit, QV_CMD_PASTE, MF_BYCOMMAND)) << "movie: Paste greyed";
  EXPECT_EQ(0, Enabled(edit, QV_CMD_PASTEPAL, MF_BYCOMMAND)) << "movie: Paste Palette greyed";
  static const UINT items[] = {QV_CMD_TILE, QV_CMD_CASCADE, QV_CMD_ARRANGE, QV_CMD_CLOSEALL};
  for (UINT id : items)
    EnableMenuItem(window, id, MF_BYCOMMAND | MF_GRAYED);
  // Greyed beforehand and applied without a window, so the rule is seen to enable all four
  // whatever the facts say.
  MAI_ApplyMenuRule(window, MAI_POPUP_WINDOW, &kNone);
  for (UINT id : items)
    EXPECT_EQ(1, Enabled(window, id, MF_BYCOMMAND)) << "window item " << id;
}

/* ---- the local status bar's line ---- */

static std::string Runs(const STA_IMAGEFACTS &f, int *centred)
{
  // The longest line expected below has nine runs, so 16 leaves room and no line is cut off.
  STA_RUN runs[16];
  int n = STA_BuildImageRuns(&f, runs, 16, centred);
  std::string out;
  for (int i = 0; i < n; i++) {
    // Turns the colour into a letter: B blue, R red, K black. Another colour gives "?", which
    // matches none of the expected texts and so fails the comparison.
    const char *c = runs[i].colour == RGB(0, 0, 255) ? "B" : runs[i].colour == RGB(255, 0, 0) ? "R" : runs[i].colour == RGB(0, 0, 0) ? "K" : "?";
    out += std::string("[") + c + ":" + runs[i].text + "]";
  }
  return out;
}

TEST(StatusBar, LocalBarRuns)
{
  // Size is the row rounded up to 32 bits, times the height: 10 pixels of 24 bits are 30 bytes,
  // padded to 32, and three rows make 96. It uses hbits, while the type text uses bits: the 16-bit
  // case has 24 header bits, so 48 bits take 8 bytes and two rows give 16. A compressed file shows
  // its size in red, -1 shows as NA, and sound and music have no size run.
  static const struct {
    const char *what;
    int state;
    DWORD flags;
    int bits;
    long w, h;
    int hbits;
    long fileSize;
    int compressed;
    const char *desc;
    int centred;
    const char *runs;
  } cases[] = {
    {"no window", 0, 0, 0, 0, 0, 0, 0, 0, "", 1, "[K:<< No Active Image >>]"},
    {"empty window", 1, 0, 0, 0, 0, 0, 0, 0, "", 1, "[K:<< Empty Window >>]"},
    {"24-bit image", 2, IMF_COLOR, 24, 10, 3, 24, 1234, 0, "BMP- Windows Bitmap", 0,
     "[K:Type: ][B:24-Bit][K:, Size: ][B:96 (10 x 3)][K:, File Size:][B: 1234]"
     "[K:, Format: ][B:BMP- Windows Bitmap]"},
    {"1-bit, 33 wide, compressed, modified", 2, IMF_MODIFIED, 1, 33, 2, 1, 77, 1, "PCX- PC Paintbrush", 0,
     "[K:Type: ][B:Monochrome][K:, Size: ][B:16 (33 x 2)][K:, File Size:][R: 77]"
     "[K:, Format: ][B:PCX- PC Paintbrush][K:; Modified]"},
    {"unknown file size", 2, 0, 8, 4, 4, 8, -1, 0, "GIF- Compuserve", 0,
     "[K:Type: ][B:256-Color][K:, Size: ][B:16 (4 x 4)][K:, File Size:][B: NA]"
     "[K:, Format: ][B:GIF- Compuserve]"},
    {"sound", 2, IMF_SOUND, 8, 1, 1, 8, 5000, 0, "WAV- Windows WAV Format", 0,
     "[K:Type: ][B:Waveform][K:, File Size:][B: 5000][K:, Format: ][B:WAV- Windows WAV Format]"},
    {"music", 2, IMF_MUSIC, 8, 1, 1, 8, 300, 0, "MID- MIDI Format", 0,
     "[K:Type: ][B:MIDI][K:, File Size:][B: 300][K:, Format: ][B:MID- MIDI Format]"},
    {"16-bit", 2, 0, 16, 2, 2, 24, 10, 0, "TGA- Targa format", 0,
     "[K:Type: ][B:16-Bit][K:, Size: ][B:16 (2 x 2)][K:, File Size:][B: 10]"
     "[K:, Format: ][B:TGA- Targa format]"},
  };
  for (const auto &c : cases) {
    STA_IMAGEFACTS f;
    // Clears the fields that the table does not set, so no case depends on stack contents.
    memset(&f, 0, sizeof(f));
    f.state = c.state;
    f.flags = c.flags;
    f.bits = c.bits;
    f.width = c.w;
    f.height = c.h;
    f.headerBits = c.hbits;
    f.fileSize = c.fileSize;
    f.compressed = c.compressed;
    lstrcpynA(f.description, c.desc, sizeof(f.description));
    // Neither 0 nor 1, so a call that left centred unset would fail the check.
    int centred = -1;
    EXPECT_EQ(c.runs, Runs(f, &centred)) << c.what;
    EXPECT_EQ(c.centred, centred) << c.what;
  }
}

TEST(UnitConverter, PixelsAndDialogUnits)
{
  // With a second argument of 0 the value is already in pixels and comes back unchanged.
  EXPECT_EQ(37, MAI_ConvertUnits(37, 0));
  // The high word is the height of a dialog base unit, and a vertical dialog unit is an eighth of
  // it. With a base of 16, 8 units give 16 pixels and -3 units give -6; dividing without a sign
  // would turn the latter into a huge number.
  long base = HIWORD(GetDialogBaseUnits());
  EXPECT_EQ(8 * base / 8, MAI_ConvertUnits(8, 1));
  EXPECT_EQ(-3 * base / 8, MAI_ConvertUnits(-3, 1)) << "signed division";
}

}  // namespace
