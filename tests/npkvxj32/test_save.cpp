/* Save As: the type list and its renaming, the Apply boxes, the option pages and their
   settings, the comment builder, the pipeline as the codec steps it runs, the files it
   writes, and the screen-saver list. */
#include <gtest/gtest.h>
#include "npk_test.h"
#include "modal.h"
#include "savedlg.h"
#include "saveopts.h"
#include "savepipe.h"
#include "scrsaver.h"
#include "settings.h"
#include "packdib.h"
#include "npkres.h"
#include "cfg.h"
#include "scanscr.h"

using namespace npkt;

namespace {

// Short names for the codec's file-kind tags, so that the tables below stay readable. BMP has no
// tag: the value 0 stands for it wherever a type is passed as a DWORD.
const DWORD JPEG = KVXN13_TAG_JPEG, PJPG = KVXN13_TAG_PJPG, KX2E = KVXN13_TAG_KX2E, KX2J = KVXN13_TAG_KX2J,
            KVXJ = KVXN13_TAG_KVXJ, KVX4 = KVXN13_TAG_KVX4;

// Reads the registry directly instead of through the settings functions, so a test sees what was
// really stored. When the key or the value is absent, v keeps its starting value and the caller
// gets missing back; the default cannot be taken for a stored 0 or 1.
DWORD StoredDWord(const char *name, DWORD missing = 0xDEADBEEF)
{
  HKEY key;
  DWORD v = missing, size = sizeof(v);
  if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\MorvaneImaging\\Apps\\Plugins\\NPKVXJ", 0, KEY_READ, &key) == 0) {
    RegQueryValueExA(key, name, NULL, NULL, (BYTE *)&v, &size);
    RegCloseKey(key);
  }
  return v;
}

// The text counterpart of StoredDWord. An absent value and an empty one both come back as "", so a
// test that expects "" cannot tell the two apart.
std::string StoredText(const char *name)
{
  HKEY key;
  char v[4096] = "";
  // One byte less than the buffer is offered because a registry string may have been stored
  // without its terminator; the buffer starts zeroed, so the last byte ends the text in that case.
  DWORD size = sizeof(v) - 1;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\MorvaneImaging\\Apps\\Plugins\\NPKVXJ", 0, KEY_READ, &key) == 0) {
    RegQueryValueExA(key, name, NULL, NULL, (BYTE *)v, &size);
    RegCloseKey(key);
  }
  return v;
}

/* the codec steps a save ran, as each worker's block left them */
struct StepRecord {
  // The fields are copied out by RecordStep, so they can be checked after the worker is gone.
  // commentMode is filled for a transcode and scans for a repack to progressive; for other
  // operations they stay 0, which then means "does not apply".
  DWORD op, inputTag, target, commentMode, scans, orientation;
  int state;
};
// Shared by the hook and the tests. StepLog empties it on construction but not on destruction, so
// the records of one save stay readable until the next StepLog is made.
std::vector<StepRecord> g_steps;

// Installed as the pipeline's step hook, it gets the worker of a step and notes what that worker
// was asked to do and how it ended. The parameters under p are looked at according to the
// operation, so that those of another operation are not read as this one's.
void RecordStep(const CStreamImage &w)
{
  StepRecord r = {w.Block().operation, w.SourceTag(), w.TargetTag(), 0, 0, (DWORD)w.Block().orientation, w.State()};
  if (w.Block().operation == KVXN13_OP_TRANSCODE)
    r.commentMode = w.Block().p.transcode.commentMode;
  if (w.Block().operation == KVXN13_OP_TO_PROGRESSIVE)
    r.scans = w.Block().p.repack.scanCount;
  g_steps.push_back(r);
}

// Records the steps of the saves made during its lifetime, so it has to be constructed just before
// the save under test. Two must not be nested: the inner one's destructor removes the hook, and
// the outer one would record nothing more.
struct StepLog {
  StepLog()
  {
    g_steps.clear();
    NPK_SetSaveStepHook(RecordStep);
  }
  ~StepLog() { NPK_SetSaveStepHook(NULL); }
};

/* the scan count of the plug-in's script for 3, 4 or 5 passes */
int ScriptScans(int passes)
{
  int size = 0;
  // The scripts are resources of the running program, so they must be linked into the test
  // executable itself. Their ids follow the number of passes: 3 passes give 143, 4 give 144 and 5
  // give 145.
  const char *text = LoadScriptFromRes(GetModuleHandleA(NULL), 140 + passes, &size);
  SCANREC *records = NULL;
  // A script that is not found or does not parse turns this into -1, which no real scan count
  // equals, so the comparing test fails instead of matching 0. The records start as NULL because
  // they are freed below on the failing path too.
  int count = 0;
  if (!text || !ParseScanScript(text, size, &records, &count))
    count = -1;
  SCR_FreeRecords(records);
  return count;
}

// Makes a tag readable in failure messages and usable in file names. The four bytes are taken in
// memory order and the length is given explicitly, since no terminator follows them; 0 becomes
// "BMP".
std::string Tag(DWORD t)
{
  return t ? std::string((const char *)&t, 4) : std::string("BMP");
}

}  // namespace

/* ---- the dialog's rules ---- */

TEST(SaveRules, TypeListAndTags)
{
  // The filter text and the tags run in parallel: entry i of the tags belongs to the pair of label
  // and pattern at the same place. The label of the KVX entry has a space before its bracket,
  // while the pattern after the bar has none.
  char filter[512];
  DWORD tags[kSaveTypes];
  BuildSaveTypes(JPEG, filter, sizeof(filter), tags);
  EXPECT_STREQ("Bitmap File (*.bmp)|*.bmp|KVX File (*.kvx )|*.kvx|Progressive JPEG File (*.jpg)|*.jpg|"
               "Sequential JPEG File (*.jpg)|*.jpg||",
               filter);
  // The initial index counts from 1, as the file dialog does: JPEG stands in tags[3] and gives 4.
  // The KVX entry takes over the source's own kind for KX2E, KX2J and KVXJ and is KX2E otherwise.
  // KVX4 is in no entry, so it opens on 1, the BMP type.
  static const struct {
    DWORD source, kvx;
    int initial;
  } cases[] = {{JPEG, KX2E, 4}, {PJPG, KX2E, 3}, {KX2E, KX2E, 2}, {KX2J, KX2J, 2}, {KVXJ, KVXJ, 2}, {KVX4, KX2E, 1}};
  for (const auto &c : cases) {
    BuildSaveTypes(c.source, filter, sizeof(filter), tags);
    EXPECT_EQ(0u, tags[0]);
    EXPECT_EQ(c.kvx, tags[1]) << Tag(c.source);
    EXPECT_EQ(PJPG, tags[2]);
    EXPECT_EQ(JPEG, tags[3]);
    EXPECT_EQ(c.initial, InitialFilterIndex(tags, c.source)) << Tag(c.source);
  }
}

TEST(SaveRules, FilterExtensions)
{
  const char *list = "Bitmap File (*.bmp)|*.bmp|KVX File (*.kvx )|*.kvx|P|*.jpg|S|*.jpg||";
  // The index counts from 1, so 0 and 5 miss a list of four entries and the call reports failure.
  // The extension is taken from the dot on: "*.*" gives ".*", while "**" has no dot and fails. On
  // failure the buffer is not looked at, because nothing is promised about its content.
  static const struct {
    const char *filter;
    int index;
    const char *ext;
  } cases[] = {{list, 1, ".bmp"}, {list, 2, ".kvx"}, {list, 3, ".jpg"}, {list, 4, ".jpg"},
               {list, 5, NULL},   {list, 0, NULL},   {NULL, 1, NULL},   {"All files|*.*||", 1, ".*"},
               {"Any|**||", 1, NULL}};
  for (const auto &c : cases) {
    char ext[16];
    BOOL got = FilterExtension(c.index, c.filter, ext, sizeof(ext));
    EXPECT_EQ(c.ext != NULL, (bool)got) << c.index << " of " << (c.filter ? c.filter : "(none)");
    if (c.ext && got) {
      EXPECT_STREQ(c.ext, ext);
    }
  }
}

TEST(SaveRules, Renaming)
{
  // The last dot of the file name decides, so "a.b.c" becomes "a.b.kvx", and a name without a dot
  // gets the extension appended. A dot in a folder's name must not count: cutting "C:\my.dir\name"
  // there would send the file to another place.
  static const struct {
    const char *name, *ext, *want;
  } cases[] = {{"photo.jpg", ".bmp", "photo.bmp"},  {"photo.bmp", ".jpg", "photo.jpg"},
               {"image", ".bmp", "image.bmp"},      {"a.b.c", ".kvx", "a.b.kvx"},
               {"C:\\my.dir\\name", ".bmp", "C:\\my.dir\\name.bmp"}};
  for (const auto &c : cases) {
    char out[MAX_PATH];
    ReplaceExtension(c.name, c.ext, out, sizeof(out));
    EXPECT_STREQ(c.want, out) << c.name;
  }
}

TEST(SaveRules, ApplyMatrix)
{
  /* optimize, password, rotation, screen saver enabled per type */
  static const struct {
    DWORD tag;
    // The order matches the array ApplyEnables fills, and the dialog test below compares its four
    // boxes in the same order.
    BOOL on[4];
    bool keepsPassword, keepsSaver;
  } cases[] = {{0, {0, 0, 1, 0}, false, true},    {JPEG, {1, 1, 1, 1}, false, true},
               {PJPG, {1, 1, 1, 0}, false, false}, {KX2E, {1, 1, 1, 1}, true, true},
               {KX2J, {1, 1, 1, 1}, true, true},   {KVXJ, {1, 1, 1, 1}, true, true}};
  for (const auto &c : cases) {
    BOOL on[4];
    ApplyEnables(c.tag, on);
    for (int i = 0; i < 4; i++) {
      EXPECT_EQ(c.on[i], on[i]) << Tag(c.tag) << " box " << i;
    }
    // Starting with the four options on shows what clearing takes away. A disabled box and a
    // cleared option are different things: for BMP the Optimize and Screen Saver boxes are
    // disabled, yet both requests survive here. Progressive JPEG loses Password and Screen Saver,
    // sequential JPEG loses Password alone.
    SaveRequest req;
    req.applyPassword = req.applyScreenSaver = req.applyOptimize = req.applyRotation = 1;
    ClearUncarriedOptions(c.tag, req);
    EXPECT_EQ(c.keepsPassword, req.applyPassword == 1) << Tag(c.tag);
    EXPECT_EQ(c.keepsSaver, req.applyScreenSaver == 1) << Tag(c.tag);
    EXPECT_EQ(1, req.applyOptimize);
    EXPECT_EQ(1, req.applyRotation);
  }
}

/* ---- the dialog itself ---- */

namespace {

/* the check box of the child dialog, and whether it is enabled */
bool Checked(HWND child, int id)
{
  return IsDlgButtonChecked(child, id) == BST_CHECKED;
}
bool Enabled(HWND child, int id)
{
  return IsWindowEnabled(GetDlgItem(child, id)) != 0;
}

}  // namespace

