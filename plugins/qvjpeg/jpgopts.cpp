/* The Compression Options sheet with its four pages, the "Password to Open" dialog and the
   settings holder. */
#include "jpgopts.h"
#include "qvjres.h"
#include "qvmfc.h"
#include "cfg.h"
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* a message a page posts to itself: act once the focus has settled (wParam = control id) */
#define WM_QVJ_AFTERFOCUS (WM_APP + 1)

// Each row is luminance, chrominance, subsample. The qualities climb from row 0 to row 19 as the
// picture gets worse, and the subsample is the index of the matching radio button on the quality
// page (0 for IDC_QVJ_SUB111, 2 for IDC_QVJ_SUB411). The slider has one position per row, so the
// row count and the table must change together.
static const JPG_PRESET s_presets[JPG_PRESET_ROWS] = {
  {8, 10, 0},   {11, 13, 0},  {14, 16, 0},  {16, 18, 1},  {20, 22, 1},
  {22, 26, 1},  {24, 28, 1},  {24, 28, 2},  {28, 32, 2},  {30, 34, 2},
  {34, 38, 2},  {38, 42, 2},  {42, 46, 2},  {48, 52, 2},  {54, 56, 2},
  {60, 62, 2},  {66, 68, 2},  {74, 74, 2},  {82, 82, 2},  {90, 90, 2},
};

// The result points into the static table, so it is never NULL and the caller does not free it.
// Row 25, for example, ends on row 19: {90, 90, 2}.
const JPG_PRESET *JPG_PresetRow(int row)
{
  if (row < 0)
    row = 0;
  if (row >= JPG_PRESET_ROWS)
    row = JPG_PRESET_ROWS - 1;
  return &s_presets[row];
}

// Text that is no number reaches this as 0 from strtol and so becomes 1. 300 and -5 both give 255
// with *corrected TRUE, while 40 stays 40 with *corrected FALSE. `corrected` may be NULL.
int JPG_ClampQuality(long value, BOOL *corrected)
{
  int v = (int)value;
  if (value == 0)
    v = 1;
  else if (value > 255 || value < 0)
    v = 255;
  if (corrected)
    *corrected = v != value;
  return v;
}

// The choice is unsigned, so a stored "-1" arrives as a huge number and starts the slider at 10 as
// well.
int JPG_SliderStart(DWORD optimumChoice)
{
  return optimumChoice < JPG_PRESET_ROWS ? (int)optimumChoice : 10;
}

int JPG_ScriptLevelStart(DWORD scriptLevel)
{
  return scriptLevel >= 1 && scriptLevel <= 3 ? (int)scriptLevel : 1;
}

// The Optimize and Comment pages are in every answer. A re-save adds the JPEG page whatever the
// type, because its orientation controls work for re-saves alone: a re-save to KVX2 gets all four
// pages (0xF), a fresh KVX2 encode gets 0xD.
int JPG_OptionPages(LONG type, BOOL resave)
{
  int pages = JPG_PAGE_OPTIMIZE | JPG_PAGE_COMMENT;
  if (type == JPG_TYPE_JPEG || type == JPG_TYPE_PJPEG || resave)
    pages |= JPG_PAGE_JPEG;
  if (type == JPG_TYPE_KVX2)
    pages |= JPG_PAGE_PASSWORD;
  return pages;
}

// Quarters wrap at 4 through the mask. With orientation 1 (flip only) and 3 quarters the result is
// 1 | 6 = 7.
DWORD JPG_WithRotation(DWORD orientation, int quarters)
{
  return (orientation & 1) | ((DWORD)(quarters & 3) << 1);
}

// Any nonzero `flip` is stored as exactly 1; orientation 7 with the flip taken off gives 6.
DWORD JPG_WithFlip(DWORD orientation, BOOL flip)
{
  return (orientation & 6) | (flip ? 1 : 0);
}

/* ---- the settings store ---- */

void JPG_SettingsNames(char *app, int appSize, char *section, int sectionSize)
{
  // Each name falls back to its literal when the string table has none, so reading and writing
  // reach the same place in the store. Both paths take their names from here for that reason.
  HINSTANCE m = AfxGetResourceHandle();
  if (!LoadStringA(m, IDS_QVJ_APP, app, appSize))
    lstrcpynA(app, "Quorvale", appSize);
  if (!LoadStringA(m, IDS_QVJ_SECTION, section, sectionSize))
    lstrcpynA(section, "JPEG", sectionSize);
}

void JPG_WriteSetting(LPCSTR name, DWORD value)
{
  char app[32], section[32], text[16];
  JPG_SettingsNames(app, sizeof(app), section, sizeof(section));
  // Sixteen bytes hold the ten digits of the largest DWORD with its terminator.
  snprintf(text, sizeof(text), "%lu", (unsigned long)value);
  CFG_SetString(HKEY_CURRENT_USER, app, section, name, text);
}

