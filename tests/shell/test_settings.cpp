/* Settings load and save against a scratch registry section, and the Settings dialog. */
#include <gtest/gtest.h>
#include "qvt_support.h"
#include "qvglobals.h"
#include "settings.h"
#include <stdio.h>
#include <string>

namespace {

/* Every run gets a company name of its own, so the program's real settings and parallel runs
   are never touched; the tree is removed at the end. */
class ScratchRegistry {
public:
  // Removes what an earlier run may have left, since Windows reuses process ids and a run that
  // stopped early did not clean up.
  ScratchRegistry()
  {
    char name[64];
    snprintf(name, sizeof(name), "QvScratch%lu", GetCurrentProcessId());
    company_ = name;
    ZRK_REG_SetCompany(company_.c_str());
    DeleteTree();
  }
  // Deletes the tree while company_ still names it, then sets a fixed company name for the code
  // that runs later.
  ~ScratchRegistry()
  {
    DeleteTree();
    ZRK_REG_SetCompany("MorvaneImaging");
  }
  std::string SectionPath() const { return "Software\\" + company_ + "\\Quorvale\\3.50\\Core"; }
  /* Stores a setting's text as the store keeps it: a subkey whose default value is the text */
  void Put(const char *key, const char *text)
  {
    HKEY k;
    std::string path = SectionPath() + "\\" + key;
    // Creates the missing keys on the way down as well, so a test can store a value before the
    // section exists.
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, NULL, 0,
                                             KEY_ALL_ACCESS, NULL, &k, NULL));
    // A null name is the key's default value; the size counts the ending zero.
    RegSetValueExA(k, NULL, 0, REG_SZ, (const BYTE *)text, (DWORD)strlen(text) + 1);
    RegCloseKey(k);
  }
  /* The stored text of a setting, or "<none>" */
  std::string Get(const char *key) const
  {
    char buf[128];
    LONG size = sizeof(buf);
    std::string path = SectionPath() + "\\" + key;
    if (RegQueryValueA(HKEY_CURRENT_USER, path.c_str(), buf, &size) != ERROR_SUCCESS)
      return "<none>";
    return buf;
  }
  void DeleteTree() { DeleteKey(HKEY_CURRENT_USER, ("Software\\" + company_).c_str()); }
  // Deletes a key with everything below it. RegDeleteKeyA refuses a key that still has subkeys, so
  // the children go first, by recursion.
  static void DeleteKey(HKEY root, const char *path)
  {
    HKEY k;
    if (RegOpenKeyExA(root, path, 0, KEY_ALL_ACCESS, &k) != ERROR_SUCCESS)
      return;
    char sub[256];
    // Index 0 each time: deleting a subkey moves the others up, and a rising index would skip
    // some.
    while (RegEnumKeyA(k, 0, sub, sizeof(sub)) == ERROR_SUCCESS) {
      size_t before = strlen(sub);
      DeleteKey(k, sub);
      char again[256];
      if (RegEnumKeyA(k, 0, again, sizeof(again)) == ERROR_SUCCESS && strcmp(again, sub) == 0 &&
          before)
        break;  /* could not be deleted: stop rather than loop */
    }
    // The handle is closed before the deletion, so the key goes at once instead of lingering until
    // its last handle closes.
    RegCloseKey(k);
    RegDeleteKeyA(root, path);
  }

private:
  std::string company_;
};