// Drives the real dialog through its types and checks three things that have to move together: the
// name in the edit box, the tag the dialog would save, and the Apply boxes. Password and Screen
// Saver exclude each other, and choosing Password on a JPEG also switches the type, since a JPEG
// file cannot carry the protection.
TEST(SaveDialog, TypesRenameAndApplyBoxes)
{
  CleanSettings clean;
  Browser b;
  CStreamImage *image = Browser::Image(b.Show(Fixture("p97.jpg")));
  ASSERT_EQ(SS_END, image->State());
  SaveRequest req;
  char filter[512];
  DWORD tags[kSaveTypes];
  BuildSaveTypes(JPEG, filter, sizeof(filter), tags);
  req.sourceTag = JPEG;
  CSaveFileDialog dlg(req, NULL, "photo.jpg", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, filter, tags, *image, b.page);
  std::vector<std::string> seen;
  std::vector<bool> states;
  bool done = false;
  qvjt::RunModal([&]() { return dlg.DoModal(); },
                 {[&]() { return dlg.GetSafeHwnd() && dlg.Sheet()->GetSafeHwnd(); },
                  [&]() {
                    // Two windows are involved: the file dialog owns the name box and the type
                    // list, and the child dialog holds the four Apply boxes. Messages for a box go
                    // to the child, while Save and Cancel go to the file dialog.
                    HWND fd = dlg.GetFileDialog(), child = dlg.GetSafeHwnd();
                    seen.push_back(NameBox(fd));
                    EXPECT_EQ(JPEG, dlg.CurrentTag());
                    // ChooseType counts from 0 like the tags, not from 1 like the dialog's filter
                    // index: 0 is BMP, 2 progressive JPEG and 3 sequential JPEG.
                    ChooseType(fd, 0);
                    seen.push_back(NameBox(fd));
                    EXPECT_EQ(0u, dlg.CurrentTag());
                    states = {Enabled(child, IDC_SAVE_OPTIMIZE), Enabled(child, IDC_SAVE_PASSWORD),
                              Enabled(child, IDC_SAVE_ROTATION), Enabled(child, IDC_SAVE_SCRSAVER)};
                    ChooseType(fd, 2);
                    seen.push_back(NameBox(fd));
                    EXPECT_FALSE(Enabled(child, IDC_SAVE_SCRSAVER)) << "progressive JPEG";
                    EXPECT_TRUE(Enabled(child, IDC_SAVE_OPTIMIZE));
                    ChooseType(fd, 3);
                    /* Screen Saver on, then Password: the type becomes KVX, the saver goes */
                    SendMessageA(child, WM_COMMAND, MAKEWPARAM(IDC_SAVE_SCRSAVER, BN_CLICKED),
                                 (LPARAM)GetDlgItem(child, IDC_SAVE_SCRSAVER));
                    // The message above reaches the handler without a click on the button itself,
                    // so the box is ticked here by hand. The later check that it is off then shows
                    // that Password's handler cleared it, and not that it was never on.
                    CheckDlgButton(child, IDC_SAVE_SCRSAVER, BST_CHECKED);
                    SendMessageA(child, WM_COMMAND, MAKEWPARAM(IDC_SAVE_PASSWORD, BN_CLICKED),
                                 (LPARAM)GetDlgItem(child, IDC_SAVE_PASSWORD));
                    seen.push_back(NameBox(fd));
                    EXPECT_EQ(KX2E, dlg.CurrentTag());
                    EXPECT_TRUE(Checked(child, IDC_SAVE_PASSWORD));
                    EXPECT_FALSE(Checked(child, IDC_SAVE_SCRSAVER));
                    EXPECT_EQ(0, req.applyScreenSaver);
                    /* and Screen Saver again clears Password */
                    SendMessageA(child, WM_COMMAND, MAKEWPARAM(IDC_SAVE_SCRSAVER, BN_CLICKED),
                                 (LPARAM)GetDlgItem(child, IDC_SAVE_SCRSAVER));
                    EXPECT_EQ(1, req.applyScreenSaver);
                    EXPECT_EQ(0, req.applyPassword);
                    EXPECT_FALSE(Checked(child, IDC_SAVE_PASSWORD));
                    // Posted, not sent: the message is handled after this step has returned, so
                    // the dialog does not close beneath the code that is still using its windows.
                    PostMessageA(fd, WM_COMMAND, IDCANCEL, 0);
                    return true;
                  }},
                 &done);
  ASSERT_TRUE(done);
  // The name follows the type: BMP, back to .jpg for progressive, and .kvx after Password is
  // ticked. Going from one JPEG type to the other would show nothing, as both use .jpg.
  std::vector<std::string> want = {"photo.jpg", "photo.bmp", "photo.jpg", "photo.kvx"};
  EXPECT_EQ(want, seen);
  std::vector<bool> bmp = {false, false, true, false};
  EXPECT_EQ(bmp, states) << "BMP: only Rotation";
  // An absent value would read as 0xDEADBEEF, so this asks for a 0 that is really stored, although
  // Screen Saver was on in the request when Cancel was posted.
  EXPECT_EQ(0u, StoredDWord("APPLYSCREENSAVER")) << "a cancelled dialog keeps what was stored";
}

// The registry may hold both options as on, although the dialog lets one exclude the other.
// Password wins when the dialog opens, and Save writes the corrected pair back, so the conflict is
// gone the next time.
TEST(SaveDialog, StoredExclusionAndSave)
{
  CleanSettings clean;
  NPK_SetSetting("APPLYPASSWORD", 1);
  NPK_SetSetting("APPLYSCREENSAVER", 1);
  /* protection needs a password to be accepted */
  NPK_SetPasswordSetting("PASSWORD", "kept");
  qvt::TempDir dir;
  Browser b;
  CStreamImage *image = Browser::Image(b.Show(KvxOf(Fixture("p97.jpg"))));
  ASSERT_EQ(SS_END, image->State());
  SaveRequest req;
  char filter[512];
  DWORD tags[kSaveTypes];
  BuildSaveTypes(KX2E, filter, sizeof(filter), tags);
  req.sourceTag = KX2E;
  std::string target = dir.file("kept.kvx");
  CSaveFileDialog dlg(req, NULL, target.c_str(), OFN_HIDEREADONLY, filter, tags, *image, b.page);
  // pwd and saver start as the opposite of what is expected, so the test fails if the second step
  // does not run.
  bool done = false, pwd = false, saver = true;
  INT_PTR r = qvjt::RunModal([&]() { return dlg.DoModal(); },
                             {[&]() { return dlg.GetSafeHwnd() && dlg.Sheet()->GetSafeHwnd(); },
                              [&]() {
                                pwd = Checked(dlg.GetSafeHwnd(), IDC_SAVE_PASSWORD);
                                saver = Checked(dlg.GetSafeHwnd(), IDC_SAVE_SCRSAVER);
                                PostMessageA(dlg.GetFileDialog(), WM_COMMAND, IDOK, 0);
                                return true;
                              }},
                             &done);
  EXPECT_EQ(IDOK, r);
  EXPECT_TRUE(pwd);
  EXPECT_FALSE(saver) << "only Password is checked";
  EXPECT_EQ(KX2E, req.outputTag);
  EXPECT_EQ(1, req.applyPassword);
  EXPECT_EQ(0u, StoredDWord("APPLYSCREENSAVER")) << "written back as it now is";
  EXPECT_EQ(1u, StoredDWord("APPLYPASSWORD"));
  // Compared without regard to case, as Windows file names are; the dialog may hand the path back
  // in a different case from the one it was given.
  EXPECT_EQ(0, lstrcmpiA(target.c_str(), req.path));
}

// Two different passwords keep Save from closing the dialog, and neither the registry nor the disk
// is touched. The Password box is not ticked by this test, so the two fields are compared even
// when the step that would use them was not asked for.
TEST(SaveDialog, DifferentPasswordsKeepItOpen)
{
  CleanSettings clean;
  qvt::TempDir dir;
  Browser b;
  Boxes boxes;
  CStreamImage *image = Browser::Image(b.Show(Fixture("p97.jpg")));
  SaveRequest req;
  char filter[512];
  DWORD tags[kSaveTypes];
  BuildSaveTypes(JPEG, filter, sizeof(filter), tags);
  req.sourceTag = JPEG;
  std::string target = dir.file("p.jpg");
  CSaveFileDialog dlg(req, NULL, target.c_str(), OFN_HIDEREADONLY, filter, tags, *image, b.page);
  bool done = false, stillOpen = false;
  INT_PTR r = qvjt::RunModal(
      [&]() { return dlg.DoModal(); },
      {[&]() { return dlg.GetSafeHwnd() && dlg.Sheet()->GetSafeHwnd(); },
       [&]() {
         /* the password page, its two fields differing */
         PropSheet_SetCurSel(dlg.Sheet()->GetSafeHwnd(), NULL, 1);
         // A property page gets its window when its tab is first chosen, so this handle is missing
         // until the selection has taken effect; the step then reports that it is not done yet.
         HWND page = dlg.Sheet()->encrypt.GetSafeHwnd();
         if (!page)
           return false;
         SetDlgItemTextA(page, IDC_ENC_PASSWORD, "alpha");
         SetDlgItemTextA(page, IDC_ENC_VERIFY, "beta");
         // Posting lets the step return first. The refusal shows a message box, and a sent message
         // would hold this step inside the dialog's own handling of Save.
         PostMessageA(dlg.GetFileDialog(), WM_COMMAND, IDOK, 0);
         return true;
       },
       [&]() {
         stillOpen = IsWindow(dlg.GetFileDialog()) && !boxes.boxes.empty();
         PostMessageA(dlg.GetFileDialog(), WM_COMMAND, IDCANCEL, 0);
         return true;
       }},
      &done);
  // The result comes from the Cancel of the third step. IDOK here would mean that the first Save
  // had closed the dialog in spite of the mismatch.
  EXPECT_EQ(IDCANCEL, r);
  EXPECT_TRUE(stillOpen);
  ASSERT_FALSE(boxes.boxes.empty());
  EXPECT_EQ("The second password does not match the first.\nPlease reenter the passwords.", boxes.last());
  EXPECT_EQ("", StoredText("PASSWORD")) << "nothing persisted";
  EXPECT_FALSE(qvt::FileExists(target));
}