static void WriteText(LPCSTR name, LPCSTR text)
{
  char app[32], section[32];
  JPG_SettingsNames(app, sizeof(app), section, sizeof(section));
  CFG_SetString(HKEY_CURRENT_USER, app, section, name, text);
}

// The password goes through the secret call, not CFG_SetString, and must be read back with
// CFG_GetSecret under the same name, as CJpgSettings::Load does.
static void WritePassword(LPCSTR text)
{
  char app[32], section[32];
  JPG_SettingsNames(app, sizeof(app), section, sizeof(section));
  CFG_SetSecret(HKEY_CURRENT_USER, app, section, "PASSWORD", text);
}

/* The stored settings, read once in the holder's life and copied into the context. */
class CJpgSettings {
public:
  CJpgSettings()
    : batchSession(0), wantJProg(0), loaded(0), wantPassword(0), chrominance(0), luminance(0),
      subsample(0), scriptLevel(0), context(NULL), optimumChoice(0), commentFlags(1),
      optimizeJpeg(0), orientation(0)
  {
  }
  virtual ~CJpgSettings() {}
  void Load(JPG_CONTEXT *ctx);

  DWORD batchSession, wantJProg, loaded, wantPassword, chrominance, luminance, subsample,
      scriptLevel;
  JPG_CONTEXT *context;
  DWORD optimumChoice, commentFlags, optimizeJpeg, orientation;

private:
  // Load fills these before its first call of Number, which reads under them.
  char app[32], section[32];
  DWORD Number(LPCSTR name, LPCSTR def);
};

// Turns the stored decimal text, or `def` when the store has none, into a number. Text that does
// not start with a number gives 0, and a negative number wraps to a large DWORD, so the users of a
// value have to bring it into range themselves.
DWORD CJpgSettings::Number(LPCSTR name, LPCSTR def)
{
  char text[32];
  DWORD size = sizeof(text);
  CFG_GetString(HKEY_CURRENT_USER, app, section, name, def, text, &size);
  return (DWORD)strtol(text, NULL, 10);
}

// Reads everything into the holder first, then copies it over the context's settings. Once
// `loaded` is set a further call changes only `context`, so one holder fills one context; the
// callers here make a new holder each time and therefore see the store as it is now.
void CJpgSettings::Load(JPG_CONTEXT *ctx)
{
  context = ctx;
  if (loaded)
    return;
  JPG_SettingsNames(app, sizeof(app), section, sizeof(section));
  chrominance = Number("CHROMINANCE", "36");
  luminance = Number("LUMINANCE", "30");
  subsample = Number("SUBSAMPLE", "2");
  wantPassword = Number("WANTPASSWORD", "0");
  char password[JPG_PASSWORD_CHARS + 1];
  DWORD size = sizeof(password);
  // A password that cannot be read back counts as none. With protection on, JPG_ShowOptions then
  // opens on the password page, and QV_Fmt_Save refuses to write the file.
  if (CFG_GetSecret(HKEY_CURRENT_USER, app, section, "PASSWORD", password, &size) != 0)
    password[0] = 0;
  optimumChoice = Number("OPTIMUMCHOICE", "0");
  scriptLevel = Number("SCRIPTLEVEL", "1");
  wantJProg = Number("WANTJPROG", "0");
  char comment[JPG_COMMENT_CHARS];
  // The size is set again because the password call was handed its address.
  size = sizeof(comment);
  CFG_GetString(HKEY_CURRENT_USER, app, section, "COMMENTFIELD", JPG_DEFAULT_COMMENT, comment, &size);
  batchSession = Number("BATCHSESSION", "0");
  commentFlags = Number("COMMENTFLAGS", "1");
  optimizeJpeg = Number("OPTIMIZEJPEG", "0");
  // Only the flip bit (0) and the two rotation bits (1-2) are kept.
  orientation = Number("ORIENTATION", "0") & 7;
  loaded = 1;

  ctx->chrominance = chrominance;
  ctx->luminance = luminance;
  ctx->subsample = subsample;
  ctx->wantPassword = wantPassword;
  lstrcpynA(ctx->password, password, sizeof(ctx->password));
  // The stack copy is wiped as soon as the context has its own; SecureZeroMemory is not optimised
  // away as a plain memset could be.
  SecureZeroMemory(password, sizeof(password));
  ctx->optimumChoice = optimumChoice;
  ctx->scriptLevel = scriptLevel;
  ctx->wantJProg = wantJProg;
  lstrcpynA(ctx->commentField, comment, sizeof(ctx->commentField));
  ctx->batchSession = batchSession;
  ctx->commentFlags = commentFlags;
  ctx->optimizeJpeg = optimizeJpeg;
  ctx->orientation = orientation;
}