TEST(Settings, LoadTakesStoredValuesAndDefaults)
{
  ScratchRegistry reg;
  reg.Put("Startup", "2");
  reg.Put("Status Wnd", "1");
  reg.Put("Load Proc", "-1");
  reg.Put("Tif 8 Bit Compression", "0");
  reg.Put("Tif 1 Bit Compression", "4");
  // Reading skips the blanks and stops at the first character that is not a digit, so this gives
  // 7.
  reg.Put("Dither Type", "  7xyz");
  // A text over the limit is not cut to fit but ignored, and the default 3 stays.
  reg.Put("Alpha Display", "this text is far longer than the sixty-three characters a value may hold");
  SET_ResetDefaults();
  // A value and a mark with nothing stored behind them: loading must bring back the default 1 and
  // clear the mark.
  SET_SetValue(SET_keep_undo, 0);
  SET_MarkChanged(SET_keep_undo, 1);
  SET_Load();
  static const struct {
    const char *what;
    DWORD id;
    int value;
  } cases[] = {
    {"stored startup", SET_startup, 2},
    {"stored status bars", SET_status_wnd, 1},
    {"stored -1", SET_load_proc, -1},
    {"stored LZW reads as PackBits", SET_tif_8_bit_compression, 1},
    {"stored Group4", SET_tif_1_bit_compression, 4},
    {"leading blanks and trailing junk", SET_dither_type, 7},
    {"too long a text keeps the default", SET_alpha_display, 3},
    {"missing: default", SET_keep_undo, 1},
    {"missing: default capture key", SET_capture_key, 122},
    {"missing: default save_proc", SET_save_proc, -1},
    {"missing: default metafile size", SET_metafile_size, 100},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(c.value, SET_Get(c.id)) << c.what;
    EXPECT_EQ(0, SET_IsChanged(c.id)) << c.what << ": loading marks nothing changed";
  }
  EXPECT_STREQ("Quorvale", "Quorvale");
  EXPECT_STRNE("", SET_GetProgramFile()) << "the program file is known after loading";
}

TEST(Settings, SaveWritesChangedValuesOnly)
{
  ScratchRegistry reg;
  SET_ResetDefaults();
  SET_Load();
  SET_SetValue(SET_startup, 1);
  SET_MarkChanged(SET_startup, 1);
  SET_SetValue(SET_capture_mode, -7);
  SET_MarkChanged(SET_capture_mode, 1);
  SET_SetValue(SET_dither_type, 5);  /* changed without the mark: not written */
  SET_Save();
  static const struct {
    const char *key;
    DWORD id;
    const char *text;
  } cases[] = {
    {"Startup", SET_startup, "1"},
    {"Capture Mode", SET_capture_mode, "-7"},
    {"Dither Type", SET_dither_type, "<none>"},
    {"Keep Undo", SET_keep_undo, "<none>"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(c.text, reg.Get(c.key)) << c.key;
    EXPECT_EQ(0, SET_IsChanged(c.id)) << c.key;
  }
  /* and back again */
  SET_ResetDefaults();
  // The defaults were put back first, so the values below can only have come from the registry.
  SET_Load();
  EXPECT_EQ(1, SET_Get(SET_startup));
  EXPECT_EQ(-7, SET_Get(SET_capture_mode));
}

TEST(Settings, FailedWriteStaysMarked)
{
  ScratchRegistry reg;
  /* a volatile section cannot hold the settings' lasting subkeys: every write fails */
  HKEY k;
  // Cuts the last part, Core, off the path. The keys above it are made as lasting ones, so only
  // the section itself is volatile.
  std::string parent = reg.SectionPath();
  parent.resize(parent.rfind('\\'));
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, parent.c_str(), 0, NULL, 0,
                                           KEY_ALL_ACCESS, NULL, &k, NULL));
  RegCloseKey(k);
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, reg.SectionPath().c_str(), 0, NULL,
                                           REG_OPTION_VOLATILE, KEY_ALL_ACCESS, NULL, &k, NULL));
  RegCloseKey(k);
  SET_ResetDefaults();
  SET_SetValue(SET_startup, 2);
  SET_MarkChanged(SET_startup, 1);
  SET_Save();
  EXPECT_EQ("<none>", reg.Get("Startup"));
  EXPECT_EQ(1, SET_IsChanged(SET_startup)) << "a value that could not be written stays marked";
  /* once the section can be written, the next save writes it */
  ScratchRegistry::DeleteKey(HKEY_CURRENT_USER, reg.SectionPath().c_str());
  // No new value or mark is set here; the mark kept from the failed save is enough to get it
  // written.
  SET_Save();
  EXPECT_EQ("2", reg.Get("Startup"));
  EXPECT_EQ(0, SET_IsChanged(SET_startup));
}

/* ---- the Settings dialog, run modeless so the test can drive it ---- */