// Each row goes through two Saves in one dialog: the first has to be refused, and the second,
// after the state is put right, has to succeed. The values seen between the two are kept in
// variables and checked after the dialog has closed.
TEST(SaveDialog, ProtectionNeedsAPassword)
{
  /* Password ticked by the user with nothing typed, or stored so with a password that is
     empty or cannot be read back: Save is refused, on the password page, until a password is
     given or protection is turned off; nothing is written or stored meanwhile */
  static const struct {
    const char *name;
    bool stored;            /* APPLYPASSWORD stored as 1 (else the box is ticked) */
    const char *password;   /* the PASSWORD value as it lies in the registry; NULL: none */
    bool turnOff;           /* then protection is turned off (else "pw" is typed twice) */
  } cases[] = {
      {"ticked, nothing typed, then typed", false, NULL, false},
      {"stored on without a password, then typed", true, NULL, false},
      {"stored on with an unreadable password, then turned off", true, "DPAPI:0123456789ABCDEF", true},
  };
  std::string jpeg = Fixture("p97.jpg");
  for (const auto &c : cases) {
    CleanSettings clean;
    // Settings are stored before Save As is opened, because the dialog and its pages take their
    // starting values from the registry when they are made.
    if (c.stored)
      NPK_SetSetting("APPLYPASSWORD", 1);
    if (c.password)
      NPK_SetSettingText("PASSWORD", c.password);
    qvt::TempDir dir;
    std::string target = dir.file("locked.kvx");
    Browser b;
    Boxes boxes;
    NPHInstance *inst = b.Show(jpeg);
    ASSERT_EQ(SS_END, Browser::Image(inst)->State());
    HWND fd = NULL;
    // written starts as true and passwordStored as a text no row expects, while stayed and
    // onPasswordPage start as false. If the second step never ran, these would fail the checks
    // instead of passing unnoticed.
    bool stayed = false, onPasswordPage = false, written = true, appliedStored = true;
    std::string passwordStored = "?";
    /* Save As from the picture's menu, as the user does it */
    bool done = SaveAsFromMenu(
        inst->window,
        {[&] {
           // Save As is opened by the menu here, so there is no dialog object to ask and the
           // windows have to be found from outside: the dialog by its caption, then the child that
           // holds the Password box, then the sheet. Until they all exist the step returns false.
           fd = qvjt::FindCaption("Save As");
           HWND child = fd ? Holding(fd, IDC_SAVE_PASSWORD) : NULL;
           if (!child || !SaveSheet(fd))
             return false;
           if (!c.stored)
             SendMessageA(child, WM_COMMAND, MAKEWPARAM(IDC_SAVE_PASSWORD, BN_CLICKED),
                          (LPARAM)GetDlgItem(child, IDC_SAVE_PASSWORD));
           SetNameBox(fd, target);
           PostMessageA(fd, WM_COMMAND, IDOK, 0);
           return true;
         },
         [&] {
           // The refusal's message box is the sign that the first Save has been dealt with.
           // Looking at the file and the registry before it would prove nothing.
           if (boxes.boxes.empty())
             return false;
           stayed = IsWindowVisible(fd) != 0;
           HWND sheet = SaveSheet(fd);
           HWND page = sheet ? PropSheet_GetCurrentPageHwnd(sheet) : NULL;
           onPasswordPage = page && page == PropSheet_IndexToHwnd(sheet, 1);
           written = qvt::FileExists(target);
           // An absent value counts as off here, because in the row where the box is ticked by
           // hand nothing was stored beforehand.
           appliedStored = StoredDWord("APPLYPASSWORD", 0) == 1;
           passwordStored = StoredText("PASSWORD");
           HWND child = Holding(fd, IDC_SAVE_PASSWORD);
           // Sending the same command again turns the option off, as it toggles. In the other rows
           // the password is typed into the page that the refusal itself brought to the front.
           if (c.turnOff) {
             SendMessageA(child, WM_COMMAND, MAKEWPARAM(IDC_SAVE_PASSWORD, BN_CLICKED),
                          (LPARAM)GetDlgItem(child, IDC_SAVE_PASSWORD));
           } else {
             SetDlgItemTextA(page, IDC_ENC_PASSWORD, "pw");
             SetDlgItemTextA(page, IDC_ENC_VERIFY, "pw");
           }
           PostMessageA(fd, WM_COMMAND, IDOK, 0);
           return true;
         }});
    EXPECT_TRUE(done) << c.name;
    // One box for both Saves together: the first must explain itself, and the second must go
    // through without a word.
    ASSERT_EQ(1u, boxes.boxes.size()) << c.name << ": " << boxes.last();
    EXPECT_EQ("Enter a password, or turn password protection off.", boxes.last()) << c.name;
    EXPECT_EQ("Velmiora Plugin", boxes.boxes[0].caption);
    EXPECT_EQ((UINT)(MB_OK | MB_ICONSTOP), boxes.boxes[0].style);
    EXPECT_TRUE(stayed) << c.name << ": Save is refused without a password";
    EXPECT_TRUE(onPasswordPage) << c.name;
    EXPECT_FALSE(written) << c.name;
    EXPECT_EQ(c.stored, appliedStored) << c.name << ": nothing stored by the refused Save";
    EXPECT_EQ(c.password ? c.password : "", passwordStored) << c.name;
    /* then saved: protected with the password typed, or not protected at all */
    std::string file = qvt::ReadFileBytes(target);
    ASSERT_FALSE(file.empty()) << c.name;
    // Decoding without a password is the test of protection: a protected file answers with
    // KVXN13_ERR_PASSWORD_NEEDED, an open one with 0. The second decode shows that the password
    // typed is the one that opens it.
    LONG status = 0;
    kvt::Decode(file, 24, 0, 0, &status);
    EXPECT_EQ(c.turnOff ? 0 : KVXN13_ERR_PASSWORD_NEEDED, status) << c.name;
    if (!c.turnOff) {
      kvt::Image img = kvt::Decode(file, 24, 0, 0, &status, "pw");
      EXPECT_EQ(0, status) << c.name;
      EXPECT_EQ(97, img.width) << c.name;
      // Room for eight characters and the terminator; the longest password used in these tests,
      // "newpass8", fills it exactly.
      char stored[9];
      NPK_GetPasswordSetting("PASSWORD", stored);
      EXPECT_STREQ("pw", stored) << c.name;
    }
    EXPECT_EQ(c.turnOff ? 0u : 1u, StoredDWord("APPLYPASSWORD")) << c.name;
  }
}

// The dialog is constructed but not run: its constructor already has to bring type, name and
// filter index into line. The request's source tag decides, not the JPEG in the page: KVX4 is in
// no entry, so the first type is taken and "scan.kvx" becomes "scan.bmp".
TEST(SaveDialog, UnlistedSourceSavesTheFirstType)
{
  CleanSettings clean;
  Browser b;
  CStreamImage *image = Browser::Image(b.Show(Fixture("p97.jpg")));
  SaveRequest req;
  char filter[512];
  DWORD tags[kSaveTypes];
  BuildSaveTypes(KVX4, filter, sizeof(filter), tags);
  req.sourceTag = KVX4;
  CSaveFileDialog dlg(req, NULL, "scan.kvx", OFN_HIDEREADONLY, filter, tags, *image, b.page);
  EXPECT_EQ(0u, dlg.CurrentTag()) << "the BMP entry shown is the type saved";
  EXPECT_STREQ("scan.bmp", dlg.m_szFileName);
  EXPECT_EQ(1u, dlg.m_ofn.nFilterIndex);
}

/* ---- the pages ---- */

TEST(SavePages, StoredValuesIntoRange)
{
  // Stored values can be anything, so each rule maps them onto what its page can show. Slider
  // positions are held to 0..19 and qualities to 1..255. The others yield a choice's index: 90,
  // 180 and 270 degrees give 1, 2 and 3, while 45 falls back to 0; 16 colour bits and 7 passes
  // both fall to the last choice, 2.
  static const struct {
    int (*rule)(int);
    int stored, want;
  } cases[] = {{SliderFromStored, -3, 0},        {SliderFromStored, 0, 0},          {SliderFromStored, 7, 7},
               {SliderFromStored, 19, 19},       {SliderFromStored, 20, 19},        {SliderFromStored, 400, 19},
               {QualityFromStored, 0, 1},        {QualityFromStored, 1, 1},         {QualityFromStored, 2, 2},
               {QualityFromStored, 254, 254},    {QualityFromStored, 300, 255},     {RotationChoiceFromStored, 45, 0},
               {RotationChoiceFromStored, 90, 1}, {RotationChoiceFromStored, 180, 2}, {RotationChoiceFromStored, 270, 3},
               {ColourChoiceFromStored, 4, 0},   {ColourChoiceFromStored, 8, 1},    {ColourChoiceFromStored, 16, 2},
               {PassesChoiceFromStored, 3, 0},   {PassesChoiceFromStored, 4, 1},    {PassesChoiceFromStored, 7, 2},
               {CommentModeFromStored, 1, 1},    {CommentModeFromStored, 5, 0}};
  for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); i++) {
    EXPECT_EQ(cases[i].want, cases[i].rule(cases[i].stored)) << "case " << i << ", stored " << cases[i].stored;
  }
  int l, c;
  // The two ends of the slider's range. At 0 the two qualities differ, 8 for luminance and 10 for
  // chrominance; at 19 both reach 90.
  OptimizeQualities(0, &l, &c);
  EXPECT_EQ(8, l);
  EXPECT_EQ(10, c);
  OptimizeQualities(19, &l, &c);
  EXPECT_EQ(90, l);
  EXPECT_EQ(90, c);
  // The flag tells the caller whether the value had to be changed: 0 becomes 1 and 300 becomes 255
  // with the flag set, while 42 passes through and leaves it clear.
  BOOL clamped;
  EXPECT_EQ(1, ClampQuality(0, &clamped));
  EXPECT_TRUE(clamped);
  EXPECT_EQ(255, ClampQuality(300, &clamped));
  EXPECT_TRUE(clamped);
  EXPECT_EQ(42, ClampQuality(42, &clamped));
  EXPECT_FALSE(clamped);
}

// The way of a setting from the registry to the page, on to the request and back again. Most
// values stored here are out of range on purpose: the page shows a valid choice, the request gets
// what the page shows, and the registry is rewritten where the value counts as changed.
TEST(SavePages, SettingsIntoTheRequestAndBack)
{
  CleanSettings clean;
  NPK_SetSetting("OPTISLIDESETTING", 25);
  NPK_SetSetting("LUMINANCE", 300);
  NPK_SetSetting("ROTATION", 45);
  NPK_SetSetting("BMPCOLOR", 16);
  NPK_SetSetting("PROGPASSES", 7);
  NPK_SetSetting("COMMENTMODE", 5);
  SaveRequest req;
  CSaveOptSheet sheet(IDS_SAVE_OPTIONS, req, NULL);
  EXPECT_EQ(19, sheet.optimize.slider);
  EXPECT_EQ(255, sheet.optimize.luminance);
  EXPECT_EQ(34, sheet.optimize.chrominance) << "the default";
  EXPECT_EQ(0, sheet.rotate.choice) << "45 opens on None";
  EXPECT_EQ(2, sheet.colour.choice) << "16 opens on 16.7 M Colors";
  EXPECT_EQ(0, sheet.comment.mode);
  // No window exists for this sheet, so the exchange works from the pages' fields alone. The
  // choices turn into real values on the way: colour choice 2 gives 24 bits, passes choice 2 gives
  // 5, and rotation choice 0 gives 0 degrees although 45 is stored.
  ASSERT_TRUE(sheet.DoDataExchange(TRUE));
  EXPECT_EQ(255, req.luminance);
  EXPECT_EQ(0, req.degrees);
  EXPECT_EQ(24, req.bmpBits);
  EXPECT_EQ(5, req.passes);
  /* only what differs from what was read is written: the invalid mode becomes 0 */
  EXPECT_EQ(0u, StoredDWord("COMMENTMODE"));
  EXPECT_EQ(45u, StoredDWord("ROTATION")) << "unchanged, left as it was";
  EXPECT_EQ(7u, StoredDWord("PROGPASSES"));
  // Now the choices differ from what was read, so the registry has to follow: choice 3 is written
  // as 270 degrees, and colour choice 0 as 4 bits. The settings hold the values themselves, not
  // the indexes of the choices.
  sheet.rotate.choice = 3;
  sheet.colour.choice = 0;
  sheet.DoDataExchange(TRUE);
  EXPECT_EQ(270, req.degrees);
  EXPECT_EQ(4, req.bmpBits);
  EXPECT_EQ(270u, StoredDWord("ROTATION"));
  EXPECT_EQ(4u, StoredDWord("BMPCOLOR"));
}

// Constructing the page is enough to convert an old entry; no Save is needed. Each new page object
// reads the registry afresh, so comparing one with the next tests the stored form and not
// something left in memory.
TEST(SavePages, PasswordStoredProtected)
{
  CleanSettings clean;
  /* the older form is read and at once rewritten protected */
  char legacy[9];
  NPK_LegacyPasswordForm("secret", legacy);
  NPK_SetSettingText("PASSWORD", legacy);
  {
    CEncryptProp page;
    EXPECT_STREQ("secret", page.password);
    EXPECT_STREQ("secret", page.verify);
  }
  // Read from the registry as raw text: it has to carry the protected form's mark, and the
  // password must not be found in it in the clear.
  std::string stored = StoredText("PASSWORD");
  EXPECT_TRUE(CFG_IsSecretText(stored.c_str())) << stored;
  EXPECT_EQ(std::string::npos, stored.find("secret"));
  CEncryptProp again;
  EXPECT_STREQ("secret", again.password) << "read back from the protected form";
  strcpy(again.password, "newpass8");
  // The verify field still holds the old password at this point. SaveSettings stores the password
  // without comparing the two fields; the comparison belongs to the dialog's Save.
  again.SaveSettings();
  CEncryptProp third;
  EXPECT_STREQ("newpass8", third.password);
  EXPECT_TRUE(CFG_IsSecretText(StoredText("PASSWORD").c_str()));
}