void JPG_LoadSettings(JPG_CONTEXT *ctx)
{
  CJpgSettings settings;
  settings.Load(ctx);
}

// QV_Fmt_Save calls this before it shows the sheet. The sheet loads the settings again and would
// otherwise bring back the old session number. It also means that a sheet the user cancels still
// counts as shown for that batch.
void JPG_SaveBatchSession(JPG_CONTEXT *ctx)
{
  JPG_WriteSetting("BATCHSESSION", ctx->batchSession);
}

/* ---- "Compression Options" ---- */

/* the controls the Advanced button shows and hides */
static const int s_advanced[] = {IDC_QVJ_LUMINANCE, IDC_QVJ_LUMLABEL, IDC_QVJ_LUMSPIN,
                                 IDC_QVJ_CHROMINANCE, IDC_QVJ_CHROMLABEL, IDC_QVJ_CHROMSPIN,
                                 IDC_QVJ_SUBSAMPLING, IDC_QVJ_SUB111, IDC_QVJ_SUB211,
                                 IDC_QVJ_SUB411};

// The quality page. It works on copies of the context's values and never writes the context:
// JPG_ShowOptions reads the public members after OK. The slider sets all three quality values from
// a preset row, and the edits and radio buttons can then change them one by one without moving the
// slider.
class COptimizeProp : public CPropertyPage {
public:
  explicit COptimizeProp(JPG_CONTEXT *ctx)
    : CPropertyPage(IDD_QVJ_OPTIMIZE), chrominance((int)ctx->chrominance),
      luminance((int)ctx->luminance), subsample((int)ctx->subsample),
      wantPassword((int)ctx->wantPassword), optimumChoice((int)ctx->optimumChoice),
      advancedShown(FALSE), context(ctx), optimizeJpeg((int)ctx->optimizeJpeg)
  {
  }
  virtual ~COptimizeProp() {}

  int chrominance, luminance, subsample, wantPassword, optimumChoice;
  BOOL advancedShown;
  JPG_CONTEXT *context;
  CEdit m_position;
  CSpinButtonCtrl m_lumSpin, m_chromSpin;
  CSliderCtrl m_slider;
  int optimizeJpeg;

protected:
  void DoDataExchange(CDataExchange *dx) override
  {
    DDX_Control(dx, IDC_QVJ_POSITION, m_position);
    DDX_Control(dx, IDC_QVJ_LUMSPIN, m_lumSpin);
    DDX_Control(dx, IDC_QVJ_CHROMSPIN, m_chromSpin);
    DDX_Control(dx, IDC_QVJ_SLIDER, m_slider);
    DDX_Check(dx, IDC_QVJ_OPTIMIZE, optimizeJpeg);
  }

  BOOL OnInitDialog() override
  {
    // The base call comes first because the lines below need the slider and up-downs that
    // DoDataExchange attaches.
    CPropertyPage::OnInitDialog();
    m_slider.SetRange(0, JPG_PRESET_ROWS - 1, TRUE);
    // The member is corrected along with the slider, since OnHScroll compares against it and
    // ShowPosition prints it.
    optimumChoice = JPG_SliderStart((DWORD)optimumChoice);
    m_slider.SetPos(optimumChoice);
    m_lumSpin.SetRange(1, 255);
    m_chromSpin.SetRange(1, 255);
    // The qualities come from their own settings, not from the slider's row, so values typed in an
    // earlier session are shown again as they were.
    m_lumSpin.SetPos(JPG_ClampQuality(luminance, NULL));
    m_chromSpin.SetPos(JPG_ClampQuality(chrominance, NULL));
    // The index is added to the first id, so the three subsampling ids must stay consecutive and
    // in this order.
    CheckRadioButton(IDC_QVJ_SUB111, IDC_QVJ_SUB411, IDC_QVJ_SUB111 + subsample);
    ShowPosition();
    ShowAdvanced(FALSE);
    return TRUE;
  }