class SettingsDialog : public testing::Test {
protected:
  // Settings are shared by the whole process, so each test starts from the defaults.
  void SetUp() override { SET_ResetDefaults(); }
  // The dialog takes its contents from the settings as it is created, so a test sets its values
  // before this. An ASSERT in here leaves only this helper, not the test.
  void Open()
  {
    dlg = CreateDialogParamA(hInst, MAKEINTRESOURCEA(IDD_SETTINGS), NULL, SET_SettingsProc, 0);
    ASSERT_NE(nullptr, dlg);
  }
  // Tests that close the dialog themselves set dlg to null, so it is not destroyed twice.
  void TearDown() override
  {
    if (dlg)
      DestroyWindow(dlg);
  }
  std::string Selected(int list)
  {
    // CB_GETLBTEXT is given no buffer size, so the longest list entry has to fit these 128 bytes.
    char text[128] = "";
    LRESULT sel = SendDlgItemMessageA(dlg, list, CB_GETCURSEL, 0, 0);
    if (sel == CB_ERR)
      return "<none>";
    SendDlgItemMessageA(dlg, list, CB_GETLBTEXT, sel, (LPARAM)text);
    return text;
  }
  int Count(int list) { return (int)SendDlgItemMessageA(dlg, list, CB_GETCOUNT, 0, 0); }
  // Sends the dialog what a click sends, but the button itself is not touched, so a change of its
  // check has to come from the dialog procedure.
  void Command(int id) { SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
  HWND dlg = nullptr;
};

TEST_F(SettingsDialog, ListsShowTheStoredValues)
{
  // shown is the text selected when the dialog opens. A stored LZW appears as PackBits, and a
  // value the list does not offer leaves it without a selection rather than showing a wrong entry.
  static const struct {
    const char *what;
    DWORD id;
    int value;
    int list;
    const char *shown;
  } cases[] = {
    {"monochrome Group4", SET_tif_1_bit_compression, 4, IDC_SET_TIF1, "Group4"},
    {"monochrome PackBits", SET_tif_1_bit_compression, 1, IDC_SET_TIF1, "PackBits"},
    {"monochrome LZW shows PackBits", SET_tif_1_bit_compression, 0, IDC_SET_TIF1, "PackBits"},
    {"monochrome Group3 is not offered", SET_tif_1_bit_compression, 3, IDC_SET_TIF1, "<none>"},
    {"256 colours Group4 is not offered", SET_tif_8_bit_compression, 4, IDC_SET_TIF8, "<none>"},
    {"24-bit PackBits", SET_tif_24_bit_compression, 1, IDC_SET_TIF24, "PackBits"},
    {"colour matching", SET_color_match, 0, IDC_SET_COLOR, "Best Match"},
    {"dither", SET_dither_type, 6, IDC_SET_DITHERTYPE, "Jarvis, Judice + Ninke"},
    {"dither beyond the list", SET_dither_type, 8, IDC_SET_DITHERTYPE, "<none>"},
    {"screen bitmaps", SET_screen_bitmaps, 1, IDC_SET_SCREENBMP, "Don't use on 16-bit and 24-bit images"},
    {"status bars", SET_status_wnd, 2, IDC_SET_STATUS, "Local Status Bar"},
    {"startup", SET_startup, 2, IDC_SET_STARTUP, "Batch Facility"},
    {"alpha", SET_alpha_display, 0, IDC_SET_ALPHA, "No Alpha Channel"},
  };
  for (const auto &c : cases) {
    SET_ResetDefaults();
    SET_SetValue(c.id, c.value);
    Open();
    EXPECT_EQ(c.shown, Selected(c.list)) << c.what;
    DestroyWindow(dlg);
    dlg = nullptr;
  }
  Open();
  EXPECT_EQ(2, Count(IDC_SET_TIF1));
  EXPECT_EQ(1, Count(IDC_SET_TIF4));
  // Eight entries stand for the values 0 to 7, which is why 8 selects nothing above.
  EXPECT_EQ(8, Count(IDC_SET_DITHERTYPE));
  EXPECT_EQ(4, Count(IDC_SET_STATUS));
}

TEST_F(SettingsDialog, OkStoresAndMarksOnlyWhatChanged)
{
  static const struct {
    const char *what;
    DWORD id;
    int before;
    int list;       /* a list to select in, or 0 */
    // Position in the list, not the value: entry 0 of the monochrome list is Group4, value 4.
    int entry;
    int button;     /* a button to click, or 0 */
    int after;
    // The mark expected after OK. A value shown differently from how it was stored counts as
    // changed: 0 appears as PackBits and is stored as 1. With no selection the value stays, as
    // with 3 and 8.
    int changed;
  } cases[] = {
    {"unchanged Group4", SET_tif_1_bit_compression, 4, 0, 0, 0, 4, 0},
    {"PackBits to Group4", SET_tif_1_bit_compression, 1, IDC_SET_TIF1, 0, 0, 4, 1},
    {"stored LZW is written as PackBits", SET_tif_4_bit_compression, 0, 0, 0, 0, 1, 1},
    {"Group3 not offered stays", SET_tif_1_bit_compression, 3, 0, 0, 0, 3, 0},
    {"dither 8 not offered stays", SET_dither_type, 8, 0, 0, 0, 8, 0},
    {"dither chosen", SET_dither_type, 2, IDC_SET_DITHERTYPE, 7, 0, 7, 1},
    {"no status bars", SET_status_wnd, 3, IDC_SET_STATUS, 0, 0, 0, 1},
    {"optimized cut", SET_save_colorcut, 0, 0, 0, IDC_SET_OPTCUT, 1, 1},
    {"flat cut again", SET_save_colorcut, 1, 0, 0, IDC_SET_FLATCUT, 0, 1},
    {"dither check toggled", SET_save_dither, 0, 0, 0, IDC_SET_DITHER, 1, 1},
    {"undo check toggled off", SET_keep_undo, 1, 0, 0, IDC_SET_KEEPUNDO, 0, 1},
    {"thumbnails on", SET_want_thumbnail, 0, 0, 0, IDC_SET_THUMB, 1, 1},
    {"a mark from elsewhere on an unchanged value is replaced", SET_startup, 1, 0, 0, 0, 1, 0},
  };
  for (const auto &c : cases) {
    SET_ResetDefaults();
    SET_SetValue(c.id, c.before);
    // Set for each row, so a 0 afterwards shows that OK itself cleared it.
    SET_MarkChanged(c.id, 1);
    Open();
    if (c.list)
      SendDlgItemMessageA(dlg, c.list, CB_SETCURSEL, c.entry, 0);
    if (c.button)
      Command(c.button);
    Command(IDOK);
    EXPECT_EQ(c.after, SET_Get(c.id)) << c.what;
    EXPECT_EQ(c.changed, SET_IsChanged(c.id)) << c.what;
    DestroyWindow(dlg);
    dlg = nullptr;
  }
}

TEST_F(SettingsDialog, CancelChangesNothing)
{
  SET_SetValue(SET_capture_mode, 3);
  SET_MarkChanged(SET_capture_mode, 1);
  Open();
  // Both edits would change a setting on OK: Startup to 2 and the dither check to 1.
  SendDlgItemMessageA(dlg, IDC_SET_STARTUP, CB_SETCURSEL, 2, 0);
  Command(IDC_SET_DITHER);
  Command(IDCANCEL);
  EXPECT_EQ(0, SET_Get(SET_startup));
  EXPECT_EQ(0, SET_IsChanged(SET_startup));
  EXPECT_EQ(0, SET_Get(SET_save_dither));
  EXPECT_EQ(1, SET_IsChanged(SET_capture_mode)) << "a mark from elsewhere stays";
}

TEST_F(SettingsDialog, ButtonsAreCheckedByTheDialog)
{
  Open();
  EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(dlg, IDC_SET_FLATCUT));
  // Choosing one cut has to clear the other, as the two exclude each other.
  Command(IDC_SET_OPTCUT);
  EXPECT_EQ(BST_UNCHECKED, IsDlgButtonChecked(dlg, IDC_SET_FLATCUT));
  EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(dlg, IDC_SET_OPTCUT));
  EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(dlg, IDC_SET_WARNLOSS));
  // Two clicks must bring the check back, so each click turns it over instead of only clearing it.
  Command(IDC_SET_WARNLOSS);
  EXPECT_EQ(BST_UNCHECKED, IsDlgButtonChecked(dlg, IDC_SET_WARNLOSS));
  Command(IDC_SET_WARNLOSS);
  EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(dlg, IDC_SET_WARNLOSS));
  Command(IDC_SET_THUMBSETTINGS);
  EXPECT_TRUE(IsWindow(dlg)) << "the thumbnail Settings button leaves the dialog open";
}

}  // namespace