// The comment edit limits its text so that whatever it accepts also fits the setting that
// remembers it. The old comment of 400 characters comes in through the request, the Copy button
// brings it into the edit, and 259 characters arrive in the edit, the registry and the next sheet
// alike.
TEST(SavePages, CommentEditHoldsWhatItsSettingCan)
{
  CleanSettings clean;
  std::string longText(400, 'x');
  SaveRequest req;
  req.SetComment(longText.c_str(), (DWORD)longText.size());
  CSaveOptSheet sheet(IDS_SAVE_OPTIONS, req, NULL);
  ASSERT_TRUE(sheet.CreateChild(Screen()));
  // The page's controls exist once its tab has been chosen, so the selection has to come before
  // the handle is fetched. Tab 4 is Comment.
  PropSheet_SetCurSel(sheet.GetSafeHwnd(), NULL, 4);
  HWND page = sheet.comment.GetSafeHwnd();
  ASSERT_TRUE(page);
  EXPECT_EQ(259, (int)SendDlgItemMessageA(page, IDC_COM_NEW, EM_GETLIMITTEXT, 0, 0));
  SendMessageA(page, WM_COMMAND, MAKEWPARAM(IDC_COM_COPY, BN_CLICKED), (LPARAM)GetDlgItem(page, IDC_COM_COPY));
  ASSERT_TRUE(sheet.DoDataExchange(TRUE));
  EXPECT_EQ(259u, StoredText("LASTCOMMENT").size());
  /* the next dialog reads the whole of it back */
  CSaveOptSheet next(IDS_SAVE_OPTIONS, req, NULL);
  EXPECT_EQ(std::string(259, 'x'), next.comment.newComment);
  /* the tabs' order */
  const char *titles[] = {"Optimize", "Password Protect", "Rotate", "Color Depth", "Comment", "Progressive Options",
                          "Screen Saver"};
  HWND tab = PropSheet_GetTabControl(sheet.GetSafeHwnd());
  // Other tests choose pages by these positions: 0 for Optimize, 1 for Password Protect, 4 for
  // Comment and 6 for Screen Saver. A change of order has to be carried into them, or they work on
  // the wrong page.
  ASSERT_EQ(7, TabCtrl_GetItemCount(tab));
  for (int i = 0; i < 7; i++) {
    char text[64] = "";
    TCITEMA item;
    memset(&item, 0, sizeof(item));
    item.mask = TCIF_TEXT;
    item.pszText = text;
    item.cchTextMax = sizeof(text);
    SendMessageA(tab, TCM_GETITEMA, i, (LPARAM)&item);
    EXPECT_STREQ(titles[i], text);
  }
  sheet.DestroyWindow();
}

// A change of type has to reach pages in two states. The page on view must enable or disable its
// controls at once; a page not yet shown has no controls, so it keeps the tag in its format field
// and applies it when it is created.
TEST(SavePages, FormatReachesTheShownPageAtOnce)
{
  CleanSettings clean;
  SaveRequest req;
  CSaveOptSheet sheet(IDS_SAVE_OPTIONS, req, NULL);
  ASSERT_TRUE(sheet.CreateChild(Screen()));
  PropSheet_SetCurSel(sheet.GetSafeHwnd(), NULL, 0);
  sheet.SetFormat(JPEG);
  HWND optimize = sheet.optimize.GetSafeHwnd();
  ASSERT_TRUE(optimize);
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(optimize, IDC_OPT_SLIDER)));
  sheet.SetFormat(0);
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(optimize, IDC_OPT_SLIDER))) << "BMP: the shown page at once";
  EXPECT_EQ(0u, sheet.encrypt.format) << "the others keep it for when they are shown";
  // The password page gets its window here, after the type was set to BMP, so its disabled edit
  // comes from the remembered tag. The change to KX2E below then tests the same page while it is
  // on view.
  PropSheet_SetCurSel(sheet.GetSafeHwnd(), NULL, 1);
  HWND encrypt = sheet.encrypt.GetSafeHwnd();
  ASSERT_TRUE(encrypt);
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(encrypt, IDC_ENC_PASSWORD)));
  sheet.SetFormat(KX2E);
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(encrypt, IDC_ENC_PASSWORD)));
  sheet.DestroyWindow();
}

// Mode 0 joins the typed text, one stamp and the old comment; mode 1 takes the typed text alone.
// Whatever the old comment already begins with is not added again: typing A over "A, O, B" gives
// the same three lines, even with optimize off, and no E joins them. White space with no option
// set leaves the comment alone.
TEST(SavePages, BuildComment)
{
  const std::string O = "Optimized by Morvane Imaging Corp.", E = "Enhanced by Morvane Imaging Corp.";
  static const struct {
    int mode;
    const char *typed, *old;
    int optimize, rotate;
    bool changed;
    const char *want;   /* NULL: the request's comment left alone */
  } base[] = {
      {0, "  \r\n ", "old", 0, 0, false, NULL},
      {0, "", "", 0, 1, true, "E"},
      {0, "A", "", 0, 0, true, "A\r\nE"},
      {0, "A", "B", 1, 0, true, "A\r\nO\r\nB"},
      {0, "A", "A\r\nO\r\nB", 0, 0, true, "A\r\nO\r\nB"},
      {0, "A", "A", 0, 0, true, "A\r\nE"},
      {0, "N", "E\r\nB", 0, 0, true, "N\r\nE\r\nB"},
      {1, "", "whatever", 1, 0, true, ""},
      {1, "new", "old", 0, 0, true, "new"},
  };
  // Expands the letters O and E into the two stamps so that the table stays short. The other texts
  // in the table must therefore avoid these two capitals.
  auto stamps = [&](const char *text) {
    std::string out;
    for (const char *p = text; *p; p++)
      out += *p == 'O' ? O : *p == 'E' ? E : std::string(1, *p);
    return out;
  };
  for (const auto &c : base) {
    SaveRequest req;
    // A comment known beforehand separates "left alone" from "made empty": the first row must
    // still give "keep", while mode 1 with nothing typed must give an empty text and count as
    // changed.
    req.SetComment("keep", 4);
    req.applyOptimize = c.optimize;
    req.applyRotation = c.rotate;
    std::string old = stamps(c.old);
    ASSERT_TRUE(BuildCommentFor(c.mode, c.typed, old.c_str(), req));
    EXPECT_EQ(c.mode, req.commentMode);
    EXPECT_EQ(c.changed, req.commentChanged == 1) << "typed '" << c.typed << "' old '" << c.old << "'";
    /* O and E stand for the two stamps */
    std::string want;
    for (const char *p = c.want ? c.want : "keep"; *p; p++)
      want += !c.want || c.mode == 1 ? std::string(1, *p) : *p == 'O' ? O : *p == 'E' ? E : std::string(1, *p);
    // The comment is taken by its length and may be NULL when there is none, in which case an
    // empty text is compared.
    std::string got = req.comment ? std::string(req.comment, req.commentLength) : "";
    EXPECT_EQ(want, got) << "typed '" << c.typed << "' old '" << c.old << "'";
  }
}

/* ---- the pipeline ---- */

namespace {

/* a page showing the bytes, its image object and a place to save to */
struct SavePage {
  // The constructor shows the bytes at once, so a test can go straight on to the image. inst and
  // image point into what b holds and are good for as long as this object lives; dir is the last
  // member, so it is the first to go.
  explicit SavePage(const std::string &bytes, const std::string &url = "http://pictures.example/photo.jpg")
  {
    inst = b.Show(bytes, NP_EMBED, NPHChunking(), true, url);
    image = Browser::Image(inst);
  }
  Browser b;
  NPHInstance *inst;
  CStreamImage *image;
  qvt::TempDir dir;
};

// A request with just the type and the path set; the other fields keep the defaults of
// SaveRequest, and a test turns on what it needs. A path longer than the request's buffer is cut
// to fit, terminator included.
SaveRequest Request(DWORD output, const std::string &path)
{
  SaveRequest r;
  r.outputTag = output;
  lstrcpynA(r.path, path.c_str(), sizeof(r.path));
  return r;
}

/* the picture of a BMP file's bytes */
kvt::Image BmpFileImage(const std::string &file)
{
  // What follows the 14-byte file header of a BMP is a packed DIB, so the rest is copied into
  // movable global memory, the form DibImage reads. The file must be longer than that header, or
  // the subtraction wraps round; callers check the size first.
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, file.size() - sizeof(BITMAPFILEHEADER));
  memcpy(GlobalLock(h), file.data() + sizeof(BITMAPFILEHEADER), file.size() - sizeof(BITMAPFILEHEADER));
  GlobalUnlock(h);
  kvt::Image img = DibImage(h);
  GlobalFree(h);
  return img;
}

/* the written file also goes where the ImageMagick check after the tests reads it */
void Keep(const std::string &name, const std::string &bytes, int width, int height, const kvt::Image *pixels)
{
  // The prefix and the side files follow a fixed naming, and KeepCmyk builds the same path to put
  // its own file beside them. pixels is given when the exact colours are known and is NULL when
  // the size is enough.
  std::string base = qvt::WrittenPath("s_" + name);
  qvt::WriteFileBytes(base, bytes);
  qvt::WriteFileBytes(base + ".size", std::to_string(width) + " " + std::to_string(height) + "\n");
  if (pixels)
    kvt::WriteRgb(base, *pixels);
}

}  // namespace