  BOOL OnCommand(UINT id, UINT code, HWND) override
  {
    switch (id) {
    case IDC_QVJ_ADVANCED:
      if (code == BN_CLICKED)
        ShowAdvanced(!advancedShown);
      return TRUE;
    case IDC_QVJ_LUMINANCE:
      if (code == EN_KILLFOCUS)
        LeaveQuality(IDC_QVJ_LUMINANCE, m_lumSpin, &luminance, GetDlgItem(IDC_QVJ_LUMINANCE), FALSE);
      return TRUE;
    case IDC_QVJ_CHROMINANCE:
      // A corrected chrominance sends the focus on to the slider, whereas a corrected luminance
      // gets the focus back in its own edit.
      if (code == EN_KILLFOCUS)
        LeaveQuality(IDC_QVJ_CHROMINANCE, m_chromSpin, &chrominance, m_slider.m_hWnd, FALSE);
      return TRUE;
    case IDC_QVJ_POSITION:
      /* the position is only shown: the focus goes on to the chrominance */
      if (code == EN_SETFOCUS) {
        MessageBeep(MB_ICONEXCLAMATION);
        // The chrominance edit is hidden while the advanced controls are, and a hidden control
        // cannot usefully take the focus; the slider takes it then.
        HWND next = advancedShown ? GetDlgItem(IDC_QVJ_CHROMINANCE) : m_slider.m_hWnd;
        // Posted, not sent, so that the focus moves only after the current focus change is over.
        // TRUE says that wParam is the window to go to.
        PostMessageA(m_hWnd, WM_NEXTDLGCTL, (WPARAM)next, TRUE);
      }
      return TRUE;
    case IDC_QVJ_SUB111:
    case IDC_QVJ_SUB211:
    case IDC_QVJ_SUB411:
      if (code == BN_CLICKED)
        subsample = (int)(id - IDC_QVJ_SUB111);
      return TRUE;
    }
    return FALSE;
  }

  void OnHScroll(UINT, UINT, HWND bar) override
  {
    if (bar != m_slider.m_hWnd)
      return;
    int pos = m_slider.GetPos();
    // The preset is applied only when the row really changes. A scroll message that leaves the
    // slider at row 10 keeps a typed luminance of 40; moving on to row 11 replaces the values with
    // 38, 42 and subsampling 2.
    if (pos != optimumChoice && pos >= 0 && pos < JPG_PRESET_ROWS) {
      optimumChoice = pos;
      const JPG_PRESET *p = JPG_PresetRow(pos);
      luminance = p->luminance;
      chrominance = p->chrominance;
      subsample = p->subsample;
      m_lumSpin.SetPos(luminance);
      m_chromSpin.SetPos(chrominance);
      CheckRadioButton(IDC_QVJ_SUB111, IDC_QVJ_SUB411, IDC_QVJ_SUB111 + subsample);
    }
    ShowPosition();
  }

  BOOL OnKillActive() override
  {
    /* a quality typed but never left (Enter pressed in it) is taken by the same rule */
    LeaveQuality(IDC_QVJ_LUMINANCE, m_lumSpin, &luminance, NULL, TRUE);
    LeaveQuality(IDC_QVJ_CHROMINANCE, m_chromSpin, &chrominance, NULL, TRUE);
    // The up-downs are read after both LeaveQuality calls, which have just put the typed text into
    // them. These members are what JPG_ShowOptions stores.
    optimumChoice = m_slider.GetPos();
    luminance = m_lumSpin.GetPos();
    chrominance = m_chromSpin.GetPos();
    // Index 0 is the result when no radio button is checked.
    subsample = 0;
    for (int i = 0; i < 3; i++)
      if (IsDlgButtonChecked(IDC_QVJ_SUB111 + i) == BST_CHECKED)
        subsample = i;
    return CPropertyPage::OnKillActive();
  }

private:
  void ShowPosition()
  {
    char text[16];
    // Rows count from 0 but are shown from 1, so the user sees 1 to 20.
    snprintf(text, sizeof(text), "%d", optimumChoice + 1);
    m_position.SetWindowText(text);
  }

  void ShowAdvanced(BOOL show)
  {
    advancedShown = show;
    for (int id : s_advanced)
      ShowDlgItem(id, show);
    char text[32];
    if (!LoadStringA(AfxGetResourceHandle(), show ? IDS_QVJ_ADVANCED_ON : IDS_QVJ_ADVANCED_OFF,
                     text, sizeof(text)))
      lstrcpyA(text, show ? "Advanced <<" : "Advanced >>");
    SetDlgItemText(IDC_QVJ_ADVANCED, text);
  }

  /* The edit's text (at most 10 characters) as a quality, into the value and the up-down; a
     corrected value beeps and sends the focus to `focus` unless quiet. */
  void LeaveQuality(int editId, CSpinButtonCtrl &spin, int *value, HWND focus, BOOL quiet)
  {
    // Ten characters and the terminator. A number too big for a long is capped by strtol and so
    // still ends as 255.
    char text[11];
    GetDlgItemText(editId, text, sizeof(text));
    BOOL corrected = FALSE;
    *value = JPG_ClampQuality(strtol(text, NULL, 10), &corrected);
    spin.SetPos(*value);
    if (corrected && !quiet) {
      MessageBeep(MB_ICONEXCLAMATION);
      if (focus)
        PostMessageA(m_hWnd, WM_NEXTDLGCTL, (WPARAM)focus, TRUE);
    }
  }
};

/* ---- "JPEG Options" ---- */

static const int s_scanControls[] = {IDC_QVJ_SCANS, IDC_QVJ_SCAN3, IDC_QVJ_SCAN4, IDC_QVJ_SCAN5};
static const int s_typeControls[] = {IDC_QVJ_JPEGTYPE, IDC_QVJ_BASELINE, IDC_QVJ_PROGRESSIVE};
static const int s_orientControls[] = {IDC_QVJ_ORIENTATION, IDC_QVJ_ROT0, IDC_QVJ_ROT90,
                                       IDC_QVJ_ROT180, IDC_QVJ_ROT270, IDC_QVJ_FLIP};

// The JPEG page: baseline or progressive, the scan script, and the orientation of a re-save.
// Progression can be chosen unless the target is KVX2, and the scripts only while progressive is
// selected. JPG_ShowOptions reads the members after OK.
class CJPGdlg : public CPropertyPage {
public:
  explicit CJPGdlg(JPG_CONTEXT *ctx)
    : CPropertyPage(IDD_QVJ_JPEG), wantJProg((int)ctx->wantJProg),
      scriptLevel((int)ctx->scriptLevel), orientation(ctx->orientation & 7),
      resave(ctx->resave != 0), jpegTarget(ctx->type != JPG_TYPE_KVX2), context(ctx)
  {
  }
  virtual ~CJPGdlg() {}

  int wantJProg, scriptLevel;
  DWORD orientation;
  BOOL resave, jpegTarget;
  JPG_CONTEXT *context;

protected:
  BOOL OnInitDialog() override
  {
    CPropertyPage::OnInitDialog();
    scriptLevel = JPG_ScriptLevelStart((DWORD)scriptLevel);
    // Level 1 is IDC_QVJ_SCAN3, one past IDC_QVJ_SCANS, so these four ids must be consecutive.
    // OnCommand turns the id back into a level by the same subtraction.
    CheckRadioButton(IDC_QVJ_SCAN3, IDC_QVJ_SCAN5, IDC_QVJ_SCANS + scriptLevel);
    CheckRadioButton(IDC_QVJ_BASELINE, IDC_QVJ_PROGRESSIVE,
                     wantJProg ? IDC_QVJ_PROGRESSIVE : IDC_QVJ_BASELINE);
    if (jpegTarget) {
      EnableScans(wantJProg != 0);
    } else {
      for (int id : s_typeControls)
        EnableDlgItem(id, FALSE);
      EnableScans(FALSE);
    }
    CheckDlgButton(IDC_QVJ_FLIP, (orientation & 1) ? BST_CHECKED : BST_UNCHECKED);
    // Orientation 5, for example, is binary 101: the flip bit is set and the rotation is 2
    // quarters, which checks IDC_QVJ_ROT180.
    CheckRadioButton(IDC_QVJ_ROT0, IDC_QVJ_ROT270, IDC_QVJ_ROT0 + (int)((orientation >> 1) & 3));
    // Only a lossless re-save can be turned or flipped here; for an ordinary encode the controls
    // show the stored orientation but are disabled.
    for (int id : s_orientControls)
      EnableDlgItem(id, resave);
    return TRUE;
  }

  BOOL OnCommand(UINT id, UINT code, HWND) override
  {
    if (code != BN_CLICKED)
      return FALSE;
    switch (id) {
    case IDC_QVJ_BASELINE:
      wantJProg = 0;
      EnableScans(FALSE);
      return TRUE;
    case IDC_QVJ_PROGRESSIVE:
      wantJProg = 1;
      EnableScans(TRUE);
      return TRUE;
    case IDC_QVJ_SCAN3:
    case IDC_QVJ_SCAN4:
    case IDC_QVJ_SCAN5:
      scriptLevel = (int)(id - IDC_QVJ_SCANS);
      return TRUE;
    case IDC_QVJ_FLIP:
      orientation = JPG_WithFlip(orientation, IsDlgButtonChecked(IDC_QVJ_FLIP) == BST_CHECKED);
      return TRUE;
    case IDC_QVJ_ROT0:
    case IDC_QVJ_ROT90:
    case IDC_QVJ_ROT180:
    case IDC_QVJ_ROT270:
      orientation = JPG_WithRotation(orientation, (int)(id - IDC_QVJ_ROT0));
      return TRUE;
    }
    return FALSE;
  }

private:
  void EnableScans(BOOL enable)
  {
    for (int id : s_scanControls)
      EnableDlgItem(id, enable);
  }
};

/* ---- "Password Protect" ---- */

static const int s_passwordControls[] = {IDC_QVJ_PASSWORD, IDC_QVJ_VERIFY, IDC_QVJ_PWGROUP,
                                         IDC_QVJ_VERIFYGROUP};