// Compares the steps the pipeline ran with the steps each pair of source and output calls for,
// then examines the written file itself: its kind, size, comment and pixels. Checking the steps
// alone would miss a wrong result, and checking the file alone would miss needless recoding.
TEST(SavePipeline, StepsPerSourceAndType)
{
  std::string jpeg = Fixture("p97.jpg"), prog = Fixture("p97_prog.jpg");
  kvt::Image pic = kvt::Decode(jpeg, 24);
  std::string kx2j = kvt::Encode(pic, KVXN13_KIND_KX2J, 20, 24, 2);
  std::string kx2e = KvxOf(jpeg);
  struct Op {
    DWORD op, input, target;
  };
  const DWORD TRANS = KVXN13_OP_TRANSCODE, SEQ = KVXN13_OP_TO_SEQUENTIAL, PROG = KVXN13_OP_TO_PROGRESSIVE;
  // How the steps come about: a source already of the wanted kind with no options is written as it
  // is. A progressive source is first made sequential, options are applied by a transcode, and a
  // progressive output is made last. So progressive to progressive with new qualities takes three
  // steps, sequential, transcode, progressive, where the same without options takes none.
  static const struct {
    const char *name;
    int file;   /* 0 jpeg, 1 progressive, 2 KX2J, 3 KX2E */
    DWORD output;
    int optimize, comment, passes;
    std::vector<Op> steps;
    bool unchanged;
    // The kind the file really has, which can differ from the one asked for: a KX2J source saved
    // as KX2J with new qualities goes through a transcode, and that makes KX2E.
    DWORD madeTag;
  } cases[] = {
      {"jpeg_as_jpeg", 0, JPEG, 0, 0, 3, {}, true, JPEG},
      {"jpeg_comment", 0, JPEG, 0, 1, 3, {{TRANS, JPEG, JPEG}}, false, JPEG},
      {"jpeg_as_prog", 0, PJPG, 0, 0, 4, {{PROG, JPEG, PJPG}}, false, PJPG},
      {"jpeg_opt_prog", 0, PJPG, 1, 0, 5, {{TRANS, JPEG, JPEG}, {PROG, JPEG, PJPG}}, false, PJPG},
      {"prog_as_kvx", 1, KX2E, 0, 0, 3, {{SEQ, PJPG, JPEG}, {TRANS, JPEG, KX2E}}, false, KX2E},
      {"prog_as_jpeg", 1, JPEG, 0, 0, 3, {{SEQ, PJPG, JPEG}}, false, JPEG},
      {"prog_as_prog", 1, PJPG, 0, 0, 3, {}, true, PJPG},
      {"prog_opt_prog", 1, PJPG, 1, 0, 3, {{SEQ, PJPG, JPEG}, {TRANS, JPEG, JPEG}, {PROG, JPEG, PJPG}}, false, PJPG},
      {"kx2j_as_kvx", 2, KX2J, 0, 0, 3, {}, true, KX2J},
      {"kx2j_opt_kvx", 2, KX2J, 1, 0, 3, {{TRANS, KX2J, KX2E}}, false, KX2E},
      {"kx2e_as_jpeg", 3, JPEG, 0, 0, 3, {{TRANS, KX2E, JPEG}}, false, JPEG},
      {"jpeg_as_kvx", 0, KX2E, 0, 0, 3, {{TRANS, JPEG, KX2E}}, false, KX2E},
  };
  // Looked up by the file number of a row, so this order and the numbering in the table have to
  // change together.
  const std::string *files[] = {&jpeg, &prog, &kx2j, &kx2e};
  for (const auto &c : cases) {
    SavePage page(*files[c.file]);
    ASSERT_EQ(SS_END, page.image->State()) << c.name;
    std::string path = page.dir.file(std::string(c.name) + ".out");
    SaveRequest req = Request(c.output, path);
    req.applyOptimize = c.optimize;
    // Set in the rows without optimize too. Those rows demand identical pixels further down, which
    // shows that the qualities have no effect unless the option is on.
    req.luminance = req.chrominance = 60;
    req.passes = c.passes;
    if (c.comment) {
      req.commentChanged = 1;
      req.SetComment("a new comment", 13);
    }
    // Made anew for each row and after the page is shown, so that the list holds the steps of this
    // save alone.
    StepLog log;
    Boxes boxes;
    ASSERT_TRUE(SaveImage(*page.image, req)) << c.name << ": " << boxes.last();
    // Fatal on purpose: the loop below indexes the expected steps by the recorded ones, and a
    // longer record would read past the end of the table's list.
    ASSERT_EQ(c.steps.size(), g_steps.size()) << c.name;
    for (size_t i = 0; i < g_steps.size(); i++) {
      EXPECT_EQ(c.steps[i].op, g_steps[i].op) << c.name << " step " << i;
      EXPECT_EQ(c.steps[i].input, g_steps[i].inputTag) << c.name << " step " << i << " " << Tag(g_steps[i].inputTag);
      EXPECT_EQ(c.steps[i].target, g_steps[i].target) << c.name << " step " << i;
      EXPECT_EQ(SS_END, g_steps[i].state) << c.name << " step " << i;
      // The comment mode exists for transcodes only, and a comment that was not changed has to be
      // passed on as "keep". With "replace", a plain change of type would drop the comment of the
      // source.
      if (g_steps[i].op == TRANS) {
        EXPECT_EQ(c.comment ? (DWORD)KVXN13_COMMENTS_REPLACE : (DWORD)KVXN13_COMMENTS_KEEP, g_steps[i].commentMode)
            << c.name;
      }
      // The number of passes is not itself the number of scans; it picks a script, and the
      // script's records are what the codec has to receive.
      if (g_steps[i].op == PROG) {
        EXPECT_EQ(ScriptScans(c.passes), (int)g_steps[i].scans) << c.name;
      }
    }
    std::string out = qvt::ReadFileBytes(path);
    if (c.unchanged) {
      EXPECT_TRUE(out == *files[c.file]) << c.name << ": the received bytes as they were";
    }
    KVXN13_BLOCK q;
    char comment[64] = "";
    ASSERT_TRUE(kvt::QueryFile(out, q, comment, sizeof(comment))) << c.name;
    EXPECT_EQ(c.madeTag, q.header.biCompression) << c.name << " made " << Tag(q.header.biCompression);
    EXPECT_EQ(97, q.header.biWidth);
    if (c.comment) {
      EXPECT_STREQ("a new comment", comment);
    }
    /* the same picture, the qualities apart */
    kvt::Image back = kvt::Decode(out, 24);
    EXPECT_EQ(97, back.width);
    // Without new qualities the change of kind is lossless, so not a single sample may differ.
    // With them the pixels change by design and only the width is compared.
    if (!c.optimize) {
      EXPECT_LE(kvt::MaxDiff(back, kvt::Decode(*files[c.file], 24)), 0) << c.name;
    }
    if (c.madeTag == JPEG || c.madeTag == PJPG)
      Keep(std::string(c.name) + ".jpg", out, 97, 61, NULL);
  }
}

/* A picture shown whole from a file without its end marker saves to every type: each step's
   worker holds every byte of the file, and the codec takes their end as the file's. The same
   file cut short in the middle saves nothing and says nothing more than before (the menu
   offers no save for it; a save asked for all the same fails). */
TEST(SavePipeline, PictureWithoutItsEndMarker)
{
  std::string jpeg = Fixture("p97.jpg"), prog = Fixture("p97_prog.jpg");
  // A JPEG stream ends with a two-byte end marker, so dropping the last two bytes leaves the
  // picture data complete. Six zero bytes in one of the sources below stand where the marker was.
  auto noEnd = [](const std::string &s) { return s.substr(0, s.size() - 2); };
  const struct {
    const char *name;
    std::string file, whole;
  } sources[] = {
      {"baseline", noEnd(jpeg), jpeg},
      {"baseline, zeros in its place", noEnd(jpeg) + std::string(6, '\0'), jpeg},
      {"progressive", noEnd(prog), prog},
  };
  static const struct {
    const char *name;
    DWORD output;
    bool comment;
  } outputs[] = {{"bmp", 0, false}, {"jpeg_comment", JPEG, true}, {"jpeg", JPEG, false},
                 {"prog", PJPG, false}, {"prog_comment", PJPG, true}, {"kvx", KX2E, false}};
  for (const auto &s : sources) {
    kvt::Image want = kvt::Decode(s.whole, 24);
    ASSERT_EQ(97, want.width) << s.name;
    // One page serves the whole list of outputs, so this also shows that a save leaves the picture
    // in the page usable for the next one.
    SavePage page(s.file);
    ASSERT_EQ(SS_END, page.image->State()) << s.name;
    for (const auto &o : outputs) {
      std::string what = std::string(s.name) + " as " + o.name;
      std::string path = page.dir.file(std::string(o.name) + ".out");
      SaveRequest req = Request(o.output, path);
      if (o.comment) {
        req.commentChanged = 1;
        req.SetComment("a new comment", 13);
      }
      StepLog log;
      Boxes boxes;
      EXPECT_TRUE(SaveImage(*page.image, req)) << what;
      EXPECT_TRUE(boxes.boxes.empty()) << what << ": " << boxes.last();
      for (size_t i = 0; i < g_steps.size(); i++)
        EXPECT_EQ(SS_END, g_steps[i].state) << what << " step " << i;
      std::string out = qvt::ReadFileBytes(path);
      // A BMP file needs more than its 54 bytes of headers to hold a picture; anything shorter is
      // compared as an empty image instead of being read as a DIB.
      kvt::Image back = o.output ? kvt::Decode(out, 24) : out.size() > 54 ? BmpFileImage(out) : kvt::Image();
      EXPECT_EQ(0, kvt::MaxDiff(back, want)) << what;
    }
  }
  /* cut short, in the picture or in its header (whose kind is then unknown, so only the
     BMP decode is tried): no file, and no notice of the codec's */
  for (int percent : {60, 1}) {
    SavePage page(jpeg.substr(0, jpeg.size() * percent / 100));
    ASSERT_NE(SS_END, page.image->State()) << percent;
    for (const auto &o : outputs) {
      if (percent == 1 && o.output)
        continue;
      std::string what = std::to_string(percent) + "% as " + o.name;
      std::string path = page.dir.file(std::string("cut_") + o.name + ".out");
      SaveRequest req = Request(o.output, path);
      // The new comment matters for JPEG saved as JPEG: without an option the received bytes would
      // be copied with no step run, and the cut would go unnoticed. The comment forces a
      // transcode, which has to fail on the missing data.
      req.commentChanged = 1;
      req.SetComment("x", 1);
      Boxes boxes;
      EXPECT_FALSE(SaveImage(*page.image, req)) << what;
      EXPECT_FALSE(qvt::FileExists(path)) << what;
      EXPECT_TRUE(boxes.boxes.empty()) << what << ": " << boxes.last();
    }
  }
}

namespace {

/* A CMYK picture's file kept for the read-back check, with the CMYK samples ImageMagick reads
   from the source, which a lossless copy must give again */
void KeepCmyk(const std::string &name, const std::string &bytes)
{
  // The size is fixed because the CMYK fixtures hold the same 97 x 61 picture. The name comes
  // without its extension, which is added here in both places so that the sample file lands beside
  // the picture.
  Keep(name + ".jpg", bytes, 97, 61, NULL);
  qvt::WriteFileBytes(qvt::WrittenPath("s_" + name + ".jpg") + ".cmyk", Fixture("p97_cmyk.cmyk"));
}

}  // namespace

/* A CMYK picture shown in the page, saved as progressive JPEG from its menu with each scan
   script. The scripts name three components, so none can send the fourth's detail and the
   codec refuses each for a lossless copy: the save writes a progressive file all the same,
   with every coefficient of the source. */
TEST(SavePipeline, CmykSavedProgressiveFromTheMenu)
{
  std::string source = Fixture("p97_cmyk.jpg");
  ASSERT_FALSE(source.empty());
  kvt::Image pic = kvt::Decode(source, 24);
  ASSERT_EQ(97, pic.width);
  for (int passes : {3, 4, 5}) {
    std::string name = "cmyk_menu_" + std::to_string(passes);
    CleanSettings clean;
    // The number of passes has to come from the registry here, since the menu's dialog builds the
    // request itself. It is set after CleanSettings, which would otherwise undo it, and before the
    // dialog opens.
    NPK_SetSetting("PROGPASSES", passes);
    qvt::TempDir dir;
    std::string target = dir.file(name + ".jpg");
    Browser b;
    Boxes boxes;
    NPHInstance *inst = b.Show(source);
    ASSERT_EQ(SS_END, Browser::Image(inst)->State()) << name << ": " << boxes.last();
    StepLog log;
    EXPECT_TRUE(SaveFromMenu(inst->window, 2 /* Progressive JPEG File */, target)) << name;
    EXPECT_TRUE(boxes.boxes.empty()) << name << ": " << boxes.last();
    // The refused script and the second try with the codec's own progression happen inside one
    // step, so a single record is expected, and its state is that of the final outcome.
    ASSERT_EQ(1u, g_steps.size()) << name << ": one repack";
    EXPECT_EQ((DWORD)KVXN13_OP_TO_PROGRESSIVE, g_steps[0].op) << name;
    EXPECT_EQ(SS_END, g_steps[0].state) << name;
    std::string out = qvt::ReadFileBytes(target);
    KVXN13_BLOCK q;
    ASSERT_TRUE(kvt::QueryFile(out, q)) << name << ": nothing saved";
    EXPECT_EQ(PJPG, q.header.biCompression) << name << " made " << Tag(q.header.biCompression);
    EXPECT_EQ(0, kvt::MaxDiff(pic, kvt::Decode(out, 24))) << name << ": not the source's pixels";
    KeepCmyk(name, out);
  }
}

/* A CMYK picture as progressive JPEG by the pipeline's other roads: from a KVX file, after a
   re-quantising transcode, and from a progressive file with a new comment. The repack keeps
   every coefficient of what it is given; any other failure of it still fails the save with
   nothing written, whether it comes with the stored script (three components) or after the
   codec's own progression (four). */