// The password page. `stored` keeps the password the sheet opened with, `password` takes the
// edit's text, and `verified` tells JPG_ShowOptions to write it. The check runs softly when an
// edit loses the focus and bindingly in OnKillActive. Both password copies are wiped with the
// page.
class CPwd2dlg : public CPropertyPage {
public:
  explicit CPwd2dlg(JPG_CONTEXT *ctx)
    : CPropertyPage(IDD_QVJ_PASSWORD), verified(0), context(ctx),
      wantPassword((int)ctx->wantPassword)
  {
    lstrcpynA(password, ctx->password, sizeof(password));
    lstrcpynA(stored, ctx->password, sizeof(stored));
  }
  virtual ~CPwd2dlg()
  {
    SecureZeroMemory(password, sizeof(password));
    SecureZeroMemory(stored, sizeof(stored));
  }

  int verified;
  JPG_CONTEXT *context;
  int wantPassword;
  char password[JPG_PASSWORD_CHARS + 1];

protected:
  void DoDataExchange(CDataExchange *dx) override
  {
    DDX_Check(dx, IDC_QVJ_ENABLEPW, wantPassword);
    DDX_Text(dx, IDC_QVJ_PASSWORD, password, sizeof(password));
    DDV_MaxChars(dx, password, JPG_PASSWORD_CHARS);
  }

  BOOL OnInitDialog() override
  {
    CPropertyPage::OnInitDialog();
    // The verify edit takes no part in DoDataExchange, so its length is limited here to match the
    // password's.
    SendDlgItemMessage(IDC_QVJ_VERIFY, EM_LIMITTEXT, JPG_PASSWORD_CHARS);
    EnableEdits(wantPassword != 0);
    return TRUE;
  }

  BOOL OnCommand(UINT id, UINT code, HWND) override
  {
    if (id == IDC_QVJ_ENABLEPW && code == BN_CLICKED) {
      EnableEdits(IsDlgButtonChecked(IDC_QVJ_ENABLEPW) == BST_CHECKED);
      return TRUE;
    }
    /* what leaving an edit does waits until the focus has moved, so that a click on another
       tab, on OK or on Cancel is not met by a box */
    if ((id == IDC_QVJ_PASSWORD || id == IDC_QVJ_VERIFY) && code == EN_KILLFOCUS) {
      PostMessageA(m_hWnd, WM_QVJ_AFTERFOCUS, id, 0);
      return TRUE;
    }
    return FALSE;
  }

  BOOL OnMessage(UINT msg, WPARAM wParam, LPARAM, LRESULT *) override
  {
    if (msg != WM_QVJ_AFTERFOCUS)
      return FALSE;
    HWND focus = ::GetFocus();
    // Nothing is checked once the focus is outside the page, on a tab, OK or Cancel; OnKillActive
    // decides when the page is really left. It also keeps quiet while the mismatch box itself
    // holds the focus.
    if (!m_hWnd || !focus || !::IsChild(m_hWnd, focus))
      return TRUE;
    char typed[JPG_PASSWORD_CHARS + 1], verify[JPG_PASSWORD_CHARS + 1];
    GetDlgItemText(IDC_QVJ_PASSWORD, typed, sizeof(typed));
    GetDlgItemText(IDC_QVJ_VERIFY, verify, sizeof(verify));
    if (wParam == IDC_QVJ_PASSWORD) {
      // A changed password leads the user straight to the verify edit, unless the focus is already
      // there.
      if (strcmp(typed, stored) != 0 && focus != GetDlgItem(IDC_QVJ_VERIFY))
        ::SetFocus(GetDlgItem(IDC_QVJ_VERIFY));
    } else if (strcmp(typed, verify) == 0) {
      verified = 1;
    } else if (verify[0] || strcmp(typed, stored) != 0) {
      // An empty verify edit beside an unchanged password is no mismatch: the user has only passed
      // through.
      Mismatch();
    }
    SecureZeroMemory(typed, sizeof(typed));
    SecureZeroMemory(verify, sizeof(verify));
    return TRUE;
  }

  /* A new password is taken only when the two fields match, and protection needs one: the
     page is not left (and OK does nothing) until both hold. With protection off a typed
     password is dropped. */
  BOOL OnKillActive() override
  {
    // The base call goes first and can refuse; the checks below rely on `wantPassword` and
    // `password` holding what the controls show.
    if (!CPropertyPage::OnKillActive())
      return FALSE;
    if (wantPassword && !password[0]) {
      MessageBox("Enter a password, or turn password protection off.", "Error", MB_OK | MB_ICONERROR);
      ::SetFocus(GetDlgItem(IDC_QVJ_PASSWORD));
      return FALSE;
    }
    if (!wantPassword || strcmp(password, stored) == 0) {
      if (!wantPassword)
        lstrcpynA(password, stored, sizeof(password));
      return TRUE;
    }
    char verify[JPG_PASSWORD_CHARS + 1];
    // Compared afresh, because the posted check does nothing when the focus went straight out of
    // the page.
    GetDlgItemText(IDC_QVJ_VERIFY, verify, sizeof(verify));
    BOOL same = strcmp(password, verify) == 0;
    SecureZeroMemory(verify, sizeof(verify));
    if (same) {
      verified = 1;
      return TRUE;
    }
    Mismatch();
    return FALSE;
  }

private:
  char stored[JPG_PASSWORD_CHARS + 1];

  void EnableEdits(BOOL enable)
  {
    for (int id : s_passwordControls)
      EnableDlgItem(id, enable);
  }

  void Mismatch()
  {
    verified = 0;
    MessageBox("Password does not match first entry.", "Error", MB_OK | MB_ICONERROR);
    ::SetFocus(GetDlgItem(IDC_QVJ_VERIFY));
    // The whole text is selected so that typing again replaces the entry that did not match.
    SendDlgItemMessage(IDC_QVJ_VERIFY, EM_SETSEL, 0, -1);
  }
};

/* ---- "Comment" ---- */

#define JPG_NEWCOMMENT_CHARS 256

// The comment page. `current` is only shown and copied from; for a re-save PrepareResave has
// filled it from the window's comments. `newComment` is what OK stores, and `commentFlags` is the
// index of the chosen radio button, 0 to 3.
class CComment : public CPropertyPage {
public:
  explicit CComment(JPG_CONTEXT *ctx)
    : CPropertyPage(IDD_QVJ_COMMENT), commentFlags((int)ctx->commentFlags), context(ctx)
  {
    lstrcpynA(newComment, ctx->commentField, sizeof(newComment));
    lstrcpynA(current, ctx->lastComment, sizeof(current));
  }
  virtual ~CComment() {}

  int commentFlags;
  char current[JPG_COMMENT_CHARS];
  JPG_CONTEXT *context;
  char newComment[JPG_NEWCOMMENT_CHARS + 1];

protected:
  void DoDataExchange(CDataExchange *dx) override
  {
    DDX_Text(dx, IDC_QVJ_NEWCOMMENT, newComment, sizeof(newComment));
    DDV_MaxChars(dx, newComment, JPG_NEWCOMMENT_CHARS);
  }

  BOOL OnInitDialog() override
  {
    CPropertyPage::OnInitDialog();
    SetDlgItemText(IDC_QVJ_CURRENT, current);
    // A stored value outside 0 to 3 checks no button and stays as it is until the user clicks one.
    if (commentFlags >= 0 && commentFlags <= 3)
      CheckRadioButton(IDC_QVJ_NOCHANGE, IDC_QVJ_DELETEALL, IDC_QVJ_NOCHANGE + commentFlags);
    return TRUE;
  }

  BOOL OnCommand(UINT id, UINT code, HWND) override
  {
    if (code != BN_CLICKED)
      return FALSE;
    if (id >= IDC_QVJ_NOCHANGE && id <= IDC_QVJ_DELETEALL) {
      commentFlags = (int)(id - IDC_QVJ_NOCHANGE);
      return TRUE;
    }
    if (id == IDC_QVJ_COPYCURRENT) {
      char text[JPG_NEWCOMMENT_CHARS + JPG_COMMENT_CHARS + 1];
      GetDlgItemText(IDC_QVJ_NEWCOMMENT, text, JPG_NEWCOMMENT_CHARS + 1);
      size_t n = strlen(text);
      lstrcpynA(text + n, current, (int)(sizeof(text) - n));
      // The current comment is appended to the typed text and the whole is cut to what the edit
      // may hold: 200 characters followed by 100 leave 256. Only the edit changes here;
      // `newComment` follows with the data exchange.
      text[JPG_NEWCOMMENT_CHARS] = 0;
      SetDlgItemText(IDC_QVJ_NEWCOMMENT, text);
      return TRUE;
    }
    return FALSE;
  }
};

/* ---- "Password to Open" ---- */

class CPwd1dlg : public CDialog {
public:
  CPwd1dlg() : CDialog(IDD_QVJ_OPENPASSWORD, ::GetActiveWindow()), enable(0) { password[0] = 0; }
  virtual ~CPwd1dlg() { SecureZeroMemory(password, sizeof(password)); }
  int enable;
  char password[JPG_PASSWORD_CHARS + 1];

protected:
  void DoDataExchange(CDataExchange *dx) override
  {
    DDX_Check(dx, IDC_QVJ_ENABLEOPEN, enable);
    DDX_Text(dx, IDC_QVJ_OPENPASSWORD, password, sizeof(password));
    DDV_MaxChars(dx, password, JPG_PASSWORD_CHARS);
  }
};