TEST(SavePipeline, CmykProgressiveKeepsEveryCoefficient)
{
  std::string cmyk = Fixture("p97_cmyk.jpg"), prog = Fixture("p97_cmyk_prog.jpg"), rgb = Fixture("p97.jpg");
  LONG status = 0;
  // The KVX source is made by calling the codec directly, so a fault of the save pipeline cannot
  // spoil the input of its own test.
  std::string kvx = kvt::Transcode(cmyk, KVXN13_OP_TRANSCODE, KVXN13_KIND_KX2E, &status);
  ASSERT_EQ(0, status) << "a CMYK KVX file";
  std::string cmykCut = cmyk.substr(0, cmyk.size() / 2), rgbCut = rgb.substr(0, rgb.size() / 2);
  struct Op {
    DWORD op, input, target;
  };
  const DWORD TRANS = KVXN13_OP_TRANSCODE, SEQ = KVXN13_OP_TO_SEQUENTIAL, PROG = KVXN13_OP_TO_PROGRESSIVE;
  static const struct {
    const char *name;
    int file;   /* 0 CMYK JPEG, 1 CMYK progressive, 2 CMYK KVX, 3 and 4 the CMYK and RGB JPEG cut */
    int passes, optimize, comment;
    std::vector<Op> steps;
    bool saved;
    // 0 means that the repack ended without a script, on the codec's own progression, which is
    // what the CMYK rows expect, the cut one included. -1 stands for the scan count of the script
    // chosen by passes: the cut RGB file fails with the script still in place, because nothing in
    // it calls for the second try.
    int scans;   /* of the last repack: -1 the stored script's */
  } cases[] = {
      {"cmyk_kvx_prog", 2, 3, 0, 0, {{PROG, KX2E, PJPG}}, true, 0},
      {"cmyk_opt_prog", 0, 4, 1, 0, {{TRANS, JPEG, JPEG}, {PROG, JPEG, PJPG}}, true, 0},
      {"cmyk_prog_comment", 1, 5, 0, 1, {{SEQ, PJPG, JPEG}, {TRANS, JPEG, JPEG}, {PROG, JPEG, PJPG}}, true, 0},
      {"cmyk_cut", 3, 3, 0, 0, {{PROG, JPEG, PJPG}}, false, 0},
      {"rgb_cut", 4, 3, 0, 0, {{PROG, JPEG, PJPG}}, false, -1},
  };
  const std::string *files[] = {&cmyk, &prog, &kvx, &cmykCut, &rgbCut};
  for (const auto &c : cases) {
    Boxes boxes;
    SavePage page(*files[c.file]);
    std::string path = page.dir.file(std::string(c.name) + ".jpg");
    SaveRequest req = Request(PJPG, path);
    req.passes = c.passes;
    req.applyOptimize = c.optimize;
    req.luminance = req.chrominance = 60;
    if (c.comment) {
      req.commentChanged = 1;
      req.SetComment("a new comment", 13);
    }
    /* what the repack is given: the re-quantised file when optimised, else the source's
       pixels */
    kvt::Image want = kvt::Decode(cmyk, 24);
    if (c.optimize) {
      // The same qualities saved as sequential JPEG give the file the repack starts from. The
      // repack itself is lossless, so the progressive result must match these pixels exactly, and
      // not those of the source.
      std::string seq = page.dir.file(std::string(c.name) + "_seq.jpg");
      SaveRequest s = Request(JPEG, seq);
      s.applyOptimize = 1;
      s.luminance = s.chrominance = 60;
      ASSERT_TRUE(SaveImage(*page.image, s)) << c.name << ": " << boxes.last();
      want = kvt::Decode(qvt::ReadFileBytes(seq), 24);
      ASSERT_EQ(97, want.width) << c.name;
      // Makes sure that re-quantising really changed the picture. If it had not, the comparison
      // with it below could not tell a repack of the new coefficients from one of the old.
      EXPECT_GT(kvt::MaxDiff(want, kvt::Decode(cmyk, 24)), 0) << c.name << ": re-quantised";
    }
    // The boxes are emptied and the log is started after the reference save, whose own step must
    // not be counted with those of the save under test.
    boxes.clear();
    StepLog log;
    EXPECT_EQ(c.saved, !!SaveImage(*page.image, req)) << c.name << ": " << boxes.last();
    ASSERT_EQ(c.steps.size(), g_steps.size()) << c.name;
    for (size_t i = 0; i < g_steps.size(); i++) {
      EXPECT_EQ(c.steps[i].op, g_steps[i].op) << c.name << " step " << i;
      EXPECT_EQ(c.steps[i].input, g_steps[i].inputTag) << c.name << " step " << i << " " << Tag(g_steps[i].inputTag);
      EXPECT_EQ(c.steps[i].target, g_steps[i].target) << c.name << " step " << i;
    }
    // back() needs at least one record; the size was asserted equal to that of the row's list, and
    // no row has an empty one.
    EXPECT_EQ(c.scans < 0 ? ScriptScans(c.passes) : c.scans, (int)g_steps.back().scans) << c.name;
    if (!c.saved) {
      EXPECT_NE(SS_END, g_steps.back().state) << c.name;
      EXPECT_FALSE(qvt::FileExists(path)) << c.name;
      continue;
    }
    EXPECT_EQ(SS_END, g_steps.back().state) << c.name;
    EXPECT_TRUE(boxes.boxes.empty()) << c.name << ": " << boxes.last();
    std::string out = qvt::ReadFileBytes(path);
    KVXN13_BLOCK q;
    char comment[64] = "";
    ASSERT_TRUE(kvt::QueryFile(out, q, comment, sizeof(comment))) << c.name << ": nothing saved";
    EXPECT_EQ(PJPG, q.header.biCompression) << c.name << " made " << Tag(q.header.biCompression);
    if (c.comment) {
      EXPECT_STREQ("a new comment", comment) << c.name;
    }
    EXPECT_EQ(0, kvt::MaxDiff(want, kvt::Decode(out, 24))) << c.name << ": a coefficient lost";
    // After re-quantising, the CMYK samples of the source no longer apply, so just the size is
    // kept for the later check. The other rows are lossless and must give those samples back.
    if (c.optimize)
      Keep(std::string(c.name) + ".jpg", out, 97, 61, NULL);
    else
      KeepCmyk(c.name, out);
  }
}

TEST(SavePipeline, BmpDepthsAndTurns)
{
  SavePage page(Fixture("p97.jpg"));
  ASSERT_EQ(SS_END, page.image->State());
  kvt::Image pic = kvt::Decode(Fixture("p97.jpg"), 24);
  static const struct {
    int bits, degrees;
    // Where the pixels begin: 14 bytes of file header and 40 of info header make 54, and the
    // palette follows at four bytes a colour, 256 x 4 = 1024 for 8 bits and 16 x 4 = 64 for 4
    // bits. 24 bits have no palette.
    LONG offset;
  } cases[] = {{24, 0, 54}, {8, 0, 54 + 1024}, {4, 0, 54 + 64}, {24, 90, 54}, {24, 270, 54}, {4, 180, 54 + 64}};
  for (const auto &c : cases) {
    std::string name = "bmp" + std::to_string(c.bits) + "_" + std::to_string(c.degrees) + ".bmp";
    std::string path = page.dir.file(name);
    SaveRequest req = Request(0, path);
    req.bmpBits = c.bits;
    // The turn needs both fields: the option has to be on as well as the degrees set. For 0
    // degrees the option stays off.
    req.applyRotation = c.degrees != 0;
    req.degrees = c.degrees;
    ASSERT_TRUE(SaveImage(*page.image, req)) << name;
    std::string out = qvt::ReadFileBytes(path);
    ASSERT_GT(out.size(), 54u);
    const BITMAPFILEHEADER *fh = (const BITMAPFILEHEADER *)out.data();
    const BITMAPINFOHEADER *bi = (const BITMAPINFOHEADER *)(out.data() + 14);
    EXPECT_EQ(0x4D42, fh->bfType);
    EXPECT_EQ(out.size(), fh->bfSize) << name;
    EXPECT_EQ((DWORD)c.offset, fh->bfOffBits) << name;
    EXPECT_EQ(c.bits, bi->biBitCount);
    bool turned = c.degrees == 90 || c.degrees == 270;
    EXPECT_EQ(turned ? 61 : 97, bi->biWidth) << name;
    EXPECT_EQ(turned ? 97 : 61, bi->biHeight) << name;
    // Exact colours can be compared at 24 bits; with 16 or 256 colours the picture has been
    // reduced to a palette.
    if (c.bits == 24) {
      /* the picture's top-left pixel ends top-right (90) or bottom-left (270) */
      kvt::Image got = BmpFileImage(out);
      // The 97 x 61 picture turned is 61 x 97, so its first pixel is looked for at (60, 0) after
      // 90 degrees and at (0, 96) after 270.
      int x = c.degrees == 90 ? got.width - 1 : 0, y = c.degrees == 270 ? got.height - 1 : 0;
      EXPECT_EQ(pic.Rgb(0, 0), got.Rgb(x, y)) << name;
      Keep(name, out, got.width, got.height, &got);
    }
  }
}

/* Each quarter turn reaches the saved file: a BMP file holds the turned pixels; a JPEG or KVX
   file holds the source's pixels and the turn as its orientation (twice the quarter turns). */
TEST(SavePipeline, TurnsReachTheSavedFile)
{
  std::string jpeg = Fixture("p97.jpg");
  SavePage page(jpeg);
  ASSERT_EQ(SS_END, page.image->State());
  kvt::Image pic = kvt::Decode(jpeg, 24);
  ASSERT_EQ(97, pic.width);
  ASSERT_EQ(61, pic.height);
  static const DWORD outputs[] = {0, JPEG, PJPG, KX2E};
  for (DWORD output : outputs) {
    for (int degrees : {90, 180, 270}) {
      std::string name = "turn_" + Tag(output) + "_" + std::to_string(degrees);
      std::string path = page.dir.file(name);
      SaveRequest req = Request(output, path);
      req.applyRotation = 1;
      req.degrees = degrees;
      Boxes boxes;
      ASSERT_TRUE(SaveImage(*page.image, req)) << name << ": " << boxes.last();
      std::string out = qvt::ReadFileBytes(path);
      if (output) {
        KVXN13_BLOCK q;
        ASSERT_TRUE(kvt::QueryFile(out, q)) << name;
        // The orientation code is the angle divided by 45: 90 gives 2, 180 gives 4 and 270 gives
        // 6, the same codes that RotatePackedDIB takes.
        EXPECT_EQ(degrees / 45, (int)q.orientation) << name;
        EXPECT_EQ(0, kvt::MaxDiff(pic, kvt::Decode(out, 24))) << name << ": the pixels as they were";
        continue;
      }
      ASSERT_GT(out.size(), 54u) << name;
      kvt::Image got = BmpFileImage(out);
      bool quarter = degrees != 180;
      ASSERT_EQ(quarter ? 61 : 97, got.width) << name;
      ASSERT_EQ(quarter ? 97 : 61, got.height) << name;
      /* where each pixel of the turned picture comes from in the source */
      int wrong = 0;
      for (int y = 0; y < got.height; y++)
        for (int x = 0; x < got.width; x++) {
          // Works backwards from the turned picture to the source. For 90 degrees the pixel at
          // (60, 0) comes from sx = 0 and sy = 61 - 1 - 60 = 0, the source's top-left; for 270 the
          // pixel at (0, 96) comes from there as well. At 180 degrees both coordinates are
          // mirrored.
          int sx = degrees == 90 ? y : degrees == 270 ? pic.width - 1 - y : pic.width - 1 - x;
          int sy = degrees == 90 ? pic.height - 1 - x : degrees == 270 ? x : pic.height - 1 - y;
          wrong += got.Rgb(x, y) != pic.Rgb(sx, sy);
        }
      EXPECT_EQ(0, wrong) << name << ": pixels not where the turn puts them";
    }
  }
}

TEST(SavePipeline, RotatePackedDIB)
{
  /* an odd width and height keep every pixel, the middle ones too */
  for (int bits : {4, 8, 16, 24}) {
    // The size is small, odd both ways and not square: a half turn has a middle pixel, a quarter
    // turn must swap the sides, and at 4 bits a row of five pixels ends in the middle of a byte.
    const int w = 5, h = 3;
    std::vector<RGBQUAD> pal(bits == 4 ? 16 : bits == 8 ? 256 : 0);
    // 3x + 5y + 1 gives each of the 15 pixels its own value between 1 and 23, so a pixel put in
    // the wrong place shows up. At 4 bits the values wrap, 17 becoming 1, so a few repeat there;
    // at the other depths they stay distinct.
    HGLOBAL dib = qvt::MakeDib(w, h, bits, pal, [bits](int x, int y) -> uint32_t {
      uint32_t v = (uint32_t)(x * 3 + y * 5 + 1);
      return bits == 4 ? v % 16 : bits == 8 ? v * 7 % 256 : bits == 16 ? v * 997 & 0x7FFF : v * 0x010203;
    });
    for (int code : {4, 2, 6}) {
      // Turned on a copy because the half turn works in the memory it is given, and the untouched
      // picture is needed for the comparison afterwards.
      HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE, GlobalSize(dib));
      memcpy(GlobalLock(copy), GlobalLock(dib), GlobalSize(dib));
      GlobalUnlock(copy);
      GlobalUnlock(dib);
      // Starts as 1 so that the 0 expected below proves that the routine set it.
      short status = 1;
      HGLOBAL turned = RotatePackedDIB(copy, code, &status);
      ASSERT_TRUE(turned) << bits << " bits, code " << code << " status " << status;
      EXPECT_EQ(0, status);
      // Ownership: the half turn, code 4, returns the handle it was given, while the quarter turns
      // return a new one and leave the input allocated. The caller frees the input in both cases
      // and the result only if it is a different handle.
      EXPECT_EQ(code == 4, turned == copy);
      BITMAPINFOHEADER th = qvt::DibHeader(turned);
      EXPECT_EQ(code == 4 ? w : h, th.biWidth);
      EXPECT_EQ(code == 4 ? h : w, th.biHeight);
      for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
          /* top-down picture coordinates: 2 takes (x, y) to (H-1-y, x), 6 to (y, W-1-x) */
          int tx = code == 4 ? w - 1 - x : code == 2 ? h - 1 - y : y;
          // For the 5 x 3 picture the first pixel (0, 0) goes to (4, 2) with code 4, to (2, 0)
          // with code 2 and to (0, 4) with code 6.
          int ty = code == 4 ? h - 1 - y : code == 2 ? x : w - 1 - x;
          ASSERT_EQ(qvt::DibPixel(dib, x, y), qvt::DibPixel(turned, tx, ty))
              << bits << " bits code " << code << " at " << x << "," << y;
        }
      if (turned != copy)
        GlobalFree(turned);
      GlobalFree(copy);
    }
    GlobalFree(dib);
  }
  /* refusals */
  HGLOBAL d24 = qvt::MakeDib(3, 2, 24, {}, [](int, int) -> uint32_t { return 0x123456; });
  HGLOBAL d32 = qvt::MakeDib(3, 2, 32, {}, [](int, int) -> uint32_t { return 0; });
  // Codes other than 2, 4 and 6 give one status, a depth of 32 bits another, and a missing DIB a
  // third. A refusal returns NULL and leaves the input with the caller, who uses the same two DIBs
  // again and frees them at the end.
  static const struct {
    int code;
    bool deep;
    short status;
  } bad[] = {{0, false, -3001}, {3, false, -3001}, {1, false, -3001}, {8, false, -3001}, {2, true, -1008}};
  for (const auto &c : bad) {
    short status = 0;
    EXPECT_EQ(NULL, RotatePackedDIB(c.deep ? d32 : d24, c.code, &status)) << c.code;
    EXPECT_EQ(c.status, status) << c.code;
  }
  short status = 0;
  EXPECT_EQ(NULL, RotatePackedDIB(NULL, 2, &status));
  EXPECT_EQ(-3002, status);
  GlobalFree(d24);
  GlobalFree(d32);
}

TEST(SavePipeline, FailuresAreReportedAndLeaveNoFile)
{
  SavePage page(Fixture("p97.jpg"));
  ASSERT_EQ(SS_END, page.image->State());
  Boxes boxes;
  /* a short write: told, and no partial file */
  for (DWORD output : {JPEG, (DWORD)0}) {
    std::string path = page.dir.file("short" + Tag(output));
    SaveRequest req = Request(output, path);
    // The limit holds until it is set back to 0. That is done right after the save and before the
    // first fatal check, so that a failing test does not leave it behind for later ones.
    NPK_SetWriteLimitForTest(100);
    boxes.clear();
    EXPECT_FALSE(SaveImage(*page.image, req)) << Tag(output);
    NPK_SetWriteLimitForTest(0);
    EXPECT_FALSE(qvt::FileExists(path)) << Tag(output);
    ASSERT_EQ(1u, boxes.boxes.size()) << Tag(output);
    EXPECT_EQ("Unable to write file:\n" + path, boxes.last());
  }
  /* a turn that cannot be made writes nothing, and says so */
  {
    std::string path = page.dir.file("noturn.bmp");
    SaveRequest req = Request(0, path);
    req.applyRotation = 1;
    req.degrees = 90;
    NPK_SetRotateLimitForTest(1000);
    boxes.clear();
    EXPECT_FALSE(SaveImage(*page.image, req));
    NPK_SetRotateLimitForTest(0);
    EXPECT_FALSE(qvt::FileExists(path));
    ASSERT_EQ(1u, boxes.boxes.size());
    EXPECT_EQ("The image could not be rotated.\nNothing was saved.", boxes.last());
  }
  /* a type that cannot be made: said, nothing written */
  {
    // One tag is a KVX kind that can be a source but is not written, the other is no known kind;
    // both must be refused in the same words before a file is made.
    static const DWORD outputs[] = {KVX4, KVXN13_TAG('A', 'B', 'C', 'D')};
    for (DWORD output : outputs) {
      std::string path = page.dir.file("type" + Tag(output));
      SaveRequest req = Request(output, path);
      boxes.clear();
      EXPECT_FALSE(SaveImage(*page.image, req));
      EXPECT_FALSE(qvt::FileExists(path));
      ASSERT_EQ(1u, boxes.boxes.size());
      EXPECT_EQ("This image cannot be saved as the chosen type.\nNothing was saved.", boxes.last());
    }
    // The picture's own tag is changed for this one save and put back afterwards, as the block
    // below uses the same page. The checks in between are non-fatal, so the tag is restored even
    // when they fail.
    DWORD keep = page.image->SourceTag();
    page.image->SetSourceTagForTest(KVX4);
    SaveRequest req = Request(JPEG, page.dir.file("kvx4.jpg"));
    boxes.clear();
    EXPECT_FALSE(SaveImage(*page.image, req)) << "a source the routine does not take";
    EXPECT_EQ(1u, boxes.boxes.size());
    page.image->SetSourceTagForTest(keep);
  }
  /* a file that cannot be created */
  {
    // The folder is missing, so the failure comes when the file is created and not while it is
    // written, and the message has to say so.
    std::string path = page.dir.file("no such folder\\x.jpg");
    SaveRequest req = Request(JPEG, path);
    boxes.clear();
    EXPECT_FALSE(SaveImage(*page.image, req));
    ASSERT_EQ(1u, boxes.boxes.size());
    EXPECT_EQ("Unable to create file:\n" + path, boxes.last());
  }
}

/* Save As onto a disk that fills up at byte N of the new file, for the received bytes written
   as they are (JPEG) and the BMP writer: the target keeps its old bytes, or stays absent, no
   work file is left beside it, and the failure is said */
TEST(SavePipeline, FullDiskKeepsTheOldFile)
{
  SavePage page(Fixture("p97.jpg"));
  ASSERT_EQ(SS_END, page.image->State());
  qvt::TempDir out;
  std::string target = out.file("target.out");
  Boxes boxes;
  for (DWORD output : {JPEG, (DWORD)0}) {
    /* the whole file, as a save with room for it writes it */
    SaveRequest whole = Request(output, page.dir.file("whole" + Tag(output)));
    ASSERT_TRUE(SaveImage(*page.image, whole)) << Tag(output) << ": " << boxes.last();
    size_t size = qvt::ReadFileBytes(whole.path).size();
    ASSERT_GT(size, 2u) << Tag(output);
    // The disk fills before the first byte, after it, halfway, and with just the last byte
    // missing. The last case catches a writer that checks all but its final write.
    for (size_t room : {(size_t)0, (size_t)1, size / 2, size - 1}) {
      for (bool existed : {true, false}) {
        std::string what = Tag(output) + ", room " + std::to_string(room) + (existed ? ", over a file" : ", new");
        // Clears what the round before left, so that "new" really starts without a file; on the
        // first round there is nothing to delete and the result is not looked at.
        DeleteFileA(target.c_str());
        if (existed) {
          ASSERT_TRUE(qvt::WriteFileBytes(target, "old picture"));
        }
        SaveRequest req = Request(output, target);
        boxes.clear();
        BOOL saved;
        {
          // The full disk lasts for this block alone, so that reading the target and counting the
          // files afterwards happen under normal conditions.
          qvt::FullDisk disk(room);
          ASSERT_TRUE(disk.patched());
          saved = SaveImage(*page.image, req);
          // The bytes stored reach the limit exactly, and one write is refused: the save has to
          // stop at the first refusal and not go on with further writes.
          EXPECT_EQ(room, disk.stored()) << what;
          EXPECT_EQ(1, disk.refused()) << what;
        }
        EXPECT_FALSE(saved) << what;
        // An absent file reads as empty, so in the "new" case the count of files below is what
        // shows that no empty target was left.
        EXPECT_EQ(existed ? "old picture" : "", qvt::ReadFileBytes(target)) << what;
        EXPECT_EQ(existed ? 1u : 0u, qvt::FilesIn(out.path())) << what << ": a work file left";
        ASSERT_EQ(1u, boxes.boxes.size()) << what;
        EXPECT_EQ("Unable to write file:\n" + target, boxes.last()) << what;
      }
    }
  }
}

/* Save As over a hidden file replaces its bytes and keeps it hidden; a read-only file is
   refused as before and kept */