// On any result but IDOK the context's open password stays what it was. The dialog's own copy is
// wiped by its destructor on return.
INT_PTR JPG_AskPassword(JPG_CONTEXT *ctx)
{
  CPwd1dlg dialog;
  INT_PTR r = dialog.DoModal();
  if (r == IDOK)
    lstrcpynA(ctx->openPassword, dialog.password, sizeof(ctx->openPassword));
  return r;
}

/* ---- the sheet ---- */

BOOL JPG_ShowOptions(JPG_CONTEXT *ctx)
{
  CJpgSettings settings;
  ctx->status = JPG_OK;
  settings.Load(ctx);
  if (ctx->wantJProg == 1 && ctx->type == JPG_TYPE_JPEG)
    ctx->type = JPG_TYPE_PJPEG;

  // The pages copy the context in their constructors, so they must come after Load and the type
  // change above. All four are built even when not added to the sheet: a page never shown keeps
  // the context's values, and the comparisons after OK then find nothing to store for it.
  COptimizeProp optimize(ctx);
  CJPGdlg jpeg(ctx);
  CPwd2dlg password(ctx);
  CComment comment(ctx);
  int pages = JPG_OptionPages(ctx->type, ctx->resave != 0);
  /* protection stored on without a password (or with one that cannot be read back) opens
     the sheet on the page that asks for it: OK is refused there until it is given */
  UINT first = 0;
  // `first` counts pages in the order they are added below: Optimize is 0, the JPEG page 1 when
  // present, so the password page is 2 with it and 1 without. A change in that order must be made
  // here too.
  if ((pages & JPG_PAGE_PASSWORD) && ctx->wantPassword && !ctx->password[0])
    first = (pages & JPG_PAGE_JPEG) ? 2 : 1;
  /* the sheet is modal over whatever window the user is working in */
  CPropertySheet sheet("Compression Options", ::GetActiveWindow(), first);
  sheet.AddPage(&optimize);
  if (pages & JPG_PAGE_JPEG)
    sheet.AddPage(&jpeg);
  if (pages & JPG_PAGE_PASSWORD)
    sheet.AddPage(&password);
  sheet.AddPage(&comment);

  if (sheet.DoModal() != IDOK) {
    ctx->status = JPG_CANCELLED;
    return FALSE;
  }

  /* OK: each changed value is stored and taken for this save */
  struct {
    LPCSTR name;
    DWORD *copy;
    DWORD value;
  } changes[] = {
    {"SUBSAMPLE", &ctx->subsample, (DWORD)optimize.subsample},
    {"CHROMINANCE", &ctx->chrominance, (DWORD)optimize.chrominance},
    {"LUMINANCE", &ctx->luminance, (DWORD)optimize.luminance},
    {"SCRIPTLEVEL", &ctx->scriptLevel, (DWORD)jpeg.scriptLevel},
    {"WANTJPROG", &ctx->wantJProg, (DWORD)jpeg.wantJProg},
    {"OPTIMUMCHOICE", &ctx->optimumChoice, (DWORD)optimize.optimumChoice},
    {"OPTIMIZEJPEG", &ctx->optimizeJpeg, (DWORD)optimize.optimizeJpeg},
    {"ORIENTATION", &ctx->orientation, jpeg.orientation},
  };
  for (auto &c : changes) {
    // The context still holds what Load read, so only real changes are written. With an empty
    // store (luminance 30, chrominance 36, subsampling 2, row 0), moving the slider to row 10
    // writes 34, 38 and the row, but not SUBSAMPLE, which is 2 already.
    if (*c.copy != c.value) {
      JPG_WriteSetting(c.name, c.value);
      *c.copy = c.value;
    }
  }
  // The stored password is replaced only after a match with the verify edit. The context takes the
  // page's password in any case, which is the old one when nothing was changed or protection is
  // off.
  if (password.verified)
    WritePassword(password.password);
  lstrcpynA(ctx->password, password.password, sizeof(ctx->password));
  if (ctx->wantPassword != (DWORD)password.wantPassword) {
    ctx->wantPassword = (DWORD)password.wantPassword;
    JPG_WriteSetting("WANTPASSWORD", ctx->wantPassword);
  }
  /* an emptied comment is kept as a single blank, which saves take as no comment */
  if (!comment.newComment[0])
    lstrcpyA(comment.newComment, " ");
  // The comparison comes after the blank has been put in, so a comment already stored as a blank
  // is not written again.
  if (strcmp(comment.newComment, ctx->commentField) != 0) {
    WriteText("COMMENTFIELD", comment.newComment);
    lstrcpynA(ctx->commentField, comment.newComment, sizeof(ctx->commentField));
  }
  if (ctx->commentFlags != (DWORD)comment.commentFlags) {
    ctx->commentFlags = (DWORD)comment.commentFlags;
    JPG_WriteSetting("COMMENTFLAGS", ctx->commentFlags);
  }
  ctx->status = JPG_OK;
  return TRUE;
}