TEST(SavePipeline, ReplacedFileKeepsItsAttributes)
{
  SavePage page(Fixture("p97.jpg"));
  ASSERT_EQ(SS_END, page.image->State());
  qvt::TempDir out;
  std::string target = out.file("target.out");
  Boxes boxes;
  for (DWORD output : {JPEG, (DWORD)0}) {
    SaveRequest whole = Request(output, page.dir.file("whole" + Tag(output)));
    ASSERT_TRUE(SaveImage(*page.image, whole)) << Tag(output) << ": " << boxes.last();
    std::string want = qvt::ReadFileBytes(whole.path);

    // The round before ends with the target read-only, and Windows does not delete such a file, so
    // the attribute is taken off first. On the first round neither call finds a file, which is why
    // their results are ignored.
    SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileA(target.c_str());
    ASSERT_TRUE(qvt::WriteFileBytes(target, "old picture"));
    ASSERT_TRUE(SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_HIDDEN));
    SaveRequest req = Request(output, target);
    boxes.clear();
    EXPECT_TRUE(SaveImage(*page.image, req)) << Tag(output) << ": " << boxes.last();
    EXPECT_TRUE(want == qvt::ReadFileBytes(target)) << Tag(output) << ": the file is not the whole new one";
    DWORD attr = GetFileAttributesA(target.c_str());
    EXPECT_TRUE(attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_HIDDEN)) << Tag(output) << ": attributes " << attr;
    EXPECT_EQ(1u, qvt::FilesIn(out.path())) << Tag(output) << ": a work file left";
    EXPECT_TRUE(boxes.boxes.empty()) << Tag(output) << ": " << boxes.last();

    // Setting this attribute replaces the hidden one. The refusal is reported as a file that
    // cannot be created, and old bytes and file count have to stay as they were.
    ASSERT_TRUE(SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_READONLY));
    std::string before = qvt::ReadFileBytes(target);
    boxes.clear();
    EXPECT_FALSE(SaveImage(*page.image, req)) << Tag(output);
    EXPECT_TRUE(before == qvt::ReadFileBytes(target)) << Tag(output) << ": a read-only file changed";
    EXPECT_EQ(1u, qvt::FilesIn(out.path())) << Tag(output) << ": a work file left";
    ASSERT_EQ(1u, boxes.boxes.size()) << Tag(output);
    EXPECT_EQ("Unable to create file:\n" + target, boxes.last()) << Tag(output);
  }
  // Made writable again so that the temporary folder can be removed with its content when the test
  // ends.
  SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(SavePipeline, ProtectionWithoutAPasswordWritesNothing)
{
  /* a request that asks for protection and carries no password, from every source kind
     that makes a KVX file: nothing coded, nothing written, and the user told */
  std::string jpeg = Fixture("p97.jpg");
  static const struct {
    const char *name;
    int source;   /* 0 JPEG, 1 progressive JPEG, 2 KVX */
    DWORD output;
  } cases[] = {
      {"JPEG to KVX", 0, KX2E},
      {"progressive JPEG to KVX", 1, KX2E},
      {"KVX to KVX", 2, KX2E},
      {"KVX to its own kind", 2, KX2J},
  };
  std::string sources[] = {jpeg, Fixture("p97_prog.jpg"), KvxOf(jpeg)};
  for (const auto &c : cases) {
    SavePage page(sources[c.source]);
    ASSERT_EQ(SS_END, page.image->State()) << c.name;
    Boxes boxes;
    StepLog log;
    std::string path = page.dir.file("locked.kvx");
    SaveRequest req = Request(c.output, path);
    // The option without a password: the request is built by hand, so the dialog's own refusal is
    // not involved and the pipeline has to stop this by itself.
    req.applyPassword = 1;
    EXPECT_FALSE(SaveImage(*page.image, req)) << c.name;
    EXPECT_FALSE(qvt::FileExists(path)) << c.name;
    EXPECT_TRUE(g_steps.empty()) << c.name << ": nothing coded";
    ASSERT_EQ(1u, boxes.boxes.size()) << c.name;
    EXPECT_EQ("Password protection is on, but there is no password.\nNothing was saved.", boxes.last()) << c.name;
    EXPECT_EQ(boxes.last(), page.b.host.lastStatus) << c.name << ": also on the status line";
    /* a step that applies the options to a sequential file, asked the same, refuses too
       rather than keep the source's protection */
    if (c.source != 1) {
      // The step is called directly, past the check made at the start of a save, and must hand
      // back a result with no bytes. The progressive source is left out because it reaches this
      // step only after being made sequential.
      CStreamImage result;
      EXPECT_FALSE(TranscodeStep(*page.image, TRUE, KX2E, result, req)) << c.name;
      EXPECT_EQ(0u, result.Input().Held()) << c.name;
      EXPECT_FALSE(result.Password().Asked()) << c.name << ": not taken as protected";
    }
  }
}

TEST(SavePipeline, CommentsStayTheSameWhenSavedAgain)
{
  /* a picture with two comments saved with a new comment in front and the Optimized stamp,
     then that file saved again the same way: the comment comes out as it went in */
  const std::string O = "Optimized by Morvane Imaging Corp.";
  std::string bytes = Fixture("comments.jpg");
  std::vector<std::string> seen;
  // Round 0 saves the fixture with the Optimize option, round 1 saves that file again without it,
  // and round 2 just reads the comment. Each round starts from the bytes the one before wrote.
  for (int round = 0; round < 3; round++) {
    SavePage page(bytes);
    ASSERT_EQ(SS_END, page.image->State()) << round;
    seen.push_back(page.image->Comment() ? page.image->Comment() : "");
    if (round == 2)
      break;
    std::string path = page.dir.file("again.jpg");
    SaveRequest req = Request(JPEG, path);
    req.applyOptimize = round == 0;
    req.luminance = req.chrominance = 20;
    // In round 1 the old comment already begins with A and the stamp, so neither is put in front
    // again, and no second stamp is added although optimize is now off.
    ASSERT_TRUE(BuildCommentFor(0, "A", page.image->Comment(), req)) << round;
    Boxes boxes;
    ASSERT_TRUE(SaveImage(*page.image, req)) << round << ": " << boxes.last();
    bytes = qvt::ReadFileBytes(path);
  }
  EXPECT_EQ("first comment\r\nsecond comment\r\n", seen[0]);
  EXPECT_EQ("A\r\n" + O + "\r\nfirst comment\r\nsecond comment\r\n", seen[1]);
  EXPECT_EQ(seen[1], seen[2]) << "no empty line added by saving again";
}

/* ---- the screen-saver list ---- */

namespace {

/* KVXSAVER.INI in the Windows folder for one test */
struct SaverFile {
  // Works on the real list file at the path the list itself uses, so whatever lies there is
  // replaced and then deleted. With an empty text no file is written, which gives the case of a
  // missing list.
  explicit SaverFile(const std::string &text)
  {
    ScrSaverList::ListPath(path, sizeof(path));
    if (!text.empty())
      qvt::WriteFileBytes(path, text);
  }
  ~SaverFile() { DeleteFileA(path); }
  std::string Get(const char *section, const char *key)
  {
    // The fallback text separates a key that is absent from one that is present but empty.
    char v[300] = "";
    GetPrivateProfileStringA(section, key, "(none)", v, sizeof(v), path);
    return v;
  }
  char path[MAX_PATH];
};

}  // namespace

TEST(ScreenSaver, ListedSchemes)
{
  // The list is read from Scheme0 on and ends at the first gap: in the third row Scheme1 is
  // missing, so C is not listed although the count says 3, and a current scheme that is not listed
  // becomes empty. The page then starts on A, the first one there is. In the second row the stored
  // scheme A wins over the file's own B.
  static const struct {
    const char *file;
    std::vector<std::string> schemes;
    const char *current;
    const char *stored, *pageStarts;
  } cases[] = {
      {"[ScreenSaver.KVXSAVER]\r\nNumberSchemes=2\r\nScheme0=A\r\nScheme1=B\r\nScheme=B\r\n", {"A", "B"}, "B", "", "B"},
      {"[ScreenSaver.KVXSAVER]\r\nNumberSchemes=2\r\nScheme0=A\r\nScheme1=B\r\nScheme=B\r\n", {"A", "B"}, "B", "A", "A"},
      {"[ScreenSaver.KVXSAVER]\r\nNumberSchemes=3\r\nScheme0=A\r\nScheme2=C\r\nScheme=C\r\n", {"A"}, "", "", "A"},
      {"", {}, "", "", ""},
  };
  for (const auto &c : cases) {
    CleanSettings clean;
    SaverFile file(c.file);
    ScrSaverList list;
    list.Load();
    std::vector<std::string> got;
    SchemeEntry e;
    for (BOOL more = list.FirstScheme(e); more; more = list.NextScheme(e))
      got.push_back(e.name);
    EXPECT_EQ(c.schemes, got) << c.file;
    EXPECT_STREQ(c.current, list.currentScheme) << c.file;
    /* the page starts on the stored scheme when listed, else on the list's own */
    NPK_SetSettingText("SCHEME", c.stored);
    SaveRequest req;
    CSaveOptSheet sheet(IDS_SAVE_OPTIONS, req, NULL);
    ASSERT_TRUE(sheet.CreateChild(Screen()));
    PropSheet_SetCurSel(sheet.GetSafeHwnd(), NULL, 6);
    ASSERT_TRUE(sheet.saver.GetSafeHwnd());
    // The first exchange fills the page's controls from its data, the second reads them back into
    // the request, so the scheme checked is the one the page really shows.
    sheet.DoDataExchange(FALSE);
    sheet.DoDataExchange(TRUE);
    EXPECT_STREQ(c.pageStarts, req.scheme) << c.file << " stored '" << c.stored << "'";
    sheet.DestroyWindow();
  }
}

TEST(ScreenSaver, Additions)
{
  qvt::TempDir dir;
  // The space in the name matters: it gives the folder a short form that differs from the long
  // one, and the list has to store the short form. The test therefore needs a volume that keeps
  // short names.
  std::string folder = dir.file("Holiday Photos");
  CreateDirectoryA(folder.c_str(), NULL);
  std::string picture = folder + "\\sunset.jpg";
  qvt::WriteFileBytes(picture, "x");
  // Images are numbered from 0, so with a count of 4 the next one is Image4 and the count becomes
  // 5. The scheme Fresh has no section of its own, which tests the start at Image0.
  SaverFile file("[ScreenSaver.KVXSAVER]\r\nNumberSchemes=2\r\nScheme0=Holiday\r\nScheme1=Fresh\r\n"
                 "[ScreenSaver.KVXSAVER.Holiday]\r\nNumberImages=4\r\n");
  ScrSaverList list;
  list.Load();
  EXPECT_FALSE(list.AddImage("holiday", picture.c_str())) << "names are compared case and all";
  EXPECT_EQ("(none)", file.Get("ScreenSaver.KVXSAVER.Holiday", "Image4"));
  ASSERT_TRUE(list.AddImage("Holiday", picture.c_str()));
  char shortPicture[MAX_PATH], shortFolder[MAX_PATH];
  GetShortPathNameA(picture.c_str(), shortPicture, sizeof(shortPicture));
  // The short form is asked for with the trailing backslash, which is then cut off, because the
  // list stores the folder without it.
  GetShortPathNameA((folder + "\\").c_str(), shortFolder, sizeof(shortFolder));
  shortFolder[strlen(shortFolder) - 1] = 0;
  EXPECT_EQ(std::string::npos, std::string(shortPicture).find(' ')) << shortPicture;
  EXPECT_EQ(shortPicture, file.Get("ScreenSaver.KVXSAVER.Holiday", "Image4"));
  EXPECT_EQ("5", file.Get("ScreenSaver.KVXSAVER.Holiday", "NumberImages"));
  EXPECT_EQ(shortFolder, file.Get("ScreenSaver.KVXSAVER.Holiday", "LastImagePath"));
  /* a scheme without a count starts at Image0 */
  ASSERT_TRUE(list.AddImage("Fresh", picture.c_str()));
  EXPECT_EQ(shortPicture, file.Get("ScreenSaver.KVXSAVER.Fresh", "Image0"));
  EXPECT_EQ("1", file.Get("ScreenSaver.KVXSAVER.Fresh", "NumberImages"));
  DeleteFileA(picture.c_str());
  RemoveDirectoryA(folder.c_str());
}

TEST(ScreenSaver, SavedFilesJoinTheList)
{
  SaverFile file("[ScreenSaver.KVXSAVER]\r\nNumberSchemes=1\r\nScheme0=Walls\r\n");
  SavePage page(Fixture("p97.jpg"));
  // The request asks for the list in each row, but only sequential JPEG and KVX files are entered;
  // BMP and progressive JPEG are still saved, just not listed.
  static const struct {
    DWORD output;
    const char *name;
    bool joins;
  } cases[] = {{JPEG, "a.jpg", true}, {0, "b.bmp", false}, {PJPG, "c.jpg", false}, {KX2E, "d.kvx", true}};
  // Runs along with the rows: 1 after the JPEG, still 1 after BMP and progressive JPEG, and 2
  // after the KVX file. A scheme without a count is read as 0.
  int joined = 0;
  for (const auto &c : cases) {
    std::string path = page.dir.file(c.name);
    SaveRequest req = Request(c.output, path);
    req.applyScreenSaver = 1;
    lstrcpynA(req.scheme, "Walls", sizeof(req.scheme));
    ASSERT_TRUE(SaveImage(*page.image, req)) << c.name;
    if (c.joins)
      joined++;
    EXPECT_EQ(std::to_string(joined), file.Get("ScreenSaver.KVXSAVER.Walls", "NumberImages") == "(none)"
                                          ? "0"
                                          : file.Get("ScreenSaver.KVXSAVER.Walls", "NumberImages"))
        << c.name;
  }
}
